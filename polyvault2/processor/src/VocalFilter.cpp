/*
 * Runs a stereo signal through five parallel band-pass filters whose centre frequencies are
 * blended from five vowels, each weighted by its distance from a point on the pad. Process settles
 * the sample rate, pulls the parameters and then lets the cadence call Update at each 32-frame
 * boundary, ahead of the samples that follow it. Update turns the point, derives weights, formants
 * and target coefficients, and moves the running coefficients toward them. The rate has to come
 * first, because the orbit step, the smoothing factor and the coefficients depend on it.
 */
#include "VocalFilter.h"

#include <algorithm>
#include <cmath>

namespace Norvane::Polyvault {
namespace {

constexpr float kTwoPi = 6.28318530717959f;
constexpr float kFallbackRate = 44100.0f;
// Rotation of the point per 32 frames for a rate of 1 Hz, times fs.
constexpr float kOrbitPerBlock = 201.06194f;

struct VowelDefault {
    float x, y;
    float formant[VocalFilter::kBands];
};

constexpr VowelDefault kVowelDefaults[VocalFilter::kVowels] = {
    {0.5f, 0.1f, {800.0f, 1150.0f, 2900.0f, 3900.0f, 4950.0f}},
    {0.7f, 0.3f, {376.0f, 1200.0f, 2100.0f, 2900.0f, 4000.0f}},
    {0.6f, 0.7f, {270.0f, 2140.0f, 2950.0f, 3900.0f, 4950.0f}},
    {0.4f, 0.7f, {450.0f, 800.0f, 2830.0f, 3800.0f, 4950.0f}},
    {0.3f, 0.3f, {200.0f, 1500.0f, 2100.0f, 3500.0f, 4950.0f}},
};

// Each gain is 0.6 times the one before, so higher formants are mixed in more quietly.
constexpr float kBandGains[VocalFilter::kBands] = {5.0f, 3.0f, 1.8f, 1.08f, 0.648f};

inline float Unit(float v)
{
    return ClampUnit(v, 0.0f);
}

// History values this small are dropped to 0.
inline float FlushHistory(float v)
{
    return std::fabs((v + 1e-28f) - 1e-28f) <= 1e-27f ? 0.0f : v;
}

} // namespace

VocalFilter::VocalFilter()
{
    for (int k = 0; k < kVowels; ++k) {
        mVowels[k].x = kVowelDefaults[k].x;
        mVowels[k].y = kVowelDefaults[k].y;
        std::copy(std::begin(kVowelDefaults[k].formant), std::end(kVowelDefaults[k].formant), mVowels[k].formant);
    }
}

void VocalFilter::DefaultVowelPosition(int k, float* x, float* y)
{
    *x = kVowelDefaults[k].x;
    *y = kVowelDefaults[k].y;
}

void VocalFilter::Prepare()
{
    mParams.Clear();
    // Makes the next Process derive the orbit step and the point again, even if Pull finds no
    // change.
    mComputed = false;
    // Only the formants last beyond the next Update, which overwrites x and y from the parameters;
    // a vowel position left unbound then reads the cleared 0.
    for (int k = 0; k < kVowels; ++k) {
        mVowels[k].x = kVowelDefaults[k].x;
        mVowels[k].y = kVowelDefaults[k].y;
        std::copy(std::begin(kVowelDefaults[k].formant), std::end(kVowelDefaults[k].formant), mVowels[k].formant);
    }
    mX = mY = 0.5f;
    std::fill(std::begin(mWeight), std::end(mWeight), 0.0f);
    std::fill(std::begin(mSmoothedWeight), std::end(mSmoothedWeight), 0.0f);
    // Until a rate has been seen the first call sets the factor.
    mSmoothing = mFs > 0.0f ? std::min(39690.0f / mFs, 1.0f) : 0.0f;
    mDistance = 0.0f;
    mReady = true;
}

// Only the sample history goes; the coefficients and the smoothed dry/wet carry on from where they
// are.
void VocalFilter::ClearBands()
{
    for (Band& band : mBands) {
        std::fill(std::begin(band.x1), std::end(band.x1), 0.0f);
        std::fill(std::begin(band.x2), std::end(band.x2), 0.0f);
        std::fill(std::begin(band.y1), std::end(band.y1), 0.0f);
        std::fill(std::begin(band.y2), std::end(band.y2), 0.0f);
    }
}

void VocalFilter::SetRate(float fs)
{
    mFs = fs;
    mInvFs = 1.0f / fs;
    // The orbit step contains mInvFs, so it has to be derived again for the new rate.
    mComputed = false;
    // 0.9 at 44100 Hz; at most 1, where the smoothing would overshoot.
    mSmoothing = std::min(39690.0f / fs, 1.0f);
}

void VocalFilter::SetPoint(float x, float y)
{
    mX = Unit(x);
    mY = Unit(y);
    const float dy = mY - 0.5f;
    const float dx = mX - 0.5f;
    // This is the radius the orbit keeps. For the point (0.9, 0.8) the offsets are 0.4 and 0.3,
    // which gives 0.5.
    mDistance = std::sqrt(Guard(Guard(dy * dy) + Guard(dx * dx)));
}

// An orbiting point can leave the pad, since a corner lies about 0.707 from the centre and may
// turn to x = 1.207. The clamp reports that as 1, as Update does for the weights.
bool VocalFilter::GetPoint(float* x, float* y) const
{
    *x = Unit(mX);
    *y = Unit(mY);
    return true;
}

void VocalFilter::Update()
{
    const auto& v = mParams.mValues;
    for (int k = 0; k < kVowels; ++k) {
        mVowels[k].x = Unit(v[kVowel1X + k]);
        mVowels[k].y = Unit(v[kVowel1Y + k]);
    }
    // Resonance narrows the bands: 0 gives 5.05 and 1 gives 0.05, so the width never reaches zero.
    const float bandwidth = (1.0f - Unit(v[kResonance])) * 5.0f + 0.05f;
    mTargetDryWet = Unit(v[kDryWet]);

    if (v[kLfoOn] > 0.0f) {
        float dx = mX - 0.5f;
        float dy = mY - 0.5f;
        dx = mLfoCos * dx - mLfoSin * dy;
        dy = mLfoSin * dx + mLfoCos * dy;
        // Rescaling to the stored radius keeps the orbit from spiralling in or out over many
        // blocks. A point at the exact centre has length 0, takes factor 1 and stays there.
        const float length = std::sqrt(dx * dx + dy * dy);
        const float factor = length != 0.0f ? mDistance / length : 1.0f;
        mX = factor * dx + 0.5f;
        mY = factor * dy + 0.5f;
    }

    const float X = Unit(mX);
    const float Y = Unit(mY);
    float sum = 0.0f;
    for (int k = 0; k < kVowels; ++k) {
        const float ey = Y - mVowels[k].y;
        const float ex = X - mVowels[k].x;
        float q = 1.0f - (ey * ey + ex * ex);
        // Five squarings raise the value to the 32nd power, so the nearest vowel dominates: a
        // squared distance of 0.1 leaves about 0.034, against 1 at the vowel itself.
        for (int s = 0; s < 5; ++s)
            q = Guard(q * q);
        // The floor keeps the sum above zero for the division below.
        mWeight[k] = std::max(q, 1e-7f);
        sum += mWeight[k];
    }
    for (int k = 0; k < kVowels; ++k) {
        mWeight[k] /= sum;
        // At a factor of 0.9, a weight going from 0 to 1 reads 0.9 after one block and 0.99 after
        // two.
        mSmoothedWeight[k] = Guard(mSmoothedWeight[k] + (mWeight[k] - mSmoothedWeight[k]) * mSmoothing);
    }

    // Centre frequencies stay below the Nyquist frequency, where the band
    // formula would divide by a vanishing sine.
    const float maxFrequency = 0.45f * mFs;
    for (int m = 0; m < kBands; ++m) {
        float f = 0.0f;
        for (int k = 0; k < kVowels; ++k)
            f += mSmoothedWeight[k] * mVowels[k].formant[m];
        Band& band = mBands[m];
        band.frequency = f;
        band.bandwidth = bandwidth;
        const float w0 = kTwoPi * std::min(f, maxFrequency) * mInvFs;
        const float s = std::sin(w0);
        const float c = std::cos(w0);
        // At frequency 0 the sine is 0, and the test avoids dividing by it.
        const float alpha = s != 0.0f ? s * std::sinh(0.03465736f * bandwidth * w0 / s) : 0.0f;
        const float n = 1.0f / std::max(1.0f + alpha, 1e-7f);
        // Dividing by 1 + alpha makes the leading feedback coefficient 1, so it needs no storage.
        band.target[0] = alpha * n;
        band.target[1] = 0.0f;
        band.target[2] = -alpha * n;
        band.target[3] = -2.0f * c * n;
        band.target[4] = (1.0f - alpha) * n;
    }

    for (Band& band : mBands) {
        for (int ch = 0; ch < 2; ++ch) {
            band.x1[ch] = FlushHistory(band.x1[ch]);
            band.x2[ch] = FlushHistory(band.x2[ch]);
            band.y1[ch] = FlushHistory(band.y1[ch]);
            band.y2[ch] = FlushHistory(band.y2[ch]);
        }
    }
    // Covers one hundredth of the remaining way per block: from 0.5 toward 1 the first step gives
    // 0.505.
    mSmoothedDryWet += (mTargetDryWet - mSmoothedDryWet) * 0.01f;
    for (int m = 0; m < kBands; ++m)
        mBandGain[m] = kBandGains[m] * mSmoothedDryWet;
    // Halving the gap at each block softens jumps in the filter: a coefficient going from 0 to 1
    // passes 0.5, 0.75 and 0.875.
    for (Band& band : mBands)
        for (int i = 0; i < 5; ++i)
            band.coefficient[i] += (band.target[i] - band.coefficient[i]) * 0.5f;
}

void VocalFilter::Process(const float* const* inputs, float* const* outputs, const BlockRecord& block)
{
    float fs = block.sampleRate;
    if (!(fs > 0.0f) || !std::isfinite(fs))
        fs = mFs > 0.0f ? mFs : kFallbackRate;
    if (fs != mFs)
        SetRate(fs);

    // Saved before Pull overwrites them, to tell which of the values moved.
    const float previousRate = mParams.mValues[kLfoRate];
    const float previousX = mParams.mValues[kCurrentX];
    const float previousY = mParams.mValues[kCurrentY];
    if (mParams.Pull() || !mComputed) {
        const auto& v = mParams.mValues;
        // A first computation (after preparation or a new rate) takes every
        // value, even one equal to its cleared value.
        if (!mComputed || !SameBits(previousRate, v[kLfoRate])) {
            const float angle = Unit(v[kLfoRate]) * kOrbitPerBlock * mInvFs;
            mLfoCos = std::cos(angle);
            mLfoSin = std::sin(angle);
        }
        // Only a changed position sets the point. Setting it at every change of some other
        // parameter would throw an orbiting point back to its start.
        if (!mComputed || !SameBits(previousX, v[kCurrentX]) || !SameBits(previousY, v[kCurrentY]))
            SetPoint(v[kCurrentX], v[kCurrentY]);
        mComputed = true;
    }

    const float* inL = inputs[0];
    const float* inR = inputs[1];
    float* outL = outputs[0];
    float* outR = outputs[1];
    // New values wait for the next boundary, so a call that begins inside a block finishes it with
    // the old coefficients.
    mCadence.Run(
        block.frames, [&] { Update(); },
        [&](int32_t start, int32_t end) {
            const float dry = 1.0f - mSmoothedDryWet;
            for (int32_t n = start; n < end; ++n) {
                // Both inputs are read before either output is written for this frame.
                const float x[2] = {inL[n], inR[n]};
                float y[2] = {dry * x[0], dry * x[1]};
                for (int m = 0; m < kBands; ++m) {
                    Band& b = mBands[m];
                    const float* k = b.coefficient;
                    for (int ch = 0; ch < 2; ++ch) {
                        const float out =
                            Guard(k[1] * b.x1[ch] + k[0] * x[ch] + k[2] * b.x2[ch] - k[3] * b.y1[ch] - k[4] * b.y2[ch]);
                        b.x2[ch] = b.x1[ch];
                        b.x1[ch] = x[ch];
                        b.y2[ch] = b.y1[ch];
                        b.y1[ch] = out;
                        y[ch] += mBandGain[m] * out;
                    }
                }
                outL[n] = y[0];
                outR[n] = y[1];
            }
        });
}

} // namespace Norvane::Polyvault
