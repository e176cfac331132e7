// The MIDI-learn panel over the fake parameter layer and the real assignment
// model: its texts and widget states for each kind of assignment, its
// refresh and close on the two parameters it follows, the edits it sends to
// the model, its placement beside a clicked widget near each edge, its
// pass-through margin, and its picture.
#include "ImageProbes.h"
#include "LogCapture.h"
#include "UIDrivers.h"
#include "UITestKit.h"

#include "LookAndFeel/NorvaneImageManager.h"
#include "Midi/ParamMidiAssignDialog.h"
#include "widgets/Button.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;

constexpr int32_t kCutoff = 12;
constexpr int32_t kResonance = 13;

class NamedAssignments : public FakeMidiAssignments {
  public:
    // Every id other than kCutoff is called "Resonance", which is enough for the two parameters
    // used here.
    std::string GetParamName(int paramId) override { return paramId == kCutoff ? "Cutoff" : "Resonance"; }
};

class MidiAssignDialogTest : public ::testing::Test {
  protected:
    // mLearn is handed mTable and mModel, so both are declared before it. mDialog is declared last
    // and therefore destroyed first, while the model, the generator and the parent component it
    // was given still exist.
    MidiAssignDialogTest() : mGenerator(mTable), mLearn(mTable, mModel)
    {
        mTable.AddContinuous(kCutoff, "Cutoff", 0.5f);
        mTable.AddContinuous(kResonance, "Resonance", 0.2f);
        // The order of the two ids matters: the dialog takes index 0 as the assignment record and
        // index 1 as the learn mode.
        mDialog = std::make_unique<ParamMidiAssignDialog>(
            &mModel, &mGenerator, std::vector<uint32_t>{kMidiAssignmentChangedParamId, kMidiAssignParamId});
        mRoot.setBounds(0, 0, 1000, 600);
        // JUCE finds nothing inside a hidden component, so the hit test on the margin needs a
        // visible root.
        mRoot.setVisible(true);
        // addChildComponent leaves the dialog hidden, unlike addAndMakeVisible, so the tests can
        // tell when it opens.
        mRoot.addChildComponent(mDialog.get());
    }

    // Sets the parameter and refreshes the texts and widget states without opening the dialog.
    // Tests that need it visible call Open as well.
    void ShowFor(int32_t paramId)
    {
        mDialog->mParamId = paramId;
        mDialog->UpdateAssignmentText();
    }
    // A mouse click on a JUCE button, delivered at once.
    void Click(juce::Button& button)
    {
        const juce::Point<int> middle = button.getLocalBounds().getCentre();
        // juce::Button declares its mouse handlers protected while juce::Component has them
        // public, so the call goes through the base class. The button's own override still runs,
        // and press and release at its centre make a complete click.
        static_cast<juce::Component&>(button).mouseDown(MakeMouseEvent(button, middle));
        static_cast<juce::Component&>(button).mouseUp(MakeMouseEvent(button, middle));
    }
    std::string Text(juce::Label& label) { return label.getText().toStdString(); }

    FakeParameterTable mTable;
    FakeControllerGenerator mGenerator;
    NamedAssignments mModel;
    FakeMidiLearn mLearn;
    juce::Component mRoot;
    DeclarativeUI::SmartComponent mRootOwner{"other"};
    std::unique_ptr<ParamMidiAssignDialog> mDialog;
};

TEST_F(MidiAssignDialogTest, BuildsItsFixedWidgets)
{
    EXPECT_EQ(mDialog->getName(), "Midi_Assignment_Dialog");
    EXPECT_EQ(mDialog->getWidth(), 310);
    EXPECT_EQ(mDialog->getHeight(), 120);
    EXPECT_EQ(Text(mDialog->GetTitleLabel()), "MIDI Control Setup");
    EXPECT_EQ(mDialog->GetQuitButton().getName(), "MidiAssignDialog_Quit");
    EXPECT_EQ(mDialog->GetQuitButton().getBounds(), juce::Rectangle<int>(279, 11, 18, 18));
    EXPECT_EQ(mDialog->GetMinSlider().getBounds(), juce::Rectangle<int>(223, 58, 45, 50));
    // Starts at 256, before the min slider ends at 223 + 45 = 268, so the two boxes overlap by 12
    // pixels.
    EXPECT_EQ(mDialog->GetMaxSlider().getBounds(), juce::Rectangle<int>(256, 58, 45, 50));
    // The visible box leaves a margin of 10 pixels on each side of the 310 by 120 dialog. The
    // margin takes the pointer towards the widget and lets clicks through.
    EXPECT_EQ(mDialog->GetInnerArea().getBounds(), juce::Rectangle<int>(10, 10, 290, 100));
    EXPECT_EQ(mDialog->GetMinSlider().getSliderStyle(), juce::Slider::LinearVertical);
    EXPECT_FALSE(mDialog->GetRelativeToggle().isEnabled());
    EXPECT_TRUE(mDialog->isAlwaysOnTop());
    EXPECT_FALSE(mDialog->isVisible());
    // Bound to the record first, then to the learn mode.
    ASSERT_EQ(mDialog->GetBindings().size(), 2u);
    EXPECT_EQ(mDialog->GetParamIdFromIdx(0), kMidiAssignmentChangedParamId);
    EXPECT_EQ(mDialog->GetParamIdFromIdx(1), kMidiAssignParamId);
}

