#pragma once
// What the process-data manager needs of its owner, the processor component.
//
// Threads: the descriptor proxy, the parameter modifier, the MIDI assignments
// and the mapping manager are used on the audio thread as well, so the owner's
// implementations of what the manager calls there (value getters and setters
// with origin 3, the assignment entries and take-over, the mapping queries)
// must neither wait nor allocate; the flags are read on the audio and the
// message thread and must be backed by atomics; the two senders run on the
// message thread only.
#include <cstdint>

namespace Norvane::WrapperLib {

class IMidiAssignmentTable;
class InstrumentParamDescProxy;
class IParametersModifier;
class IParamMappingMgr;

class IProcessDataManagerOwner {
  public:
    // State step once the processor's own state has been applied.
    static constexpr int32_t kStateStepProcessorLoaded = 4;

    virtual ~IProcessDataManagerOwner() = default;

    virtual InstrumentParamDescProxy* GetParamDescProxy() = 0;
    virtual IParametersModifier* GetParametersModifier() = 0;
    // Null while there is none.
    virtual IMidiAssignmentTable* GetMidiAssignments() = 0;
    virtual IParamMappingMgr* GetParamMappingMgr() = 0;

    virtual bool IsConnectedToController() const = 0;
    virtual int32_t GetStateStep() const = 0;
    virtual bool IsStateLoading() const = 0;

    // Message thread. Sends one value to the edit controller.
    virtual bool SendInternalParamToController(const void* data, uint32_t size, uint32_t globalId) = 0;
    // Message thread. Reads one engine parameter of the slot (slot-local id,
    // bit 31 for internal) and forwards it when it changed.
    virtual void SendEngineValueToController(uint32_t slot, uint32_t localId) = 0;
    // Message thread, at each of the manager's ticks: what the audio thread
    // left for the message thread to finish.
    virtual void RunDeferredWork() {}
    // Any thread: RunDeferredWork has something to do.
    virtual bool HasDeferredWork() const { return false; }
};

} // namespace Norvane::WrapperLib
