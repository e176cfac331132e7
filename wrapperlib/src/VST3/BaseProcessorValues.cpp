// The processor component's parameter values, the internal parameters that
// steer it, and the messages to and from the edit controller.
#include "CLog.h"
#include "FixedString256.h"
#include "NorvaneProcessor/PlugInsManager.h"
#include "NorvaneProcessor/PlugInsMixer.h"
#include "NorvaneProcessor/ProcessDataManager.h"
#include "Params/SharedFloat.h"
#include "VST3/BaseProcessor.h"
#include "VST3/NorvaneWrapperLibMsg.h"
#include "VST3/ReleaseFreedMemory.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Norvane::WrapperLib {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Masks off the internal bit, then divides: the quotient by kParamsPerSlot is the slot, the
// remainder the local index. An id of 2 * kParamsPerSlot + 5 gives slot 2, index 5, with or
// without the internal bit. Both outputs are written even when the slot is out of range, so the
// result must be checked before they index a per-slot array.
bool BaseProcessor::SplitId(uint32_t id, uint32_t& slot, uint32_t& index) const
{
    const uint32_t number = id & ~kInternalParamBit;
    slot = number / kParamsPerSlot;
    index = number % kParamsPerSlot;
    return slot < kSlotCount;
}

InstrumentParamDesc& BaseProcessor::GetSlotParamDesc(uint32_t slot)
{
    return mParamDescriptors.GetInstrumentParamDesc(slot);
}

// The result can be -1 for a slot without such a parameter; SetEnginesPresetLoading tests for that
// before it splits the id.
int32_t BaseProcessor::GetPresetLoadingParamId(uint32_t slot) const
{
    return GetReservedInternalParamId(kRI_PresetLoading, slot);
}

IMidiAssignmentTable* BaseProcessor::GetMidiAssignments()
{
    return mMidi ? mMidi->GetTable() : nullptr;
}

// Works for internal parameters only, since it goes through GetInternalValue: an id without the
// internal bit gives false, size 0 and a null pointer.
bool BaseProcessor::GetParamData(uint32_t globalId, uint32_t& size, const void*& data)
{
    int32_t n = 0;
    GetInternalValue(globalId, n, data);
    size = static_cast<uint32_t>(n);
    return data != nullptr;
}

// Audio thread too: no allocation, no waiting.
float BaseProcessor::GetVstValue(uint32_t id)
{
    uint32_t slot = 0, index = 0;
    // The order of the tests matters: mVstValues may be indexed by slot only after SplitId has
    // accepted it. The same chain guards SetVstValue.
    if ((id & kInternalParamBit) || !SplitId(id, slot, index) || index >= mVstValues[slot].size())
        return -1.0f;
    return LoadSharedFloat(mVstValues[slot][index]);
}

// Stores the value first, then follows the end of a preset load, then hands the value to the
// engines. A value from the audio path stops before that last step and takes no path that logs.
void BaseProcessor::SetVstValue(uint32_t id, float value, int32_t origin)
{
    uint32_t slot = 0, index = 0;
    if ((id & kInternalParamBit) || !SplitId(id, slot, index) || index >= mVstValues[slot].size()) {
        if (origin != kOriginAudioPath)
            NV_LOG("parameters", kLogError, "BaseProcessor: vst param id does not exist: ", id);
        return;
    }
    StoreSharedFloat(mVstValues[slot][index], value);

    // The host hands "VST_PresetLoading" over in a block (origin 3): its end of
    // a load counts as much as one the controller sends by message.
    int32_t presetLoadingVst = -1;
    if (slot == 0 && GetReservedVstParamId(kRV_PresetLoading, presetLoadingVst, 0) &&
        static_cast<uint32_t>(presetLoadingVst) == id) {
        // Stored before the internal flag is lowered below: SetInternalValue refuses to lower
        // PresetLoading while mVstPresetLoading is still up, so the reverse order would leave the
        // load open.
        mVstPresetLoading.store(value > 0.0f);
        const int32_t presetLoading = SlotZeroId(kRI_PresetLoading);
        // True only when a load is open and this value ends it. The value is compared with exactly
        // zero, and the parameter has to exist in slot 0.
        const bool lower = mPresetLoading.load() && value == 0.0f && presetLoading != -1;
        if (origin == kOriginAudioPath) {
            if (lower) {
                // Lowering the flag here would run SetInternalValue, with its logs and its push to
                // the engines, on the audio path. Only a request is left; RunDeferredWork takes it
                // up later.
                mPresetLoadingToLower.store(true);
                WakeDataTimer();
            }
        } else {
            NV_LOG("audio_engine", kLogNotice, "[Processor] set VstPresetLoading status to ", value > 0.0f);
            if (lower) {
                const float zero = 0.0f;
                SetInternalValue(static_cast<uint32_t>(presetLoading), 4, &zero, kOriginProcessor);
            }
        }
    }
    if (origin == kOriginAudioPath)
        return;
    // Before initialisation the value is kept but not pushed, and that is not reported as an
    // error.
    if (!mInitialised)
        return;
    if (mManager && mDataManager) {
        if (!mDataManager->PushParamDataFromProcessorNotify(id, &value, sizeof(value), *mManager))
            NV_LOG("parameters", kLogError, "Processor: could not process vst paramdata (id:", id, ")");
    } else {
        NV_LOG("parameters", kLogError, "Processor: could not process vst paramdata (id:", id,
               ") PluginManager or ProcessDataMgr not initialized");
    }
}