TEST_F(MidiAssignDialogTest, ShowsEachKindOfAssignment)
{
    struct Case {
        int controller;
        int channel;
        const char* text;
    };
    // Channels are stored from 0 and shown from 1, so 15 reads "Ch 16". Controllers 128 and 129
    // have names of their own and show no channel.
    for (const Case& c : {Case{7, 0, "CC# 7, Ch 1"}, Case{74, 15, "CC# 74, Ch 16"}, Case{128, 2, "Aftertouch"},
                          Case{129, 0, "Pitch-bend"}}) {
        SCOPED_TRACE(c.text);
        // A controller of -1 removes the parameter's assignment. Without this the previous case
        // would remain next to the new one, since a parameter can hold several controllers.
        mModel.SetMIDICCAssigned(kCutoff, -1, -1);
        ASSERT_TRUE(mModel.SetMIDICCAssigned(kCutoff, c.controller, c.channel));
        ShowFor(kCutoff);
        EXPECT_EQ(Text(mDialog->GetParamNameLabel()), "Cutoff");
        EXPECT_EQ(Text(mDialog->GetStatusLabel()), "ASSIGNED TO:");
        EXPECT_EQ(Text(mDialog->GetControllerLabel()), c.text);
        EXPECT_TRUE(mDialog->GetUnassignButton().isEnabled());
        EXPECT_TRUE(mDialog->GetMinSlider().isEnabled());
        EXPECT_TRUE(mDialog->GetRelativeToggle().isEnabled());
        // This grey marks the unassigned state, so an assigned parameter may have any other text
        // colour.
        EXPECT_NE(mDialog->GetStatusLabel().findColour(juce::Label::textColourId), juce::Colour(0xFF808080u));
    }
}

TEST_F(MidiAssignDialogTest, UnassignedParameterIsGreyAndLocked)
{
    ShowFor(kResonance);
    EXPECT_EQ(Text(mDialog->GetStatusLabel()), "UNASSIGNED");
    EXPECT_EQ(Text(mDialog->GetControllerLabel()), "");
    for (juce::Label* label : {&mDialog->GetStatusLabel(), &mDialog->GetMinLabel(), &mDialog->GetMaxLabel()})
        EXPECT_EQ(label->findColour(juce::Label::textColourId), juce::Colour(0xFF808080u));
    EXPECT_FALSE(mDialog->GetUnassignButton().isEnabled());
    EXPECT_FALSE(mDialog->GetMinSlider().isEnabled());
    EXPECT_FALSE(mDialog->GetMaxSlider().isEnabled());
    // With no assignment to read from, the sliders show the full range and the toggle shows on,
    // all of them locked.
    EXPECT_DOUBLE_EQ(mDialog->GetMinSlider().getValue(), 0.0);
    EXPECT_DOUBLE_EQ(mDialog->GetMaxSlider().getValue(), 1.0);
    EXPECT_TRUE(mDialog->GetRelativeToggle().getToggleState());
    EXPECT_FALSE(mDialog->GetRelativeToggle().isEnabled());
}

TEST_F(MidiAssignDialogTest, SlidersFollowTheRangeAndWriteIt)
{
    ASSERT_TRUE(mModel.SetMIDICCAssigned(kCutoff, 7, 0));
    mModel.SetMIDICCRange(64.0f / 127.0f, 1.0f, 7, 0);
    ShowFor(kCutoff);
    // The model keeps the range in whole steps of 0 to 127, so 64 / 127 comes back as 0.5039.
    EXPECT_NEAR(mDialog->GetMinSlider().getValue(), 0.5039, 1e-4);
    EXPECT_NEAR(mDialog->GetMaxSlider().getValue(), 1.0, 1e-6);

    // The synchronous notification runs the slider's listener before setValue returns, so the
    // model can be read on the next line. 0.25 * 127 = 31.75 is stored as 32.
    mDialog->GetMaxSlider().setValue(0.25, juce::sendNotificationSync);
    const MidiCCAssignment& stored = mModel.GetCurrentMIDIConfig().assignments[7];
    EXPECT_EQ(stored.max, 32);
    EXPECT_EQ(stored.min, 64); // MIN above MAX is kept as given
    EXPECT_EQ(mDialog->GetValueBubble().getParentComponent(), mDialog.get());

    // The assignment starts out not relative, so one click on the toggle must store 1.
    Click(mDialog->GetRelativeToggle());
    EXPECT_EQ(mModel.GetCurrentMIDIConfig().assignments[7].relative, 1);
}

