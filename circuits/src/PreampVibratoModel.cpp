#include "PreampVibratoModel.h"

#include "WrightOmega.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace Norvane::circuits {

namespace {

constexpr float kNVt = 0.049556002f;        // emission coefficient times thermal voltage
constexpr float kInvNVt = 20.17919f;        // its inverse
constexpr float kLogSaturation = 19.25263f; // −ln of the diodes' saturation current
constexpr float kKnee = 1.0731819f;         // LED knee
constexpr float kLightDark = 3.727914e-9f;

// The tone network's fixed poles (rad/s): two coupling poles and the three of
// the bass, mid and treble sections. Its denominator, expanded, is the
// normalising polynomial 1 + 0.302556·s + 0.007302159·s² + 6.1000095e-6·s³ +
// 1.2935804e-9·s⁴ + 7.2524231e-14·s⁵ (in fs after the bilinear rule:
// 1 + 0.605112·fs + 0.029208636·fs² + 4.8800076e-5·fs³ + 2.0697287e-8·fs⁴ +
// 2.3207754e-12·fs⁵).
constexpr double kDenominator[6] = {
    1.0, 0.302556, 0.029208636292 / 4.0, 4.88000757844e-5 / 8.0, 2.06972869124e-8 / 16.0, 2.3207754e-12 / 32.0};
constexpr double kPole1 = 3.6205943561, kPole2 = 39.215686275;
constexpr double kBassPole = 1762.9080529, kMidPole = 4988.8911028, kTreblePole = 11041.891883;
// Mid-band gain of the network at volume 1 with bass and treble centred.
constexpr double kToneGain = 4.0;

inline float Omega(float x)
{
    return Norvane::dsp::WrightOmega(x);
}

inline float SafeExp(float x)
{
    return std::exp(std::min(x, 80.0f));
}

inline float Finite(float x)
{
    return std::fabs(x) <= 1e30f ? x : 0.0f;
}

// Multiplies polynomial p (degree n) by (c0 + c1·z⁻¹).
void MultiplyLinear(double* p, int n, double c0, double c1)
{
    for (int j = n + 1; j >= 0; --j)
        p[j] = (j <= n ? p[j] * c0 : 0.0) + (j > 0 ? p[j - 1] * c1 : 0.0);
}

} // namespace

PreampVibratoModel::PreampVibratoModel()
{
    for (float& v : mLast)
        v = -1.0f;
    SetSampleRate(44100.0f);
}

