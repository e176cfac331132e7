/*
 * Checks the static data behind the parameters: the descriptor table, row by row, and the curves
 * that a descriptor's curve index selects. The table tests fill a local table and read it through
 * GetDescriptor, including its failure paths. The curve test asks the factory for a mapping per
 * index and compares one point of each with a value worked out by hand.
 */
#include "ParameterDescriptors.h"
#include "PotardMappingFactory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>

namespace Norvane::Processor {
namespace {

TEST(ParameterDescriptors, TableRows)
{
    ParameterDescriptors_Brisant table;
    table.Fill();
    struct Case {
        uint32_t id;
        const char* name;
        bool discrete;
        int32_t steps;
        float min, max;
        int32_t curve;
    };
    // The maximum may lie below the minimum, as in row 46, which runs from 0 down to -32. Discrete
    // rows keep the range 0 to 1 and carry their number of positions separately.
    const Case cases[] = {
        {0, "Sustain Pedal", false, 0, 0.0f, 1.0f, 0},
        {5, "Damper Distance", false, 0, 0.0f, 1.0f, 8},
        {46, "Auto Wah Threshold", false, 0, 0.0f, -32.0f, 0},
        {50, "32 Hz low shelf gain", false, 0, -20.0f, 20.0f, 4},
        {59, "16 kHz high shelf gain", false, 0, -20.0f, 20.0f, 4},
        {83, "Volume pedal", false, 0, -80.0f, 0.0f, 12},
        {84, "Pitch-bend", false, 0, -200.0f, 200.0f, 0},
        {87, "Bypass", true, 2, 0.0f, 1.0f, 0},
        {88, "Polyphony Limit", true, 12, 0.0f, 1.0f, 0},
        {89, "MIDI Channel", true, 17, 0.0f, 1.0f, 0},
        {92, "FX in slot 1", true, 3, 0.0f, 1.0f, 0},
        {93, "FX in slot 2", true, 6, 0.0f, 1.0f, 0},
        {96, "FX in slot 5", true, 6, 0.0f, 1.0f, 0},
        {98, "Velocity Curve Point 1 Y", false, 0, 0.0f, 1.0f, 0},
        {105, "Velocity Curve Point 4 X", false, 0, 0.0f, 1.0f, 0},
        {106, "PresetLoading", false, 0, 0.0f, 1.0f, 0},
        {107, "NoteColor1", false, 0, 0.0f, 17.0f, 0},
        {234, "NoteColor128", false, 0, 0.0f, 17.0f, 0},
    };
    for (const Case& c : cases) {
        const ParameterDescriptor& d = GetDescriptor(&table, c.id);
        EXPECT_EQ(d.mName, c.name) << c.id;
        EXPECT_EQ(d.mIsDiscrete, c.discrete) << c.id;
        EXPECT_EQ(d.mValueCount, c.steps) << c.id;
        EXPECT_FLOAT_EQ(d.mMin, c.min) << c.id;
        EXPECT_FLOAT_EQ(d.mMax, c.max) << c.id;
        EXPECT_EQ(d.mCurveIndex, c.curve) << c.id;
    }
    // Every row has a name.
    for (uint32_t id = 0; id < 235; ++id)
        EXPECT_FALSE(GetDescriptor(&table, id).mName.empty()) << id;
}

TEST(ParameterDescriptors, LookupFailuresAndSecondFill)
{
    ParameterDescriptors_Brisant table;
    table.Fill();
    try {
        GetDescriptor(&table, 235);
        // Reached when nothing was thrown. FAIL returns from the test instead of throwing, so the
        // catch below cannot swallow it.
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "l'id n'existe pas");
    }
    try {
        GetDescriptor(nullptr, 0);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "L'instance n'a pas été initialisée");
    }
    // A second Fill leaves an edited row alone.
    GetDescriptor(&table, 3).mMax = 999.0f;
    // GetDescriptor returns a reference into the table, so 999 was written to the row itself and
    // would be lost if this call rebuilt the rows.
    table.Fill();
    EXPECT_FLOAT_EQ(GetDescriptor(&table, 3).mMax, 999.0f);
}

TEST(PotardMappingFactory, CurvesByIndex)
{
    BrisantPotardMappingFactory& factory = BrisantPotardMappingFactory::Instance();
    EXPECT_EQ(&factory, &BrisantPotardMappingFactory::Instance());
    // The caller owns what CreateMapping returns; the unique_ptr frees a curve that turns up where
    // none is expected.
    for (int32_t none : {6, 17, 4096, -1})
        EXPECT_EQ(std::unique_ptr<IPotardMapping>(factory.CreateMapping(none)), nullptr) << none;
    // The generic factory gives no curve for 4096 either.
    PotardMappingFactory base;
    EXPECT_EQ(std::unique_ptr<IPotardMapping>(base.CreateMapping(4096)), nullptr);
    struct Case {
        int32_t index;
        const char* name;
        float p, y;
    };
    const double e3 = std::exp(3.0), e5 = std::exp(-5.0);
    // Bipolar curves are probed off centre, because at 0.5 they give 0.5 for any power. For index
    // 4, 0.75 is 0.5 above centre on a -1 to 1 scale, so the result is 0.5 * (1 + 0.125) = 0.5625.
    // Indices 1 and 2 share the name X, so the value alone tells square from cube.
    const Case cases[] = {
        {0, "linear", 0.3f, 0.3f},
        {1, "X", 0.5f, 0.25f},
        {2, "X", 0.5f, 0.125f},
        {3, "BipolarX", 0.25f, 0.375f},
        {4, "BipolarX", 0.75f, 0.5625f},
        {5, "InvX", 0.5f, 0.875f},
        {8, "Exp", 0.5f, static_cast<float>((std::exp(1.5) - 1) / (e3 - 1))},
        {16, "BipolarExp", 0.75f, static_cast<float>(0.5 * (1 + (std::exp(-2.5) - 1) / (e5 - 1)))},
    };
    for (const Case& c : cases) {
        std::unique_ptr<IPotardMapping> curve(factory.CreateMapping(c.index));
        ASSERT_NE(curve, nullptr) << c.index;
        EXPECT_EQ(curve->GetName(), c.name);
        EXPECT_NEAR(curve->PositionToValue(c.p), c.y, 1e-5) << c.index;
    }
}

} // namespace
} // namespace Norvane::Processor
