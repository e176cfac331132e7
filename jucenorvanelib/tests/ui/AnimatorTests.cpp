// Animators on built skins, stepped by calling their timers on the fake
// steady clock: the component animator's named positions, the 10-pixel rule,
// reversal and pending container size; the animated layout's glides; the
// multiple-step animator's step order, parameters, signals and the ends of
// its time and direction ranges.
#include "ImageProbes.h"
#include "RepaintCounter.h"
#include "SkinTestKit.h"
#include "UIDrivers.h"

#include "DeclarativeUI/AnimatedLayout.h"
#include "DeclarativeUI/ComponentAnimator.h"
#include "DeclarativeUI/MultipleStepComponentAnimator.h"
#include "LookAndFeel/GuiFramework.h"
#include "widgets/Button.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// Both texts go in unescaped. Fractional positions in the tests refer to the container inside the
// components text, not to this 600 by 400 root.
std::string Skin(const std::string& components, const std::string& actions)
{
    return R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode>
  <components x="0" y="0" w="600" h="400">)" +
           components + R"(</components>
  <actions>)" +
           actions +
           R"(</actions>
</rootnode>)";
}

// A test moves time in two parts: mClock.Advance lets it pass, and timerCallback makes the
// animator act on it. Advancing the clock alone moves nothing.
class AnimatorTest : public ::testing::Test {
  protected:
    void SetUp() override { StartGuiFramework(); }
    void TearDown() override
    {
        mBuilder.reset();
        StopGuiFramework();
    }
    bool Build(const std::string& components, const std::string& actions)
    {
        mBuilder = std::make_unique<SkinTestBuilder>();
        // The parameters must exist before BuildUI, because the skin refers to them by name; the
        // tests then set them by their numbers 40 and 41.
        mBuilder->AddContinuous(40, "Drawer_Position", 0.0f);
        mBuilder->AddContinuous(41, "Drawer_Disable", 0.0f);
        return mBuilder->BuildUI(mFolder.Write("anim_gui.xml", Skin(components, actions)), "", true);
    }
    SmartComponent* C(const std::string& name) { return mBuilder->FindComponent(name); }
    template <typename A> A* Action(const std::string& name = "Anim")
    {
        return dynamic_cast<A*>(mBuilder->FindAction(name));
    }
    // Sig has to match the signal's type exactly, or any_cast throws. A failed assertion leaves
    // just this helper; the test itself runs on.
    template <typename Sig> void Listen(Signals& source, const std::string& name, std::function<Sig> f)
    {
        TypedEntry entry;
        ASSERT_TRUE(source.GetSignal(name, entry)) << name;
        boost::any_cast<Signal<Sig>*>(entry.mContent)->connect(f);
    }

    FakeSteadyClock mClock;
    SkinFolder mFolder;
    std::unique_ptr<SkinTestBuilder> mBuilder;
};

// A drawer "Panel" in a 400 x 100 stage, named positions x 0 (initial) and 0.5 (final).
const char* const kStage = R"(<smartcomponent title="Stage" x="0" y="0" w="400" h="100">
    <smartcomponent title="Panel" x="0" y="0" w="100" h="100" bg-color="ff1abc9c"/></smartcomponent>)";
// final-pos-x is a fraction of the stage's 400 pixels, so the full move covers 200 pixels in 100
// ms.
const char* const kDrawer = R"(<component-animator title="Anim" component="Stage" horizontal="1" fixed-width="1">
    <smartcomponent title="Panel" time-ms="100" nb-step="10" initial-pos-x="0" final-pos-x="0.5"/>
  </component-animator>)";

