// The MIDI-learn state of a binding: the veil's colour over the modes, the
// controller label, the selection outline, the parameter layer driving it, and
// the veil painted on a widget.
#include "BoundViewFixtures.h"
#include "ImageProbes.h"

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/MidiAssignable.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

constexpr int32_t kKnob = 5;
constexpr int32_t kPlain = 6;

// A widget with a grey face that paints, over it, the veil of its current binding.
class VeilWidget : public TestOwner, public RecordingView {
  public:
    // TestOwner is listed first among the bases and is therefore built first. RecordingView can
    // then be given this object as the owner of its bindings.
    VeilWidget(IParameterControllerGenerator* generator, std::vector<uint32_t> ids)
        : TestOwner("Knob", 60, 40), RecordingView(generator, ids, this)
    {
        mBgColour = juce::Colour(0xff808080);
    }

    // The face is painted first, so that the veil lies over it. PaintOverlay prepares the graphics
    // context and returns whether there is a veil, and the caller does the filling. front() needs
    // at least one binding, which each widget here has.
    void PaintComponent(juce::Graphics& g) override
    {
        SmartComponent::PaintComponent(g);
        MidiAssignable& state = GetBindings().front().mMidiAssignable;
        if (state.PaintOverlay(g))
            g.fillRect(getLocalBounds());
    }
};

class MidiAssignableTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The knob can be learned, mapped and automated, so it can show each kind of veil. kPlain
        // is not set up for learning and stands for a parameter that learn mode must pass over.
        FakeParameter& knob = mBuilder.AddContinuous(kKnob, "Cutoff", 0.5f);
        knob.mMidiAssignable = true;
        knob.mMappable = true;
        knob.mAutomatable = true;
        mBuilder.AddContinuous(kPlain, "Hidden").mAutomatable = false;
    }

    std::unique_ptr<VeilWidget> MakeWidget(std::vector<uint32_t> ids = {kKnob})
    {
        auto widget = std::make_unique<VeilWidget>(&mBuilder, std::move(ids));
        // A step of its own after construction: it gives each binding the assignment table and the
        // widget that becomes the parent of its label.
        widget->InitMidiAssignables(mBuilder.GetMidiAssignmentTable(), widget.get());
        return widget;
    }

    TestUIBuilder mBuilder;
    // Declared after mBuilder, because it is built from the builder and its assignment table.
    FakeMidiLearn mLearn{mBuilder, mBuilder.mMidi};
};

