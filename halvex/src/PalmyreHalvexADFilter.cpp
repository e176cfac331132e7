/*
 * Filters one mono channel through two recursive third-order sections in series, low-pass before
 * high-pass. The Compute methods turn a table row and mRate into a section's coefficients, which
 * OnProcess then applies sample by sample. Coefficients are recomputed on prepare or when a cutoff
 * changes, while the delay values in z carry over from block to block until a reset.
 */
#include "PalmyreHalvexADFilter.h"

#include <algorithm>
#include <cmath>

namespace Norvane::dsp {

namespace {

// Coefficients of the analogue low-pass p / (s^3 + r s^2 + q s + p), with s scaled so that 1 falls
// on f hertz; t is 3p. The gain at f is about 0.95, so f is not the half-power point.
struct LowPassRow {
    float f, p, t, q, r;
};
constexpr LowPassRow kLowPass[9] = {
    {497.52002f, 3.240301f, 9.720903f, 4.1635127f, 1.9232115f},
    {652.30273f, 3.2403135f, 9.720941f, 4.163529f, 1.9232153f},
    {995.04034f, 3.2402992f, 9.720898f, 4.16351f, 1.923211f},
    {1341.7949f, 3.2403078f, 9.720923f, 4.1635213f, 1.9232136f},
    {2045.3606f, 3.2402995f, 9.720899f, 4.163511f, 1.9232111f},
    {2819.284f, 3.2402925f, 9.720878f, 4.1635013f, 1.923209f},
    {3895.2173f, 3.2403016f, 9.720905f, 4.163513f, 1.9232117f},
    {5472.7134f, 3.240309f, 9.720927f, 4.1635227f, 1.9232138f},
    {7641.392f, 3.2403054f, 9.720916f, 4.1635184f, 1.9232128f},
};

// Coefficients of f s^3 / (f s^3 + g s^2 + h s + u), with e equal to 3f. The corner is contained
// in the values themselves, so there is no frequency column.
struct HighPassRow {
    double f, e, g, h, u;
};
constexpr HighPassRow kHighPass[9] = {
    {2.697072364594704e-06, 8.091217093784111e-06, 0.0003759894719969044, 0.01767200000061763, 1.0},
    {6.628992198169215e-07, 1.988697659450764e-06, 0.0001439279550521516, 0.01142700608250222, 1.0},
    {2.500921647460903e-07, 7.502764942382707e-07, 7.694645847433469e-05, 0.008014041209510407, 1.0},
    {8.643650868224321e-08, 2.593095260467296e-07, 3.746676767474286e-05, 0.005686611569753389, 1.0},
    {2.449182152946193e-08, 7.34754645883858e-08, 1.621079662590074e-05, 0.003747665159063918, 1.0},
    {7.892348695275092e-09, 2.367704608582528e-08, 7.147447196433429e-06, 0.002678178395173328, 0.9999999999999999},
    {2.71444481138611e-09, 8.14333443415833e-09, 3.55488927441666e-06, 0.001926318840631088, 1.0},
    {1.201546940018756e-09, 3.604640820056267e-09, 2.189297104682503e-06, 0.001354042965894742, 1.0},
    {7.431345256748445e-09, 2.229403577024534e-08, 1.917420183896367e-05, 0.003052578727708807, 1.0},
};

// The order must match the Param enum, whose values index mParameters.
std::vector<ModuleParameter> Slots()
{
    std::vector<ModuleParameter> s;
    s.emplace_back("LpCutoff", 9);
    s.emplace_back("HpCutoff", 9);
    s.emplace_back("LpBypass", 2);
    s.emplace_back("HpBypass", 2);
    return s;
}

// Drops the fraction and clamps to the nine table rows: 3.9 gives 3, 12 gives 8.
int Setting(float value)
{
    return std::clamp(static_cast<int>(value), 0, 8);
}

} // namespace

double PalmyreHalvexADFilter::Section::Run(double x)
{
    const double y = num[0] * x + z[0];
    // Transposed direct form II with den[0] taken as 1. Each line reads the next delay value
    // before that one is overwritten, so the order is fixed.
    z[0] = num[1] * x - den[1] * y + z[1];
    z[1] = num[2] * x - den[2] * y + z[2];
    z[2] = num[3] * x - den[3] * y;
    return y;
}

PalmyreHalvexADFilter::PalmyreHalvexADFilter() : UnitModule("PalmyreHalvexADFilter", 1, 1, Slots()) {}

void PalmyreHalvexADFilter::ComputeLowPass()
{
    const LowPassRow& row = kLowPass[Setting(mParameters[kLpCutoff].value)];
    // Bilinear transform with the tangent prewarp, which keeps f in place at any rate above 2f.
    // For 497.52 Hz at 44100, k is about 0.0355.
    const float k = std::tan(3.14159265f * row.f / mRate);
    const float d = 1.0f / (((row.p * k + row.q) * k + row.r) * k + 1.0f);
    const float k3 = k * k * k;
    mLow.num[0] = mLow.num[3] = row.p * k3 * d;
    mLow.num[1] = mLow.num[2] = row.t * k3 * d;
    mLow.den[1] = (((row.t * k + row.q) * k - row.r) * k - 3.0f) * d;
    mLow.den[2] = (((row.t * k - row.q) * k - row.r) * k + 3.0f) * d;
    mLow.den[3] = (((row.p * k - row.q) * k + row.r) * k - 1.0f) * d;
}

void PalmyreHalvexADFilter::ComputeHighPass()
{
    const HighPassRow& row = kHighPass[Setting(mParameters[kHpCutoff].value)];
    // Double precision, because s cubed is near 8.6e13 at 44100 while row.f goes down to about
    // 1e-9.
    const double s = mRate;
    const double s3 = s * s * s;
    const double d = 1.0 / (((row.f * s + row.g) * s + row.h) * s + row.u);
    // The four numerator terms cancel in sum, which is what blocks a constant input.
    mHigh.num[0] = row.f * s3 * d;
    mHigh.num[1] = -row.e * s3 * d;
    mHigh.num[2] = row.e * s3 * d;
    mHigh.num[3] = -row.f * s3 * d;
    mHigh.den[1] = ((row.h - (row.e * s + row.g) * s) * s + 3.0) * d;
    mHigh.den[2] = (((row.e * s - row.g) * s - row.h) * s + 3.0) * d;
    mHigh.den[3] = (((row.g - row.f * s) * s - row.h) * s + row.u) * d;
}

void PalmyreHalvexADFilter::OnPrepare(float sampleRate, uint32_t /*blockSize*/)
{
    // The rate has to be set before the coefficients are computed from it.
    mRate = sampleRate > 0.0f ? sampleRate : 44100.0f;
    OnReset();
    ComputeLowPass();
    ComputeHighPass();
}

void PalmyreHalvexADFilter::OnReset()
{
    std::fill(std::begin(mLow.z), std::end(mLow.z), 0.0);
    std::fill(std::begin(mHigh.z), std::end(mHigh.z), 0.0);
}

bool PalmyreHalvexADFilter::UpdateParameters(BlockContext& /*block*/)
{
    if (IsChanged(kLpCutoff))
        ComputeLowPass();
    if (IsChanged(kHpCutoff))
        ComputeHighPass();
    return true;
}

bool PalmyreHalvexADFilter::OnProcess(BlockContext& block)
{
    // Without a buffer on either side the block is skipped and the delay values stay as they were.
    if (!block.inputs || !block.inputs[0] || !block.outputs || !block.outputs[0])
        return true;
    const float* in = block.inputs[0];
    float* out = block.outputs[0];
    // A bypassed section is not run, so its delay values freeze and are picked up again when it is
    // switched back in.
    const bool low = mParameters[kLpBypass].value == 0.0f;
    const bool high = mParameters[kHpBypass].value == 0.0f;
    for (uint32_t i = 0; i < block.frames; ++i) {
        double x = in[i];
        if (low)
            x = mLow.Run(x);
        if (high)
            x = mHigh.Run(x);
        out[i] = static_cast<float>(x);
    }
    return true;
}

} // namespace Norvane::dsp
