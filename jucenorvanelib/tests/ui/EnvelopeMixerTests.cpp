// The envelope mixer over the fake parameter layer: the diamond's corners,
// dragging with the weights written, the grab radius, the highlight slots,
// and the skin errors.
#include "RepaintCounter.h"
#include "ElementFixture.h"
#include "ImageProbes.h"
#include "UIDrivers.h"

#include "widgets/EnvelopeMixer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;

// The event goes to the component itself with the left button held, and both positions are in its
// own coordinates. They may lie outside its bounds, which the drag past the top corner uses.
juce::MouseEvent Event(juce::Component& component, juce::Point<float> down, juce::Point<float> at)
{
    const juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(source, at, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &component, &component, now, down, now, 1,
                            down != at);
}

// Point p has its x at offset 2p and its y at 2p + 1, for p from 0 to 4. The four weights follow
// at offsets 10 to 13.
constexpr int32_t kFirst = 1100;

// A pixel of about that colour within one pixel of (x, y): the lines are thin.
bool NearAround(const juce::Image& image, int x, int y, juce::Colour colour)
{
    // Searches the 3 by 3 block and accepts the first match, so rounding or smoothing that shifts
    // a thin line by one pixel does not fail a test.
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (Near(image.getPixelAt(x + dx, y + dy), colour, 40))
                return true;
    return false;
}

class EnvelopeMixerTest : public ElementTest {
  protected:
    void SetUp() override
    {
        ElementTest::SetUp();
        // Read in pairs, points 0 to 3 start on the corners (0, 0), (1, 0), (1, 1) and (0, 1), and
        // point 4 in the centre.
        const float values[] = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.5f, 0.5f};
        for (int i = 0; i < 10; ++i)
            mBuilder.AddContinuous(kFirst + i, "Mix_" + std::to_string(i), values[i]);
        for (int i = 0; i < 4; ++i)
            mBuilder.AddContinuous(kFirst + 10 + i, "Mix_C" + std::to_string(i), 0.0f);
        // Each point needs an Off and an On picture on disk before a mixer is made, as creation
        // fails when one can't be found. The two colours let a snapshot tell the states apart.
        for (int k = 0; k < 5; ++k) {
            mPictures->WritePng("mix" + std::to_string(k) + "Off.png", 12, 12, juce::Colour(0xff3fc1c9));
            mPictures->WritePng("mix" + std::to_string(k) + "On.png", 12, 12, juce::Colour(0xffffc040));
        }
    }
    std::string Xml(int params, const std::string& attributes = "") const
    {
        // With params at 10 only the coordinates are attached; 14 adds the weights, where i = 10
        // becomes Mix_C0. The order of the children decides which role a parameter gets.
        std::string xml = "<envelopemixer x=\"0\" y=\"0\" w=\"201\" h=\"201\" line-color=\"ff9fb0c2\" "
                          "hl-line-color=\"ffe67e22\" img-path=\"mix\" " +
                          attributes + ">";
        for (int i = 0; i < params; ++i)
            xml += "<multiple_params param=\"Mix_" + std::string(i < 10 ? "" : "C") +
                   std::to_string(i < 10 ? i : i - 10) + "\"/>";
        return xml + "</envelopemixer>";
    }
    EnvelopeMixer& MakeMixer(const std::string& attributes = "compute-coeff=\"1\"")
    {
        return Make<EnvelopeMixer>(EnvelopeMixer::Create, Xml(14, attributes));
    }
    float Value(int index) { return mBuilder.Find(kFirst + index)->mValue; }
};

TEST_F(EnvelopeMixerTest, TheDiamondsCorners)
{
    EnvelopeMixer& mixer = MakeMixer();
    // The value square is turned by 45 degrees: x + y moves a point right and x - y moves it up,
    // 86 pixels per unit. So (1, 0) gives 14 + 86 = 100 across and 100 - 86 = 14 down.
    EXPECT_EQ(mixer.ValueToPixel({0.0f, 0.0f}), juce::Point<int>(14, 100)) << "left corner";
    EXPECT_EQ(mixer.ValueToPixel({1.0f, 1.0f}), juce::Point<int>(186, 100)) << "right corner";
    EXPECT_EQ(mixer.ValueToPixel({1.0f, 0.0f}), juce::Point<int>(100, 14)) << "top corner";
    EXPECT_EQ(mixer.ValueToPixel({0.5f, 0.5f}), juce::Point<int>(100, 100)) << "centre";
    // Pixel indices run from 0 to 200 but mouse positions span the width of 201, so 100 becomes
    // 100.5 and 14 becomes 14.07 before the way back is checked.
    const juce::Point<float> back = mixer.PixelToValue({201.0f * 100.0f / 200.0f, 201.0f * 14.0f / 200.0f});
    EXPECT_NEAR(back.x, 1.0f, 0.02f);
    EXPECT_NEAR(back.y, 0.0f, 0.02f);
}

