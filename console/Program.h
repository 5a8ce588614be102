#pragma once
// The program's run from start to exit, apart from the process entry so that tests can
// run it whole.

#include <functional>

// Creates the application and the three windows, shows the main window, runs the message
// loop until the main window closes and takes everything down again. An exception that
// escapes is shown in an error box. beforeLoop, when given, runs once the main window is
// shown, just before the loop starts. The result is always 0.
int RunProgram(int& argc, char* argv[], const std::function<void()>& beforeLoop = {});
