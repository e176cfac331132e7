#include "voice/VoiceFilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Norvane::Orrery {

namespace {

constexpr double kHalfBand11[CVoiceFilter::kTaps] = {0.111, 0.0, -0.1032, 0.0, 0.3172, 0.5,
                                                     0.3172, 0.0, -0.1032, 0.0, 0.111};

inline double Flush(double x, double floor)
{
    return std::fabs(x) < floor ? 0.0 : x;
}

// e^z - 1 to the fifth order.
inline double E(double z)
{
    return z + z * z * 0.5 + z * z * z * double(1.0f / 6.0f) + z * z * z * z * double(1.0f / 24.0f) +
           z * z * z * z * z * double(1.0f / 120.0f);
}

// tanh(v / 40000) through the series above. For small arguments, where
// 1 - 2 / (E + 2) cancels to a few significant digits, its own power series
// z/2 - z^3/24 + z^5/240 gives the same value (within 2e-16) more exactly
// and without the division that holds up the ladder's chain of stages.
inline double T(double v)
{
    const double z = v * 0.00005;
    if (std::fabs(z) < 1e-3) {
        const double z2 = z * z;
        return z * (0.5 + z2 * (-1.0 / 24.0 + z2 * (1.0 / 240.0)));
    }
    return 1.0 - 2.0 / (E(z) + 2.0);
}

inline double Saturate(double m, int32_t variant)
{
    const double threshold = variant == 5 ? 0.6 : 1e-5;
    const double slope = variant == 5 ? 1.6666666 : 0.66667333;
    const double scale = variant == 5 ? 0.4 : 0.99999;
    const double a = std::fabs(m);
    if (a <= threshold)
        return m;
    const double z = (a - threshold) * slope;
    const double y = z < 1.0 ? z * (1.5 - 0.5 * z * z) : 1.0;
    return std::copysign(scale * y + threshold, m);
}

} // namespace

void CVoiceFilter::InitFilter(float sampleRate, BufferPool* pool)
{
    *this = CVoiceFilter{};
    mPool = pool;
    mRate = sampleRate > 0.0f ? sampleRate : 44100.0f;
    mFsms = mRate / 1000.0f;
    mHalfPeriod = 0.5 / mRate;
    RecomputeCoefficients();
}

void CVoiceFilter::SetFilterRate(float sampleRate)
{
    if (!(sampleRate > 0.0f))
        return;
    mRate = sampleRate;
    mFsms = mRate / 1000.0f;
    mHalfPeriod = 0.5 / static_cast<double>(mRate);
    RecomputeCoefficients();
}

void CVoiceFilter::RecomputeCoefficients()
{
    mControlCoef = 0.04443697f;
    mCutoffCoef = 1.0f - std::exp(-32.0f / (mFsms * 100.0f));
    mGainCoef = 1.0f - std::exp(-1.0f / (mFsms * 40.0f));
}

void CVoiceFilter::Restart()
{
    if (mState != kRestart)
        return;
    mSmoothedCutoff = mBaseCutoff * mMultiplier;
    for (int i = 0; i < mAudio.count; ++i)
        mAudio.state[i] = mAudio.amount[i];
    mState = kRunning;
}

PortSignal* CVoiceFilter::AcquireFilterOutput()
{
    if (!mPool)
        return nullptr;
    PortSignal* s = AcquireOutput(*mPool, mOut, true);
    if (s)
        s->sourceKind = kSourceAudio;
    return s;
}

void CVoiceFilter::ReleaseFilterOutput()
{
    if (mPool)
        ReleaseOutput(*mPool, mOut);
}

void CVoiceFilter::RemoveFilterInput(int32_t list, int32_t id)
{
    if (list == 0)
        mCutoffList.Remove(id);
    else if (list == 1)
        mResonanceList.Remove(id);
    else if (list == 2)
        mAudio.Remove(id);
}

namespace {

// The resonance compensation was fitted at 44.1 and 48 kHz, and at 96 kHz
// (where the ladder's passband came out 2 dB under the one at 48 kHz with the
// filter open, and the 44.1 kHz fit, read far beyond the cutoffs it was
// fitted on at 88.2 to 192 kHz, turned the feedback over and silenced the
// filter). Above 48 kHz the ladder takes the feedback it has at 48 kHz for
// the same cutoff, up to where the cutoff stops there: its passband level
// and its resonance stay those of the presets' own rate, while the cutoff
// goes on up to its own ceiling.
constexpr float kFittedRate = 48000.0f;
constexpr double kFittedCeiling = 0.45 * kFittedRate;

} // namespace

