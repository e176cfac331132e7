#pragma once
// A device type for tests with scripted devices: their channel names, rates
// and buffer sizes, defaults, and which names, rates and sizes they refuse
// to open with. No thread runs: a started device calls its callback only
// when a test runs one of its blocks (Pump), standing in for the device's
// audio thread; otherwise tests drain the streamer's commands themselves.
// Message thread.
#include "HostIOManager.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace StandaloneTest {

struct ScriptedDeviceSpec {
    juce::StringArray mOutputNames{"Out 1", "Out 2"};
    juce::Array<double> mRates{44100.0, 48000.0};
    juce::Array<int> mSizes{64, 128, 256, 512};
    double mDefaultRate = 44100.0;
    int mDefaultSize = 256;
    bool mCannotOpen = false;           // every open fails
    std::set<int> mRefusedSizes;        // open fails at these sizes
    std::set<double> mRefusedRates;     // open fails at these rates
    // open fails at this rate unless the size is the default one
    std::set<double> mRatesOnlyAtDefaultSize;
    bool mHasControlPanel = false;
    int mMaxOpens = -1; // opens that succeed, counted over all devices of this name; -1 any
};

// What the devices of one type were asked; shared by the type and its devices.
struct ScriptedDeviceLog {
    int mOpens = 0;
    int mFailedOpens = 0;
    int mControlPanels = 0;
    std::map<std::string, int> mOpensByName;
};

class ScriptedDevice : public juce::AudioIODevice {
  public:
    ScriptedDevice(const juce::String& name, const juce::String& type, const ScriptedDeviceSpec& spec,
                   ScriptedDeviceLog& log)
        : juce::AudioIODevice(name, type), mSpec(spec), mLog(log)
    {
    }
    ~ScriptedDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return mSpec.mOutputNames; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return mSpec.mRates; }
    juce::Array<int> getAvailableBufferSizes() override { return mSpec.mSizes; }
    int getDefaultBufferSize() override { return mSpec.mDefaultSize; }

    juce::String open(const juce::BigInteger&, const juce::BigInteger& outputs, double rate, int size) override
    {
        ++mLog.mOpens;
        close();
        if (rate <= 0.0)
            rate = mSpec.mDefaultRate;
        if (size <= 0)
            size = mSpec.mDefaultSize;
        int& opened = mLog.mOpensByName[getName().toStdString()];
        const bool refused = mSpec.mCannotOpen || (mSpec.mMaxOpens >= 0 && opened >= mSpec.mMaxOpens) || mSpec.mRefusedSizes.count(size) > 0 ||
                             mSpec.mRefusedRates.count(rate) > 0 ||
                             (mSpec.mRatesOnlyAtDefaultSize.count(rate) > 0 && size != mSpec.mDefaultSize);
        if (refused) {
            ++mLog.mFailedOpens;
            mError = "scripted refusal";
            return mError;
        }
        mError.clear();
        ++opened;
        mRate = rate;
        mSize = size;
        mOutputs = outputs;
        mOutputs.setRange(mSpec.mOutputNames.size(), 256, false);
        mOpen = true;
        return {};
    }
    void close() override
    {
        stop();
        mOpen = false;
    }
    bool isOpen() override { return mOpen; }
    void start(juce::AudioIODeviceCallback* callback) override
    {
        if (mOpen && callback && !mCallback) {
            mCallback = callback;
            mCallback->audioDeviceAboutToStart(this);
        }
    }
    void stop() override
    {
        if (juce::AudioIODeviceCallback* callback = std::exchange(mCallback, nullptr))
            callback->audioDeviceStopped();
    }
    bool isPlaying() override { return mCallback != nullptr; }
    // One block of the audio thread, through the callback the device was
    // started with (the device manager's). False while the device is not
    // running. The outputs are filled with a non-zero value beforehand.
    bool Pump(int frames)
    {
        if (!mCallback || frames <= 0)
            return false;
        for (auto& channel : mBlock)
            channel.assign(static_cast<size_t>(frames), 0.5f);
        float* outputs[2] = {mBlock[0].data(), mBlock[1].data()};
        const juce::AudioIODeviceCallbackContext context{};
        mCallback->audioDeviceIOCallbackWithContext(nullptr, 0, outputs, 2, frames, context);
        return true;
    }
    const std::vector<float>& PumpedOutput(int channel) const { return mBlock[static_cast<size_t>(channel)]; }
    juce::String getLastError() override { return mError; }
    int getCurrentBufferSizeSamples() override { return mSize; }
    double getCurrentSampleRate() override { return mRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return mOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }
    bool hasControlPanel() const override { return mSpec.mHasControlPanel; }
    bool showControlPanel() override
    {
        ++mLog.mControlPanels;
        return false;
    }

  private:
    ScriptedDeviceSpec mSpec;
    ScriptedDeviceLog& mLog;
    juce::String mError;
    juce::AudioIODeviceCallback* mCallback = nullptr;
    juce::BigInteger mOutputs;
    double mRate = 0.0;
    int mSize = 0;
    bool mOpen = false;
    std::vector<float> mBlock[2];
};

// The devices of a type in their list order; the first is the default one.
using ScriptedDevices = std::vector<std::pair<std::string, ScriptedDeviceSpec>>;

class ScriptedDeviceType : public juce::AudioIODeviceType {
  public:
    ScriptedDeviceType(const juce::String& name, ScriptedDevices devices,
                       std::shared_ptr<ScriptedDeviceLog> log = std::make_shared<ScriptedDeviceLog>())
        : juce::AudioIODeviceType(name), mDevices(std::move(devices)), mLog(std::move(log))
    {
    }
    void scanForDevices() override {}
    juce::StringArray getDeviceNames(bool wantInputNames) const override
    {
        juce::StringArray names;
        if (!wantInputNames)
            for (const auto& [name, spec] : mDevices)
                names.add(name);
        return names;
    }
    int getDefaultDeviceIndex(bool) const override { return 0; }
    int getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const override
    {
        return device && !asInput ? getDeviceNames(false).indexOf(device->getName()) : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice(const juce::String& outputName, const juce::String&) override
    {
        const auto found = std::find_if(mDevices.begin(), mDevices.end(),
                                        [&](const auto& device) { return device.first == outputName.toStdString(); });
        if (found == mDevices.end())
            return nullptr;
        return new ScriptedDevice(outputName, getTypeName(), found->second, *mLog);
    }
    ScriptedDeviceLog& Log() { return *mLog; }

  private:
    ScriptedDevices mDevices;
    std::shared_ptr<ScriptedDeviceLog> mLog;
};

// MIDI inputs of a list the test gives; enabling only records the state.
class ScriptedMidiPorts : public Norvane::Standalone::HostIOManager::MidiPorts {
  public:
    explicit ScriptedMidiPorts(juce::StringArray names)
    {
        for (const juce::String& name : names)
            mInputs.add({name, "id:" + name});
    }
    juce::Array<juce::MidiDeviceInfo> Available() const override { return mInputs; }
    void SetEnabled(juce::AudioDeviceManager&, const juce::String& identifier, bool enable) override
    {
        if (enable)
            mEnabled.insert(identifier.toStdString());
        else
            mEnabled.erase(identifier.toStdString());
    }
    bool IsEnabled(const juce::AudioDeviceManager&, const juce::String& identifier) const override
    {
        return mEnabled.count(identifier.toStdString()) > 0;
    }

    juce::Array<juce::MidiDeviceInfo> mInputs;
    std::set<std::string> mEnabled;
};

} // namespace StandaloneTest
