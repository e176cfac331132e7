// The zoomable component on a built skin: the zoom arithmetic, the drag
// gestures with their modifier combinations, the zoom buttons, the reset, the
// scrolling indicator, automatic scrolling, and a snapshot of a zoomed view
// with its scroll bars.
#include "ImageProbes.h"
#include "SkinTestKit.h"
#include "UIDrivers.h"

#include "LookAndFeel/GuiFramework.h"
#include "widgets/Button.h"
#include "widgets/ZoomableComponent.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

using Axis = ZoomableComponent::Axis;

// Each test gets a fresh fixture: Build makes the component from a skin, the tests then call its
// handlers directly rather than through real input, and mScrolling logs what its IsScrolling
// signal sends.
class ZoomableTest : public ::testing::Test {
  protected:
    void SetUp() override { StartGuiFramework(); }
    void TearDown() override
    {
        // The builder goes before the framework stops, so nothing it built is destroyed after the
        // GUI framework has shut down.
        mBuilder.reset();
        StopGuiFramework();
    }
    // The attributes are pasted into the opening tag of the zoomable component, so they must be
    // well-formed XML attributes. A failed build is recorded without stopping the test, and the
    // result is null when no ZoomableComponent is titled "Zoom", so callers check it before use.
    ZoomableComponent* Build(const std::string& attributes = {})
    {
        const std::string skin = R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode>
  <components x="0" y="0" w="400" h="300">
    <zoomablecomponent title="Zoom" x="0" y="0" w="400" h="300" attached_comp="Content" scrollbar-width="12" )" +
                                 attributes + R"(>
      <smartcomponent title="Content" x="0" y="0" w="400" h="300" bg-color="ff2c3e50">
        <smartcomponent title="Marker" x="0" y="100" w="40" h="100" bg-color="ffe67e22"/>
      </smartcomponent>
      <button title="h_zoom_in" x="328" y="4" w="24" h="20" bg-color="ff34495e" text="+"/>
      <button title="h_zoom_out" x="356" y="4" w="24" h="20" bg-color="ff34495e" text="-"/>
    </zoomablecomponent>
  </components>
</rootnode>)";
        EXPECT_TRUE(mBuilder->BuildUI(mFolder.Write("zoom_gui.xml", skin), "", true)) << mBuilder->GetErrorText();
        auto* zoom = dynamic_cast<ZoomableComponent*>(mBuilder->FindComponent("Zoom"));
        if (zoom) {
            TypedEntry entry;
            // The entry holds a pointer to the signal, and this form of any_cast throws if the
            // signature differs. The connected lambda captures the fixture, which therefore has to
            // outlive the signal's last emission.
            EXPECT_TRUE(zoom->GetSignal("IsScrolling", entry));
            (*boost::any_cast<Signal<void(int)>*>(entry.mContent)).connect([this](int v) { mScrolling.push_back(v); });
        }
        return zoom;
    }
    // A press at from, one drag step to to, and the release, on the attached component.
    void Drag(ZoomableComponent& zoom, juce::Point<int> from, juce::Point<int> to, juce::ModifierKeys mods)
    {
        SmartComponent& content = *zoom.GetAttached();
        zoom.mouseDown(MakeMouseEvent(content, from, mods));
        zoom.mouseDrag(MakeMouseEvent(content, to, mods, 1, true));
        zoom.mouseUp(MakeMouseEvent(content, to, mods));
    }

    SkinFolder mFolder;
    std::unique_ptr<SkinTestBuilder> mBuilder = std::make_unique<SkinTestBuilder>();
    // Values in the order they were sent: 1 when scrolling starts, 0 when it ends.
    std::vector<int> mScrolling;
};

