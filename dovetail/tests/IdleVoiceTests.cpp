// Idle voices: a voice that has been silent after its key for the hold time,
// in a patch where only keys can open it, stops computing and writes zeros;
// its next note sounds at the level and pitch of the engine that never
// freezes; a voice that is still audible, or that its own sources can open
// without a key, is never frozen; a parameter change wakes a frozen voice.
// A voice never played settles from its reset state and is then held, so
// that its first note is the same whenever and in whatever order the
// settings arrived.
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
    Engine(const std::vector<Setting>& patch, bool freezing, int polyphony = 4, uint32_t blockFrames = kFrames)
        : blockFrames(blockFrames)
    {
        engine.SetIdleVoiceFreezing(freezing);
        for (const Setting& s : patch)
            engine.SetParameter(s.id, s.value);
        engine.SetParameter(635, Step(polyphony - 1, 4));
        engine.Prepare(kRate, blockFrames);
    }

    // Renders `frames` (whole blocks of blockFrames) with the notes at their
    // blocks (frames counted from the start of this call); keeps
    // the left output, voice 0's mix and whether voice 0 was frozen during
    // each block.
    void Render(uint32_t frames, const std::vector<Note>& notes = {})
    {
        Block block(blockFrames);
        for (uint32_t done = 0; done < frames; done += blockFrames) {
            EngineMidiQueue events;
            for (const Note& n : notes)
                if (n.frame >= done && n.frame < done + blockFrames)
                    events.AppendMidi(n.status, n.key, n.status == 0x90 ? 100 : 0);
            for (float& x : block.input)
                x = auxLevel *
                    static_cast<float>(std::sin(2.0 * 3.141592653589793 * 330.0 * double(auxFrame++) / kRate));
            Norvane::dsp::BlockContext context = block.Context(&events, auxLevel != 0.0f);
            context.playing = true;
            frozen.insert(frozen.end(), blockFrames, engine.IsVoiceFrozen(0));
            ASSERT_TRUE(engine.Process(context));
            out.insert(out.end(), block.left.begin(), block.left.end());
            const float* mix = engine.GetVoiceBuffer(0, Dovetail::kVoiceMix);
            voiceMix.insert(voiceMix.end(), mix, mix + blockFrames);
        }
    }

    uint32_t blockFrames;
    // A sine on the host input (the auxiliary input) when not zero.
    float auxLevel = 0.0f;
    uint64_t auxFrame = 0;
    Dovetail engine;
    std::vector<float> out, voiceMix;
    std::vector<bool> frozen;
};

bool Idle(const Dovetail& engine, int32_t voice)
{
    return engine.IsVoiceFrozen(voice) || engine.IsVoiceHeld(voice);
}

double Rms(const std::vector<float>& x, size_t from, size_t count)
{
    double sum = 0.0;
    // at(): a window past the rendered frames reads no stray memory.
    for (size_t i = from; i < from + count; ++i)
        sum += double(x.at(i)) * x.at(i);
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
// hold time after its key is gone and its mix has fallen below the floor
// (-100 dBFS for the leak of its dark gates),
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
        // Its gates are dark once the envelope has passed: the floor is the
        // dark leak's.
        for (size_t i = 0; i < first; ++i)
            if (std::fabs(running.voiceMix[i]) >= Dovetail::kDarkLeakLevel)
                lastAudible = i;
        EXPECT_GE(first, std::max(lastAudible, lastKey) + hold) << c.name;
        EXPECT_GE(lastAudible, size_t(c.audibleSeconds * kRate)) << c.name;
        for (size_t i = first; i < frozen.frozen.size(); ++i) {
            ASSERT_TRUE(frozen.frozen[i]) << c.name << " woke at " << i;
            ASSERT_EQ(frozen.voiceMix[i], 0.0f) << c.name << " at " << i;
        }
        // The same bits until the freeze; after it the reverberation's tail
        // differs by what the frozen voice no longer adds below the floor.
        for (size_t i = 0; i < first; ++i)
            ASSERT_EQ(frozen.out[i], running.out[i]) << c.name << " at " << i;
        double worst = 0.0;
        for (size_t i = first; i < frozen.out.size(); ++i)
            worst = std::max(worst, double(std::fabs(frozen.out[i] - running.out[i])));
        EXPECT_LT(worst, 1e-5) << c.name;
    }
}