// Both outputs are cleared first, so each failure looks the same: size 0 and a null pointer.
// Callers test the pointer. An id without the internal bit counts as a failure, the reverse of
// GetVstValue.
void BaseProcessor::GetInternalValue(uint32_t id, int32_t& outSize, const void*& outData)
{
    outSize = 0;
    outData = nullptr;
    uint32_t slot = 0, index = 0;
    if (!(id & kInternalParamBit) || !SplitId(id, slot, index))
        return;
    if (ParamValue* value = mInternalValues[slot].GetValue(index | kInternalParamBit)) {
        value->GetData(&outData, &outSize);
    }
}

// A false result makes SetInternalValue stop before it stores anything. A record of the right size
// is accepted even when there is no MIDI object to apply it to.
bool BaseProcessor::HandleMidiLearn(uint32_t size, const void* data)
{
    // The record has one exact size: anything else is not a record.
    if (size != sizeof(MidiLearnRecord) || !data) {
        NV_LOG("parameters", kLogError, "MIDI learn record of ", size, " bytes refused");
        return false;
    }
    MidiLearnRecord record;
    // Copied rather than cast, because the payload is plain bytes with no promise of alignment.
    std::memcpy(&record, data, sizeof(record));
    if (mMidi)
        mMidi->ApplyMidiLearn(record);
    return true;
}

void BaseProcessor::HandleEngineLoading(float f)
{
    // A count of instrument slots: more than there are slots (or not a
    // number) is held to what a preset can load.
    const auto count = static_cast<uint32_t>(f > 0.0f ? std::min(f, static_cast<float>(kSlotCount)) : 0.0f);
    // A value of 2.0 stores 2, and two slot choices then count it down to 0 in HandleSlotChoice. A
    // negative value or NaN fails the comparison with zero and stores 0, which neither raises the
    // loading flag nor waits.
    mEnginesToLoad.store(count);
    if (count != 0) {
        mPresetLoading.store(true);
        WaitForAudioThread("EngineLoading");
    }
    NV_LOG("audio_engine", kLogNotice, "[Processor] receive nb engine to load from controller or RunWorkingThread ",
           count);
}

// Loads the chosen instrument on the slot, then takes one off the number of engines still to load.
// The count goes down whatever LoadEngineOnSlot returns, so one failed load does not keep the
// controller waiting for the end.
void BaseProcessor::HandleSlotChoice(uint32_t slot, const ParamDescriptor& desc, float f)
{
    const int32_t instrument = InstrumentParamDesc::NormalizedToItem(desc, f);
    LoadEngineOnSlot(static_cast<uint32_t>(instrument < 0 ? 0 : instrument), slot);
    ReleaseFreedMemorySoon();
    WakeDataTimer();
    uint32_t count = mEnginesToLoad.load();
    // Stops at zero: 2 becomes 1, while 1 and 0 both become 0. A plain decrement of an unsigned 0
    // would wrap to a huge count. A choice made with no count announced therefore also reports the
    // end below.
    count = count <= 1 ? 0 : count - 1;
    mEnginesToLoad.store(count);
    NV_LOG("audio_engine", kLogNotice, "[Processor] set param EngineLoading to ", count);
    const int32_t engineLoading = SlotZeroId(kRI_EngineLoading);
    if (count == 0 && engineLoading != -1 && mDataManager) {
        NV_LOG("audio_engine", kLogNotice,
               "[Processor] EngineLoading Done - send it to the controller through asynchronous RunWorkingThread call");
        const Processor::ParameterPacket packet{static_cast<uint32_t>(engineLoading), 0, 0.0f};
        // The end-of-loading packet matters more than what already waits in slot 0's queues: when
        // it is not accepted, those queues are emptied and it is tried once more.
        if (!mDataManager->AddParameterPacketOnOutputQueue(packet, 0)) {
            mDataManager->ClearSlotQueues(0);
            mDataManager->AddParameterPacketOnOutputQueue(packet, 0);
        }
    }
}

