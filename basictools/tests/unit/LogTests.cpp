/*
 * Drives the logger CLog and its slot storage CLogBuffers through their public calls and compares
 * the exact text that comes out. The logger tests attach a RecordingView with SetOutput, log
 * something, and cut the recorded line into fields to check level name, threshold and message. The
 * buffer tests write bytes and indexes straight into slots, call the drain, and read what it
 * printed through a captured std::cout. In those tests the capture encloses the block that holds
 * the buffers, so output made during their destruction is part of the compared text too.
 */
#include "CLog.h"
#include "LogTestSupport.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <regex>
#include <thread>

using namespace LogTestSupport;

namespace {

// Splits a formatted line into its five fields at the first four " | ".
std::vector<std::string> Fields(const std::string& line)
{
    // "a | b | c | d | e | f" yields a, b, c, d and "e | f", so a message that contains the
    // separator stays in one piece. A line with fewer separators yields fewer fields, and callers
    // that index [3] or [4] depend on a complete line.
    std::vector<std::string> fields;
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t bar = line.find(" | ", start);
        if (bar == std::string::npos)
            break;
        fields.push_back(line.substr(start, bar - start));
        // The separator is three characters long, so the next field starts three past its first
        // blank.
        start = bar + 3;
    }
    // The remainder keeps its newlines, which is why the expected messages below end in "\n".
    fields.push_back(line.substr(start));
    return fields;
}

// The length test also guards the subtraction: both sizes are unsigned, so a text wider than the
// column would wrap to a huge count. "gui" at width 15 gains 12 blanks.
std::string Padded(const std::string& text, size_t width)
{
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

} // namespace

TEST(Log, LineFormatPadsColumnsAndNeverCuts)
{
    // The names lie on both sides of the column widths. "Preferences " has 12 characters and gains
    // three blanks, "Local Preset Manager" has 20 and must come out whole in a column of 15, and
    // "warning" has 7 in a column of 6.
    const struct {
        const char* category;
        int level;
        const char* levelName;
    } cases[] = {
        {"gui", kLogWarning, "warning"},
        {"Preferences ", kLogError, "error"},
        {"Local Preset Manager", kLogExcept, "except"},
        {"a_category_of_30_characters___", kLogAssert, "assert"},
    };
    CLog log;
    RecordingView view;
    log.SetOutput(&view);
    for (const auto& c : cases) {
        // One view serves all the cases, so it is emptied first; the size check then counts the
        // records of this call alone.
        view.lines.clear();
        log.Log(c.category, c.level, "text ", 42, " ", 1.5, ' ', 'c', " ", 3.14159265, " ", std::string("s"));
        ASSERT_EQ(view.lines.size(), 1u) << c.category;
        const std::vector<std::string> f = Fields(view.lines[0]);
        ASSERT_EQ(f.size(), 5u) << view.lines[0];
        EXPECT_TRUE(std::regex_match(f[0], std::regex(R"(\[LOG\] \d+ *)"))) << f[0];
        // "[LOG] " takes six characters and the number at least six more, which makes twelve; a
        // longer number widens the field.
        EXPECT_GE(f[0].size(), 12u) << "milliseconds take at least 6 places";
        // The record is made on the test's own thread, so asking for the current id here gives the
        // number that the line has to carry.
        EXPECT_EQ(f[1], Padded(std::to_string(Norvane::Platform::CurrentThreadId()), 5));
        EXPECT_EQ(f[2], Padded(c.category, 15));
        EXPECT_EQ(f[3], Padded(c.levelName, 6));
        // The arguments are joined without separators of their own, so the blanks come from the
        // call. The double shows six significant digits, as a stream prints it by default.
        EXPECT_EQ(f[4], "text 42 1.5 c 3.14159 s\n");
    }
    // Locals are destroyed in reverse order, so the view goes before the logger. Detaching it
    // first leaves the logger no pointer to a destroyed object.
    log.SetOutput(nullptr);
}

