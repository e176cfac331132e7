// The base view: the red veil over an interface that failed to build, and the
// rebuild 100 ms after the last click on the rebuild button, timed by the
// interface's steady clock.
#include "ImageProbes.h"
#include "UIDrivers.h"
#include "UITestKit.h"

#include "DeclarativeUI/BaseView.h"
#include "DeclarativeUI/DesktopServices.h"
#include "DeclarativeUI/ViewComp.h"

#include <gtest/gtest.h>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// Replaces the real rebuild by a counter, so the tests can tell how often the base view asked for
// one.
class CountingBaseView : public BaseView {
  public:
    CountingBaseView(ViewComp* view, bool loaded) : BaseView(nullptr, view, loaded) {}
    // EndLife runs here, while the object is still a CountingBaseView. Once the base destructor
    // has begun, virtual calls no longer reach the overrides of this class.
    ~CountingBaseView() override { EndLife(); }
    void Rebuild() override { ++mRebuilds; }
    int mRebuilds = 0;
};

// The delay starts anew with each click, so several quick clicks lead to a single rebuild. Time
// moves only through the fake clock and the timer is fired by hand, which makes the test
// independent of real waiting.
TEST(BaseViewTest, RebuildOnceAfterTheLastClick)
{
    // Created before the view and the buttons, so that it is in place for all of them and outlives
    // them.
    FakeSteadyClock clock;
    ViewComp view("View Component");
    CountingBaseView base(&view, true);
    SmartComponent rebuild("Rebuild_Button");
    SmartComponent other("Other_Button");
    rebuild.AddListener(&base);
    other.AddListener(&base);
    BaseView::RebuildHelper& helper = base.GetRebuildHelper();

    // Press and release at the same point, which makes a click and not a drag.
    const auto click = [](SmartComponent& button) {
        button.mouseDown(MakeMouseEvent(button, {}));
        button.mouseUp(MakeMouseEvent(button, {}));
    };
    // The base listens to both buttons, which differ only in their names, so it is the name that
    // decides whether a rebuild is scheduled.
    click(other);
    EXPECT_FALSE(helper.IsPending());

    click(rebuild);
    clock.Advance(60);
    click(rebuild);
    clock.Advance(60);
    // 120 ms after the first click, 60 after the second: not yet.
    EXPECT_TRUE(FireTimer(helper));
    EXPECT_EQ(base.mRebuilds, 0);
    // 160 ms after the first click and exactly 100 after the second: the delay is reached at 100,
    // not only beyond it.
    clock.Advance(40);
    EXPECT_TRUE(FireTimer(helper));
    EXPECT_EQ(base.mRebuilds, 1);
    EXPECT_FALSE(helper.IsPending());
    // After the rebuild the timer is no longer running, so firing it has no effect and the count
    // stays at one.
    EXPECT_FALSE(FireTimer(helper));
    EXPECT_EQ(base.mRebuilds, 1);

    // Without a view there is nothing to rebuild.
    base.SetViewComp(nullptr);
    // The click must not even schedule a rebuild now, instead of failing later when the timer
    // fires.
    click(rebuild);
    EXPECT_FALSE(helper.IsPending());
}

// The veil is read from a pixel in the middle of a snapshot, first with the interface marked as
// not loaded and then as loaded.
TEST(BaseViewTest, RedVeilWhileNotBuilt)
{
    ViewComp view("View Component");
    CountingBaseView base(&view, false);
    base.setBounds(0, 0, 60, 40);
    base.mBgColour = juce::Colours::black;
    base.UpdateDrawablesBounds();
    EXPECT_EQ(base.getName(), "JUCE_BASE_VIEW");
    EXPECT_EQ(base.GetName(), "JUCE_BASE_VIEW");
    juce::Image snapshot = base.createComponentSnapshot(base.getLocalBounds());
    // The veil is red with alpha 0x5c, that is 92 of 255. Over black this leaves a red of about 92
    // with no green or blue; the tolerance of 2 allows for rounding.
    EXPECT_TRUE(Near(snapshot.getPixelAt(30, 20), juce::Colours::black.overlaidWith(juce::Colour(0x5cff0000)), 2));
    base.SetGuiLoaded(true);
    // A snapshot is a copy of the pixels, so a new one is needed after the change of state.
    snapshot = base.createComponentSnapshot(base.getLocalBounds());
    EXPECT_TRUE(Near(snapshot.getPixelAt(30, 20), juce::Colours::black, 2));
}

