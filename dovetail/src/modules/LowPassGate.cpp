/*
 * Passes audio through a network whose loss and corner follow a simulated photoresistor, lit by a
 * lamp that the second input drives. For each frame the control path runs from the gliding knobs
 * through Drive to the resistance mR and its reciprocal mS, and ComputeNetwork turns mS into the
 * mNet that Solve uses on the audio. Coefficients build on each other: mK from the channel amount,
 * mQ from mK and the mode, mNet from mQ and mS, so a change in one must be carried down the chain.
 * OnPrepare has to come first, as the other methods use its rate-dependent constants. Results that
 * repeat while the inputs hold still are kept in small memos.
 */
#include "modules/LowPassGate.h"

#include "ModuleTools.h"
#include "ParameterSlots.h"

#include <cmath>

namespace Norvane::DovetailEngine {

namespace {

// Both the value OnReset puts in the solver's output history and the level render subtracts. The
// two must agree, or a reset would start with a step into the high-pass.
constexpr float kRestOutput = 0.51891017f;
constexpr float kDarkResistance = 400000000.0f;
constexpr float kDarkConductance = 2.5e-9f;
// Corners at or above this frequency are treated as instant. At a network rate of 88200 the
// tangent's argument then stays below about 0.71, well short of its pole at pi/2.
constexpr float kMaxWarp = 20000.0f;

struct VactrolPreset {
    float attack;
    float release;
};
constexpr VactrolPreset kVactrolPresets[3] = {{0.09f, 0.08f}, {0.15f, 0.037f}, {0.3f, 0.009f}};

} // namespace

LowPassGate::LowPassGate()
    : UnitModule("LowPassGate", 2, 1,
                 Slots{SteppedSlot("Mode", 3), LinearSlot("ModeModulation", -1.0f, 1.0f),
                       LinearSlot("ChannelAmount", 0.0f, 1.0f), LinearSlot("ChannelAmountMod", -1.0f, 1.0f),
                       LinearSlot("LedOut", 0.0f, 1.0f), LinearSlot("LevelAmount", 0.0f, 1.0f),
                       LinearSlot("LevelAmountModulation", -1.0f, 1.0f), LinearSlot("LevelOffset", 0.0f, 1.0f),
                       LinearSlot("LevelOffsetModulation", -1.0f, 1.0f), LinearSlot("VactrolAttack", 1e-06f, 0.05f),
                       LinearSlot("VactrolRelease", 100000.0f, 1000000000.0f), SteppedSlot("VactrolTime", 3)})
{
}

void LowPassGate::OnPrepare(float sampleRate, uint32_t)
{
    const double fs = sampleRate;
    // The network runs twice per frame below 88200 and once from there up, so 44100 and 48000
    // solve at 88200 and 96000.
    const int k = fs >= 88200.0 ? 1 : 2;
    const double t = 1.0 / fs;
    const double tk = 1.0 / (k * fs);
    const double kfs = k * fs;
    mOversampling = k;
    mT = static_cast<float>(t);
    // With two passes the second input sample is zero, which halves the level after interpolation,
    // so the gain doubles. Together with the factor of 100 in render the scaling comes back to
    // one.
    mGain = k == 1 ? 0.01f : 0.02f;

    // Worked out in double and narrowed only at the end: a1 lies close to 1 (about 0.995 at
    // 48000), and 1 - a1 would lose digits in float.
    const double a1 = std::exp(-233.344604 * t);
    const double g = 1.0 - a1;
    const double a2 = g * 13.0008783;
    const double a3 = g * -12.9863853;
    const double l = a2 * 20.5999069 + 1.0;
    const double a4 = -1.0 / l;
    const double o = g * 4285.50732;
    const double r = o * 3.9e-11;
    const double a5 = a4 * r;
    const double a7 = -1.0 / (l - a3);
    const double a10 = -1.0 / (a3 * 20.5999069 + l);
    const double a11 = a10 * r;
    const double a13 = a7 * a3;
    mA1 = static_cast<float>(a1);
    mA2 = static_cast<float>(a2);
    mA3 = static_cast<float>(a3);
    mA4 = static_cast<float>(a4);
    mA5 = static_cast<float>(a5);
    // The logarithms here need positive arguments. They get them because a4, a7 and a10 are all
    // negative: a2 outweighs a3 slightly, so each of the three denominators stays above zero.
    mA6 = static_cast<float>(std::log(-a5) + 1.63475573);
    mA7 = static_cast<float>(a7);
    mA8 = static_cast<float>(a11 + 2.4613354 * a13);
    mA9 = static_cast<float>(std::log(-a7 * o) - 22.3327045);
    mA10 = static_cast<float>(a10);
    mA11 = static_cast<float>(a11);
    mA12 = static_cast<float>(std::log(-a11) + 1.63475573);
    mKIn = static_cast<float>(43.982296 * t);
    mKHold = static_cast<float>(std::exp(-43.982296 * t));
    // The mP group is scaled by the frame rate, since it feeds the output high-pass that runs once
    // per frame. The mM group below uses the network's own rate, which may be double. Mixing them
    // up would shift corners only below 88200.
    mP0 = static_cast<float>(fs * 0.02044);
    mP1 = static_cast<float>(fs * 0.006060606);
    mP2 = static_cast<float>(fs * 0.000133333);
    mP3 = static_cast<float>(fs * -0.02);
    mM0 = static_cast<float>(kfs * 0.006060606);
    mM1 = static_cast<float>(kfs * kfs * 8.545455e-7);
    mM2 = static_cast<float>(kfs * kfs * 2.88204e-6);
    mM3 = static_cast<float>(kfs * 0.050581);
    mM4 = static_cast<float>(kfs * 0.02044);
    mM5 = static_cast<float>(kfs * 1.41e-4);
    mE96 = static_cast<float>(std::exp(-96.7118 * tk));
    mW0 = static_cast<float>(3.14159265358979323846 * tk);
    // Glide factors per frame, with time constants of 20 ms for level and offset, 10 ms for the
    // channel amount and about 0.74 ms for its modulation.
    mSL = static_cast<float>(std::exp(-50.0 * t));
    mSC = static_cast<float>(std::exp(-100.0 * t));
    mSM = static_cast<float>(std::exp(-1351.35132 * t));
    mUp.SetCoefficients(kLowPass2x);
    mDown.SetCoefficients(kLowPass2x);
}

void LowPassGate::OnReset()
{
    mDrive = 0.0f;
    mLed = 0.0f;
    mUPrev = kDarkConductance;
    mR = kDarkResistance;
    mS = kDarkConductance;
    mDarkening = true;
    mSD = mSE = mSF = mSG = mSG1 = 0.0f;
    mSB = mSB1 = 0.001034594f;
    mSH = mSH1 = kRestOutput;
    mYIn1 = 0.0f;
    mYOut1 = 0.0f;
    mUp.Clear();
    mDown.Clear();
    mLevel = mOffset = mChannel = mChannelMod = 0.0f;
    mGCV = 0.0f;
    // The value the control path's formula gives for level and offset at zero, where mGCV is zero
    // too. With both knobs at zero and unchanged, no glide runs to compute it.
    mOCV = -0.012876261f;
    mDriver.Clear();
    // Comes after the state above and also rebuilds mQ and empties the network memo, so no network
    // from before the reset is reused.
    NetworkCoefficients(0.0f);
}

bool LowPassGate::UpdateParameters(dsp::BlockContext&)
{
    // Handled before attack and release, because it writes those two parameters and the code below
    // reads them.
    if (IsChanged(kVactrolTime)) {
        const VactrolPreset& preset =
            kVactrolPresets[std::min<uint32_t>(static_cast<uint32_t>(mParameters[kVactrolTime].value), 2)];
        SetParameter(kVactrolAttack, preset.attack);
        SetParameter(kVactrolRelease, preset.release);
    }
    const float fs = 1.0f / mT;
    if (IsChanged(kVactrolAttack)) {
        // Trapezoidal one-pole with the attack as its time constant in seconds. At 48000 an attack
        // of 0.01 gives b = 960, mKA = 1/961 and mCA = -959/961. Its gain at rest is 2 * mKA / (1
        // + mCA) = 1, so mS settles on the light's conductance.
        const float b = mParameters[kVactrolAttack].value * 2.0f * fs;
        mKA = 1.0f / (b + 1.0f);
        mCA = (1.0f - b) * mKA;
    }
    if (IsChanged(kVactrolRelease))
        mDeltaR = mParameters[kVactrolRelease].value * mT;
    if (IsChanged(kMode) || IsChanged(kModeModulation)) {
        // Modulation can cross modes: mode 1 with modulation 0.25 gives 1.5 and selects the last
        // one. The product mRm * mFm is about 1.749e8 in both branches, so a bright cell gets
        // nearly the same corner in each mode. What differs is the divider's loss and the corner
        // left in the dark.
        const float x = mParameters[kMode].value + 2.0f * mParameters[kModeModulation].value;
        if (x >= 0.5f) {
            mRm = 2200000.0f;
            mFm = 79.49797f;
            mMode2 = x >= 1.5f;
            mME = mMode2 ? 0.0f : mE96;
            mMB = mMode2 ? 1.0f : 0.0f;
        } else {
            mRm = 14898.42f;
            mFm = 11739.201f;
            mME = mE96;
            mMB = 0.0f;
            mMode2 = false;
        }
        // mQ depends on mME and mMB, and the stored networks on mRm, mFm and mMode2. This call
        // refreshes the first and drops the second.
        SolverCoefficients();
    }
    return true;
}

void LowPassGate::NetworkCoefficients(float hh)
{
    // The caller passes knob plus modulation, which can leave 0 to 1. Inside that range g and e
    // are negative and f is at least 1, so the divisor f - g - e stays above 1.
    const float h = Clamp(hh, 0.0f, 1.0f);
    const float h2 = h * h;
    const float f = 0.3030303f * h + 1.0f;
    const float b = h * mP1 * (1.0f - h);
    const float a = h * mP2 + b + mP0;
    const float z = 1.0f / (f + a);
    float* k = mK;
    // k[0] and k[1] belong to the high-pass in render, the rest to Solve. At h = 0 and 48000 they
    // are about -0.998 and -0.977.
    k[0] = (f - a) * z;
    k[1] = (mP3 - b) * z;
    const float g = h2 * mM1 - f * mM2;
    const float e = h2 * mM0 - f * mM3;
    const float d = 1.0f / (f - g - e);
    k[3] = (f - g + e) * d;
    const float c = 2.0f * d;
    k[2] = (g + f) * c;
    const float hx = h2 * mM0 - f * mM4;
    const float w = (hx - f) * d;
    k[6] = -15000.0f * w;
    const float hy = (-hx - f) * d;
    k[5] = -15000.0f * hy;
    const float ff = -c * f;
    k[4] = -15000.0f * ff;
    k[9] = hy * mM5;
    k[7] = -w * mM5;
    k[8] = c * g;
    k[10] = 15.0f * w;
    k[11] = 15.0f * ff;
    k[12] = 15.0f * hy;
    SolverCoefficients();
}

void LowPassGate::SolverCoefficients()
{
    // Networks are stored under mS alone but computed from mQ as well, so any left over from the
    // old coefficients would be wrong for the same mS.
    mNetworks.Clear();
    const float* k = mK;
    // With mME at 0 and mMB at 1 (the last mode) s is 1, mQ[1] is 1 and mQ[2] to mQ[4] vanish. In
    // the other modes mMB is 0, which clears mQ[1] and mQ[5] instead.
    const float s = 1.0f / (1.0f - mME * k[7]);
    mQ[0] = s;
    mQ[1] = s * mMB;
    mQ[2] = s * mME;
    mQ[3] = k[6] * mQ[2];
    mQ[4] = mQ[2] * k[10];
    mQ[5] = mQ[1] * k[7];
    mQ[6] = mQ[2] * k[6] * k[7] + k[6];
    mQ[7] = mQ[2] * k[10] * k[7] + k[10];
    mQ[8] = mQ[7] - 2.001f;
}

float LowPassGate::Solve(float e, const Network& net)
{
    const float* k = mK;
    const float* q = mQ;
    const float c = mSH;
    const float g = mSG;
    const float f = mSF;
    float h = k[9] * mSG1 + k[5] * mSB1 - k[3] * mSH1 + k[12] + k[4] * mSB + g * k[8] - c * k[2] + k[11];
    const float l = (net.ps * mSE - c * net.wm - f * net.x2) * net.x + h * net.xW;
    const float mm = (f * net.vp - net.w2 * mSD) * net.beta + l * net.betaV;
    float o = (g - c) * mME * q[0] + h * q[2];
    // Solves the network in closed form, without iterating: t is the quantity under the square
    // root. The constants k[10] and q[4] are already inside net.a0, so h and o must not include
    // them until t is done.
    const float t = (mm - h - ((net.y * mm + l) * q[1] + o) * k[7]) * 0.49975014f * net.z2 + e * net.cY + net.a0;
    h += k[10];
    o += q[4];
    const float cn = e * net.betaV * net.y + mm + net.betaV * net.x4;
    float bq = 0.0f, dn = 0.0f, en = 0.0f, fn = 0.0f, gn = 0.0f, hn = 0.0f;
    bool on = false;
    if (t > 0.0f) {
        // This is (net.ab + sqrt(t)) squared, the one nonlinear term. The values after it follow
        // by substitution, each from the one before.
        bq = 2.0f * net.ab * std::sqrt(t) + t + net.ab * net.ab;
        dn = bq * net.betaV * net.z0 + cn;
        en = e + dn;
        fn = bq * net.z0 + net.y * en + l + net.x4;
        gn = bq * q[3] + q[1] * fn + o;
        hn = bq * k[6] + k[7] * gn + h;
        // The root counts only if it also meets the -2.001 threshold. That test is written negated
        // and would let a NaN through, so the finite checks are needed to keep bad values out of
        // the state that later frames read.
        on = !(dn - hn < -2.001f) && std::isfinite(bq) && std::isfinite(dn) && std::isfinite(en) && std::isfinite(fn) &&
             std::isfinite(gn) && std::isfinite(hn);
    }
    if (!on) {
        // The same substitution with bq at zero: the nonlinear term is off and the network is
        // linear for this sample.
        en = e + cn;
        fn = net.y * en + l + net.x4;
        gn = q[1] * fn + o;
        hn = k[7] * gn + h;
        dn = cn;
        bq = 0.0f;
    }
    mSD = dn;
    mSE = en;
    mSF = fn;
    // The one-step-older values are saved before being overwritten; swapping any of these pairs
    // would lose a sample of history.
    mSG1 = mSG;
    mSG = gn;
    mSB1 = mSB;
    mSB = bq;
    mSH1 = mSH;
    mSH = hn;
    return hn;
}

void LowPassGate::Drive(float drive, float& target, float& light)
{
    const float ia = drive + 4.5867687e-6f;
    const float ib = drive * mA2 + mDrive;
    const float j0 = ib * mA7 + mA8;
    // A trial solution, with max(x, 0) as a rough form of the Wright omega function. If z comes
    // out negative, the assumption behind the trial does not hold and the branch below repeats it
    // with the other set of constants.
    float j = std::min(std::max(mA9 - 5.1282053f * j0, 0.0f) * -0.195f - j0, 3.9f);
    float kv = ia - 20.5999069f * j;
    float z = (kv - j) * 4.39287949f - 10.8123503f;
    if (z < 0.0f) {
        const float m = (ia * mA3 + ib) * mA10 + mA11;
        j = std::min(std::max(mA12 - 5.1282053f * m, 0.0f) * -0.195f - m, 3.9f);
        kv = ia - 20.5999069f * j;
        z = (kv - j) * 4.39287949f - 10.8123503f;
    }
    const float vb = Clamp(kv - 0.227641121f * WrightOmegaFast(z), -13.0f, 13.0f);
    const float n0 = (vb * mA3 + ib) * mA4 + mA5;
    // The final j uses the more exact WrightOmega, because it is carried into the next frame
    // through mDrive.
    j = std::min(WrightOmega(mA6 - 5.1282053f * n0) * -0.195f - n0, 3.9f);
    mDrive = j * mA1;
    const float ve = Clamp(drive - 20.5999069f * j, -13.0f, 13.0f);
    // The lamp display stays at zero until j passes about 0.656; j = 1 gives about 0.124.
    target = std::max(0.009714738f * j - 0.00637118f, 0.0f) * 37.0370369f;
    light = (ve - vb) * 0.003030303f;
}

void LowPassGate::ComputeNetwork()
{
    const float srm = mS * mRm;
    const float v = srm / (srm + 1.0f);
    // Corner in Hz. In the dark, with mS at 2.5e-9, it is about 80 for mRm of 2200000 and about
    // 11740 for the smaller mRm.
    const float fw = (srm + 1.0f) * mFm;
    float vbeta;
    if (fw >= kMaxWarp) {
        // Above the limit the pole's memory terms go to zero and only the direct gain v remains,
        // which avoids a tangent near its pole.
        mNet.vp = 0.0f;
        mNet.w2 = 0.0f;
        vbeta = v;
    } else {
        const float tau = std::tan(fw * mW0);
        const float tp = tau / (tau + 1.0f);
        mNet.vp = vbeta = v * tp;
        mNet.w2 = 2.0f * tp - 1.0f;
    }
    float sx;
    if (mMode2) {
        float s2 = mS * 2200000.0f;
        const float y2 = 2.0f * s2 + 1.0f;
        // The divider lies between 0 and 0.5, nearing 0.5 as the cell brightens, the same ceiling
        // the other modes use as a constant.
        s2 /= y2;
        if (14.7038937f * y2 >= kMaxWarp) {
            mNet.ps = 0.0f;
            mNet.x2 = 0.0f;
            mNet.wm = 0.0f;
            sx = s2;
        } else {
            const float chi = std::tan(14.7038937f * y2 * mW0);
            const float cp = chi / (chi + 1.0f);
            mNet.wm = 0.955284536f * (1.0f - cp);
            mNet.ps = sx = s2 * cp;
            mNet.x2 = 2.0f * cp - 1.0f;
        }
    } else {
        mNet.wm = 0.0f;
        if (1.4468631e9f * mS >= kMaxWarp) {
            mNet.ps = 0.0f;
            mNet.x2 = 0.0f;
            sx = 0.5f;
        } else {
            const float chi = std::tan(1.4468631e9f * mS * mW0);
            const float cp = chi / (chi + 1.0f);
            mNet.ps = sx = 0.5f * cp;
            mNet.x2 = 2.0f * cp - 1.0f;
        }
    }
    const float* qq = mQ;
    // In the first two modes wm and qq[5] are zero, so x is 1, xW, z0 and x4 vanish, and zz
    // reduces to -1 / qq[6].
    mNet.x = 1.0f / (1.0f - mNet.wm * qq[5]);
    mNet.y = mNet.x * sx;
    mNet.xW = mNet.x * mNet.wm;
    mNet.z0 = mNet.xW * qq[6];
    mNet.x4 = mNet.xW * qq[7];
    mNet.beta = 1.0f / (1.0f - mNet.y * vbeta);
    mNet.betaV = mNet.beta * vbeta;
    const float zz = 1.0f / (mNet.betaV * mNet.z0 - (mNet.betaV * mNet.z0 * mNet.y + mNet.z0) * qq[5] - qq[6]);
    mNet.ab = 23.038784f * zz;
    mNet.z2 = -2.001f * zz;
    mNet.cY = (qq[5] * mNet.y * (mNet.betaV * mNet.y + 1.0f) - mNet.betaV * mNet.y) * zz;
    mNet.a0 =
        ((mNet.betaV * mNet.x4 * mNet.y + mNet.x4) * qq[5] + qq[8] - mNet.betaV * mNet.x4) * zz + mNet.ab * mNet.ab;
}

bool LowPassGate::OnProcess(dsp::BlockContext& block)
{
    const uint32_t frames = block.frames;
    // An empty block succeeds even without an output buffer; any other block needs one. Missing
    // inputs read as silence and zero control voltage.
    if (frames == 0)
        return true;
    if (!block.outputs || block.numOutputs < 1 || !block.outputs[0])
        return false;
    const float* audio = (block.inputs && block.numInputs > 0) ? block.inputs[0] : nullptr;
    const float* cvIn = (block.inputs && block.numInputs > 1) ? block.inputs[1] : nullptr;
    float* out = block.outputs[0];

    const float a = mParameters[kLevelAmount].value;
    const float am = mParameters[kLevelAmountModulation].value;
    const float b = mParameters[kChannelAmount].value;
    const float bm = mParameters[kChannelAmountMod].value;
    const float c = mParameters[kLevelOffset].value;
    const float cm = mParameters[kLevelOffsetModulation].value;
    // Level and offset modulation are applied without a glide, so a change only has to trigger one
    // recalculation; glide then finds the knob on its target and clears the flag.
    bool levelMoving = a != mLevel || IsChanged(kLevelAmountModulation);
    bool offsetMoving = c != mOffset || IsChanged(kLevelOffsetModulation);
    bool channelMoving = b != mChannel;
    bool modMoving = bm != mChannelMod;
    const float sL1 = 1.0f - mSL;
    const float sC1 = 1.0f - mSC;
    const float sM1 = 1.0f - mSM;
    const auto glide = [](float& value, float target, float keep, float take, bool& moving) {
        if (!moving)
            return;
        value = take * target + keep * value;
        // Snapping onto the target ends the glide, which otherwise would creep on and keep the
        // coefficients recalculating. A full knob turn takes about 138 ms for level and 69 ms for
        // the channel amount.
        if (std::fabs(value - target) <= 0.001f) {
            value = target;
            moving = false;
        }
    };

    bool dark = true;
    // The control path of a frame (the knobs' glides, the lamp driver, the
    // photoresistor) leaves the frame's audio network in mNet.
    const auto control = [&](uint32_t i) {
        const float cv = cvIn ? cvIn[i] : 0.0f;

        if (levelMoving || offsetMoving) {
            glide(mLevel, a, mSL, sL1, levelMoving);
            glide(mOffset, c, mSL, sL1, offsetMoving);
            const float l = Clamp(am + mLevel, 0.0f, 1.0f);
            const float m = Clamp(cm + mOffset, 0.0f, 1.0f);
            const float h = l * (1.0f - l);
            const float u = m * (1.0f - m);
            const float t = 1.0f / ((0.64069074f * h + 0.8010811f) * u + 0.8010811f * h + 1.0f);
            mGCV = l * t * (3.4f - l) * (0.024431279f * u + 0.029317535f);
            mOCV = ((1.1125271f * h - (0.3209537f * h + 0.38510048f) * m + 1.3349886f) * m - 0.010686241f * h -
                    0.012876261f) *
                   t;
        }
        if (channelMoving || modMoving) {
            glide(mChannel, b, mSC, sC1, channelMoving);
            glide(mChannelMod, bm, mSM, sM1, modMoving);
            NetworkCoefficients(mChannelMod + mChannel);
        }

        // Lamp driver, photoresistor light and its target resistance: all
        // settle while the control voltage holds still.
        const float drive = (cv * mGCV + mOCV) * 89.57931f;
        float target, light;
        // Drive also changes mDrive, so the stored result includes its new value and a hit must
        // restore it. Store is given no key: keep it paired with the Find that missed.
        if (const std::array<float, 3>* r = mDriver.Find({drive, mDrive})) {
            mDrive = (*r)[0];
            target = (*r)[1];
            light = (*r)[2];
        } else {
            Drive(drive, target, light);
            mDriver.Store({mDrive, target, light});
        }
        // The display rises at once and falls with a time constant of about 23 ms.
        mLed = Clamp(mLed > target ? target * mKIn + mLed * mKHold : target, 0.0f, 1.0f);

        // Photoresistor.
        const float lit = std::max(light, kGateLightThreshold);
        float q, u;
        if (const std::array<float, 2>* r = mPhotoresistor.Find({lit})) {
            q = (*r)[0];
            u = (*r)[1];
        } else {
            // The factor 0.30103001 turns the base-2 logarithm into base 10. More light gives a
            // lower resistance q.
            q = FastExp2(26.9821091f / (FastLog2(lit) * 0.30103001f + 5.36174202f));
            u = 1.0f / q;
            mPhotoresistor.Store({q, u});
        }
        dark = dark && light <= kGateLightThreshold && q >= mR;
        // Darkening raises the resistance by a fixed step and stops at q; brightening smooths the
        // conductance instead. Each branch updates the other quantity as a reciprocal, so mR and
        // mS still match when the direction changes.
        if (q >= mR) {
            mR = std::min(mR + mDeltaR, q);
            mS = mConductance(mR, [](float r) { return 1.0f / r; });
        } else {
            mS = (u + mUPrev) * mKA - mCA * mS;
            mR = mResistance(mS, [](float c) { return 1.0f / c; });
        }
        // Updated in both branches, because the first brightening frame averages over the previous
        // light conductance.
        mUPrev = u;

        // Audio network of this frame.
        if (const Network* n = mNetworks.Find({mS})) {
            mNet = *n;
        } else {
            ComputeNetwork();
            mNetworks.Store(mNet);
        }
    };
    // The audio path of a frame on its network.
    const auto render = [&](uint32_t i, const Network& net) {
        const float x = (audio ? audio[i] : 0.0f) * mGain;
        // The decimator and the output's high-pass take the network's
        // output less its rest level: carried through them at about 0.5 its
        // last-bit dither rounded into a steady tone at -101 dBFS.
        float vout;
        if (mOversampling == 1) {
            vout = Solve(x, net) - kRestOutput;
        } else {
            // The first result is dropped but the call is needed: the filter must see both samples
            // of the pair, and only the second is kept as the output frame.
            mDown.Process(Solve(mUp.Process(x), net) - kRestOutput);
            vout = mDown.Process(Solve(mUp.Process(0.0f), net) - kRestOutput);
        }
        // A one-pole high-pass: it sees only the difference between neighbouring samples, so a
        // constant level dies away.
        const float y = (mYIn1 - vout) * mK[1] - mK[0] * mYOut1;
        mYIn1 = vout;
        mYOut1 = y;
        out[i] = y * 100.0f;
    };

    // While the channel knobs glide, the solver's coefficients change from
    // frame to frame. Once they hold still, the control path runs a frame
    // ahead of the audio path (which reads nothing it writes), so that the
    // processor works on the next frame's lamp while it solves this one's
    // network.
    uint32_t i = 0;
    for (; i < frames && (channelMoving || modMoving); ++i) {
        control(i);
        render(i, mNet);
    }
    if (i < frames) {
        control(i);
        for (; i < frames; ++i) {
            // A copy is needed, since control(i + 1) overwrites mNet before this frame is
            // rendered. The bound keeps the last frame from reading control voltage past the end
            // of the block.
            const Network net = mNet;
            if (i + 1 < frames)
                control(i + 1);
            render(i, net);
        }
    }
    // True only if each frame of the block was without light and had its resistance at or below
    // the dark target.
    mDarkening = dark;
    SetValue(kLedOut, mLed);
    return true;
}

int32_t LowPassGate::EffectiveMode() const
{
    // Repeats the thresholds of UpdateParameters, and the two must stay alike. Mode 2 with
    // modulation -0.5 gives 1, so the result is 1.
    const float x = mParameters[kMode].value + 2.0f * mParameters[kModeModulation].value;
    if (x < 0.5f)
        return 0;
    return x < 1.5f ? 1 : 2;
}

} // namespace Norvane::DovetailEngine
