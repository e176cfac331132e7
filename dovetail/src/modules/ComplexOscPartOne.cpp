/*
 * Turns key, modulation and knob values into a band-limited ramp on output 0 and a pulse on output
 * 1. In each frame the input amplifier makes a control voltage, Convert turns it into a current,
 * and CoreStep runs the charge and discharge cycle once or twice before a filter finishes each
 * wave. OnPrepare must come before OnReset, which builds the resting state from rate-dependent
 * constants. UpdateParameters picks the polarity constants and marks what changed; the next
 * processed frame applies it through Recompute.
 */
#include "modules/ComplexOscPartOne.h"

#include "ModuleTools.h"
#include "ParameterSlots.h"

#include <algorithm>
#include <cmath>

namespace Norvane::DovetailEngine {

// The steps grow from about 0.00975 at both ends to 0.0165 in the middle (0.4765 to 0.493), so a
// semitone is not a fixed knob distance and has to be looked up.
const float ComplexOscPartOne::kQuantizedPitch[kQuantizedSteps] = {
    0.00075f, 0.0105f,  0.02075f, 0.031f,   0.0415f,  0.05225f, 0.06325f, 0.0745f,  0.086f,   0.09775f, 0.10975f,
    0.12175f, 0.13425f, 0.14675f, 0.15975f, 0.17275f, 0.18625f, 0.19975f, 0.21375f, 0.22775f, 0.242f,   0.2565f,
    0.27125f, 0.286f,   0.30125f, 0.3165f,  0.332f,   0.3475f,  0.36325f, 0.37925f, 0.39525f, 0.41125f, 0.4275f,
    0.44375f, 0.46025f, 0.4765f,  0.493f,   0.5095f,  0.52575f, 0.54225f, 0.5585f,  0.57475f, 0.591f,   0.607f,
    0.623f,   0.63875f, 0.6545f,  0.66975f, 0.68525f, 0.7005f,  0.71525f, 0.73025f, 0.74475f, 0.7585f,  0.773f,
    0.78625f, 0.8f,     0.81325f, 0.82625f, 0.83925f, 0.85125f, 0.864f,   0.87575f, 0.8875f,  0.899f,   0.9105f,
    0.9215f,  0.93225f, 0.943f,   0.95325f, 0.9635f,  0.97325f, 0.983f};

namespace {

// The ramp turns at kRampReset below and, once the threshold has settled, at 0.987456 + 0.864 *
// 1.038 = 1.884288 above. kRampRest is the midpoint of the two: (1.884288 - 1.97952) / 2 =
// -0.047616.
constexpr float kRampReset = -1.97952f;
constexpr float kRampRest = -0.047616f;
constexpr float kPulseRest = 1.752f;
constexpr float kRail = 15.0f;
constexpr double kTrim[5] = {0.020650692103629274, -0.0008907067321782163, -0.021434209304801957, 0.0006145903817454823,
                             -0.00041044160446587145};

// Square root of the core's charge law; full precision.
inline float CoreRamp(float q)
{
    // The root hardly moves for a small q, so the ramp falls almost one for one as charge is
    // added: q = 0 gives about 4.72, q = 6.7 about -1.98.
    const float s = q + 3980214.3f;
    return std::sqrt(s > 0.0f ? s : 0.0f) * 0.0005221142f - 0.999995f * q + 3.6829715f;
}

// The pitch path solves its diode equations with the library's exponential
// and logarithm: the cubics of FastExp2 and FastLog2 are off by up to 0.005
// octave in a pattern that repeats with every octave of the current, which
// the core turns into a tuning ripple of several cents. The converter's
// results are cached while the pitch holds still, so the cost falls on the
// frames where the pitch moves.
inline float PreciseExp(float x)
{
    // Within these limits the result is a finite, normal float: exp overflows a little above 88.7
    // and goes subnormal below about -87.3.
    return std::exp(Clamp(x, -87.0f, 88.0f));
}

inline float PreciseLn(float x)
{
    // The floor is the smallest normal float, so zero, a negative value or a NaN gives about -87.3
    // instead of an infinity or a NaN.
    return std::log(x > 1.17549435e-38f ? x : 1.17549435e-38f);
}

// Wright omega from the same first guess as WrightOmega, refined by two
// Newton steps.
inline float PreciseWrightOmega(float x)
{
    // Down here omega is close to e^x, below 1e-13, and counts as zero. The negated test sends a
    // NaN the same way.
    if (!(x > -30.0f))
        return 0.0f;
    float w = x < -2.0f ? PreciseExp(x - PreciseExp(x)) : WrightOmegaFast(x);
    for (int i = 0; i < 2; ++i) {
        if (!(w > 1e-30f))
            return w > 0.0f ? w : 0.0f;
        // Newton step for w + ln(w) = x. For x = -3 the first guess is 0.04737 and one step brings
        // it to 0.04748.
        w = w * (1.0f + x - PreciseLn(w)) / (1.0f + w);
    }
    return w > 0.0f ? w : 0.0f;
}

// Scale and high-frequency trims of the converter's current, the factor by
// which the core's current is scaled: the bare circuit's frequency runs wide
// by about 2.5 cents an octave, and its current grows faster than
// exponentially as it rises (by 2.07 from C7 to C8), +1.1 semitones at C8.
// The factor is exp(P(c)), c the current in units of 1e10, P fitted to the
// core's measured frequency from C1 to C8 (within 0.2 cents at every rate);
// above 4e10 (beyond C8) it is held, so the trimmed current keeps rising with
// the bare one.
inline float TrackingTrim(float current)
{
    // The lower limit keeps the logarithm at zero or above. A current of 1e10 gives c = 1 and p of
    // about -0.0211, so the current is scaled by 0.979.
    const double c = std::clamp(static_cast<double>(current), 1.0, 4e10) * 1e-10;
    const double p = kTrim[0] + kTrim[1] * std::log(c * 1e10) + c * (kTrim[2] + c * (kTrim[3] + c * kTrim[4]));
    return static_cast<float>(std::exp(p));
}

} // namespace

ComplexOscPartOne::ComplexOscPartOne()
    : UnitModule("ComplexOscPartOne", 3, 2,
                 Slots{LinearSlot("PitchAmount", 0.0f, 1.0f), LinearSlot("PitchAmountModulation", -1.0f, 1.0f),
                       SteppedSlot("PitchOffsetIsQuantized", 2), LinearSlot("PitchOffset", 0.0f, 1.0f),
                       SteppedSlot("PitchOffsetQuantized", 73), LinearSlot("PitchOffsetModulation", -1.0f, 1.0f),
                       SteppedSlot("Polarity", 2), SteppedSlot("Keyboard", 2), LinearSlot("Fine", 0.0f, 1.0f),
                       LinearSlot("FineModulation", -1.0f, 1.0f)})
{
}

void ComplexOscPartOne::OnPrepare(float sampleRate, uint32_t)
{
    const double fs = sampleRate;
    // The core runs at 88.2 kHz or more: a 48 kHz host gets two steps per frame, 96000 a second,
    // while a 96 kHz host gets one. mTk is the length of such a step, mT that of a frame.
    const int k = sampleRate >= 88200.0f ? 1 : 2;
    const double t = 1.0 / fs;
    const double tk = 1.0 / (k * fs);
    mOversampling = k;
    mFs = sampleRate;
    mT = static_cast<float>(t);
    mTk = static_cast<float>(tk);

    const double p = std::tan(45454.547 * t);
    mCIn = static_cast<float>(-668449.2 * t);
    mCA = static_cast<float>(-100000.0 * p / (p + 1.0));
    mCB = static_cast<float>((p - 1.0) / (p + 1.0));
    mCS = static_cast<float>(-1e-7 * fs);

    const double l = 4.5454545e10 * t;
    const double m = 5.78186e-15 * l;
    const double o = -1506418.3 * t;
    // Both polarity sets depend on the rate, so both are made here; UpdateParameters copies one
    // into mG0 to mG2.
    mGA0 = static_cast<float>((21.486248 - m + o) * 0.0014946251);
    mGA1 = static_cast<float>(1.0 / ((6800.0 / l + 1.0) * 1338.1282));
    mGA2 = static_cast<float>((o - (m + 7.8633294e-11)) * mGA1);
    mGB0 = static_cast<float>((21.624304 - m + o) * 0.0014947422);
    mGB1 = static_cast<float>(1.0 / ((6800.0 / l + 1.0) * 1338.0233));
    mGB2 = static_cast<float>((o - (m + 7.8633294e-11)) * mGB1);
    const double divider = std::log(6800.0 / (l + 6800.0));
    mCD0 = static_cast<float>(-0.675 * divider);
    mCD1 = static_cast<float>(0.026 * divider);
    mCX = static_cast<float>(o - m);
    mCF = static_cast<float>(1.496e-7 * fs + 1.0);
    mCL = static_cast<float>(std::log(l) - 29.134392);

    // The voltage that lifts the upper threshold recovers exponentially with a time constant of 28
    // microseconds. mCE is its decay over one core step, and mCE3 is the time constant counted in
    // core steps, 2.69 at 96 kHz. mCE4 carries the same rate times 0.864, the threshold's share of
    // that voltage.
    mCE = static_cast<float>(std::exp(-35637.57 * tk));
    mCE0 = static_cast<float>(-35637.57 * tk);
    mCE1 = static_cast<float>(-8271.869 * tk);
    mCE2 = static_cast<float>((1.0 - mCE) * 1.038);
    mCE3 = static_cast<float>(2.8060273e-5 * k * fs);
    mCE4 = static_cast<float>(30790.861 * tk);

    const double pi = 3.14159265358979323846;
    {
        const double rho = std::sqrt(6000000.0);
        const double u = std::tan(pi * rho * t) * 6000000.0;
        const double f = 1.0 / (-u - 4000.0 * rho);
        // First-order filter for the ramp with a gain of 1 at DC and -0.375 at the Nyquist
        // frequency. The pulse's filter below has the same form and ends at -0.4545.
        mR0 = static_cast<float>((1500.0 * rho - u) * f);
        mR1 = static_cast<float>((-1500.0 * rho - u) * f);
        mR2 = static_cast<float>((4000.0 * rho - u) * f);
    }
    {
        const double rho = std::sqrt(4950000.0);
        const double u = std::tan(pi * rho * t) * 4950000.0;
        const double f = 1.0 / (-u - 3300.0 * rho);
        mQ0 = static_cast<float>((1500.0 * rho - u) * f);
        mQ1 = static_cast<float>((-1500.0 * rho - u) * f);
        mQ2 = static_cast<float>((3300.0 * rho - u) * f);
    }
    // One-pole smoothing with a time constant of 10 ms. At 48 kHz a knob moved from 0 to 1 comes
    // within 0.001 after about 3300 frames, or 69 ms.
    mSmooth = static_cast<float>(std::exp(-100.0 / fs));
    mSmoothRest = 1.0f - mSmooth;
    const double pr = std::tan(48465.273 * t);
    mResetS2 = static_cast<float>(pr * 0.3807391 / (pr + 1.0) * -15.0 + 5.7110863);
    mRampDecimator.SetCoefficients(kLowPass2x);
    mPulseDecimator.SetCoefficients(kLowPass2x);
}

void ComplexOscPartOne::OnReset()
{
    mS1 = 0.0f;
    mS2 = mResetS2;
    // The same product OnProcess stores for an amplifier output of -5.7110863, so the amplifier
    // starts from a resting point instead of from zero.
    mS3 = mCS * -5.7110863f;
    mVE = 0.0f;
    mDischarging = true;
    mV2 = 0.0f;
    mVc = kRampRest;
    mThreshold = 0.0f;
    mQ = 0.0f;
    // Both output filters have unity gain at DC, so these are the memories they would hold after a
    // long stay at the resting level. The first frames then start without a jump.
    mRampState = (mR1 - mR2) * kRampRest;
    mPulseState = (mQ1 - mQ2) * kPulseRest;
    mRampDecimator.Charge(kRampRest);
    mPulseDecimator.Charge(kPulseRest);
    // The smoothed knobs start again from 0, so after a reset they glide to their settings; a
    // quantized pitch goes there at once.
    mAmount = 0.0f;
    mPitch = 0.0f;
    mAmountMoving = mPitchMoving = false;
    mRecompute = false;
    mConverter.Clear();
}

bool ComplexOscPartOne::UpdateParameters(dsp::BlockContext&)
{
    if (IsChanged(kPolarity)) {
        if (mParameters[kPolarity].value < 0.5f) {
            mG0 = mGA0;
            mG1 = mGA1;
            mG2 = mGA2;
            mV0 = -2.6983678f;
            mK1 = 0.00991190504282713f;
            mK2 = 0.0014946251176297665f;
            mK3 = 0.009926741942763329f;
            mK4 = 0.032174304f;
            mK5 = -0.00010996060882462189f;
            mK6 = -2.0744009017944336f;
        } else {
            mG0 = mGB0;
            mG1 = mGB1;
            mG2 = mGB2;
            mV0 = -2.7046032f;
            mK1 = 0.009820476174354553f;
            mK2 = 0.0014947423478588462f;
            mK3 = 0.009835177101194859f;
            mK4 = 0.0323835f;
            mK5 = -0.00010996923811035231f;
            mK6 = -2.0744006633758545f;
        }
        mVr = mV0 + 6.0f;
        mRecompute = true;
        // The cached results were found with the other polarity's constants, and the cache key
        // does not contain the polarity.
        mConverter.Clear();
    }
    if (IsChanged(kFine) || IsChanged(kFineModulation)) {
        mFinePot = Clamp(mParameters[kFine].value + mParameters[kFineModulation].value, 0.0f, 1.0f);
        // The fine knob and its modulation share one range, so their sum stops at the ends; the
        // gain runs from 1 to about 1.189.
        mFineGain = mFinePot * 0.18872549f + 1.0f;
        mRecompute = true;
    }
    if (IsChanged(kKeyboard) || IsChanged(kPitchOffsetIsQuantized) || IsChanged(kPitchAmountModulation) ||
        IsChanged(kPitchOffsetModulation))
        mRecompute = true;
    return true;
}

// Rebuilds the amplifier's coefficients from the smoothed knobs, so it runs on every frame while
// one of them moves. mVr starts at 0 and is a divisor here, so UpdateParameters must have chosen a
// polarity set before the first call.
void ComplexOscPartOne::Recompute()
{
    const float a = Clamp(mParameters[kPitchAmountModulation].value + mAmount, 0.0f, 1.0f);
    const float am = a * (1.0f - a);
    const float at = Pot(a);
    const float b = Clamp(mParameters[kPitchOffsetModulation].value + mPitch, 0.0f, 1.0f);

    float y0, y1, y2, y3, y4;
    if (mParameters[kPolarity].value < 0.5f) {
        // With y0 and y1 at zero, mC1, mC2, mU and mC3 vanish: input 1 reaches just the second
        // amplifier, and nothing feeds back to the first. The other polarity sends it through
        // both.
        const float kk = 0.9906969f * b + 0.009303091f;
        const float ll = kk * (1.0f - kk);
        const float mm = Pot(kk);
        y0 = y1 = 0.0f;
        y2 = (-(ll + am) * 1.0416667e-5f - 1.6666667e-5f - 5.787037e-6f * am * ll) * mm * at;
        y3 = (1.1805556e-5f - 3.4722223e-6f * a) * a * at;
        y4 = (1.59375e-4f - 4.6875e-5f * kk) * kk * mm;
    } else {
        const float kk = -3.4722223e-6f * am;
        const float ll = 0.9900185f * b + 0.009981542f;
        const float mm = ll * (1.0f - ll);
        const float nn = Pot(ll);
        y3 = 0.0f;
        y1 = (8.333333e-6f * a - kk) * at;
        y4 = (4.6875e-5f * mm + 1.125e-4f * ll) * nn;
        y2 = (-3.4722223e-6f * mm - 8.333333e-6f) * nn;
        y0 = (kk - 8.333333e-6f) * at;
    }

    mC1 = y1 * mCA;
    mC2 = y0 * mCA;
    mU = mC2 * mCS;
    mC3 = 15.0f * mU;
    // Values of the first amplifier's open sum at which it reaches +15, given the second one at
    // +15 (mLo1) or at -15 (mHi1).
    mLo1 = 15.0f - mC3;
    mHi1 = mC3 + 15.0f;

    const float k = mParameters[kKeyboard].value;
    const float vr = mVr;
    const float r = mFineGain * (1.0f / 6.0f) * vr /
                    (((y0 - y2) * vr * 0.0033333334f + k * 1.6666667e-7f) * mFineGain +
                     (mFinePot * 6.4370914e-7f + 3.4138889e-6f) * vr) *
                    mT;
    const float w = 1.0f / (std::tan(r) + 1.0f) - 1.0f;
    mW = w;
    mC4 = -(w + 1.0f) - w;
    const float gk = 1e5f * w;
    mC5 = (y3 - y1) * gk;
    mC6 = 5.0f * k / vr * w;
    mLc = gk * y4 - 6.25f / mFineGain * w;
    // Offsets of the second amplifier while the first sits at +15 (mUp) or -15 (mDn). mD to mE are
    // the sums p at which its own output then meets a rail, and mT1 to mT5 mark the borders of the
    // remaining cases in OnProcess.
    mUp = mLc + 15.0f * w;
    mDn = mLc - 15.0f * w;
    mD = 15.0f - mUp;
    mD1 = -mUp - 15.0f;
    mD2 = 15.0f - mDn;
    mE = -mDn - 15.0f;
    mT1 = mD * mU + mLo1;
    mAv = 1.0f / (1.0f - w * mU);
    mT2 = mLc * mU * mAv;
    mT3 = mE * mU - mLo1;
    mT4 = w * -mLo1 + mE;
    mT5 = w * mLo1 + mD;
    mRecompute = false;
}

// Advances the core by one step of length mTk. The step is split where the ramp meets a turning
// point: a is the part already used and b = 1 - a the part left, while mQ, mVc and mV2 hold the
// state at a. Once a phase lasts to the end of the step, the raw ramp and pulse are corrected with
// residuals that round off the corners. The corrections go into the outputs alone, never into the
// stored state.
void ComplexOscPartOne::CoreStep(float ic, float vbe, float& pv, float& rv)
{
    float a = 0.0f;
    float b = 1.0f;
    // Each pass either ends the step or moves to the other phase at a later
    // point of it; a few passes cover any real waveform.
    for (int pass = 0; pass < 6; ++pass) {
        // A turning point at the very end of the step leaves b at 0, and b is a divisor when the
        // charge is interpolated.
        if (b < 1e-7f)
            b = 1e-7f;
        if (mDischarging) {
            pv = 0.07f;
            // The pulse voltage is constant in this phase, so the current depends on ic and vbe
            // alone and can be reused while the pitch holds still.
            const float current =
                mDischargeCurrent((1.3636364f - (ic * 1.5395034e-13f + vbe)) * kInvThermalVoltage, [](float g) {
                    const float h = PreciseWrightOmega(26.595064f - g);
                    const float l = FastExp(-30.783373f - g);
                    return (h * 9.98283e-4f - 5.911e-15f - (l - 5.911e-15f)) * 212765950.0f;
                });
            const float qn = current * (b * mTk) + mQ;
            rv = CoreRamp(qn);
            if (rv >= kRampReset) {
                mQ = qn;
                const float old = mVc;
                mVc = rv;
                if (old > rv) {
                    const float bs = b / (old - rv);
                    // Core steps the ramp needs for the full height 1.884288 + 1.97952 = 3.863808
                    // at the present slope. The Lambert term then shortens this for a threshold
                    // that has not fully recovered.
                    const float v = 3.863808f * bs;
                    float big = LambertW(FastExp(v * mCE0) * v * mCE1) * mCE3 + v;
                    const float n = 0.5f / big;
                    // big is half a cycle in core steps, so n is cycles per step. Above 0.5 the
                    // tone lies beyond what the core's rate can carry, and the resting levels are
                    // written; the negated test catches a NaN too.
                    if (!(n <= 0.5f)) {
                        rv = kRampRest;
                        pv = kPulseRest;
                    } else {
                        big = big / bs;
                        // Phase 0.5 to 1 is the falling half, measured down from the estimated
                        // peak; the charging phase uses 0 to 0.5.
                        const float ph = Clamp((big - 1.97952f - rv) * 0.5f / big, 0.0f, 0.49999997f) + 0.5f;
                        pv -= 0.5f * ResidualPulse(ph, n, 0.0f, 1.1574074f * big);
                        rv -= ResidualRamp(ph, n) * 0.5f * big;
                    }
                    if (rv == kRampReset) {
                        mDischarging = false;
                        mV2 = 0.0f;
                        mThreshold = 0.987456f;
                    }
                }
                return;
            }
            const float old = mVc;
            // Crossing point on a straight line from old at a to rv at 1. With a = 0, old = -1.5
            // and rv = -2.1 it is 0.47952 / 0.6 = 0.799, which leaves 0.201 of the step for
            // charging.
            const float x = rv < old ? Clamp((old - b * kRampReset - rv * a) / (old - rv), a, 1.0f) : a;
            mDischarging = false;
            mV2 = 0.0f;
            mVc = kRampReset;
            mThreshold = 0.987456f;
            // Takes the charge at the crossing too, so that the next pass starts from where the
            // ramp really turned and the pitch does not snap to whole steps.
            mQ = ((x - a) * qn + (1.0f - x) * mQ) / b;
            a = x;
            b = 1.0f - x;
            continue;
        }

        // Charging.
        const float v2 = a != 0.0f ? (mV2 - 1.038f) * FastExp(b * mCE0) + 1.038f : mCE * mV2 + mCE2;
        pv = v2 + 3.504f;
        const float g = 3.3379352f - 0.7349043f * v2;
        const float h = (g - vbe) * kInvThermalVoltage;
        const float d = PreciseWrightOmega(26.595064f - h);
        const float l = std::exp2(Clamp((kInvThermalVoltage * g - h) * kLog2e - 47.265522f, -126.0f, 127.0f));
        const float qn = (d * 9.98283e-4f - 5.911e-15f - (l - 5.911e-15f)) * 212765950.0f * (b * mTk) + mQ;
        rv = CoreRamp(qn);
        float ce = a;
        if (rv > mVc) {
            const float u = 1.0f / (rv - mVc);
            // Where the rising line would meet the settled threshold, 1.884288. The real threshold
            // is still lower while mV2 climbs towards 1.038, so the Lambert term on the next line
            // moves the crossing earlier.
            const float t = ((rv - 1.884288f) * a - mVc + 1.884288f) * u;
            ce = LambertW(FastExp((t - a) * mCE0) * u * mCE4 * b * (mV2 - 1.038f)) * mCE3 + t;
        }
        const float th = 0.864f * v2 + 0.987456f;
        if (rv > th) {
            ce = Clamp(ce, a, 1.0f);
            mDischarging = true;
            // Ramp and charge are both brought to the crossing before a and b change, since the
            // weights refer to the old interval.
            mVc = ((ce - a) / b) * rv + (1.0f - ce) / b * mVc;
            mQ = ((ce - a) / b) * qn + (1.0f - ce) / b * mQ;
            a = ce;
            b = 1.0f - ce;
            continue;
        }
        const float slope = (rv - mVc) / b;
        // Height from the lower turning point to the expected peak, which scales the residuals; n
        // and the phase follow from it as in the other phase.
        const float span = (ce - a) * slope + mVc + 1.97952f;
        const float n = 0.5f / span * slope;
        mV2 = v2;
        mVc = rv;
        mThreshold = th;
        mQ = qn;
        if (!(n <= 0.5f)) {
            rv = kRampRest;
            pv = kPulseRest;
        } else if (n > 0.0f) {
            const float ph = Clamp(0.5f / span * (rv + 1.97952f), 0.0f, 0.49999997f);
            pv -= 0.5f * ResidualPulse(ph, n, v2, 1.1574074f * span);
            rv -= ResidualRamp(ph, n) * 0.5f * span;
        }
        if (rv == mThreshold)
            mDischarging = true;
        return;
    }
}

// Solves the converter's diode equations for one frame. A closed form gives the first diode
// voltage, three rounds refine it together with the node voltage, and the current follows from the
// result.
void ComplexOscPartOne::Convert(float n, float amplifier, float& v, float& ic, float& vbe)
{
    const float q = n * mG1 + mG2;
    const float r = n * mK2 + amplifier * mK1 + mG0;
    const float h = 25.961538f * r + mCD0;
    const float s = 25.961538f * q;
    const float z = PreciseExp(h) * s;
    float u = 0.0f;
    bool direct = false;
    // The Lambert function has no real value below -1/e. There, or when the direct result lies
    // above mCD1, the second form is used instead.
    if (z >= -0.36787945f) {
        u = r - LambertW(z) * 0.03851852f;
        direct = u <= mCD1;
    }
    if (!direct)
        u = LambertW(PreciseExp(2.0f * s - h) * s) * 0.03851852f - 2.0f * q + r;
    u *= kInvThermalVoltage;
    const float xn = n + mCX;
    const auto node = [&](float zz) {
        const float bb = PreciseExp(-zz - 15.715301f) * mFs + mCF;
        const float v =
            PreciseWrightOmega(PreciseLn(bb) + (zz - kInvThermalVoltage * xn) + mCL) * kThermalVoltage / bb + xn;
        return Clamp(v, -kRail, kRail);
    };
    v = node(u);
    float z3 = u;
    // Node and diode voltage depend on each other, so each round computes one from the latest
    // value of the other.
    for (int it = 0; it < 3; ++it) {
        const float hh = mK3 * amplifier + mK4;
        const float y = PreciseWrightOmega((hh - v) * 13.592368f + mK6);
        z3 = (y * mK5 + hh) * kInvThermalVoltage;
        v = node(z3);
    }
    const float zc = PreciseExp(z3) + 1.0f;
    ic = PreciseWrightOmega(PreciseLn(zc) - kInvThermalVoltage * v - 20.309715f) * 646849860.0f / zc - 0.9781526f;
    // The trim comes before vbe, so the core gets a current and a base-emitter voltage that belong
    // together.
    ic *= TrackingTrim(ic);
    vbe = kThermalVoltage * PreciseLn(ic + 1.0f);
}

bool ComplexOscPartOne::OnProcess(dsp::BlockContext& block)
{
    const uint32_t frames = block.frames;
    if (frames == 0)
        return true;
    // Both outputs are required, while a missing input merely reads as zero.
    if (!block.outputs || block.numOutputs < 2 || !block.outputs[0] || !block.outputs[1])
        return false;
    const auto input = [&](uint32_t c) { return (block.inputs && c < block.numInputs) ? block.inputs[c] : nullptr; };
    const float* in0 = input(0);
    const float* in1 = input(1);
    const float* in2 = input(2);
    float* ramp = block.outputs[0];
    float* pulse = block.outputs[1];

    const bool quantized = mParameters[kPitchOffsetIsQuantized].value > 0.5f;
    const float amountTarget = mParameters[kPitchAmount].value;
    // The remainder keeps the index inside the 73 entries.
    const float pitchTarget =
        quantized ? kQuantizedPitch[static_cast<uint32_t>(mParameters[kPitchOffsetQuantized].value) % kQuantizedSteps]
                  : mParameters[kPitchOffset].value;
    mAmountMoving = amountTarget != mAmount;
    mPitchMoving = pitchTarget != mPitch;
    // Quantized notes, and a switch between the two pitch modes, jump at once; gliding would pass
    // through pitches between the semitones.
    if (mPitchMoving && (quantized || IsChanged(kPitchOffsetIsQuantized))) {
        mPitch = pitchTarget;
        mPitchMoving = false;
        mRecompute = true;
    }

    for (uint32_t i = 0; i < frames; ++i) {
        if (mRecompute || mAmountMoving || mPitchMoving) {
            if (mAmountMoving) {
                mAmount = mSmooth * mAmount + mSmoothRest * amountTarget;
                // The smoothing never quite arrives by itself. Snapping to the target ends the
                // recomputation on every frame and lets the pitch hold still for the cache.
                if (std::fabs(mAmount - amountTarget) <= 0.001f) {
                    mAmount = amountTarget;
                    mAmountMoving = false;
                }
            }
            if (mPitchMoving) {
                mPitch = mSmooth * mPitch + mSmoothRest * pitchTarget;
                if (std::fabs(mPitch - pitchTarget) <= 0.001f) {
                    mPitch = pitchTarget;
                    mPitchMoving = false;
                }
            }
            Recompute();
        }
        const float x0 = in0 ? in0[i] : 0.0f;
        const float x1 = in1 ? in1[i] : 0.0f;
        const float x2 = in2 ? in2[i] : 0.0f;

        // Input amplifier.
        const float gIn = x1 * mC1 + mC2 * mS3;
        const float kIn = x0 * mC6 + x1 * mC5;
        float o = gIn + mS1;
        const float p = kIn + mS2;
        const float lin = mW * o + p;
        const float x = p * mU + o;
        float mOut;
        // Each amplifier depends on the other within the same frame and both stop at +-15, so the
        // solution goes by cases: the first at +15, the first at -15, the second at +15 or -15
        // with the first shifted by mC3, or neither at a rail, where the linear loop is solved
        // with mAv.
        if ((o >= mLo1 && p >= mD) || (o >= mHi1 && p <= mD1) || (x >= mT1 && p < mD && p > mD1)) {
            o = kRail;
            mOut = Clamp(p + mUp, -kRail, kRail);
        } else if ((o <= -mHi1 && p >= mD2) || (o <= -mLo1 && p <= mE) || (x <= mT3 && p < mD2 && p > mE)) {
            o = -kRail;
            mOut = Clamp(p + mDn, -kRail, kRail);
        } else if (lin >= mT5 && o < mLo1 && o > -mHi1) {
            o = o + mC3;
            mOut = kRail;
        } else if (lin <= mT4 && o < mHi1 && o > -mLo1) {
            o = o - mC3;
            mOut = -kRail;
        } else {
            o = x * mAv + mT2;
            mOut = mW * o + p + mLc;
        }

        // Exponential converter: its results settle while the pitch holds
        // still.
        const float n = x2 * mCIn + mVE;
        float v, ic, vbe;
        if (const std::array<float, 3>* r = mConverter.Find({n, mOut})) {
            v = (*r)[0];
            ic = (*r)[1];
            vbe = (*r)[2];
        } else {
            Convert(n, mOut, v, ic, vbe);
            mConverter.Store({v, ic, vbe});
        }

        // Core.
        float pv = 0.0f;
        float rv = 0.0f;
        if (mOversampling == 1) {
            CoreStep(ic, vbe, pv, rv);
        } else {
            // Both steps pass through the decimators to keep their memories running, but just the
            // last result is kept, which halves the rate.
            for (int step = 0; step < mOversampling; ++step) {
                CoreStep(ic, vbe, pv, rv);
                pv = mPulseDecimator.Process(pv);
                rv = mRampDecimator.Process(rv);
            }
        }

        const float y0 = mR0 * rv + mRampState;
        mRampState = mR1 * rv - mR2 * y0;
        const float y1 = mQ0 * pv + mPulseState;
        mPulseState = mQ1 * pv - mQ2 * y1;
        ramp[i] = y0;
        pulse[i] = y1;

        // The memories take the limited o and mOut, so an amplifier held at a rail does not go on
        // winding them up.
        mS1 = mOut * mU + gIn - o * mCB;
        mS2 = o * mW + kIn + mLc - mOut * mC4;
        mS3 = mOut * mCS;
        mVE = v;
    }
    return true;
}

} // namespace Norvane::DovetailEngine
