#pragma once
// A scratch folder for parameter file tests, and a way to act as an ordinary user when the
// tests run as root (where permission checks would not apply).

#include "parameterfile/ParameterFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

constexpr uid_t NobodyId = 65534;

class FileFolder : public ::testing::Test {
public:
    void SetUp() override
    {
        char pattern[] = "/tmp/paramfile-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Dir = pattern;
        // An ordinary user (nobody, when root drops to it) must reach the files inside.
        ASSERT_EQ(chmod(pattern, 0755), 0);
    }
    void TearDown() override
    {
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(Dir, ignored))
            if (entry.is_directory(ignored) && !entry.is_symlink(ignored))
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::permissions(Dir, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(Dir, ignored);
    }

    std::string PathOf(const std::string& name) const { return (Dir / name).string(); }

    std::string Put(const std::string& name, const std::string& content) const
    {
        std::ofstream(PathOf(name), std::ios::binary) << content;
        return PathOf(name);
    }

    static std::string Contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static TParameterSet Load(const std::string& path)
    {
        const TParameterFileRead file = ReadParameterFile(path);
        EXPECT_EQ(file.Reason, "") << path;
        return file.Values;
    }

    static TParameterSet Defaults() { return ParseParameterContent({}); }

    // A set with every value distinct, so that a swapped key shows.
    static TParameterSet Distinct()
    {
        TParameterSet values;
        for (int i = 0; i < TParameterSet::Count; ++i)
            values[i] = 100 * (i + 1) + 7;
        values.PosFW = -123456;
        values.Hall = -1;
        return values;
    }

    // The names in folder (the scratch folder when empty), sorted.
    std::vector<std::string> Names(const std::string& folder = {}) const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.empty() ? Dir : fs::path(folder)))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Runs work in a child process as an ordinary user: as root it becomes "nobody",
    // otherwise it stays who it is. Returns what work returned ("child failed" if it died).
    static std::string AsOrdinaryUser(const std::function<std::string()>& work) { return InChild(work, true); }

    // Runs work in a child process, as AsOrdinaryUser does when asOrdinaryUser is set.
    static std::string InChild(const std::function<std::string()>& work, bool asOrdinaryUser = false)
    {
        int channel[2];
        if (pipe(channel) != 0)
            return "no pipe";
        const pid_t child = fork();
        if (child == 0) {
            close(channel[0]);
            if (asOrdinaryUser && geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(NobodyId) != 0 || setuid(NobodyId) != 0))
                _exit(3);
            const std::string result = work();
            const bool sent = write(channel[1], result.data(), result.size()) == static_cast<ssize_t>(result.size());
            _exit(sent ? 0 : 4);
        }
        close(channel[1]);
        std::string result;
        char buffer[4096];
        for (ssize_t count; (count = read(channel[0], buffer, sizeof buffer)) > 0;)
            result.append(buffer, static_cast<size_t>(count));
        close(channel[0]);
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return "child failed";
        return result;
    }

    fs::path Dir;
};