void PreampVibratoModel::SetSampleRate(float fs) noexcept
{
    if (!(fs >= 1000.0f && fs <= 1.0e6f))
        return;
    mFs = fs;
    const double b = 2.0 * fs;
    mB = b;
    mStep = 10.0 * kBlockLength / b;

    // Input band-pass (its centre prewarped; kept below π/2 at low rates).
    {
        const double w = std::tan(std::min(37878.79 / b, 1.5));
        const double A = 2.64e-5 * w * w + 0.001;
        const double B = 1.0 / (0.0010264 * w + A);
        mBi = static_cast<float>(0.022 * w * B);
        mA1 = static_cast<float>((5.28e-5 * w * w - 0.002) * B);
        mA2 = static_cast<float>((A - 0.0010264 * w) * B);
    }

    // Oscillator, section 1 rate polynomials and section 2.
    const double b2 = b * b;
    const double c[11] = {0,
                          1.001e-5 * b + 1e-8 * b2,
                          1.0 + 0.01101 * b + 1e-5 * b2,
                          1e-8 * b2 + 1e-8 * b,
                          1.0 + 1.01e-3 * b + 1e-5 * b2,
                          -2e-8 * b2,
                          2.0 - 2e-5 * b2,
                          1e-8 * b2 - 1e-8 * b,
                          1.0 + 1e-5 * b2 - 1.01e-3 * b,
                          1e-8 * b2 - 1.001e-5 * b,
                          1.0 + 1e-5 * b2 - 0.01101 * b};
    for (int i = 1; i <= 10; ++i)
        mC[i] = static_cast<float>(c[i]);
    {
        const double g = 220.0 * b;
        mE[1] = static_cast<float>(-(g - 110000.0) / (g + 10000.0));
        mE[2] = static_cast<float>(0.5 * (g + 110000.0) / (g + 10000.0));
        mE[3] = static_cast<float>((g - 10000.0) / (g + 10000.0));
        mE[4] = static_cast<float>((g + 10000.0) / (g + 110000.0));
        mE[5] = static_cast<float>(-(g - 10000.0) / (g + 110000.0));
        mE[6] = static_cast<float>((g - 110000.0) / (g + 110000.0));
    }

    // Diode network around the 25 µF capacitor.
    {
        const double m = b * 2.5e-5;
        mD[1] = static_cast<float>(1.0 / m);
        mD[2] = static_cast<float>(std::log(1.0 / m) + std::log(20.17919) - 19.25263);
        const double t = 1.0 / (1000.0 * m + 1.0);
        mD[3] = static_cast<float>(t);
        mD[4] = static_cast<float>(1.0 - t);
        mD[5] = static_cast<float>(-16.247978 - std::log(m + 0.001));
    }

    // LDR smoothing pairs.
    mU1 = static_cast<float>(1.0 / (1.0 + b * 0.00175));
    mU1p = static_cast<float>((1.0 - b * 0.00175) / (1.0 + b * 0.00175));
    mU2 = static_cast<float>(1.0 / (1.0 + b * 0.008));
    mU2p = static_cast<float>((1.0 - b * 0.008) / (1.0 + b * 0.008));

    // Bridge rows.
    const float f = fs;
    const float intensity[10] = {-0.032472614f * f - 0.32472613f,
                                 0.032472614f * f - 0.32472613f,
                                 -2.9264477e-6f * f - 2.7640845e-5f,
                                 2.9264477e-6f * f - 2.7640845e-5f,
                                 -2.5089986e-10f * f - 2.1517996e-9f,
                                 2.5089986e-10f * f - 2.1517996e-9f,
                                 0.07143975f * f,
                                 6.4381848e-6f * f,
                                 -5.723787e-6f * f, // times (1 − I)
                                 -4.733959e-10f * f};
    const float base[10] = {0.035054773f * f + 1.0f,
                            1.0f - 0.035054773f * f,
                            3.2104851e-6f * f + 8.62989e-5f,
                            8.62989e-5f - 3.2104851e-6f * f,
                            2.8214397e-10f * f + 6.885759e-9f,
                            6.885759e-9f - 2.8214397e-10f * f,
                            -0.07712049782f * f,
                            -7.063067e-6f * f,
                            0.0f,
                            0.0f};
    const float off[10] = {0.1f * f + 1.0f,
                           1.0f - 0.1f * f,
                           9.012048e-6f * f + 8.512048e-5f,
                           8.512048e-5f - 9.012048e-6f * f,
                           7.726506e-10f * f + 6.626506e-9f,
                           6.626506e-9f - 7.726506e-10f * f,
                           -0.22f * f,
                           -1.9826506e-5f * f,
                           -1.7626506e-5f * f,
                           -1.4578313e-9f * f};
    std::copy(std::begin(intensity), std::end(intensity), mIntensityRow);
    std::copy(std::begin(base), std::end(base), mBaseRow);
    std::copy(std::begin(off), std::end(off), mOffSet);
    // With the vibrato off the LEDs still run on the lower drive; the two legs
    // of the off set take the same weight of each LDR, so that both outputs
    // carry the same signal whatever light the LEDs give.
    mOffSet[7] = mOffSet[8] = 0.5f * (off[7] + off[8]);

    // Bilinear basis of the five-pole network, and its fixed denominator.
    for (int k = 0; k <= 5; ++k) {
        double p[7] = {1.0};
        int n = 0;
        for (int i = 0; i < k; ++i)
            MultiplyLinear(p, n++, 1.0, -1.0);
        for (int i = k; i < 5; ++i)
            MultiplyLinear(p, n++, 1.0, 1.0);
        const double scale = std::pow(b, k);
        for (int j = 0; j <= 5; ++j)
            mBasis[k][j] = p[j] * scale;
    }
    for (int j = 0; j <= 5; ++j) {
        mDen[j] = 0.0;
        for (int k = 0; k <= 5; ++k)
            mDen[j] += kDenominator[k] * mBasis[k][j];
    }
    for (int j = 0; j <= 5; ++j)
        mA[j] = mDen[j] / mDen[0];

    Reset();
    mVibratoApplied = false;
    for (float& v : mLast)
        v = -1.0f;
    UpdateParameters(true);
    mTakeControlsAtOnce = true;
}

void PreampVibratoModel::Reset() noexcept
{
    mS1 = mS2 = 0.0f;
    mSo = 1e-6f; // so that the oscillator starts
    mSp = mSc = mSe = 0.0f;
    mNode = mVA = mVB = mIA = mIB = 0.0f;
    mRA = mRB = mRAPrev = mRBPrev = kDarkLdr;
    mSL = mSR = 0.0f;
    std::fill(std::begin(mState), std::end(mState), 0.0);
    mPosition = 0;
    // The controls start where they are set instead of gliding up from 0, so
    // a note in the first block after a reset sounds at its level.
    mTakeControlsAtOnce = true;
}

