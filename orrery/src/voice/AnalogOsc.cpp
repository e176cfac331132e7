#include "voice/AnalogOsc.h"

#include "StepTables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Norvane::Legacy {
// Generated at build time by StepTableGenerator: the step for rates above
// 48 kHz, 2048 phases per sample.
extern const float kOrreryStep2048[52688];
} // namespace Norvane::Legacy

namespace Norvane::Orrery {

namespace {

Legacy::StepTable HighRateStep()
{
    Legacy::StepTable t;
    t.values = Legacy::kOrreryStep2048;
    t.oversampling = 2048;
    t.entries = 52688;
    t.centre = t.entries / 2;
    t.length = t.entries & ~1;
    t.taps = t.length / t.oversampling;
    t.halfTaps = t.taps / 2;
    t.quarter = t.halfTaps / 2;
    t.quarterTicks = t.quarter * t.oversampling;
    t.tickSize = 1.0f / static_cast<float>(t.oversampling);
    return t;
}

const Legacy::StepTable kHighRateStep = HighRateStep();

const Legacy::StepTable& StepFor(float rate)
{
    return rate > 48000.0f ? kHighRateStep : Legacy::SelectStepTable(rate);
}

} // namespace

void CAnalogOsc::InitAnalogOsc(int32_t voiceIndex, int32_t oscIndex, BufferPool* pool)
{
    mPool = pool;
    mVoice = voiceIndex;
    mIndex = oscIndex;
    mKind = 11;
    mRunState = kRestart;
    mTarget = mSmoothed = mFrequency = 100.0f;
    mBaseWidth = mWidth = 0.1f;
    mSawOn = mPulseOn = mSineOn = false;
    mSeed = 10000000u;
    mDrift = 0.0f;
    mDriftDepth = 1.0f;
    mDriftSmoothing = 2e-6f;
    for (int32_t& s : mLowFrequency)
        s = 0;
    mResetIn = nullptr;
    mSync = false;
    mLevelProduct = 0.0f;
    mLevelList.Clear();
    mJitter = std::clamp(static_cast<float>(oscIndex) * 0.01f, 1e-5f, 0.99999f);
    mJitterShift = 0.0f;
    mChaos = std::clamp(static_cast<double>(oscIndex) * 0.2, 1e-6, 0.999999);
    mSpread = static_cast<float>(((3 * voiceIndex + oscIndex) % 32 + 32) % 32) / 32.0f;
    mPhase = mSpread * mChaos * 0.5 - 0.5;
    mPulseLevel = mPhase >= 0.5 - mWidth ? 0.5f : -0.5f;
    mSinePhase = 0.0;
    mFmList.Clear();
    mPwmList.Clear();
    for (auto& port : mOut)
        port = OutputPort{};
    Start();
    mRunState = kRestart;
    SampleRateChanged();
}

void CAnalogOsc::SampleRateChanged()
{
    mTable = &StepFor(EngineRate().sampleRate);
}

int32_t CAnalogOsc::TablePhases() const
{
    return mTable ? mTable->oversampling : 0;
}

void CAnalogOsc::SetSwitches(bool saw, bool pulse, bool sine)
{
    mSawOn = saw;
    mPulseOn = pulse;
    mSineOn = sine;
}

void CAnalogOsc::Arm()
{
    mRunState = kRestart;
    mPhase = 0.5 - mSpread * mChaos * 0.5;
    mPulseLevel = mPhase >= 0.5 - mWidth ? 0.5f : -0.5f;
}

void CAnalogOsc::Start()
{
    std::memset(mSawAcc, 0, sizeof(mSawAcc));
    std::memset(mPulseAcc, 0, sizeof(mPulseAcc));
    std::memset(mSineAcc, 0, sizeof(mSineAcc));
    mSinePhase = 0.0;
    mRunState = kRunning;
}

PortSignal* CAnalogOsc::AcquireOscOutput(int32_t kind)
{
    if (!mPool || kind < 0 || kind >= kOutputs)
        return nullptr;
    // The mixed, reset and combined outputs start from silence.
    PortSignal* s = AcquireOutput(*mPool, mOut[kind], kind == kMixed || kind == kReset || kind == kCombined);
    if (s)
        s->sourceKind = kSourceSignal;
    return s;
}

void CAnalogOsc::ReleaseOscOutput(int32_t kind)
{
    if (mPool && kind >= 0 && kind < kOutputs)
        ReleaseOutput(*mPool, mOut[kind]);
}

void CAnalogOsc::JitterDepths(float f)
{
    struct Band {
        float below, a, b;
    };
    static constexpr Band kBands[] = {
        {32.0f, 0.01f, 0.05f}, {65.0f, 0.005f, 0.02f}, {130.0f, 0.005f, 0.03f},
        {1000.0f, 0.001f, 0.005f}, {1500.0f, 0.0007f, 0.001f},
    };
    mJitterA = mJitterB = 0.0f;
    for (const Band& band : kBands) {
        if (f < band.below) {
            mJitterA = band.a;
            mJitterB = band.b;
            return;
        }
    }
}

// A step of `height` that happened `distance` (0..1) samples before the naive
// sample written at acc[at]: the band-limited step minus the naive one, over
// the 8 samples before and the 8 after.
void CAnalogOsc::Step(float* acc, int at, float distance, float height)
{
    const Legacy::StepTable& t = *mTable;
    const float p = static_cast<float>(t.oversampling);
    float index = static_cast<float>(t.centre) - 8.0f * p + distance * p;
    float* out = acc + at - kLag;
    for (int m = 0; m < kWindow; ++m, index += p) {
        int i = static_cast<int>(index);
        i = std::clamp(i, 0, t.length - 2);
        const float f = index - static_cast<float>(i);
        const float v = t.values[i] + f * (t.values[i + 1] - t.values[i]);
        out[m] += height * (m >= kLag ? v - 1.0f : v);
    }
}

void CAnalogOsc::RenderAnalogOsc()
{
    if (!mTable)
        return;
    bool connected = false;
    for (const auto& port : mOut)
        connected = connected || (port.refCount > 0 && port.signal.buffer);
    if (!connected || !(mSawOn || mPulseOn || mSineOn)) {
        ClearOutput(mOut[kMixed]);
        ClearOutput(mOut[kCombined]);
        ClearOutput(mOut[kReset]);
        return;
    }
    if (mRunState == kRestart)
        Start();

    // Gains: kind 15 inverts the saw and balances the waveforms it mixes.
    float sawGain = 1.0f, pulseGain = 1.0f;
    if (mKind == 15) {
        if (mSawOn && mPulseOn)
            pulseGain = 0.31f;
    }
    // The level product of the previous block adds to both gains.
    sawGain += mLevelProduct;
    pulseGain += mLevelProduct;
    if (mKind == 15)
        sawGain = -sawGain;
    if (mLevelList.count > 0) {
        float product = 1.0f;
        for (int i = 0; i < mLevelList.count; ++i)
            product *= mLevelList.amount[i] * FirstSample(mLevelList.source[i]);
        mLevelProduct = product;
    } else {
        mLevelProduct = 0.0f;
    }

    // Width, drift, start-phase chaos, frequency.
    mWidth = std::clamp(mBaseWidth + mPwmList.Sum(), kMinWidth, kMaxWidth);
    mSeed = mSeed * 296314169u + 970633518u;
    const float noise = -static_cast<float>(static_cast<int32_t>(mSeed)) * 4.656613e-10f;
    mDrift += (noise - mDrift) * mDriftSmoothing;
    const float driftFactor = 1.0f + 2.0f * mDriftDepth * mDrift;
    mChaos = std::clamp(0.9999 * 4.0 * mChaos * (1.0 - mChaos), 1e-6, 0.999999);
    mSmoothed += (mTarget - mSmoothed) * 0.3f;
    if (std::fabs(mTarget - mSmoothed) < 1e-3f)
        mSmoothed = mTarget;
    mFrequency = std::clamp(PitchRatioRate(mFmList.Sum()) * mSmoothed * driftFactor, kMinFrequency, kMaxFrequency);
    JitterDepths(mFrequency);

    const float rate = EngineRate().sampleRate;
    const double inc = mFrequency / rate;
    const double threshold = 0.5 - mWidth;
    const double w = 2.0 * M_PI * mFrequency / rate;
    float a = 1.0f, b = 1.0f;
    // Hard sync: the master writes 1 + the fraction of a sample since its
    // cycle ended, 0 elsewhere; this oscillator's cycle restarts there.
    const float* resetIn = mSync ? Samples(mResetIn) : nullptr;
    float* resetOut = mOut[kReset].refCount > 0 && mOut[kReset].signal.buffer ? mOut[kReset].signal.buffer->s : nullptr;
    for (int k = 0; k < kBlock; ++k) {
        if ((k & 1) == 0 && mJitterA > 0.0f) {
            mJitter = std::clamp(0.98f * 4.0f * mJitter * (1.0f - mJitter), 1e-5f, 0.99999f);
            b = 1.0f - mJitter * mJitterB;
        } else if (mJitterA == 0.0f) {
            b = 1.0f;
        }
        const int at = k + kLag;
        if (resetOut)
            resetOut[k] = 0.0f;
        if (resetIn && resetIn[k] > 0.0f) {
            const double since = std::min(static_cast<double>(resetIn[k]) - 1.0, 1.0);
            const double restart = 0.5 - since * inc;
            const float distance = static_cast<float>(since);
            Step(mSawAcc, at, distance, static_cast<float>(0.5 - (mPhase - inc * (1.0 - since))));
            mPhase = restart + inc;
            if (mPulseLevel < 0.0f) {
                mPulseLevel = 0.5f;
                Step(mPulseAcc, at, distance, b);
            }
        }
        const double before = mPhase;
        mPhase -= inc;
        // Falling pulse edge before the cycle end.
        if (mPulseLevel > 0.0f && before >= threshold && mPhase < threshold) {
            mPulseLevel = -0.5f;
            Step(mPulseAcc, at, static_cast<float>((threshold - mPhase) / inc), -b);
        }
        if (mPhase < -0.5) {
            const float distance = static_cast<float>((-0.5 - mPhase) / inc);
            // The jitter moves each cycle's edge, and the next cycle takes
            // back what this one moved: the cycles' lengths wander, their
            // average stays the pitch's.
            const float shift = mJitterA > 0.0f ? mJitter * mJitterA : 0.0f;
            a = 1.0f - (shift - mJitterShift);
            mJitterShift = shift;
            mPhase += a;
            if (resetOut)
                resetOut[k] = 1.0f + distance;
            Step(mSawAcc, at, distance, a);
            if (mPulseLevel < 0.0f) {
                mPulseLevel = 0.5f;
                Step(mPulseAcc, at, distance, b);
            }
            // A width so narrow that the pulse falls within this sample.
            if (mPhase < threshold && mPulseLevel > 0.0f) {
                mPulseLevel = -0.5f;
                Step(mPulseAcc, at, static_cast<float>((threshold - mPhase) / inc), -b);
            }
        }
        mSawAcc[at] += static_cast<float>(mPhase);
        mPulseAcc[at] += mPulseLevel;
        mSineAcc[at] = static_cast<float>(std::sin(mSinePhase));
        mSinePhase += w;
        if (mSinePhase > 2.0 * M_PI)
            mSinePhase -= 2.0 * M_PI;
    }

    auto write = [this](int32_t kind, const float* acc, float gain, bool on) {
        OutputPort& port = mOut[kind];
        if (port.refCount <= 0 || !port.signal.buffer)
            return;
        float* out = port.signal.buffer->s;
        for (int k = 0; k < kBlock; ++k)
            out[k] = on ? acc[k] * gain : 0.0f;
    };
    write(kSaw, mSawAcc, sawGain, mSawOn);
    write(kPulse, mPulseAcc, -pulseGain, mPulseOn);
    write(kSine, mSineAcc, 1.0f, mSineOn);
    // The mixed output always carries the sum of the enabled waveforms.
    if (mOut[kMixed].refCount > 0 && mOut[kMixed].signal.buffer) {
        float* out = mOut[kMixed].signal.buffer->s;
        for (int k = 0; k < kBlock; ++k) {
            float sum = 0.0f;
            if (mSawOn)
                sum += mSawAcc[k] * sawGain;
            if (mPulseOn)
                sum -= mPulseAcc[k] * pulseGain;
            if (mSineOn)
                sum += mSineAcc[k];
            out[k] = sum;
        }
    }
    // The combined output: saw and pulse together, whatever the switches.
    if (mOut[kCombined].refCount > 0 && mOut[kCombined].signal.buffer) {
        float* out = mOut[kCombined].signal.buffer->s;
        for (int k = 0; k < kBlock; ++k)
            out[k] = mSawAcc[k] * sawGain - mPulseAcc[k] * pulseGain;
    }
    constexpr int kCarry = kLag + kWindow;
    for (float* acc : {mSawAcc, mPulseAcc, mSineAcc}) {
        std::memmove(acc, acc + kBlock, sizeof(float) * kCarry);
        std::memset(acc + kCarry, 0, sizeof(float) * kBlock);
    }
}

} // namespace Norvane::Orrery
