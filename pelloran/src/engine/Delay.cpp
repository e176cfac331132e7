// The stereo echo of an output path.
#include "engine/EngineModules.h"
#include "engine/EngineParameters.h"

#include <DspMath.h>

#include <cmath>
#include <initializer_list>
#include <utility>

namespace Norvane::Pelloran {

namespace {

float Linear(float dB)
{
    return static_cast<float>(std::pow(10.0, 0.05 * dB));
}

float Smoothing3ms(float rate)
{
    return static_cast<float>(1.0 - std::exp(-1.0 / (0.003 * rate)));
}

float Glide(float current, float target, float k)
{
    return current - (current - target) * k;
}

} // namespace

void DelayConstruct(DelayModule* module)
{
    *module = DelayModule{};
}

int32_t DelayAllocate(DelayModule* module, const ModuleAllocation& allocation)
{
    DelayModule& d = *module;
    d.voiceCount = allocation.voiceCount;
    d.blockSize = allocation.blockSize;
    d.historyLength = allocation.historyLength;
    d.sampleRate = allocation.sampleRate;
    d.smoothing = Smoothing3ms(allocation.sampleRate);
    // Each current value starts equal to its target, so nothing glides until DelaySetParameter
    // moves a target.
    d.wetTarget = d.wetCurrent = 1.0f;
    d.dryTarget = d.dryCurrent = 0.0f;
    d.feedbackLeftCurrent = d.feedbackRightCurrent = d.feedbackLeftTarget = d.feedbackRightTarget = 1.0f;
    d.crossIntoLeftCurrent = d.crossIntoRightCurrent = d.crossIntoLeftTarget = d.crossIntoRightTarget = 1.0f;
    d.timeLeftTarget = d.timeRightTarget = d.timeLeftCurrent = d.timeRightCurrent = 1000.0f;
    for (Legacy::DelayLine* line : {&d.left, &d.right}) {
        line->maximumMs = DelayModule::kMaximumMs;
        line->mode = Legacy::kDelayReadThreePoint;
        if (!line->SetSampleRate(allocation.sampleRate))
            return 1;
    }
    d.quietSamples = d.left.size; // fresh lines are silent
    d.restQuietSamples = d.quietSamples;
    return 0;
}

// Both lines are resized before the results are combined, so a failure on the left does not skip
// the right. Targets and glides stay as they are, since the times are kept in milliseconds; only
// the smoothing coefficient depends on the rate.
int32_t DelaySetSampleRate(DelayModule* module, float sampleRate)
{
    module->sampleRate = sampleRate;
    module->smoothing = Smoothing3ms(sampleRate);
    const bool left = module->left.SetSampleRate(sampleRate);
    const bool right = module->right.SetSampleRate(sampleRate);
    // One count serves both lines, so it takes the larger size to satisfy the quiet tests against
    // either length.
    module->quietSamples = module->left.size > module->right.size ? module->left.size : module->right.size;
    module->restQuietSamples = module->quietSamples;
    return left && right ? 0 : 1;
}

// Turns decibel levels and echo times into targets only; DelayRender glides the current values
// toward them, so a change here does not jump. The order matters: feedback is limited first, the
// cross gain gets what is left, and the decay hold comes last because it needs the final times.
void DelaySetParameter(DelayModule* module, const void* parameters, int32_t subCode)
{
    DelayModule& d = *module;
    const DelayParameters& p = *static_cast<const DelayParameters*>(parameters);
    d.lastSubCode = subCode;
    // This keeps the caller's pointer, not a copy, so the record behind it can change after the
    // call.
    d.lastParameters = parameters;
    d.wetTarget = Linear(p.wet);
    d.dryTarget = Linear(p.dry);
    const float limit = DelayModule::kLoopLimit;
    d.feedbackLeftTarget = std::fmin(Linear(p.echoLevel[0]), limit);
    d.feedbackRightTarget = std::fmin(Linear(p.echoLevel[1]), limit);
    // The right line into the left comes from the second cross setting.
    d.crossIntoLeftTarget = Linear(p.echoCross[1]);
    // The loop's own feedback has priority and the cross gain yields: with feedback already at the
    // limit, the cross gain becomes 0.
    if (d.crossIntoLeftTarget + d.feedbackLeftTarget > limit)
        d.crossIntoLeftTarget = limit - d.feedbackLeftTarget;
    d.crossIntoRightTarget = Linear(p.echoCross[0]);
    if (d.crossIntoRightTarget + d.feedbackRightTarget > limit)
        d.crossIntoRightTarget = limit - d.feedbackRightTarget;

    float times[2] = {p.echoTime[0], p.echoTime[1]};
    // A zero tempo falls back to the free times, which avoids the division. A positive division
    // multiplies the beat and a negative one divides it: at tempo 120 a beat is 500 ms, so 2 gives
    // 1000 ms, -4 gives 125 ms and 0 gives 0 ms.
    if (p.tempoSync && p.tempo != 0.0f) {
        const float beat = 60000.0f / p.tempo;
        for (int32_t s = 0; s < 2; ++s) {
            const int32_t ratio = p.syncDivision[s];
            times[s] = ratio >= 0 ? beat * static_cast<float>(ratio) : beat / static_cast<float>(-ratio);
        }
    }
    for (float& t : times)
        t = std::fmin(std::fmax(t, 0.0f), DelayModule::kMaximumMs); // a negative or NaN time reads 0
    d.timeLeftTarget = times[0];
    d.timeRightTarget = times[1];

    // Each line takes its own echo and the other line's back in. Weighed
    // against the gain that loses 8 dB per second of each echo's own delay,
    // the two of a line are held under one together (with the soft knee of
    // the single loops): every tail then falls by 8 dB a second at least. At
    // the top of the knobs a long echo held for minutes.
    const float capLeft = dsp::DecayCap(times[0] * 0.001f), capRight = dsp::DecayCap(times[1] * 0.001f);
    // Scales both gains by one factor, which keeps their proportion. With own 0.4 and cross 0.2
    // against caps of 0.8, weighed is 0.5 + 0.25 = 0.75. The test for a positive sum avoids
    // dividing by zero when both gains are 0.
    const auto hold = [](float& own, float ownCap, float& cross, float crossCap) {
        const float weighed = own / ownCap + cross / crossCap;
        if (weighed > 0.0f) {
            const float k = dsp::DecayingFeedback(weighed, 0.0f) / weighed;
            own *= k;
            cross *= k;
        }
    };
    // Each gain is weighed with the cap of the line its echo is read from, so the cross gain into
    // the left uses the right line's cap, and the reverse.
    hold(d.feedbackLeftTarget, capLeft, d.crossIntoLeftTarget, capRight);
    hold(d.feedbackRightTarget, capRight, d.crossIntoRightTarget, capLeft);
}

// True once the writes have stayed quiet by the rest measure for at least the length of both
// lines. This count is separate from quietSamples, which accepts exact zeros only and decides the
// shortcut in DelayRender.
bool DelayRests(const DelayModule* module)
{
    // The feedback into a line is kept under one, so a tail never grows.
    return module->restQuietSamples >= module->left.length && module->restQuietSamples >= module->right.length;
}

void DelayRender(DelayModule* module, const float* inputLeft, const float* inputRight, float* outputLeft,
                 float* outputRight, int32_t frames)
{
    DelayModule& d = *module;
    ++d.renderCount;
    // With both lines holding zeros and a silent input, the output can only be zero, so the block
    // skips the lines entirely. One non-zero input sample sends the whole block through the full
    // loop.
    if (d.quietSamples >= d.left.length && d.quietSamples >= d.right.length) {
        bool silent = true;
        for (int32_t i = 0; i < frames && silent; ++i)
            silent = inputLeft[i] == 0.0f && inputRight[i] == 0.0f;
        if (silent) {
            // The glides move on as if the block had run sample by sample.
            const float gains = static_cast<float>(std::pow(1.0 - d.smoothing, frames));
            // Closed form of the per-sample glide, whose remaining distance shrinks by 1 - 1e-4
            // each time: after 512 frames about 0.95 of the distance is left.
            const float times = static_cast<float>(std::pow(1.0 - 1e-4, frames));
            for (auto [current, target] : {std::pair{&d.wetCurrent, d.wetTarget},
                                           {&d.dryCurrent, d.dryTarget},
                                           {&d.feedbackLeftCurrent, d.feedbackLeftTarget},
                                           {&d.feedbackRightCurrent, d.feedbackRightTarget},
                                           {&d.crossIntoLeftCurrent, d.crossIntoLeftTarget},
                                           {&d.crossIntoRightCurrent, d.crossIntoRightTarget}})
                *current = target + (*current - target) * gains;
            d.timeLeftCurrent = d.timeLeftTarget + (d.timeLeftCurrent - d.timeLeftTarget) * times;
            d.timeRightCurrent = d.timeRightTarget + (d.timeRightCurrent - d.timeRightTarget) * times;
            for (int32_t i = 0; i < frames; ++i)
                outputLeft[i] = outputRight[i] = 0.0f;
            return;
        }
    }
    const float k = d.smoothing;
    for (int32_t i = 0; i < frames; ++i) {
        // The six gains glide together until every one is within 1e-4 of its target, then all
        // snap. Without the snap they would approach their targets without settling on them
        // exactly.
        const bool moving = std::fabs(d.wetCurrent - d.wetTarget) > 1e-4f ||
                            std::fabs(d.dryCurrent - d.dryTarget) > 1e-4f ||
                            std::fabs(d.feedbackLeftCurrent - d.feedbackLeftTarget) > 1e-4f ||
                            std::fabs(d.feedbackRightCurrent - d.feedbackRightTarget) > 1e-4f ||
                            std::fabs(d.crossIntoLeftCurrent - d.crossIntoLeftTarget) > 1e-4f ||
                            std::fabs(d.crossIntoRightCurrent - d.crossIntoRightTarget) > 1e-4f;
        if (moving) {
            d.wetCurrent = Glide(d.wetCurrent, d.wetTarget, k);
            d.dryCurrent = Glide(d.dryCurrent, d.dryTarget, k);
            d.feedbackLeftCurrent = Glide(d.feedbackLeftCurrent, d.feedbackLeftTarget, k);
            d.feedbackRightCurrent = Glide(d.feedbackRightCurrent, d.feedbackRightTarget, k);
            d.crossIntoLeftCurrent = Glide(d.crossIntoLeftCurrent, d.crossIntoLeftTarget, k);
            d.crossIntoRightCurrent = Glide(d.crossIntoRightCurrent, d.crossIntoRightTarget, k);
        } else {
            d.wetCurrent = d.wetTarget;
            d.dryCurrent = d.dryTarget;
            d.feedbackLeftCurrent = d.feedbackLeftTarget;
            d.feedbackRightCurrent = d.feedbackRightTarget;
            d.crossIntoLeftCurrent = d.crossIntoLeftTarget;
            d.crossIntoRightCurrent = d.crossIntoRightTarget;
        }
        // The times glide over about 10000 samples: a change bends the echoes.
        d.timeLeftCurrent += (d.timeLeftTarget - d.timeLeftCurrent) * 1e-4f;
        d.timeRightCurrent += (d.timeRightTarget - d.timeRightCurrent) * 1e-4f;
        // Both lines are read before either is written, so each cross feed uses the other line's
        // earlier content and neither side runs ahead.
        const float l = d.left.ReadThreePoint(d.timeLeftCurrent);
        const float r = d.right.ReadThreePoint(d.timeRightCurrent);
        const float inL = inputLeft[i];
        const float inR = inputRight[i];
        float writeL = inL + d.feedbackLeftCurrent * l + d.crossIntoLeftCurrent * r;
        float writeR = inR + d.feedbackRightCurrent * r + d.crossIntoRightCurrent * l;
        // Adding and subtracting 1e-25 rounds values far below it, under roughly 3e-33, to exactly
        // zero and leaves audible ones unchanged. A decaying tail therefore reaches true zero,
        // which quietSamples needs and which keeps denormals out of the feedback. The pair must
        // not be simplified away as algebra.
        writeL = (writeL + 1e-25f) - 1e-25f;
        writeR = (writeR + 1e-25f) - 1e-25f;
        d.left.Write(writeL);
        d.right.Write(writeR);
        d.quietSamples = writeL == 0.0f && writeR == 0.0f ? d.quietSamples + 1 : 0;
        d.restQuietSamples = CountRestQuiet(d.restQuietSamples, writeL, writeR, kDelayRestLevel);
        // Both inputs were copied before this point, so the outputs may share the input buffers.
        outputLeft[i] = d.dryCurrent * inL + d.wetCurrent * l;
        outputRight[i] = d.dryCurrent * inR + d.wetCurrent * r;
    }
}

void DelayRelease(DelayModule* module)
{
    module->left.Release();
    module->right.Release();
}

} // namespace Norvane::Pelloran
