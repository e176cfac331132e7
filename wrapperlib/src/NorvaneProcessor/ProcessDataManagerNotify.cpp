// Controller-to-engine delivery: values the controller sets on an engine are
// queued here on the message thread and reach the engine with the slot's next
// block on the audio thread, never while it processes. While the owner keeps
// every block out they go to the engine at once instead.
#include "NorvaneProcessor/PlugInsManager.h"
#include "NorvaneProcessor/ProcessDataManager.h"

#include "Params/IParametersModifier.h"
#include "Params/InstrumentParamDescProxy.h"
#include "VST3/NorvaneWrapperLibMsg.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Norvane::WrapperLib {

using namespace Norvane::Processor;

// Resolves the id to a slot and a descriptor, then takes one of three routes: note parameters
// become MIDI packets, float parameters go through the ring and its backlog, and other values
// travel as heap copies in the message ring. A parameter that has no engine binding and is no note
// is only logged, yet still returns true. With direct delivery the result is the handler's own.
bool ProcessDataManager::PushParamDataFromProcessorNotify(uint32_t id, const void* data, uint64_t size,
                                                          PlugInsManager& manager)
{
    if (!IsSetUp())
        NV_LOG_LOC("message", kLogError, "you need to call setup first to use the base processor ptr");
    const InstrumentParamDescProxy* proxy = GetParamDescProxy();
    uint32_t slot_id = 0;
    if (!proxy || !proxy->GetSlotIdFromParamId(id, slot_id)) {
        NV_LOG_LOC("internal", kLogError, "out of range param id ", id, NV_LOG_WATCH(slot_id));
        return false;
    }
    const ParamDescriptor* desc = FindDescriptor(*proxy, id);
    if (!desc) {
        NV_LOG_LOC("internal", kLogError, "message could not be delivered because descriptor does not exist for param ",
                   "");
        return false;
    }
    // Counts each value that has a descriptor, so those that the checks below turn away are
    // included.
    mValuesReceived.fetch_add(1, std::memory_order_acq_rel);
    if (!desc->HasFlag(kFlagTransmittedToProcessor)) {
        NV_LOG_LOC("internal", kLogWarning, "this message should not be transmitted to the processor for param ",
                   desc->mName);
        return false;
    }

    // An engine binding needs all three: the transmit flag, a processor parameter name and an
    // index that is not negative.
    if (!(desc->mTransmitToEngine && !desc->mProcessorParamName.empty() && desc->mProcessorIndex >= 0)) {
        IParametersModifier* modifier = GetParamModifier();
        const int32_t k = (Owner() && modifier && slot_id < kDrainedSlots)
                              ? modifier->GetReservedInternalParamId(kRI_KeyboardNote, slot_id)
                              : -1;
        // The note parameters take 128 ids in a row from k, one per note: with k = 1000, id 1060
        // is note 60.
        if (k != -1 && id >= static_cast<uint32_t>(k) && id < static_cast<uint32_t>(k) + 128) {
            float velocity = 0.0f;
            if (data && size >= sizeof(float))
                std::memcpy(&velocity, data, sizeof(velocity));
            const float scaled = velocity * 127.0f;
            // Clamps before the cast: 0.5 scales to 63.5 and becomes 63, values above 1 stay at
            // 127, and a negative value or NaN fails the comparison and gives 0.
            const uint8_t v = scaled > 0.0f ? static_cast<uint8_t>(std::min(scaled, 127.0f)) : 0;
            NorvaneMIDIPacket packet;
            // Tests the truncated number, so a tiny velocity such as 0.005 (0.635 after scaling)
            // also sends a note-off.
            packet.mStatus = v != 0 ? 0x90 : 0x80;
            packet.mData1 = static_cast<uint8_t>((id - static_cast<uint32_t>(k)) % 128);
            packet.mData2 = v % 128;
            packet.mSampleOffset = 0;
            packet.mSize = 3;
            // A note on slot 0 is played on all slots; other slots get only their own.
            if (slot_id == 0) {
                for (SlotQueues& q : mQueues->mSlots)
                    q.mMidiInputQueue.push(packet);
            } else {
                mQueues->mSlots[slot_id].mMidiInputQueue.push(packet);
            }
            return true;
        }
        NV_LOG_LOC("internal", kLogInfo, "this message is not handled yet for param ", desc->mName);
        return true;
    }

    // Must come before the float route, which copies sizeof(float) bytes from data without looking
    // at size itself.
    if (!IsCoherentValueSize(*desc, size)) {
        NV_LOG_LOC("internal", kLogError, "message and data size are not coherent for param ", desc->mName,
                   NV_LOG_WATCH(size), NV_LOG_WATCH(desc->mData.GetDataSize()));
        return false;
    }
    if (slot_id >= kSlotCount) {
        NV_LOG_LOC("process", kLogError, "Slot id not defined ", slot_id);
        return false;
    }
    SlotQueues& q = mQueues->mSlots[slot_id];
    // Null for a slot beyond the manager's count; both routes below refuse a null handler.
    PlugInHandler* handler = slot_id < manager.GetSlotCount() ? manager.GetPlugInHandler(slot_id) : nullptr;

    if (desc->mData.IsFloat()) {
        float value = 0.0f;
        if (data)
            std::memcpy(&value, data, sizeof(value));
        ParameterPacket packet;
        if (!handler || !data || !handler->CreateParameterPacket(*desc, value, packet)) {
            NV_LOG_LOC("message", kLogError, " CreateParamPacket failed for param ", desc->mName);
            return false;
        }
        if (IsDirectDelivery())
            return handler->SetParameter(packet.mId, packet.mValue);
        NV_LOG_LOC("message", kLogDebug, " Push on param queue ", desc->mName, " = ", value);
        // Behind a backlog a value waits its turn, so the engine sees them in order.
        if (q.mParamBacklog.empty() && q.mParamInputQueue.push(packet))
            return true;
        if (q.mParamBacklog.size() >= kParamBacklogLimit) {
            NV_LOG_LOC("message", kLogError, " Push failed in mParamInputQueue for param ", desc->mName,
                       ": the ring and its backlog are full");
            return false;
        }
        q.mParamBacklog.push_back(packet);
        // The total spans all slots. Whatever removes backlog entries has to subtract the same
        // number, as MoveBacklogIntoRing and DeliverQueuedValues do.
        mBacklogTotal.fetch_add(1, std::memory_order_acq_rel);
        WakeTimerOnMessageThread();
        return true;
    }

    // Data values have no backlog: when the message ring is full, the value is refused and the
    // caller gets false.
    if (!handler || !handler->IsInitialized()) {
        NV_LOG_LOC("message", kLogError, " Push failed in mMessageInputQueue for param ", desc->mName,
                   " : no engine on slot ", slot_id);
        return false;
    }
    if (IsDirectDelivery()) {
        // The handler takes a 32-bit size, so a larger one would be cut short by the cast. An
        // empty value with a null pointer is allowed.
        if (size > UINT32_MAX || (size && !data))
            return false;
        uint32_t size32 = static_cast<uint32_t>(size);
        return handler->SetParameterData(static_cast<uint32_t>(desc->mEngineParamId), data, &size32);
    }
    // The ring stores only the pointer. Until the push succeeds this method owns the copy and must
    // delete it; afterwards it belongs to whoever takes the packet out. An empty value travels
    // with a null pointer.
    uint8_t* copy = nullptr;
    if (size) {
        copy = new (std::nothrow) uint8_t[size];
        // One branch serves both failures, because delete[] on null does nothing.
        if (!copy || !data) {
            delete[] copy;
            NV_LOG_LOC("message", kLogError, " Push failed in mMessageInputQueue for param ", desc->mName);
            return false;
        }
        std::memcpy(copy, data, size);
    }
    NV_LOG_LOC("message", kLogDebug, " Push on message queue ", desc->mName, " : data ");
    const ParamDataPacket packet{static_cast<uint32_t>(desc->mEngineParamId), 0, size, copy};
    if (!q.mMessageInputQueue.push(packet)) {
        delete[] copy;
        NV_LOG_LOC("message", kLogError, " Push failed in mMessageInputQueue for param ", desc->mName);
        return false;
    }
    return true;
}

