// Host event translation: what a slot's engine receives in a block.
#include "KeepReleases.h"
#include "NorvaneProcessor/PlugInsManager.h"
#include "NorvaneProcessor/ProcessDataManager.h"

#include "Params/IParamMappingMgr.h"
#include "Params/IParametersModifier.h"
#include "Params/InstrumentParamDescProxy.h"
#include "Params/SharedFloat.h"
#include "Product/ProductHeader.h"
#include "VST3/ControllerServices.h"

#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Norvane::WrapperLib {

using namespace Norvane::Processor;
using Steinberg::kResultOk;
namespace Vst = Steinberg::Vst;

namespace {

// The value 64/127 stands for no movement of a relative controller, which sends steps and not
// positions. A byte of 65 arrives as 65/127 and so moves the parameter up by 1/127 of its assigned
// range; 63 moves it down by as much.
constexpr float kRelativeCentre = 64.0f / 127.0f;
constexpr uint32_t kMidiChannels = 16;
constexpr auto kHelperControllers = static_cast<uint32_t>(kMidiHelperControllers); // 0..127, then two more per channel
constexpr int32_t kRelativeAssignment = 1;
// Entries of the MIDI controller table (kMidiControllerNames).
constexpr uint32_t kControllerPitchBend = 0;
constexpr uint32_t kControllerAfterTouch = 1;
constexpr uint32_t kControllerSustain = 2;
constexpr uint32_t kControllerAllNotesOff = 8;
constexpr uint32_t kControllerAllSoundsOff = 9;
constexpr uint32_t kControllerOmniModeOff = 10; // then omni on, poly mode on/off, poly mode on

// A value scaled to a 7-bit MIDI data byte: 0..1 times 127, truncated, kept
// within 0..127 (NaN gives 0).
uint8_t ToMidiByte(float value)
{
    const float scaled = value * 127.0f;
    // Written as a negated comparison because every comparison with NaN is false: NaN leaves here
    // with the negatives and with 0. Casting a NaN or an out-of-range float to an integer is
    // undefined, so both ends are dealt with before the cast. A velocity of 0.5 gives 63.5 and is
    // sent as 63.
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 127.0f)
        return 127;
    return static_cast<uint8_t>(scaled);
}

// All three conditions are needed before a packet can be made: the parameter is meant for an
// engine, names one of its parameters and belongs to a processor. One that fails here is still
// stored by AddParameterPacketOnAudioEngineQueue, but no engine receives it.
bool IsBoundToEngine(const ParamDescriptor& desc)
{
    return desc.mTransmitToEngine && !desc.mProcessorParamName.empty() && desc.mProcessorIndex >= 0;
}

// The 4-byte float stored for an id, or fallback when there is none.
float StoredFloat(IParametersModifier& modifier, uint32_t id, float fallback)
{
    int32_t size = 0;
    const void* data = nullptr;
    modifier.GetInternalValue(id, size, data);
    // The store also holds values of other sizes, so the size is checked before the bytes are read
    // as a float. A missing value takes the same way out.
    if (size != static_cast<int32_t>(sizeof(float)) || !data)
        return fallback;
    return LoadSharedFloat(data);
}

} // namespace

// A global id packs three things: the internal bit selects the table, the rest divided by
// kParamsPerSlot is the slot, and the remainder is the index in that table. The id 2 *
// kParamsPerSlot + 5 is thus entry 5 of slot 2's host parameters. Null covers a slot out of range
// or without an instrument, a missing table, an index past its end and an entry without a name.
const ParamDescriptor* ProcessDataManager::FindDescriptor(const InstrumentParamDescProxy& proxy,
                                                          uint32_t globalId) const noexcept
{
    const uint32_t number = globalId & ~kInternalParamBit;
    const uint32_t slot = number / kParamsPerSlot;
    const uint32_t index = number % kParamsPerSlot;
    if (slot >= kSlotCount || proxy.GetInstrumentIndexForSlot(slot) < 0)
        return nullptr;
    const InstrumentParamDesc* table = proxy.FindInstrumentParamDesc(slot);
    if (!table)
        return nullptr;
    const bool internal = (globalId & kInternalParamBit) != 0;
    // The two tables have counts of their own, so the limit has to come from the same table that
    // the next line indexes.
    if (index >= (internal ? table->GetInternalParamCount() : table->GetVstParamCount()))
        return nullptr;
    const ParamDescriptor& desc = internal ? table->GetInternalDescriptors()[index] : table->GetVstDescriptors()[index];
    return desc.mName.empty() ? nullptr : &desc;
}

// Finds the slot by comparing addresses: a record belongs to the slot whose parameter list it
// points to. This works only once SetUpNorvaneProcessData has set mParamPackets; a record that
// points anywhere else gives -1.
int32_t ProcessDataManager::FindSlotOfParamList(const ProcessData_V3& record) const noexcept
{
    for (uint32_t slot = 0; slot < kSlotCount; ++slot)
        if (record.mParamPackets == mQueues->mSlots[slot].mParamList)
            return static_cast<int32_t>(slot);
    return -1;
}

