// Knobs and faders over the fake parameter layer: frames of generated strips
// and the frame count from the file name, relative drags with their
// sensitivities, wrap and reverse, the fine residual of a skin mapping, the
// press jump, the style warning, the value editor of the text style, the
// automatic reset ramp, and no repaint for a change inside one frame.
#include "SliderFixtures.h"

#include "ImageProbes.h"
#include "MessageLoop.h"
#include "RepaintCounter.h"

#include "LogCapture.h"

#include <cmath>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;

TEST_F(SliderTest, StripFramesFollowTheValue)
{
    mPictures->WriteStrip("knob_64.png", 64, 24, 24);
    {
        // Create alone is used here, because the size under test is the one a slider has before
        // layout attributes are applied. The slider is declared after its XML and so is destroyed
        // before it.
        XmlFromString bare(R"(<knob param="Level" image="knob_64.png"/>)");
        std::unique_ptr<Slider> sized(Slider::Create(bare.Root(), "Sized", mBuilder));
        EXPECT_EQ(sized->getWidth(), 24) << "the size of the frame";
        EXPECT_EQ(sized->getHeight(), 24);
    }
    Slider& knob = Make(R"(<knob x="0" y="0" w="40" h="40" param="Level" image="knob_64.png"/>)");
    EXPECT_EQ(knob.GetFrameCount(), 64);
    for (const auto& [value, frame] : {std::pair{0.0f, 1}, {0.5f, 33}, {1.0f, 64}, {0.999f, 64}}) {
        SetValue(kLevel, value);
        EXPECT_EQ(knob.GetCurrentFrame(), frame) << value;
    }

    mPictures->WriteStrip("dial_128.png", 128, 16, 16);
    EXPECT_EQ(Make(R"(<knob x="0" y="0" w="20" h="20" param="Level" image="dial_128.png"/>)").GetFrameCount(), 128);

    // The name carries no frame number, so a knob has to be told the count. The fader below
    // accepts the same picture and reports zero frames.
    mPictures->WritePng("plain.png", 16, 16, juce::Colours::red);
    EXPECT_EQ(MakeError(R"(<knob x="0" y="0" w="20" h="20" param="Level" image="plain.png"/>)"),
              "Attribute (image-nb) required not defined");
    Slider& fader =
        Make(R"(<fader x="0" y="0" w="20" h="80" param="Level" image="plain.png" style="kHorizontalFader"/>)");
    EXPECT_EQ(fader.GetFrameCount(), 0);
    EXPECT_EQ(MakeError(R"(<knob x="0" y="0" w="20" h="20" param="Level" image="missing_8.png"/>)"),
              "Can't find image strip missing_8.png for slider S");
    EXPECT_EQ(MakeError(R"(<knob x="0" y="0" w="20" h="20" param="Level" mapping="linear" mapping-min="1"/>)"),
              "Attribute (mapping-max) required not defined");
    // Level is continuous, so it has no item index that an offset could shift.
    EXPECT_EQ(MakeError(R"(<knob x="0" y="0" w="20" h="20" param="Level" discrete-value-offset="1"/>)"),
              "The slider attribute discrete-value-offset can be used only for discrete parameters.");
}

// A change that keeps the knob on its frame asks for no repaint; the next
// frame does. The knob's own repaint requests are counted, so the window
// system's exposures and late paints on a busy machine play no part.
TEST_F(SliderTest, AChangeInsideOneFrameRepaintsNothing)
{
    mPictures->WriteStrip("knob_64.png", 64, 24, 24);
    // Set before the knob is made, so the knob starts on frame 33 and the counter, attached later,
    // sees nothing of the construction.
    SetValue(kLevel, 0.5f);
    Slider& knob = Make(R"(<knob x="10" y="10" w="24" h="24" param="Level" image="knob_64.png"/>)");
    ASSERT_EQ(knob.GetCurrentFrame(), 33);
    RepaintCounter& counter = RepaintCounter::On(knob);

    // Both values stay inside the frame: 0.505 * 64 = 32.32 and 0.51 * 64 = 32.64, each giving
    // frame 33.
    SetValue(kLevel, 0.505f);
    SetValue(kLevel, 0.51f);
    // The loop has to run before the count is read, or a repaint requested asynchronously would be
    // missed and the check would pass for the wrong reason.
    RunDispatchLoopFor(50);
    EXPECT_EQ(knob.GetCurrentFrame(), 33);
    EXPECT_EQ(counter.mCount, 0) << "frame 33 covers 0.5 to 0.515";

    // 0.52 * 64 = 33.28, which is past the edge at 33 / 64 = 0.515625. The wait ends at the first
    // counted repaint, so the long limit costs time only on failure.
    SetValue(kLevel, 0.52f);
    EXPECT_TRUE(RunDispatchLoopUntil([&] { return counter.mCount > 0; }, 2000));
    EXPECT_EQ(knob.GetCurrentFrame(), 34);
}

