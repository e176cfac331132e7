/*
 * Shows and edits the MIDI assignment of one parameter in a callout box placed beside the clicked
 * widget. UpdateAssignmentText reads the controller and channel from the manager into mController
 * and mChannel and fills the widgets silently, while the button and slider callbacks send user
 * edits back with that cached pair. UpdateViewFromModel repeats the read when the assignment
 * record concerns this parameter, and closes the box when learn mode ends. mParamId has to be set
 * before the first UpdateAssignmentText. PlaceNextToComponent stores two side flags, which
 * MakeOutline and PaintComponent turn into the pointed corner.
 */
#include "Midi/ParamMidiAssignDialog.h"

#include "Midi/IMidiAssignmentManager.h"
#include "Midi/MidiAssignmentTypes.h"
#include "widgets/Button.h"

#include "CLog.h"

#include <cstring>

namespace Norvane::JuceNorvaneLib {

namespace {

constexpr uint32_t kGrey = 0xFF808080u;

std::unique_ptr<juce::Label> MakeLabel(const char* text)
{
    auto label = std::make_unique<juce::Label>(juce::String(), juce::String(text));
    return label;
}

} // namespace

ParamMidiAssignDialog::ParamMidiAssignDialog(IMidiAssignmentManager* manager,
                                             DeclarativeUI::IParameterControllerGenerator* generator,
                                             const std::vector<uint32_t>& paramIds)
    : OpenGLRenderedSmartComponent("Midi_Assignment_Dialog"),
      ISmartComponentListener("Midi_Assignment_Dialog_Listener"),
      IViewControlled(generator, paramIds, this),
      mManager(manager)
{
    setAlwaysOnTop(true);
    // The box's inside takes the clicks that hit no widget; the margin around
    // it, where the pointer is drawn, lets them reach what lies below.
    setInterceptsMouseClicks(false, true);
    mInnerArea.setVisible(true);
    // Added before the other widgets, so it lies behind them and takes only the clicks they leave.
    addAndMakeVisible(mInnerArea);

    mTitleLabel = MakeLabel("MIDI Control Setup");
    addAndMakeVisible(mTitleLabel.get());
    mQuitButton = std::make_unique<Button>("MidiAssignDialog_Quit", false);
    mQuitButton->LoadImageStripAttribute("img-on", "bitmap/predefined/CrossBtn_Pressed.png", true);
    mQuitButton->LoadImageStripAttribute("img-off", "bitmap/predefined/CrossBtn_Inactive.png", true);
    addAndMakeVisible(mQuitButton.get());
    mParamNameLabel = MakeLabel("");
    addAndMakeVisible(mParamNameLabel.get());
    mLearningLabel = MakeLabel("Learning...");
    addAndMakeVisible(mLearningLabel.get());
    mStatusLabel = MakeLabel("");
    addAndMakeVisible(mStatusLabel.get());
    mControllerLabel = MakeLabel("");
    addAndMakeVisible(mControllerLabel.get());
    mMinLabel = MakeLabel("MIN");
    addAndMakeVisible(mMinLabel.get());
    mMaxLabel = MakeLabel("MAX");
    addAndMakeVisible(mMaxLabel.get());
    mUnassignButton = std::make_unique<juce::TextButton>("UNASSIGN");
    addAndMakeVisible(mUnassignButton.get());
    mMinSlider = std::make_unique<juce::Slider>();
    addAndMakeVisible(mMinSlider.get());
    mMaxSlider = std::make_unique<juce::Slider>();
    addAndMakeVisible(mMaxSlider.get());
    mRelativeToggle = std::make_unique<juce::ToggleButton>("Is Relative");
    mRelativeToggle->setClickingTogglesState(true);
    mRelativeToggle->setColour(juce::ToggleButton::textColourId, LabelColour());
    addAndMakeVisible(mRelativeToggle.get());

    // An interval of 0.0 makes both sliders continuous between 0 and 1, the scale in which
    // sliderValueChanged sends the range to the manager.
    for (juce::Slider* slider : {mMinSlider.get(), mMaxSlider.get()}) {
        slider->setSliderStyle(juce::Slider::LinearVertical);
        slider->setTextBoxStyle(juce::Slider::NoTextBox, false, slider->getTextBoxWidth(),
                                slider->getTextBoxHeight());
        slider->setRange(0.0, 1.0, 0.0);
        slider->addListener(this);
    }
    mQuitButton->AddListener(this);
    mUnassignButton->addListener(this);
    mRelativeToggle->addListener(this);
    // Stays disabled until UpdateAssignmentText finds an assignment, because the relative flag is
    // stored for a controller and channel pair.
    mRelativeToggle->setEnabled(false);

    // Added hidden; showAt makes the bubble visible when a slider moves.
    addChildComponent(mValueBubble);
    mValueBubble.setAlwaysOnTop(true);
    setSize(kWidth, kHeight);
    ResizeSmartComponent();
}

// The widgets are members and outlive this body, so unregistering here keeps them from calling a
// dialog that is already being torn down.
ParamMidiAssignDialog::~ParamMidiAssignDialog()
{
    if (mQuitButton)
        mQuitButton->RemoveListener(this);
    mMinSlider->removeListener(this);
    mMaxSlider->removeListener(this);
    mUnassignButton->removeListener(this);
    mRelativeToggle->removeListener(this);
}

juce::Colour ParamMidiAssignDialog::LabelColour() const
{
    return getLookAndFeel().findColour(juce::Label::textColourId);
}

// Positions are fixed within the 310 by 120 frame. The inner area covers x 10 to 300 and y 10 to
// 110, the same box that MakeOutline draws, so a change to one has to be made in the other.
void ParamMidiAssignDialog::ResizeSmartComponent()
{
    OpenGLRenderedSmartComponent::ResizeSmartComponent();
    mInnerArea.setBounds(10, 10, 290, 100);
    mQuitButton->setBounds(279, 11, 18, 18);
    mTitleLabel->setBounds(12, 10, 286, 16);
    mLearningLabel->setBounds(12, 32, 94, 20);
    mParamNameLabel->setBounds(110, 32, 94, 20);
    mMinLabel->setBounds(230, 32, 45, 20);
    mMaxLabel->setBounds(262, 32, 45, 20);
    mStatusLabel->setBounds(12, 55, 114, 20);
    mControllerLabel->setBounds(110, 55, 114, 20);
    mUnassignButton->setBounds(110, 75, 80, 20);
    mMinSlider->setBounds(223, 58, 45, 50);
    mMaxSlider->setBounds(256, 58, 45, 50);
    mRelativeToggle->setBounds(12, 80, 100, 20);
}

// Every setter here uses dontSendNotification. Otherwise setting the first slider would run
// sliderValueChanged, which would send the manager a range made of the new minimum and the old
// maximum.
void ParamMidiAssignDialog::UpdateAssignmentText()
{
    if (!mManager)
        return;
    mParamNameLabel->setText(mManager->GetParamName(mParamId), juce::dontSendNotification);
    // Refreshes the cached pair that buttonClicked and sliderValueChanged later pass to the
    // manager; a controller of -1 means the parameter has no assignment.
    mManager->GetMIDICCAssigned(mParamId, mController, mChannel);
    if (mController == -1) {
        mStatusLabel->setText("UNASSIGNED", juce::dontSendNotification);
        mControllerLabel->setText(juce::String(), juce::dontSendNotification);
        for (juce::Label* label : {mStatusLabel.get(), mMinLabel.get(), mMaxLabel.get()})
            label->setColour(juce::Label::textColourId, juce::Colour(kGrey));
        mUnassignButton->setEnabled(false);
        // With nothing assigned, the disabled sliders show the full range, 0 to 1.
        mMinSlider->setValue(0.0, juce::dontSendNotification);
        mMinSlider->setEnabled(false);
        mMaxSlider->setValue(1.0, juce::dontSendNotification);
        mMaxSlider->setEnabled(false);
        mRelativeToggle->setEnabled(false);
        mRelativeToggle->setToggleState(true, juce::dontSendNotification);
    } else {
        mStatusLabel->setText("ASSIGNED TO:", juce::dontSendNotification);
        // Plain controller numbers end at 127; the manager tells which larger number stands for
        // aftertouch and which for pitch bend, and any other value is a logic error.
        if (mController > 127) {
            if (mManager->IsAftertouch(mController))
                mControllerLabel->setText("Aftertouch", juce::dontSendNotification);
            else if (mManager->IsPitchBend(mController))
                mControllerLabel->setText("Pitch-bend", juce::dontSendNotification);
            else
                NV_LOG_ASSERT("gui", false);
        } else {
            // Channels are stored from 0 and shown from 1: controller 7 on channel 0 reads "CC# 7,
            // Ch 1".
            mControllerLabel->setText("CC# " + juce::String(mController) + ", " + "Ch" + " " +
                                          juce::String(mChannel + 1),
                                      juce::dontSendNotification);
        }
        mUnassignButton->setEnabled(true);
        for (juce::Label* label : {mStatusLabel.get(), mMinLabel.get(), mMaxLabel.get()})
            label->setColour(juce::Label::textColourId, LabelColour());
        // Assignments lie in one flat array, channel after channel, so controller 7 on channel 0
        // is entry 7. The bounds test keeps an unexpected pair from reading outside the array; the
        // sliders and the toggle then keep their previous state.
        const int index = mChannel * MidiAssignmentConfig::kNbControllersPerChannel + mController;
        if (index >= 0 && index < MidiAssignmentConfig::kNbAssignableControllers) {
            const MidiCCAssignment& assignment = mManager->GetCurrentMIDIConfig().assignments[index];
            // The stored limits are in MIDI units and are scaled to the slider range, so a stored
            // 127 puts the slider at the top.
            mMinSlider->setValue(assignment.min * MidiConfigManager::kOneOver127, juce::dontSendNotification);
            mMaxSlider->setValue(assignment.max * MidiConfigManager::kOneOver127, juce::dontSendNotification);
            mRelativeToggle->setToggleState(assignment.relative == 1, juce::dontSendNotification);
        }
        mMinSlider->setEnabled(true);
        mMaxSlider->setEnabled(true);
        mRelativeToggle->setEnabled(true);
    }
    repaint();
}

// Called for both followed parameters; the id decides whether this is an assignment change or a
// learn mode change.
void ParamMidiAssignDialog::UpdateViewFromModel(int32_t paramId)
{
    if (!mManager)
        return;
    if (static_cast<uint32_t>(paramId) == mManager->GetMIDIAssignmentChangedParamId()) {
        // No parameter has been chosen yet, so there is nothing to refresh.
        if (mParamId == -1)
            return;
        const DataBlock data = GetParameterController(paramId).GetDataValue();
        int32_t changedParam = 0;
        // An absent or too short record is ignored, since the copy below needs four bytes.
        if (!data.mData || data.mSize < static_cast<int32_t>(sizeof changedParam))
            return;
        std::memcpy(&changedParam, data.mData, sizeof changedParam);
        // The record starts with the id of the changed parameter; -1 concerns all parameters, so
        // it refreshes the dialog as well.
        if (changedParam == -1 || changedParam == mParamId)
            UpdateAssignmentText();
    } else if (static_cast<uint32_t>(paramId) == mManager->GetMIDIAssignParamId()) {
        // Learn mode going off closes the dialog only if it is showing, so a hidden one is not
        // closed again.
        if (GetParameterController(paramId).GetValue() == 0.0f && isVisible())
            Close(std::string());
    }
}

void ParamMidiAssignDialog::onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&)
{
    if (component == mQuitButton.get())
        Close(std::string());
}

