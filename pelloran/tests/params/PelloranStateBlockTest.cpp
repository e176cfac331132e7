/*
 * Checks the state block that holds the stored parameter values: which slot belongs to which
 * parameter, which parameters are cables and where they lead, and how a host value becomes a
 * stored one and back. The layout, cable and conversion tests call the mapping functions directly,
 * while the reading tests first fill a block with WriteDefaultPatch and go through GetParameter.
 * Cables, stepped selectors and plain values each have their own stored form, so the cases are
 * grouped that way.
 */
#include "params/PelloranStateBlock.h"
#include "params/DefaultPatch.h"

#include "RealTimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace Norvane::Pelloran;

TEST(PelloranStateBlock, LayoutFollowsTheModules)
{
    struct Case {
        int32_t slot;
        int32_t parameter;
    };
    // Slots do not follow parameter numbers: parameter 40 sits in slot 75, between 452 in slot 74
    // and 409 in slot 77.
    const Case cases[] = {
        {1, 0},     {7, 425},   {13, 354},  {14, 8},    {26, 355},  {27, 16},   {28, 429},  {74, 452},  {75, 40},
        {77, 409},  {78, 453},  {91, 577},  {92, 47},   {125, 587}, {126, 468}, {127, 470}, {154, 496}, {156, 61},
        {162, 400}, {163, 65},  {170, 588}, {177, 595}, {178, 499}, {369, 659}, {370, 381}, {378, 162}, {393, 524},
        {406, 525}, {420, 279}, {421, 424}, {436, 286}, {437, 346}, {438, 347}, {471, 526}, {549, 695}, {559, 705},
        {562, 467}, {564, 706}, {571, 223}, {572, 222}, {573, 224}, {575, 225}, {582, 714}, {592, 716}, {583, 230},
        {596, 236}, {610, 720}, {611, 249}, {614, 721}, {615, 360}, {619, 724}, {682, 752}, {686, 756}, {704, 243},
        {712, 357}, {713, 294}, {715, 757}, {724, 760}, {725, 761}, {737, 771}, {738, 770}, {745, 390}, {753, 778},
        {756, 389}, {763, 796}, {764, 315}, {765, 412}, {776, 423}, {777, 316}, {779, 317}, {780, 318}, {803, 341},
        {804, 779}, {805, 792}, {806, 780}, {807, 784}, {808, 788}, {817, 791}, {818, 342}, {819, 343},
    };
    // Both directions are checked, so the two lookups must be inverses of each other for these
    // pairs.
    for (const Case c : cases) {
        EXPECT_EQ(ParameterOfSlot(c.slot), c.parameter) << "slot " << c.slot;
        EXPECT_EQ(SlotOf(static_cast<uint32_t>(c.parameter)), c.slot) << "parameter " << c.parameter;
    }

    // Collects the slots that no parameter owns. Comparing whole sets catches a slot that is
    // wrongly filled as well as one that is wrongly empty.
    std::set<int32_t> empty;
    for (int32_t s = 0; s < kStateSlotCount; ++s)
        if (ParameterOfSlot(s) < 0)
            empty.insert(s);
    std::set<int32_t> expected = {0, 563, 574, 584, 778};
    for (int32_t s = 687; s <= 703; ++s)
        expected.insert(s);
    for (int32_t s = 820; s <= 849; ++s)
        expected.insert(s);
    EXPECT_EQ(empty, expected);
    // A parameter can also lack a slot, and -1 reports that.
    EXPECT_EQ(SlotOf(798), -1);
    EXPECT_EQ(SlotOf(873), -1);
}

