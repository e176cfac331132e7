#pragma once
// The record handed to every module's Process: channel arrays, event lists and
// the host transport of one block.
#include "KeepReleases.h"

#include <cstdint>

namespace Norvane::dsp {

struct Event {
    int32_t kind = 0; // 1 = MIDI message
    uint32_t reserved = 0;
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;
};

enum : int32_t { kEventMidi = 1 };

struct EventList {
    static constexpr uint32_t kCapacity = 256;
    // Writers stop two entries short of the capacity.
    static constexpr uint32_t kMaxEvents = 254;

    uint32_t count = 0;
    Event events[kCapacity];

    // Appends; a full list keeps its releases (a note-off takes the place of
    // a note-on) and refuses the rest: false when the event was dropped.
    bool Append(const Event& e)
    {
        if (count >= kMaxEvents && !GiveUpFor(e))
            return false;
        events[count] = e;
        events[count].reserved = 0;
        ++count;
        return true;
    }
    // The place of the note-on a full list gives up for `e`, or -1; Remove
    // then takes it out.
    int32_t NoteOnToGiveUpFor(const Event& e) const
    {
        return NoteOnToGiveUp(events, static_cast<int32_t>(count), e, [](const Event& x) {
            return x.kind == kEventMidi ? MidiNoteEvent(x.status, x.data1, x.data2) : NoteEvent{};
        });
    }
    void Remove(int32_t at)
    {
        for (uint32_t i = static_cast<uint32_t>(at); i + 1 < count; ++i)
            events[i] = events[i + 1];
        --count;
    }
    bool GiveUpFor(const Event& e)
    {
        const int32_t at = NoteOnToGiveUpFor(e);
        if (at < 0)
            return false;
        Remove(at);
        return true;
    }
    bool AppendMidi(uint8_t status, uint8_t data1, uint8_t data2)
    {
        return Append(Event{kEventMidi, 0, status, data1, data2});
    }
    void Clear() { count = 0; }
};

struct BlockContext {
    const float* const* inputs = nullptr;
    uint32_t numInputs = 0;
    float* const* outputs = nullptr;
    uint32_t numOutputs = 0;
    const EventList* eventsIn = nullptr;
    EventList* eventsOut = nullptr;
    uint32_t frames = 0;
    float tempo = 120.0f;
    bool playing = false;
    float position = 0.0f; // quarter notes
};

} // namespace Norvane::dsp
