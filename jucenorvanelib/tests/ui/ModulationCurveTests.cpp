// The modulation curve over the fake parameter layer: the grab radius and its
// ties, what presses and drags write inside their gestures, the clamping,
// and the picture.
#include "ElementFixture.h"
#include "ImageProbes.h"

#include "widgets/ModulationCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;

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

constexpr int32_t kFirst = 800;

class ModulationCurveTest : public ElementTest {
  protected:
    void SetUp() override
    {
        // The base set-up runs first because the parameters are added to the builder it provides.
        ElementTest::SetUp();
        const char* names[] = {"Mod_Start", "Mod_MidX", "Mod_MidY", "Mod_End"};
        for (int i = 0; i < 4; ++i)
            mBuilder.AddContinuous(kFirst + i, names[i], 0.5f);
    }
    ModulationCurve& MakeCurve()
    {
        return Make<ModulationCurve>(
            ModulationCurve::Create,
            "<modulation-curve x=\"0\" y=\"0\" w=\"221\" h=\"241\" background-color=\"ff0f1318\" "
            "arrow-color=\"ff9fb0c2\" line-color=\"ff3fc1c9\"><multiple_params param=\"Mod_Start\"/>"
            "<multiple_params param=\"Mod_MidX\"/><multiple_params param=\"Mod_MidY\"/>"
            "<multiple_params param=\"Mod_End\"/></modulation-curve>");
    }
    // The pixel of a normalised position.
    static juce::Point<float> Pixel(const ModulationCurve& curve, float a, float b)
    {
        // Inverse of the curve's own mapping: 0.055 is the margin left of 0 in a total width of
        // 1.1, and the vertical axis runs downwards from 1.1 over a height of 1.2. For the 221 by
        // 241 element, (0, 0.5) gives about (11.05, 120.5).
        return {(a + 0.055f) / 1.1f * static_cast<float>(curve.getWidth()),
                (1.1f - b) / 1.2f * static_cast<float>(curve.getHeight())};
    }
    float Value(int index) { return mBuilder.Find(kFirst + index)->mValue; }
};

TEST_F(ModulationCurveTest, TheGrabRadiusAndItsTies)
{
    ModulationCurve& curve = MakeCurve();
    // Moves the middle point to (0.2, 0.5), so that (0.1, 0.5) lies exactly 0.1 from both the
    // start at (0, 0.5) and the middle.
    mBuilder.SetValue(0, kFirst + 1, 0.2f);
    struct Case {
        const char* mWhat;
        float mA, mB;
        int mGrabbed;
    } cases[] = {
        {"just inside the start point's reach", 0.0f, 0.5f + 0.14f, ModulationCurve::kStart},
        {"just outside every reach", 0.6f, 0.5f + 0.142f, ModulationCurve::kNone},
        {"halfway between start and middle: the start wins", 0.1f, 0.5f, ModulationCurve::kStart},
        {"nearest the middle", 0.19f, 0.52f, ModulationCurve::kMiddle},
        {"nearest the end", 0.95f, 0.45f, ModulationCurve::kEnd},
    };
    for (const Case& c : cases) {
        // Cleared per case, so an empty log at a miss proves that this hit test opened no gesture.
        mBuilder.mEdits.clear();
        EXPECT_EQ(curve.HitTestPoint(c.mA, c.mB), c.mGrabbed) << c.mWhat;
        if (c.mGrabbed == ModulationCurve::kNone)
            EXPECT_TRUE(mBuilder.mEdits.empty()) << c.mWhat;
        // Releases whatever the hit test grabbed before the next case starts.
        curve.mouseUp(Event(curve, {}, {}));
    }
}

TEST_F(ModulationCurveTest, PressesAndDragsWriteInsideTheirGestures)
{
    ModulationCurve& curve = MakeCurve();
    // A press in the margin left of the start point: clamped into the parameter's range.
    const juce::Point<float> margin = Pixel(curve, -0.04f, 1.04f);
    // With the start at 0.95, the press at (-0.04, 1.04) is about 0.1 away and still within reach,
    // while its height exceeds 1 and has to be clamped.
    mBuilder.SetValue(0, kFirst, 0.95f);
    mBuilder.mEdits.clear();
    curve.mouseDown(Event(curve, margin, margin));
    EXPECT_EQ(curve.GetGrabbed(), ModulationCurve::kStart);
    EXPECT_FLOAT_EQ(Value(0), 1.0f);
    // The start point ignores horizontal movement and stays in the square.
    curve.mouseDrag(Event(curve, margin, margin + juce::Point<float>(80.0f, 400.0f)));
    // 400 pixels down is about 1.99 in curve units, so 1.04 becomes about -0.95 and is clamped to
    // 0.
    EXPECT_FLOAT_EQ(Value(0), 0.0f);
    curve.mouseUp(Event(curve, margin, margin));
    // At least a begin, the value of the press, the value of the drag and an end.
    ASSERT_GE(mBuilder.mEdits.size(), 4u);
    EXPECT_EQ(mBuilder.mEdits.front().mKind, FakeEdit::kBeginEdit);
    EXPECT_EQ(mBuilder.mEdits.back().mKind, FakeEdit::kEndEdit);
    for (const FakeEdit& edit : mBuilder.mEdits) {
        EXPECT_EQ(edit.mParamId, kFirst) << "only the start value";
        EXPECT_FALSE(edit.mFlag);
    }

    // The middle point follows the mouse and stops at the edges.
    const juce::Point<float> middle = Pixel(curve, 0.5f, 0.5f);
    curve.mouseDown(Event(curve, middle, middle));
    EXPECT_EQ(curve.GetGrabbed(), ModulationCurve::kMiddle);
    // 500 pixels exceed both sides of the element, so x runs out at 0 and the height, which grows
    // upwards, at 1.
    curve.mouseDrag(Event(curve, middle, middle + juce::Point<float>(-500.0f, -500.0f)));
    EXPECT_FLOAT_EQ(Value(1), 0.0f);
    EXPECT_FLOAT_EQ(Value(2), 1.0f);
    curve.mouseUp(Event(curve, middle, middle));
    EXPECT_EQ(curve.GetGrabbed(), ModulationCurve::kNone);
}

TEST_F(ModulationCurveTest, AFlatCurveLiesOnTheHorizontalArrow)
{
    ModulationCurve& curve = MakeCurve();
    const juce::Image image = Snapshot(curve);
    WriteSnapshot(image, "modulation_curve");
    // All four values are still 0.5, which makes the curve a straight line at half height: (1.1 -
    // 0.5) / 1.2 * 241 = 120.5, truncated to 120.
    const int y = curve.Y(0.5f);
    EXPECT_EQ(curve.X(0.0f), 11);
    EXPECT_EQ(y, 120);
    EXPECT_TRUE(Near(image.getPixelAt(110, y), juce::Colour(0xff3fc1c9), 12)) << "the curve over the arrow";
    EXPECT_TRUE(Near(image.getPixelAt(110, 40), juce::Colour(0xff0f1318), 2)) << "the background";
    EXPECT_TRUE(Near(image.getPixelAt(curve.X(0.0f), curve.Y(0.9f)), juce::Colour(0xff9fb0c2), 12)) << "the y axis";
}

} // namespace