TEST(PelloranStateBlock, CableDestinations)
{
    // A run of parameters whose destinations rise by step. The row for 574 to 576 starts at 80
    // with step 1 and so expects 80, 81 and 82.
    struct Case {
        uint32_t first;
        uint32_t last;
        int32_t destination; // of first; -1 for not a cable
        int32_t step;
    };
    const Case cases[] = {
        {573, 573, 83, 0},  {574, 576, 80, 1},  {577, 577, 84, 0},  {578, 578, 88, 0},  {579, 581, 85, 1},
        {582, 582, 89, 0},  {583, 583, 93, 0},  {584, 586, 90, 1},  {587, 587, 94, 0},  {588, 659, 0, 1},
        {660, 663, 132, 1}, {664, 695, 100, 1}, {696, 696, 152, 0}, {697, 697, 155, 0}, {698, 705, 136, 1},
        {706, 708, -1, 0},  {709, 710, 144, 1}, {711, 711, 149, 0}, {712, 712, 148, 0}, {713, 714, 150, 1},
        {715, 716, 153, 1}, {717, 717, -1, 0},  {718, 720, 160, 1}, {721, 723, -1, 0},  {724, 724, 163, 0},
        {749, 751, -1, 0},  {752, 752, 170, 0}, {753, 756, 156, 1}, {757, 760, -1, 0},  {761, 769, 171, 1},
        {770, 770, 181, 0}, {771, 771, 180, 0}, {772, 772, 182, 0}, {773, 773, 184, 0}, {774, 774, 183, 0},
        {775, 796, 185, 1}, {572, 572, -1, 0},  {797, 797, -1, 0},  {0, 0, -1, 0},      {873, 873, -1, 0},
    };
    for (const Case c : cases)
        for (uint32_t i = c.first; i <= c.last; ++i)
            EXPECT_EQ(CableDestinationOf(i), c.destination < 0 ? -1 : c.destination + c.step * int32_t(i - c.first))
                << "parameter " << i;
    // These eight cables lie four parameters apart but lead to adjacent destinations: 724 to 163,
    // 728 to 164, and so on to 752 and 170.
    for (int s = 0; s < 8; ++s)
        EXPECT_EQ(CableDestinationOf(724 + 4 * s), 163 + s);

    std::set<int32_t> destinations;
    for (uint32_t i = 0; i < 874; ++i)
        if (IsCable(i))
            destinations.insert(CableDestinationOf(i));
    // A set drops duplicates, so two cables sharing a destination would lower the count. The
    // destinations have gaps, as 192 of them reach up to 206.
    EXPECT_EQ(destinations.size(), 192u);
    EXPECT_EQ(*destinations.rbegin(), 206);
}

TEST(PelloranStateBlock, StoredFormsRoundTrip)
{
    struct Case {
        uint32_t index;
        float host;
        float stored;
        float readBack;
    };
    // In float arithmetic this comes out one step above the literal 0.35f. The stored value is
    // compared exactly, so the constant is built the same way instead of written as 0.35f.
    const float justAbove035 = 3.0f * 0.1f + 0.05f;
    // A switch turns on only above 0.5, and NaN counts as off. The ten-step form takes the first k
    // * 0.1 + 0.05 not below the input, so 0.3 gives 0.35 and 1.0 gives 1.05. Sixteen positions
    // read back as position / 16, so 1.0 becomes 15 and returns as 0.9375. A cable stores -1 when
    // unconnected and reads back as (stored + 1) * 0.006289308, so 79 returns 80 of those steps.
    const Case cases[] = {
        // switch
        {359, 0.5f, 0.0f, 0.0f},
        {359, 0.51f, 1.0f, 1.0f},
        {368, 1.0f, 1.0f, 1.0f},
        {378, 0.0f, 0.0f, 0.0f},
        {359, NAN, 0.0f, 0.0f},
        // ten-step successor, read back as stored
        {360, 1.0f, 1.05f, 1.05f},
        {361, 0.3f, justAbove035, justAbove035},
        {361, 0.35f, justAbove035, justAbove035},
        {367, 0.05f, 0.05f, 0.05f},
        {362, 0.0f, 0.05f, 0.05f},
        // seven positions
        {412, 1.0f, 6.0f, 1.0000000f},
        {413, -1.0f, 0.0f, 0.0f},
        {414, 0.2f, 1.0f, 0.16666667f},
        {415, 0.5f, 3.0f, 0.5f},
        // sixteen positions
        {416, 1.0f, 15.0f, 0.9375f},
        {420, 0.4f, 6.0f, 0.375f},
        {423, -1.0f, 0.0f, 0.0f},
        // cables
        {588, 0.0f, -1.0f, 0.0f},
        {588, 1.0f, 158.0f, 1.0f},
        {796, 0.5f, 79.0f, 80.0f * 0.006289308f},
        {724, 0.0f, -1.0f, 0.0f},
        // plain
        {0, 0.3f, 0.3f, 0.3f},
        {721, 0.7f, 0.7f, 0.7f},
        {797, 1.0f, 1.0f, 1.0f},
    };
    for (const Case c : cases) {
        const float stored = ToStoredValue(c.index, c.host);
        EXPECT_EQ(stored, c.stored) << "parameter " << c.index << " host " << c.host;
        // Reads back the value just computed, not the table's, so the pair is tested as a real
        // round trip.
        EXPECT_FLOAT_EQ(FromStoredValue(c.index, stored), c.readBack) << "parameter " << c.index;
    }
    EXPECT_EQ(FromStoredValue(412, 6.0f), 6.0f * 0.16666667f);
    EXPECT_FLOAT_EQ(FromStoredValue(588, 158.0f), 1.0f);
}

