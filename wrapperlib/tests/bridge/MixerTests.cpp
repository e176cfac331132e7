// The slot mixer driving three test processor libraries with VST3 process
// data: routing, order, the process record's header, block limits, the load
// report, and the 20 ms drain to the controller.
#include "BridgeTestSupport.h"

#include <EngineTestSupport.h>

#include <juce_events/juce_events.h>

#include <cmath>

using namespace BridgeTests;
using Kind = TP::EventKind;

namespace {

class MixerTest : public ::testing::Test {
protected:
    MixerTest() : mRig(Options()) {}

    BridgeRig::Options Options()
    {
        BridgeRig::Options options;
        options.mControl = &mRecorder.Control();
        return options;
    }

    std::vector<TP::Event> EventsOf(const char* library, Kind kind) const
    {
        std::vector<TP::Event> found;
        for (const TP::Event& e : mRecorder.Events(kind))
            if (std::string(e.mLibrary) == library)
                found.push_back(e);
        return found;
    }

    LogCapture mLog;
    EngineTests::EngineRecorder mRecorder;
    BridgeRig mRig;
};

// Engine output at global sample h of the test engines: a ramp h + 1 on
// channel 0 (negated on channel 1), plus the inputs of the same parity,
// delayed by the engine block for the rebufferized engines.
float Ramp(int64_t h, int64_t delay)
{
    return h >= delay ? static_cast<float>(h - delay + 1) : 0.0f;
}

} // namespace

TEST_F(MixerTest, InstrumentSlotsFeedSlotZeroWhichWritesTheHostOutputs)
{
    ASSERT_TRUE(mRig.Ok());
    ASSERT_EQ(mRig.Manager().GetSlotCount(), 3u);
    mRecorder.Clear();

    constexpr int32_t kFrames = 100;
    constexpr int kBlocks = 4;
    std::vector<float> left, right;
    for (int b = 0; b < kBlocks; ++b) {
        ASSERT_TRUE(mRig.RunBlock(kFrames));
        left.insert(left.end(), mRig.Host().mOut[0].begin(), mRig.Host().mOut[0].begin() + kFrames);
        right.insert(right.end(), mRig.Host().mOut[1].begin(), mRig.Host().mOut[1].begin() + kFrames);
    }
    // Slot 2 (level 1) plays at once, slot 1 one 44-sample block late; slot 0
    // adds its own ramp and plays it all one 32-sample block late.
    for (int64_t h = 0; h < kFrames * kBlocks; ++h) {
        const int64_t in = h - 32;
        const float mixed = in < 0 ? 0.0f : Ramp(in, 0) + Ramp(in, 44) + Ramp(in, 0);
        ASSERT_EQ(left[h], mixed) << "sample " << h;
        ASSERT_EQ(right[h], -mixed) << "sample " << h;
    }

    // Last slot first in every block.
    std::vector<std::string> order;
    for (const TP::Event& e : mRecorder.Events())
        if (e.mKind == Kind::Process || e.mKind == Kind::ProcessBlock)
            if (order.empty() || order.back() != e.mLibrary)
                order.push_back(e.mLibrary);
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(order[0], "TestProcL1");
    EXPECT_EQ(order[1], "TestProcL3B44");
    EXPECT_EQ(order[2], "TestProcL3B32");
}