// Side effects of the float parameters that steer the component. SetInternalValue calls this
// before it stores the value, and not for values from the audio path or from a state being
// applied.
void BaseProcessor::HandleFloatRules(uint32_t id, const ParamDescriptor& desc, float f)
{
    // The test for -1 comes first because a missing parameter, cast to unsigned, would become
    // 0xFFFFFFFF and could be compared as if it were an id.
    const auto is = [id](int32_t candidate) { return candidate != -1 && static_cast<uint32_t>(candidate) == id; };
    int32_t midiController = -1, previewMode = -1;
    GetReservedInterfaceParamId(kRF_MidiController, midiController, 0);
    GetReservedInterfaceParamId(4, previewMode, 0);

    if (is(midiController)) {
        const int n = static_cast<int>(desc.mValueNames.size());
        if (n > 0 && mMidi)
            mMidi->SetCurrentController(desc.mValueNames[NormalizedToIndex(f, n)]);
    }
    if (is(SlotZeroId(kRI_PresetLoading))) {
        NV_LOG("audio_engine", kLogNotice, "[Processor] set internal PresetLoading status to ", f > 0.0f);
        if (f > 0.0f) {
            mPresetLoading.store(true);
            // Once processing has begun, the VST flag goes up along with the internal one, so the
            // load ends only after VST_PresetLoading has come down too.
            if (mProcessCalled.load())
                mVstPresetLoading.store(true);
        } else if (mPresetLoading.load()) {
            if (!mVstPresetLoading.load()) {
                mPresetLoading.store(false);
                NV_LOG("audio_engine", kLogNotice, "[Processor] set GLOBAL PresetLoading status to ", false);
            }
        }
    }
    if (is(SlotZeroId(kRI_EngineLoading)))
        HandleEngineLoading(f);
    // The choice for slot 2 is the id directly after the one for slot 1: with slot 1's at N, id N
    // loads slot 1 and N + 1 loads slot 2. The two parameters must stay next to each other in the
    // table.
    const int32_t slotChoice = SlotZeroId(kRI_SlotChoice);
    if (is(slotChoice))
        HandleSlotChoice(1, desc, f);
    else if (slotChoice != -1 && static_cast<uint32_t>(slotChoice) + 1 == id)
        HandleSlotChoice(2, desc, f);
    if (is(SlotZeroId(kRI_MIDITakeOverMode))) {
        const int n = static_cast<int>(desc.mValueNames.size());
        // An empty name list gives index 0 instead of a conversion over zero items. Indexes of 3
        // and above are ignored.
        const int index = n > 0 ? NormalizedToIndex(f, n) : 0;
        if (index < 3 && mMidi)
            mMidi->SetTakeOverMode(index);
    }
    if (is(previewMode))
        NV_LOG("parameters", kLogNotice, "preview mode ", f > 0.0f);
    // Handshake with the controller: 0.1 says that it starts loading its state, 0.2 that it has
    // finished, and SendStateDone answers with 0.4. The comparisons are exact, so the sender has
    // to use the same float constants.
    if (is(SlotZeroId(kRI_StateSynchronisation))) {
        if (f == 0.1f) {
            NV_LOG("state", kLogNotice, "[SYNCHRO] P<-C : Controller state loading");
            mControllerStateLoading.store(true);
            mStateLoading.store(true);
            WakeDataTimer();
            // The processor's own state is already applied: tell the controller.
            if (mStateStep.load() == kStateStepProcessorLoaded)
                SendStateDone();
        }
        if (f == 0.2f) {
            mControllerStateLoading.store(false);
            // No state of the processor's own is pending: nothing holds the audio any more.
            if (mStateStep.load() != kStateStepProcessorLoaded && mStateStep.load() != 3)
                mStateLoading.store(false);
        }
        // Last step of the handshake. When setState ended while the controller was still loading,
        // it left mStateLoading up; the controller's 0.2 then releases it here. The feedback
        // streams are sent again for the filled slots from 1 up.
        if (mStateStep.load() == kStateStepProcessorLoaded && f == 0.2f) {
            NV_LOG("state", kLogNotice, "[SYNCHRO] P<-C : Controller state done and processor state done - process");
            mStateLoading.store(false);
            mStateStep.store(5);
            if (mManager)
                for (uint32_t slot = 1; slot < mManager->GetSlotCount(); ++slot)
                    if (mParamDescriptors.GetInstrumentIndexForSlot(slot) >= 0)
                        SendFeedbackStreamsToController(slot);
        }
    }
}