void CVoiceFilter::LadderCoefficients(double f)
{
    const double F = mRate > kFittedRate ? std::min(f, kFittedCeiling) : f;
    if (mVariant == 5) {
        mK = 1.2845e-13 * F * F * F - 4.3912e-18 * F * F * F * F - 3.0724e-9 * F * F + 3.931e-5 * F + 0.99808;
    } else {
        mK = 2.0765e-14 * F * F * F - 1.2589e-18 * F * F * F * F - 1.9622e-9 * F * F + 4.1825e-5 * F + 1.0003;
    }
    const double w = f / mRate;
    const double h = 1.873 * w * w * w + 0.4955 * w * w - 0.649 * w + 0.9988;
    const double a = -2.0 * M_PI * h * f * mHalfPeriod;
    mG = -(a + a * a * double(0.5f) + a * a * a * double(1.0f / 6.0f) + a * a * a * a * double(1.0f / 24.0f) +
           a * a * a * a * a * double(1.0f / 120.0f)) *
         40000.0;
}

double CVoiceFilter::LadderSample(double u, double r)
{
    // mT[i] always holds T(mS[i]): each stage's shaped state is computed
    // once, as the next stage's input, and kept for the following pass.
    for (int pass = 0; pass < 2; ++pass) {
        mS[0] += mG * (T(u - r * mFeedback * mK) - mT[0]);
        const double t1 = T(mS[0]);
        mS[1] += mG * (t1 - mT[1]);
        const double t2 = T(mS[1]);
        mS[2] += mG * (t2 - mT[2]);
        const double t3 = T(mS[2]);
        mS[3] += mG * (t3 - mT[3]);
        mT[0] = t1;
        mT[1] = t2;
        mT[2] = t3;
        mT[3] = T(mS[3]);
        const double m = (mS[3] + mPrevS4) * 0.5;
        mPrevS4 = mS[3];
        mFeedback = Saturate(m, mVariant);
        // Written twice, so that the taps read one contiguous run.
        mHistory[mHistoryPos] = mHistory[mHistoryPos + kTaps] = mFeedback;
        mHistoryPos = mHistoryPos + 1 == kTaps ? 0 : mHistoryPos + 1;
    }
    // Oldest first; the half-band filter's zero taps add nothing.
    const double* h = mHistory + mHistoryPos;
    double y = 0.0;
    for (int i = 0; i < kTaps; ++i)
        if (kHalfBand11[i] != 0.0)
            y += kHalfBand11[i] * h[i];
    y = Flush(y, 1e-37);
    return mVariant == 5 ? y * 1.7 : y;
}

double CVoiceFilter::SvfSample(double x)
{
    const double f = mF, d = mD;
    const double bandOld = mBand;
    const double low1 = mLow + f * mBand;
    const double high1 = x - d * mBand - low1;
    const double band1 = mBand + f * high1;
    const double notch2 = x - d * band1;
    mLow = low1 + f * band1;
    mHigh = notch2 - mLow;
    mBand = band1 + f * mHigh;
    double y = 0.0;
    if (mType == kHighpass)
        y = (high1 + mHigh) * 0.5;
    else if (mType == kBandpass)
        y = (band1 + mBand) * 0.5;
    else
        y = ((x - d * bandOld) + notch2) * 0.5;
    return Flush(y, 1e-37);
}

