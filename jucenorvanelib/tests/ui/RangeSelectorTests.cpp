// The range selector over a child: the shaded zone, grabbing and handing
// over the handles, what the drags and the split parameters write, the
// child's drawing suspended while a handle moves, and the skin errors.
#include "ElementFixture.h"
#include "ImageProbes.h"
#include "LogCapture.h"
#include "UIDrivers.h"

#include "DeclarativeUI/IDrawableComponent.h"
#include "widgets/RangeSelector.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;

const juce::ModifierKeys kLeft(juce::ModifierKeys::leftButtonModifier);

// Both points are relative to the component. The press point stays the same through a whole drag,
// and the last argument marks the event as dragged once the two points differ.
juce::MouseEvent Event(juce::Component& component, juce::Point<int> down, juce::Point<int> at)
{
    const juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(source, at.toFloat(), kLeft, juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                            juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component,
                            &component, now, down.toFloat(), now, 1, down != at);
}

// The name has to be that of the selector, "W", followed by "_Child", because the selector looks
// for its child by this name. The drawable interface is what lets it suspend the child's drawing.
class DrawnChild : public UI::SmartComponent, public UI::IDrawableComponent {
  public:
    DrawnChild() : SmartComponent("W_Child") {}
};

// The identifiers 40 and 41 appear as numbers in the expected error and log texts further down, so
// they can not be changed alone.
constexpr int32_t kStart = 40;
constexpr int32_t kStop = 41;
constexpr int32_t kSplitStop = 42;
constexpr int32_t kSplitStart = 43;

class RangeSelectorTest : public ElementTest {
  protected:
    void SetUp() override
    {
        ElementTest::SetUp();
        mBuilder.AddContinuous(kStart, "Zone_Start", 0.25f);
        mBuilder.AddContinuous(kStop, "Zone_Stop", 0.75f);
        mBuilder.AddContinuous(kSplitStop, "Split_Stop", 0.0f);
        mBuilder.AddContinuous(kSplitStart, "Split_Start", 0.0f);
        mPictures->WritePng("zone_handle.png", 6, 20, juce::Colour(0xffffc040));
    }

    // Built as the builder builds it, with a 101-pixel child at x 0.
    RangeSelector& MakeSelector(const std::string& attributes = "", bool withChild = true)
    {
        // Kept in the fixture, so the document is still there while the selector is set up from
        // its nodes.
        mXml = std::make_unique<XmlFromString>(
            "<rangeselector x=\"0\" y=\"0\" w=\"120\" h=\"40\" param-id-start=\"Zone_Start\" "
            "param-id-stop=\"Zone_Stop\" " +
            attributes + "/>");
        auto* selector = RangeSelector::Create(mXml->Root(), "W", mBuilder);
        mGround->addAndMakeVisible(selector);
        UI::SmartComponent::GetSmartComponentAttribute(mXml->Root(), selector, mBuilder.GetContext());
        mGround->AddChildComponent(selector);
        if (withChild) {
            mChild = new DrawnChild();
            // With 101 pixels the positions run from 0 to 100, so a value times 100 is its x: 0.25
            // is at 25. The selector is 120 wide, which leaves a strip to the right of the child.
            mChild->setBounds(0, 0, 101, 40);
            mChild->mBgColour = juce::Colour(0xffe8edf2);
            selector->addAndMakeVisible(mChild);
            selector->AddChildComponent(mChild);
        }
        // Has to follow the adding of the child, which the selector needs to find. Without one,
        // the set-up throws, as SkinErrors checks.
        selector->UpdateAfterChildrenLoading();
        selector->InitAfterAllGUILoaded(mGround.get());
        return *selector;
    }
    float Value(int32_t id) { return mBuilder.Find(id)->mValue; }

    // The move is a single step, so a handle that crosses the other one does so in one jump, with
    // no positions in between.
    void Drag(RangeSelector& selector, juce::Point<int> down, juce::Point<int> to)
    {
        selector.mouseDown(Event(selector, down, down));
        selector.mouseDrag(Event(selector, down, to));
        selector.mouseUp(Event(selector, down, to));
    }

    DrawnChild* mChild = nullptr;
};

