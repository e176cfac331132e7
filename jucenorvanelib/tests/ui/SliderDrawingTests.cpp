// The slider's drawing probed on painted images (bars, origin, inner width,
// the value bar of a knob without picture, the text style), the alpha hit
// test on a generated strip, and the double slider's two bindings.
#include "SliderFixtures.h"

#include "ImageProbes.h"

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;

// This is the skins' bg-color ff202830 as a constant, and kFill is their fg-color ff1abc9c. The
// probes compare painted pixels with these two, so a changed skin colour needs the same change
// here.
const juce::Colour kTrack(0xff202830);
const juce::Colour kFill(0xff1abc9c);

// Calls the slider's paint method directly on a black image of its own size. No parent or
// background is involved, so a black pixel in a probe means that the slider left that place
// untouched.
juce::Image Paint(Slider& slider)
{
    juce::Image image = BlankImage(slider.getWidth(), slider.getHeight(), juce::Colours::black);
    juce::Graphics g(image);
    slider.PaintComponent(g);
    return image;
}

// The first and last x of row y painted in the colour; -1, -1 when none.
std::pair<int, int> Span(const juce::Image& image, int y, juce::Colour colour)
{
    // -1 doubles as the "nothing found yet" mark. The first match sets both ends and later ones
    // move only the last, so a gap goes unnoticed: a row coloured at x 3 and x 9 alone gives {3,
    // 9}.
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.getWidth(); ++x)
        if (Near(image.getPixelAt(x, y), colour, 4)) {
            if (first < 0)
                first = x;
            last = x;
        }
    return {first, last};
}

TEST_F(SliderTest, BarsFromTheOriginAndInnerWidth)
{
    // On 200 pixels the value 0.25 lies at x 50 and the origin 0.5 at x 100. The bar covers the
    // stretch between them whichever is larger, and its last pixel is 99 because the end is
    // exclusive.
    SetValue(kLevel, 0.25f);
    Slider& horizontal = Make(R"(<fader w="200" h="20" param="Level" style="kHorizontalBar" origin="0.5"
                                 bg-color="ff202830" fg-color="ff1abc9c"/>)");
    const juce::Image bar = Paint(horizontal);
    WriteSnapshot(bar, "slider_horizontal_bar_origin");
    EXPECT_EQ(Span(bar, 10, kFill), std::make_pair(50, 99)) << "from W/4 to W/2";
    // x 150 lies beyond the origin, on the side away from the value, so the bare track must show
    // there.
    EXPECT_TRUE(Near(bar.getPixelAt(150, 10), kTrack));

    SetValue(kLevel, 0.5f);
    Slider& vertical = Make(R"(<fader w="30" h="100" param="Level" style="kVerticalBar" inner-width="0.5"
                               bg-color="ff202830" fg-color="ff1abc9c"/>)");
    const juce::Image track = Paint(vertical);
    WriteSnapshot(track, "slider_vertical_bar_inner");
    // Half of 30 pixels is a 15-pixel track, centred with (30 - 15) / 2 = 7.5 pixels on either
    // side. Its left edge falls on 7, so it covers x 7 to 21. Row 10 is above the value 0.5, which
    // begins at y 50, so the track colour shows.
    EXPECT_EQ(Span(track, 10, kTrack), std::make_pair(7, 21)) << "a 15-pixel track at x 7";
    EXPECT_EQ(Span(track, 80, kFill), std::make_pair(7, 21));
    EXPECT_EQ(Span(track, 40, kFill), std::make_pair(-1, -1)) << "the bar grows from the bottom to 0.5";
    EXPECT_TRUE(Near(track.getPixelAt(2, 80), juce::Colours::black)) << "outside the track";

    Slider& icon = Make(R"(<fader w="30" h="100" param="Level" style="kDraggableIcon" inner-width="0.3"
                           bg-color="ff202830" fg-color="ff1abc9c"/>)");
    // 0.3 of 30 pixels is a 9-pixel bar. Centred it would start near x 10; for this style it
    // starts at 4, half of 9, and ends at 12. Row 20 lies above the value 0.5 and still carries
    // the fill colour, unlike the vertical bar's row 40.
    EXPECT_EQ(Span(Paint(icon), 20, kFill), std::make_pair(4, 12)) << "the icon's bar starts at half its width";

    // A knob without picture: a bar from the origin (here the bottom) to the value over the whole width.
    SetValue(kLevel, 0.75f);
    // With the origin at the bottom and the value 0.75, the bar covers y 10 to 39 of the 40
    // pixels. The corner probe (19, 39) proves the full width. The probe at y 5 expects black, so
    // this drawing lays no bg-color above the bar.
    Slider& knob = Make(R"(<knob w="20" h="40" param="Level" origin="1" bg-color="ff202830" fg-color="ff1abc9c"/>)");
    const juce::Image valueBar = Paint(knob);
    EXPECT_TRUE(Near(valueBar.getPixelAt(10, 15), kFill));
    EXPECT_TRUE(Near(valueBar.getPixelAt(19, 39), kFill));
    EXPECT_TRUE(Near(valueBar.getPixelAt(10, 5), juce::Colours::black));
}

