/*
 * Turns the stereo input into wet reverb four frames at a time. The summed input is low-passed,
 * pre-delayed, spread by combs and all-pass elements, then circulates through two cross-fed delay
 * tanks, whose signed taps form left and right. Rings are read before they are written, in groups
 * of four, so their lengths must be multiples of four. TakeRings leaves either every ring held or
 * none, which lets preDelay.memory stand for the whole set. A rate change takes the rings anew and
 * makes the next processed block recompute its filter coefficients.
 */
#include "PlateReverb.h"

#include "DspMath.h"
#include "KernelGlobals.h"
#include "ModulePools.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace Norvane::Reed {

namespace {

const int32_t kElementTable[PlateReverb::kElements] = {210,  158,  562,  410,  996,  6598,
                                                       2667, 5512, 1345, 6249, 3936, 4687};
// A gain of 0 makes Run treat the element as a plain delay. Element 10 does not go through Run:
// Process writes its 0.5 out by hand, so a change here must be made there too.
const float kElementGain[PlateReverb::kElements] = {0.75f, 0.75f, 0.625f, 0.625f, -0.7f, 0.0f,
                                                    0.7f,  0.0f,  -0.5f,  0.0f,   0.5f,  0.0f};
// CombLength turns the last entry, 8888, into 16284 because it exceeds 8191; the other three pass
// unchanged.
const int32_t kCombTable[PlateReverb::kCombs] = {4412, 440, 2200, 8888};
const float kCombGain[PlateReverb::kCombs] = {0.175f, 0.125f, 0.175f, 0.05f};

// k counts back from the frame being output and must stay below the element's length, or TapValue
// wraps round to newer samples. The furthest, 5370, reads element 5, whose length is 6596 at 48
// kHz.
struct Tap {
    float sign;
    int element;
    int32_t k;
};
const Tap kLeftTaps[7] = {{1, 9, 390},   {1, 9, 4403}, {-1, 10, 2831}, {1, 11, 2954},
                          {-1, 5, 2945}, {-1, 6, 273}, {-1, 7, 1576}};
const Tap kRightTaps[7] = {{1, 5, 519},   {1, 5, 5370},  {-1, 6, 1816}, {1, 7, 3957},
                           {-1, 9, 3124}, {-1, 10, 492}, {-1, 11, 175}};

// Overwrites the ring's memory and block count without giving them back, so a held ring must be
// released first.
bool Take(DelayMemory* memory, PlateReverb::Ring& ring, int32_t capacity)
{
    ring.blocks = DelayMemory::BlocksFor(static_cast<uint32_t>(capacity));
    ring.memory = memory ? memory->Allocate(ring.blocks) : nullptr;
    ring.position = 0;
    std::fill(std::begin(ring.last), std::end(ring.last), 0.0f);
    return ring.memory != nullptr;
}

// Reads the group's four values at the ring's position.
void Read(const PlateReverb::Ring& ring, float r[4])
{
    for (int f = 0; f < 4; ++f)
        r[f] = ring.memory[ring.position + f];
}

// Stores four values and moves on; a ring of length 0 keeps its position.
void Write(PlateReverb::Ring& ring, const float w[4])
{
    for (int f = 0; f < 4; ++f) {
        ring.memory[ring.position + f] = w[f];
        ring.last[f] = w[f];
    }
    if (ring.length > 0) {
        ring.position += 4;
        if (ring.position >= ring.length)
            ring.position = 0;
    }
}

// A delay element: all-pass when its gain is not 0, else a plain delay.
void Run(PlateReverb::Ring& ring, float v[4])
{
    float r[4], w[4];
    Read(ring, r);
    for (int f = 0; f < 4; ++f) {
        if (ring.gain != 0.0f) {
            // v is input and output at once: w has to be formed before v is replaced.
            w[f] = v[f] - ring.gain * r[f];
            v[f] = r[f] + ring.gain * w[f];
        } else {
            w[f] = v[f];
            v[f] = r[f];
        }
    }
    Write(ring, w);
}

// The sample stored k frames before the one stored for frame f of the last group.
float TapValue(const PlateReverb::Ring& ring, int f, int32_t k)
{
    // Write has already moved the position on, so the newest group lies four behind it, or at the
    // ring's end after a wrap. With position 100, length 6596, f 0 and k 5370, 96 - 5370 = -5274
    // wraps to 1322. The length must be above 0 for the loop to end.
    const int32_t stored = (ring.position == 0 ? ring.length : ring.position) - 4 + f;
    int32_t i = stored - k;
    while (i < 0)
        i += ring.length;
    return ring.memory[i];
}

} // namespace

