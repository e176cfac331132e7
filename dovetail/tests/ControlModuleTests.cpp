// The clock, the stage sequencer, the random source, the inverter, the
// auxiliary preamp, the keyboard preset and the voltage sequencer run on their
// own, with hand-made trigger inputs.
#include "TestSupport.h"

#include "modules/AuxPreAmp.h"
#include "modules/Clock.h"
#include "modules/Inverter.h"
#include "modules/KeyboardPreset.h"
#include "modules/RandomGenerator.h"
#include "modules/Sequencer.h"
#include "modules/VoltageSequencer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace dovetailtest;

namespace {

// Runs a module over whole input signals in blocks, with preallocated buffers
// so that a guard can wrap the calls.
struct Runner {
    Runner(uint32_t inputs, uint32_t outputs, uint32_t frames, uint32_t blockSize = 34)
        : in(inputs, std::vector<float>(frames, 0.0f)), out(outputs, std::vector<float>(frames, 0.0f)),
          inPtr(inputs), outPtr(outputs), blockSize(blockSize)
    {
    }

    // Plays the stored inputs from their start on each call, while the module keeps its state.
    // Repeated calls thus continue the module with the same input again, and the outputs hold the
    // latest call only.
    template <typename M> void Run(M& module, float tempo = 120.0f, bool playing = false, double position = 0.0,
                                   float sampleRate = 44100.0f)
    {
        // A runner without outputs takes its length from the first input, so it needs at least one
        // signal.
        const uint32_t frames = static_cast<uint32_t>(out.empty() ? in[0].size() : out[0].size());
        for (uint32_t done = 0; done < frames; done += blockSize) {
            for (size_t c = 0; c < in.size(); ++c)
                inPtr[c] = in[c].data() + done;
            for (size_t c = 0; c < out.size(); ++c)
                outPtr[c] = out[c].data() + done;
            Norvane::dsp::BlockContext block;
            block.inputs = inPtr.data();
            block.numInputs = static_cast<uint32_t>(in.size());
            block.outputs = outPtr.data();
            block.numOutputs = static_cast<uint32_t>(out.size());
            // The last block is shortened to what remains: 100 frames run as 34, 34 and 32.
            block.frames = std::min(blockSize, frames - done);
            block.tempo = tempo;
            block.playing = playing;
            block.position = static_cast<float>(position);
            EXPECT_TRUE(module.Process(block));
            // The position is counted in beats and kept as a double so that small increments add
            // up accurately; 34 frames at 120 bpm are about 0.0015 beats. It advances even while
            // the host is stopped.
            position += tempo / 60.0 / sampleRate * block.frames;
        }
    }

    std::vector<std::vector<float>> in, out;
    std::vector<const float*> inPtr;
    std::vector<float*> outPtr;
    uint32_t blockSize;
};

// Returns the index of every non-zero sample. A pulse one sample wide gives one entry, a pulse
// held for 2000 samples gives 2000.
std::vector<size_t> PulseIndices(const std::vector<float>& x)
{
    std::vector<size_t> at;
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i] != 0.0f)
            at.push_back(i);
    return at;
}

bool AllFinite(const std::vector<std::vector<float>>& outs)
{
    for (const auto& o : outs)
        for (float v : o)
            if (!std::isfinite(v))
                return false;
    return true;
}

// Prepares a module with every modulation input at 0.
template <typename M> void PrepareModule(M& module, float sampleRate = 44100.0f)
{
    module.Prepare(sampleRate, 34);
    for (uint32_t i = 0; i < module.GetNumParameters(); ++i) {
        const std::string& name = module.GetParameterSlot(i).Name();
        // The length test keeps the subtraction from wrapping on short names. A modulation value
        // of 0.5 means none, because -1 to 1 is stored as 0 to 1.
        if (name.size() > 10 && name.compare(name.size() - 10, 10, "Modulation") == 0)
            module.SetParameter(i, 0.5f);
    }
}