// The host takes its size from the view but keeps its own position: 5, 6 stays through both
// changes of size.
TEST(BaseViewTest, HostFollowsTheView)
{
    ViewComp view("View Component");
    view.setBounds(0, 0, 300, 200);
    CountingBaseView base(&view, true);
    base.setBounds(5, 6, 10, 10);
    view.AttachToHostComponent(&base);
    EXPECT_EQ(view.getParentComponent(), &base);
    EXPECT_TRUE(view.isVisible());
    EXPECT_EQ(base.getBounds(), juce::Rectangle<int>(5, 6, 300, 200));
    view.setSize(320, 180);
    EXPECT_EQ(base.getBounds(), juce::Rectangle<int>(5, 6, 320, 180));
    // The width at the time of attaching is kept; the later resize to 320 does not alter it.
    EXPECT_FLOAT_EQ(view.mFirstWidth, 300.0f);
    // The height is at most the room below the view on its display.
    const WindowMetrics metrics = GetWindowMetrics(view.getScreenPosition());
    view.SetComponentSize(320, 100000);
    EXPECT_EQ(view.getHeight(), metrics.mUserArea.getHeight() - view.getY());
    // The requested height is remembered in full although the view itself was cut to the room
    // available.
    EXPECT_EQ(view.mMaxHeight, 100000);
    // The base view goes first: the view forgets it.
    base.removeChildComponent(&view);
}

// The view and its host point to each other, so whichever is destroyed first must clear the
// pointer in the other. Both orders are run with heap objects, because locals would fix the order
// of destruction.
TEST(BaseViewTest, ViewOrHostMayGoFirst)
{
    auto view = std::make_unique<ViewComp>("View Component");
    auto base = std::make_unique<CountingBaseView>(view.get(), true);
    view->AttachToHostComponent(base.get());
    base->removeChildComponent(view.get());
    view.reset();
    EXPECT_EQ(base->GetViewComp(), nullptr);
    base.reset();

    view = std::make_unique<ViewComp>("View Component");
    base = std::make_unique<CountingBaseView>(view.get(), true);
    view->AttachToHostComponent(base.get());
    base->removeChildComponent(view.get());
    base.reset();
    EXPECT_EQ(view->GetHostComponent(), nullptr);
    // Resizing normally passes the new size on to the host; with the host gone this must not reach
    // through an old pointer.
    view->setSize(50, 50);
}

TEST(WindowMetricsTest, UserAreaOfTheDisplayAndNoFrame)
{
    const WindowMetrics metrics = GetWindowMetrics({100, 100});
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    // The display is dereferenced below, so the test has to stop here when there is none.
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(metrics.mUserArea, display->userArea);
    EXPECT_DOUBLE_EQ(metrics.mScale, display->scale);
    EXPECT_EQ(metrics.mPaddedBorder, 0);
    EXPECT_EQ(metrics.mCaptionButtonHeight, 0);
    // A point on no display takes the main one.
    EXPECT_EQ(GetWindowMetrics({-100000, -100000}).mUserArea, display->userArea);

    SmartComponent c("c");
    c.setBounds(0, 30, 10, 10);
    // Without a parent the component's own position is its screen position, so its top of 30 is
    // what gets subtracted from the height of the user area.
    EXPECT_EQ(c.GetScreenSpaceBelow(), GetWindowMetrics(c.getScreenPosition()).mUserArea.getHeight() - 30);
}

} // namespace
