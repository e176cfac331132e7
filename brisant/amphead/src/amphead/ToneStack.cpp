/*
 * Filters a buffer through a third-order tone network whose treble, mid and bass controls
 * interact, so a change to one recomputes the whole coefficient set. The setters and SetSampleRate
 * store their value and call Compute, which turns the analogue network into digital coefficients.
 * Process only reads those and carries three state values from one call to the next.
 */
#include "amphead/ToneStack.h"

#include <algorithm>
#include <cmath>

namespace Norvane::Brisant {
namespace {

// Component products of the network: numerator and denominator terms in
// treble (t), mid taper (m) and bass (l).
constexpr double p1 = 6.25e-5, p2 = 3.2e-4, p3 = 2.5625e-3, p4 = 1.64e-4, p5 = 1.875e-7, p6 = -5.248e-8, p7 = 7.248e-8,
                 p8 = 3.4375e-7, p9 = 8.2e-7, p10 = 2.2e-8, p11 = 7.0e-11, p12 = -4.48e-12, p13 = 4.48e-12,
                 p14 = 2.0e-11, p15 = -2.0e-11, p16 = 3.125e-10, p18 = 3.2265e-3, p19 = 3.2e-4, p20 = 2.5625e-3,
                 p21 = -2.4752e-7, p22 = 8.2e-7, p23 = -5.248e-8, p24 = 5.34375e-6, p25 = 5.295e-7, p26 = 7.0e-11,
                 p27 = -4.48e-12, p28 = -1.552e-11, p29 = 3.125e-10, p30 = 2.0e-11;

inline double Clamp01(double v)
{
    return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
}

} // namespace

ToneStack::ToneStack()
{
    Compute();
}

void ToneStack::SetSampleRate(float rate)
{
    // Compute reads mK, so the rate is stored first; the state built up under the old coefficients
    // is dropped.
    mK = 2.0 * rate;
    Clear();
    Compute();
}

// The coefficients always answer the three controls and the rate, so a
// control set again to its value (the settled smoothers, block after block)
// leaves them as they are.
void ToneStack::SetTreble(float t)
{
    if (mTreble == static_cast<double>(t))
        return;
    // The value is held unclamped; Compute limits it, so 1.2 gives the same coefficients as 1.
    mTreble = t;
    Compute();
}

void ToneStack::SetMid(float m)
{
    if (mMid == static_cast<double>(m))
        return;
    mMid = m;
    Compute();
}

void ToneStack::SetBass(float l)
{
    if (mBass == static_cast<double>(l))
        return;
    mBass = l;
    Compute();
}

void ToneStack::Clear()
{
    mS1 = mS2 = mS3 = 0.0;
}

void ToneStack::Compute()
{
    const double t = Clamp01(mTreble);
    const double l = Clamp01(mBass);
    // Exponential taper: mid 1 gives 1, 0.5 gives about 0.0178 and 0 about 0.000316, so m does not
    // reach 0.
    const double m = std::pow(10.0, (Clamp01(mMid) - 1.0) * 3.5);
    mMidTaper = m;

    const double q1 = t * p1 + m * p2 + l * p3 + p4;
    const double q2 = m * m * p6 + t * p5 + m * p7 + l * p8 + m * l * p9 + p10;
    const double q3 = m * m * p12 + m * l * p11 + m * p13 + t * p14 + t * m * p15 + t * l * p16;
    const double d1 = m * p19 + p18 + l * p20;
    const double d2 = m * l * p22 + m * p21 + m * m * p23 + l * p24 + p25;
    const double d3 = m * m * p27 + m * l * p26 + m * p28 + l * p29 + p30;

    const double k = mK, k2 = k * k, k3 = k2 * k;
    // Bilinear transform: s becomes k·(1 - z⁻¹)/(1 + z⁻¹), with k twice the rate, and both
    // polynomials are multiplied by (1 + z⁻¹)³. All eight sums carry a flipped sign, which cancels
    // on division by e0. The numerator has no constant term, so n0 + n1 + n2 + n3 is 0 and DC is
    // blocked.
    const double n0 = -q1 * k - q2 * k2 - q3 * k3;
    const double n1 = -q1 * k + q2 * k2 + 3 * q3 * k3;
    const double n2 = q1 * k + q2 * k2 - 3 * q3 * k3;
    const double n3 = q1 * k - q2 * k2 + q3 * k3;
    const double e0 = -1 - d1 * k - d2 * k2 - d3 * k3;
    const double e1 = -3 - d1 * k + d2 * k2 + 3 * d3 * k3;
    const double e2 = -3 + d1 * k + d2 * k2 - 3 * d3 * k3;
    const double e3 = -1 + d1 * k - d2 * k2 + d3 * k3;

    mN[0] = n0 / e0;
    mN[1] = n1 / e0;
    mN[2] = n2 / e0;
    mN[3] = n3 / e0;
    mD[0] = 1.0;
    mD[1] = e1 / e0;
    mD[2] = e2 / e0;
    mD[3] = e3 / e0;
}

void ToneStack::Process(float* buffer, int n)
{
    const double n0 = mN[0], n1 = mN[1], n2 = mN[2], n3 = mN[3];
    const double d1 = mD[1], d2 = mD[2], d3 = mD[3];
    double s1 = mS1, s2 = mS2, s3 = mS3;
    for (int i = 0; i < n; ++i) {
        const double x = buffer[i];
        const double y = n0 * x + s1;
        s1 = n1 * x + s2 - d1 * y;
        s2 = n2 * x + s3 - d2 * y;
        s3 = n3 * x - d3 * y;
        // The factor 6 applies on the way out only: y feeds the states unscaled, as a scaled
        // feedback would be a different filter.
        buffer[i] = static_cast<float>(y) * 6.0f;
    }
    mS1 = s1;
    mS2 = s2;
    mS3 = s3;
}

} // namespace Norvane::Brisant