// The expected free-running period as a polynomial in the rate knob, about 1.1 s at 0.1, 0.13 s at
// 0.5 and 0.0065 s at 0.9. Past 0.9 it rises again, to 0.088 s at 1, so callers must pass the
// limited knob value.
float FreePeriodSeconds(float x)
{
    return ((((18.752441f * x - 49.711182f) * x + 45.838524f) * x - 14.537192f) * x - 1.6182488f) * x + 1.3641418f;
}

// Writes a one-sample-wide-or-longer trigger of `width` samples every `period`.
void Triggers(std::vector<float>& x, size_t first, size_t period, size_t width)
{
    // Old triggers are cleared first, so a second call replaces the pattern. A period longer than
    // the signal gives a single trigger, and the period must not be 0 or the loop would not end.
    std::fill(x.begin(), x.end(), 0.0f);
    for (size_t i = first; i < x.size(); i += period)
        for (size_t k = i; k < std::min(x.size(), i + width); ++k)
            x[k] = 15.0f;
}

} // namespace

TEST(ClockModule, LockedTicksFallOnBeatDivisions)
{
    struct Case {
        int rateSynced;
        size_t spacing;
    };
    // 120 bpm at 44100 Hz: 22050 samples per beat.
    for (const Case& c : {Case{4, 22050}, Case{0, 22050 * 16}, Case{10, 22050 / 8}, Case{7, 7350}}) {
        // The numbers are items of the synced rate list: item 4 is one beat, item 0 sixteen beats,
        // item 7 a third of a beat and item 10 an eighth. An eighth is really 2756.25 samples,
        // which the tolerance of one sample allows for.
        Clock clock;
        PrepareModule(clock);
        clock.SetParameter(Clock::kMidiSync, 0.0f);
        clock.SetParameter(Clock::kRateSynced, Step(c.rateSynced, 11));
        // Three spacings and a little more leave room for exactly three ticks.
        const uint32_t frames = static_cast<uint32_t>(c.spacing * 3 + 100);
        Runner run(0, 1, frames);
        run.Run(clock);
        const auto at = PulseIndices(run.out[0]);
        ASSERT_EQ(at.size(), 3u) << c.rateSynced;
        for (size_t i = 1; i < at.size(); ++i)
            EXPECT_NEAR(static_cast<double>(at[i] - at[i - 1]), static_cast<double>(c.spacing), 1.0) << c.rateSynced;
        EXPECT_EQ(run.out[0][at[0]], 15.0f);
    }
}

TEST(ClockModule, LockedTickLandsOnTheHostBeat)
{
    Clock clock;
    PrepareModule(clock);
    clock.SetParameter(Clock::kRateSynced, Step(4, 11));
    // The host starts a little before beat 1: the tick falls where it crosses.
    Runner run(0, 1, 22050 * 2);
    // 100 samples ahead of beat 1, as a beat has 22050 samples.
    const double start = 1.0 - 100.0 / 22050.0;
    run.Run(clock, 120.0f, true, start);
    const auto at = PulseIndices(run.out[0]);
    ASSERT_FALSE(at.empty());
    // The first block jumps from 0 to the host position, which crosses no
    // integer of beats; the next crossing is beat 1.
    EXPECT_NEAR(static_cast<double>(at[0]), 100.0, 2.0);
}

TEST(ClockModule, FreeRunningPeriodFollowsTheRateKnobWithinItsLimits)
{
    struct Case {
        float knob, limited;
    };
    // Knob positions 0 and 1 must behave like 0.1 and 0.9.
    for (const Case& c : {Case{0.0f, 0.1f}, Case{0.1f, 0.1f}, Case{0.5f, 0.5f}, Case{0.9f, 0.9f}, Case{1.0f, 0.9f}}) {
        Clock clock;
        PrepareModule(clock);
        clock.SetParameter(Clock::kMidiSync, 1.0f);
        clock.SetParameter(Clock::kRateUnSynced, c.knob);
        const double period = FreePeriodSeconds(c.limited) * 44100.0;
        ASSERT_GT(period, 10.0);
        // Four and a half periods give the three ticks needed below wherever the first one falls.
        Runner run(0, 1, static_cast<uint32_t>(period * 4.5));
        run.Run(clock);
        const auto at = PulseIndices(run.out[0]);
        ASSERT_GE(at.size(), 3u) << c.knob;
        // The measured gap is one sample longer than the computed period: at knob 0.5 about 5716
        // samples for a period of 5715.
        for (size_t i = 1; i < at.size(); ++i)
            EXPECT_NEAR(static_cast<double>(at[i] - at[i - 1]), period + 1.0, 1.5) << c.knob;
    }
}

