// The table knob curves: the telling table entries, position to value at the
// ends, at NaN and inside, the inverse for every kind, and the registry that
// keeps one curve per key for the life of the process.
#include "TyndalPotardMapping.h"

#include "CException.h"
#include "math/mapping/PotardMappingUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Norvane::Tyndal::TyndalPotardMapping;

// Checks entries worked out by hand from the breakpoints. Entry 312 of kind 5 lies between 250 and
// 375: 0.05 + 0.05 * 62 / 125 = 0.0748.
TEST(TyndalCurveTable, TellingEntries)
{
    struct Row {
        int mKind;
        int mEntry;
        float mValue;
    };
    // Shape S1 (kind 0), S4 (kind 3 and 6), S6 (kind 5).
    const Row rows[] = {{0, 1, 0.01f},   {0, 875, 16.25f},   {0, 1000, 25.0f},  {0, 1250, 50.0f}, {3, 500, 0.17f},
                        {6, 500, 0.17f}, {5, 312, 0.0748f}, {5, 1000, 6.0f},  {1, 0, 1.0f},     {2, 625, 1.0f},
                        {4, 900, 5.0f}};
    for (const Row& row : rows) {
        int intervals = 0;
        const float* table = TyndalPotardMapping::Table(row.mKind, intervals);
        ASSERT_NE(table, nullptr);
        EXPECT_FLOAT_EQ(table[row.mEntry], row.mValue) << row.mKind << " " << row.mEntry;
    }
    for (int kind = 0; kind < TyndalPotardMapping::kKindCount; ++kind) {
        int intervals = 0;
        const float* table = TyndalPotardMapping::Table(kind, intervals);
        EXPECT_EQ(intervals, kind == 3 || kind == 6 ? 1000 : 1250);
        // The inverse search needs strictly rising entries: equal neighbours would make its
        // interpolation divide by zero, and a falling one would mislead its walk.
        for (int i = 0; i < intervals; ++i)
            ASSERT_LT(table[i], table[i + 1]) << "kind " << kind << " entry " << i;
    }
}

TEST(TyndalCurveTable, PositionToValueAtTheEndsNaNAndInside)
{
    // NaN must end at the curve's minimum, which is 0 for kind 0 but 1 for kind 1, so both are in
    // the rows.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        int mKind;
        float mPosition;
        float mValue;
    };
    const Row rows[] = {
        {0, 0.0f, 0.0f},   {0, -0.5f, 0.0f},  {0, nan, 0.0f},  {0, 1.0f, 50.0f}, {0, 7.0f, 50.0f},
        {1, nan, 1.0f},    {1, 1.0f, 2.25f},  {2, 0.0f, 0.375f}, {2, 0.5f, 1.0f},
        {0, 0.7f, 16.25f}, {3, 0.5f, 17.0f},  {6, 0.5f, 170.0f}, {4, 0.72f, 5.0f},
        {5, 0.8f, 6.0f},   {6, 1.0f, 1000.0f},
    };
    for (const Row& row : rows) {
        const TyndalPotardMapping curve(TyndalPotardMapping::Specification(row.mKind), row.mKind);
        // The tolerance grows with the range: about 0.01 for the curve up to 50 and 0.2 for the
        // one up to 1000.
        EXPECT_NEAR(curve.PositionToValue(row.mPosition), row.mValue, 2e-4f * (curve.Maximum() + 1.0f))
            << curve.GetName() << " at " << row.mPosition;
        EXPECT_TRUE(curve.IsAbsolute());
    }
}