// Fills the record in a fixed order: counts and audio buses, list pointers, queued values, the
// host's parameter changes, then its events with the controller moves between them. An unknown
// parameter makes the result false, but the rest of the block is still translated. A missing
// output bus is only logged and leaves the result true.
bool ProcessDataManager::SetUpNorvaneProcessData(const Vst::ProcessData& host, ProcessData_V3& record, uint32_t slot,
                                                 PlugInsManager& manager) noexcept
{
    // An exception that leaves a noexcept function ends the process, so one that reaches this body
    // becomes a false result. The translating members called below are noexcept themselves and let
    // none through to here.
    try {
        mAudioLog.NewBlock();
        // Only a log record: the block goes on. Of the host's parameter changes, those for MIDI
        // helper parameters are then refused in TranslateParameterChanges.
        if (!IsSetUp())
            NV_AUDIO_LOG_LOC(mAudioLog, "message", kLogError, "you need to call setup first");
        const InstrumentParamDescProxy* proxy = GetParamDescProxy();
        if (!proxy) {
            NV_AUDIO_LOG_LOC(mAudioLog, "parameters", kLogDebug, "No Parameter Descriptors, can't setup process data!");
            return false;
        }
        IParametersModifier* modifier = GetParamModifier();
        if (!modifier) {
            NV_AUDIO_LOG_LOC(mAudioLog, "parameters", kLogDebug,
                             "No Parameter Model (no get/set param value available), can't setup process data!");
            return false;
        }
        if (slot >= kSlotCount) {
            NV_AUDIO_LOG_LOC(mAudioLog, "process", kLogError,
                             "This function be called from the audio thread, OR the audio thread ID is wrong which "
                             "means another functions has been called from the wrong thread");
            return false;
        }
        SlotQueues& q = mQueues->mSlots[slot];
        bool result = true;

        // The counts are cleared before the check against the manager's slots below, so a block
        // that returns there shows no packets of the block before. Everything after this only
        // appends.
        record.mMidiCount = 0;
        record.mParamCount = 0;
        record.mDataCount = 0;
        record.mOutParamCount = 0;
        record.mOutDataCount = 0;
        record.mOutMidiCount = 0;
        record.mNumSamples = host.numSamples > 0 ? static_cast<uint32_t>(host.numSamples) : 0;
        const bool hasOutputBus = host.numOutputs > 0 && host.outputs;
        const bool hasInputBus = host.numInputs > 0 && host.inputs;
        const int32_t outputChannels = hasOutputBus ? host.outputs[0].numChannels : 0;
        const int32_t inputChannels = hasInputBus ? host.inputs[0].numChannels : 0;
        record.mNumOutputs = outputChannels > 0 ? static_cast<uint32_t>(outputChannels) : 0;
        record.mNumInputs = inputChannels > 0 ? static_cast<uint32_t>(inputChannels) : 0;

        if (!hasOutputBus) {
            NV_AUDIO_LOG_LOC(mAudioLog, "process", kLogInfo, "no output bus ...");
        } else {
            // Buses wider than stereo are logged and used for their first two
            // channels: the engines are given at most the two channels the
            // record's arrays hold.
            if (record.mNumInputs == 0) {
                record.mInputs = nullptr;
            } else {
                if (record.mNumInputs > 2) {
                    NV_AUDIO_LOG_LOC(mAudioLog, "process", kLogInfo,
                                     "nb of channels not supported: ", record.mNumInputs);
                    record.mNumInputs = 2;
                }
                float** channels = host.inputs[0].channelBuffers32;
                // An input with one usable channel out of two counts as no input at all, so an
                // engine that sees two channels can read both pointers. A stereo bus whose second
                // pointer is null gives mNumInputs 0.
                if (!channels || !channels[0] || (record.mNumInputs == 2 && !channels[1])) {
                    record.mNumInputs = 0;
                    record.mInputs = nullptr;
                } else {
                    record.mInputs = channels;
                }
            }
            if (record.mNumOutputs > 2) {
                NV_AUDIO_LOG_LOC(mAudioLog, "process", kLogInfo, "nb of channels not supported: ", record.mNumOutputs);
                record.mNumOutputs = 2;
            }
            float** channels = host.outputs[0].channelBuffers32;
            // The count decides whether the outputs may be used: mOutputs is set only when each
            // counted channel has a buffer, and otherwise the count is 0 and the pointer is not
            // changed. Read mOutputs only when mNumOutputs is above 0.
            if (record.mNumOutputs > 0) {
                if (channels && channels[0] && (record.mNumOutputs == 1 || channels[1]))
                    record.mOutputs = channels;
                else
                    record.mNumOutputs = 0;
            }
        }

        if (slot >= manager.GetSlotCount()) {
            NV_AUDIO_LOG(mAudioLog, "process", kLogError, "invalid processor slot id");
            return result;
        }
        {
            // The braces end this use of the slot before anything else happens.
            // AddParameterPacketOnAudioEngineQueue takes a use of its own further down, and the
            // two should not overlap.
            PlugInsManager::SlotUse use = manager.UseSlot(slot);
            record.mFeedbackCount = use ? use->GetFeedbackChannelCount() : 0;
            record.mFeedbacks = record.mFeedbackCount ? use->GetFeedbackChannels() : nullptr;
        }

        // These pointers have to be in place before any packet is added. FindSlotOfParamList,
        // RouteMidiToSlot and AppendSlotMidi compare them with the slot's own lists and drop the
        // packet when they differ.
        record.mDataPackets = q.mDataList;
        record.mParamPackets = q.mParamList;
        record.mMidiPackets = q.mMidiList;
        // Read at most once per block and only when something needs it. Until then the split is
        // closed (mOpen is false), so a note routed with it by mistake would not reach an
        // instrument slot.
        KeyboardSplit split;
        bool splitRead = false;
        // The rings are read only when something was pushed since they were
        // last found empty; the count is read before them, so a push it
        // missed raises it again for the next block.
        const uint32_t posts = q.mPosts.load(std::memory_order_acquire);
        // Only equality matters, so the counter may wrap. If it reads 5 here and a push raises it
        // to 6 while the rings are being emptied, mDrainedPosts becomes 5 and the next block,
        // reading 6, looks again.
        if (posts != q.mDrainedPosts) {
            // Queued data values; the slot's consumed values still waiting
            // for the release ring keep their room.
            const uint32_t dataRoom = kDataListSize - std::min(q.mPendingReleaseCount, kDataListSize);
            // The room is tested before the pop: the other way round, a full list would take a
            // value off the ring with nowhere to put it. With 100 consumed values still pending,
            // 3996 of the 4096 places are used, so that this block's values can still join the
            // pending ones if the release ring stays full.
            while (record.mDataCount < dataRoom && q.mMessageInputQueue.pop(q.mDataList[record.mDataCount]))
                ++record.mDataCount;
            // A loop that stopped for want of room may have left something.
            bool drained = record.mDataCount < dataRoom;

            // Queued engine packets: the controller's, then the mirrored ones.
            while (record.mParamCount < kParamListSize && q.mParamInputQueue.pop(q.mParamList[record.mParamCount]))
                ++record.mParamCount;
            // Mirrored packets share the list with the controller's and come after them. If the
            // controller's packets fill all 16384 places, the mirrored ones stay in their ring for
            // a later block.
            while (record.mParamCount < kParamListSize && q.mMirrorInputQueue.pop(q.mParamList[record.mParamCount]))
                ++record.mParamCount;
            // A list that is exactly full cannot tell whether its ring is empty too, so it counts
            // as not drained. At worst the next block looks at empty rings once.
            drained = drained && record.mParamCount < kParamListSize;

            // The slot's keyboard settings are read only for a block with notes.
            NorvaneMIDIPacket queued;
            // Starts as true so that a loop stopped by a full list, without a last pop, counts as
            // having left something. Only a pop that fails proves the ring empty.
            bool midiLeft = true;
            // A full list leaves the rest of the ring for the next block.
            while (record.mMidiCount < kMidiListSize && (midiLeft = q.mMidiInputQueue.pop(queued))) {
                if (!splitRead)
                    split = ReadKeyboardSplit(slot), splitRead = true;
                // Notes from this ring go out on the slot's own channel (the true argument), so
                // the slot's channel setting does not filter them as it does the host's.
                RouteMidiToSlot(slot, record, queued, true, split);
            }
            drained = drained && !midiLeft;
            if (drained)
                q.mDrainedPosts = posts;
        }

        // As they stand before the block's parameter changes.
        const bool hostEvents = host.inputEvents && host.inputEvents->getEventCount() > 0;
        // Parameter changes are stored as they are translated, so the settings have to be read
        // before that. A transposition that moves in this block then applies to the host's notes
        // from the next block on.
        if (hostEvents && !splitRead)
            split = ReadKeyboardSplit(slot), splitRead = true;

        // The list of moves and its two counters belong to the manager and not to a slot, as do
        // the scratch vectors used below. Each slot's call starts them afresh, so the calls for
        // two slots must not overlap.
        mControllerMoveCount = 0;
        mControllerMovesApplied = 0;
        if (host.inputParameterChanges)
            TranslateParameterChanges(*host.inputParameterChanges, record, slot, manager, *proxy, *modifier, result);
        // No note needs the settings in this case: ApplyControllerMoves takes only the MIDI
        // channel from them, so reading them after the changes is early enough.
        if (mControllerMoveCount > 0 && !splitRead)
            split = ReadKeyboardSplit(slot);
        if (hostEvents)
            TranslateEvents(*host.inputEvents, record, slot, split, modifier);
        // Takes the moves that TranslateEvents did not reach: those after the last event's offset,
        // or the whole list in a block without events. It returns at once for slot 0.
        ApplyControllerMoves(record, slot, INT32_MAX, split, *modifier);
        return result;
    } catch (...) {
        return false;
    }
}