TEST(Log, LevelNameIsClampedToTheTable)
{
    CLog log;
    // Levels under the table read as debug and levels above it as assert. The expected texts
    // include the padding to six characters, hence the blank after "debug".
    const struct {
        int level;
        const char* field;
    } cases[] = {
        {kLogDebug, "debug "}, {kLogNotice, "notice"}, {-1, "debug "},
        {INT_MIN, "debug "},   {7, "assert"},          {INT_MAX, "assert"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Fields(log.FormatLine("c", c.level, "m"))[3], c.field) << c.level;
}

TEST(Log, UnknownCategoryGetsWarningThresholdOnFirstUse)
{
    CLog log;
    RecordingView view;
    log.SetOutput(&view);
    EXPECT_TRUE(log.GetThresholds().empty());

    // The category has no entry yet, so this call must already be filtered by the default. The
    // threshold is inclusive: notice is dropped, and warning itself gets through.
    log.Log("newcat", kLogNotice, "hidden");
    EXPECT_TRUE(view.lines.empty());
    log.Log("newcat", kLogWarning, "shown");
    ASSERT_EQ(view.lines.size(), 1u);
    EXPECT_NE(view.lines[0].find("| shown\n"), std::string::npos);

    const auto thresholds = log.GetThresholds();
    // Checked with ASSERT because at() throws for a missing name.
    ASSERT_EQ(thresholds.count("newcat"), 1u);
    EXPECT_EQ(thresholds.at("newcat"), kLogWarning);
    log.SetOutput(nullptr);
}

TEST(Log, WithoutFileOrViewNothingIsWritten)
{
    CoutCapture capture;
    {
        CLog log;
        // Assert is the level least likely to be filtered, so the silence comes from having no
        // destination and not from the threshold.
        log.Log("gui", kLogAssert, "nowhere");
        EXPECT_FALSE(log.IsLogFileOpen());
    }
    EXPECT_EQ(capture.Text(), "");
}

TEST(Log, ViewIsNotCalledAfterItIsCleared)
{
    CLog log;
    RecordingView view;
    log.SetOutput(&view);
    log.Log("gui", kLogError, "one");
    log.SetOutput(nullptr);
    // The view is still alive here and would record a second line if the logger kept calling it.
    log.Log("gui", kLogError, "two");
    EXPECT_EQ(view.lines.size(), 1u);
}

namespace Norvane::LogShapeTests {

// Counts the evaluations of Counted(), which shows whether a macro evaluated its message
// arguments.
int gFormatted = 0;
int Counted()
{
    return ++gFormatted;
}

// Holds the line that the macro call stands on. The assignment and the call have to share one
// source line, since the test builds the expected location from this number; that is why
// formatting is switched off around them.
int gLocatedLine = 0;
void LocatedCall(int value)
{
    // clang-format off
    gLocatedLine = __LINE__; NV_LOG_LOC("shape_test", kLogWarning, "value is ", value, NV_LOG_WATCH(value * 2));
    // clang-format on
}

int gAssertLine = 0;
void AssertCall(int value)
{
    // clang-format off
    gAssertLine = __LINE__; NV_LOG_ASSERT("shape_test", value == 2, "why ", value, NV_LOG_WATCH(value));
    // clang-format on
}

} // namespace Norvane::LogShapeTests

TEST(Log, MessageShapesOfTheMacros)
{
    using namespace Norvane::LogShapeTests;
    // The macros take no logger argument, so the view is attached to the shared instance. That
    // instance outlives this test, which makes the detaching at the end necessary.
    CLog& log = CLog::GetInstance();
    RecordingView view;
    log.SetOutput(&view);

    LocatedCall(5);
    ASSERT_EQ(view.lines.size(), 1u);
    // The watched expression follows the message on its own line as source text and result: for 5,
    // value * 2 gives 10.
    EXPECT_EQ(Fields(view.lines[0])[4], "LogTests.cpp:" + std::to_string(gLocatedLine) +
                                            " [ Norvane::LogShapeTests::LocatedCall ] value is 5\n"
                                            "[LOG] ## value * 2 = 10\n");

    view.lines.clear();
    AssertCall(2);
    EXPECT_TRUE(view.lines.empty()) << "a condition that holds logs nothing";
    AssertCall(3);
    ASSERT_EQ(view.lines.size(), 1u);
    EXPECT_EQ(Fields(view.lines[0])[3], "assert");
    EXPECT_EQ(Fields(view.lines[0])[4], "assert fail  => value == 2\nat file : LogTests.cpp +" +
                                            std::to_string(gAssertLine) + "\nwhy 3\n[LOG] ## value = 3\n");

    // A suppressed record evaluates none of its parts.
    view.lines.clear();
    gFormatted = 0;
    NV_LOG("shape_test", kLogNotice, "count ", Counted());
    EXPECT_EQ(gFormatted, 0);
    NV_LOG("shape_test", kLogError, "count ", Counted());
    // One evaluation exactly: a macro that used its arguments twice would leave 2 here and also
    // change the logged text.
    EXPECT_EQ(gFormatted, 1);
    ASSERT_EQ(view.lines.size(), 1u);
    EXPECT_EQ(Fields(view.lines[0])[4], "count 1\n");
    log.SetOutput(nullptr);
}

TEST(Log, SourceFileAndFunctionNames)
{
    using Norvane::LogTools::QualifiedFunctionName;
    using Norvane::LogTools::SourceFileName;
    EXPECT_STREQ(SourceFileName("C:\\build\\src\\Preferences.cpp"), "Preferences.cpp");
    EXPECT_STREQ(SourceFileName("/work/src/CLog.cpp"), "CLog.cpp");
    EXPECT_STREQ(SourceFileName("plain.cpp"), "plain.cpp");
    EXPECT_STREQ(SourceFileName("D:\\work/src\\widgets/CurveView.cpp"), "CurveView.cpp") << "either separator";
    EXPECT_EQ(QualifiedFunctionName("void Norvane::WrapperLib::Preferences::Load(const std::string&)"),
              "Norvane::WrapperLib::Preferences::Load");
    // The blank inside <int, char> must not be taken for the one between return type and name, and
    // the trailing const has to go along with the parameter list.
    EXPECT_EQ(QualifiedFunctionName("std::map<int, int> Ns::Holder<int, char>::Get() const"),
              "Ns::Holder<int, char>::Get");
}

// Several threads log new and known categories while another reads the table;
// more names than the fixed table holds, so the overflow map is used as well.
TEST(Log, ConcurrentCategoriesKeepTheirThresholds)
{
    const std::filesystem::path folder = TestFolder();
    std::string conf;
    constexpr int kConfigured = 300;
    for (int i = 0; i < kConfigured; ++i)
        conf += "conf_" + std::to_string(i) + " info\n";
    const std::string path = WriteFile(folder / "log.conf", conf);

    CLog log;
    {
        // The capture swaps the buffer of the process-wide std::cout, so its block ends before the
        // first thread starts.
        CoutCapture quiet;
        log.LoadConfFile(path, "");
    }
    ASSERT_EQ(log.GetThresholds().size(), size_t(kConfigured));

    constexpr int kThreads = 8;
    constexpr int kNewPerThread = 40;
    std::atomic<int> wrongFilter{0};
    std::atomic<bool> done{false};
    std::thread reader([&] {
        // Entries are only added during this test, so a snapshot with fewer than the 300
        // configured names means that a reader saw a damaged table.
        while (!done)
            if (log.GetThresholds().size() < size_t(kConfigured))
                ++wrongFilter;
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                // The stride shares the configured names among the threads: thread 3 checks
                // conf_3, conf_11 and so on up to conf_299.
                for (int i = t; i < kConfigured; i += kThreads)
                    if (!log.IsLogged("conf_" + std::to_string(i), kLogInfo) ||
                        log.IsLogged("conf_" + std::to_string(i), kLogDebug))
                        ++wrongFilter;
                for (int i = 0; i < kNewPerThread; ++i) {
                    // The thread number in the name keeps threads from creating each other's
                    // categories. The first round adds the names, and the other 19 look them up
                    // again.
                    const std::string name = "new_" + std::to_string(t) + "_" + std::to_string(i);
                    if (log.IsLogged(name, kLogNotice) || !log.IsLogged(name, kLogWarning))
                        ++wrongFilter;
                }
            }
        });
    for (auto& thread : threads)
        thread.join();
    // Set after the writers have finished, so the reader overlaps all their insertions, and before
    // its join, which would otherwise not return.
    done = true;
    reader.join();
    EXPECT_EQ(wrongFilter.load(), 0);

    const auto thresholds = log.GetThresholds();
    // 300 configured names plus 8 * 40 new ones make 620; a lost or doubled insertion changes the
    // sum.
    EXPECT_EQ(thresholds.size(), size_t(kConfigured + kThreads * kNewPerThread));
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kNewPerThread; ++i) {
            const auto it = thresholds.find("new_" + std::to_string(t) + "_" + std::to_string(i));
            ASSERT_NE(it, thresholds.end());
            EXPECT_EQ(it->second, kLogWarning);
        }
}

