// Chorus (kind 25): four modulated delay lines, two fed from each side,
// modulated by two related sines or by filtered noise, with feedback and
// four-point cubic reads. Its delays, depth and smoothing are counted in
// samples and blocks of 48 kHz, the rate they were set at: at another rate
// they keep their times (the lines hold up to 8000 samples).

#include "DspMath.h"
#include "EffectMath.h"
#include "ModuleCommon.h"
#include "QuillonPools.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Norvane::Quillon::Modules {

namespace {

constexpr uint32_t kLineLength = 8192;

struct ChorusLine {
    float slowPhase, fastPhase, delay;
    uint32_t noise;
    float x1, x2, y1, y2;
};

// What a block's delay targets are made of: the smoothed centre, the
// spread and depth, and per line the modulation phases (sine) or the
// filtered noise value.
struct TargetInputs {
    uint32_t noise;
    // Samples at this rate per sample at 48 kHz.
    float scale;
    float D, spread, depth;
    float slowPhase[4], fastPhase[4], y[4];
};

struct ChorusState {
    int32_t writePosition;
    ChorusLine lines[4];
    float smoothedDelay;
    uint32_t holds;   // the lines may hold non-zero samples
    uint32_t cleared; // samples of each line cleared since it was switched off
    // An idle block leaves the targets of its end to the block that next
    // runs (only the last idle block's are read).
    uint32_t targetsPending;
    TargetInputs idleTargets;
    // Samples written since the lines last held anything but +0.0 (counted
    // up to a line's length): at the length every line holds only zeros.
    uint32_t zeroWritten;
};

constexpr float kTunedRate = 48000.0f;

// A switched-off chorus clears its 32 KB lines over four blocks.
constexpr uint32_t kClearChunk = kLineLength / 4;

void StartChorus(QuillonModule& m, bool)
{
    ChorusState& s = StateOf<ChorusState>(m);
    for (uint32_t i = 0; i < 4; ++i) {
        s.lines[i] = {};
        s.lines[i].noise = (i + 1) * 1000000u;
    }
    s.writePosition = 0;
    s.smoothedDelay = 0.0f;
    // What a re-used slot holds is not known: cleared when first idle.
    s.holds = 1;
    s.cleared = 0;
    s.targetsPending = 0;
    s.zeroWritten = 0;
}

float* Region(const QuillonModule& m, int i)
{
    if (!m.owner || !m.owner->delay)
        return nullptr;
    const DelaySlot* slot = m.owner->delay->Slot(m.delaySlots[i]);
    return slot && slot->region && slot->length >= kLineLength ? slot->region : nullptr;
}

// The block-rate part, the same whether the chorus runs or idles: the
// smoothed centre delay and the modulation moved on by one block, with what
// the block's delay targets are made of.
void BlockStep(QuillonModule& m, ChorusState& s, TargetInputs& in)
{
    const float fs = SampleRate(m);
    const float rate = ChorusRate(WordI(m, 15) != 0, Tempo(m), WordF(m, 6), WordF(m, 7));
    const float blocks = fs > 0.0f ? kTunedRate / fs : 1.0f;
    in.scale = 1.0f / blocks;
    // 0.005 of the way per block at 48 kHz: the same glide per second.
    const float glide = blocks == 1.0f ? 0.005f : 1.0f - std::pow(0.995f, blocks);
    s.smoothedDelay += glide * (WordF(m, 14) - s.smoothedDelay);
    in.D = s.smoothedDelay * in.scale;
    in.spread = 0.85f * WordF(m, 12);
    in.depth = WordF(m, 8);
    in.noise = WordI(m, 9) != 0 ? 1u : 0u;
    if (!in.noise) {
        const float advance = 6.2831853f * 32.0f * rate / fs;
        for (int i = 0; i < 4; ++i) {
            ChorusLine& l = s.lines[i];
            in.slowPhase[i] = l.slowPhase;
            in.fastPhase[i] = l.fastPhase;
            l.slowPhase += advance;
            l.fastPhase += 8.0f * advance;
            l.slowPhase -= std::floor(l.slowPhase / 6.2831853f) * 6.2831853f;
            l.fastPhase -= std::floor(l.fastPhase / 6.2831853f) * 6.2831853f;
        }
    } else {
        // The noise is always filtered at g = 0.01 per block at 48 kHz.
        const float h = 1.0f / std::tan(0.01f * blocks);
        const float lnorm = 1.0f / (h * h + 8.0f * h + 1.0f);
        const float b0 = lnorm, b1 = 2.0f * lnorm, b2 = lnorm;
        const float a1 = 2.0f * (1.0f - h * h) * lnorm, a2 = (h * h - 8.0f * h + 1.0f) * lnorm;
        for (int i = 0; i < 4; ++i) {
            ChorusLine& l = s.lines[i];
            const float x = static_cast<float>(static_cast<int32_t>(NoiseStep(l.noise))) * 4.656612873e-10f;
            const float y = Flush(b0 * x + b1 * l.x1 + b2 * l.x2 - a1 * l.y1 - a2 * l.y2);
            l.x2 = l.x1;
            l.x1 = x;
            l.y2 = l.y1;
            l.y1 = y;
            in.y[i] = y;
        }
    }
}

// The four lines' delay targets for a block's end.
void Targets(const TargetInputs& in, float target[4])
{
    const float D = in.D, spread = in.spread, depth = in.depth, k = in.scale;
    if (!in.noise) {
        const float offsets[4] = {0.0f, 3.14159265f * spread, 1.5707963f, 1.5707963f + 3.14159265f * spread};
        for (int i = 0; i < 4; ++i) {
            const float mod = std::sin(offsets[i] + in.slowPhase[i]) + 0.1f * std::sin(offsets[i] + in.fastPhase[i]);
            target[i] = std::max(D + 140.0f * k * depth * mod, 40.0f * k);
        }
    } else {
        float v[4];
        for (int i = 0; i < 4; ++i)
            v[i] = D + 140.0f * k * std::tanh(100.0f * depth * in.y[i]);
        target[0] = std::max(v[0], 30.0f * k);
        for (int i = 1; i < 4; ++i)
            target[i] = std::max(spread * v[i] + (1.0f - spread) * target[0], 30.0f * k);
    }
}

void ProcessChorus(QuillonModule& m, const float* inL, const float* inR, float* outL, float* outR)
{
    ChorusState& s = StateOf<ChorusState>(m);
    float* region[4];
    for (int i = 0; i < 4; ++i) {
        region[i] = Region(m, i);
        if (!region[i]) {
            std::memset(outL, 0, 32 * sizeof(float));
            std::memset(outR, 0, 32 * sizeof(float));
            return;
        }
    }
    if (s.targetsPending) {
        // The first block after idle ones starts from the targets the last
        // of them would have set.
        float last[4];
        Targets(s.idleTargets, last);
        for (int i = 0; i < 4; ++i)
            s.lines[i].delay = last[i];
        s.targetsPending = 0;
    }
    TargetInputs inputs;
    BlockStep(m, s, inputs);
    float target[4];
    Targets(inputs, target);
    const float G = ChorusGain(WordF(m, 13));
    // Each line's loop is held to lose 8 dB per second of the longest delay
    // the block's modulation can reach: at the top of the knob the lines
    // held what they rang with for ever.
    const float longest = (inputs.D + 154.0f * inputs.scale) / SampleRate(m);
    const float feedback = std::copysign(dsp::DecayingFeedback(std::fabs(WordF(m, 10)), longest), WordF(m, 10));
    if (s.holds && s.cleared > 0) {
        // Switched on again before its lines were all cleared.
        ClearLines(region, 4, kLineLength, s.cleared, kLineLength);
        s.cleared = 0;
    }
    s.holds = 1;
    constexpr uint32_t mask = kLineLength - 1;
    float step[4], delay[4];
    for (int i = 0; i < 4; ++i) {
        delay[i] = s.lines[i].delay;
        step[i] = (target[i] - delay[i]) * 0.03125f;
    }
    // Locals over the block: the lines are written through pointers the
    // compiler cannot tell apart from the state.
    const int32_t writePosition = s.writePosition;
    uint32_t written = 0;
    for (int n = 0; n < 32; ++n) {
        const uint32_t now = static_cast<uint32_t>(writePosition + n);
        float value[4];
        for (int i = 0; i < 4; ++i) {
            const float d = std::min(delay[i] + static_cast<float>(n) * step[i], 8000.0f);
            const int32_t k = static_cast<int32_t>(d);
            const float t = d - static_cast<float>(k);
            const float* r = region[i];
            const float y0 = r[(now - static_cast<uint32_t>(k - 1)) & mask];
            const float y1 = r[(now - static_cast<uint32_t>(k)) & mask];
            const float y2 = r[(now - static_cast<uint32_t>(k + 1)) & mask];
            const float y3 = r[(now - static_cast<uint32_t>(k + 2)) & mask];
            value[i] = y1 + t * (0.5f * (y2 - y0) +
                                 t * (y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3 + t * (1.5f * (y1 - y2) + 0.5f * (y3 - y0))));
        }
        for (int i = 0; i < 4; ++i) {
            const float w = Flush(((i & 1) ? inR[n] : inL[n]) + feedback * value[i]);
            region[i][now & mask] = w;
            uint32_t b;
            std::memcpy(&b, &w, sizeof(b));
            written |= b;
        }
        outL[n] = G * (value[0] + value[2]) * 0.5f;
        outR[n] = G * (value[1] + value[3]) * 0.5f;
    }
    s.writePosition += 32;
    if (s.writePosition > static_cast<int32_t>(mask))
        s.writePosition = 0;
    for (int i = 0; i < 4; ++i)
        s.lines[i].delay = target[i];
    s.zeroWritten = written == 0 ? std::min(s.zeroWritten + 32u, kLineLength) : 0u;
}

// While the program rests: with lines that hold only zeros and a silent
// input every read is 0, so the block would write zeros and output silence.
// The block-rate part and the write position move on, and the delay targets
// wait for the block that next reads the lines, as after idle blocks.
bool RestChorus(QuillonModule& m, const float* inL, const float* inR, float* outL, float* outR)
{
    ChorusState& s = StateOf<ChorusState>(m);
    if (s.zeroWritten < kLineLength || s.cleared || !BlockIsZero(inL) || !BlockIsZero(inR))
        return false;
    for (int i = 0; i < 4; ++i)
        if (!Region(m, i))
            return false;
    BlockStep(m, s, s.idleTargets);
    s.targetsPending = 1;
    s.holds = 1;
    s.writePosition += 32;
    if (s.writePosition > static_cast<int32_t>(kLineLength - 1))
        s.writePosition = 0;
    std::memset(outL, 0, 32 * sizeof(float));
    std::memset(outR, 0, 32 * sizeof(float));
    return true;
}

// Switched off: the block-rate part and the write position move on, the
// lines are cleared, no sample is read or written, and the delay targets
// wait for the block that next runs.
void IdleChorus(QuillonModule& m)
{
    ChorusState& s = StateOf<ChorusState>(m);
    float* region[4];
    for (int i = 0; i < 4; ++i)
        if (!(region[i] = Region(m, i)))
            return;
    BlockStep(m, s, s.idleTargets);
    s.targetsPending = 1;
    s.zeroWritten = 0;
    if (s.holds && ClearLines(region, 4, kLineLength, s.cleared, kClearChunk)) {
        s.holds = 0;
        s.cleared = 0;
    }
    s.writePosition += 32;
    if (s.writePosition > static_cast<int32_t>(kLineLength - 1))
        s.writePosition = 0;
}

} // namespace

void InstallChorus(ModuleRoutines& r)
{
    r.effectIdle[Kind::Chorus] = &IdleChorus;
    r.effectRest[Kind::Chorus] = &RestChorus;
    r.start[Kind::Chorus] = &StartChorus;
    r.effect[Kind::Chorus] = &ProcessChorus;
}

} // namespace Norvane::Quillon::Modules