TEST_F(SliderTest, FaderCursorShiftCroppingAndGhost)
{
    mPictures->WriteFaderCap("cap.png", 24, 12);
    // Counts whatever isn't nearly black as cap, so the checks hold for any cap picture that isn't
    // black at the probed points.
    const auto onCap = [](const juce::Image& image, int x, int y) {
        return !Near(image.getPixelAt(x, y), juce::Colours::black, 8);
    };
    SetValue(kLevel, 0.5f);
    Slider& fader = Make(R"(<fader w="24" h="100" param="Level" style="kVerticalFader" image="cap.png"
                            show-ghost="1" bg-color="ffffffff"/>)");
    juce::Image image = Paint(fader);
    // The cap's top travels over 100 - 12 = 88 pixels. At 0.5 it sits at y 44 and the cap covers y
    // 44 to 55, so 46 is on it and 30 is above it.
    EXPECT_TRUE(onCap(image, 12, 46)) << "the 12-pixel cap at y = 44";
    EXPECT_FALSE(onCap(image, 12, 30));
    // The previewed value 0.9 puts the ghost's top at 0.1 x 88 = 8.8, so it covers about y 8 to 19
    // and the probe at y 12 meets it.
    mBuilder.Preview(kLevel, 0.9f);
    image = Paint(fader);
    WriteSnapshot(image, "slider_fader_ghost");
    EXPECT_TRUE(onCap(image, 12, 12)) << "the ghost cap at y = 8";
    mBuilder.Preview(kLevel, 0.5f);
    EXPECT_FALSE(onCap(Paint(fader), 12, 12)) << "no ghost at the value itself";

    Slider& slanted = Make(R"(<fader w="24" h="100" param="Level" style="kVerticalFader" image="cap.png"
                              shift-px="10"/>)");
    image = Paint(slanted);
    // The cap shrinks from 24 to 24 - 10 = 14 pixels. At 0.5 half of the shift has been used, so
    // it covers x 5 to 18: x 2 is free and x 8 is on the cap.
    EXPECT_FALSE(onCap(image, 2, 46)) << "the cap narrows by the shift and moves with the value";
    EXPECT_TRUE(onCap(image, 8, 46));

    SetValue(kLevel, 0.0f);
    Slider& cropped = Make(R"(<fader w="24" h="100" param="Level" style="kVerticalFader" image="cap.png"
                              cropping-min="10" cropping-max="10"/>)");
    // The first fader is painted again here after two more Make calls, so this relies on the
    // fixture keeping earlier sliders alive. At value 0 its cap covers y 88 to 99. The cropped
    // travel is 20 pixels longer, from -10 to 98, so that cap starts at y 98 and leaves y 92 free.
    EXPECT_TRUE(onCap(Paint(fader), 12, 92));
    EXPECT_FALSE(onCap(Paint(cropped), 12, 92)) << "the travel reaches 10 pixels below the bottom";
}

TEST_F(SliderTest, BarGhostAndKnobHover)
{
    SetValue(kLevel, 0.5f);
    Slider& bar = Make(R"(<fader w="20" h="100" param="Level" style="kVerticalBar" show-ghost="1"
                          bg-color="ff202830" fg-color="ff1abc9c"/>)");
    mBuilder.Preview(kLevel, 0.75f);
    const juce::Image ghost = Paint(bar);
    // The value 0.5 fills from y 50 down and the ghost 0.75 reaches up to y 25. y 30 is therefore
    // inside the ghost and y 20 past it. The ghost's exact colour isn't fixed here, just that it
    // is neither track nor fill.
    const juce::Colour marked = ghost.getPixelAt(10, 30);
    EXPECT_FALSE(Near(marked, kTrack) || Near(marked, kFill)) << "the ghost above the bar";
    EXPECT_TRUE(Near(ghost.getPixelAt(10, 20), kTrack));

    mPictures->WriteStrip("knob_8.png", 8, 20, 20);
    Slider& knob = Make(R"(<knob w="20" h="20" param="Level" image="knob_8.png" hover-color="ff000000"/>)");
    const juce::Colour plain = Paint(knob).getPixelAt(10, 10);
    // Forces the hover state without a mouse. The hover colour is opaque black, so it hides the
    // picture completely at the probed point.
    knob.mForceHover = true;
    EXPECT_TRUE(Near(Paint(knob).getPixelAt(10, 10), juce::Colours::black)) << plain.toDisplayString(true);
    // The hover must be off before the next probe, or its black would differ from the plain
    // picture and say nothing about the disabled tint.
    knob.mForceHover = false;
    knob.setEnabled(false);
    EXPECT_FALSE(Near(Paint(knob).getPixelAt(10, 10), plain)) << "the disabled tint";
}