TEST(Log, LongCategoryNamesAreFilteredLikeShortOnes)
{
    const std::string longName(100, 'L');
    const std::filesystem::path folder = TestFolder();
    const std::string path = WriteFile(folder / "log.conf", longName + " debug\n");
    CLog log;
    {
        CoutCapture quiet;
        log.LoadConfFile(path, "");
    }
    EXPECT_TRUE(log.IsLogged(longName, kLogDebug));
    // This long name is not in the file, so it must get the default warning threshold and not the
    // debug one of the other long name.
    const std::string other(80, 'M');
    EXPECT_FALSE(log.IsLogged(other, kLogNotice));
    EXPECT_TRUE(log.IsLogged(other, kLogWarning));
    const auto thresholds = log.GetThresholds();
    EXPECT_EQ(thresholds.at(longName), kLogDebug);
    EXPECT_EQ(thresholds.at(other), kLogWarning);
}

// ---------------------------------------------------------------------------
// Ring drain

TEST(LogBuffers, DrainCopiesFromReadToWriteIndex)
{
    struct Fill {
        size_t offset;
        const char* text;
    };
    // A slot is a ring of 10000 bytes. With read index 9996 and write index 4 the drain prints the
    // last four bytes and then the first four, "TAILHEAD". Equal indexes mean empty. An inactive
    // slot or an index outside the ring prints nothing and leaves the read index where it was.
    const struct {
        const char* name;
        std::vector<Fill> fill;
        bool active;
        uint64_t read;
        uint64_t write;
        const char* expected;
        uint64_t readAfter;
    } cases[] = {
        {"from start", {{0, "01234"}}, true, 0, 5, "01234", 5},
        {"middle", {{100, "abcdef"}}, true, 101, 104, "bcd", 104},
        {"wrap-around", {{9996, "TAIL"}, {0, "HEAD"}}, true, 9996, 4, "TAILHEAD", 4},
        {"wrap from the last byte", {{9999, "L"}, {0, "HE"}}, true, 9999, 2, "LHE", 2},
        {"equal indexes", {{0, "01234"}}, true, 7, 7, "", 7},
        {"inactive slot", {{0, "01234"}}, false, 0, 5, "", 0},
        {"write index outside the slot", {{0, "01234"}}, true, 0, 20000, "", 0},
        {"read index outside the slot", {{0, "01234"}}, true, 12000, 5, "", 12000},
    };
    for (const auto& c : cases) {
        CoutCapture capture;
        {
            // A bare CLogBuffers runs no flush task, so the slot can be filled by hand and
            // FlushBuffers is called at a known moment.
            CLogBuffers buffers;
            for (const Fill& f : c.fill)
                std::memcpy(buffers.GetSlotData(4) + f.offset, f.text, std::strlen(f.text));
            CLogBuffers::Slot& slot = buffers.GetSlot(4);
            slot.mReadIndex = c.read;
            slot.mWriteIndex = c.write;
            slot.mActive = c.active;
            buffers.FlushBuffers();
            EXPECT_EQ(slot.mReadIndex.load(), c.readAfter) << c.name;
        }
        EXPECT_EQ(capture.Text(), c.expected) << c.name;
    }
}

