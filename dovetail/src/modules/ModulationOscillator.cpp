/*
 * Simulates a triangle-core oscillator frame by frame: a pitch amplifier combines the inputs and
 * settings, an exponential converter turns the result into a current and a base-emitter voltage,
 * and these set how fast the core moves between two thresholds. The waveform is shaped from the
 * core voltage, corrected near its edges and filtered into two outputs. OnPrepare derives the rate
 * constants, UpdateParameters the network and tuning constants, and Recompute, called within
 * OnProcess, the amplifier coefficients from both. What carries over between blocks lives in the
 * ModulationOscillatorState base, which RunsAs compares and TakeState copies.
 */
#include "modules/ModulationOscillator.h"

#include "CircuitMath.h"
#include "ModuleTools.h"
#include "ParameterSlots.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace Norvane::DovetailEngine {

const float ModulationOscillator::kQuantizedFrequency[kQuantizedSteps] = {
    0.001f, 0.011f, 0.021f, 0.03125f, 0.04175f, 0.0525f, 0.0635f, 0.07475f, 0.08625f, 0.098f, 0.10975f, 0.122f, 0.13425f, 0.147f, 0.16f, 0.173f, 0.1865f, 0.2f, 0.21375f, 0.228f, 0.24225f, 0.25675f, 0.2715f, 0.2865f, 0.3015f, 0.31675f, 0.3325f, 0.348f, 0.36375f, 0.37975f, 0.396f, 0.412f, 0.4285f, 0.44475f, 0.46125f, 0.47775f, 0.494f, 0.5105f, 0.527f, 0.5435f, 0.56f, 0.57625f, 0.5925f, 0.6085f, 0.6245f, 0.6405f, 0.65625f, 0.67175f, 0.687f, 0.70225f, 0.71725f, 0.732f, 0.7465f, 0.761f, 0.775f, 0.789f, 0.8025f, 0.816f, 0.829f, 0.842f, 0.8545f, 0.867f, 0.87925f, 0.891f, 0.90275f, 0.914f, 0.92525f, 0.93625f, 0.947f, 0.95725f, 0.9675f, 0.9775f, 0.9875f};

// The slots follow the order of Param, because mParameters is indexed by it.
ModulationOscillator::ModulationOscillator()
    : UnitModule(
          "ModulationOscillator", 2, 2,
          Slots{LinearSlot("FrequencyAmount", 0.0f, 1.0f), LinearSlot("FrequencyAmountModulation", -1.0f, 1.0f),
                SteppedSlot("FrequencyOffsetIsQuantized", 2), LinearSlot("FrequencyOffset", 0.0f, 1.0f),
                SteppedSlot("FrequencyOffsetQuantized", 73), LinearSlot("FrequencyOffsetModulation", -1.0f, 1.0f),
                SteppedSlot("Waveform", 3), LinearSlot("WaveformModulation", -1.0f, 1.0f), SteppedSlot("Keyboard", 2),
                SteppedSlot("Range", 2), LinearSlot("Fine", 0.0f, 1.0f), LinearSlot("FineModulation", -1.0f, 1.0f)})
{
}