// Each slot's call walks the same host queues and takes what concerns its own engine, so a change
// must be claimed by the right call or it is applied twice or not at all. The result is only ever
// lowered to false, and one bad parameter does not stop the others.
void ProcessDataManager::TranslateParameterChanges(Vst::IParameterChanges& changes, ProcessData_V3& record,
                                                   uint32_t slot, PlugInsManager& manager,
                                                   const InstrumentParamDescProxy& proxy, IParametersModifier& modifier,
                                                   bool& result) noexcept
{
    // Most blocks change nothing: the lookups below are for those that do.
    const int32_t queueCount = changes.getParameterCount();
    if (queueCount <= 0)
        return;
    IProcessDataManagerOwner* owner = Owner();
    IMidiAssignmentTable* midi = owner ? owner->GetMidiAssignments() : nullptr;
    IParamMappingMgr* mapping = owner ? owner->GetParamMappingMgr() : nullptr;
    const bool setUp = IsSetUp();
    const uint32_t firstHelper = proxy.GetFirstMIDICCHelperVstIndex();
    const int32_t slotProcessor = manager.GetProcessorIdForSlot(slot);

    for (int32_t qi = 0; qi < queueCount; ++qi) {
        Vst::IParamValueQueue* queue = changes.getParameterData(qi);
        if (!queue)
            continue;
        const uint32_t id = queue->getParameterId();
        const int32_t points = queue->getPointCount();
        if (points <= 0)
            continue;

        uint32_t target = id;
        float minimum = 0.0f;
        float maximum = 1.0f;
        bool relative = false;
        int32_t takeOverMode = 0;
        bool isHelper = false;
        uint32_t channel = 0;
        uint32_t controller = 0;
        if (firstHelper != kNoMidiHelper && IsMidiHelperParam(firstHelper, id)) {
            if (!setUp || !midi) {
                NV_AUDIO_LOG_LOC(mAudioLog, "process", kLogError, "error paramid unknown");
                result = false;
                continue;
            }
            isHelper = true;
            // Helper parameters lie channel after channel, 130 to each. An id 133 past the first
            // one is channel 1 (133 / 130), controller 3 (the remainder).
            const uint32_t t = id - firstHelper;
            channel = t / kHelperControllers;
            controller = t % kHelperControllers;
            if (channel >= kMidiChannels)
                continue;
            const MidiAssignmentEntry assignment = midi->ResolveEntry(channel, controller);
            // A controller without an assignment is normal and is passed over quietly; the result
            // stays true, unlike for an unknown parameter.
            if (!assignment.mAssigned || assignment.mParam == -1)
                continue;
            target = static_cast<uint32_t>(assignment.mParam);
            minimum = static_cast<float>(assignment.mMin) / 127.0f;
            maximum = static_cast<float>(assignment.mMax) / 127.0f;
            relative = assignment.mRelative == kRelativeAssignment;
            takeOverMode = assignment.mTakeOverMode;
        }

        const ParamDescriptor* desc = FindDescriptor(proxy, target);
        if (!desc) {
            NV_AUDIO_LOG_LOC(mAudioLog, "process", kLogError, "error paramid unknown");
            result = false;
            continue;
        }
        // Whether this slot's call handles the parameter itself; a mappable's
        // targets are found by every slot's call, each taking those of its own
        // slot, so that they move in the block where the mappable does.
        bool here = true;
        if (IsBoundToEngine(*desc)) {
            here = desc->mProcessorIndex == slotProcessor;
            if (here && desc->mEngineParamId == -1) {
                NV_AUDIO_LOG_LOC(mAudioLog, "process", kLogError, "can't forward parameter ", desc->mName,
                                 " as it was not connected to a processor param");
                result = false;
                continue;
            }
        } else {
            // A parameter without a processor (-1) is taken by slot 0's call alone. With no such
            // rule, either every slot's call or none would store it.
            here = desc->mProcessorIndex == -1 ? slot == 0 : desc->mProcessorIndex == slotProcessor;
        }
        const bool mappable = mapping && desc->mMappable;
        // A helper's value that depends on what was applied before (relative
        // steps, takeover) is worked out once, by the slot that handles it;
        // that call hands the targets of the other slots to their next block.
        const bool dependsOnHistory = isHelper && (relative || (takeOverMode != 0 && takeOverMode != 3));
        // A controller the host sends as a slot-0 parameter (pitch bend,
        // pedals, wheels, pressure) drives the engine's own input of it: each
        // instrument slot's call hands it to its engine, in this block and at
        // the change's offset, whether or not the controller heard of it.
        uint32_t controllerEntry = 0;
        const bool controllerParam = slot != 0 && modifier.FindControllerEntry(target, slot, controllerEntry);
        const int32_t linked = controllerParam ? modifier.GetMidiControllerParamId(controllerEntry, slot) : -1;
        // A slot that does not handle the parameter goes on only to hand a controller to its own
        // engine or to move its own targets of a mappable. It leaves the latter to the handling
        // slot when the value depends on what was applied before: a relative step of 0.1 on 0.5
        // stores 0.6, and a second slot working it out again would reach 0.7.
        if (!here && !controllerParam && (!mappable || dependsOnHistory))
            continue;

        for (int32_t k = 0; k < points; ++k) {
            Steinberg::int32 offset = 0;
            Vst::ParamValue pointValue = 0.0;
            if (queue->getPoint(k, offset, pointValue) != kResultOk) {
                // Every slot's call reads the same queue, so only the one that handles the
                // parameter logs the failure.
                if (here)
                    NV_AUDIO_LOG_LOC(mAudioLog, "process", kLogError, "error when reading event");
                continue;
            }
            float v = static_cast<float>(pointValue);
            if (isHelper) {
                // Maps the controller's 0..1 onto its assigned range. With a range of 32 to 96,
                // the limits are 0.252 and 0.756, and a controller at 0.5 gives 0.504.
                v = (maximum - minimum) * v + minimum;
                if (takeOverMode == 3) {
                    float transformed = v;
                    midi->ApplyControllerValue(static_cast<int32_t>(controller), static_cast<int32_t>(channel), 3, v,
                                               transformed);
                    v = transformed;
                } else if (relative) {
                    // A relative step uses the host's value as sent, not the one scaled above,
                    // since the centre lies in the unscaled range. On a parameter at 0.5 with the
                    // full range, a byte of 65 gives 0.5 + 1/127, about 0.508. The clamp then
                    // stops the steps at the ends of the assigned range.
                    v = (static_cast<float>(pointValue) - kRelativeCentre) * (maximum - minimum) +
                        modifier.GetVstValue(target);
                    v = std::clamp(v, minimum, maximum);
                } else if (takeOverMode != 0) {
                    // In the other takeover modes the assignment table decides: it is given the
                    // new value and the stored one, and v takes what is left in current only when
                    // the call returns true.
                    float current = modifier.GetVstValue(target);
                    if (midi->ApplyControllerValue(static_cast<int32_t>(controller), static_cast<int32_t>(channel),
                                                   takeOverMode, v, current))
                        v = current;
                }
            }
            if (controllerParam) {
                // A controller linked to one of the engine's parameters is sent as that parameter,
                // in this block. The move is recorded in either case, because the slot's own note
                // handling needs it; mLinked keeps ApplyControllerMoves from sending the MIDI
                // message as well, which would drive the engine twice.
                if (linked != -1)
                    AddParameterPacketOnAudioEngineQueue(record, manager, static_cast<uint32_t>(linked),
                                                         modifier.ScaleLinkedControllerValue(slot, controllerEntry, v),
                                                         offset, false);
                AddControllerMove({offset, controllerEntry, linked != -1, v});
                continue;
            }
            // A mappable sent the value it already holds (a host re-sending
            // what it saved) moves none of its targets. The instrument slots
            // run before the mixer's slot, which stores the value, so every
            // slot's call compares with the value the block started with.
            const bool resent = mappable && v == modifier.GetVstValue(target);
            if (here) {
                // A mapped target that a mapping already moved to this value stays as it is.
                if (!(mapping && v == modifier.GetVstValue(target) && mapping->IsMappedDestination(target)))
                    AddParameterPacketOnAudioEngineQueue(record, manager, target, v, offset, false);
                // All sounds off for both parts also ends the send effects' tails.
                if (slot == 0)
                    if (const int32_t panic = modifier.GetProductPanicFor(target, kControllerAllSoundsOff); panic != -1)
                        AddParameterPacketOnAudioEngineQueue(record, manager, static_cast<uint32_t>(panic), 1.0f,
                                                             offset, false);
                // Linked parameters follow only while no slot button is held. They go out as
                // deferred packets, through the mirror ring of the slot each one belongs to,
                // because this record's list reaches only its own engine.
                if (mapping) {
                    bool held = false;
                    for (uint32_t b = 0; b < IParamMappingMgr::kSlotButtonCount; ++b)
                        held = held || mapping->IsSlotButtonHeld(b);
                    if (!held) {
                        modifier.GetLinkedParamIds(target, mMirrorIds);
                        for (uint32_t mirror : mMirrorIds)
                            AddParameterPacketOnAudioEngineQueue(record, manager, mirror, v, offset, true);
                    }
                }
            }
            if (mappable && !resent)
                AddMappedTargets(record, manager, *mapping, modifier, target, v, offset, slot,
                                 here && dependsOnHistory);
        }
    }
}

