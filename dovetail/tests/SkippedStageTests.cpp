// Stages that do not run while nothing hears them (the filter stage of the
// complex oscillator's third waveform, the balanced modulator in its
// pass-through mode, gate 2 while the mixer closes its channel) resume when they are selected and settle to what they
// give when they ran all along: the filter stage within a millisecond, the
// modulator's lamps and servo to 55 dB below the signal within 10 ms.
#include "ReferencePatches.h"
#include "TestSupport.h"

#include "modules/ComplexOscPartTwo.h"
#include "modules/ModulatorPartTwo.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

using namespace dovetailtest;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kRate = 48000.0f;
constexpr uint32_t kBlock = 37;

// Output 0 of a module over generated inputs, in blocks of 37 frames; the
// parameter takes `value` at frame `at` (before the first block when at is 0).
std::vector<float> RunModule(Norvane::dsp::UnitModule& module, const std::function<float(uint32_t, uint32_t)>& input,
                             uint32_t parameter, float value, uint32_t at, uint32_t frames)
{
    const uint32_t inputs = module.GetNumInputs(), outputs = module.GetNumOutputs();
    std::vector<std::vector<float>> in(inputs, std::vector<float>(kBlock)), out(outputs, std::vector<float>(kBlock));
    std::vector<const float*> inPointers(inputs);
    std::vector<float*> outPointers(outputs);
    std::vector<float> result;
    if (at == 0)
        module.SetParameter(parameter, value);
    for (uint32_t done = 0; done < frames; done += kBlock) {
        if (at != 0 && done >= at && done < at + kBlock)
            module.SetParameter(parameter, value);
        for (uint32_t c = 0; c < inputs; ++c) {
            for (uint32_t i = 0; i < kBlock; ++i)
                in[c][i] = input(c, done + i);
            inPointers[c] = in[c].data();
        }
        for (uint32_t c = 0; c < outputs; ++c)
            outPointers[c] = out[c].data();
        Norvane::dsp::BlockContext block;
        block.inputs = inPointers.data();
        block.numInputs = inputs;
        block.outputs = outPointers.data();
        block.numOutputs = outputs;
        block.frames = kBlock;
        block.tempo = 120.0f;
        EXPECT_TRUE(module.Process(block));
        result.insert(result.end(), out[0].begin(), out[0].end());
    }
    return result;
}

// Relative RMS of the difference over frames from..to, in dB.
double DifferenceDb(const std::vector<float>& reference, const std::vector<float>& other, size_t from, size_t to)
{
    double energy = 0.0, difference = 0.0;
    for (size_t i = from; i < to; ++i) {
        const double d = static_cast<double>(other[i]) - reference[i];
        energy += static_cast<double>(reference[i]) * reference[i];
        difference += d * d;
    }
    return 10.0 * std::log10(difference / energy + 1e-30);
}

} // namespace

TEST(SkippedStages, SettleOnceSelected)
{
    struct Case {
        const char* what;
        std::function<std::unique_ptr<Norvane::dsp::UnitModule>()> make;
        uint32_t parameter;
        float value;
        std::function<float(uint32_t, uint32_t)> input;
        uint32_t settleFrames;
        double settledDb;
    };
    const auto sine = [](double hz, uint32_t i) { return static_cast<float>(std::sin(2.0 * kPi * hz * i / kRate)); };
    const Case cases[] = {
        {"filtered waveform",
         [] {
             auto m = std::make_unique<ComplexOscPartTwo>();
             m->Prepare(kRate, kBlock);
             // Modulation amounts at their middle, as the engine sets them.
             for (uint32_t p : {ComplexOscPartTwo::kWaveformTypeModulation, ComplexOscPartTwo::kWaveformMixModulation,
                                ComplexOscPartTwo::kTimbreAmountModulation, ComplexOscPartTwo::kTimbreOffsetModulation})
                 m->SetParameter(p, 0.5f);
             m->SetParameter(ComplexOscPartTwo::kWaveformMix, 0.5f);
             m->SetParameter(ComplexOscPartTwo::kTimbreAmount, 0.4f);
             return m;
         },
         ComplexOscPartTwo::kWaveformType, Step(2, 3),
         // The core's pulse and ramp at 220 Hz, no timbre voltage.
         [](uint32_t c, uint32_t i) {
             const float phase = std::fmod(220.0f * static_cast<float>(i) / kRate, 1.0f);
             return c == 0 ? (phase < 0.5f ? 3.5f : 0.07f) : (c == 1 ? 3.0f * phase - 2.0f : 0.0f);
         },
         48, -100.0},
        {"balanced modulator",
         [] {
             auto m = std::make_unique<ModulatorPartTwo>();
             m->Prepare(kRate, kBlock);
             return m;
         },
         ModulatorPartTwo::kMode, Step(1, 3),
         // A 300 Hz modulating sine onto a 1 kHz sine, with the output weights.
         [sine](uint32_t c, uint32_t i) {
             switch (c) {
             case 0:
                 return 4.0f * sine(300.0, i);
             case 2:
                 return sine(1000.0, i);
             case 3:
                 return 1e-4f;
             case 4:
                 return 1e-5f;
             default:
                 return 0.0f;
             }
         },
         480, -55.0},
    };
    constexpr uint32_t kSwitch = 12021, kFrames = 36000;
    for (const Case& c : cases) {
        auto always = c.make();
        auto late = c.make();
        const std::vector<float> a = RunModule(*always, c.input, c.parameter, c.value, 0, kFrames);
        const std::vector<float> b = RunModule(*late, c.input, c.parameter, c.value, kSwitch, kFrames);
        EXPECT_GT(DifferenceDb(a, b, kSwitch, kSwitch + kBlock + 48), -40.0) << c.what << ": the stage was not run";
        EXPECT_LT(DifferenceDb(a, b, kSwitch + kBlock + c.settleFrames, kFrames), c.settledDb) << c.what;
    }
}

