/*
 * Turns three inputs into one output: input 0 feeds waveforms 1 and 2, input 1 the sine shaper,
 * and input 2 the control voltage of the fold depth. OnProcess updates the mix resistance, shapes
 * input 1, derives the control value, then runs FolderStep, and FilterStage when waveform 2 is
 * selected, once per oversampled step, before weighting the waveform against the folded wave. Each
 * step advances member state, so the number and order of calls matter. OnPrepare must come before
 * OnReset, because several resting states are computed from its coefficients.
 */
#include "modules/ComplexOscPartTwo.h"

#include "ModuleTools.h"
#include "ParameterSlots.h"

#include <cmath>

namespace Norvane::DovetailEngine {

namespace {

// The previous input and table value from which FolderStep's first difference quotient starts
// after a reset. They belong together: changing one alone makes that quotient wrong.
constexpr float kFoldRestInput = -0.028268055990338326f;
constexpr float kFoldRestTable = 2.7293007f;
constexpr float kNodeRail = 13.0f;
// 14.5 maps to table position 136.5 * 14.5 + 2047.5 = 4026.75 and -14.5 to 68.25, so the
// neighbouring entries read in FolderStep stay inside the 4096 of kFoldingTable.
constexpr float kTableRail = 14.5f;

// Even in f, because the curve in ShaperValue is odd. Its polynomials are the integrals of the two
// there, split at the same 1.5971857, and the trailing constants make the pieces meet. At f = 0 it
// gives the -0.09657573 that OnReset stores in mShaperPrevU.
float ShaperAntiderivative(float f)
{
    const float l = std::fabs(f);
    if (l >= 1.5971857f)
        return (((9.4548595e-5f * l - 0.0011086435f) * l + 0.0060386285f) * l + 0.03801298f) * l - 0.11914463f;
    return (0.02435611f - (0.0009800281f * l + 0.0014989123f) * l) * l * l - 0.09657573f;
}

float ShaperValue(float m)
{
    const float t = std::fabs(m);
    const float sign = m < 0.0f ? -1.0f : 1.0f;
    if (t > 1.5971857f)
        return sign * ((((0.00037819438f * t - 0.0033259303f) * t + 0.012077257f) * t + 0.03801298f));
    return sign * (0.04871222f - (0.0039201123f * t + 0.004496737f) * t) * t;
}

} // namespace

ComplexOscPartTwo::ComplexOscPartTwo()
    : UnitModule("ComplexOscPartTwo", 3, 1,
                 Slots{SteppedSlot("WaveformType", 3), LinearSlot("WaveformTypeModulation", -1.0f, 1.0f),
                       LinearSlot("WaveformMix", 0.0f, 1.0f), LinearSlot("WaveformMixModulation", -1.0f, 1.0f),
                       LinearSlot("TimbreAmount", 0.0f, 1.0f), LinearSlot("TimbreAmountModulation", -1.0f, 1.0f),
                       LinearSlot("TimbreOffset", 0.0f, 1.0f), LinearSlot("TimbreOffsetModulation", -1.0f, 1.0f)})
{
}

// Coefficients built with tk belong to the oversampled stages, those built with t to parts that
// run once per frame. Moving a stage from one group to the other means changing its time step as
// well.
void ComplexOscPartTwo::OnPrepare(float sampleRate, uint32_t)
{
    const double fs = sampleRate;
    // 48 kHz gives k = 8 and 96 kHz gives k = 4, both an inner rate of 384 kHz.
    const int k = fs >= 352800.0 ? 1 : fs >= 176400.0 ? 2 : fs >= 88200.0 ? 4 : 8;
    mOversampling = k;
    const double t = 1.0 / fs;
    const double tk = 1.0 / (k * fs);
    const double pi = 3.14159265358979323846;

    mRStep = static_cast<float>(1e6 * t);
    // A 10 ms one-pole in trapezoidal form, applied to the conductance. 1 + mMB equals 2 * mMA, so
    // a constant target is reached with unit gain.
    mMA = static_cast<float>(1.0 / (0.02 * fs + 1.0));
    mMB = static_cast<float>((1.0 - 0.02 * fs) * mMA);

    {
        const double g = std::exp(-15747.204 * tk);
        const double h = 0.6594203 * g;
        const double l = (1.0 - g) * 46016.91;
        const double m = std::exp(-109890.11 * tk);
        const double o = 1.0 - m;
        const double tt = 1.0 / (1.0 - h);
        const double u = 1.0 / (tt * o * h + 1.0);
        const double e1 = -o * h;
        const double v = (tt * l * h - l) * o;
        const double e2 = (v + l) * tt;
        const double e3 = 0.31375167 * o * (1.0 + tt * h);
        const double e4 = 1.0 / (11.101179 - u * tt * o);
        const double ct = 0.31375167 * tt;
        const double e5 = u * tt * e3 - ct - 0.09956954;
        const double w = e2 * e4 * tt * o * u;
        const double e6 = 0.0735707 / ((v * tt * u + tt * l + w) * h + l);
        const double big = -l - w * h - v * tt * u * h - tt * l * h;
        const double e7 = u * o;
        const double e8 = std::log(-3.3980922e-7 * big) - 3.3980922e-7 * big -
                          (((e4 * e5 * tt * o + e3 * tt) * u - ct) * h * 13.592368 - 4.264628);
        // FilterStage reads these by position: e1 to e8 at 1 to 8, then g, h, l, m, o, tt, u and v
        // at 9 to 16. OnReset uses slots 10, 11 and 13, so a reordering has to reach all three
        // places.
        const double values[17] = {0, e1, e2, e3, e4, e5, e6, e7, e8, g, h, l, m, o, tt, u, v};
        for (int i = 0; i < 17; ++i)
            mE[i] = static_cast<float>(values[i]);
    }
    {
        // First-order section prewarped at 10 kHz, with a gain of 0.55 at DC and -0.1375 at half
        // the sample rate.
        const double h = std::tan(pi * 10000.0 * t);
        const double i = 1e8 * h;
        const double hp = 1.0 / (-1e8 * h - 2e8);
        mW0 = static_cast<float>((5e7 - i) * 0.55 * hp);
        mW1 = static_cast<float>((-5e7 - i) * 0.55 * hp);
        mW2 = static_cast<float>((2e8 - i) * hp);
    }
    {
        // A 0.6 ms decay with a steady gain of 60000 from current to voltage. The product of mTE
        // and mTF is -1, which the limiting step in OnProcess relies on.
        const double j = std::exp(-1666.6666 * t);
        const double kt = (1.0 - j) * 60000.0;
        mTA = static_cast<float>(j);
        mTB = static_cast<float>(kt);
        mTC = static_cast<float>(std::log(kt) - 259.7512);
        mTE = static_cast<float>(-0.026 / kt);
        mTF = static_cast<float>(38.46154 * kt);
    }
    {
        const double mf = 66666.664 * tk;
        const double f5 = 1.0 / (mf + 33000.0);
        const double f6 = 645.82794 * f5;
        const double f7 = 645.82794 / mf;
        // Read by index in FolderStep. The 33000 here and the 33000.0f there are the same quantity
        // and must change together.
        const double values[12] = {0,  mf,      50.82629 / std::sqrt(mf), 50.82629 / std::sqrt(mf + 33000.0),
                                   -12.774301 - 3.871e-4 * mf, f5, f6, f7, 2.0 * f6, 2.0 * f7, 4.0 * f6, 4.0 * f7};
        for (int i = 0; i < 12; ++i)
            mF[i] = static_cast<float>(values[i]);
    }
    mSmooth = static_cast<float>(std::exp(-100.0 / fs));
    mSmoothRest = 1.0f - mSmooth;

    const LowPassCoefficients& set = LowPassForFactor(k);
    mStageUp.SetCoefficients(set);
    mStageDown.SetCoefficients(set);
    mFolderUp.SetCoefficients(set);
    mFolderDown.SetCoefficients(set);
    // This smoother runs inside FolderStep, at the oversampled rate, so its set does not follow k.
    mFolderSmooth.SetCoefficients(kLowPass8x);
}

void ComplexOscPartTwo::OnReset()
{
    mGt = 1e-7f;
    mR = 1e7f;
    mG = 1e-7f;
    mGp = 1e-7f;
    mShaperPrev = 0.0f;
    mShaperPrevU = -0.09657573f;
    mFoldPrev = kFoldRestInput;
    mFoldPrevF = kFoldRestTable;
    mFoldTotal = 0.0f;
    mX1 = 0.043907557f - (9.541612e-7f * mE[11] + 1.7245939f * mE[10]);
    mX2 = (1.0f - mE[13]) * 1.9944379f;
    // Fixed point of the waveform 2 section for a steady filter output of 0.043907557: its input
    // is then 0.043907557 - 0.31375167 = -0.2698441 and its output 0.55 times that.
    mSW = (mW1 - 0.55f * mW2) * -0.2698441f;
    // A resting current of 6.734e-15 settles at 60000 * 6.734e-15 = 4.0404e-10; the state kept
    // after the decay is that voltage minus current * mTB.
    mTrans = 4.0404e-10f - 6.734e-15f * mTB;
    // Each filter is charged to the level its own signal rests at. 17.52 includes the factor 10
    // that OnProcess applies to input 0, so it stands for an input of 1.752.
    mStageUp.Charge(17.52);
    mStageDown.Charge(0.04390755668282509);
    mFolderUp.Charge(kFoldRestInput);
    mFolderDown.Charge(-0.018077132294660014);
    mFolderSmooth.Charge(kFoldRestInput);
    mAmount = 0.0f;
    mOffset = 0.0f;
}

bool ComplexOscPartTwo::UpdateParameters(dsp::BlockContext&)
{
    if (IsChanged(kWaveformMix) || IsChanged(kWaveformMixModulation)) {
        float x = Clamp(mParameters[kWaveformMix].value + mParameters[kWaveformMixModulation].value, 0.0f, 1.0f);
        // Bends the knob into a control value: 0.5 becomes about 0.934 and 1 about 1.845. The two
        // drive formulas below meet at 1.2, where both give about 0.003189, so the sweep has no
        // step.
        x = (2.6142087f - 0.7688849f * x) * x / ((1.0f - x) * x * 0.77637887f + 1.0f);
        float drive = x >= 1.2f ? 0.0052f * x - 0.003051f
                                : ((0.00026504628f * x + 0.0014826389f) * x + 0.00049666665f) * x;
        // A mix of 0 yields a drive of 0, whose logarithm is not finite. The negated comparison
        // also catches a NaN.
        if (!(drive >= kMixResistorThreshold))
            drive = kMixResistorThreshold;
        // More drive means less resistance: full mix, with a drive of about 0.00654, gives about
        // 4.8 kOhm, and half mix about 16.8 kOhm. Only the target is set here; OnProcess moves mR
        // towards it.
        const float rt = FastExp2(49.285347f / (FastLog2(drive) * 0.30103f + 6.216224f));
        mGt = 1.0f / rt;
    }
    return true;
}

// Advances the two-state filter by one oversampled step without iterating: the states give a
// linear prediction, h turns it into the argument of the nonlinearity, and the result is
// substituted back. mX1 and mX2 are overwritten, so call it exactly once per step.
float ComplexOscPartTwo::FilterStage(float x)
{
    const float* e = mE;
    const float p0 = e[14] * mX1;
    const float f = (mX2 - e[13] * mX1 + p0 * e[1]) * e[15];
    const float g = (e[14] * f + p0) * e[4];
    const float h = e[8] - ((((x * e[4] + g) * e[7] + f) * e[14] + p0) * e[10] + mX1) * 13.592368f;
    // A rational approximation that stays positive for negative h. Both forms give 0.5 at h = 0,
    // so the switch causes no jump.
    const float dh = h >= 0.0f ? h + (2.0f - h) / (4.0f * (h + 1.0f)) : 1.0f / (2.0f - h);
    const float hp = dh * e[6] - 2.5e-8f;
    const float l = hp * e[11];
    const float h2 = (((hp * e[2] + x + e[5]) * e[4] + g) * e[13] + hp * e[16] + e[3]) * e[15] + f;
    const float c = (l + h2 - 0.31375167f) * e[14] + p0;
    const float y = e[10] * c + l + mX1;
    mX1 = y * e[9] - c * e[10];
    mX2 = h2 * e[12];
    return y;
}

// Solves one step for the current i and the node voltage b, given the control a and the signal d,
// then integrates i into mFoldTotal. A solution is first sought with b = 33000 * i + d; if b
// leaves the rails, i is solved again with b pinned there. The smoothed b goes through the folding
// curve as a difference quotient of its antiderivative.
float ComplexOscPartTwo::FolderStep(float a, float d)
{
    const float* f = mF;
    const float total = mFoldTotal;
    float b = 0.0f;
    float i = 0.0f;
    if (a > 0.0f) {
        const float a2 = a * a;
        b = Clamp(12.7743f * a2 + d, -kNodeRail, kNodeRail);
        const float ff = f[4] * a2 - total + b;
        if (a > ff) {
            const float g = a + f[9];
            const float h = (total - d) * f[11] + g * g;
            bool negative = h < 0.0f;
            if (!negative) {
                const float r = g - std::sqrt(h);
                i = -3.871e-4f * (r - 2.0f * a) * r;
                b = 33000.0f * i + d;
                if (b > kNodeRail) {
                    const float l = a + f[8];
                    const float s = (total - kNodeRail) * f[10] + l * l;
                    i = (kNodeRail - (l - std::sqrt(s > 0.0f ? s : 0.0f)) - total) * f[5];
                    b = kNodeRail;
                } else if (b < -kNodeRail) {
                    negative = true;
                }
            }
            // Reached either when the quadratic has no real root or when its b falls below the
            // lower rail.
            if (negative) {
                const float l = a + f[8];
                const float s = (total + kNodeRail) * f[10] + l * l;
                i = (-kNodeRail - (l - std::sqrt(s > 0.0f ? s : 0.0f)) - total) * f[5];
                b = -kNodeRail;
            }
        } else {
            // b and total cancel, leaving i = 3.871e-4 * a2, independent of the signal. For a =
            // 0.5 that is about 9.68e-5.
            i = (b - ff - total) * f[5];
        }
    } else {
        b = Clamp(d, -kNodeRail, kNodeRail);
        // When this fails, i stays 0 and mFoldTotal holds. With a = -1, d = 0.5 and a total of 0,
        // b is 0.5 and no current flows.
        if (a > b - total) {
            const float ff = total + a;
            const float g = f[7] - d + ff;
            // level is the pinned voltage with its sign reversed, hence rail(-kNodeRail) where b
            // is set to +kNodeRail. A negative radicand is taken as 0, since a NaN would stay in
            // mFoldTotal.
            const auto rail = [&](float level) {
                const float s = f[6] + ff + level;
                const float r = std::sqrt(s > 0.0f ? s : 0.0f) * f[3] - f[8];
                return -3.871e-4f * r * r;
            };
            if (g >= 0.0f) {
                const float r = std::sqrt(g) * f[2] - f[9];
                i = -3.871e-4f * r * r;
                b = 33000.0f * i + d;
                if (b > kNodeRail) {
                    i = rail(-kNodeRail);
                    b = kNodeRail;
                } else if (b < -kNodeRail) {
                    i = rail(kNodeRail);
                    b = -kNodeRail;
                }
            } else {
                i = rail(kNodeRail);
                b = -kNodeRail;
            }
        }
    }
    mFoldTotal = i * f[1] + total;

    const float o = Clamp(static_cast<float>(mFolderSmooth.Process(b)), -kTableRail, kTableRail);
    const float ti = 136.5f * o + 2047.5f;
    const int32_t index = static_cast<int32_t>(ti);
    const float fv = kFoldingTable[index] + (kFoldingTable[index + 1] - kFoldingTable[index]) * (ti - index);
    float out;
    if (std::fabs(o - mFoldPrev) > 0.001f) {
        out = (fv - mFoldPrevF) / (o - mFoldPrev);
    } else {
        // For nearly equal inputs the quotient would amplify rounding errors. tm is the midpoint
        // of the old and new table positions; the slope is interpolated there from neighbouring
        // differences, and 136.5 converts it from per entry to per volt.
        const float tm = 0.5f * ti + 68.25f * mFoldPrev + 1023.75f;
        const int32_t bi = static_cast<int32_t>(tm);
        const float diff = kFoldingTable[bi] - kFoldingTable[bi - 1];
        out = ((kFoldingTable[bi + 1] - kFoldingTable[bi] - diff) * (tm - bi) + diff) * 136.5f;
    }
    mFoldPrevF = fv;
    mFoldPrev = o;
    return out;
}

// Derives the transconductor's constants from the gliding knobs plus their modulation. mY1 carries
// v as a factor and scales input 2; mY2 carries w as a factor and is the constant part of the
// control voltage.
void ComplexOscPartTwo::RecomputeTimbre()
{
    const float v = Clamp(mParameters[kTimbreAmountModulation].value + mAmount, 0.0f, 1.0f);
    const float w = Clamp(mParameters[kTimbreOffsetModulation].value + mOffset, 0.0f, 1.0f);
    const float a = v * (1.0f - v);
    const float i = w * (1.0f - w);
    const float j = Pot(w);
    const float pw = Pot(v);
    const float y0 = (-1.6666667e-5f - 1.0416667e-5f * a - (5.787037e-6f * a + 1.0416667e-5f) * i) * j * pw;
    mY1 = (1.1805556e-5f - 3.4722223e-6f * v) * v * pw;
    mY2 = (1.59375e-4f - 4.6875e-5f * w) * w * j;
    mGB = -1.0f / y0;
    mGC = 1.0f - 1000.0f * y0;
    mGD = -5.506132379670659e-17f * mGB;
    mGE = -0.026f / mGC;
    mGF = std::log(mGB + 1000.0f) - 28.973804f;
    // The memo is keyed by the control voltage alone, while its function reads mGB to mGF, so
    // cached currents are stale once these change. The two mix memos depend only on mR and need no
    // clearing.
    mTransconductor.Clear();
}

bool ComplexOscPartTwo::OnProcess(dsp::BlockContext& block)
{
    const uint32_t frames = block.frames;
    if (frames == 0)
        return true;
    if (!block.outputs || block.numOutputs < 1 || !block.outputs[0])
        return false;
    const auto input = [&](uint32_t c) {
        return (block.inputs && c < block.numInputs) ? block.inputs[c] : nullptr;
    };
    const float* in0 = input(0);
    const float* in1 = input(1);
    const float* in2 = input(2);
    float* out = block.outputs[0];

    // Modulation spans two steps: type 0 with a modulation of 0.5 gives 1.0 and selects waveform
    // 1.
    const float select = mParameters[kWaveformType].value + 2.0f * mParameters[kWaveformTypeModulation].value;
    mWaveform = select < 0.5f ? 0 : (select < 1.5f ? 1 : 2);
    const float amountTarget = mParameters[kTimbreAmount].value;
    const float offsetTarget = mParameters[kTimbreOffset].value;
    // With the knob already settled, a modulation change raises the flag for one frame, just
    // enough for a single RecomputeTimbre. Snapping to the target below is what makes this exact
    // comparison succeed in later blocks.
    bool amountMoving = amountTarget != mAmount || IsChanged(kTimbreAmountModulation);
    bool offsetMoving = offsetTarget != mOffset || IsChanged(kTimbreOffsetModulation);
    const int k = mOversampling;
    const double gain = k;
    const float rt = 1.0f / mGt;

    for (uint32_t n = 0; n < frames; ++n) {
        const float x0 = in0 ? in0[n] : 0.0f;
        const float x1 = in1 ? in1[n] : 0.0f;
        const float x2 = in2 ? in2[n] : 0.0f;

        // Mix resistor: fast towards a lower resistance, 1 MOhm/s back up.
        if (mR > rt) {
            mG = (mGp + mGt) * mMA - mMB * mG;
            mR = 1.0f / mG;
        } else {
            mR = std::min(mR + mRStep, rt);
            // Keeps the conductance filter in step with the rising resistance, so a later fall
            // starts from the current value.
            mG = mMixConductance(mR, [](float r) { return 1.0f / r; });
        }
        mGp = mGt;

        // Sine shaper with antiderivative anti-aliasing.
        const float f = x1;
        const float u = ShaperAntiderivative(f);
        float o;
        // The quotient is the mean of the shaper curve between two samples: going from 0 to 1
        // gives about 0.02188. Below a difference of 0.001 the curve's value at the midpoint
        // replaces it.
        if (std::fabs(f - mShaperPrev) > 0.001f)
            o = (u - mShaperPrevU) / (f - mShaperPrev);
        else
            o = ShaperValue(0.5f * (f + mShaperPrev));
        mShaperPrev = f;
        mShaperPrevU = u;

        // Timbre knobs and the transconductor that sets the fold depth.
        if (amountMoving || offsetMoving) {
            if (amountMoving) {
                mAmount = mSmoothRest * amountTarget + mSmooth * mAmount;
                if (std::fabs(mAmount - amountTarget) <= 0.001f) {
                    mAmount = amountTarget;
                    amountMoving = false;
                }
            }
            if (offsetMoving) {
                mOffset = mSmoothRest * offsetTarget + mSmooth * mOffset;
                if (std::fabs(mOffset - offsetTarget) <= 0.001f) {
                    mOffset = offsetTarget;
                    offsetMoving = false;
                }
            }
            RecomputeTimbre();
        }
        const float cur = mTransconductor(x2 * mY1 + mY2, [this](float wv) {
            const float xx = mGD - wv * mGB;
            const float yy = WrightOmegaFast(mGF - kInvThermalVoltage * xx);
            const float z = FastExp2(((yy * mGE - xx) * mGC - 1000.0f * wv) * 55.488266f - 47.06571f);
            return z - 5.506132379670659e-17f;
        });
        // Once tt is positive, its term cancels the contribution of cur, so more current no longer
        // raises up. This limits the control voltage.
        const float tt = kInvThermalVoltage * mTrans + mTC + cur * mTF;
        const float up = (cur + (tt > 0.0f ? tt : 0.0f) * mTE) * mTB + mTrans;
        mTrans = up * mTA;
        const float control = (up - 6.0f) * 0.65f * 0.36148092f + 1.5133176f;

        // The filter stage of waveform 2 (only while that waveform is
        // selected: selected again, it settles within a millisecond) and the
        // folder, oversampled. Neither reads the other: their steps alternate
        // so that the processor works on both chains of dependent operations
        // at once.
        const float fd = 47.565006f * o - 0.20587495f * f - 0.120000005f;
        const float d = 0.12820514f * fd;
        const bool filtered = mWaveform == 2;
        const float xs = 10.0f * x0;
        float y = 0.0f, folded;
        if (k == 1) {
            if (filtered)
                y = FilterStage(xs);
            folded = FolderStep(control, d);
        } else if (filtered) {
            // Only the first step carries signal and the others feed zeros, so the sample is
            // scaled by k to keep its level. The last downsampled value is the frame's result.
            double sd = mStageDown.Process(FilterStage(static_cast<float>(mStageUp.Process(gain * xs))));
            double dd = mFolderDown.Process(FolderStep(control, static_cast<float>(mFolderUp.Process(gain * d))));
            for (int s = 1; s < k; ++s) {
                sd = mStageDown.Process(FilterStage(static_cast<float>(mStageUp.ProcessZero())));
                dd = mFolderDown.Process(FolderStep(control, static_cast<float>(mFolderUp.ProcessZero())));
            }
            y = static_cast<float>(sd);
            folded = static_cast<float>(dd);
        } else {
            double dd = mFolderDown.Process(FolderStep(control, static_cast<float>(mFolderUp.Process(gain * d))));
            for (int s = 1; s < k; ++s)
                dd = mFolderDown.Process(FolderStep(control, static_cast<float>(mFolderUp.ProcessZero())));
            folded = static_cast<float>(dd);
        }
        float sw = 0.0f;
        if (filtered) {
            sw = (y - 0.31375167f) * mW0 + mSW;
            mSW = (y - 0.31375167f) * mW1 - sw * mW2;
        }
        const float v = mWaveform == 0 ? f - o : (mWaveform == 1 ? 0.30885956f * x0 - 0.6801482f : sw);

        const float w = mMixWeight(mR, [](float r) { return 1.0f / (r + 4700.0f); });
        // mR sets the balance: near 4.8 kOhm v is weighted by about 3.74 and the folded wave by
        // 2.76; at 10 MOhm the weights are about 0.0035 and 5.47.
        out[n] = (v * 35430.77f - fd * 7230.7695f) * w + mR * 5.4689164f * w * folded;
    }
    return true;
}

} // namespace Norvane::DovetailEngine
