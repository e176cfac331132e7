#include "voice/AnalogOsc.h"

#include "StepTables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Norvane::Legacy {
// Generated at build time by StepTableGenerator: the step for rates above
// 48 kHz (2048 phases per sample), and the softer saw steps of kind 13 at
// 48 kHz (1024 phases) and above.
extern const float kOrreryStep2048[52688];
extern const float kOrreryStepB1024[34950];
extern const float kOrreryStepB2048[52688];
} // namespace Norvane::Legacy

namespace Norvane::Orrery {

namespace {

Legacy::StepTable Geometry(const float* values, int32_t oversampling, int32_t entries)
{
    Legacy::StepTable t;
    t.values = values;
    t.oversampling = oversampling;
    t.entries = entries;
    t.centre = t.entries / 2;
    t.length = t.entries & ~1;
    t.taps = t.length / t.oversampling;
    t.halfTaps = t.taps / 2;
    t.quarter = t.halfTaps / 2;
    t.quarterTicks = t.quarter * t.oversampling;
    t.tickSize = 1.0f / static_cast<float>(t.oversampling);
    return t;
}

const Legacy::StepTable kHighRateStep = Geometry(Legacy::kOrreryStep2048, 2048, 52688);
const Legacy::StepTable kSoftStep48 = Geometry(Legacy::kOrreryStepB1024, 1024, 34950);
const Legacy::StepTable kSoftStep96 = Geometry(Legacy::kOrreryStepB2048, 2048, 52688);

const Legacy::StepTable& StepFor(float rate)
{
    return rate > 48000.0f ? kHighRateStep : Legacy::SelectStepTable(rate);
}

const Legacy::StepTable& SawStepFor(float rate, int32_t kind)
{
    if (kind == 13 && rate > 44100.0f)
        return rate > 48000.0f ? kSoftStep96 : kSoftStep48;
    return StepFor(rate);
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
    std::fill(mFreq, mFreq + kBlock, 100.0f);
    std::fill(mFreqPrev, mFreqPrev + kBlock, 100.0f);
    mFreqConstant = mFreqPrevConstant = true;
    mFreqFresh = false;
    mBaseWidth = mWidth = 0.1f;
    mSawOn = mPulseOn = mTriOn = mSineOn = mParabola = false;
    mSawScale = 1.0f;
    mPulseScale = -1.0f;
    mSeed = 10000000u;
    mDrift = 0.0f;
    mDriftPace.Reset();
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
    mPhase = mResetPhase = mSpread * mChaos * 0.5 - 0.5;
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
    const float rate = EngineRate().sampleRate;
    mSawTable = &SawStepFor(rate, mKind);
    mPulseTable = &StepFor(rate);
    // The corner stays in Hz at every rate.
    mTriangleLeak = std::exp(-2.0 * M_PI * kTriangleCornerHz / std::max(rate, 1.0f));
}

int32_t CAnalogOsc::TablePhases() const
{
    return mPulseTable ? mPulseTable->oversampling : 0;
}

void CAnalogOsc::SetSwitches(bool saw, bool pulse, bool triangle)
{
    mSawOn = saw;
    mPulseOn = pulse;
    mTriOn = triangle;
}

void CAnalogOsc::Arm()
{
    mRunState = kRestart;
    mPhase = mResetPhase = 0.5 - mSpread * mChaos * 0.5;
    mPulseLevel = mPhase >= 0.5 - mWidth ? 0.5f : -0.5f;
}

void CAnalogOsc::Start()
{
    std::memset(mSawAcc, 0, sizeof(mSawAcc));
    std::memset(mPulseAcc, 0, sizeof(mPulseAcc));
    std::memset(mSineAcc, 0, sizeof(mSineAcc));
    mSinePhase = 0.0;
    mTriangle = mTriangleDc = 0.0;
    mPresetTriangle = true;
    mRunState = kRunning;
}

PortSignal* CAnalogOsc::AcquireOscOutput(int32_t kind)
{
    if (!mPool || kind < 0 || kind >= kOutputs)
        return nullptr;
    // The mixed, reset and combined outputs start from silence.
    PortSignal* s = AcquireOutput(*mPool, mOut[kind], kind == kMixed || kind == kReset || kind == kCombined);
    if (s)
        s->sourceKind = kSourceAudio;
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
void CAnalogOsc::Step(const Legacy::StepTable& t, float* acc, int at, float distance, float height)
{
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

double CAnalogOsc::Threshold(double f, double rate) const
{
    // The cycle in step-table phases, and the width as a whole number of them.
    const double period = std::max(std::nearbyint(mPulseTable->oversampling * rate / f), 1.0);
    return 0.5 - std::nearbyint(static_cast<double>(mWidth) * period) / period;
}

void CAnalogOsc::ComputeFrequencies(float driftFactor)
{
    // Control sources give one value per block, audio sources one per sample.
    float control = 0.0f;
    float fm[kBlock];
    bool audio = false;
    for (int i = 0; i < mFmList.count; ++i) {
        const PortSignal* source = mFmList.source[i];
        const float* x = Samples(source);
        if (!x)
            continue;
        const float amount = mFmList.amount[i];
        const int32_t kind = mFmList.mode[i] != 0 ? mFmList.mode[i] : source->sourceKind;
        if (kind == kSourceControl) {
            control += amount * x[0];
            continue;
        }
        if (!audio) {
            std::fill(fm, fm + kBlock, 0.0f);
            audio = true;
        }
        for (int k = 0; k < kBlock; ++k)
            fm[k] += amount * x[k];
    }
    // A signal that holds one value over the block (a wheel, an LFO) costs
    // no more than a control value.
    bool constant = true;
    if (audio) {
        for (int k = 1; k < kBlock && constant; ++k)
            constant = fm[k] == fm[0];
    }
    const float base = mSmoothed * driftFactor;
    if (constant) {
        const float f = std::clamp(PitchRatioRate((audio ? fm[0] : 0.0f) + control) * base, kMinFrequency,
                                   kMaxFrequency);
        std::fill(mFreq, mFreq + kBlock, f);
    } else {
        for (int k = 0; k < kBlock; ++k)
            mFreq[k] = std::clamp(PitchRatioRate(fm[k] + control) * base, kMinFrequency, kMaxFrequency);
    }
    mFreqConstant = constant;
}

void CAnalogOsc::PresetTriangle(double phase, double threshold)
{
    if (mParabola) {
        // 4 phase^2 less its mean (1/3), doubled to the triangle's swing.
        mTriangle = 2.0 * (4.0 * phase * phase - 1.0 / 3.0);
        return;
    }
    // The integral of the pulse less its mean over the cycle so far: up by
    // (1 - h) while high, down by h while low, less the triangle's mean.
    const double h = std::clamp(0.5 - threshold, 0.0, 1.0);
    const double u = std::clamp(0.5 - phase, 0.0, 1.0);
    const double y = u < h ? (1.0 - h) * u : (1.0 - h) * h - h * (u - h);
    mTriangle = kTriangleScale * (y - 0.5 * h * (1.0 - h));
}

void CAnalogOsc::RenderAnalogOsc()
{
    if (!mSawTable || !mPulseTable)
        return;
    bool connected = false;
    for (const auto& port : mOut)
        connected = connected || (port.refCount > 0 && port.signal.buffer);
    const bool sineWanted = mSineOn || (mOut[kSine].refCount > 0 && mOut[kSine].signal.buffer);
    if (!connected || !(mSawOn || mPulseOn || mTriOn || sineWanted)) {
        mFreqFresh = false;
        ClearOutput(mOut[kMixed]);
        ClearOutput(mOut[kCombined]);
        ClearOutput(mOut[kReset]);
        return;
    }
    const bool starting = mRunState == kRestart;
    if (starting)
        Start();

    // Gains: kind 15 inverts the saw and balances the waveforms it mixes.
    float sawGain = 1.0f, pulseGain = 1.0f, triangleOffset = 10.0f;
    if (mKind == 15) {
        if (mSawOn && mPulseOn && mTriOn) {
            sawGain = 0.28f;
            pulseGain = 0.14f;
        } else if (mSawOn && mPulseOn) {
            pulseGain = 0.31f;
        } else if (mSawOn && mTriOn) {
            sawGain = 0.28f;
        } else if (mPulseOn && mTriOn) {
            pulseGain = 0.2f;
        }
    }
    // The level product of the previous block adds to every gain.
    sawGain = (sawGain + mLevelProduct) * mSawScale;
    if (mKind == 15)
        sawGain = -sawGain;
    pulseGain = (pulseGain + mLevelProduct) * mPulseScale;
    const float triangleGain = 0.05f * (triangleOffset + mLevelProduct);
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
    for (int step = mDriftPace.Steps(EngineRate().sampleRate); step > 0; --step) {
        mSeed = mSeed * 296314169u + 970633518u;
        const float noise = -static_cast<float>(static_cast<int32_t>(mSeed)) * 4.656613e-10f;
        mDrift += (noise - mDrift) * mDriftSmoothing;
        mChaos = std::clamp(0.9999 * 4.0 * mChaos * (1.0 - mChaos), 1e-6, 0.999999);
    }
    const float driftFactor = 1.0f + 2.0f * mDriftDepth * mDrift;
    mSmoothed += (mTarget - mSmoothed) * 0.3f;
    if (std::fabs(mTarget - mSmoothed) < 1e-3f)
        mSmoothed = mTarget;
    // Modulation reaches the waveforms one block late: this block plays the
    // frequencies computed in the previous one (a start, or a block after
    // idle ones, plays its own).
    std::memcpy(mFreqPrev, mFreq, sizeof(mFreq));
    mFreqPrevConstant = mFreqConstant;
    ComputeFrequencies(driftFactor);
    if (starting || !mFreqFresh) {
        std::memcpy(mFreqPrev, mFreq, sizeof(mFreq));
        mFreqPrevConstant = mFreqConstant;
        mFreqFresh = true;
    }
    mFrequency = mFreqPrev[0];
    JitterDepths(mFrequency);

    const double rate = EngineRate().sampleRate;
    if (mFreqPrevConstant) {
        const double inc = mFrequency / rate;
        const double threshold = Threshold(mFrequency, rate);
        std::fill(mInc, mInc + kBlock, inc);
        std::fill(mThreshold, mThreshold + kBlock, threshold);
    } else {
        for (int k = 0; k < kBlock; ++k) {
            mInc[k] = mFreqPrev[k] / rate;
            mThreshold[k] = Threshold(mFreqPrev[k], rate);
        }
    }
    // The outputs lag the naive waveform by kLag samples: a start fills
    // those samples with the waveform as it ran before the start phase, so
    // the outputs begin with the waveform, not with silence.
    if (starting) {
        std::fill(mIncCarry, mIncCarry + kLag, mInc[0]);
        std::fill(mThresholdCarry, mThresholdCarry + kLag, mThreshold[0]);
        double phase = mPhase;
        for (int j = kLag - 1; j >= 0; --j) {
            mSawAcc[j] = static_cast<float>(phase);
            mPulseAcc[j] = phase >= mThreshold[0] ? 0.5f : -0.5f;
            phase += mInc[0];
            if (phase > 0.5)
                phase -= 1.0;
        }
    }
    // The triangle starts at the waveform's value for the phase of the
    // first output sample, so it has no offset to lose: at a start, and
    // when it is asked for again.
    const bool triangleWanted = mTriOn || (mOut[kTriangle].refCount > 0 && mOut[kTriangle].signal.buffer);
    if (mPresetTriangle || (triangleWanted && !mTriangleWanted)) {
        // Half a sample before the first output sample: the integrator's
        // sum of whole samples runs half a sample ahead of the waveform.
        double phase = mPhase + mInc[0] * (kLag - 0.5);
        if (phase > 0.5)
            phase -= 1.0;
        PresetTriangle(phase, mThreshold[0]);
        mTriangleDc = 0.0;
        mPresetTriangle = false;
    }
    mTriangleWanted = triangleWanted;

    float a = 1.0f, b = 1.0f;
    // Hard sync: the master writes 1 + the fraction of a sample since its
    // cycle ended, 0 elsewhere; this oscillator's cycle restarts there.
    const float* resetIn = mSync ? Samples(mResetIn) : nullptr;
    float* resetOut = mOut[kReset].refCount > 0 && mOut[kReset].signal.buffer ? mOut[kReset].signal.buffer->s : nullptr;
    const Legacy::StepTable& sawTable = *mSawTable;
    const Legacy::StepTable& pulseTable = *mPulseTable;
    for (int k = 0; k < kBlock; ++k) {
        const double inc = mInc[k];
        const double threshold = mThreshold[k];
        if ((k & 1) == 0 && mJitterA > 0.0f) {
            mJitter = std::clamp(0.98f * 4.0f * mJitter * (1.0f - mJitter), 1e-5f, 0.99999f);
            b = 1.0f - mJitter * mJitterB;
        } else if (mJitterA == 0.0f) {
            b = 1.0f;
        }
        const int at = k + kLag;
        // The reset output follows the master's own period, without the
        // cycle jitter.
        mResetPhase -= inc;
        float reset = 0.0f;
        if (mResetPhase < -0.5) {
            reset = 1.0f + static_cast<float>((-0.5 - mResetPhase) / inc);
            mResetPhase += 1.0;
        }
        if (resetOut)
            resetOut[k] = reset;
        if (resetIn && resetIn[k] > 0.0f) {
            const double since = std::min(static_cast<double>(resetIn[k]) - 1.0, 1.0);
            const double restart = 0.5 - since * inc;
            const float distance = static_cast<float>(since);
            Step(sawTable, mSawAcc, at, distance, static_cast<float>(0.5 - (mPhase - inc * (1.0 - since))));
            mPhase = restart + inc;
            if (mPulseLevel < 0.0f) {
                mPulseLevel = 0.5f;
                Step(pulseTable, mPulseAcc, at, distance, b);
            }
        }
        mPhase -= inc;
        // Falling pulse edge before the cycle end; also when a wider width
        // moved the threshold past the phase, which would otherwise hold the
        // pulse high for the rest of the cycle.
        if (mPulseLevel > 0.0f && mPhase < threshold) {
            mPulseLevel = -0.5f;
            const double distance = std::min((threshold - mPhase) / inc, 1.0);
            Step(pulseTable, mPulseAcc, at, static_cast<float>(distance), -b);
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
            Step(sawTable, mSawAcc, at, distance, a);
            if (mPulseLevel < 0.0f) {
                mPulseLevel = 0.5f;
                Step(pulseTable, mPulseAcc, at, distance, b);
            }
            // A width so narrow that the pulse falls within this sample.
            if (mPhase < threshold && mPulseLevel > 0.0f) {
                mPulseLevel = -0.5f;
                Step(pulseTable, mPulseAcc, at, static_cast<float>((threshold - mPhase) / inc), -b);
            }
        }
        mSawAcc[at] += static_cast<float>(mPhase);
        mPulseAcc[at] += mPulseLevel;
    }

    // Sine, aligned with the other waveforms: with one frequency over the
    // block a two-term recursion restarted from the stored phase, else the
    // sine of the phase per sample.
    if (sineWanted) {
        double phase = mSinePhase;
        if (mFreqPrevConstant) {
            const double w = 2.0 * M_PI * mInc[0];
            const double c = 2.0 * std::cos(w);
            double y1 = std::sin(phase - w), y0 = std::sin(phase);
            for (int k = 0; k < kBlock; ++k) {
                mSineAcc[k + kLag] = static_cast<float>(y0);
                const double y = c * y0 - y1;
                y1 = y0;
                y0 = y;
            }
            phase += w * kBlock;
        } else {
            for (int k = 0; k < kBlock; ++k) {
                mSineAcc[k + kLag] = static_cast<float>(std::sin(phase));
                phase += 2.0 * M_PI * mInc[k];
            }
        }
        mSinePhase = std::fmod(phase, 2.0 * M_PI);
    }

    // Triangle: the band-limited pulse less its mean, integrated by a leaky
    // integrator at a slope proportional to the frequency, then DC-blocked;
    // or the parabola, the integral of the band-limited saw. Both follow the
    // finished samples of the block, so they are band-limited as the steps.
    float triangle[kBlock];
    if (triangleWanted) {
        const double leak = mTriangleLeak, follow = 1.0 - mTriangleLeak;
        for (int k = 0; k < kBlock; ++k) {
            // The outputs lag the naive waveform by kLag samples: so do the
            // cycle parameters that go with them.
            const double inc = k < kLag ? mIncCarry[k] : mInc[k - kLag];
            const double threshold = k < kLag ? mThresholdCarry[k] : mThreshold[k - kLag];
            const double x = mParabola ? -16.0 * inc * mSawAcc[k]
                                       : kTriangleScale * inc * (mPulseAcc[k] + threshold);
            mTriangle = leak * mTriangle + x;
            mTriangleDc += (mTriangle - mTriangleDc) * follow;
            triangle[k] = static_cast<float>(mTriangle - mTriangleDc);
        }
    }

    std::memcpy(mIncCarry, mInc + kBlock - kLag, sizeof(mIncCarry));
    std::memcpy(mThresholdCarry, mThreshold + kBlock - kLag, sizeof(mThresholdCarry));

    auto write = [this](int32_t kind, const float* acc, float gain, bool on) {
        OutputPort& port = mOut[kind];
        if (port.refCount <= 0 || !port.signal.buffer)
            return;
        float* out = port.signal.buffer->s;
        for (int k = 0; k < kBlock; ++k)
            out[k] = on ? acc[k] * gain : 0.0f;
    };
    write(kSaw, mSawAcc, sawGain, mSawOn);
    write(kPulse, mPulseAcc, pulseGain, mPulseOn);
    write(kSine, mSineAcc, 1.0f, true);
    if (triangleWanted)
        write(kTriangle, triangle, triangleGain, true);
    // The mixed output always carries the sum of the enabled waveforms.
    if (mOut[kMixed].refCount > 0 && mOut[kMixed].signal.buffer) {
        float* out = mOut[kMixed].signal.buffer->s;
        for (int k = 0; k < kBlock; ++k) {
            float sum = 0.0f;
            if (mSawOn)
                sum += mSawAcc[k] * sawGain;
            if (mPulseOn)
                sum += mPulseAcc[k] * pulseGain;
            if (mTriOn)
                sum += triangle[k] * triangleGain;
            if (mSineOn)
                sum += mSineAcc[k];
            out[k] = sum;
        }
    }
    // The combined output: saw and pulse together, whatever the switches.
    if (mOut[kCombined].refCount > 0 && mOut[kCombined].signal.buffer) {
        float* out = mOut[kCombined].signal.buffer->s;
        for (int k = 0; k < kBlock; ++k)
            out[k] = mSawAcc[k] * sawGain + mPulseAcc[k] * pulseGain;
    }
    constexpr int kCarry = kLag + kWindow;
    for (float* acc : {mSawAcc, mPulseAcc, mSineAcc}) {
        std::memmove(acc, acc + kBlock, sizeof(float) * kCarry);
        std::memset(acc + kCarry, 0, sizeof(float) * kBlock);
    }
}

} // namespace Norvane::Orrery
