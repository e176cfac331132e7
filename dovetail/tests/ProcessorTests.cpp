// The processor class itself: the sample rate it keeps, the bounded output
// lists.
#include "TestSupport.h"

#include "modules/Keyboard.h"

using namespace dovetailtest;
using Norvane::Processor::DovetailVProcessor;
using Norvane::Processor::ParamDataPacket;

TEST(DovetailProcessor, ResetKeepsTheRateOfSetup)
{
    DovetailVProcessor processor;
    // Reads the rate from a module inside the engine, so the checks show that it got that far and
    // not only into the processor's own copy.
    auto rate = [&] { return processor.GetEngine().GetKeyboard().GetSampleRate(); };
    ASSERT_TRUE(processor.Initialize(nullptr, false));
    // With no Setup yet, Initialize alone leaves the engine at 44100.
    EXPECT_EQ(rate(), 44100.0f);
    float r = 96000.0f;
    ASSERT_TRUE(processor.Setup(&r));
    EXPECT_EQ(rate(), 96000.0f);
    ASSERT_TRUE(processor.Reset());
    EXPECT_EQ(rate(), 96000.0f);
    EXPECT_EQ(processor.GetSampleRate(), 96000.0f);
    // A refused rate leaves the last accepted one for later resets.
    r = 22050.0f;
    EXPECT_FALSE(processor.Setup(&r));
    EXPECT_FALSE(processor.IsReady());
    // Reset succeeds even though the refusal left the processor not ready, and it brings back
    // 96000, not 22050 or the initial 44100.
    ASSERT_TRUE(processor.Reset());
    EXPECT_EQ(rate(), 96000.0f);
}

TEST(DovetailProcessor, OutputDataListHolds64Packets)
{
    DovetailVProcessor processor;
    ASSERT_TRUE(processor.Initialize(nullptr, false));
    float command[7] = {0.0f, 0.0f, 0.0f, 0.1f, 0.1f, 0.2f, 0.2f};
    // 70 sends against room for 64: the six left over are dropped, as the later fetches return
    // none of them.
    for (int i = 0; i < 70; ++i) {
        uint32_t size = sizeof(command);
        ASSERT_TRUE(processor.SetParameterData(534, command, &size));
    }
    // Sent while the list is still full, so its 905 packet can only come out with the second
    // fetch.
    ASSERT_TRUE(processor.SetParameter(904, 0.0f));
    ParamDataPacket* list = nullptr;
    int32_t count = 0;
    ASSERT_TRUE(processor.GetOutputParamData(&list, &count));
    EXPECT_EQ(count, 64);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(list[i].mId, 549u);
    // The tool-tip waited for room.
    ASSERT_TRUE(processor.GetOutputParamData(&list, &count));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list[0].mId, 905u);
    ASSERT_TRUE(processor.GetOutputParamData(&list, &count));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(list[0].mId, 905u); // the list itself stays the processor's

    // A non-null start value, never dereferenced, proves that the call itself writes the null.
    Norvane::Processor::ParameterPacket* params = reinterpret_cast<Norvane::Processor::ParameterPacket*>(1);
    ASSERT_TRUE(processor.GetOutputParameters(&params, &count));
    EXPECT_EQ(params, nullptr);
    EXPECT_EQ(count, 0);
}
