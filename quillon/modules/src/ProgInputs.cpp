// Program inputs (kind 47): the program's smoothed bend, pressure, wheel and a
// fourth controller on outputs 0-3, the bend on output 4 or as the program's
// pitch offsets, and the bend switch with its touch reference and release ramp.

#include "ExpSegment.h"
#include "ModuleCommon.h"
#include "ProgInputs.h"

#include <algorithm>
#include <cmath>

namespace Norvane::Quillon::Modules {

namespace {

// The first five floats are the output targets, where the kernel's
// performance inputs write them.
struct ProgInputsState {
    // Index 0 is the pitch bend, resting at 0; 1 to 3 rest at -0.5, the bottom of their range.
    float targets[5];
    float values[4];
    float smoothedBend;
    float bend;
    float reference;
    ExpSegment ramp;
    uint8_t state;
    uint8_t releaseMark;
    uint8_t noteByte;
};
// Closing the switch leads from idle to following, or first to waiting when a touch must set the
// reference. Opening it leads to idle, directly or through the returning ramp.
constexpr uint8_t kFollowing = 0, kReturning = 1, kWaiting = 2, kIdle = 3;

void SetOutputValue(QuillonModule& m, uint32_t o, float v) { SetControl(m, o, v); }

void StartProgInputs(QuillonModule& m, bool)
{
    ProgInputsState& s = StateOf<ProgInputsState>(m);
    // Voice pressures are reset on the first start only; the minimum keeps the loop inside the
    // per-voice arrays.
    if (!m.initialised && m.owner) {
        const int32_t n = std::min<int32_t>(m.owner->voiceCount, kKernelMaxVoices);
        for (int32_t i = 0; i < n; ++i)
            m.owner->voicePressure[i] = m.owner->voiceSmoothed[i] = -0.5f;
    }
    for (uint32_t o = 0; o < 5; ++o)
        SetOutputValue(m, o, -0.5f);
    for (int o = 1; o < 4; ++o)
        s.targets[o] = s.values[o] = -0.5f;
    s.targets[0] = s.bend = s.smoothedBend = 0.0f;
    s.values[0] = 0.0f;
    // -2 lies outside the controller range; EndOfPhase sends the same value whenever output 4 does
    // not carry the bend.
    s.targets[4] = -2.0f;
    s.noteByte = 0;
    s.releaseMark = 0;
    s.state = kIdle;
}

// Halves round upwards: 2.5 gives 3, -2.5 gives -2.
float NearestWhole(float x) { return std::floor(x + 0.5f); }

// The module's block in the program's phase 0: the block tick of the bend
// switch logic.
int32_t Tick(QuillonModule& m, const ModuleInputs&)
{
    // Only the returning state acts on a tick, which moves its ramp one step.
    ProgInputsEvent(m, 2, 0.0f);
    return 0;
}

// The end-of-phase step, once per block after every module of the program's phase 0.
void EndOfPhase(QuillonModule& m)
{
    ProgInputsState& s = StateOf<ProgInputsState>(m);
    const uint32_t w4 = WordU(m, 4);
    // With the top bit set, the module's own words replace the targets written from outside; note
    // that word 5 feeds target 2.
    if (w4 & 0x80000000u) {
        s.targets[0] = WordF(m, 6);
        s.targets[1] = WordF(m, 7);
        s.targets[2] = WordF(m, 5);
        s.targets[3] = WordF(m, 8);
    }
    for (int o = 0; o < 4; ++o) {
        // Closes a tenth of the gap per block: from 0 towards 1 it goes 0.1, 0.19, 0.271.
        s.values[o] = Flush(s.values[o] + 0.1f * (s.targets[o] - s.values[o]));
        SetOutputValue(m, static_cast<uint32_t>(o), s.values[o]);
    }
    s.smoothedBend = Flush(s.smoothedBend + 0.1f * (s.bend - s.smoothedBend));
    const float b = s.smoothedBend;
    const float R = static_cast<float>((w4 >> 24) & 0x7F);
    // The program's own pitch bend (output 0's target) over the zone's bend
    // range, when the zone takes pitch bend.
    const uint32_t zone = m.owner ? m.owner->GlobalWord(kZoneWordIndex) : 0u;
    // A full bend of 0.5 with a range of 12 gives 12 semitones.
    const float P = (zone >> 24) & 1u ? s.targets[0] * 2.0f * static_cast<float>((zone >> 25) & 0x7Fu) : 0.0f;
    float A = P, B = 0.0f, out4 = -2.0f;
    switch (w4 & 7u) {
    case 0:
        A = R * 2.0f * b;
        // Rounds to semitones before P is added, so the program's own bend stays continuous.
        if (w4 & (1u << 23))
            A = NearestWhole(A);
        A += P;
        break;
    case 1:
        out4 = b;
        break;
    case 2:
        B = b * R * 2.0f;
        // The reference in whole semitones plus a base key: range 24 and reference 0.25 give 12,
        // on base 48 key 60.
        s.noteByte = static_cast<uint8_t>(static_cast<int32_t>(NearestWhole(R * 2.0f * s.reference)) +
                                          static_cast<int32_t>((w4 >> 11) & 0xFF));
        break;
    default:
        break;
    }
    SetOutputValue(m, 4, out4);
    if (m.owner) {
        if (uint8_t* header = m.owner->Record(Id::ProgramHeader)) {
            // Bytes 32 and 36 are header floats 8 and 9, the pitch offsets ProcessNoteInput reads:
            // A for all voices, B for those with flag bit 29.
            std::memcpy(header + 32, &A, 4);
            std::memcpy(header + 36, &B, 4);
        }
        const int32_t n = std::min<int32_t>(m.owner->voiceCount, kKernelMaxVoices);
        for (int32_t i = 0; i < n; ++i) {
            const float raw = m.owner->voicePressure[i];
            // Here the old value keeps only a tenth, so pressure settles much faster than the
            // controllers above.
            m.owner->voiceSmoothed[i] = raw + (m.owner->voiceSmoothed[i] - raw) * 0.1f;
        }
    }
}

} // namespace

void ProgInputsEvent(QuillonModule& m, uint32_t code, float value)
{
    ProgInputsState& s = StateOf<ProgInputsState>(m);
    const uint32_t w4 = WordU(m, 4);
    const bool touch = ((w4 >> 19) & 3u) == 1;
    // The 4 percent gain reaches full bend slightly before the end of travel, at about 0.481. It
    // matters for positions only; switch tests use the raw value.
    const float v = std::clamp(value * 1.04f, -0.5f, 0.5f);
    auto reset = [&s]() {
        s.releaseMark = 0;
        s.state = kIdle;
        s.reference = 0.0f;
        s.bend = 0.0f;
    };
    switch (s.state) {
    case kIdle:
        if (code == 2)
            break;
        s.releaseMark = 0;
        if (code == 0 && value >= 64.0f) {
            if (touch) {
                s.state = kWaiting;
            } else {
                s.reference = 0.0f;
                s.state = kFollowing;
            }
        }
        break;
    case kWaiting:
        if (code == 1) {
            if (touch) {
                // The first touch becomes zero, so the pitch does not jump. Touching at 0.2 stores
                // 0.208; moving to 0.3 then bends by 0.104.
                s.reference = v;
                s.bend = 0.0f;
                s.state = kFollowing;
                if ((w4 & 7u) == 2)
                    s.releaseMark = 1;
            } else {
                reset();
            }
        } else if (code == 0) {
            // Any switch event before the first position cancels the wait.
            reset();
        }
        break;
    case kFollowing:
        if (code == 1) {
            s.bend = v - s.reference;
        } else if (code == 0 && value < 64.0f) {
            const float blocks = m.owner ? m.owner->blocksPerSecond : SampleRate(m) / 32.0f;
            // Release mode 0 drops the bend to zero, 1 ramps it down in 0.06 s, 2 in a sixth of a
            // second, and 3 leaves it where it is. At 1500 blocks per second the ramps take 90 and
            // 250 ticks.
            switch ((w4 >> 21) & 3u) {
            case 0:
                s.bend = 0.0f;
                s.state = kIdle;
                break;
            case 1:
            case 2:
                s.ramp.Start(s.bend, 0.0f, blocks * (((w4 >> 21) & 3u) == 1 ? 0.06f : 1.0f / 6.0f), 3.0f);
                s.ramp.phase = 0.0f;
                s.state = kReturning;
                break;
            default:
                s.state = kIdle;
                break;
            }
            s.releaseMark = 2;
        }
        break;
    case kReturning:
        if (code == 2) {
            s.bend = s.ramp.Step();
            if (s.ramp.Complete())
                s.state = kIdle;
        } else if (code == 0 && value >= 64.0f) {
            // Closing the switch again abandons the ramp; the bend holds its value until a
            // position arrives.
            s.state = touch ? kWaiting : kFollowing;
        }
        break;
    default:
        break;
    }
}

float ProgInputsBend(const QuillonModule& m)
{
    // The cast only satisfies StateOf, which is given a non-const module; nothing is written.
    return StateOf<ProgInputsState>(const_cast<QuillonModule&>(m)).bend;
}

void InstallProgInputs(ModuleRoutines& r)
{
    r.start[Kind::ProgInputs] = &StartProgInputs;
    r.process[Kind::ProgInputs] = &Tick;
    r.endOfPhase[Kind::ProgInputs] = &EndOfPhase;
    r.event[Kind::ProgInputs] = &ProgInputsEvent;
}

} // namespace Norvane::Quillon::Modules