TEST(PelloranStateBlock, GetParameterOnTheDefaultBlock)
{
    PelloranStateBlock block;
    WriteDefaultPatch(block);
    for (uint32_t i = 0; i < kStoredParameterCount; ++i) {
        // No parameter is expected to read as -5, so a call that left v untouched would show.
        float v = -5.0f;
        ASSERT_TRUE(GetParameter(block, false, i, &v));
        if (IsCable(i)) {
            EXPECT_EQ(v, 0.0f) << i; // unconnected reads as 0
        } else if (i >= 412 && i <= 415) {
            // By default these four selectors hold positions 0 to 3 in order, and a position reads
            // back in sixths.
            EXPECT_EQ(v, static_cast<float>(i - 412) * 0.16666667f) << i;
        } else if (i < 416 || i > 423) {
            // Indexes 416 to 423 are left out here because their default order is irregular; the
            // loop below checks them.
            EXPECT_EQ(v, DefaultStoredValue(i)) << i;
        }
    }
    // Default positions of parameters 416 to 423. The fifth entry is 6, so 420 reads 6 * 0.0625 =
    // 0.375.
    const float tranche1[8] = {0, 1, 2, 3, 6, 4, 5, 7};
    for (uint32_t k = 0; k < 8; ++k) {
        float v = -5.0f;
        GetParameter(block, false, 416 + k, &v);
        EXPECT_EQ(v, tranche1[k] * 0.0625f);
    }
    float v = -5.0f;
    GetParameter(block, false, 413, &v);
    EXPECT_EQ(v, 0.16666667f);
    GetParameter(block, false, 420, &v);
    EXPECT_EQ(v, 0.375f);

    // Indexes without a slot.
    struct Case {
        uint32_t index;
        bool loading;
        float in;
        float out;
    };
    // The value is both input and output. 827 and 828 overwrite it, and 828 answers 1 only while
    // loading. The other indexes leave the caller's number as it was, yet the call still returns
    // true.
    for (const Case c : {Case{827, false, 0.7f, 0.0f}, Case{828, true, 0.3f, 1.0f}, Case{828, false, 0.3f, 0.0f},
                         Case{798, false, 0.7f, 0.7f}, Case{826, false, 0.2f, 0.2f}, Case{850, false, 0.4f, 0.4f},
                         Case{873, false, 0.9f, 0.9f}, Case{5000, false, 0.1f, 0.1f}}) {
        float value = c.in;
        EXPECT_TRUE(GetParameter(block, c.loading, c.index, &value));
        EXPECT_EQ(value, c.out) << c.index;
    }
}

TEST(PelloranStateBlock, ReadingAllocatesNothing)
{
    PelloranStateBlock block;
    WriteDefaultPatch(block);
    // Summing the results keeps the calls from being optimised away and lets one check at the end
    // rule out NaN and infinity.
    float sum = 0.0f;
    const long allocations = Norvane::Test::AllocationsOf([&] {
        for (uint32_t i = 0; i < 874; ++i) {
            float v = 0.0f;
            GetParameter(block, false, i, &v);
            sum += v + FromStoredValue(i, v) + ToStoredValue(i, v);
        }
    });
    EXPECT_EQ(allocations, 0);
    EXPECT_TRUE(std::isfinite(sum));
}
