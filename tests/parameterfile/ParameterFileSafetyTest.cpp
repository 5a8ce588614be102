// Saving parameter files where it can go wrong: failures and their causes, links that
// another user planted, unwritable folders, size limits, and saves killed half-way.

#include "FileFolderFixture.h"
#include "parameterfile/FileReplace.h"
#include "parameterfile/ParameterFile.h"
#include "parameterfile/UniqueFd.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/resource.h>

namespace {

using ParameterFileSafety = FileFolder;

// Every target starts with these bytes; after a refused or failed save the file must still hold
// exactly them.
constexpr const char* Original = "[Parameters]\r\nSpeed=5\r\n";

// One refused save: a label for the trace, a maker that prepares the target in the scratch folder
// and returns its path, and the exact reason WriteParameterFile must give for it.
struct TFailureCase {
    const char* Name;
    std::function<std::string(ParameterFileSafety&)> Make;  // makes the target, returns its path
    const char* Reason;
};

// For each case Distinct() is saved to the made target, and the test checks the failure, its
// reason and message, the folder's names, and the old bytes of a regular file.
TEST_F(ParameterFileSafety, AFailedSaveNamesItsCauseAndChangesNothing)
{
    // "above 1 MiB" starts already longer than ParameterFileMaxBytes, while "would grow" starts
    // 100 bytes below it, so only the new content pushes it over; the NUL case passes its length,
    // 24 (14 + 1 + 9), since the literal's inner NUL would otherwise end the string.
    const TFailureCase cases[] = {
        {"read-only file", [](auto& t) { auto p = t.Put("ro.pa1", Original); chmod(p.c_str(), 0444); return p; },
         "the file is read-only"},
        {"folder", [](auto& t) { fs::create_directory(t.Dir / "f.pa1"); return t.PathOf("f.pa1"); },
         "it is a folder, not a file"},
        {"name ending in a slash", [](auto& t) { return t.PathOf("x.pa1/"); }, "it is a folder, not a file"},
        {"pipe", [](auto& t) { mkfifo(t.PathOf("p.pa1").c_str(), 0666); return t.PathOf("p.pa1"); },
         "it is a pipe (FIFO), not a regular file"},
        {"device", [](auto&) { return std::string("/dev/null"); }, "it is a device, not a regular file"},
        {"missing folder", [](auto& t) { return t.PathOf("none/x.pa1"); }, "its folder does not exist"},
        {"file as a folder", [](auto& t) { t.Put("plain", ""); return t.PathOf("plain/x.pa1"); },
         "a part of its path is not a folder"},
        {"above 1 MiB", [](auto& t) { return t.Put("big.pa1", Original + std::string(ParameterFileMaxBytes, ';')); },
         "it is larger than 1 MiB, which no parameter file is"},
        {"would grow above 1 MiB",
         [](auto& t) { return t.Put("full.pa1", std::string(ParameterFileMaxBytes - 100, ';')); },
         "the saved file would be larger than 1 MiB, which no parameter file is"},
        {"NUL byte", [](auto& t) { return t.Put("nul.pa1", std::string("[Parameters]\r\n\0Speed=1\r\n", 24)); },
         "it holds NUL bytes, so it is no 8-bit text file (perhaps binary or UTF-16)"},
    };
    for (const TFailureCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = c.Make(*this);
        // Taken before the save, so any temporary file the failed save left behind would show here
        // as an extra name.
        const std::vector<std::string> names = Names();
        // Folders, pipes, devices and missing paths have no content to compare; for them only the
        // folder's names are checked.
        const std::string before = fs::is_regular_file(path) ? Contents(path) : "";
        const TParameterFileSaved saved = WriteParameterFile(path, Distinct(), "now");
        EXPECT_FALSE(saved);
        EXPECT_EQ(saved.Reason, c.Reason);
        EXPECT_EQ(saved.Message, "Cannot save the parameter file " + path + ": " + c.Reason + ".");
        EXPECT_EQ(Names(), names);
        // Only regular files are read back; opening the pipe case for reading would block with no
        // writer.
        if (fs::is_regular_file(path)) {
            EXPECT_EQ(Contents(path), before);
        }
    }
}

TEST_F(ParameterFileSafety, AFailedWriteIsReportedAndLeavesTheOldFile)
{
    // A file size limit makes the write of the new content fail half-way.
    const std::string path = Put("limited.pa1", Original);
    // The limit and the ignored signal are set in a child process so they never reach the test
    // process; the reason comes back through InChild's pipe.
    const std::string reason = InChild([&] {
        // Without ignoring SIGXFSZ, going past the limit would kill the child instead of failing
        // the write, and InChild would return "child failed".
        signal(SIGXFSZ, SIG_IGN);
        // Ten bytes, below even the 23 bytes Original already holds, so writing the new content
        // cannot finish.
        const rlimit limit {10, 10};
        setrlimit(RLIMIT_FSIZE, &limit);
        return WriteParameterFile(path, Distinct(), "now").Reason;
    });
    EXPECT_EQ(reason, "the file would be larger than the system allows");
    // The old content survives and no temporary file remains beside it.
    EXPECT_EQ(Contents(path), Original);
    EXPECT_EQ(Names(), std::vector<std::string>{"limited.pa1"});
}

TEST_F(ParameterFileSafety, LoadingRefusesWhatIsNoParameterFile)
{
    // A pipe with no writer: a load that opened it for reading would hang, so the reason must come
    // without waiting.
    mkfifo(PathOf("pipe.pa1").c_str(), 0666);
    const std::string exact = Put("exact.pa1", std::string(Original) + "Hall=1\r\n");
    // truncate pads the file with NUL bytes up to exactly ParameterFileMaxBytes; the load below
    // must still accept it and read Speed and Hall from before the padding.
    ASSERT_EQ(truncate(exact.c_str(), ParameterFileMaxBytes), 0);  // NULs after the keys
    const struct {
        std::string Path;
        const char* Reason;
    } cases[] = {
        {Put("big.pa1", Original + std::string(ParameterFileMaxBytes, ';')), "it is larger than 1 MiB, which no parameter file is"},
        {PathOf("pipe.pa1"), "it is a pipe (FIFO), not a regular file"},  // and does not hang
        {Dir.string(), "it is a folder, not a file"},
    };
    // Each refused load reports not found, with the reason inside the read message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        const TParameterFileRead file = ReadParameterFile(c.Path);
        EXPECT_FALSE(file.Found);
        EXPECT_EQ(file.Reason, c.Reason);
        EXPECT_EQ(file.Message, "Cannot read the parameter file " + c.Path + ": " + c.Reason + ".");
    }
    TParameterSet expected = Defaults();
    expected.Speed = 5;
    expected.Hall = 1;
    EXPECT_EQ(Load(exact), expected);
    // A missing file is no error: not found, no reason, and the default values.
    const TParameterFileRead missing = ReadParameterFile(PathOf("missing.pa1"));
    EXPECT_FALSE(missing.Found);
    EXPECT_EQ(missing.Reason, "");
    EXPECT_EQ(missing.Values, Defaults());
}