// Works out where the mappable's value puts each of its targets and passes on those that move.
// Without otherSlotsToo, the targets of other slots are skipped because those slots' own calls
// find them.
void ProcessDataManager::AddMappedTargets(ProcessData_V3& record, PlugInsManager& manager, IParamMappingMgr& mapping,
                                          IParametersModifier& modifier, uint32_t mappable, float value, int32_t offset,
                                          uint32_t slot, bool otherSlotsToo) noexcept
{
    // Clearing a vector keeps its storage, so on the audio thread these three allocate only when a
    // block needs more room than they have had so far.
    mMacroBaseValues.clear();
    mMacroTargets.clear();
    mMacroWork.clear();
    mapping.GetBaseValues(mMacroBaseValues);
    mapping.ComputeMappedTargets(mappable, value, mMacroTargets, mMacroBaseValues, mMacroWork);
    for (const MappedValue& mapped : mMacroTargets) {
        const uint32_t mappedSlot = (mapped.mParamId & ~kInternalParamBit) / kParamsPerSlot;
        if (mappedSlot != slot && !otherSlotsToo)
            continue;
        // Moved once: a value the target already holds (from the controller or
        // an earlier point) is not applied again.
        if (modifier.GetVstValue(mapped.mParamId) == mapped.mValue)
            continue;
        // The last argument defers a target of another slot: this record cannot carry it, so it
        // waits in that slot's mirror ring.
        AddParameterPacketOnAudioEngineQueue(record, manager, mapped.mParamId, mapped.mValue, offset,
                                             mappedSlot != slot);
    }
}

