#pragma once
// Ctrl-C and termination requests: they only raise a flag, so that whatever runs can end
// its work and the board always gets its closing frame.

// Catches SIGINT, SIGTERM and SIGHUP from now on; a blocking read is interrupted by them.
// SIGPIPE is ignored.
void InstallStopSignals();

// True once one of the signals arrived.
bool StopRequested();

// Sleeps up to milliseconds in short steps; false as soon as a stop is requested.
bool SleepUnlessStopped(int milliseconds);