TEST_F(SliderTest, DragSensitivities)
{
    struct Case {
        const char* mXml;
        int32_t mParam;
        int mPixelsUp;
        juce::ModifierKeys mKeys;
        float mStart;
        float mExpected;
    };
    // A plain drag covers the range in 250 pixels and a Ctrl drag in 4000, so 1000 fine pixels
    // give 0.25; fine-tune="0" makes Ctrl drag at the plain rate. With follow-mouse the height of
    // 60 is the whole range. The five-item fader needs 40 pixels per item, so 39 changes nothing.
    // Circular wraps 0.9 + 50 / 250 = 1.1 to 0.1, where the plain knob stops at 1. Reversed, 125
    // pixels up take 1.0 down to 0.5.
    const Case cases[] = {
        {R"(<knob w="40" h="40" param="Level"/>)", kLevel, 250, Keys(0), 0.0f, 1.0f},
        {R"(<knob w="40" h="40" param="Level"/>)", kLevel, 125, Keys(0), 0.0f, 0.5f},
        {R"(<knob w="40" h="40" param="Level"/>)", kLevel, 1000, Keys(juce::ModifierKeys::ctrlModifier), 0.0f, 0.25f},
        {R"(<knob w="40" h="40" param="Level"/>)", kLevel, 4000, Keys(juce::ModifierKeys::ctrlModifier), 0.0f, 1.0f},
        {R"(<knob w="40" h="40" param="Level" fine-tune="0"/>)", kLevel, 250, Keys(juce::ModifierKeys::ctrlModifier),
         0.0f, 1.0f},
        {R"(<knob w="40" h="60" param="Level" follow-mouse="1"/>)", kLevel, 60, Keys(0), 0.0f, 1.0f},
        {R"(<knob w="40" h="60" param="Level" follow-mouse="1"/>)", kLevel, 30, Keys(0), 0.0f, 0.5f},
        {R"(<fader w="20" h="100" param="Steps" style="kVerticalFader"/>)", kSteps, 39, Keys(0), 0.0f, 0.0f},
        {R"(<fader w="20" h="100" param="Steps" style="kVerticalFader"/>)", kSteps, 40, Keys(0), 0.0f, 0.25f},
        {R"(<fader w="20" h="100" param="Steps" style="kVerticalFader"/>)", kSteps, 80, Keys(0), 0.0f, 0.5f},
        {R"(<knob w="40" h="40" param="Level" circular="1"/>)", kLevel, 50, Keys(0), 0.9f, 0.1f},
        {R"(<knob w="40" h="40" param="Level" circular="1"/>)", kLevel, -50, Keys(0), 0.1f, 0.9f},
        {R"(<knob w="40" h="40" param="Level"/>)", kLevel, 50, Keys(0), 0.9f, 1.0f},
        {R"(<knob w="40" h="40" param="Level" style-reverse="1"/>)", kLevel, 125, Keys(0), 1.0f, 0.5f},
        {R"(<knob w="40" h="40" param="Level" style-reverse="1"/>)", kLevel, 250, Keys(0), 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mXml) + " up " + std::to_string(c.mPixelsUp));
        // The start value is set before the slider exists. Cases share parameters, so without this
        // a case would start from the result of the one before.
        SetValue(c.mParam, c.mStart);
        Slider& slider = Make(c.mXml);
        // Up means a smaller y, so long drags end at negative coordinates, far outside the
        // component: 4000 pixels up from 20 is -3980.
        Drag(slider, {10, 20}, {10, 20 - c.mPixelsUp}, c.mKeys);
        EXPECT_NEAR(Value(c.mParam), c.mExpected, 1e-4);
    }

    // Horizontal faders drag to the right.
    SetValue(kLevel, 0.0f);
    // The distance is 125 pixels of 250, not of the width of 100, so the value reaches 0.5
    // although the pointer leaves the fader.
    Slider& horizontal = Make(R"(<fader w="100" h="20" param="Level" style="kHorizontalBar"/>)");
    Drag(horizontal, {10, 10}, {135, 10});
    EXPECT_NEAR(Value(kLevel), 0.5f, 1e-4);
}

