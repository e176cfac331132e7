// The modulation oscillator, the pulser and the envelope generator run on
// their own: the oscillator's pitch at four rates, waveform selection, the pulser's tempo
// lock (also at tempo 0), the envelope's gate choice and threshold.
#include "TestSupport.h"

#include "modules/EnvelopeGenerator.h"
#include "modules/ModulationOscillator.h"
#include "modules/Pulser.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace dovetailtest;

namespace {

// Runs a module over n frames with constant inputs, in blocks of 32.
template <typename M>
std::vector<std::vector<float>> RunModule(M& module, uint32_t inputs, uint32_t outputs, uint32_t frames,
                                          std::vector<float> levels = {}, float tempo = 120.0f, bool playing = false,
                                          double startPosition = 0.0, float sampleRate = 48000.0f)
{
    // PrepareModule announces the same 32 frames as the largest block; the two numbers must stay
    // in step.
    constexpr uint32_t kBlock = 32;
    std::vector<std::vector<float>> in(inputs, std::vector<float>(kBlock, 0.0f));
    // Inputs beyond the end of `levels` stay at 0, and surplus levels are ignored.
    for (uint32_t c = 0; c < inputs && c < levels.size(); ++c)
        std::fill(in[c].begin(), in[c].end(), levels[c]);
    std::vector<std::vector<float>> out(outputs, std::vector<float>(frames, 0.0f));
    std::vector<const float*> inPtr(inputs);
    std::vector<float*> outPtr(outputs);
    for (uint32_t c = 0; c < inputs; ++c)
        inPtr[c] = in[c].data();
    double position = startPosition;
    for (uint32_t done = 0; done < frames; done += kBlock) {
        // The module writes straight into the full-length result, so the pointers move forward
        // with each block.
        for (uint32_t c = 0; c < outputs; ++c)
            outPtr[c] = out[c].data() + done;
        Norvane::dsp::BlockContext block;
        block.inputs = inPtr.data();
        block.numInputs = inputs;
        block.outputs = outPtr.data();
        block.numOutputs = outputs;
        // The last block may be shorter: 2000 frames make 62 blocks of 32 and one of 16. Without
        // the limit the module would write past the end of the result.
        block.frames = std::min(kBlock, frames - done);
        block.tempo = tempo;
        block.playing = playing;
        block.position = static_cast<float>(position);
        EXPECT_TRUE(module.Process(block));
        // Position counts quarter notes: at 120 bpm and 48 kHz a block of 32 frames adds 2 / 48000
        // * 32, about 0.00133. The sum is kept in double so that rounding does not build up, and
        // it moves on even when `playing` is false.
        position += tempo / 60.0 / sampleRate * block.frames;
    }
    return out;
}

// Rising zero crossings of x around its mean, per second.
double Frequency(const std::vector<float>& x, float sampleRate, size_t skip)
{
    // Crossings are counted around the mean because a waveform that sits wholly above or below
    // zero would have none there. `skip` must be less than the length, or the division has nothing
    // to work on.
    double mean = 0.0;
    for (size_t i = skip; i < x.size(); ++i)
        mean += x[i];
    mean /= static_cast<double>(x.size() - skip);
    size_t first = 0, last = 0, count = 0;
    for (size_t i = skip + 1; i < x.size(); ++i)
        if (x[i - 1] < mean && x[i] >= mean) {
            if (count == 0)
                first = i;
            last = i;
            ++count;
        }
    // n crossings enclose n - 1 periods. Eleven crossings spread over 4800 frames at 48 kHz give
    // 10 * 48000 / 4800 = 100 Hz. With fewer than two there is no period to measure and the result
    // is 0.
    return count > 1 ? (count - 1) * sampleRate / static_cast<double>(last - first) : 0.0;
}

bool AllFinite(const std::vector<std::vector<float>>& outs)
{
    for (const auto& o : outs)
        for (float v : o)
            if (!std::isfinite(v))
                return false;
    return true;
}

// Declared ahead because OscillatorFrequency calls it before the definition. The default rate can
// be given only once, so it stands here and not below.
template <typename M> void PrepareModule(M& module, float sampleRate = 48000.0f);

// Measures the pitch on output 1 over one second at any rate. The first quarter is dropped so that
// the start does not count, which leaves 0.75 s.
double OscillatorFrequency(float sampleRate, float offset)
{
    ModulationOscillator osc;
    PrepareModule(osc, sampleRate);
    osc.SetParameter(ModulationOscillator::kRange, 1.0f);
    osc.SetParameter(ModulationOscillator::kFrequencyOffset, offset);
    const uint32_t frames = static_cast<uint32_t>(sampleRate);
    const auto out = RunModule(osc, 2, 2, frames, {}, 120.0f, false, 0.0, sampleRate);
    EXPECT_TRUE(AllFinite(out));
    return Frequency(out[1], sampleRate, frames / 4);
}

// Prepares a module with every modulation input at 0, as the engine's
// modulation destinations leave them.
template <typename M> void PrepareModule(M& module, float sampleRate)
{
    module.Prepare(sampleRate, 32);
    for (uint32_t i = 0; i < module.GetNumParameters(); ++i) {
        // Slots are found by the ending of their name, so a new modulation slot is covered if its
        // name keeps that ending. These slots are bipolar: the middle of the normalised range,
        // 0.5, means no modulation.
        const std::string& name = module.GetParameterSlot(i).Name();
        if (name.size() > 10 && name.compare(name.size() - 10, 10, "Modulation") == 0)
            module.SetParameter(i, 0.5f);
    }
}

} // namespace

