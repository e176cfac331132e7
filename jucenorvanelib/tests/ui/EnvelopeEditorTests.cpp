// The five-point envelope editor over the fake parameter layer: the points
// made of the times, ties going to the lower-numbered point, drags and their
// gestures, the locked end level, clamping, the refused precision and the
// picture.
#include "ElementFixture.h"
#include "ImageProbes.h"

#include "widgets/EnvelopeEditor.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;

// Builds an event as if JUCE had sent it to the component: down is where the button was pressed,
// at is where the pointer is now. The final argument is the dragged flag, so a press with both
// points equal counts as no movement.
juce::MouseEvent Event(juce::Component& component, juce::Point<float> down, juce::Point<float> at,
                       juce::ModifierKeys mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier))
{
    const juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(source, at, mods, juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                            juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component,
                            &component, now, down, now, 1, down != at);
}

constexpr int32_t kFirst = 900;
// A name's position here is its offset from kFirst and the index that Value takes. Even positions
// up to 8 are levels, odd ones are times, and 10 is the mode.
const char* const kNames[] = {"Env_L0", "Env_T1", "Env_L2", "Env_T3", "Env_L4", "Env_T5",
                              "Env_L6", "Env_T7", "Env_L8", "Env_T9", "Env_Mode"};

class EnvelopeEditorTest : public ElementTest {
  protected:
    void SetUp() override
    {
        ElementTest::SetUp();
        // Times add up from point to point, so points 1 to 4 start at (0, 0), (0.3, 1.0), (0.7,
        // 0.6) and (1.2, 0.5).
        const float values[] = {0.0f, 0.3f, 1.0f, 0.4f, 0.6f, 0.5f, 0.5f, 0.8f, 0.0f, 0.2f, 0.0f};
        for (int i = 0; i < 11; ++i)
            mBuilder.AddContinuous(kFirst + i, kNames[i], values[i]);
    }
    // The extra attributes are spliced into the opening tag. The child elements must keep the
    // order of kNames, because the tests address parameters by that position.
    std::string Xml(const std::string& attributes = "") const
    {
        std::string xml = "<envelopeeditor x=\"0\" y=\"0\" w=\"430\" h=\"200\" line-color=\"ff3fc1c9\" " +
                          attributes + ">";
        for (const char* name : kNames)
            xml += std::string("<multiple_params param=\"") + name + "\"/>";
        return xml + "</envelopeeditor>";
    }
    EnvelopeEditor& MakeEditor(const std::string& attributes = "")
    {
        return Make<EnvelopeEditor>(EnvelopeEditor::Create, Xml(attributes));
    }
    float Value(int index) { return mBuilder.Find(kFirst + index)->mValue; }
    // The pixel whose value is (x, y).
    static juce::Point<float> Pixel(const EnvelopeEditor& editor, float x, float y)
    {
        // The width covers -0.05 to 4.24 and the height runs from 1.03 at the top down to -0.03.
        // At 430 by 200, (0.3, 1.0) lands near pixel (35.1, 5.7).
        return {(x + 0.05f) / 4.29f * static_cast<float>(editor.getWidth()),
                (1.03f - y) / 1.06f * static_cast<float>(editor.getHeight())};
    }
    // All three events carry the same press position, so the whole movement is measured from
    // there.
    void Drag(EnvelopeEditor& editor, juce::Point<float> from, juce::Point<float> to)
    {
        editor.mouseDown(Event(editor, from, from));
        editor.mouseDrag(Event(editor, from, to));
        editor.mouseUp(Event(editor, from, to));
    }
};

TEST_F(EnvelopeEditorTest, PointsFollowTheTimesAndTiesGoToTheLowerPoint)
{
    // These times are zeroed before the editor exists, which stacks points 1 to 4 at x = 0 and
    // leaves them apart only in level.
    for (const int index : {1, 3, 5, 7})
        mBuilder.Find(kFirst + index)->mValue = 0.0f;
    EnvelopeEditor& editor = MakeEditor();
    for (int point = 1; point <= 4; ++point)
        EXPECT_FLOAT_EQ(editor.GetPointValue(point).x, 0.0f) << point;
    EXPECT_FLOAT_EQ(editor.GetPointValue(5).x, 0.2f);
    // Point 2 at (0, 0.1), point 1 at (0, 0): (0, 0.05) is as near to both.
    mBuilder.SetValue(0, kFirst + 2, 0.1f);
    EXPECT_EQ(editor.FindPointAt({0.0f, 0.05f}), 1) << "equally near points 1 and 2";
    // Both points are within reach here, 0.09 and 0.01 away, so the nearer one wins and the lower
    // number decides only ties.
    EXPECT_EQ(editor.FindPointAt({0.0f, 0.09f}), 2);
    EXPECT_EQ(editor.FindPointAt({0.2f, 0.5f}), -1) << "beyond 0.1 from every point";
    EXPECT_EQ(editor.GetHandleDiameter(), 10);

    // The mode reads the alternative release.
    mBuilder.SetValue(0, kFirst + 10, 1.0f);
    // The first 0.2 is already there with the four times at zero; the second is the value at index
    // 9, which counts once the mode is 1.
    EXPECT_FLOAT_EQ(editor.GetPointValue(5).x, 0.2f + 0.2f);
}