TEST_F(SliderTest, StyleReverseTurnsFramesAndKeepsTheReset)
{
    mPictures->WriteStrip("knob_64.png", 64, 24, 24);
    Slider& knob = Make(R"(<knob w="24" h="24" param="Level" image="knob_64.png" style-reverse="1"/>)");
    SetValue(kLevel, 0.0f);
    EXPECT_EQ(knob.GetCurrentFrame(), 64);
    SetValue(kLevel, 1.0f);
    EXPECT_EQ(knob.GetCurrentFrame(), 1);
    // The reset is not mirrored: a reversed knob lands on 0.25, not on 0.75.
    knob.mouseDoubleClick(SliderEvent(knob, {5, 5}, {5, 5}, Keys(0), 2));
    EXPECT_FLOAT_EQ(Value(kLevel), 0.25f) << "the parameter's reset value";
}

TEST_F(SliderTest, FineResidualOfASkinMapping)
{
    constexpr const char* kXml = R"(<knob w="40" h="40" param="Level" mapping="linear" mapping-min="20"
        mapping-max="20000" mapping-precision="0" mapping-precision-finetune="2"/>)";
    Slider& knob = Make(kXml);
    const Norvane::MappingTools::Mapping& mapping = knob.GetSliderMapping();
    // Formats the parameter's present value with the fine digits on, whatever the knob itself
    // displays. It is evaluated anew at each call, so it follows the drags below.
    const auto shown = [&] { return mapping.FormatValue(mapping.PositionToValue(Value(kLevel)), true); };
    // The last three characters are the point and the two fine digits, as in .37.
    const auto fraction = [&] { return shown().substr(shown().size() - 3); };

    SetValue(kLevel, mapping.ValueToPosition(1000.37f));
    EXPECT_EQ(shown(), "1000.37");
    EXPECT_EQ(knob.GetValueText(), "1000.37");
    // Ten coarse pixels are 0.04 of the range of 19980, or 799.2. A plain sum would be 1799.57, so
    // finding .37 afterwards shows that the fine part is carried over separately.
    Drag(knob, {10, 30}, {10, 20});
    EXPECT_EQ(fraction(), ".37") << "a coarse drag keeps the fine digits: " << shown();
    EXPECT_NE(shown(), "1000.37");

    // Three fine pixels are 3 / 4000 of the range, about 14.985, which moves the two decimals away
    // from .37 without bringing them to .00.
    Drag(knob, {10, 30}, {10, 27}, Keys(juce::ModifierKeys::ctrlModifier));
    EXPECT_NE(fraction(), ".37") << "a fine drag changes them: " << shown();
    EXPECT_NE(fraction(), ".00");

    knob.mouseDoubleClick(SliderEvent(knob, {5, 5}, {5, 5}, Keys(juce::ModifierKeys::ctrlModifier), 2));
    EXPECT_EQ(fraction(), ".00") << "a Ctrl double-click drops them: " << shown();
    // With the fine part gone the knob's text equals the coarse format, while at 1000.37 above it
    // showed both decimals.
    EXPECT_EQ(knob.GetValueText(), mapping.FormatValue(mapping.PositionToValue(Value(kLevel)), false));
}

