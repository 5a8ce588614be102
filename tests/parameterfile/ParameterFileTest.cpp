/*
 * Exercises the parameter file functions on real files in the fixture's folder. Each test writes
 * contents with Put or names a path with PathOf, then reads it with ReadParameterFile or Load, or
 * writes it with WriteParameterFile. It compares the resulting TParameterSet, or the exact text
 * from Contents. ApplyControlRules is checked beside the reader, so the value read from a file and
 * the value the window's controls then hold are pinned together. Later tests check that a save
 * edits an existing file in place and keeps its line endings, permissions and symbolic links.
 */
#include "FileFolderFixture.h"
#include "parameterfile/ParameterFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using ParameterFileTest = FileFolder;

TEST_F(ParameterFileTest, MissingOrEmptyFileGivesTheDefaults)
{
    const TParameterSet defaults = Defaults();
    EXPECT_EQ(defaults.CanAddr, 1);
    EXPECT_EQ(defaults.Current, 1000);
    EXPECT_EQ(defaults.CurrentTimout, 300);
    EXPECT_EQ(defaults.Speed, 20000);
    EXPECT_EQ(defaults.MinPower, 20);
    EXPECT_EQ(defaults.MaxPower, 80);
    EXPECT_EQ(defaults.PosMID, 700);
    EXPECT_EQ(defaults.PosREV, 1400);
    EXPECT_EQ(defaults.Hall + defaults.Polarity + defaults.Mode + defaults.RampUp + defaults.PosFW +
                  defaults.MotorTimeout + defaults.MiddleBehaviour, 0);

    // A missing path, an empty file and a file whose keys sit under another section all give the
    // same defaults, so Speed=5 under [Other] is not taken.
    EXPECT_EQ(Load(PathOf("missing.pa1")), defaults);
    EXPECT_EQ(Load(Put("empty.pa1", "")), defaults);
    EXPECT_EQ(Load(Put("other.pa1", "[Other]\r\nSpeed=5\r\n")), defaults);

    // Whether the section was there at all, so that the window can say the defaults came.
    const struct {
        const char* Content;
        bool Section;
    } sections[] = {
        {"", false}, {"[Other]\r\nSpeed=5\r\n", false}, {"Parameters=1\n", false},
        {"[parameters]\n", true}, {"; note\n[Other]\n[PARAMETERS]\nSpeed=5\n", true},
    };
    for (const auto& c : sections) {
        SCOPED_TRACE(c.Content);
        const TParameterFileRead file = ReadParameterFile(Put("section.pa1", c.Content));
        EXPECT_TRUE(file.Found);
        EXPECT_EQ(file.HasSection, c.Section);
    }
}

// Field is a pointer to member, so one loop checks any key. Read and Loaded differ only where
// ApplyControlRules clamps a number or guards a choice.
struct TValueCase {
    const char* Line;                  // the one line under "[Parameters]"
    int32_t TParameterSet::*Field;
    int32_t Read;                      // what the file gives
    int32_t Loaded;                    // what the window's controls then hold
};