void PreampVibratoModel::UpdateParameters(bool full) noexcept
{
    float raw[kNumControls];
    bool changed[kNumControls];
    for (int i = 0; i < kNumControls; ++i) {
        raw[i] = Clamp01(mControls[i]);
        changed[i] = full || raw[i] != mLast[i];
        mLast[i] = raw[i];
    }
    if (changed[kVibratoSpeed]) {
        mRs = (1.0 - TaperQ(raw[kVibratoSpeed])) * 100000.0;
        const double rs = mRs;
        const double v = 1.0 / (rs * mC[1] + mC[2]);
        mO[1] = static_cast<float>((rs * mC[3] + mC[4]) * v);
        mO[2] = static_cast<float>((rs * mC[5] + mC[6]) * v);
        mO[3] = static_cast<float>((rs * mC[7] + mC[8]) * v);
        mO[4] = static_cast<float>((rs * mC[9] + mC[10]) * v);
        mKL = 1.0f / (0.6802721f - mO[1]);
    }
    if (changed[kVibratoIntensity]) {
        mIntensity = TaperQ(raw[kVibratoIntensity]);
        const float I = mIntensity;
        for (int k = 0; k < 8; ++k)
            mOnSet[k] = I * mIntensityRow[k] + mBaseRow[k];
        mOnSet[8] = (1.0f - I) * mIntensityRow[8];
        mOnSet[9] = (1.0f - I) * mIntensityRow[9];
        if (mVibrato)
            std::copy(std::begin(mOnSet), std::end(mOnSet), mActive);
    }
    const bool on = raw[kVibratoOn] >= 0.5f;
    if (full || !mVibratoApplied || on != mVibrato) {
        mVibrato = on;
        mVibratoApplied = true;
        if (on) {
            std::copy(std::begin(mOnSet), std::end(mOnSet), mActive);
            mDriveScale = 1.0f;
            mOffset = 9.5743999e-6f;
            mLogConstant = -8.5517655f;
        } else {
            std::copy(std::begin(mOffSet), std::end(mOffSet), mActive);
            mDriveScale = 0.8196721f;
            mOffset = 7.8478688e-6f;
            mLogConstant = -8.7506164f;
        }
    }
    if (changed[kVolume])
        mVolumeTarget = TaperVt(raw[kVolume]);
    if (changed[kBass])
        mBassTarget = raw[kBass];
    if (changed[kTreble])
        mTrebleTarget = raw[kTreble];
    // Every slewed control lies in 0..1, so a step of 1 takes it at once.
    const double step = mTakeControlsAtOnce ? 1.0 : mStep;
    mTakeControlsAtOnce = false;
    if (full || mVolume != mVolumeTarget || mBass != mBassTarget || mTreble != mTrebleTarget) {
        mVolume = SlewToward(mVolume, mVolumeTarget, step);
        mBass = SlewToward(mBass, mBassTarget, step);
        mTreble = SlewToward(mTreble, mTrebleTarget, step);
        UpdateToneNetwork();
    }
}

// The network's numerator: two zeros at DC with the coupling poles, a bass
// shelf (its zero moves about the bass pole), the mid pole's zero fixed and a
// treble shelf (its zero moves about the treble pole); ±12 dB at the ends of
// each control, flat with both centred.
void PreampVibratoModel::UpdateToneNetwork() noexcept
{
    const double bassGain = std::pow(4.0, 2.0 * mBass - 1.0);
    const double trebleGain = std::pow(4.0, 2.0 * mTreble - 1.0);
    const double z3 = kBassPole * bassGain;
    const double z5 = kTreblePole / trebleGain;
    // s²·(s + z3)(s + kMidPole)(s + z5), highest power scaled to d5.
    double p[6] = {0, 0, 1.0, 0, 0, 0};
    for (double z : {z3, kMidPole, z5}) {
        for (int k = 5; k >= 0; --k)
            p[k] = (k > 0 ? p[k - 1] : 0.0) + p[k] * z;
    }
    const double gain = mVolume * kToneGain * kDenominator[5] * trebleGain;
    for (int j = 0; j <= 5; ++j) {
        double sum = 0.0;
        for (int k = 0; k <= 5; ++k)
            sum += p[k] * mBasis[k][j];
        mNum[j] = gain * sum / mDen[0];
    }
}

double PreampVibratoModel::ToneResponse(double hz) const
{
    const std::complex<double> z1 = std::polar(1.0, -2.0 * 3.14159265358979323846 * hz / mFs);
    std::complex<double> n = 0.0, d = 0.0, zk = 1.0;
    for (int j = 0; j <= 5; ++j) {
        n += mNum[j] * zk;
        d += mA[j] * zk;
        zk *= z1;
    }
    return std::abs(n / d);
}