// A cursor of 20 pixels around y = 50 covers 40 to 60. A press at 39 is outside and sets (100 -
// 39) / 100 = 0.61, one at 41 leaves the value alone, and one at 62 sets 0.38. A fader without a
// cursor size does not jump, nor does a knob that has one.
TEST_F(SliderTest, PressJumpsOnlyOffTheCursor)
{
    struct Case {
        const char* mXml;
        int mPressY;
        float mExpected;
    };
    // The value 0.5 sits at y = 50 of a 100-pixel track.
    const Case cases[] = {
        {R"(<fader w="20" h="100" param="Level" style="kVerticalBar" fader-cursor-size="20"/>)", 39, 0.61f},
        {R"(<fader w="20" h="100" param="Level" style="kVerticalBar" fader-cursor-size="20"/>)", 41, 0.5f},
        {R"(<fader w="20" h="100" param="Level" style="kVerticalBar" fader-cursor-size="20"/>)", 62, 0.38f},
        {R"(<fader w="20" h="100" param="Level" style="kVerticalBar"/>)", 5, 0.5f},
        {R"(<knob w="20" h="100" param="Level" fader-cursor-size="20"/>)", 5, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mXml) + " at " + std::to_string(c.mPressY));
        SetValue(kLevel, 0.5f);
        Slider& slider = Make(c.mXml);
        // There is no drag between press and release, so any change of value comes from the press
        // itself.
        slider.mouseDown(SliderEvent(slider, {10, c.mPressY}, {10, c.mPressY}));
        slider.mouseUp(SliderEvent(slider, {10, c.mPressY}, {10, c.mPressY}));
        EXPECT_NEAR(Value(kLevel), c.mExpected, 1e-4);
    }
    // The gesture opens on the press and closes on the release, after the press was offered for learning.
    std::vector<FakeEdit::Kind> kinds;
    // Value changes are left out because they occur only in the cases that jump. What remains is
    // the order of the gesture, and the first three entries belong to the first case.
    for (const FakeEdit& edit : mBuilder.mEdits)
        if (edit.mParamId == kLevel && edit.mKind != FakeEdit::kSetValue)
            kinds.push_back(edit.mKind);
    // Asserted rather than expected, since the indexing below would read past the end of a shorter
    // list.
    ASSERT_GE(kinds.size(), 3u);
    EXPECT_EQ(kinds[0], FakeEdit::kBeginEdit);
    EXPECT_EQ(kinds[1], FakeEdit::kSelectForLearn);
    EXPECT_EQ(kinds[2], FakeEdit::kEndEdit);
}

// Writing kRotaryKnob out on a knob still logs the unknown-style warning, while leaving the
// attribute off gives the same style without a message.
TEST_F(SliderTest, StyleNamesAndTheDragLog)
{
    LogCapture log;
    Make(R"(<knob w="20" h="20" param="Level" style="kRotaryKnob"/>)");
    EXPECT_TRUE(log.Contains("unknown style :kRotaryKnob, set it to default value kRotaryKnob")) << log.All();
    // A second capture starts empty, so the warning provoked above cannot satisfy or spoil the
    // checks that follow.
    LogCapture quiet;
    Slider& knob = Make(R"(<knob w="20" h="20" param="Level"/>)");
    EXPECT_EQ(knob.GetStyle(), kRotaryKnob);
    EXPECT_FALSE(quiet.Contains("unknown style")) << quiet.All();
    EXPECT_EQ(Make(R"(<fader w="20" h="20" param="Level" style="kDraggableIcon"/>)").GetStyle(), kDraggableIcon);

    SetValue(kLevel, 0.0f);
    // Ten pixels up at a sensitivity of 250 give 10 / 250 = 0.04, the difference and the new value
    // in the expected log text.
    Drag(knob, {5, 15}, {5, 5});
    const std::string all = quiet.All();
    EXPECT_NE(all.find("Slider::MouseDrag mGuiOldValueNormalized=0 - mParamFloatValue=0.04\n[LOG] ## sensitivity = "
                       "250\n[LOG] ## mouseDiff = 0.04\n[LOG] ## offset = 10"),
              std::string::npos)
        << all;
}