TEST_F(AnimatorTest, NamedPositionsToggleAndASecondAnimateReversesTheMove)
{
    ASSERT_TRUE(Build(kStage, kDrawer)) << mBuilder->GetErrorText();
    auto* animator = Action<ComponentAnimator>();
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(animator->GetTimeMs(), 100);
    SmartComponent* panel = C("Panel");
    const auto animate = SlotOf<void()>(*animator, "animate");

    animate();
    EXPECT_EQ(animator->getTimerInterval(), 1) << "a new move restarts the ticks at once";
    // A tick with no time passed leaves the panel at 0; 50 of the 100 ms then bring it to 200 * 50
    // / 100 = 100.
    animator->timerCallback();
    EXPECT_EQ(panel->getX(), 0);
    mClock.Advance(50);
    animator->timerCallback();
    EXPECT_EQ(panel->getX(), 100);
    // Back the way it came, within the 50 ms already spent.
    animate();
    // The reversed move replaces the running one instead of joining it. It covers the 100 pixels
    // back in 50 ms, so 25 ms bring the panel to 50; with a full 100 ms it would be at 75.
    ASSERT_EQ(animator->GetAnimations().size(), 1u);
    animator->timerCallback();
    EXPECT_EQ(panel->getX(), 100);
    mClock.Advance(25);
    animator->timerCallback();
    EXPECT_EQ(panel->getX(), 50);
    mClock.Advance(25);
    animator->timerCallback();
    EXPECT_EQ(panel->getX(), 0);
    mClock.Advance(1);
    animator->timerCallback();
    EXPECT_TRUE(animator->GetAnimations().empty());
    EXPECT_FALSE(animator->isTimerRunning());

    // Within 10 pixels of the initial position it goes to the final one;
    // 11 pixels away it goes back to the initial one.
    for (const auto& [x, end] : std::vector<std::pair<int, int>>{{10, 200}, {11, 0}}) {
        SCOPED_TRACE(x);
        panel->setTopLeftPosition(x, 0);
        animate();
        ASSERT_EQ(animator->GetAnimations().size(), 1u);
        EXPECT_EQ(animator->GetAnimations()[0].mEndX, end);
        animator->timerCallback();
        // Twice the move's 100 ms in one jump: the tick must stop at the end position, not
        // overshoot, and drop the move as well.
        mClock.Advance(200);
        animator->timerCallback();
        EXPECT_EQ(panel->getX(), end);
        EXPECT_TRUE(animator->GetAnimations().empty());
    }
}

TEST_F(AnimatorTest, WithATabbedGroupAShownItemMayNotBeHidden)
{
    const std::string stage = R"(<smartcomponent title="Stage" x="0" y="0" w="400" h="100">
        <button title="B1" x="0" y="0" w="10" h="10"/>
        <smartcomponent title="Panel" x="0" y="0" w="100" h="100"/></smartcomponent>)";
    ASSERT_TRUE(Build(stage, R"(<tabbed_group title="Tabs"><controller control="B1" component="Panel"/></tabbed_group>
        <component-animator title="Anim" component="Stage" horizontal="1" fixed-width="1" tabbed-group="Tabs">
        <smartcomponent title="Panel"/></component-animator>)"))
        << mBuilder->GetErrorText();
    auto* animator = Action<ComponentAnimator>();
    C("Panel")->setVisible(true);
    // The animator is asked directly, so its answer alone is tested: false forbids the change. The
    // controller entry that ties Panel to B1 puts Panel under the group's rule.
    EXPECT_FALSE(animator->onSmartComponentVisibilityChanging(C("Panel"), false));
    EXPECT_TRUE(animator->onSmartComponentVisibilityChanging(C("Panel"), true));
}

TEST_F(AnimatorTest, ASmallerContainerSizeWaitsForTheEndOfTheMoves)
{
    ASSERT_TRUE(Build(kStage, kDrawer)) << mBuilder->GetErrorText();
    auto* animator = Action<ComponentAnimator>();
    // The smaller width is held back although no move is running yet; it is applied when the next
    // move ends. A pending width of -1 means that nothing waits. A larger size, as at the end of
    // this test, is applied at once.
    animator->SetLayoutSize(300, 100);
    EXPECT_EQ(C("Stage")->getWidth(), 400);
    EXPECT_EQ(animator->GetPendingWidth(), 300);
    SlotOf<void()>(*animator, "animate")();
    animator->timerCallback();
    mClock.Advance(150);
    animator->timerCallback();
    EXPECT_EQ(C("Stage")->getWidth(), 300);
    EXPECT_EQ(animator->GetPendingWidth(), -1);
    animator->SetLayoutSize(500, 120);
    EXPECT_EQ(C("Stage")->getWidth(), 500);
}