float PreampVibratoModel::Led(float m, float& v, float& current, bool positive) const noexcept
{
    // The negative LED is the mirror image of the positive one.
    const float s = positive ? 1.0f : -1.0f;
    const float vm = s * v, mm = s * m, im = s * current;
    auto conducting = [&] {
        const float h = (1000.0f * im + kKnee) * mD[3] + vm * mD[4];
        return Omega((mm - h) * kInvNVt + mD[5]) * kNVt + h;
    };
    auto blocking = [&] {
        const float h = im * mD[1] + vm;
        return Omega((mm - h) * kInvNVt + mD[2]) * kNVt + h;
    };
    float next;
    if (vm >= kKnee) {
        next = conducting();
        if (next < kKnee)
            next = blocking();
    } else {
        next = blocking();
        if (next > kKnee)
            next = conducting();
    }
    const float light = 0.00010476607f * Omega(9.545074f * next - 10.243601f);
    current = s * Finite(SafeExp((mm - next) * kInvNVt - kLogSaturation) - light);
    v = s * Finite(next);
    return light - kLightDark;
}

void PreampVibratoModel::Process(const float* in, float* outLeft, float* outRight, int32_t frames) noexcept
{
    mControls.Refresh();
    for (int32_t i = 0; i < frames; ++i) {
        if ((mPosition++ & kBlockMask) == 0)
            UpdateParameters(false);

        // Oscillator.
        const float q = std::clamp(mSo * mKL, -8.0f, 8.0f);
        const float w2 = q * mO[1] + mSo;
        mSo = Finite((q - w2) * mO[2] + mSp);
        mSp = Finite(q * mO[3] - w2 * mO[4]);
        const float D = mSc * mE[1] + q * mE[2] + mSe * mE[3];
        const float o = std::clamp(D, -8.0f, 8.0f);
        mSc = mSe * mE[5] + o * mE[4] + mSc * mE[6];
        mSe = o;
        const float xd = o * mDriveScale;

        // Diode network.
        const float F = mOffset, G = mLogConstant;
        float m;
        if (mNode <= 0.0f) {
            m = Omega((mVB - (xd - F)) * kInvNVt + G) * kNVt + xd - F;
            if (m > 0.0f)
                m = (xd + F) - Omega((xd + F - mVA) * kInvNVt + G) * kNVt;
        } else {
            m = (xd + F) - Omega((xd + F - mVA) * kInvNVt + G) * kNVt;
            if (m < 0.0f)
                m = Omega((mVB - (xd - F)) * kInvNVt + G) * kNVt + (xd - F);
        }
        mNode = m;
        const float la = Led(m, mVA, mIA, true);
        const float lb = Led(m, mVB, mIB, false);

        // LDRs.
        auto target = [](float light) {
            if (!(light >= kLightDark))
                return kDarkLdr;
            return std::min(0.0077567487f * std::pow(light, -2.1311924f) + 690.4372f, kDarkLdr);
        };
        const float ta = target(la), tb = target(lb);
        mRA = ta > mRA ? (ta + mRAPrev) * mU1 - mRA * mU1p : (ta + mRAPrev) * mU2 - mRA * mU2p;
        mRB = tb > mRB ? (tb + mRBPrev) * mU1 - mRB * mU1p : (tb + mRBPrev) * mU2 - mRB * mU2p;
        mRAPrev = ta;
        mRBPrev = tb;

        // Audio: band-pass, then the tone network.
        float x = in[i];
        if (!(std::fabs(x) <= 1e6f))
            x = 0.0f;
        const float y = mBi * x + mS1;
        mS1 = Finite(mS2 - mA1 * y);
        mS2 = Finite(-(mA2 * y + mBi * x));
        const double yd = y;
        const double V = mNum[0] * yd + mState[0];
        for (int k = 0; k < 4; ++k)
            mState[k] = mNum[k + 1] * yd - mA[k + 1] * V + mState[k + 1];
        mState[4] = mNum[5] * yd - mA[5] * V;
        if (!(std::fabs(mState[0]) <= 1e20))
            std::fill(std::begin(mState), std::end(mState), 0.0);

        // Bridge.
        const float* k = mActive;
        const double ra = mRA, rb = mRB;
        const double ad = ra * k[9] * rb + k[6];
        const double ag = 1.0 / ((ra * k[4] + k[2]) * rb + k[0] + k[2] * ra);
        const double aL = (k[7] * ra + ad + k[8] * rb) * ag * V;
        const double aR = (k[8] * ra + ad + k[7] * rb) * ag * V;
        const double ab = ((ra * k[5] + k[3]) * rb + k[1] + k[3] * ra) * ag;
        const double left = aL + mSL;
        mSL = Finite(static_cast<float>(-(left * ab + aL)));
        const double right = aR + mSR;
        mSR = Finite(static_cast<float>(-(right * ab + aR)));
        outLeft[i] = static_cast<float>(0.02 * left);
        outRight[i] = static_cast<float>(0.02 * right);
    }
}

} // namespace Norvane::circuits
