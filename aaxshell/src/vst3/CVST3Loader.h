#pragma once
// The VST3 host the shell builds around one instance of the hosted plug-in:
// makes its processor and edit controller, initialises and connects them,
// prepares buses, parameter queues, event lists and the MIDI controller
// tables, runs one process call per AAX render call, and answers the
// controller as its component handler, passing edits on to the owner's AAX
// parameters. It tells the plug-in its host's name is "Norvane AAX Shell".
//
// Threads: construction, Init, restartComponent, the 50 ms timer and
// destruction on the host's main thread (the timer on whichever thread serves
// the shell's run loop); edits from the plug-in's editor thread; host
// parameter updates from the AAX parameter thread; AssignAudioBuffers and
// ProcessBlock on the audio thread. Each writer of parameter values towards
// the processor has a ring of its own, all drained by the audio thread.
#include "AAX.h"
#include "ParamRing.h"
#include "RunLoop.h"
#include "Vst3HostObjects.h"
#include "vst3/CHandleMidi.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <atomic>
#include <cstdint>
#include <memory>

class AAXShell_Owner;

namespace Norvane::AAXShell {

class CVST3Loader : public Steinberg::Vst::IHostApplication,
                    public Steinberg::Vst::IComponentHandler,
                    public Steinberg::Vst::IUnitHandler,
                    public Vst3Host::ITimerCallback {
  public:
    static constexpr Steinberg::int32 kMaxEvents = 2048;
    static constexpr Steinberg::int32 kPointsPerQueue = 16;
    static constexpr Steinberg::int32 kMaxFrames = 8192;
    static constexpr uint32_t kTimerMs = 50;

    // The writers of parameter values towards the processor.
    enum InputRing { kHostRing = 0, kEditorRing = 1, kMidiRing = 2, kInputRingCount = 3 };

    CVST3Loader(Steinberg::IPluginFactory* factory, const Steinberg::TUID classId, AAXShell_Owner* owner);
    virtual ~CVST3Loader();
    CVST3Loader(const CVST3Loader&) = delete;
    CVST3Loader& operator=(const CVST3Loader&) = delete;

    bool Init();
    void PrepareParameters();
    void PrepareBuses();
    int32_t ActivateMainBuses(Steinberg::Vst::BusDirection direction, uint64_t& mask);
    void InitMidiMapping();
    bool setupProcessing();

    // Audio thread.
    void FillProcessContext(float sampleRate, AAX_IMIDINode* transportNode);
    void AssignAudioBuffers(float* const* aaxInputs, float* const* aaxOutputs, int32_t frames);
    void ProcessBlock(int32_t frames);

    // A value for the processor from one of its writers; false when dropped.
    bool AddInputChange(InputRing ring, uint32_t id, double value, int32_t offset);

    Steinberg::Vst::IAudioProcessor* GetProcessor() const { return mProcessor; }
    Steinberg::Vst::IComponent* GetComponent() const { return mComponent; }
    Steinberg::Vst::IEditController* GetController() const { return mController; }
    Steinberg::Vst::IEventList* GetInputEvents() { return mInputEvents.get(); }
    Vst3Host::ParameterChanges& GetInputChanges() { return mInputChanges; }
    const Steinberg::Vst::ProcessContext& GetProcessContext() const { return mProcessContext; }
    MidiMapping GetMidiMapping();
    uint64_t GetInputBusMask() const { return mInputMask; }
    uint64_t GetOutputBusMask() const { return mOutputMask; }
    size_t GetRingSlots() const { return mOutputRing ? mOutputRing->Slots() : 0; }
    uint32_t GetInputRingDropped(InputRing ring) const
    {
        return mInputRings[ring] ? mInputRings[ring]->GetDropped() : 0;
    }
    // Whether the audio thread has taken every value written to the ring.
    bool IsInputRingEmpty(InputRing ring) const { return !mInputRings[ring] || mInputRings[ring]->Empty(); }

    // IHostApplication
    Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override;
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID cid, Steinberg::TUID iid, void** obj) override;
    // IComponentHandler
    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id,
                                              Steinberg::Vst::ParamValue valueNormalized) override;
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;
    // IUnitHandler
    Steinberg::tresult PLUGIN_API notifyUnitSelection(Steinberg::Vst::UnitID unitId) override;
    Steinberg::tresult PLUGIN_API notifyProgramListChange(Steinberg::Vst::ProgramListID listId,
                                                          Steinberg::int32 programIndex) override;
    // ITimerCallback
    void onTimer(Vst3Host::Timer* timer) override;

    // Owned by the fake host: the plug-in's references do not count.
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

  private:
    void ReportLatency();

    AAXShell_Owner* mOwner;
    Steinberg::Vst::IAudioProcessor* mProcessor = nullptr;
    Steinberg::Vst::IComponent* mComponent = nullptr;
    Steinberg::Vst::IEditController* mController = nullptr;
    Steinberg::Vst::IUnitInfo* mUnitInfo = nullptr;
    Steinberg::Vst::IMidiMapping* mMidiMapping = nullptr;
    bool mComponentInitialized = false;
    bool mControllerInitialized = false;
    bool mConnected = false;
    bool mProcessingStarted = false;

    Vst3Host::HostProcessData mProcessData;
    Steinberg::Vst::ProcessContext mProcessContext{};
    Vst3Host::ParameterChanges mInputChanges{0, kPointsPerQueue, Vst3Host::ParameterChanges::Room::kFixed};
    Vst3Host::ParameterChanges mOutputChanges{0, kPointsPerQueue, Vst3Host::ParameterChanges::Room::kFixed};
    std::unique_ptr<Vst3Host::EventList> mInputEvents;
    std::unique_ptr<Vst3Host::EventList> mOutputEvents;
    std::unique_ptr<ParamRing> mInputRings[kInputRingCount];
    std::unique_ptr<ParamRing> mOutputRing;
    int32_t mParameterCount = 0;
    uint64_t mInputMask = 0;
    uint64_t mOutputMask = 0;
    std::unique_ptr<Vst3Host::Timer> mTimer;
    int32_t (*mMidiTables)[kMidiTableSize] = nullptr;
    int32_t mProgramParam[kMidiChannels];
    int32_t mProgramSteps[kMidiChannels];
    bool mUsesService = false;
};

} // namespace Norvane::AAXShell
