// The chorus of an output path.
#include "engine/EngineModules.h"
#include "engine/EngineParameters.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>

namespace Norvane::Pelloran {

namespace {

// Decibels to an amplitude factor, 10^(dB/20): 0 dB gives 1, 20 dB gives 10 and -6 dB about 0.5.
float Linear(float dB)
{
    return static_cast<float>(std::pow(10.0, 0.05 * dB));
}

// Per-sample coefficient of a one-pole glide with a time constant of 3 ms. At 44100 Hz that is
// 132.3 samples, so k is about 0.0075 and a glide covers some 63 % of its way in that time.
float Smoothing3ms(float rate)
{
    return static_cast<float>(1.0 - std::exp(-1.0 / (0.003 * rate)));
}

// One glide step, which closes the fraction k of the remaining distance. ChorusRender also uses it
// to predict whether a step would change anything, so both uses must share this exact arithmetic.
float Glide(float current, float target, float k)
{
    return current - (current - target) * k;
}

// Lets the set-up loops treat the four oscillators alike; k must be 0 to 3, and 3 is the stereo
// oscillator.
Legacy::ChorusLfo* Lfos(ChorusModule& c, int32_t k)
{
    Legacy::ChorusLfo* all[4] = {&c.lfo1, &c.lfo2, &c.lfo3, &c.stereoLfo};
    return all[k];
}

} // namespace

void ChorusConstruct(ChorusModule* module)
{
    *module = ChorusModule{};
    module->lfoRequest.sampleRate = 44100.0f;
    module->lfoRequest.scale = 1;
}

// Returns 0 on success and 1 if any delay line or oscillator failed. It carries on after a
// failure, so the remaining fields are still set.
int32_t ChorusAllocate(ChorusModule* module, const ModuleAllocation& allocation)
{
    ChorusModule& c = *module;
    c.voiceCount = allocation.voiceCount;
    c.historyLength = allocation.historyLength;
    c.sampleRate = allocation.sampleRate;
    c.blockSize = allocation.blockSize;
    c.wetTarget = c.wetCurrent = 1.0f;
    c.dryCurrent = 0.0f;
    c.smoothing = Smoothing3ms(c.sampleRate);
    int32_t failed = 0;
    for (Legacy::DelayLine* line : {&c.left, &c.right}) {
        line->maximumMs = ChorusModule::kMaximumMs;
        line->mode = Legacy::kDelayReadThreePoint;
        if (!line->SetSampleRate(c.sampleRate))
            failed = 1;
    }
    c.lfoRequest.sampleRate = c.sampleRate;
    c.lfoRequest.scale = 1;
    for (int32_t k = 0; k < 4; ++k) {
        Legacy::ChorusLfo* lfo = Lfos(c, k);
        // Prepare reports failure with a non-zero result, the opposite sense of the delay line's
        // SetSampleRate above.
        if (lfo->Prepare(c.lfoRequest))
            failed = 1;
        lfo->rate = 0.015f;
    }
    c.depthCurrent = 0.5f;
    c.centreCurrent = 5.0f;
    c.stereoDepthTarget = c.stereoDepthCurrent = 0.1f;
    c.modulation1 = c.modulation2 = c.modulation3 = 0.0f;
    c.offsetLeft = c.offsetRight = 0.0f;
    // Starting at the full line length marks the line as holding only zeros, so silent input takes
    // the short path in ChorusRender from the first block.
    c.quietSamples = c.left.length;
    c.restQuietSamples = c.quietSamples;
    return failed;
}

int32_t ChorusSetSampleRate(ChorusModule* module, float sampleRate)
{
    ChorusModule& c = *module;
    c.sampleRate = sampleRate;
    c.smoothing = Smoothing3ms(sampleRate);
    // Both results are stored before they are combined, so the right line is updated even when the
    // left one fails.
    const bool left = c.left.SetSampleRate(sampleRate);
    const bool right = c.right.SetSampleRate(sampleRate);
    for (int32_t k = 0; k < 4; ++k)
        Lfos(c, k)->SetSampleRate(sampleRate);
    c.quietSamples = c.left.length > c.right.length ? c.left.length : c.right.length;
    c.restQuietSamples = c.quietSamples;
    return left && right ? 0 : 1;
}

// Converts the settings into targets; ChorusRender glides towards gains, depths and centre, while
// type and rates apply at once. The parameter pointer itself is kept, not a copy.
void ChorusSetParameter(ChorusModule* module, const void* parameters, int32_t subCode)
{
    ChorusModule& c = *module;
    const ChorusParameters& p = *static_cast<const ChorusParameters*>(parameters);
    c.lastSubCode = subCode;
    c.lastParameters = parameters;
    c.dryTarget = Linear(p.dry);
    c.wetTarget = Linear(p.wet);
    c.type = p.effectType < 0 ? 0 : (p.effectType > 2 ? 2 : p.effectType);
    c.centreTarget = p.center;
    c.depthTarget = std::fmin(p.depth, 1.0f);
    c.lfo1.rate = std::fmax(p.rate, 1e-6f);
    // The second and third oscillators run at 1/sqrt(2) and half of that times the first: a rate
    // of 1 gives 0.707 and 0.354. The unrelated periods keep the taps from moving together.
    c.lfo2.rate = std::fmax(p.rate * 0.707106f, 1e-6f);
    c.lfo3.rate = std::fmax(p.rate * 0.353553f, 1e-6f);
    c.stereoDepthTarget = 0.25f * p.stereoDepth;
    c.stereoLfo.rate = std::fmax(p.stereoRate, 1e-6f);
}

// Uses its own counter, which judges silence by kChorusRestLevel instead of exact zeros, and needs
// it to span both lines.
bool ChorusRests(const ChorusModule* module)
{
    return module->restQuietSamples >= module->left.length && module->restQuietSamples >= module->right.length;
}

// Mixes in place: left and right arrive with the dry signal and leave with the scaled dry plus the
// wet one, while input feeds both delay lines. A block takes either a short silent path or the
// full per-sample path.
void ChorusRender(ChorusModule* module, float* input, float* left, float* right, int32_t frames)
{
    ChorusModule& c = *module;
    ++c.renderCount;
    const float k = c.smoothing;
    // Lines that hold only zeros and a silent input: the wet signal is
    // silence, and only the dry gain applies.
    bool quiet = c.quietSamples >= c.left.length;
    for (int32_t i = 0; i < frames && quiet; ++i)
        quiet = std::fabs(input[i]) < 1e-37f;
    if (quiet) {
        // A glide that one more step leaves bit for bit where it is (at its
        // target, or stalled a rounding short of it) stays there all block.
        const auto still = [k](float current, float target) {
            return std::bit_cast<uint32_t>(Glide(current, target, k)) == std::bit_cast<uint32_t>(current);
        };
        // The first test catches glides exactly on target. The second catches those that rounding
        // stops just short, which would otherwise never count as settled.
        if ((c.dryCurrent == c.dryTarget && c.wetCurrent == c.wetTarget) ||
            (still(c.dryCurrent, c.dryTarget) && still(c.wetCurrent, c.wetTarget))) {
            // Settled glides stay where they are: only the dry gain applies.
            const float dry = c.dryCurrent;
            for (int32_t i = 0; i < frames; ++i) {
                input[i] = 0.0f;
                left[i] *= dry;
                right[i] *= dry;
            }
            return;
        }
        // Only the two gains move on here; depth, centre and the oscillators hold their state
        // until the full path runs again.
        for (int32_t i = 0; i < frames; ++i) {
            input[i] = 0.0f;
            c.dryCurrent = Glide(c.dryCurrent, c.dryTarget, k);
            c.wetCurrent = Glide(c.wetCurrent, c.wetTarget, k);
            left[i] *= c.dryCurrent;
            right[i] *= c.dryCurrent;
        }
        return;
    }
    for (int32_t i = 0; i < frames; ++i) {
        c.dryCurrent = Glide(c.dryCurrent, c.dryTarget, k);
        c.wetCurrent = Glide(c.wetCurrent, c.wetTarget, k);
        c.depthCurrent = Glide(c.depthCurrent, c.depthTarget, k);
        c.stereoDepthCurrent = Glide(c.stereoDepthCurrent, c.stereoDepthTarget, k);
        c.centreCurrent = Glide(c.centreCurrent, c.centreTarget, k);

        float x = input[i];
        // Clears tiny values, which keeps denormal numbers out of the delay lines and lets the
        // zero count below see them as silence.
        if (std::fabs(x) < 1e-37f)
            input[i] = x = 0.0f;
        c.left.Write(x);
        c.right.Write(x);
        // A single non-zero sample restarts the count, since the line is empty again only after a
        // full length of zeros.
        c.quietSamples = x == 0.0f ? c.quietSamples + 1 : 0;
        c.restQuietSamples = CountRestQuiet(c.restQuietSamples, x, x, kChorusRestLevel);

        // Each tap uses the modulation of the previous sample.
        float tap = c.centreCurrent * c.modulation1;
        float sumLeft = c.left.ReadThreePoint(tap + c.offsetLeft);
        float sumRight = c.right.ReadThreePoint(tap + c.offsetRight);
        // Type 0 uses one tap, 1 two and 2 three, summed without rescaling. An oscillator whose
        // tap is unused does not advance.
        if (c.type >= 1) {
            tap = c.centreCurrent * c.modulation2;
            sumLeft += c.left.ReadThreePoint(tap + c.offsetLeft);
            sumRight += c.right.ReadThreePoint(tap + c.offsetRight);
            if (c.type >= 2) {
                tap = c.centreCurrent * c.modulation3;
                sumLeft += c.left.ReadThreePoint(tap + c.offsetLeft);
                sumRight += c.right.ReadThreePoint(tap + c.offsetRight);
                c.modulation3 = c.lfo3.Exp(c.lfo3.Advance() * c.depthCurrent);
            }
            c.modulation2 = c.lfo2.Exp(c.lfo2.Advance() * c.depthCurrent);
        }
        c.modulation1 = c.lfo1.Exp(c.lfo1.Advance() * c.depthCurrent);

        left[i] = left[i] * c.dryCurrent + sumLeft * c.wetCurrent;
        right[i] = right[i] * c.dryCurrent + sumRight * c.wetCurrent;

        // The stereo oscillator moves the two sides in opposite directions around o. With a depth
        // of 0.1, o is 5, and s = 0.5 gives offsets of 7.5 and 2.5, which take effect from the
        // next sample.
        const float s = c.stereoLfo.Advance();
        const float o = c.stereoDepthCurrent * 50.0f;
        c.offsetLeft = (1.0f + s) * o;
        c.offsetRight = o - o * s;
    }
}

void ChorusRelease(ChorusModule* module)
{
    ChorusModule& c = *module;
    c.left.Release();
    c.right.Release();
    for (int32_t k = 0; k < 4; ++k)
        Lfos(c, k)->Release();
}

} // namespace Norvane::Pelloran
