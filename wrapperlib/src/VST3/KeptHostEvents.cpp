/*
 * Carries the events of blocks that miss the engines over to the next block that reaches them, and
 * poses as the event list of that block. Keep sorts incoming events into pending releases and kept
 * slots; Release turns both into a list that the engines read through getEventCount and getEvent,
 * followed by the host's own events. Delivered must then see the list the engines read, because
 * the velocities it records decide later releases and restrikes. The returned list refers to the
 * host's list and to the kept slots, so it is good only until the next call that changes them.
 */
#include "VST3/KeptHostEvents.h"

#include <cstring>

namespace Norvane::WrapperLib {

using namespace Steinberg;
using namespace Steinberg::Vst;

// True only for notes whose channel and pitch are valid indices of the per-key tables; pitch 128
// or channel -1 gives false, though the outputs are then already written.
bool KeptHostEvents::KeyOf(const Event& e, int32_t& channel, int32_t& pitch) noexcept
{
    if (e.type == Event::kNoteOnEvent) {
        channel = e.noteOn.channel;
        pitch = e.noteOn.pitch;
    } else if (e.type == Event::kNoteOffEvent) {
        channel = e.noteOff.channel;
        pitch = e.noteOff.pitch;
    } else {
        return false;
    }
    return channel >= 0 && channel < kChannels && pitch >= 0 && pitch < kPitches;
}

// A note-on of velocity 0 ends its note, as the engines read it.
bool KeptHostEvents::IsNoteOn(const Event& e) noexcept
{
    return e.type == Event::kNoteOnEvent && e.noteOn.velocity > 0.0f;
}

// The negated comparison makes this the exact complement of IsNoteOn for note-on events, even for
// a NaN velocity.
bool KeptHostEvents::IsNoteOff(const Event& e) noexcept
{
    return e.type == Event::kNoteOffEvent || (e.type == Event::kNoteOnEvent && !(e.noteOn.velocity > 0.0f));
}

namespace {

// Every event of a host's list that reads back, in order.
template <typename Visit> void ForEachEvent(IEventList* events, Visit&& visit) noexcept
{
    if (!events)
        return;
    const int32 count = events->getEventCount();
    for (int32 i = 0; i < count; ++i) {
        Event e{};
        if (events->getEvent(i, e) == kResultOk)
            visit(e);
    }
}

} // namespace

void KeptHostEvents::Keep(IEventList* events) noexcept
{
    ForEachEvent(events, [this](const Event& e) { KeepEvent(e); });
}

void KeptHostEvents::KeepEvent(const Event& e) noexcept
{
    int32_t channel = 0, pitch = 0;
    if (KeyOf(e, channel, pitch) && IsNoteOff(e)) {
        // The latest kept note-on of the key, if any, never sounds.
        bool cancelled = false;
        // Searches from the newest slot back and stops at the first match, so one note-off cancels
        // one note-on: after on, on, off the first note-on stays live.
        for (int32_t k = mKeptCount; k-- > 0 && !cancelled;) {
            Kept& kept = mKept[static_cast<size_t>(k)];
            int32_t c = 0, p = 0;
            if (kept.mLive && IsNoteOn(kept.mEvent) && KeyOf(kept.mEvent, c, p) && c == channel && p == pitch) {
                // The slot is only marked dead; it still counts towards kCapacity until Release
                // empties the list.
                kept.mLive = false;
                cancelled = true;
            }
        }
        // A key the engines hold from before still needs its note-off,
        // cancelled note-on or not.
        if ((!cancelled || mHeld[channel][pitch] > 0.0f) && !mRelease[channel][pitch]) {
            // One flag per key: repeated note-offs count once, which keeps mReleaseCount equal to
            // the number of set flags.
            mRelease[channel][pitch] = true;
            ++mReleaseCount;
        }
        // Note-offs of valid keys take no slot, so a full list cannot lose them.
        return;
    }
    // Events that point to the host's text live only as long as its block.
    if (e.type == Event::kNoteExpressionTextEvent || e.type == Event::kChordEvent || e.type == Event::kScaleEvent)
        return;
    if (e.type == Event::kDataEvent && (!e.data.bytes || e.data.size > kDataBytes))
        return;
    if (mKeptCount >= kCapacity) {
        ++mDropped;
        return;
    }
    Kept& kept = mKept[static_cast<size_t>(mKeptCount++)];
    kept.mEvent = e;
    // The offset belonged to a block that is already over.
    kept.mEvent.sampleOffset = 0;
    kept.mLive = true;
    if (e.type == Event::kDataEvent) {
        std::memcpy(kept.mBytes, e.data.bytes, e.data.size);
        // Points at the slot's own copy. The event that Release puts in mOut still points here, so
        // the slot must not be refilled while that list is being read.
        kept.mEvent.data.bytes = kept.mBytes;
    }
}

void KeptHostEvents::AddOut(const Event& e) noexcept
{
    // The bound holds for a full Release: at most two events for each of the 2048 keys plus 512
    // kept ones make 4608.
    if (mOutCount < kOutCapacity)
        mOut[static_cast<size_t>(mOutCount++)] = e;
}

IEventList* KeptHostEvents::Release(IEventList* events, bool restrike) noexcept
{
    mHost = events;
    mOutCount = 0;
    if (!HasKept() && !restrike)
        return events;
    const auto note = [](Event::EventTypes type, int32_t channel, int32_t pitch, float velocity) {
        Event e{};
        e.type = static_cast<uint16>(type);
        if (type == Event::kNoteOnEvent) {
            e.noteOn = {static_cast<int16>(channel), static_cast<int16>(pitch), 0.0f, velocity, 0, -1};
        } else {
            e.noteOff = {static_cast<int16>(channel), static_cast<int16>(pitch), velocity, -1, 0.0f};
        }
        return e;
    };
    for (int32_t c = 0; c < kChannels; ++c)
        for (int32_t p = 0; p < kPitches; ++p) {
            // A pending release wins over a restrike: a key let go during the load gets its
            // note-off and is not struck again.
            if (mRelease[c][p]) {
                AddOut(note(Event::kNoteOffEvent, c, p, 0.0f));
                mRelease[c][p] = false;
                mHeld[c][p] = 0.0f;
            } else if (restrike && mHeld[c][p] > 0.0f) {
                AddOut(note(Event::kNoteOffEvent, c, p, 0.0f));
                AddOut(note(Event::kNoteOnEvent, c, p, mHeld[c][p]));
            }
        }
    mReleaseCount = 0;
    // Kept events follow the releases. If key 60 was held, then released and pressed again while
    // blocks were kept, the engines read its note-off first and the new note-on after it.
    for (int32_t k = 0; k < mKeptCount; ++k)
        if (mKept[static_cast<size_t>(k)].mLive)
            AddOut(mKept[static_cast<size_t>(k)].mEvent);
    mKeptCount = 0;
    return this;
}

// The last event of a key decides: a restrike's note-off and note-on at 0.8 leave 0.8 recorded.
void KeptHostEvents::Delivered(IEventList* events) noexcept
{
    ForEachEvent(events, [this](const Event& e) {
        int32_t channel = 0, pitch = 0;
        if (KeyOf(e, channel, pitch))
            mHeld[channel][pitch] = IsNoteOn(e) ? e.noteOn.velocity : 0.0f;
    });
}

float KeptHostEvents::GetHeldVelocity(int32_t channel, int32_t pitch) const noexcept
{
    if (channel < 0 || channel >= kChannels || pitch < 0 || pitch >= kPitches)
        return 0.0f;
    return mHeld[channel][pitch];
}

int32 PLUGIN_API KeptHostEvents::getEventCount()
{
    return mOutCount + (mHost ? mHost->getEventCount() : 0);
}

tresult PLUGIN_API KeptHostEvents::getEvent(int32 index, Event& e)
{
    if (index < 0)
        return kResultFalse;
    if (index < mOutCount) {
        e = mOut[static_cast<size_t>(index)];
        return kResultOk;
    }
    // The host's events come after the kept ones: with three of those, index 3 reads the host's
    // event 0.
    return mHost ? mHost->getEvent(index - mOutCount, e) : kResultFalse;
}

tresult PLUGIN_API KeptHostEvents::queryInterface(const TUID iid, void** obj)
{
    if (FUnknownPrivate::iidEqual(iid, IEventList::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
        *obj = this;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

} // namespace Norvane::WrapperLib