TEST_F(SliderTest, TextStyleAndDisabledTint)
{
    SetValue(kLevel, 0.5f);
    Slider& text = Make(R"(<fader w="80" h="24" param="Level" style="kDraggableText" bg-color="ff202830"
                           text-color="ffffffff" fontsize="16" disable-color="d0555555"/>)");
    const juce::Image shown = Paint(text);
    WriteSnapshot(shown, "slider_text");
    // Counts the pixels that clearly differ from the background over the whole slider, so the
    // check doesn't depend on where the glyphs fall.
    EXPECT_GT(CountDiffering(shown, {0, 0, 80, 24}, kTrack, 40), 20) << "the value text is drawn";
    text.setEnabled(false);
    const juce::Image disabled = Paint(text);
    EXPECT_FALSE(Near(disabled.getPixelAt(2, 2), kTrack)) << "the disabled tint covers it";
}

TEST_F(SliderTest, AlphaHitTestOfTheFrame)
{
    // Left half alpha 63, right half alpha 64.
    juce::Image frame(juce::Image::ARGB, 20, 20, true);
    // The two halves straddle the threshold of the hit test: 63 must let the mouse through and 64
    // must catch it.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            frame.setPixelAt(x, y, juce::Colour::fromRGBA(200, 100, 50, x < 10 ? 63 : 64));
    // The skin names hit.png with image-nb 2, which is found as the numbered frames hit1.png and
    // hit2.png. Both frames are the same, so the result doesn't depend on the one shown.
    mPictures->WritePng("hit1.png", frame);
    mPictures->WritePng("hit2.png", frame);
    Slider& knob = Make(R"(<knob w="40" h="40" param="Level" image="hit.png" image-nb="2"/>)");
    // The 20-pixel frame fills the 40-pixel knob, so x 10 looks at frame column 5 and x 30 at
    // column 15.
    EXPECT_FALSE(knob.hitTest(10, 20)) << "alpha 63";
    EXPECT_TRUE(knob.hitTest(30, 20)) << "alpha 64";
    knob.mNoAlphaHitTest = true;
    EXPECT_TRUE(knob.hitTest(10, 20));
    Slider& bar = Make(R"(<fader w="40" h="40" param="Level" style="kVerticalBar" image="hit.png" image-nb="2"/>)");
    EXPECT_TRUE(bar.hitTest(10, 20)) << "bars take every point";
}

TEST_F(SliderTest, MidiLearnVeilsTheBarAndStopsEditing)
{
    mBuilder.Find(kLevel)->mMidiAssignable = true;
    SetValue(kLevel, 0.5f);
    Slider& bar = Make(R"(<fader w="20" h="100" param="Level" style="kVerticalBar" fader-cursor-size="20"
                          bg-color="ff202830" fg-color="ff1abc9c"/>)");
    FakeMidiLearn learn(mBuilder, mBuilder.mMidi);
    learn.SetLearnMode(true);
    const juce::Image veiled = Paint(bar);
    WriteSnapshot(veiled, "slider_bar_midi_learn");
    EXPECT_FALSE(Near(veiled.getPixelAt(10, 80), kFill)) << "the veil covers the bar";
    EXPECT_TRUE(Near(veiled.getPixelAt(10, 20), kTrack)) << "not the empty track";

    // Earlier edits are dropped so that the entries 0 and 1 checked below come from this drag.
    mBuilder.mEdits.clear();
    Drag(bar, {10, 5}, {10, 60});
    EXPECT_FLOAT_EQ(Value(kLevel), 0.5f) << "neither the press nor the drag edits";
    // An assertion that ends the test, because the next two lines index the list.
    ASSERT_GE(mBuilder.mEdits.size(), 2u);
    EXPECT_EQ(mBuilder.mEdits[0].mKind, FakeEdit::kBeginEdit);
    EXPECT_EQ(mBuilder.mEdits[1].mKind, FakeEdit::kSelectForLearn);

    learn.SetLearnMode(false);
    EXPECT_TRUE(Near(Paint(bar).getPixelAt(10, 80), kFill));
    // A drag without movement isolates the press: y 5 of 100 pixels is 1 - 5 / 100 = 0.95. The
    // fader-cursor-size of 20 doesn't enter into that position.
    Drag(bar, {10, 5}, {10, 5});
    EXPECT_NEAR(Value(kLevel), 0.95f, 1e-5) << "the press jumps again";
}

