/*
 * Feeds configuration texts to CLog and checks the thresholds, the output file and the notes that
 * reading them leaves. Several tests go through LoadConf, which writes the text to a file, loads
 * it into a short-lived logger with a recording view and copies the state out before that logger
 * ends. The use-count tests instead drive the process-wide logger through InitFromConfFile and
 * ReleaseConfFile, so they need a count of zero at the start and must put the resources folder
 * back.
 */
#include "CLog.h"
#include "LogTestSupport.h"
#include "PathTools.h"
#include "Resources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>

using namespace LogTestSupport;
using Thresholds = std::map<std::string, int, std::less<>>;

namespace {

// A copy of the logger's state, taken while it is alive, since the logger itself is gone when
// LoadConf returns.
struct ConfResult {
    Thresholds thresholds;
    std::string printed;
    std::string fileName;
    bool fileOpen = false;
};

// Applies the conf text to a fresh logger and collects the notes its view was
// given; nothing reaches standard output.
ConfResult LoadConf(const std::filesystem::path& folder, const std::string& text, const std::string& outputArg = "")
{
    const std::string path = WriteFile(folder / "log.conf", text);
    ConfResult result;
    CoutCapture capture;
    RecordingView view;
    {
        // The inner block ends the logger before its view is read, so the collected lines also
        // hold whatever its destruction might send there.
        CLog log;
        log.SetOutput(&view);
        log.LoadConfFile(path, outputArg);
        result.thresholds = log.GetThresholds();
        result.fileName = log.GetOutputFileName();
        result.fileOpen = log.IsLogFileOpen();
    }
    for (const std::string& line : view.lines)
        result.printed += line;
    EXPECT_EQ(capture.Text(), "") << "standard output is the host's";
    return result;
}

// Sets or clears an environment variable and puts the old value back afterwards.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : mName(name)
    {
        // Copied at once, because setenv may overwrite the storage getenv points to. mOld stays
        // empty for a variable that was not set, which the destructor needs to tell unset from set
        // to an empty text.
        if (const char* old = std::getenv(name))
            mOld = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (mOld)
            ::setenv(mName.c_str(), mOld->c_str(), 1);
        else
            ::unsetenv(mName.c_str());
    }

  private:
    std::string mName;
    std::optional<std::string> mOld;
};

const std::string kNotWellFormed = "## WARNING : this line is ignored as not well-formed ";

} // namespace

