// The algorithmic reverb module: its parameters reach the signal path.
#include "Dsp2Support.h"
#include "reverb/AlgoReverb.h"

#include <gtest/gtest.h>

using Norvane::dsp::AlgoReverb;
using Norvane::dsp::BlockContext;
using namespace dsp2test;

namespace {

// Processes the buffers in place as one block of l's length, so r must be at least as long when
// two channels are used. With one channel r is still in the pointer arrays but lies outside the
// channel count.
bool Render(AlgoReverb& m, std::vector<float>& l, std::vector<float>& r, uint32_t channels = 2)
{
    const float* in[2] = {l.data(), r.data()};
    float* out[2] = {l.data(), r.data()};
    BlockContext b;
    b.inputs = in;
    b.outputs = out;
    b.numInputs = b.numOutputs = channels;
    b.frames = static_cast<uint32_t>(l.size());
    return m.Process(b);
}

} // namespace

TEST(AlgoReverb, ParametersAndTheirValues)
{
    AlgoReverb m;
    EXPECT_EQ(m.GetParameterFullName(AlgoReverb::kDryWet), "AlgoReverb_Dry/Wet");
    EXPECT_FLOAT_EQ(m.GetParameterSlot(AlgoReverb::kRoomSize).value, 0.3f);
    EXPECT_EQ(m.GetParameterSlot(AlgoReverb::kPreDelay).value, 0.0f);
    // The setting 1.0 gives the top of the range, which is 0.99 and not 1.
    m.SetParameter(AlgoReverb::kRoomSize, 1.0f);
    EXPECT_FLOAT_EQ(m.GetParameterSlot(AlgoReverb::kRoomSize).value, 0.99f);
    // The value is in seconds over a range of 0.5 s: a setting of 0.5 gives 0.25 s, which the core
    // reports below as 12000 samples at 48 kHz.
    m.SetParameter(AlgoReverb::kPreDelay, 0.5f);
    EXPECT_FLOAT_EQ(m.GetParameterSlot(AlgoReverb::kPreDelay).value, 0.25f);

    // After preparation every parameter reaches the core: Width 0 gives a
    // mono wet signal, Dry/Wet 0 passes the input.
    m.Prepare(48000.0f, 256);
    std::vector<float> l = SeededNoise(1000, 1), r = SeededNoise(1000, 2);
    // Render overwrites l, so the input is kept for the comparison.
    const std::vector<float> l0 = l;
    ASSERT_TRUE(Render(m, l, r));
    EXPECT_EQ(l, l0);
    EXPECT_DOUBLE_EQ(m.GetCore().GetWidthMix(), 0.5);
    EXPECT_EQ(m.GetCore().GetPreDelaySamples(), 12000);
}

TEST(AlgoReverb, FirstWetSampleFollowsPreDelayAndRate)
{
    AlgoReverb m;
    m.Prepare(48000.0f, 256);
    m.SetParameter(AlgoReverb::kDryWet, 1.0f);
    m.SetParameter(AlgoReverb::kGain, 1.0f);
    m.SetParameter(AlgoReverb::kWidth, 1.0f);
    m.SetParameter(AlgoReverb::kTone, 0.5f);
    m.SetParameter(AlgoReverb::kPreDelay, 1.0f); // 0.5 s
    std::vector<float> l(30000, 0.0f), r(30000, 0.0f);
    l[0] = r[0] = 1.0f;
    // One block of 30000 frames is far more than the 256 given to Prepare and must still be
    // processed whole.
    ASSERT_TRUE(Render(m, l, r));
    size_t first = 0;
    while (first < l.size() && l[first] == 0.0f)
        ++first;
    EXPECT_EQ(first, 24000u + 1214u);

    // A mono block is processed on its own channel.
    AlgoReverb mono1;
    mono1.Prepare(48000.0f, 256);
    for (uint32_t p : {AlgoReverb::kDryWet, AlgoReverb::kGain, AlgoReverb::kWidth})
        mono1.SetParameter(p, 1.0f);
    // The 7.0 marks the second buffer, so a write to it shows in the last comparison.
    std::vector<float> mono(3000, 0.0f), unused(3000, 7.0f);
    mono[0] = 1.0f;
    EXPECT_TRUE(Render(mono1, mono, unused, 1));
    first = 0;
    while (first < mono.size() && mono[first] == 0.0f)
        ++first;
    // The pre-delay was left at 0, so the start is the comb alone: 1116 x 48/44.1, cut to 1214.
    EXPECT_EQ(first, 1214u);
    EXPECT_EQ(unused, std::vector<float>(3000, 7.0f));
}