TEST_F(MidiAssignDialogTest, SliderDoesNothingBeforeAParameterIsShown)
{
    // The controller is assigned, but ShowFor is not called, so the dialog has no parameter to
    // write for. Moving the slider must leave this assignment alone and show no value bubble.
    ASSERT_TRUE(mModel.SetMIDICCAssigned(kCutoff, 7, 0));
    const uint8_t before = mModel.GetCurrentMIDIConfig().assignments[7].max;
    mDialog->GetMaxSlider().setValue(0.1, juce::sendNotificationSync);
    EXPECT_EQ(mModel.GetCurrentMIDIConfig().assignments[7].max, before);
    EXPECT_FALSE(mDialog->GetValueBubble().isVisible());
}

TEST_F(MidiAssignDialogTest, UnassignRemovesAndShowsTheNextAssignment)
{
    // The two assignments differ in both controller and channel, so the text tells which one is
    // left. The first click takes away CC 7 and the dialog moves on to CC 10, channel index 1,
    // shown as "Ch 2".
    ASSERT_TRUE(mModel.SetMIDICCAssigned(kCutoff, 7, 0));
    ASSERT_TRUE(mModel.SetMIDICCAssigned(kCutoff, 10, 1));
    ShowFor(kCutoff);
    Click(mDialog->GetUnassignButton());
    EXPECT_EQ(Text(mDialog->GetControllerLabel()), "CC# 10, Ch 2");
    Click(mDialog->GetUnassignButton());
    EXPECT_EQ(Text(mDialog->GetStatusLabel()), "UNASSIGNED");
    // Starting from 0 shows that the call itself writes -1, its answer for a parameter without a
    // controller.
    int controller = 0, channel = 0;
    mModel.GetMIDICCAssigned(kCutoff, controller, channel);
    EXPECT_EQ(controller, -1);
}

TEST_F(MidiAssignDialogTest, RefreshesOnItsRecordAndClosesWhenLearnEnds)
{
    ShowFor(kCutoff);
    // Changes the model without telling the dialog, so its text is out of date until a record it
    // accepts arrives.
    mModel.SetMIDICCAssigned(kCutoff, 7, 0);
    mLearn.PublishRecord(kResonance);
    EXPECT_EQ(Text(mDialog->GetStatusLabel()), "UNASSIGNED") << "another parameter's record";
    // A record of -1 names no parameter and refreshes whichever one is shown. One with an id
    // refreshes the dialog when the id is its own.
    mLearn.PublishRecord(-1);
    EXPECT_EQ(Text(mDialog->GetControllerLabel()), "CC# 7, Ch 1");
    mModel.SetMIDICCAssigned(kCutoff, -1, -1);
    mLearn.PublishRecord(kCutoff);
    EXPECT_EQ(Text(mDialog->GetStatusLabel()), "UNASSIGNED");

    mLearn.SetLearnMode(true);
    EXPECT_FALSE(mDialog->isVisible()) << "learn on opens nothing by itself";
    // Opening is a separate call. Learn mode only closes the dialog, when it is switched off.
    mDialog->Open(std::string());
    EXPECT_TRUE(mDialog->isVisible());
    mLearn.SetLearnMode(false);
    EXPECT_FALSE(mDialog->isVisible());
}

TEST_F(MidiAssignDialogTest, QuitButtonCloses)
{
    mDialog->Open(std::string());
    Button& quit = mDialog->GetQuitButton();
    // Both calls carry the same mouse event and differ in the sender, so the dialog has to compare
    // the sender with its quit button.
    mDialog->onSmartComponentClicked(&mRootOwner,
                                     MakeMouseEvent(quit, {9, 9}));
    EXPECT_TRUE(mDialog->isVisible()) << "another component's click";
    mDialog->onSmartComponentClicked(&quit, MakeMouseEvent(quit, {9, 9}));
    EXPECT_FALSE(mDialog->isVisible());
}

