// The OpenGL knob and the blurable container off the OpenGL pass: the knob's
// bands, its element, its editing as a slider and what it publishes to the
// render pass; both widgets painted in software; the blur's switching of
// clicks and children without a context. The OpenGL drawing itself is
// checked in the gl tests.
#include "ImageProbes.h"
#include "MessageLoop.h"
#include "SliderFixtures.h"

#include "widgets/BlurableComponent.h"
#include "widgets/OpenGLSlider.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using Norvane::KnobBand;
using Norvane::OpenGLSlider;

// The angles are in radians. The range spans 7.3303829 - 2.0943952 = 5.2359877, and its middle,
// where a bipolar arc begins, is 4.712389, the mean of the two ends.
constexpr float kStart = 2.0943952f;
constexpr float kEnd = 7.3303829f;
constexpr float kPointer = 0.12566371f;

// Adds one factory to the slider fixture, so that the drags and parameter values used for ordinary
// sliders also drive the OpenGL knob.
class OpenGLKnob : public SliderTest {
  protected:
    // Takes a knob through the loading steps one by one: create, put into the ground, read the
    // attributes, register as a child element, finish loading. The parsed XML is kept in mXmls
    // because the node points into it and must outlive this call.
    OpenGLSlider& MakeKnob(const std::string& xml)
    {
        mXmls.push_back(std::make_unique<XmlFromString>(xml));
        UI::XmlNode* node = mXmls.back()->Root();
        OpenGLSlider* made = OpenGLSlider::Create(node, "K", mBuilder);
        mGround->addAndMakeVisible(made);
        UI::SmartComponent::GetSmartComponentAttribute(node, made, mBuilder.GetContext());
        mGround->AddChildComponent(made);
        made->UpdateAfterChildrenLoading();
        return *made;
    }
};

TEST(OpenGLKnobBands, EdgesOfTheRange)
{
    // One value of the knob with the bands expected for it. A mPointerTo of 0 means that the
    // pointer is not checked in that case, which cannot clash with a real angle because the range
    // starts at about 2.09.
    struct Case {
        float mValue;
        bool mBipolar;
        size_t mCount;
        float mArcFrom, mArcTo;
        float mPointerFrom, mPointerTo;
    };
    // The pointer stays inside the range: at 0 its whole width lies after the start, at 1 before
    // the end, and in the middle half on either side. For bipolar values the lower angle comes
    // first, so 0.25 gives an arc from about 3.403 to 4.712 and 0.75 one from 4.712 to about
    // 6.021.
    const Case cases[] = {
        // At 0 the value arc is empty; the pointer starts at the range's start.
        {0.0f, false, 7, kStart, kStart, kStart, kStart + kPointer},
        {1.0f, false, 7, kStart, kEnd, kEnd - kPointer, kEnd},
        // Bipolar: from the top of the range, no arc in the middle, the centre disc drawn.
        {0.5f, true, 8, 4.712389f, 4.712389f, 4.712389f - kPointer * 0.5f, 4.712389f + kPointer * 0.5f},
        {0.25f, true, 8, kStart + 0.25f * 5.2359877f, 4.712389f, 0.0f, 0.0f},
        {0.75f, true, 8, 4.712389f, kStart + 0.75f * 5.2359877f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << c.mValue << (c.mBipolar ? " bipolar" : ""));
        const std::vector<KnobBand> bands =
            OpenGLSlider::MakeBands(c.mValue, c.mBipolar, juce::Colour(0xFFFF0000), juce::Colour(), 128.0f);
        ASSERT_EQ(bands.size(), c.mCount);
        // Bands 4 and 5 both follow the value and must cover the same angles.
        for (size_t arc : {size_t{4}, size_t{5}}) {
            EXPECT_NEAR(bands[arc].mFrom, c.mArcFrom, 1e-5f);
            EXPECT_NEAR(bands[arc].mTo, c.mArcTo, 1e-5f);
        }
        // The pointer is looked up as the last band, because its index is 6 without the centre
        // disc and 7 with it.
        if (c.mPointerTo != 0.0f) {
            EXPECT_NEAR(bands.back().mFrom, c.mPointerFrom, 1e-5f);
            EXPECT_NEAR(bands.back().mTo, c.mPointerTo, 1e-5f);
        }
        // The extra bipolar band sits at index 6, just before the pointer, and is centred across
        // the width: 128 / 2 = 64.
        if (c.mBipolar) {
            EXPECT_FLOAT_EQ(bands[6].mCentre.x, 64.0f);
            EXPECT_FLOAT_EQ(bands[6].mCentre.y, 5.0f);
        }
    }
    // Lengths follow the width; the ring and the dead zone in their greys.
    const std::vector<KnobBand> bands = OpenGLSlider::MakeBands(0.3f, false, {}, {}, 256.0f);
    EXPECT_FLOAT_EQ(bands[0].mRadius1, 50.0f);
    EXPECT_FLOAT_EQ(bands[0].mRadius2, 94.0f);
    EXPECT_EQ(bands[0].mColour1, juce::Colour(0xFF252525));
    EXPECT_EQ(bands[1].mColour1, juce::Colour(0xFF373737));
    EXPECT_FLOAT_EQ(bands[2].mCentre.y, 235.0f);
    // The default disc colour is transparent: discs, arc and pointer do not show.
    EXPECT_EQ(bands[5].mColour1.getAlpha(), 0);
    EXPECT_EQ(bands.back().mColour1.getAlpha(), 0);
}

