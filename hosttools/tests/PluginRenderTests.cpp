// A phrase rendered through the plug-in into a WAV file, and the sampling
// workstation played from MIDI on slot 1.
#include "PluginTestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

using namespace pvtest;

TEST_F(PluginTest, PhraseRendersIntoAWavFileThatReadsBack)
{
    ASSERT_TRUE(mHost.ChooseInstrument(kDovetail));
    const auto phrase = PvHost::MakePhrase(kRate);
    const int end = phrase.back().mStartFrame + phrase.back().mLengthFrames;
    const int frames = end + static_cast<int>(kRate * 0.5);
    const juce::AudioBuffer<float> rendered = mHost.Render(phrase, frames, 512);

    const juce::File folder = juce::File(::testing::TempDir()).getChildFile("plugin_render_tests");
    ASSERT_TRUE(folder.createDirectory());
    const juce::File wav = folder.getChildFile("phrase.wav");
    ASSERT_TRUE(PvHost::PluginHost::WriteWav(wav, rendered, kRate));

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader(format.createReaderFor(wav.createInputStream().release(), true));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->sampleRate, kRate);
    EXPECT_EQ(reader->numChannels, 2u);
    EXPECT_EQ(reader->bitsPerSample, 24u);
    ASSERT_EQ(reader->lengthInSamples, frames);
    juce::AudioBuffer<float> back(2, frames);
    ASSERT_TRUE(reader->read(&back, 0, frames, 0, true, true));
    ASSERT_TRUE(AllFinite(back, frames));

    // Every note of the phrase sounds, and the file holds what was rendered
    // (to 24-bit precision; the plug-in's output stays within full scale).
    for (const PvHost::Note& note : phrase)
        EXPECT_GT(back.getMagnitude(0, note.mStartFrame + note.mLengthFrames / 2, note.mLengthFrames / 2), 1e-3f)
            << note.mPitch;
    ASSERT_LT(PvHost::PluginHost::Peak(rendered), 1.0f);
    float worst = 0.0f;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < frames; ++i)
            worst = std::max(worst, std::fabs(back.getSample(channel, i) - rendered.getSample(channel, i)));
    EXPECT_LT(worst, 1e-6f);
    wav.deleteFile();
}
