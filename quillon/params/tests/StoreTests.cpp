/*
 * Follows a parameter through the store: a position comes in, is clamped and converted to a kernel
 * value, and is handed to the routing, which here merely records the call. Identifiers below 162
 * are host parameters set by MapFloat or SetVstParam; the others are internal and go through
 * SetDataValue, as one float or as a block of bytes. The tests check the stored position, the
 * converted value and the recorded call against each other, and that refused input leaves all of
 * them unchanged.
 */
#include "StoreRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace Norvane::Quillon {
namespace {

using Testing::AsFloat;
using Testing::RecordingStore;
using Testing::StoreRig;

constexpr float kInf = std::numeric_limits<float>::infinity();

// The low 32 bits carry either an index or the bits of a float, depending on the parameter, so
// callers choose how to read them.
uint32_t HostWord(const QuillonParamStore& store, uint32_t id)
{
    return static_cast<uint32_t>(store.ConvertedHost(id));
}

int32_t SetFloat(RecordingStore& store, uint32_t id, float position, uint8_t flag = 0)
{
    return store.SetDataValue(flag, id, 4, &position);
}

TEST(QuillonStore, StartsZeroedWithTheNominalSizes)
{
    StoreRig rig;
    EXPECT_EQ(rig.store.HostCount(), 162u);
    EXPECT_EQ(rig.store.InternalCount(), 202u);
    for (uint32_t id = 0; id < 162; ++id) {
        EXPECT_EQ(rig.store.RawHost(id), 0.0f);
        EXPECT_EQ(rig.store.ConvertedHost(id), 0u);
    }
    for (uint32_t id = 162; id < 364; ++id) {
        SCOPED_TRACE(id);
        for (const ParamValue* value : {&rig.store.RawInternal(id), &rig.store.ConvertedInternal(id)}) {
            // Internal values begin as zeroed byte blocks, even those that later hold a float. The
            // refusal test relies on this: a value that is still data was never written.
            EXPECT_TRUE(value->IsData());
            ASSERT_EQ(value->GetDataSize(), DataSize(id));
            const std::vector<uint8_t> zeros(DataSize(id), 0);
            EXPECT_EQ(std::memcmp(value->Bytes(), zeros.data(), zeros.size()), 0);
        }
    }
}

TEST(QuillonStore, SteppedPositionsClampBeforeTheIndex)
{
    StoreRig rig;
    // A five-value row, as no row of the synth has one.
    rig.descriptors.Descriptor(44).mValueCount = 5;
    struct Case {
        uint32_t id;
        float position;
        int32_t index;
    };
    // The index is the position times the number of values, cut to a whole number and held to the
    // last index. With five values 0.19 gives 0.95 and index 0, while 0.99 gives 4.95 and index 4.
    // For parameter 3 with 49 values, 0.5 gives 24.5 and index 24, and 1.0 would give 49 but for
    // the clamp. The huge and infinite positions need the clamp before the conversion, as an
    // integer cannot hold them.
    const Case cases[] = {
        {3, 1.0f, 48},   {3, 0.0f, 0},     {3, -0.001f, 0},   {3, 0.5f, 24},  {3, 1e30f, 48},
        {3, -1e30f, 0},  {3, kInf, 48},    {3, -kInf, 0},     {44, 0.0f, 0},  {44, 0.19f, 0},
        {44, 0.2f, 1},   {44, 0.99f, 4},   {44, 1.0f, 4},     {10, 0.5f, 1},  {10, 0.49f, 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(rig.store.MapFloat(c.id, c.position)) << c.id << " " << c.position;
        EXPECT_EQ(static_cast<int32_t>(HostWord(rig.store, c.id)), c.index) << c.id << " " << c.position;
    }
    // The same rule for an internal stepped parameter: 24 values.
    ASSERT_EQ(SetFloat(rig.store, 169, 1.0f), 1);
    // The store keeps an internal index as a float, but the routing receives it as a 32-bit
    // integer, which the copy below reads back.
    EXPECT_EQ(rig.store.ConvertedInternal(169).GetFloat(), 23.0f);
    int32_t handed = -1;
    std::memcpy(&handed, rig.store.calls.back().bytes.data(), 4);
    EXPECT_EQ(handed, 23);
}

TEST(QuillonStore, RefusalsStoreNothing)
{
    StoreRig rig;
    // Both parameters first get a value other than zero, so a refused write that cleared or
    // changed them would show.
    ASSERT_TRUE(rig.store.MapFloat(3, 0.5f));
    ASSERT_TRUE(rig.store.MapFloat(17, 0.5f));
    const uint32_t coarse = HostWord(rig.store, 3);
    const uint32_t cutoff = HostWord(rig.store, 17);
    EXPECT_FALSE(rig.store.MapFloat(3, NAN));
    EXPECT_FALSE(rig.store.MapFloat(17, NAN));
    EXPECT_EQ(HostWord(rig.store, 3), coarse);
    EXPECT_EQ(HostWord(rig.store, 17), cutoff);
    EXPECT_FALSE(rig.store.MapFloat(162, 0.5f));
    EXPECT_FALSE(rig.store.MapFloat(100000, 0.5f));

    EXPECT_EQ(SetFloat(rig.store, 175, NAN), -1);
    EXPECT_TRUE(rig.store.ConvertedInternal(175).IsData());
    // As large as the biggest size passed below, so each refusal comes from the identifier or the
    // size and no call could read past the buffer.
    const uint8_t bytes[512] = {};
    EXPECT_EQ(rig.store.SetDataValue(0, 161, 4, bytes), -1);   // a host parameter
    EXPECT_EQ(rig.store.SetDataValue(0, 364, 4, bytes), -1);   // past the table
    EXPECT_EQ(rig.store.SetDataValue(0, 162, 4, bytes), -1);   // a curve is 512 bytes
    EXPECT_EQ(rig.store.SetDataValue(0, 162, 8, bytes), -1);
    EXPECT_EQ(rig.store.SetDataValue(0, 361, 512, bytes), -1); // the text is 256
    EXPECT_EQ(rig.store.SetDataValue(0, 200, 8, bytes), -1);
    EXPECT_EQ(rig.store.SetDataValue(0, 200, 4, nullptr), -1);
    // Covers the two accepted MapFloat calls as well: they convert and store but do not route.
    EXPECT_TRUE(rig.store.calls.empty());

    // Without a kernel nothing is stored either.
    RecordingStore detached(nullptr, &rig.descriptors, nullptr);
    const float x = 0.5f;
    EXPECT_EQ(detached.SetDataValue(0, 175, 4, &x), -1);
    EXPECT_TRUE(detached.RawInternal(175).IsData());
    EXPECT_EQ(detached.SetVstParam(0, 17, 0.5f), -1);
}

TEST(QuillonStore, ContinuousPositionsAreHeldToTheirRange)
{
    StoreRig rig;
    // Beyond 0..1 the volume curve would give NaN, the exponential ones values
    // outside the range.
    const struct {
        uint32_t id;
        float position;
        float value;
    } cases[] = {{0, 1.5f, 24.0f}, {0, -0.5f, -80.0f}, {17, 2.0f, 15000.0f}, {17, -kInf, 20.0f}, {12, 7.0f, 14000.0f}};
    // Each position lies outside 0..1 and must give the end of the range on its side, so 1.5 on
    // the volume reads 24 dB just as 1.0 does.
    for (const auto& c : cases) {
        ASSERT_TRUE(rig.store.MapFloat(c.id, c.position));
        EXPECT_FLOAT_EQ(AsFloat(HostWord(rig.store, c.id)), c.value) << c.id << " " << c.position;
    }
}

TEST(QuillonStore, EveryParameterRoundTripsThroughItsStoredForm)
{
    StoreRig rig;
    for (uint32_t id = 0; id < 364; ++id) {
        if (DataSize(id) != 4)
            continue;
        SCOPED_TRACE(id);
        const ParameterDescriptor& d = rig.descriptors.Descriptor(id);
        // An assertion that fails in here leaves only the lambda; the loop around it goes on.
        auto store = [&](float position) {
            if (id < 162)
                ASSERT_TRUE(rig.store.MapFloat(id, position));
            else
                ASSERT_EQ(SetFloat(rig.store, id, position), 1);
        };
        if (d.mIsDiscrete) {
            for (int32_t index = 0; index < d.mValueCount; ++index) {
                // The position computed for an index must lead back to that index. One that
                // rounded to just below its step would be cut to the index before.
                store(rig.store.PositionOfValue(id, static_cast<float>(index)));
                EXPECT_EQ(rig.store.KernelIndex(id), static_cast<uint32_t>(index));
                EXPECT_EQ(rig.store.KernelFloat(id), static_cast<float>(index));
            }
            continue;
        }
        for (float position : {0.0f, 0.1f, 0.25f, 0.5f, 0.7692308f, 0.9f, 1.0f}) {
            store(position);
            const float value = rig.store.KernelFloat(id);
            // Ordering the two limits first lets the check hold for a row whose range runs
            // downwards as well.
            EXPECT_GE(value, std::fmin(d.mMin, d.mMax));
            EXPECT_LE(value, std::fmax(d.mMin, d.mMax));
            // Host parameters are left out because MapFloat records no call, so the last entry
            // would be missing or belong to another parameter.
            if (id >= 162) {
                EXPECT_EQ(rig.store.RawInternal(id).GetFloat(), position);
                float handed = 0.0f;
                std::memcpy(&handed, rig.store.calls.back().bytes.data(), 4);
                EXPECT_EQ(handed, value);
            }
            // Looser than the other tolerances because it compares positions: where a curve is
            // flat, a tiny rounding error in the value becomes a larger one in the position.
            EXPECT_NEAR(rig.store.PositionOfValue(id, value), position, 2e-5f) << position;
        }
    }
}

TEST(QuillonStore, DataValuesKeepTheirBytes)
{
    StoreRig rig;
    float curve[128];
    for (int32_t note = 0; note < 128; ++note)
        curve[note] = static_cast<float>(note) / 127.0f;
    ASSERT_EQ(rig.store.SetDataValue(1, 162, 512, curve), 1);
    // Blocks of bytes are not converted, so the raw and the converted side must both equal the
    // input.
    for (const ParamValue* value : {&rig.store.ConvertedInternal(162), &rig.store.RawInternal(162)}) {
        ASSERT_EQ(value->GetDataSize(), 512u);
        EXPECT_EQ(std::memcmp(value->Bytes(), curve, 512), 0);
    }
    ASSERT_EQ(rig.store.calls.size(), 1u);
    const RecordingStore::Call& call = rig.store.calls[0];
    EXPECT_EQ(call.flag, 1);
    EXPECT_EQ(call.id, 162u);
    ASSERT_EQ(call.size, 512u);
    EXPECT_EQ(std::memcmp(call.bytes.data(), curve, 512), 0);

    // A second curve replaces it in the same buffer.
    const uint8_t* buffer = rig.store.ConvertedInternal(162).Bytes();
    // Note 5 held 5/127, so the new value tells the second curve from the first. The unchanged
    // address shows that the bytes were copied into the existing block.
    curve[5] = 0.25f;
    ASSERT_EQ(rig.store.SetDataValue(0, 162, 512, curve), 1);
    EXPECT_EQ(rig.store.ConvertedInternal(162).Bytes(), buffer);
    EXPECT_EQ(std::memcmp(rig.store.RawInternal(162).Bytes(), curve, 512), 0);

    // The initialiser fills the rest of the array with zeros, so all 256 bytes are defined when
    // the store reads them.
    char text[256] = "a tooltip";
    ASSERT_EQ(rig.store.SetDataValue(0, 361, 256, text), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(rig.store.RawInternal(361).Bytes()), "a tooltip");
}

TEST(QuillonStore, HostValuesReachTheRouting)
{
    StoreRig rig;
    ASSERT_EQ(rig.store.SetVstParam(1, 37, 0.5f), 1);
    ASSERT_EQ(rig.store.calls.size(), 1u);
    uint64_t handed = 0;
    std::memcpy(&handed, rig.store.calls[0].bytes.data(), 8);
    EXPECT_EQ(rig.store.calls[0].flag, 1);
    // Comparing all 64 bits also checks that the upper half is zero. Position 0.5 of 49 values is
    // index 24, while the raw side keeps the position itself.
    EXPECT_EQ(handed, 24u);
    EXPECT_EQ(rig.store.RawHost(37), 0.5f);
}

} // namespace
} // namespace Norvane::Quillon