void ProcessDataManager::TranslateEvents(Vst::IEventList& events, ProcessData_V3& record, uint32_t slot,
                                         const KeyboardSplit& split, IParametersModifier* modifier) noexcept
{
    // The product's channel: 0 = all, n = channel n - 1.
    uint32_t s = 0;
    if (modifier) {
        // The stored 0..1 value times 16 gives the channel number: 0.25 gives 4, which lets
        // through only events whose channel index is 3. Without a stored value or a modifier the
        // result is 0, all channels.
        const float selected = StoredFloat(*modifier, kProductMidiChannelId, 0.0f) * 16.0f;
        s = selected > 0.0f ? std::min(static_cast<uint32_t>(selected), 16u) : 0u;
    }
    // Every event is looked at: a list that fills keeps its releases
    // (AppendMidi) and refuses note-ons, with one record for the block.
    const int32_t count = events.getEventCount();
    // Compares the events with the room left after the queued notes: with 1000 packets in the
    // list, 30 events exceed the 24 places. The loop still runs over all of them, since a release
    // may yet find a place.
    if (count > static_cast<int32_t>(kMidiListSize - record.mMidiCount))
        NV_AUDIO_LOG_LOC(mAudioLog, "process", kLogError,
                         "too many midi messages in input, overflow, some message are ignored");
    for (int32_t i = 0; i < count; ++i) {
        Vst::Event event{};
        if (events.getEvent(i, event) != kResultOk) {
            NV_AUDIO_LOG_LOC(mAudioLog, "process", kLogError, "error when reading event");
            continue;
        }
        // Moves up to and including the event's offset go first, so a pedal pressed at the same
        // sample as a note-off already holds that note. This relies on the host sending its events
        // in the order of their offsets.
        if (modifier && mControllerMovesApplied < mControllerMoveCount)
            ApplyControllerMoves(record, slot, event.sampleOffset, split, *modifier);
        if (IsProgramChange(event)) {
            const bool programBytes = event.type == Vst::Event::kDataEvent;
            // A program change reaches no engine: the controller hears of it
            // through the product's program-change parameter, once per block
            // (on slot 0's call, the last one).
            if (!Owner() || !modifier)
                return;
            if (slot != 0)
                continue;
            int32_t programParam = -1;
            if (!modifier->GetReservedVstParamId(kRV_ProgramChange, programParam, 0) || programParam < 0) {
                NV_AUDIO_LOG(mAudioLog, "midi", kLogNotice,
                             "Receive Program change event : the product has no program change parameter");
                continue;
            }
            // A program change in bytes needs its second byte for the program number, while
            // IsProgramChange asks for just one.
            if (programBytes && event.data.size < 2) {
                NV_AUDIO_LOG_LOC(mAudioLog, "process", kLogError, "error when reading event");
                continue;
            }
            const int program = programBytes ? event.data.bytes[1] & 0x7F : event.midiCCOut.value & 0x7F;
            const auto p = static_cast<uint32_t>(programParam);
            // The stored value becomes -1, which no program's value (0 to 1) equals, so the same
            // program sent again still differs from what is stored. Program 64 goes to the
            // controller as 64/127, and it is counted only if the output ring had room.
            modifier->SetVstValue(p, -1.0f, kOriginAudioPath);
            if (AddParameterPacketOnOutputQueue({p, 0, static_cast<float>(program) * (1.0f / 127.0f)}, 0))
                mProgramChangesQueued.fetch_add(1);
            continue;
        }

        NorvaneMIDIPacket packet;
        if (!SteinbergToNorvaneMIDIPacket(event, packet))
            continue;
        const uint32_t c = packet.mStatus & 0x0F;
        NV_AUDIO_LOG(mAudioLog, "midi", kLogInfo, "Note on channel ", c, " - selected channel = ", s);
        if (s == 0 || s - 1 == c)
            RouteMidiToSlot(slot, record, packet, false, split);
    }
}

// Stores the value first and then makes the engine's packet. A false result therefore means that
// no packet was queued, not that the value was left alone: a parameter without an engine is stored
// and still returns false.
bool ProcessDataManager::AddParameterPacketOnAudioEngineQueue(ProcessData_V3& record, PlugInsManager& manager,
                                                              uint32_t id, float value, int32_t sampleOffset,
                                                              bool deferred) noexcept
{
    const InstrumentParamDescProxy* proxy = GetParamDescProxy();
    if (!proxy)
        return false;
    const ParamDescriptor* desc = FindDescriptor(*proxy, id);
    IParametersModifier* modifier = GetParamModifier();
    if (!modifier || !desc)
        return false;
    // The value is stored before the checks on the engine, as later steps of the same block
    // compare against it to leave out what has not moved.
    modifier->SetVstValue(id, value, kOriginAudioPath);
    if (!IsBoundToEngine(*desc))
        return false;
    if (record.mParamCount >= kParamListSize) {
        NV_AUDIO_LOG_LOC(mAudioLog, "process", kLogError, "too many param messages in input, overflow, param ",
                         desc->mName, " ignored");
        return false;
    }
    // The descriptor was found, so the id's slot is one of the proxy's.
    const uint32_t slot = (id & ~kInternalParamBit) / kParamsPerSlot;
    if (slot >= manager.GetSlotCount()) {
        NV_AUDIO_LOG(mAudioLog, "parameters", kLogError, "Failed to CreateParameterPacket for param : ", desc->mName);
        return false;
    }
    ParameterPacket packet;
    {
        // The handler's own checks log as they fail; these come first so
        // that a refusal on the audio thread stays quiet there.
        PlugInsManager::SlotUse use = manager.UseSlot(slot);
        // The engine parameter must be known to the engine under a name, not just have a number.
        // The order matters too: the use is tested before it is followed, and the id is tested for
        // a negative before the cast to unsigned.
        bool usable = use && use->IsInitialized() && desc->mEngineParamId >= 0;
        if (usable) {
            const auto& infos = use->GetParamInfos();
            const auto it = infos.find(static_cast<uint32_t>(desc->mEngineParamId));
            usable = it != infos.end() && it->second.mName[0] != '\0';
        }
        if (!usable || !use->CreateParameterPacket(*desc, value, packet)) {
            NV_AUDIO_LOG(mAudioLog, "parameters", kLogError,
                         "Failed to CreateParameterPacket for param : ", desc->mName);
            return false;
        }
    }
    packet.mSampleOffset = sampleOffset;
    if (!deferred) {
        // The list is looked up from the record and not from the id, because mParamCount counts
        // the entries of the list the record points to. A record that points to no slot's list is
        // refused before its count is raised.
        const int32_t recordSlot = FindSlotOfParamList(record);
        if (recordSlot < 0)
            return false;
        mQueues->mSlots[recordSlot].mParamList[record.mParamCount++] = packet;
        NV_AUDIO_LOG_LOC(mAudioLog, "parameters", kLogNotice, "Create Parameter Packet - proc_id:", packet.mId,
                         " val:", packet.mValue, " timestamp:", sampleOffset, " slot:", slot);
        return true;
    }
    if (slot < kSlotCount)
        mQueues->mSlots[slot].mMirrorInputQueue.push(packet);
    return true;
}