TEST(LogBuffers, DrainVisitsSlotsInOrderOnce)
{
    CoutCapture capture;
    {
        CLogBuffers buffers;
        // Filled in an order that differs from the index order, so the expected text shows that
        // the drain goes by slot number. The second flush finds read and write index equal and
        // adds nothing.
        for (int i : {19, 2, 0}) {
            const std::string text = "[" + std::to_string(i) + "]";
            std::memcpy(buffers.GetSlotData(i), text.data(), text.size());
            buffers.GetSlot(i).mWriteIndex = text.size();
            buffers.GetSlot(i).mActive = true;
        }
        buffers.FlushBuffers();
        buffers.FlushBuffers();
    }
    EXPECT_EQ(capture.Text(), "[0][2][19]");
}

TEST(LogBuffers, StopDrainsOnceAndASecondStopDoesNothing)
{
    CoutCapture capture;
    {
        CLogBuffers buffers;
        EXPECT_FALSE(buffers.IsFlushTaskRunning()) << "the logger starts the task, not its base";
        buffers.StartFlushTask();
        EXPECT_TRUE(buffers.IsFlushTaskRunning());
        // The task is already running here, so the bytes go in before the write index and the slot
        // is activated last; a drain in between then finds no unfinished text. Either the task or
        // the stop may print it, but only once.
        std::memcpy(buffers.GetSlotData(0), "late", 4);
        buffers.GetSlot(0).mWriteIndex = 4;
        buffers.GetSlot(0).mActive = true;
        buffers.StopFlushTask();
        EXPECT_FALSE(buffers.IsFlushTaskRunning());
        EXPECT_EQ(buffers.GetSlot(0).mReadIndex.load(), 4u);
        buffers.StopFlushTask();
        EXPECT_FALSE(buffers.IsFlushTaskRunning());
    }
    EXPECT_EQ(capture.Text(), "late");
}

TEST(LogBuffers, LoggerStartsItsFlushTask)
{
    CLog log;
    EXPECT_TRUE(log.IsFlushTaskRunning());
    log.StopFlushTask();
    log.StopFlushTask();
    EXPECT_FALSE(log.IsFlushTaskRunning());
}
