/*
 * Checks the byte block that holds a preset, from its layout to what goes in and comes out. The
 * first tests pin where each float lies and what a new block contains; the later ones write
 * through chunks, normalised values, stored values and curves, then read back. A normalised value
 * may be converted on its way in and back on its way out, while a chunk is taken byte for byte.
 * StateOf fetches the whole block through GetState, so comparing two of its results covers header,
 * floats, curves and name at once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "ZephonParamBlock.h"

using namespace Norvane::Zephon;

namespace {

// Copies the bytes instead of casting the pointer, which keeps the read valid whatever the
// alignment of the buffer.
float FloatAt(const unsigned char* bytes, size_t offset)
{
    float v;
    std::memcpy(&v, bytes + offset, sizeof(v));
    return v;
}

std::vector<unsigned char> StateOf(const ZephonParamBlock& block)
{
    // GetState accepts only the exact size, so the buffer and the count passed in are both
    // kStateSize.
    std::vector<unsigned char> state(kStateSize);
    uint64_t size = kStateSize;
    EXPECT_TRUE(block.GetState(state.data(), &size));
    return state;
}

} // namespace

TEST(ZephonParamBlock, EveryStoredParameterHasItsOwnFloat)
{
    // Indexed by byte offset; -1 marks an offset that no parameter has claimed.
    std::vector<int> owner(kCurveOffset, -1);
    for (uint32_t id = 0; id < kParameterCount; ++id) {
        const int32_t offset = BlockOffsetOf(id);
        // Identifiers 256 to 259, 261 to 279 and 283 upwards have no place in the block, which
        // leaves 260 stored parameters.
        const bool stored = !(id >= 256 && id <= 259) && !(id >= 261 && id <= 279) && !(id >= 283);
        ASSERT_EQ(offset >= 0, stored) << id;
        if (offset < 0)
            continue;
        // Assertions rather than expectations: the offset becomes an index into owner below, so a
        // bad one has to end the test first.
        ASSERT_GE(offset, 36) << id;
        ASSERT_LE(offset + 4, static_cast<int32_t>(kCurveOffset)) << id;
        ASSERT_EQ(offset % 4, 0) << id;
        EXPECT_EQ(owner[offset], -1) << id << " shares its float with " << owner[offset];
        owner[offset] = static_cast<int>(id);
    }
    // Between the version tag and the curves only the three reserved floats
    // belong to no parameter.
    for (size_t offset = 36; offset < kCurveOffset; offset += 4)
        EXPECT_EQ(owner[offset] == -1, offset >= 1044 && offset < 1056) << offset;
    EXPECT_EQ(BlockOffsetOf(0), 36);
    // The floats do not follow identifier order: CUTOFFF_NOISE is 54 and would lie at 36 + 4 * 54
    // = 252 if they did.
    EXPECT_EQ(BlockOffsetOf(kCutoffNoise), 456);
    EXPECT_EQ(BlockOffsetOf(kNbrVoices), 996);
    EXPECT_EQ(BlockOffsetOf(260), 1084);
    EXPECT_EQ(BlockOffsetOf(298), -1);
}

TEST(ZephonParamBlock, DefaultsAreTheEnginesDefaultBlock)
{
    ZephonParamBlock block;
    const unsigned char* b = block.Data();
    EXPECT_EQ(FloatAt(b, 0), 1.0f);
    // The lengths 14 and 7 take in the terminating zero of each text.
    EXPECT_EQ(std::memcmp(b + 4, "Zephonv2 V2.0", 14), 0);
    EXPECT_EQ(std::memcmp(b + kPresetNameOffset, "defaut", 7), 0);
    for (size_t i = 0; i < 4 * kCurveBytes; ++i)
        ASSERT_EQ(b[kCurveOffset + i], 0) << i;
    int written = 0;
    for (uint32_t id = 0; id < kParameterCount; ++id) {
        float stored;
        // False both for identifiers outside the block and for stored parameters without a
        // default, hence 260 - 3 = 257 in the count below.
        if (!BlockDefaultOf(id, stored))
            continue;
        ++written;
        EXPECT_EQ(block.Stored(id), stored) << ParameterName(id);
    }
    EXPECT_EQ(written, 257); // every float but the three saw inverters
    // Defaults a preset author meets: the envelopes on the sample-and-hold
    // clock, the range an octave low, and a voice index that is not a whole number.
    EXPECT_EQ(block.Stored(kChoixTriggEnveloppes), 0.0f);
    EXPECT_EQ(block.Stored(kRangeOsc1), 0.5f);
    EXPECT_EQ(block.Stored(kNbrVoices), 0.09375f);
}

TEST(ZephonParamBlock, StateSizeQueryAndCopy)
{
    ZephonParamBlock block;
    uint64_t size = 0;
    EXPECT_TRUE(block.GetState(nullptr, &size));
    EXPECT_EQ(size, kStateSize);
    std::vector<unsigned char> buffer(kStateSize, 0xAB);
    // The size has to match exactly: one byte too few and one too many are both refused, and the
    // refusal writes the required size back.
    size = kStateSize - 1;
    EXPECT_FALSE(block.GetState(buffer.data(), &size));
    EXPECT_EQ(size, kStateSize);
    EXPECT_EQ(buffer[0], 0xAB); // nothing copied
    size = kStateSize + 1;
    EXPECT_FALSE(block.GetState(buffer.data(), &size));
    EXPECT_EQ(size, kStateSize);
    EXPECT_FALSE(block.GetState(buffer.data(), nullptr));
    // A null buffer answered the query above with a size of 0; with kStateSize passed in it is
    // refused.
    size = kStateSize;
    EXPECT_FALSE(block.GetState(nullptr, &size));
}

TEST(ZephonParamBlock, ChunksLoadOverTheDefaults)
{
    // A full chunk: every byte its own, the last four included.
    std::vector<unsigned char> chunk(kStateSize);
    // Neighbouring bytes differ, for example 255 at 36 and 6 at 37, so data landing one byte off
    // would show.
    for (size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<unsigned char>(i * 7 + 3);
    ZephonParamBlock block;
    block.LoadChunk(chunk.data(), chunk.size());
    EXPECT_EQ(StateOf(block), chunk);

    // A longer chunk is cut.
    std::vector<unsigned char> longer = chunk;
    longer.resize(kStateSize + 100, 0xEE);
    ZephonParamBlock cut;
    cut.LoadChunk(longer.data(), longer.size());
    EXPECT_EQ(StateOf(cut), chunk);

    // A 100-byte chunk: the header and the first floats from the chunk, the
    // rest the defaults, the tail of the name cleared.
    const ZephonParamBlock defaults;
    ZephonParamBlock shortBlock;
    shortBlock.LoadChunk(chunk.data(), chunk.size()); // dirty every byte first
    shortBlock.LoadChunk(chunk.data(), 100);
    const std::vector<unsigned char> state = StateOf(shortBlock);
    const std::vector<unsigned char> expected = StateOf(defaults);
    // 100 bytes are the 36 before the first parameter and 16 floats.
    EXPECT_EQ(std::memcmp(state.data(), chunk.data(), 100), 0);
    EXPECT_EQ(std::memcmp(state.data() + 100, expected.data() + 100, 1024 - 100), 0);
    // Bytes 1024 to 1055, among them the reserved floats from 1044 on, are left out of the
    // comparison with the defaults.
    EXPECT_EQ(std::memcmp(state.data() + 1056, expected.data() + 1056, kStateSize - 1056 - 64 - 56),
              0); // up to the reserved area before the name
    EXPECT_EQ(std::memcmp(state.data() + kPresetNameOffset, "defaut", 7), 0);
    for (size_t i = kStateSize - 4; i < kStateSize; ++i)
        EXPECT_EQ(state[i], 0) << i;

    // A null chunk leaves the defaults.
    ZephonParamBlock none;
    none.LoadChunk(chunk.data(), chunk.size());
    // The size given with a null pointer must not be used for reading. The load before it had put
    // 255 at byte 36, the start of the first parameter's float.
    none.LoadChunk(nullptr, 5000);
    EXPECT_EQ(StateOf(none)[36], expected[36]);
}

TEST(ZephonParamBlock, ReadingBackAndStoringAgainKeepsEveryValue)
{
    // The stored forms of the two converted families.
    ZephonParamBlock block;
    // A voice index is stored as 9 times the normalised value, a cable as 64 times the value less
    // 2, so 12/64 becomes 10.
    block.StoreNormalised(kNbrVoices, 1.0f);
    EXPECT_EQ(block.Stored(kNbrVoices), 9.0f);
    EXPECT_EQ(block.Normalised(kNbrVoices), 1.0f);
    block.StoreNormalised(kInFm1Osc1, 0.0f);
    EXPECT_EQ(block.Stored(kInFm1Osc1), -2.0f);
    EXPECT_EQ(block.Normalised(kInFm1Osc1), 0.0f);
    block.StoreNormalised(kInFm1Osc1, 12.0f / 64.0f);
    EXPECT_EQ(block.Stored(kInFm1Osc1), 10.0f);
    block.StoreNormalised(kModeAm1Vca, 0.25f); // not a cable: kept as set
    EXPECT_EQ(block.Stored(kModeAm1Vca), 0.25f);
    // An identifier without a float in the block reads as 0.
    EXPECT_EQ(block.Normalised(297), 0.0f);

    // Every stored value, read back and stored again, stays: cable codes
    // -2..62 and voice indexes 0..9 included.
    for (uint32_t id = 0; id < kParameterCount; ++id) {
        if (BlockOffsetOf(id) < 0)
            continue;
        static const std::vector<float> kPlain = {0.0f, 0.3f, 0.5f, 1.0f};
        static const std::vector<float> kCables = {-2.0f, -1.0f, 0.0f, 10.0f, 31.0f, 62.0f};
        static const std::vector<float> kVoices = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        const std::vector<float>& values = IsCableInput(id) ? kCables : id == kNbrVoices ? kVoices : kPlain;
        for (float stored : values) {
            // SetStored takes the value in its stored form, so cables get their codes here and
            // only the next line goes through the conversion and its inverse.
            block.SetStored(id, stored);
            block.StoreNormalised(id, block.Normalised(id));
            EXPECT_EQ(block.Stored(id), stored) << ParameterName(id);
        }
    }
}

TEST(ZephonParamBlock, OutOfRangeValuesAreHeldAndNaNIsRefused)
{
    struct Row {
        uint32_t id;
        float value;
        float stored;
    };
    // Values beyond the range stop at its ends: 1.5 on a cable stores 62, not 64 * 1.5 - 2 = 94.
    // Voice indexes go to the nearest whole number, as 0.85 * 9 = 7.65 gives 8.
    const Row rows[] = {
        {kInFm1Osc1, 1.5f, 62.0f},  {kInFm1Osc1, -0.3f, -2.0f}, {kInFm1Osc1, 1e30f, 62.0f},
        {kNbrVoices, 7.0f, 9.0f},    {kNbrVoices, -1.0f, 0.0f},  {kNbrVoices, 0.85f, 8.0f},
        {kNbrVoices, 0.95f, 9.0f},   {kWidthOsc1, 2.0f, 1.0f},   {kWidthOsc1, -INFINITY, 0.0f},
        {kVolumeGeneral, 0.25f, 0.25f},
    };
    for (const auto& r : rows) {
        ZephonParamBlock block;
        EXPECT_TRUE(block.StoreNormalised(r.id, r.value));
        EXPECT_EQ(block.Stored(r.id), r.stored) << ParameterName(r.id) << " at " << r.value;
    }
    ZephonParamBlock block;
    const std::vector<unsigned char> before = StateOf(block);
    // Every ordered comparison with NaN is false, so limiting to a range cannot be relied on to
    // catch it; the call returns false and no byte of the block changes.
    EXPECT_FALSE(block.StoreNormalised(kInFm1Osc1, NAN));
    EXPECT_FALSE(block.StoreNormalised(kWidthOsc1, NAN));
    EXPECT_EQ(StateOf(block), before);
}

TEST(ZephonParamBlock, CurvesLiveInTheirOwnArea)
{
    ZephonParamBlock block;
    float points[kCurvePoints];
    for (size_t i = 0; i < kCurvePoints; ++i)
        points[i] = static_cast<float>(i) / 254.0f;
    block.SetCurve(2, points);
    EXPECT_EQ(std::memcmp(block.Curve(2), points, kCurveBytes), 0);
    // The last point of the curve before and the first point of the curve after would be the first
    // to show an overrun.
    EXPECT_EQ(block.Curve(1)[254], 0.0f);
    EXPECT_EQ(block.Curve(3)[0], 0.0f);
    EXPECT_EQ(FloatAt(block.Data(), kCurveOffset + 2 * kCurveBytes + 254 * 4), 1.0f);
    // Curves are numbered 0 to 3. A fifth would start where the curve area ends, on the side of
    // the preset name, so the name is checked afterwards.
    block.SetCurve(4, points); // out of range: ignored
    EXPECT_EQ(std::memcmp(block.Data() + kPresetNameOffset, "defaut", 7), 0);
}