TEST(ClockModule, ExtremeTemposGiveFiniteOutput)
{
    for (float tempo : {0.0f, 999.0f, -5.0f, NAN})
        for (float sync : {0.0f, 1.0f}) {
            Clock clock;
            PrepareModule(clock);
            clock.SetParameter(Clock::kMidiSync, sync);
            // The fastest synced rate, 8 ticks a beat.
            clock.SetParameter(Clock::kRateSynced, 1.0f);
            Runner run(0, 1, 44100);
            run.Run(clock, tempo, false);
            run.Run(clock, tempo, true);
            EXPECT_TRUE(AllFinite(run.out)) << tempo;
            // With tempo 0 the beat position stands still, so no beat division is crossed. The
            // buffer holds the second run, the one with the host playing.
            if (sync == 0.0f && tempo == 0.0f) {
                EXPECT_TRUE(PulseIndices(run.out[0]).empty());
            }
            // 999 bpm at 8 ticks a beat is about 133 ticks in this one-second run.
            if (sync == 0.0f && tempo == 999.0f) {
                EXPECT_GT(PulseIndices(run.out[0]).size(), 100u);
            }
        }
}

namespace {

// Stage visited after each of n triggers on the clock input.
std::vector<uint32_t> StagesVisited(float stages, int n, float stagesModulation = 0.0f)
{
    // The module is kept over all the runs, and its stage before the first trigger opens the list,
    // so n triggers return n + 1 entries.
    Sequencer seq;
    PrepareModule(seq);
    seq.SetParameter(Sequencer::kStages, Step(static_cast<int>(stages), 3));
    // Stores a modulation from -1 to 1 as 0 to 1: 0.5 becomes 0.75.
    seq.SetParameter(Sequencer::kStagesModulation, (stagesModulation + 1.0f) / 2.0f);
    Runner run(3, 2, 100);
    // The period exceeds the 100 samples of the signal, so each run holds one trigger and advances
    // the stage once.
    Triggers(run.in[2], 10, 1000, 5);
    std::vector<uint32_t> visited{seq.GetActiveStage()};
    for (int i = 0; i < n; ++i) {
        run.Run(seq);
        visited.push_back(seq.GetActiveStage());
    }
    return visited;
}

} // namespace

TEST(SequencerModule, CyclesThroughFiveFourOrThreeStages)
{
    // Items 0, 1 and 2 of the stage setting stand for five, four and three stages.
    EXPECT_EQ(StagesVisited(0, 6), (std::vector<uint32_t>{0, 1, 2, 3, 4, 0, 1}));
    EXPECT_EQ(StagesVisited(1, 5), (std::vector<uint32_t>{0, 1, 2, 3, 0, 1}));
    EXPECT_EQ(StagesVisited(2, 4), (std::vector<uint32_t>{0, 1, 2, 0, 1}));
    // The modulation moves the stage count: 0 + 2 x 0.5 selects four stages.
    EXPECT_EQ(StagesVisited(0, 5, 0.5f), (std::vector<uint32_t>{0, 1, 2, 3, 0, 1}));
}

