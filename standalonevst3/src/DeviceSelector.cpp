/*
 * Runs the settings panel for the audio device type, output device, buffer size, sample rate,
 * output channels and MIDI devices. The refresh methods fill the boxes from the device manager
 * without notifying, so only a choice made in a box reaches comboBoxChanged. That method applies
 * the choice through the HostIOManager, compares the outcome with the request, reloads the boxes,
 * then lays out and saves. While no device is open, a timer drains the streamer's commands in
 * place of the audio thread. The manager may be null, and then the panel shows but changes
 * nothing.
 */
#include "DeviceSelector.h"

#include "HostCommandLine.h"
#include "HostIOManager.h"
#include "dialogs/NorvaneDialog.h"

#include "CLog.h"

#include <sstream>

namespace Norvane::Standalone {

// The pressed state is ignored, so the button changes its look only under the mouse.
void AntiBufferOverrunTextButton::paintButton(juce::Graphics& g, bool isMouseOver, bool)
{
    const juce::Rectangle<float> face = getLocalBounds().toFloat().reduced(1.0f);
    const juce::Colour top(isMouseOver ? 0xff252525 : 0xff323232);
    const juce::Colour bottom(isMouseOver ? 0xff373f46 : 0xff252525);
    g.setGradientFill(juce::ColourGradient(top, 0.0f, face.getY(), bottom, 0.0f, face.getBottom(), false));
    g.fillRoundedRectangle(face, 2.0f);
    g.setColour(juce::Colours::black);
    g.drawRoundedRectangle(getLocalBounds().toFloat(), 1.0f, 1.0f);
    getLookAndFeel().drawButtonText(g, *this, isMouseOver, false);
}

// Children and listeners are set up first, then the manager fills the boxes and lists, and the
// layout comes last because it depends on how many rows the lists have.
DeviceSelector::DeviceSelector(HostIOManager* manager, juce::PropertiesFile* settings)
    : SmartComponent("Device Selector"),
      mSettings(settings),
      mMidiList("midi devies wiewport", settings),
      mOutputList("Output channels viewport", settings)
{
    for (juce::ComboBox* box : {&mTypeBox, &mOutputBox, &mBufferBox, &mRateBox}) {
        box->addListener(this);
        addAndMakeVisible(*box);
    }
    // The type box too: without any device the device manager may have no current type.
    for (juce::ComboBox* box : {&mTypeBox, &mOutputBox, &mBufferBox, &mRateBox})
        box->setTextWhenNothingSelected(kNotConnected);
    // Two lines fit in the message's place: the longest message is wider than the panel.
    mMessage.setFont(juce::Font(13.0f));
    // Added as a hidden child: ShowMessage makes it visible, and UpdateLayout reads that
    // visibility to decide where the output list goes.
    mMessage.setJustificationType(juce::Justification::centredLeft);
    addChildComponent(mMessage);
    SetUpLabel(mDeviceLabel, "Device");
    SetUpLabel(mBufferLabel, "Buffer size");
    SetUpLabel(mRateLabel, "Sample rate");
    SetUpLabel(mMidiLabel, "MIDI Devices");
    SetUpLabel(mOutputLabel, "Output channels");
    addAndMakeVisible(mMidiList);
    addAndMakeVisible(mOutputList);
    for (juce::Button* button : {static_cast<juce::Button*>(&mControlPanel), static_cast<juce::Button*>(&mOk),
                                 static_cast<juce::Button*>(&mTestTone)}) {
        button->addListener(this);
        addAndMakeVisible(*button);
    }
    SetHostIOManager(manager);
    setVisible(true);
    UpdateLayout();
}

DeviceSelector::~DeviceSelector()
{
    // Stopped before the members go, so the timer cannot fire on a half-destroyed panel.
    mWaitTimer.stopTimer();
}

void DeviceSelector::SetUpLabel(juce::Label& label, const char* text)
{
    label.setName(text);
    label.setText(text, juce::dontSendNotification);
    label.setColour(juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible(label);
}

void DeviceSelector::SetHostIOManager(HostIOManager* manager)
{
    // The first manager may replace null, and the same one may be given again. Switching to
    // another is a programming error.
    NV_LOG_ASSERT("gui", mManager == nullptr || mManager == manager, "the panel given a second device manager");
    mManager = manager;
    mMidiList.SetHostIOManager(manager);
    mOutputList.SetHostIOManager(manager);
    mMidiList.Rebuild();
    mOutputList.Rebuild();
    if (mManager)
        RefreshDeviceChoices();
}

void DeviceSelector::RefreshDeviceChoices()
{
    // Reloads the type box and, through RefreshDeviceSettings, the other three. Without a manager
    // only the type box is emptied.
    mTypeBox.clear(juce::dontSendNotification);
    if (!mManager)
        return;
    juce::AudioDeviceManager& devices = mManager->GetAudioDeviceManager();
    const juce::OwnedArray<juce::AudioIODeviceType>& types = devices.getAvailableDeviceTypes();
    for (int i = 0; i < types.size(); ++i) {
        // Item ids are the index plus one, because a ComboBox keeps id 0 for "nothing selected".
        // The other boxes follow the same rule.
        mTypeBox.addItem(types[i]->getTypeName(), i + 1);
        if (types[i]->getTypeName() == devices.getCurrentAudioDeviceType())
            mTypeBox.setSelectedId(i + 1, juce::dontSendNotification);
    }
    RefreshDeviceSettings();
}

// Shortens long lists: with five or more sizes, only powers of two, values below 2 and the current
// size stay, in their old order. From 64, 96, 128, 192, 256, 480 with 480 current, 64, 128, 256
// and 480 are left. The current size must stay or the box could not select it.
juce::Array<int> DeviceSelector::ListedBufferSizes(const juce::Array<int>& sizes, int current)
{
    juce::Array<int> listed;
    for (const int size : sizes)
        if (sizes.size() < 5 || size < 2 || juce::isPowerOfTwo(size) || size == current)
            listed.add(size);
    return listed;
}

juce::String DeviceSelector::BufferSizeText(int size, double sampleRate)
{
    const double ms = sampleRate > 0.0 ? size * 1000.0 / sampleRate : 0.0;
    juce::String latency;
    if (ms < 100.0) {
        latency = juce::String(ms, 1);
    } else {
        std::ostringstream text;
        text << ms; // six significant digits
        latency = text.str();
    }
    return juce::String(size) + " samples (" + latency + " ms)";
}

void DeviceSelector::RefreshDeviceSettings()
{
    mOutputBox.clear(juce::dontSendNotification);
    mBufferBox.clear(juce::dontSendNotification);
    mRateBox.clear(juce::dontSendNotification);
    if (!mManager)
        return;
    juce::AudioDeviceManager& devices = mManager->GetAudioDeviceManager();
    juce::AudioIODevice* device = devices.getCurrentAudioDevice();
    // The type can be known while no device is open. Its device names are then listed with none
    // selected, so the user can still pick one, and the buffer and rate boxes stay empty.
    if (juce::AudioIODeviceType* type = devices.getCurrentDeviceTypeObject()) {
        // False asks for the output names, not the inputs.
        const juce::StringArray names = type->getDeviceNames(false);
        for (int i = 0; i < names.size(); ++i) {
            mOutputBox.addItem(names[i], i + 1);
            if (device && names[i] == device->getName())
                mOutputBox.setSelectedId(i + 1, juce::dontSendNotification);
        }
    }
    if (!device)
        return;
    const int current = device->getCurrentBufferSizeSamples();
    const double rate = device->getCurrentSampleRate();
    const juce::Array<int> sizes = ListedBufferSizes(device->getAvailableBufferSizes(), current);
    for (int i = 0; i < sizes.size(); ++i) {
        mBufferBox.addItem(BufferSizeText(sizes[i], rate), i + 1);
        if (sizes[i] == current)
            mBufferBox.setSelectedId(i + 1, juce::dontSendNotification);
    }
    const juce::Array<double> rates = device->getAvailableSampleRates();
    for (int i = 0; i < rates.size(); ++i) {
        // The rate is shown as a whole number, 44100.0 as "44100 Hz", which comboBoxChanged can
        // read back. The selection compares the unrounded values.
        mRateBox.addItem(juce::String(static_cast<int>(rates[i])) + " Hz", i + 1);
        if (rates[i] == rate)
            mRateBox.setSelectedId(i + 1, juce::dontSendNotification);
    }
}

void DeviceSelector::ShowMessage(const juce::String& text)
{
    mMessage.setText(text, juce::dontSendNotification);
    // A first place at the top of the panel. In comboBoxChanged the UpdateLayout that follows
    // moves the message to its place under the output box.
    mMessage.setBounds(getWidth() / 10, 5, getWidth() * 8 / 10, 30);
    mMessage.setColour(juce::Label::textColourId, juce::Colours::red);
    mMessage.setVisible(true);
}

// The order matters: apply the choice, set the message, reload the boxes, and only then lay out,
// since the layout depends on the message's visibility and the number of rows.
void DeviceSelector::comboBoxChanged(juce::ComboBox* box)
{
    if (!mManager)
        return;
    if (box == &mBufferBox || box == &mRateBox) {
        // The box holds display text, so "512 samples (10.7 ms)" becomes 512 and "48000 Hz"
        // becomes 48000.
        const int value = LeadingInteger(box->getText().toStdString());
        const int result = box == &mBufferBox ? mManager->SetNewBufferSize(value) : mManager->SetNewSampleRate(value);
        // The manager answers with a number, and anything but the requested one counts as a
        // failure.
        if (result == value)
            mMessage.setVisible(false);
        else
            ShowMessage(kFailedSetup);
        // Done after a failure too, so the boxes show what the device reports and not what was
        // asked for. A new rate also changes each latency text: 512 samples go from 10.7 ms at
        // 48000 Hz to 5.3 ms at 96000 Hz.
        RefreshDeviceSettings();
    } else if (box == &mOutputBox || box == &mTypeBox) {
        // The channel choice is reset before the switch, and the rows are rebuilt after it, once
        // the new device is known.
        mOutputList.ResetToDefaultChannels();
        const std::string wanted = box->getText().toStdString();
        const std::string result =
            box == &mOutputBox ? mManager->SetDeviceOutput(wanted) : mManager->SetNewDeviceType(wanted);
        // Three outcomes: an empty name is a failure with nothing to fall back on, a different
        // name means the manager ended up on something else, and the requested name clears any
        // earlier message.
        if (result.empty())
            ShowMessage(kFailedTryAnother);
        else if (result != wanted)
            ShowMessage(kFailedUsingLast);
        else
            mMessage.setVisible(false);
        // A type change has to reselect the type box as well, since the manager may have ended up
        // on a type other than the one picked.
        if (box == &mTypeBox)
            RefreshDeviceChoices();
        else
            RefreshDeviceSettings();
        mOutputList.Rebuild();
    } else {
        NV_LOG_ASSERT("gui", false, "a change of a box the panel does not own");
        return;
    }
    // No audio callback runs without a device: the panel hands the commands over.
    if (mManager->HasOpenDevice())
        StopWaiting();
    else if (!mWaitingForDevice) {
        // The flag keeps further failed choices from restarting a timer that already runs.
        mWaitingForDevice = true;
        mWaitTimer.startTimer(kWaitPeriodMs);
    }
    UpdateLayout();
    SaveDevicePreferences();
    repaint();
}

void DeviceSelector::WaitStep()
{
    // The queue has one consumer at a time: once a device runs, its audio thread drains it.
    if (!mWaitingForDevice || !mManager || mManager->HasOpenDevice()) {
        StopWaiting();
        return;
    }
    // Handles the commands queued for the streamer, which would otherwise wait until a device
    // opens.
    mManager->GetStreamer().HandleCommands();
    ++mDrains;
}

// May be called when nothing is waiting. Clearing the flag lets a later choice without a device
// start the timer again.
void DeviceSelector::StopWaiting()
{
    mWaitingForDevice = false;
    mWaitTimer.stopTimer();
}

void DeviceSelector::buttonClicked(juce::Button* button)
{
    // The control panel and the test tone need an open device and do nothing without one. OK works
    // in either case.
    juce::AudioIODevice* device = mManager ? mManager->GetAudioDeviceManager().getCurrentAudioDevice() : nullptr;
    if (button == &mControlPanel) {
        if (device)
            device->showControlPanel();
    } else if (button == &mTestTone) {
        if (device)
            mManager->GetAudioDeviceManager().playTestSound();
    } else if (button == &mOk) {
        // Hiding comes first: it reaches visibilityChanged, which ends the waiting even when the
        // panel is not inside a dialog.
        setVisible(false);
        if (auto* dialog = dynamic_cast<JuceNorvaneLib::NorvaneDialog*>(getParentComponent()))
            dialog->Close({});
    }
}

void DeviceSelector::visibilityChanged()
{
    SmartComponent::visibilityChanged();
    // The boxes are reloaded at each showing, since devices may have come or gone while the panel
    // was hidden. Hiding ends the waiting, and showing does not resume it; the next box change
    // does.
    if (isVisible()) {
        if (mManager)
            RefreshDeviceChoices();
        repaint();
    } else {
        StopWaiting();
    }
}

void DeviceSelector::PaintComponent(juce::Graphics& g)
{
    g.fillAll(findColour(juce::ResizableWindow::backgroundColourId));
}

void DeviceSelector::SaveDevicePreferences()
{
    if (!mSettings || !mManager)
        return;
    // Stores what the device reports, not what was requested. With no device open only the type is
    // set, so the name, rate and buffer size saved for the last device remain.
    juce::AudioDeviceManager& devices = mManager->GetAudioDeviceManager();
    mSettings->setValue(HostIOManager::kKeyType, devices.getCurrentAudioDeviceType());
    if (juce::AudioIODevice* device = devices.getCurrentAudioDevice()) {
        mSettings->setValue(HostIOManager::kKeyName, device->getName());
        mSettings->setValue(HostIOManager::kKeySampleRate, juce::String(device->getCurrentSampleRate()));
        mSettings->setValue(HostIOManager::kKeyBufferSize, juce::String(device->getCurrentBufferSizeSamples()));
        if (mSettings->needsToBeSaved())
            mSettings->saveIfNeeded();
    }
}

// Stacks the controls from top to bottom: b is the shift caused by the output list, h the height
// of the control panel button, and d the running sum for what comes below.
void DeviceSelector::UpdateLayout()
{
    juce::AudioIODevice* device = mManager ? mManager->GetAudioDeviceManager().getCurrentAudioDevice() : nullptr;
    const int pairs = static_cast<int>(mOutputList.GetRowCount());
    const int midi = static_cast<int>(mMidiList.GetRowCount());
    mMessage.setBounds(30, 80, 255, 28);
    mDeviceLabel.setBounds(30, 20, 80, 20);
    mTypeBox.setBounds(120, 20, 150, 20);
    mOutputBox.setBounds(120, 50, 150, 20);
    int b = 0;
    // A single pair of channels leaves nothing to choose, so the list appears from two pairs on.
    const bool showOutputs = pairs >= 2;
    mOutputLabel.setVisible(showOutputs);
    mOutputList.setVisible(showOutputs);
    if (showOutputs) {
        // A message shown takes the output list's place: the list moves below it.
        const int m = mMessage.isVisible() ? 30 : 0;
        mOutputLabel.setBounds(30, m + 90, 120, 20);
        mOutputList.SetListBounds(30, m + 115, 240);
        // Room for the list and, if shown, the message. The buffer row sits at 125 without the
        // list, at 200 with it, and at 230 with both.
        b = m + 75;
    }
    mBufferLabel.setBounds(30, b + 125, 80, 20);
    mBufferBox.setBounds(120, b + 125, 150, 20);
    mRateLabel.setBounds(30, b + 155, 80, 20);
    mRateBox.setBounds(120, b + 155, 150, 20);
    // Without a control panel the button is hidden and takes no height, so the test tone button
    // moves up by 25.
    const int h = device && device->hasControlPanel() ? 25 : 0;
    mControlPanel.setBounds(120, b + 185, 150, h);
    mControlPanel.setVisible(h > 0);
    mTestTone.setBounds(120, b + h + 195, 150, 25);
    int d = b + h;
    const bool showMidi = midi >= 1;
    mMidiLabel.setVisible(showMidi);
    mMidiList.setVisible(showMidi);
    if (showMidi) {
        mMidiLabel.setBounds(30, d + 235, 120, 20);
        mMidiList.SetListBounds(30, d + 260, 240);
        d += 75;
    }
    mOk.setBounds(75, d + 260, 150, 25);
    // The height follows the content: 310 with no optional part, 485 with the output list, control
    // panel button and MIDI list but no message. Position is kept, and a surrounding dialog is
    // sized to the panel's right and bottom edges, so the margins at the left and top survive.
    setBounds(getX(), getY(), kWidth, d + 310);
    // In the settings dialog the dialog, and with it its window, follows the panel.
    if (auto* dialog = dynamic_cast<JuceNorvaneLib::NorvaneDialog*>(getParentComponent()))
        if (dialog->getWidth() != getRight() || dialog->getHeight() != getBottom())
            dialog->setSize(getRight(), getBottom());
}

} // namespace Norvane::Standalone