TEST_F(MidiAssignableTest, TheVeilColourFollowsTheModes)
{
    struct Case {
        const char* mName;
        bool mLearn = false;
        bool mMap = false;
        bool mAutomation = false;
        bool mSource = false;
        bool mTarget = false;
        bool mSelected = false;
        bool mAssigned = false;
        int32_t mParam = kKnob;
        // White with an alpha of 0 stands for no veil, and is the expected colour of a case that
        // names none.
        juce::uint32 mArgb = 0x00ffffffu;
    };
    // The rows also fix which mode wins. Learn mode covers map mode when both are on, and red
    // marks an assigned, selected or target parameter. Automation shows nothing until a source is
    // set, and then the target is red and the rest cyan.
    const std::vector<Case> cases = {
        {.mName = "no mode"},
        {.mName = "learn, not assigned", .mLearn = true, .mArgb = 0x808a2be2u},
        {.mName = "learn, assigned", .mLearn = true, .mAssigned = true, .mArgb = 0x80ff0000u},
        {.mName = "map mode", .mMap = true, .mArgb = 0xd9008b8bu},
        {.mName = "map mode, selected", .mMap = true, .mSelected = true, .mArgb = 0x80ff0000u},
        {.mName = "map mode under learn", .mLearn = true, .mMap = true, .mArgb = 0x808a2be2u},
        {.mName = "automation source", .mAutomation = true, .mSource = true, .mArgb = 0x80008b8bu},
        {.mName = "automation target", .mAutomation = true, .mSource = true, .mTarget = true, .mArgb = 0x80ff0000u},
        {.mName = "automation without a source", .mAutomation = true},
        {.mName = "learn on a parameter that is not assignable", .mLearn = true, .mParam = kPlain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // A new widget for each case starts with clean mode flags. The assignment lives in the
        // shared builder, so it has to be cleared separately at the end of the loop.
        auto widget = MakeWidget({static_cast<uint32_t>(c.mParam)});
        MidiAssignable& state = widget->GetBindings().front().mMidiAssignable;
        if (c.mAssigned) {
            mBuilder.mMidi.Assign(c.mParam, 7, 0);
            // The state reads the controller from the table here. The fake's Assign is called
            // directly and notifies nobody, so without this line the veil would stay violet.
            state.UpdateLabelText(c.mParam);
        }
        state.SetMidiLearnOn(c.mLearn);
        state.SetMapModeOn(c.mMap);
        state.SetAutomationModeOn(c.mAutomation);
        state.SetModeSourceSet(c.mSource);
        state.SetModeTargetIsThis(c.mTarget);
        state.SetLearnState(c.mSelected);
        EXPECT_EQ(state.GetOverlayColour().getARGB(), c.mArgb);
        mBuilder.mMidi.Assign(-1, 7, 0);
    }
}

TEST_F(MidiAssignableTest, NoVeilOnADisabledWidgetOrInsideADisabledPanel)
{
    juce::Component panel;
    auto widget = MakeWidget();
    panel.addAndMakeVisible(widget.get());
    MidiAssignable& state = widget->GetBindings().front().mMidiAssignable;
    state.SetMidiLearnOn(true);
    EXPECT_EQ(state.GetOverlayColour().getAlpha(), 128);
    // JUCE reports a component as disabled when one of its parents is, so the widget's own flag is
    // not touched here.
    panel.setEnabled(false);
    EXPECT_EQ(state.GetOverlayColour().getARGB(), 0x00ffffffu);
    juce::Image image(juce::Image::ARGB, 60, 40, true);
    juce::Graphics g(image);
    EXPECT_FALSE(state.PaintOverlay(g));
    // Enables the panel again, so that the next check depends on the widget's own flag alone.
    panel.setEnabled(true);
    widget->setEnabled(false);
    EXPECT_FALSE(state.PaintOverlay(g));
    // Takes the widget out of the panel before either of them is destroyed.
    panel.removeChildComponent(widget.get());
}

TEST_F(MidiAssignableTest, TheLabelSitsAtTheBottomAndShowsControllerAndChannel)
{
    auto widget = MakeWidget();
    MidiAssignable& state = widget->GetBindings().front().mMidiAssignable;
    juce::Component* label = state.GetLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getName(), "MidiCCLabel");
    EXPECT_EQ(label->getParentComponent(), widget.get());
    // The label is a strip of 15 pixels along the bottom of the widget: 40 - 15 = 25.
    EXPECT_EQ(label->getBounds(), juce::Rectangle<int>(0, 25, 60, 15));
    EXPECT_FALSE(label->isVisible());
    // Both flags start as true, so the false values below must come from the label. Clicks on it
    // pass through to the widget underneath.
    bool self = true;
    bool children = true;
    label->getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_FALSE(children);
    EXPECT_EQ(label->findColour(juce::Label::textColourId), juce::Colours::black);
    EXPECT_EQ(state.GetLabelText(), "");
    EXPECT_EQ(state.GetCC(), -1);

    mBuilder.mMidi.Assign(kKnob, 74, 0);
    state.UpdateLabelText(kKnob);
    // The text is the controller followed by the channel counted from 1. The stored channel counts
    // from 0, which is why GetChannel gives 0 for "7[1]".
    EXPECT_EQ(state.GetLabelText(), "74[1]");
    // Assigning CC 74 to -1 frees it, so that CC 7 is the knob's one remaining controller.
    mBuilder.mMidi.Assign(-1, 74, 0);
    mBuilder.mMidi.Assign(kKnob, 7, 0);
    state.UpdateLabelText(kKnob);
    EXPECT_EQ(state.GetLabelText(), "7[1]");
    EXPECT_EQ(state.GetChannel(), 0);

    // Re-bound to a parameter that cannot be learned: hidden, text kept.
    state.SetLabelVisible(true);
    widget->SetParamIdForIndex(0, kPlain);
    EXPECT_FALSE(state.IsMidiAssignable());
    EXPECT_FALSE(label->isVisible());
    EXPECT_EQ(state.GetLabelText(), "7[1]");
    EXPECT_EQ(state.GetLabel(), label) << "the label stays until the binding goes";

    // A parameter that cannot be learned gets no label at all.
    auto plain = MakeWidget({kPlain});
    EXPECT_EQ(plain->GetBindings().front().mMidiAssignable.GetLabel(), nullptr);
    plain.reset();
    widget.reset();
    // With both widgets gone, the builder must have no live controllers left: a binding gives up
    // its controller when its widget is destroyed.
    EXPECT_EQ(mBuilder.mLiveControllers, 0);
}