// Only notes and polyphonic pressure become packets, each of three bytes. For every other event
// the result is false, and the packet must then not be used, even if some of its fields were set.
bool ProcessDataManager::SteinbergToNorvaneMIDIPacket(const Vst::Event& event, NorvaneMIDIPacket& packet) noexcept
{
    packet.mSampleOffset = event.sampleOffset;
    auto channelMessage = [&](uint8_t status, int32_t channel, int32_t pitch, float amount) {
        // The channel is combined with the status by a bitwise or, so one outside 0..15 would
        // change the kind of message: 0x80 | 16 is 0x90, a note-on in place of a note-off.
        if (channel < 0 || channel > 15 || pitch < 0 || pitch > 127) {
            NV_AUDIO_LOG(mAudioLog, "midi", kLogNotice, "Receive note event out of range : ignored (channel ", channel,
                         ", pitch ", pitch, ")");
            return false;
        }
        packet.mStatus = static_cast<uint8_t>(status | channel);
        packet.mData1 = static_cast<uint8_t>(pitch);
        packet.mData2 = ToMidiByte(amount);
        packet.mSize = 3;
        return true;
    };
    switch (event.type) {
    case Vst::Event::kNoteOnEvent:
        if (!channelMessage(0x90, event.noteOn.channel, event.noteOn.pitch, event.noteOn.velocity))
            return false;
        NV_AUDIO_LOG(mAudioLog, "midi", kLogNotice, "send note ON ", event.noteOn.pitch, " vel ",
                     event.noteOn.velocity);
        return true;
    case Vst::Event::kNoteOffEvent:
        if (!channelMessage(0x80, event.noteOff.channel, event.noteOff.pitch, event.noteOff.velocity))
            return false;
        NV_AUDIO_LOG(mAudioLog, "midi", kLogNotice, "send note OFF");
        return true;
    case Vst::Event::kPolyPressureEvent:
        return channelMessage(0xA0, event.polyPressure.channel, event.polyPressure.pitch, event.polyPressure.pressure);
    case Vst::Event::kDataEvent: {
        // An event without bytes counts as a first byte of 0. It then matches none of the message
        // kinds below, and only the event's type can still mark it as SysEx.
        const uint8_t first = (event.data.bytes && event.data.size) ? event.data.bytes[0] : 0;
        switch (first & 0xF0) {
        case 0xA0:
            NV_AUDIO_LOG(mAudioLog, "midi", kLogNotice, "Receive Polyphonic aftertouch event : ignored");
            return false;
        case 0xB0:
            NV_AUDIO_LOG(mAudioLog, "midi", kLogNotice, "Receive CC event : ignored");
            return false;
        case 0xC0:
            NV_AUDIO_LOG(mAudioLog, "midi", kLogNotice,
                         "Receive Program change event : already processed in processor");
            return false;
        case 0xD0:
            NV_AUDIO_LOG(mAudioLog, "midi", kLogNotice, "Receive Channel Aftertouch event : ignored");
            return false;
        case 0xE0:
            NV_AUDIO_LOG(mAudioLog, "midi", kLogNotice, "Receive Pitchbend event : ignored");
            return false;
        default:
            break;
        }
        // Either the first byte or the event's type is enough to recognise SysEx. The fields set
        // here go nowhere, since the caller drops the packet on false.
        if ((first & 0xF0) == 0xF0 || event.data.type == Vst::DataEvent::kMidiSysEx) {
            packet.mStatus = 0xF0;
            packet.mSize = event.data.size;
            NV_AUDIO_LOG(mAudioLog, "midi", kLogNotice, "Receive Sysex Data : ignored");
            return false;
        }
        // Nothing the engines understand: not passed on as a packet without content.
        NV_AUDIO_LOG(mAudioLog, "midi", kLogNotice, "send data event not implemented");
        return false;
    }
    default:
        NV_AUDIO_LOG_LOC(mAudioLog, "midi", kLogInfo, "This case is not handled here, steinberg event type is ",
                         event.type);
        return false;
    }
}

// Slot 0 is open with the default settings, as RouteMidiToSlot does not filter it. An instrument
// slot stays closed, and so takes no notes, when there are no descriptors or no instrument on it.
ProcessDataManager::KeyboardSplit ProcessDataManager::ReadKeyboardSplit(uint32_t slot) noexcept
{
    KeyboardSplit split;
    if (slot == 0) {
        split.mOpen = true;
        return split;
    }
    const InstrumentParamDescProxy* proxy = GetParamDescProxy();
    if (!proxy) {
        NV_AUDIO_LOG_LOC(mAudioLog, "parameters", kLogDebug, "No Parameter Descriptors, can't process midi events.");
        return split;
    }
    if (slot >= kDrainedSlots || proxy->GetInstrumentIndexForSlot(slot) < 0) {
        NV_AUDIO_LOG_LOC(mAudioLog, "parameters", kLogDebug, "No instrument on slot ", slot,
                         ", can't process midi events.");
        return split;
    }
    split.mOpen = true;
    const uint32_t base = slot == 1 ? kSlot1KeyboardEntry : kSlot2KeyboardEntry;
    // The five settings follow one another from the base: entries 27 to 31 for slot 1 and 32 to 36
    // for slot 2. A setting that cannot be looked up leaves its default, such as 0 and 127 for the
    // lowest and highest note.
    GetSlotKeyboardSetting(base + 0, split.mLowNote, false);
    GetSlotKeyboardSetting(base + 1, split.mHighNote, false);
    GetSlotKeyboardSetting(base + 2, split.mMidiChannel, false);
    GetSlotKeyboardSetting(base + 3, split.mTranspose, true);
    GetSlotKeyboardSetting(base + 4, split.mOctave, true);
    // 0 = all channels, n = channel n - 1; anything else is not a channel.
    if (split.mMidiChannel < 0 || split.mMidiChannel > 16)
        split.mMidiChannel = 0;
    IProcessDataManagerOwner* owner = Owner();
    IParamMappingMgr* mapping = owner ? owner->GetParamMappingMgr() : nullptr;
    split.mSlotButtonHeld = mapping && mapping->IsSlotButtonHeld(0);
    return split;
}

// Reads the keyboard settings anew for every packet, so it suits single events. The translation of
// a block reads them once and calls RouteMidiToSlot directly.
void ProcessDataManager::ProcessMidiEventInSlots(uint32_t slot, ProcessData_V3& record, const NorvaneMIDIPacket& packet,
                                                 bool useSlotChannel) noexcept
{
    if (slot < kSlotCount)
        RouteMidiToSlot(slot, record, packet, useSlotChannel, ReadKeyboardSplit(slot));
}

