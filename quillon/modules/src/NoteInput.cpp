// Note input (kind 2): the voice's gate, gliding pitch through four keyboard
// follow records, velocity and key-zone gates; and the note routine through
// which the kernel's note handling reaches it.

#include "ModuleCommon.h"
#include "QuillonVoice.h"
#include "VoiceAccess.h"

#include <algorithm>
#include <cmath>

namespace Norvane::Quillon::Modules {

namespace {

// Survives between blocks: SetNote writes the target, ProcessNoteInput moves pitch towards it. A
// pitch of -1 marks a voice that has had no note yet.
struct NoteState {
    float target;
    float previousTarget;
    float pitch;
    float offset;
    float glideClock;
    float glideValue;
    uint32_t velocity;
};

// Copied byte for byte from three parameter words, so field order and the 12-byte size must stay.
struct FollowRecord {
    uint8_t low, high, centre, flags;
    float slopeA, slopeB;
};

FollowRecord ReadRecord(const QuillonModule& m, uint32_t k)
{
    FollowRecord r{};
    // Asks for the record's last word and steps back 8 bytes to its first: for k = 0, word 9 back
    // to word 7. A null leaves the record zeroed, with both slopes 0.
    if (const uint32_t* w = m.Word(7 + 3 * k + 2))
        std::memcpy(&r, reinterpret_cast<const uint8_t*>(w) - 8, sizeof(r));
    return r;
}

void StartNoteInput(QuillonModule& m, bool)
{
    NoteState& s = StateOf<NoteState>(m);
    // A later start keeps the state, so the next note glides from the pitch reached.
    if (!m.initialised) {
        s = {};
        s.pitch = -1.0f;
        s.offset = 0.0f;
    }
}

// The program's two whole-semitone offsets kept in the global records.
float GlobalPitchOffsets(const QuillonModule& m)
{
    if (!m.owner)
        return 0.0f;
    QuillonKernelGlobals& g = *m.owner;
    const uint8_t* multi = g.Record(Id::Multi);
    const uint8_t* g10 = g.Record(27);
    const int32_t p1 = multi ? static_cast<int8_t>(multi[4 * (kMultiPartWord + 1) + 2]) : 0;
    int32_t p2 = 0;
    if (g10 && (RecordWord(g10, 4) & 0xFF) == 1) {
        const int32_t v = static_cast<int32_t>((RecordWord(g10, 6) >> 1) & 0x7F);
        // Sign-extends a 7-bit field: 127 becomes -1, 64 becomes -64.
        p2 = v >= 64 ? v - 128 : v;
    }
    const int32_t transpose = static_cast<int32_t>(RecordWord(g.Record(31), 7));
    return static_cast<float>(transpose + p1 + p2);
}

int32_t ProcessNoteInput(QuillonModule& m, const ModuleInputs&)
{
    NoteState& s = StateOf<NoteState>(m);
    const uint8_t* header = ProgramHeader(m);
    const uint32_t word4 = RecordWord(header, 4);
    const QuillonVoice* voice = VoiceOf(m);
    float targetOffset = RecordFloat(header, 8);
    if (voice && (voice->flags >> 29) & 1u)
        targetOffset += RecordFloat(header, 9);
    s.offset = s.offset + 0.15f * (targetOffset - s.offset);

    // Seconds per block: 32 / 48000 is about 0.00067.
    const float E = 32.0f / SampleRate(m);
    const float g = RecordFloat(header, 5);
    if (!((word4 >> 20) & 1u)) {
        s.pitch = s.glideValue = s.target;
    } else {
        switch ((word4 >> 25) & 3u) {
        case 0:
            // Covers a fixed share of the remaining distance per block: all of it at g = 0, a
            // quarter at g = 1.
            s.pitch = s.pitch + (s.target - s.pitch) / (3.0f * g + 1.0f);
            s.glideValue = s.pitch;
            break;
        case 1:
            if (s.pitch != s.target) {
                const float before = s.pitch;
                s.pitch += std::copysign(g * E, s.target - s.pitch);
                // A step that crosses the target lands on it; otherwise the pitch would swing
                // around it for ever.
                if ((before < s.target) != (s.pitch < s.target) || s.pitch == s.target)
                    s.pitch = s.target;
            }
            s.glideValue = s.pitch;
            break;
        case 2:
            // Time glide: g and the clock count hundredths of a second, so g = 100 lasts one
            // second. The remaining distance is spread over the remaining time, and the branch
            // keeps the divisor positive.
            if (g - s.glideClock > 0.0f)
                s.glideValue = s.glideValue + (s.target - s.pitch) * 100.0f * E / (g - s.glideClock);
            else
                s.glideValue = s.target;
            // Only whole semitones are heard; the fraction lives on in glideValue. Rising from 60,
            // a value of 60.008 already sounds as 61.
            s.pitch = std::ceil(s.glideValue);
            s.glideClock += 100.0f * E;
            break;
        default:
            break;
        }
    }

    const float shift = GlobalPitchOffsets(m);
    for (uint32_t k = 0; k < 4; ++k) {
        if (!OutputConnected(m, 1 + k))
            continue;
        const FollowRecord r = ReadRecord(m, k);
        const float e = shift + s.pitch;
        const float lo = r.low, hi = r.high, centre = r.centre;
        const float o = (r.flags & 1u) ? s.offset : 0.0f;
        float y;
        if (!(r.flags & 2u)) {
            // Held flat outside lo..hi. With centre 60 and slope 1, pitch 72 gives 12, which the
            // scale of 1/254 below turns into about 0.047.
            y = (std::min(std::max(e, lo), hi) - centre) * r.slopeA;
        } else {
            // A stored slope of 0.5 means flat, 1 means +1 and 0 means -1.
            const float sL = 2.0f * r.slopeB - 1.0f;
            const float sH = 2.0f * r.slopeA - 1.0f;
            float low = 0.0f, high = 0.0f;
            if (e <= lo - 9.0f) {
                low = (e - lo) * sL;
            } else if (e < lo + 9.0f) {
                const float t = (e - lo - 9.0f) / 18.0f;
                // A parabola rounds the corner within 9 semitones of lo. At lo - 9, t is -1 and
                // the value -9 * sL meets the straight line; at lo + 9 it reaches 0.
                low = -9.0f * sL * t * t;
            }
            if (e >= hi + 9.0f) {
                high = (e - hi) * sH;
            } else if (e > hi - 9.0f) {
                const float t = (hi - 9.0f - e) / 18.0f;
                high = 9.0f * sH * t * t;
            }
            y = low + high;
        }
        SetControl(m, 1 + k, (y + o) * 0.003937008f);
    }
    // Velocity 0..127 maps to about -0.5..0.5.
    if (OutputConnected(m, 5))
        SetControl(m, 5, static_cast<float>(s.velocity) * 0.007874f - 0.5f);
    return 0;
}

bool LegatoNote(const QuillonModule& m)
{
    const QuillonVoice* v = VoiceOf(m);
    return m.initialised && v && v->Legato();
}

// The kernel's note routine: gate 0 a note that starts on the voice, 5 the
// restart of a stolen voice with its pending note, 7 the note's release.
void NoteRoutine(QuillonModule& m, uint32_t key, uint32_t velocity, uint32_t gate)
{
    QuillonVoice* voice = VoiceOf(m);
    // Release returns before SetNote, so pitch target and velocity hold while the note dies away.
    if (gate == 7) {
        if (voice)
            VoiceGate(*voice, key, 0, false);
        else
            SetGate(m, key, 0.0f);
        return;
    }
    SetNote(m, key, velocity);
    // A glide changes the target only; the gates stay as they are.
    if (gate == kNoteGlide)
        return;
    if (gate == 5)
        SetGate(m, key, 5.0f);
    else if (voice)
        VoiceGate(*voice, key, 1, LegatoNote(m));
    else
        SetGate(m, key, 1.0f);
}

} // namespace

void SetNote(QuillonModule& m, uint32_t note, uint32_t velocity)
{
    NoteState& s = StateOf<NoteState>(m);
    s.previousTarget = s.target;
    s.velocity = velocity;
    s.glideClock = 0.0f;
    s.target = static_cast<float>(note);
    // The first note starts at its own pitch instead of gliding up from -1.
    if (s.pitch == -1.0f)
        s.pitch = s.target;
    s.glideValue = s.pitch;
}

// Output 0 takes every gate, outputs 6 to 9 only when the key lies in their zone, bounds included.
// The test uses the key itself, without the transposition added to the pitch. A release must carry
// the key that opened the zones, since the others are left untouched.
void SetGate(QuillonModule& m, uint32_t note, float value)
{
    SetControl(m, 0, value);
    for (uint32_t k = 0; k < 4; ++k) {
        const FollowRecord r = ReadRecord(m, k);
        if (r.low <= note && note <= r.high)
            SetControl(m, 6 + k, value);
    }
}

void InstallNoteInput(ModuleRoutines& r)
{
    r.start[Kind::NoteInput] = &StartNoteInput;
    r.process[Kind::NoteInput] = &ProcessNoteInput;
    // The note slot is single, not indexed by kind.
    r.note = &NoteRoutine;
}

} // namespace Norvane::Quillon::Modules
