/*
 * Adds a short reverb to one sample of one channel at a time. The channels share every setting but
 * have their own four combs, damping states and shelf histories, so their calls may interleave in
 * any order. SetParameter turns a 0..1 value into the gains and coefficients that the next Process
 * call reads. Process feeds the combs in parallel, sums what they held and mixes that with the dry
 * input.
 */
#include "amphead/CSVerb.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Norvane::Brisant {
namespace {

// At 44100 Hz comb 0 gets trunc(1115.73) = 1115 and comb 4, its partner on the right, 1137, so the
// two sides do not echo in step.
constexpr double kCombSeconds[CSVerb::kCombCount] = {0.0253, 0.0276, 0.0338, 0.0367, 0.0258, 0.0295, 0.0343, 0.0372};
constexpr double kPi = 3.14159265358979323846;

// Zero when the exponent bits are all zero (denormals and zeros).
inline float Flush(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits & 0x7f800000u) == 0 ? 0.0f : v;
}

} // namespace

CSVerb::CSVerb() : mCombs(new float[kCombCount * kCombBufferSize]())
{
    ComputeShelves();
    SetSampleRate(44100.0f);
}

CSVerb::~CSVerb() = default;

void CSVerb::SetSampleRate(float rate)
{
    if (!(rate > 0.0f) || !std::isfinite(rate))
        rate = 44100.0f;
    mSampleRate = rate;
    // A comb's position runs up to its length inclusive, so the longest
    // length that fits the buffer is its size minus one (rates up to about
    // 220 kHz fit; above, the longest combs stop growing).
    for (int c = 0; c < kCombCount; ++c)
        mCombLength[c] =
            static_cast<int>(std::min(static_cast<double>(rate) * kCombSeconds[c], double(kCombBufferSize - 1)));
}

void CSVerb::SetParameter(int index, float x)
{
    // NaN is replaced first, since std::clamp would let it through.
    x = std::clamp(std::isnan(x) ? 0.0f : x, 0.0f, 1.0f);
    switch (index) {
    case kMix:
        mMix = x;
        // The squares of the two gains add up to 1: x = 0.25 gives wet 0.5 and dry 0.866.
        mDryGain = std::sqrt(1.0f - x);
        mWetGain = std::sqrt(x);
        break;
    case kRoom:
        mRoom = x;
        break;
    case kDamping:
        // The scale is inverted: 0 stores the strongest damping, 0.4, and 1 stores none.
        mDamping = (1.0f - x) * 0.4f;
        break;
    case kEqPosition:
        mEqPosition = x;
        break;
    case kLowGain:
        mLowGain = 30.0f * x - 15.0f;
        ComputeShelves();
        break;
    case kHighGain:
        mHighGain = 30.0f * x - 15.0f;
        ComputeShelves();
        break;
    case kEqOn:
        mEqOn = x;
        break;
    default:
        break;
    }
}

float CSVerb::GetParameter(int index) const
{
    switch (index) {
    case kMix:
        return mMix;
    case kRoom:
        return mRoom;
    case kDamping:
        return mDamping;
    case kEqPosition:
        return mEqPosition;
    case kLowGain:
        return mLowGain;
    case kHighGain:
        return mHighGain;
    case kEqOn:
        return mEqOn;
    default:
        return 0.0f;
    }
}

void CSVerb::ComputeShelves()
{
    for (int ch = 0; ch < 2; ++ch) {
        {
            // a is the square root of the shelf's amplitude gain: +15 dB gives a = 2.37 and a² =
            // 5.62. At 0 dB a is 1, numerator and denominator are equal and the section passes its
            // input unchanged. Only coefficients are written, so a gain change keeps the running
            // history.
            const double a = std::pow(10.0, mLowGain / 40.0);
            const double w = 2.0 * kPi * mLowShelfHz / mSampleRate;
            const double sn = std::sin(w), cs = std::cos(w);
            const double beta = sn * std::sqrt(a * a + 1.0 - (a - 1.0) * (a - 1.0));
            const double a0 = (a + 1) + (a - 1) * cs + beta;
            Section& s = mLowShelf[ch];
            s.b0 = a * ((a + 1) - (a - 1) * cs + beta) / a0;
            s.b1 = 2 * a * ((a - 1) - (a + 1) * cs) / a0;
            s.b2 = a * ((a + 1) - (a - 1) * cs - beta) / a0;
            s.a1 = -2 * ((a - 1) + (a + 1) * cs) / a0;
            s.a2 = ((a + 1) + (a - 1) * cs - beta) / a0;
        }
        {
            const double a = std::pow(10.0, mHighGain / 40.0);
            const double w = 2.0 * kPi * mHighShelfHz / mSampleRate;
            const double sn = std::sin(w), cs = std::cos(w);
            const double beta = sn * std::sqrt(a * a + 1.0 - (a - 1.0) * (a - 1.0));
            const double a0 = (a + 1) - (a - 1) * cs + beta;
            Section& s = mHighShelf[ch];
            s.b0 = a * ((a + 1) + (a - 1) * cs + beta) / a0;
            s.b1 = -2 * a * ((a - 1) + (a + 1) * cs) / a0;
            s.b2 = a * ((a + 1) + (a - 1) * cs - beta) / a0;
            s.a1 = 2 * ((a - 1) - (a + 1) * cs) / a0;
            s.a2 = ((a + 1) - (a - 1) * cs - beta) / a0;
        }
    }
}

double CSVerb::Equalise(int channel, double v)
{
    const double low = mLowShelf[channel].Run(v + 1e-18);
    return mHighShelf[channel].Run(low + 1e-18);
}

void CSVerb::Process(int channel, float in, float* out)
{
    const int ch = channel == 0 ? 0 : 1;
    const float x = in + 1e-18f;
    const bool eq = mEqOn > 0.5f;
    float u = x;
    if (eq && mEqPosition < 0.5f)
        u = static_cast<float>(Equalise(ch, x));
    u *= 0.25f;
    // This runs from 0.7 to 0.98. The damping filter's own gain does not exceed 1, so the loop
    // gain stays below 1 and the tail dies away.
    const float feedback = 0.28f * mRoom + 0.7f;
    float d = 0.0f;
    for (int c = ch * 4; c < ch * 4 + 4; ++c) {
        float* buffer = mCombs.get() + c * kCombBufferSize;
        int& pos = mCombPosition[c];
        const float v = Flush(buffer[pos]);
        const float s = Flush((1.0f - mDamping) * v + mDamping * mDampingState[c]);
        mDampingState[c] = s;
        buffer[pos] = feedback * s + u;
        // The slot was read before it was overwritten and positions run 0..length, so comb 0
        // repeats after 1116 samples at 44100 Hz. A position left beyond a length that
        // SetSampleRate shortened is still inside the buffer and returns to 0 here.
        if (++pos > mCombLength[c])
            pos = 0;
        d += v;
    }
    if (eq && mEqPosition > 0.5f)
        d = static_cast<float>(Equalise(ch, d));
    *out = d * mWetGain + x * mDryGain;
}

} // namespace Norvane::Brisant
