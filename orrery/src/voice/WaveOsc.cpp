/*
 * Renders one block of a table or noise wave at a time. Init supplies the pool, an output buffer
 * is acquired, and Restart sets the oscillator running; RenderWaveOsc generates nothing until all
 * three are done. Each block settles pitch, drift, wave and read method once before filling
 * samples, so changes take effect at block boundaries. The bank is shared and constant; phase,
 * glide and noise seed belong to each instance.
 */
#include "voice/WaveOsc.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace Norvane::Orrery {

namespace {

// Wave w sums cosine partials n = 1..16 of amplitude n^-(3 - 2.5 t), t = w / 94,
// odd partials only on odd waves past the first third: from a near-pure
// cosine to bright saw- and square-like cycles, each normalised to peak 1.
struct Bank {
    std::array<float, kWaveCount * kWaveLength> values{};
    Bank()
    {
        for (int w = 0; w < kWaveCount; ++w) {
            const double t = w / 94.0;
            const double power = 3.0 - 2.5 * t;
            const bool oddOnly = w > 31 && (w & 1);
            double cycle[kWaveLength];
            // The peak cannot be 0: at i = 0 every cosine is 1 and the amplitudes are positive, so
            // each table starts at 1.
            double peak = 0.0;
            for (int i = 0; i < kWaveLength; ++i) {
                double s = 0.0;
                for (int n = 1; n <= 16; ++n) {
                    if (oddOnly && !(n & 1))
                        continue;
                    s += std::pow(n, -power) * std::cos(2.0 * M_PI * n * i / kWaveLength);
                }
                cycle[i] = s;
                peak = std::max(peak, std::fabs(s));
            }
            for (int i = 0; i < kWaveLength; ++i)
                values[static_cast<size_t>(w * kWaveLength + i)] = static_cast<float>(cycle[i] / peak);
        }
    }
};

} // namespace

// The first call builds the bank, once even if threads race. The noise number has no row here, so
// a caller must branch on it before indexing.
const float* WaveBank()
{
    static const Bank bank;
    return bank.values.data();
}

// Rounds to the nearest wave: 0.1 gives 9.5 + 0.5 = 10, and positions from about 0.995 up give 95,
// the noise wave.
int32_t CWaveOsc::WaveNumber(float position)
{
    return std::clamp(static_cast<int32_t>(position * 95.0f + 0.5f), 0, kNoiseWave);
}

// The value returned is also the table stride of the spline branch in RenderWaveOsc, whose index
// masks need it to be a power of two.
CWaveOsc::Read CWaveOsc::ReadFor(float hz)
{
    if (hz < 258.0f)
        return kCosSquared;
    if (hz < 344.0f)
        return kSpline1;
    if (hz < 688.0f)
        return kSpline2;
    return kSpline4;
}

void CWaveOsc::InitWaveOsc(int32_t index, BufferPool* pool)
{
    mPool = pool;
    mIndex = index;
    mRunState = kRestart;
    mBase = mTarget = mSmoothed = mPlaying = 100.0f;
    mPosition = mPrevPosition = 0.1f;
    mPhase = 0.0f;
    mCoef = 1.0f - std::exp(-32.0f / std::max(SamplesPerMs(), 1e-3f));
    mChaos = std::clamp(0.1 * index, 1e-6, 0.999999);
    mChaosRate = 1.0;
    mJitter = 0.0;
    mDriftPace.Reset();
    mJitterSmoothing = 2e-6;
    mJitterDepth = 0.1;
    mSeed = 10000000u;
    mPitch.Clear();
    mSecond.Clear();
    mOut = OutputPort{};
    WaveBank(); // built here, never on the audio thread
}

void CWaveOsc::RecomputeRate()
{
    mCoef = 1.0f - std::exp(-32.0f / std::max(SamplesPerMs(), 1e-3f));
}

// Does nothing while running, so a repeated call leaves a sounding note alone. Otherwise the glide
// starts at the base frequency instead of sliding in from the last pitch.
void CWaveOsc::Restart()
{
    if (mRunState != kRestart)
        return;
    mPrevPosition = mPosition;
    mTarget = mSmoothed = mBase;
    ClearOutput(mOut);
    mRunState = kRunning;
}

