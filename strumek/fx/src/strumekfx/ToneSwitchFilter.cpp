#include "strumekfx/ToneSwitchFilter.h"

#include <algorithm>
#include <cmath>

namespace Norvane::Strumek {
namespace {

constexpr int kSoftBit = 1, kMediumBit = 2, kTrebleBit = 4, kBrilliantBit = 8;
constexpr int kAllOn = 15;

// Analog prototype N(s)/D(s), coefficients in ascending powers of s, D(0) = 1.
struct Prototype {
    int mask;
    int order;
    double n[ToneSwitchFilter::kMaxOrder + 1];
    double d[ToneSwitchFilter::kMaxOrder + 1];
};

// The filters of the switch network, one per combination of switches on.
constexpr Prototype kSwitchPrototypes[ToneSwitchFilter::kNumSets] = {
    {kSoftBit, 3, {0, 0, 1.1314286e-6, 0}, {1, 0.021171229, 4.5256389e-5, 1.5274003e-8}},
    {kMediumBit, 3, {0, 0, 3.7714286e-7, 0}, {1, 0.013721229, 8.8991414e-6, 7.6370014e-10}},
    {kTrebleBit, 4, {0, 0, 0, 7.5428571e-11, 0}, {1, 0.011271229, 5.5607343e-6, 5.2937412e-10, 4.7858542e-14}},
    {kBrilliantBit, 3, {0, 0, 0, 2.2628571e-11}, {1, 0.011271229, 5.2293343e-6, 1.2702737e-10}},
    {kSoftBit | kMediumBit,
     4,
     {0, 0, 1.5085714e-6, 1.3011429e-9, 0},
     {1, 0.023621229, 5.7449196e-5, 2.841383e-8, 2.2911004e-12}},
    {kSoftBit | kTrebleBit,
     5,
     {0, 0, 1.1314286e-6, 7.5428571e-11, 2.3692114e-13, 0},
     {1, 0.021171229, 4.5725789e-5, 1.7276437e-8, 1.6956838e-12, 1.4357563e-16}},
    {kSoftBit | kBrilliantBit,
     4,
     {0, 0, 1.1314286e-6, 2.2628571e-11, 6.7885714e-14},
     {1, 0.021171229, 4.5394389e-5, 1.581503e-8, 3.8108211e-13}},
    {kMediumBit | kTrebleBit,
     5,
     {0, 0, 3.7714286e-7, 7.5428571e-11, 1.4859429e-14, 0},
     {1, 0.013721229, 9.3685414e-6, 1.3851043e-9, 1.4716562e-13, 7.1787813e-18}},
    {kMediumBit | kBrilliantBit,
     4,
     {0, 0, 3.7714286e-7, 2.2628571e-11, 3.3942857e-15},
     {1, 0.013721229, 9.0371414e-6, 9.1142751e-10, 1.9054106e-14}},
    {kTrebleBit | kBrilliantBit,
     5,
     {0, 0, 0, 9.8057143e-11, 0, 2.1270857e-19},
     {1, 0.011271229, 5.6987343e-6, 6.5640149e-10, 4.9155742e-14, 1.1940573e-18}},
    {kSoftBit | kMediumBit | kTrebleBit,
     6,
     {0, 0, 1.5085714e-6, 1.3765714e-9, 2.5178057e-13, 4.61736e-17, 0},
     {1, 0.023621229, 5.7918596e-5, 3.0508294e-8, 4.3719103e-12, 4.5763106e-16, 2.1536344e-20}},
    {kSoftBit | kMediumBit | kBrilliantBit,
     5,
     {0, 0, 1.5085714e-6, 1.3237714e-9, 7.128e-14, 1.0182857e-17},
     {1, 0.023621229, 5.7587196e-5, 2.8975557e-8, 2.7533366e-12, 5.7162317e-17}},
    {kSoftBit | kTrebleBit | kBrilliantBit,
     6,
     {0, 0, 1.1314286e-6, 9.8057143e-11, 3.0480686e-13, 2.1270857e-19, 6.3812571e-22},
     {1, 0.021171229, 4.5863789e-5, 1.7817464e-8, 2.0780631e-12, 1.4866128e-16, 3.5821719e-21}},
    {kMediumBit | kTrebleBit | kBrilliantBit,
     6,
     {0, 0, 3.7713516e-7, 9.8054925e-11, 1.8253041e-14, 2.1270302e-19, 3.1905007e-23},
     {1, 0.013721156, 9.506317e-6, 1.5327928e-9, 1.6751263e-13, 8.567195e-18, 1.7910326e-22}},
};

// The fixed fifth-order filter in front of the switch network.
constexpr Prototype kFifthOrder = {0,
                                   5,
                                   {28.268291, 0.019014115, 3.0331121e-6, 3.3661723e-10, 1.701636e-14, 3.5728244e-19},
                                   {1, 9.2750002e-4, 2.1415001e-7, 3.7498501e-11, 4.4414998e-16, 6.345e-20}};

// Digital form of a prototype of order n through s = K·(1 − z⁻¹)/(1 + z⁻¹):
// numerator and denominator times (1 + z⁻¹)^n, each power s^k becoming
// K^k·(1 − z⁻¹)^k·(1 + z⁻¹)^(n − k); then normalised to a0 = 1.
void Bilinear(const Prototype& p, double K, ToneSwitchFilter::Coefficients& out)
{
    constexpr int kMax = ToneSwitchFilter::kMaxOrder;
    const int n = p.order;
    double b[kMax + 1] = {}, a[kMax + 1] = {};
    double power = 1.0;
    for (int k = 0; k <= n; ++k) {
        double term[kMax + 1] = {1.0};
        int length = 1;
        for (int f = 0; f < n; ++f) {
            const double sign = f < k ? -1.0 : 1.0; // (1 − z⁻¹) or (1 + z⁻¹)
            for (int j = length; j > 0; --j)
                term[j] += sign * term[j - 1];
            ++length;
        }
        for (int j = 0; j <= n; ++j) {
            b[j] += p.n[k] * power * term[j];
            a[j] += p.d[k] * power * term[j];
        }
        power *= K;
    }
    out = {};
    for (int j = 0; j <= n; ++j) {
        out.b[j] = b[j] / a[0];
        out.a[j] = a[j] / a[0];
    }
}

// Transposed direct form II of order n with states s[0 … n − 1].
inline double RunSection(const ToneSwitchFilter::Coefficients& c, double* s, int n, double x)
{
    const double y = c.b[0] * x + s[0];
    for (int i = 1; i < n; ++i)
        s[i - 1] = c.b[i] * x - c.a[i] * y + s[i];
    s[n - 1] = c.b[n] * x - c.a[n] * y;
    return y;
}

// The constant K of s = K·(1 − z⁻¹)/(1 + z⁻¹) at a rate. The notch and the
// switches' resonances lie close together near 3.7 kHz, narrow enough that
// the bilinear transform's warping there (2 % between 44.1 and 192 kHz) moved
// them across the harmonics of a note: K puts that frequency where 2·fs puts
// it at 44.1 kHz, the rate the network was voiced at, so each rate hears the
// same filters; at 44.1 kHz K is 2·fs.
double BilinearConstant(double fs)
{
    constexpr double kVoicedRate = 44100.0;
    constexpr double kMatched = 2.0 * 3.14159265358979323846 * 3762.0; // the notch
    const double digital = 2.0 * kVoicedRate * std::atan(kMatched / (2.0 * kVoicedRate));
    return fs == kVoicedRate ? 2.0 * fs : kMatched / std::tan(std::min(digital / (2.0 * fs), 1.5));
}

} // namespace

ToneSwitchFilter::ToneSwitchFilter() = default;

int ToneSwitchFilter::AppliedMask() const
{
    int mask = 0;
    for (int i = 0; i < kNumSwitches; ++i)
        if (mApplied[i] >= 0.5f)
            mask |= 1 << i;
    return mask;
}

int ToneSwitchFilter::Order(int mask) const
{
    for (const Prototype& p : kSwitchPrototypes)
        if (p.mask == mask)
            return p.order;
    return 0;
}

void ToneSwitchFilter::SetSampleRate(float fs) noexcept
{
    const double K = BilinearConstant(fs);
    // The rate the formulas below are written for: K/2.
    const float h = static_cast<float>(0.5 * K);
    // The notch in single precision, in closed form.
    {
        const float c2 = 7.160883e-9f, c1 = 1.7902207e-6f, c3 = 1.4321766e-8f;
        const float n = 1.0f + h * (c1 + c2 * h);
        mNotch.b0 = mNotch.b2 = (1.0f + c2 * h * h) / n;
        mNotch.b1 = mNotch.a1 = (2.0f - c3 * h * h) / n;
        mNotch.a2 = (1.0f - c1 * h + c2 * h * h) / n;
    }
    Bilinear(kFifthOrder, K, mFifth);

    // Sections A and B: 77.302155/(1 + s/(2π)) and its companion.
    const double p = static_cast<double>(0.31830987f);
    const double rate = fs;
    const double f = 1.0 / (1.0 + rate * p);
    mA[0] = mA[1] = 77.302155 * f;
    mA[2] = (1.0 - rate * p) * f;
    mB[0] = mB[1] = 6.6092353 * f;
    mB[2] = 1.0 - f * p * rate;

    for (int i = 0; i < kNumSets; ++i)
        Bilinear(kSwitchPrototypes[i], K, mSets[kSwitchPrototypes[i].mask - 1]);

    mNotchState[0] = mNotchState[1] = 0.0f;
    std::fill(std::begin(mFifthState), std::end(mFifthState), 0.0);
    mAState = mBState = 0.0;
    std::fill(std::begin(mSwitchState), std::end(mSwitchState), 0.0);
    std::fill(std::begin(mApplied), std::end(mApplied), 0.0f);
    UpdateSwitches(true);
    mAdoptAll = true;
}

void ToneSwitchFilter::UpdateSwitches(bool force) noexcept
{
    if (force || mSwitches[kSoft] != mApplied[kSoft]) {
        mApplied[kSoft] = mSwitches[kSoft];
    } else {
        int changed = -1;
        for (int i = kMedium; i < kNumSwitches; ++i) {
            if (mSwitches[static_cast<size_t>(i)] != mApplied[i]) {
                changed = i;
                break;
            }
        }
        if (changed < 0)
            return;
        mApplied[changed] = mSwitches[static_cast<size_t>(changed)];
    }
    const int mask = AppliedMask();
    mWorking = (mask == 0 || mask == kAllOn) ? Coefficients{} : mSets[mask - 1];
    std::fill(std::begin(mFifthState), std::end(mFifthState), 0.0);
    mAState = mBState = 0.0;
    std::fill(std::begin(mSwitchState), std::end(mSwitchState), 0.0);
}

void ToneSwitchFilter::Process(const float* in, float* out, int32_t frames) noexcept
{
    mSwitches.Refresh();
    UpdateSwitches(false);
    if (mAdoptAll) {
        mAdoptAll = false;
        for (int k = 1; k < kNumSwitches; ++k)
            UpdateSwitches(false);
    }
    const int mask = AppliedMask();
    const Notch c = mNotch;
    float n1 = mNotchState[0], n2 = mNotchState[1];
    for (int32_t i = 0; i < frames; ++i) {
        const float x = in[i];
        // The notch runs whatever the switches, so its state never restarts.
        const float n = c.b0 * x + n1;
        n1 = c.b1 * x - c.a1 * n + n2;
        n2 = c.b2 * x - c.a2 * n;
        if (mask == kAllOn) {
            out[i] = x;
        } else if (mask == 0) {
            out[i] = 0.0f;
        } else {
            const double v = RunSection(mFifth, mFifthState, 5, n);
            const double ya = mA[0] * v + mAState;
            mAState = mA[1] * v - mA[2] * ya;
            const double z = v + ya;
            const double yb = mB[0] * z + mBState;
            mBState = mB[1] * z - mB[2] * yb;
            const double r = z + yb;
            out[i] = static_cast<float>(RunSection(mWorking, mSwitchState, kMaxOrder, r));
        }
    }
    mNotchState[0] = n1;
    mNotchState[1] = n2;
}

} // namespace Norvane::Strumek