// The product's mute and solo switches of the instrument slots ("Slot1_Mute",
// "Slot2_Solo", ...) act in the slot mixer, before the mixer engine.
void BaseProcessor::ApplySlotSwitch(const std::string& name, const void* data)
{
    // The name must be exactly ten characters: in "Slot1_Mute" the digit is at index 4, the
    // underscore at 5 and the switch name starts at 6. Other slot 0 parameters leave here
    // untouched.
    constexpr size_t kPrefix = 6; // "SlotN_"
    if (name.size() != kPrefix + 4 || name.compare(0, 4, "Slot") != 0 || name[5] != '_')
        return;
    // A character below '0' gives a negative difference, which turns into a very large unsigned
    // number and fails the range check below.
    const uint32_t slot = static_cast<uint32_t>(name[4] - '0');
    if (slot < 1 || slot > PlugInsMixer::kInstrumentSlots)
        return;
    // The caller has already checked that mMixer exists and that data holds at least one float.
    float value = 0.0f;
    std::memcpy(&value, data, sizeof(value));
    const std::string what = name.substr(kPrefix);
    if (what == "Mute")
        mMixer->SetSlotMuted(slot, value > 0.0f);
    else if (what == "Solo")
        mMixer->SetSlotSoloed(slot, value > 0.0f);
}

// Checks the id and size, runs the float rules, stores the value, applies mixer switches and last
// pushes to the engines. True does not always mean stored: lowering PresetLoading while VST
// parameters are still loading is accepted and ignored.
bool BaseProcessor::SetInternalValue(uint32_t id, uint32_t size, const void* data, int32_t origin)
{
    const ParamDescriptor& desc = mParamDescriptors.GetDescriptorFromId(id);
    if (desc.mName.empty()) {
        NV_LOG_ASSERT("parameters", false, "descriptor is not initialized ", id);
        return false;
    }
    if (!(id & kInternalParamBit)) {
        NV_LOG("parameters", kLogError, "Not an internal param : id=", id);
        return false;
    }
    uint32_t slot = 0, index = 0;
    if (!SplitId(id, slot, index) || !mInternalValues[slot].GetValue(index | kInternalParamBit)) {
        NV_LOG("parameters", kLogError, "BaseProcessor: internal param id does not exist: ", id);
        return false;
    }
    // A MIDI learn record has its own exact size check in place of the descriptor's. Once
    // accepted, it goes on to be stored like any other value.
    if (id == kMidiLearnParamId) {
        if (!HandleMidiLearn(size, data))
            return false;
    } else if (desc.mData.GetDataSize() < size && !desc.HasFlag(kFlagVariableSize)) {
        // Only a value larger than its descriptor is refused here; a smaller one passes, and a
        // variable-size parameter may have any size.
        NV_LOG_ASSERT("parameters", false, " desc size shorter than param size received ",
                      NV_LOG_WATCH(desc.mData.GetDataSize()), NV_LOG_WATCH(size));
        return false;
    }
    // The rules can load engines and wait for the audio thread, so the audio path skips them. A
    // state being applied skips them too: setStateFromPresetData has already loaded the engines,
    // and a restored slot choice must not load them again.
    if (desc.mData.IsFloat() && origin != kOriginAudioPath && !mApplyingState) {
        float f = 0.0f;
        if (data && size >= sizeof(float))
            std::memcpy(&f, data, sizeof(f));
        const int32_t presetLoading = SlotZeroId(kRI_PresetLoading);
        // Returning here keeps the stored value and the engines in the loading state as well. The
        // lowering comes later, from SetVstValue or RunDeferredWork, once mVstPresetLoading is
        // down.
        if (presetLoading != -1 && static_cast<uint32_t>(presetLoading) == id && f <= 0.0f && mPresetLoading.load() &&
            mVstPresetLoading.load()) {
            NV_LOG("audio_engine", kLogNotice,
                   "[Processor] set internal PresetLoading status to false, BUT still some vst parameters loading "
                   "-> dont do anything");
            return true;
        }
        HandleFloatRules(id, desc, f);
    }
    try {
        // The float rules have already taken effect when storing throws; only the storing, the
        // mixer switch and the push are left out.
        mInternalValues[slot].SetValue(index | kInternalParamBit, static_cast<int32_t>(size), data);
    } catch (const std::exception& e) {
        NV_LOG("parameters", kLogError, "internal value not stored: ", e.what());
        return false;
    }
    // Unlike the float rules, this runs for each origin, so mute and solo also follow a restored
    // state and values from the audio path.
    if (slot == 0 && mMixer && desc.mData.IsFloat() && data && size >= sizeof(float))
        ApplySlotSwitch(desc.mName, data);
    // For the audio path the stored copy is enough. SendEngineValueToController uses this origin
    // so that a value just read from an engine is not pushed back to it.
    if (origin == kOriginAudioPath || !mInitialised)
        return true;
    if (mManager && mDataManager)
        return mDataManager->PushParamDataFromProcessorNotify(id, data, size, *mManager);
    NV_LOG("parameters", kLogError, "Processor: could not process internal paramdata (id:", id,
           ") PluginManager or ProcessDataMgr not initialized");
    return false;
}