TEST(ModulationOscillatorModule, PitchIsTheSameAtEveryRateAndRisesWithTheKnob)
{
    for (float offset : {0.1f, 0.3f, 0.6f, 0.9f}) {
        const double reference = OscillatorFrequency(48000.0f, offset);
        // The reference is a divisor below, and above 10 Hz the measured 0.75 s holds enough
        // periods for the 3 % tolerance.
        ASSERT_GT(reference, 10.0) << offset;
        for (float rate : {44100.0f, 96000.0f, 192000.0f})
            EXPECT_NEAR(OscillatorFrequency(rate, offset) / reference, 1.0, 0.03) << rate << " " << offset;
    }
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
        double previous = 0.0;
        for (float offset : {0.1f, 0.3f, 0.5f, 0.7f, 0.9f}) {
            const double f = OscillatorFrequency(rate, offset);
            // `previous` starts at 0, so the first knob position only has to oscillate; each later
            // one must be more than 20 % higher than the one before.
            EXPECT_GT(f, previous * 1.2) << rate << " " << offset;
            previous = f;
        }
    }
}

TEST(ModulationOscillatorModule, WaveformAndQuantizingFollowTheirSwitches)
{
    struct Case {
        float waveform, modulation;
        int mode;
    };
    // The expected mode rises with knob plus modulation: 0.5 + 0.3 = 0.8 gives 2, 1.0 - 0.6 = 0.4
    // gives 1 and 0.5 - 0.6 = -0.1 gives 0.
    for (const Case& c :
         {Case{0.0f, 0.0f, 0}, Case{0.5f, 0.0f, 1}, Case{0.5f, 0.3f, 2}, Case{0.5f, -0.6f, 0}, Case{1.0f, -0.6f, 1}}) {
        ModulationOscillator osc;
        PrepareModule(osc);
        osc.SetParameter(ModulationOscillator::kWaveform, c.waveform);
        // Maps -1..1 to the normalised range, so -0.6 is sent as 0.2 and 0.3 as 0.65.
        osc.SetParameter(ModulationOscillator::kWaveformModulation, (c.modulation + 1.0f) / 2.0f);
        const auto out = RunModule(osc, 2, 2, 4800);
        EXPECT_EQ(osc.GetWaveformMode(), c.mode) << c.waveform << " " << c.modulation;
        EXPECT_TRUE(AllFinite(out));
    }
    // In the low range the frequency knob glides even with quantizing on; in
    // the audio range it jumps to the table entry.
    for (float range : {0.0f, 1.0f}) {
        ModulationOscillator osc;
        PrepareModule(osc);
        osc.SetParameter(ModulationOscillator::kRange, range);
        osc.SetParameter(ModulationOscillator::kFrequencyOffsetIsQuantized, 1.0f);
        osc.SetParameter(ModulationOscillator::kFrequencyOffsetQuantized, 0.5f);
        osc.SetParameter(ModulationOscillator::kFrequencyOffset, 0.8f);
        // One block only: long enough for the settings to be taken, and short enough to tell a
        // jump from a glide.
        RunModule(osc, 2, 2, 32);
        if (range > 0.5f)
            EXPECT_FLOAT_EQ(osc.GetSmoothedFrequency(), ModulationOscillator::kQuantizedFrequency[36]);
        else
            EXPECT_LT(osc.GetSmoothedFrequency(), 0.8f);
    }
}