TEST_F(MidiAssignableTest, InitNeedsAnOwnerAndPaintingNeedsAManager)
{
    MidiAssignable state;
    // The parent is required even when an assignment table is given, and its absence is reported
    // by an exception.
    EXPECT_EQ(ThrownMessage([&] { state.Init(&mBuilder.mMidi, nullptr, nullptr); }), "Cannot have a parent null");
    TestOwner owner("Knob");
    // Unlike the parent, the table and the controller may be null. The state then accepts the
    // calls below, paints no veil and creates no label.
    state.Init(nullptr, &owner, nullptr);
    state.SetMidiLearnOn(true);
    juce::Image image(juce::Image::ARGB, 60, 40, true);
    juce::Graphics g(image);
    EXPECT_FALSE(state.PaintOverlay(g)) << "no manager";
    state.UpdateLabelText(kKnob);
    EXPECT_EQ(state.GetLabel(), nullptr) << "no controller: nothing learnable";
}

TEST_F(MidiAssignableTest, TheParameterLayerDrivesLearnMode)
{
    auto widget = MakeWidget();
    MidiAssignable& state = widget->GetBindings().front().mMidiAssignable;
    // From here the changes go through the parameter layer, and the state must follow by its
    // notifications. No setter of the state is called in this test.
    mLearn.SetLearnMode(true);
    EXPECT_TRUE(state.IsMidiLearnOn());
    EXPECT_TRUE(state.GetLabel()->isVisible());
    mLearn.Select(kKnob);
    EXPECT_TRUE(state.IsSelected());
    // The label changes without a call to UpdateLabelText, because this Assign publishes the
    // change, unlike the one on the fake table.
    mLearn.Assign(kKnob, 7, 0);
    EXPECT_EQ(state.GetLabelText(), "7[1]");
    EXPECT_EQ(state.GetOverlayColour().getARGB(), 0x80ff0000u);
    // back() on an empty list is undefined, so the test has to stop here if no preview was
    // recorded.
    ASSERT_FALSE(widget->mGhosts.empty());
    EXPECT_EQ(widget->mGhosts.back().second, -1.0f) << "a new assignment clears the preview";
    mLearn.Select(kPlain);
    EXPECT_FALSE(state.IsSelected());
    mLearn.SetLearnMode(false);
    EXPECT_FALSE(state.GetLabel()->isVisible());
    EXPECT_EQ(state.GetOverlayColour().getAlpha(), 0);

    // A click while learn mode is on selects the parameter and is not the widget's.
    mLearn.SetLearnMode(true);
    // The result tells the widget whether the click was used up: true in learn mode, where it
    // selects the parameter, and false outside it, where the widget handles the click itself.
    EXPECT_TRUE(widget->GetParameterController(kKnob).SelectForLearn(false));
    EXPECT_TRUE(state.IsSelected());
    mLearn.SetLearnMode(false);
    EXPECT_FALSE(widget->GetParameterController(kKnob).SelectForLearn(false));

    mLearn.SetMapMode(true);
    EXPECT_TRUE(state.IsMapModeOn());
    // The layer's macro mode is what the binding sees as its automation mode, and the map target
    // arrives as the mode's target.
    mLearn.SetMacroMode(true);
    EXPECT_TRUE(state.IsAutomationModeOn());
    mLearn.SetMapTarget(kKnob);
    EXPECT_TRUE(state.IsModeTargetThis());
}

