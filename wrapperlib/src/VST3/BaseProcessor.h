#pragma once
// The VST3 audio processor component of the plug-in. It owns the engine
// hosting (processor-library manager, slot mixer, process-data manager), keeps
// the processor side of every parameter value, its state as the current
// preset, and loads instruments onto slots 1 and 2 while audio runs.
//
// Threads: initialize, terminate, setState, getState, notify and the value
// setters run on the message thread, which each host entry point holds for
// its call (PluginMessageThread.h); process runs on the audio thread.
// The flags that keep the audio thread out of the slot chain are atomics; a
// control-thread change of the slots first raises a hold and waits (at most
// 20 x 10 ms) for a running block to end, and is refused when it does not.
//
// The controller's mapping manager reaches the audio path through the
// ControllerLink the processor adopts from "ContToProc" (ControllerLink.h says
// who may destroy what); each block reads it through the link it counted
// itself in for.
#include "NorvaneProcessor/IPlugInsManagerOwner.h"
#include "NorvaneProcessor/IProcessDataManagerOwner.h"
#include "NorvaneProcessor/InternalParamValues.h"
#include "Params/IParametersModifier.h"
#include "Product/ProductHeader.h"
#include "VST3/AudioEffectBase.h"
#include "VST3/KeptHostEvents.h"
#include "VST3/PluginMessageThread.h"
#include "VST3/ProcessorServices.h"

#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {
class PresetData;
}