TEST_F(RangeSelectorTest, TheZoneIsShadedOutsideStartAndStop)
{
    RangeSelector& selector = MakeSelector("selector-color=\"ffff0000\"");
    EXPECT_EQ(selector.ValueToX(0.25f), 25);
    EXPECT_EQ(selector.ValueToX(0.75f), 75);
    const juce::Image image = Snapshot(selector);
    WriteSnapshot(image, "range_selector");
    const juce::Colour inside = image.getPixelAt(50, 30);
    EXPECT_TRUE(Near(inside, juce::Colour(0xffe8edf2), 2)) << "the zone is not shaded";
    // Two points left of the start at 25, one right of the stop at 75, and one beyond the child's
    // last pixel at 100.
    for (const int x : {10, 24, 90, 110})
        EXPECT_LT(image.getPixelAt(x, 30).getBrightness(), inside.getBrightness() - 0.2f) << x;
    // The first pixel after the start line, so the shade must end exactly at the line.
    EXPECT_TRUE(Near(image.getPixelAt(26, 30), juce::Colour(0xffe8edf2), 2));
    // Without images both ends show the marker: a red triangle and line.
    EXPECT_GT(image.getPixelAt(25, 2).getRed(), 200);
    // The red value alone would not tell the marker from the child, whose pale colour has a red of
    // 232. The low green does.
    EXPECT_LT(image.getPixelAt(25, 2).getGreen(), 120);
    EXPECT_GT(image.getPixelAt(75, 30).getRed(), 200);
}

TEST_F(RangeSelectorTest, HandlesAreGrabbedNearTheTopAndHandOverWhenTheyCross)
{
    RangeSelector& selector = MakeSelector();
    selector.mouseDown(Event(selector, {25, 11}, {25, 11}));
    EXPECT_FALSE(selector.IsDragging()) << "11 pixels below the top";
    selector.mouseUp(Event(selector, {25, 11}, {25, 11}));

    // Drops the edits made so far, so that the count below covers this drag alone.
    mBuilder.mEdits.clear();
    // One pixel beside the stop at 75: a press near the handle is enough.
    selector.mouseDown(Event(selector, {74, 4}, {74, 4}));
    EXPECT_EQ(selector.GetGrabbedId(), kStop);
    EXPECT_FALSE(mChild->IsDrawingEnabled()) << "the child stops drawing";
    // Moving to x 10 passes the start at 25. The start takes over and gets 10 / 100 = 0.1, while
    // the stop keeps the 0.75 it had.
    selector.mouseDrag(Event(selector, {74, 4}, {10, 4}));
    EXPECT_EQ(selector.GetGrabbedId(), kStart) << "handed over";
    EXPECT_FLOAT_EQ(Value(kStart), 0.1f);
    EXPECT_FLOAT_EQ(Value(kStop), 0.75f);
    selector.mouseUp(Event(selector, {74, 4}, {10, 4}));
    EXPECT_TRUE(mChild->IsDrawingEnabled());
    // Every write is one gesture of its own, without notification.
    ASSERT_EQ(mBuilder.mEdits.size(), 3u);
    // Begin, value and end, all from the one move: the press and the release write nothing
    // themselves.
    EXPECT_EQ(mBuilder.mEdits[0].mKind, FakeEdit::kBeginEdit);
    EXPECT_FALSE(mBuilder.mEdits[1].mFlag);
    EXPECT_EQ(mBuilder.mEdits[2].mKind, FakeEdit::kEndEdit);

    // Both at one value: the start wins, dragging right hands over to the stop.
    mBuilder.SetValue(0, kStop, 0.1f);
    // Both handles are at x 10 now. The press takes the start, and the move to 60 gives the grab
    // to the stop, so the start keeps 0.1 and the stop gets 0.6.
    Drag(selector, {10, 2}, {60, 2});
    EXPECT_FLOAT_EQ(Value(kStart), 0.1f);
    EXPECT_FLOAT_EQ(Value(kStop), 0.6f);
    // Beyond the child the value is clamped.
    Drag(selector, {60, 2}, {118, 2});
    // x 118 would give 1.18, as the selector is wider than its child.
    EXPECT_FLOAT_EQ(Value(kStop), 1.0f);

    // Clicks on the child reach the selector.
    mBuilder.SetValue(0, kStop, 0.75f);
    {
        // Here the mouse goes through a real window and its hit test, where the child lies on top.
        // The other drags call the selector directly and would not notice a child that swallows
        // the clicks.
        TestWindow window("range", *mGround);
        PeerMouse mouse(window);
        mouse.MoveTo(*mChild, {75, 3});
        mouse.Press();
        EXPECT_TRUE(selector.IsDragging());
        // The child starts at x 0, so its coordinates are also those of the selector: 85 gives
        // 0.85.
        mouse.MoveTo(*mChild, {85, 3});
        mouse.Release();
        EXPECT_FLOAT_EQ(Value(kStop), 0.85f);
    }

    // The grabbing distance has to follow a resize and not stay at what the first width gave.
    selector.setSize(240, 40);
    EXPECT_EQ(selector.GetTolerance(), 20);
}