TEST_F(MidiAssignDialogTest, PlacesItselfBesideTheClickedWidget)
{
    struct Case {
        juce::Rectangle<int> widget;
        juce::Point<int> expected;
        bool left;
        bool above;
    };
    // Each corner of a 1000 x 600 root, and the middle.
    for (const Case& c : {Case{{400, 200, 40, 40}, {70, 60}, true, true},
                          Case{{50, 50, 40, 40}, {110, 110}, false, false},
                          Case{{900, 40, 40, 40}, {570, 100}, true, false},
                          Case{{40, 520, 40, 40}, {100, 380}, false, true},
                          Case{{940, 540, 40, 40}, {610, 400}, true, true}}) {
        SCOPED_TRACE(c.widget.toString().toStdString());
        // The widget is destroyed at the end of each turn, and JUCE then removes it from mRoot, so
        // the cases do not pile up.
        juce::Component widget;
        widget.setBounds(c.widget);
        mRoot.addAndMakeVisible(widget);
        mDialog->PlaceNextToComponent(&widget);
        EXPECT_EQ(mDialog->getPosition(), c.expected);
        EXPECT_EQ(mDialog->getWidth(), 310);
        EXPECT_EQ(mDialog->IsPlacedLeft(), c.left);
        EXPECT_EQ(mDialog->IsPlacedAbove(), c.above);
    }
}

TEST_F(MidiAssignDialogTest, NoRoomPutsItAtTheEdgeAndLogs)
{
    // No side has room in 400 by 200: left would start at 150 - 330 = -180, right would end at 210
    // + 310 = 520, above would start at 80 - 140 = -60, and below would end at 140 + 120 = 260.
    // The dialog falls back to the corner.
    mRoot.setSize(400, 200);
    juce::Component widget;
    widget.setBounds(150, 80, 40, 40);
    mRoot.addAndMakeVisible(widget);
    // Has to exist before the placement call, or the message would be written before anything
    // collects it.
    LogCapture log;
    mDialog->PlaceNextToComponent(&widget);
    EXPECT_EQ(mDialog->getPosition(), juce::Point<int>(0, 0));
    EXPECT_TRUE(mDialog->IsPlacedLeft());
    EXPECT_TRUE(mDialog->IsPlacedAbove());
    EXPECT_TRUE(log.Contains("PlaceNextToComponent"));
}

TEST_F(MidiAssignDialogTest, MarginLetsClicksThroughAndTheBoxKeepsThem)
{
    juce::Component below;
    below.setBounds(mRoot.getLocalBounds());
    mRoot.addAndMakeVisible(below);
    mDialog->setTopLeftPosition(0, 0);
    mDialog->Open(std::string());
    // Raises the dialog over the component just added, without asking for the keyboard focus.
    mDialog->toFront(false);
    // x = 305 lies in the margin, past the box that ends at 300, so the component underneath gets
    // the click. (150, 100) is inside the box, which keeps it.
    EXPECT_EQ(mRoot.getComponentAt(305, 60), &below);
    EXPECT_EQ(mRoot.getComponentAt(150, 100), &mDialog->GetInnerArea());
}

TEST_F(MidiAssignDialogTest, SnapshotOfTheOpenBox)
{
    ASSERT_TRUE(mModel.SetMIDICCAssigned(kCutoff, 7, 0));
    ShowFor(kCutoff);
    juce::Component widget;
    widget.setBounds(400, 200, 40, 40);
    mRoot.addAndMakeVisible(widget);
    // At this place the dialog ends up left of and above the widget, so its pointer is drawn in
    // the bottom-right corner of the margin.
    mDialog->PlaceNextToComponent(&widget);
    mDialog->Open(std::string());
    const juce::Image picture = mDialog->createComponentSnapshot(mDialog->getLocalBounds(), true, 1.0f);
    WriteSnapshot(picture, "midi_assign_dialog");
    // The pointer at the bottom-right corner, the margin elsewhere transparent.
    EXPECT_GT(picture.getPixelAt(305, 112).getAlpha(), 0);
    EXPECT_EQ(picture.getPixelAt(2, 2).getAlpha(), 0);
    EXPECT_EQ(picture.getPixelAt(305, 5).getAlpha(), 0);
    // The title band, the black rule below it and the body.
    EXPECT_TRUE(Near(picture.getPixelAt(150, 29), juce::Colours::black, 8));
    EXPECT_GT(picture.getPixelAt(20, 70).getAlpha(), 200);
    // The reference pixel at x = 105 is plain background just left of the text area. More than 20
    // pixels unlike it mean that the text was drawn there.
    EXPECT_GT(CountDiffering(picture, {110, 55, 114, 20}, picture.getPixelAt(105, 65)), 20) << "controller text";
}

} // namespace