TEST_F(MidiAssignableTest, TheVeilAndTheLabelArePaintedOverTheWidget)
{
    auto widget = MakeWidget();
    widget->setVisible(true);
    // Renders the widget anew on each call, so every picture shows the state at that moment.
    const auto snapshot = [&] { return widget->createComponentSnapshot(widget->getLocalBounds(), true, 1.0f); };
    const juce::Colour face(0xff808080);

    const juce::Image plain = snapshot();
    EXPECT_TRUE(Near(plain.getPixelAt(30, 10), face)) << "no veil outside the modes";

    mLearn.SetLearnMode(true);
    const juce::Image learn = snapshot();
    WriteSnapshot(learn, "midi_learn_veil");
    // The expected colour is computed the way the painting mixes it. The veil's alpha of 128 takes
    // about half of each side, so grey 128 under the violet becomes roughly (133, 85, 177).
    const juce::Colour veiled = face.overlaidWith(juce::Colour(0x808a2be2u));
    const juce::Colour centre = learn.getPixelAt(30, 10);
    EXPECT_TRUE(Near(centre, veiled, 2)) << centre.toDisplayString(true);
    // Comparing the whole area also shows that an unselected widget has no outline.
    EXPECT_EQ(CountDiffering(learn, widget->getLocalBounds(), veiled), 0) << "an empty label paints nothing";

    // Assigned: a red veil and the controller and channel in black along the bottom.
    mLearn.Assign(kKnob, 7, 0);
    const juce::Image assigned = snapshot();
    WriteSnapshot(assigned, "midi_learn_assigned");
    // The fourfold picture is written out for looking at and is not checked.
    WriteSnapshot(widget->createComponentSnapshot(widget->getLocalBounds(), true, 4.0f), "midi_learn_assigned_x4");
    const juce::Colour red = face.overlaidWith(juce::Colour(0x80ff0000u));
    EXPECT_TRUE(Near(assigned.getPixelAt(30, 10), red, 2));
    // Collects the pixels that differ from the veiled face by more than 60, which leaves the
    // caption and ignores slight rounding.
    const juce::Rectangle<int> ink = InkBounds(assigned, red, 60);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.getY(), 25) << "the label's text lies in its 15 pixels at the bottom";
    EXPECT_LE(ink.getBottom(), 40);
    EXPECT_GE(ink.getHeight(), 5);
    EXPECT_LE(ink.getHeight(), 12) << "10-pixel font";
    // Smoothing makes the edges of thin letters lighter, so the darkest pixel is searched for. The
    // veiled face has a brightness of about 0.75. A value below 0.2 means that the label lies over
    // the veil, since black under the veil would come out dark red.
    juce::Colour darkest = juce::Colours::white;
    for (int y = ink.getY(); y < ink.getBottom(); ++y)
        for (int x = ink.getX(); x < ink.getRight(); ++x)
            if (assigned.getPixelAt(x, y).getBrightness() < darkest.getBrightness())
                darkest = assigned.getPixelAt(x, y);
    EXPECT_LT(darkest.getBrightness(), 0.2f) << "black text";

    mLearn.Select(kKnob);
    const juce::Image selected = snapshot();
    WriteSnapshot(selected, "midi_learn_selected");
    // The outline is drawn under the veil: black seen through it.
    const juce::Colour edge = selected.getPixelAt(1, 12);
    EXPECT_TRUE(Near(edge, juce::Colours::black.overlaidWith(juce::Colour(0x80ff0000u)), 24))
        << edge.toDisplayString(true);
    EXPECT_TRUE(Near(selected.getPixelAt(30, 10), red, 2)) << "the inside keeps the veil alone";
}

