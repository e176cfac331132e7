// Idle voices: a voice that has been silent after its key for the hold time,
// in a patch where only keys can open it, stops computing and writes zeros;
// its next note sounds at the level and pitch of the engine that never
// freezes; a voice that is still audible, or that its own sources can open
// without a key, is never frozen; a parameter change wakes a frozen voice.
#include "ReferencePatches.h"
#include "TestSupport.h"
#include "ToneMeasure.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace dovetailtest;
using dovetailref::Route;
using dovetailref::Setting;

namespace {

constexpr float kRate = 48000.0f;
constexpr uint32_t kFrames = 37;

// Key follow into the complex oscillator, gate 1 opened by the voice's
// envelope, which the key pulse triggers; mix-mute channel A, full volume.
// (A lower decay setting is a longer decay.)
std::vector<Setting> EnvelopePatch(float decay = 0.9f)
{
    return {{607, 1.0f}, {603, 0.2f},       {710, 1.0f},       {51, 1.0f}, {28, 1.0f}, Route(656, 2),
            {661, 0.9f}, {663, 0.5f},       {665, decay},      {667, Step(2, 3)}, {668, Step(1, 3)}};
}

// Gate 1 closed except for what a source patched into it opens.
std::vector<Setting> GateFrom(int source)
{
    return {{607, 1.0f}, {603, 0.2f}, {710, 1.0f}, {51, 1.0f}, {28, 1.0f}, Route(656, source)};
}

struct Note {
    uint32_t frame;
    uint8_t status, key;
};

// An engine playing a patch on four voices, with or without idle freezing.
struct Engine {
    Engine(const std::vector<Setting>& patch, bool freezing, int polyphony = 4)
    {
        engine.SetIdleVoiceFreezing(freezing);
        for (const Setting& s : patch)
            engine.SetParameter(s.id, s.value);
        engine.SetParameter(635, Step(polyphony - 1, 4));
        engine.Prepare(kRate, kFrames);
    }

    // Renders `frames` (whole blocks) with the notes at their blocks (frames
    // counted from the start of this call); keeps
    // the left output, voice 0's mix and whether voice 0 was frozen during
    // each block.
    void Render(uint32_t frames, const std::vector<Note>& notes = {})
    {
        Block block(kFrames);
        for (uint32_t done = 0; done < frames; done += kFrames) {
            EngineMidiQueue events;
            for (const Note& n : notes)
                if (n.frame >= done && n.frame < done + kFrames)
                    events.AppendMidi(n.status, n.key, n.status == 0x90 ? 100 : 0);
            Norvane::dsp::BlockContext context = block.Context(&events, false);
            context.playing = true;
            frozen.insert(frozen.end(), kFrames, engine.IsVoiceFrozen(0));
            ASSERT_TRUE(engine.Process(context));
            out.insert(out.end(), block.left.begin(), block.left.end());
            const float* mix = engine.GetVoiceBuffer(0, Dovetail::kVoiceMix);
            voiceMix.insert(voiceMix.end(), mix, mix + kFrames);
        }
    }

    Dovetail engine;
    std::vector<float> out, voiceMix;
    std::vector<bool> frozen;
};

double Rms(const std::vector<float>& x, size_t from, size_t count)
{
    double sum = 0.0;
    for (size_t i = from; i < from + count; ++i)
        sum += double(x[i]) * x[i];
    return std::sqrt(sum / double(count));
}

// The strongest component within `cents` of `around`.
double PitchNear(const std::vector<float>& x, size_t from, size_t count, double around, double cents)
{
    const auto magnitude = [&](double f) { return Norvane::Test::HannMagnitude(x.data() + from, count, kRate, f); };
    return Norvane::Test::StrongestFrequency(magnitude, around, cents, std::pow(2.0, 4.0 / 1200.0), 24);
}

// The first frame of voice 0's freeze, or the render's length.
size_t FirstFrozen(const Engine& e)
{
    return static_cast<size_t>(std::find(e.frozen.begin(), e.frozen.end(), true) - e.frozen.begin());
}

} // namespace