TEST_F(EnvelopeEditorTest, DragsWriteTimeAndLevelInsideTheirGestures)
{
    EnvelopeEditor& editor = MakeEditor();
    // Point 2 at (0.3, 1.0): half a unit right and down.
    mBuilder.mEdits.clear();
    const juce::Point<float> p2 = Pixel(editor, 0.3f, 1.0f);
    Drag(editor, p2, Pixel(editor, 0.5f, 0.6f));
    // The tolerance is about one pixel, since a unit of time spans roughly 100 pixels and a unit
    // of level roughly 189.
    EXPECT_NEAR(Value(1), 0.5f, 0.01f);
    EXPECT_NEAR(Value(2), 0.6f, 0.01f);
    // Counts begins minus ends for each parameter. Any other edit must find its own parameter's
    // count above zero, and a finished drag must bring it back to zero.
    std::map<int32_t, int> open;
    for (const FakeEdit& edit : mBuilder.mEdits) {
        if (edit.mKind == FakeEdit::kBeginEdit)
            ++open[edit.mParamId];
        else if (edit.mKind == FakeEdit::kEndEdit)
            --open[edit.mParamId];
        else {
            EXPECT_GT(open[edit.mParamId], 0);
            EXPECT_FALSE(edit.mFlag);
        }
    }
    EXPECT_EQ(open[kFirst + 1], 0);
    EXPECT_EQ(open[kFirst + 2], 0);

    // Beyond the edges both values clamp.
    Drag(editor, Pixel(editor, 0.5f, 0.6f), {-300.0f, 900.0f});
    EXPECT_FLOAT_EQ(Value(1), 0.0f);
    EXPECT_FLOAT_EQ(Value(2), 0.0f);

    // Fine mode with Ctrl: a fifth of the movement.
    const juce::Point<float> p1 = Pixel(editor, 0.0f, 0.0f);
    editor.mouseDown(Event(editor, p1, p1, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier |
                                                               juce::ModifierKeys::ctrlModifier)));
    editor.mouseDrag(Event(editor, p1, Pixel(editor, 0.0f, 0.5f)));
    editor.mouseUp(Event(editor, p1, p1));
    // The pointer rose by 0.5, and a fifth of that is 0.1. The button came up back at p1, so this
    // also shows that the release position does not undo the drag.
    EXPECT_NEAR(Value(0), 0.1f, 0.01f);
}

TEST_F(EnvelopeEditorTest, ALockedEndLevelHoldsAndZeroPrecisionIsRefused)
{
    EnvelopeEditor& editor = MakeEditor("y5-locked=\"1\"");
    const juce::Point<float> p5 = Pixel(editor, editor.GetPointValue(5).x, 0.0f);
    // A purely vertical drag of 80 pixels would raise an unlocked level by about 0.42. Here
    // neither the level nor the time may change, which also keeps p5 valid for the next drag.
    Drag(editor, p5, p5 + juce::Point<float>(0.0f, -80.0f));
    EXPECT_FLOAT_EQ(Value(8), 0.0f) << "the level holds";
    EXPECT_FLOAT_EQ(Value(7), 0.8f);
    Drag(editor, p5, p5 + juce::Point<float>(-10.0f, -80.0f));
    EXPECT_FLOAT_EQ(Value(8), 0.0f);
    // Ten pixels to the left are about 0.1 of time, so the lock covers the level alone. With the
    // mode at 0, the release is index 7.
    EXPECT_LT(Value(7), 0.8f) << "the release time moves";

    EXPECT_EQ(MakeError(EnvelopeEditor::Create, Xml("mouse-precision=\"0\"")),
              "envelopeeditor W: mouse-precision and mouse-precision-finetune must not be 0");
}

TEST_F(EnvelopeEditorTest, TheEnvelopeGlowsWithItsHandles)
{
    EnvelopeEditor& editor = MakeEditor();
    // The parent is captured over the editor's bounds, so the background shows wherever the editor
    // paints nothing. The editor sits at (0, 0), which makes its pixels and the image's the same.
    const juce::Image image = mGround->createComponentSnapshot(editor.getBounds(), true, 1.0f);
    WriteSnapshot(image, "envelope_editor");
    const juce::Point<int> p3 = editor.ValueToPixel(editor.GetPointValue(3));
    EXPECT_TRUE(Near(image.getPixelAt(p3.x, p3.y), juce::Colour(0xff3fc1c9), 60)) << "the line at point 3";
    EXPECT_FALSE(Near(image.getPixelAt(p3.x, p3.y + 30), juce::Colour(0xff202428), 1)) << "the fill under it";
    // Column 420 stands for a time of about 4.14, well past point 5 at 2.2, so nothing may be
    // drawn there.
    EXPECT_TRUE(Near(image.getPixelAt(420, 20), juce::Colour(0xff202428), 2)) << "above the release";
}

} // namespace
