// The expander synth as a player meets it: the voice mode and polyphony the
// product sets are the ones the note assignment uses, after a state round
// trip too; one-note play takes the newest key and goes back to a held one;
// a note in the very first block of a new instance sounds whole.
#include "ProcessorRig.h"
#include "QuillonCatalogue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Norvane::Quillon;
using namespace Norvane::Quillon::Rig;

namespace {

int SoundingVoices(CastorQuillonProcessor& p)
{
    int n = 0;
    for (uint32_t v = 0; v < 32; ++v) {
        const uint32_t state = p.Kernel()->VoiceAt(v)->State();
        n += state >= 5 && state <= 10;
    }
    return n;
}

uint32_t PartWord(CastorQuillonProcessor& p)
{
    return p.Kernel()->QGlobals().GlobalWord(kPartWordIndex);
}

double Db(double x)
{
    return 20.0 * std::log10(std::max(x, 1e-12));
}

std::vector<float> Part(const std::vector<float>& x, size_t from, size_t to)
{
    return {x.begin() + static_cast<long>(from), x.begin() + static_cast<long>(to)};
}

} // namespace

TEST(QuillonPlaying, VoiceModeAndPolyphonyReachTheNoteAssignmentAndComeBackFromTheState)
{
    const struct {
        float mono;   // Mono/Poly: 0 one note (mode 4), 1 every note (mode 0)
        float choice; // Maximum polyphony: 0-8 for 2, 3, 4, 6, 8, 10, 12, 16, 24 voices
        uint32_t mode;
        uint32_t voices;
        int chordVoices; // of four keys held
    } cases[] = {{0.0f, 4.0f, 4, 8, 1}, {1.0f, 1.0f, 0, 3, 3}, {1.0f, 8.0f, 0, 24, 4}, {0.0f, 0.0f, 4, 2, 1}};
    float rate = 48000.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mono/poly " << c.mono << ", " << c.voices << " voices");
        CastorQuillonProcessor p;
        p.Setup(&rate);
        TuneUp(p);
        Quillon2KelmParamMapper& m = *p.Mapper();
        ASSERT_TRUE(p.SetParameter(221, m.PositionOfValue(221, c.mono)));
        ASSERT_TRUE(p.SetParameter(222, m.PositionOfValue(222, c.choice)));
        Play(p, 320);
        EXPECT_EQ(PartWord(p) >> 24 & 0xF, c.mode);
        EXPECT_EQ(PartWord(p) >> 17 & 0x7F, c.voices);

        Play(p, 320, {Midi(0x90, 48, 100), Midi(0x90, 52, 100), Midi(0x90, 55, 100), Midi(0x90, 60, 100)});
        EXPECT_EQ(SoundingVoices(p), c.chordVoices);

        // The state brings the same part word into a new instance.
        std::vector<uint8_t> chunk(CastorQuillonProcessor::kStateBytes);
        uint64_t size = chunk.size();
        ASSERT_TRUE(p.GetState(chunk.data(), &size));
        CastorQuillonProcessor restored;
        restored.Setup(&rate);
        ASSERT_TRUE(restored.SetState(chunk.data(), chunk.size()));
        Play(restored, 320);
        EXPECT_EQ(PartWord(restored), PartWord(p));
    }
}

// One note at a time: the newest key plays, releasing it goes back to the key
// still held, and the last release ends the voice.
TEST(QuillonPlaying, OneNoteModePlaysTheNewestKeyAndGoesBackToAHeldOne)
{
    CastorQuillonProcessor p;
    float rate = 48000.0f;
    p.Setup(&rate);
    TuneUp(p);
    ASSERT_TRUE(p.SetParameter(221, p.Mapper()->PositionOfValue(221, 0.0f)));
    Play(p, 320);
    auto pitch = [&](const std::vector<NorvaneMIDIPacket>& midi) {
        const Render r = Play(p, 9600, midi);
        return Frequency(Part(r.left, 2400, r.left.size()), 0, 48000.0);
    };
    EXPECT_NEAR(pitch({Midi(0x90, 57, 100)}), 220.0, 1.0);
    EXPECT_NEAR(pitch({Midi(0x90, 69, 100)}), 440.0, 1.0);
    EXPECT_EQ(SoundingVoices(p), 1);
    EXPECT_NEAR(pitch({Midi(0x80, 69, 0)}), 220.0, 1.0);
    EXPECT_EQ(SoundingVoices(p), 1);
    Play(p, 320, {Midi(0x80, 57, 0)});
    const Render tail = Play(p, 48000);
    EXPECT_EQ(SoundingVoices(p), 0);
    EXPECT_LT(Rms(tail.left, 24000), 1e-5);
}

// A note in block 0 of a new instance, after the values a host sends when
// it loads a preset (the values twice over, as the plug-in sends the content's
// defaults before the preset's; the twelve assignments to one destination
// among them), has its first 50 ms as loud as the same note half a second
// later in another new instance.
TEST(QuillonPlaying, ANoteInTheFirstBlockOfANewInstanceSoundsWhole)
{
    float rate = 48000.0f;
    auto load = [&](CastorQuillonProcessor& p) {
        p.Setup(&rate);
        Quillon2KelmParamMapper& m = *p.Mapper();
        for (const float volume : {0.0f, -9.0f}) {
            TuneUp(p);
            for (uint32_t id : {169u, 170u, 171u, 172u, 173u, 174u, 187u, 188u, 189u, 190u, 191u, 192u})
                ASSERT_TRUE(p.SetParameter(id, 0.0f)) << id;
            ASSERT_TRUE(p.SetParameter(0, m.PositionOfValue(0, volume)));
            ASSERT_TRUE(p.SetParameter(17, m.PositionOfValue(17, volume == 0.0f ? 2000.0f : 5000.0f)));
            ASSERT_TRUE(p.SetParameter(13, m.PositionOfValue(13, volume)));
        }
    };
    CastorQuillonProcessor first;
    load(first);
    const Render now = Play(first, 4800, {Midi(0x90, 60, 100)});
    EXPECT_EQ(first.Kernel()->MessageRing().Used(), 0) << "messages left for later blocks";

    CastorQuillonProcessor second;
    load(second);
    Play(second, 24000);
    const Render later = Play(second, 4800, {Midi(0x90, 60, 100)});
    const double reference = Rms(Part(later.left, 0, 2400), 0);
    ASSERT_GT(reference, 1e-3);
    EXPECT_NEAR(Db(Rms(Part(now.left, 0, 2400), 0)), Db(reference), 1.0);
    EXPECT_NEAR(Frequency(now.left, 1200, 48000.0), 261.63, 1.0);
}
