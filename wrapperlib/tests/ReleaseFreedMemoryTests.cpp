#include "VST3/ReleaseFreedMemory.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Norvane::WrapperLib;

namespace {

// The drain ticks after which a release was made, of `ticks` ticks.
std::vector<int> ReleasingTicks(int ticks)
{
    std::vector<int> releasing;
    for (int tick = 1; tick <= ticks; ++tick) {
        const unsigned long before = GetFreedMemoryReleaseCount();
        ReleaseFreedMemoryIfAsked();
        if (GetFreedMemoryReleaseCount() != before)
            releasing.push_back(tick);
    }
    return releasing;
}

} // namespace

// A load asks once; the drain ticks release a few times after it, ever more
// apart, and then stop until the next load asks.
TEST(ReleaseFreedMemory, ReleasesFollowARequestOnAWideningScheduleAndThenStop)
{
    ReleasingTicks(64); // whatever an earlier request left
    EXPECT_TRUE(ReleasingTicks(40).empty());

    ReleaseFreedMemorySoon();
    EXPECT_EQ(ReleasingTicks(40), (std::vector<int>{1, 2, 4, 8, 16, 32}));
    EXPECT_TRUE(ReleasingTicks(40).empty());

    // A request during the schedule starts it again.
    ReleaseFreedMemorySoon();
    EXPECT_EQ(ReleasingTicks(5), (std::vector<int>{1, 2, 4}));
    ReleaseFreedMemorySoon();
    EXPECT_EQ(ReleasingTicks(40), (std::vector<int>{1, 2, 4, 8, 16, 32}));

    const unsigned long before = GetFreedMemoryReleaseCount();
    ReleaseFreedMemory();
    EXPECT_EQ(GetFreedMemoryReleaseCount(), before + 1);
}