namespace Norvane::WrapperLib {

class ControllerLink;
class HostBlockPiece;
class PlugInsManager;
class PlugInsMixer;
class ProcessDataManager;

// Class ids and identity of the product's two classes.
extern const Steinberg::FUID kProcessorClassUID;  // "rvoNVASIPlv2Proc"
extern const Steinberg::FUID kControllerClassUID; // "rvoNVASIPlv2Ctrl"

class BaseProcessor : public AudioEffectBase,
                      public IPlugInsManagerOwner,
                      public IProcessDataManagerOwner,
                      public IParametersModifier {
  public:
    // Origins of values (last argument of the setters).
    static constexpr int32_t kOriginController = 2;
    static constexpr int32_t kOriginAudioPath = 3;
    static constexpr int32_t kOriginProcessor = 4;
    static constexpr int32_t kOriginPreset = 5;
    // The wait for the audio thread to leave a block.
    static constexpr int kWaitSteps = 20;
    static constexpr int kWaitStepMs = 10;
    // Longest an offline block waits for a load that shows no progress before
    // it renders as things are; for a program change the controller holds
    // back while its database is brought up to date, as long as another
    // instance may hold that update (its lock is taken over after 121 s).
    static constexpr int kOfflineLoadWaitMs = 10000;
    static constexpr int kOfflineHeldProgramWaitMs = 125000;
    // The sample rates every instrument plays right; setupProcessing refuses
    // any other.
    static constexpr double kLowestSampleRate = 22050.0;
    static constexpr double kHighestSampleRate = 192000.0;
    static constexpr uint32_t kMidiLearnParamId = 0x80000004u;
    // Channels of the event input bus "Midi In".
    static constexpr int32_t kMidiChannelCount = 16;

    BaseProcessor();
    ~BaseProcessor() override;

    // The factory's create function.
    static Steinberg::FUnknown* createInstance(void* context);

    // IPluginBase
    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API terminate() override;
    // IComponent
    Steinberg::tresult PLUGIN_API setActive(Steinberg::TBool state) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) override;
    // IConnectionPoint
    Steinberg::tresult PLUGIN_API connect(Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult PLUGIN_API disconnect(Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override;
    // IAudioProcessor
    Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs,
                                                     Steinberg::int32 numIns,
                                                     Steinberg::Vst::SpeakerArrangement* outputs,
                                                     Steinberg::int32 numOuts) override;
    Steinberg::uint32 PLUGIN_API getLatencySamples() override;
    Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
    Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;

    // How a preset carries its data values: the state's hexadecimal text, or
    // the bytes themselves, as a preset file holds them.
    enum class PresetDataForm { kHexText, kRawBytes };
    virtual Steinberg::tresult setStateFromPresetData(const JuceNorvaneLib::PresetData& preset, bool endLoading,
                                                      PresetDataForm form = PresetDataForm::kHexText);
    virtual void ProcessAudio(Steinberg::Vst::ProcessData& data);
    virtual void UpdateSilenceFlags(Steinberg::Vst::ProcessData& data);
    // Sets every channel's silence bit on the first `buses` output buses;
    // clears the first bus's flags when it is not among them.
    static void MarkOutputsSilent(Steinberg::Vst::ProcessData& data, Steinberg::int32 buses);

    // Engine loading.
    bool LoadEngineOnSlot(uint32_t instrumentId, uint32_t slot);
    bool InitSlotValues(uint32_t slot);

    // IParametersModifier
    float GetVstValue(uint32_t id) override;
    void SetVstValue(uint32_t id, float value, int32_t origin) override;
    void GetInternalValue(uint32_t id, int32_t& outSize, const void*& outData) override;
    bool SetInternalValue(uint32_t id, uint32_t size, const void* data, int32_t origin) override;

    // IPlugInsManagerOwner
    InstrumentParamDesc& GetSlotParamDesc(uint32_t slot) override;
    int32_t GetPresetLoadingParamId(uint32_t slot) const override;
    float GetVstParameterValue(uint32_t globalId) override { return GetVstValue(globalId); }
    bool GetParamData(uint32_t globalId, uint32_t& size, const void*& data) override;

    // IProcessDataManagerOwner
    InstrumentParamDescProxy* GetParamDescProxy() override { return &mParamDescriptors; }
    IParametersModifier* GetParametersModifier() override { return this; }
    IMidiAssignmentTable* GetMidiAssignments() override;
    // The mapping manager the running block counted itself in for; none outside a block.
    IParamMappingMgr* GetParamMappingMgr() override { return mBlockMapping; }
    bool IsConnectedToController() const override { return peerConnection != nullptr; }
    int32_t GetStateStep() const override { return mStateStep.load(); }
    bool IsStateLoading() const override { return mStateLoading.load(); }
    bool SendInternalParamToController(const void* data, uint32_t size, uint32_t globalId) override;
    void SendEngineValueToController(uint32_t slot, uint32_t localId) override;
    // Lowers "PresetLoading" once the host's "VST_PresetLoading" = 0 came in a block.
    void RunDeferredWork() override;
    bool HasDeferredWork() const override { return mPresetLoadingToLower.load() || mOfflineWaiting.load(); }
    void SendFeedbackStreamsToController(uint32_t slot);
    // "StateSynchronisation" = 0.4 to the controller: the processor's state is applied.
    void SendStateDone();
    // Control thread: when the latency differs from the one the host was
    // last given, the controller is told, so that the host asks again.
    void AnnounceLatency();
    // Tells the controller the rate the processor is set up for.
    void AnnounceSampleRate();

    // Observers for the host side and the tests.
    bool IsProcessing() const { return mProcessing.load(); }
    bool IsPresetLoading() const { return mPresetLoading.load(); }
    uint32_t GetEnginesToLoad() const { return mEnginesToLoad.load(); }
    // Audio thread, or while no block runs: the host events kept for the engines.
    const KeptHostEvents& GetKeptHostEvents() const { return *mKeptEvents; }
    uint64_t GetControllerLink() const { return mControllerLink; }
    // Whether a controller link is adopted (the audio path drives mapped targets).
    bool HasAdoptedControllerLink() const { return mLink.load() != nullptr; }
    // The controller this processor's messages go to in process (see ControllerLink.h); none when unlinked.
    Steinberg::Vst::IConnectionPoint* InProcessController() const;
    const std::string& GetContentPath() const { return mContentPath; }
    const std::string& GetControllersPath() const { return mControllersPath; }
    PlugInsManager* GetPlugInsManager() const { return mManager.get(); }
    // Any thread: the data manager's timer has something to do.
    void WakeDataTimer() noexcept;
    ProcessDataManager* GetProcessDataManager() const { return mDataManager.get(); }
    // The content file name the module of that file name reads.
    static std::string ContentFileNameForModule(const std::string& modulePath);

    OBJ_METHODS(BaseProcessor, AudioEffectBase)
    REFCOUNT_METHODS(AudioEffectBase)

  protected:
    // Services built by other parts of the plug-in. The MIDI service is the
    // processor's copy of the MIDI assignment model by default.
    virtual std::unique_ptr<IProcessorMidiService> CreateMidiService();
    // Reads the initial preset named by the featured-presets list (FeaturedPresets.cpp).
    virtual bool LoadFeaturedPresets(JuceNorvaneLib::PresetData& preset);

  private:
    // Keeps the audio thread out of the slot chain while it lives.
    class AudioHold {
      public:
        explicit AudioHold(BaseProcessor& owner);
        ~AudioHold();
        AudioHold(const AudioHold&) = delete;
        AudioHold& operator=(const AudioHold&) = delete;
        // False when a block was still running after the whole wait.
        bool Ok() const { return mOk; }

      private:
        BaseProcessor& mOwner;
        bool mOk = false;
        bool mDirect = false; // this hold turned direct delivery on
    };

    bool WaitForAudioThread(const char* what);
    // Waits (bounded) until no block that started before the call still runs.
    bool WaitForBlockEnd(const char* what);
    bool AdoptControllerLink(uint64_t address);
    void DropControllerLink();
    bool SplitId(uint32_t id, uint32_t& slot, uint32_t& index) const;
    // Global id of a reserved parameter of slot 0; -1 when not declared (internal
    // ids have bit 31 set, so they read negative as int32).
    int32_t SlotZeroId(uint32_t entry) const { return GetReservedInternalParamId(entry, 0); }
    void HandleFloatRules(uint32_t id, const ParamDescriptor& desc, float f);
    void HandleEngineLoading(float f);
    void HandleSlotChoice(uint32_t slot, const ParamDescriptor& desc, float f);
    bool HandleMidiLearn(uint32_t size, const void* data);
    // Mute and solo of an instrument slot, by the switch's name, to the slot mixer.
    void ApplySlotSwitch(const std::string& name, const void* data);
    void ApplyHardwareConfiguration();
    void FillState(JuceNorvaneLib::PresetData& preset);
    // The identity of the preset that plays, as the controller linked in
    // process tells it now; otherwise the one last restored or applied stays.
    void RefreshPresetIdentity();
    void KeepPresetIdentity(const JuceNorvaneLib::PresetData& preset);
    bool ApplyStateValues(const JuceNorvaneLib::PresetData& preset, PresetDataForm form);
    void SetEnginesPresetLoading(float value);
    void ClearOutputs(Steinberg::Vst::ProcessData& data);
    // A load is under way: engines, values, a state, or a program change
    // from a block that the controller has not been handed yet.
    bool IsLoadUnderWay() const;
    // The linked controller holds a program or bank change back for a while
    // (its database is being brought up to date): its load is still to come.
    bool ControllerHoldsProgram() const;
    // Offline, outside a block's run (before it, or after the piece that
    // holds a program change): waits for the load under way (bounded).
    void AwaitLoadOffline();
    // Offline: the block in pieces that end on its program changes, each
    // change's load awaited before the frames after it.
    void ProcessOfflineAtProgramChanges(Steinberg::Vst::ProcessData& data);

    // Constructed first and destroyed last: the framework and the message
    // thread outlive everything below, which goes while the message thread is held.
    MessageThreadUser mMessageThread;
    std::array<std::vector<float>, kSlotCount> mVstValues;
    std::array<InternalParamValues, kSlotCount> mInternalValues;
    std::atomic<bool> mProcessing{false};
    std::atomic<bool> mStateLoading{false};
    // The controller announced (0.1) that it loads its state and has not ended (0.2).
    std::atomic<bool> mControllerStateLoading{false};
    std::atomic<bool> mPresetLoading{false};
    std::atomic<bool> mVstPresetLoading{false};
    std::atomic<bool> mProcessCalled{false};
    // The host's "VST_PresetLoading" = 0 reached a block while the preset-loading
    // flag was up: the message thread lowers "PresetLoading" (and tells the
    // engines) at its next tick, since a block may not feed the engines' rings.
    std::atomic<bool> mPresetLoadingToLower{false};
    std::atomic<uint32_t> mEnginesToLoad{0};
    std::atomic<int32_t> mStateStep{0};
    std::atomic<int32_t> mAudioHolds{0};
    // The latency the host was last given; -1 while it has never asked.
    std::atomic<int64_t> mHostLatency{-1};
    // The audio thread's view of the initialised flag.
    std::atomic<bool> mReady{false};
    // The host's last set-up asked for a rate outside the playable range:
    // the blocks are silent until one within it.
    std::atomic<bool> mRateRefused{false};
    bool mApplyingState = false;
    std::unique_ptr<PlugInsManager> mManager;
    std::unique_ptr<PlugInsMixer> mMixer;
    std::unique_ptr<ProcessDataManager> mDataManager;
    std::unique_ptr<IProcessorMidiService> mMidi;
    uint64_t mControllerLink = 0;
    // The adopted link (control threads write it, the audio thread reads it),
    // the address received while not connected, and the manager of the block
    // that runs (audio thread only).
    std::atomic<ControllerLink*> mLink{nullptr};
    // Readers of the link outside a block (the offline wait); the link is let
    // go only once none is left.
    mutable std::atomic<int32_t> mLinkReaders{0};
    uint64_t mPendingLink = 0;
    IParamMappingMgr* mBlockMapping = nullptr;
    std::atomic<uint64_t> mBlocksDone{0};
    // Program changes of the blocks handed to the controller.
    std::atomic<uint32_t> mProgramChangesSent{0};
    // Audio thread: the offline wait gave up on the load under way.
    bool mOfflineWaitSpent = false;
    // An offline block waits for a load outside any block: the message
    // thread hands what the load queued straight to the engines.
    std::atomic<bool> mOfflineWaiting{false};
    // Host events of the blocks that skip the engines or run them without
    // notes during a load (audio thread only), and whether such a block came
    // during a load, so that the held keys are struck again once it ends.
    std::unique_ptr<KeptHostEvents> mKeptEvents = std::make_unique<KeptHostEvents>();
    // The piece of an offline block up to a program change, or after one.
    std::unique_ptr<HostBlockPiece> mLoadPiece;
    // Frames processed since the set-up (counted by the audio thread, reset
    // by the set-up while no block runs), and the engines' block, on whose
    // grid an offline load lands.
    std::atomic<int64_t> mFramesProcessed{0};
    static constexpr int64_t kLoadGrid = 32;
    bool mKeptThroughLoad = false;
    // An engine was replaced on a slot since the last block that ran the engines.
    std::atomic<bool> mEngineReplaced{false};
    std::string mContentPath;
    std::string mControllersPath;
    Steinberg::IPtr<Steinberg::Vst::HostAttributeList> mScratchAttributes;
    // The preset that plays: the text archive of its identifiers and marks
    // (no values); empty when not known.
    std::string mPresetIdentity;
    // Applies the hardware configuration once the system's MIDI outputs are known.
    class HardwareWatch : public juce::Timer {
      public:
        static constexpr int kIntervalMs = 100;
        explicit HardwareWatch(BaseProcessor& owner) : mOwner(owner) {}
        void timerCallback() override
        {
            if (mOwner.mInitialised)
                mOwner.ApplyHardwareConfiguration();
            else
                stopTimer();
        }

      private:
        BaseProcessor& mOwner;
    };
    HardwareWatch mHardwareWatch{*this};
};

} // namespace Norvane::WrapperLib
