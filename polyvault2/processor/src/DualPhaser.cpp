/*
 * Turns stereo input into phased output in two layers. A control pass, run through the cadence,
 * moves the LFOs and smoothed controls and derives the allpass coefficients and mix gains; the
 * sample loop then uses these until the next pass. Parameter changes are first converted to rates
 * and mode flags, which the control pass relies on. Filter and feedback states carry over from
 * block to block, and a reset makes the next block convert the parameters again.
 */
#include "DualPhaser.h"

#include <algorithm>
#include <cmath>

namespace Norvane::Polyvault {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;
constexpr int kLowestSemitone = -120;
constexpr int kSemitoneEntries = 313; // -120 to 192

std::array<float, kSemitoneEntries> MakeSemitoneTable()
{
    std::array<float, kSemitoneEntries> table{};
    for (int k = 0; k < kSemitoneEntries; ++k)
        table[static_cast<size_t>(k)] = static_cast<float>(std::pow(2.0, (k + kLowestSemitone) / 12.0));
    table[kSemitoneEntries - 1] = 65534.88f; // the tabulated top entry
    return table;
}

// Built when the library loads, never on the audio thread.
const std::array<float, kSemitoneEntries> kSemitoneRatios = MakeSemitoneTable();

// 0 for magnitudes below 2^-54 and for values that are not finite.
inline float Flush(float v)
{
    const float a = std::fabs(v);
    // A NaN fails both comparisons and becomes 0, so it cannot settle in a recursive state.
    return a >= 5.551115e-17f && a <= 3.4e38f ? v : 0.0f;
}

// Pade approximant of tanh, limited to [-1, 1].
inline float TanhPade(float x)
{
    const float x2 = x * x;
    const float x4 = x2 * x2;
    const float x6 = x4 * x2;
    const float y =
        x * (x6 + 378.0f * x4 + 17325.0f * x2 + 135135.0f) / (28.0f * x6 + 3150.0f * x4 + 62370.0f * x2 + 135135.0f);
    return std::clamp(y, -1.0f, 1.0f);
}

// One first-order allpass section: p = -w v; o = p + s; s = o t + p.
inline float AllpassStage(float v, float& s, float t, float w)
{
    // With t + w = 1 the section works out as (t - z^-1) / (1 - t z^-1): gain 1 at every
    // frequency, only the phase turns. The pole sits at t, so t must stay inside the unit circle,
    // and w must always be set along with t.
    const float p = Flush(-w * v);
    const float o = p + s;
    s = Flush(o * t + p);
    return o + v;
}

} // namespace

int32_t AnalogDualPhaser::DivisionCode(float x)
{
    static constexpr int32_t kCodes[16] = {-15, -14, -13, -12, -11, -10, -9, -8, -7, -6, -5, -4, -3, -2, 1, 2};
    const float steps = x * 16.0f;
    // Zero, negative and NaN positions take the slowest division. Inside the range, 0.5 gives step
    // 8 and code -7, while 0.9 gives step 14 and code 1.
    if (!(steps > 0.0f))
        return kCodes[0];
    return kCodes[steps >= 15.0f ? 15 : static_cast<int>(steps)];
}

float AnalogDualPhaser::SemitoneRatio(float semitones)
{
    if (semitones > 192.0f)
        return kSemitoneRatios[kSemitoneEntries - 1];
    if (!(semitones >= -120.0f)) // also a NaN
        return 0.000977f;
    const float position = semitones - static_cast<float>(kLowestSemitone);
    // The cap keeps entry k + 1 inside the table: at exactly 192 semitones k is 311 and f is 1,
    // which yields the last entry.
    const int k = std::min(static_cast<int>(position), kSemitoneEntries - 2);
    const float f = position - static_cast<float>(k);
    return kSemitoneRatios[static_cast<size_t>(k)] +
           (kSemitoneRatios[static_cast<size_t>(k) + 1] - kSemitoneRatios[static_cast<size_t>(k)]) * f;
}

void AnalogDualPhaser::Prepare()
{
    mParams.Clear();
    mReady = true;
    Reset();
}

void AnalogDualPhaser::Reset()
{
    // The codes and free rates are zeroed below, so they must be computed again even if no
    // parameter changes.
    mComputed = false;
    std::fill(&mAllpass[0][0], &mAllpass[0][0] + 10, 0.0f);
    mPhase[0] = mPhase[1] = 0.0f;
    mNoise[0] = Noise{kSeed1};
    mNoise[1] = Noise{kSeed2};
    mCode[0] = mCode[1] = 0;
    mFreeRate[0] = mFreeRate[1] = 0.0f;
    mStereo = 0.0f;
    mDepth[0] = mDepth[1] = 0.0f;
    mFeedback[0] = mFeedback[1] = 0.0f;
    mCadence.Restart();
}

