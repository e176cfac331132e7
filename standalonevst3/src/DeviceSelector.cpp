#include "DeviceSelector.h"

#include "HostIOManager.h"

namespace Norvane::Standalone {

DeviceSelector::DeviceSelector(HostIOManager& manager) : mManager(manager)
{
    setName("Audio MIDI Settings");
    AddRowLabel("Audio device type");
    AddRowLabel("Output device");
    AddRowLabel("Sample rate");
    AddRowLabel("Buffer size");
    for (juce::ComboBox* box : {&mType, &mDevice, &mRate, &mBuffer}) {
        box->setTextWhenNothingSelected("(none)");
        box->setTextWhenNoChoicesAvailable("(none available)");
        // Centred: the look-and-feel draws its arrows at the box's left edge.
        box->setJustificationType(juce::Justification::centred);
        addAndMakeVisible(*box);
    }
    mMidiTitle.setText("MIDI inputs", juce::dontSendNotification);
    addAndMakeVisible(mMidiTitle);
    mNoMidi.setText("(no MIDI input available)", juce::dontSendNotification);
    addChildComponent(mNoMidi);
    mStatus.setJustificationType(juce::Justification::centredLeft);
    addAndMakeVisible(mStatus);
    addAndMakeVisible(mOk);

    mType.onChange = [this] {
        if (!mRefreshing && mType.getSelectedId() > 0)
            mManager.SetNewDeviceType(mType.getText().toStdString());
        mManager.SavePreferences();
    };
    mDevice.onChange = [this] {
        if (!mRefreshing && mDevice.getSelectedId() > 0)
            mManager.SetDeviceOutput(mDevice.getText().toStdString());
        mManager.SavePreferences();
    };
    mRate.onChange = [this] {
        if (!mRefreshing && mRate.getSelectedId() > 0)
            mManager.SetNewSampleRate(mRate.getText().getIntValue());
        mManager.SavePreferences();
    };
    mBuffer.onChange = [this] {
        if (!mRefreshing && mBuffer.getSelectedId() > 0)
            mManager.SetNewBufferSize(mBuffer.getText().getIntValue());
        mManager.SavePreferences();
    };
    mOk.onClick = [this] {
        if (mClose)
            mClose();
    };

    for (const juce::MidiDeviceInfo& info : juce::MidiInput::getAvailableDevices()) {
        auto toggle = std::make_unique<juce::ToggleButton>(info.name);
        toggle->setToggleState(mManager.GetAudioDeviceManager().isMidiInputDeviceEnabled(info.identifier),
                               juce::dontSendNotification);
        juce::ToggleButton* raw = toggle.get();
        raw->onClick = [this, raw, name = info.name] {
            mManager.EnableMidiDevice(name.toStdString(), raw->getToggleState(), true);
            mManager.SavePreferences();
        };
        addAndMakeVisible(*raw);
        mMidiInputs.push_back(std::move(toggle));
    }
    mNoMidi.setVisible(mMidiInputs.empty());

    mManager.GetAudioDeviceManager().addChangeListener(this);
    Refresh();
    UpdateLayoutHeight();
    startTimer(50);
}

DeviceSelector::~DeviceSelector()
{
    stopTimer();
    mManager.GetAudioDeviceManager().removeChangeListener(this);
}

juce::Label& DeviceSelector::AddRowLabel(const char* text)
{
    auto label = std::make_unique<juce::Label>(text, text);
    label->setJustificationType(juce::Justification::centredLeft);
    addAndMakeVisible(*label);
    mLabels.push_back(std::move(label));
    return *mLabels.back();
}

void DeviceSelector::UpdateLayoutHeight()
{
    const int midiRows = std::max<int>(1, static_cast<int>(mMidiInputs.size()));
    // Four device rows, the MIDI title and its rows, the status and the button row.
    const int height = kGap + (4 + 1 + midiRows + 1) * (kRowHeight + kGap) + kRowHeight + 2 * kGap;
    setSize(kWidth, height);
}

void DeviceSelector::Refresh()
{
    mRefreshing = true;
    juce::AudioDeviceManager& devices = mManager.GetAudioDeviceManager();
    mType.clear(juce::dontSendNotification);
    int id = 1;
    for (const juce::AudioIODeviceType* type : devices.getAvailableDeviceTypes()) {
        mType.addItem(type->getTypeName(), id);
        if (type->getTypeName() == devices.getCurrentAudioDeviceType())
            mType.setSelectedId(id, juce::dontSendNotification);
        ++id;
    }
    mDevice.clear(juce::dontSendNotification);
    juce::AudioIODevice* current = devices.getCurrentAudioDevice();
    if (juce::AudioIODeviceType* type = devices.getCurrentDeviceTypeObject()) {
        const juce::StringArray names = type->getDeviceNames(false);
        for (int i = 0; i < names.size(); ++i) {
            mDevice.addItem(names[i], i + 1);
            if (current && names[i] == current->getName())
                mDevice.setSelectedId(i + 1, juce::dontSendNotification);
        }
    }
    mRate.clear(juce::dontSendNotification);
    mBuffer.clear(juce::dontSendNotification);
    if (current) {
        id = 1;
        for (const double rate : current->getAvailableSampleRates()) {
            mRate.addItem(juce::String(static_cast<int>(rate)), id);
            if (static_cast<int>(rate) == static_cast<int>(current->getCurrentSampleRate()))
                mRate.setSelectedId(id, juce::dontSendNotification);
            ++id;
        }
        id = 1;
        for (const int size : current->getAvailableBufferSizes()) {
            mBuffer.addItem(juce::String(size), id);
            if (size == current->getCurrentBufferSizeSamples())
                mBuffer.setSelectedId(id, juce::dontSendNotification);
            ++id;
        }
    }
    mRate.setEnabled(current != nullptr);
    mBuffer.setEnabled(current != nullptr);
    if (current)
        mStatus.setText(current->getName() + ", " + juce::String(static_cast<int>(current->getCurrentSampleRate())) +
                            " Hz, " + juce::String(current->getCurrentBufferSizeSamples()) + " samples",
                        juce::dontSendNotification);
    else
        mStatus.setText(kNoDeviceText, juce::dontSendNotification);
    mRefreshing = false;
}

void DeviceSelector::resized()
{
    juce::Rectangle<int> area = getLocalBounds().reduced(kGap * 2, kGap);
    auto row = [&] {
        juce::Rectangle<int> r = area.removeFromTop(kRowHeight);
        area.removeFromTop(kGap);
        return r;
    };
    juce::ComboBox* boxes[] = {&mType, &mDevice, &mRate, &mBuffer};
    for (size_t i = 0; i < 4; ++i) {
        juce::Rectangle<int> r = row();
        mLabels[i]->setBounds(r.removeFromLeft(kLabelWidth));
        // The look-and-feel's arrows grow with the box and meet the text above this height.
        boxes[i]->setBounds(r.withSizeKeepingCentre(r.getWidth(), kBoxHeight));
    }
    mMidiTitle.setBounds(row().removeFromLeft(kLabelWidth));
    if (mMidiInputs.empty())
        mNoMidi.setBounds(row().withTrimmedLeft(kLabelWidth));
    for (auto& toggle : mMidiInputs)
        toggle->setBounds(row().withTrimmedLeft(kLabelWidth));
    mStatus.setBounds(row());
    juce::Rectangle<int> buttons = area.removeFromTop(kRowHeight);
    mOk.setBounds(buttons.removeFromRight(90));
}

void DeviceSelector::paint(juce::Graphics& g)
{
    g.fillAll(findColour(juce::ResizableWindow::backgroundColourId));
}

void DeviceSelector::timerCallback()
{
    // Without a running device nobody else drains the streamer's commands.
    if (!mManager.HasOpenDevice())
        mManager.GetStreamer().HandleCommands();
}

void DeviceSelector::changeListenerCallback(juce::ChangeBroadcaster*)
{
    Refresh();
}

} // namespace Norvane::Standalone
