/*
 * Implements the curve shapes, each as a forward function and its inverse. Power and exponential
 * curves use closed formulas, time curves interpolate in fixed tables through TableForward and
 * TableInverse, the meter curve walks a list of logarithmic bands, and PotAMapping finds its
 * inverse by bisection. The formula curves do not check their order or centre; CreatePotardMapping
 * does so before building them, whereas the staircase and segments curves check their own
 * arguments. DelaySampleTimeMapping also depends on a sample rate that can change after
 * construction.
 */
#include "math/mapping/PotardMappings.h"

#include "CException.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <iterator>

namespace Norvane::MappingTools {

namespace {

float Sign(float x)
{
    return x >= 0.0f ? 1.0f : -1.0f;
}

// Piecewise-linear table at positions i / (N - 1). Below 0 (and NaN) gives the
// first entry, 1 and above the last.
template <size_t N> float TableForward(const float (&table)[N], float position)
{
    if (position >= 1.0f)
        return table[N - 1];
    // Written as a negation so that NaN lands here too; converting a NaN or a negative number to
    // size_t below would be undefined.
    if (!(position >= 0.0f))
        return table[0];
    const float x = static_cast<float>(N - 1) * position;
    size_t i = static_cast<size_t>(x);
    // A position just under 1 can round up to x = N - 1, and table[i + 1] would then lie past the
    // end.
    if (i >= N - 1)
        return table[N - 1];
    const float f = x - static_cast<float>(i);
    // In the 21-entry envelope table, position 0.125 gives x = 2.5, halfway between 53 and 98:
    // 75.5.
    return (1.0f - f) * table[i] + f * table[i + 1];
}

// Inverse of TableForward; the tables increase strictly, so each value below
// the last entry lies in exactly one segment.
template <size_t N> float TableInverse(const float (&table)[N], float value)
{
    if (!(value > table[0]))
        return 0.0f;
    if (value >= table[N - 1])
        return 1.0f;
    size_t i = 0;
    // Needs no bound, because the value is known to be below the last entry. For 75.5 in the
    // envelope table it stops at i = 2, then f = 0.5 and the position is 2.5 / 20 = 0.125.
    while (value >= table[i + 1])
        ++i;
    const float f = (value - table[i]) / (table[i + 1] - table[i]);
    return (static_cast<float>(i) + f) / static_cast<float>(N - 1);
}

// Entries must rise strictly, or TableInverse could divide by zero or pick a wrong segment. Their
// spacing follows from their number (0.05 for 21 entries), so adding one shifts the position of
// the others.
const float kEnveloppeTimeTable[] = {11,   22,   53,   98,   153,  231,   334,   488,   713,   1038, 1524,
                                     1992, 3129, 3700, 6017, 7900, 11931, 15200, 21340, 27435, 40000};

const float kMixerTimeTable[] = {0, 57, 170, 348, 779, 1557, 3720, 11584, 22395, 40525};

// Samples of the send delay's free time (twice the library's 200 to 22050).
const float kDelaySampleTable[] = {400, 800, 1600, 3200, 6400, 12800, 25600, 34000, 44100};

// Meter bands: above the gain limit g (and down to the next band's limit),
// meter fraction m = slope * log10(gain) + offset. The bands meet, so m is
// continuous and increasing in the gain; mAtLimit is m at the band's lower end.
struct VuBand {
    float gainLimit;
    float slope;
    float offset;
    float mAtLimit;
};

// Ordered from the highest gain down; both searches take the first band that matches, so the order
// matters. Neighbours must agree at their shared limit: at gain 0.1 (log10 = -1) the first band
// gives -0.5 + 1.0 and the second -0.4 + 0.9, both 0.5. A changed slope or offset needs its
// neighbours and mAtLimit adjusted as well.
const VuBand kVuBands[] = {
    {0.1f, 0.5f, 1.0f, 0.5f},     {0.031622775f, 0.4f, 0.9f, 0.3f},
    {0.01f, 0.3f, 0.75f, 0.15f},  {0.0031622776f, 0.15f, 0.45f, 0.075f},
    {0.001f, 0.05f, 0.2f, 0.05f}, {0.00031622776f, 0.1f, 0.35f, 0.0f},
};

// log10 of the gain where the meter reaches 0 (-70 dB).
constexpr float kVuFloorLog = -3.5f;

} // namespace

float LinearPotardMapping::PositionToValue(float position) const
{
    return position;
}
float LinearPotardMapping::ValueToPosition(float value) const
{
    return value;
}

PolynomialPotardMapping::PolynomialPotardMapping(std::string name, float exponent)
    : IPotardMapping(std::move(name)), mExponent(exponent)
{
}

float PolynomialPotardMapping::PositionToValue(float position) const
{
    return std::pow(position, mExponent);
}

float PolynomialPotardMapping::ValueToPosition(float value) const
{
    // The inverse power, hence the need for a non-zero exponent. With exponent 2, position 0.5
    // gives 0.25 and comes back as 0.5.
    return std::pow(value, 1.0f / mExponent);
}

InvPolynomialPotardMapping::InvPolynomialPotardMapping(std::string name, float exponent)
    : IPotardMapping(std::move(name)), mExponent(exponent)
{
}

float InvPolynomialPotardMapping::PositionToValue(float position) const
{
    // The power curve turned by half a turn: with exponent 2, position 0.5 gives 1 - 0.25 = 0.75,
    // so the curve is steep at the start and flat at the end.
    return 1.0f - std::pow(1.0f - position, mExponent);
}

float InvPolynomialPotardMapping::ValueToPosition(float value) const
{
    return 1.0f - std::pow(1.0f - value, 1.0f / mExponent);
}

// mK scales the curve so that position 1 gives 1. An exponent of 0 would make its divisor zero.
ExponentialPotardMapping::ExponentialPotardMapping(std::string name, float exponent)
    : IPotardMapping(std::move(name)), mExponent(exponent), mK(1.0f / (std::exp(exponent) - 1.0f))
{
}

float ExponentialPotardMapping::PositionToValue(float position) const
{
    // With exponent 8, position 0.5 gives (e^4 - 1) / (e^8 - 1), about 0.018; the inverse takes
    // log(53.6 + 1) / 8 and is back at 0.5.
    return (std::exp(mExponent * position) - 1.0f) * mK;
}

float ExponentialPotardMapping::ValueToPosition(float value) const
{
    return std::log(value / mK + 1.0f) / mExponent;
}

float BipolarExpPotardMapping::PositionToValue(float position) const
{
    // Each half applies the exponential to the distance from the centre, stretched to 0..1, and
    // shrinks the result to half the range. The halves mirror each other, so 0.25 and 0.75 give
    // values equally far from 0.5, and both formulas meet at 0.5.
    if (position > 0.5f)
        return ((std::exp((2.0f * position - 1.0f) * mExponent) - 1.0f) * mK + 1.0f) * 0.5f;
    return (1.0f - (std::exp((1.0f - 2.0f * position) * mExponent) - 1.0f) * mK) * 0.5f;
}

float BipolarExpPotardMapping::ValueToPosition(float value) const
{
    if (value > 0.5f)
        return (std::log((2.0f * value - 1.0f) / mK + 1.0f) / mExponent + 1.0f) * 0.5f;
    return (1.0f - std::log((1.0f - 2.0f * value) / mK + 1.0f) / mExponent) * 0.5f;
}

BipolarPolynomialPotardMapping::BipolarPolynomialPotardMapping(std::string name, float exponent)
    : IPotardMapping(std::move(name)), mExponent(exponent)
{
}

// The power is taken of |x| and the sign put back, which also gives a real
// value below the centre for exponents that are not whole numbers.
float BipolarPolynomialPotardMapping::PositionToValue(float position) const
{
    // x is the signed distance from the centre, -1 to 1. With exponent 2, position 0.25 gives x =
    // -0.5 and the value 0.5 - 0.5 * 0.25 = 0.375.
    const float x = 2.0f * position - 1.0f;
    return 0.5f + 0.5f * Sign(x) * std::pow(std::fabs(x), mExponent);
}

float BipolarPolynomialPotardMapping::ValueToPosition(float value) const
{
    const float y = 2.0f * value - 1.0f;
    return 0.5f + 0.5f * Sign(y) * std::pow(std::fabs(y), 1.0f / mExponent);
}

InvPowPotardMapping::InvPowPotardMapping(std::string name, float exponent)
    : IPotardMapping(std::move(name)), mExponent(exponent)
{
}

float InvPowPotardMapping::PositionToValue(float position) const
{
    return 1.0f - std::pow(1.0f - position, mExponent);
}

float InvPowPotardMapping::ValueToPosition(float value) const
{
    // The root is written as exp(log / exponent). At value 1 the logarithm is minus infinity,
    // which for a positive exponent makes exp return 0 and the position exactly 1.
    return 1.0f - std::exp(std::log(1.0f - value) / mExponent);
}

BipolarVariableCenterInvPowPotardMapping::BipolarVariableCenterInvPowPotardMapping(std::string name, float exponent,
                                                                                   float centre)
    : InvPowPotardMapping(std::move(name), exponent), mCentre(centre)
{
}

float BipolarVariableCenterInvPowPotardMapping::PositionToValue(float position) const
{
    // The centre maps to itself, and both formulas have the slope mExponent there, so they join
    // without a kink. With exponent 2 and centre 0.3, position 0.15 gives 0.3 * 0.25 = 0.075, and
    // position 0.65 gives u = 0.5 and 0.3 + 0.7 * 0.75 = 0.825.
    const float z = mCentre;
    if (position > z) {
        const float u = (position - z) / (1.0f - z);
        return z + (1.0f - z) * (1.0f - std::pow(1.0f - u, mExponent));
    }
    return z * std::pow(position / z, mExponent);
}

float BipolarVariableCenterInvPowPotardMapping::ValueToPosition(float value) const
{
    const float z = mCentre;
    // Both formulas keep the centre in place, so comparing the value with it selects the same side
    // as the forward direction did.
    if (value > z) {
        const float u = (value - z) / (1.0f - z);
        return z + (1.0f - z) * (1.0f - std::exp(std::log(1.0f - u) / mExponent));
    }
    return z * std::exp(std::log(value / z) / mExponent);
}

float PotAMapping::PositionToValue(float p) const
{
    // Horner form without a constant term, so position 0 gives exactly 0. The coefficients add up
    // to about 1, and position 0.5 gives about 0.1.
    return ((((1.92725f * p - 2.4292266f) * p + 1.5810138f) * p - 0.1339677f) * p + 0.054930616f) * p;
}

// The polynomial increases on [0, 1], so bisection finds the position; 40
// halvings reach the float resolution of the interval.
float PotAMapping::ValueToPosition(float value) const
{
    if (!(value > 0.0f))
        return 0.0f;
    // Compares with the computed end value, since the rounded coefficients need not add up to
    // exactly 1.
    if (value >= PositionToValue(1.0f))
        return 1.0f;
    float low = 0.0f;
    float high = 1.0f;
    for (int i = 0; i < 40; ++i) {
        const float middle = 0.5f * (low + high);
        // Once low and high are neighbouring floats, the middle falls on one of them and no
        // further halving helps.
        if (middle <= low || middle >= high)
            break;
        if (PositionToValue(middle) < value)
            low = middle;
        else
            high = middle;
    }
    // The curve's value at low is below the target and at high it is not, so the nearer of the two
    // is the best float available.
    return (value - PositionToValue(low) <= PositionToValue(high) - value) ? low : high;
}

float EnveloppeTimeMapping::PositionToValue(float position) const
{
    return TableForward(kEnveloppeTimeTable, position);
}

float EnveloppeTimeMapping::ValueToPosition(float value) const
{
    return TableInverse(kEnveloppeTimeTable, value);
}

float MixerTimeMapping::PositionToValue(float position) const
{
    return TableForward(kMixerTimeTable, position);
}

float MixerTimeMapping::ValueToPosition(float value) const
{
    return TableInverse(kMixerTimeTable, value);
}

float DelaySampleTimeMapping::PositionToValue(float position) const
{
    // The table holds samples, so the time for a position depends on the rate: position 0.5 is
    // 6400 samples, 133.3 ms at 48000 Hz but 66.7 ms at 96000 Hz. ValueToPosition converts back to
    // samples first.
    return TableForward(kDelaySampleTable, position) * 1000.0f / SampleRate();
}

float DelaySampleTimeMapping::ValueToPosition(float value) const
{
    return TableInverse(kDelaySampleTable, value * SampleRate() / 1000.0f);
}

void DelaySampleTimeMapping::SetSampleRate(float sampleRate)
{
    // The rate is a divisor in PositionToValue, so zero, negative, NaN and infinite rates are
    // ignored and the former one stays. Relaxed order is enough because no other data is published
    // with the rate.
    if (sampleRate > 0.0f && std::isfinite(sampleRate))
        mSampleRate.store(sampleRate, std::memory_order_relaxed);
}

// Walks the bands of ValueToPosition backwards: from the meter fraction
// m = 1 - p to log10 of the gain, then to the value.
float VuMeterMapping::PositionToValue(float position) const
{
    if (std::isnan(position))
        return 0.0f;
    const float m = 1.0f - position;
    // Used when no band matches, which is the case at position 1, where m is 0.
    float logGain = kVuFloorLog;
    for (const VuBand& band : kVuBands) {
        if (m > band.mAtLimit) {
            logGain = (m - band.offset) / band.slope;
            break;
        }
    }
    // A value of 1 stands for three decades below gain 1. Position 0.5 gives m = 0.5, which falls
    // to the second band: log10 is -0.4 / 0.4 = -1 and the value 1/3. The floor gives 3.5 / 3,
    // about 1.17.
    return -logGain / 3.0f;
}

float VuMeterMapping::ValueToPosition(float value) const
{
    const float gain = std::pow(10.0f, -3.0f * value);
    const float logGain = std::log10(gain);
    // Stays 0 for a gain at or below the last limit, so such values end at position 1. That also
    // covers a gain that underflows to 0, whose logarithm is minus infinity.
    float m = 0.0f;
    for (const VuBand& band : kVuBands) {
        if (gain > band.gainLimit) {
            m = band.slope * logGain + band.offset;
            break;
        }
    }
    return 1.0f - m;
}

StepsPotardMapping::StepsPotardMapping(std::string name, float count) : IPotardMapping(std::move(name)), mCount(count)
{
    // The negated test catches NaN, and infinity needs its own test because it equals its
    // truncation. "Steps" without an argument arrives here with a count of 1.
    if (!(count >= 1.0f) || count != std::trunc(count) || !std::isfinite(count))
        NV_THROW("A staircase curve needs a whole number of steps from 1: " + GetName());
}

float StepsPotardMapping::PositionToValue(float position) const
{
    if (!(position > 0.0f))
        return 0.0f;
    if (position >= 1.0f)
        return 1.0f;
    // A count of 4 gives five values: 0.3 becomes trunc(1.2) / 4 = 0.25, 0.99 becomes 0.75, and 1
    // is reached only at the very end.
    return std::trunc(position * mCount) / mCount;
}

float StepsPotardMapping::ValueToPosition(float value) const
{
    // Rounds to the nearest step instead of truncating, so a value slightly below 0.75 through
    // float error still finds its own step.
    return std::clamp(std::round(value * mCount) / mCount, 0.0f, 1.0f);
}

namespace {

// "p:v" with both numbers read whole; false for anything else.
bool ReadPoint(const std::string& text, std::pair<float, float>& point)
{
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
        return false;
    const std::string position = text.substr(0, colon);
    const std::string value = text.substr(colon + 1);
    char* end = nullptr;
    point.first = std::strtof(position.c_str(), &end);
    // For an empty text strtof stops at the terminating zero, which looks like a complete read;
    // hence the separate test.
    if (position.empty() || *end != '\0')
        return false;
    point.second = std::strtof(value.c_str(), &end);
    // strtof also accepts "inf" and "nan", so both numbers must be finite. A second colon stops
    // the read early and fails.
    return !value.empty() && *end == '\0' && std::isfinite(point.first) && std::isfinite(point.second);
}

} // namespace

SegmentsPotardMapping::SegmentsPotardMapping(std::string name) : IPotardMapping(std::move(name))
{
    const std::string& text = GetName();
    const size_t open = text.find('(');
    const size_t close = text.rfind(')');
    const auto fail = [&text](const std::string& why) {
        NV_THROW("Not well formed segments curve " + text + ": " + why);
    };
    if (open == std::string::npos || close != text.size() - 1 || close < open)
        fail("expected Segments(p0:v0;p1:v1;...)");
    const std::string body = text.substr(open + 1, close - open - 1);
    // Running up to and including body.size() gives an empty body or a trailing ";" one empty
    // point, which ReadPoint rejects.
    for (size_t from = 0; from <= body.size();) {
        size_t to = body.find(';', from);
        if (to == std::string::npos)
            to = body.size();
        std::pair<float, float> point;
        if (!ReadPoint(body.substr(from, to - from), point))
            fail("a point is not two numbers \"p:v\"");
        mPoints.push_back(point);
        from = to + 1;
    }
    if (mPoints.size() < 2)
        fail("fewer than two points");
    // PositionToValue relies on these ends: a position strictly between 0 and 1 then has a point
    // on either side.
    if (mPoints.front().first != 0.0f || mPoints.back().first != 1.0f)
        fail("the positions must run from 0 to 1");
    // Strict rise keeps p1 - p0 above zero where PositionToValue divides by it. The values may
    // rise, fall or stay level.
    for (size_t i = 1; i < mPoints.size(); ++i)
        if (!(mPoints[i].first > mPoints[i - 1].first))
            fail("the positions must rise");
}

float SegmentsPotardMapping::PositionToValue(float position) const
{
    if (!(position > 0.0f))
        return mPoints.front().second;
    if (position >= 1.0f)
        return mPoints.back().second;
    // Finds the first point beyond the position. With points 0:0, 0.5:10 and 1:100, position 0.75
    // lies between the last two and gives 10 + 90 * 0.25 / 0.5 = 55.
    const auto above = std::upper_bound(mPoints.begin(), mPoints.end(), position,
                                        [](float p, const std::pair<float, float>& point) { return p < point.first; });
    const auto& [p1, v1] = *above;
    const auto& [p0, v0] = *(above - 1);
    return v0 + (v1 - v0) * (position - p0) / (p1 - p0);
}

float SegmentsPotardMapping::ValueToPosition(float value) const
{
    // The first stretch that reaches the value; a value no stretch reaches
    // goes to the end nearer to it.
    for (size_t i = 1; i < mPoints.size(); ++i) {
        const auto& [p0, v0] = mPoints[i - 1];
        const auto& [p1, v1] = mPoints[i];
        // Sorting v0 and v1 lets falling stretches match too, and a level one returns its start
        // instead of dividing by zero. If several stretches reach the value, the lowest position
        // wins: with 0:0, 0.5:10 and 1:0, value 5 gives 0.25, never 0.75.
        if (value >= std::min(v0, v1) && value <= std::max(v0, v1))
            return v1 == v0 ? p0 : p0 + (p1 - p0) * (value - v0) / (v1 - v0);
    }
    const float first = mPoints.front().second;
    const float last = mPoints.back().second;
    return std::fabs(value - first) <= std::fabs(value - last) ? 0.0f : 1.0f;
}

} // namespace Norvane::MappingTools