// ---------------------------------------------------------------------------
tresult PLUGIN_API BaseProcessor::notify(IMessage* message)
{
    const MessageThreadGuard onMessageThread;
    if (!message) {
        NV_LOG("message", kLogError, "input message ptr is null");
        return kResultFalse;
    }
    // Exceptions are caught here and turned into kResultFalse, so that none crosses the plug-in
    // interface into the host.
    try {
        bool handled = false;
        uint32_t id = 0;
        const void* payload = nullptr;
        uint64_t size = 0;
        if (GetInternalParamFromMessage(message, id, payload, size)) {
            const ParamDescriptor& desc = mParamDescriptors.GetDescriptorFromId(id);
            // Only payloads that really are floats are tested. A four-byte data block may hold any
            // bits: an integer -1 is 0xFFFFFFFF, which read as a float is NaN and would be refused
            // wrongly.
            if (size == sizeof(float) && (!(id & kInternalParamBit) || desc.mData.IsFloat())) {
                float value = 0.0f;
                std::memcpy(&value, payload, sizeof(value));
                if (!std::isfinite(value)) {
                    NV_LOG("message", kLogError, "value refused: not a finite number (id:", id, ")");
                    return kResultFalse;
                }
            }
            // A VST parameter whose payload is not exactly one float stays unhandled and is
            // answered with kResultFalse.
            if (id & kInternalParamBit) {
                handled = SetInternalValue(id, static_cast<uint32_t>(size), payload, kOriginController);
            } else if (size == sizeof(float)) {
                float value = 0.0f;
                std::memcpy(&value, payload, sizeof(value));
                SetVstValue(id, value, kOriginController);
                handled = true;
            }
            if (!handled)
                NV_LOG("message", kLogError, "could not process the paramdata (id:", id, ", name:", desc.mName);
            return handled ? kResultOk : kResultFalse;
        }
        uint64_t link = 0;
        if (GetControllerLinkFromMessage(message, link)) {
            mControllerLink = link;
            // A link sent before the host connected this side waits for the connection.
            if (!peerConnection) {
                mPendingLink = link;
                return kResultOk;
            }
            return AdoptControllerLink(link) ? kResultOk : kResultFalse;
        }
        NV_LOG("internal", kLogInfo,
               "get binary of ControllerToProcessor message failed, maybe no attribute of this type ");
        return Component::notify(message);
    } catch (const std::exception& e) {
        NV_LOG("message", kLogError, "exception in notify : ", e.what());
    } catch (...) {
        NV_LOG("message", kLogError, "exception in notify");
    }
    return kResultFalse;
}

