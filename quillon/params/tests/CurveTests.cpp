/*
 * Checks the knob curves at two levels: as objects fresh from the factory, and as the parameter
 * store uses them. The first tests pin single positions, values and names, then run whole tables
 * there and back. The last two go through a store rig, where a position becomes a kernel value in
 * decibels and the store's own bank of curves is walked entry by entry. Expected numbers are
 * written out rather than computed by the code under test.
 */
#include "QuillonPotardMappingFactory.h"
#include "StoreRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace Norvane::Quillon {
namespace {

using Testing::AsFloat;
using Testing::StoreRig;

// The factory hands over ownership, so wrapping the pointer at once frees the curve even when an
// assertion leaves the test early.
std::unique_ptr<IPotardMapping> Create(int32_t kind)
{
    return std::unique_ptr<IPotardMapping>(QuillonPotardMappingFactory::Instance().CreateMapping(kind));
}

TEST(QuillonCurves, PositionsAndValues)
{
    enum Direction { kToValue, kToPosition };
    struct Case {
        const char* what;
        int32_t kind;
        Direction direction;
        float in;
        float out;
        float tolerance;
    };
    // A tolerance of 0 demands the exact float, which suits table points and clamped ends;
    // interpolated results get a small allowance. Position 0.075 on the 21 mix points is 0.075 *
    // 20 = 1.5, halfway between 0.03 and 0.065, hence 0.0475. The NaN rows expect the start of the
    // table in both directions.
    const Case cases[] = {
        {"decay table start", 4096, kToValue, 0.0f, 0.0f, 0.0f},
        {"decay table end", 4096, kToValue, 1.0f, 1.0f, 0.0f},
        {"decay table between its first two points", 4096, kToValue, 0.0625f, 0.002857f, 1e-7f},
        {"decay table on its seventh point", 4096, kToValue, 0.75f, 0.071429f, 0.0f},
        {"decay table past its end", 4096, kToValue, 1.5f, 1.0f, 0.0f},
        {"decay table before its start", 4096, kToValue, -0.2f, 0.0f, 0.0f},
        {"decay table NaN", 4096, kToValue, NAN, 0.0f, 0.0f},
        {"mix table centre", 4097, kToValue, 0.5f, 0.5f, 0.0f},
        {"mix table on point 3", 4097, kToValue, 0.15f, 0.1f, 0.0f},
        {"mix table between points 1 and 2", 4097, kToValue, 0.075f, 0.0475f, 1e-7f},
        {"mix table on point 19", 4097, kToValue, 0.95f, 0.97f, 0.0f},
        {"portamento table inside", 4098, kToPosition, 0.05f, 0.6f, 0.0f},
        {"portamento table start", 4098, kToPosition, 0.0f, 0.0f, 0.0f},
        {"portamento table past its end", 4098, kToPosition, 2.0f, 1.0f, 0.0f},
        {"portamento table between points", 4098, kToPosition, 0.165f, 0.85f, 1e-6f},
        {"portamento table NaN", 4098, kToPosition, NAN, 0.0f, 0.0f},
        {"volume curve centre", 4099, kToValue, 10.0f / 13.0f, 10.0f / 13.0f, 1e-7f},
        {"volume curve start", 4099, kToValue, 0.0f, 0.0f, 0.0f},
        {"volume curve end", 4099, kToValue, 1.0f, 1.0f, 0.0f},
        {"volume curve inverse at the centre", 4099, kToPosition, 10.0f / 13.0f, 10.0f / 13.0f, 1e-7f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto curve = Create(c.kind);
        ASSERT_NE(curve, nullptr);
        EXPECT_FALSE(curve->IsAbsolute());
        const float out = c.direction == kToValue ? curve->PositionToValue(c.in) : curve->ValueToPosition(c.in);
        EXPECT_NEAR(out, c.out, c.tolerance);
    }
}

TEST(QuillonCurves, KindsNamesAndInstances)
{
    // These sit at the edges of the valid ranges: a gap inside the common kinds, the neighbours
    // just outside both ranges, and a negative number.
    for (int32_t kind : {6, 17, 4100, -1, 4095})
        EXPECT_EQ(Create(kind), nullptr) << kind;
    // Both curves stay alive together, so different addresses prove two objects; a freed one could
    // have its address reused.
    const auto a = Create(4096);
    const auto b = Create(4096);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->GetName(), "table");
    EXPECT_EQ(Create(4099)->GetName(), "invpow");
    EXPECT_EQ(Create(0)->GetName(), "linear");
    EXPECT_EQ(Create(10)->GetName(), "Exp");
    EXPECT_EQ(&QuillonPotardMappingFactory::Instance(), &QuillonPotardMappingFactory::Instance());

    // Table 4097 mirrors about its middle point.
    int32_t count = 0;
    const float* mix = CurveTable(4097, &count);
    ASSERT_EQ(count, 21);
    for (int32_t i = 0; i < count; ++i)
        EXPECT_NEAR(mix[20 - i], 1.0f - mix[i], 1e-6f) << i;
}

TEST(QuillonCurves, TablesRoundTripInside)
{
    for (int32_t kind : {4096, 4097, 4098}) {
        SCOPED_TRACE(kind);
        const auto curve = Create(kind);
        int32_t count = 0;
        const float* points = CurveTable(kind, &count);
        // Exactly on the points, both ways.
        for (int32_t i = 0; i < count; ++i) {
            const float position = curve->ValueToPosition(points[i]);
            // On a point the interpolated part is zero, leaving the same division i / (count - 1)
            // as here, so exact equality can be asked for.
            EXPECT_EQ(position, static_cast<float>(i) / static_cast<float>(count - 1)) << i;
            EXPECT_EQ(curve->PositionToValue(position), points[i]) << i;
        }
        // Between them within single precision.
        for (int32_t step = 1; step < 1000; ++step) {
            const float v = static_cast<float>(step) / 1000.0f;
            EXPECT_NEAR(curve->PositionToValue(curve->ValueToPosition(v)), v, 2e-6f) << v;
        }
    }
}

TEST(QuillonCurves, InverseTableLookup)
{
    const float points[] = {0.0f, 0.1f, 0.3f, 0.6f, 1.0f};
    EXPECT_EQ(InverseTableLookup(0.0f, points, 5), 0.0f);
    EXPECT_EQ(InverseTableLookup(-1.0f, points, 5), 0.0f);
    // 0.2 is halfway between points 1 and 2, so the position is 1.5 / 4 = 0.375, whatever the
    // uneven spacing of the points.
    EXPECT_FLOAT_EQ(InverseTableLookup(0.2f, points, 5), 0.375f);
    EXPECT_EQ(InverseTableLookup(0.3f, points, 5), 0.5f);
    EXPECT_EQ(InverseTableLookup(1.0f, points, 5), 1.0f);
    EXPECT_EQ(InverseTableLookup(NAN, points, 5), 0.0f);
}

TEST(QuillonCurves, MasterVolumeThroughTheStore)
{
    StoreRig rig;
    struct Case {
        float position;
        float decibels;
    };
    // 0.7692308 is 10/13, the centre that the volume curve maps to itself: -80 + 104 * 10/13 = 0
    // dB. The converted word holds the bits of a float, so it is reinterpreted and not cast.
    for (const Case c : {Case{0.0f, -80.0f}, Case{1.0f, 24.0f}, Case{0.7692308f, 0.0f}}) {
        ASSERT_TRUE(rig.store.MapFloat(0, c.position));
        EXPECT_NEAR(AsFloat(static_cast<uint32_t>(rig.store.ConvertedHost(0))), c.decibels, 1e-4f) << c.position;
    }
}

TEST(QuillonCurves, EveryBankCurveInverts)
{
    StoreRig rig;
    ASSERT_EQ(rig.store.CurveCount(), 21);
    for (int32_t entry = 0; entry < rig.store.CurveCount(); ++entry) {
        // Entries 0 to 16 are the common kinds and 17 to 20 the synth's own, so entry 17 becomes
        // kind 4096 and entry 20 becomes 4099.
        const int32_t kind = entry < 17 ? entry : 4096 + entry - 17;
        SCOPED_TRACE(kind);
        const IPotardMapping* curve = rig.store.Curve(kind);
        // Kind 6 takes up an entry in the bank although it has no curve, so the count of 21
        // includes it.
        if (kind == 6) {
            EXPECT_EQ(curve, nullptr);
            continue;
        }
        ASSERT_NE(curve, nullptr);
        // In the value domain, where every curve's inverse is well conditioned.
        for (int32_t step = 0; step <= 200; ++step) {
            const float v = static_cast<float>(step) / 200.0f;
            EXPECT_NEAR(curve->PositionToValue(curve->ValueToPosition(v)), v, 2e-6f) << v;
        }
    }
    EXPECT_EQ(rig.store.Curve(17), nullptr);
    EXPECT_EQ(rig.store.Curve(4100), nullptr);
}

} // namespace
} // namespace Norvane::Quillon
