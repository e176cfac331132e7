// Two instrument slots through the plug-in: each plays the notes it is given,
// and both together layer their sound.
#include "PluginTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pvtest;

namespace {

double Rms(const juce::AudioBuffer<float>& buffer, int from, int to)
{
    double sum = 0.0;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = from; i < to; ++i)
            sum += static_cast<double>(buffer.getSample(channel, i)) * buffer.getSample(channel, i);
    return std::sqrt(sum / (buffer.getNumChannels() * std::max(1, to - from)));
}

} // namespace

TEST_F(PluginTest, EachSlotPlaysAndBothLayer)
{
    const int frames = static_cast<int>(kRate * 0.6);
    const std::vector<PvHost::Note> note = {{0, frames * 2, 60, 0.8f}};
    // One held note per render; its note off starts the next render afresh.
    auto level = [&] {
        const juce::AudioBuffer<float> out = mHost.Render(note, frames, 256);
        juce::AudioBuffer<float> tail;
        mHost.RenderBlock(tail, frames * 2 - 1, 256, note);
        mHost.Render({}, frames, 256);
        EXPECT_TRUE(AllFinite(out, frames));
        return Rms(out, frames / 2, frames);
    };

    ASSERT_TRUE(mHost.ChooseInstrument(kDovetail, 2));
    const double second = level();
    EXPECT_GT(second, 1e-3) << "slot 2 alone";

    ASSERT_TRUE(mHost.ChooseInstrument(kDovetail, 1));
    const double both = level();
    // The same instrument on both slots plays the same notes in phase: the
    // layer is louder than either slot alone.
    EXPECT_GT(both, second * 1.5);

    ASSERT_TRUE(mHost.ChooseInstrument(0, 2));
    const double first = level();
    EXPECT_GT(first, 1e-3) << "slot 1 alone";
    EXPECT_LT(first, both);
}
