/*
 * Looks up the system's MIDI outputs on a background thread and opens them by index. The first
 * query starts one look for the whole process, and later queries share its result. GetOutputNames
 * and OpenOutput do not wait for it: until the look has ended they work on an empty list, so a
 * caller that needs the real one calls WaitForSystemList first.
 */
#include "Midi/MidiOutputPorts.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace Norvane::WrapperLib {

namespace {

class JuceMidiOutputPort : public IMidiOutputPort {
  public:
    explicit JuceMidiOutputPort(std::unique_ptr<juce::MidiOutput> output) : mOutput(std::move(output)) {}
    void SendMessageNow(const juce::MidiMessage& message) override { mOutput->sendMessageNow(message); }

  private:
    std::unique_ptr<juce::MidiOutput> mOutput;
};

// The system's outputs, looked up once per process. Destroyed with the
// library, after its look has ended.
class SystemMidiOutputs {
  public:
    static SystemMidiOutputs& Get()
    {
        static SystemMidiOutputs outputs;
        return outputs;
    }
    // Joins in the body, while the mutex, condition and list that Look writes to still exist.
    // Destroying a joinable std::thread would end the process.
    ~SystemMidiOutputs()
    {
        if (mThread.joinable())
            mThread.join();
    }

    bool IsKnown()
    {
        Start();
        return mKnown.load();
    }
    // True once the look has ended, false when the time runs out first. The predicate also covers
    // a look that ended before this call, whose notification has already passed.
    bool Wait(int milliseconds)
    {
        Start();
        std::unique_lock<std::mutex> lock(mMutex);
        return mDone.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return mKnown.load(); });
    }
    juce::Array<juce::MidiDeviceInfo> Devices()
    {
        Start();
        const std::lock_guard<std::mutex> lock(mMutex);
        return mDevices;
    }

  private:
    void Start()
    {
        std::call_once(mStarted, [this] { mThread = std::thread([this] { Look(); }); });
    }
    void Look()
    {
        juce::Array<juce::MidiDeviceInfo> found;
        // The system's MIDI service reports a missing sequencer on standard
        // error: without the device there is nothing to look at.
        if (::access("/dev/snd/seq", R_OK | W_OK) == 0)
            found = juce::MidiOutput::getAvailableDevices();
        // Locked after the slow device query, so Devices is not held up by it. The list is filled
        // before the flag is set, so whoever sees mKnown finds the devices too.
        const std::lock_guard<std::mutex> lock(mMutex);
        mDevices = found;
        mKnown.store(true);
        mDone.notify_all();
    }

    std::once_flag mStarted;
    std::thread mThread;
    std::mutex mMutex;
    std::condition_variable mDone;
    std::atomic<bool> mKnown{false};
    juce::Array<juce::MidiDeviceInfo> mDevices;
};

} // namespace

bool JuceMidiOutputPorts::IsSystemListKnown()
{
    return SystemMidiOutputs::Get().IsKnown();
}

bool JuceMidiOutputPorts::WaitForSystemList(int milliseconds)
{
    return SystemMidiOutputs::Get().Wait(milliseconds);
}

std::vector<std::string> JuceMidiOutputPorts::GetOutputNames()
{
    std::vector<std::string> names;
    for (const juce::MidiDeviceInfo& device : SystemMidiOutputs::Get().Devices())
        names.push_back(device.name.toStdString());
    return names;
}

// The index counts in the order of GetOutputNames. Null when it is out of range or the device does
// not open.
std::unique_ptr<IMidiOutputPort> JuceMidiOutputPorts::OpenOutput(int index)
{
    const juce::Array<juce::MidiDeviceInfo> devices = SystemMidiOutputs::Get().Devices();
    if (index < 0 || index >= devices.size())
        return nullptr;
    std::unique_ptr<juce::MidiOutput> output = juce::MidiOutput::openDevice(devices[index].identifier);
    if (output == nullptr)
        return nullptr;
    return std::make_unique<JuceMidiOutputPort>(std::move(output));
}

} // namespace Norvane::WrapperLib