TEST_F(ZoomableTest, ZoomKeepsTheAnchorAndNeverShrinksBelowTheComponent)
{
    ZoomableComponent* zoom = Build();
    ASSERT_NE(zoom, nullptr);
    SmartComponent* content = zoom->GetAttached();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->getParentComponent(), zoom->GetViewport().getViewedComponent()->getParentComponent());

    // The anchor is a position in the view. With the content at -200, x = 100 lies over content
    // column 300; scaled by 1.1 that column moves to 330, so the left edge must go to 100 - 330 =
    // -230.
    content->setBounds(-200, 0, 1000, 300);
    zoom->Zoom(Axis::kHorizontal, 1.1, {100, 0});
    EXPECT_EQ(content->getBounds(), juce::Rectangle<int>(-230, 0, 1100, 300));

    // Vertically the enlarged content ends up centred: its middle, 400 of 800, sits at the view's
    // middle, 150, which gives a top of 150 - 400 = -250.
    content->setBounds(0, 0, 400, 400);
    zoom->Zoom(Axis::kVertical, 2.0, {0, 0});
    EXPECT_EQ(content->getBounds(), juce::Rectangle<int>(0, -250, 400, 800));
    // 200 * 1.5 is exactly the component's height of 300, so there is nothing to scroll and the
    // top stays at 0.
    content->setBounds(0, 0, 400, 200);
    zoom->Zoom(Axis::kVertical, 1.5, {0, 0});
    EXPECT_EQ(content->getBounds(), juce::Rectangle<int>(0, 0, 400, 300));

    // 400 * 0.9 would be 360, narrower than the component, so the width is held at 400.
    content->setBounds(0, 0, 400, 300);
    zoom->Zoom(Axis::kHorizontal, 0.9, {0, 0});
    EXPECT_EQ(content->getWidth(), 400);

    // One click on h_zoom_in multiplies the width by 1.1: 800 becomes 880.
    content->setBounds(-50, 0, 800, 300);
    auto* out = dynamic_cast<Button*>(mBuilder->FindComponent("h_zoom_in"));
    ASSERT_NE(out, nullptr);
    zoom->onSmartComponentClicked(out, MakeMouseEvent(*out, {0, 0}));
    EXPECT_EQ(content->getWidth(), 880);

    const juce::ModifierKeys ctrl(juce::ModifierKeys::ctrlModifier);
    // A double click with ctrl resets both axes to the component's own size and origin, whatever
    // the zoom was.
    zoom->mouseDoubleClick(MakeMouseEvent(*content, {10, 10}, ctrl, 2));
    EXPECT_EQ(content->getBounds(), juce::Rectangle<int>(0, 0, 400, 300));
}

TEST_F(ZoomableTest, GesturesFollowTheButtonCombos)
{
    struct Case {
        int mModifiers;
        bool mCombos;
        bool mWidthChanges;
        bool mHeightChanges;
        bool mScrolls;
    };
    const int ctrl = juce::ModifierKeys::ctrlModifier;
    const int shift = juce::ModifierKeys::shiftModifier;
    // With combos, a plain drag only scrolls, ctrl zooms the width, ctrl and shift together the
    // height, and shift alone does nothing. Without combos a plain drag does both: sideways
    // movement scrolls and vertical movement zooms the width.
    const std::vector<Case> cases = {
        {0, true, false, false, true},     {ctrl, true, true, false, false}, {ctrl | shift, true, false, true, false},
        {shift, true, false, false, false}, {0, false, true, false, true},
    };
    for (const Case& c : cases) {
        // A new builder per case keeps the zoom and scroll position of one case out of the next.
        mBuilder = std::make_unique<SkinTestBuilder>();
        ZoomableComponent* zoom = Build(c.mCombos ? "" : "button-combos=\"0\"");
        ASSERT_NE(zoom, nullptr);
        SmartComponent* content = zoom->GetAttached();
        // The content must exceed the 400 x 300 view on both axes, otherwise the start position
        // (200, 100) would be clamped. Dragging 40 pixels to the left then moves the view from 200
        // to 240.
        content->setBounds(0, 0, 1000, 600);
        zoom->GetViewport().setViewPosition(200, 100);
        const juce::Rectangle<int> before = content->getBounds();
        const std::string label = "mods " + std::to_string(c.mModifiers) + " combos " + std::to_string(c.mCombos);
        // Sideways only: scrolls by the movement, zooms by nothing.
        Drag(*zoom, {300, 200}, {260, 200}, juce::ModifierKeys(c.mModifiers));
        EXPECT_EQ(zoom->GetViewport().getViewPositionX() == 240, c.mScrolls) << label;
        EXPECT_EQ(content->getBounds().getWidth(), before.getWidth()) << label;
        // Upwards only: zooms.
        Drag(*zoom, {300, 200}, {300, 140}, juce::ModifierKeys(c.mModifiers));
        EXPECT_EQ(content->getWidth() != before.getWidth(), c.mWidthChanges) << label;
        EXPECT_EQ(content->getHeight() != before.getHeight(), c.mHeightChanges) << label;
        EXPECT_FALSE(zoom->IsZoomDragging());
    }
}