TEST_F(AnimatorTest, TimingBelowItsRangeMovesStraightToTheEnd)
{
    ASSERT_TRUE(Build(kStage, kDrawer)) << mBuilder->GetErrorText();
    auto* animator = Action<ComponentAnimator>();
    // A step count of 0 is raised to 1. The first tick then lands on 200 although the clock has
    // not moved.
    animator->SetTiming(0, 0);
    EXPECT_EQ(animator->GetNbStep(), 1);
    SlotOf<void()>(*animator, "animate")();
    animator->timerCallback();
    EXPECT_EQ(C("Panel")->getX(), 200);
    EXPECT_TRUE(animator->GetAnimations().empty());
}

// Three 100-pixel tiles in a row.
const char* const kToolbar = R"(<smartcomponent title="Bar" x="0" y="0" w="300" h="30" bg-color="ff0f1318">
    <smartcomponent title="T1" x="0" y="0" w="100" h="30" bg-color="ff1abc9c"/>
    <smartcomponent title="T2" x="100" y="0" w="100" h="30" bg-color="ffe67e22"/>
    <smartcomponent title="T3" x="200" y="0" w="100" h="30" bg-color="ff9b59b6"/></smartcomponent>)";
// T2 alone carries the timing, and it holds for the whole layout: it is T3 that glides in these
// 200 ms.
const char* const kGlide = R"(<animated-layout title="Anim" component="Bar" horizontal="1">
    <smartcomponent title="T1"/><smartcomponent title="T2" time-ms="200" nb-step="10"/><smartcomponent title="T3"/>
  </animated-layout>)";

TEST_F(AnimatorTest, AnimatedLayoutGlidesAndKeepsTheContainerUntilTheGlideEnds)
{
    ASSERT_TRUE(Build(kToolbar, kGlide)) << mBuilder->GetErrorText();
    auto* layout = Action<AnimatedLayout>();
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->GetTimeMs(), 200);
    EXPECT_EQ(mBuilder->GetLayouts(), (std::vector<ISmartComponentListener*>{layout})) << "in the layout list";
    SmartComponent* t1 = C("T1");
    SmartComponent* t3 = C("T3");
    RepaintCounter& t1Paints = RepaintCounter::On(*t1);

    // Hiding T2 sends T3 from 200 to 100 in 200 ms, so 100 ms leave it at 150. Its right edge is
    // then at 250: a bar already cut to 200 would clip it, which is why the width has to wait.
    C("T2")->setVisible(false);
    EXPECT_FALSE(C("T2")->isVisible());
    EXPECT_EQ(C("Bar")->getWidth(), 300) << "the container waits";
    layout->timerCallback();
    EXPECT_EQ(t3->getX(), 200);
    mClock.Advance(100);
    layout->timerCallback();
    EXPECT_EQ(t3->getX(), 150);
    EXPECT_EQ(C("Bar")->getWidth(), 300);
    mClock.Advance(100);
    layout->timerCallback();
    EXPECT_EQ(t3->getX(), 100);
    mClock.Advance(1);
    layout->timerCallback();
    EXPECT_EQ(C("Bar")->getWidth(), 200) << "narrower once the glide has ended";
    EXPECT_TRUE(layout->GetAnimations().empty());
    EXPECT_EQ(t1->getX(), 0);
    EXPECT_EQ(t1Paints.mCount, 0) << "only moved items repaint";

    // Shown again: wider at once, and the third glides right.
    C("T2")->setVisible(true);
    EXPECT_EQ(C("Bar")->getWidth(), 300);
    EXPECT_EQ(t3->getX(), 100);
    // 10 + 250 ms exceed the 200 ms glide, so T3 has arrived at 200 and cleared the place at 100
    // for T2.
    mClock.Advance(10);
    layout->timerCallback();
    mClock.Advance(250);
    layout->timerCallback();
    layout->timerCallback();
    EXPECT_EQ(t3->getX(), 200);
    EXPECT_EQ(C("T2")->getX(), 100);
}