TEST_F(RangeSelectorTest, SplitParametersDriveTheEnds)
{
    MakeSelector("split-param-stop=\"Split_Stop\" split-param-start=\"Split_Start\"");
    // The stop is raised first and the start after it, so the start stays below the stop at each
    // step.
    mBuilder.SetValue(0, kSplitStop, 0.9f);
    EXPECT_FLOAT_EQ(Value(kStop), 0.9f);
    mBuilder.SetValue(0, kSplitStart, 0.3f);
    EXPECT_FLOAT_EQ(Value(kStart), 0.3f);
}

TEST_F(RangeSelectorTest, OneImageServesTheStartHandle)
{
    RangeSelector& selector = MakeSelector("selector-img-path2=\"zone_handle.png\" selector-color=\"ffff0000\"");
    const juce::Image image = Snapshot(selector);
    WriteSnapshot(image, "range_selector_image");
    // Two pixels right of the start at 25, where the child's pale colour would show if there were
    // no picture.
    EXPECT_TRUE(Near(image.getPixelAt(27, 30), juce::Colour(0xffffc040), 4)) << "the picture at the start";
    EXPECT_GT(image.getPixelAt(75, 30).getRed(), 200) << "the marker at the stop";
    // Separates the red marker from the child and from the picture, which both have a high green.
    EXPECT_LT(image.getPixelAt(75, 30).getGreen(), 120);
}

TEST_F(RangeSelectorTest, SkinErrors)
{
    const auto error = [&](const std::string& xml) {
        // The unique_ptr frees the selector in case Create returns one after all; then the message
        // is not the expected one and the check fails.
        return ThrownMessage([&] {
            mXml = std::make_unique<XmlFromString>(xml);
            std::unique_ptr<RangeSelector> selector(RangeSelector::Create(mXml->Root(), "W", mBuilder));
        });
    };
    EXPECT_NE(error("<rangeselector param-id-stop=\"Zone_Stop\"/>").find("(param-id-start) required not defined"),
              std::string::npos);
    // Below the 0.25 of the start. The value is set directly on the parameter, as no selector
    // exists yet to react to it.
    mBuilder.Find(kStop)->mValue = 0.2f;
    EXPECT_EQ(error("<rangeselector param-id-start=\"Zone_Start\" param-id-stop=\"Zone_Stop\"/>"),
              "Value param 41 is lower than value param 40");
    // Still above the start, so the order of the two is right and only the range is wrong.
    mBuilder.Find(kStop)->mValue = 1.5f;
    EXPECT_EQ(error("<rangeselector param-id-start=\"Zone_Start\" param-id-stop=\"Zone_Stop\"/>"),
              "Param Value should be normalized 1.5");
    // Back to a valid zone, so that the missing child is the only error left to report.
    mBuilder.Find(kStop)->mValue = 0.75f;
    EXPECT_EQ(ThrownMessage([&] { MakeSelector("", false); }), "Midi Zone should have a keyboard child name W_Child");
}

} // namespace

namespace {

TEST_F(RangeSelectorTest, ADragLogsTheValueBeforeWritingIt)
{
    RangeSelector& selector = MakeSelector();
    LogCapture log;
    // The start handle goes from 25 to 10, hence the value 0.1 and parameter 40 in the log line.
    Drag(selector, {25, 4}, {10, 4});
    EXPECT_TRUE(log.Contains("| gui             | notice | Drag (W: val = 0.1 for param 40")) << log.All();
}

} // namespace
