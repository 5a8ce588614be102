#pragma once
// The control channel of voreldrv-sim: one text command changes a running board and
// answers one line.

#include <string>
#include <string_view>

class TSimServer;

struct TSimControlAnswer {
    std::string Text;   // "ok ..." or "error: ..."; empty for an empty line
    bool Quit = false;  // the command asks the program to stop
};

class TSimControl {
public:
    explicit TSimControl(TSimServer& server) : Server(server) {}

    // Carries out one line (without its line end).
    TSimControlAnswer Execute(std::string_view line);

private:
    TSimServer& Server;
};

// The control commands, one a line, for --help.
const std::string& SimControlHelp();
