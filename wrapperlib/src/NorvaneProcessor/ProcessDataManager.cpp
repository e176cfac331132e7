/*
 * Carries parameter values, messages and used payloads between the audio and message threads,
 * through one set of rings per engine slot. A timer on the message thread runs Tick, which moves
 * backlogs towards the engines, handles the state handshake and lets DrainSlot send the slots'
 * output to the owner. SlowDownWhenIdle then stretches the timer's period when nothing waits, and
 * WakeTimer shortens it again by way of the mWaker thread. SetUp must have supplied an owner
 * before Tick can send anything.
 */
#include "NorvaneProcessor/ProcessDataManager.h"

#include "CLog.h"
#include "Params/IParametersModifier.h"
#include "NorvaneProcessor/PlugInsManager.h"
#include "Params/InstrumentParamDescProxy.h"
#include "VST3/ReleaseFreedMemory.h"

#include <cstring>
#include <exception>

namespace Norvane::WrapperLib {

using namespace Norvane::Processor;

ProcessDataManager::SlotQueues::SlotQueues()
{
    // memset fills byte by byte, so each entry starts as kNoSoundingNote and no note counts as
    // sounding yet.
    std::memset(mSoundingNotes, kNoSoundingNote, sizeof(mSoundingNotes));
    std::memset(mSoundingChannels, 0, sizeof(mSoundingChannels));
    std::memset(mHeldByPedal, 0, sizeof(mHeldByPedal));
}

// mHead and mTail are running byte totals that never wrap; only the position is taken modulo the
// size. With a size of 1000, head 900, tail 300 and n 200, the chunk would cross the end, so 100
// bytes are skipped: 600 in use + 100 + 200 fits, the chunk starts at 0 and the head becomes 1200.
// `end` covers the skipped bytes too, and null means no room, with the head unmoved.
uint8_t* ProcessDataManager::OutputArena::Reserve(size_t n, uint64_t& end) noexcept
{
    if (n > mSize)
        return nullptr;
    // The tail is moved by the draining side while this side writes, hence the atomic read; a
    // stale value only makes the arena look fuller than it is.
    const uint64_t tail = mTail.load(std::memory_order_acquire);
    const size_t position = static_cast<size_t>(mHead % mSize);
    // A chunk never wraps: the bytes left at the end are skipped.
    const size_t skip = position + n > mSize ? mSize - position : 0;
    if ((mHead - tail) + skip + n > mSize)
        return nullptr;
    uint8_t* chunk = mBytes.get() + (skip ? 0 : position);
    mHead += skip + n;
    end = mHead;
    return chunk;
}

// Values for a slot without an engine would wait in its rings for good.
static_assert(ProcessDataManager::kSlotCount == PlugInsManager::kMaxSlots, "one set of rings per engine slot");
static_assert(ProcessDataManager::kSlotCount == kSlotCount, "one set of rings per slot of parameter tables");

// Default-initialised, not value-initialised: make_unique<QueueBlock>() would
// zero the whole block first (about 1 MB of rings per slot), making every page
// of it resident although a ring's storage is written only as values pass.
ProcessDataManager::ProcessDataManager() : mQueues(new QueueBlock)
{
    // Room taken now spares these vectors an allocation later, up to kScratchReserve entries.
    mMacroBaseValues.reserve(kScratchReserve);
    mMacroTargets.reserve(kScratchReserve);
    mMacroWork.reserve(kScratchReserve);
    mMirrorIds.reserve(kScratchReserve);
    for (ParameterPacket& entry : mNoteReport)
        entry = {0xFFFFFFFFu, 0, 0.0f};
    startTimer(kTimerPeriodMs);
    // Started last, when the members the thread uses are constructed and filled.
    mWaker = std::thread([this] { WakerMain(); });
}

ProcessDataManager::~ProcessDataManager()
{
    NV_LOG("exit", kLogDebug, "In : ", "Norvane::WrapperLib::ProcessDataManager::~ProcessDataManager");
    // The flag is set before the wake, so the thread finds it when it comes out of its wait.
    // Joining before mLife expires means that no new timer restart is posted while the rest is
    // taken down.
    mWakerStop.store(true);
    mWakerSignal.Wake();
    mWaker.join();
    mLife.Expire();
    stopTimer();
    // Payloads still waiting in the rings are on the heap and would leak without this.
    for (uint32_t slot = 0; slot < kSlotCount; ++slot)
        ClearSlotQueues(slot);
    mAudioLog.Flush();
    NV_LOG("exit", kLogDebug, "Out : ", "Norvane::WrapperLib::ProcessDataManager::~ProcessDataManager");
}

// Returns whether an owner was set before this call: false for the first, true for a second, which
// logs an error but still replaces the owner.
bool ProcessDataManager::SetUp(IProcessDataManagerOwner* owner)
{
    if (Owner())
        NV_LOG_LOC("internal", kLogError, "second call to this function processDataManager::SetUp should not happen");
    // Stored before mSetUp is raised, so a thread that sees the flag up also finds the owner.
    mOwner.store(owner, std::memory_order_release);
    return mSetUp.exchange(owner != nullptr, std::memory_order_acq_rel);
}

InstrumentParamDescProxy* ProcessDataManager::GetParamDescProxy()
{
    IProcessDataManagerOwner* owner = Owner();
    return owner ? owner->GetParamDescProxy() : nullptr;
}

IParametersModifier* ProcessDataManager::GetParamModifier()
{
    IProcessDataManagerOwner* owner = Owner();
    return owner ? owner->GetParametersModifier() : nullptr;
}

bool ProcessDataManager::AddParameterPacketOnOutputQueue(const ParameterPacket& packet, uint32_t slot) noexcept
{
    if (slot >= kSlotCount)
        return false;
    if (!mQueues->mSlots[slot].mParamOutputQueue.push(packet)) {
        NV_AUDIO_LOG_LOC(mAudioLog, "parameters", kLogError, "No more space available in the parameter output queue");
        return false;
    }
    // Comes after the push: woken earlier, the timer could go back to idle before the value is in
    // the ring.
    WakeTimer();
    return true;
}

void ProcessDataManager::FreePayload(const ParamDataPacket& packet)
{
    // The payload must come from new uint8_t[]; a null pointer is harmless to delete[].
    delete[] const_cast<uint8_t*>(packet.mData);
}

// Empties rings from both ends of the traffic, those the engine reads and those the timer reads,
// so neither side may be using the slot meanwhile. Payloads of the message input and release
// queues are freed one by one; output messages live in the arena and give their bytes back there.
void ProcessDataManager::ClearSlotQueues(uint32_t slot)
{
    if (slot >= kSlotCount)
        return;
    SlotQueues& q = mQueues->mSlots[slot];
    q.mMessageInputQueue.consume_all([](const ParamDataPacket& p) { FreePayload(p); });
    q.mReleaseQueue.consume_all([](const ParamDataPacket& p) { FreePayload(p); });
    for (uint32_t i = 0; i < q.mPendingReleaseCount; ++i)
        FreePayload(q.mPendingRelease[i]);
    q.mPendingReleaseCount = 0;
    q.mParamInputQueue.reset();
    // Subtracted while the backlog still has its size; after clear() it would be 0 and the total
    // would stay too high.
    mBacklogTotal.fetch_sub(q.mParamBacklog.size());
    q.mParamBacklog.clear();
    q.mMirrorInputQueue.reset();
    q.mMidiInputQueue.reset();
    q.mMessageOutputQueue.consume_all([&q](const OutputDataEntry& e) { q.mArena.Release(e.mArenaEnd); });
    q.mParamOutputQueue.reset();
    // A new engine is not silenced by the old one's all sounds off.
    q.mMuteGain = q.mMuteTarget = 1.0f;
    q.mMuteAt = q.mUnmuteAt = -1;
}

void ProcessDataManager::SetFeedbackStreamCount(uint32_t slot, uint32_t count, float sampleRate)
{
    if (slot >= kSlotCount)
        return;
    std::vector<FeedbackStream>& streams = mQueues->mSlots[slot].mFeedbackStreams;
    // Growing can move the streams, so pointers obtained earlier from GetFeedbackStream must not
    // be used after this call. Streams that were already there get the new rate as well.
    streams.resize(count);
    for (FeedbackStream& stream : streams)
        stream.SetSampleRate(sampleRate);
}

void ProcessDataManager::SetFeedbackSampleRate(float sampleRate)
{
    for (SlotQueues& q : mQueues->mSlots)
        for (FeedbackStream& stream : q.mFeedbackStreams)
            stream.SetSampleRate(sampleRate);
}

uint32_t ProcessDataManager::GetFeedbackStreamCount(uint32_t slot) const
{
    return slot < kSlotCount ? static_cast<uint32_t>(mQueues->mSlots[slot].mFeedbackStreams.size()) : 0;
}

FeedbackStream* ProcessDataManager::GetFeedbackStream(uint32_t slot, uint32_t index)
{
    if (slot >= kSlotCount || index >= mQueues->mSlots[slot].mFeedbackStreams.size())
        return nullptr;
    return &mQueues->mSlots[slot].mFeedbackStreams[index];
}

size_t ProcessDataManager::GetQueuedCount(uint32_t slot, Queue queue) const
{
    if (slot >= kSlotCount)
        return 0;
    const SlotQueues& q = mQueues->mSlots[slot];
    switch (queue) {
    case Queue::kMessageInput:
        return q.mMessageInputQueue.read_available();
    case Queue::kParamInput:
        return q.mParamInputQueue.read_available();
    case Queue::kMirrorInput:
        return q.mMirrorInputQueue.read_available();
    case Queue::kMidiInput:
        return q.mMidiInputQueue.read_available();
    case Queue::kMessageOutput:
        return q.mMessageOutputQueue.read_available();
    case Queue::kParamOutput:
        return q.mParamOutputQueue.read_available();
    case Queue::kRelease:
        // Used payloads wait in two places, the ring and the pending list, and both count.
        return q.mReleaseQueue.read_available() + q.mPendingReleaseCount;
    }
    return 0;
}

bool ProcessDataManager::IsOutputOverflow(uint32_t slot) const
{
    return slot < kSlotCount && mQueues->mSlots[slot].mOutputOverflow.load(std::memory_order_acquire);
}

uint8_t ProcessDataManager::GetSoundingNote(uint32_t slot, uint8_t note) const
{
    // A slot or note out of range gives the same answer as a note that is not sounding.
    return (slot < kSlotCount && note < 128) ? mQueues->mSlots[slot].mSoundingNotes[note] : kNoSoundingNote;
}

// Posting to the message thread can allocate, which the audio thread must not do, so that thread
// only signals and this one posts. The stop flag is read after each wait, so the destructor's wake
// ends the loop without posting.
void ProcessDataManager::WakerMain()
{
    for (;;) {
        mWakerSignal.Wait();
        if (mWakerStop.load())
            return;
        try {
            juce::MessageManager::callAsync(mLife.Guard([this] { startTimer(kTimerPeriodMs); }));
        } catch (...) {
            // Out of memory: the idle tick comes within a second.
        }
    }
}

void ProcessDataManager::WakeTimer() noexcept
{
    // Orders what the caller queued before the look at the flag, against the
    // idle tick that sets the flag and then looks at the queues.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // The plain load spares each packet an atomic write while the timer runs at its normal pace.
    // The exchange lets just one of several callers signal for each idle spell.
    if (mTimerIdle.load(std::memory_order_relaxed) && mTimerIdle.exchange(false))
        mWakerSignal.Wake();
}

void ProcessDataManager::WakeTimerOnMessageThread()
{
    // Already on the message thread, so the timer can be restarted directly, without the waker.
    if (mTimerIdle.exchange(false))
        startTimer(kTimerPeriodMs);
}

// Has to cover what Tick serves: work it does not know of would be handled only at the slow idle
// period.
bool ProcessDataManager::HasPendingWork() const
{
    if (mAudioLog.HasRecords() || IsFreedMemoryReleasePending())
        return true;
    for (const SlotQueues& q : mQueues->mSlots)
        if (q.mReleaseQueue.read_available() || q.mMessageOutputQueue.read_available() ||
            q.mParamOutputQueue.read_available() || !q.mParamBacklog.empty())
            return true;
    IProcessDataManagerOwner* owner = Owner();
    if (!owner)
        return false;
    if (owner->HasDeferredWork() || owner->IsStateLoading() ||
        owner->GetStateStep() == IProcessDataManagerOwner::kStateStepProcessorLoaded)
        return true;
    // Values only an engine knows are asked for at every tick.
    InstrumentParamDescProxy* proxy = owner->GetParamDescProxy();
    if (!proxy || !owner->IsConnectedToController())
        return false;
    for (uint32_t slot = 0; slot < kDrainedSlots; ++slot) {
        if (proxy->GetInstrumentIndexForSlot(slot) < 0)
            continue;
        const InstrumentParamDesc* table = proxy->FindInstrumentParamDesc(slot);
        if (table && !table->mReadBackParameters.empty())
            return true;
    }
    return false;
}

void ProcessDataManager::SlowDownWhenIdle()
{
    if (HasPendingWork()) {
        // startTimer begins the countdown anew, so it is called only when the timer was idle or
        // runs at another period.
        if (mTimerIdle.exchange(false) || getTimerInterval() != kTimerPeriodMs)
            startTimer(kTimerPeriodMs);
        return;
    }
    if (mTimerIdle.load())
        return;
    startTimer(kIdlePeriodMs);
    mTimerIdle.store(true);
    // Pairs with the fence in WakeTimer. Each side writes, fences, then reads what the other
    // wrote, so at least one of them sees the other's write and no value is left to wait out the
    // idle period.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // A block that queued something just before the flag went up saw it down.
    if (HasPendingWork() && mTimerIdle.exchange(false))
        startTimer(kTimerPeriodMs);
}

void ProcessDataManager::timerCallback()
{
    Tick();
    SlowDownWhenIdle();
}

void ProcessDataManager::Tick()
{
    mAudioLog.Flush();
    ReleaseFreedMemoryIfAsked();
    const bool setUp = IsSetUp();
    if (!setUp)
        NV_LOG_LOC("message", kLogError, "you need to call setup first");
    NV_LOG_LOC("message", kLogDebug, "run ProcessDataManager::timerCallback");
    // Done before the owner is looked up, as the way towards the engines does not need one.
    for (uint32_t slot = 0; slot < kSlotCount; ++slot)
        MoveBacklogIntoRing(slot);
    IProcessDataManagerOwner* owner = Owner();
    if (!owner)
        return;
    owner->RunDeferredWork();

    // State handshake: tell the controller that the processor's state is in.
    IParametersModifier* modifier = owner->GetParametersModifier();
    // -1 stands for no such parameter, or no modifier to ask, and skips the handshake along with
    // the wait for loading below.
    const int32_t syncId = modifier ? modifier->GetReservedInternalParamId(kRI_StateSynchronisation, 0) : -1;
    if (setUp && owner->IsConnectedToController() && syncId != -1) {
        // Sent at each tick for as long as the owner stays at this step, and HasPendingWork keeps
        // the timer at its short period meanwhile.
        if (owner->GetStateStep() == IProcessDataManagerOwner::kStateStepProcessorLoaded) {
            NV_LOG("state", kLogNotice, "[SYNCHRO] P->C : Processor state loaded");
            const float loaded = 0.4f;
            owner->SendInternalParamToController(&loaded, sizeof(loaded), static_cast<uint32_t>(syncId));
        }
        // While a state loads, the output stays in the rings for a later tick.
        if (owner->IsStateLoading())
            return;
    }

    for (uint32_t slot = 0; slot < kDrainedSlots; ++slot) {
        if (!owner->GetParamDescProxy()) {
            NV_LOG_LOC("parameters", kLogDebug,
                       "No Parameter Descriptors, can't run the ProcessDataManager timerCallback!");
            return;
        }
        DrainSlot(slot, *owner, setUp);
    }
    // Writes out what was recorded during the draining, without waiting for the next tick.
    mAudioLog.Flush();
}

void ProcessDataManager::DrainSlot(uint32_t slot, IProcessDataManagerOwner& owner, bool setUp)
{
    SlotQueues& q = mQueues->mSlots[slot];
    // An entry popped but not yet handled when an error strikes; the guard releases it.
    OutputDataEntry inFlight{};
    bool holding = false;
    try {
        ParamDataPacket consumed;
        // The limit is tested before the pop; the other way round, the last payload would be taken
        // out and never freed.
        for (uint32_t n = 0; n < kMaxReleasePerTick && q.mReleaseQueue.pop(consumed); ++n)
            FreePayload(consumed);

        int32_t budget = kSendBudget;
        while (q.mMessageOutputQueue.pop(inFlight)) {
            holding = true;
            if (!setUp) {
                q.mArena.Release(inFlight.mArenaEnd);
                holding = false;
                break;
            }
            // mData points into the arena, so the bytes are released only after the send; released
            // earlier, they could be overwritten while being read.
            owner.SendInternalParamToController(inFlight.mPacket.mData, static_cast<uint32_t>(inFlight.mPacket.mSize),
                                                inFlight.mPacket.mId);
            q.mArena.Release(inFlight.mArenaEnd);
            holding = false;
            // The budget goes below zero only on the message after the last allowed one: with a
            // budget of 2, the third message is still sent and then ends the loop. That is how the
            // test below tells a cut-off from an emptied queue.
            if (--budget < 0)
                break;
        }
        if (budget < 0) {
            CLog& log = CLog::GetInstance();
            if (log.IsLogged("message", kLogError))
                log.LogAccepted("message", kLogError, "assert fail  => ", "nb_messages_max >= 0", "\n",
                                "at file : ", "ProcessDataManager", " +", 113, "\n", LogTools::SourceFileName(__FILE__),
                                ":", __LINE__, " [ ", LogTools::QualifiedFunctionName(__PRETTY_FUNCTION__), " ] ",
                                "too many messages pushed on mMessageOutputQueue by audioengine");
        }

        budget = kSendBudget;
        ParameterPacket value;
        while (q.mParamOutputQueue.pop(value)) {
            if (!setUp)
                break;
            owner.SendInternalParamToController(&value.mValue, sizeof(value.mValue), value.mId);
            if (--budget < 0)
                break;
        }

        // Lowered only after this tick has taken entries out of both output rings. An exception on
        // the way leaves it raised until a later tick.
        q.mOutputOverflow.store(false, std::memory_order_release);

        InstrumentParamDescProxy* proxy = owner.GetParamDescProxy();
        if (setUp && owner.IsConnectedToController() && proxy && proxy->GetInstrumentIndexForSlot(slot) >= 0) {
            const InstrumentParamDesc* table = proxy->FindInstrumentParamDesc(slot);
            if (table) {
                try {
                    // An id that throws out_of_range ends the read-back of this slot for this tick
                    // without a record; other exceptions reach the handler below.
                    for (int32_t id : table->mReadBackParameters)
                        owner.SendEngineValueToController(slot, static_cast<uint32_t>(id));
                } catch (const std::out_of_range&) {
                }
            }
        }
    } catch (...) {
        // holding is true only between the pop and the release, so the bytes are given back
        // exactly once.
        if (holding)
            q.mArena.Release(inFlight.mArenaEnd);
        // Logging can throw too, and nothing may escape into the timer callback.
        try {
            NV_LOG_LOC("message", kLogError, "ProcessDataManager::timerCallback working quit unexpectedly");
        } catch (...) {
        }
    }
}

} // namespace Norvane::WrapperLib