TEST(LogConf, LinesSetThresholds)
{
    const std::filesystem::path folder = TestFolder();
    // Sizes the boundary cases for a 255-character line. 249 + one blank + debug (5) is 255 and is
    // accepted; with two blanks it is 256, so the line is cut after debu and dropped whole, and
    // the g left over must not be taken for a line of its own.
    const std::string cat249(249, 'c');
    // Expected values are the numeric levels, from 0 for debug to 6 for assert. DebugAllFlag acts
    // on the lines after it and goes by the leading number: 2x counts as on, while yes and
    // 99999999999 leave it off. With it on, the level name is not even looked up, so verbose
    // brings no note; otherwise an unknown name gives error (4) and a note.
    const struct {
        const char* name;
        std::string text;
        Thresholds expected;
        std::string printed;
    } cases[] = {
        {"first line wins", "gui debug\ngui error\n", {{"gui", 0}}, ""},
        {"debug-all before", "DebugAllFlag 1\ngui error\n", {{"gui", 0}}, "## DebugAllFlag : 1\n"},
        {"debug-all after", "gui error\nDebugAllFlag 1\n", {{"gui", 4}}, "## DebugAllFlag : 1\n"},
        {"debug-all zero", "DebugAllFlag 0\ngui info\n", {{"gui", 1}}, "## DebugAllFlag : 0\n"},
        {"debug-all not a number", "DebugAllFlag yes\ngui info\n", {{"gui", 1}}, "## DebugAllFlag : yes\n"},
        {"debug-all beyond 32 bits",
         "DebugAllFlag 99999999999\ngui info\n",
         {{"gui", 1}},
         "## DebugAllFlag : 99999999999\n"},
        {"debug-all leading number", "DebugAllFlag 2x\ngui info\n", {{"gui", 0}}, "## DebugAllFlag : 2x\n"},
        {"debug-all skips level names", "DebugAllFlag 1\ngui verbose\n", {{"gui", 0}}, "## DebugAllFlag : 1\n"},
        {"unknown level", "gui verbose\n", {{"gui", 4}}, "Log level verbose not existing.\n"},
        {"level names are case-sensitive", "gui Debug\n", {{"gui", 4}}, "Log level Debug not existing.\n"},
        {"keys are case-sensitive", "outputfile x\n", {{"outputfile", 4}}, "Log level x not existing.\n"},
        {"indented comment is a category", "  // note\n", {{"//", 4}}, "Log level note not existing.\n"},
        {"comments", "// gui debug\n//\n", {}, ""},
        {"three tokens", "gui debug extra\nmidi info\n", {{"midi", 1}}, kNotWellFormed + "gui debug extra\n"},
        {"one token, carriage return removed", "gui\r\n", {}, kNotWellFormed + "gui\n"},
        {"blanks, tabs and CRLF", " \t gui\t\tinfo  \r\nmidi\tnotice\r\n", {{"gui", 1}, {"midi", 2}}, ""},
        {"blank lines", "\n   \n\t\r\n", {}, ""},
        {"empty file", "", {}, ""},
        {"no final line feed", "gui except", {{"gui", 5}}, ""},
        {"all level names",
         "a debug\nb info\nc notice\nd warning\ne error\nf except\ng assert\n",
         {{"a", 0}, {"b", 1}, {"c", 2}, {"d", 3}, {"e", 4}, {"f", 5}, {"g", 6}},
         ""},
        {"line of 255 characters", cat249 + " debug\n", {{cat249, 0}}, ""},
        {"line of 256 characters",
         cat249 + "  debug\nmidi info\n",
         {{"midi", 1}},
         kNotWellFormed + cat249 + "  debu\n"},
        {"long line, reading goes on",
         std::string(5000, 'x') + " debug\ngui info\n",
         {{"gui", 1}},
         kNotWellFormed + std::string(255, 'x') + "\n"},
    };
    for (const auto& c : cases) {
        const ConfResult result = LoadConf(folder, c.text);
        EXPECT_EQ(result.thresholds, c.expected) << c.name;
        EXPECT_EQ(result.printed, c.printed) << c.name;
        EXPECT_FALSE(result.fileOpen) << c.name;
    }
}

TEST(LogConf, ThresholdsFilterEveryLevel)
{
    const std::string path = WriteFile(TestFolder() / "log.conf", "gui debug\npreset error\n");
    CoutCapture quiet;
    CLog log;
    log.LoadConfFile(path, "");
    // Relies on the levels being consecutive numbers. preset passes from error (4) upwards;
    // unlisted appears in no line and falls back to warning (3).
    for (int level = kLogDebug; level <= kLogAssert; ++level) {
        EXPECT_TRUE(log.IsLogged("gui", level)) << level;
        EXPECT_EQ(log.IsLogged("preset", level), level >= kLogError) << level;
        EXPECT_EQ(log.IsLogged("unlisted", level), level >= kLogWarning) << level;
    }
}

// A plug-in's log lives in a host's process: the notes of reading the
// configuration go to its view (the standalone program's log), never to the
// host's standard output or error.
TEST(LogConf, LoadEmptiesThresholdsAndReportsMissingFilesToTheView)
{
    CoutCapture capture;
    RecordingView view;
    CLog log;
    log.SetOutput(&view);
    // Uses a category before the load, so that the empty table afterwards shows earlier entries
    // being dropped even when no file could be read.
    log.IsLogged("before", kLogDebug);
    log.LoadConfFile("", "");
    EXPECT_TRUE(log.GetThresholds().empty());
    EXPECT_EQ(view.lines, (std::vector<std::string>{"#### Log conf file empty.\n"}));

    log.IsLogged("before", kLogDebug);
    const std::string missing = (TestFolder() / "missing" / "log.conf").string();
    log.LoadConfFile(missing, "");
    EXPECT_TRUE(log.GetThresholds().empty());
    EXPECT_EQ(view.lines,
              (std::vector<std::string>{"#### Log conf file empty.\n", "Conf file " + missing + " not found.\n"}));
    EXPECT_FALSE(log.IsLogFileOpen());
    log.SetOutput(nullptr);
    // With neither a view nor a file the note has nowhere to go, and must not fall back to
    // std::cout.
    log.LoadConfFile("", "");
    EXPECT_EQ(capture.Text(), "");
}