// Applies the slot's split, channel and transposition to one packet and remembers, for each key,
// the note and channel it was sent as. Later releases and pressure of that key follow this memory,
// so a setting that changes while a key is down does not send its release to another note.
void ProcessDataManager::RouteMidiToSlot(uint32_t slot, ProcessData_V3& record, const NorvaneMIDIPacket& packet,
                                         bool useSlotChannel, const KeyboardSplit& split) noexcept
{
    if (slot >= kSlotCount)
        return;
    SlotQueues& q = mQueues->mSlots[slot];
    if (record.mMidiPackets != q.mMidiList)
        return;
    if (slot == 0) {
        AppendMidi(q, record, packet);
        return;
    }
    if (!split.mOpen || split.mSlotButtonHeld)
        return;
    const uint8_t kind = packet.mStatus & 0xF0;
    if (kind != 0x80 && kind != 0x90 && kind != 0xA0)
        return;
    // With useSlotChannel the packet takes the slot's channel, or the first one if the slot
    // listens to all, and so passes the channel test below. Otherwise it keeps its own channel and
    // can be refused there.
    const uint8_t outChannel = useSlotChannel
                                   ? static_cast<uint8_t>(split.mMidiChannel > 0 ? split.mMidiChannel - 1 : 0)
                                   : (packet.mStatus & 0x0F);

    const uint8_t n = packet.mData1;
    // The range applies to the key as played, before the transposition.
    if (n > 127 || n < split.mLowNote || n > split.mHighNote)
        return;
    if (split.mMidiChannel != 0 && split.mMidiChannel - 1 != outChannel)
        return;

    // Key 60 with transpose -2 and octave 1 becomes 70. A sum below 0 wraps to a value above 127
    // (5 - 12 = -7 becomes 249), so the single test for more than 127 refuses notes that fall off
    // either end.
    uint8_t t = static_cast<uint8_t>(n + split.mTranspose + 12 * split.mOctave);
    uint8_t& sounding = q.mSoundingNotes[n];
    // A note-on with velocity 0 is a note-off by the MIDI convention; it is treated as one from
    // here on and goes out with the note-off status.
    const bool noteOn = kind == 0x90 && packet.mData2 != 0;
    uint8_t channel = outChannel;
    if (noteOn) {
        if (t > 127)
            return;
        sounding = t;
        q.mSoundingChannels[n] = outChannel;
    } else if (sounding != kNoSoundingNote) {
        // Note-offs and pressure reach the note that the note-on started,
        // whatever the transposition is now, on its channel; only a note-off
        // ends it.
        t = sounding;
        channel = q.mSoundingChannels[n];
        if (kind != 0xA0)
            sounding = kNoSoundingNote;
    }
    if (t > 127)
        return;

    if (kind != 0xA0) {
        // Held notes are kept by the note sent, not by the key played. The channel is stored plus
        // 1 so that channel 0 differs from an empty entry.
        if (!noteOn && q.mPedalDown) {
            // The slot's pedal holds the note until it rises.
            q.mHeldByPedal[t] = static_cast<uint8_t>(channel + 1);
            return;
        }
        // The first note after all sounds off opens the slot again.
        if (noteOn && (q.mMuteTarget == 0.0f || q.mMuteAt >= 0) && q.mUnmuteAt < std::max(q.mMuteAt, 0))
            q.mUnmuteAt = std::max(packet.mSampleOffset, std::max(q.mMuteAt, 0));
        // The note-off goes onto the list ahead of the new note-on at the same offset. Without it
        // the engine would be given a second note-on for a note it still sounds, and the pedal's
        // rise would later end the new one.
        if (noteOn && q.mHeldByPedal[t] != 0) {
            // A key struck again under the pedal: the held note ends first.
            AppendSlotMidi(record, q, static_cast<uint8_t>(0x80 | (q.mHeldByPedal[t] - 1)), t, 0, packet.mSampleOffset);
            q.mHeldByPedal[t] = 0;
            if (record.mMidiCount >= kMidiListSize)
                return;
        }
    }

    // The copy keeps the packet's size and sample offset; the status is built again because the
    // channel or the kind may have changed. A packet 0x93 with velocity 0 goes out as 0x83.
    NorvaneMIDIPacket out = packet;
    out.mStatus = static_cast<uint8_t>((kind == 0xA0 ? 0xA0 : (noteOn ? 0x90 : 0x80)) | channel);
    out.mData1 = t & 0x7F;
    out.mData2 = packet.mData2 & 0x7F;
    out.mPadding1 = 0;
    AppendMidi(q, record, out);
}

// The lambda tells the shared helper what kind of note event each packet is, which it needs to
// choose the one that gives way in a full list. The count goes through a signed copy and has to be
// written back.
void ProcessDataManager::AppendMidi(SlotQueues& q, ProcessData_V3& record, const NorvaneMIDIPacket& packet) noexcept
{
    auto count = static_cast<int32_t>(record.mMidiCount);
    AppendKeepingReleases(static_cast<NorvaneMIDIPacket*>(q.mMidiList), count, static_cast<int32_t>(kMidiListSize), packet,
                          [](const NorvaneMIDIPacket& p) { return MidiNoteEvent(p.mStatus, p.mData1, p.mData2); });
    record.mMidiCount = static_cast<uint32_t>(count);
}

// Keeps the moves sorted as they arrive. The host delivers one queue per parameter, so offsets
// start over with each queue, while ApplyControllerMoves stops at the first move that lies too
// late and would miss earlier ones behind it.
void ProcessDataManager::AddControllerMove(const ControllerMove& move) noexcept
{
    if (mControllerMoveCount >= kControllerMoveCapacity) {
        NV_AUDIO_LOG_LOC(mAudioLog, "midi", kLogError, "too many controller moves in one block, some are ignored");
        return;
    }
    // In the order of their offsets, each after the moves of its own offset.
    uint32_t at = mControllerMoveCount++;
    // With 0, 64 and 64 in the list, a move at 32 shifts both 64s up and lands second. The strict
    // comparison stops at equal offsets, so moves at the same sample stay in the order they came.
    while (at > 0 && mControllerMoves[at - 1].mOffset > move.mOffset) {
        mControllerMoves[at] = mControllerMoves[at - 1];
        --at;
    }
    mControllerMoves[at] = move;
}

// Builds a message of the slot's own, as opposed to one routed from a player's note. The data
// bytes are cut to 7 bits, since a set high bit would mark a status byte.
void ProcessDataManager::AppendSlotMidi(ProcessData_V3& record, SlotQueues& q, uint8_t status, uint8_t data1,
                                        uint8_t data2, int32_t offset) noexcept
{
    if (record.mMidiPackets != q.mMidiList)
        return;
    NorvaneMIDIPacket packet;
    packet.mStatus = status;
    packet.mData1 = static_cast<uint8_t>(data1 & 0x7F);
    packet.mData2 = static_cast<uint8_t>(data2 & 0x7F);
    packet.mSampleOffset = offset;
    packet.mSize = 3;
    // A full list still takes the releases.
    AppendMidi(q, record, packet);
}