TEST(OpenGLKnobBands, TheLearnVeilMixesEveryColour)
{
    // The veil's alpha is the share of the mix. The target has to be the opaque colour, since
    // interpolating towards a half-transparent one would lower the alpha of the result too.
    const juce::Colour veil = juce::Colour(0xff8a2be2).withAlpha(0.5f);
    const std::vector<KnobBand> bands = OpenGLSlider::MakeBands(0.5f, false, juce::Colour(0xFF00FF00), veil, 100.0f);
    const juce::Colour solid = veil.withAlpha(1.0f);
    EXPECT_EQ(bands[0].mColour1, juce::Colour(0xFF252525).interpolatedWith(solid, 0.5f));
    EXPECT_EQ(bands[1].mColour1, juce::Colour(0xFF373737).interpolatedWith(solid, 0.5f));
    const juce::Colour accent = juce::Colour(0xFF00FF00).interpolatedWith(solid, 0.5f);
    EXPECT_EQ(bands[5].mColour1, accent);
    // The second colour of the arc is expected to be 70% of the way from the accent to the ring's
    // grey, with the veil already mixed into both.
    EXPECT_EQ(bands[4].mColour2, accent.interpolatedWith(bands[0].mColour1, 0.7f));
}

TEST_F(OpenGLKnob, ElementAttributesAndStyle)
{
    // A constant for the bipolar expression further down: "BIP * 2" gives 2, which counts as true
    // although it is not 1.
    mBuilder.GetContext().mNumericConstants["BIP"] = 1.0;
    // Neither disc_color nor bipolar is given here, so this knob shows the defaults.
    const OpenGLSlider& plain = MakeKnob(R"(<opengl_knob x="0" y="0" w="64" h="64" param="Level"/>)");
    EXPECT_EQ(plain.mDiscColour, juce::Colour(0x00000000));
    EXPECT_FALSE(plain.mBipolar);
    EXPECT_TRUE(plain.IsOpenGLRendered());
    EXPECT_EQ(plain.GetStyle(), kRotaryKnob);

    const OpenGLSlider& set =
        MakeKnob(R"(<opengl_knob x="0" y="0" w="64" h="64" param="Level" disc_color="ff3498db" bipolar="BIP * 2"/>)");
    EXPECT_EQ(set.mDiscColour, juce::Colour(0xff3498db));
    EXPECT_TRUE(set.mBipolar);

    XmlFromString style(R"(<predefined-style title="glk" disc_color="ffe67e22" bipolar="0.4"/>)");
    // The style is registered before the knob that names it by its title is made. Its 0.4 would
    // become false if it were cut down to a whole number.
    mBuilder.AddPredefinedStyle(style.Root());
    const OpenGLSlider& styled =
        MakeKnob(R"(<opengl_knob x="0" y="0" w="64" h="64" param="Level" predefined-style="glk"/>)");
    EXPECT_EQ(styled.mDiscColour, juce::Colour(0xffe67e22));
    EXPECT_TRUE(styled.mBipolar) << "an expression is true when not 0";

    // The K in the message is the name that MakeKnob gives to each knob.
    EXPECT_EQ(ThrownMessage([&] { MakeKnob(R"(<opengl_knob x="0" y="0" w="64" h="64"/>)"); }),
              "No parameter passed to component: K");
}