TEST(LogConf, OutputFileTakesTheRecordsAndLeavesStandardOutputAlone)
{
    const std::filesystem::path folder = TestFolder();
    const std::string logPath = (folder / "out.log").string();
    const std::string conf = WriteFile(folder / "log.conf", "OutputFile " + logPath + "\nExtendedFilename 0\n");

    CoutCapture capture;
    {
        CLog log;
        log.LoadConfFile(conf, "");
        EXPECT_EQ(log.GetOutputFileName(), logPath);
        ASSERT_TRUE(log.IsLogFileOpen());
        EXPECT_EQ(std::cout.rdbuf(), capture.Buffer()) << "standard output is the host's";
        // filetest has no line in the configuration, so the warning default applies: this record
        // passes and the info one after it does not.
        log.Log("filetest", kLogWarning, "to the file");
        log.Log("filetest", kLogInfo, "filtered");
        log.LoadConfFile("", "");
    }
    EXPECT_EQ(std::cout.rdbuf(), capture.Buffer());
    EXPECT_EQ(capture.Text(), "");

    // The first line marks the file as the log's (a later run may write it again).
    const std::string text = ReadFile(logPath);
    const std::string first = "#### Stdout redirected to file " + logPath + "\n";
    ASSERT_EQ(text.compare(0, first.size(), first), 0) << text;
    const std::string line = text.substr(first.size());
    // rfind at position 0 is a prefix test. What stands between this prefix and the category is
    // left unchecked.
    EXPECT_EQ(line.rfind("[LOG] ", 0), 0u) << line;
    EXPECT_NE(line.find(" | filetest        | warning | to the file\n"), std::string::npos) << line;
    EXPECT_EQ(line.find("filtered"), std::string::npos);
    // A later configuration's notes go to the file still open.
    EXPECT_NE(line.find("#### Log conf file empty.\n"), std::string::npos) << line;
}

TEST(LogConf, ExtendedFilenameAppendsTheStartTime)
{
    const std::filesystem::path folder = TestFolder();
    const std::string base = (folder / "log.txt").string();
    // The switch is on when its line is missing, and otherwise for a leading number above zero:
    // +2abc counts as 2, while yes and -3 turn it off.
    const struct {
        const char* extendedLine;
        bool extended;
    } cases[] = {
        {"", true},
        {"ExtendedFilename 1\n", true},
        {"ExtendedFilename 0\n", false},
        {"ExtendedFilename yes\n", false},
        {"ExtendedFilename -3\n", false},
        {"ExtendedFilename +2abc\n", true},
    };
    for (const auto& c : cases) {
        const std::string conf = WriteFile(folder / "log.conf", "OutputFile " + base + "\n" + c.extendedLine);
        CoutCapture quiet;
        CLog log;
        log.LoadConfFile(conf, "");
        EXPECT_EQ(log.IsExtendedFileName(), c.extended) << c.extendedLine;
        // Built from the logger's own start time, so the test does not race the clock. The stamp
        // goes behind the whole name, extension included: log.txt becomes log.txt_ and the stamp.
        const std::string expected = c.extended ? base + "_" + CLog::FileNameTimeStamp(log.GetStartTime()) : base;
        EXPECT_EQ(log.GetOutputFileName(), expected) << c.extendedLine;
        EXPECT_TRUE(log.IsLogFileOpen());
        EXPECT_TRUE(std::filesystem::exists(expected)) << expected;
    }
}

TEST(LogConf, FileNameTimeStampDropsTheWeekday)
{
    // timegm below reads the fields as UTC, so the zone is pinned to UTC to get the same hours
    // back; tzset makes the C library take up the change.
    ScopedEnv tz("TZ", "UTC");
    tzset();
    // A one-digit day keeps its padding, which gives the double underscore in Jan__5.
    const struct {
        int year, month, day, hour, minute, second;
        const char* expected;
    } cases[] = {
        {2025, 1, 5, 9, 3, 7, "2025_Jan__5_09-03-07"},
        {2024, 12, 25, 23, 59, 59, "2024_Dec_25_23-59-59"},
        {2000, 2, 29, 0, 0, 0, "2000_Feb_29_00-00-00"},
    };
    for (const auto& c : cases) {
        std::tm t{};
        t.tm_year = c.year - 1900;
        t.tm_mon = c.month - 1;
        t.tm_mday = c.day;
        t.tm_hour = c.hour;
        t.tm_min = c.minute;
        t.tm_sec = c.second;
        // Ticks are 100 ns units, 10000000 to the second. The added 1234567 is about 0.12 s and
        // must vanish from the stamp.
        const int64_t ticks = static_cast<int64_t>(timegm(&t)) * 10000000 + 1234567;
        EXPECT_EQ(CLog::FileNameTimeStamp(ticks), c.expected);
    }
    ::unsetenv("TZ");
    tzset();
}

