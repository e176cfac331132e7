// Mouse groups: a component and its children as one hover area, reported
// once on entry and once on exit, after the pending mouse events.
#include "MessageLoop.h"
#include "UIDrivers.h"
#include "UITestKit.h"

#include "DeclarativeUI/MouseEnterGroup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

class MouseGroupTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // Skipping here leaves mWindow and mMouse null. The test body is then not run, but gtest
        // still calls TearDown.
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
        mGround.setBounds(0, 0, 300, 200);
        mGroup = new SmartComponentMouseGroup("group");
        mGroup->setBounds(50, 50, 200, 100);
        // The child is added twice, once to the JUCE tree that draws it and routes the mouse, and
        // once to the SmartComponent's own children. The items below are added the same way.
        mGround.addAndMakeVisible(mGroup);
        mGround.AddChildComponent(mGroup);
        for (int i = 0; i < 2; ++i) {
            auto* child = new SmartComponent("item" + std::to_string(i));
            // The items cover x 10 to 90 and 110 to 190 of the group, which leaves a gap of 20
            // pixels where the pointer is over the group and over neither item.
            child->setBounds(10 + 100 * i, 10, 80, 80);
            mGroup->addAndMakeVisible(child);
            mGroup->AddChildComponent(child);
            mItems[i] = child;
        }
        // Registered before the connections are made, since the connector finds the slots by these
        // names.
        mCounter.RegisterSlot<void()>("enter", [this] { mLog.push_back("enter"); });
        mCounter.RegisterSlot<void()>("exit", [this] { mLog.push_back("exit"); });
        ASSERT_TRUE(SignalConnector(mGroup, &mCounter).Connect("MouseEnterVoid", "enter"));
        ASSERT_TRUE(SignalConnector(mGroup, &mCounter).Connect("MouseExitVoid", "exit"));
        mWindow = std::make_unique<TestWindow>("mouse group", mGround);
        RunDispatchLoopFor(30);
        mMouse = std::make_unique<PeerMouse>(*mWindow);
    }
    // Closes the window while mGround, which it displays, still exists. After a skipped SetUp the
    // pointer is null and this does nothing.
    void TearDown() override { mWindow.reset(); }

    SmartComponent mGround{"ground"};
    SmartComponentMouseGroup* mGroup = nullptr;
    SmartComponent* mItems[2] = {};
    Slots mCounter;
    std::vector<std::string> mLog;
    std::unique_ptr<TestWindow> mWindow;
    std::unique_ptr<PeerMouse> mMouse;
};

TEST_F(MouseGroupTest, EnteringOverOneChildAndLeavingFromAnother)
{
    // The pointer lands on an item without ever stopping on the bare group, and that must already
    // count as entering the group. Each move is followed by a run of the message loop, so the
    // group has settled before the next one.
    mMouse->MoveTo(*mItems[0], {40, 40});
    RunDispatchLoopFor(20);
    EXPECT_TRUE(mGroup->IsInsideGroup());
    // Child to group to child: exits and enters inside the area.
    mMouse->MoveTo(*mGroup, {95, 50});
    RunDispatchLoopFor(20);
    mMouse->MoveTo(*mItems[1], {40, 40});
    RunDispatchLoopFor(20);
    // The group starts at (50, 50) on the ground, so (10, 10) is clearly outside.
    mMouse->MoveTo(mGround, {10, 10});
    RunDispatchLoopFor(20);
    EXPECT_EQ(mLog, (std::vector<std::string>{"enter", "exit"}));
    EXPECT_FALSE(mGroup->IsInsideGroup());
}

// Reports the events it is given, relative to the group, with their keys.
class RecordingGroup : public SmartComponent, public MouseEnterGroup {
  public:
    RecordingGroup() : SmartComponent("recording"), MouseEnterGroup(this) {}
    ~RecordingGroup() override { EndLife(); }
    void MouseEnteredGroup(const juce::MouseEvent& e) override
    {
        // The position and the keys are copied out at once, because the event is only valid during
        // the call.
        mEvents.push_back(e.getPosition());
        mShift = e.mods.isShiftDown();
    }
    void MouseExitedGroup(const juce::MouseEvent& e) override { mEvents.push_back(e.getPosition()); }
    std::vector<juce::Point<int>> mEvents;
    bool mShift = false;
};

TEST_F(MouseGroupTest, EventsRelativeToTheGroup)
{
    auto* group = new RecordingGroup();
    // Placed below the first group, which ends at y 150, so the two hover areas do not overlap.
    group->setBounds(50, 160, 100, 30);
    mGround.addAndMakeVisible(group);
    // A plain child: its parent does not own it.
    auto inner = std::make_unique<SmartComponent>("inner");
    inner->setBounds(20, 5, 40, 20);
    group->addAndMakeVisible(inner.get());
    // The pointer is at (3, 4) in the inner component, which sits at (20, 5) in the group; the
    // group must therefore see (23, 9).
    mMouse->MoveTo(*inner, {3, 4}, juce::ModifierKeys::shiftModifier);
    RunDispatchLoopFor(20);
    mMouse->MoveTo(mGround, {10, 10});
    RunDispatchLoopFor(20);
    ASSERT_EQ(group->mEvents.size(), 2u);
    EXPECT_EQ(group->mEvents[0], juce::Point<int>(23, 9));
    EXPECT_TRUE(group->mShift);
    // The group was only made visible on the ground and not handed over to it, so the test deletes
    // it. The inner component is freed afterwards by its own pointer; a JUCE parent lets go of its
    // children without deleting them.
    delete group;
}

TEST_F(MouseGroupTest, InAndOutBeforeTheUpdateGivesNothing)
{
    mMouse->MoveTo(*mItems[0], {40, 40});
    // The message loop does not run between the two moves. By the time the group looks at the
    // pointer it is outside again, so neither an enter nor an exit is reported.
    mMouse->MoveTo(mGround, {10, 10});
    RunDispatchLoopFor(30);
    EXPECT_TRUE(mLog.empty());
    EXPECT_FALSE(mGroup->IsInsideGroup());
}

} // namespace