PortSignal* CWaveOsc::AcquireWaveOutput()
{
    if (!mPool)
        return nullptr;
    PortSignal* s = AcquireOutput(*mPool, mOut, true);
    if (s)
        s->sourceKind = kSourceAudio;
    return s;
}

void CWaveOsc::ReleaseWaveOutput()
{
    if (mPool)
        ReleaseOutput(*mPool, mOut);
}

void CWaveOsc::RenderWaveOsc()
{
    if (!mOut.active) {
        if (ClearIfRequested(mOut)) {
            mPhase = 0.0f;
        }
        return;
    }
    if (mRunState != kRunning || !mOut.signal.buffer)
        return;
    float* out = mOut.signal.buffer->s;

    const float sum = mPitch.Sum();
    mTarget = sum != 0.0f ? PitchRatioRate(sum) * mBase : mBase;
    mSmoothed += (mTarget - mSmoothed) * mCoef;
    for (int step = mDriftPace.Steps(EngineRate().sampleRate); step > 0; --step) {
        // Logistic map: 0.1 goes to 0.36, then 0.9216. Both 0 and 1 would lead to 0 for good, so
        // the bounds push the value back inside.
        mChaos = mChaosRate * 4.0 * mChaos * (1.0 - mChaos);
        if (mChaos < 1e-7)
            mChaos = 1e-6;
        if (mChaos > 0.9999999)
            mChaos = 0.999999;
        mJitter += ((1.0 - 2.0 * mChaos) - mJitter) * mJitterSmoothing;
    }
    mPrevPosition = mPosition;
    const int32_t wave = WaveNumber(mPosition);
    mPlaying = static_cast<float>((mJitter * mJitterDepth + 1.0) * mSmoothed);

    if (wave == kNoiseWave) {
        for (int k = 0; k < kBlock; ++k) {
            // Unsigned wrap-around is relied on; read as signed and scaled by 2^-31, the state
            // gives noise within +-0.6.
            mSeed = mSeed * 196314165u + 907633518u;
            out[k] = static_cast<float>(static_cast<int32_t>(mSeed)) * 4.656613e-10f * 0.6f;
        }
        return;
    }
    const float* t = WaveBank() + wave * kWaveLength;
    const float inc = kWaveLength * mPlaying / EngineRate().sampleRate;
    const Read read = ReadFor(mPlaying);
    const bool sharpen = mPlaying < 128.0f;
    for (int k = 0; k < kBlock; ++k) {
        // Running the phase backwards leaves the shape unchanged, because a sum of cosines is
        // symmetric in time.
        mPhase -= inc;
        if (mPhase < 0.0f)
            mPhase += kWaveLength * (1.0f + std::floor(-mPhase / kWaveLength));
        // A tiny negative phase plus 128 can round to exactly 128; this brings it to 0, inside the
        // table.
        if (mPhase >= static_cast<float>(kWaveLength))
            mPhase -= static_cast<float>(kWaveLength);
        if (read == kCosSquared) {
            const int i = std::min(static_cast<int>(mPhase), kWaveLength - 1);
            const int i1 = (i + 1) & (kWaveLength - 1);
            float q = mPhase - static_cast<float>(i);
            if (sharpen && std::fabs(t[i] - t[i1]) > 0.8f && q > 0.1f && q < 0.9f)
                q = q > 0.5f ? 0.9f : 0.1f;
            const float c = std::cos(q * static_cast<float>(M_PI) * 0.5f);
            out[k] = t[i] * c * c + t[i1] * (1.0f - c * c);
        } else {
            const int s = static_cast<int>(read);
            const float p = mPhase / static_cast<float>(s);
            const int i = static_cast<int>(p);
            const float q = p - static_cast<float>(i);
            // With stride 4, phase 100.5 reads entries 100, 104 and 108 with weights 0.383, 0.609
            // and 0.008. They sum to 1 and are never negative, so the output cannot exceed the
            // table's peak.
            const int i0 = (i * s) & (kWaveLength - 1);
            const int i1 = (i0 + s) & (kWaveLength - 1);
            const int i2 = (i1 + s) & (kWaveLength - 1);
            out[k] = 0.5f * (1.0f - q) * (1.0f - q) * t[i0] + (0.5f + q - q * q) * t[i1] + 0.5f * q * q * t[i2];
        }
    }
}

} // namespace Norvane::Orrery
