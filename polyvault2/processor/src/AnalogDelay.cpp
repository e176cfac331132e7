#include "AnalogDelay.h"

#include <DspMath.h>

#include <algorithm>
#include <cmath>

namespace Norvane::Polyvault {
namespace {

// Lower limit of the clock step: at most 512 cells are written per sample, so
// very low rates cost no more per sample than the shortest delay at 1.3 kHz.
constexpr float kMinClockStep = 1.0f / 512.0f;
constexpr float kToneCorner = 942.47784f; // rad/s

// One sample of the LFO: its smoothed rate and depth glide toward their
// targets, s := k x target + e x s, and its phase moves on by the rate.
inline void StepLfo(float k, float e, float rateTarget, float depthTarget, float inverseRate, float& rate, float& depth,
                    float& phase)
{
    rate = k * rateTarget + e * rate;
    depth = k * depthTarget + e * depth;
    phase += rate * inverseRate;
    if (phase >= 1.0f)
        phase -= std::floor(phase);
}

} // namespace

namespace {
// The gain of the feedback loop for small echoes at a feedback amount of 1.
constexpr float kLoopGain = 1.25f;
} // namespace

void AnalogDelay::Prepare()
{
    SetSampleRate(44100.0f);
    mReady = true;
}

void AnalogDelay::SetSampleRate(float fs)
{
    if (!(fs > 0.0f) || !std::isfinite(fs))
        return;
    mFs = fs;
    mInvFs = 1.0f / fs;
    mSmoothK = 99.99999f / fs;
    mSmoothE = std::exp(-99.99999f / fs);
    mSlewStep = (20.0f / (2.0f * fs)) * 32.0f;
    const double r = fs;
    mInputBandPass.SetBilinear(0.0, 0.020055188, 0.0, 1.10376e-6, 0.020055188, 1.0, r);
    mEmphasis.SetBilinear(1.056e-6, 0.00464, 1.0, 1.056e-6, 0.00904, 1.0, r);
    mCompressorEnvelope.SetBilinear(0.0, 1.0, 0.02, 1.0, r);
    mExpanderEnvelope.SetBilinear(0.0, 1.0, 0.02, 1.0, r);
    mPreLowPass.SetBilinear(0.0, 0.0, 1.36, 7.6142594e-9, 8.64e-5, 1.0, r);
    mBbdLowPass.SetBilinear(0.0, 0.07122206, 6.526123e-5, 1.0, r);
    mReconstruction1.SetBilinear(0.0, 0.0, 2.3645737, 7.461335e-9, 5.472898e-5, 1.0, r);
    mReconstruction2.SetBilinear(0.0, 0.0, 1.3839688, 7.3517135e-9, 0.00013992323, 1.0, r);
    mFeedbackBandPass.SetBilinear(0.0, 0.03525, 0.0, 8.836e-7, 0.01128, 1.0, r);
    mFeedbackNumerator = mFeedbackBandPass.b0;
    mModSize = static_cast<int32_t>(std::ceil(0.10355339 * r)) + 1;
    mMod.assign(static_cast<size_t>(mModSize), 0.0f);
    Reset();
    ControlUpdate(true);
    mTakeAtOnce = true;
}

void AnalogDelay::Reset()
{
    mRateSmoothed = 1.0f;
    mDepthSmoothed = 0.0f;
    mDelay.current = mFeedbackAmount.current = mToneAmount.current = mWet.current = 0.0f;
    for (Biquad* b :
         {&mInputBandPass, &mEmphasis, &mPreLowPass, &mReconstruction1, &mReconstruction2, &mFeedbackBandPass})
        b->Clear();
    for (FirstOrder* f : {&mCompressorEnvelope, &mExpanderEnvelope, &mBbdLowPass, &mTone})
        f->Clear();
    mFeedback = 0.0f;
    mBbd.fill(0.0f);
    mClockPhase = 0.0f;
    mBbdWrite = 0;
    mBbdNext = 1;
    mBbdPrevInput = 0.0f;
    mLfoPhase = 0.0f;
    std::fill(mMod.begin(), mMod.end(), 0.0f);
    mModWrite = 0;
    mZeroCells = kCells;
    mZeroModCells = mModSize;
    mCountdown = 0;
    mTakeAtOnce = true;
}

void AnalogDelay::ControlUpdate(bool force)
{
    const auto& v = mParams.mValues;
    const float rate = ClampUnit(v[kRate], 0.0f);
    if (force || rate != mRateSeen) {
        mRateSeen = rate;
        mRateTarget = 1.0f + 19.0f * AudioTaper(rate);
    }
    const float depth = ClampUnit(v[kDepth], 0.0f);
    if (force || depth != mDepthSeen) {
        mDepthSeen = depth;
        mDepthTarget = AudioTaper(depth);
    }
    auto target = [force](Slewed& s, float raw, float mapped) {
        if (force || raw != s.seen) {
            s.seen = raw;
            s.target = mapped;
        }
    };
    if (mTakeAtOnce) {
        mRateSmoothed = mRateTarget;
        mDepthSmoothed = mDepthTarget;
    }
    const float slew = mTakeAtOnce ? 3.0e38f : mSlewStep;
    const float delay = ClampUnit(v[kDelay], 0.0f);
    const float feedback = ClampUnit(v[kFeedback], 0.0f);
    const float tone = ClampUnit(v[kTone], 0.0f);
    const float wet = ClampUnit(v[kWet], 0.0f);
    target(mDelay, delay, delay);
    target(mFeedbackAmount, feedback, feedback);
    target(mToneAmount, tone, ReverseAudioTaper(tone));
    target(mWet, wet, wet);

    mDelay.current = SlewLimit(mDelay.target, mDelay.current, slew);
    if (force || !SameBits(mDelay.current, mClockFor)) {
        mClockFor = mDelay.current;
        mClockStep =
            std::max((1.5035534f * mDelay.current + 0.048223305f) * mFs / static_cast<float>(kCells), kMinClockStep);
        mClockStepInverse = 1.0f / mClockStep;
    }

    mFeedbackAmount.current = SlewLimit(mFeedbackAmount.target, mFeedbackAmount.current, slew);
    // The loop's gain for small echoes is about kLoopGain times the feedback
    // amount; near the top of the knob it would hold an echo for ever (the
    // line's saturation then keeps its level). Held to lose 8 dB per second
    // of delay, every echo dies away, under -60 dB within ten seconds.
    if (force || !SameBits(mFeedbackAmount.current, mFeedbackFor) || !SameBits(mDelay.current, mFeedbackDelayFor)) {
        mFeedbackFor = mFeedbackAmount.current;
        mFeedbackDelayFor = mDelay.current;
        const float seconds = 1.5035534f * mDelay.current + 0.1f;
        mFeedbackBandPass.b0 =
            dsp::DecayingFeedback(kLoopGain * mFeedbackFor, seconds) / kLoopGain * mFeedbackNumerator;
    }
    mFeedbackBandPass.b2 = -mFeedbackBandPass.b0;

    mToneAmount.current = SlewLimit(mToneAmount.target, mToneAmount.current, slew);
    if (force || !SameBits(mToneAmount.current, mToneFor)) {
        mToneFor = mToneAmount.current;
        const double treble = 300.0 / (5000.0 - 4700.0 * static_cast<double>(mToneAmount.current));
        mTone.SetBilinear(treble, kToneCorner, 1.0, kToneCorner, mFs);
    }

    mWet.current = SlewLimit(mWet.target, mWet.current, slew);
}

void AnalogDelay::ControlTick()
{
    if (mCountdown == 0) {
        ControlUpdate(false);
        mTakeAtOnce = false;
        mCountdown = kBlockFrames;
    }
}

void AnalogDelay::StepModulation()
{
    ControlTick();
    --mCountdown;
    StepLfo(mSmoothK, mSmoothE, mRateTarget, mDepthTarget, mInvFs, mRateSmoothed, mDepthSmoothed, mLfoPhase);
}

float AnalogDelay::Clock(float bi)
{
    // The clock writes a cell every clock step samples, interpolating between
    // the previous and the current input.
    const float step = mClockStep;
    if (mClockPhase < 1.0f) {
        do {
            mBbd[static_cast<size_t>(mBbdWrite)] = mBbdPrevInput + (bi - mBbdPrevInput) * mClockPhase;
            mBbdWrite = mBbdNext;
            if (++mBbdNext == kCells)
                mBbdNext = 0;
            mClockPhase += step;
        } while (mClockPhase < 1.0f);
    }
    mClockPhase -= 1.0f;
    const float oldest = mBbd[static_cast<size_t>(mBbdWrite)];
    const float w = mClockPhase >= step
                        ? oldest
                        : mBbd[static_cast<size_t>(mBbdNext)] +
                              (oldest - mBbd[static_cast<size_t>(mBbdNext)]) * (mClockPhase * mClockStepInverse);
    mBbdPrevInput = bi;
    return w;
}

float AnalogDelay::ProcessSample(float x)
{
    const float fb = mFeedback;
    const float y1 = mInputBandPass.Process(x);
    const float c = mEmphasis.Process(2.0f * y1 - 2.0f * fb) + 2.0f * fb;

    // Compressor ahead of the line.
    const float env = mCompressorEnvelope.Process(std::fabs(c));
    const float g = env >= 1e-6f ? 0.95177853f / std::sqrt(env) : 0.0f;
    const float m = SoftSaturate(c * g * 0.13333334f) * 7.5f;
    const float bi = mBbdLowPass.Process(mPreLowPass.Process(m));
    const float w = Clock(bi);
    const float s = SoftSaturate(w * 0.41666666f) * 3.0f;

    // Modulated short delay; the depth is divided by the rate so that the
    // pitch deviation follows the depth alone.
    const float C = 0.5f - mLfoPhase;
    const float ratio = mRateSmoothed > 0.0f ? mDepthSmoothed / mRateSmoothed : 0.0f;
    float D = (0.051776696f + 0.41421357f * ratio * C * (1.0f - 2.0f * std::fabs(C))) * mFs;
    D = std::min(D, static_cast<float>(mModSize - 1));
    if (!(D >= 0.0f))
        D = 0.0f;
    mMod[static_cast<size_t>(mModWrite)] = s;
    const int32_t n = static_cast<int32_t>(D);
    const float f = D - static_cast<float>(n);
    int32_t a = mModWrite - n;
    if (a < 0)
        a += mModSize;
    int32_t b = a - 1;
    if (b < 0)
        b += mModSize;
    const float v = mMod[static_cast<size_t>(a)] + (mMod[static_cast<size_t>(b)] - mMod[static_cast<size_t>(a)]) * f;
    if (++mModWrite >= mModSize)
        mModWrite = 0;

    const float O = mReconstruction2.Process(mReconstruction1.Process(v));
    mLinePeak = std::max(mLinePeak, std::fabs(O));
    // Expander after the line.
    const float env2 = mExpanderEnvelope.Process(std::fabs(O));
    const float R = SoftSaturate(env2 * 1.9642857f * O * 0.13333334f) * 7.5f;
    const float V = mTone.Process(R);
    mFeedback = mFeedbackBandPass.Process(V);
    return x - (x + V) * mWet.current;
}

int64_t AnalogDelay::QuietFramesBeforeSleep(float sampleRate) const
{
    // The line holds kCells cells, one written every clock step of samples.
    return static_cast<int64_t>(std::ceil(static_cast<float>(kCells) * mClockStep)) + mModSize +
           static_cast<int64_t>(0.1f * std::max(sampleRate, mFs));
}

void AnalogDelay::Skip(int32_t frames)
{
    BlockRecord block;
    block.sampleRate = mFs;
    for (int32_t done = 0; done < frames; done += block.frames) {
        block.frames = std::min(kBlockFrames, frames - done);
        Advance(block);
    }
}

void AnalogDelay::Process(const float* input, float* output, const BlockRecord& block)
{
    mParams.Pull();
    const int32_t frames = block.frames;
    if (mMod.empty()) {
        // Never told a rate: nothing to run on.
        if (output != input)
            std::copy(input, input + frames, output);
        return;
    }
    mLinePeak = 0.0f;
    mZeroCells = 0;
    mZeroModCells = 0;
    for (int32_t i = 0; i < frames; ++i) {
        StepModulation();
        output[i] = ProcessSample(input[i]);
    }
}

void AnalogDelay::Advance(const BlockRecord& block)
{
    mParams.Pull();
    if (mMod.empty())
        return;
    if (mZeroCells >= kCells && mZeroModCells >= mModSize) {
        // Every cell of the line and of the modulated stage holds a zero:
        // more zeros change nothing, and where the writes stand no longer
        // matters either (each stage reads relative to its write position).
        // Only the clock's phase, which times the cells an echo will take,
        // and the modulation keep time, stepped as Process steps them: the
        // same operations in the same order, held in locals between two
        // control updates.
        for (int32_t i = 0; i < block.frames;) {
            ControlTick();
            const int32_t span = std::min(block.frames - i, mCountdown);
            const float k = mSmoothK, e = mSmoothE, rateTarget = mRateTarget, depthTarget = mDepthTarget;
            const float inverse = mInvFs, step = mClockStep;
            float rate = mRateSmoothed, depth = mDepthSmoothed, lfo = mLfoPhase, clock = mClockPhase;
            for (int32_t j = 0; j < span; ++j) {
                StepLfo(k, e, rateTarget, depthTarget, inverse, rate, depth, lfo);
                if (clock < 1.0f) {
                    do {
                        clock += step;
                    } while (clock < 1.0f);
                }
                clock -= 1.0f;
            }
            mRateSmoothed = rate;
            mDepthSmoothed = depth;
            mLfoPhase = lfo;
            mClockPhase = clock;
            mCountdown -= span;
            i += span;
        }
        mBbdPrevInput = 0.0f;
        return;
    }
    // The line's clock and the modulated stage's write position move on
    // over cells of silence, so an echo that comes later leaves the line
    // when it would have.
    for (int32_t i = 0; i < block.frames; ++i) {
        StepModulation();
        // The clock's phase steps as Process steps it (the cells' timing
        // follows its rounding); the cells it passes get silence, as a
        // processed sample of silence would write.
        if (mClockPhase < 1.0f) {
            int32_t cells = 0;
            do {
                ++cells;
                mClockPhase += mClockStep;
            } while (mClockPhase < 1.0f);
            cells = std::min(cells, kCells);
            const int32_t first = std::min(cells, kCells - mBbdWrite);
            std::fill_n(mBbd.begin() + mBbdWrite, first, 0.0f);
            std::fill_n(mBbd.begin(), cells - first, 0.0f);
            mBbdWrite = (mBbdWrite + cells) % kCells;
            mBbdNext = mBbdWrite + 1 == kCells ? 0 : mBbdWrite + 1;
            mZeroCells = std::min(kCells, mZeroCells + cells);
        }
        mClockPhase -= 1.0f;
        mBbdPrevInput = 0.0f;
        mMod[static_cast<size_t>(mModWrite)] = 0.0f;
        if (++mModWrite >= mModSize)
            mModWrite = 0;
        if (mZeroModCells < mModSize)
            ++mZeroModCells;
    }
}

} // namespace Norvane::Polyvault