int32_t PlateReverb::PreDelayLength(float time)
{
    // The negated test also sends NaN to the longest pre-delay. In range, 0.5 gives 16384 samples,
    // and 0.0001 gives 3, cut to 0.
    if (!(time >= 0.0f) || time >= 1.0f)
        return kMaxPreDelay;
    return std::min(static_cast<int32_t>(time * 32768.0f) & ~3, kMaxPreDelay);
}

namespace {

constexpr float kTunedRate = 48000.0f;

float ScaleOf(const KernelGlobals* globals)
{
    return globals && globals->sampleRate > 0.0f ? globals->sampleRate / kTunedRate : 1.0f;
}

// The one-pole coefficient c of y = (1 - c) x + c y (or its complement)
// that keeps its corner at a rate `scale` times 48 kHz.
float PoleAtScale(float pole, float scale)
{
    // Taking the root keeps the decay per second: a pole of 0.5 at scale 2 becomes 0.7071, which
    // two samples multiply back to 0.5. Poles outside 0 to 1 pass unchanged.
    return scale == 1.0f || !(pole > 0.0f && pole < 1.0f) ? pole : std::pow(pole, 1.0f / scale);
}

} // namespace

int32_t PlateReverb::Scaled(int32_t samples) const
{
    // At 44.1 kHz the scale is 0.91875, so 208 becomes 191 and is cut to 188. The floor of 4
    // leaves room for one whole group.
    return scale == 1.0f ? samples : std::max(static_cast<int32_t>(static_cast<float>(samples) * scale) & ~3, 4);
}

int32_t PlateReverb::ScaledTap(int32_t samples) const
{
    // No rounding to four here, since a tap reads single samples and not groups.
    return scale == 1.0f ? samples : static_cast<int32_t>(static_cast<float>(samples) * scale);
}

bool PlateReverb::TakeRings()
{
    // Must come before the Take calls, which would lose the old pointers and block counts.
    Release();
    DelayMemory* memory = owner ? owner->delayMemory : nullptr;
    bool ok = true;
    for (int e = 0; e < kElements; ++e) {
        elements[e].length = Scaled(ElementLength(kElementTable[e]));
        elements[e].gain = kElementGain[e];
        // Take stands left of && so that it still runs after an earlier failure and resets every
        // ring.
        ok = Take(memory, elements[e], elements[e].length) && ok;
    }
    for (int c = 0; c < kCombs; ++c) {
        combs[c].length = Scaled(CombLength(kCombTable[c]));
        combs[c].gain = kCombGain[c];
        ok = Take(memory, combs[c], combs[c].length) && ok;
    }
    // Room is taken for the longest pre-delay while the length follows the parameter, so Process
    // can change the time without allocating.
    ok = Take(memory, preDelay, Scaled(kMaxPreDelay)) && ok;
    preDelay.length = Scaled(PreDelayLength(BlockFloat(block, 11)));
    if (!ok)
        Release();
    inputState = damping[0] = damping[1] = level = 0.0f;
    std::fill(std::begin(element10Written), std::end(element10Written), 0.0f);
    return ok;
}

bool PlateReverb::Initialise(uint8_t* parameterBlock, uint32_t row, KernelGlobals* globals)
{
    // When the common set-up answers false the rings are left as they are, and the result tells
    // whether they are held.
    if (!InitialiseCommon(kType, parameterBlock, row, globals))
        return preDelay.memory != nullptr;
    scale = ScaleOf(globals);
    return TakeRings();
}

