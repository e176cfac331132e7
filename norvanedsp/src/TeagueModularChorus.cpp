/*
 * Both entry points share one per-frame loop, which moves the smoothed settings and LFO phases on
 * and, when there is audio, writes each input to its delay line, sums the modulated reads and
 * mixes them with the dry signal. Parameters are taken over once per block, so targets stay fixed
 * within it while the smoothing runs per frame. A silent advance leaves the delay lines and the
 * recorded read range as they were. A reset clears no LFO phase; that is the job of the separate
 * restart.
 */
#include "TeagueModularChorus.h"

#include "DspMath.h"
#include "ExpTable.h"

#include <algorithm>
#include <cmath>

namespace Norvane::dsp {

void TeagueModularChorus::Open()
{
    mReady = true;
    ClearParameters();
    ResetState();
}

void TeagueModularChorus::Init(float sampleRate)
{
    // Base delay, depth and stereo spread together stay below 0.15 s.
    mLineLength =
        static_cast<uint32_t>(std::min(std::ceil(0.25f * sampleRate) + 8.0f, static_cast<float>(kLineLength)));
    for (auto& line : mLine)
        line.Resize(mLineLength);
}

void TeagueModularChorus::ResetState()
{
    for (auto& line : mLine) {
        line.Resize(mLineLength);
        line.SetInterpolation(MirroredDelayLine::kThreePoint);
    }
    // Step looks the depth curve up in this table, so it is filled before the first block can run.
    FillExpTable();
    mDryWet = 0.0f;
    // Makes the next Step overwrite all four smoothed settings with their targets, which is why
    // mAmount, mDelay and mWidth need no clearing here.
    mTakeAtOnce = true;
}

int32_t TeagueModularChorus::Run(const float* const* inputs, float* const* outputs, const RunInfo& info)
{
    Step(inputs, outputs, info, true);
    return 0;
}

void TeagueModularChorus::Advance(const RunInfo& info)
{
    Step(nullptr, nullptr, info, false);
}

void TeagueModularChorus::Step(const float* const* inputs, float* const* outputs, const RunInfo& info, bool audio)
{
    TakeOverParameters();
    const float fs = info.sampleRate;
    int32_t extra;
    float rate;
    if (mRevision == Revision::kTine) {
        const float type = 2.0f * mParams[kType];
        // The test for exactly 1 means that a type of 0.5 gives one extra voice, while 0.49
        // doubles to 0.98 and gives two. Zero, negative and NaN types give none.
        extra = type > 0.0f ? (type == 1.0f ? 1 : 2) : 0;
        // A non-finite rate would turn the stored phases into NaN, and they would stay NaN in
        // later blocks, so it counts as 0 Hz.
        rate = std::isfinite(mParams[kRate]) ? mParams[kRate] : 0.0f;
    } else {
        // Rounds to the nearest step: a type of 0.24 gives 0.98 and so 0, 0.25 gives 1, and 0.75
        // gives 2.
        extra = ClampIndex(std::trunc(2.0f * mParams[kType] + 0.5f), 3);
        rate = 8.46f * mParams[kRate] + 0.04f;
    }
    mExtraVoices = extra;
    const float amountTarget = 0.4f * mParams[kAmount];
    const float delayTarget = 0.025f * mParams[kDelay];
    const float stereoRate = 1.5f * mParams[kStereoRate];
    const float widthTarget = mParams[kStereoWidth];
    const float dryWetTarget = mParams[kDryWet];
    // One-pole smoothing with a time constant of 20 ms: at 48000 Hz the factor is about 0.00104
    // per frame, and a jump is about 63 % done after 960 frames.
    mSmoothing = 1.0f - std::exp(-1.0f / (0.02f * fs));
    if (mTakeAtOnce) {
        mTakeAtOnce = false;
        mDryWet = dryWetTarget;
        mAmount = amountTarget;
        mDelay = delayTarget;
        mWidth = widthTarget;
    }
    const float sm = mSmoothing;

    const float stereoIncrement = kTwoPi * stereoRate / fs;
    const float increments[3] = {kTwoPi * rate / fs, kTwoPi * rate * 0.70710677f / fs,
                                 kTwoPi * rate * 0.35355338f / fs};
    const int32_t voices = 1 + extra;
    const float* table = GetExpTable();
    const float* inL = audio ? inputs[0] : nullptr;
    const float* inR = audio ? inputs[1] : nullptr;
    float* outL = audio ? outputs[0] : nullptr;
    float* outR = audio ? outputs[1] : nullptr;
    float longest = 0.0f;
    float shortest = 3.0e38f;
    const int32_t frames = info.frames;
    for (int32_t n = 0; n < frames; ++n) {
        mDryWet += (dryWetTarget - mDryWet) * sm;
        mAmount += (amountTarget - mAmount) * sm;
        mDelay += (delayTarget - mDelay) * sm;
        mWidth += (widthTarget - mWidth) * sm;
        mStereoPhase += stereoIncrement;
        // The floor removes several turns at once if an increment exceeds one turn. Keeping the
        // phase small also preserves its float precision.
        if (mStereoPhase >= kTwoPi)
            mStereoPhase -= kTwoPi * std::floor(mStereoPhase / kTwoPi);
        // The buffer pointers are null on this path, so it must leave the loop body before the
        // first sample is read. As with audio, only the running voices move their phases.
        if (!audio) {
            for (int32_t v = 0; v < voices; ++v) {
                float p = mPhase[v] + increments[v];
                if (p >= kTwoPi)
                    p -= kTwoPi * std::floor(p / kTwoPi);
                mPhase[v] = p;
            }
            continue;
        }
        const float s = std::sin(mStereoPhase);
        const float xl = inL[n];
        const float xr = inR[n];
        mLine[0].Write(xl);
        mLine[1].Write(xr);
        // The two offsets move in opposition and always add up to 0.1 s times the width. With s =
        // 0.5 and full width they are 0.075 s and 0.025 s.
        const float offsetA = (s + 1.0f) * mWidth * 0.05f;
        const float offsetB = (1.0f - s) * mWidth * 0.05f;
        float wetL = 0.0f, wetR = 0.0f;
        for (int32_t v = 0; v < voices; ++v) {
            float p = mPhase[v] + increments[v];
            if (p >= kTwoPi)
                p -= kTwoPi * std::floor(p / kTwoPi);
            mPhase[v] = p;
            // The curve multiplies the base delay instead of adding to it, so the sweep shrinks
            // with the delay and vanishes when the delay is 0.
            const float e = ExpTableLookup(table, std::sin(p) * mAmount);
            const float dl = (e * mDelay + offsetA) * fs;
            const float dr = (e * mDelay + offsetB) * fs;
            longest = std::max(longest, std::max(dl, dr));
            shortest = std::min(shortest, std::min(dl, dr));
            // The voices are summed without dividing by their number, so the wet level depends on
            // the type.
            wetL += mLine[0].Read(dl, 1.0f);
            wetR += mLine[1].Read(dr, 1.0f);
        }
        outL[n] = (1.0f - mDryWet) * xl + mDryWet * wetL;
        outR[n] = (1.0f - mDryWet) * xr + mDryWet * wetR;
    }
    if (!audio)
        return;
    mLongestRead = longest;
    mShortestRead = shortest;
}

} // namespace Norvane::dsp
