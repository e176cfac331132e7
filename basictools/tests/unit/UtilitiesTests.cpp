/*
 * Checks the conversions between a normalized float and an index or integer range, and the
 * fixed-size text buffer FixedString256. The conversion tests walk tables of inputs and expected
 * results, and a failing row prints its inputs. The buffer test reuses one object for successive
 * Assign calls, so their order matters: a short text must clear what a longer one left.
 */
#include "FixedString256.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstddef>
#include <limits>
#include <type_traits>

using namespace Norvane;

namespace {
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
} // namespace

TEST(Utilities, NormalizedToIndex)
{
    // The index is x * n rounded down and held to 0..n-1: 0.999 * 4 = 3.996 gives 3, and 1.0 * 4 =
    // 4, one past the end, also gives 3. NaN and a count of zero or less give 0.
    const struct {
        float x;
        int n;
        int index;
    } cases[] = {
        {1.0f, 4, 3},  {0.999f, 4, 3}, {0.25f, 4, 1}, {0.2499f, 4, 0}, {0.0f, 4, 0},
        {-0.5f, 4, 0}, {0.5f, 0, 0},   {0.5f, -3, 0}, {0.7f, 1, 0},    {2.0f, 4, 3},
        {kNaN, 4, 0},  {kInf, 4, 3},   {-kInf, 4, 0}, {-1e10f, 4, 0},  {1e10f, 4, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizedToIndex(c.x, c.n), c.index) << c.x << " of " << c.n;
}

TEST(Utilities, IndexToNormalized)
{
    // Index i maps to i / (n - 1), so 2 of 5 gives 0.5; with a count of 1 that divisor is zero and
    // the result is 0.
    const struct {
        int i;
        int n;
        float x;
    } cases[] = {
        {2, 5, 0.5f}, {0, 1, 0.0f}, {0, 5, 0.0f}, {4, 5, 1.0f}, {1, 3, 0.5f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(IndexToNormalized(c.i, c.n), c.x) << c.i << " of " << c.n;
    // The round trip lands on the same index.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(NormalizedToIndex(IndexToNormalized(i, 7), 7), i);
}

TEST(Utilities, NormalizedToRangeRoundsHalvesAwayFromZero)
{
    // An x outside 0..1 is not held to low..high: 1e30 saturates at INT_MAX, not at 10. In the
    // last row high - low does not fit in an int.
    const struct {
        float x;
        int low;
        int high;
        int value;
    } cases[] = {
        {0.5f, 0, 3, 2},   // 1.5 goes up
        {0.5f, -3, 0, -2}, // -1.5 goes away from zero
        {0.0f, -3, 0, -3},       {1.0f, -3, 0, 0},         {0.4f, 0, 10, 4},
        {0.44f, 0, 10, 4},       {0.46f, 0, 10, 5},        {0.25f, 10, 20, 13}, // 12.5 goes up
        {kNaN, 5, 9, 5},                                                        // no value: the low end
        {1e30f, 0, 10, INT_MAX}, {-1e30f, 0, 10, INT_MIN}, {1.0f, INT_MIN, INT_MAX, INT_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizedToRange(c.x, c.low, c.high), c.value) << c.x << " in " << c.low << ".." << c.high;
}

TEST(Utilities, FixedString256KeepsAtMost255Characters)
{
    static_assert(std::is_trivially_copyable_v<FixedString256>);
    static_assert(sizeof(FixedString256) == 264 && offsetof(FixedString256, mLength) == 256);

    FixedString256 text;
    const std::string source(300, 'x');
    text.Assign(source);
    EXPECT_EQ(text.mLength, 255u);
    EXPECT_EQ(text.ToString(), source.substr(0, 255));
    EXPECT_EQ(text.mText[255], '\0');

    // A shorter text leaves only zeros behind it.
    text.Assign("abc");
    EXPECT_EQ(text.mLength, 3u);
    EXPECT_EQ(text.ToString(), "abc");
    // Starts right after "abc", where the 'x' characters of the first Assign would show if only a
    // terminator were written.
    for (size_t i = 3; i < sizeof(text.mText); ++i)
        ASSERT_EQ(text.mText[i], '\0') << i;

    // The explicit length keeps the zero and "cd" inside the source string; without it the
    // constructor would already stop at "ab".
    text.Assign(std::string("ab\0cd", 5));
    EXPECT_EQ(text.ToString(), "ab");

    text.Assign("");
    EXPECT_EQ(text.mLength, 0u);
    EXPECT_EQ(text.ToString(), "");
    EXPECT_EQ(text.mText[0], '\0');

    // Bytewise copies carry the text.
    text.Assign("copied");
    FixedString256 copy;
    std::memcpy(&copy, &text, sizeof(text));
    EXPECT_EQ(copy.ToString(), "copied");
}
