/*
 * Turns held keys into a timed stream of note events. The kernel enters through the four routines
 * installed at the end, passing raw storage in which the reset routine builds the object, so reset
 * must come before the others. Note events edit mSlots, Rebuild packs them into mOrdered, and Tick
 * runs the clock and has Advance pick the next note from that list. Settings are read from the
 * record anew on each note and tick.
 */
#include "Arpeggiator.h"

#include "ModuleCommon.h"
#include "QuillonProgram.h"

#include <cstring>
#include <new>

namespace Norvane::Quillon::Modules {

ArpeggioSettings ArpeggioSettings::FromRecord(const uint8_t* record)
{
    ArpeggioSettings s;
    if (!record)
        return s;
    std::memcpy(&s.syncedRate, record + 16, 4);
    std::memcpy(&s.freeRate, record + 20, 4);
    std::memcpy(&s.flags, record + 24, 4);
    return s;
}

void Arpeggiator::Reset()
{
    mRunning = true;
    mCount = mKeysDown = 0;
    mHoldSeen = false;
    mUp = mFirstStep = true;
    mAlternate = false;
    mPosition = 0;
    mOctave = 0;
    mCurrent = mCurrentBase = kNone;
    mClock = 0.5f;
    std::memset(mSlots, 0, sizeof(mSlots));
    std::memset(mOrdered, 0, sizeof(mOrdered));
}

// A position of -1 makes the next step up land on index 0, and the next step down wrap to the last
// note in the highest octave.
void Arpeggiator::EmptyList()
{
    mUp = mFirstStep = true;
    mOctave = 0;
    mPosition = -1;
}

// Packs the occupied slots without gaps, since Advance picks notes by an index below mCount. It
// has to run after each change to which slots are filled.
void Arpeggiator::Rebuild()
{
    int n = 0;
    for (const Slot& s : mSlots)
        if (s.note != 0) {
            std::memcpy(&mOrdered[n], &s, 4);
            ++n;
        }
    for (int i = n; i < kSlots; ++i)
        mOrdered[i] = 0;
    if (mPosition >= mCount)
        mPosition = -1;
}

void Arpeggiator::NoteInput(uint32_t event, const ArpeggioSettings& settings)
{
    if (!settings.On())
        return;
    const uint8_t code = event & 0xFF;
    const uint8_t status = (event >> 8) & 0xFF;
    const uint8_t note = (event >> 16) & 0x7F;
    const uint8_t velocity = (event >> 24) & 0x7F;
    if (note == 0)
        return; // 0 marks an empty slot
    const bool on = (status >> 4) == 9 && velocity > 0;
    const bool off = (status >> 4) == 8 || ((status >> 4) == 9 && velocity == 0);
    if (on) {
        // With hold, the first key pressed after all were let go starts a new chord in place of
        // the latched one.
        if (settings.Hold() && mKeysDown == 0) {
            std::memset(mSlots, 0, sizeof(mSlots));
            mCount = 0;
        }
        ++mCount;
        ++mKeysDown;
        for (Slot& s : mSlots)
            if (s.note == note) {
                ++s.presses;
                --mCount;
                // Both counts were raised above as for a new note. A latched note's key is down
                // again, so mKeysDown keeps the increment; a repeat of a held key gives it back.
                if (s.flags & 2u)
                    s.flags &= ~2u;
                else
                    --mKeysDown;
                // No Rebuild needed: Advance reads only note, velocity and the alternate bit, and
                // a repeat changes none of them.
                return;
            }
        // The lowest free slot is taken, so the order is neither pitch nor strictly time: without
        // hold, press 60, 64, 67, release 64, press 72, and the list reads 60, 72, 67.
        for (int i = 0; i < kSlots; ++i)
            if (mSlots[i].note == 0) {
                mSlots[i] = {note, velocity, 1, static_cast<uint8_t>(code != 18 ? 1u : 0u)};
                if (i <= mPosition)
                    ++mPosition;
                break;
            }
        // Puts the clock on the threshold, so the first note sounds at the next Tick instead of
        // waiting out a step.
        if (mCount == 1)
            mClock = -0.5f;
    } else if (off) {
        for (int i = 0; i < kSlots; ++i) {
            Slot& s = mSlots[i];
            if (s.note != note)
                continue;
            if (s.presses > 0)
                --s.presses;
            if (s.presses == 0) {
                if (mKeysDown > 0)
                    --mKeysDown;
                if (settings.Hold()) {
                    s.flags |= 2u;
                } else {
                    s = {};
                    if (mCount > 0)
                        --mCount;
                    if (i <= mPosition)
                        --mPosition;
                }
            }
            break;
        }
        if (mCount == 0)
            EmptyList();
    } else {
        return;
    }
    Rebuild();
}

uint32_t Arpeggiator::Event(uint8_t code, uint8_t status, uint8_t note, uint8_t velocity) const
{
    return static_cast<uint32_t>(code) | static_cast<uint32_t>(status) << 8 | static_cast<uint32_t>(note) << 16 |
           static_cast<uint32_t>(velocity) << 24;
}

void Arpeggiator::Advance(const ArpeggioSettings& settings)
{
    const int N = mCount;
    const int O = static_cast<int>(settings.Octaves());
    int position = mPosition, octave = mOctave;
    switch (settings.Order()) {
    case 0:
        if (++position >= N) {
            position = 0;
            octave = (octave + 1) % O;
        }
        break;
    case 1:
        if (!mFirstStep)
            --position;
        if (position < 0 || position >= N) {
            position = N - 1;
            octave = octave - 1 < 0 ? O - 1 : octave - 1;
        }
        break;
    // The turning notes are not repeated: three notes in one octave give indexes 0, 1, 2, 1, 0, 1.
    // A single note turns by octave instead, over three octaves 0, 1, 2, 1, 0.
    case 2:
        if (mUp) {
            if (++position >= N) {
                if (octave + 1 < O) {
                    position = 0;
                    ++octave;
                } else {
                    mUp = false;
                    if (N > 1) {
                        position = N - 2;
                    } else {
                        position = 0;
                        octave = octave > 0 ? octave - 1 : 0;
                    }
                }
            }
        } else {
            if (--position < 0) {
                if (octave >= 1) {
                    --octave;
                    position = N - 1;
                } else {
                    mUp = true;
                    if (N > 1) {
                        position = 1;
                    } else {
                        octave = octave + 1 < O ? octave + 1 : O - 1;
                        position = 0;
                    }
                }
            }
        }
        break;
    case 3: {
        mRandom = mRandom * 196314165u + 907633515u;
        const int32_t s1 = static_cast<int32_t>(mRandom);
        mRandom = mRandom * 196314165u + 907633515u;
        const int32_t s2 = static_cast<int32_t>(mRandom);
        // Maps the signed draw from [-1, 1) to [0, N): a draw of 0 with three notes gives 1.5, cut
        // to index 1.
        position = static_cast<int>((static_cast<double>(s1) / 2147483648.0 + 1.0) * N / 2.0);
        octave = static_cast<int>((static_cast<double>(s2) / 2147483648.0 + 1.0) * O / 2.0);
        break;
    }
    default:
        break;
    }
    if (position < 0 || position >= N)
        position = 0;
    mPosition = static_cast<int8_t>(position);
    mOctave = static_cast<int8_t>(octave);
    Slot slot;
    std::memcpy(&slot, &mOrdered[position], 4);
    mCurrentBase = slot.note;
    // At most 127 + 12 * 7 = 211, so the sum neither wraps nor equals kNone.
    mCurrent = static_cast<uint8_t>(slot.note + 12 * octave);
    mCurrentVelocity = slot.velocity;
    mAlternate = slot.flags & 1u;
    mFirstStep = false;
}

uint32_t Arpeggiator::Stop(uint32_t channel)
{
    if (mCurrent == kNone || mCurrent > 127)
        return 0;
    const uint32_t off = Event(mAlternate ? 101 : 18, static_cast<uint8_t>(0x80 | (channel & 0xF)), mCurrent, 0);
    mCurrent = kNone;
    return off;
}

ArpeggioStep Arpeggiator::Tick(uint32_t channel, const ArpeggioSettings& settings, float sampleRate, float tempo)
{
    ArpeggioStep step;
    const bool hold = settings.Hold();
    // Hold was just switched off: drop the latched notes, keep those whose keys are still down.
    if (!hold && mHoldSeen) {
        for (Slot& s : mSlots)
            if (s.note != 0 && (s.flags & 2u)) {
                s = {};
                if (mCount > 0)
                    --mCount;
            }
        if (mCount == 0)
            EmptyList();
        Rebuild();
    }
    mHoldSeen = hold;
    const float rate = sampleRate > 0.0f ? sampleRate : 48000.0f;
    // Steps per block of 32 samples. At 120 beats per minute, 48000 Hz and 4 steps per beat this
    // is about 0.00533, a step every 187.5 blocks or 0.125 s.
    mClock -= settings.Sync() ? tempo * (32.0f / 60.0f) / rate * settings.syncedRate
                              : settings.freeRate * (32.0f / 15.0f) / rate;
    const uint8_t off = static_cast<uint8_t>(0x80 | (channel & 0xF));
    const uint8_t on = static_cast<uint8_t>(0x90 | (channel & 0xF));
    // Taken before Advance, which sets mAlternate for the new note; the note-off must carry the
    // code its note-on had.
    const uint8_t code = mAlternate ? 101 : 18;
    if (mCount == 0) {
        if (mCurrent != kNone) {
            step.noteOff = Event(code, off, mCurrent, 0);
            mCurrent = kNone;
        }
        return step;
    }
    if (mClock <= -0.5f) {
        // Adding 1 instead of resetting keeps the overshoot, so step lengths average out to the
        // set rate.
        mClock += 1.0f;
        // A note past the keyboard was never played: nothing to end.
        step.noteOff = Event(code, off, mCurrent <= 127 ? mCurrent : kNone, 0);
        Advance(settings);
        // A note above 127 is skipped; the pattern goes on.
        if (mCurrent <= 127)
            step.noteOn = Event(mAlternate ? 101 : 18, on, mCurrent, mCurrentVelocity);
    }
    return step;
}

namespace {

static_assert(sizeof(Arpeggiator) <= ArpeggiatorState::kStorageBytes, "arpeggiator storage too small");

Arpeggiator& In(void* storage) { return *std::launder(static_cast<Arpeggiator*>(storage)); }

void ResetRoutine(void* storage, const uint8_t* record)
{
    Arpeggiator* a = new (storage) Arpeggiator();
    a->Reset();
    // Lets a hold that goes off before the first Tick still count as a change, so latched notes
    // are dropped then.
    a->SetHoldSeen(ArpeggioSettings::FromRecord(record).Hold());
}

void NoteRoutine(void* storage, uint32_t word, const uint8_t* record)
{
    In(storage).NoteInput(word, ArpeggioSettings::FromRecord(record));
}

void TickRoutine(void* storage, uint32_t channel, const uint8_t* record, float sampleRate, float tempo,
                 uint32_t events[2])
{
    Arpeggiator& a = In(storage);
    // Cleared first, so an arpeggiator that is not running reports no events rather than old ones.
    events[0] = events[1] = 0;
    if (!a.Running())
        return;
    const ArpeggioStep step = a.Tick(channel, ArpeggioSettings::FromRecord(record), sampleRate, tempo);
    events[0] = step.noteOff;
    events[1] = step.noteOn;
}

uint32_t StopRoutine(void* storage, uint32_t channel) { return In(storage).Stop(channel); }

} // namespace

void InstallArpeggiator(ModuleRoutines& r)
{
    r.arpeggiatorReset = &ResetRoutine;
    r.arpeggiatorNote = &NoteRoutine;
    r.arpeggiatorTick = &TickRoutine;
    r.arpeggiatorStop = &StopRoutine;
}

} // namespace Norvane::Quillon::Modules