void ParamMidiAssignDialog::buttonClicked(juce::Button* button)
{
    if (!mManager)
        return;
    if (button == mUnassignButton.get()) {
        // A pair of -1 removes the assignment. The text is rebuilt afterwards from the manager,
        // which also greys the labels and disables the range controls.
        mManager->SetMIDICCAssigned(mParamId, -1, -1);
        mController = -1;
        mChannel = -1;
        UpdateAssignmentText();
    } else if (button == mRelativeToggle.get()) {
        // Without a controller and a channel there is no entry that could hold the flag.
        if (mController != -1 && mChannel != -1)
            mManager->SetMIDICCRelative(mRelativeToggle->getToggleState(), mController, mChannel);
    }
}

void ParamMidiAssignDialog::sliderValueChanged(juce::Slider* slider)
{
    // Ignores slider moves made before the dialog has a parameter.
    if (mParamId == -1)
        return;
    juce::AttributedString text;
    text.setText(juce::String(slider->getValue(), 2));
    text.setJustification(juce::Justification::centred);
    text.setColour(juce::Colours::white);
    text.setWordWrap(juce::AttributedString::byWord);
    // The bubble stays for 1000 ms or until a mouse click. The last argument must remain false:
    // the bubble is a member, so it must not delete itself.
    mValueBubble.showAt(slider, text, 1000, true, false);
    // Both limits are sent whichever slider moved, because the manager takes the range as a pair.
    if (mManager && mController != -1 && mChannel != -1)
        mManager->SetMIDICCRange(static_cast<float>(mMinSlider->getValue()), static_cast<float>(mMaxSlider->getValue()),
                                 mController, mChannel);
}