TEST_F(AnimatorTest, TheGallerysToolbarGlidesWhenATileIsHidden)
{
    const GallerySkin gallery = WriteGallerySkin(mFolder);
    mBuilder = std::make_unique<SkinTestBuilder>();
    AddGalleryParameters(*mBuilder);
    ASSERT_TRUE(mBuilder->BuildUI(gallery.mMain, "", true)) << mBuilder->GetErrorText();
    auto* layout = Action<AnimatedLayout>("GalleryToolbarLayout");
    ASSERT_NE(layout, nullptr);
    SmartComponent* toolbar = C("GalleryToolbar");
    // The hide comes from a button of the skin and not from a direct call, so the path from toggle
    // to layout is exercised too.
    dynamic_cast<Button*>(C("GalleryToolToggle"))->SetToggleState(true);
    EXPECT_FALSE(C("GalleryToolDrive")->isVisible());
    layout->timerCallback();
    mClock.Advance(125);
    layout->timerCallback();
    // 135 is midway between 180 and 90, so 125 ms are half the glide, and the 90 pixel tile now
    // covers 135 to 225.
    EXPECT_EQ(C("GalleryToolEcho")->getX(), 135) << "half way";
    const juce::Image glide = toolbar->createComponentSnapshot(toolbar->getLocalBounds(), true, 1.0f);
    WriteSnapshot(glide, "animated_layout_glide");
    juce::Component* panel = toolbar->getParentComponent();
    WriteSnapshot(panel->createComponentSnapshot(panel->getLocalBounds(), true, 2.0f), "animated_layout_glide_panel");
    EXPECT_EQ(toolbar->getWidth(), 270) << "the container keeps its width";
    // The probes run along row 4: 45 lies in the resting first tile, 110 between its end at 90 and
    // the moving tile, 140 just inside that tile, and 250 in the place it started from, which must
    // show no trace of it.
    EXPECT_TRUE(Near(glide.getPixelAt(45, 4), juce::Colour(0xff1f6f8b), 8)) << "the first tile stays";
    EXPECT_TRUE(Near(glide.getPixelAt(110, 4), juce::Colour(0xff0f1318), 8)) << "the gap closing";
    EXPECT_TRUE(Near(glide.getPixelAt(140, 4), juce::Colour(0xff4a235a), 8)) << "the gliding tile";
    EXPECT_FALSE(Near(glide.getPixelAt(250, 4), juce::Colour(0xff4a235a), 8)) << "nothing left behind";
    mClock.Advance(200);
    layout->timerCallback();
    EXPECT_EQ(toolbar->getWidth(), 180);
}

TEST_F(AnimatorTest, AnimatedLayoutDefaultsAndTheFirstItemNeverGlides)
{
    ASSERT_TRUE(Build(kToolbar, R"(<animated-layout title="Anim" component="Bar" horizontal="1">
        <smartcomponent title="T1"/><smartcomponent title="T2" time-ms="200"/><smartcomponent title="T3"/>
      </animated-layout>)"))
        << mBuilder->GetErrorText();
    auto* layout = Action<AnimatedLayout>();
    EXPECT_EQ(layout->GetTimeMs(), 500) << "a child without nb-step leaves the defaults";
    // The first item takes its new bounds at once. T3, given 250 below, gets a move in the list
    // instead and keeps its x of 200 until a tick.
    layout->SetItemBounds(C("T1"), 20, 0, 100, 30);
    EXPECT_EQ(C("T1")->getX(), 20);
    EXPECT_TRUE(layout->GetAnimations().empty());
    layout->SetItemBounds(C("T3"), 250, 0, 100, 30);
    EXPECT_EQ(layout->GetAnimations().size(), 1u);
    EXPECT_EQ(C("T3")->getX(), 200);
}

// A box in a 400 x 200 root, three steps along x; parameters with the two roles.
const char* const kBox = R"(<smartcomponent title="Root" x="0" y="0" w="400" h="200">
    <smartcomponent title="Box" x="0" y="0" w="40" h="20" bg-color="ff1abc9c"/></smartcomponent>)";
