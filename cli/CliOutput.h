#pragma once
// Standard output, written through at once and checked: a result counts only when it was
// written, and a failed write, flush or close is an error of its own (exit code 4).

#include <string>
#include <string_view>

// Run first: a standard descriptor that the caller left closed is filled, so that no port
// or file opened later lands on it and receives the output meant for it. A closed
// standard output then fails every write, as closed.
void GuardStandardDescriptors();

// Writes text to standard output whole; false once any write has failed (later writes
// are not tried). The first failure is kept for OutputFailure.
bool Print(std::string_view text);

// Empty while every write succeeded, else the failure as a sentence for standard error.
std::string OutputFailure();

// Closes standard output and tells the exit code: exitCode when everything was written.
// Otherwise the failure is printed on standard error, and the code is ExitLocal unless
// exitCode tells an error already.
int FinishOutput(int exitCode);
