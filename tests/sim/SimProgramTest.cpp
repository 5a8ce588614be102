/*
 * Runs the voreldrv-sim program as a child process and checks it from outside: the port link it
 * publishes, its frames on the pseudo-terminal, console commands on standard input, its exit
 * codes, and cleanup on signals. TProgram spawns the program with all three standard streams on
 * pipes. It gives the child an environment whose VORELDRV_PORT_DIR points at the test's directory
 * and which has no inherited password variable, and it reaps the child. Standard output can be
 * read line by line while the program runs; standard error and the rest of the output are read
 * only after it has ended. A second instance started on a name that is already taken must exit
 * with its own code and leave the first instance's link alone.
 */
#include "SimLine.h"

#include "protocol/Codec.h"
#include "sim/SimOptions.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Declared so that the child's environment can be built from this process's environment.
extern char** environ;

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// voreldrv-sim run as a child process with its standard streams on pipes and its own
// port directory.
class TProgram {
public:
    // If a pipe cannot be made, the constructor returns with Pid at -1, so Started() is false.
    TProgram(const std::vector<std::string>& args, const std::string& portDir)
    {
        int in[2], out[2], err[2];
        // O_CLOEXEC keeps every pipe end out of the child; only the dup2 copies on descriptors 0,
        // 1 and 2 survive the exec.
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);

        // Inherited entries for the port directory and for anything starting with the password
        // variable's name are dropped, so the child sees only the test's directory and no password
        // from the environment.
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (!std::string_view(*e).starts_with("VORELDRV_PORT_DIR=") &&
                !std::string_view(*e).starts_with(SimPasswordVariable))
                env.push_back(*e);
        env.push_back("VORELDRV_PORT_DIR=" + portDir);
        // envp and argv point into the strings held by env and all, which must outlive the
        // posix_spawn call.
        std::vector<char*> envp, argv;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> all = args;
        // argv[0] is the program path itself.
        all.insert(all.begin(), VORELDRV_SIM_PROGRAM);
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        if (posix_spawn(&Pid, VORELDRV_SIM_PROGRAM, &actions, nullptr, argv.data(), envp.data()) != 0)
            Pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent closes the child's ends, so that reads on Out and Err reach end of file once
        // the child exits, and so that closing In gives the child end of file.
        close(in[0]);
        close(out[1]);
        close(err[1]);
        In = in[1];
        Out = out[0];
        Err = err[0];
    }

    ~TProgram()
    {
        // Only a child that has not been reaped is killed and then waited for, so no zombie is
        // left behind and a pid that has already been reaped is never signalled.
        if (Pid > 0 && !Status) {
            kill(Pid, SIGKILL);
            waitpid(Pid, nullptr, 0);
        }
        for (int fd : {In, Out, Err})
            if (fd >= 0)
                close(fd);
    }

    bool Started() const { return Pid > 0; }

    // The next line of standard output, without its line end; empty on timeout or end.
    std::string ReadLine(std::chrono::milliseconds timeout = 5000ms)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        size_t eol;
        // Whole lines are served from Buffer. More is read only while Buffer holds no newline, and
        // the bytes after the newline stay in Buffer for the next call.
        while ((eol = Buffer.find('\n')) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd pfd {Out, POLLIN, 0};
            // On a timeout or a poll error, the partial line stays in Buffer and an empty string
            // is returned.
            if (left.count() <= 0 || poll(&pfd, 1, static_cast<int>(left.count())) <= 0)
                return "";
            char chunk[512];
            const ssize_t n = read(Out, chunk, sizeof chunk);
            // A return of 0 is end of file: the child has closed its standard output.
            if (n <= 0)
                return "";
            Buffer.append(chunk, static_cast<size_t>(n));
        }
        std::string line = Buffer.substr(0, eol);
        Buffer.erase(0, eol + 1);
        return line;
    }

    bool WriteLine(const std::string& line)
    {
        const std::string bytes = line + "\n";
        // A short write counts as a failure and is not retried.
        return write(In, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }

    void CloseInput()
    {
        // Closing the write end gives the child end of file on its standard input.
        close(In);
        In = -1;
    }

    void Signal(int signal) { kill(Pid, signal); }

    // Once Reap has stored Status, waitpid is never called again for this pid.
    bool Exited() { return Status || (Pid > 0 && Reap(WNOHANG)); }

    // The exit code; -1 when it did not end by itself within the timeout.
    int Wait(std::chrono::milliseconds timeout = 10000ms)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (!Exited() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(10ms);
        return Status && WIFEXITED(*Status) ? WEXITSTATUS(*Status) : -1;
    }

    // Everything it wrote to standard error; empty while it runs.
    std::string Errors()
    {
        std::string text;
        if (!Exited())
            return text;
        char chunk[512];
        ssize_t n;
        // After the exit, read returns 0 at end of file because the parent holds no write end.
        while ((n = read(Err, chunk, sizeof chunk)) > 0)
            text.append(chunk, static_cast<size_t>(n));
        return text;
    }

    // The rest of its standard output; empty while it runs.
    std::string Output()
    {
        // Starts with whatever ReadLine has already buffered.
        std::string text = Buffer;
        if (!Exited())
            return text;
        char chunk[512];
        ssize_t n;
        while ((n = read(Out, chunk, sizeof chunk)) > 0)
            text.append(chunk, static_cast<size_t>(n));
        return text;
    }

private:
    bool Reap(int flags)
    {
        int status = 0;
        // With WNOHANG, waitpid returns 0 while the child still runs, and -1 on error.
        if (waitpid(Pid, &status, flags) != Pid)
            return false;
        Status = status;
        return true;
    }

    pid_t Pid = -1;
    std::optional<int> Status;
    int In = -1, Out = -1, Err = -1;
    std::string Buffer;
};

