// The logger output view: the level of a line (the latest level name of the
// list wins, a line without one keeps the previous level) seen in the pixels
// of the editor on the virtual display, lines from another thread appended in
// order once the message loop runs, and the view destroyed while another
// thread keeps logging.
#include "ImageProbes.h"
#include "MessageLoop.h"
#include "UIDrivers.h"

#include "LookAndFeel/GuiFramework.h"
#include "widgets/LoggerOutputView.h"

#include "CLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;

const juce::Colour kRed(0xFFFF0000);
const juce::Colour kOrange(0xFFFFA500);
const juce::Colour kBlue(0xFF0000FF);

// Puts the view in the logger's slot for the test and the previous occupant back.
class ScopedLogView {
  public:
    explicit ScopedLogView(CLog::Output* view) : mPrevious(CLog::GetInstance().GetOutput())
    {
        CLog::GetInstance().SetOutput(view);
    }
    ~ScopedLogView() { CLog::GetInstance().SetOutput(mPrevious); }

  private:
    CLog::Output* mPrevious;
};

TEST(LoggerOutputView, LineLevels)
{
    using Tok = LoggerOutputView::CodeTok;
    struct Case {
        const char* mLine;
        int mPrevious;
        int mType;
    };
    const Case cases[] = {
        {"[LOG] 12 | 7 | gui | warning | an error in the skin\n", 0, 4},
        {"[LOG] 12 | 7 | gui | warning | slow\n", 0, 3},
        {"  the second line of a record\n", 5, 5},
        {"[LOG] 12 | 7 | gui | debug | x\n", 6, 0},
        {"assert info\n", 0, 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tok::LineType(c.mLine, c.mPrevious), c.mType) << c.mLine;
}

// Pixels of the colour in the band of one line of the editor.
int CountInLine(const juce::Image& image, int lineHeight, int line, juce::Colour colour)
{
    int count = 0;
    for (int y = line * lineHeight; y < (line + 1) * lineHeight; ++y)
        for (int x = 0; x < image.getWidth() - 12; ++x)
            count += Near(image.getPixelAt(x, y), colour, 40) ? 1 : 0;
    return count;
}

TEST(LoggerOutputView, LinesAreColouredByLevel)
{
    StartGuiFramework();
    LoggerOutputView view("Log");
    view.setBounds(0, 0, 640, 160);
    view.Write("[LOG] 10     | 1     | gui             | warning | an error in the skin\n");
    view.Write("    continued on a second line\n");
    view.Write("[LOG] 11     | 1     | gui             | debug  | drawn\n");
    view.Write("[LOG] 12     | 1     | gui             | notice | shown\n");
    juce::Component host;
    host.setSize(640, 160);
    host.addAndMakeVisible(view);
    TestWindow window("logger view", host, {40, 40});
    RunDispatchLoopFor(100);

    const juce::Image snapshot = view.createComponentSnapshot(view.getLocalBounds());
    WriteSnapshot(snapshot, "logger_output_levels");
    const int lineHeight = view.GetEditor().getLineHeight();
    EXPECT_GT(CountInLine(snapshot, lineHeight, 0, kRed), 20) << "a warning naming an error is red";
    EXPECT_EQ(CountInLine(snapshot, lineHeight, 0, kOrange), 0);
    EXPECT_GT(CountInLine(snapshot, lineHeight, 1, kRed), 20) << "the continuation keeps the colour";
    EXPECT_GT(CountInLine(snapshot, lineHeight, 2, kBlue), 20);
    EXPECT_EQ(CountInLine(snapshot, lineHeight, 3, kRed) + CountInLine(snapshot, lineHeight, 3, kBlue), 0);
    EXPECT_GT(CountInLine(snapshot, lineHeight, 3, juce::Colours::black), 20);
    EXPECT_TRUE(Near(snapshot.getPixelAt(600, 150), juce::Colours::white, 8)) << "a white page";
}

TEST(LoggerOutputView, AnotherThreadsLinesArriveInOrderOnTheMessageThread)
{
    StartGuiFramework();
    LoggerOutputView view("Log");
    view.setBounds(0, 0, 400, 100);
    ScopedLogView attached(&view);

    CLog::GetInstance().Log("gui", kLogError, "first from the message thread");
    std::thread worker([] {
        for (int i = 0; i < 200; ++i)
            CLog::GetInstance().Log("gui", kLogError, "worker line ", i);
    });
    worker.join();
    const juce::String before = view.GetDocument().getAllContent();
    EXPECT_TRUE(before.contains("first from the message thread"));
    EXPECT_FALSE(before.contains("worker line")) << "nothing is touched off the message thread";

    CLog::GetInstance().Log("gui", kLogError, "last from the message thread");
    RunDispatchLoopFor(50);
    const juce::String all = view.GetDocument().getAllContent();
    int position = all.indexOf("first from the message thread");
    for (int i = 0; i < 200; ++i) {
        const int next = all.indexOf(position, "worker line " + juce::String(i) + "\n");
        ASSERT_GT(next, position) << i;
        position = next;
    }
    EXPECT_GT(all.indexOf("last from the message thread"), position)
        << "queued lines go in before a later line of the message thread";
}

TEST(LoggerOutputView, DestroyedWhileAnotherThreadLogs)
{
    StartGuiFramework();
    CLog::Output* previous = CLog::GetInstance().GetOutput();
    std::atomic<bool> stop{false};
    std::atomic<int> logged{0};
    std::thread worker([&] {
        while (!stop) {
            CLog::GetInstance().Log("gui", kLogError, "busy ", logged.load());
            if (++logged % 20 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    for (int round = 0; round < 5; ++round) {
        auto view = std::make_unique<LoggerOutputView>("Log");
        view->setBounds(0, 0, 300, 80);
        CLog::GetInstance().SetOutput(view.get());
        const int start = logged;
        RunDispatchLoopUntil([&] { return logged > start + 50; }, 2000);
        RunDispatchLoopFor(5);
        EXPECT_TRUE(view->GetDocument().getAllContent().contains("busy "));
        view.reset();
        EXPECT_EQ(CLog::GetInstance().GetOutput(), nullptr) << "the view leaves the logger";
        // Drains posted before the view went find nothing to write to.
        RunDispatchLoopFor(10);
    }
    stop = true;
    worker.join();
    CLog::GetInstance().SetOutput(previous);
}

} // namespace
