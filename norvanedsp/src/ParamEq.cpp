/*
 * Filters two channels through the shelves and peaks, recomputing the coefficients as the controls
 * glide. Open clears the parameter bindings, so binding has to come after it; Init then sets the
 * rate-dependent factors that the control updates need. Run copies the bound positions, cuts the
 * block at control updates and filters each piece with fixed coefficients. Filter memories and the
 * frame countdown carry over between pieces and blocks.
 */
#include "ParamEq.h"

#include "DspMath.h"

#include <algorithm>
#include <cmath>

namespace Norvane::dsp {

template <int N> ParamEq<N>::ParamEq()
{
    mLastSeen.fill(-1.0f);
}

template <int N> void ParamEq<N>::Open()
{
    this->mReady = true;
    this->ClearParameters();
    mSmoothed[kLsCutoff] = 0.0f;
    mSmoothed[kHsCutoff] = 0.0f;
}

template <int N> void ParamEq<N>::ClearStates()
{
    std::fill(&mLowState[0][0], &mLowState[0][0] + 4, 0.0f);
    std::fill(&mHighState[0][0], &mHighState[0][0] + 4, 0.0f);
    std::fill(&mPeakState[0][0][0], &mPeakState[0][0][0] + 2 * kPeaks * 2, 0.0f);
}

template <int N> void ParamEq<N>::Init(float sampleRate)
{
    ClearStates();
    mFs = sampleRate;
    // Amounts to 5 per second at any rate: at 48000 Hz a step of about 0.00333, with 1500 updates
    // a second.
    mSlewStep = 5.0f / sampleRate * kControlInterval;
    mPiOverFs = kPi / sampleRate;
    mCountdown = 0;
    // Comes last because the coefficients depend on mFs and mPiOverFs. Forcing recomputes them
    // even if no control has moved.
    ControlUpdate(true);
}

template <int N> void ParamEq<N>::ResetState()
{
    ClearStates();
    mCountdown = 0;
    // Smoothed positions are not set to their targets here; they take one slew step, so a glide
    // under way goes on after the reset.
    ControlUpdate(true);
}

template <int N> void ParamEq<N>::ControlUpdate(bool force)
{
    bool moved = force;
    for (int k = 0; k < kCount; ++k) {
        if (force || mParams[k] != mLastSeen[k]) {
            mLastSeen[k] = mParams[k];
            const float p = mParams[k];
            if (k == kLsCutoff || k == kHsCutoff || (k >= Cutoff(0) && k < Cutoff(kPeaks)))
                mTarget[k] = CutoffPosition(p);
            else if (k >= Bandwidth(0) && k < Bandwidth(kPeaks))
                mTarget[k] = BandwidthPosition(p);
            else
                mTarget[k] = p;
        }
        // Once every position equals its target, moved stays false and the tan, pow and cos calls
        // are skipped.
        if (mSmoothed[k] != mTarget[k]) {
            mSmoothed[k] = SlewToward(mSmoothed[k], mTarget[k], mSlewStep);
            moved = true;
        }
    }
    if (moved)
        ComputeCoefficients();
}

template <int N> void ParamEq<N>::ComputeCoefficients()
{
    // Cutoffs stay below the Nyquist frequency so the tangents stay finite and
    // positive at low sample rates.
    const float maxCutoff = 0.45f * mFs;
    auto gainDb = [&](int k) { return mGainMinDb + mGainRangeDb * Clamp01(mSmoothed[k]); };
    {
        // The shelf is two equal sections in a row, each with gain G squared at zero frequency,
        // hence 80 rather than 20. For +18 dB, G is 1.679 and its fourth power 7.943, which is 18
        // dB.
        const float G = std::pow(10.0f, gainDb(kLsGain) / 80.0f);
        const float fc = std::min(mLsMin + mLsRange * Clamp01(mSmoothed[kLsCutoff]), maxCutoff);
        const float t = std::tan(fc * mPiOverFs);
        const float n = 1.0f / (1.0f + t / G);
        mLowShelf.b0 = (1.0f + G * t) * n;
        mLowShelf.b1 = (G * t - 1.0f) * n;
        mLowShelf.a1 = (t / G - 1.0f) * n;
    }
    {
        const float G = std::pow(10.0f, gainDb(kHsGain) / 80.0f);
        const float fc = std::min(mHsMin + mHsRange * Clamp01(mSmoothed[kHsCutoff]), maxCutoff);
        const float t = std::tan(fc * mPiOverFs);
        const float n = 1.0f / (1.0f + G * t);
        mHighShelf.b0 = (G * G + G * t) * n;
        mHighShelf.b1 = (G * t - G * G) * n;
        mHighShelf.a1 = (G * t - 1.0f) * n;
    }
    for (int i = 0; i < kPeaks; ++i) {
        const int cutoff = Cutoff(i);
        const int gain = Gain(i);
        const int bandwidth = Bandwidth(i);
        const float V = std::pow(10.0f, gainDb(gain) / 20.0f);
        // For a boost v is 1 and for a cut it is V, which makes a cut the inverse of the boost of
        // equal size. At 0 dB, b0 is 1 and b2 equals a2, so the peak leaves the signal unchanged.
        const float v = std::min(V, 1.0f);
        const float fc = std::min(mPeakMin + mPeakRange * Clamp01(mSmoothed[cutoff]), maxCutoff);
        const float w = fc * mPiOverFs;
        const float q = mBandwidthTop - mBandwidthRange * Clamp01(mSmoothed[bandwidth]);
        // The cap keeps the argument below pi/2. At a rate of 8000 Hz, fc may reach 3600 Hz and w
        // 1.414; with q at 0.5 the quotient would be 2.83 and its tangent negative.
        const float t = std::tan(std::min(w / q, 1.5f));
        const float n = 1.0f / (t + v);
        Peak& p = mPeak[i];
        p.b0 = v * n + t * n * V;
        p.b1 = -2.0f * v * n * std::cos(2.0f * w);
        p.b2 = v * n - t * n * V;
        p.a2 = v * n - t * n;
    }
}

template <int N> int32_t ParamEq<N>::Run(const float* const* inputs, float* const* outputs, const RunInfo& info)
{
    this->TakeOverParameters();
    const int32_t frames = info.frames;
    // The control cadence runs on across blocks, so glides and the cost of
    // control updates do not depend on the block size.
    for (int32_t start = 0, end = 0; start < frames; start = end) {
        if (mCountdown == 0) {
            ControlUpdate(false);
            mCountdown = kControlInterval;
        }
        // After a reset, a block of 40 frames is cut into 32 and 8 and leaves mCountdown at 24, so
        // the next block's first piece is at most 24 frames long.
        end = std::min(start + mCountdown, frames);
        mCountdown -= end - start;
        const FirstOrder ls = mLowShelf, hs = mHighShelf;
        Peak p[kPeaks];
        for (int i = 0; i < kPeaks; ++i)
            p[i] = mPeak[i];
        for (int c = 0; c < 2; ++c) {
            const float* in = inputs[c];
            float* out = outputs[c];
            float l0 = mLowState[c][0], l1 = mLowState[c][1];
            float h0 = mHighState[c][0], h1 = mHighState[c][1];
            float s[kPeaks][2];
            for (int i = 0; i < kPeaks; ++i)
                s[i][0] = mPeakState[c][i][0], s[i][1] = mPeakState[c][i][1];
            for (int32_t n = start; n < end; ++n) {
                float x = in[n];
                float y = ls.b0 * x + l0;
                l0 = ls.b1 * x - ls.a1 * y;
                x = y;
                y = ls.b0 * x + l1;
                l1 = ls.b1 * x - ls.a1 * y;
                for (int i = 0; i < kPeaks; ++i) {
                    x = y;
                    y = p[i].b0 * x + s[i][0];
                    // The feedback coefficient for this term equals b1, so one product with x - y
                    // covers both.
                    s[i][0] = p[i].b1 * (x - y) + s[i][1];
                    s[i][1] = p[i].b2 * x - p[i].a2 * y;
                }
                x = y;
                y = hs.b0 * x + h0;
                h0 = hs.b1 * x - hs.a1 * y;
                x = y;
                y = hs.b0 * x + h1;
                h1 = hs.b1 * x - hs.a1 * y;
                out[n] = y;
            }
            mLowState[c][0] = FlushTiny(l0);
            mLowState[c][1] = FlushTiny(l1);
            mHighState[c][0] = FlushTiny(h0);
            mHighState[c][1] = FlushTiny(h1);
            for (int i = 0; i < kPeaks; ++i) {
                mPeakState[c][i][0] = FlushTiny(s[i][0]);
                mPeakState[c][i][1] = FlushTiny(s[i][1]);
            }
        }
    }
    return 0;
}

// These match the extern declarations in the header. Another peak count needs its own name list
// there and a line in both places.
template class ParamEq<2>;
template class ParamEq<3>;

} // namespace Norvane::dsp
