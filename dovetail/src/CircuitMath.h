#pragma once
// Numerical helpers of the engine's circuit models: fast exponential and
// logarithm, the Wright omega and Lambert W approximations that solve the
// diode equations in closed form, the loaded-potentiometer factor, the
// fourth-order oversampling low-pass sections and the vactrol light
// thresholds.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Norvane::DovetailEngine {

inline constexpr float kThermalVoltage = 0.026f;
inline constexpr float kInvThermalVoltage = 38.461536f;
inline constexpr float kLog2e = 1.442695f;
inline constexpr float kLn2 = 0.6931472f;

// 2^x: the integer part goes into the exponent, the fraction through a cubic.
// 0 below -126 (and for NaN); arguments of 128 and more saturate at the
// largest power the format holds instead of wrapping into the sign bit.
inline float FastExp2(float x)
{
    if (!(x >= -126.0f))
        return 0.0f;
    if (x > 127.99f)
        x = 127.99f;
    // floor(x) from the truncation (exact in this range): std::floor may be a
    // library call on a processor without a rounding instruction.
    const float truncated = static_cast<float>(static_cast<int32_t>(x));
    const float fl = truncated > x ? truncated - 1.0f : truncated;
    const float r = x - fl;
    const float frac = 1.0f + r * (0.6931472f + r * (0.22741129f + r * 0.07944154f));
    const int32_t e = static_cast<int32_t>(fl) + 127;
    const uint32_t bits = static_cast<uint32_t>(e) << 23;
    float scale;
    std::memcpy(&scale, &bits, sizeof(scale));
    return scale * frac;
}

// e^x through FastExp2.
inline float FastExp(float x)
{
    return FastExp2(x * kLog2e);
}

// log2 x: the exponent plus a cubic of the mantissa in [1, 2). Non-positive
// and NaN arguments give -127, the log of the smallest normal number.
inline float FastLog2(float x)
{
    if (!(x >= 1.17549435e-38f))
        return -127.0f;
    if (x > 3.4e38f)
        x = 3.4e38f;
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof(bits));
    const int32_t e = static_cast<int32_t>((bits >> 23) & 0xFFu) - 127;
    bits = (bits & 0x007FFFFFu) | 0x3F800000u;
    float m;
    std::memcpy(&m, &bits, sizeof(m));
    return static_cast<float>(e) + (-2.2134752f + m * (3.148298f + m * (-1.0988653f + m * 0.16404256f)));
}

inline float FastLn(float x)
{
    return FastLog2(x) * kLn2;
}

// Wright omega, polynomial first guess: x - ln x above 20, 0 below -7.
inline float WrightOmegaFast(float x)
{
    if (x > 20.0f)
        return x - FastLn(x);
    if (x < -7.0f)
        return 0.0f;
    float b;
    if (x > 0.0f)
        b = ((0.00014539552f - 1.6799623e-6f * x) * x - 0.004629406f) * x + 0.07086761f;
    else
        b = ((0.000116507035f - 1.7108663e-5f * x) * x + 0.008224752f) * x + 0.08612126f;
    return (b * x + 0.36189625f) * x + 0.56714326f;
}

// Wright omega (w + ln w = x): the first guess (e^(x - e^x) below -2, where
// the polynomial loses its relative accuracy), then one Newton step. 0 at or
// below -30.
inline float WrightOmega(float x)
{
    if (!(x > -30.0f))
        return 0.0f;
    float w = x < -2.0f ? FastExp(x - FastExp(x)) : WrightOmegaFast(x);
    if (!(w > 1e-30f))
        return w > 0.0f ? w : 0.0f;
    w = w * (1.0f + x - FastLn(w)) / (1.0f + w);
    return w > 0.0f ? w : 0.0f;
}

// Closed-form approximation of the principal Lambert W branch, x >= -1/e.
inline float LambertW(float x)
{
    const float p = (x + 0.36787945f) * (1.3922112f - x);
    return std::sqrt(p > 0.0f ? p : 0.0f) * 1.3973161f - 1.0f;
}

// Loaded-potentiometer factor of a knob position v in 0..1.
inline float Pot(float v)
{
    return 1.0f / (0.8333333f * v * (1.0f - v) + 1.0f);
}

inline float Clamp(float x, float lo, float hi)
{
    if (!(x > lo))
        return lo;
    return x < hi ? x : hi;
}

// Step-residual polynomials of the oscillator cores (band-limited edges over
// two steps; x is the distance to the edge in phase increments).
inline float ResidualP6(float x)
{
    return ((((0.37992996f - (0.00043589083f * x + 0.0577479f) * x) * x - 0.7522737f) * x + 0.082739435f) * x +
            1.2420912f) *
           x;
}