TEST(SimProgram, PublishesTakesCommandsRefusesATakenNameAndCleansUpOnInterrupt)
{
    TScopedPortDir dir;
    const std::string log = dir.Path() + "/frames.log";
    TProgram board({"COM7", "--time-scale", "10", "--log", log}, dir.Path());
    ASSERT_TRUE(board.Started());
    // The first output line announces the link; reading it first gives the program time to create
    // the link before it is checked.
    const std::string published = board.ReadLine();
    const std::string link = dir.Path() + "/COM7";
    ASSERT_TRUE(fs::is_symlink(link)) << published;
    const std::string device = fs::read_symlink(link).string();
    EXPECT_NE(published.find("COM7 -> " + device), std::string::npos) << published;
    EXPECT_NE(published.find(dir.Path()), std::string::npos) << published;

    TLine line(link);
    EXPECT_TRUE(IsValidFrame(line.Ask("C")));
    // "1234" is the default password, so E1234 unlocks the board and the reply is E1.
    EXPECT_EQ(line.Ask("E1234"), BuildFrame("E1"));
    // Console commands on standard input are answered on standard output: "ok" when accepted, a
    // line starting "error: " when not.
    ASSERT_TRUE(board.WriteLine("text Hallo Welt"));
    EXPECT_EQ(board.ReadLine(), "ok");
    EXPECT_EQ(TextReplyBytes(line.Ask("D")), "Hallo Welt");
    ASSERT_TRUE(board.WriteLine("nonsense"));
    // rfind with position 0 only matches at the start, so this checks a prefix.
    EXPECT_EQ(board.ReadLine().rfind("error: ", 0), 0u);

    // Same name in the same port directory while the first board still runs.
    TProgram second({"COM7"}, dir.Path());
    EXPECT_EQ(second.Wait(), SimExitNameTaken);
    EXPECT_NE(second.Errors().find("already taken"), std::string::npos);
    EXPECT_EQ(fs::read_symlink(link), device);  // the first board's entry is left alone

    board.Signal(SIGINT);
    EXPECT_EQ(board.Wait(), SimExitOk);
    // symlink_status makes a dangling link count as existing, so this proves that the link itself
    // is gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));

    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    // The log writes received frames with their CR escaped as \r, and it puts <hidden> in place of
    // the password of an E frame, so "1234" must appear nowhere in the log.
    EXPECT_NE(text.str().find(" rx C0043\\r\n"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find(" rx E<hidden>\\r\n"), std::string::npos) << text.str();
    EXPECT_EQ(text.str().find("1234"), std::string::npos);
}

TEST(SimProgram, KeepsServingWhenItsInputEndsAndStopsOnTerminate)
{
    TScopedPortDir dir;
    TProgram board({"COM2"}, dir.Path());
    ASSERT_NE(board.ReadLine(), "");
    // After its standard input closes, the board must go on answering on its port until it gets
    // SIGTERM; the pause gives it time to see the end of input.
    board.CloseInput();
    std::this_thread::sleep_for(100ms);
    TLine line(dir.Path() + "/COM2");
    EXPECT_TRUE(IsValidFrame(line.Ask("C")));
    EXPECT_FALSE(board.Exited());
    board.Signal(SIGTERM);
    EXPECT_EQ(board.Wait(), SimExitOk);
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.Path() + "/COM2")));
}

TEST(SimProgram, EachWayOfFailingHasItsExitCode)
{
    TScopedPortDir dir;
    // A regular file, so that "file/sub" below can never be made into a port directory.
    std::ofstream(dir.Path() + "/file") << "x";
    const struct {
        std::vector<std::string> args;
        std::string portDir;
        int code;
        const char* message;  // part of standard error
    } cases[] = {
        {{"--delay", "x"}, dir.Path(), SimExitUsage, "--delay"},
        {{"COM0"}, dir.Path(), SimExitUsage, "COM0"},
        {{"COM1"}, dir.Path() + "/file/sub", SimExitPortDirectory, "port directory"},
        {{"COM1", "--log", dir.Path() + "/no/such/dir/x.log"}, dir.Path(), SimExitFailure, "x.log"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        TProgram program(c.args, c.portDir);
        // Wait gives -1 if the program is still running after the timeout, which also fails this
        // check.
        EXPECT_EQ(program.Wait(), c.code);
        EXPECT_NE(program.Errors().find(c.message), std::string::npos);
    }

    // The help text must name every option and every console command; it is read after the program
    // has exited.
    TProgram help({"--help"}, dir.Path());
    EXPECT_EQ(help.Wait(), SimExitOk);
    const std::string text = help.Output();
    for (const char* topic : {"Usage: voreldrv-sim [OPTIONS] [COMn]", "--password-file", SimPasswordVariable,
                              "--parameters", "--fault NAME=P", "swallow-commands", "--count-polls", "--time-scale",
                              "--log", "--version", "fault NAME [COUNT]", "silent on|off", "text TEXT",
                              "count-polls on|off"})
        EXPECT_NE(text.find(topic), std::string::npos) << topic;
}

}  // namespace
