#pragma once
// The pitch and health of a note the hosted plug-in rendered.
#include "PluginTestSupport.h"
#include "ToneMeasure.h"

#include <gtest/gtest.h>

namespace pvtest {

// The strongest frequency of a channel between two frames, searched from
// `near` (within 100 Hz of it).
inline double PitchOf(const juce::AudioBuffer<float>& buffer, int channel, int from, int to, double near = 440.0)
{
    const float* data = buffer.getReadPointer(channel, from);
    const size_t n = static_cast<size_t>(to - from);
    return Norvane::Test::StrongestFrequency([&](double f) { return Norvane::Test::HannMagnitude(data, n, kRate, f); },
                                             near, 100.0, 1.002, 40);
}

// A held note's first `frames`: finite, heard, under full scale, and at `hz`
// (within 1 Hz) on both channels once its first quarter is past.
inline void ExpectPlaysAt(const juce::AudioBuffer<float>& out, int frames, double hz)
{
    EXPECT_TRUE(AllFinite(out, frames));
    EXPECT_GT(Rms(out, frames / 4, frames), 1e-3);
    EXPECT_LT(PvHost::PluginHost::Peak(out), 1.0f);
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_NEAR(PitchOf(out, channel, frames / 4, frames, hz), hz, 1.0) << "channel " << channel;
}

} // namespace pvtest
