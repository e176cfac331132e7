#pragma once
// The bridge between the audio and MIDI devices and the hosted plug-in's
// processor: the audio device callback (MIDI conversion, process record,
// process call) and the MIDI input callback (collector, MIDI clock tempo,
// start and stop). The device manager never touches the plug-in while audio
// runs: it posts commands that the audio thread handles after each block (or
// the settings panel, on the message thread, while no device runs).
#include "Vst3HostObjects.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <boost/lockfree/spsc_queue.hpp>

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

namespace Norvane::Standalone {

class JackMidiInput;
class Vst3Plugin;

class HostStreamer : public juce::AudioIODeviceCallback, public juce::MidiInputCallback {
  public:
    enum Command : int32_t { CONNECT = 0, DISCONNECT = 1, RECONNECT = 2, ERROR = 3 };
    static constexpr size_t kCommandCapacity = 32;
    static constexpr int kMaxBlock = 4096;
    // Every event a block of the devices brings, up to what the plug-in's
    // per-slot lists take; beyond it the list keeps its releases.
    static constexpr int kMaxEvents = 1024;
    static constexpr size_t kSysexBytes = 256;
    // "CONNECT", "DISCONNECT", "RECONNECT", "ERROR" for any value above 2.
    static const char* CommandName(int command);

    HostStreamer();
    ~HostStreamer() override;

    // Audio thread.
    void audioDeviceIOCallbackWithContext(const float* const* inputChannelData, int numInputChannels,
                                          float* const* outputChannelData, int numOutputChannels, int numSamples,
                                          const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart(juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}
    void audioDeviceError(const juce::String&) override {}

    // MIDI input threads.
    void handleIncomingMidiMessage(juce::MidiInput* source, const juce::MidiMessage& message) override;
    void handlePartialSysexMessage(juce::MidiInput*, const juce::uint8*, int, double) override {}

    // Message thread, the only producer. A full queue drops the command with a record.
    void PostCommand(Command inCmd);
    // The one consumer at a time: the audio thread after each block, or the
    // settings panel while no device runs.
    void HandleCommands();

    // Message thread, before the commands that make the audio thread read them.
    void SetPendingPlugin(Vst3Plugin* plugin) { mPending = plugin; }
    // The JACK MIDI input whose messages each block takes in, as the MIDI
    // inputs' callbacks bring theirs; none: no such input. Message thread,
    // while no audio callback runs.
    void SetJackMidiInput(JackMidiInput* input) { mJackMidi.store(input); }
    // The audio thread's connection reads only the rate and buffer size, from
    // atomics: a second device change may rewrite the set-up (its strings
    // among them) while the audio thread handles the first one's command.
    void SetDeviceSetup(const juce::AudioDeviceManager::AudioDeviceSetup& setup)
    {
        mSetup = setup;
        mConnectRate.store(setup.sampleRate);
        mConnectBufferSize.store(setup.bufferSize);
    }
    const juce::AudioDeviceManager::AudioDeviceSetup& GetDeviceSetup() const { return mSetup; }
    // Commands posted and not yet handled. Message thread (the producer's side).
    size_t GetPendingCommandCount() const { return kCommandCapacity - mCommandFifo.write_available(); }
    // Told every command as it is posted, on the message thread; tests read the sequence.
    void SetPostObserver(std::function<void(Command)> observer) { mPostObserver = std::move(observer); }

    bool IsConnected() const { return mConnected.load(); }
    Vst3Plugin* GetCurrentPlugin() const { return mCurrent; }
    float GetTempo() const { return mTempo.load(); }
    bool IsPlaying() const { return mPlaying.load(); }
    const ::Norvane::Vst3Host::EventList& GetEventList() const { return mEvents; }
    const Steinberg::Vst::ProcessContext& GetProcessContext() const { return mContext; }

    // One message converted into the block's events or a controller edit;
    // public so tests drive the conversion table directly. Audio thread.
    void ConvertMessage(const juce::MidiMessage& message, int sampleOffset);
    // One MIDI clock tick at this time stamp (seconds). MIDI input thread.
    void ClockTick(double seconds);

    // Message thread: writes the records of what the audio thread met since
    // the last call (blocks skipped, exceptions caught, events that did not
    // fit), which the audio thread only counts: it never formats or writes a
    // record itself.
    void ReportAudioNotes();

  private:
    bool Connect();
    void Disconnect();
    void FreeBusBuffers();
    void CollectMidi(int numSamples);
    void TakeJackMidi();
    void SendController(int channel, int controller, double value);
    static void ClearOutputs(float* const* outputs, int count, int numSamples);

    boost::lockfree::spsc_queue<Command, boost::lockfree::capacity<kCommandCapacity>> mCommandFifo;
    juce::AudioDeviceManager::AudioDeviceSetup mSetup;
    std::atomic<double> mConnectRate{0.0};
    std::atomic<int> mConnectBufferSize{0};
    Vst3Plugin* mPending = nullptr;
    Vst3Plugin* mCurrent = nullptr;
    Vst3Plugin* mPrevious = nullptr;
    std::array<uint8_t, 16> mModWheelLsb{};
    std::array<uint8_t, 16> mModWheelMsb{};
    std::array<uint8_t, 3> mProgramChange{};
    std::array<uint8_t, kSysexBytes> mSysex{};
    std::atomic<bool> mConnected{false};
    std::atomic<JackMidiInput*> mJackMidi{nullptr};
    std::atomic<float> mTempo{120.0f};
    std::atomic<bool> mPlaying{false};
    double mLastBeatTime = 0.0;
    std::array<float, 4> mTempoSamples{120.0f, 120.0f, 120.0f, 120.0f};
    int32_t mNextTempoSample = 0;
    int32_t mClockTicks = 0;
    ::Norvane::Vst3Host::HostProcessData mData;
    Steinberg::Vst::ProcessContext mContext{};
    Steinberg::Vst::ProcessSetup mProcessSetup{Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, kMaxBlock,
                                               44100.0};
    Steinberg::Vst::IAudioProcessor* mProcessor = nullptr;
    juce::MidiBuffer mMidiBlock;
    juce::MidiMessageCollector mCollector;
    ::Norvane::Vst3Host::EventList mEvents{kMaxEvents};
    // Counted on the audio thread, reported by ReportAudioNotes.
    struct AudioNotes {
        std::atomic<uint64_t> mNoPlugin{0};
        std::atomic<uint64_t> mLongBlocks{0};
        std::atomic<int> mLongBlock{0};
        std::atomic<int> mLongBlockMax{0};
        std::atomic<uint64_t> mExceptions{0};
        std::atomic<bool> mExceptionKept{false};
        std::atomic<bool> mExceptionReady{false};
        char mException[160] = {};
        std::atomic<uint32_t> mDropped{0};
        // The message thread's side.
        uint64_t mNoPluginSeen = 0;
        uint64_t mLongBlocksSeen = 0;
        uint64_t mExceptionsSeen = 0;
        uint32_t mDroppedSeen = 0;

        void KeepException(const char* what) noexcept;
    };
    AudioNotes mNotes;
    std::function<void(Command)> mPostObserver;
};

} // namespace Norvane::Standalone
