#pragma once
// How a full list of note events takes one more without ever losing a
// release: a note-off takes the place of the latest note-on the list holds
// (of its own note when there is one: that note then never starts, and needs
// no release), every other event is refused. A lost release leaves a note
// sounding for ever; a lost note-on only leaves a key unheard.
//
// The lists differ (host events, processor packets, engine events); each
// caller tells its events apart with a classifier: event -> NoteEvent.
// Header only; nothing allocates, nothing waits.
#include <cstdint>

namespace Norvane {

struct NoteEvent {
    enum Kind : uint8_t { kOther, kOn, kOff };
    Kind kind = kOther;
    int32_t note = 0; // channel and key, as one number
};

// The place of the note-on a full list gives up for `incoming`, or -1 when
// it gives up none (the event is no note-off, or no note-on is held).
template <class Event, class Classify>
int32_t NoteOnToGiveUp(const Event* list, int32_t count, const Event& incoming, Classify classify)
{
    const NoteEvent off = classify(incoming);
    if (off.kind != NoteEvent::kOff)
        return -1;
    int32_t found = -1;
    for (int32_t i = count; i-- > 0;) {
        const NoteEvent e = classify(list[i]);
        if (e.kind != NoteEvent::kOn)
            continue;
        if (e.note == off.note)
            return i;
        if (found < 0)
            found = i;
    }
    return found;
}

// Appends `e` to a list of `count` events in room for `capacity`; when full,
// a note-off takes the place of a note-on as above, the later events moving
// up. False when the event was refused.
template <class Event, class Classify>
bool AppendKeepingReleases(Event* list, int32_t& count, int32_t capacity, const Event& e, Classify classify)
{
    if (count < capacity) {
        list[count++] = e;
        return true;
    }
    const int32_t given = NoteOnToGiveUp(list, count, e, classify);
    if (given < 0)
        return false;
    for (int32_t i = given; i + 1 < count; ++i)
        list[i] = list[i + 1];
    list[count - 1] = e;
    return true;
}

// A MIDI message's status and first data byte as a note event.
inline NoteEvent MidiNoteEvent(uint8_t status, uint8_t key, uint8_t velocity)
{
    const uint8_t kind = status & 0xF0;
    const int32_t note = (status & 0x0F) * 128 + (key & 0x7F);
    if (kind == 0x90 && velocity != 0)
        return {NoteEvent::kOn, note};
    if (kind == 0x80 || kind == 0x90)
        return {NoteEvent::kOff, note};
    return {};
}

} // namespace Norvane