TEST(LogConf, OutputFileArgumentAndSeparators)
{
    const std::filesystem::path folder = TestFolder();
    {
        // The argument wins over the OutputFile line, and a.log must not even be created.
        // ExtendedFilename still applies to the name given this way.
        const ConfResult r = LoadConf(folder, "OutputFile " + (folder / "a.log").string() + "\nExtendedFilename 0\n",
                                      (folder / "b.log").string());
        EXPECT_EQ(r.fileName, (folder / "b.log").string());
        EXPECT_TRUE(r.fileOpen);
        EXPECT_FALSE(std::filesystem::exists(folder / "a.log"));
    }
    {
        // A path written with backslashes still names the folder.
        const ConfResult r = LoadConf(folder, "OutputFile " + folder.string() + "\\win.log\nExtendedFilename 0\n");
        // On Linux a backslash is an ordinary character in a file name; left as it is, the log
        // would land beside the folder under a name containing it.
        EXPECT_EQ(r.fileName, (folder / "win.log").string());
        EXPECT_TRUE(std::filesystem::exists(folder / "win.log"));
    }
    {
        // A file that cannot be created leaves the logger without a file and prints nothing more.
        const std::string bad = (folder / "no_such_folder" / "x.log").string();
        const ConfResult r = LoadConf(folder, "OutputFile " + bad + "\nExtendedFilename 0\n");
        EXPECT_FALSE(r.fileOpen);
        EXPECT_EQ(r.printed, "## OutputFile : " + bad + "\n## ExtendedFilename : 0\n");
    }
}

TEST(LogConf, BareFileNameGoesToTheDesktop)
{
    const std::filesystem::path folder = TestFolder();
    ScopedEnv home("HOME", (folder / "home").c_str());
    // Cleared so that a user-dirs file from the real configuration folder cannot name another
    // Desktop.
    ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    std::filesystem::create_directories(folder / "home" / "Desktop");
    std::string desktop;
    ASSERT_TRUE(GetSystemFolder(desktop, 3));
    // Stops here if the lookup does not lead into the test folder, before the logger creates a
    // file on a real Desktop.
    ASSERT_EQ(desktop, (folder / "home" / "Desktop").string());

    const ConfResult r = LoadConf(folder, "OutputFile plain.log\nExtendedFilename 0\n");
    EXPECT_EQ(r.fileName, desktop + "/plain.log");
    EXPECT_TRUE(r.fileOpen);
    EXPECT_TRUE(std::filesystem::exists(desktop + "/plain.log"));

    // Without a home folder there is no Desktop, and the name is not put at the file-system root.
    ScopedEnv noHome("HOME", nullptr);
    // noHome is destroyed before home, so HOME first returns to the test folder and then to its
    // real value.
    const ConfResult none = LoadConf(folder, "OutputFile plain.log\nExtendedFilename 0\n");
    EXPECT_EQ(none.fileName, "");
    EXPECT_FALSE(none.fileOpen);
}

TEST(LogConf, SecondLoadReplacesTheFile)
{
    const std::filesystem::path folder = TestFolder();
    const std::string one = (folder / "one.log").string();
    const std::string two = (folder / "two.log").string();
    CoutCapture capture;
    {
        CLog log;
        log.LoadConfFile(WriteFile(folder / "one.conf", "OutputFile " + one + "\nExtendedFilename 0\n"), "");
        log.Log("gui", kLogError, "first");
        // This file has no ExtendedFilename line, although the switch starts out on. The plain
        // name expected below shows that the same logger keeps the 0 of its first load.
        log.LoadConfFile(WriteFile(folder / "two.conf", "OutputFile " + two + "\n"), "");
        EXPECT_EQ(log.GetOutputFileName(), two);
        log.Log("gui", kLogError, "second");
    }
    EXPECT_EQ(std::cout.rdbuf(), capture.Buffer());
    EXPECT_NE(ReadFile(one).find("| first\n"), std::string::npos);
    EXPECT_EQ(ReadFile(one).find("second"), std::string::npos);
    EXPECT_NE(ReadFile(two).find("| second\n"), std::string::npos);
}