namespace {

// The thresholds lie 5.770014 apart. Half of that, 2.885007, scales the edge corrections in
// Waveform, and kMid is the midpoint, so these numbers must change together.
constexpr float kTop = 5.8094826f;
constexpr float kBottom = 0.03946853f;
constexpr float kMid = 2.9244757f;
constexpr float kRampMid = 2.8434126f;
constexpr float kInvVt = 29.51678f;
// Fixed step of the amplifier's offset term. That term sets the DC pitch
// voltage, so it must not follow the sample rate.
constexpr float kOffsetStep = 2.2675737e-5f;

// Symmetric taps that sum to 1: a steady level passes unchanged and the filtered signal comes four
// frames late.
constexpr float kFirTaps[9] = {0.01424905f, -0.05980679f, 0.25977209f, -0.82539731f, 2.22236586f,
                               -0.82539731f, 0.25977209f,  -0.05980679f, 0.01424905f};

// Network constants of the low range, high range, and high range with keyboard.
constexpr float kNetworkM[3][9] = {
    {0.0f, 0.0025675317738205194f, 0.021261898800730705f, 0.09308061748743057f, 0.021316630765795708f,
     0.09332823753356934f, -0.00018889510829467326f, -3.1419575214385986f, 0.0f},
    {0.0f, 0.0001409743126714602f, 0.014128053560853004f, 0.05461432784795761f, 0.014130045659840107f,
     0.054630134254693985f, -1.037157835526159e-05f, 0.06569139659404755f, -5.048164367675781f},
    {0.0f, 8.722810889594257e-05f, 0.01422111690044403f, 0.06583134084939957f, 0.014222357422113419f,
     0.06584518402814865f, -6.417432814487256e-06f, 0.7370179891586304f, -5.518267631530762f}};
constexpr float kNetworkW0[3] = {-4.0410194f, -5.715199f, -5.7009864f};
constexpr float kNetworkBScale[3] = {0.9914472f, 0.99460894f, 0.9908375f};
constexpr float kNetworkBOffset[3] = {0.0f, 0.0053910636f, 0.009162504f};

inline bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

// Bounds the exponent so that the result neither overflows nor reaches zero: exp(87) is about
// 6e37, below the float limit of 3.4e38.
inline float SafeExp(float x)
{
    return std::exp(Clamp(x, -87.0f, 87.0f));
}

// Core voltage for the charge q: about 4.72 at q = 0, falling by almost 1 per unit of q. A rising
// core therefore needs a negative current. The root's argument is held at zero so that a very
// negative q gives no NaN.
inline float CoreVoltage(float q)
{
    const float s = q + 3980214.3f;
    return std::sqrt(s > 0.0f ? s : 0.0f) * 0.0005221142f - 0.999995f * q + 3.6829715f;
}

// Correction at phase p past a step, with n the phase advance per frame. It ends two frames after
// the step: with n = 0.01, p = 0.015 is corrected and p = 0.03 is not.
inline float Edge(float p, float n)
{
    return p < 2.0f * n ? ResidualP6(p / n) - 1.0f : 0.0f;
}

// Corrects both sides of a step at phase 0: p is the distance after it and 1 - p the distance
// before the next one.
inline float R4(float p, float n)
{
    return Edge(p, n) - Edge(1.0f - p, n);
}

inline float Wrap(float ph)
{
    return ph >= 0.5f ? ph - 0.5f : ph + 0.5f;
}

// Two opposite steps per cycle, at phases 0 and 0.5. Wrap moves the second one to 0 so that Edge
// serves both.
inline float R5(float p, float n)
{
    const float p2 = Wrap(p);
    return Edge(1.0f - p, n) - Edge(p, n) + Edge(p2, n) - Edge(1.0f - p2, n);
}

} // namespace

