/*
 * Runs each channel through two delay lines, one holding the plain input and one fed back on
 * itself and read at a triangle-swept distance, then mixes the two reads. Init must size the lines
 * first; until then Step returns without touching the outputs. Run and Advance share Step, so LFO
 * phases, smoothed settings and the control countdown move identically whether or not audio is
 * processed.
 */
#include "FlangerStereo.h"

#include "DspMath.h"

#include <algorithm>
#include <cmath>

namespace Norvane::dsp {

FlangerStereo::FlangerStereo()
{
    mLastSeen.fill(-1.0f);
}

void FlangerStereo::Init(float fs)
{
    mFs = fs;
    // One-pole smoothing with a 10 ms time constant. mA slightly exceeds 1 - mR, so the filter
    // settles a little above its target (about 1.001 times at 44.1 kHz), which is why Step caps
    // the results at 1.
    mA = 100.0f / fs;
    mR = std::exp(-100.0f / fs);
    // Full travel from 0 to 1 takes 0.1 s at any rate: at 48 kHz the step is 1/150 per update, and
    // 150 updates of 32 frames are 4800 frames.
    mSlewStep = 20.0f / (2.0f * fs) * kControlInterval;
    // Two samples beyond the longest tap, so the interpolated read never wraps
    // onto the newest samples.
    const size_t dryLength = static_cast<size_t>(std::ceil(0.005f * fs)) + 3;
    const size_t modulatedLength = static_cast<size_t>(std::ceil(0.01f * fs)) + 3;
    for (int c = 0; c < 2; ++c) {
        mDry[c].assign(dryLength, 0.0f);
        mModulated[c].assign(modulatedLength, 0.0f);
    }
    mMaxDepth = 0.005f * fs;
    ResetState();
    ControlUpdate(true);
}

void FlangerStereo::ResetState()
{
    for (int c = 0; c < 2; ++c) {
        std::fill(mDry[c].begin(), mDry[c].end(), 0.0f);
        std::fill(mModulated[c].begin(), mModulated[c].end(), 0.0f);
    }
    mDryWrite = mModulatedWrite = 0;
    // Zero makes the next Step run a control update before its first frame, so the gains are
    // rederived from the cleared feedback and wet positions.
    mCountdown = 0;
    mDepth = mDelay = 0.0f;
    mFeedback = mWet = 0.0f;
    mPhase[0] = 0.0f;
    mPhase[1] = 0.25f;
}

void FlangerStereo::ControlUpdate(bool force)
{
    if (force || mParams[kRate] != mLastSeen[kRate]) {
        mLastSeen[kRate] = mParams[kRate];
        // Cycles per sample, from 0.05 Hz at knob 0 to 2 Hz at knob 1. It depends on mFs, so Init
        // has to force this even when the knob has not moved.
        mIncrement = (1.95f * CutoffPosition(Clamp01(mParams[kRate])) + 0.05f) / mFs;
    }
    if (force || mParams[kDepth] != mLastSeen[kDepth]) {
        mLastSeen[kDepth] = mParams[kDepth];
        mDepthTarget = CutoffPosition(Clamp01(mParams[kDepth]));
    }
    if (force || mParams[kDelay] != mLastSeen[kDelay]) {
        mLastSeen[kDelay] = mParams[kDelay];
        mDelayTarget = Clamp01(mParams[kDelay]);
    }
    mFeedback = SlewToward(mFeedback, Clamp01(mParams[kFeedback]), mSlewStep);
    // Maps 0..1 to -0.85..0.85, with no feedback at 0.5. The magnitude stays below 1, so the loop
    // decays.
    mFeedbackGain = 1.7f * mFeedback - 0.85f;
    mWet = SlewToward(mWet, Clamp01(mParams[kWet]), mSlewStep);
    // The angle stops at a quarter of pi, so full wet is an equal mix, both gains about 0.707.
    const float w = mWet * (kPi * 0.25f);
    mDryGain = std::cos(w);
    mWetGain = std::sin(w);
}

// Linear interpolation `delay` samples before the slot about to be written.
float FlangerStereo::ReadBack(const std::vector<float>& buffer, uint32_t write, float delay)
{
    const uint32_t length = static_cast<uint32_t>(buffer.size());
    const uint32_t i = static_cast<uint32_t>(delay);
    const float f = delay - static_cast<float>(i);
    // With length 243, write 10 and delay 12.25, a is 241 and b is 240, weighted 0.75 and 0.25.
    // Adding the length first keeps the unsigned subtraction from wrapping below zero.
    uint32_t a = write + length - (i % length);
    if (a >= length)
        a -= length;
    uint32_t b = a == 0 ? length - 1 : a - 1;
    return (1.0f - f) * buffer[a] + f * buffer[b];
}

int32_t FlangerStereo::Run(const float* const* inputs, float* const* outputs, const RunInfo& info)
{
    Step(inputs, outputs, info, true);
    return 0;
}

void FlangerStereo::Advance(const RunInfo& info)
{
    Step(nullptr, nullptr, info, false);
}

void FlangerStereo::Step(const float* const* inputs, float* const* outputs, const RunInfo& info, bool audio)
{
    if (mDry[0].empty())
        return;
    TakeOverParameters();
    const float* inL = audio ? inputs[0] : nullptr;
    const float* inR = audio ? inputs[1] : nullptr;
    float* outL = audio ? outputs[0] : nullptr;
    float* outR = audio ? outputs[1] : nullptr;
    const uint32_t dryLength = static_cast<uint32_t>(mDry[0].size());
    const uint32_t modulatedLength = static_cast<uint32_t>(mModulated[0].size());
    const int32_t frames = info.frames;
    // The control cadence runs on across blocks, so glides and the cost of
    // control updates do not depend on the block size.
    for (int32_t start = 0, end = 0; start < frames; start = end) {
        if (mCountdown == 0) {
            ControlUpdate(false);
            mCountdown = kControlInterval;
        }
        end = std::min(start + mCountdown, frames);
        mCountdown -= end - start;
        for (int32_t n = start; n < end; ++n) {
            mDepth = std::min(mA * mDepthTarget + mR * mDepth, 1.0f);
            mDelay = std::min(mA * mDelayTarget + mR * mDelay, 1.0f);
            float tri[2];
            for (int c = 0; c < 2; ++c) {
                float p = mPhase[c] + mIncrement;
                if (p >= 1.0f)
                    p -= 1.0f;
                mPhase[c] = p;
                // Triangle from -1 at phase 0 through 0 at 0.25 to 1 at 0.5, then back down.
                tri[c] = p >= 0.5f ? 3.0f - 4.0f * p : 4.0f * p - 1.0f;
            }
            if (!audio)
                continue;
            const float m = mMaxDepth * mDepth;
            // The swept tap spans 1 to 2m + 1 samples and the dry tap 1 to m + 1. At full delay
            // the dry tap sits at the sweep's centre, so the swept tap passes it in both
            // directions. The extra sample keeps both reads off the slot not yet written.
            const float o = m * mDelay + 1.0f;
            const float dryL = ReadBack(mDry[0], mDryWrite, o);
            const float dryR = ReadBack(mDry[1], mDryWrite, o);
            const float el = ReadBack(mModulated[0], mModulatedWrite, tri[0] * m + m + 1.0f);
            const float er = ReadBack(mModulated[1], mModulatedWrite, tri[1] * m + m + 1.0f);
            // Both inputs are read before either output is written, so a frame survives processing
            // in place.
            const float xl = inL[n];
            const float xr = inR[n];
            outL[n] = el * mWetGain + dryL * mDryGain;
            outR[n] = er * mWetGain + dryR * mDryGain;
            mDry[0][mDryWrite] = xl;
            mDry[1][mDryWrite] = xr;
            mModulated[0][mModulatedWrite] = FlushTiny(mFeedbackGain * el + xl);
            mModulated[1][mModulatedWrite] = FlushTiny(mFeedbackGain * er + xr);
            if (++mDryWrite == dryLength)
                mDryWrite = 0;
            if (++mModulatedWrite == modulatedLength)
                mModulatedWrite = 0;
        }
    }
}

} // namespace Norvane::dsp