// The use count pairs the constructors and destructors of plug-in instances:
// the first reads log.conf, the last destroys the logger.
TEST(LogConf, InitFromConfFileCountsUses)
{
    // The count is shared by the whole process; a use left over from elsewhere would keep the
    // first InitFromConfFile below from reading the file.
    ASSERT_EQ(CLog::GetConfUseCount(), 0);
    const std::filesystem::path folder = TestFolder();
    const std::string logPath = (folder / "init.log").string();
    WriteFile(folder / "log.conf", "initcat debug\nOutputFile " + logPath + "\nExtendedFilename 0\n");
    Norvane::Resources& resources = Norvane::Resources::GetInstance();
    const std::string savedResources = resources.GetResourcesFolder();
    resources.SetResourcesFolder(folder.string());

    CoutCapture capture;
    // Removes a logger that earlier code may have created through GetInstance, so the cycle starts
    // with a fresh one.
    CLog::DestroyInstance();
    CLog::InitFromConfFile();
    EXPECT_EQ(CLog::GetConfUseCount(), 1);
    EXPECT_EQ(CLog::GetInstance().GetThresholds().at("initcat"), kLogDebug);
    EXPECT_TRUE(CLog::GetInstance().IsLogFileOpen());
    EXPECT_EQ(std::cout.rdbuf(), capture.Buffer());

    // Changed between the two uses: a second read would show error in place of debug. The new
    // level is expected only after the count has been back at zero.
    WriteFile(folder / "log.conf", "initcat error\n");
    CLog::InitFromConfFile();
    EXPECT_EQ(CLog::GetConfUseCount(), 2);
    EXPECT_EQ(CLog::GetInstance().GetThresholds().at("initcat"), kLogDebug) << "read once per use cycle";

    CLog::ReleaseConfFile();
    EXPECT_TRUE(CLog::HasInstance());
    CLog::ReleaseConfFile();
    EXPECT_EQ(CLog::GetConfUseCount(), 0);
    EXPECT_FALSE(CLog::HasInstance());
    EXPECT_EQ(std::cout.rdbuf(), capture.Buffer());
    EXPECT_EQ(capture.Text(), "");

    // An unpaired release keeps the count at zero, so the next instance reads the file again.
    CLog::ReleaseConfFile();
    // Had the count dropped to -1, the next use would only bring it back to 0 and not count as the
    // first.
    EXPECT_EQ(CLog::GetConfUseCount(), 0);
    CLog::InitFromConfFile();
    EXPECT_EQ(CLog::GetConfUseCount(), 1);
    EXPECT_EQ(CLog::GetInstance().GetThresholds().at("initcat"), kLogError);
    CLog::ReleaseConfFile();
    EXPECT_FALSE(CLog::HasInstance());

    resources.SetResourcesFolder(savedResources);
}