inline float ResidualP7(float x)
{
    return (((((0.07598599f - (6.227012e-5f * x + 0.00962465f) * x) * x - 0.18806842f) * x + 0.02757981f) * x +
             0.6210456f) *
                x -
            1.0f) *
           x;
}

// Residual of the pulse wave at phase ph (0..1) with increment n per step;
// c is the level before the rising edge, d the height of the edges.
float ResidualPulse(float ph, float n, float c, float d);
// Residual of the ramp wave at phase ph with increment n per step. Inline:
// the oscillators ask it at every sample, and away from an edge it is a few
// comparisons.
inline float ResidualRamp(float ph, float n)
{
    const float q = ph >= 0.5f ? ph - 0.5f : ph + 0.5f;
    const float d = 2.0f * n;
    float f = 0.0f;
    if (q < d)
        f += ResidualP7(q / n) + 0.49667034f;
    if (ph < d)
        f += -0.49667034f - ResidualP7(ph / n);
    if (1.0f - ph < d)
        f += -0.49667034f - ResidualP7((1.0f - ph) / n);
    if (d > 1.0f - q)
        f += ResidualP7((1.0f - q) / n) + 0.49667034f;
    return 4.0f * n * f;
}

// Fourth-order low-pass y = b0 (x + 4x1 + 6x2 + 4x3 + x4) + a1 y1 + ... + a4 y4
// with unity gain at DC, in transposed direct form II.
struct LowPassCoefficients {
    double b0, a1, a2, a3, a4;
};

inline constexpr LowPassCoefficients kLowPass2x = {0.0433323695757374, 1.151525994501016, -1.342412469427402,
                                                   0.762186979040226, -0.264618417325639};
inline constexpr LowPassCoefficients kLowPass4x = {0.00330248474737807, 2.88338551221026, -3.51977869926822,
                                                   2.092400297932022, -0.508846866832111};
inline constexpr LowPassCoefficients kLowPass8x = {0.000236548946391834, 3.542402529057845, -4.829417380210622,
                                                   2.995732118488815, -0.712502050478307};
inline constexpr LowPassCoefficients kLowPass16x = {1.59631884425439e-05, 3.79966193399976, -5.447402393468911,
                                                    3.491454427459594, -0.843969379005523};

// The set of an oversampling factor (2, 4 or 8); the 2x set otherwise.
inline const LowPassCoefficients& LowPassForFactor(int factor)
{
    switch (factor) {
    case 4:
        return kLowPass4x;
    case 8:
        return kLowPass8x;
    default:
        return kLowPass2x;
    }
}

template <typename T> class LowPass4 {
  public:
    void SetCoefficients(const LowPassCoefficients& c)
    {
        mB0 = static_cast<T>(c.b0);
        mA1 = static_cast<T>(c.a1);
        mA2 = static_cast<T>(c.a2);
        mA3 = static_cast<T>(c.a3);
        mA4 = static_cast<T>(c.a4);
    }
    void Clear() { mS0 = mS1 = mS2 = mS3 = T(0); }
    // The states of a constant input (and output) v.
    void Charge(T v)
    {
        mS3 = (mB0 + mA4) * v;
        mS2 = (T(4) * mB0 + mA3) * v + mS3;
        mS1 = (T(6) * mB0 + mA2) * v + mS2;
        mS0 = (T(4) * mB0 + mA1) * v + mS1;
    }
    T Process(T x)
    {
        const T bx = mB0 * x;
        const T y = bx + mS0;
        mS0 = T(4) * bx + mA1 * y + mS1;
        mS1 = T(6) * bx + mA2 * y + mS2;
        mS2 = T(4) * bx + mA3 * y + mS3;
        mS3 = bx + mA4 * y;
        return y;
    }
    // Process(0), the zero samples between the input samples of an
    // oversampling stage.
    T ProcessZero()
    {
        const T y = mS0;
        mS0 = mA1 * y + mS1;
        mS1 = mA2 * y + mS2;
        mS2 = mA3 * y + mS3;
        mS3 = mA4 * y;
        return y;
    }

  private:
    T mB0 = T(0), mA1 = T(0), mA2 = T(0), mA3 = T(0), mA4 = T(0);
    T mS0 = T(0), mS1 = T(0), mS2 = T(0), mS3 = T(0);
};