TEST(TyndalCurveTable, ValueToPositionInvertsEveryKind)
{
    for (int kind = 0; kind < TyndalPotardMapping::kKindCount; ++kind) {
        const TyndalPotardMapping curve(TyndalPotardMapping::Specification(kind), kind);
        SCOPED_TRACE(curve.GetName());
        EXPECT_EQ(curve.ValueToPosition(curve.Minimum()), 0.0f);
        // Values outside the range must stick to the ends instead of being extrapolated.
        EXPECT_EQ(curve.ValueToPosition(curve.Minimum() - 1.0f), 0.0f);
        EXPECT_EQ(curve.ValueToPosition(curve.Maximum()), 1.0f);
        EXPECT_EQ(curve.ValueToPosition(curve.Maximum() * 2.0f + 1.0f), 1.0f);
        for (int i = 1; i < 1000; ++i) {
            // The offset keeps every sample between two entries: 1250 * 0.00037 is 0.4625 and 1000
            // * 0.00037 is 0.37, so the round trip tests the interpolation and not just stored
            // entries. The last sample, 0.99937, stays below 1.
            const float p = static_cast<float>(i) / 1000.0f + 0.00037f;
            const float back = curve.ValueToPosition(curve.PositionToValue(p));
            ASSERT_NEAR(back, p, 2e-5f) << "position " << p;
        }
    }
    // A value on a table entry comes back as the entry's index without interpolation.
    const TyndalPotardMapping herz(TyndalPotardMapping::Specification(0), 0);
    // Half of 50 is exactly entry 1000, and the search returns at once on a distance of 0, which
    // allows an exact comparison.
    EXPECT_EQ(herz.ValueToPosition(25.0f), 1000.0f / 1250.0f);
    EXPECT_EQ(herz.ValueToPosition(5.0f), 500.0f / 1250.0f);
    EXPECT_NEAR(herz.ValueToPosition(16.25f), 0.7f, 1e-6f);
    const TyndalPotardMapping percent(TyndalPotardMapping::Specification(3), 3);
    EXPECT_EQ(percent.ValueToPosition(50.0f), 800.0f / 1000.0f);
}

TEST(TyndalCurveTable, RegisteredOncePerKeyAndKeptWhileHeld)
{
    using namespace Norvane::MappingTools;
    // The plug-in's static initialisation has registered the seven curves.
    const char* const names[] = {"Tyndal50Herz", "TyndalDecayAdjust", "TyndalHarmonic", "Tyndal100_0",
                                 "Tyndal25_000Semitones", "Tyndal30_000", "Tyndal1000_5"};
    // Keeps the pointers, as a parameter would, to compare them after the second registration.
    IPotardMapping* held[7] = {};
    for (int kind = 0; kind < 7; ++kind) {
        const std::string key = std::string("TyndalTable(") + names[kind] + ")";
        EXPECT_EQ(TyndalPotardMapping::Specification(kind), key);
        held[kind] = GetPotardMapping(key);
        // The cast also yields null for a key that isn't registered, so this covers both a missing
        // curve and one of another type.
        ASSERT_NE(dynamic_cast<TyndalPotardMapping*>(held[kind]), nullptr) << key;
    }
    // A second registration (a second copy of the library) keeps the curves
    // that parameters already hold.
    Norvane::Tyndal::RegisterTyndalPotardMappings();
    for (int kind = 0; kind < 7; ++kind) {
        // Comparing addresses shows that the curve was kept; an equal but new object would fail.
        EXPECT_EQ(GetPotardMapping(TyndalPotardMapping::Specification(kind)), held[kind]);
        EXPECT_EQ(held[kind]->GetName(), TyndalPotardMapping::Specification(kind));
    }
    EXPECT_FLOAT_EQ(held[6]->PositionToValue(0.5f), 170.0f);
    size_t count = 0;
    {
        // The registry is shared by the whole process, so its mutex is held while the map is
        // walked and released at the end of the block.
        std::shared_lock lock(GetMappingRegistryMutex());
        for (const auto& entry : GetMappingRegistry())
            count += entry.first.rfind("TyndalTable(", 0) == 0 ? 1 : 0;
    }
    // Counts keys that begin with the prefix; more than seven would mean that the second
    // registration had added entries.
    EXPECT_EQ(count, 7u);
    // 7 and -1 are the nearest kinds outside the range on either side; the kind decides, not the
    // text.
    EXPECT_THROW(TyndalPotardMapping("TyndalTable(Other)", 7), Norvane::CException);
    EXPECT_THROW(TyndalPotardMapping("TyndalTable(Other)", -1), Norvane::CException);
}

} // namespace
