/*
 * Pins the fixed tables behind the parameters: their names, the patch input each cable parameter
 * drives, and the curves that turn a normalised value into a working one. Most tests run rows of
 * known pairs through a lookup, and the first two then sweep all identifiers for duplicates. The
 * curve tests also cover positions outside 0 to 1 and NaN.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "ZephonCurves.h"
#include "ZephonParams.h"

using namespace Norvane::Zephon;

TEST(ZephonParams, NamesInIdentifierOrder)
{
    struct Row {
        uint32_t id;
        const char* name;
    };
    // Identifiers past the last one give an empty string and not a null pointer, which
    // EXPECT_STREQ would report as different.
    const Row rows[] = {
        {0, "WIDTH_OSC1"},        {23, "AMOUNT_PWM_OSC3"},      {54, "CUTOFFF_NOISE"},
        {92, "SET_PAS1_SEQUENCEUR"}, {118, "RANGE_OSC1"},       {126, "CHOIX_TRIGG_ENVELOPPES"},
        {178, "IN_FM1_OSC1"},     {207, "MODE_AM1_VCA"},        {252, "IN_LATCH_KEYBOARD"},
        {254, "NBR_VOICES"},      {262, "SEQ_LED1"},            {290, "TRACKING_ACTIVE4"},
        {296, "TOOLTIP_TEXT"},    {297, "TOOLTIP_UPDATE"},      {298, ""},
        {0xFFFFFFFFu, ""},
    };
    for (const auto& r : rows)
        EXPECT_STREQ(ParameterName(r.id), r.name) << r.id;

    // Every name is set, unique and short enough for the plug-in's name field.
    std::set<std::string> seen;
    for (uint32_t id = 0; id < kParameterCount; ++id) {
        const std::string name = ParameterName(id);
        EXPECT_FALSE(name.empty()) << id;
        EXPECT_LE(name.size(), 31u) << id;
        // Patch files address parameters by name and IdOf returns the first match, so a second
        // parameter with the same name could not be reached from a patch.
        EXPECT_TRUE(seen.insert(name).second) << name;
    }
}

TEST(ZephonParams, PatchInputOfCableParameters)
{
    struct Row {
        uint32_t id;
        int32_t input;
    };
    // The inputs do not simply count up with the identifiers: 182 to 183 skips input 5, and 213
    // goes back to 32 after 212 took 36. Identifiers 207 and 208 lie among the cables without
    // being cables.
    const Row rows[] = {{178, 0},  {182, 4},  {183, 6},  {192, 16}, {193, 18}, {206, 31}, {209, 33},
                        {212, 36}, {213, 32}, {214, 38}, {230, 54}, {231, 71}, {234, 74}, {235, 55},
                        {238, 58}, {239, 37}, {240, 70}, {241, 59}, {250, 68}, {251, 75}, {252, 76},
                        {177, -1}, {207, -1}, {208, -1}, {253, -1}, {0, -1},   {297, -1}, {298, -1}};
    for (const auto& r : rows)
        EXPECT_EQ(PatchInputOf(r.id), r.input) << r.id;

    // Each patch input has at most one cable; 5, 11, 17 and 69 have none.
    std::set<int32_t> inputs;
    for (uint32_t id = 0; id < kParameterCount; ++id)
        if (PatchInputOf(id) >= 0) {
            EXPECT_TRUE(inputs.insert(PatchInputOf(id)).second) << id;
        }
    // Identifiers 178 to 252 are 75, less 207 and 208, which matches the 77 inputs less the four
    // without a cable.
    EXPECT_EQ(inputs.size(), 73u);
    for (int32_t free : {5, 11, 17, 69})
        EXPECT_EQ(inputs.count(free), 0u) << free;
}

TEST(ZephonCurves, TableCurvesAtBreakpointsBetweenAndOutside)
{
    struct Row {
        float (*curve)(float);
        float x;
        float y;
    };
    // Positions outside 0 to 1 take the value at the nearer end, and NaN gives 0 in AmountCurve.
    // FineTuneCurve spans a semitone each way, from 2^(-1/12) to 2^(1/12).
    const Row rows[] = {
        {AmountCurve, 0.75f, 0.6f},        {AmountCurve, 1.2f, 1.0f},          {AmountCurve, -0.1f, 0.0f},
        {AmountCurve, NAN, 0.0f},          {FineTuneCurve, 0.5f, 1.0f},        {FineTuneCurve, 0.0f, 0.9438743f},
        {FineTuneCurve, 1.0f, 1.0594631f}, {CutoffCurve, 0.5f, 300.0f},        {CutoffCurve, 1.0f, 20000.0f},
        {BipolarAmountCurve, 0.5f, 0.0f},  {BipolarAmountCurve, 0.0f, -1.0f},  {BipolarAmountCurve, 0.025f, -0.9f},
        {AttackCurve, 0.0f, 0.5f},         {AttackCurve, 0.0625f, 2.75f},      {DecayCurve, 1.0f, 30000.0f},
        {ReleaseCurve, 0.125f, 7.0f},      {NotchRatioCurve, 1.0f / 6.0f, 0.33333334f},
        {NotchRatioCurve, 0.5f, 1.0f},     {VolumeCurve, 0.5f, -20.0f},        {VolumeCurve, 0.7f, 0.0f},
        {Resonance24Curve, 0.9f, 19.99f},  {ResonanceCurve, 0.45f, 1.5f},      {PulseWidthCurve, 0.5f, 0.5f},
        {SeqWidthCurve, 1.0f, 0.99f},      {LowFrequencyCurve, 0.75f, 7.5f},   {LagCurve, 0.0f, 0.01f},
        {RateCurve, 0.95f, 60.0f},         {DryWetCurve, 0.85f, 0.7f},         {DelayTimeCurve, 0.05f, 10.5f},
        {PanCurve, 0.35f, 0.35f},          {NoiseColourCurve, 1.0f, 0.0f},     {NoiseColourCurve, 0.0f, 0.99f},
    };
    // The tolerance grows with the expected value, 0.2 at 20000 but never below 0.00001, because
    // floats near 20000 are themselves about 0.002 apart.
    for (const auto& r : rows)
        EXPECT_NEAR(r.curve(r.x), r.y, 1e-5f * std::max(1.0f, std::fabs(r.y))) << r.x;
}

TEST(ZephonCurves, AmountCurveInverseUndoesTheCurve)
{
    // The round trip works only while the curve keeps rising: a flat stretch would give several
    // positions the same amount.
    for (int i = 0; i <= 1000; ++i) {
        const float x = static_cast<float>(i) / 1000.0f;
        EXPECT_NEAR(AmountCurveInverse(AmountCurve(x)), x, 2e-6f) << x;
    }
    EXPECT_NEAR(AmountCurveInverse(0.11111f), 0.41111f, 1e-6f);
    EXPECT_EQ(AmountCurveInverse(1.0f), 1.0f);
    // Amounts outside 0 to 1 are held at the ends, and NaN gives 0 as in the forward curve.
    EXPECT_EQ(AmountCurveInverse(3.0f), 1.0f);
    EXPECT_EQ(AmountCurveInverse(-0.5f), 0.0f);
    EXPECT_EQ(AmountCurveInverse(NAN), 0.0f);
}

TEST(ZephonCurves, TempoRatioSteps)
{
    // A step includes its lower edge: 0.4375 already gives 1, while 0.4374 still gives -2, with no
    // ratio between them. The edge is exact in binary, so rounding does not blur it.
    EXPECT_EQ(TempoRatio(0.4375f), 1.0f);
    EXPECT_EQ(TempoRatio(0.4374f), -2.0f);
    EXPECT_EQ(TempoRatio(1.0f), 9.0f);
    EXPECT_EQ(TempoRatio(0.0f), -8.0f);
    EXPECT_EQ(TempoRatio(0.46875f), 1.0f);
}