// After a long silence a note on a frozen voice (played and released) or on
// a held one (never played: settled from its reset state) sounds at the
// same level (within 0.5 dB) and pitch (within a cent) as on the engine that
// never freezes.
TEST(IdleVoices, ANoteAfterALongSilenceSoundsAsBefore)
{
    const struct {
        const char* name;
        std::vector<Setting> patch;
        std::vector<Note> before;
        int voices;
    } kCases[] = {
        {"first note", EnvelopePatch(), {}, 1},
        {"first note, gate open", dovetailref::KeysPatch(), {}, 1},
        {"after a released note", EnvelopePatch(), {{0, 0x90, 55}, {4810, 0x80, 55}}, 1},
        {"full patch's first note", dovetailref::FullPatch(), {}, 4},
    };
    for (const auto& c : kCases) {
        Engine frozen(c.patch, true, c.voices), running(c.patch, false, c.voices);
        const uint32_t silence = 37 * 4000;
        frozen.Render(silence, c.before);
        running.Render(silence, c.before);
        for (int32_t v = 0; v < c.voices; ++v)
            ASSERT_TRUE(c.before.empty() ? frozen.engine.IsVoiceHeld(v) : frozen.engine.IsVoiceFrozen(v))
                << c.name << " voice " << v;
        const uint32_t played = 37 * 2800;
        frozen.Render(played, {{0, 0x90, 57}});
        running.Render(played, {{0, 0x90, 57}});
        int32_t awake = 0;
        for (int32_t v = 0; v < c.voices; ++v)
            awake += Idle(frozen.engine, v) ? 0 : 1;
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

// A voice never played is held once it has settled and writes zeros; it is
// not held when what it computes reaches the keyboard (a free-running
// modulation oscillator on the arpeggio rate), and then plays the same bits
// as on the engine that never freezes.
TEST(IdleVoices, AVoiceNeverPlayedIsHeldUnlessItsSourcesReachTheKeyboard)
{
    const struct {
        const char* name;
        std::vector<Setting> patch;
        bool held;
    } kCases[] = {
        {"keys", dovetailref::KeysPatch(), true},
        {"full patch", dovetailref::FullPatch(), true},
        // Its follower at rest (no signal on the auxiliary input).
        {"follower on the timbre", dovetailref::With(dovetailref::KeysPatch(), {{614, 1.0f}, Route(655, 13)}), true},
        {"arpeggio rate from the modulation oscillator",
         dovetailref::With(dovetailref::KeysPatch(), {{0, 0.3f}, Route(660, 14)}), false},
    };
    for (const auto& c : kCases) {
        Engine frozen(c.patch, true), running(c.patch, false);
        frozen.Render(37 * 2000);
        running.Render(37 * 2000);
        for (int32_t v = 0; v < 4; ++v)
            EXPECT_EQ(frozen.engine.IsVoiceHeld(v), c.held) << c.name << " voice " << v;
        if (c.held) {
            EXPECT_TRUE(std::all_of(frozen.voiceMix.begin(), frozen.voiceMix.end(), [](float x) { return x == 0.0f; }))
                << c.name;
            continue;
        }
        frozen.Render(37 * 1300, {{0, 0x90, 57}});
        running.Render(37 * 1300, {{0, 0x90, 57}});
        EXPECT_TRUE(frozen.out == running.out) << c.name;
    }
}

// The first note of a voice never played depends only on the settings: an
// engine given its patch before its set-up and one given it in two parts,
// blocks apart, after other values and after another length of silence play
// the same samples; the engine that never freezes does not (its oscillators
// ran for another number of blocks). The modulation oscillator's frequency
// comes from the envelope, so that the hold stops it too (a free one runs on
// as on the engine that never holds).
TEST(IdleVoices, AFirstNoteDependsOnlyOnTheSettings)
{
    const struct {
        const char* name;
        std::vector<Setting> patch;
    } kCases[] = {
        {"envelope", dovetailref::With(EnvelopePatch(), {Route(652, 2)})},
        {"gate open, reverberation",
         dovetailref::With(dovetailref::KeysPatch(), {{47, 0.8f}, {50, 1.0f}, Route(652, 2)})},
    };
    const auto play = [](const std::vector<Setting>& patch, bool freezing, bool late) {
        std::vector<Setting> first(patch.begin(), patch.begin() + static_cast<std::ptrdiff_t>(patch.size() / 2));
        std::vector<Setting> second(patch.begin() + static_cast<std::ptrdiff_t>(patch.size() / 2), patch.end());
        second.push_back({635, Step(3, 4)});
        Engine e(late ? std::vector<Setting>{{603, 0.7f}, {51, 0.4f}} : patch, freezing);
        if (late) {
            e.Render(37 * 100);
            for (const Setting& s : first)
                e.engine.SetParameter(s.id, s.value);
            e.Render(37 * 250);
            for (const Setting& s : second)
                e.engine.SetParameter(s.id, s.value);
            e.Render(37 * 1500);
        } else {
            e.Render(37 * 1400);
        }
        for (int32_t v = 0; v < 4; ++v)
            EXPECT_EQ(e.engine.IsVoiceHeld(v), freezing) << "voice " << v;
        const size_t from = e.out.size();
        e.Render(37 * 1300, {{0, 0x90, 57}, {37 * 600, 0x80, 57}});
        return std::vector<float>(e.out.begin() + static_cast<std::ptrdiff_t>(from), e.out.end());
    };
    const auto largestDifference = [](const std::vector<float>& a, const std::vector<float>& b) {
        double worst = 0.0;
        for (size_t i = 0; i < a.size(); ++i)
            worst = std::max(worst, double(std::fabs(a[i] - b[i])));
        return worst;
    };
    for (const auto& c : kCases) {
        const std::vector<float> early = play(c.patch, true, false);
        ASSERT_GT(Rms(early, 0, early.size()), 1e-3) << c.name;
        // The output section always runs: its reverberation's rounding
        // follows the block count, far below -120 dBFS.
        EXPECT_LT(largestDifference(early, play(c.patch, true, true)), 1e-6) << c.name;
        EXPECT_GT(largestDifference(play(c.patch, false, false), play(c.patch, false, true)), 1e-2) << c.name;
    }
}

// A note in the first block after the engine's reset, or after a load, and
// the same note once the voices have settled: the first one starts from the
// settled state too, so both sound alike from their first frame, with or
// without idle freezing, and wherever the blocks fall (480-frame blocks end
// the settling on a block's edge, 37-frame ones do not).
TEST(IdleVoices, AFirstNoteRightAfterAResetSoundsAsOneAfterTheSettling)
{
    const struct {
        const char* name;
        std::vector<Setting> patch;
        bool freezing;
        bool load;
        uint32_t blockFrames;
    } kCases[] = {
        {"envelope", EnvelopePatch(), true, false, 480},
        {"gate open", dovetailref::KeysPatch(), true, false, 480},
        {"gate open, after a load", dovetailref::KeysPatch(), true, true, 480},
        {"full patch", dovetailref::FullPatch(), true, false, 480},
        {"gate open, without freezing", dovetailref::KeysPatch(), false, false, 480},
        {"gate open, blocks of 37", dovetailref::KeysPatch(), true, false, 37},
    };
    for (const auto& c : kCases) {
        const auto play = [&](uint32_t before) {
            Engine e(c.patch, c.freezing, 1, c.blockFrames);
            if (c.load) {
                e.engine.SetParameter(903, 1.0f);
                for (const Setting& s : c.patch)
                    e.engine.SetParameter(s.id, s.value);
                e.engine.SetParameter(903, 0.0f);
            }
            e.Render(before);
            const size_t from = e.out.size();
            e.Render(9600 / c.blockFrames * c.blockFrames, {{0, 0x90, 57}});
            return std::vector<float>(e.out.begin() + static_cast<std::ptrdiff_t>(from), e.out.end());
        };
        const std::vector<float> first = play(0);
        const std::vector<float> later = play((48000 / c.blockFrames + 1) * c.blockFrames);
        // The first 50 ms, and 5-50 ms: the keyboard's own pitch glides to
        // the key from where its reset left it within the first milliseconds.
        // Without freezing the later note's modulation oscillator has run
        // free meanwhile: only its phase differs.
        const double tolerance = c.freezing ? 0.1 : 0.5;
        const double a = Rms(first, 0, 2400), b = Rms(later, 0, 2400);
        ASSERT_GT(b, 1e-3) << c.name;
        EXPECT_NEAR(20.0 * std::log10(a / b), 0.0, tolerance) << c.name;
        EXPECT_NEAR(20.0 * std::log10(Rms(first, 240, 2160) / Rms(later, 240, 2160)), 0.0, tolerance) << c.name;
    }
}

// A voice setting the host moves every block, then a first note while it
// still moves: the note's first 20 ms sound at the level of the engine that
// never freezes (the voice must not start from a reset whose smoothed
// settings still glide from zero). The moving setting is gate 1's level or
// channel A's amount, which also scales the mixer.
TEST(IdleVoices, AFirstNoteDuringAutomationStartsAtItsLevel)
{
    const struct {
        const char* name;
        std::vector<Setting> patch;
        uint32_t id;
        float from, step;
        uint32_t blockFrames;
    } kCases[] = {
        {"gate open, channel A's amount", dovetailref::KeysPatch(), 710, 0.8f, 1e-4f, kFrames},
        {"envelope, gate 1's level", EnvelopePatch(), 28, 0.9f, -1e-4f, kFrames},
        {"full patch, channel A's amount", dovetailref::FullPatch(), 710, 0.9f, 1e-4f, kFrames},
        // Longer than the engine's pieces: the change comes once per call.
        {"gate open, calls of 1024 frames", dovetailref::KeysPatch(), 710, 0.8f, 1e-3f, 1024},
    };
    for (const auto& c : kCases) {
        Engine frozen(c.patch, true, 4, c.blockFrames), running(c.patch, false, 4, c.blockFrames);
        const uint32_t second = 48000 / c.blockFrames * c.blockFrames;
        frozen.Render(second);
        running.Render(second);
        ASSERT_TRUE(frozen.engine.IsVoiceHeld(0)) << c.name;
        float value = c.from;
        const auto automate = [&](uint32_t blocks, std::vector<Note> notes) {
            for (uint32_t b = 0; b < blocks; ++b) {
                value += c.step;
                frozen.engine.SetParameter(c.id, value);
                running.engine.SetParameter(c.id, value);
                frozen.Render(c.blockFrames, b == 0 ? notes : std::vector<Note>{});
                running.Render(c.blockFrames, b == 0 ? notes : std::vector<Note>{});
            }
        };
        automate(12000 / c.blockFrames, {});
        const size_t from = frozen.out.size();
        automate(2048 / c.blockFrames + 1, {{0, 0x90, 57}});
        const double a = Rms(frozen.out, from, 960), b = Rms(running.out, from, 960);
        ASSERT_GT(b, 1e-4) << c.name;
        EXPECT_NEAR(20.0 * std::log10(a / b), 0.0, 0.5) << c.name;
    }
}

// The auxiliary input (what a send into the part plays) carries a signal
// through the silence and the note, stops a tenth of a second before the
// note, or stays silent: the first note of a voice never played sounds, over
// its first 50 ms and its first 0.75 s, at the level of the engine that never
// freezes. The preamp reaches the voice through the balanced modulator's
// pass-through into gate 2, or its envelope follower moves the timbre.
TEST(IdleVoices, AFirstNoteWithTheAuxiliaryInputIsAsBefore)
{
    const std::vector<Setting> intoGate2 = dovetailref::With(
        dovetailref::KeysPatch(), {{22, Step(0, 3)}, {17, Step(0, 3)}, {19, Step(2, 3)}, {42, 1.0f}, {711, 1.0f}});
    const std::vector<Setting> onTimbre =
        dovetailref::With(dovetailref::KeysPatch(), {{22, Step(0, 3)}, {614, 1.0f}, Route(655, 13)});
    const uint32_t silence = 37 * 4000, stop = silence - 37 * 130;
    const struct {
        const char* name;
        std::vector<Setting> patch;
        uint32_t auxFrames; // of the silence with the signal; the note has it when it is all
    } kCases[] = {
        {"preamp into gate 2", intoGate2, silence},
        {"follower on the timbre", onTimbre, silence},
        {"follower on the timbre, the signal stopped before the note", onTimbre, stop},
        {"follower on the timbre at rest", onTimbre, 0},
    };
    for (const auto& c : kCases) {
        Engine frozen(c.patch, true), running(c.patch, false);
        for (Engine* e : {&frozen, &running}) {
            e->auxLevel = c.auxFrames > 0 ? 0.3f : 0.0f;
            e->Render(c.auxFrames);
            e->auxLevel = c.auxFrames == silence ? 0.3f : 0.0f;
            e->Render(silence - c.auxFrames);
            e->Render(37 * 1300, {{0, 0x90, 57}});
        }
        for (const size_t count : {size_t(2400), size_t(36000)}) {
            const double a = Rms(frozen.out, silence, count), b = Rms(running.out, silence, count);
            ASSERT_GT(b, 1e-3) << c.name;
            EXPECT_NEAR(20.0 * std::log10(a / b), 0.0, 0.5) << c.name << " over " << count << " frames";
        }
    }
}

// A slow sweep of the modulation oscillator on the timbre (a pad whose fold
// breathes): the first note of a voice never played stands where it would
// on the engine that never holds, in how bright it sounds (the level of its
// slope against its own) over its first half second, within 5 % (a voice
// whose oscillator stood still is 20-70 % off, whenever the note comes).
TEST(IdleVoices, AFirstNoteFindsAFreeModulationOscillatorWhereItWouldBe)
{
    const auto brightness = [](const std::vector<float>& x, size_t from, size_t count) {
        double level = 0.0, slope = 0.0;
        for (size_t i = from + 1; i < from + count; ++i) {
            level += double(x[i]) * x[i];
            slope += double(x[i] - x[i - 1]) * (x[i] - x[i - 1]);
        }
        return std::sqrt(slope / level);
    };
    const std::vector<Setting> patch =
        dovetailref::With(dovetailref::KeysPatch(), {{3, 0.12f}, {614, 0.6f}, {616, 0.1f}, Route(655, 14)});
    for (const uint32_t silence : {37u * 2000, 37u * 3000, 37u * 4000}) {
        Engine frozen(patch, true), running(patch, false);
        frozen.Render(silence);
        running.Render(silence);
        ASSERT_TRUE(frozen.engine.IsVoiceHeld(0));
        frozen.Render(37 * 700, {{0, 0x90, 72}});
        running.Render(37 * 700, {{0, 0x90, 72}});
        const double a = brightness(frozen.out, silence, 24000), b = brightness(running.out, silence, 24000);
        EXPECT_NEAR(a / b, 1.0, 0.05) << "after " << silence << " frames";
    }
}

// After a first key the voices never played run their free modulation
// oscillators from one state on the same inputs, and share one block: their
// first notes, one after the other, are the same bits as those of an engine
// in which each computes its own, at any block size; and so are they when
// the sharing ends for every voice at once, because freezing is switched off
// (each voice then runs its own oscillator from where it stands) or the
// oscillator's frequency input is patched to a voice's own source.
TEST(IdleVoices, VoicesNeverPlayedShareTheirModulationWithoutChangingTheirNotes)
{
    const std::vector<Setting> patch =
        dovetailref::With(dovetailref::KeysPatch(), {{3, 0.12f}, {614, 0.6f}, {616, 0.1f}, Route(655, 14)});
    enum class End { kNone, kFreezingOff, kFrequencyFromVoice };
    for (const End end : {End::kNone, End::kFreezingOff, End::kFrequencyFromVoice})
        for (const uint32_t block : {37u, 512u}) {
            Engine shared(patch, true, 4, block), apart(patch, true, 4, block);
            apart.engine.SetModulationSharing(false);
            const uint32_t second = block * (48000 / block);
            const std::vector<Note> notes = {{0, 0x90, 60},
                                             {block * 20, 0x80, 60},
                                             {second, 0x90, 64},
                                             {second + block * 30, 0x90, 67},
                                             {second + block * 60, 0x90, 71}};
            for (Engine* e : {&shared, &apart}) {
                e->Render(second, notes);
                if (end == End::kFreezingOff)
                    e->engine.SetIdleVoiceFreezing(false);
                else if (end == End::kFrequencyFromVoice)
                    e->engine.SetParameter(Route(652, 2).id, Route(652, 2).value);
                std::vector<Note> later;
                for (const Note& n : notes)
                    if (n.frame >= second)
                        later.push_back({n.frame - second, n.status, n.key});
                e->Render(block * 200, later);
            }
            const std::string name = "block " + std::to_string(block) + ", end " + std::to_string(int(end));
            EXPECT_GT(shared.engine.GetSharedModulationBlocks(), 0u) << name;
            EXPECT_EQ(apart.engine.GetSharedModulationBlocks(), 0u) << name;
            ASSERT_EQ(shared.out.size(), apart.out.size());
            EXPECT_TRUE(shared.out == apart.out) << name;
            EXPECT_GT(Rms(shared.out, second + block * 60, block * 100), 1e-3) << name;
        }
}

// After a note, once the played voice is frozen and the others are held,
// the free modulation oscillators of the voices never played stand still
// with the frozen one's, and the engine rests without running them. A chord
// seconds later finds the four voices' oscillators in step: the same
// samples, since the oscillator does not follow the keys. (Had the three
// never played run on alone, theirs would stand elsewhere on the sweep.)
TEST(IdleVoices, AfterTheLastNoteTheFreeModulationStandsWithTheFrozenVoice)
{
    const std::vector<Setting> patch =
        dovetailref::With(EnvelopePatch(), {{3, 0.12f}, {614, 0.6f}, {616, 0.1f}, Route(655, 14)});
    Engine e(patch, true);
    e.Render(37 * 3000, {{0, 0x90, 57}, {4810, 0x80, 57}});
    ASSERT_TRUE(e.engine.IsVoiceFrozen(0));
    for (int32_t v = 1; v < 4; ++v)
        ASSERT_TRUE(e.engine.IsVoiceHeld(v)) << "voice " << v;
    const uint64_t shared = e.engine.GetSharedModulationBlocks();
    ASSERT_GT(shared, 0u);
    e.Render(37 * 4000);
    EXPECT_EQ(e.engine.GetSharedModulationBlocks(), shared);
    EXPECT_TRUE(e.engine.IsResting());
    e.Render(37 * 40, {{0, 0x90, 60}, {0, 0x90, 64}, {0, 0x90, 67}, {0, 0x90, 71}});
    for (int32_t v = 0; v < 4; ++v)
        ASSERT_FALSE(Idle(e.engine, v)) << "voice " << v;
    const float* first = e.engine.GetVoiceBuffer(0, Dovetail::kModulationOsc1);
    for (int32_t v = 1; v < 4; ++v) {
        const float* other = e.engine.GetVoiceBuffer(v, Dovetail::kModulationOsc1);
        EXPECT_TRUE(std::equal(first, first + kFrames, other)) << "voice " << v;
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
