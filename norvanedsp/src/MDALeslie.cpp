/*
 * Recompute turns the parameters into targets, glide factors, gains and sample counts, and Run
 * calls it only when parameters, the sample rate or a reset require it. Run then works sample by
 * sample: split the mono signal, store the high band, move both rotors, and read the horn's delay
 * once per channel at that channel's angle. Filter, rates, phases and write index live in locals
 * during the block and are stored back at the end, so blocks join without a step.
 */
#include "MDALeslie.h"

#include "DspMath.h"

#include <algorithm>
#include <cmath>

namespace Norvane::dsp {

void MDALeslie::Open()
{
    mReady = true;
    ClearParameters();
    ResetState();
}

void MDALeslie::ResetState()
{
    mComputed = false;
    mLowRate = mHighRate = 0.0f;
    mLowPhase = mHighPhase = 0.0f;
    mLowPass = 0.0f;
    mBuffer.fill(0.0f);
    mWrite = 0;
}

void MDALeslie::Recompute(float fs)
{
    // Read before mComputed is set below; only the first pass after a reset may jump the rates,
    // later ones leave them to glide.
    const bool firstTime = !mComputed;
    mComputedRate = fs;
    const auto p = [&](int k) { return Clamp01(mParams[k]); };
    // 0.5 gives about 447 Hz; the cap keeps the cutoff below half the sample rate when that rate
    // is low.
    const float crossover = std::min(100.0f * std::pow(20.0f, p(kCrossover)), 0.45f * fs);
    mCrossoverCoefficient = 1.0f - std::exp(-kTwoPi * crossover / fs);
    const float discrete = p(kDiscreteSpeed);
    const float stage = discrete < 1.0f / 3.0f ? 0.0f : (discrete < 2.0f / 3.0f ? 0.5f : 1.0f);
    const float speed = std::max(p(kContinuousSpeed), stage);
    mHighTop = 0.5f + 8.5f * p(kHighSpeed);
    mLowTarget = speed * (0.5f + 7.5f * p(kLowSpeed));
    mHighTarget = speed * mHighTop;
    // One-pole glide with a time constant of 0.05 * 100^p seconds: momentum 0.5 gives 0.5 s, or
    // 24000 samples at 48 kHz.
    mLowFollow = 1.0f - std::exp(-1.0f / (0.05f * std::pow(100.0f, p(kLowMomentum)) * fs));
    mHighFollow = 1.0f - std::exp(-1.0f / (0.05f * std::pow(100.0f, p(kHighMomentum)) * fs));
    mLowOffset = kPi * p(kLowWidth);
    mHighOffset = kPi * p(kHighWidth);
    const float out = 2.0f * p(kOutputGain);
    mLowGain = out * 2.0f * p(kLowLevel);
    mHighGain = out * 2.0f * p(kHighLevel);
    mBaseDelay = 0.0002f * fs;
    // At 48 kHz the base delay is 9.6 samples and the full sweep 72. The cap leaves four samples
    // of the buffer free, so the oldest read never runs into the write index.
    mSweep = std::min(0.0015f * p(kHighDepth) * fs, static_cast<float>(kBufferSize) - mBaseDelay - 4.0f);
    mNormaliseDepth = p(kHighDepthNorm) >= 0.5f;
    mLowThrob = p(kLowThrob);
    mHighThrob = p(kHighThrob);
    if (firstTime) {
        // Opened at speed: no spin-up from rest.
        mLowRate = mLowTarget;
        mHighRate = mHighTarget;
    }
    mComputed = true;
}

int32_t MDALeslie::Run(const float* const* inputs, float* const* outputs, const RunInfo& info)
{
    const float fs = info.sampleRate;
    if (TakeOverParameters() || !mComputed || fs != mComputedRate)
        Recompute(fs);
    const float twoPiOverFs = kTwoPi / fs;
    constexpr uint32_t mask = kBufferSize - 1;
    float lp = mLowPass;
    float lowRate = mLowRate, highRate = mHighRate;
    float lowPhase = mLowPhase, highPhase = mHighPhase;
    uint32_t w = mWrite;
    // Delay at the horn's angle, in samples.
    auto tap = [&](float angle, float sweep) {
        const float d = mBaseDelay + sweep * 0.5f * (1.0f + std::sin(angle));
        float r = static_cast<float>(w) - d;
        if (r < 0.0f)
            r += static_cast<float>(kBufferSize);
        // A tiny negative r can round up to kBufferSize when wrapped; the mask then takes it to
        // index 0.
        const uint32_t i = static_cast<uint32_t>(r) & mask;
        const float f = r - std::floor(r);
        return mBuffer[i] + (mBuffer[(i + 1) & mask] - mBuffer[i]) * f;
    };
    // Full level at angle 0 and 1 - depth at half a turn: depth 0.6 dips to 0.4.
    auto throb = [](float angle, float depth) { return 1.0f - depth * 0.5f * (1.0f - std::cos(angle)); };
    for (int32_t n = 0; n < info.frames; ++n) {
        const float x = 0.5f * (inputs[0][n] + inputs[1][n]);
        lp = FlushTiny(lp + mCrossoverCoefficient * (x - lp));
        const float low = lp;
        // The high band is what the low-pass leaves, so the two bands add up to x again.
        const float high = x - lp;
        mBuffer[w] = high;

        lowRate += (mLowTarget - lowRate) * mLowFollow;
        highRate += (mHighTarget - highRate) * mHighFollow;
        lowPhase += lowRate * twoPiOverFs;
        highPhase += highRate * twoPiOverFs;
        // One subtraction is enough, as a rotor turns at most 9 Hz and so moves far less than a
        // full turn per sample.
        if (lowPhase >= kTwoPi)
            lowPhase -= kTwoPi;
        if (highPhase >= kTwoPi)
            highPhase -= kTwoPi;

        float sweep = mSweep;
        // Pitch swing grows with sweep times speed, so a slower horn gets a longer sweep: 72
        // samples at half speed become 144, up to 8 times. The speed test keeps a horn near rest
        // out of the division.
        if (mNormaliseDepth && highRate > 0.05f * mHighTop)
            sweep = std::min(sweep * mHighTop / highRate, mSweep * 8.0f);
        sweep = std::min(sweep, static_cast<float>(kBufferSize) - mBaseDelay - 4.0f);
        const float hornL = tap(highPhase, sweep) * throb(highPhase, mHighThrob);
        const float hornR = tap(highPhase + mHighOffset, sweep) * throb(highPhase + mHighOffset, mHighThrob);
        const float lowL = low * throb(lowPhase, mLowThrob);
        const float lowR = low * throb(lowPhase + mLowOffset, mLowThrob);
        outputs[0][n] = mLowGain * lowL + mHighGain * hornL;
        outputs[1][n] = mLowGain * lowR + mHighGain * hornR;
        w = (w + 1) & mask;
    }
    mLowPass = lp;
    mLowRate = lowRate;
    mHighRate = highRate;
    mLowPhase = lowPhase;
    mHighPhase = highPhase;
    mWrite = w;
    return 0;
}

} // namespace Norvane::dsp
