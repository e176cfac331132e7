// The audio path allocates nothing: blocks through the manager's slots, the
// slot handler and the rebufferizer, with parameter, MIDI and data packets.
#include "ManagerFixture.h"
#include "RealTimeGuard.h"

using Norvane::Test::AllocationsOf;

using namespace EngineTests;

TEST_F(PlugInsManagerTest, AudioBlocksAllocateNothing)
{
    // The counter sees allocations made in this program and in the libraries.
    ASSERT_GT(AllocationsOf([] { delete new std::string(64, 'x'); }), 0);
    TP::PublishControl(nullptr); // engines without a recorder report nothing
    Declare({{"TestProcL3B32", true}, {"TestProcL3B44", false}, {"TestProcL1", false}});
    ASSERT_TRUE(Manager().Init(&mOwner));
    ASSERT_TRUE(Manager().LoadAllPlugIns());
    ASSERT_TRUE(Manager().CreateProcessorOnSlot(1, 1, 0));
    ASSERT_TRUE(Manager().CreateProcessorOnSlot(2, 2, 0));

    const uint8_t bytes[4] = {1, 2, 3, 4};
    for (uint32_t frames : {20u, 512u, 4096u}) {
        HostBlock block(frames);
        block.mParams = {{TP::kGainId, 3, 0.2f}, {TP::kModeId, int32_t(frames) + 5, 0.4f}};
        block.mMidi = {HostBlock::NoteOn(60, 0), HostBlock::NoteOn(61, int32_t(frames) - 1)};
        block.mData = {{TP::kBlobId, 0, sizeof(bytes), bytes}};
        NP::ProcessData_V3& record = block.Record();
        const long allocations = AllocationsOf([&] {
            for (int i = 0; i < 4; ++i)
                for (uint32_t slot : {2u, 1u, 0u})
                    EXPECT_TRUE(Manager().ProcessSlot(slot, &record));
        });
        EXPECT_EQ(allocations, 0) << frames << " frames";
    }
}
