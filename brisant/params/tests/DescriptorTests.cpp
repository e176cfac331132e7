/*
 * Checks the reed piano's descriptor table by itself and through the parameter mapper. Selected
 * rows are compared field by field, failed lookups must throw the expected errors, and positions
 * from 0 to 1 must convert to the values the rows describe. Each test makes its own table and
 * calls Fill before any lookup.
 */
#include "ReedParamMapper.h"
#include "ReedParameterDescriptors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

namespace Norvane::Reed {
namespace {

TEST(ReedDescriptors, TableRows)
{
    ParameterDescriptors_Brisant table;
    table.Fill();
    EXPECT_EQ(table.Count(), 263u);
    struct Case {
        uint32_t id;
        const char* name;
        int32_t steps; // 0: continuous
        float min, max;
        int32_t curve;
    };
    // The rows favour the edges of each id block, such as 31 and 40 or 135 and 262, where a wrong
    // loop offset in Fill would show. Stepped rows expect the default range 0 to 1.
    const Case cases[] = {
        {0, "Volume", 0, -32.0f, 12.0f, 0},
        {3, "Vibrato Rate", 0, 0.01f, 20.0f, 7},
        {11, "Key Release Noise", 0, -20.0f, 25.0f, 12},
        {13, "Chorus Type", 3, 0, 1, 0},
        {22, "Flanger Depth", 0, 0.0f, 2000.0f, 1},
        {31, "32 Hz low shelf gain", 0, -20.0f, 20.0f, 4},
        {40, "16 kHz high shelf gain", 0, -20.0f, 20.0f, 4},
        {49, "Overdrive Tone", 0, 0.999f, 0.05f, 0},
        {56, "Delay LFO rate", 0, 0.0f, 1.0f, 10},
        {59, "Pitch Chorus Detune", 0, 0.0f, 75.0f, 2},
        {88, "Auto Wah Threshold", 0, 0.0f, -32.0f, 0},
        {101, "Volume pedal", 0, -80.0f, 0.0f, 12},
        {105, "Bypass", 2, 0, 1, 0},
        {106, "Polyphony Limit", 12, 0, 1, 0},
        {109, "FX in slot 1", 4, 0, 1, 0},
        {110, "FX in slot 2", 9, 0, 1, 0},
        {113, "FX in slot 5", 9, 0, 1, 0},
        {114, "Output Signal Path", 3, 0, 1, 0},
        {115, "Vowel position 1 X", 0, 0, 1, 0},
        {124, "Vowel position 5 Y", 0, 0, 1, 0},
        {125, "Velocity Curve Nb Points", 6, 0, 1, 0},
        {126, "Velocity Curve Point 1 Y", 0, 0, 1, 0},
        {133, "Velocity Curve Point 4 X", 0, 0, 1, 0},
        {134, "PresetLoading", 0, 0, 1, 0},
        {135, "NoteColor1", 0, 0, 17, 0},
        {262, "NoteColor128", 0, 0, 17, 0},
    };
    for (const Case& c : cases) {
        const ParameterDescriptor& d = GetDescriptor(&table, c.id);
        EXPECT_EQ(d.mName, c.name) << c.id;
        EXPECT_EQ(d.mIsDiscrete, c.steps > 0) << c.id;
        // The value count is compared for stepped rows only; continuous ones have no expected
        // count here.
        if (c.steps > 0) {
            EXPECT_EQ(d.mValueCount, c.steps) << c.id;
        }
        EXPECT_FLOAT_EQ(d.mMin, c.min) << c.id;
        EXPECT_FLOAT_EQ(d.mMax, c.max) << c.id;
        EXPECT_EQ(d.mCurveIndex, c.curve) << c.id;
    }
    // Every descriptor has a name.
    for (uint32_t id = 0; id < table.Count(); ++id)
        EXPECT_FALSE(GetDescriptor(&table, id).mName.empty()) << id;
}

TEST(ReedDescriptors, LookupFailuresAndSecondFill)
{
    ParameterDescriptors_Brisant table;
    table.Fill();
    try {
        // Id 263 is the first one past the end, since the last valid id is 262.
        GetDescriptor(&table, 263);
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "l'id n'existe pas");
    }
    try {
        // A missing table is a different error from a bad id: std::out_of_range does not derive
        // from std::runtime_error, so the two handlers cannot be confused.
        GetDescriptor(nullptr, 0);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "L'instance n'a pas été initialisée");
    }
    // The altered name serves as a marker: if the second Fill described the rows again, "Volume"
    // would return.
    GetDescriptor(&table, 0).mName = "changed";
    table.Fill();
    EXPECT_EQ(GetDescriptor(&table, 0).mName, "changed");
}

TEST(ReedDescriptors, ConversionsThroughTheTable)
{
    ParameterDescriptors_Brisant table;
    table.Fill();
    // Conversion needs only the table, so the mapper's other two arguments stay null.
    Brisant2KelmParamMapper mapper(nullptr, &table, nullptr);
    struct Case {
        uint32_t id;
        float position;
        float value; // a step index for a stepped parameter
    };
    // Ids 49 and 88 test reversed ranges. For stepped parameters the top position must give the
    // last index, so id 13 with three steps yields 2 and not 3.
    const Case cases[] = {
        {49, 0.0f, 0.999f}, {49, 1.0f, 0.05f}, {88, 1.0f, -32.0f}, {0, 1.0f, 12.0f},
        {105, 1.0f, 1.0f},  {13, 1.0f, 2.0f},  {98, 0.99f, 3.0f},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(mapper.ConvertVstParam(c.id, c.position)) << c.id;
        // The low 32 bits hold a step index or a float's bits, so the descriptor decides how to
        // compare them.
        const uint32_t word = static_cast<uint32_t>(mapper.ConvertedHost(c.id));
        if (GetDescriptor(&table, c.id).mIsDiscrete) {
            EXPECT_EQ(word, static_cast<uint32_t>(c.value)) << c.id;
        } else {
            float f;
            std::memcpy(&f, &word, 4);
            EXPECT_NEAR(f, c.value, 1e-5) << c.id;
        }
    }
}

} // namespace
} // namespace Norvane::Reed