void ModulationOscillator::OnPrepare(float sampleRate, uint32_t)
{
    const double fs = sampleRate;
    const double t = 1.0 / fs;
    mFs = sampleRate;
    mT = static_cast<float>(t);
    mGIn = static_cast<float>(-1970489.0 * t);
    const double b = 1.034e-7 * fs;
    const double r[3] = {389.4791, 7093.491, 11464.194};
    // One pair per network, tied to the sample rate. UpdateParameters copies the pair in use to
    // mNG and mNO.
    for (int i = 0; i < 3; ++i) {
        mNet[i][0] = static_cast<float>(1.0 / (2.0 * b * r[i] + 2.0 * r[i]));
        mNet[i][1] = static_cast<float>(-3.064306e-10 / ((b + 1.0) * r[i]));
    }
    const double l = std::log(1.034e-7 / (t + 1.034e-7));
    mEA = static_cast<float>(-0.675 * l);
    mEB = static_cast<float>(0.033879034 * l);
    mEC = static_cast<float>(1.034e-7 * fs + 1.0);
    mED = static_cast<float>(std::log(t) - 2.43641);
    // Phase advance per frame for a unit of core current: the factor times the 5.77 swing is 0.5,
    // half a cycle. The rise takes the minus sign because its current is negative.
    mIncF = static_cast<float>(0.08665447 * t);
    mIncR = static_cast<float>(-0.08665447 * t);
    const double pi = 3.14159265358979323846;
    // The output filter has gain 1 for a steady level and -0.5 at half the sample rate. The
    // prewarped tangent needs a rate above 2 x rho, about 11.3 kHz, to stay on its positive
    // branch.
    const double rho = std::sqrt(32000000.0);
    const double u = std::tan(pi * rho * t) * 32000000.0;
    const double f = 1.0 / (-u - 8000.0 * rho);
    mO0 = static_cast<float>((4000.0 * rho - u) * f);
    mO1 = static_cast<float>((-4000.0 * rho - u) * f);
    mO2 = static_cast<float>((8000.0 * rho - u) * f);
    // The control is read here, so a later change takes effect at the next prepare.
    mPostOn = postFilterControl >= 0.5f;
    mSmooth = static_cast<float>(std::exp(-100.0 / fs));
    for (float& h : mHistory)
        h = 0.0f;
}

void ModulationOscillator::OnReset()
{
    // Seeds the amplifier's memory for the current rate, so mT must be set first.
    const double p = std::tan(52905.992 * mT);
    mAS = static_cast<float>(10.884588 / (p + 1.0));
    mVN = 0.0f;
    mQ = 0.0f;
    mRising = false;
    mVc = kMid;
    mW = kMid;
    mSO = 0.0f;
    for (float& h : mHistory)
        h = 0.0f;
    mRecompute = false;
    mAmount = mFrequency = 0.0f;
    mConverter.Clear();
}

bool ModulationOscillator::UpdateParameters(dsp::BlockContext&)
{
    const bool high = mParameters[kRange].value > 0.5f;
    const float k = mParameters[kKeyboard].value;
    if (IsChanged(kRange) || IsChanged(kFine) || IsChanged(kFineModulation) || IsChanged(kKeyboard)) {
        if (IsChanged(kRange) || IsChanged(kKeyboard)) {
            // Range low gives network 0 whatever the keyboard switch says; range high gives 1, or
            // 2 with the keyboard on.
            mNetwork = !high ? 0 : (k > 0.5f ? 2 : 1);
            mNG = mNet[mNetwork][0];
            mNO = mNet[mNetwork][1];
            for (int i = 0; i < 9; ++i)
                mM[i] = kNetworkM[mNetwork][i];
            mVw = kNetworkW0[mNetwork] / 9.0f + 1.0f;
            // The cache is keyed by g and az alone, so results of the former network must go.
            mConverter.Clear();
            mBScale = kNetworkBScale[mNetwork];
            mBOffset = kNetworkBOffset[mNetwork];
        }
        if (IsChanged(kFine) || IsChanged(kFineModulation)) {
            const float phi = Clamp(mParameters[kFine].value + mParameters[kFineModulation].value, 0.0f, 1.0f);
            mFA = 1.0f + 0.09436274f * phi;
            mFB = 1.0f + 0.18855517f * phi;
            mFC = mFA + 0.09436274f * phi;
        }
        // With Keyboard at 0 this is zero, and so is mKA, which cuts input 0 off from the pitch.
        // The constants below combine network and fine tuning, so a change of either rebuilds
        // them.
        mKK = -0.50555557f * mFC * k;
        mF = mVw * mFC;
        mFinv = 1.0f / mF;
        mFc = mVw * mFB * 1.8551667e-5f + k * 1.0111111e-7f;
        mFd = mF * mM[8];
        mFe = mFA * 11.375f * mVw + mFd;
        mRecompute = true;
    }
    // The amount and the continuous offset are not tested here because their glide in OnProcess
    // triggers Recompute itself.
    if (IsChanged(kFrequencyAmountModulation) || IsChanged(kFrequencyOffsetModulation) ||
        (IsChanged(kFrequencyOffsetIsQuantized) && high))
        mRecompute = true;
    if (IsChanged(kWaveform) || IsChanged(kWaveformModulation)) {
        // Waveform 1 with modulation 0.3 gives 1.6 and selects the ramp; with -0.3 it gives 0.4
        // and selects the triangle.
        const float x = mParameters[kWaveform].value + 2.0f * mParameters[kWaveformModulation].value;
        mMode = x < 0.5f ? 0 : (x < 1.5f ? 1 : 2);
    }
    return true;
}