TEST(SequencerModule, LongTriggerAdvancesOnceAndPulsesWhileHigh)
{
    Sequencer seq;
    PrepareModule(seq);
    seq.SetParameter(Sequencer::kTrigger, Step(1, 3)); // the pulser pulse, input 1
    seq.SetParameter(Sequencer::kPulse2, 1.0f);
    Runner run(3, 2, 3400);
    // One trigger, high from sample 100 to 2099 and so spread over many blocks. An edge detector
    // that forgot its state between blocks would advance again.
    Triggers(run.in[1], 100, 100000, 2000);
    Triggers(run.in[2], 50, 200, 10); // the clock input is not selected
    run.Run(seq);
    EXPECT_EQ(seq.GetActiveStage(), 1u);
    const auto pulses = PulseIndices(run.out[1]);
    // The pulse output is high exactly as long as the trigger and starts on the same sample,
    // without delay.
    ASSERT_EQ(pulses.size(), 2000u);
    EXPECT_EQ(pulses.front(), 100u);
    EXPECT_EQ(seq.GetParameterSlot(Sequencer::kLedOut2).value, 1.0f);
    EXPECT_EQ(seq.GetParameterSlot(Sequencer::kLedOut1).value, 0.0f);
    // Stage 2's pulse switch is on, the last block did not advance.
    EXPECT_EQ(seq.GetParameterSlot(Sequencer::kOutTrigger).value, 1.0f);
}

TEST(SequencerModule, LevelSettlesOnTheActiveStage)
{
    struct Case {
        float level;
        float expected;
    };
    // Full level comes to about 12.245 V. The second check below ties this formula to the rounded
    // 12.25 V.
    for (const Case& c : {Case{1.0f, 15.0f / 120000.0f * 91000.0f * 1.0764835f}, Case{0.0f, 0.0f}}) {
        Sequencer seq;
        PrepareModule(seq);
        seq.SetParameter(Sequencer::kLevel1, c.level);
        // Stage 2 gets a different level, so reading the wrong stage would show in the result.
        seq.SetParameter(Sequencer::kLevel2, 0.5f);
        Runner run(3, 2, 4410);
        run.Run(seq);
        EXPECT_NEAR(run.out[0].back(), c.expected, 1e-3f) << c.level;
        EXPECT_NEAR(c.expected, c.level * 12.25f, 0.01f);
    }
}

TEST(SequencerModule, HostStartRestartsAtStageOne)
{
    Sequencer seq;
    PrepareModule(seq);
    Runner run(3, 2, 3400);
    Triggers(run.in[2], 10, 1000, 5);
    run.Run(seq); // four advances: stage 5
    EXPECT_EQ(seq.GetActiveStage(), 4u);
    Runner one(3, 2, 1000);
    // The trigger sits in the middle of the run, after the host state has reached the module in
    // earlier blocks. From stage 5 this advance wraps to the first stage.
    Triggers(one.in[2], 500, 100000, 5);
    one.Run(seq, 120.0f, false);
    EXPECT_EQ(seq.GetActiveStage(), 0u);
    Triggers(one.in[2], 500, 100000, 5);
    one.Run(seq, 120.0f, false);
    EXPECT_EQ(seq.GetActiveStage(), 1u);
    // Starting the host makes the next trigger a restart, not an advance.
    one.Run(seq, 120.0f, true);
    // A plain advance would have given stage index 2 here.
    EXPECT_EQ(seq.GetActiveStage(), 0u);
    // The host was already playing in the run before, so this is no new start and the trigger
    // advances as usual.
    one.Run(seq, 120.0f, true);
    EXPECT_EQ(seq.GetActiveStage(), 1u);
}

