#pragma once
// A note of a test phrase, shared by the VST3 and the VST2 test hosts.
#include <cstdint>
#include <vector>

namespace PvHost {

struct Note {
    int mStartFrame = 0;
    int mLengthFrames = 0;
    int mPitch = 60;
    float mVelocity = 0.8f;
};

// A note's start or end inside one block.
struct NoteEvent {
    int mOffset = 0;
    bool mOn = true;
    int mPitch = 60;
    float mVelocity = 0.8f;
};

// The starts and ends of the notes that fall in the block of `frames` frames
// at `position`, in the notes' order (a note's start before its end).
inline std::vector<NoteEvent> NoteEventsInBlock(const std::vector<Note>& notes, int64_t position, int frames)
{
    std::vector<NoteEvent> events;
    for (const Note& note : notes) {
        const int64_t on = note.mStartFrame - position;
        const int64_t off = note.mStartFrame + note.mLengthFrames - position;
        if (on >= 0 && on < frames)
            events.push_back({static_cast<int>(on), true, note.mPitch, note.mVelocity});
        if (off >= 0 && off < frames)
            events.push_back({static_cast<int>(off), false, note.mPitch, note.mVelocity});
    }
    return events;
}

} // namespace PvHost
