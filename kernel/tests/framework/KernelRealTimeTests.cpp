// The kernel's bookkeeping on the audio thread allocates nothing, locks
// nothing and throws nothing.

#include "RealTimeGuard.h"
#include "TestKernel.h"

#include <gtest/gtest.h>

namespace Norvane::Test {
namespace {

// Stores each parameter value in a fixed array, so handling a message needs no memory of its own.
// Other codes, and messages without both data words, return -1.
class ParameterKernel : public TestKernel {
  public:
    // Kernel parameter messages (code 83): a parameter number and a value.
    int32_t HandleMessage(uint32_t word) override
    {
        // The header word is already out of the ring, so two words must remain. The check comes
        // before the reads because ReadWord on an empty ring returns 0, which looks like data.
        if (MessageCode(word) != 83 || MessageRing().Used() < 2)
            return -1;
        const uint32_t number = MessageRing().ReadWord();
        values[number & 63] = MessageRing().ReadWord();
        return 0;
    }
    uint32_t values[64] = {};
};

TEST(KernelRealTime, PostingAndRunningParameterMessagesAllocatesNothing)
{
    ParameterKernel kernel;
    // Created after the kernel, so that building the kernel is not counted.
    RealTimeGuard guard;
    for (uint32_t batch = 0; batch < 10; ++batch) {
        for (uint32_t i = 0; i < 10000; ++i) {
            const uint32_t message[3] = {0x000C01D3, i & 63, batch * 10000 + i};
            ASSERT_TRUE(kernel.Post(message, 3));
        }
        // One batch is 30000 words, which fits the ring of 131072; all ten together would not, so
        // each batch is run before the next is posted.
        ASSERT_EQ(kernel.ProcessMessages(), 0);
    }
    EXPECT_EQ(guard.Allocations(), 0);
    EXPECT_EQ(guard.Locks(), 0);
    EXPECT_EQ(guard.Throws(), 0);
    // 9999 & 63 is 15, and the last message to write that slot is i = 9999 of batch 9: 90000 +
    // 9999.
    EXPECT_EQ(kernel.values[9999 & 63], 99999u);
}

TEST(KernelRealTime, NoteBlocksWithEveryVoiceHeldAllocateNothing)
{
    TestKernel kernel;
    kernel.SetVoiceMode(1, 32);
    kernel.MakeRunning();
    for (uint32_t key = 40; key < 72; ++key)
        kernel.Send({TestKernel::NoteOn(key, 100)});
    kernel.ProcessMessages();
    RealTimeGuard guard;
    for (int block = 0; block < 2000; ++block) {
        const uint32_t key = 40 + static_cast<uint32_t>(block % 32);
        kernel.Send({TestKernel::NoteOff(key), TestKernel::NoteOn(key, 90)});
        bool changed, report, settled;
        kernel.StepPartState(changed, report, settled);
        // Note words must reach the list before UpdateNoteVoices, and its voice messages must run
        // before StepVoices.
        kernel.ProcessMessages();
        ASSERT_EQ(kernel.UpdateNoteVoices(1, kernel.program.notes), 0);
        kernel.ProcessMessages();
        kernel.StepVoices();
    }
    EXPECT_EQ(guard.Allocations(), 0);
    EXPECT_EQ(guard.Locks(), 0);
    EXPECT_EQ(kernel.Globals().voicePool.UsedCount(), 32);
    EXPECT_EQ(kernel.Globals().errorStatus, 0u);
}

} // namespace
} // namespace Norvane::Test