namespace {

// One row per register bit and one column per output: the voltage that a set bit adds to that
// output.
constexpr float kRandomWeights[8][4] = {
    {0.33255446f, 0.073357604f, 6.8343635f, 1.5075802f}, {0.73161983f, 0.16138673f, 0.035600014f, 3.3166764f},
    {1.5075802f, 0.33255446f, 0.073357604f, 6.8343635f}, {0.16138673f, 0.035600014f, 3.3166764f, 0.73161983f},
    {0.035600014f, 3.3166764f, 0.73161983f, 0.16138673f}, {6.8343635f, 1.5075802f, 0.33255446f, 0.073357604f},
    {3.3166764f, 0.73161983f, 0.16138673f, 0.035600014f}, {0.073357604f, 6.8343635f, 1.5075802f, 0.33255446f},
};

// Sums the weights of the set bits on top of a fixed base. Register 2 has only bit 1 set, so
// output 0 is 0.0669 + 0.7316 = 0.7985, the first value expected after a reset.
float RandomOutput(uint32_t reg, int output)
{
    float v = 0.066895366f;
    for (int bit = 0; bit < 8; ++bit)
        if (reg & (1u << bit))
            v += kRandomWeights[bit][output];
    return v;
}

} // namespace

TEST(RandomGeneratorModule, ShiftsItsRegisterOncePerRisingEdge)
{
    RandomGenerator rnd;
    PrepareModule(rnd);
    EXPECT_EQ(rnd.GetRegister(), 2u);
    const float afterReset[4] = {0.7985152f, 0.22828209f, 0.10249538f, 3.3835716f};
    for (int o = 0; o < 4; ++o)
        EXPECT_NEAR(rnd.GetHeld()[o], afterReset[o], 1e-5f);

    rnd.SetParameter(RandomGenerator::kSource, Step(2, 3)); // the key pulse, input 0
    Runner run(3, 4, 3400);
    // Triggers at 17, 357 and so on up to 3077 make ten rising edges in 3400 samples. At 100
    // samples wide they span several blocks, yet each may shift the register once only.
    Triggers(run.in[0], 17, 340, 100);
    Triggers(run.in[2], 5, 20, 2); // the unselected sequencer pulse
    run.Run(rnd);
    // Ten edges from 2: bit 7 takes bit 7 ^ bit 4 ^ bit 1 as the rest shift down.
    uint32_t reg = 2;
    // From 2, bit 1 is set while bits 7 and 4 are clear, so a 1 enters at the top and the register
    // becomes 129; the next edge gives 192.
    for (int edge = 0; edge < 10; ++edge)
        reg = (reg >> 1) | ((((reg >> 7) ^ (reg >> 4) ^ (reg >> 1)) & 1u) << 7);
    EXPECT_EQ(rnd.GetRegister(), reg);
    for (int o = 0; o < 4; ++o) {
        EXPECT_NEAR(run.out[o].back(), RandomOutput(reg, o), 1e-5f) << o;
        for (float v : run.out[o]) {
            // The lower bound lies just under the base with no bit set, the upper one just over
            // the sum with all eight set, about 13.06.
            EXPECT_GE(v, 0.066f);
            EXPECT_LE(v, 13.07f);
        }
    }
    // The lamp shows output 1 divided by 15, limited to 0 to 1.
    EXPECT_NEAR(rnd.GetParameterSlot(RandomGenerator::kLedOut).value,
                std::clamp(RandomOutput(reg, 0) * 0.06666667f, 0.0f, 1.0f), 1e-6f);
    // Held between edges: output 1 changes only at the ten rising edges.
    size_t changes = 0;
    for (size_t i = 1; i < run.out[0].size(); ++i)
        changes += run.out[0][i] != run.out[0][i - 1];
    EXPECT_LE(changes, 10u);
}

TEST(InverterModule, FlipsAroundItsOffsetWithinTheRails)
{
    Inverter inv;
    PrepareModule(inv);
    Runner run(1, 1, 5);
    // The output is 13.65 minus the input, held to -15 and 15: -5 would give 18.65 and stops at
    // 15, 30 would give -16.35 and stops at -15.
    run.in[0] = {0.0f, 13.65f, -5.0f, 30.0f, 6.0f};
    run.Run(inv);
    const std::vector<float> expected = {13.65f, 0.0f, 15.0f, -15.0f, 7.65f};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(run.out[0][i], expected[i], 1e-5f) << i;
}