namespace {

// The keys patch with gate 2 following the key pulse, rendered in 37-frame
// blocks with a note held from the start; channel B of the voice's mixer
// opens (711 to 1) at frame `opens` (never when 0). Keeps the left output
// and whether gate 2's output read zero in every block before the opening.
struct GateTwoRender {
    std::vector<float> out;
    bool restedWhileClosed = true;
};

GateTwoRender RenderGateTwo(uint32_t opens, bool openFromStart)
{
    Dovetail engine;
    for (const dovetailref::Setting& s :
         dovetailref::With(dovetailref::KeysPatch(), {dovetailref::Polyphony(1), dovetailref::Route(657, 16), {40, 1.0f}}))
        engine.SetParameter(s.id, s.value);
    engine.SetParameter(711, openFromStart ? 1.0f : 0.0f);
    engine.Prepare(kRate, kBlock);
    GateTwoRender r;
    Block block(kBlock);
    for (uint32_t done = 0; done < 48000; done += kBlock) {
        if (opens != 0 && done >= opens && done < opens + kBlock)
            engine.SetParameter(711, 1.0f);
        EngineMidiQueue events;
        if (done == 0)
            events.AppendMidi(0x90, 57, 100);
        Norvane::dsp::BlockContext context = block.Context(&events, false);
        context.playing = true;
        EXPECT_TRUE(engine.Process(context));
        const float* gate = engine.GetVoiceBuffer(0, Dovetail::kGate2Signal);
        if (!openFromStart && (opens == 0 || done + kBlock <= opens))
            for (uint32_t i = 0; i < kBlock; ++i)
                r.restedWhileClosed = r.restedWhileClosed && gate[i] == 0.0f;
        r.out.insert(r.out.end(), block.left.begin(), block.left.end());
    }
    return r;
}

} // namespace

// Gate 2 of a voice whose mixer closes channel B reaches nothing: it does not
// run, and the voice plays the same samples as when it did (the engine's
// reference renders hold those bits). When the channel opens the gate
// resumes from where it stopped and, once the mixer's channel has glided
// open, plays as the gate that ran all along.
TEST(SkippedStages, GateTwoRestsWhileItsChannelIsClosed)
{
    const GateTwoRender closed = RenderGateTwo(0, false);
    EXPECT_TRUE(closed.restedWhileClosed);
    ASSERT_GT(*std::max_element(closed.out.begin() + 4800, closed.out.end()), 1e-3f) << "the note is heard";

    const uint32_t opens = 37 * 300;
    const GateTwoRender opened = RenderGateTwo(opens, false), always = RenderGateTwo(0, true);
    EXPECT_TRUE(opened.restedWhileClosed);
    ASSERT_GT(DifferenceDb(always.out, closed.out, opens + 4800, 48000), -20.0) << "gate 2 is heard once open";
    EXPECT_LT(DifferenceDb(always.out, opened.out, opens + 4800, 48000), -60.0);
}