void AnalogDualPhaser::UpdateParameters()
{
    const auto& v = mParams.mValues;
    for (int i = 0; i < 2; ++i) {
        const float rate = ClampUnit(v[i == 0 ? kRate1 : kRate2], 0.0f);
        mCode[i] = DivisionCode(rate);
        // Exponential curve from 0 to about 12, with a floor of 0.001; the middle position gives
        // about 0.91.
        const float free = 12.0f * 0.006783655f * (std::exp(5.0f * rate) - 1.0f);
        mFreeRate[i] = free > 0.001f ? free : 0.001f;
    }
    // The cast truncates, so only a full 1 selects dual mode; 0.9 still counts as off.
    mDual = static_cast<int32_t>(ClampUnit(v[kDualMode], 0.0f));
    mComplement = static_cast<float>(1 - mDual);
    mComputed = true;
}

float AnalogDualPhaser::NoiseStep(Noise& noise, float rate, float fs)
{
    // int32 arithmetic that wraps around.
    noise.seed = static_cast<int32_t>(static_cast<uint32_t>(noise.seed) * 196314165u + 907633515u);
    const float n = static_cast<float>(noise.seed) * 4.656613e-10f;
    // Kept below a quarter turn, so the filter stays a low-pass at low rates.
    const float angle = std::min(kPi * (15.0f * rate + 0.3f) / fs, 1.5f);
    // Second-order low-pass by the bilinear transform, heavily damped by the 8k term and with a
    // gain of 1 at DC. The 0.3 in the angle keeps the tangent above 0 even at a rate of 0.
    const float k = 1.0f / std::tan(angle);
    const float g = 1.0f / (k * k + 8.0f * k + 1.0f);
    const float y = Flush(2.0f * g * noise.x1 + g * n + g * noise.x2 - 2.0f * g * (1.0f - k * k) * noise.y1 -
                          (1.0f - 8.0f * k + k * k) * g * noise.y2);
    noise.x2 = noise.x1;
    noise.x1 = n;
    noise.y2 = noise.y1;
    noise.y1 = y;
    return y;
}

void AnalogDualPhaser::Modulate(float tempo, float fs)
{
    const auto& v = mParams.mValues;
    // Each call covers 1 % of the remaining distance, so about 63 % of a jump is done after 100
    // calls. The feedback below moves by a quarter per call.
    mStereo += (ClampUnit(v[kStereo], 0.0f) - mStereo) * 0.01f;
    mDepth[0] += (ClampUnit(v[kDepth1], 0.0f) - mDepth[0]) * 0.01f;
    mDepth[1] += (ClampUnit(v[kDepth2], 0.0f) - mDepth[1]) * 0.01f;
    // At a feedback of 1 a resonance would hold for ever; at most 0.75 it
    // lifts at most 12 dB and dies away within milliseconds.
    mFeedback[0] += (std::min(ClampUnit(v[kFeedback1], 0.0f), 0.75f) - mFeedback[0]) * 0.25f;
    mFeedback[1] += (std::min(ClampUnit(v[kFeedback2], 0.0f), 0.75f) - mFeedback[1]) * 0.25f;

    const bool synced = v[kMidiSync] > 0.0f;
    for (int i = 0; i < 2; ++i) {
        const int32_t code = mCode[i];
        // At 120 beats per minute code 2 gives 4, and code -15 gives 2 / 15, about 0.133.
        mRate[i] = !synced     ? mFreeRate[i]
                   : code >= 0 ? tempo * static_cast<float>(code) / 60.0f
                               : tempo / 60.0f / static_cast<float>(-code);
    }

    const float advance = static_cast<float>(kBlockFrames) * 0.5f / fs;
    auto stepPhase = [&](int i) {
        const float p = std::fmod(mPhase[i] + kTwoPi * advance * mRate[i], kTwoPi);
        mPhase[i] = std::isfinite(p) ? p : 0.0f;
    };
    if (v[kType1] != 0.0f) {
        mModulation[0] = 10.0f * NoiseStep(mNoise[0], mRate[0], fs);
    } else {
        // The phase is read before it advances, so the sweep starts from 0 after a reset.
        mModulation[0] = std::sin(mPhase[0]);
        stepPhase(0);
    }
    if (v[kType2] != 0.0f) {
        const float own = 10.0f * NoiseStep(mNoise[1], mRate[1], fs);
        // Needs phaser 1's modulation of this same pass, so the order of the two matters. At
        // stereo 0 both phasers sweep together; at 1 the second follows its own noise.
        mModulation[1] = mStereo * own + (1.0f - mStereo) * mModulation[0];
    } else {
        // Stereo shifts the second sine by up to half a turn, which makes the two sweeps opposite
        // when their phases agree.
        mModulation[1] = std::sin(mPhase[1] + kPi * mStereo);
        stepPhase(1);
    }

    for (int i = 0; i < 2; ++i) {
        // The sweep is in semitones around 520 Hz: a modulation of 1 at depth 0.1 is 10 semitones
        // up, about 926 Hz.
        const float fc = std::clamp(520.0f * SemitoneRatio(100.0f * mModulation[i] * mDepth[i]), 10.0f, 16000.0f);
        // Below -2.4 the series of exp() leaves the unit circle (fc above
        // 0.38 fs, which only rates under 42 kHz reach).
        const float b = std::max(-kTwoPi * fc / fs, -2.4f);
        // Third-order series of exp(b), the pole for the corner frequency. At the limit of -2.4 it
        // gives -0.824, still inside the unit circle.
        mT[i] = ((b / 6.0f + 0.5f) * b + 1.0f) * b + 1.0f;
        mW[i] = 1.0f - mT[i];
    }

    const float m = ClampUnit(v[kDryWet], 0.0f);
    // Fully dry gives wet 0 and dry 1, fully wet the reverse. In the middle wet is 1.125 and dry
    // 0.75, so the two do not sum to 1.
    mWetGain = ((2.0f - 2.0f * m) * m + 1.0f) * (2.0f * m - m * m);
    mDryGain = 1.0f - m * m;
}