TEST_F(ParameterFileTest, ValuesReadAsTheWindowLoadsThem)
{
    using P = TParameterSet;
    // Worked cases: 0x4E20 and $4E22 are hexadecimal for 20000 and 20002. A misspelt key such as
    // CurrentTimeout, text that is no whole number, or a value beyond int32 such as 2147483648
    // leaves the default. PosFW reads INT32_MAX but the control holds 999999. RampUp=-0x10 reads
    // -16 and becomes 0 in the control.
    const TValueCase cases[] = {
        {"CurrentTimout=250", &P::CurrentTimout, 250, 250},
        {"CurrentTimeout=250", &P::CurrentTimout, 300, 300},
        {"Speed=0x4E20", &P::Speed, 20000, 20000},
        {"Speed=0X4e21", &P::Speed, 20001, 20001},
        {"Speed=$4E22", &P::Speed, 20002, 20002},
        {"speed=500", &P::Speed, 500, 500},
        {"SPEED = 600", &P::Speed, 600, 600},
        {"\vSpeed\f=700", &P::Speed, 700, 700},  // the blanks of a control line of the virtual board
        {"Speed=  \t1500  ", &P::Speed, 1500, 1500},
        {"Speed=abc", &P::Speed, 20000, 20000},
        {"Speed=1.5", &P::Speed, 20000, 20000},
        {"Speed=12abc", &P::Speed, 20000, 20000},
        {"Speed=1 2", &P::Speed, 20000, 20000},
        {"Speed=", &P::Speed, 20000, 20000},
        {"Speed=0x", &P::Speed, 20000, 20000},
        {"Speed=--5", &P::Speed, 20000, 20000},
        {"Speed=2147483648", &P::Speed, 20000, 20000},
        {"Speed=0x80000000", &P::Speed, 20000, 20000},
        {"PosFW=2147483647", &P::PosFW, INT32_MAX, 999999},
        {"PosFW=-2147483648", &P::PosFW, INT32_MIN, -999999},
        {"PosFW=-2147483649", &P::PosFW, 0, 0},
        {"RampUp=-0x10", &P::RampUp, -16, 0},
        {"Hall=-1", &P::Hall, -1, -1},
        {"Hall=7", &P::Hall, 7, 1},  // past the last item: the box keeps "Single"
        {"Hall=2", &P::Hall, 2, 2},
        {"CanAddr=0", &P::CanAddr, 0, 1},
        {"Speed=50", &P::Speed, 50, 100},
    };
    // Hall = 1 is the selection that a Hall past the last item falls back to, as the Hall=7 row
    // expects.
    const TParameterSet current {.Hall = 1};
    for (const TValueCase& c : cases) {
        SCOPED_TRACE(c.Line);
        const std::string path = Put("case.pa1", std::string("[parameters]\r\n") + c.Line + "\r\n");
        const TParameterSet read = Load(path);
        EXPECT_EQ(read.*c.Field, c.Read);
        EXPECT_EQ(ApplyControlRules(read, current).*c.Field, c.Loaded);
        // Setting the tested field back to its default must give the full defaults, which shows
        // the line changed no other key.
        TParameterSet others = read;
        others.*c.Field = Defaults().*c.Field;
        EXPECT_EQ(others, Defaults()) << "another key changed";
    }
}

// The rules applied together on one set: the clamped numbers end one digit shorter, at 9999999 and
// -999999, and Speed, left untouched, keeps its default 20000.
TEST_F(ParameterFileTest, ControlRulesClampNumbersAndGuardChoices)
{
    TParameterSet current = Defaults();
    current.Mode = 1;
    TParameterSet incoming = current;
    incoming.Mode = 2;               // past the end: kept
    incoming.Polarity = -5;          // negative: cleared
    incoming.MiddleBehaviour = 1;    // last item: taken
    incoming.MotorTimeout = 10000000;
    incoming.PosREV = -1000000;
    incoming.MaxPower = 100;         // on the bound: unchanged
    const TParameterSet loaded = ApplyControlRules(incoming, current);
    EXPECT_EQ(loaded.Mode, 1);
    EXPECT_EQ(loaded.Polarity, -1);
    EXPECT_EQ(loaded.MiddleBehaviour, 1);
    EXPECT_EQ(loaded.MotorTimeout, 9999999);
    EXPECT_EQ(loaded.PosREV, -999999);
    EXPECT_EQ(loaded.MaxPower, 100);
    EXPECT_EQ(loaded.Speed, 20000);
}

// A save to a missing path writes the header and the Saved line with the given text. Then comes
// each key of ParameterTable in table order as a decimal number, all with CRLF line ends.
TEST_F(ParameterFileTest, NewFileHasSavedThenFifteenKeysInWindowOrder)
{
    const std::string path = PathOf("new.pa1");
    ASSERT_TRUE(WriteParameterFile(path, Distinct(), "01/02/27 10:11:12"));
    std::string expected = "[Parameters]\r\nSaved=01/02/27 10:11:12\r\n";
    for (const TParameterInfo& key : ParameterTable)
        expected += std::string(key.Key) + "=" + std::to_string(Distinct().*key.Field) + "\r\n";
    EXPECT_EQ(Contents(path), expected);
    EXPECT_EQ(Load(path), Distinct());
}

