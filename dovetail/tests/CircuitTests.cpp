// The circuit helpers, the folding table against the folder's measured rows,
// and the keyboard's voice allocation and arpeggiator.
#include "TestSupport.h"

#include "CircuitMath.h"
#include "modules/ComplexOscPartTwo.h"
#include "modules/Keyboard.h"
#include "modules/LowPassGate.h"
#include "modules/MixMute.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

using namespace dovetailtest;

TEST(CircuitMath, FastExponentSaturatesInsteadOfWrapping)
{
    // The ratio makes the tolerance relative, since the results span from about 0.09 to 1.3e30.
    for (float x : {-3.5f, 0.0f, 0.25f, 7.9f, 100.0f})
        EXPECT_NEAR(FastExp2(x) / std::exp2(x), 1.0, 1e-3) << x;
    // 2^128 is beyond the float range, so from there on the result has to stay at a large finite
    // value. 127.995 lies just below the limit, at about 3.39e38.
    for (float x : {127.995f, 128.0f, 200.0f, 1e30f, std::numeric_limits<float>::infinity()}) {
        const float y = FastExp2(x);
        EXPECT_TRUE(std::isfinite(y) && y > 1e38f) << x;
    }
    // The true 2^-127 is a small subnormal number; the function is expected to give exact zero
    // here, and zero for NaN as well.
    EXPECT_EQ(FastExp2(-127.0f), 0.0f);
    EXPECT_EQ(FastExp2(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_TRUE(std::isfinite(FastExp(1000.0f)));
    EXPECT_NEAR(FastLog2(1000.0f), std::log2(1000.0f), 1e-3);
    // Zero and negative arguments give the floor of -127, where a true logarithm would give minus
    // infinity or NaN.
    EXPECT_EQ(FastLog2(0.0f), -127.0f);
    EXPECT_EQ(FastLog2(-1.0f), -127.0f);
    // Wright omega solves w + ln w = x.
    for (float x : {-20.0f, -5.0f, -1.0f, 0.0f, 3.0f, 25.0f}) {
        const float w = WrightOmega(x);
        // The tolerance grows with x but never drops below 2e-3: at x = 25 it is 0.05.
        EXPECT_NEAR(w + std::log(w), x, 2e-3f * std::max(1.0f, std::fabs(x))) << x;
    }
    // Far below zero, omega is about e^x, here 9e-14, and is returned as zero. The check above
    // can't cover this point because it takes the logarithm of w.
    EXPECT_EQ(WrightOmega(-30.0f), 0.0f);
    // The light thresholds of the vactrol models.
    EXPECT_NEAR(kGateLightThreshold, 3.8203554e-5f, 1e-8f);
    EXPECT_NEAR(kModulatorOneThreshold, 3.2223928e-5f, 1e-8f);
    EXPECT_NEAR(kMixResistorThreshold, 7.9943624e-5f, 1e-8f);
}

// The cache finds results by the arguments' bits: the last two sets stored,
// told apart in any word (zero's sign included), and nothing after Clear.
TEST(CircuitMath, ResultCacheKeepsTheLastTwoArgumentSetsByTheirBits)
{
    ResultCache<2, std::array<float, 1>> cache;
    EXPECT_EQ(cache.Find({1.0f, 2.0f}), nullptr);
    // Store is given no arguments: the result is filed under those of the Find that missed just
    // before it. A Store must therefore follow its own Find directly.
    cache.Store({10.0f});
    EXPECT_EQ(cache.Find({3.0f, 4.0f}), nullptr);
    cache.Store({20.0f});
    ASSERT_NE(cache.Find({1.0f, 2.0f}), nullptr);
    EXPECT_EQ((*cache.Find({1.0f, 2.0f}))[0], 10.0f);
    EXPECT_EQ((*cache.Find({3.0f, 4.0f}))[0], 20.0f);
    // The first two sets take one word from each stored entry, so a match on a single word is not
    // enough. The last differs from a stored one by the smallest float step.
    for (const auto& other : {std::array<float, 2>{1.0f, 4.0f}, std::array<float, 2>{3.0f, 2.0f},
                              std::array<float, 2>{-0.0f, 2.0f}, std::array<float, 2>{1.0f, std::nextafter(2.0f, 3.0f)}})
        EXPECT_EQ(cache.Find({other[0], other[1]}), nullptr) << other[0] << " " << other[1];
    // A third set takes the older entry's place.
    EXPECT_EQ(cache.Find({5.0f, 6.0f}), nullptr);
    cache.Store({30.0f});
    EXPECT_EQ(cache.Find({1.0f, 2.0f}), nullptr);
    EXPECT_EQ((*cache.Find({3.0f, 4.0f}))[0], 20.0f);
    EXPECT_EQ((*cache.Find({5.0f, 6.0f}))[0], 30.0f);
    cache.Clear();
    EXPECT_EQ(cache.Find({3.0f, 4.0f}), nullptr);
    EXPECT_EQ(cache.Find({5.0f, 6.0f}), nullptr);
}

TEST(FoldingTable, MatchesTheFolderRowsAndCrossings)
{
    const float* table = ComplexOscPartTwo::kFoldingTable;
    // Reads the table with linear interpolation. Inputs from -15 to 15 map to positions 0 to 4095,
    // since 136.5 x 15 = 2047.5; input 0 falls halfway between entries 2047 and 2048. The index
    // stops at 4094 so that entry i + 1 exists, and input 15 still reaches the last entry with a
    // fraction of 1.
    const auto at = [&](double o) {
        const double t = 136.5 * o + 2047.5;
        const int i = std::clamp(static_cast<int>(t), 0, 4094);
        return table[i] + (table[i + 1] - table[i]) * (t - i);
    };
    // A central difference over 0.04 of input, about 5.5 table entries, which evens out the steps
    // between neighbours.
    const auto slope = [&](double o) { return (at(o + 0.02) - at(o - 0.02)) / 0.04; };
    // Input, output and slope. The outputs are nearly even around 0 while the slopes change sign,
    // so a table stored back to front would pass the first check and fail the second.
    const struct {
        double o, f, s;
    } rows[] = {{-10, 2.3135, 0.3759}, {-8, 2.6161, -0.2387}, {-5, 2.9305, -0.0193}, {-3, 2.7563, 0.2512},
                {-1, 2.9302, -0.2835}, {0, 2.7291, 0.0043},   {1, 2.9310, 0.2811},   {3, 2.7515, -0.2461},
                {5, 2.9236, -0.0034},  {8, 2.6090, 0.2292},   {10, 2.2831, -0.3767}};
    for (const auto& row : rows) {
        EXPECT_NEAR(at(row.o), row.f, 0.03) << row.o;
        EXPECT_NEAR(slope(row.o), row.s, 0.03) << row.o;
    }
    EXPECT_NEAR(table[0], 0.0037, 0.03);
    EXPECT_NEAR(table[4095], -0.0206, 0.03);
    // Sign changes of the characteristic: near each crossing, on both sides.
    for (double c : {1.7, 3.57, 5.0, 7.15, 8.5})
        for (double side : {1.0, -1.0})
            EXPECT_LT(slope(side * (c - 0.12)) * slope(side * (c + 0.12)), 0.0) << side * c;
    // Close to both ends the curve runs steeply towards the near-zero end entries, with mirrored
    // slopes.
    EXPECT_NEAR(slope(-14.9), 0.51, 0.03);
    EXPECT_NEAR(slope(14.9), -0.51, 0.03);
}

namespace {

// A prepared keyboard fed note events block by block.
struct KeyboardRig {
    explicit KeyboardRig(int polyphony, int pattern = 0)
    {
        keyboard.Prepare(48000.0f, 64);
        // Polyphony 1 to 4 is item 0 to 3 of the four choices.
        keyboard.SetParameter(Keyboard::kPolyphony, Step(polyphony - 1, 4));
        keyboard.SetParameter(Keyboard::kArpPattern, Step(pattern, 3));
        keyboard.SetParameter(Keyboard::kArpSync, Step(1, 3));
        keyboard.SetParameter(Keyboard::kArpRate, 0.9f);
        keyboard.SetParameter(Keyboard::kArpRateModulation, 0.5f); // no modulation
        // The loop variable is a reference into outputs, so its address gives the channel index.
        // The pointers lead into this same object, and a copied rig would still point at the first
        // one's buffer.
        for (float*& p : outputs)
            p = buffer[&p - outputs];
        Run({});
    }
    // Runs one block with its notes in list order. The frame count must not exceed 512, the length
    // of a channel buffer.
    void Run(std::initializer_list<std::pair<uint8_t, uint8_t>> notes, uint32_t frames = 64, float tempo = 120.0f,
             bool playing = false, float position = 0.0f)
    {
        EngineMidiQueue queue;
        // Velocity 0 stands for a release and is sent as a note-off; other velocities are sent as
        // a note-on.
        for (const auto& [note, velocity] : notes)
            queue.AppendMidi(velocity ? 0x90 : 0x80, note, velocity);
        Norvane::dsp::BlockContext block;
        block.outputs = outputs;
        block.numOutputs = 14;
        block.eventsIn = &queue;
        block.frames = frames;
        block.tempo = tempo;
        block.playing = playing;
        block.position = position;
        // A failed assertion here leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(keyboard.Process(block));
    }
    Keyboard keyboard;
    float buffer[14][512] = {};
    float* outputs[14] = {};
};

} // namespace

// The pitch wheel (MIDI pitch bend) moves the voices' key voltage, 0.1 V a
// semitone, by "PitchBendRange" semitones each way; a range of 0 holds it.
TEST(KeyboardVoices, PitchBendMovesTheKeyVoltageByItsRange)
{
    struct Case {
        int range;
        uint8_t lsb, msb;
        double semitones;
    };
    // The two data bytes form a 14-bit value with its centre at 8192. 0x7F, 0x7F is 16383, or 8191
    // above the centre, and gives the full range. 0, 0 is 8192 below it, slightly more than the
    // range, which the expectation clamps to -2 semitones.
    for (const Case& c : {Case{2, 0x7F, 0x7F, 2.0}, Case{2, 0x00, 0x00, -2.0 * 8192.0 / 8191.0},
                          Case{12, 0x00, 0x40, 0.0}, Case{0, 0x7F, 0x7F, 0.0}}) {
        KeyboardRig rig(1);
        // The half puts the value in the middle of its item out of 49, away from the rounding
        // edges: range 2 becomes 2.5 / 49.
        rig.keyboard.SetParameter(Keyboard::kPitchBendRange, (static_cast<float>(c.range) + 0.5f) / 49.0f);
        rig.Run({{60, 100}});
        // 400 blocks of 64 frames are about 0.53 s, time for the key voltage to settle before it
        // is read.
        for (int block = 0; block < 400; ++block)
            rig.Run({});
        const float before = rig.buffer[3][63];
        // The rig's Run sends notes only, so the bend message needs a block of its own.
        EngineMidiQueue bend;
        bend.AppendMidi(0xE0, c.lsb, c.msb);
        Norvane::dsp::BlockContext block;
        block.outputs = rig.outputs;
        block.numOutputs = 14;
        block.eventsIn = &bend;
        block.frames = 64;
        block.tempo = 120.0f;
        ASSERT_TRUE(rig.keyboard.Process(block));
        for (int b = 0; b < 400; ++b)
            rig.Run({});
        // A full upward bend at range 2 must add 0.2 V.
        EXPECT_NEAR(rig.buffer[3][63] - before,
                    0.1 * std::clamp(c.semitones, -static_cast<double>(c.range), static_cast<double>(c.range)), 1e-4)
            << "range " << c.range;
    }
}

TEST(KeyboardVoices, WaitingNotesAndStealing)
{
    KeyboardRig mono(1);
    mono.Run({{60, 100}});
    mono.Run({{64, 100}});
    EXPECT_EQ(mono.keyboard.GetVoiceNote(0), 64);
    mono.Run({{64, 0}});
    EXPECT_EQ(mono.keyboard.GetVoiceNote(0), 60);  // back to the held note
    EXPECT_EQ(mono.keyboard.GetVoiceState(0), 3u); // retriggered

    KeyboardRig four(4);
    // The list order makes 60 the oldest note, held by voice 0. It stays held after its voice is
    // stolen, which is why it can return when 67 is released.
    four.Run({{60, 100}, {62, 100}, {64, 100}, {65, 100}});
    four.Run({{67, 100}});
    EXPECT_EQ(four.keyboard.GetVoiceNote(0), 67); // the oldest voice is stolen
    four.Run({{67, 0}});
    EXPECT_EQ(four.keyboard.GetVoiceNote(0), 60); // and given back
    EXPECT_EQ(four.keyboard.GetActiveVoiceCount(), 4);
}

TEST(KeyboardVoices, AscendingArpeggioStartsAtTheRootAndSkipsReleasedNotes)
{
    KeyboardRig arp(1, 2);
    arp.Run({{60, 100}, {64, 100}, {67, 100}});
    std::vector<int32_t> played;
    for (int block = 0; block < 2000 && played.size() < 4; ++block) {
        arp.Run({}, 512);
        const int32_t pos = arp.keyboard.GetArpPosition();
        // Records a position only when it differs from the last one, since many blocks pass within
        // one step.
        if (pos >= 0 && (played.empty() || played.back() != pos))
            played.push_back(pos);
    }
    EXPECT_EQ(played, (std::vector<int32_t>{64, 67, 60, 64}));
    ASSERT_EQ(arp.keyboard.GetArpPosition(), 64);
    arp.Run({{64, 0}});
    // The step may already have moved on in the block that carried the release, so that is looked
    // at first; -1 means still waiting.
    int32_t next = arp.keyboard.GetArpPosition() != 64 ? arp.keyboard.GetArpPosition() : -1;
    for (int block = 0; block < 2000 && next < 0; ++block) {
        arp.Run({}, 512);
        if (arp.keyboard.GetArpPosition() != 64)
            next = arp.keyboard.GetArpPosition();
    }
    EXPECT_EQ(next, 67);
}

TEST(VoiceModules, RestStatesOfGateAndMixMute)
{
    LowPassGate gate;
    gate.Prepare(48000.0f, 64);
    EXPECT_EQ(gate.GetResistance(), 400000000.0f);
    EXPECT_EQ(gate.GetLamp(), 0.0f);
    // Twice 48 kHz and once 96 kHz give the same inner rate.
    EXPECT_EQ(gate.GetOversampling(), 2);
    gate.Prepare(96000.0f, 64);
    EXPECT_EQ(gate.GetOversampling(), 1);

    // Muted whatever its inputs until the control input passes 8.8375 V; then
    // open after 4 ms.
    MixMute mix;
    mix.Prepare(48000.0f, 64);
    mix.SetParameter(MixMute::kChanA, 0.5f);
    mix.SetParameter(MixMute::kChanAModulation, 0.5f); // no modulation
    mix.SetParameter(MixMute::kChanBModulation, 0.5f);
    std::vector<float> a(64, 1.0f), cv(64, 5.0f), out(64);
    const float* ins[3] = {a.data(), a.data(), cv.data()};
    float* outs[1] = {out.data()};
    Norvane::dsp::BlockContext block;
    block.inputs = ins;
    block.numInputs = 3;
    block.outputs = outs;
    block.numOutputs = 1;
    block.frames = 64;
    ASSERT_TRUE(mix.Process(block));
    EXPECT_EQ(out[63], 0.0f);
    std::fill(cv.begin(), cv.end(), 9.0f);
    // Four blocks are 256 frames or 5.3 ms, just past the 4 ms opening time.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(mix.Process(block));
    EXPECT_EQ(mix.GetMuteState(), MixMute::kOpen);
    // Channel A at 0.5 through the loaded pot, inverted.
    const float gA = 0.5f / (-0.3030303f * 0.25f - 1.0f);
    // Another 53 ms lets the level settle before it is compared.
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(mix.Process(block));
    EXPECT_NEAR(out[63], gA, 2e-3f); // channel B is at 0
}

TEST(KeyboardVoices, TempoLockedArpeggioKeepsSteppingAtAnyTempo)
{
    // Tempos without a rate in the table step at the lowest rate (about one
    // step in 7.3 s); very fast ones are held to 40 steps a second.
    struct Case {
        float tempo;
        bool playing;
        int minSteps, maxSteps;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The bounds are steps in 20 s. At 120 bpm that is 40 beats of 8 steps, 320. At 999 bpm it is
    // 333 beats; 8 steps a beat would be 133 a second, over the limit, and the expected 666 is 2
    // steps a beat.
    const Case cases[] = {{0.0f, false, 2, 3},       {0.0f, true, 2, 3},        {0.5f, false, 2, 3},
                          {-60.0f, false, 2, 3},     {nan, false, 2, 3},        {1e-30f, true, 2, 3},
                          {120.0f, false, 318, 322}, {999.0f, false, 664, 668}, {999.0f, true, 664, 668}};
    for (const Case& c : cases) {
        KeyboardRig arp(1, 2);
        arp.keyboard.SetParameter(Keyboard::kArpSync, Step(0, 3));
        arp.keyboard.SetParameter(Keyboard::kArpRateSynced, 1.0f);           // 8 steps a beat
        arp.keyboard.SetParameter(Keyboard::kArpRateSyncedModulation, 0.5f); // no modulation
        arp.Run({{60, 100}, {64, 100}, {67, 100}}, 64, c.tempo, c.playing);
        int steps = 0;
        double position = 0.0;
        // A tempo that is not finite leaves the position at 0, while the module still receives the
        // tempo itself. At 120 bpm a block of 480 frames is 0.02 beats.
        const double beatsPerBlock = (std::isfinite(c.tempo) ? c.tempo : 0.0) / 60.0 * 480.0 / 48000.0;
        for (int block = 0; block < 2000; ++block) { // 20 s
            position += beatsPerBlock;
            arp.Run({}, 480, c.tempo, c.playing, static_cast<float>(position));
            // Counts at most one step per 10 ms block, which is enough because steps at the 40 a
            // second limit lie 25 ms apart.
            if (arp.keyboard.GetParameterSlot(Keyboard::kNoteTriggered).value == 3.0f)
                ++steps;
            for (int ch = 0; ch < 14; ++ch)
                ASSERT_TRUE(std::isfinite(arp.buffer[ch][0]) && std::isfinite(arp.buffer[ch][479]));
        }
        EXPECT_GE(steps, c.minSteps) << c.tempo << " playing " << c.playing;
        EXPECT_LE(steps, c.maxSteps) << c.tempo << " playing " << c.playing;
        EXPECT_EQ(arp.keyboard.GetActiveVoiceCount(), 1);
    }
}