TEST_F(ParameterFileSafety, LinksOfAnotherUserInASharedFolderAreNotFollowed)
{
    // Giving a link to another user with lchown needs root.
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can make a link that belongs to another user";
    const std::string victim = Put("victim.pa1", Original);
    fs::create_directory(Dir / "real");
    const std::string real = Put("real/inside.pa1", Original);
    // Each mode gets a fresh shared folder holding three links owned by nobody, and each expects
    // the same refusal.
    for (const mode_t mode : {01777, 0777, 01755}) {
        SCOPED_TRACE(mode);
        const fs::path shared = Dir / "shared";
        fs::create_directory(shared);
        ASSERT_EQ(chmod(shared.c_str(), mode), 0);
        // A link to an existing file, a dangling link whose target lies in the scratch folder, and
        // a link to a folder that the third save reaches through a path below it.
        for (const auto& [link, target] : {std::pair{"x.pa1", victim}, {"dangling.pa1", PathOf("created.pa1")},
                                           {"folder", (Dir / "real").string()}}) {
            fs::create_symlink(target, shared / link);
            ASSERT_EQ(lchown((shared / link).c_str(), NobodyId, NobodyId), 0);
        }
        // Every save through these links must be refused; find is used because the reason may
        // carry more text around this phrase.
        for (const char* name : {"x.pa1", "dangling.pa1", "folder/inside.pa1"}) {
            SCOPED_TRACE(name);
            const TParameterFileSaved saved = WriteParameterFile((shared / name).string(), Distinct(), "now");
            EXPECT_NE(saved.Reason.find("belongs to another user and lies in a folder that others may write to"),
                      std::string::npos) << saved.Reason;
        }
        // Neither link target changed, and the dangling link did not create its target.
        EXPECT_EQ(Contents(victim), Original);
        EXPECT_EQ(Contents(real), Original);
        EXPECT_FALSE(fs::exists(PathOf("created.pa1")));
        // Removed so the next mode starts with a new folder and new links.
        fs::remove_all(shared);
    }
}