// Tells the controller that the processor's state is applied. The value goes out as a message
// only: the stored parameter keeps its value and the float rules do not run. Nothing is sent
// without a connection or a synchronisation parameter.
void BaseProcessor::SendStateDone()
{
    const int32_t sync = SlotZeroId(kRI_StateSynchronisation);
    const float done = 0.4f;
    if (sync != -1 && peerConnection)
        SendInternalParamToController(&done, sizeof(done), static_cast<uint32_t>(sync));
}

// Sends VST parameters as well as internal ones; the internal bit of the id tells them apart.
bool BaseProcessor::SendInternalParamToController(const void* data, uint32_t size, uint32_t globalId)
{
    const SendResult result =
        SendInternalParam(this, peerConnection, mScratchAttributes, globalId, data, size, InProcessController());
    // A block's program change has reached the controller (or will not):
    // in process, any load it starts has begun by now.
    int32_t program = -1;
    // Counts the program change as dealt with even when sending failed, so that nobody waits for
    // it for ever. The comparison with the queued count stops it from running ahead: with 3 queued
    // and 2 sent it becomes 3, and a further send leaves it at 3.
    if (mDataManager && !(globalId & kInternalParamBit) && GetReservedVstParamId(kRV_ProgramChange, program, 0) &&
        static_cast<uint32_t>(program) == globalId &&
        mProgramChangesSent.load() != mDataManager->GetProgramChangesQueued())
        mProgramChangesSent.fetch_add(1);
    if (result == SendResult::kSent)
        return true;
    const ParamDescriptor& desc = mParamDescriptors.GetDescriptorFromId(globalId);
    if (result == SendResult::kNotBuilt)
        NV_LOG("message", kLogError,
               "BP::could not process message to steinberg message - idx = ", globalId & ~kInternalParamBit,
               " internal = ", (globalId & kInternalParamBit) != 0, " name : ", desc.mName);
    else
        NV_LOG("message", kLogError,
               "BP::could not send message to the controller - idx = ", globalId & ~kInternalParamBit,
               " internal = ", (globalId & kInternalParamBit) != 0, " name : ", desc.mName);
    return false;
}

void BaseProcessor::WakeDataTimer() noexcept
{
    if (ProcessDataManager* data = mDataManager.get())
        data->WakeTimer();
}

void BaseProcessor::RunDeferredWork()
{
    // The offline block waits outside any block: the hold passes at once and
    // hands the engines what is queued for them, the backlog behind a full
    // ring included, which no block would take meanwhile.
    if (mOfflineWaiting.load() && mDataManager && mManager) {
        const AudioHold hold(*this);
    }
    // The exchange takes the request exactly once. Several requests raised before this run count
    // as one, and one raised afterwards stays for the next run.
    if (!mPresetLoadingToLower.exchange(false))
        return;
    NV_LOG("audio_engine", kLogNotice, "[Processor] set VstPresetLoading status to ", mVstPresetLoading.load());
    // A load that began since keeps the flag up.
    const int32_t presetLoading = SlotZeroId(kRI_PresetLoading);
    if (presetLoading == -1 || !mPresetLoading.load() || mVstPresetLoading.load())
        return;
    const float zero = 0.0f;
    // Goes through the float rules with the processor as origin, which clears mPresetLoading,
    // stores the zero and pushes it to the engines.
    SetInternalValue(static_cast<uint32_t>(presetLoading), 4, &zero, kOriginProcessor);
}