TEST(AuxPreAmpModule, AmplifiesTheSelectedInputAndBlocksDc)
{
    for (float rate : {44100.0f, 96000.0f, 192000.0f})
        for (int source = 0; source < 3; ++source) {
            AuxPreAmp pre;
            PrepareModule(pre, rate);
            pre.SetParameter(AuxPreAmp::kInputSrc, Step(source, 3));
            const uint32_t frames = static_cast<uint32_t>(rate);
            Runner run(3, 2, frames);
            for (uint32_t i = 0; i < frames; ++i)
                run.in[source][i] = 0.5f * std::sin(6.2831853f * 1000.0f * i / rate);
            for (int other = 0; other < 3; ++other)
                if (other != source)
                    std::fill(run.in[other].begin(), run.in[other].end(), 4.0f);
            run.Run(pre, 120.0f, false, 0.0, rate);
            ASSERT_TRUE(AllFinite(run.out));
            float peak = 0.0f, mean = 0.0f;
            // Measures the second half of the one-second run, after the start-up transient. It
            // covers 500 whole cycles of the 1 kHz sine, so the sine itself adds nothing to the
            // mean.
            for (uint32_t i = frames / 2; i < frames; ++i) {
                peak = std::max(peak, std::fabs(run.out[0][i]));
                mean += run.out[0][i];
            }
            mean /= static_cast<float>(frames / 2);
            // A peak of 1.53 from an input of 0.5 is a gain of about 3.06, required at each sample
            // rate and on each input.
            EXPECT_NEAR(peak, 1.53f, 0.05f) << rate << " " << source;
            EXPECT_NEAR(mean, 0.0f, 0.01f) << rate << " " << source;
        }
}

TEST(KeyboardPresetModule, PadSelectsKnobVoltageAndTransposition)
{
    struct Case {
        float pad;
        float padModulation;
        float knob;
        uint32_t knobSlot;
        float voltage, lamp, transposition;
    };
    // The modulation moves pad index 2 up to 3, so knob 4 counts, and pad index 3 down to 2, so
    // knob 3 counts. The voltage is 12.932834 x knob - 1.3543888, held between 0 and 10.297: knob
    // 0.5 gives 5.11 V, knob 0.1 would be negative and gives 0. The transposition is 1.2 times the
    // pad index less one.
    for (const Case& c : {Case{2, 0.2f, 1.0f, KeyboardPreset::kKnob4, 10.297f, 1.0f, 2.4f},
                          Case{0, 0.0f, 0.1f, KeyboardPreset::kKnob1, 0.0f, 0.0f, -1.2f},
                          Case{1, 0.0f, 0.5f, KeyboardPreset::kKnob2, 12.932834f * 0.5f - 1.3543888f,
                               1.6666666f * 0.5f - 0.5f, 0.0f},
                          Case{3, -0.5f, 0.6f, KeyboardPreset::kKnob3, 12.932834f * 0.6f - 1.3543888f,
                               1.6666666f * 0.6f - 0.5f, 1.2f}}) {
        KeyboardPreset kp;
        PrepareModule(kp);
        kp.SetParameter(KeyboardPreset::kPad, Step(static_cast<int>(c.pad), 4));
        kp.SetParameter(KeyboardPreset::kPadModulation, (c.padModulation + 1.0f) / 2.0f);
        kp.SetParameter(c.knobSlot, c.knob);
        kp.SetParameter(KeyboardPreset::kAddToMain, Step(2, 3));
        Runner run(0, 1, 34);
        run.Run(kp);
        EXPECT_NEAR(run.out[0][0], c.voltage, 1e-4f) << c.pad << " " << c.padModulation;
        EXPECT_NEAR(kp.GetParameterSlot(KeyboardPreset::kLedOut).value, c.lamp, 1e-5f);
        EXPECT_NEAR(kp.GetParameterSlot(KeyboardPreset::kAddToMainVoltageToKeyboard).value, c.transposition, 1e-6f);
        // This setting transposes by the knob voltage in place of the pad's fixed step: 10.297 V
        // gives about 3.36.
        kp.SetParameter(KeyboardPreset::kAddToMain, Step(1, 3));
        run.Run(kp);
        EXPECT_NEAR(kp.GetParameterSlot(KeyboardPreset::kAddToMainVoltageToKeyboard).value, c.voltage * 0.32673267f,
                    1e-4f);
    }
}