void PlateReverb::SetSampleRate(KernelGlobals* globals)
{
    const float next = ScaleOf(globals);
    if (next == scale)
        return;
    scale = next;
    // Marks both cached coefficients stale, as they were computed for the old scale.
    bandwidthSet = dampingSet = -1.0f;
    // A plate that holds no rings does not try again on a rate change; only Initialise does.
    if (preDelay.memory)
        TakeRings();
}

void PlateReverb::Release()
{
    DelayMemory* memory = owner ? owner->delayMemory : nullptr;
    auto give = [memory](Ring& ring) {
        if (ring.memory && memory)
            memory->Free(ring.memory, ring.blocks);
        ring.memory = nullptr;
    };
    for (Ring& ring : elements)
        give(ring);
    for (Ring& ring : combs)
        give(ring);
    give(preDelay);
}

void PlateReverb::Process(const float* inL, const float* inR, float* outL, float* outR)
{
    if (!outL || !outR)
        return;
    // This path leaves level and settle untouched, so a pending settle waits for the next full
    // block.
    if (!preDelay.memory || !inL || !inR) {
        std::fill(outL, outL + kRackFrames, 0.0f);
        std::fill(outR, outR + kRackFrames, 0.0f);
        return;
    }
    if (BlockFloat(block, 6) != bandwidthSet) {
        bandwidthSet = BlockFloat(block, 6);
        // Bandwidth is the input's share and the pole its complement, hence the two subtractions:
        // 0.5 at scale 2 gives 1 - 0.7071 = 0.2929.
        bandwidthAtRate = 1.0f - PoleAtScale(1.0f - bandwidthSet, scale);
    }
    if (BlockFloat(block, 5) != dampingSet) {
        dampingSet = BlockFloat(block, 5);
        dampingAtRate = PoleAtScale(dampingSet, scale);
    }
    const float bandwidth = bandwidthAtRate;
    const float damp = dampingAtRate;
    const float decay = BlockFloat(block, 7);
    const float ff = BlockFloat(block, 10);
    Smooth(level, BlockFloat(block, 4), Glide(0.05f));
    const int32_t p = Scaled(PreDelayLength(BlockFloat(block, 11)));
    // The pre-delay's loop dies away at every setting: at its top and a long
    // time it held a chord for twenty seconds past the plate's own decay.
    const float fb = std::copysign(
        dsp::DecayingFeedback(std::fabs(BlockFloat(block, 9)), static_cast<float>(p) / (48000.0f * scale)),
        BlockFloat(block, 9));
    // Growing the ring uncovers samples left from when it was last longer; cleared, they cannot
    // sound again.
    if (p > preDelay.length)
        std::fill(preDelay.memory + preDelay.length, preDelay.memory + p, 0.0f);
    preDelay.length = p;
    // A shortened ring may leave the position past its end. With p at 0 the position rests at 0,
    // and the ring still delays by one group of four.
    if (preDelay.position >= std::max(p, 1))
        preDelay.position = 0;

    int32_t leftTaps[std::size(kLeftTaps)], rightTaps[std::size(kRightTaps)];
    for (size_t t = 0; t < std::size(kLeftTaps); ++t)
        leftTaps[t] = ScaledTap(kLeftTaps[t].k);
    for (size_t t = 0; t < std::size(kRightTaps); ++t)
        rightTaps[t] = ScaledTap(kRightTaps[t].k);

    for (int n = 0; n < kRackFrames; n += 4) {
        // Input low-pass, one frame late.
        float v[4];
        for (int f = 0; f < 4; ++f) {
            // The whole group's input is read before its output is written, so the outputs may
            // share the input buffers.
            v[f] = inputState;
            inputState = (1.0f - bandwidth) * inputState + bandwidth * (inL[n + f] + inR[n + f]) * 0.5f;
        }
        // Pre-delay with feedback and feed-forward.
        float h[4], w[4];
        Read(preDelay, h);
        for (int f = 0; f < 4; ++f) {
            w[f] = v[f] - fb * h[f];
            h[f] += ff * w[f];
        }
        Write(preDelay, w);
        // Early combs.
        float s[4] = {};
        for (Ring& comb : combs) {
            float r[4], y[4];
            Read(comb, r);
            for (int f = 0; f < 4; ++f) {
                // The stored value is the output itself, so each further pass is multiplied by the
                // gain again, while h also reaches the sum undelayed.
                y[f] = comb.gain * (r[f] + h[f]);
                s[f] += y[f];
            }
            Write(comb, y);
        }
        // Input diffusion.
        for (int e = 0; e < 4; ++e)
            Run(elements[e], s);
        // Right-to-left feedback through elements 10 and 11.
        float r10[4], y11[4];
        // The tanks feed each other, so one link must use older values: element 10's input for
        // this group is known only after the right tank has run. Its last written group stands in,
        // and the ring is written at the end.
        Read(elements[10], r10);
        for (int f = 0; f < 4; ++f)
            y11[f] = r10[f] + 0.5f * (element10Written[f] - 0.5f * r10[f]);
        Run(elements[11], y11);
        // Left tank.
        float x[4];
        for (int f = 0; f < 4; ++f)
            x[f] = s[f] + decay * y11[f];
        Run(elements[4], x);
        Run(elements[5], x);
        for (int f = 0; f < 4; ++f) {
            const float in = x[f];
            // The output is the state before this frame's update, one frame late. Decay enters
            // here and at each tank's input, four times per full loop: 0.5 leaves 0.0625.
            x[f] = damping[0] * decay;
            damping[0] = (1.0f - damp) * in + damp * damping[0];
        }
        Run(elements[6], x);
        Run(elements[7], x);
        // Right tank.
        float z[4];
        for (int f = 0; f < 4; ++f)
            z[f] = s[f] + decay * x[f];
        Run(elements[8], z);
        Run(elements[9], z);
        float w10[4];
        for (int f = 0; f < 4; ++f) {
            const float in = z[f];
            z[f] = damping[1] * decay;
            damping[1] = (1.0f - damp) * in + damp * damping[1];
            w10[f] = z[f] - 0.5f * r10[f];
            element10Written[f] = w10[f];
        }
        // Has to precede the taps, which count back from the group just stored in every element.
        Write(elements[10], w10);
        // Output taps.
        for (int f = 0; f < 4; ++f) {
            float left = 0.0f, right = 0.0f;
            for (size_t t = 0; t < std::size(kLeftTaps); ++t)
                left += kLeftTaps[t].sign * TapValue(elements[kLeftTaps[t].element], f, leftTaps[t]);
            for (size_t t = 0; t < std::size(kRightTaps); ++t)
                right += kRightTaps[t].sign * TapValue(elements[kRightTaps[t].element], f, rightTaps[t]);
            outL[n + f] = left * level;
            outR[n + f] = right * level;
        }
    }
    settle = false;
}

