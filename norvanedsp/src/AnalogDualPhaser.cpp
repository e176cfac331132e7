/*
 * Sends two signals through chains of first-order allpass sections and mixes the result with the
 * dry input, so that frequencies cancel where the phases oppose. Run and RunTine cut a block into
 * stretches that end when mCountdown reaches 0. There ModulationUpdate moves the LFOs, the
 * smoothed controls and the coefficients, which then stay fixed for the next stretch.
 * ControlUpdate has to come first, as it supplies the rates. Advance moves the same countdown,
 * LFOs and ramp without touching audio.
 */
#include "AnalogDualPhaser.h"

#include "DspMath.h"
#include "SemitonesToRatio.h"

#include <algorithm>
#include <cmath>

namespace Norvane::dsp {

namespace {

constexpr uint32_t kSeed1 = 1000000u;
// The largest feedback gain of either phaser: a resonance of +12 dB at most,
// which dies away within milliseconds.
constexpr float kMaxFeedback = 0.75f;
constexpr uint32_t kSeed2 = 2000000u;

// Zero for magnitudes below 2^-54 and for non-finite values.
inline float Clean(float x)
{
    // A NaN fails both comparisons and an infinity the second, so either gives 0; left in a
    // recursive state it would spread to the samples that follow.
    const float a = std::fabs(x);
    return a >= 5.551115e-17f && a <= 3.0e38f ? x : 0.0f;
}

inline float TanhShaper(float x)
{
    const float x2 = x * x;
    const float x4 = x2 * x2;
    const float x6 = x4 * x2;
    // A rational approximation of tanh: x = 1 gives 152839 / 200683 = 0.7616. For large x the
    // quotient grows like x / 28, so the clamp is what holds the result within -1..1.
    const float y =
        x * (x6 + 378.0f * x4 + 17325.0f * x2 + 135135.0f) / (28.0f * x6 + 3150.0f * x4 + 62370.0f * x2 + 135135.0f);
    return ClampValue(y, -1.0f, 1.0f);
}

// One first-order section, H(z) = (t - z^-1) / (1 - t z^-1), with its single memory in s. Its gain
// is 1 at all frequencies only while u = 1 - t, and t must lie between -1 and 1 for s to decay.
inline float Allpass(float v, float& s, float t, float u)
{
    const float w = -u * v + s;
    s = Clean(t * w - u * v);
    return w + v;
}

} // namespace

AnalogDualPhaser::AnalogDualPhaser()
{
    mNoise[0].state = kSeed1;
    mNoise[1].state = kSeed2;
}

void AnalogDualPhaser::Open()
{
    mReady = true;
    ClearParameters();
    ResetState();
}

void AnalogDualPhaser::ResetState()
{
    // Makes the next run call ControlUpdate, and the countdown of 0 makes it start with
    // ModulationUpdate, so no sample is filtered with coefficients from before the reset.
    mComputed = false;
    mCountdown = 0;
    std::fill(&mAllpass[0][0], &mAllpass[0][0] + 10, 0.0f);
    mNoise[0] = Noise{kSeed1};
    mNoise[1] = Noise{kSeed2};
    mPhase[0] = mPhase[1] = 0.0f;
    mStereo = 0.0f;
    mDepth[0] = mDepth[1] = 0.0f;
    mFeedback[0] = mFeedback[1] = 0.0f;
}

int32_t AnalogDualPhaser::SyncIndex(float x)
{
    static constexpr int32_t kIndexes[16] = {-15, -14, -13, -12, -11, -10, -9, -8, -7, -6, -5, -4, -3, -2, 1, 2};
    // An input of 0 gives -15, 0.5 gives index 8 and so -7, 0.9 gives index 14 and so 1. The table
    // leaves out 0, which has no rate, and -1, which would give the same rate as 1.
    return kIndexes[ClampIndex(x * 16.0f, 16)];
}

void AnalogDualPhaser::ControlUpdate()
{
    mSynced[0] = SyncIndex(mParams[kRate1Synced]);
    mSynced[1] = SyncIndex(mParams[kRate2Synced]);
    // 0.006783655 is 1 / (e^5 - 1), so 0..1 maps to 0..12 on an exponential curve: 0.5 gives about
    // 0.91. The floor keeps the sweep moving at the zero setting.
    mFreeRate[0] = std::max(12.0f * (std::exp(5.0f * mParams[kRate1]) - 1.0f) * 0.006783655f, 0.001f);
    mFreeRate[1] = std::max(12.0f * (std::exp(5.0f * mParams[kRate2]) - 1.0f) * 0.006783655f, 0.001f);
    mDual = ClampValue(std::trunc(mParams[kDualMode]), 0.0f, 1.0f);
    mComplement = 1.0f - mDual;
    mSeries = ClampValue(std::trunc(mParams[kStereo]), 0.0f, 1.0f);
    mComputed = true;
}

float AnalogDualPhaser::NoiseLfo(Noise& noise, float rate, float fs)
{
    noise.state = noise.state * 196314165u + 907633515u;
    const float x = static_cast<float>(static_cast<int32_t>(noise.state)) * 4.656613e-10f;
    // The cutoff stays below the Nyquist frequency of the rate.
    const float k = 1.0f / std::tan(std::min((15.0f * rate + 0.3f) * kPi / fs, 1.5f));
    // A second-order low-pass with gain 1 at 0 Hz. It is tuned against fs but steps once per 32
    // frames, so its effective cutoff is 1/32 of the one above: roughly 15 / 32 = 0.47 times the
    // rate, close to the sine LFO's half rate.
    const float n = 1.0f / (k * k + 8.0f * k + 1.0f);
    const float y = n * (x + 2.0f * noise.x1 + noise.x2) - 2.0f * n * (1.0f - k * k) * noise.y1 -
                    n * (1.0f - 8.0f * k + k * k) * noise.y2;
    noise.x2 = noise.x1;
    noise.x1 = x;
    noise.y2 = noise.y1;
    noise.y1 = Clean(y);
    return noise.y1;
}

void AnalogDualPhaser::ModulationUpdate(float tempo, float fs, int32_t frames)
{
    mStereo += (mParams[kStereo] - mStereo) * 0.01f;
    mDepth[0] += (mParams[kDepth1] - mDepth[0]) * 0.01f;
    mDepth[1] += (mParams[kDepth2] - mDepth[1]) * 0.01f;
    // The loop around the sections passes every frequency at its feedback
    // gain: at 1 a resonance would hold for ever.
    mFeedback[0] += (ClampValue(mParams[kFeedback1], -kMaxFeedback, kMaxFeedback) - mFeedback[0]) * 0.25f;
    mFeedback[1] += (ClampValue(mParams[kFeedback2], -kMaxFeedback, kMaxFeedback) - mFeedback[1]) * 0.25f;

    const bool synced = mParams[kMidiSync] > 0.0f;
    for (int i = 0; i < 2; ++i) {
        const int32_t k = mSynced[i];
        mRate[i] = synced ? (k > 0 ? tempo * static_cast<float>(k) / 60.0f : tempo / (60.0f * static_cast<float>(-k)))
                          : mFreeRate[i];
    }

    float lfo[2];
    if (mParams[kType1] == 0.0f) {
        lfo[0] = std::sin(mPhase[0]);
        // The phase advances by half of mRate: at 120 BPM an index of 2 gives a rate of 4, and the
        // sine turns twice a second.
        mPhase[0] = std::fmod(mPhase[0] + kTwoPi * frames / fs * mRate[0] * 0.5f, kTwoPi);
    } else {
        lfo[0] = 10.0f * NoiseLfo(mNoise[0], mRate[0], fs);
    }
    if (mParams[kType2] == 0.0f) {
        // The stereo control offsets this sine by up to half a turn. In the noise branch it blends
        // from the first LFO to independent noise, so lfo[0] must be computed before.
        lfo[1] = std::sin(mStereo * kPi + mPhase[1]);
        mPhase[1] = std::fmod(mPhase[1] + kTwoPi * frames / fs * mRate[1] * 0.5f, kTwoPi);
    } else {
        const float y = 10.0f * NoiseLfo(mNoise[1], mRate[1], fs);
        lfo[1] = mStereo * y + (1.0f - mStereo) * lfo[0];
    }

    for (int i = 0; i < 2; ++i) {
        const float fc = ClampValue(520.0f * SemitonesToRatio(100.0f * lfo[i] * mDepth[i]), 10.0f, 16000.0f);
        const float o = -kTwoPi * fc / fs;
        // The cubic Taylor series of e^o, which places the section's pole: 520 Hz at 48 kHz gives
        // o = -0.068 and a coefficient of 0.934.
        mCoefficient[i] = ((o / 6.0f + 0.5f) * o + 1.0f) * o + 1.0f;
    }
}

int32_t AnalogDualPhaser::Run(const float* const* inputs, float* const* outputs, const RunInfo& info)
{
    if (TakeOverParameters() || !mComputed)
        ControlUpdate();
    if (mRevision == Revision::kTine)
        return RunTine(inputs, outputs, info);
    const float fs = info.sampleRate;
    const int32_t frames = info.frames;

    const float d = mParams[kDryWet];
    const float wetGain = ((2.0f - 2.0f * d) * d + 1.0f) * (2.0f * d - d * d);
    const float dryGain = 1.0f - d * d;
    const float g = mDual > 0.0f ? 0.5f : 1.0f;
    const float dual = mDual, complement = mComplement;
    const float* inL = inputs[0];
    const float* inR = inputs[1];
    float* outL = outputs[0];
    float* outR = outputs[1];
    float* a1 = mAllpass[0];
    float* a2 = mAllpass[1];
    float state1 = mFeedbackState[0], state2 = mFeedbackState[1];
    float ramp = mRamp;
    // The LFOs, the smoothing and the allpass coefficients move every 32
    // frames, also across block boundaries, so the sweep neither depends on
    // the block size nor steps audibly on long blocks.
    for (int32_t start = 0, end = 0; start < frames; start = end) {
        if (mCountdown == 0) {
            ModulationUpdate(info.tempo, fs, kModulationInterval);
            mCountdown = kModulationInterval;
        }
        // The countdown is above 0 here, so each pass moves forward. From a countdown of 0, a
        // block of 48 frames runs as 32 and 16 and leaves 16 for the next block.
        end = std::min(start + mCountdown, frames);
        mCountdown -= end - start;
        const float t1 = mCoefficient[0], u1 = 1.0f - t1;
        const float t2 = mCoefficient[1], u2 = 1.0f - t2;
        const float fb1 = mFeedback[0], fb2 = mFeedback[1];
        for (int32_t n = start; n < end; ++n) {
            const float xl = inL[n];
            const float xr = inR[n];
            const float in1 = (dual * xr + xl) * g;
            // The feedback joins after the first section, so the loop runs through the other four.
            // It uses the previous sample's output, as the current one is not known yet.
            float v = Allpass(in1, a1[0], t1, u1) - TanhShaper(state1 * fb1);
            for (int s = 1; s < 5; ++s)
                v = Allpass(v, a1[s], t1, u1);
            const float p1 = Clean(v);
            state1 = Clean(ramp * p1);
            // In dual mode the second phaser takes the first one's output and both channels get
            // p2; otherwise it takes the right channel.
            const float in2 = dual * p1 + complement * xr;
            v = Allpass(in2, a2[0], t2, u2) - TanhShaper(state2 * fb2);
            for (int s = 1; s < 5; ++s)
                v = Allpass(v, a2[s], t2, u2);
            const float p2 = Clean(v);
            state2 = Clean(ramp * p2);
            ramp += (1.0f - ramp) * 0.08f;
            outL[n] = (complement * p1 + dual * p2) * wetGain + dryGain * xl;
            outR[n] = dryGain * xr + p2 * wetGain;
        }
    }
    mFeedbackState[0] = state1;
    mFeedbackState[1] = state2;
    mRamp = ramp;
    return 0;
}

void AnalogDualPhaser::Advance(const RunInfo& info)
{
    if (TakeOverParameters() || !mComputed)
        ControlUpdate();
    for (int32_t start = 0, end = 0; start < info.frames; start = end) {
        // Updates fall on the same frames as in Run: with 10 frames left on the countdown, 50
        // frames bring updates at frames 10 and 42 and leave 24.
        if (mCountdown == 0) {
            ModulationUpdate(info.tempo, info.sampleRate, kModulationInterval);
            mCountdown = kModulationInterval;
        }
        end = std::min(start + mCountdown, info.frames);
        mCountdown -= end - start;
    }
    for (int32_t n = 0; n < info.frames; ++n)
        mRamp += (1.0f - mRamp) * 0.08f;
}

int32_t AnalogDualPhaser::RunTine(const float* const* inputs, float* const* outputs, const RunInfo& info)
{
    const float fs = info.sampleRate;
    const int32_t frames = info.frames;
    const float d = mParams[kDryWet];
    const float wetGain = ((2.0f - 2.0f * d) * d + 1.0f) * (2.0f * d - d * d);
    const float dryGain = 1.0f - d * d;
    // The routing switches at once, while ModulationUpdate uses the smoothed mStereo, so in series
    // the second sine's offset still glides to half a turn.
    const float S = mSeries, notS = 1.0f - mSeries;
    // In series both channels' sum enters the first phaser: at half, as in
    // the dual mode, so the two sections in a row do not start 6 dB up.
    const float g = mSeries > 0.0f ? 0.5f : 1.0f;
    const float* inL = inputs[0];
    const float* inR = inputs[1];
    float* outL = outputs[0];
    float* outR = outputs[1];
    float* a1 = mAllpass[0];
    float* a2 = mAllpass[1];
    float state1 = mFeedbackState[0], state2 = mFeedbackState[1];
    float ramp = mRamp;
    for (int32_t start = 0, end = 0; start < frames; start = end) {
        if (mCountdown == 0) {
            ModulationUpdate(info.tempo, fs, kModulationInterval);
            mCountdown = kModulationInterval;
        }
        end = std::min(start + mCountdown, frames);
        mCountdown -= end - start;
        const float t1 = mCoefficient[0], u1 = 1.0f - t1;
        const float t2 = mCoefficient[1], u2 = 1.0f - t2;
        const float fb1 = mFeedback[0], fb2 = mFeedback[1];
        for (int32_t n = start; n < end; ++n) {
            const float xl = inL[n];
            const float xr = inR[n];
            const float in1 = (xl + S * xr) * g;
            float v = Allpass(in1, a1[0], t1, u1) - TanhShaper(state1 * fb1);
            for (int s = 1; s < 4; ++s)
                v = Allpass(v, a1[s], t1, u1);
            const float p1 = Clean(v);
            state1 = Clean(ramp * p1);
            const float in2 = S * p1 + notS * xr;
            v = Allpass(in2, a2[0], t2, u2) - TanhShaper(state2 * fb2);
            for (int s = 1; s < 4; ++s)
                v = Allpass(v, a2[s], t2, u2);
            const float p2 = Clean(v);
            state2 = Clean(ramp * p2);
            ramp += (1.0f - ramp) * 0.08f;
            outL[n] = (notS * p1 + S * p2) * wetGain + dryGain * xl;
            outR[n] = p2 * wetGain + dryGain * xr;
        }
    }
    mFeedbackState[0] = state1;
    mFeedbackState[1] = state2;
    mRamp = ramp;
    return 0;
}

} // namespace Norvane::dsp