TEST_F(EnvelopeMixerTest, DraggingWritesThePointAndItsWeights)
{
    EnvelopeMixer& mixer = MakeMixer();
    // Point 4 at the centre, dragged to the top corner and beyond it.
    const juce::Point<float> centre(100.5f, 100.5f);
    mBuilder.mEdits.clear();
    mixer.mouseDown(Event(mixer, centre, centre));
    // The selection counts from one, so point 4 reports 5.
    EXPECT_EQ(mixer.GetSelectedPoint(), 5);
    mixer.mouseDrag(Event(mixer, centre, {100.5f, -40.0f}));
    // Going straight up keeps x + y at 1, and the unclamped position would be about (1.31, -0.31).
    // Clamping each value gives exactly the top corner, where the second weight is 1 and the
    // others are 0.
    EXPECT_FLOAT_EQ(Value(8), 1.0f);
    EXPECT_FLOAT_EQ(Value(9), 0.0f);
    EXPECT_FLOAT_EQ(Value(10), 0.0f);
    EXPECT_FLOAT_EQ(Value(11), 1.0f);
    EXPECT_FLOAT_EQ(Value(12), 0.0f);
    EXPECT_FLOAT_EQ(Value(13), 0.0f);
    mixer.mouseUp(Event(mixer, centre, centre));
    // The list was cleared before the press, so its first and last entries must be this drag's own
    // gesture opening and closing.
    EXPECT_EQ(mBuilder.mEdits.front().mKind, FakeEdit::kBeginEdit);
    EXPECT_EQ(mBuilder.mEdits.back().mKind, FakeEdit::kEndEdit);
    for (const FakeEdit& edit : mBuilder.mEdits)
        EXPECT_FALSE(edit.mFlag);

    // Far from every point nothing is grabbed or written.
    mBuilder.mEdits.clear();
    // This lands near pixel (70, 70), about 63 pixels from the left and top corners, which are the
    // nearest two.
    const juce::Point<float> empty = mixer.ValueToPixel({0.5f, 0.15f}).toFloat();
    mixer.mouseDown(Event(mixer, empty, empty));
    mixer.mouseDrag(Event(mixer, empty, {0.0f, 0.0f}));
    mixer.mouseUp(Event(mixer, empty, empty));
    // The list must be empty altogether: a press that grabs nothing may not open a gesture either.
    EXPECT_TRUE(mBuilder.mEdits.empty());
}

TEST_F(EnvelopeMixerTest, OnlyTheFirstHighlightedSegmentShows)
{
    EnvelopeMixer& mixer = MakeMixer();
    // Segment 3 is lit before segment 2 on purpose. The expected 2 shows that the lowest number
    // wins, not the order of the calls.
    SlotOf<void()>(mixer, "segment-3-hl")();
    SlotOf<void()>(mixer, "segment-2-hl")();
    EXPECT_EQ(mixer.GetShownHighlight(), 2);
    SlotOf<void()>(mixer, "segment-2-no-hl")();
    // Segment 3 kept its flag while it was hidden, so clearing segment 2 brings it out without
    // another call.
    EXPECT_EQ(mixer.GetShownHighlight(), 3);
    const juce::Image image = mGround->createComponentSnapshot(mixer.getBounds(), true, 1.0f);
    WriteSnapshot(image, "envelope_mixer");
    // Segment 3 runs from the right corner (1, 1) to the bottom (0, 1).
    EXPECT_TRUE(NearAround(image, 143, 143, juce::Colour(0xffe67e22))) << "the highlighted segment";
    // (57, 57) is halfway between the left corner (14, 100) and the top corner (100, 14), on a
    // segment that was never lit.
    EXPECT_TRUE(NearAround(image, 57, 57, juce::Colour(0xff9fb0c2))) << "a plain segment";
    EXPECT_TRUE(Near(image.getPixelAt(14, 100), juce::Colour(0xff3fc1c9), 4)) << "point 0's image";
}

TEST_F(EnvelopeMixerTest, EachSegmentSlotSetsItsOwnFlagAndRepaints)
{
    EnvelopeMixer& mixer = MakeMixer();
    for (int segment = 1; segment <= 4; ++segment) {
        const std::string k = std::to_string(segment);
        // The counts below are 1 and 2 in every round, so the counter has to start from zero for
        // each segment.
        RepaintCounter& repaints = RepaintCounter::On(mixer);
        SlotOf<void()>(mixer, "segment-" + k + "-hl")();
        // Checking all four flags catches a slot wired to the wrong segment, and also a flag left
        // over from the round before.
        for (int other = 1; other <= 4; ++other)
            EXPECT_EQ(mixer.IsSegmentHighlighted(other), other == segment) << k;
        EXPECT_EQ(repaints.mWholeCount, 1) << k;
        SlotOf<void()>(mixer, "segment-" + k + "-no-hl")();
        EXPECT_FALSE(mixer.IsSegmentHighlighted(segment)) << k;
        EXPECT_EQ(repaints.mWholeCount, 2) << k;
    }
}

TEST_F(EnvelopeMixerTest, SkinErrors)
{
    // The position is looked up in a second, identical string, which works because Xml gives the
    // same text for the same arguments. Mix_7 is offset 2 * 3 + 1, the y of point 3, hence Y3 in
    // the message.
    EXPECT_EQ(MakeError(EnvelopeMixer::Create,
                        Xml(10).replace(Xml(10).find("Mix_7"), 5, "Missing_Param")),
              "EnvelopeMixer::Create : unable to find parameter attached to Y3");
    EXPECT_EQ(MakeError(EnvelopeMixer::Create, Xml(10, "mouse-precision-finetune=\"0\"")),
              "envelopemixer W: mouse-precision and mouse-precision-finetune must not be 0");
    // The 14 characters replaced are the whole attribute with its quotes. The message names the
    // first picture looked for, made of the prefix, the point number and Off.png.
    EXPECT_EQ(MakeError(EnvelopeMixer::Create, Xml(10).replace(Xml(10).find("img-path=\"mix\""), 14,
                                                               "img-path=\"nomix\"")),
              "Can't find image nomix0Off.png for envelopemixer W");
}

} // namespace