int32_t PlateReverb::MemoryFrames() const
{
    // Sums the lengths as if all rings lay in series. At 48 kHz the elements give 33312 and the
    // combs 23336, to which the pre-delay and two blocks are added.
    int32_t frames = preDelay.length + 2 * kRackFrames;
    for (const Ring& r : elements)
        frames += r.length;
    for (const Ring& r : combs)
        frames += r.length;
    return frames;
}

bool PlateReverb::HoldsOnlyBelow(float floor) const
{
    auto below = [floor](const float* x, int32_t n) {
        // Written as a negated comparison so that NaN counts as above the floor.
        for (int32_t i = 0; i < n; ++i)
            if (!(std::fabs(x[i]) <= floor))
                return false;
        return true;
    };
    // A pre-delay of length 0 has no range to scan yet still holds a group that will come out;
    // last covers it. Samples beyond a shortened length need no check, because Process clears them
    // before they are used again.
    auto ringBelow = [&](const Ring& r) { return !r.memory || (below(r.memory, r.length) && below(r.last, 4)); };
    for (const Ring& r : elements)
        if (!ringBelow(r))
            return false;
    for (const Ring& r : combs)
        if (!ringBelow(r))
            return false;
    return ringBelow(preDelay) && below(&inputState, 1) && below(damping, 2) && below(element10Written, 4);
}

} // namespace Norvane::Reed
