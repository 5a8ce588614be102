#pragma once
// The port layer's error report in the windows: a warning beep and a modal error box
// "Error opening <name>" with the cause in a second line.

#include <string>

// Beeps and shows the box; this is the handler the program installs in the port layer.
void ShowOpenError(const std::string& name, int error);

// Installs ShowOpenError as the port layer's open-error handler.
void InstallOpenErrorHandler();

// How many boxes ShowOpenError has shown, so that a failed connect can tell a port that
// would not open from a board that did not answer.
int OpenErrorCount();
