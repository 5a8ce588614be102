#pragma once
// The port layer's error report in the windows: a warning beep and a modal error box
// "Error opening <name>" with a hint at the likely cause.

#include <string>

// The hint for the errno of a failed open; empty when there is nothing helpful to say.
std::string OpenErrorHint(const std::string& name, int error);

// Beeps and shows the box; this is the handler the program installs in the port layer.
void ShowOpenError(const std::string& name, int error);

// Installs ShowOpenError as the port layer's open-error handler.
void InstallOpenErrorHandler();