// Works in coordinates relative to the top-level window and converts to the parent's only at the
// end. A side is chosen only if the dialog and a 20 pixel gap fit there: more than 330 pixels
// across and 140 down. If neither side fits, an error is logged, the coordinate stays 0 and the
// flag keeps its earlier value.
void ParamMidiAssignDialog::PlaceNextToComponent(juce::Component* clicked)
{
    if (!clicked)
        return;
    juce::Component* root = getTopLevelComponent();
    const juce::Rectangle<int> r = root->getScreenBounds();
    const juce::Rectangle<int> c = clicked->getScreenBounds();
    const juce::Point<int> p = getParentComponent() ? getParentComponent()->getScreenPosition() : r.getPosition();
    const int cx = c.getX() - r.getX();
    const int cy = c.getY() - r.getY();
    const int spaceRight = r.getRight() - c.getRight();
    const int spaceBelow = r.getBottom() - c.getBottom();
    constexpr int kAcross = kWidth + 20;
    constexpr int kDown = kHeight + 20;

    int x = 0;
    // For a widget at cx 400, x becomes 70; the dialog then ends at 380, 20 pixels before the
    // widget.
    if (cx > kAcross) {
        x = cx - kAcross;
        mPlacedLeft = true;
    } else if (spaceRight > kAcross) {
        x = cx + c.getWidth() + 20;
        mPlacedLeft = false;
    } else {
        NV_LOG_LOC("gui", kLogError, "");
    }
    int y = 0;
    // A widget at cy 100 with height 30 has too little space above, so given more than 140 pixels
    // below it, y becomes 150.
    if (cy > kDown) {
        y = cy - kDown;
        mPlacedAbove = true;
    } else if (spaceBelow > kDown) {
        y = cy + c.getHeight() + 20;
        mPlacedAbove = false;
    } else {
        NV_LOG_LOC("gui", kLogError, "");
    }
    // The window's origin minus the parent's turns window coordinates into the parent's, which
    // setBounds expects.
    setBounds(x + r.getX() - p.x, y + r.getY() - p.y, getWidth(), getHeight());
}