// Builds a one-pole low-pass in bilinear form from the gliding settings and their modulation. As
// mF times mFinv is 1, mKB equals (tn - 1) / (tn + 1), whose size stays below 1 for a positive tn,
// so the recursion in OnProcess decays.
void ModulationOscillator::Recompute()
{
    const float a = Clamp(mParameters[kFrequencyAmountModulation].value + mAmount, 0.0f, 1.0f);
    const float b = Clamp(mParameters[kFrequencyOffsetModulation].value + mFrequency, 0.0f, 1.0f);
    const float bp = mBScale * b + mBOffset;
    const float ea = a * (1.0f - a);
    const float eb = bp * (1.0f - bp);
    const float potA = Pot(a), potB = Pot(bp);
    const float omega =
        mF / (((1.0532408e-7f * ea + 1.8958333e-7f) * eb + 1.8958333e-7f * ea + 3.0333334e-7f) * potB * potA * mF + mFc);
    // The prewarped tangent stays below its pole at any rate.
    const float tn = std::tan(Clamp(omega * mT, 1e-9f, 1.55f));
    const float bb = mFinv / (tn + 1.0f);
    const float a2 = bb * tn;
    mKA = a2 * mKK;
    mKB = bb * mF * (tn - 1.0f);
    // Zero at a = 0, where input 1 leaves the pitch alone.
    mKC = (0.3159722f * a - 1.0743055f) * a * potA * a2 * mF;
    mKD = (mFd / std::tan(omega * kOffsetStep) + mFe) * a2 + (4.265625f * bp - 14.503125f) * bp * potB * a2 * mF;
}

// The phase ph runs from 0 to 0.5 on the rise and on to 1 on the fall. Beyond half a cycle per
// frame no waveform can be represented, so a constant level is returned.
float ModulationOscillator::Waveform(float v, float ph, float n, bool rising) const
{
    if (n > 0.5f)
        return mMode == 2 ? kRampMid : kMid;
    // Keeps p / n finite in the corrections: a zero, negative or NaN advance becomes 1e-9.
    n = n > 1e-9f ? n : 1e-9f;
    switch (mMode) {
    case 0:
        return v - ResidualRamp(ph, n) * 2.885007f;
    case 1:
        return (rising ? kTop : kBottom) - R5(ph, n) * 2.885007f;
    default: {
        // The rise goes from about 2.82 to 6.16 and the fall from -0.02 to 2.87. That leaves a
        // step of 6.18 at the top and one of 0.05 at the bottom, and each R4 term is scaled by
        // half of its step.
        const float s = rising ? 0.57966644f * v + 2.7955885f : 2.8880923f - 0.5f * v;
        return s - R4(Wrap(ph), n) * 3.0898998f - R4(ph, n) * 0.02494547f;
    }
    }
}