TEST_F(ZoomableTest, ScrollingIndicatorAndAutoScroll)
{
    ZoomableComponent* zoom = Build();
    SmartComponent* content = zoom->GetAttached();
    content->setBounds(0, 0, 1000, 900);
    // Resizing the content may already have emitted values; only those caused by the next scroll
    // count.
    mScrolling.clear();
    zoom->GetViewport().setViewPosition(100, 0);
    ASSERT_FALSE(mScrolling.empty());
    EXPECT_EQ(mScrolling.back(), 1);
    EXPECT_TRUE(zoom->isTimerRunning());
    // Calling the callback by hand ends the scrolling state without waiting for the timer.
    zoom->timerCallback();
    EXPECT_EQ(mScrolling.back(), 0);
    EXPECT_FALSE(zoom->IsScrolling());

    TypedEntry entry;
    // Unlike the signal, the slot is stored by value, hence the any_cast on the entry's address.
    // 295 is 5 pixels above the bottom of the 300-pixel-high component, close enough to the edge
    // to scroll the view down.
    ASSERT_TRUE(zoom->GetSlot("ChildDraggedY", entry));
    (*boost::any_cast<std::function<void(int)>>(&entry.mContent))(295);
    const int before = zoom->GetViewport().getViewPositionY();
    zoom->timerCallback(); // the scrolling indicator of the slot's own scroll is not set yet
    if (zoom->IsScrolling())
        zoom->timerCallback();
    EXPECT_GT(zoom->GetViewport().getViewPositionY(), before);
}

TEST_F(ZoomableTest, SnapshotOfAZoomedViewShowsItsScrollBars)
{
    ZoomableComponent* zoom = Build();
    SmartComponent* content = zoom->GetAttached();
    content->setBounds(0, 0, 400, 300);
    zoom->Zoom(Axis::kHorizontal, 2.0, {0, 0});
    zoom->Zoom(Axis::kVertical, 1.5, {0, 0});
    // Vertical zooming can leave the view scrolled; back at the origin, image pixels and content
    // coordinates agree. The content is now 800 x 450 and the marker covers x 0 to 80 and y 150 to
    // 300, so the probe at (40, 200) would miss a marker that had not been stretched.
    zoom->GetViewport().setViewPosition(0, 0);
    const juce::Image image = zoom->createComponentSnapshot(zoom->getLocalBounds(), true, 1.0f);
    WriteSnapshot(image, "zoomable_zoomed");
    // The marker, stretched twice as wide, at the left; content elsewhere; the
    // scroll bars along the right and bottom edges differ from the content.
    EXPECT_TRUE(Near(image.getPixelAt(40, 200), juce::Colour(0xffe67e22), 8));
    EXPECT_TRUE(Near(image.getPixelAt(200, 40), juce::Colour(0xff2c3e50), 8));
    // The strips are as thick as scrollbar-width, 12: 400 - 12 = 388 and 300 - 12 = 288. Both stop
    // short of the corner where the bars meet.
    EXPECT_GT(CountDiffering(image, {388, 0, 12, 280}, juce::Colour(0xff2c3e50)), 20);
    EXPECT_GT(CountDiffering(image, {0, 288, 380, 12}, juce::Colour(0xff2c3e50)), 20);
}

TEST_F(ZoomableTest, MissingAttachedComponentIsReported)
{
    const std::string skin = R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode><components x="0" y="0" w="400" h="300">
  <zoomablecomponent title="Zoom" x="0" y="0" w="400" h="300" attached_comp="Nope"/>
</components></rootnode>)";
    // An attached_comp that matches no component fails the whole build, and the error text names
    // both the zoomable component and the title it looked for.
    EXPECT_FALSE(mBuilder->BuildUI(mFolder.Write("zoom_bad.xml", skin), "", true));
    EXPECT_NE(mBuilder->GetErrorText().find("ZoomableComponent Zoom : undefined attached_comp Nope"), std::string::npos)
        << mBuilder->GetErrorText();
}

} // namespace
