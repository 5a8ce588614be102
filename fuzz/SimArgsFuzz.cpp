// The virtual board's command line. Input: the value of the password variable (empty for
// unset), then the arguments, all separated by NUL bytes. The arguments "@password-file"
// and "@parameter-file" stand for two small files the target writes; any other argument
// with a '/' is skipped, so that the fuzzer reads no file of the machine by its path.

#include "fuzz/Arguments.h"
#include "fuzz/Require.h"
#include "sim/SimOptions.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

constexpr const char* FilePassword = "fuzz-Secret";

struct TFixtures {
    std::string PasswordFile, ParameterFile;
};

const TFixtures& Fixtures()
{
    static const TFixtures fixtures = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/voreldrv-fuzz-XXXXXX";
        if (!mkdtemp(dir.data()))
            std::abort();
        TFixtures f{dir + "/password", dir + "/board.pa1"};
        FILE* password = std::fopen(f.PasswordFile.c_str(), "w");
        FILE* parameters = std::fopen(f.ParameterFile.c_str(), "w");
        if (!password || !parameters)
            std::abort();
        std::fprintf(password, "%s\n", FilePassword);
        std::fprintf(parameters, "[Parameters]\nSpeed=4500\nCanAddr=7\nPosFW=1200\n");
        std::fclose(password);
        std::fclose(parameters);
        static const std::string removeFiles = dir;
        std::atexit([] {
            unlink((removeFiles + "/password").c_str());
            unlink((removeFiles + "/board.pa1").c_str());
            rmdir(removeFiles.c_str());
        });
        return f;
    }();
    return fixtures;
}

// A value that no message text contains by chance: a letter and a digit, no blank.
bool Distinctive(const std::string& value)
{
    const auto has = [&value](auto test) { return std::any_of(value.begin(), value.end(), test); };
    return has([](unsigned char c) { return std::isalpha(c); }) && has([](unsigned char c) { return std::isdigit(c); })
        && !has([](unsigned char c) { return std::isspace(c); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> args = SplitArguments(data, size);
    const std::string variable = args.front();
    args.erase(args.begin());
    for (std::string& arg : args) {
        if (arg == "@password-file")
            arg = Fixtures().PasswordFile;
        else if (arg == "@parameter-file")
            arg = Fixtures().ParameterFile;
        else if (arg.find('/') != std::string::npos)
            return 0;
    }

    std::string error;
    const std::optional<TSimCommandLine> line = ParseSimCommandLine(args, variable.empty() ? nullptr : variable.c_str(), error);
    if (!line) {
        Require(!error.empty(), "a refused command line says why");
        // A message may quote an argument; only a line feed typed in one may break it.
        if (!ArgumentsContain(args, "\n"))
            Require(error.find('\n') == std::string::npos, "a usage error is one line", error);
        // A password is never echoed, only where it came from.
        Require(error.find(FilePassword) == std::string::npos || ArgumentsContain(args, FilePassword),
                "the password file's password stays out of messages", error);
        if (Distinctive(variable) && !ArgumentsContain(args, variable))
            Require(error.find(variable) == std::string::npos, "the password variable stays out of messages", error);
        return 0;
    }
    if (line->Help || line->Version)
        return 0;
    const TSimOptions& o = line->Options;
    Require(IsSimPortName(line->Name), "the port name is COM and a number", line->Name);
    Require(IsValidSimPassword(o.Password), "the password is one the board accepts");
    Require(o.ReplyDelayMs >= 0 && o.ReplyDelayMs <= 60000, "the delay lies in its bounds");
    Require(o.TimeScale > 0 && o.TimeScale <= 1000, "the time scale lies in its bounds");
    Require(o.UnplugMs >= 1 && o.UnplugMs <= 600000, "the unplug time lies in its bounds");
    for (double p : o.FaultProbability)
        Require(p >= 0 && p <= 1, "fault probabilities lie from 0 to 1");
    return 0;
}