// Keys of the section are matched in any case and around blanks, then rewritten in the table's
// spelling, as '  speed = 77 ' becomes 'Speed=...'. Unknown keys, comments, other sections and a
// last line without a line end stay as they were. The keys the file lacked follow the section's
// last line, ahead of the blank line before [Tail].
TEST_F(ParameterFileTest, SavingIntoAnExistingFileChangesOnlyItsKeys)
{
    const std::string path = Put("old.pa1",
        "; made by hand\r\n"
        "[Other]\r\n"
        "Speed=1\r\n"
        "\r\n"
        "[PARAMETERS]\r\n"
        "Note = keep me\r\n"
        "  speed = 77 \r\n"
        "# comment inside\r\n"
        "Saved=long ago\r\n"
        "Hall=2\r\n"
        "\r\n"
        "[Tail]\r\n"
        "x=y");
    TParameterSet values = Distinct();
    ASSERT_TRUE(WriteParameterFile(path, values, "now"));

    std::string expected =
        "; made by hand\r\n"
        "[Other]\r\n"
        "Speed=1\r\n"
        "\r\n"
        "[PARAMETERS]\r\n"
        "Note = keep me\r\n"
        "Speed=" + std::to_string(values.Speed) + "\r\n"
        "# comment inside\r\n"
        "Saved=now\r\n"
        "Hall=" + std::to_string(values.Hall) + "\r\n";
    for (const TParameterInfo& key : ParameterTable)
        if (std::string(key.Key) != "Speed" && std::string(key.Key) != "Hall")
            expected += std::string(key.Key) + "=" + std::to_string(values.*key.Field) + "\r\n";
    expected += "\r\n[Tail]\r\nx=y";
    EXPECT_EQ(Contents(path), expected);
    EXPECT_EQ(Load(path), values);

    // A second save with the same values changes only the "Saved" line.
    const std::string before = Contents(path);
    ASSERT_TRUE(WriteParameterFile(path, values, "later"));
    std::string after = before;
    // 9 is the length of 'Saved=now'; the rest of the text must stay byte for byte the same.
    after.replace(after.find("Saved=now"), 9, "Saved=later");
    EXPECT_EQ(Contents(path), after);
}

TEST_F(ParameterFileTest, MissingSectionGoesToTheEndAndLfFilesStayLf)
{
    // A file with LF line ends and no final line end. A line end is added to 'key=1', the new
    // section follows with Hall first after Saved, and no CR appears anywhere.
    const std::string path = Put("lf.pa1", "[Other]\nkey=1");
    ASSERT_TRUE(WriteParameterFile(path, Distinct(), "now"));
    const std::string text = Contents(path);
    EXPECT_EQ(text.rfind("[Other]\nkey=1\n[Parameters]\nSaved=now\nHall=", 0), 0u) << text;
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(Load(path), Distinct());

    EXPECT_EQ(Load(Put("plain.pa1", "[Parameters]\nSpeed=4321\nHall=1\n")).Speed, 4321);
}