TEST_F(ParameterFileSafety, LinksThatMayBeTrustedAreFollowed)
{
    // This user's own link in a shared folder, the folder owner's link there, and another
    // user's link in a folder that only its owner may write to.
    const uid_t self = geteuid();
    const struct {
        const char* Name;
        mode_t FolderMode;
        uid_t FolderOwner, LinkOwner;
    } cases[] = {
        {"own link", 01777, self, self},
        {"folder owner's link", 01777, NobodyId, NobodyId},
        {"private folder", 0755, self, NobodyId},
    };
    const std::string victim = Put("victim.pa1", Original);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Without root only the own-link case can be built; the other two are skipped.
        if (self != 0 && (c.FolderOwner != self || c.LinkOwner != self))
            continue;  // only root can give a folder or a link to another user
        const fs::path folder = Dir / "folder";
        fs::create_directory(folder);
        fs::create_symlink(victim, folder / "x.pa1");
        ASSERT_EQ(lchown((folder / "x.pa1").c_str(), c.LinkOwner, c.LinkOwner), 0);
        ASSERT_EQ(chown(folder.c_str(), c.FolderOwner, c.FolderOwner), 0);
        ASSERT_EQ(chmod(folder.c_str(), c.FolderMode), 0);
        TParameterSet values = Distinct();
        // Speed differs per case, e.g. 01777 (1023) + 65534 = 66557 for the folder owner's link,
        // so a value left by an earlier case cannot pass as this one.
        values.Speed = static_cast<int32_t>(c.FolderMode + c.LinkOwner);
        ASSERT_TRUE(WriteParameterFile((folder / "x.pa1").string(), values, "now"));
        // The values reached the target through the link, and the link itself stayed a link
        // instead of being replaced by a regular file.
        EXPECT_EQ(Load(victim), values);
        EXPECT_TRUE(fs::is_symlink(folder / "x.pa1"));
        fs::remove_all(folder);
    }
}

TEST_F(ParameterFileSafety, UnwritableFolderRewritesOnlyAWritableFileInPlace)
{
    const fs::path locked = Dir / "locked";
    fs::create_directory(locked);
    const std::string writable = Put("locked/in.pa1", Original);
    const std::string readOnly = Put("locked/ro.pa1", Original);
    // in.pa1 writable by all, ro.pa1 read-only, second.pa1 a hard link to in.pa1; the folder then
    // loses its write permission, so no new name can be made inside it.
    ASSERT_EQ(chmod(writable.c_str(), 0666), 0);
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    ASSERT_EQ(link(writable.c_str(), (locked / "second.pa1").c_str()), 0);
    ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
    // The inode, owner and mode before the save show afterwards whether the writable file was
    // rewritten in place.
    struct stat before {};
    ASSERT_EQ(stat(writable.c_str(), &before), 0);

    // Three saves as the ordinary user, joined by "|" so one comparison checks each reason in
    // order: a new file in the locked folder, the writable file, the read-only one.
    const std::string reasons = AsOrdinaryUser([&] {
        return WriteParameterFile((locked / "new.pa1").string(), Distinct(), "now").Reason + "|" +
               WriteParameterFile(writable, Distinct(), "now").Reason + "|" +
               WriteParameterFile(readOnly, Distinct(), "now").Reason;
    });
    EXPECT_EQ(reasons, "its folder is not writable (permission denied)||the file is read-only");

    // The same file, owner, mode and second name, now with the values.
    struct stat after {};
    ASSERT_EQ(stat(writable.c_str(), &after), 0);
    // Same inode, owner and mode, and the hard link shows the new content because it names the
    // same file.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(Load(writable), Distinct());
    EXPECT_EQ(Contents((locked / "second.pa1").string()), Contents(writable));
    // A shorter content leaves no tail of the longer one.
    const std::string longer = Contents(writable);
    EXPECT_EQ(AsOrdinaryUser([&] { return WriteParameterFile(writable, Defaults(), "").Reason; }), "");
    EXPECT_EQ(Load(writable), Defaults());
    EXPECT_LT(Contents(writable).size(), longer.size());

    EXPECT_EQ(Contents(readOnly), Original);
    // No temporary file was left in the locked folder.
    EXPECT_EQ(Names(locked.string()), (std::vector<std::string>{"in.pa1", "ro.pa1", "second.pa1"}));
}

