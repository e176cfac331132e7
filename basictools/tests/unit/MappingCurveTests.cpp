/*
 * Checks the knob curves in both directions, from a position between 0 and 1 to a value and back.
 * Most curves are requested by text from GetPotardMapping, which hands out shared objects that the
 * tests don't delete. A table of known points fixes the numbers, and a sweep over the whole range
 * shows that the curves rise and can be inverted. Further tests cover input outside the range,
 * times that depend on the sample rate, truncating steps and curves made of straight segments.
 */
#include "CException.h"
#include "math/mapping/Mapping.h"
#include "math/mapping/PotardMappingUtils.h"
#include "math/mapping/PotardMappings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Norvane::MappingTools;

namespace {

// The tolerance applies to the value alone; the way back uses a fixed one for the position. Values
// run up to 40525, where neighbouring floats are about 0.004 apart, so 1e-3 there demands the
// exact float.
struct CurvePoint {
    const char* curve;
    float position;
    float value;
    float tolerance;
};

// Points where the curve's value is known; each is checked both ways.
const CurvePoint kPoints[] = {
    {"linear", 0.3f, 0.3f, 1e-6f},
    {"X(2)", 0.5f, 0.25f, 1e-6f},
    {"X(3)", 0.2f, 0.008f, 1e-6f},
    {"InvX(2)", 0.5f, 0.75f, 1e-6f},
    {"Exp(8)", 0.5f, 0.01798621f, 1e-6f},
    {"Exp(8)", 1.0f, 1.0f, 1e-6f},
    {"Exp(-5)", 0.5f, 0.9241418f, 1e-6f},
    {"BipolarExp(4)", 0.5f, 0.5f, 1e-6f},
    {"BipolarExp(4)", 0.75f, 0.5596014f, 1e-6f},
    {"BipolarExp(4)", 0.25f, 0.4403985f, 1e-6f},
    {"BipolarX(3)", 0.25f, 0.4375f, 1e-6f},
    {"BipolarX(3)", 0.75f, 0.5625f, 1e-6f},
    {"BipolarX(2)", 0.25f, 0.375f, 1e-6f},
    {"BipolarX(2)", 0.75f, 0.625f, 1e-6f},
    {"BipolarX(1.5)", 0.25f, 0.3232233f, 1e-6f},
    {"BipolarVariableCenterInvPow(2,0.3)", 0.15f, 0.075f, 1e-6f},
    {"BipolarVariableCenterInvPow(2,0.3)", 0.3f, 0.3f, 1e-6f},
    {"BipolarVariableCenterInvPow(2,0.3)", 0.65f, 0.825f, 1e-6f},
    {"PotA", 0.0f, 0.0f, 1e-6f},
    {"PotA", 0.5f, 0.1f, 1e-6f},
    {"PotA", 1.0f, 1.0f, 1e-6f},
    {"EnveloppeTime", 0.0f, 11.0f, 1e-3f},
    {"EnveloppeTime", 0.05f, 22.0f, 1e-3f},
    {"EnveloppeTime", 0.5f, 1524.0f, 1e-3f},
    {"EnveloppeTime", 0.525f, 1758.0f, 0.05f},
    {"EnveloppeTime", 1.0f, 40000.0f, 1e-3f},
    {"MixerTime", 0.0f, 0.0f, 1e-3f},
    {"MixerTime", 0.5f, 1168.0f, 0.05f},
    {"MixerTime", 1.0f, 40525.0f, 1e-3f},
    // VuMeter: value 1 is -60 dB, 1/3 is -20 dB, 2/3 is -40 dB, 7/6 is -70 dB.
    {"VuMeter", 0.0f, 0.0f, 1e-6f},
    {"VuMeter", 0.5f, 1.0f / 3.0f, 1e-5f},
    {"VuMeter", 0.7f, 0.5f, 1e-5f},
    {"VuMeter", 0.85f, 2.0f / 3.0f, 1e-5f},
    {"VuMeter", 0.95f, 1.0f, 1e-5f},
    {"VuMeter", 1.0f, 7.0f / 6.0f, 1e-5f},
};

} // namespace

