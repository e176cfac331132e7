/*
 * Maps normalised control positions to parameter values through breakpoint tables joined by
 * straight lines. Each curve function hands its own table to Table, which clamps the position and
 * interpolates. AmountCurveInverse goes the other way for the amount table alone, and TempoRatio
 * defers to a separate step function. Nothing here keeps state, so calls may come in any order.
 */
#include "ZephonCurves.h"

#include "TempoRatioSteps.h"

namespace Norvane::Zephon {
namespace {

// Curve through N + 1 breakpoints at x = 0, 1/N, ..., 1. A value not at
// least 0 (NaN included) reads the first breakpoint.
template <int N>
float Table(const float (&t)[N + 1], float x)
{
    // Returning here keeps t[i + 1] inside the array, as x = 1 would otherwise give i = N.
    if (x >= 1.0f)
        return t[N];
    if (!(x >= 0.0f))
        return t[0];
    // For CutoffCurve(0.25), scaled is 1.5, so i = 1 and f = 0.5, and the result lies halfway
    // between 30 and 100, at 65.
    const float scaled = x * static_cast<float>(N);
    const int i = static_cast<int>(scaled);
    const float f = scaled - static_cast<float>(i);
    return (1.0f - f) * t[i] + f * t[i + 1];
}

constexpr float kPan[11] = {0, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1};
constexpr float kPulseWidth[11] = {0.95f, 0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.46f, 0.38f, 0.3f, 0.2f, 0.02f};
constexpr float kSeqWidth[11] = {0.001f, 0.01f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.99f};
// A frequency ratio, 1 at the centre; the ends are one equal-tempered semitone down and up.
constexpr float kFineTune[11] = {0.9438743f, 0.9615f, 0.9804f, 0.9852f, 0.99f, 1.0f,
                                 1.01f,      1.015f,  1.02f,   1.04f,   1.0594631f};
constexpr float kLowFrequency[11] = {0.03f, 0.05f, 0.1f, 0.3f, 0.5f, 1, 3, 5, 10, 20, 30};
constexpr float kAmount[11] = {0, 0.01f, 0.025f, 0.05f, 0.1f, 0.2f, 0.3f, 0.5f, 0.7f, 0.8f, 1};
// kAmount mirrored around 0 at x = 0.5, so x = 0.75 reads 0.2, the same as AmountCurve(0.5). A
// change to kAmount has to be repeated here to keep the two alike.
constexpr float kBipolarAmount[21] = {-1,    -0.8f,  -0.7f, -0.5f, -0.3f, -0.2f, -0.1f,
                                      -0.05f, -0.025f, -0.01f, 0,   0.01f, 0.025f, 0.05f,
                                      0.1f,  0.2f,   0.3f,  0.5f,  0.7f,  0.8f,  1};
constexpr float kLag[11] = {0.01f, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 5000};
constexpr float kRate[11] = {0.001f, 0.1f, 0.5f, 1, 2, 5, 10, 12, 15, 20, 100};
constexpr float kDryWet[11] = {0, 0.01f, 0.05f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.8f, 1};
constexpr float kAttack[9] = {0.5f, 5, 10, 50, 100, 500, 1000, 5000, 10000};
constexpr float kDecay[9] = {1, 7, 20, 50, 100, 500, 1000, 5000, 30000};
// Holds the same breakpoints as kDecay, but a change to one does not reach the other.
constexpr float kRelease[9] = {1, 7, 20, 50, 100, 500, 1000, 5000, 30000};
constexpr float kDelayTime[11] = {1, 20, 50, 70, 100, 200, 500, 700, 1000, 2000, 3000};
constexpr float kResonance[11] = {0, 0.1f, 0.2f, 0.5f, 1, 2, 3, 5, 10, 15, 20};
constexpr float kResonance24[11] = {0, 1, 5, 12, 17, 19, 19.2f, 19.6f, 19.8f, 19.99f, 20};
constexpr float kCutoff[7] = {10, 30, 100, 300, 1000, 3000, 20000};
constexpr float kNotchRatio[7] = {0.25f, 1.0f / 3.0f, 0.5f, 1, 2, 3, 4};
constexpr float kVolume[11] = {-200, -80, -60, -40, -30, -20, -10, 0, 5, 10, 20};
constexpr float kNoiseColour[11] = {0.99f, 0.98f, 0.95f, 0.9f, 0.85f, 0.8f, 0.7f, 0.6f, 0.5f, 0.3f, 0};

} // namespace

// The template argument is the number of segments, one less than the table's length; a mismatch
// does not compile.
float PanCurve(float x) { return Table<10>(kPan, x); }
float PulseWidthCurve(float x) { return Table<10>(kPulseWidth, x); }
float SeqWidthCurve(float x) { return Table<10>(kSeqWidth, x); }
float FineTuneCurve(float x) { return Table<10>(kFineTune, x); }
float LowFrequencyCurve(float x) { return Table<10>(kLowFrequency, x); }
float AmountCurve(float x) { return Table<10>(kAmount, x); }
float BipolarAmountCurve(float x) { return Table<20>(kBipolarAmount, x); }
float LagCurve(float x) { return Table<10>(kLag, x); }
float RateCurve(float x) { return Table<10>(kRate, x); }
float DryWetCurve(float x) { return Table<10>(kDryWet, x); }
float AttackCurve(float x) { return Table<8>(kAttack, x); }
float DecayCurve(float x) { return Table<8>(kDecay, x); }
float ReleaseCurve(float x) { return Table<8>(kRelease, x); }
float DelayTimeCurve(float x) { return Table<10>(kDelayTime, x); }
float ResonanceCurve(float x) { return Table<10>(kResonance, x); }
float Resonance24Curve(float x) { return Table<10>(kResonance24, x); }
float CutoffCurve(float x) { return Table<6>(kCutoff, x); }
float NotchRatioCurve(float x) { return Table<6>(kNotchRatio, x); }
float VolumeCurve(float x) { return Table<10>(kVolume, x); }
float NoiseColourCurve(float x) { return Table<10>(kNoiseColour, x); }

// Gives the position at which AmountCurve reads y. It relies on kAmount rising at every step: the
// search needs the order, and two equal neighbours would make the division below divide by zero.
float AmountCurveInverse(float y)
{
    if (y >= 1.0f)
        return 1.0f;
    if (!(y >= 0.0f))
        return 0.0f;
    // Finds the segment whose upper breakpoint is the first above y. Since y is below 1 by now, j
    // = 10 is a valid last resort.
    int j = 1;
    while (j < 10 && !(y < kAmount[j]))
        ++j;
    const float k = 0.1f / (kAmount[j] - kAmount[j - 1]);
    // The straight line of segment j solved for x. For y = 0.4, j is 7 and k is 0.5, so (6 x 0.5 -
    // 7 x 0.3) x 0.5 + 0.2 = 0.65, and AmountCurve(0.65) gives 0.4 again.
    return (static_cast<float>(j - 1) * kAmount[j] - static_cast<float>(j) * kAmount[j - 1]) * k + k * y;
}

// Unlike the table curves, this does no clamping of its own: x is passed on as it comes.
float TempoRatio(float x) { return Legacy::TempoRatioSteps(x); }

} // namespace Norvane::Zephon