// Played, released and left alone: the voice is frozen no sooner than the
// hold time after its key is gone and its mix has fallen below -120 dBFS,
// writes exactly zero from then on, and until then the output is the same
// bits as the engine's that never freezes. A long decay keeps it running
// while it is audible.
TEST(IdleVoices, FrozenOnlyAfterTheHoldOfSilenceAndThenWriteZero)
{
    const struct {
        const char* name;
        std::vector<Setting> patch;
        std::vector<Note> notes;
        float audibleSeconds; // at least, in the engine that never freezes
    } kCases[] = {
        {"short decay", EnvelopePatch(0.9f), {{0, 0x90, 48}, {9620, 0x80, 48}}, 0.3f},
        {"long decay", EnvelopePatch(0.3f), {{0, 0x90, 48}, {9620, 0x80, 48}}, 1.0f},
        {"long decay and reverberation", dovetailref::With(EnvelopePatch(0.3f), {{47, 0.8f}, {50, 1.0f}}),
         {{0, 0x90, 48}, {9620, 0x80, 48}}, 1.0f},
    };
    const size_t hold = static_cast<size_t>(Dovetail::kFreezeSeconds * kRate);
    for (const auto& c : kCases) {
        Engine frozen(c.patch, true), running(c.patch, false);
        const uint32_t frames = 37 * 6500; // five seconds
        frozen.Render(frames, c.notes);
        running.Render(frames, c.notes);

        const size_t first = FirstFrozen(frozen);
        ASSERT_LT(first, frozen.frozen.size()) << c.name << ": never frozen";
        size_t lastAudible = 0, lastKey = c.notes.empty() ? 0 : c.notes.back().frame;
        for (size_t i = 0; i < first; ++i)
            if (std::fabs(running.voiceMix[i]) >= Dovetail::kSilenceLevel)
                lastAudible = i;
        EXPECT_GE(first, std::max(lastAudible, lastKey) + hold) << c.name;
        EXPECT_GE(lastAudible, size_t(c.audibleSeconds * kRate)) << c.name;
        for (size_t i = first; i < frozen.frozen.size(); ++i) {
            ASSERT_TRUE(frozen.frozen[i]) << c.name << " woke at " << i;
            ASSERT_EQ(frozen.voiceMix[i], 0.0f) << c.name << " at " << i;
        }
        // The same bits until the freeze; after it the reverberation's tail
        // differs by what the frozen voice no longer adds below -120 dBFS.
        for (size_t i = 0; i < first; ++i)
            ASSERT_EQ(frozen.out[i], running.out[i]) << c.name << " at " << i;
        double worst = 0.0;
        for (size_t i = first; i < frozen.out.size(); ++i)
            worst = std::max(worst, double(std::fabs(frozen.out[i] - running.out[i])));
        EXPECT_LT(worst, 1e-5) << c.name;
    }
}

// After a long silence a note on a frozen voice (played and released)
// sounds at the same level (within 0.5 dB) and pitch
// (within a cent) as on the engine that never freezes.
TEST(IdleVoices, ANoteAfterALongSilenceSoundsAsBefore)
{
    const struct {
        const char* name;
        std::vector<Setting> patch;
        std::vector<Note> before;
        int voices;
    } kCases[] = {
        {"after a released note", EnvelopePatch(), {{0, 0x90, 55}, {4810, 0x80, 55}}, 1},
    };
    for (const auto& c : kCases) {
        Engine frozen(c.patch, true, c.voices), running(c.patch, false, c.voices);
        const uint32_t silence = 37 * 4000;
        frozen.Render(silence, c.before);
        running.Render(silence, c.before);
        for (int32_t v = 0; v < c.voices; ++v)
            ASSERT_TRUE(frozen.engine.IsVoiceFrozen(v)) << c.name << " voice " << v;
        const uint32_t played = 37 * 2700;
        frozen.Render(played, {{0, 0x90, 57}});
        running.Render(played, {{0, 0x90, 57}});
        int32_t awake = 0;
        for (int32_t v = 0; v < c.voices; ++v)
            awake += frozen.engine.IsVoiceFrozen(v) ? 0 : 1;
        EXPECT_EQ(awake, 1) << c.name;
        // A tenth of a second in, over two seconds: the full patch's pulser
        // and sequencer run on their own, and the level averages over their
        // cycles.
        const size_t from = silence + 4800, count = 96000;
        const double a = Rms(frozen.out, from, count), b = Rms(running.out, from, count);
        ASSERT_GT(b, 1e-3) << c.name;
        EXPECT_NEAR(20.0 * std::log10(a / b), 0.0, 0.5) << c.name;
        const double f = PitchNear(running.out, from, 36000, 440.0, 2400.0);
        const double g = PitchNear(frozen.out, from, 36000, f, 50.0);
        EXPECT_NEAR(1200.0 * std::log2(g / f), 0.0, 1.0) << c.name << " at " << f << " Hz";
    }
}