// Two oscillators from one reset, run on the same settings and inputs, stand
// at the same state; one that took another's state writes the same bits from
// then on; a setting moved on one parts them.
TEST(ModulationOscillatorModule, OneThatTookAnothersStateRunsAsIt)
{
    ModulationOscillator a, b, c;
    for (ModulationOscillator* osc : {&a, &b, &c}) {
        PrepareModule(*osc);
        osc->SetParameter(ModulationOscillator::kRange, 1.0f);
        osc->SetParameter(ModulationOscillator::kFrequencyOffset, 0.4f);
        osc->SetParameter(ModulationOscillator::kWaveform, 1.0f);
    }
    // The settings are equal already, but they count only once a block has been processed, so this
    // check has to come before the first run.
    EXPECT_FALSE(a.RunsAs(b)) << "settings not yet taken";
    RunModule(a, 2, 2, 2000, {0.3f, 0.1f});
    RunModule(b, 2, 2, 2000, {0.3f, 0.1f});
    // 2032 frames are one full block more than 2000, and both runs end with a block of 16, so `c`
    // differs from `a` only in how far it has run.
    RunModule(c, 2, 2, 2032, {0.3f, 0.1f});
    EXPECT_TRUE(a.RunsAs(b));
    EXPECT_FALSE(c.RunsAs(a)) << "one block further on";
    // `c` had the same settings as `a` and was merely further on; taking the state puts it back
    // level with `a`.
    c.TakeState(a);
    ASSERT_TRUE(c.RunsAs(a));
    const auto fromA = RunModule(a, 2, 2, 4800, {0.3f, 0.1f});
    const auto fromC = RunModule(c, 2, 2, 4800, {0.3f, 0.1f});
    // Compared without a tolerance: a single differing bit in either output over 4800 frames would
    // show that some state was not taken over.
    EXPECT_EQ(fromA, fromC);
    EXPECT_TRUE(c.RunsAs(a));

    b.SetParameter(ModulationOscillator::kFrequencyOffset, 0.5f);
    EXPECT_FALSE(b.RunsAs(a));
    RunModule(b, 2, 2, 32, {0.3f, 0.1f});
    RunModule(a, 2, 2, 32, {0.3f, 0.1f});
    EXPECT_FALSE(b.RunsAs(a)) << "another setting";
}

TEST(PulserModule, TempoGridGivesOnePulsePerQuarterNote)
{
    Pulser pulser;
    PrepareModule(pulser);
    pulser.SetParameter(Pulser::kMode, 1.0f);
    pulser.SetParameter(Pulser::kTrigger, 0.5f);      // tempo grid
    pulser.SetParameter(Pulser::kPeriodOffset, 0.5f); // index 6: one per beat
    pulser.SetParameter(Pulser::kPeriodAmount, 0.0f);
    // Two seconds at 120 bpm are 4 beats, so the position runs from 0.1 to 4.1 and passes beats 1,
    // 2, 3 and 4, at about frames 21600, 45600, 69600 and 93600.
    const auto out = RunModule(pulser, 4, 2, 48000 * 2, {}, 120.0f, true, 0.1);
    // The second argument is the tempo in beats per second, 120 / 60 = 2. The settings have been
    // taken by the run above.
    EXPECT_EQ(pulser.SyncIndex(0.0f, 2.0f), 6);
    std::vector<size_t> events;
    // Every frame at exactly 15 V counts as an event, so the count of four also requires each
    // pulse to last a single frame.
    for (size_t i = 0; i < out[1].size(); ++i)
        if (out[1][i] == 15.0f)
            events.push_back(i);
    // Quarter notes at 120 bpm are 24000 frames apart; position 0.1 starts
    // 0.9 beats before the first.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_NEAR(static_cast<double>(events[0]), 0.9 * 24000, 2.0);
    for (size_t k = 1; k < events.size(); ++k)
        EXPECT_NEAR(static_cast<double>(events[k] - events[k - 1]), 24000.0, 2.0);
    EXPECT_TRUE(AllFinite(out));
}

TEST(PulserModule, RateSearchStaysInTheTableAtAnyTempo)
{
    Pulser pulser;
    PrepareModule(pulser);
    pulser.SetParameter(Pulser::kPeriodOffset, 1.0f);
    pulser.SetParameter(Pulser::kMode, 1.0f);
    // One block makes the pulser take its settings before SyncIndex is asked.
    RunModule(pulser, 4, 2, 32);
    EXPECT_EQ(pulser.SyncIndex(0.0f, 10.0f), 10); // 8 per beat at 10 Hz is 80 Hz: steps down to 40 Hz
    // At tempo 0 every rate is 0 Hz, so nothing has to step down and the top index stays.
    EXPECT_EQ(pulser.SyncIndex(0.0f, 0.0f), 12);
    // The tempos cover a stopped, a very slow, a very fast and a backward clock. At -5 the
    // position handed in falls below zero, to about -0.017 beats after the 0.2 s.
    for (float tempo : {0.0f, 0.5f, 999.0f, -5.0f}) {
        for (float trigger : {0.5f, 0.0f}) {
            Pulser p;
            PrepareModule(p);
            p.SetParameter(Pulser::kMode, 1.0f);
            p.SetParameter(Pulser::kTrigger, trigger);
            const auto out = RunModule(p, 4, 2, 9600, {15.0f, 15.0f, 1.0f, 3.0f}, tempo, false);
            EXPECT_TRUE(AllFinite(out)) << tempo;
            EXPECT_TRUE(std::isfinite(p.GetPosition())) << tempo;
        }
    }
}