TEST_F(ParameterFileSafety, AnotherUsersFileInAStickyFolderIsNotReplaced)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can make a file that belongs to another user";
    const fs::path sticky = Dir / "sticky";
    fs::create_directory(sticky);
    ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
    // The file belongs to root and is writable by all, in a sticky folder open to all; the save by
    // nobody must still be refused.
    const std::string theirs = Put("sticky/theirs.pa1", Original);
    ASSERT_EQ(chmod(theirs.c_str(), 0666), 0);
    EXPECT_EQ(AsOrdinaryUser([&] { return WriteParameterFile(theirs, Distinct(), "now").Reason; }),
              "the file belongs to another user in a folder where only a file's owner may replace it");
    EXPECT_EQ(Contents(theirs), Original);
    EXPECT_EQ(Names(sticky.string()), std::vector<std::string>{"theirs.pa1"});
}

TEST_F(ParameterFileSafety, ASaveRemovesWhatKilledSavesLeftAndNothingElse)
{
    const std::string path = Put("x.pa1", Original);
    // Names that must survive the save: another suffix, the locked file, another file's leftover,
    // and a name without the leading dot.
    const std::vector<std::string> kept = {".x.pa1.0000abcg.tmp", ".x.pa1.0000abce.tmp", ".y.pa1.0000abcd.tmp",
                                           "x.pa1.0000abcd.tmp"};
    for (const std::string& name : kept)
        Put(name, "");
    // The one leftover the save must remove: matching name, unlocked and owned by this user.
    Put(".x.pa1.0000abcd.tmp", "left by a killed save");
    // A save that is still running holds a lock on its temporary file.
    const int running = open(PathOf(".x.pa1.0000abce.tmp").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(running, LOCK_EX), 0);
    // As root a nobody-owned leftover is added too, which must also be kept.
    if (geteuid() == 0) {
        Put(".x.pa1.0000abcf.tmp", "");  // another user's
        ASSERT_EQ(chown(PathOf(".x.pa1.0000abcf.tmp").c_str(), NobodyId, NobodyId), 0);
    }

    // Both routes of ReplaceFileContent, with an unnamed and with a named temporary file.
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed temporary file" : "named temporary file");
        // ReplaceFileContent takes a descriptor of the folder and a name relative to it.
        const TUniqueFd folder(open(Dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat old {};
        ASSERT_EQ(stat(path.c_str(), &old), 0);
        // Each pass writes a different Hall value, so both replacements show in the content.
        const std::string content = std::string(Original) + (unnamed ? "Hall=1\r\n" : "Hall=2\r\n");
        EXPECT_EQ(ReplaceFileContent(folder.Get(), "x.pa1", &old, content, unnamed), "");
        EXPECT_EQ(Contents(path), content);
        // After the first pass the leftover is gone, and the second pass must remove nothing more.
        std::vector<std::string> expected = kept;
        expected.push_back("x.pa1");
        if (geteuid() == 0)
            expected.push_back(".x.pa1.0000abcf.tmp");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Names(), expected);
    }
    close(running);
}