// Old contents that the reader and the writer once read differently, so that a save
// "succeeded" and loaded back as defaults; and others that test the same shared reading.
TEST_F(ParameterFileTest, EverySaveLoadsBackAsSavedWhateverTheFileHeld)
{
    // Odd contents include a '[' line inside the section, a form feed or lone CR before the
    // header, and CR-only line ends. Others are blanks around keys, a UTF-8 byte order mark,
    // repeated keys and sections, a header in a comment, an unclosed header, and a spaced header
    // followed by '=x'.
    const char* const olds[] = {
        "[Parameters]\r\n[tuned on the bench\r\nSpeed=1\r\n",
        "\f[Parameters]\r\nSpeed=1\r\n",
        "\r[Parameters]\r\nSpeed=1\r\n",
        "[Other]\r[Parameters]\rSpeed=1\r",
        "[Parameters]\r\n\vSpeed=1\r\nspeed\t=\t2\r\n",
        "\xEF\xBB\xBF[Parameters]\r\nSpeed=1\r\n",
        "[Parameters]\r\nSpeed=1\r\nSPEED=2\r\n[x]\r\n[parameters]\r\nspeed=3\r\nNote=1",
        "Speed=1\r\n[Parameters]",
        "; [Parameters]\r\nSpeed=1\r\n",
        "[Parameters\r\nSpeed=1\r\n[Parameters] ; the real one\r\n",
        "[ parameters ]=x\n=5\n [Other]\n",
        "[Parameters]\r\n\r\n\n\r",
    };
    // Differs from Distinct only in Speed, so the second save must find and rewrite the Speed key
    // the first save left.
    TParameterSet other = Distinct();
    other.Speed = 31;
    for (const char* old : olds) {
        SCOPED_TRACE(testing::PrintToString(std::string(old)));
        const std::string path = Put("odd.pa1", old);
        // Twice over the same file: the second save edits the first one's lines.
        for (const TParameterSet& values : {Distinct(), other}) {
            ASSERT_TRUE(WriteParameterFile(path, values, "01/02/27 10:11:12"));
            EXPECT_EQ(Load(path), values) << testing::PrintToString(Contents(path));
        }
        // Every line but the Speed keys ("speed" in any case) is kept.
        const std::string saved = Contents(path);
        std::string_view rest = old;
        // Splits the old text on CR or LF; the min keeps remove_prefix within the text on a last
        // line without a line end. Lines naming speed in any case are skipped, because a save may
        // rewrite them.
        while (!rest.empty()) {
            const std::string_view line = rest.substr(0, rest.find_first_of("\r\n"));
            rest.remove_prefix(std::min(rest.size(), line.size() + 1));
            std::string lower(line);
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
            if (!line.empty() && lower.find("speed") == std::string::npos) {
                EXPECT_NE(saved.find(line), std::string::npos) << "lost: " << line;
            }
        }
    }
}

TEST_F(ParameterFileTest, SavedTextCannotAddLines)
{
    const std::string path = PathOf("inject.pa1");
    // CR and LF in the saved text are dropped, so it stays on the Saved line and Speed=1 never
    // becomes a key.
    ASSERT_TRUE(WriteParameterFile(path, Defaults(), "today\r\nSpeed=1\n[X]"));
    EXPECT_NE(Contents(path).find("Saved=todaySpeed=1[X]\r\n"), std::string::npos);
    EXPECT_EQ(Load(path).Speed, 20000);
}

TEST_F(ParameterFileTest, ReadOnlyFileIsLeftUnchangedEvenForRoot)
{
    const std::string content = "[Parameters]\r\nSpeed=5\r\n";
    // Root could still open these files, so the refusal must come from the permission bits. Names
    // shows that no temporary file was left in the folder.
    for (const mode_t mode : {0444, 0400, 0000}) {
        SCOPED_TRACE(mode);
        const std::string path = Put("ro.pa1", content);
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        EXPECT_EQ(WriteParameterFile(path, Distinct(), "now").Reason, "the file is read-only");
        EXPECT_EQ(Names(), std::vector<std::string>{"ro.pa1"}) << "a temporary file was left";
        // Readable again, for a test run that is not root.
        ASSERT_EQ(chmod(path.c_str(), 0644), 0);
        EXPECT_EQ(Contents(path), content);
    }
}

// The 0640 mode survives a save. Writing through link.pa1 changes its target, leaves the link a
// link, and leaves only target.pa1 in the real folder.
TEST_F(ParameterFileTest, PermissionsAndSymbolicLinksAreKept)
{
    const std::string path = Put("mode.pa1", "[Parameters]\r\n");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(WriteParameterFile(path, Distinct(), "now"));
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    fs::create_directory(Dir / "real");
    const std::string target = Put("real/target.pa1", "[Parameters]\r\n");
    fs::create_symlink("real/target.pa1", Dir / "link.pa1");
    ASSERT_TRUE(WriteParameterFile(PathOf("link.pa1"), Distinct(), "now"));
    EXPECT_TRUE(fs::is_symlink(Dir / "link.pa1"));
    EXPECT_EQ(Load(target), Distinct());
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir / "real"), fs::directory_iterator()), 1);
}

TEST_F(ParameterFileTest, SavedTextOmitsTheTimeAtMidnight)
{
    // With TZ at UTC, time 0 is midnight of 1 January 1970, so only the date is written. 3600 +
    // 120 + 3 = 3723 seconds gives 01:02:03.
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(LocalSavedText(0), "01/01/70");
    EXPECT_EQ(LocalSavedText(3600 + 2 * 60 + 3), "01/01/70 01:02:03");
}

}  // namespace