TEST(PulserModule, SelfCyclingAndSustainThresholds)
{
    Pulser pulser;
    PrepareModule(pulser);
    pulser.SetParameter(Pulser::kMode, 0.5f);
    // The thresholds are read after a run because they follow the switches only when a block is
    // processed.
    RunModule(pulser, 4, 2, 64);
    EXPECT_NEAR(pulser.GetThreshold1(), 2.7f, 0.01f);
    pulser.SetParameter(Pulser::kSustainMode, 1.0f);
    RunModule(pulser, 4, 2, 32);
    EXPECT_NEAR(pulser.GetThreshold1(), 8.39f, 0.01f);
    EXPECT_NEAR(pulser.GetThreshold2(), 9.77f, 0.01f);

    // Cycling mode: every clock sample is an event on output 1, and the
    // capacitor output swings.
    Pulser cycling;
    PrepareModule(cycling);
    cycling.SetParameter(Pulser::kPeriodOffset, 0.7f);
    const auto out = RunModule(cycling, 4, 2, 48000, {0.0f, 0.0f, 15.0f, 0.0f});
    // The extremes start the wrong way round, so the first sample replaces both.
    float lo = 1e9f, hi = -1e9f;
    for (float v : out[0]) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_EQ(out[1][100], 15.0f);
    EXPECT_GT(hi - lo, 1.0f);
    EXPECT_TRUE(AllFinite(out));
}

TEST(EnvelopeModule, GateInputThresholdAndShape)
{
    // "Trigger" 0 listens to input 2, "Trigger" 2 to input 0.
    struct Case {
        float trigger;
        std::vector<float> levels;
        bool opens;
    };
    // Each trigger setting is tried with the gate on the input it listens to and on the other one,
    // so a generator that reacted to either input would fail.
    for (const Case& c : {Case{0.0f, {0.0f, 0.0f, 15.0f}, true}, Case{0.0f, {15.0f, 0.0f, 0.0f}, false},
                          Case{1.0f, {15.0f, 0.0f, 0.0f}, true}, Case{1.0f, {0.0f, 0.0f, 15.0f}, false}}) {
        EnvelopeGenerator env;
        PrepareModule(env);
        env.SetParameter(EnvelopeGenerator::kMode, 0.5f);
        env.SetParameter(EnvelopeGenerator::kTrigger, c.trigger);
        env.SetParameter(EnvelopeGenerator::kAttack, 0.1f);
        // Half a second of a steadily held gate; the peak is then taken over the whole run,
        // wherever in it the envelope gets highest.
        const auto out = RunModule(env, 3, 1, 24000, c.levels);
        EXPECT_TRUE(AllFinite(out));
        const float peak = *std::max_element(out[0].begin(), out[0].end());
        // A closed envelope rests below zero. Staying negative throughout therefore shows that it
        // never opened, and the last check of this test can take a peak above 0 as proof of
        // opening.
        if (c.opens)
            EXPECT_GT(peak, 1.0f) << c.trigger;
        else
            EXPECT_LT(peak, 0.0f) << c.trigger;
        EXPECT_LE(peak, 13.0f);
    }
    EnvelopeGenerator env;
    PrepareModule(env);
    env.SetParameter(EnvelopeGenerator::kMode, 1.0f);
    // One block with all inputs at 0, so that the mode is taken and its threshold can be read
    // before a gate arrives.
    RunModule(env, 3, 1, 32);
    EXPECT_FLOAT_EQ(env.GetGateThreshold(), 3.080147f);
    // A 5 V gate opens the envelope only with the low threshold.
    env.SetParameter(EnvelopeGenerator::kTrigger, 0.0f);
    // The same generator runs on, now with 5 V on input 2, which lies above the threshold of about
    // 3.08 V just read.
    const auto out = RunModule(env, 3, 1, 24000, {0.0f, 0.0f, 5.0f});
    EXPECT_GT(*std::max_element(out[0].begin(), out[0].end()), 0.0f);
}