// Makes a first estimate with Lambert W, then alternates three times between the amplifier side z
// and the node voltage v. There is no convergence test, so the number of rounds does not depend on
// the input.
void ModulationOscillator::Convert(float g, float az, float& ic, float& vbe)
{
    const float m1 = mM[1], m2 = mM[2], m3 = mM[3], m4 = mM[4], m5 = mM[5], m6 = mM[6], m7 = mM[7];
    const float jv = g * mNG + mNO;
    const float kv = 19.923826f * jv;
    const float iv = g * m1 + az * m2 + m3;
    const float av = 19.923826f * iv + mEA;
    const float z0 = SafeExp(av) * kv;
    float o = iv - LambertW(z0) * 0.05019116f;
    // Lambert W is real only from -1/e upwards, and the first form also needs o up to mEB.
    // Anything else, NaN included, takes this second form.
    if (!(z0 >= -0.36787945f && o <= mEB))
        o = LambertW(SafeExp(2.0f * kv - av) * kv) * 0.05019116f + iv - 2.0f * jv;

    // Node solve.
    const float gp = kInvVt * g;
    const auto node = [&](float z) {
        // mEC is above 1 and so is bz, which keeps the logarithm and the division defined.
        const float bz = SafeExp(-16.084661f - z) * mFs + mEC;
        return Clamp(WrightOmega(std::log(bz) + (z - gp) + mED) * 0.033879034f / bz + g, -15.0f, 15.0f);
    };
    float v = node(kInvVt * o);
    float z = 0.0f;
    for (int s = 0; s < 3; ++s) {
        const float p = az * m4 + m5;
        const float y = WrightOmega((p - v) * 13.592368f + m7);
        z = (y * m6 + p) * kInvVt;
        v = node(z);
    }

    mVN = v;
    const float zc = SafeExp(z) + 1.0f;
    ic = WrightOmegaFast(std::log(zc) - kInvVt * mVN - 18.52107f) * 1.219473e9f / zc - 11.029944f;
    // The floor keeps the logarithm finite when ic reaches -1 or less; vbe then stops at about
    // -1.2.
    vbe = 0.026f * std::log(ic + 1.0f > 1e-20f ? ic + 1.0f : 1e-20f);
}