// Patches that open the voice without a key: a free-running modulation
// oscillator, the wheel or a clocked pulser on gate 1, or a self-cycling
// envelope. Their voices are never frozen and play the same bits as before.
TEST(IdleVoices, AVoiceItsOwnSourcesCanOpenIsNeverFrozen)
{
    const struct {
        const char* name;
        std::vector<Setting> patch;
    } kCases[] = {
        {"modulation oscillator", dovetailref::With(GateFrom(14), {{0, 0.05f}})},
        {"wheel", GateFrom(10)},
        {"clocked pulser", dovetailref::With(GateFrom(3), {{674, Step(0, 3)}, {675, Step(0, 3)}})},
        {"self-cycling envelope", dovetailref::With(EnvelopePatch(), {{668, Step(0, 3)}})},
        {"envelope from a self-triggering pulser",
         dovetailref::With(EnvelopePatch(), {{667, Step(1, 3)}, {674, Step(1, 3)}, {675, Step(1, 3)}})},
    };
    for (const auto& c : kCases) {
        Engine frozen(c.patch, true), running(c.patch, false);
        // One note first opens the mixer, then two seconds without a key.
        const std::vector<Note> notes = {{0, 0x90, 48}, {2405, 0x80, 48}};
        frozen.Render(37 * 2700, notes);
        running.Render(37 * 2700, notes);
        EXPECT_EQ(FirstFrozen(frozen), frozen.frozen.size()) << c.name;
        EXPECT_TRUE(frozen.out == running.out) << c.name;
    }
}

// A voice never played stays awake, so that what it holds at its first note
// does not depend on when the settings of a load arrived (a preset loaded
// by different routes plays the same samples): it plays the same bits as on
// the engine that never freezes.
TEST(IdleVoices, AVoiceNeverPlayedIsNeverFrozen)
{
    for (const auto& patch : {dovetailref::KeysPatch(), dovetailref::FullPatch()}) {
        Engine frozen(patch, true), running(patch, false);
        frozen.Render(37 * 4000);
        running.Render(37 * 4000);
        EXPECT_EQ(FirstFrozen(frozen), frozen.frozen.size());
        frozen.Render(37 * 1300, {{0, 0x90, 57}});
        running.Render(37 * 1300, {{0, 0x90, 57}});
        EXPECT_TRUE(frozen.out == running.out);
    }
}

// A frozen voice wakes when one of its parameters changes: opening gate 1's
// level offset makes it sound as on the engine that never freezes.
TEST(IdleVoices, AParameterChangeWakesAFrozenVoice)
{
    Engine frozen(EnvelopePatch(), true), running(EnvelopePatch(), false);
    const std::vector<Note> notes = {{0, 0x90, 57}, {4810, 0x80, 57}};
    frozen.Render(37 * 3000, notes);
    running.Render(37 * 3000, notes);
    ASSERT_TRUE(frozen.engine.IsVoiceFrozen(0));
    EXPECT_TRUE(frozen.engine.SetParameter(30, 1.0f));
    EXPECT_TRUE(running.engine.SetParameter(30, 1.0f));
    frozen.Render(37 * 1300);
    running.Render(37 * 1300);
    EXPECT_FALSE(frozen.engine.IsVoiceFrozen(0));
    const size_t from = 37 * 3000 + 4800, count = 36000;
    const double a = Rms(frozen.out, from, count), b = Rms(running.out, from, count);
    ASSERT_GT(b, 1e-3);
    EXPECT_NEAR(20.0 * std::log10(a / b), 0.0, 0.5);
}