TEST_F(SliderTest, DoubleSliderEditsTheSecondWithShift)
{
    SetValue(kLevel, 0.0f);
    SetValue(kSecond, 0.0f);
    // The two bindings have the indices 0 (Level) and 1 (Second), in the order listed. Shift or
    // the right button selects index 1 for one gesture.
    constexpr const char* kXml = R"(<double_knob w="40" h="40" param="Level" follow-mouse="1">
        <multiple_params param="Level"/><multiple_params param="Second"/></double_knob>)";
    DoubleSlider& knob = Make<DoubleSlider>(kXml);
    // 25 pixels up at 250 pixels for the full range give 0.1. A drag scaled to the knob's own 40
    // pixels would give 0.625 instead.
    Drag(knob, {10, 30}, {10, 5}, Keys(juce::ModifierKeys::shiftModifier));
    EXPECT_FLOAT_EQ(Value(kLevel), 0.0f);
    EXPECT_NEAR(Value(kSecond), 0.1f, 1e-5) << "250 pixels whatever follow-mouse says";
    EXPECT_EQ(knob.GetCurrentIdx(), 0) << "the release returns to the first";
    Drag(knob, {10, 30}, {10, 5});
    EXPECT_NEAR(Value(kLevel), 0.1f, 1e-5);
    EXPECT_NEAR(Value(kSecond), 0.1f, 1e-5);

    // The right button informs the controller and edits the second parameter.
    mBuilder.mEdits.clear();
    // From 0.1 another 25 pixels lead to 0.2. The selection for MIDI learn must be the first
    // entry, ahead of the edit itself.
    Drag(knob, {10, 30}, {10, 5}, juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier));
    EXPECT_NEAR(Value(kSecond), 0.2f, 1e-5);
    ASSERT_FALSE(mBuilder.mEdits.empty());
    EXPECT_EQ(mBuilder.mEdits.front().mKind, FakeEdit::kSelectForLearn);
    EXPECT_TRUE(mBuilder.mEdits.front().mFlag);

    // A double-click sends both values again and changes neither.
    mBuilder.mEdits.clear();
    knob.mouseDoubleClick(SliderEvent(knob, {5, 5}, {5, 5}, Keys(0), 2));
    // Keeps the value writes alone and in order, so the comparison below also fixes that the first
    // binding is sent before the second.
    std::vector<std::pair<int32_t, float>> sent;
    for (const FakeEdit& edit : mBuilder.mEdits)
        if (edit.mKind == FakeEdit::kSetValue)
            sent.emplace_back(edit.mParamId, edit.mValue);
    EXPECT_EQ(sent, (std::vector<std::pair<int32_t, float>>{{kLevel, Value(kLevel)}, {kSecond, Value(kSecond)}}));
    EXPECT_NEAR(Value(kLevel), 0.1f, 1e-5);
}

TEST_F(SliderTest, DoubleSliderRefusesAnOffsetWithAContinuousParameter)
{
    const std::string refused = "The slider attribute discrete-value-offset can be used only for discrete parameters.";
    // Steps is discrete and Second is continuous. The check covers the whole binding list, since
    // the unsuitable parameter is the one that a plain press wouldn't reach.
    EXPECT_EQ(MakeError(R"(<double_fader w="20" h="80" param="Steps" style="kVerticalFader" discrete-value-offset="1">
        <multiple_params param="Steps"/><multiple_params param="Second"/></double_fader>)"),
              refused)
        << "refused when built, not in a later press";
    DoubleSlider& both = Make<DoubleSlider>(
        R"(<double_fader w="20" h="80" param="Steps" style="kVerticalFader" discrete-value-offset="1">
        <multiple_params param="Steps"/><multiple_params param="Choice"/></double_fader>)");
    // The count follows the current binding: five for Steps while idle, four for Choice from the
    // Shift press to its release.
    EXPECT_EQ(both.GetDiscreteCount(), 5.0f);
    both.mouseDown(SliderEvent(both, {5, 5}, {5, 5}, Keys(juce::ModifierKeys::shiftModifier)));
    EXPECT_EQ(both.GetDiscreteCount(), 4.0f) << "the second binding's steps";
    both.mouseUp(SliderEvent(both, {5, 5}, {5, 5}, Keys(juce::ModifierKeys::shiftModifier)));
    EXPECT_EQ(both.GetDiscreteCount(), 5.0f);
}

} // namespace