// The three steps join end to end at 0, 0.25, 0.5 and 0.75 of the 400 pixel root, which is x 0,
// 100, 200 and 300, and each lasts the given time. Width and height 0.1 give 40 by 20. The extra
// text follows the component attribute directly, so it must begin with a space.
std::string Steps(const std::string& time, const std::string& extra = "")
{
    std::string steps;
    const char* from[] = {"0", "0.25", "0.5"};
    const char* to[] = {"0.25", "0.5", "0.75"};
    for (int i = 0; i < 3; ++i)
        steps += std::string("<step time-ms=\"") + time + "\" initial-pos-x=\"" + from[i] + "\" final-pos-x=\"" +
                 to[i] + "\" initial-width=\"0.1\" final-width=\"0.1\" initial-height=\"0.1\" final-height=\"0.1\"/>";
    return R"(<ms-component-animator title="Anim" component="Root")" + extra + R"(>
      <multiple_params param="Drawer_Position" title="Position"/>
      <multiple_params param="Drawer_Disable" title="Disable"/>
      <smartcomponent title="Box" init-step="0">)" +
           steps + "</smartcomponent></ms-component-animator>";
}

TEST_F(AnimatorTest, MultipleStepsRunForwardAndBackwardWithTheirSignals)
{
    ASSERT_TRUE(Build(kBox, Steps("80"))) << mBuilder->GetErrorText();
    auto* animator = Action<MultipleStepComponentAnimator>();
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(animator->GetPositionParamId(), 40);
    EXPECT_EQ(animator->GetDisableParamId(), 41);
    SmartComponent* box = C("Box");
    EXPECT_EQ(box->getBounds(), juce::Rectangle<int>(0, 0, 40, 20)) << "the init step's initial rectangle";
    int ended = 0;
    std::vector<int> running;
    std::vector<int> directions;
    Listen<void()>(*animator, "mscompanim_ended", [&] { ++ended; });
    Listen<void(int)>(*animator, "mscompanim_isrunning", [&](int r) { running.push_back(r); });
    Listen<void(int)>(*animator, "mscompanim_direction", [&](int d) { directions.push_back(d); });

    // Starts a run, then moves clock and timer together until nothing runs, noting the step index
    // whenever it changes. The index is read before the tick, so the step already under way is
    // recorded first. The limit of 40 ticks keeps a run that does not end from hanging the test.
    const auto run = [&](const std::function<void()>& start) {
        std::vector<int> order;
        start();
        for (int tick = 0; tick < 40 && !animator->GetRunning().empty(); ++tick) {
            const int index = animator->GetRunning().begin()->second.mStepIndex;
            if (order.empty() || order.back() != index)
                order.push_back(index);
            mClock.Advance(MultipleStepComponentAnimator::kTickMs);
            animator->timerCallback();
        }
        return order;
    };
    SlotOf<void()>(*animator, "animateVoid")();
    EXPECT_TRUE(box->mUseCachedImage) << "the snapshot is painted while it runs";
    EXPECT_EQ(animator->getTimerInterval(), MultipleStepComponentAnimator::kTickMs);
    // Direction 1 during a forward run turns it to 0, and the same call again turns it back to 1,
    // so the run followed below still passes the steps in the order 0, 1, 2.
    animator->Animate(1);
    EXPECT_EQ(animator->GetRunning().begin()->second.mDirection, 0) << "a second start reverses";
    animator->Animate(1);
    EXPECT_EQ(run([] {}), (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(box->mUseCachedImage);
    EXPECT_EQ(box->getX(), 300);
    EXPECT_EQ(box->getWidth(), 40);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(running.back(), 0);
    // The value 1 is sent repeatedly while the steps run, not once for each start.
    EXPECT_GT(std::count(running.begin(), running.end(), 1), 3);
    // 2 counts as 1; negative directions are refused.
    SlotOf<void(int)>(*animator, "animate")(-1);
    EXPECT_TRUE(animator->GetRunning().empty());
    EXPECT_EQ(run([&] { SlotOf<void(int)>(*animator, "animate")(0); }), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(box->getX(), 0);
    EXPECT_EQ(ended, 2);
    EXPECT_EQ(run([&] { SlotOf<void(int)>(*animator, "animate")(2); }), (std::vector<int>{0, 1, 2}));
    // One entry for each accepted start: the void one, two calls of Animate(1), then 0, then 2
    // taken as 1. The signal carries the direction asked for, so the call that turned the run to 0
    // still reports 1, and the refused -1 reports nothing.
    EXPECT_EQ(directions, (std::vector<int>{1, 1, 1, 0, 1}));
}

TEST_F(AnimatorTest, MultipleStepsFollowThePositionAndDisableParameters)
{
    ASSERT_TRUE(Build(kBox, Steps("80"))) << mBuilder->GetErrorText();
    auto* animator = Action<MultipleStepComponentAnimator>();
    SmartComponent* box = C("Box");
    int directions = 0;
    Listen<void(int)>(*animator, "mscompanim_direction", [&](int) { ++directions; });

    // A start needs the value to change sides: 0 to 0.4 does not, 0.4 to 0.6 does, 0.6 to 0.7 does
    // not. The dividing value thus lies between 0.4 and 0.6.
    mBuilder->SetValue(0, 40, 0.4f);
    EXPECT_EQ(directions, 0);
    mBuilder->SetValue(0, 40, 0.6f);
    EXPECT_EQ(directions, 1);
    EXPECT_FALSE(animator->GetRunning().empty());
    mBuilder->SetValue(0, 40, 0.7f);
    EXPECT_EQ(directions, 1);
    // Back during the run: the running step turns round.
    mBuilder->SetValue(0, 40, 0.2f);
    EXPECT_EQ(directions, 2);
    EXPECT_EQ(animator->GetRunning().begin()->second.mDirection, 0);

    // Disabled: every start jumps to its end, without a run.
    mClock.Advance(1000);
    // The reversed run is finished before disabling, so that an empty running list afterwards
    // shows that nothing was started.
    for (int i = 0; i < 10; ++i)
        animator->timerCallback();
    ASSERT_TRUE(animator->GetRunning().empty());
    mBuilder->SetValue(0, 41, 1.0f);
    EXPECT_TRUE(animator->IsDisabled());
    // No tick follows: the box must stand at the end of the last step, 300, as soon as the value
    // is set, and back at 0 after the next change.
    mBuilder->SetValue(0, 40, 0.9f);
    EXPECT_TRUE(animator->GetRunning().empty());
    EXPECT_EQ(box->getX(), 300);
    mBuilder->SetValue(0, 40, 0.1f);
    EXPECT_EQ(box->getX(), 0);
}

TEST_F(AnimatorTest, StepsOfTimeZeroEndAtTheFirstTick)
{
    ASSERT_TRUE(Build(kBox, Steps("0"))) << mBuilder->GetErrorText();
    auto* animator = Action<MultipleStepComponentAnimator>();
    int ended = 0;
    Listen<void()>(*animator, "mscompanim_ended", [&] { ++ended; });
    // The start makes a first tick itself, so step 0 is over before the timer has fired; the two
    // callbacks below end steps 1 and 2. The clock stands still throughout.
    animator->Animate(1);
    EXPECT_EQ(animator->GetRunning().begin()->second.mStepIndex, 1) << "the first step ended at the first tick";
    animator->timerCallback();
    animator->timerCallback();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(C("Box")->getX(), 300);

    // With 10 ms elapsed, a duration of 0 or less gives the end value, 40 gives 100 * 10 / 40 =
    // 25, and 5 is already over, so it gives the end, here 0, without running past it.
    RunningStep step;
    step.mElapsedMs = 10.0;
    EXPECT_EQ(MultipleStepComponentAnimator::Interpolate(step, 0, 0, 100, 0), 100);
    EXPECT_EQ(MultipleStepComponentAnimator::Interpolate(step, -5, 0, 100, 0), 100);
    EXPECT_EQ(MultipleStepComponentAnimator::Interpolate(step, 40, 0, 100, 0), 25);
    EXPECT_EQ(MultipleStepComponentAnimator::Interpolate(step, 5, 100, 0, 0), 0);
}

} // namespace