TEST_F(OpenGLKnob, EditsAsAKnobAndPublishesWhatItDraws)
{
    // The published value is the parameter's own, not the mirrored view position. The reversal
    // travels beside it as a flag, so 0.6 is published as 0.6.
    OpenGLSlider& knob = MakeKnob(R"(<opengl_knob x="0" y="0" w="64" h="64" param="Level" style-reverse="1"/>)");
    EXPECT_FLOAT_EQ(knob.GetRenderState().mValue, 0.0f);
    EXPECT_TRUE(knob.GetRenderState().mReverse);
    // A drag upwards raises the view position, so lowers the reversed parameter.
    SetValue(kLevel, 0.6f);
    EXPECT_FLOAT_EQ(knob.GetRenderState().mValue, 0.6f);
    // The mouse goes up 25 pixels and the parameter falls from 0.6 to 0.5, which is 0.004 per
    // pixel, or 250 pixels for the whole range.
    Drag(knob, {32, 32}, {32, 7});
    EXPECT_NEAR(Value(kLevel), 0.5f, 1e-4f);
    EXPECT_NEAR(knob.GetRenderState().mValue, 0.5f, 1e-4f);
}

TEST_F(OpenGLKnob, TheLearnStateReachesTheRenderPassThroughPainting)
{
    // Set before the knob is made. The assertion on IsMidiAssignable below confirms that the
    // knob's binding took it over.
    mBuilder.Find(kLevel)->mMidiAssignable = true;
    juce::Component window;
    window.setSize(400, 300);
    // The window only borrows mGround: adding a child by pointer does not hand over its ownership,
    // which stays with the fixture.
    window.addAndMakeVisible(mGround.get());
    window.addToDesktop(0);
    window.setVisible(true);
    OpenGLSlider& knob = MakeKnob(R"(<opengl_knob x="10" y="10" w="64" h="64" param="Level"/>)");
    MidiAssignable& state = knob.GetBindings().front().mMidiAssignable;
    ASSERT_TRUE(state.IsMidiAssignable());
    state.SetMidiLearnOn(true);
    state.SetLearnState(true);
    // Nothing reaches the render pass until the knob is painted.
    EXPECT_EQ(knob.GetRenderState().mOverlay.getAlpha(), 0);
    EXPECT_FALSE(knob.GetRenderState().mLearnSelection);
    // The snapshot is taken for its side effect as well as its pixels: painting is the moment when
    // the overlay colour and the selection are copied into the render state.
    const juce::Image painted = knob.createComponentSnapshot(knob.getLocalBounds());
    EXPECT_EQ(knob.GetRenderState().mOverlay, state.GetOverlayColour());
    EXPECT_TRUE(knob.GetRenderState().mLearnSelection);
    // Software painting draws nothing, veil included.
    EXPECT_EQ(CountDiffering(painted, painted.getBounds(), juce::Colours::transparentBlack, 0), 0);

    state.SetMidiLearnOn(false);
    // The image is thrown away; the painting alone publishes that learning is off. The learn state
    // was never reset, so switching the mode off must be enough to clear the selection.
    knob.createComponentSnapshot(knob.getLocalBounds());
    EXPECT_EQ(knob.GetRenderState().mOverlay.getAlpha(), 0);
    EXPECT_FALSE(knob.GetRenderState().mLearnSelection);
    // The ground belongs to the fixture and lives longer than the local window, so it is detached
    // before the window is destroyed.
    window.removeChildComponent(mGround.get());
}

// ---------------------------------------------------------------- blurable container

class SoftwareBlur : public ::testing::Test {
  protected:
    // Builds an 80 x 40 page that its children cover completely: "left" on the left half, "right"
    // and "hidden" on the same right half. While the children paint, none of the page's own blue
    // can show.
    void SetUp() override
    {
        mPage = std::make_unique<BlurableComponent>("page");
        mPage->setBounds(0, 0, 80, 40);
        mPage->mBgColour = juce::Colour(0xff2e86c1);
        for (const char* name : {"left", "right", "hidden"}) {
            auto* child = new UI::SmartComponent(name);
            child->mBgColour = juce::Colour(0xffb9770e);
            child->setBounds(name[0] == 'l' ? 0 : 40, 0, 40, 40);
            mPage->addAndMakeVisible(child);
            mPage->AddChildComponent(child);
        }
        // It was added as visible like the others, so it is hidden afterwards; the blur must later
        // leave it hidden.
        mPage->GetChildComponent("hidden", false, 0)->setVisible(false);
    }
    // Returns the two JUCE flags as a pair: whether the component itself takes clicks, then
    // whether its children may.
    static std::pair<bool, bool> Clicks(const juce::Component& component)
    {
        bool self = false;
        bool children = false;
        component.getInterceptsMouseClicks(self, children);
        return {self, children};
    }