// Walks clockwise from the middle of the top edge. The two flags select exactly one corner to be
// drawn as a spike of three points; the other three are single points. The tip lies in the corner
// of the frame that faces the widget: a dialog to the left and above gets its tip at (310, 120).
juce::Path ParamMidiAssignDialog::MakeOutline() const
{
    juce::Path outline;
    outline.startNewSubPath(155.0f, 10.0f);
    if (mPlacedLeft && !mPlacedAbove) {
        outline.lineTo(290.0f, 10.0f);
        outline.lineTo(310.0f, 0.0f);
        outline.lineTo(300.0f, 20.0f);
    } else {
        outline.lineTo(300.0f, 10.0f);
    }
    if (mPlacedLeft && mPlacedAbove) {
        outline.lineTo(300.0f, 100.0f);
        outline.lineTo(310.0f, 120.0f);
        outline.lineTo(290.0f, 110.0f);
    } else {
        outline.lineTo(300.0f, 110.0f);
    }
    if (!mPlacedLeft && mPlacedAbove) {
        outline.lineTo(20.0f, 110.0f);
        outline.lineTo(0.0f, 120.0f);
        outline.lineTo(10.0f, 100.0f);
    } else {
        outline.lineTo(10.0f, 110.0f);
    }
    if (!mPlacedLeft && !mPlacedAbove) {
        outline.lineTo(10.0f, 20.0f);
        outline.lineTo(0.0f, 0.0f);
        outline.lineTo(20.0f, 10.0f);
    } else {
        outline.lineTo(10.0f, 10.0f);
    }
    outline.closeSubPath();
    return outline;
}

void ParamMidiAssignDialog::PaintComponent(juce::Graphics& g)
{
    const juce::Path outline = MakeOutline();
    // The title strip reaches from the top edge to y 29, so it has to repeat both upper spikes of
    // MakeOutline; otherwise an upper pointer would keep the body's colour. The lower spikes lie
    // outside it.
    juce::Path title;
    title.startNewSubPath(155.0f, 10.0f);
    if (mPlacedLeft && !mPlacedAbove) {
        title.lineTo(290.0f, 10.0f);
        title.lineTo(310.0f, 0.0f);
        title.lineTo(300.0f, 20.0f);
    } else {
        title.lineTo(300.0f, 10.0f);
    }
    title.lineTo(300.0f, 29.0f);
    title.lineTo(10.0f, 29.0f);
    if (!mPlacedLeft && !mPlacedAbove) {
        title.lineTo(10.0f, 20.0f);
        title.lineTo(0.0f, 0.0f);
        title.lineTo(20.0f, 10.0f);
    } else {
        title.lineTo(10.0f, 10.0f);
    }
    title.closeSubPath();

    g.setGradientFill(
        juce::ColourGradient(juce::Colour(0xE8323232u), 0.0f, 10.0f, juce::Colour(0xE8252525u), 0.0f, 100.0f, false));
    g.fillPath(outline);
    g.setColour(juce::Colour(0xE82A2F39u));
    g.fillPath(title);
    g.setColour(juce::Colour(0xFF000000u));
    g.fillRect(juce::Rectangle<float>(10.0f, 29.0f, 290.0f, 1.0f));
    g.setColour(juce::Colour(0xFF323232u));
    // Stroked last so that the fills do not cover the border.
    g.strokePath(outline, juce::PathStrokeType(1.0f));
}

} // namespace Norvane::JuceNorvaneLib