// All notes off respects the pedal: while it is down, sounding notes move to the held ones and end
// when it rises. With heldToo they end now, and the held ones after them. The pedal's own state is
// not changed, so it goes on holding later releases.
void ProcessDataManager::ReleaseSlotNotes(ProcessData_V3& record, SlotQueues& q, int32_t offset, bool heldToo) noexcept
{
    for (uint32_t n = 0; n < 128; ++n) {
        const uint8_t t = q.mSoundingNotes[n];
        if (t == kNoSoundingNote)
            continue;
        q.mSoundingNotes[n] = kNoSoundingNote;
        if (!heldToo && q.mPedalDown)
            q.mHeldByPedal[t & 0x7F] = static_cast<uint8_t>(q.mSoundingChannels[n] + 1);
        else
            AppendSlotMidi(record, q, static_cast<uint8_t>(0x80 | q.mSoundingChannels[n]), t, 0, offset);
    }
    if (!heldToo)
        return;
    for (uint32_t t = 0; t < 128; ++t)
        if (q.mHeldByPedal[t] != 0) {
            AppendSlotMidi(record, q, static_cast<uint8_t>(0x80 | (q.mHeldByPedal[t] - 1)), static_cast<uint8_t>(t), 0,
                           offset);
            q.mHeldByPedal[t] = 0;
        }
}

// Applies the moves that are due, each once per block: mControllerMovesApplied keeps the place
// between the calls from TranslateEvents and the last call at the end of the block. A move may end
// notes, pass on a MIDI message, or both.
void ProcessDataManager::ApplyControllerMoves(ProcessData_V3& record, uint32_t slot, int32_t upToOffset,
                                              const KeyboardSplit& split, IParametersModifier& modifier) noexcept
{
    if (slot == 0 || slot >= kSlotCount)
        return;
    SlotQueues& q = mQueues->mSlots[slot];
    const auto channel = static_cast<uint8_t>(split.mMidiChannel > 0 ? split.mMidiChannel - 1 : 0);
    while (mControllerMovesApplied < mControllerMoveCount &&
           mControllerMoves[mControllerMovesApplied].mOffset <= upToOffset) {
        const ControllerMove& move = mControllerMoves[mControllerMovesApplied++];
        const int32_t offset = move.mOffset;
        const float v = std::clamp(move.mValue, 0.0f, 1.0f);
        // The slot's own note handling comes first: the note-offs reach the
        // engine before a message that may stop it taking notes for a while.
        if (move.mEntry == kControllerSustain && !modifier.EngineHoldsPedalNotes(slot)) {
            // An engine without a pedal of its own: the slot holds its notes.
            const bool down = v >= 0.5f;
            // Only a change from down to up releases the held notes. With the limit at 0.5, a
            // controller byte of 64 (0.504) is down and 63 (0.496) is up.
            if (q.mPedalDown && !down) {
                q.mPedalDown = false;
                for (uint32_t t = 0; t < 128; ++t)
                    if (q.mHeldByPedal[t] != 0) {
                        AppendSlotMidi(record, q, static_cast<uint8_t>(0x80 | (q.mHeldByPedal[t] - 1)),
                                       static_cast<uint8_t>(t), 0, offset);
                        q.mHeldByPedal[t] = 0;
                    }
            }
            q.mPedalDown = down;
        } else if (move.mEntry == kControllerAllNotesOff || move.mEntry >= kControllerOmniModeOff) {
            // The channel-mode messages end every note as all notes off does.
            ReleaseSlotNotes(record, q, offset, false);
        } else if (move.mEntry == kControllerAllSoundsOff) {
            // This also ends the notes the pedal holds. The mute then starts at the first such
            // move of the block, and a negative offset is raised to 0 because -1 stands for no
            // mute.
            ReleaseSlotNotes(record, q, offset, true);
            // Silence at once, whatever the engine's voices take to end.
            if (q.mMuteAt < 0)
                q.mMuteAt = std::max(offset, 0);
        }
        // Reached by the moves handled above as well: when it is not linked, a pedal or an all
        // notes off still goes to the engine as its MIDI message, after the slot's note-offs.
        if (move.mLinked)
            continue;
        // The engine reads the controller's own MIDI message.
        if (move.mEntry == kControllerPitchBend) {
            // Pitch bend has 14 bits, sent as two 7-bit bytes with the lower one first. The centre
            // 0.5 gives 8191.5, which lround takes up to 8192, the exact MIDI centre: bytes 0 and
            // 64. Truncating would leave a slight bend.
            const auto bend = static_cast<uint32_t>(std::lround(v * 16383.0f));
            AppendSlotMidi(record, q, static_cast<uint8_t>(0xE0 | channel), static_cast<uint8_t>(bend & 0x7F),
                           static_cast<uint8_t>(bend >> 7), offset);
        } else if (move.mEntry == kControllerAfterTouch) {
            // Channel pressure carries its value in the first data byte; the second is only filled
            // with 0.
            AppendSlotMidi(record, q, static_cast<uint8_t>(0xD0 | channel),
                           static_cast<uint8_t>(std::lround(v * 127.0f)), 0, offset);
        } else if (move.mEntry < kMidiControllerNames.size()) {
            AppendSlotMidi(record, q, static_cast<uint8_t>(0xB0 | channel),
                           static_cast<uint8_t>(kMidiControllerNames[move.mEntry].mController),
                           static_cast<uint8_t>(std::lround(v * 127.0f)), offset);
        }
    }
}

// Turns a stored 0..1 value into an index among the parameter's named values. Every early return
// leaves the result as it was, which is how the caller's defaults survive a setting that is
// missing.
void ProcessDataManager::GetSlotKeyboardSetting(uint32_t entry, int32_t& result, bool centred) noexcept
{
    if (entry > kLastKeyboardEntry)
        return;
    IParametersModifier* modifier = GetParamModifier();
    const InstrumentParamDescProxy* proxy = GetParamDescProxy();
    if (!modifier || !proxy)
        return;
    const int32_t id = modifier->GetReservedInternalParamId(entry, 0);
    if (id == -1)
        return;
    const auto globalId = static_cast<uint32_t>(id);
    const ParamDescriptor* desc = FindDescriptor(*proxy, globalId);
    const int32_t count = desc ? static_cast<int32_t>(desc->mValueNames.size()) : 0;
    const float value =
        (globalId & kInternalParamBit) ? StoredFloat(*modifier, globalId, -1.0f) : modifier->GetVstValue(globalId);
    int32_t r = 0;
    if (count > 0) {
        // With 128 names, 0.5 gives 64, and 1.0 would give 128, one past the end, so it is held at
        // 127.
        const float scaled = static_cast<float>(count) * value;
        r = scaled > 0.0f ? static_cast<int32_t>(std::min(scaled, static_cast<float>(count - 1))) : 0;
    }
    // Shifts the index so that the middle name means 0. With 25 names the middle is 12: a value of
    // 0.5 gives index 12 and the result 0, while 0.0 and 1.0 give -12 and 12.
    if (centred)
        r -= (count - 1) / 2;
    result = r;
}

} // namespace Norvane::WrapperLib