// Reads a parameter back from the slot's engine, brings the component's own copy up to date and
// sends the value to the controller. Slots without an initialised engine are passed over silently.
void BaseProcessor::SendEngineValueToController(uint32_t slot, uint32_t localId)
{
    if (!mManager)
        return;
    if (slot >= mManager->GetSlotCount()) {
        NV_LOG("process", kLogError, "invalid processor slot id");
        return;
    }
    PlugInHandler* handler = mManager->GetPlugInHandler(slot);
    if (!handler || !handler->IsInitialized())
        return;
    const bool internal = (localId & kInternalParamBit) != 0;
    const uint32_t index = localId & ~kInternalParamBit;
    if (mParamDescriptors.IsInvalidIndex(slot, index, !internal)) {
        NV_LOG("parameters", kLogError, "Can't send engine value to controller: param ", index,
               " doesn't exist in slot ", slot);
        return;
    }
    const uint32_t id = InstrumentParamDescProxy::MakeGlobalId(slot, localId);
    const ParamDescriptor& desc = mParamDescriptors.GetDescriptor(slot, localId);
    // A negative engine id marks a parameter with no counterpart in the engine, so there is
    // nothing to read.
    if (desc.mEngineParamId < 0)
        return;
    if (desc.mData.GetDataSize() == sizeof(float)) {
        float engineValue = 0.0f;
        if (!handler->GetParameter(static_cast<uint32_t>(desc.mEngineParamId), &engineValue))
            return;
        // Engine units are converted to the parameter's scale only for floats; another four-byte
        // value passes unscaled.
        const float value =
            desc.mData.IsFloat() ? handler->ScaleIProcessorValueToParam(desc, engineValue) : engineValue;
        if (internal) {
            int32_t size = 0;
            const void* stored = nullptr;
            GetInternalValue(id, size, stored);
            float current = 0.0f;
            if (stored && size == sizeof(float))
                std::memcpy(&current, stored, sizeof(current));
            // The copy is written only when it differs, but the message below goes out either way,
            // so the controller hears the value even when the processor already had it.
            if (stored && current != value)
                SetInternalValue(id, sizeof(value), &value, kOriginAudioPath);
        } else if (GetVstValue(id) != value) {
            SetVstValue(id, value, kOriginAudioPath);
        }
        SendInternalParamToController(&value, sizeof(value), id);
        return;
    }
    int32_t size = 0;
    const void* stored = nullptr;
    GetInternalValue(id, size, stored);
    if (!stored || size <= 0)
        return;
    // The engine writes straight into the stored block. The stored size goes in through n, and
    // whatever n holds after the call is the number of bytes sent.
    auto n = static_cast<uint32_t>(size);
    if (!handler->GetParameterData(static_cast<uint32_t>(desc.mEngineParamId), const_cast<void*>(stored), &n))
        return;
    SendInternalParamToController(stored, n, id);
}

// Gives the controller the addresses of the slot's feedback streams, each written into the stored
// block of its parameter. An address has meaning only within this process and while the stream
// exists.
void BaseProcessor::SendFeedbackStreamsToController(uint32_t slot)
{
    if (!mDataManager || slot >= kSlotCount || mParamDescriptors.GetInstrumentIndexForSlot(slot) < 0)
        return;
    const InstrumentParamDesc* table = mParamDescriptors.FindInstrumentParamDesc(slot);
    if (!table)
        return;
    for (const int32_t localId : table->mStreamParameters) {
        const auto local = static_cast<uint32_t>(localId);
        const bool internal = (local & kInternalParamBit) != 0;
        if (mParamDescriptors.IsInvalidIndex(slot, local & ~kInternalParamBit, !internal)) {
            NV_LOG("parameters", kLogError, "Can't send engine value to controller: param ", local,
                   " doesn't exist in slot ", slot);
            // An index missing from the slot's table ends the whole run, while a parameter without
            // a stored block or a valid stream is merely skipped below.
            return;
        }
        const uint32_t id = InstrumentParamDescProxy::MakeGlobalId(slot, local);
        const ParamDescriptor& desc = mParamDescriptors.GetDescriptor(slot, local);
        int32_t size = 0;
        const void* stored = nullptr;
        GetInternalValue(id, size, stored);
        // GetInternalValue yields null for an id without the internal bit, so VST parameters in
        // the list are skipped here.
        if (!stored || desc.mStreamId < 0 ||
            static_cast<uint32_t>(desc.mStreamId) >= mDataManager->GetFeedbackStreamCount(slot))
            continue;
        FeedbackStream* stream = mDataManager->GetFeedbackStream(slot, static_cast<uint32_t>(desc.mStreamId));
        if (!StoreAddressInBuffer(const_cast<void*>(stored), static_cast<uint64_t>(size), stream))
            continue;
        // Only the link-sized start of the block is sent, however large the block itself is.
        SendInternalParamToController(stored, kControllerLinkSize, id);
    }
}

} // namespace Norvane::WrapperLib