void AnalogDualPhaser::Process(const float* const* inputs, float* const* outputs, const BlockRecord& block)
{
    // Pull stands first so that it runs on every block; behind the flag, short-circuiting could
    // skip it.
    if (mParams.Pull() || !mComputed)
        UpdateParameters();
    const float tempo = block.tempo;
    const float fs = block.sampleRate;
    const float d = static_cast<float>(mDual);
    const float complement = mComplement;
    const float* inL = inputs[0];
    const float* inR = inputs[1];
    float* outL = outputs[0];
    float* outR = outputs[1];
    // Kept outside the callbacks so that the feedback and its fade run on across control passes;
    // they are stored once at the end.
    float f1 = mFeedbackState[0], f2 = mFeedbackState[1];
    float fade = mFade;

    mCadence.Run(
        block.frames, [&] { Modulate(tempo, fs); },
        [&](int32_t start, int32_t end) {
            const float t1 = mT[0], w1 = mW[0], t2 = mT[1], w2 = mW[1];
            const float fb1 = mFeedback[0], fb2 = mFeedback[1];
            const float wet = mWetGain, dry = mDryGain;
            float* s1 = mAllpass[0];
            float* s2 = mAllpass[1];
            for (int32_t n = start; n < end; ++n) {
                // Both inputs are read before either output is written, so a channel may be
                // processed in place.
                const float L = inL[n];
                const float R = inR[n];
                // With d = 0 phaser 1 gets the left input and phaser 2 the right. With d = 1
                // phaser 1 gets the sum, phaser 2 gets phaser 1's output, and both outputs carry
                // phaser 2.
                const float a = L + d * R;
                // The feedback is the previous sample's output, subtracted after the first stage;
                // the tanh limits it to 1 in magnitude.
                float v = Flush(AllpassStage(a, s1[0], t1, w1) - TanhPade(fb1 * f1));
                for (int k = 1; k < 5; ++k)
                    v = AllpassStage(v, s1[k], t1, w1);
                const float p1 = v;
                f1 = Flush(fade * p1);

                const float a2 = complement * R + d * p1;
                v = Flush(AllpassStage(a2, s2[0], t2, w2) - TanhPade(fb2 * f2));
                for (int k = 1; k < 5; ++k)
                    v = AllpassStage(v, s2[k], t2, w2);
                const float p2 = v;
                f2 = Flush(fade * p2);

                // Closes 8 % of the gap to 1 per sample, so the feedback enters gradually after
                // construction.
                fade += (1.0f - fade) * 0.08f;
                outL[n] = (d * p2 + complement * p1) * wet + dry * L;
                outR[n] = p2 * wet + dry * R;
            }
        });

    mFeedbackState[0] = f1;
    mFeedbackState[1] = f2;
    mFade = fade;
}

} // namespace Norvane::Polyvault