// The results of a costly pure step for its last two argument sets, found by
// the arguments' bits: a settled circuit gives the same arguments sample
// after sample (or two alternating sets, where a feedback loop dithers in
// its last bit), and the step then costs a few comparisons.
template <size_t N, class R> class ResultCache {
  public:
    ResultCache() { Clear(); }

    // The results kept for these arguments, or null; the arguments are kept
    // for the next Store either way.
    const R* Find(const float (&args)[N])
    {
        // The entries are compared with the arguments' bits as they stand in
        // registers: reading back the pending words just stored, in one
        // wider load, would stall the processor on every call.
        uint32_t bits[N];
        for (size_t i = 0; i < N; ++i) {
            std::memcpy(&bits[i], &args[i], sizeof(uint32_t));
            mPending[i] = bits[i];
        }
        for (Entry& e : mEntries) {
            uint32_t differ = 0;
            for (size_t i = 0; i < N; ++i)
                differ |= e.bits[i] ^ bits[i];
            if (differ == 0)
                return &e.results;
        }
        return nullptr;
    }
    // Keeps the results of the arguments of the last Find, in place of the
    // older entry.
    void Store(const R& results)
    {
        Entry& e = mEntries[mNext];
        mNext ^= 1u;
        std::memcpy(e.bits, mPending, sizeof(mPending));
        e.results = results;
    }
    // Forgets every entry (after a coefficient change).
    void Clear()
    {
        for (Entry& e : mEntries)
            for (uint32_t& b : e.bits)
                b = kNever;
    }

  private:
    // A NaN that no argument reproduces by chance.
    static constexpr uint32_t kNever = 0x7FC0DEADu;
    struct Entry {
        uint32_t bits[N];
        R results{};
    };
    Entry mEntries[2];
    uint32_t mPending[N] = {};
    uint32_t mNext = 0;
};

// A pure function of one float through a result cache.
class Memo {
  public:
    template <class F> float operator()(float x, F&& f)
    {
        if (const float* r = mCache.Find({x}))
            return *r;
        const float y = f(x);
        mCache.Store({y});
        return y;
    }
    void Clear() { mCache.Clear(); }

  private:
    ResultCache<1, float> mCache;
};

// The memos of a photoresistor: its resistance for the lamp's drive, the
// conductance of that resistance, and both directions of the glided value.
struct PhotoresistorMemos {
    Memo resistance, conductance, glidedConductance, glidedResistance;
};

// Drive below which a vactrol's light source leaves its photoresistor at the
// dark resistance: the inverse of the law R = 2^(K / (log10 I + C')).
float VactrolThreshold(float lawK, float lawC, float darkResistance);

// Thresholds of the engine's vactrol models, computed once at load.
extern const float kGateLightThreshold;      // low-pass gates, 400 MOhm dark
extern const float kModulatorOneThreshold;   // modulator part one, 400 MOhm
extern const float kMixResistorThreshold;    // 10 MOhm photoresistors

// Coefficients of the circuit stages the pulser and the envelope generator share
// (the vactrol light "L", the comparator "C" and the output filter "F"), for
// one sample rate.
struct GateStageCoefficients {
    float mLA = 0.0f, mLB = 0.0f;
    float mCA = 0.0f, mCB = 0.0f, mCG = 0.0f, mCC = 0.0f, mCLo = 0.0f, mCHi = 0.0f;
    float mFA = 0.0f, mFB = 0.0f, mFC = 0.0f;

    void PrepareGateStages(double fs)
    {
        const double t = 1.0 / fs;
        mLA = static_cast<float>(43.982296 * t);
        mLB = static_cast<float>(std::exp(-43.982296 * t));
        const double r = 1.0 / (0.00026754 * fs + 1.0);
        const double ca = (1.0 - 0.00026754 * fs) * r;
        const double cb = (0.000182 * fs + 1.0) * r;
        const double m = 8.554e-5 * fs * r;
        mCA = static_cast<float>(ca);
        mCB = static_cast<float>(cb);
        mCG = static_cast<float>((-15.0 - 15.0 * ca) * m);
        mCC = static_cast<float>((1.0 - 0.000182 * fs) * r - cb * ca);
        mCLo = static_cast<float>(0.45572075 - 15.0 * m);
        mCHi = 0.45572075f;
        const double s = 1.0 / (0.00022022 * fs + 1.0);
        mFA = static_cast<float>((1.0 - 0.00022022 * fs) * s);
        mFB = static_cast<float>(std::log(0.041116916 * s) - 1.9775516 * s);
        mFC = static_cast<float>(0.14548986 * s);
    }
};

} // namespace Norvane::DovetailEngine