bool ModulationOscillator::OnProcess(dsp::BlockContext& block)
{
    if (!block.outputs || block.numOutputs < 2 || !block.outputs[0] || !block.outputs[1])
        return false;
    const bool high = mParameters[kRange].value > 0.5f;
    const bool quantized = high && mParameters[kFrequencyOffsetIsQuantized].value > 0.5f;
    const float amountTarget = mParameters[kFrequencyAmount].value;
    float frequencyTarget = mParameters[kFrequencyOffset].value;
    if (quantized) {
        int index = static_cast<int>(mParameters[kFrequencyOffsetQuantized].value);
        index = index < 0 ? 0 : (index >= kQuantizedSteps ? kQuantizedSteps - 1 : index);
        frequencyTarget = kQuantizedFrequency[index];
    }
    if (quantized || (IsChanged(kFrequencyOffsetIsQuantized) && high))
        mFrequency = frequencyTarget;

    const float* in0 = block.inputs && block.numInputs > 0 ? block.inputs[0] : nullptr;
    const float* in1 = block.inputs && block.numInputs > 1 ? block.inputs[1] : nullptr;
    float* out0 = block.outputs[0];
    float* out1 = block.outputs[1];

    for (uint32_t i = 0; i < block.frames; ++i) {
        // The comparisons are exact, and the snap within 0.001 of the target lets them settle.
        // Until then the coefficients are rebuilt on each frame.
        const bool moving = mAmount != amountTarget || mFrequency != frequencyTarget;
        if (mRecompute || moving) {
            if (mAmount != amountTarget) {
                mAmount = amountTarget + (mAmount - amountTarget) * mSmooth;
                if (std::fabs(mAmount - amountTarget) < 0.001f)
                    mAmount = amountTarget;
            }
            if (mFrequency != frequencyTarget) {
                mFrequency = frequencyTarget + (mFrequency - frequencyTarget) * mSmooth;
                if (std::fabs(mFrequency - frequencyTarget) < 0.001f)
                    mFrequency = frequencyTarget;
            }
            Recompute();
            mRecompute = false;
        }
        const float x0 = in0 ? in0[i] : 0.0f;
        const float x1 = in1 ? in1[i] : 0.0f;

        // Pitch amplifier.
        const float g = mGIn + mVN;
        const float ay = x1 * mKC + x0 * mKA + mKD;
        const float az = Clamp(ay + mAS, -15.0f, 15.0f);

        // Exponential converter: the core's current for the amplifier's
        // output and the converter's node, which settle while the pitch
        // holds still.
        float ic, vbe;
        if (const std::array<float, 3>* r = mConverter.Find({g, az})) {
            mVN = (*r)[0];
            ic = (*r)[1];
            vbe = (*r)[2];
        } else {
            Convert(g, az, ic, vbe);
            mConverter.Store({mVN, ic, vbe});
        }

        // Triangle core between the two comparator thresholds.
        float done = 0.0f, left = 1.0f;
        // Each pass runs the core for what is left of the frame; one that crosses a threshold
        // stops there, turns and leaves the rest to the next. Four passes bound the work, and if
        // none settles, mW keeps its former value.
        for (int pass = 0; pass < 4; ++pass) {
            if (mRising) {
                // The current depends on its key alone, so this memo needs no clearing when rate
                // or settings change.
                const float zr = mRiseCurrent((2.9047413f - vbe) * kInvThermalVoltage, [](float g1) {
                    return (WrightOmega(26.595064f - g1) * 9.98283e-4f - 5.911e-15f -
                            (SafeExp(78.958855f - g1) - 5.911e-15f)) *
                           212765950.0f;
                });
                const float t = left * mT * zr + mQ;
                const float vc = CoreVoltage(t);
                if (vc <= kTop) {
                    mQ = t;
                    mVc = vc;
                    mW = Waveform(vc, 0.0866549f * vc - 0.0034201415f, zr * mIncR, true);
                    if (vc == kTop)
                        mRising = false;
                    break;
                }
                // Linear estimate of the crossing as a fraction of the frame: from 5.0 towards
                // 6.0, the top is met at x = 0.809, leaving 0.191 for the fall. Without upward
                // movement x stays at done, which avoids a division by zero.
                const float x = mVc < vc ? (mVc - left * kTop - vc * done) / (mVc - vc) : done;
                mRising = false;
                mVc = kTop;
                // Interpolates the charge at the same point, before left and done change, as it
                // needs their old values.
                mQ = ((x - done) * t + (1.0f - x) * mQ) / left;
                left = 1.0f - x;
                done = x;
            } else {
                const float zf =
                    mFallCurrent((1.3636364f - (ic * 1.5395034e-13f + vbe)) * kInvThermalVoltage, [](float g2) {
                        return (WrightOmega(26.595064f - g2) * 9.98283e-4f - 5.911e-15f -
                                (SafeExp(-32.002953f - g2) - 5.911e-15f)) *
                               212765950.0f;
                    });
                const float t = left * mT * zf + mQ;
                const float vc = CoreVoltage(t);
                if (vc >= kBottom) {
                    mQ = t;
                    mVc = vc;
                    mW = Waveform(vc, 1.0034201f - 0.0866549f * vc, zf * mIncF, false);
                    if (vc == kBottom)
                        mRising = true;
                    break;
                }
                const float x = mVc > vc ? (mVc - left * kBottom - vc * done) / (mVc - vc) : done;
                mRising = true;
                mVc = kBottom;
                mQ = ((x - done) * t + (1.0f - x) * mQ) / left;
                left = 1.0f - x;
                done = x;
            }
            // Written in the negative so that a NaN also ends the loop.
            if (!(left > 1e-6f))
                break;
        }
        // The charge feeds the next frame, so a non-finite value would persist without this
        // restart.
        if (!std::isfinite(mQ) || !std::isfinite(mVc)) {
            mQ = 0.0f;
            mVc = kMid;
        }

        // Output section.
        const float w = mW;
        const float y = w * mO0 + mSO;
        mSO = w * mO1 - y * mO2;
        mAS = ay - az * mKB;
        // On a slow triangle the core's 0.04 to 5.81 becomes about -3.58 to 3.59 here and 0.57 to
        // 10.40 on output 1.
        const float o0 = 1.2419355f * y - 3.6290324f;
        out0[i] = o0;
        out1[i] = 1.3723829f * o0 + 5.4783583f;
    }

    // Output 1 has already been derived from the unfiltered signal, so with the filter on, output
    // 0 lags it by four frames.
    if (mPostOn)
        PostFilter(out0, block.frames);
    return true;
}