TEST(MappingCurves, ValuesInBothDirections)
{
    // Two points worked out: BipolarX(3) at 0.25 is halfway from the centre to the end, so 0.5 -
    // 0.5 * 0.5^3 = 0.4375. BipolarVariableCenterInvPow(2,0.3) at 0.15 is 0.3 * (0.15 / 0.3)^2 =
    // 0.075, and above its centre, at 0.65, it is 1 - 0.7 * (0.35 / 0.7)^2 = 0.825.
    for (const auto& point : kPoints) {
        const IPotardMapping* curve = GetPotardMapping(point.curve);
        // This holds for the time tables as well, although their values go far beyond 1.
        EXPECT_FALSE(curve->IsAbsolute()) << point.curve;
        EXPECT_NEAR(curve->PositionToValue(point.position), point.value, point.tolerance)
            << point.curve << " at position " << point.position;
        // Starts from the listed value and not from the computed one, so an error in one direction
        // can't be cancelled by the same error in the other.
        EXPECT_NEAR(curve->ValueToPosition(point.value), point.position, 1e-5f)
            << point.curve << " at value " << point.value;
    }
}

TEST(MappingCurves, TablesHoldTheirEndsOutsideTheRange)
{
    // Comparisons with NaN are false, so a clamp needs an order of tests that catches it; the
    // tables must treat it like the lower end.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* curve;
        float position;
        float value;
    } outside[] = {
        {"EnveloppeTime", -1.0f, 11.0f}, {"EnveloppeTime", 2.0f, 40000.0f}, {"EnveloppeTime", nan, 11.0f},
        {"MixerTime", -1.0f, 0.0f},      {"MixerTime", 2.0f, 40525.0f},     {"MixerTime", nan, 0.0f},
    };
    for (const auto& c : outside)
        EXPECT_EQ(GetPotardMapping(c.curve)->PositionToValue(c.position), c.value) << c.curve << " " << c.position;

    // Values beyond a curve's ends give exactly 0 or 1. VuMeter ends at 7/6, so 2 lies past its
    // last value.
    const struct {
        const char* curve;
        float value;
        float position;
    } inverse[] = {
        {"EnveloppeTime", 5.0f, 0.0f}, {"EnveloppeTime", 50000.0f, 1.0f},
        {"MixerTime", -3.0f, 0.0f},    {"MixerTime", 90000.0f, 1.0f},
        {"PotA", -0.5f, 0.0f},         {"PotA", 2.0f, 1.0f},
        {"VuMeter", 2.0f, 1.0f},
    };
    for (const auto& c : inverse)
        EXPECT_EQ(GetPotardMapping(c.curve)->ValueToPosition(c.value), c.position) << c.curve << " " << c.value;
}

// Every kind: a knob set from its own value lands where it was.
TEST(MappingCurves, PositionValuePositionRoundTrip)
{
    const char* curves[] = {"linear",
                            "X(3)",
                            "InvX(2)",
                            "Exp(8)",
                            "Exp(-5)",
                            "BipolarExp(4)",
                            "BipolarX(3)",
                            "BipolarX(2)",
                            "BipolarX(1.5)",
                            "BipolarVariableCenterInvPow(2,0.3)",
                            "BipolarVariableCenterInvPow(0.5,0.921053)",
                            "PotA",
                            "EnveloppeTime",
                            "MixerTime",
                            "VuMeter"};
    for (const char* name : curves) {
        const IPotardMapping* curve = GetPotardMapping(name);
        // Minus infinity lets the first finite value pass the strict comparison, including a 0 at
        // position 0.
        float previous = -std::numeric_limits<float>::infinity();
        for (int i = 0; i <= 200; ++i) {
            const float p = static_cast<float>(i) / 200.0f;
            const float v = curve->PositionToValue(p);
            ASSERT_TRUE(std::isfinite(v)) << name << " at " << p;
            // Strictly rising values are what makes the inverse unique; on a flat stretch several
            // positions would share one value and the check below could not hold.
            EXPECT_GT(v, previous) << name << " is not increasing at " << p;
            previous = v;
            // The tolerance is far below the sweep's step of 0.005, so landing on a neighbouring
            // position fails.
            EXPECT_NEAR(curve->ValueToPosition(v), p, 2e-4f) << name << " at " << p;
        }
    }
}