// The log writes a file it creates, or one an earlier run of it wrote; a file
// of the user's at the configured path, or a link to one, stays as it is.
TEST(LogConf, TheLogNeverTruncatesAFileItDidNotWrite)
{
    const std::filesystem::path folder = TestFolder();
    const std::string victim = WriteFile(folder / "victim.txt", "the user's text\n");
    std::filesystem::create_symlink(victim, folder / "link.log");
    // The marker line at its start is what identifies an earlier log; old stands for the records
    // of that run.
    const std::string earlier = WriteFile(folder / "earlier.log", "#### Stdout redirected to file " +
                                                                      (folder / "earlier.log").string() + "\nold\n");
    const std::string empty = WriteFile(folder / "empty.log", "");
    const struct {
        const char* name;
        std::string path;
        bool used;
    } cases[] = {
        {"a new file", (folder / "new.log").string(), true},
        {"an earlier log", earlier, true},
        {"an empty file", empty, true},
        {"a file of the user's", victim, false},
        {"a link to it", (folder / "link.log").string(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string conf = WriteFile(folder / "log.conf", "OutputFile " + c.path + "\nExtendedFilename 0\n");
        CoutCapture capture;
        RecordingView view;
        {
            CLog log;
            log.SetOutput(&view);
            log.LoadConfFile(conf, "");
            EXPECT_EQ(log.IsLogFileOpen(), c.used);
            log.Log("victimtest", kLogError, "a line");
        }
        std::string noted;
        for (const std::string& line : view.lines)
            noted += line;
        if (c.used) {
            EXPECT_EQ(ReadFile(c.path).rfind("#### Stdout redirected to file ", 0), 0u);
            EXPECT_EQ(ReadFile(c.path).find("old\n"), std::string::npos) << "an earlier log starts again";
        } else {
            EXPECT_NE(noted.find("#### Log file " + c.path + " not used: it exists and "), std::string::npos) << noted;
        }
        EXPECT_EQ(capture.Text(), "");
        // Checked after each case, so that damage is tied to the case that caused it, whether the
        // path was direct or through the link.
        EXPECT_EQ(ReadFile(victim), "the user's text\n");
        EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.log"));
    }
}

// A plug-in instance reads the configuration of the bundle or the one the
// environment names: a log.conf in the working folder or in the per-user data
// folder (resources folder or not) could make any file the user can write
// the log, and is never read.
TEST(LogConf, InitFromConfFileReadsNeitherTheWorkingFolderNorTheDataFolder)
{
    ASSERT_EQ(CLog::GetConfUseCount(), 0);
    Norvane::Resources& resources = Norvane::Resources::GetInstance();
    const std::filesystem::path folder = TestFolder();
    const std::string victim = WriteFile(folder / "victim.txt", "the user's text\n");
    // One text planted in several folders. Reading it would show twice: plantedcat turns up in the
    // thresholds, and victim is named as the output file.
    const std::string planted = "plantedcat debug\nOutputFile " + victim + "\nExtendedFilename 0\n";
    const std::filesystem::path dataFolder = resources.GetProductDataFolder();
    ASSERT_FALSE(resources.GetProgramDataFolder().empty());
    std::filesystem::create_directories(dataFolder / "resources");
    WriteFile(dataFolder / "log.conf", planted);
    WriteFile(dataFolder / "resources" / "log.conf", planted);
    std::filesystem::create_directories(folder / "work");
    WriteFile(folder / "work" / "log.conf", planted);
    const std::filesystem::path savedWorkingFolder = std::filesystem::current_path();
    std::filesystem::current_path(folder / "work");
    const std::string savedResources = resources.GetResourcesFolder();

    // One complete use: the destroy gives a fresh logger, and the release returns the count to
    // zero, without which the second round would read nothing and pass for the wrong reason.
    auto readsPlanted = [] {
        CLog::DestroyInstance();
        CLog::InitFromConfFile();
        const bool read = CLog::GetInstance().GetThresholds().count("plantedcat") > 0;
        CLog::ReleaseConfFile();
        return read;
    };
    CoutCapture capture;
    // First no resources folder at all, then one that lies inside the data folder and holds a
    // planted log.conf itself.
    for (const std::string& resourcesFolder : {std::string(), (dataFolder / "resources").string()}) {
        SCOPED_TRACE(resourcesFolder);
        resources.SetResourcesFolder(resourcesFolder);
        EXPECT_FALSE(readsPlanted());
        EXPECT_EQ(ReadFile(victim), "the user's text\n");
    }
    {
        const std::string named = WriteFile(folder / "named.conf", "namedcat info\n");
        // The counterpart: a file named by the environment is read, even with the planted ones
        // still in place. at() throws if namedcat is missing, which fails the test.
        ScopedEnv env("POLYVAULT_LOG_CONF", named.c_str());
        CLog::DestroyInstance();
        CLog::InitFromConfFile();
        EXPECT_EQ(CLog::GetInstance().GetThresholds().at("namedcat"), kLogInfo);
        CLog::ReleaseConfFile();
    }
    // The working folder, the resources folder and the planted files outlive this test, so each is
    // undone; left behind, they could reach whatever runs next.
    std::filesystem::current_path(savedWorkingFolder);
    resources.SetResourcesFolder(savedResources);
    std::filesystem::remove(dataFolder / "log.conf");
    std::filesystem::remove_all(dataFolder / "resources");
}
