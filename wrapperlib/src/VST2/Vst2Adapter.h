#pragma once
// A VST2 effect over the VST3 classes of a plug-in factory: the effect
// creates the factory's processor and its controller, connects them as a VST3
// host does and carries the VST2 calls onto them.
//
// Threads: the thread that calls Create is the effect's main thread.
// Dispatcher calls come from the host's main thread, except effProcessEvents
// and the process calls, which come from its audio thread. The plug-in's
// deferred work runs on the host's main thread while an open editor gets idle
// calls, and on the plug-in's own message thread otherwise
// (PluginMessageThread.h). Parameter values set from any other thread reach
// the controller on the message thread within one flush period, or at the
// next dispatcher call on the main thread; the processor gets every value as
// a parameter change at the start of its next block. Nothing on the audio
// thread locks, allocates or logs.
#include "VST2/Vst2HostObjects.h"
#include "VST3/NKSHostNotifier.h"

#include <juce_events/juce_events.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Norvane::WrapperLib {

struct Vst2AdapterConfig {
    // Gives the factory with one reference for the adapter, which releases
    // it when it ends; asked only once the host has answered the version query.
    std::function<Steinberg::IPluginFactory*()> mGetFactory;
    // The processor class (an "Audio Module Class"); its controller class is
    // the one the processor names.
    Steinberg::TUID mProcessorClassId = {};
    int32_t mUniqueId = 0;
    // Called once the controller is initialised with the adapter's
    // vendor-extension notifier, and with null before the controller ends.
    std::function<void(Steinberg::FUnknown* controller, NKSHostNotifier* notifier)> mControllerNotifier;
};

class Vst2Adapter {
  public:
    // Host opcodes beyond the ones the ABI header names.
    static constexpr int32_t kHostOpcodeIOChanged = 13;
    static constexpr int32_t kHostOpcodeUpdateDisplay = 42;
    // Longest texts of the parameter opcodes, terminator excluded.
    static constexpr size_t kMaxParamText = 8;
    static constexpr size_t kMaxNameText = 63;
    // How often the message thread hands pending values to the controller.
    static constexpr int kFlushIntervalMs = 20;

    // Null when the host answers 0 to the version query (nothing is made
    // then) or when the plug-in's classes cannot be created and connected.
    static AEffect* Create(audioMasterCallback host, const Vst2AdapterConfig& config);
    static Vst2Adapter* FromEffect(AEffect* effect);

    ~Vst2Adapter();
    Vst2Adapter(const Vst2Adapter&) = delete;
    Vst2Adapter& operator=(const Vst2Adapter&) = delete;

    NKSHostNotifier& GetNotifier() { return mNotifier; }
    Steinberg::Vst::IComponent* GetComponent() const { return mComponent; }
    Steinberg::Vst::IEditController* GetController() const { return mController; }
    // Parameter changes and events dropped for want of room.
    uint32_t GetDroppedChanges() const { return mInputChanges.GetDropped(); }
    uint32_t GetDroppedEvents() const { return mEvents.GetDropped(); }

  private:
    struct ParamSlot {
        Steinberg::Vst::ParamID mId = 0;
        std::atomic<float> mValue{0.0f};
        std::atomic<uint8_t> mPending{0};
        // The controller's value as last read on the message thread, for
        // threads that must not wait for it.
        std::atomic<float> mControllerValue{0.0f};
    };
    static constexpr uint8_t kForProcessor = 1;
    static constexpr uint8_t kForController = 2;
    static constexpr int32_t kMidiChannels = 16;

    Vst2Adapter(audioMasterCallback host, const Vst2AdapterConfig& config, Steinberg::IPluginFactory* factory);
    bool Build(std::string& error);
    void Teardown();

    // AEffect entries.
    static intptr_t DispatcherEntry(AEffect* effect, int opcode, int index, intptr_t value, void* ptr, float opt);
    static void ProcessEntry(AEffect* effect, float** inputs, float** outputs, int frames);
    static void ProcessReplacingEntry(AEffect* effect, float** inputs, float** outputs, int frames);
    static void ProcessDoubleEntry(AEffect* effect, double** inputs, double** outputs, int frames);
    template <class Sample, class Write>
    void ProcessThroughScratch(Sample** inputs, Sample** outputs, int frames, Write write);
    static void SetParameterEntry(AEffect* effect, int index, float value);
    static float GetParameterEntry(AEffect* effect, int index);

    intptr_t Dispatch(int opcode, int index, intptr_t value, void* ptr, float opt);
    intptr_t HostCall(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
    bool OnMainThread() const { return std::this_thread::get_id() == mMainThread; }

    // Main-thread work.
    void Resume();
    void Suspend();
    void FlushControllerValues();
    void ReadControllerValues();
    void ReadMidiMapping();
    intptr_t GetChunk(void** data);
    intptr_t SetChunk(const void* data, intptr_t size);
    bool ReadParamInfo(int32_t index, Steinberg::Vst::ParameterInfo& info) const;
    void PrepareScratch();

    // Parameters.
    int32_t IndexOfId(Steinberg::Vst::ParamID id) const;
    void SetParameter(int32_t index, float value);
    float GetParameter(int32_t index);

    // Audio thread.
    void ProcessEvents(const VstEvents* events);
    void AddMidiEvent(const uint8_t* bytes, int32_t offset);
    void ProcessBlock(float** inputs, float** outputs, int32_t frames);
    void FillContext();

    // Controller edits.
    void OnBeginEdit(Steinberg::Vst::ParamID id);
    void OnPerformEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value);
    void OnEndEdit(Steinberg::Vst::ParamID id);
    void OnRestart(Steinberg::int32 flags);

