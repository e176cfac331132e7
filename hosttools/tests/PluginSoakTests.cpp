// Random automation of the product's host parameters and random notes through
// the whole plug-in, with an instrument on each slot: the output stays finite.
#include "PluginTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace pvtest;

TEST_F(PluginTest, RandomAutomationAndNotesKeepTheOutputFinite)
{
    ASSERT_TRUE(mHost.ChooseInstrument(kDovetail, 1));
    ASSERT_TRUE(mHost.ChooseInstrument(kHalvex, 2));
    auto& parameters = mHost.Instance()->getParameters();
    ASSERT_GT(parameters.size(), 100);
    // Parameters that choose an engine or drive loading are not automation.
    std::vector<juce::AudioProcessorParameter*> automatable;
    // The match is on part of the name in any case, so one word excludes that parameter on both
    // slots.
    for (auto* parameter : parameters) {
        const juce::String name = parameter->getName(256);
        if (name.containsIgnoreCase("SlotChoice") || name.containsIgnoreCase("Loading") ||
            name.containsIgnoreCase("Program"))
            continue;
        automatable.push_back(parameter);
    }

    // The fixed seed repeats the same draws on each run, so a failing block can be reproduced.
    std::mt19937 random(11);
    // Both bounds are inclusive, hence the - 1; an empty list would wrap it to a huge index.
    std::uniform_int_distribution<size_t> pick(0, automatable.size() - 1);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<int> pitch(24, 108);
    const int block = 512;
    const int blocks = static_cast<int>(kRate * 20.0 / block); // 20 s of audio
    std::vector<PvHost::Note> notes;
    juce::AudioBuffer<float> out;
    float loudest = 0.0f;
    for (int b = 0; b < blocks; ++b) {
        for (int k = 0; k < 8; ++k) {
            const float r = unit(random);
            // A tenth of the draws land exactly on 0 and a tenth on 1, end values a uniform draw
            // would hardly hit.
            const float value = r < 0.1f ? 0.0f : r < 0.2f ? 1.0f : unit(random);
            automatable[pick(random)]->setValue(value);
        }
        const int64_t position = static_cast<int64_t>(b) * block;
        // A note starts every 4096 frames, 17 frames into a block, and lasts 3072, so it ends
        // before the next begins.
        if (b % 8 == 0)
            notes.push_back({static_cast<int>(position) + 17, block * 6, pitch(random), unit(random)});
        mHost.RenderBlock(out, position, block, notes);
        for (int channel = 0; channel < out.getNumChannels(); ++channel)
            for (int i = 0; i < block; ++i)
                ASSERT_TRUE(std::isfinite(out.getSample(channel, i))) << "block " << b << " channel " << channel;
        loudest = std::max(loudest, PvHost::PluginHost::Peak(out));
        // At 17 notes the oldest 8 go; the latest of them began 36864 frames before the newest, so
        // none still sounds.
        if (notes.size() > 16)
            notes.erase(notes.begin(), notes.begin() + 8);
    }
    // Silence is finite too, so without this a mute run would pass.
    EXPECT_GT(loudest, 1e-3f) << "the automation left some sound to check";
}