TEST_F(SliderTest, ValueEditorOfTheTextStyle)
{
    struct Case {
        const char* mTyped;
        float mExpected;
    };
    // The offset of 1 makes the four items read 1 to 4. Typing 3 means index 2, so 2 / 3; 0 and -2
    // stop at the first item, 9 at the last. Text that is no number leaves the 0.5 set beforehand.
    const Case cases[] = {{"3", 2.0f / 3.0f}, {"0", 0.0f}, {"-2", 0.0f}, {"4", 1.0f}, {"9", 1.0f}, {"x1", 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mTyped);
        SetValue(kChoice, 0.5f);
        Slider& text = Make(R"(<fader w="60" h="20" param="Choice" style="kDraggableText" discrete-value-offset="1"
                               fontsize="12" text-color="ffffffff"/>)");
        EXPECT_EQ(text.GetValueText(), "3");
        EXPECT_EQ(text.GetText(), "Mid") << "the item name is shown";
        // The first item reads 1, not 0, because of the offset. The value then goes back to 0.5,
        // so that a rejected entry can be told from one clamped to 0.
        SetValue(kChoice, 0.0f);
        EXPECT_EQ(text.GetValueText(), "1");
        SetValue(kChoice, 0.5f);

        text.SetTextEditing(true);
        ASSERT_TRUE(text.IsTextEditing());
        EXPECT_TRUE(text.isCurrentlyModal(false));
        EXPECT_EQ(text.GetValueEditor()->getText(), "3");
        // The text is set without a change notification, so only the Return handler called next
        // can commit it.
        text.GetValueEditor()->setText(c.mTyped, false);
        text.textEditorReturnKeyPressed(*text.GetValueEditor());
        EXPECT_NEAR(Value(kChoice), c.mExpected, 1e-5);
        EXPECT_FALSE(text.IsTextEditing());
        EXPECT_FALSE(text.isCurrentlyModal(false));
    }

    // A double-click opens the editor with "type-value" (any value), Escape closes it unchanged.
    SetValue(kLevel, 0.5f);
    Slider& typed = Make(R"(<fader w="60" h="20" param="Level" style="kDraggableText" type-value="0"/>)");
    // The value must stay at 0.5 here; a reset would have moved it to 0.25.
    typed.mouseDoubleClick(SliderEvent(typed, {5, 5}, {5, 5}, Keys(0), 2));
    ASSERT_TRUE(typed.IsTextEditing());
    EXPECT_FLOAT_EQ(Value(kLevel), 0.5f);
    EXPECT_EQ(typed.GetValueEditor()->getText(), "0.500");
    typed.GetValueEditor()->setText("0.75", false);
    // The typed 0.75 has to be discarded, which the unchanged 0.5 below confirms.
    typed.textEditorEscapeKeyPressed(*typed.GetValueEditor());
    EXPECT_FALSE(typed.IsTextEditing());
    EXPECT_FLOAT_EQ(Value(kLevel), 0.5f);
    // The editor takes at most six characters of the number alphabet.
    typed.SetTextEditing(true);
    // Selected so that the insertion replaces the old text, whose characters would otherwise count
    // towards the limit of six.
    typed.GetValueEditor()->selectAll();
    // Inserting at the caret runs the input filter, which setText bypasses. The x is dropped
    // first, leaving 0.25678, and the cut to six characters then gives 0.2567.
    typed.GetValueEditor()->insertTextAtCaret("0.2x5678");
    EXPECT_EQ(typed.GetValueEditor()->getText(), "0.2567");
    typed.textEditorReturnKeyPressed(*typed.GetValueEditor());
    EXPECT_NEAR(Value(kLevel), 0.2567f, 1e-5);
    // A click outside the modal slider closes the editor.
    typed.SetTextEditing(true);
    // JUCE makes this call when input is aimed at a component blocked by the modal one. The slider
    // has to give up its modal state too, or the rest of the interface would stay blocked.
    typed.inputAttemptWhenModal();
    EXPECT_FALSE(typed.IsTextEditing());
    EXPECT_FALSE(typed.isCurrentlyModal(false));

    // Without "type-value" the double-click resets.
    Slider& resets = Make(R"(<fader w="60" h="20" param="Level" style="kDraggableText"/>)");
    resets.mouseDoubleClick(SliderEvent(resets, {5, 5}, {5, 5}, Keys(0), 2));
    EXPECT_FALSE(resets.IsTextEditing());
    EXPECT_FLOAT_EQ(Value(kLevel), 0.25f);
}