    // Hands pending values to the controller on the message thread.
    class FlushTimer : public juce::Timer {
      public:
        explicit FlushTimer(Vst2Adapter& owner) : mOwner(owner) {}
        void timerCallback() override
        {
            mOwner.FlushControllerValues();
            mOwner.ReadControllerValues();
        }

      private:
        Vst2Adapter& mOwner;
    };

    AEffect mEffect{};
    audioMasterCallback mHost;
    Vst2AdapterConfig mConfig;
    std::thread::id mMainThread;
    // The notifier asks the host through the plain callback wrapper.
    Vst2HostCallbackWrapper mHostWrapper;
    NKSHostNotifier mNotifier;
    Vst2HostApplication mHostApplication;
    Vst2ComponentHandler mComponentHandler;

    Steinberg::IPluginFactory* mFactory = nullptr;
    Steinberg::PClassInfo2 mClassInfo{};
    Steinberg::Vst::IComponent* mComponent = nullptr;
    Steinberg::Vst::IAudioProcessor* mProcessor = nullptr;
    Steinberg::Vst::IEditController* mController = nullptr;
    Steinberg::Vst::IConnectionPoint* mComponentConnection = nullptr;
    Steinberg::Vst::IConnectionPoint* mControllerConnection = nullptr;
    bool mComponentInitialised = false;
    bool mControllerInitialised = false;
    bool mConnected = false;

    // Host parameters in the controller's order; mSortedIds maps ids back.
    std::unique_ptr<ParamSlot[]> mParams;
    int32_t mParamCount = 0;
    std::vector<std::pair<Steinberg::Vst::ParamID, int32_t>> mSortedIds;
    std::atomic<bool> mAnyForProcessor{false};
    std::atomic<bool> mAnyForController{false};
    // MIDI controller (0-127, aftertouch, pitch bend) -> parameter, per channel.
    std::unique_ptr<std::atomic<Steinberg::Vst::ParamID>[]> mMidiMapping;

    // Buses: VST2 channels are laid out bus after bus.
    std::vector<Steinberg::Vst::AudioBusBuffers> mInputBuses;
    std::vector<Steinberg::Vst::AudioBusBuffers> mOutputBuses;
    int32_t mInputChannels = 0;
    int32_t mOutputChannels = 0;
    int32_t mEventInputBuses = 0;

    double mSampleRate = 44100.0;
    int32_t mBlockSize = 1024;
    std::atomic<bool> mActive{false};
    std::atomic<int32_t> mProcessMode{Steinberg::Vst::kRealtime};

    // One block's host objects.
    // Fixed room, made at construction: filling them never allocates.
    static constexpr Steinberg::int32 kMaxQueues = 256;
    static constexpr Steinberg::int32 kMaxPoints = 64;
    static constexpr Steinberg::int32 kMaxEvents = 2048;
    static constexpr size_t kEventDataBytes = 64 * 1024;
    Vst3Host::ParameterChanges mInputChanges{kMaxQueues, kMaxPoints, Vst3Host::ParameterChanges::Room::kFixed};
    Vst3Host::ParameterChanges mOutputChanges{kMaxQueues, kMaxPoints, Vst3Host::ParameterChanges::Room::kFixed};
    Vst3Host::EventList mEvents{kMaxEvents, kEventDataBytes};
    uint32_t mDroppedSeen = 0; // audio thread
    Steinberg::Vst::ProcessContext mContext{};
    // Scratch for the accumulating and the 64-bit entries, mBlockSize frames per channel.
    std::vector<float> mScratch;
    std::vector<float*> mScratchIn;
    std::vector<float*> mScratchOut;
    int32_t mScratchFrames = 0;

    std::vector<uint8_t> mChunk;
    int32_t mCurrentProgram = 0;
    std::unique_ptr<FlushTimer> mFlushTimer;
    // Key of the editor's idle calls as a host run loop (PluginMessageThread).
    const char mIdleLoop = 0;

    // The editor: the controller's view embedded into the host's X11 window;
    // its resize requests go to the host as audioMasterSizeWindow.
    class EditorFrame : public Steinberg::IPlugFrame {
      public:
        explicit EditorFrame(Vst2Adapter& owner) : mOwner(owner) {}
        Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* rect) override;
        Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }

      private:
        Vst2Adapter& mOwner;
    };
    // The view's size (created when none exists yet); false without a view.
    bool EditorRect(ERect*& out);
    intptr_t OpenEditor(void* window);
    void CloseEditor();
    Steinberg::IPlugView* mEditorView = nullptr;
    bool mEditorAttached = false;
    EditorFrame mEditorFrame{*this};
    ERect mEditorRect{};

  public:
    Steinberg::IPlugView* GetEditorView() const { return mEditorView; }
};

} // namespace Norvane::WrapperLib