TEST(KeyboardPresetModule, KnobMovesSlewWhileAPadChangeJumps)
{
    KeyboardPreset kp;
    PrepareModule(kp);
    Runner first(0, 1, 34);
    // Starts the module at knob value 0, so that the later change is a move and not the starting
    // value.
    first.Run(kp);
    EXPECT_EQ(first.out[0].back(), 0.0f);
    kp.SetParameter(KeyboardPreset::kKnob1, 1.0f);
    // The voltage climbs by 252.5 V a second, so 10.297 V takes about 1798 samples of 0.0057 V
    // each.
    const uint32_t expected = static_cast<uint32_t>(10.297f / 252.5f * 44100.0f);
    Runner run(0, 1, expected + 340);
    run.Run(kp);
    EXPECT_NEAR(run.out[0][0], 252.5f / 44100.0f, 1e-6f);
    EXPECT_LT(run.out[0][expected - 50], 10.297f);
    EXPECT_NEAR(run.out[0].back(), 10.297f, 1e-4f);
    // Another pad: the next block starts at its knob's voltage.
    kp.SetParameter(KeyboardPreset::kPad, Step(1, 4));
    Runner jump(0, 1, 34);
    jump.Run(kp);
    // The new pad's knob is at 0. Were the change slewed, the first sample would still be near
    // 10.29 V.
    EXPECT_NEAR(jump.out[0][0], 0.0f, 1e-6f);
}

namespace {

// Makes the two note calls public, so that a test can select a step directly without running the
// sequencer.
struct PadProbe : VoltageSequencer {
    using VoltageSequencer::SendNoteOff;
    using VoltageSequencer::SendNoteOn;
};

} // namespace

TEST(VoltageSequencerModule, StepsSelectPadsFromThePattern)
{
    PadProbe seq;
    PrepareModule(seq);
    float pattern[32] = {};
    pattern[0] = 0.5f;
    pattern[1] = 0.1f;
    pattern[2] = 1.0f;
    pattern[3] = 0.25f;
    pattern[4] = 3.0f;
    ASSERT_TRUE(seq.SetOctaveState(pattern, sizeof(pattern)));
    float shorter[31] = {};
    // The pattern is 32 floats, 128 bytes. One byte less is refused, as is a null pointer, and the
    // stored pattern must survive both.
    EXPECT_FALSE(seq.SetOctaveState(shorter, 127));
    EXPECT_FALSE(seq.SetOctaveState(nullptr, sizeof(pattern)));
    EXPECT_EQ(seq.GetPadPattern()[0], 0.5f);

    Norvane::dsp::BlockContext block;
    struct Case {
        float step, pad;
    };
    // Values 0.25, 0.5 and 1.0 select pads 0, 1 and 3. The values 0, 0.1 and 3.0 belong to no pad
    // and give 4, which stands for none.
    for (const Case& c : {Case{0, 1}, Case{1, 4}, Case{2, 3}, Case{3, 0}, Case{4, 4}, Case{31, 4}}) {
        seq.SendNoteOn(0, c.step, block);
        EXPECT_EQ(seq.GetParameterSlot(VoltageSequencer::kVoltagePad).value, c.pad) << c.step;
    }
    seq.SendNoteOn(0, 2, block);
    seq.SendNoteOff(0, 2, block);
    EXPECT_EQ(seq.GetParameterSlot(VoltageSequencer::kVoltagePad).value, 4.0f);
}

