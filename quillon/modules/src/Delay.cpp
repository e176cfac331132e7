// Delay (kind 29): a stereo delay of up to ten seconds with free or synced
// times, link and ping-pong, a damping filter and soft saturation in the
// feedback, and a read head that glides to a new time.

#include "DspMath.h"
#include "EffectMath.h"
#include "ModuleCommon.h"
#include "QuillonPools.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Norvane::Quillon::Modules {

namespace {

constexpr uint32_t kLineLength = 480000;

struct DelayState {
    double pending[2];
    double readPosition[2]; // where each head reads in its line
    float time[2];
    float feed[2];
    float low[2];
    float band[2];
    float previousFeedback[2];
    float tempo1, tempo2;
    int32_t writePosition;
    uint32_t holds;   // the lines may hold non-zero samples
    uint32_t cleared; // samples of each line cleared since it was switched off
    // Samples written since the lines last took anything but +0.0 (counted
    // up to the lines' length): a read at most that far back reads zeros.
    uint32_t zeroWritten;
    // The same for samples below kLetGo: a tail that far below what reaches
    // the outputs, which the feedback takes seconds more to round to zero.
    uint32_t quietWritten;
};

// What a tail is let go below (at the delay's own output, which the mix
// only scales down): -120 dBFS.
constexpr float kLetGo = 1.0e-6f;

// A switched-off delay clears its two 1.9 MB lines 16 KB each per block
// (in about 80 ms at 48 kHz), not all in one block.
constexpr uint32_t kClearChunk = 4096;

float* Region(const QuillonModule& m, int i)
{
    if (!m.owner || !m.owner->delay)
        return nullptr;
    const DelaySlot* slot = m.owner->delay->Slot(m.delaySlots[i]);
    return slot && slot->region && slot->length >= kLineLength ? slot->region : nullptr;
}

void StartDelay(QuillonModule& m, bool)
{
    DelayState& s = StateOf<DelayState>(m);
    s = {};
    for (int c = 0; c < 2; ++c) {
        s.time[c] = std::clamp(WordF(m, 4 + c), kDelayMinTime, kDelayMaxTime);
        s.readPosition[c] = -static_cast<double>(std::floor(s.time[c]));
    }
    s.tempo1 = s.tempo2 = 120.0f;
    // What a re-used slot holds is not known: cleared when first idle.
    s.holds = 1;
}

// Linear read at a position at most one line length outside the line.
float Read(const float* r, double position)
{
    constexpr double length = kLineLength;
    if (position < 0.0)
        position += length;
    else if (position >= length)
        position -= length;
    uint32_t i = static_cast<uint32_t>(position);
    const float f = static_cast<float>(position - static_cast<double>(i));
    if (i >= kLineLength)
        i = 0;
    const uint32_t j = i + 1 == kLineLength ? 0u : i + 1;
    return r[i] * (1.0f - f) + r[j] * f;
}

// The block-rate part, the same whether the delay runs or idles: the tempo
// smoothing, the times (a change adds to the distance the heads glide) and
// the block's loop gains.
void BlockSettings(QuillonModule& m, DelayState& s, float feedback[2])
{
    s.tempo1 += 0.001f * (Tempo(m) - s.tempo1);
    s.tempo2 += 0.001f * (s.tempo1 - s.tempo2);
    const float fs = SampleRate(m);
    const bool sync = WordI(m, 14) != 0;
    const bool link = WordI(m, 13) != 0;
    float times[2] = {DelayTime(sync, s.tempo2, fs, WordF(m, 4), WordF(m, 6)),
                      DelayTime(sync, s.tempo2, fs, WordF(m, 5), WordF(m, 7))};
    feedback[0] = WordF(m, 8);
    feedback[1] = WordF(m, 9);
    if (link) {
        times[1] = times[0];
        feedback[1] = feedback[0];
    }
    // The loop gains (1.6 x each feedback word), each held to lose 8 dB per
    // second of its line's delay: at the top of the knob the repeats held up
    // at the saturation's level for ever, and grew to it with damping or
    // ping-pong.
    const bool pingPong = WordI(m, 15) != 0;
    for (int c = 0; c < 2; ++c) {
        s.pending[c] += static_cast<double>(s.time[c]) - static_cast<double>(times[c]);
        s.time[c] = times[c];
        feedback[c] = dsp::SaturatingDelayFeedback(1.6f * feedback[c], times[c] / fs, pingPong, WordF(m, 12));
    }
}

// One sample's glide of a read head: it runs 1 + k samples per sample, so
// the delay shrinks by k.
inline void Glide(double& pending, double& readPosition)
{
    const double k = std::clamp(0.005 * pending, -0.4920635, 0.96875);
    pending -= k;
    readPosition += k;
}

// A block of 32 samples the delay does not sound, resting or switched off:
// the block-rate part and the read heads' glides move on as they would while
// it plays.
void SilentBlockSettings(QuillonModule& m, DelayState& s)
{
    float feedback[2];
    BlockSettings(m, s, feedback);
    for (int c = 0; c < 2; ++c) {
        double pending = s.pending[c], readPosition = s.readPosition[c];
        // A head with no distance left stays where it is.
        if (pending != 0.0)
            for (int n = 0; n < 32; ++n)
                Glide(pending, readPosition);
        s.pending[c] = pending;
        s.readPosition[c] = readPosition;
        s.previousFeedback[c] = feedback[c];
    }
}

void ProcessDelay(QuillonModule& m, const float* inL, const float* inR, float* outL, float* outR)
{
    DelayState& s = StateOf<DelayState>(m);
    float* line[2] = {Region(m, 0), Region(m, 1)};
    if (!line[0] || !line[1]) {
        std::memset(outL, 0, 32 * sizeof(float));
        std::memset(outR, 0, 32 * sizeof(float));
        return;
    }
    const float p = WordI(m, 15) ? 1.0f : 0.0f;
    const float o = 1.0f - p;
    const float fs = SampleRate(m);
    float feedback[2];
    BlockSettings(m, s, feedback);
    float fb[2], fbStep[2];
    for (int c = 0; c < 2; ++c) {
        fb[c] = s.previousFeedback[c];
        fbStep[c] = (feedback[c] - fb[c]) * 0.03125f;
    }
    if (s.holds && s.cleared > 0) {
        // Switched on again before its lines were all cleared.
        ClearLines(line, 2, kLineLength, s.cleared, kLineLength);
        s.cleared = 0;
    }
    s.holds = 1;
    const float w = 2.0f * std::sin(942.4778f / fs);
    const float u = p > 0.0f ? 0.0375f : 0.25f;
    const float G = 2.0f / u;
    const float v = WordF(m, 12);
    // The running values in locals over the block: the lines are written
    // through pointers the compiler cannot tell apart from the state.
    double readPosition[2] = {s.readPosition[0], s.readPosition[1]};
    double pending[2] = {s.pending[0], s.pending[1]};
    float low[2] = {s.low[0], s.low[1]}, band[2] = {s.band[0], s.band[1]};
    float feed[2] = {s.feed[0], s.feed[1]};
    const int32_t writePosition = s.writePosition;
    uint32_t written = 0;
    float loudest = 0.0f;
    for (int n = 0; n < 32; ++n) {
        const int32_t now = writePosition + n;
        float read[2];
        for (int c = 0; c < 2; ++c)
            read[c] = Flush(Read(line[c], static_cast<double>(now) + readPosition[c]));
        const float NL = 0.6f * (fb[0] * read[0] + p * (inL[n] + inR[n]) + o * inL[n]);
        const float NR = 0.6f * (fb[1] * read[1] + o * inR[n]);
        const float Q[2] = {Flush(0.6f * p * feed[1] + 0.5f * o * NL), Flush(0.6f * p * NL + 0.5f * o * NR)};
        feed[0] = NL;
        feed[1] = NR;
        for (int c = 0; c < 2; ++c) {
            const float previousBand = band[c];
            low[c] = Flush(low[c] + w * previousBand);
            const float high = Q[c] - previousBand - low[c];
            band[c] = Flush(previousBand + w * high);
            const float x = 0.9f * v * (0.5f * Q[c] + band[c]) + (1.0f - v) * Q[c];
            const float w = G * FastTanh(u * x);
            line[c][now >= static_cast<int32_t>(kLineLength) ? now - static_cast<int32_t>(kLineLength) : now] = w;
            uint32_t bits;
            std::memcpy(&bits, &w, sizeof(bits));
            written |= bits;
            loudest = std::max(loudest, std::fabs(w));
            Glide(pending[c], readPosition[c]);
            fb[c] += fbStep[c];
        }
        outL[n] = read[0];
        outR[n] = read[1];
    }
    for (int c = 0; c < 2; ++c) {
        s.readPosition[c] = readPosition[c];
        s.pending[c] = pending[c];
        s.low[c] = low[c];
        s.band[c] = band[c];
        s.feed[c] = feed[c];
    }
    s.writePosition = (s.writePosition + 32) % static_cast<int32_t>(kLineLength);
    for (int c = 0; c < 2; ++c)
        s.previousFeedback[c] = feedback[c];
    s.zeroWritten = written == 0 ? std::min(s.zeroWritten + 32u, kLineLength) : 0u;
    s.quietWritten = loudest < kLetGo ? std::min(s.quietWritten + 32u, kLineLength) : 0u;
}

// How far back a head's reads may reach over the next block (its distance,
// the glide of a block and the interpolation's second sample).
uint32_t Reach(const DelayState& s)
{
    double reach = 0.0;
    for (int c = 0; c < 2; ++c)
        reach = std::max(reach, -s.readPosition[c] + 34.0 + std::fabs(s.pending[c]));
    return reach < static_cast<double>(kLineLength) ? static_cast<uint32_t>(reach) + 1 : kLineLength;
}

bool WithinReach(uint32_t written, uint32_t reach)
{
    return written >= reach || written >= kLineLength;
}

bool ReadsOnlyZeros(const DelayState& s)
{
    return WithinReach(s.zeroWritten, Reach(s)) && s.low[0] == 0.0f && s.low[1] == 0.0f && s.band[0] == 0.0f &&
           s.band[1] == 0.0f && s.feed[0] == 0.0f && s.feed[1] == 0.0f;
}

// Everything a read can reach, and the feedback and filter, below kLetGo.
bool TailBelowFloor(const DelayState& s)
{
    for (const float x : {s.low[0], s.low[1], s.band[0], s.band[1], s.feed[0], s.feed[1]})
        if (!(std::fabs(x) < kLetGo))
            return false;
    return WithinReach(s.quietWritten, Reach(s));
}

bool DelayRests(const QuillonModule& m)
{
    const DelayState& s = StateOf<DelayState>(const_cast<QuillonModule&>(m));
    return Region(m, 0) && Region(m, 1) && s.cleared == 0 && (ReadsOnlyZeros(s) || TailBelowFloor(s));
}

// While the program rests: with a silent input, feedback and filter at zero
// and heads that read only zeros, the block would write zeros and output
// silence. The block-rate part, the heads' glides, the zeros' writes and the
// write position move on as the block would move them.
bool RestDelay(QuillonModule& m, const float* inL, const float* inR, float* outL, float* outR)
{
    DelayState& s = StateOf<DelayState>(m);
    float* line[2] = {Region(m, 0), Region(m, 1)};
    if (!line[0] || !line[1] || !BlockIsZero(inL) || !BlockIsZero(inR) || s.cleared)
        return false;
    if (!ReadsOnlyZeros(s)) {
        if (!TailBelowFloor(s))
            return false;
        // The tail is let go: what the heads can reach and the feedback's
        // memories become zeros (a difference below kLetGo).
        const uint32_t reach = Reach(s);
        for (int c = 0; c < 2; ++c) {
            s.low[c] = s.band[c] = s.feed[c] = 0.0f;
            const uint32_t back = std::min<uint32_t>(reach, static_cast<uint32_t>(s.writePosition));
            std::memset(line[c] + s.writePosition - back, 0, sizeof(float) * back);
            const uint32_t wrapped = std::min(reach, kLineLength) - back;
            std::memset(line[c] + kLineLength - wrapped, 0, sizeof(float) * wrapped);
        }
        s.zeroWritten = std::min(reach, kLineLength);
    }
    s.holds = 1;
    SilentBlockSettings(m, s);
    for (int c = 0; c < 2; ++c) {
        // The block's 32 samples, in two pieces when they wrap.
        const int32_t first = std::min<int32_t>(32, static_cast<int32_t>(kLineLength) - s.writePosition);
        std::memset(line[c] + s.writePosition, 0, sizeof(float) * static_cast<size_t>(first));
        std::memset(line[c], 0, sizeof(float) * static_cast<size_t>(32 - first));
    }
    s.writePosition = (s.writePosition + 32) % static_cast<int32_t>(kLineLength);
    s.zeroWritten = std::min(s.zeroWritten + 32u, kLineLength);
    s.quietWritten = std::min(s.quietWritten + 32u, kLineLength);
    std::memset(outL, 0, 32 * sizeof(float));
    std::memset(outR, 0, 32 * sizeof(float));
    return true;
}

// Switched off: the block-rate part, the read heads' glides and the write
// position move on; the lines are cleared, and with them what the feedback
// path and its filter held.
void IdleDelay(QuillonModule& m)
{
    DelayState& s = StateOf<DelayState>(m);
    float* line[2] = {Region(m, 0), Region(m, 1)};
    if (!line[0] || !line[1])
        return;
    SilentBlockSettings(m, s);
    for (int c = 0; c < 2; ++c)
        s.low[c] = s.band[c] = s.feed[c] = 0.0f;
    if (s.holds && ClearLines(line, 2, kLineLength, s.cleared, kClearChunk)) {
        s.holds = 0;
        s.cleared = 0;
    }
    s.zeroWritten = s.quietWritten = s.holds ? 0u : kLineLength;
    s.writePosition = (s.writePosition + 32) % static_cast<int32_t>(kLineLength);
}

} // namespace

void InstallDelay(ModuleRoutines& r)
{
    r.effectIdle[Kind::Delay] = &IdleDelay;
    r.effectRest[Kind::Delay] = &RestDelay;
    r.effectRests[Kind::Delay] = &DelayRests;
    r.start[Kind::Delay] = &StartDelay;
    r.effect[Kind::Delay] = &ProcessDelay;
}

} // namespace Norvane::Quillon::Modules