    std::unique_ptr<BlurableComponent> mPage;
};

TEST_F(SoftwareBlur, SwitchesClicksAndLeavesTheContentPainted)
{
    const juce::Image before = mPage->createComponentSnapshot(mPage->getLocalBounds());
    // Remembered rather than assumed, so that the test asks for the earlier state back, whatever
    // it was.
    const std::pair<bool, bool> initial = Clicks(*mPage);
    mPage->SetBlur(1, 12.0f);
    EXPECT_EQ(Clicks(*mPage), std::make_pair(false, false));
    EXPECT_FALSE(mPage->IsSnapshotNeeded()) << "no snapshot without an OpenGL context";
    EXPECT_EQ(mPage->GetBlurMode(), 1);
    EXPECT_FLOAT_EQ(mPage->GetBlurAmount(), 12.0f);
    // The same mode again with another amount must update the amount.
    mPage->SetBlur(1, 20.0f);
    EXPECT_FLOAT_EQ(mPage->GetBlurAmount(), 20.0f);
    // Gives anything posted to the message loop by the blur the time to run before the children
    // are looked at.
    RunDispatchLoopFor(20);
    EXPECT_TRUE(mPage->GetChildComponent("left", false, 0)->isVisible());
    const juce::Image during = mPage->createComponentSnapshot(mPage->getLocalBounds());
    // With "left" and "right" filling the page, each pixel must have the child colour, within a
    // tolerance of 3.
    EXPECT_EQ(CountDiffering(during, during.getBounds(), juce::Colour(0xffb9770e), 3), 0)
        << "the children paint unblurred";
    EXPECT_EQ(during.getPixelAt(60, 20), before.getPixelAt(60, 20));

    // The 5 passed along with mode 0 must be ignored; the amount checked below is still the 20 of
    // the last blur.
    mPage->SetBlur(0, 5.0f);
    EXPECT_EQ(Clicks(*mPage), initial);
    EXPECT_FALSE(mPage->GetChildComponent("hidden", false, 0)->isVisible()) << "hidden before the blur, hidden after";
    EXPECT_FLOAT_EQ(mPage->GetBlurAmount(), 20.0f) << "switching off keeps the amount";
}

TEST_F(SoftwareBlur, ClicksTakenAwayOnlyByTheBlurComeBack)
{
    // A page that takes no clicks keeps that through an unmatched switch-off and a blur.
    mPage->setInterceptsMouseClicks(false, true);
    mPage->SetBlur(0, 0.0f);
    EXPECT_EQ(Clicks(*mPage), std::make_pair(false, true));
    mPage->SetBlur(2, 3.0f);
    // A second blur on top of the first must not store the click flags again. It would store
    // (false, false), and switching off would then bring back the wrong pair.
    mPage->SetBlur(2, 4.0f);
    EXPECT_EQ(Clicks(*mPage), std::make_pair(false, false));
    mPage->SetBlur(0, 0.0f);
    EXPECT_EQ(Clicks(*mPage), std::make_pair(false, true));

    // An unknown mode changes nothing.
    mPage->SetBlur(7, 1.0f);
    EXPECT_EQ(mPage->GetBlurMode(), 0);
    EXPECT_EQ(Clicks(*mPage), std::make_pair(false, true));
}

TEST_F(SoftwareBlur, HiddenChildrenCountForOpenGLContent)
{
    EXPECT_FALSE(mPage->NeedsOpenGLRendering()) << "plain children only";
    auto* knobHolder = new UI::SmartComponent("holder");
    auto* glChild = new BlurableComponent("inner");
    knobHolder->addAndMakeVisible(glChild);
    knobHolder->AddChildComponent(glChild);
    // The two calls differ by more than a letter's case: JUCE's addChildComponent adds the holder
    // without showing it, while AddChildComponent registers it in the element tree.
    mPage->addChildComponent(knobHolder);
    mPage->AddChildComponent(knobHolder);
    EXPECT_FALSE(knobHolder->isVisible());
    EXPECT_TRUE(mPage->NeedsOpenGLRendering()) << "a hidden child with OpenGL content counts";
    // A blurable component without children needs OpenGL itself, which is why "inner" is enough to
    // make the page need it.
    EXPECT_TRUE(BlurableComponent("empty").NeedsOpenGLRendering());
}

} // namespace