// One switch of learn mode reaches every bound widget of a screen; each
// paints its own state: free, assigned with its caption, selected, a
// parameter that cannot be learned, and a widget inside a disabled panel.
TEST_F(MidiAssignableTest, EveryWidgetOfAScreenShowsItsOwnLearnState)
{
    constexpr int32_t kResonance = 8;
    constexpr int32_t kDrive = 9;
    constexpr int32_t kMix = 10;
    for (int32_t id : {kResonance, kDrive, kMix})
        mBuilder.AddContinuous(id, "P" + std::to_string(id)).mMidiAssignable = true;
    // Five widgets of 60 pixels, each with a gap of 10 before it, and a last gap of 10: 5 * 70 +
    // 10 = 360.
    TestOwner screen("Screen", 5 * 70 + 10, 60);
    screen.mBgColour = juce::Colour(0xffe0e0e0);
    juce::Component disabledPanel;
    disabledPanel.setEnabled(false);
    std::vector<std::unique_ptr<VeilWidget>> widgets;
    const std::vector<int32_t> ids = {kKnob, kResonance, kDrive, kPlain, kMix};
    for (size_t i = 0; i < ids.size(); ++i) {
        widgets.push_back(MakeWidget({static_cast<uint32_t>(ids[i])}));
        const juce::Rectangle<int> area(10 + static_cast<int>(i) * 70, 10, 60, 40);
        // This one sits inside the disabled panel. The panel takes the place on the screen, and
        // the widget goes to the panel's origin with the size it was built with.
        if (ids[i] == kMix) {
            disabledPanel.setBounds(area);
            screen.addAndMakeVisible(disabledPanel);
            disabledPanel.addAndMakeVisible(widgets.back().get());
            widgets.back()->setTopLeftPosition(0, 0);
        } else {
            screen.addAndMakeVisible(widgets.back().get());
            widgets.back()->setBounds(area);
        }
    }
    // Assigned before learn mode is switched on. The binding has to keep the assignment and show
    // it once the mode starts.
    mLearn.Assign(kResonance, 74, 0);
    mLearn.SetLearnMode(true);
    mLearn.Select(kDrive);

    const juce::Image sheet = screen.createComponentSnapshot(screen.getLocalBounds(), true, 2.0f);
    WriteSnapshot(sheet, "midi_learn_screen");
    const juce::Colour face(0xff808080);
    const juce::Colour violet = face.overlaidWith(juce::Colour(0x808a2be2u));
    const juce::Colour red = face.overlaidWith(juce::Colour(0x80ff0000u));
    // Turns a widget's index into a point on the picture. The centres lie at x = 40 + 70 * i, and
    // y = 20 is 10 pixels below the widget's top, clear of the label strip. Both are doubled
    // because the picture is taken at scale 2.
    const auto centre = [&](size_t i) { return sheet.getPixelAt(2 * (40 + static_cast<int>(i) * 70), 2 * 20); };
    EXPECT_TRUE(Near(centre(0), violet, 2)) << "free";
    EXPECT_TRUE(Near(centre(1), red, 2)) << "assigned";
    EXPECT_TRUE(Near(centre(2), violet, 2)) << "selected, not yet assigned";
    // The third widget starts at x = 10 + 2 * 70 = 150, so 151 lies on its left outline. It is
    // selected but not assigned, so the black is seen through violet and not red.
    EXPECT_TRUE(
        Near(sheet.getPixelAt(2 * (150 + 1), 2 * 30), juce::Colours::black.overlaidWith(juce::Colour(0x808a2be2u)), 24))
        << "the selected widget's outline";
    EXPECT_TRUE(Near(centre(3), face, 2)) << "not assignable";
    EXPECT_TRUE(Near(centre(4), face, 2)) << "inside a disabled panel";
    EXPECT_FALSE(InkBounds(sheet, red, 60).isEmpty()) << "the caption of the assigned widget";

    // Detaches each widget from its own parent, the screen or the disabled panel, before these
    // locals are destroyed.
    for (auto& widget : widgets)
        if (auto* parent = widget->getParentComponent())
            parent->removeChildComponent(widget.get());
}

} // namespace
