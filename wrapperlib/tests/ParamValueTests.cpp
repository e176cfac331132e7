/*
 * Checks ParamValue, which holds either a float or a block of bytes, the block inline up to 8
 * bytes and on the heap above that. SetData gives the value a new type and size, while SetValue
 * with data only writes into the block that is already there, so the tests depend on the order of
 * their calls. Contents are compared with generated byte patterns, and refusals show in the return
 * value and the captured log.
 */
#include "Params/ParamValue.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using Norvane::WrapperLib::ParamValue;

namespace {

std::vector<uint8_t> BytesOf(const ParamValue& value)
{
    const void* data = nullptr;
    int32_t size = -1;
    value.GetData(&data, &size);
    const auto* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

// Bytes counting up from start, wrapping after 255. A different start for each step makes bytes
// left over from the step before visible.
std::vector<uint8_t> Pattern(size_t n, uint8_t start)
{
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<uint8_t>(start + i);
    return bytes;
}

} // namespace

TEST(ParamValue, DefaultIsFloatZero)
{
    ParamValue value;
    EXPECT_TRUE(value.IsFloat());
    EXPECT_EQ(value.GetDataSize(), 4u);
    EXPECT_EQ(value.GetFloat(), 0.0f);
    EXPECT_FALSE(value.IsHeapHeld());
}

// Each step sets a block of the given size on the same value; the heap buffer is
// kept only while its capacity stays within [n, 2n].
TEST(ParamValue, SetDataStorageRule)
{
    struct Step {
        size_t mSize;
        uint64_t mCapacity; // 0 = inline
    };
    // 12 bytes keep the buffer of 20, since 20 is within 24, but 9 bytes do not, since 20 is above
    // 18. At 4 bytes the value goes back to inline storage.
    const Step steps[] = {{8, 0}, {9, 9}, {20, 20}, {12, 20}, {9, 9}, {25, 25}, {4, 0}, {260, 260}};
    ParamValue value;
    uint8_t start = 1;
    for (const Step& step : steps) {
        const auto bytes = Pattern(step.mSize, start++);
        value.SetData(bytes.data(), bytes.size());
        EXPECT_TRUE(value.IsData());
        EXPECT_EQ(value.GetDataSize(), step.mSize);
        EXPECT_EQ(value.GetHeapCapacity(), step.mCapacity) << "size " << step.mSize;
        EXPECT_EQ(BytesOf(value), bytes);
    }
    // A null source zeroes the block; the size is unchanged, so bytes kept from the last step
    // would show.
    value.SetData(nullptr, 260);
    EXPECT_EQ(BytesOf(value), std::vector<uint8_t>(260, 0));
}

TEST(ParamValue, SetDataFromOwnBytes)
{
    ParamValue value;
    const auto bytes = Pattern(40, 7);
    value.SetData(bytes.data(), bytes.size());
    // Shrinking to 12 bytes from its own buffer allocates anew (40 > 24).
    value.SetData(value.Bytes(), 12);
    EXPECT_EQ(BytesOf(value), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12));
    // The source lies in the value's own heap buffer while 6 bytes belong inline, so they must be
    // copied before that buffer is let go.
    value.SetData(value.Bytes() + 4, 6);
    EXPECT_EQ(BytesOf(value), std::vector<uint8_t>(bytes.begin() + 4, bytes.begin() + 10));
}

TEST(ParamValue, SetValueWritesIntoExistingStorage)
{
    PvTest::LogCapture log;
    ParamValue value;
    value.SetData(Pattern(16, 1).data(), 16);
    const auto six = Pattern(6, 100);
    // A shorter write keeps the block's size and zeroes the rest: 6 bytes of data, then 10 zeros.
    EXPECT_TRUE(value.SetValue(six.data(), ParamValue::kType_Data, 6));
    auto expected = six;
    expected.resize(16, 0);
    EXPECT_EQ(BytesOf(value), expected);

    const auto big = Pattern(17, 50);
    EXPECT_FALSE(value.SetValue(big.data(), ParamValue::kType_Data, 17));
    EXPECT_TRUE(log.Contains("param value : data copied is bigger than the buffer size "));
    EXPECT_EQ(BytesOf(value), expected);

    EXPECT_FALSE(value.SetValue(nullptr, ParamValue::kType_Data, 2));

    const float f[2] = {0.25f, 9.0f};
    // False does not mean untouched here: the first float is stored, and the value turns from a
    // heap block into a float. That is why the data write further down finds no buffer.
    EXPECT_FALSE(value.SetValue(f, ParamValue::kType_Float, 8));
    EXPECT_TRUE(log.Contains("datasize should be 4"));
    EXPECT_EQ(value.GetFloat(), 0.25f);
    EXPECT_FALSE(value.IsHeapHeld());

    EXPECT_FALSE(value.SetValue(six.data(), ParamValue::kType_Data, 6));
    EXPECT_TRUE(log.Contains("param value : data copied but buffer not initialized "));
}

TEST(ParamValue, EqualityCopyAndAccess)
{
    PvTest::LogCapture log;
    ParamValue f(1.5f);
    float same = 1.5f;
    ParamValue d;
    d.SetData(&same, 4);
    EXPECT_FALSE(f == d); // same bits, different types
    EXPECT_TRUE(f == 1.5f);

    ParamValue heap;
    heap.SetData(Pattern(20, 3).data(), 20);
    ParamValue copy(heap);
    EXPECT_TRUE(copy == heap);
    EXPECT_NE(copy.Bytes(), heap.Bytes());
    ParamValue other;
    other.SetData(Pattern(20, 3).data(), 20);
    other.SetData(Pattern(12, 3).data(), 12); // capacity 20, size 12
    ParamValue small;
    small.SetData(Pattern(12, 3).data(), 12);
    EXPECT_TRUE(other == small);

    // Reading a data value as float logs the mismatch and returns 0.
    EXPECT_EQ(heap.GetFloat(), 0.0f);
    EXPECT_TRUE(log.Contains("assert fail  => false"));
    EXPECT_TRUE(log.Contains("type is wrong"));

    uint8_t out[5] = {};
    heap.CopyTo(out, 5);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 5), Pattern(5, 3));

    heap = f;
    EXPECT_TRUE(heap.IsFloat());
    EXPECT_FALSE(heap.IsHeapHeld());
    EXPECT_EQ(heap.GetFloat(), 1.5f);
}
