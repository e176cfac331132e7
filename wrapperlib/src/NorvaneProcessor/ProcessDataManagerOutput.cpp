// Engine output collection: what a slot's engine reported in a block, on its
// way to the controller.
#include "NorvaneProcessor/PlugInsManager.h"
#include "NorvaneProcessor/ProcessDataManager.h"

#include "Params/IParametersModifier.h"
#include "Params/InstrumentParamDescProxy.h"
#include "Params/SharedFloat.h"

#include <algorithm>
#include <cstring>

namespace Norvane::WrapperLib {

using namespace Norvane::Processor;

namespace {

// The engine id's parameter of the slot, without log records for a slot that
// holds no instrument.
bool GlobalIdOfEngineParam(const InstrumentParamDescProxy& proxy, uint32_t slot, uint32_t engineId,
                           uint32_t& globalId) noexcept
{
    if (proxy.GetInstrumentIndexForSlot(slot) < 0)
        return false;
    return proxy.GlobalIdFromEngineId(slot, static_cast<int32_t>(engineId), globalId);
}

} // namespace

// Runs the collecting steps for one slot after its block, and returns true whatever happened. The
// release step must precede the clearing of the data list, because it recognises the slot's own
// packets by that pointer.
bool ProcessDataManager::TearDownNorvaneProcessData(ProcessData_V3& record, uint32_t slot,
                                                    PlugInsManager& manager) noexcept
{
    // An exception leaving a noexcept function would terminate the process; here it ends only the
    // remaining steps for this block.
    try {
        if (slot >= kSlotCount) {
            NV_AUDIO_LOG_LOC(mAudioLog, "process", kLogError,
                             "This function be called from the audio thread, OR the audio thread ID is wrong which "
                             "means another functions has been called from the wrong thread");
            return true;
        }
        const InstrumentParamDescProxy* proxy = GetParamDescProxy();
        bool pushed = CollectOutputData(record, slot, proxy);
        // Each output parameter it queues wakes the timer itself.
        CollectOutputParameters(record, slot, manager, proxy);
        // The call stands left of the || on purpose: with the operands swapped, an earlier push
        // would short-circuit it and the consumed payloads would not be handed over.
        pushed = HandOverConsumedData(record, mQueues->mSlots[slot]) || pushed;
        record.mDataCount = 0;
        record.mDataPackets = nullptr;
        CopyFeedbackStreams(record, slot);
        ReportKeyboardNotes(record, slot);
        // Slot 0 is never faded.
        if (slot != 0)
            ApplySlotMute(record, mQueues->mSlots[slot]);
        // What earlier blocks left woke the timer then, and the timer does
        // not rest while any ring holds something: only this block's pushes
        // need it woken.
        if (pushed || mAudioLog.HasRecords())
            WakeTimer();
    } catch (...) {
    }
    return true;
}

// Multiplies up to two output channels by a gain that moves in a straight line towards a target of
// 0 or 1. Gain and target stay in the slot between blocks, so a fade may begin in one block and
// finish in a later one.
void ProcessDataManager::ApplySlotMute(ProcessData_V3& record, SlotQueues& q) noexcept
{
    const int32_t muteAt = q.mMuteAt;
    const int32_t unmuteAt = q.mUnmuteAt;
    // Each offset serves one block, with -1 for none. They are reset before the early return so
    // that they cannot act again in the next block.
    q.mMuteAt = q.mUnmuteAt = -1;
    // Only a slot resting at full gain may leave here. One resting at 0 has to go through the
    // loop, since its samples still need to be multiplied away.
    if (muteAt < 0 && unmuteAt < 0 && q.mMuteGain == q.mMuteTarget && q.mMuteGain == 1.0f)
        return;
    const uint32_t frames = record.mNumSamples;
    const uint32_t channels = record.mOutputs ? std::min(record.mNumOutputs, 2u) : 0u;
    // Two milliseconds from the sound to silence and back.
    const float rate = record.mHeader.mSampleRate > 0.0f ? record.mHeader.mSampleRate : 44100.0f;
    // Gain change per frame: at 48000 Hz two milliseconds are 96 frames, so each frame moves the
    // gain by 1/96.
    const float step = 1.0f / (0.002f * rate);
    float gain = q.mMuteGain;
    float target = q.mMuteTarget;
    for (uint32_t i = 0; i < frames; ++i) {
        if (static_cast<int32_t>(i) == muteAt)
            target = 0.0f;
        // Tested after the mute, so when both offsets name the same frame the slot ends up
        // audible.
        if (static_cast<int32_t>(i) == unmuteAt)
            target = 1.0f;
        // The min and max stop the gain exactly on the target. The equality test at the top relies
        // on that to find a finished fade.
        gain = gain < target ? std::min(target, gain + step) : std::max(target, gain - step);
        for (uint32_t c = 0; c < channels; ++c)
            if (float* out = record.mOutputs[c])
                out[i] *= gain;
    }
    // An offset past the block's end counts at its last frame.
    if (muteAt >= static_cast<int32_t>(frames))
        target = 0.0f;
    // Only the target changes here; the gain starts to move with the next block's first frame.
    if (unmuteAt >= static_cast<int32_t>(frames))
        target = 1.0f;
    q.mMuteGain = gain;
    q.mMuteTarget = target;
}

// Turns the engine's ids into global ids and copies each payload into the slot's arena, so the
// queued entry does not point into the engine's packets. A packet that fails is logged or skipped
// and the rest go on. The result is true when at least one entry was queued.
bool ProcessDataManager::CollectOutputData(ProcessData_V3& record, uint32_t slot,
                                           const InstrumentParamDescProxy* proxy) noexcept
{
    bool pushed = false;
    SlotQueues& q = mQueues->mSlots[slot];
    // A negative count or a null list counts as no packets.
    uint32_t n = record.mOutDataCount > 0 && record.mOutDataPackets ? static_cast<uint32_t>(record.mOutDataCount) : 0;
    if (n > kMaxOutputDataPerBlock) {
        NV_AUDIO_LOG_LOC(mAudioLog, "process", kLogError, "overflow too many output messages");
        n = kMaxOutputDataPerBlock;
    }
    for (uint32_t i = 0; i < n && proxy; ++i) {
        const ParamDataPacket& packet = record.mOutDataPackets[i];
        uint32_t globalId = 0;
        if (!GlobalIdOfEngineParam(*proxy, slot, packet.mId, globalId)) {
            NV_AUDIO_LOG_LOC(mAudioLog, "parameters", kLogError,
                             "Audio Engine parameter not found on processor (ProcessorParamId =", packet.mId, ")");
            continue;
        }
        const ParamDescriptor* desc = FindDescriptor(*proxy, globalId);
        if (!desc)
            continue;
        // The copy takes at most the declared size; only variable-size
        // parameters may carry more, up to what the arena can hold.
        uint64_t size = packet.mData ? packet.mSize : 0;
        // A parameter declared with 4 bytes keeps 4 even if the engine reports 16; a shorter
        // payload keeps its own length.
        if (!desc->HasFlag(kFlagVariableSize))
            size = std::min<uint64_t>(size, desc->mData.GetDataSize());
        // Remembered so that a failed push can give the reserved bytes back.
        const uint64_t previousHead = q.mArena.Head();
        uint64_t end = 0;
        // One value may take at most a quarter of the arena; a larger one is refused before
        // anything is reserved.
        uint8_t* copy = size <= kOutputArenaBytes / 4 ? q.mArena.Reserve(static_cast<size_t>(size), end) : nullptr;
        if (!copy) {
            NV_AUDIO_LOG_LOC(mAudioLog, "process", kLogError, "no room for the output data of param ", desc->mName,
                             " (", size, " bytes)");
            continue;
        }
        if (size)
            std::memcpy(copy, packet.mData, static_cast<size_t>(size));
        OutputDataEntry entry;
        entry.mPacket = {globalId, 0, size, size ? copy : nullptr};
        entry.mArenaEnd = end;
        if (!q.mMessageOutputQueue.push(entry)) {
            // The entry never entered the queue, so no reader knows these bytes and the head can
            // go back. Otherwise they would stay reserved with no entry to account for them.
            q.mArena.Unreserve(previousHead);
            NV_AUDIO_LOG_LOC(mAudioLog, "process", kLogError, "output data message lost for param ", desc->mName);
        } else {
            pushed = true;
        }
    }
    // The count is cleared so that a record used again without new output does not deliver the
    // same packets twice.
    record.mOutDataCount = 0;
    return pushed;
}

// Translates and scales each value the engine reports, drops it if the modifier already holds the
// same one, and otherwise stores it there and queues it for the controller.
void ProcessDataManager::CollectOutputParameters(ProcessData_V3& record, uint32_t slot, PlugInsManager& manager,
                                                 const InstrumentParamDescProxy* proxy) noexcept
{
    SlotQueues& q = mQueues->mSlots[slot];
    IParametersModifier* modifier = GetParamModifier();
    const uint32_t n =
        record.mOutParamCount > 0 && record.mOutParamPackets ? static_cast<uint32_t>(record.mOutParamCount) : 0;
    // While the overflow flag is set, the slot's output parameters are skipped altogether. This
    // method sets the flag but does not clear it.
    if (!q.mOutputOverflow.load(std::memory_order_acquire) && proxy && modifier && n) {
        PlugInsManager::SlotUse use = manager.UseSlot(slot);
        const bool validSlot = slot < manager.GetSlotCount();
        for (uint32_t i = 0; i < n; ++i) {
            const ParameterPacket& packet = record.mOutParamPackets[i];
            uint32_t globalId = 0;
            const ParamDescriptor* desc = nullptr;
            if (GlobalIdOfEngineParam(*proxy, slot, packet.mId, globalId))
                desc = FindDescriptor(*proxy, globalId);
            if (!desc) {
                NV_AUDIO_LOG_LOC(mAudioLog, "parameters", kLogError,
                                 "Audio Engine parameter not found on processor (ProcessorParamId =", packet.mId, ")");
                continue;
            }
            // The engine's raw value stands when the slot is out of range or the use handle is
            // empty.
            float value = packet.mValue;
            if (!validSlot)
                NV_AUDIO_LOG(mAudioLog, "process", kLogError, "invalid processor slot id");
            else if (use)
                value = use->ScaleIProcessorValueToParam(*desc, packet.mValue);

            // A bit in the id marks internal parameters, which are read and written through a
            // different pair of calls. Internal values that are not a single float are passed
            // over.
            if (globalId & kInternalParamBit) {
                int32_t size = 0;
                const void* data = nullptr;
                modifier->GetInternalValue(globalId, size, data);
                if (size != static_cast<int32_t>(sizeof(float)) || !data)
                    continue;
                if (LoadSharedFloat(data) == value)
                    continue;
                modifier->SetInternalValue(globalId, sizeof(value), &value, kOriginAudioPath);
            } else {
                // An engine may report an unchanged value in every block; stopping here keeps it
                // out of the queue.
                if (modifier->GetVstValue(globalId) == value)
                    continue;
                modifier->SetVstValue(globalId, value, kOriginAudioPath);
            }
            if (!AddParameterPacketOnOutputQueue({globalId, packet.mSampleOffset, value}, slot)) {
                // The modifier already has this value and only the queue had no room. The flag
                // records that, and the block's remaining parameters are not read.
                q.mOutputOverflow.store(true, std::memory_order_release);
                break;
            }
        }
    }
    record.mOutParamCount = 0;
}

// Passes the payloads that the engine has consumed to the release ring. The result is true when at
// least one packet entered the ring, which tells the caller to wake the timer.
bool ProcessDataManager::HandOverConsumedData(const ProcessData_V3& record, SlotQueues& q) noexcept
{
    // Values held back from earlier blocks go first, then this block's; what
    // the ring cannot take now waits for the next block (never freed here).
    const uint32_t waiting = q.mPendingReleaseCount;
    uint32_t kept = 0;
    // Closes the gaps in place; kept never passes i, so no unread entry is overwritten. With five
    // waiting and room for three, entries 3 and 4 move to 0 and 1.
    for (uint32_t i = 0; i < waiting; ++i)
        if (!q.mReleaseQueue.push(q.mPendingRelease[i]))
            q.mPendingRelease[kept++] = q.mPendingRelease[i];
    q.mPendingReleaseCount = kept;
    bool pushed = kept < waiting;
    // Only packets in the slot's own list are handed over; a record that points elsewhere is left
    // alone.
    if (record.mDataPackets != q.mDataList)
        return pushed;
    const uint32_t n = std::min(record.mDataCount, kDataListSize);
    for (uint32_t i = 0; i < n; ++i) {
        const ParamDataPacket& packet = q.mDataList[i];
        // With older packets still waiting, a new one joins them and does not try the ring first.
        if (q.mPendingReleaseCount == 0 && q.mReleaseQueue.push(packet)) {
            pushed = true;
            continue;
        }
        // Set-up leaves room here for every value it takes.
        if (q.mPendingReleaseCount < kReleaseCapacity)
            q.mPendingRelease[q.mPendingReleaseCount++] = packet;
    }
    return pushed;
}

// Channel i feeds stream i, and a null channel adds nothing to its stream. If the engine reports
// more channels than there are streams, the whole block's feedback is dropped, not just the
// surplus.
void ProcessDataManager::CopyFeedbackStreams(const ProcessData_V3& record, uint32_t slot) noexcept
{
    std::vector<FeedbackStream>& streams = mQueues->mSlots[slot].mFeedbackStreams;
    const uint32_t n = record.mFeedbacks ? record.mFeedbackCount : 0;
    if (n > streams.size()) {
        NV_AUDIO_LOG(mAudioLog, "param", kLogError, "Too many feedback streams in the engine");
        return;
    }
    // The handler's feedback buffers hold one block of at most 4096 frames.
    const uint32_t frames = std::min(record.mNumSamples, kFeedbackFrames);
    for (uint32_t i = 0; i < n; ++i)
        if (record.mFeedbacks[i])
            streams[i].Push(record.mFeedbacks[i], frames);
}

// The reverse of the note route in PushParamDataFromProcessorNotify: note events become values of
// the 128 note parameters. The report holds one entry per note, so several events for a note in
// one block shrink to the last one scanned.
void ProcessDataManager::ReportKeyboardNotes(const ProcessData_V3& record, uint32_t slot) noexcept
{
    if ((!record.mOutMidiPackets || record.mOutMidiCount <= 0) && (!record.mMidiPackets || record.mMidiCount == 0))
        return;
    IParametersModifier* modifier = GetParamModifier();
    if (!Owner() || !modifier || slot >= kDrainedSlots)
        return;
    const int32_t k = modifier->GetReservedInternalParamId(kRI_KeyboardNote, slot);
    const int32_t k0 = slot != 0 ? modifier->GetReservedInternalParamId(kRI_KeyboardNote, 0) : k;
    if (k == -1 || k0 == -1)
        return;
    // The report outlives the call, so each entry is first marked as untouched; otherwise notes of
    // an earlier block would be sent again.
    for (ParameterPacket& entry : mNoteReport)
        entry.mId = 0xFFFFFFFFu;
    auto scan = [&](const NorvaneMIDIPacket* list, int64_t count) {
        for (int64_t i = 0; list && i < count; ++i) {
            const NorvaneMIDIPacket& packet = list[i];
            // Drops the low four bits, the MIDI channel: 0x93 counts as 0x90, and all channels
            // share one set of notes.
            const uint8_t kind = packet.mStatus & 0xF0;
            if (kind != 0x80 && kind != 0x90)
                continue;
            const uint8_t n = packet.mData1;
            if (n >= 128) {
                NV_AUDIO_LOG(mAudioLog, "parameters", kLogError, "[Audio Engine output] midi event sending note ", n);
                continue;
            }
            ParameterPacket& entry = mNoteReport[n];
            entry.mId = static_cast<uint32_t>(k) + n;
            entry.mSampleOffset = 0;
            // A note-on with velocity 0 counts as a note-off, as MIDI defines it. Velocity 64
            // gives 64/127, about 0.504.
            entry.mValue = (kind == 0x90 && packet.mData2 != 0) ? static_cast<float>(packet.mData2) / 127.0f : 0.0f;
        }
    };
    scan(record.mOutMidiPackets, record.mOutMidiCount);
    // Scanned second, so for a note found in both lists the block's input decides.
    scan(record.mMidiPackets, record.mMidiCount);
    for (uint32_t n = 0; n < 128; ++n) {
        const ParameterPacket& entry = mNoteReport[n];
        if (entry.mId == 0xFFFFFFFFu)
            continue;
        AddParameterPacketOnOutputQueue(entry, slot);
        // Other slots also report under slot 0's ids: with k = 2000 and k0 = 1000, note 60 goes
        // out as 2060 and as 1060, both on this slot's queue.
        if (slot != 0)
            AddParameterPacketOnOutputQueue({static_cast<uint32_t>(k0) + n, 0, entry.mValue}, slot);
    }
}

} // namespace Norvane::WrapperLib
