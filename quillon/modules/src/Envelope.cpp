// Envelope (kind 6): delay, attack, break decay, decay, sustain and release,
// each moving stage drawn by an exponential segment; one value per block.

#include "ExpSegment.h"
#include "ModuleCommon.h"
#include "VoiceAccess.h"

#include <algorithm>
#include <cmath>

namespace Norvane::Quillon::Modules {

namespace {

// Turns gate events into an envelope value advanced once per 32-sample block, through stages held
// as single bits so that one mask can test several. StartEnvelope prepares the state and the gate
// flags before ProcessEnvelope reads the gate. Each processed block first works out times and
// levels, then applies the gate to the stage, then runs that stage, so a new stage takes effect in
// the block its gate arrives. All moving stages share one segment, restarted at each change of
// stage.
enum Stage : uint32_t {
    kIdle = 1,
    kDelay = 2,
    kAttack = 4,
    kBreakDecay = 8,
    kDecay = 16,
    kSustain = 32,
    kRelease = 64,
    kFinished = 128,
};

struct EnvelopeState {
    float value;
    float sustain;
    ExpSegment segment;
    float delayTimer;
    uint32_t stage;
};

// A gate-off releases from these stages. kDelay is left out because nothing has sounded yet: a
// gate-off there goes to kFinished with no release.
constexpr uint32_t kHeld = kAttack | kBreakDecay | kDecay | kSustain;

bool LegatoOn(const QuillonModule& m) { return (RecordWord(ProgramHeader(m), 4) >> 18) & 1u; }

void StartEnvelope(QuillonModule& m, bool)
{
    EnvelopeState& s = StateOf<EnvelopeState>(m);
    // Only a first start resets the state; a later one keeps value and stage, which the legato
    // test below needs.
    if (!m.initialised) {
        s = {};
        s.stage = kIdle;
    }
    // A gate held across a legato note arrives as a gate-on, which the
    // envelope then ignores in its held stages.
    const bool keepGate = m.initialised && LegatoOn(m) && (s.stage & (kDelay | kHeld));
    m.flags &= ~(ModuleFlags::kGateAny | ModuleFlags::kGateAll);
    if (keepGate)
        m.flags |= ModuleFlags::kGateAny;
    m.envelopeStage = s.stage;
}

// A modulated time: an exponential curve of the input up to +-tmax.
float ModulatedTime(float x, float tmax, float base)
{
    if (x == 0.0f)
        return std::max(base, 0.5f);
    // The factor is 1 / (e^5 - 1), so an input of 1 adds exactly tmax; 0.5 adds about 7.6% of it,
    // some 1062 for a tmax of 14000.
    float delta = std::copysign((std::exp(5.0f * std::fabs(x)) - 1.0f) * 0.006783655f * tmax, x);
    delta = std::min(delta, tmax);
    return std::max(base + delta, 0.5f);
}

int32_t ProcessEnvelope(QuillonModule& m, const ModuleInputs& in)
{
    EnvelopeState& s = StateOf<EnvelopeState>(m);
    if (!in.counts || Connections(in, 0) == 0) {
        SetControl(m, 0, -0.5f);
        return 0;
    }
    int32_t gate = DetectGate(m, in.records, static_cast<uint32_t>(Connections(in, 0)));
    if (gate < 0)
        return gate;
    if (gate == 1 && VoiceStateOf(m) == 8)
        gate = 0;

    // Four floats per input: sums[4 * i] is the first value of input i, the only one used here.
    float sums[4 * 6];
    Sum(m, in, 6, sums);
    const float level = Connections(in, 5) > 0 ? std::max(sums[20], 0.0f) : 1.0f;
    // Control 0 is centred on zero, and this offset is the other half: level 0.8 and value 0.75
    // give 0.2 + 0.4 = 0.6, which is level * value.
    SetOffset(m, 0, 0.5f * level);

    const float tA = ModulatedTime(sums[4], 14000.0f, WordF(m, 5));
    const float tD = ModulatedTime(sums[8], 20000.0f, WordF(m, 6));
    const float tR = ModulatedTime(sums[12], 22000.0f, WordF(m, 7));

    float peak, rest, breakLevel, breakTime;
    if (WordI(m, 4) == 2) {
        peak = (WordF(m, 10) + 1.0f) * 0.5f;
        rest = (WordF(m, 11) + 1.0f) * 0.5f;
        s.sustain = 0.5f;
        // A break level equal to the peak makes the attack pass straight to decay.
        breakLevel = peak;
        breakTime = 0.0f;
    } else {
        const float target = sums[16] + WordF(m, 8);
        if (FirstBlock(m))
            s.sustain = target;
        else
            s.sustain = std::clamp(s.sustain + 0.1f * (target - s.sustain), 0.0f, 1.0f);
        peak = 1.0f;
        rest = 0.0f;
        // Places the break between sustain and peak: sustain 0.6 and word 10 at 0.25 give 0.7.
        breakLevel = s.sustain + (1.0f - s.sustain) * std::clamp(WordF(m, 10), 0.01f, 1.0f);
        breakTime = std::max(WordF(m, 11), 0.5f);
    }
    const float S = s.sustain;
    // Milliseconds per block, about 0.667 at 48 kHz, so a time of 100 divided by E is 150 blocks.
    const float E = 32.0f * (1000.0f / SampleRate(m));
    const float cA = WordF(m, 9), cD = WordF(m, 16), cR = WordF(m, 13);
    const float delayTime = WordF(m, 14);
    const bool oneShot = WordI(m, 15) != 0;
    ExpSegment& seg = s.segment;

    if (gate == 1) {
        // Without legato a new gate restarts from any stage, beginning at rest and not at the
        // current value.
        if (!(LegatoOn(m) && (s.stage & kHeld))) {
            s.delayTimer = 0.0f;
            if (delayTime > 0.0f) {
                s.value = 0.0f;
                s.stage = kDelay;
            } else {
                seg.Start(rest, peak, tA / (E * cA), cA);
                seg.phase = 0.0f;
                s.value = rest;
                s.stage = kAttack;
            }
        }
    } else if (gate == 2 && !oneShot) {
        if (s.stage & kHeld) {
            seg.Start(s.value, rest, tR / (E * cR), cR);
            seg.phase = 0.0f;
            s.stage = kRelease;
        } else if (s.stage == kDelay) {
            s.stage = kFinished;
        }
    }

    float trigger = 0.0f;
    bool writeTrigger = false;
    switch (s.stage) {
    case kDelay:
        s.value = 0.0f;
        s.delayTimer += E;
        if (s.delayTimer >= delayTime) {
            seg.Start(0.0f, peak, tA / (E * cA), cA);
            seg.phase = 0.0f;
            s.stage = kAttack;
        }
        break;
    case kAttack:
        seg.Retune(tA / (E * cA), cA);
        s.value = seg.Step();
        if (seg.Complete()) {
            if (breakLevel != peak) {
                seg.Start(peak, breakLevel, breakTime / (E * cD), cD);
                seg.phase = 0.0f;
                s.value = peak;
                s.stage = kBreakDecay;
            } else {
                seg.Start(breakLevel, S, tD / (E * cD), cD);
                seg.phase = 0.0f;
                s.value = breakLevel;
                s.stage = kDecay;
            }
        }
        break;
    case kBreakDecay:
        // The break level depends on the gliding sustain, so the segment's end is refreshed each
        // block.
        seg.end = breakLevel;
        s.value = seg.Step();
        if (seg.Complete()) {
            seg.Start(breakLevel, S, tD / (E * cD), cD);
            seg.phase = 0.0f;
            s.stage = kDecay;
        }
        break;
    case kDecay:
        seg.end = S;
        seg.Retune(tD / (E * cD), cD);
        s.value = seg.Step();
        if (seg.Complete()) {
            if (oneShot) {
                seg.Start(S, rest, tR / (E * cR), cR);
                seg.phase = 0.0f;
                s.value = S;
                s.stage = kRelease;
            } else {
                s.value = S;
                s.stage = kSustain;
            }
        }
        break;
    case kSustain:
        // A fresh segment from the current value each block lets the output follow a moving
        // sustain at the decay's pace instead of jumping.
        seg.Start(s.value, S, tD / (E * cD), cD);
        seg.phase = 0.0f;
        s.value = std::clamp(seg.Step(), 0.0f, 1.0f);
        break;
    case kRelease:
        seg.Retune(tR / (E * cR), cR);
        s.value = seg.Step();
        if (seg.Complete()) {
            s.value = rest;
            s.stage = kFinished;
            // Output 1 goes to 1 as the release completes; the kFinished block that follows writes
            // 0 again and goes idle.
            trigger = 1.0f;
            writeTrigger = true;
        }
        break;
    case kFinished:
        s.value = rest;
        s.stage = kIdle;
        writeTrigger = true;
        break;
    default:
        break;
    }
    if (writeTrigger)
        SetControl(m, 1, trigger);
    m.envelopeStage = s.stage;
    // Word 12 inverts the envelope around its centre: value 0.75 gives -0.25 instead of 0.25.
    const float v = WordI(m, 12) ? 0.5f - s.value : s.value - 0.5f;
    SetControl(m, 0, level * v);
    return 0;
}

} // namespace

void InstallEnvelope(ModuleRoutines& r)
{
    r.start[Kind::Envelope] = &StartEnvelope;
    r.process[Kind::Envelope] = &ProcessEnvelope;
}

} // namespace Norvane::Quillon::Modules