// The number of steps is the time divided by ten, rounded up: 100 gives 10, 25 gives 3 and 5 gives
// 1.
TEST_F(SliderTest, AutomaticResetRamp)
{
    for (const int time : {100, 25, 5}) {
        SCOPED_TRACE(time);
        SetValue(kLevel, 1.0f);
        Slider& knob =
            Make("<knob w=\"20\" h=\"20\" param=\"Level\" automatic-reset-ms=\"" + std::to_string(time) + "\"/>");
        knob.mouseDown(SliderEvent(knob, {5, 5}, {5, 5}));
        // A press and release without movement is enough to start the ramp.
        knob.mouseUp(SliderEvent(knob, {5, 5}, {5, 5}));
        TimerReset& timer = knob.GetResetTimer();
        std::vector<float> steps;
        int elapsed = 0;
        // The callback is called by hand, so the test waits for no real time. The bound of 20 ends
        // the loop if the timer never stops.
        while (timer.isTimerRunning() && steps.size() < 20) {
            // Read before the callback, which may change the interval or stop the timer. Three
            // equal whole intervals cannot add up to 25, so the step length has to vary there.
            elapsed += timer.getTimerInterval();
            timer.timerCallback();
            steps.push_back(Value(kLevel));
        }
        const size_t expected = static_cast<size_t>(std::ceil(time * 0.1));
        ASSERT_EQ(steps.size(), expected);
        EXPECT_EQ(elapsed, time) << "the steps fill the reset time";
        // Compared exactly, so a sum of rounded steps that ends merely near 0.25 fails.
        EXPECT_EQ(steps.back(), 0.25f) << "the last step lands exactly on the reset value";
        for (size_t i = 1; i < steps.size(); ++i)
            EXPECT_LT(steps[i], steps[i - 1]);
        if (time == 100) {
            // The way from 1.0 to 0.25 is 0.75, and a tenth of it leaves 0.925 after the first
            // step.
            EXPECT_NEAR(steps.front(), 0.925f, 1e-5);
        }
    }
    // Without a reset time nothing ramps.
    Slider& still = Make(R"(<knob w="20" h="20" param="Level"/>)");
    still.mouseDown(SliderEvent(still, {5, 5}, {5, 5}));
    still.mouseUp(SliderEvent(still, {5, 5}, {5, 5}));
    EXPECT_FALSE(still.GetResetTimer().isTimerRunning());
}

TEST_F(SliderTest, GhostFramesAndValueSignals)
{
    mPictures->WriteStrip("knob_64.png", 64, 24, 24);
    Slider& knob = Make(R"(<knob w="24" h="24" param="Level" image="knob_64.png" show-ghost="1"/>)");
    mBuilder.Preview(kLevel, 0.5f);
    EXPECT_EQ(knob.GetGhostFrame(), 33);
    EXPECT_FLOAT_EQ(knob.GetGhostValue(), 0.5f);
    Slider& hidden = Make(R"(<knob w="24" h="24" param="Level" image="knob_64.png"/>)");
    // Sent after the second knob exists, so its -1 means that it ignored the preview, not that it
    // came too late for it.
    mBuilder.Preview(kLevel, 0.75f);
    EXPECT_FLOAT_EQ(hidden.GetGhostValue(), -1.0f) << "without show-ghost";

    std::vector<std::pair<double, double>> scaled;
    UI::TypedEntry entry;
    ASSERT_TRUE(knob.GetSignal("ValueScaledChanged", entry));
    // The cast must name the exact signal type, or it throws. The connection is declared after the
    // vector it fills, so it is cut before the vector is destroyed.
    boost::signals2::scoped_connection connection =
        boost::any_cast<UI::Signal<void(double, double)>*>(entry.mContent)->connect([&](double id, double value) {
            scaled.emplace_back(id, value);
        });
    knob.SetNormalizedValue(0.5f);
    // One change must send one signal. The knob has no mapping, so the scaled value equals the
    // normalized 0.5, and the parameter id travels as a double.
    ASSERT_EQ(scaled.size(), 1u);
    EXPECT_EQ(scaled[0].first, kLevel);
    EXPECT_DOUBLE_EQ(scaled[0].second, 0.5);
}

} // namespace
