// A preset load starts the engine clean: whatever played before (a reverb
// tail, delay lines, voices' phases, the clock, the noise source), the loaded
// preset plays the same samples as on a fresh engine.
#include "ReferencePatches.h"
#include "TestSupport.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace dovetailtest;
using dovetailref::NoteEvent;
using dovetailref::Setting;

namespace {

constexpr float kRate = dovetailref::kRate;
constexpr uint32_t kFrames = dovetailref::kBlockFrames;

// What the plug-in sends on every load route: the engine's "PresetLoading"
// rises, the preset's values follow, then it falls.
void Load(Dovetail& engine, const std::vector<Setting>& preset)
{
    engine.SetParameter(kPresetLoadingId, 1.0f);
    for (const Setting& s : preset)
        engine.SetParameter(s.id, s.value);
    engine.SetParameter(kPresetLoadingId, 0.0f);
}

// Blocks of the left output; the notes sit at the start of their block.
std::vector<float> Play(Dovetail& engine, uint32_t frames, const std::vector<NoteEvent>& notes = {})
{
    std::vector<float> left(kFrames), right(kFrames), result;
    float* outputs[2] = {left.data(), right.data()};
    for (uint32_t done = 0; done < frames; done += kFrames) {
        EngineMidiQueue events;
        for (const NoteEvent& n : notes)
            if (n.frame >= done && n.frame < done + kFrames)
                events.AppendMidi(n.status, n.note, n.velocity);
        Norvane::dsp::BlockContext block;
        block.outputs = outputs;
        block.numOutputs = 2;
        block.eventsIn = &events;
        block.frames = kFrames;
        block.tempo = 120.0f;
        // The transport stands: the clock runs from its own phase.
        block.playing = false;
        engine.Process(block);
        result.insert(result.end(), left.begin(), left.end());
    }
    return result;
}

double Peak(const std::vector<float>& x)
{
    double peak = 0.0;
    for (float v : x)
        peak = std::max(peak, std::fabs(static_cast<double>(v)));
    return peak;
}

double WorstDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    double worst = 0.0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        worst = std::max(worst, std::fabs(static_cast<double>(a[i]) - b[i]));
    return worst;
}

// The preset before: every module, a modulation envelope, the pulser on a
// clock that runs on its own (the transport stands), noise into the
// auxiliary preamp, reverberation and two insert effects (a delay among
// them).
std::vector<Setting> PresetA()
{
    return dovetailref::With(dovetailref::FullPatch(), {dovetailref::Polyphony(4),
                                                        {22, Step(1, 3)},
                                                        {675, Step(0, 3)},
                                                        {650, Step(8, 11)},
                                                        {47, 0.8f},
                                                        {804, Step(4, 11)},
                                                        {893, 0.6f}});
}

// The preset loaded: the same parameters at other values (a full preset sets
// every one), the same patch cables, so the engine's order stays.
std::vector<Setting> PresetB()
{
    std::vector<Setting> b = PresetA();
    for (Setting& s : b) {
        if (s.id == 47)
            s.value = 0.5f; // reverberation
        else if (s.id == 3)
            s.value = 0.55f; // modulation oscillator
        else if (s.id == 51)
            s.value = 0.7f; // master volume
        else if (s.id == 22)
            s.value = Step(0, 3); // the silent auxiliary input instead of the noise
    }
    // Modulation amounts, which a plain reset sets to neutral.
    b.push_back({1, 0.3f});
    b.push_back({48, 0.8f});
    return b;
}

} // namespace

TEST(PresetLoad, APresetPlaysTheSameSamplesAfterAnotherPresetAsOnAFreshEngine)
{
    const std::vector<NoteEvent> phrase = dovetailref::Chord({48, 55, 62}, 0, 24000);
    const uint32_t phraseFrames = 40 * kFrames * 37;

    Dovetail fresh;
    for (const Setting& s : PresetB())
        fresh.SetParameter(s.id, s.value);
    fresh.Prepare(kRate, kFrames);
    Load(fresh, PresetB());
    Play(fresh, 100 * kFrames);
    const std::vector<float> reference = Play(fresh, phraseFrames, phrase);

    // Preset A played for a second and a half; B is loaded while its notes,
    // reverberation and delays still sound.
    Dovetail played;
    for (const Setting& s : PresetA())
        played.SetParameter(s.id, s.value);
    played.Prepare(kRate, kFrames);
    const std::vector<float> before = Play(played, 1950 * kFrames, dovetailref::Chord({45, 52, 57, 64}, 0, 60000));
    ASSERT_GT(Peak(std::vector<float>(before.end() - 1000, before.end())), 1e-4) << "A still sounds at the load";
    {
        // The load comes on the audio thread, between two blocks.
        const std::vector<Setting> b = PresetB();
        RealTimeGuard guard;
        Load(played, b);
        EXPECT_EQ(guard.Allocations(), 0);
        EXPECT_EQ(guard.Locks(), 0);
    }
    Play(played, 100 * kFrames);
    const std::vector<float> after = Play(played, phraseFrames, phrase);

    // The load's own values stay.
    for (uint32_t id : {1u, 48u})
        for (Dovetail* engine : {&fresh, &played})
            EXPECT_FLOAT_EQ(engine->GetParameterSlot(id)->GetPosition(), id == 1 ? 0.3f : 0.8f) << id;
    ASSERT_GT(Peak(reference), 1e-3) << "the phrase is heard";
    EXPECT_EQ(WorstDifference(reference, after), 0.0) << "largest sample difference from the fresh engine's";
}

// The load's routes reach the first note after different times. A slow sweep
// of the modulation oscillator on the timbre, on voices no key has played:
// the first note after a load is the same samples whether it comes one,
// two or three seconds after it (with the oscillator running free from the
// load, the sweep stood elsewhere each time).
TEST(PresetLoad, TheFirstNoteAfterALoadIsTheSameSamplesHoweverLongAfterItComes)
{
    const std::vector<Setting> preset = dovetailref::With(
        dovetailref::KeysPatch(), {{3, 0.12f}, {614, 0.6f}, {616, 0.1f}, dovetailref::Route(655, 14)});
    std::vector<float> first;
    for (const uint32_t silence : {37u * 1200, 37u * 2400, 37u * 3600}) {
        Dovetail engine;
        engine.Prepare(kRate, kFrames);
        Play(engine, 37 * 300, {{0, 0x90, 48, 100}});
        Load(engine, preset);
        Play(engine, silence);
        const std::vector<float> note = Play(engine, 37 * 700, {{0, 0x90, 72, 100}});
        ASSERT_GT(Peak(note), 1e-2);
        if (first.empty())
            first = note;
        else
            EXPECT_LE(WorstDifference(note, first), 1e-6 * Peak(first)) << "after " << silence << " frames";
    }
}