void CVoiceFilter::ProcessFilter(float* input, float* mod)
{
    if (!mOut.active) {
        ClearIfRequested(mOut);
        return;
    }
    // A port the pool could not fill stays silent.
    if (!mOut.signal.buffer || !input || !mod || mState != kRunning)
        return;
    float* out = mOut.signal.buffer->s;
    if (mAudio.count == 0 && !(mResonance > 3.5)) {
        std::memset(out, 0, sizeof(float) * kBlock);
        return;
    }

    mSmoothedCutoff += (mBaseCutoff * mMultiplier - mSmoothedCutoff) * mCutoffCoef;
    for (int step = mJitterPace.Steps(mRate); step > 0; --step) {
        mJitter = mJitterRate * 4.0 * mJitter * (1.0 - mJitter);
        if (mJitter <= 0.0)
            mJitter = 1e-6;
        if (mJitter >= 1.0)
            mJitter = 0.999999;
        mSmoothedJitter += ((1.0 - 2.0 * mJitter) - mSmoothedJitter) * mJitterSmoothing;
    }
    mEffectiveCutoff = (mSmoothedJitter * mJitterDepth + 1.0) * mSmoothedCutoff;

    // Cutoff modulation in semitones: control entries once per block (an
    // offset source adds 0.5), smoothed per sample; audio-rate entries
    // (oscillators, noise) per sample through the 11-tap low-pass, the first
    // one lifted by half its amount.
    float sum = 0.0f;
    bool audio = false;
    float lift = 0.0f;
    float audioSum[kBlock];
    for (int i = 0; i < mCutoffList.count; ++i) {
        const PortSignal* s = mCutoffList.source[i];
        const float amount = mCutoffList.amount[i];
        if (s && s->buffer && s->sourceKind == kSourceAudio) {
            if (!audio) {
                std::fill(audioSum, audioSum + kBlock, 0.0f);
                lift = 0.5f * amount;
                audio = true;
            }
            for (int k = 0; k < kBlock; ++k)
                audioSum[k] += amount * s->buffer->s[k];
            continue;
        }
        sum += amount * (FirstSample(s) + (s && s->ranged ? 0.5f : 0.0f));
    }
    for (int k = 0; k < kBlock; ++k) {
        mSmoothedControl += (sum - mSmoothedControl) * mControlCoef;
        mod[k] = mSmoothedControl;
    }
    if (audio) {
        for (int k = 0; k < kBlock; ++k) {
            mModHistory[mModPos] = mModHistory[mModPos + kTaps] = audioSum[k];
            mModPos = mModPos + 1 == kTaps ? 0 : mModPos + 1;
            const double* h = mModHistory + mModPos;
            double o = 0.0;
            for (int i = 0; i < kTaps; ++i)
                if (kHalfBand11[i] != 0.0)
                    o += kHalfBand11[i] * h[i];
            mod[k] += static_cast<float>(o) + lift;
        }
    }
    if (std::fabs(mSmoothedControl) < 1e-37f)
        mSmoothedControl = 0.0f;
    const float resonanceSum = mResonanceList.Sum();

    std::fill(input, input + kBlock, 0.0f);
    for (int i = 0; i < mAudio.count; ++i) {
        const float* src = Samples(mAudio.source[i]);
        float& gain = mAudio.state[i];
        const float target = mAudio.amount[i];
        const bool moving = std::fabs(gain - target) > 0.001f;
        if (!moving)
            gain = target;
        for (int k = 0; k < kBlock; ++k) {
            if (moving)
                gain -= (gain - target) * mGainCoef;
            input[k] += src ? src[k] * gain : 0.0f;
        }
    }

    if (mType == kLowpass) {
        const double r = std::max(mResonance + 4.0 * resonanceSum, 0.4);
        const double seed = r >= 3.0 ? 5e-5 * r * r * r * r : 0.0;
        // The analogue section's ladder follows an audio-rate cutoff per
        // sample, below a ceiling of its own.
        const bool perSample = audio && mVariant != 5;
        const double high = mVariant != 5 && perSample ? 19000.0 : 0.45 * mRate;
        if (perSample) {
            for (int k = 0; k < kBlock; ++k) {
                mCutoffHz = std::clamp(PitchRatioCutoff(mod[k]) * mEffectiveCutoff, 10.0, high);
                LadderCoefficients(mCutoffHz);
                out[k] = static_cast<float>(LadderSample(2.5 * seed + input[k], r));
            }
        } else {
            mCutoffHz = std::clamp(PitchRatioCutoff(mod[0]) * mEffectiveCutoff, 10.0, high);
            LadderCoefficients(mCutoffHz);
            for (int k = 0; k < kBlock; ++k)
                out[k] = static_cast<float>(LadderSample(2.5 * seed + input[k], r));
        }
    } else {
        const double limit = mType == kNotch ? 4.0 : 3.95;
        mResonance = std::min(mResonance, limit);
        if (mResonance <= 0.0)
            mResonance = 1e-4;
        mCutoffHz = std::clamp(PitchRatioCutoff(mod[0]) * mEffectiveCutoff, 10.0, 0.45 * mRate);
        const double q = mResonance / 4.0;
        const double g = M_PI * std::min(mCutoffHz / (2.0 * mRate), 0.25);
        mF = 2.0 * (g - g * g * g / 6.0 + g * g * g * g * g / 120.0 - g * g * g * g * g * g * g / 5040.0);
        mD = std::min(2.0 * (1.0 - std::pow(q, 0.25)), std::min(2.0, 2.0 / mF - (mType == kHighpass ? 0.65 : 0.5) * mF));
        const double seed = mResonance >= 3.0 ? 5e-5 * std::pow(mResonance, 4.0) : 0.0;
        for (int k = 0; k < kBlock; ++k) {
            out[k] = static_cast<float>(SvfSample(2.5 * seed + input[k]));
        }
        mHigh = Flush(mHigh, 1e-38);
        mBand = Flush(mBand, 1e-38);
        mLow = Flush(mLow, 1e-38);
    }
}

} // namespace Norvane::Orrery