// Drains the queues before the flag changes, so values queued earlier reach the engine ahead of
// those delivered directly. Setting true again drains nothing, and going back to queued delivery
// only changes the flag.
void ProcessDataManager::SetDirectDelivery(bool direct, PlugInsManager& manager)
{
    if (direct && !IsDirectDelivery())
        for (uint32_t slot = 0; slot < kSlotCount; ++slot)
            DeliverQueuedValues(slot, manager);
    mDirectDelivery.store(direct, std::memory_order_release);
}

// No block runs meanwhile, so this thread may take the consumer's side of the
// rings, as clearing them does.
void ProcessDataManager::DeliverQueuedValues(uint32_t slot, PlugInsManager& manager)
{
    SlotQueues& q = mQueues->mSlots[slot];
    PlugInHandler* handler = slot < manager.GetSlotCount() ? manager.GetPlugInHandler(slot) : nullptr;
    // The payload is freed even when the slot has no handler; otherwise its heap copy would leak.
    q.mMessageInputQueue.consume_all([handler](const ParamDataPacket& p) {
        uint32_t size = static_cast<uint32_t>(p.mSize);
        if (handler)
            handler->SetParameterData(p.mId, p.mData, &size);
        FreePayload(p);
    });
    const auto set = [handler](const ParameterPacket& p) {
        if (handler)
            handler->SetParameter(p.mId, p.mValue);
    };
    // Ring first, then backlog: new values stop entering the ring while a backlog exists, so those
    // in the ring are older. Mirror values come last and win for an id that appears in both.
    q.mParamInputQueue.consume_all(set);
    for (const ParameterPacket& p : q.mParamBacklog)
        set(p);
    mBacklogTotal.fetch_sub(q.mParamBacklog.size(), std::memory_order_acq_rel);
    q.mParamBacklog.clear();
    q.mMirrorInputQueue.consume_all(set);
}

// Moves values oldest first until the ring is full. An entry is popped only after its push
// succeeded, so none is lost: with five waiting and room for three, two stay and the total drops
// by three.
void ProcessDataManager::MoveBacklogIntoRing(uint32_t slot)
{
    std::deque<ParameterPacket>& backlog = mQueues->mSlots[slot].mParamBacklog;
    auto& ring = mQueues->mSlots[slot].mParamInputQueue;
    while (!backlog.empty() && ring.push(backlog.front())) {
        backlog.pop_front();
        mBacklogTotal.fetch_sub(1, std::memory_order_acq_rel);
    }
}

size_t ProcessDataManager::GetBacklogCount(uint32_t slot) const
{
    return slot < kSlotCount ? mQueues->mSlots[slot].mParamBacklog.size() : 0;
}

} // namespace Norvane::WrapperLib