// A save killed at any moment leaves the old or the new file; a temporary file it may
// leave (only between linking the new file in and renaming it) goes with the next save.
TEST_F(ParameterFileSafety, AKilledSaveLeavesTheOldOrTheNewFile)
{
    const std::string path = PathOf("x.pa1");
    TParameterSet other = Distinct();
    other.Speed = 1;
    ASSERT_TRUE(WriteParameterFile(path, other, "now"));
    const std::string oldContent = Contents(path);
    ASSERT_TRUE(WriteParameterFile(path, Distinct(), "now"));
    const std::string newContent = Contents(path);

    // Random delays make the kills land at different moments of a save.
    std::mt19937 random(std::random_device {}());
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed temporary file" : "named temporary file");
        int leftBehind = 0;
        for (int kill = 0; kill < 25; ++kill) {
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // The ordinary save, and the named route that file systems without unnamed
                // files take.
                const TUniqueFd folder(open(Dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
                // The child saves forever, alternating between two contents, until it is killed;
                // it never returns to the test.
                for (bool odd = false;; odd = !odd) {
                    struct stat old {};
                    stat(path.c_str(), &old);
                    if (unnamed)
                        (void)WriteParameterFile(path, odd ? other : Distinct(), "now");
                    else
                        ReplaceFileContent(folder.Get(), "x.pa1", &old, odd ? oldContent : newContent, false);
                }
            }
            // Between 0.5 and 5 ms before the kill.
            usleep(std::uniform_int_distribution<useconds_t>(500, 5000)(random));
            ::kill(child, SIGKILL);
            ASSERT_EQ(waitpid(child, nullptr, 0), child);
            const std::string content = Contents(path);
            // The file is always whole: one of the two contents, never a mix or empty.
            ASSERT_TRUE(content == oldContent || content == newContent) << testing::PrintToString(content);
            // Any name besides x.pa1 counts as a leftover temporary file.
            leftBehind += Names().size() > 1 ? 1 : 0;
            // The next ordinary save must clear that leftover, leaving only x.pa1.
            ASSERT_TRUE(WriteParameterFile(path, Distinct(), "now"));
            ASSERT_EQ(Names(), std::vector<std::string>{"x.pa1"});
        }
        // Recorded as a property, not asserted, since how often a kill hits the window depends on
        // timing.
        RecordProperty(unnamed ? "UnnamedKillsThatLeftAFile" : "NamedKillsThatLeftAFile", leftBehind);
    }
}

// Exports and pictures are saved whole by the same route: any bytes, over an old file or
// as a new one, and refused with the same reasons as a parameter file.
TEST_F(ParameterFileSafety, AWholeFileSaveReplacesTheContentOrSaysWhyNot)
{
    // Binary bytes including NULs, with the length given so the literal is not cut at the first
    // NUL.
    const std::string bytes("\x89PNG\r\n\x1a\n\0\0binary", 17);
    // Longer than the new bytes, so any tail of the old content would show.
    const std::string old = Put("old.png", "previous content that is longer");
    EXPECT_EQ(SaveWholeFile(old, bytes), "");
    EXPECT_EQ(Contents(old), bytes);
    EXPECT_EQ(SaveWholeFile(PathOf("new.png"), bytes), "");
    EXPECT_EQ(Contents(PathOf("new.png")), bytes);

    // A whole-file save is refused with the same reasons as a parameter file: read-only, folder,
    // missing folder.
    const std::string readOnly = Put("ro.png", "kept");
    chmod(readOnly.c_str(), 0444);
    EXPECT_EQ(SaveWholeFile(readOnly, bytes), "the file is read-only");
    EXPECT_EQ(Contents(readOnly), "kept");
    fs::create_directory(Dir / "folder.png");
    EXPECT_EQ(SaveWholeFile(PathOf("folder.png"), bytes), "it is a folder, not a file");
    EXPECT_EQ(SaveWholeFile(PathOf("none/x.png"), bytes), "its folder does not exist");
}

}  // namespace