static_assert(std::is_trivially_copyable_v<ModulationOscillatorState> &&
              sizeof(ModulationOscillatorState) % sizeof(float) == 0);

// Cached results and the sign of zero count as differences too, so two oscillators that would
// sound alike can still compare unequal.
bool ModulationOscillator::RunsAs(const ModulationOscillator& other) const
{
    if (AnyChanged() || other.AnyChanged() || GetBlockSize() != other.GetBlockSize() ||
        !SameBits(GetRampStep(), other.GetRampStep()) || !SameBits(GetSampleRate(), other.GetSampleRate()) ||
        GetNumParameters() != other.GetNumParameters())
        return false;
    for (uint32_t i = 0; i < GetNumParameters(); ++i)
        if (!SameBits(GetParameterSlot(i).value, other.GetParameterSlot(i).value))
            return false;
    return std::memcmp(static_cast<const ModulationOscillatorState*>(this),
                       static_cast<const ModulationOscillatorState*>(&other), sizeof(ModulationOscillatorState)) == 0;
}

// Copies no settings and writes no audio: RunsAs must have held before the block, and the caller
// provides the outputs.
void ModulationOscillator::TakeState(const ModulationOscillator& other)
{
    static_cast<ModulationOscillatorState&>(*this) = other;
    SetBlockSize(other.GetBlockSize());
}

void ModulationOscillator::PostFilter(float* io, uint32_t frames)
{
    // The inputs in one line behind the last eight (oldest first), so that
    // no history moves per frame; four outputs at a time, each lane the
    // same products summed in the same order as one frame at a time.
    typedef float Four __attribute__((vector_size(4 * sizeof(float))));
    constexpr uint32_t kChunk = 64;
    float line[8 + kChunk];
    for (int k = 0; k < 8; ++k)
        line[k] = mHistory[7 - k];
    for (uint32_t start = 0; start < frames; start += kChunk) {
        const uint32_t count = std::min(kChunk, frames - start);
        float* out = io + start;
        // The inputs are copied out first, since the results overwrite them in place.
        std::memcpy(line + 8, out, count * sizeof(float));
        uint32_t i = 0;
        for (; i + 4 <= count; i += 4) {
            const auto at = [&](uint32_t from) {
                Four v;
                std::memcpy(&v, line + from, sizeof(v));
                return v;
            };
            Four y = kFirTaps[0] * at(i + 8);
            for (int k = 0; k < 8; ++k)
                y += kFirTaps[k + 1] * at(i + 7 - k);
            std::memcpy(out + i, &y, sizeof(y));
        }
        for (; i < count; ++i) {
            float y = kFirTaps[0] * line[i + 8];
            for (int k = 0; k < 8; ++k)
                y += kFirTaps[k + 1] * line[i + 7 - k];
            out[i] = y;
        }
        // Keeps the last eight inputs for the next chunk. The ranges overlap when count is below
        // 8, as with the 6 frames left over from a block of 70, hence memmove.
        std::memmove(line, line + count, 8 * sizeof(float));
    }
    // mHistory is stored newest first, the reverse of line.
    for (int k = 0; k < 8; ++k)
        mHistory[k] = line[7 - k];
}

} // namespace Norvane::DovetailEngine