// BipolarX with a fractional exponent stays real and point-symmetric below
// the centre.
TEST(MappingCurves, BipolarXFractionalExponentIsSymmetric)
{
    // A negative base raised to 1.5 has no real result, so the distance from the centre has to be
    // raised without its sign. At 0.25 this gives 0.5 - 0.5 * 0.5^1.5 = 0.3232, and at 0.75 it
    // gives 0.6768; the two add up to 1.
    const IPotardMapping* curve = GetPotardMapping("BipolarX(1.5)");
    for (float p : {0.0f, 0.1f, 0.3f, 0.45f})
        EXPECT_NEAR(curve->PositionToValue(p), 1.0f - curve->PositionToValue(1.0f - p), 1e-6f) << p;
}

// The send delay's free time is a count of samples (400 to 44100) shown in
// milliseconds at the rate it runs at: the same knob reads half the time at
// twice the rate, a value maps back to its knob at any rate, and a rate that
// is no rate changes nothing.
TEST(MappingCurves, DelaySampleTimeFollowsTheRunningRate)
{
    // A local object, so that changing its rate doesn't touch the instance that the factory shares
    // under the same name.
    DelaySampleTimeMapping curve;
    EXPECT_TRUE(curve.IsAbsolute());
    EXPECT_NE(dynamic_cast<DelaySampleTimeMapping*>(GetPotardMapping(DelaySampleTimeMapping::kName)), nullptr);
    // The middle position stands for 6400 samples: 6400 / 44.1 is about 145.1 ms at 44100 Hz and
    // 6400 / 96 about 66.7 ms at 96000 Hz.
    const struct {
        float rate, position, ms;
    } kPoints[] = {
        {44100.0f, 0.0f, 400.0f / 44.1f},   {44100.0f, 0.5f, 6400.0f / 44.1f}, {44100.0f, 1.0f, 1000.0f},
        {96000.0f, 0.0f, 400.0f / 96.0f},   {96000.0f, 0.5f, 6400.0f / 96.0f}, {96000.0f, 1.0f, 44100.0f / 96.0f},
        {48000.0f, 0.9375f, 39050.0f / 48.0f},
    };
    for (const auto& point : kPoints) {
        curve.SetSampleRate(point.rate);
        EXPECT_NEAR(curve.PositionToValue(point.position), point.ms, 1e-3f * point.ms) << point.rate << " " << point.position;
        EXPECT_NEAR(curve.ValueToPosition(point.ms), point.position, 1e-5f) << point.rate << " " << point.ms;
    }
    curve.SetSampleRate(96000.0f);
    for (float bad : {0.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        curve.SetSampleRate(bad);
    // One check after the loop covers all four rates: none of them equals 96000, so an accepted
    // one would still show here.
    EXPECT_EQ(curve.SampleRate(), 96000.0f);
}

// A staircase reads the whole step the position is in, as an engine that
// truncates its position does; a label over lo..hi then never shows lo - 1 at 0.
TEST(MappingCurves, StepsTruncateToTheirStep)
{
    // The step is the whole part of position * 99: 0.0101 gives 0.9999 and so 0, while 0.0102
    // gives 1.0098 and so 1. The curve must do the truncating, because a label without decimals
    // would round 49.5 up to 50.
    const Mapping label(0.0f, 99.0f, 0, -1, GetPotardMapping("Steps(99)"));
    const struct {
        float position;
        const char* shown;
    } cases[] = {{0.0f, "0"}, {0.0101f, "0"}, {0.0102f, "1"}, {0.5f, "49"}, {0.999f, "98"}, {1.0f, "99"}};
    for (const auto& c : cases)
        EXPECT_EQ(label.FormatValue(label.PositionToValue(c.position)), c.shown) << c.position;
    const Mapping semitones(-24.0f, 24.0f, 0, -1, GetPotardMapping("Steps(48)"));
    EXPECT_EQ(semitones.FormatValue(semitones.PositionToValue(0.5f)), "0");
    // 0.49 * 48 = 23.52 is cut to step 23, and -24 + 23 = -1.
    EXPECT_EQ(semitones.FormatValue(semitones.PositionToValue(0.49f)), "-1");
    // A step count has to be a whole number.
    EXPECT_THROW(GetPotardMapping("Steps(2.5)"), Norvane::CException);
    EXPECT_THROW(GetPotardMapping("Steps(0.5)"), Norvane::CException);
}

// Points in the owner's unit, straight between them, falling as well as
// rising; the inverse finds the first position of a value.
TEST(MappingCurves, SegmentsGiveTheirPointsValues)
{
    // The text lists position:value pairs. Position 0.025 is halfway between the first two points,
    // so (13.8 + 207) / 2 = 110.4; 0.45 is halfway from 0.2 to 0.7 and gives (2070 + 34500) / 2 =
    // 18285.
    const IPotardMapping* release = GetPotardMapping("Segments(0:13.8;0.05:207;0.2:2070;0.7:34500;1:483000)");
    EXPECT_TRUE(release->IsAbsolute());
    const struct {
        float position;
        float value;
    } points[] = {{0.0f, 13.8f}, {0.025f, 110.4f}, {0.2f, 2070.0f}, {0.45f, 18285.0f}, {1.0f, 483000.0f}};
    for (const auto& p : points) {
        EXPECT_NEAR(release->PositionToValue(p.position), p.value, p.value * 1e-5f) << p.position;
        EXPECT_NEAR(release->ValueToPosition(p.value), p.position, 1e-5f) << p.value;
    }
    EXPECT_EQ(release->PositionToValue(-1.0f), 13.8f);
    EXPECT_EQ(release->PositionToValue(2.0f), 483000.0f);
    EXPECT_EQ(release->ValueToPosition(1.0f), 0.0f);
    EXPECT_EQ(release->ValueToPosition(1e9f), 1.0f);

    const IPotardMapping* falling = GetPotardMapping("Segments(0:0;0.5:-12;1:-32)");
    EXPECT_NEAR(falling->PositionToValue(0.75f), -22.0f, 1e-5f);
    EXPECT_NEAR(falling->ValueToPosition(-6.0f), 0.25f, 1e-6f);
    // On a falling curve the clamping turns round: 5 lies before the first value and gives 0, -40
    // lies past the last one and gives 1.
    EXPECT_EQ(falling->ValueToPosition(5.0f), 0.0f);
    EXPECT_EQ(falling->ValueToPosition(-40.0f), 1.0f);

    // An engine curve that steps back: the first position reaching a value.
    const IPotardMapping* back = GetPotardMapping("Segments(0:-50;0.4:-3;0.41:-6;1:50)");
    EXPECT_NEAR(back->PositionToValue(0.405f), -4.5f, 1e-4f);
    // The value -4 occurs three times: on the first rise, on the step back and on the last rise.
    // The first one counts, 46 of the 47 units from -50 to -3, at about 0.3915.
    EXPECT_NEAR(back->ValueToPosition(-4.0f), 0.4f * 46.0f / 47.0f, 1e-5f);

    // Refused in turn: a single point, a last position other than 1, a first position other than
    // 0, a repeated position, a position that is no number, a missing parenthesis and an empty
    // list.
    for (const char* refused : {"Segments(0:1)", "Segments(0:1;0.5:2)", "Segments(0.1:1;1:2)", "Segments(0:1;0:2;1:3)",
                                "Segments(0:1;x:2;1:3)", "Segments(0:1;1:2", "Segments()"})
        EXPECT_THROW(GetPotardMapping(refused), Norvane::CException) << refused;
}