TEST(VoltageSequencerModule, BlockStepClearsThePadWhenOffOrIdle)
{
    PadProbe seq;
    PrepareModule(seq);
    float pattern[32] = {};
    pattern[0] = 1.0f;
    seq.SetOctaveState(pattern, sizeof(pattern));
    Runner run(0, 1, 34);
    Norvane::dsp::BlockContext none;
    struct Case {
        float onOff;
        int mode;
        bool keeps;
    };
    for (const Case& c : {Case{0.0f, 2, false}, Case{1.0f, 2, true}, Case{1.0f, 4, true}, Case{1.0f, 0, false}}) {
        seq.SetValue(SequencerSlot::kOnOff, c.onOff);
        seq.SetValue(SequencerSlot::kMode, static_cast<float>(c.mode));
        // The pad is set before the block runs, so whether it is still there afterwards depends on
        // the block step alone.
        seq.SendNoteOn(0, 0, none);
        run.Run(seq);
        const float pad = seq.GetParameterSlot(VoltageSequencer::kVoltagePad).value;
        if (c.keeps)
            EXPECT_NE(pad, 4.0f) << c.onOff << " " << c.mode;
        else
            EXPECT_EQ(pad, 4.0f) << c.onOff << " " << c.mode;
    }
    for (float v : run.out[0])
        EXPECT_EQ(v, 0.0f);
}

TEST(ControlModules, ProcessWithoutAllocationAtAnyTempo)
{
    Clock clock;
    Sequencer seq;
    RandomGenerator rnd;
    Inverter inv;
    AuxPreAmp pre;
    KeyboardPreset kp;
    PrepareModule(clock);
    PrepareModule(seq);
    PrepareModule(rnd);
    PrepareModule(inv);
    PrepareModule(pre);
    PrepareModule(kp);
    // Signals and modules are created before the guard, so that what it counts comes from the
    // processing loop.
    Runner clockRun(0, 1, 3400);
    Runner seqRun(3, 2, 3400);
    Runner rndRun(3, 4, 3400);
    Runner invRun(1, 1, 3400);
    Runner oneRun(3, 2, 3400);
    Runner kpRun(0, 1, 3400);
    Triggers(seqRun.in[0], 3, 70, 20);
    Triggers(rndRun.in[1], 3, 70, 20);
    Triggers(oneRun.in[0], 3, 70, 20);
    Triggers(invRun.in[0], 3, 70, 20);
    RealTimeGuard guard;
    for (int b = 0; b < 20; ++b) {
        clock.SetParameter(Clock::kMidiSync, static_cast<float>(b % 2));
        clock.SetParameter(Clock::kRateUnSynced, static_cast<float>(b) / 20.0f);
        seq.SetParameter(Sequencer::kStages, Step(b % 3, 3));
        seq.SetParameter(Sequencer::kTrigger, Step(b % 3, 3));
        // Tempo, stage count, trigger source and input source change from run to run, and the host
        // starts at run 11, so switching is covered as well as steady running.
        const float tempo = b % 3 == 0 ? 0.0f : (b % 3 == 1 ? 999.0f : 120.0f);
        clockRun.Run(clock, tempo, b > 10);
        seqRun.Run(seq, tempo, b > 10);
        rnd.SetParameter(RandomGenerator::kSource, Step(b % 3, 3));
        rndRun.Run(rnd, tempo);
        invRun.Run(inv, tempo);
        pre.SetParameter(AuxPreAmp::kInputSrc, Step(b % 3, 3));
        oneRun.Run(pre, tempo);
        kp.SetParameter(KeyboardPreset::kPad, Step(b % 4, 4));
        kp.SetParameter(KeyboardPreset::kKnob2, static_cast<float>(b) / 20.0f);
        kpRun.Run(kp, tempo);
    }
    EXPECT_EQ(guard.Allocations(), 0);
    EXPECT_EQ(guard.Locks(), 0);
    // These buffers hold the last of the twenty runs only.
    EXPECT_TRUE(AllFinite(clockRun.out));
    EXPECT_TRUE(AllFinite(seqRun.out));
    EXPECT_TRUE(AllFinite(rndRun.out));
    EXPECT_TRUE(AllFinite(oneRun.out));
    EXPECT_TRUE(AllFinite(invRun.out));
    EXPECT_TRUE(AllFinite(kpRun.out));
}
