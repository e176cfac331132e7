// Each module against its rules, one table of cases per module where the
// cases share a shape.

#include "Arpeggiator.h"
#include "EffectMath.h"
#include "ExpSegment.h"
#include "ModuleRig.h"
#include "ProgInputs.h"
#include "QuillonPools.h"
#include "QuillonTestKernel.h"
#include "VoiceAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace Norvane::Quillon::Test {
namespace {

using Modules::ExpSegment;

// ---- envelope ---------------------------------------------------------------

TEST(QuillonEnvelope, SegmentsOfOneHundredBlocksByCurvature)
{
    // With curvature k, the values fit v(n) = (1 - (1 - k/100)^n) / (1 - e^-k). For k = 1 that
    // gives 0.395 / 0.632 = 0.625 after 50 blocks. The segment ends when v first reaches 1: 100
    // blocks for k = 1, but 95 for k = 10, where the discrete step runs ahead of the true
    // exponential.
    struct Case {
        float k, at50;
        int completeAfter;
    } const cases[] = {{1.0f, 0.625f, 100}, {3.0f, 0.823f, 99}, {10.0f, 0.995f, 95}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        ExpSegment s;
        // The third argument is the time constant in blocks, so a segment spans k time constants
        // and its nominal length stays at 100 blocks whatever the curvature.
        s.Start(0.0f, 1.0f, 100.0f / c.k, c.k);
        s.phase = 0.0f;
        float v = 0.0f;
        int blocks = 0;
        for (; blocks < 50; ++blocks)
            v = s.Step();
        EXPECT_NEAR(v, c.at50, 0.001f);
        // The count goes on from the 50 blocks above. The cap of 200 turns a segment that does not
        // complete into a failed comparison instead of an endless loop.
        while (!s.Complete() && blocks < 200) {
            s.Step();
            ++blocks;
        }
        EXPECT_EQ(blocks, c.completeAfter);
    }
}

// Holds an envelope with instant attack, 100 ms decay, 10 ms release and sustain at half. Tests
// override single parameters after construction; at 1500 blocks per second, 100 ms is 150 blocks.
struct EnvelopeRig : ModuleRig {
    EnvelopeRig() : ModuleRig(Id::Env1)
    {
        F(5, 0.0f);   // attack
        F(6, 100.0f); // decay
        F(7, 10.0f);  // release
        F(8, 0.5f);   // sustain
        F(9, 1.0f);
        F(10, 1.0f); // no break decay
        F(13, 1.0f);
        F(16, 1.0f);
        // The item is kept so that Run can change the gate between blocks without connecting it
        // again.
        gate = Control(0, 0.0f);
    }
    // Plays one block at the given gate level. Output 0 carries the level shifted down by a half
    // (-0.5 for silence, 0.5 for full level), so the 0.5 added here gives back a level from 0 to
    // 1.
    float Run(float g)
    {
        gate->data[0] = g;
        EXPECT_GE(Process(), 0);
        return Value(0) + 0.5f; // through a mode-0 connection
    }
    SignalItem* gate;
};

TEST(QuillonEnvelope, AttackOfZeroCompletesInOneBlockAndTheEndTriggerLastsOneBlock)
{
    EnvelopeRig r;
    EXPECT_FLOAT_EQ(r.Run(1.0f), 1.0f);
    EXPECT_EQ(r.m.envelopeStage, 16u); // decay
    // 400 blocks are about 267 ms, well past the 100 ms decay, so the level has settled on the
    // sustain value of 0.5.
    for (int i = 0; i < 400; ++i)
        r.Run(1.0f);
    EXPECT_NEAR(r.Run(1.0f), 0.5f, 1e-3f);
    int triggers = 0, blocks = 0;
    // Stage 1 is the resting stage. The release takes about 15 blocks, and the cap of 1000 only
    // guards against a release that does not end.
    while (r.m.envelopeStage != 1u && blocks < 1000) {
        r.Run(0.0f);
        triggers += r.Value(1) == 1.0f;
        ++blocks;
    }
    EXPECT_EQ(triggers, 1);
    // No block has run since the loop ended, so this reads the block in which stage 1 was reached.
    // The trigger must therefore have come and gone in an earlier block of the release.
    EXPECT_EQ(r.Value(1), 0.0f);
    EXPECT_FLOAT_EQ(r.Run(0.0f), 0.0f);
}

TEST(QuillonEnvelope, TimeModulationIsFlooredAtHalfAMillisecond)
{
    // A block lasts 0.667 ms, so an attack floored at 0.5 ms finishes inside the first one, while
    // the unmodulated 100 ms needs about 150 blocks.
    struct Case {
        float x;
        bool oneBlock;
    } const cases[] = {{-1.0f, true}, {0.0f, false}, {1.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EnvelopeRig r;
        r.F(5, 100.0f);
        r.Control(1, c.x);
        r.Run(1.0f);
        // Stage 16 after a single block means that the attack has already handed over to the
        // decay.
        EXPECT_EQ(r.m.envelopeStage == 16u, c.oneBlock);
    }
    // +1 adds 14000 ms: after one second the attack is still far from its peak.
    EnvelopeRig r;
    r.F(5, 100.0f);
    r.Control(1, 1.0f);
    for (int i = 0; i < 1500; ++i)
        r.Run(1.0f);
    // Stage 4 is the attack. 1500 blocks are 1 s of a 14.1 s attack, about 7 per cent of its time,
    // hence the low bound on the level below.
    EXPECT_EQ(r.m.envelopeStage, 4u);
    EXPECT_LT(r.Run(1.0f), 0.2f);
}

TEST(QuillonEnvelope, WithoutGateTheOutputHoldsMinusHalf)
{
    ModuleRig r(Id::Env1);
    r.withList = true;
    r.Process();
    // The stored form is offset by a half, so -0.5 is a level of 0: an envelope with no gate
    // connected is silent, not at mid level.
    EXPECT_FLOAT_EQ(r.Value(0), -0.5f);
}

// ---- LFO ----------------------------------------------------------------------

TEST(QuillonLfo, ShapesRatesAndCatchUp)
{
    // With sync at 1 the speed comes from the tempo and the ratio: 120 / 60 x 0.25 = 0.5 Hz, and
    // the rate field is not used. Shape 0 gives phase - 0.5, so phase 0.75 reads 0.25. In the
    // square case, 750 Hz moves the phase by 750 x 32 / 48000 = 0.5 in one block.
    struct Case {
        const char* name;
        int32_t shape;
        int32_t sync;
        float rate, ratio;
        int blocks;
        float expected;
    } const cases[] = {
        {"square at p = 0.5 gives +0.5", 1, 0, 750.0f, 0.0f, 1, 0.5f},
        {"tempo 120 at ratio 1/4 is 0.5 Hz", 0, 1, 0.0f, 0.25f, 1500, 0.0f},  // phase 0.5 after 1 s
        {"tempo 120 at ratio 1/4 is 0.5 Hz", 0, 1, 0.0f, 0.25f, 2250, 0.25f}, // phase 0.75 after 1.5 s
        {"shape 7 has no definition", 7, 0, 3.0f, 0.0f, 10, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModuleRig r(Id::Lfo1);
        // The expected values count from phase 0. The flag has to be cleared before Start, because
        // a fresh module may begin at another phase.
        r.m.flags &= ~ModuleFlags::kFresh;
        r.Start(false);
        r.I(5, c.shape);
        r.I(6, c.sync);
        r.F(8, c.rate);
        r.F(9, c.ratio);
        r.withList = true;
        for (int i = 0; i < c.blocks; ++i)
            r.Process();
        EXPECT_NEAR(r.Value(0), c.expected, 1e-3f);
    }
}

// A free-running LFO must sound as if it had been running since block 0, even though it is first
// processed at block 100.
TEST(QuillonLfo, FreeRunCatchesUpOnItsFirstBlock)
{
    ModuleRig r(Id::Lfo1);
    r.m.flags &= ~ModuleFlags::kFresh;
    r.I(5, 0);
    r.I(7, 1);
    r.F(8, 1.0f);
    r.g->blockCounter = 100;
    r.Start(false);
    r.withList = true;
    r.Process();
    // 100 blocks of catch-up at 1 Hz: 3200 samples.
    const float phase = std::fmod(3200.0f / 48000.0f, 1.0f);
    // 3200 / 48000 = 0.0667, so the output is -0.4333. The first block shows the catch-up alone,
    // without 32 samples of its own on top; one block is worth 0.00067, so the tolerance of 0.0001
    // would reveal a count that is off by one.
    EXPECT_NEAR(r.Value(0), phase - 0.5f, 1e-4f);
    r.Process();
    EXPECT_NEAR(r.Value(0), phase + 32.0f / 48000.0f - 0.5f, 1e-4f);
}

// ---- note input ----------------------------------------------------------------

struct NoteRig : ModuleRig {
    NoteRig() : ModuleRig(Id::NoteInput)
    {
        // Gives all four follow records the full key range, centre 60 and factors of 1, so a test
        // needs to change only the record it is about.
        for (uint32_t k = 0; k < 4; ++k)
            Follow(k, 0, 127, 60, 0, 1.0f, 1.0f);
    }
    // Writes follow record k, which takes three words from word 7 + 3k: four packed bytes, then
    // two floats. Record 1, for example, fills words 10 to 12. The bytes are copied as they stand,
    // so their order in memory is low key, high key, centre, flags.
    void Follow(uint32_t k, uint8_t lo, uint8_t hi, uint8_t centre, uint8_t flags, float a, float b)
    {
        const uint8_t bytes[4] = {lo, hi, centre, flags};
        std::memcpy(record + 4 * (7 + 3 * k), bytes, 4);
        F(8 + 3 * k, a);
        F(9 + 3 * k, b);
    }
    // Sets the note, runs one block and returns output 1, the followed pitch in semitones from the
    // centre divided by 254. Note 72 with centre 60 gives 12 / 254.
    float Play(uint32_t note, uint32_t velocity = 100)
    {
        Modules::SetNote(m, note, velocity);
        Process();
        return Value(1);
    }
};

TEST(QuillonNoteInput, KeyboardFollowForms)
{
    // With flags 2, notes inside the range give 0 and notes outside give their distance to the
    // nearer edge: 20 - 36 = -16 and 110 - 96 = 14. With flags 0, the note is clamped to the range
    // and measured from the centre: note 10 in the range 20 to 100 becomes 20, and 20 - 60 = -40.
    struct Case {
        uint8_t flags, lo, hi;
        uint32_t note;
        float y;
    } const cases[] = {
        {2, 36, 96, 60, 0.0f}, {2, 36, 96, 20, -16.0f}, {2, 36, 96, 110, 14.0f}, // soft knee
        {0, 0, 127, 72, 12.0f},  {0, 0, 127, 10, -50.0f}, {0, 20, 100, 10, -40.0f}, // clamp
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        NoteRig r;
        r.Follow(0, c.lo, c.hi, 60, c.flags, 1.0f, 1.0f);
        EXPECT_NEAR(r.Play(c.note), c.y / 254.0f, 1e-5f);
    }
}

TEST(QuillonNoteInput, VelocityAndKeyZoneGates)
{
    NoteRig r;
    // The comma operator makes Play finish before output 5 is read, and the extra parentheses keep
    // the pair one macro argument. Velocity 0 to 127 maps to -0.5 to 0.5.
    EXPECT_NEAR((r.Play(60, 127), r.Value(5)), 0.5f, 1e-4f);
    EXPECT_NEAR((r.Play(60, 0), r.Value(5)), -0.5f, 1e-6f);
    r.Follow(1, 0, 59, 60, 0, 1.0f, 1.0f);
    // The outputs are read with no Process call in between, so SetGate has to write them itself.
    // Output 6 belongs to the first record, which still covers all keys, and output 7 to the
    // second, now limited to keys 0 to 59.
    Modules::SetGate(r.m, 64, 1.0f);
    EXPECT_EQ(r.Value(0), 1.0f);
    EXPECT_EQ(r.Value(6), 1.0f);
    EXPECT_EQ(r.Value(7), 0.0f); // 64 is outside record 2: left as it was
}

// The first note has nothing to glide from, so it must sound at its own pitch at once; only the
// second note glides.
TEST(QuillonNoteInput, GlideStartsAtTheFirstNoteAndModeOneStopsAtTheTarget)
{
    NoteRig r;
    uint8_t* header = r.g->Record(Id::ProgramHeader);
    PutWord(header, 4, 1u << 20 | 1u << 25); // glide on, constant rate
    const float rate = 150.0f;               // semitones per second
    std::memcpy(header + 20, &rate, 4);
    EXPECT_NEAR(r.Play(72), 12.0f / 254.0f, 1e-6f);
    // 150 x 32 / 48000 = 0.1 semitone per block, so the second note reads 11.9 semitones after its
    // first block.
    const float step = rate * 32.0f / 48000.0f;
    EXPECT_NEAR(r.Play(60) * 254.0f, 12.0f - step, 1e-4f);
    // The 12 semitones need 120 blocks at this rate. Running 200 more shows that the glide lands
    // on the target and stays there instead of passing it.
    for (int i = 0; i < 200; ++i)
        r.Process();
    EXPECT_FLOAT_EQ(r.Value(1) * 254.0f, 0.0f);
}

// ---- keyboard follow transformer and offset unit --------------------------------

TEST(QuillonKbdFollow, CurvePointsBetweenNotesAndAboveTheKeyboard)
{
    // The curve is the identity, so the output should equal the note. 60.25 needs interpolation
    // between two table entries, 300 is held at the last entry, 127, and -2 is not clamped to 0.
    struct Case {
        float n, expected;
    } const cases[] = {{60.0f, 60.0f}, {60.25f, 60.25f}, {300.0f, 127.0f}, {-2.0f, -2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        ModuleRig r(Id::KbdFollow);
        r.inputCount = 1; // the pitch input
        r.I(4, 1);
        // Curve 3 has a switch of its own besides the main one in word 4, and both must be on for
        // output 3 to be driven.
        r.I(5 + 3, 1);
        for (uint32_t i = 0; i < 128; ++i)
            r.F(21 + 128 * 3 + i, static_cast<float>(i));
        // Pitch arrives as (note - 69) / 254, so note 60 is sent as -9 / 254.
        r.Control(0, (c.n - 69.0f) / 254.0f);
        r.Process();
        EXPECT_NEAR(r.Value(3), c.expected, 2e-3f);
    }
}

TEST(QuillonKbdFollow, SwitchedOffClearsOutputsZeroToFive)
{
    ModuleRig r(Id::KbdFollow);
    // Both outputs are given stale values first. Output 2 lies in the range that is cleared;
    // output 8 lies outside it and has to keep its value.
    r.outputs[2].data[0] = 0.3f;
    r.outputs[8].data[0] = 0.7f;
    r.Control(0, 0.1f);
    r.Process();
    EXPECT_EQ(r.Value(2), 0.0f);
    EXPECT_EQ(r.Value(8), 0.7f);
}

TEST(QuillonOffsetUnit, PassThroughAndFadeIn)
{
    ModuleRig r(Id::Offset1);
    r.F(4, 1.0f);
    r.F(5, 0.5f);
    r.F(6, 0.5f);
    r.F(7, 0.5f);
    r.Control(0, 0.3f);
    // The trigger starts at 0, so the first block is plain pass-through and the later change to 1
    // is a rising edge.
    SignalItem* trigger = r.Control(2, 0.0f);
    r.Process();
    EXPECT_NEAR(r.Value(0), 0.3f, 1e-6f);
    trigger->data[0] = 1.0f;
    r.Process();
    EXPECT_NEAR(r.Value(0), 0.0f, 1e-6f); // the gate-on block outputs only the offset
    r.Process();
    // The gain moves half of the remaining way to 1 in each block: 0.5 x 0.3 = 0.15, then 0.75 x
    // 0.3 = 0.225. The trigger stays at 1 throughout, so a held trigger must not restart the fade.
    EXPECT_NEAR(r.Value(0), 0.15f, 1e-6f);
    r.Process();
    EXPECT_NEAR(r.Value(0), 0.225f, 1e-6f);
}

// ---- mini mixer -------------------------------------------------------------------

TEST(QuillonMiniMixer, GainRampsAndTheLevelInput)
{
    ModuleRig r(Id::MiniMixer);
    // A constant input of 1 makes each output sample equal to the channel's gain at that sample.
    SignalItem* in = r.Audio(2);
    for (float& s : in->data)
        s = 1.0f;
    r.F(7, 0.0f);
    r.Process(); // first block: the gains start at their targets
    EXPECT_EQ(r.outputs[0].data[0], 0.0f);
    r.F(7, 1.0f);
    // The new gain is reached in a straight line over the block: 1/32 at the first sample and
    // exactly 1 at the last. A jump at the block's start would be heard as a click.
    r.Process();
    for (int n = 0; n < 32; ++n)
        EXPECT_NEAR(r.outputs[0].data[n], (n + 1) / 32.0f, 1e-6f);
    // A level input of -0.25 brings the gain to 0 by the end of the block. The -0.6 that follows
    // would take it below 0, where it has to stop instead of turning the wave upside down.
    SignalItem* level = r.Control(5, -0.25f);
    r.Process();
    EXPECT_NEAR(r.outputs[0].data[31], 0.0f, 1e-6f);
    level->data[0] = -0.6f;
    r.Process();
    EXPECT_EQ(r.outputs[0].data[31], 0.0f);
}

// ---- oscillator ---------------------------------------------------------------------

struct OscRig : ModuleRig {
    // Starts a 440 Hz saw from a known phase: the fresh flag is cleared before Start because a
    // fresh oscillator begins at a random phase. Parameter 8 is the mix (-1 saw, 1 pulse), word 9
    // the wave set, word 10 the sync switch and parameter 11 the base frequency.
    OscRig() : ModuleRig(Id::Vco1)
    {
        m.flags &= ~ModuleFlags::kFresh;
        Start(false);
        F(4, 0.5f);
        F(8, -1.0f);
        I(9, 0);
        F(11, 440.0f);
        withList = true;
    }
    // Joins output 0 of the given number of blocks into one wave. The module keeps its phase and
    // levels between calls, so a later Run carries on where the last one ended.
    std::vector<float> Run(int blocks)
    {
        std::vector<float> y;
        for (int i = 0; i < blocks; ++i) {
            Process();
            y.insert(y.end(), outputs[0].data, outputs[0].data + 32);
        }
        return y;
    }
    // Counts the completed cycles. Output 1 is zero except at samples where the phase wraps, so
    // the nonzero samples are counted and not their values.
    int Wraps(int blocks)
    {
        int wraps = 0;
        for (int i = 0; i < blocks; ++i) {
            Process();
            for (float v : outputs[1].data)
                wraps += v != 0.0f;
        }
        return wraps;
    }
};

// Largest magnitude from sample `from` on, which lets a test leave out the start-up. The result is
// 0 when `from` lies at or past the end.
double Peak(const std::vector<float>& x, size_t from)
{
    double p = 0.0;
    for (size_t n = from; n < x.size(); ++n)
        p = std::max(p, std::fabs(static_cast<double>(x[n])));
    return p;
}

TEST(QuillonOscillator, MixSelectsSawPulseOrSilence)
{
    struct Case {
        float mix;
        bool sounds;
    } const cases[] = {{-1.0f, true}, {1.0f, true}, {0.0f, false}};
    std::vector<float> saw, pulse;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mix);
        OscRig r;
        r.F(8, c.mix);
        const std::vector<float> y = r.Run(40);
        EXPECT_EQ(Peak(y, 320) > 0.05, c.sounds);
        (c.mix < 0 ? saw : pulse) = y;
    }
    // The saw and the pulse are different waves.
    double diff = 0.0;
    for (size_t n = 320; n < saw.size(); ++n)
        diff += std::fabs(saw[n] - pulse[n]);
    EXPECT_GT(diff / static_cast<double>(saw.size() - 320), 0.02);
}

TEST(QuillonOscillator, TheMixSignChangesInTheFifthBlock)
{
    // At 0.5 Hz the saw stands almost still near its start (positive after
    // the inversion) and the pulse is low, so each block's last sample shows
    // the level and the wave.
    OscRig r;
    // A cycle at 0.5 Hz lasts 96000 samples. The 16 blocks of this test cover 512 of them, about
    // half a per cent, so changes in the output come from the level and not from the wave itself.
    r.F(11, 0.5f);
    // Lets the saw's level settle before the mix changes sign, so that the fall seen below belongs
    // to the change alone.
    r.Run(10);
    r.F(8, 1.0f);
    std::vector<float> last;
    for (int b = 0; b < 6; ++b)
        last.push_back(r.Run(1)[31]);
    // Before the fifth block the old wave is still the one playing, only quieter, so it has to
    // stay positive and shrink. The comparison with the block before is why the loop starts at 1.
    for (int b = 1; b < 4; ++b) {
        EXPECT_GT(last[b], 0.0f);
        EXPECT_LT(last[b], last[b - 1]); // the saw falls block by block
    }
    EXPECT_GT(last[4], last[3]); // the fifth block ramps the saw up from 0
    EXPECT_LT(last[4], 0.03f);   // to the small new level
    EXPECT_LT(last[5], 0.0f);    // the sixth plays the pulse
}

TEST(QuillonOscillator, FrequencyBounds)
{
    auto wraps = [](float base, float pitch, int blocks) {
        OscRig r;
        r.F(11, base);
        r.Control(0, pitch);
        return r.Wraps(blocks);
    };
    // 1500 blocks are one second, so the count is the frequency in Hz. Equal counts for 20000 and
    // 18000 show a ceiling no higher than 18000, and the next check shows that 17000 is still
    // below it.
    EXPECT_EQ(wraps(20000.0f, 0.0f, 1500), wraps(18000.0f, 0.0f, 1500));
    EXPECT_NE(wraps(17000.0f, 0.0f, 1500), wraps(18000.0f, 0.0f, 1500));
    // -300 semitones: 0.5 Hz, two cycles in four seconds.
    EXPECT_NEAR(wraps(440.0f, -300.0f / 48.0f, 6000), 2, 1);
    // Twice the time gives twice the cycles, so the floor is a steady 0.5 Hz. Unfloored, 440 Hz
    // lowered by 300 semitones (25 octaves) would not complete a single cycle here.
    EXPECT_NEAR(wraps(440.0f, -300.0f / 48.0f, 12000), 4, 1);
}

TEST(QuillonOscillator, HardSyncRestartsAtTheMastersSubSampleWrap)
{
    // A master of 375 Hz has a period of exactly 128 samples; a synced slave
    // repeats with it, an unsynced one does not.
    for (const bool sync : {true, false}) {
        SCOPED_TRACE(sync);
        OscRig master;
        master.F(11, 375.0f);
        // A random start phase keeps the master's wraps off the sample grid.
        master.g->blockCounter = 12345;
        master.m.flags |= ModuleFlags::kFresh;
        // The rig's constructor has already called Start with the flag clear, so a second Start is
        // needed for the flag and the block counter to set the phase.
        master.Start(false);
        OscRig slave;
        // 613 Hz is not a multiple of 375 Hz: the slave runs through about 1.63 cycles in 128
        // samples, so it repeats at that distance only if the master restarts it.
        slave.F(11, 613.0f);
        slave.I(10, sync ? 1 : 0);
        SignalItem* link = slave.Audio(5);
        std::vector<float> y;
        for (int b = 0; b < 80; ++b) {
            master.Process();
            // Has to come between the two Process calls, so that the slave sees the master's wraps
            // of the same block and not those of the block before.
            std::memcpy(link->data, master.outputs[1].data, sizeof(link->data));
            slave.Process();
            y.insert(y.end(), slave.outputs[0].data, slave.outputs[0].data + 32);
        }
        double diff = 0.0;
        // The first 40 blocks are left out as settling time, and the bound keeps n + 128 inside
        // the wave. The largest difference is taken, so a single bad restart is enough to fail the
        // synced case.
        for (size_t n = 1280; n + 128 < y.size(); ++n)
            diff = std::max(diff, std::fabs(static_cast<double>(y[n] - y[n + 128])));
        if (sync)
            EXPECT_LT(diff, 2e-3);
        else
            EXPECT_GT(diff, 0.02);
    }
}

TEST(QuillonOscillator, SineWithSyncStillPlaysAndUnknownSetsWriteNothing)
{
    OscRig r;
    r.I(9, 3);
    r.I(10, 1);
    // One nonzero sample on input 5 acts as a sync pulse. The sine must go on sounding with sync
    // switched on and pulses arriving.
    r.Audio(5)->data[3] = 10.0f;
    EXPECT_GT(Peak(r.Run(20), 320), 0.1);
    OscRig u;
    u.I(9, 7);
    // A marker in the output buffer: if the unknown wave set wrote anything, even silence, this
    // value would be gone.
    u.outputs[0].data[5] = 0.25f;
    u.Run(3);
    EXPECT_EQ(u.outputs[0].data[5], 0.25f);
}

TEST(QuillonOscillator, StepTableAndAliasing)
{
    using Modules::kStepTable;
    EXPECT_EQ(sizeof(kStepTable) / sizeof(float), 32u * 64u);
    EXPECT_LT(kStepTable[0], 1e-3f);
    // 32 x 64 entries make 2047 the last index. The step climbs from about 0 to 1, with an
    // overshoot in between that is checked below.
    EXPECT_NEAR(kStepTable[2047], 1.0f, 1e-5f);
    float peak = 0.0f;
    for (float v : kStepTable)
        peak = std::max(peak, v);
    EXPECT_GT(peak, 1.05f); // the band-limited step overshoots
    EXPECT_FLOAT_EQ(Modules::kNoteRatios[192], 1.0f);
    // Entry 192 is the ratio 1 and entry 0 lies 192 semitones, or 16 octaves, below it: 2^-16 =
    // 0.0000152588.
    EXPECT_NEAR(Modules::kNoteRatios[0], 1.52588e-05f, 1e-9f);

    // A 5 kHz saw: every component that is not a harmonic lies on a 1 kHz
    // grid; all of them below 20 kHz stay 40 dB under the fundamental.
    OscRig r;
    r.F(11, 5000.0f);
    std::vector<float> y = r.Run(300);
    // The 300 blocks give 9600 samples: the first half is settling time and the second half is
    // measured. Over 0.1 s each multiple of 1 kHz completes a whole number of cycles, so the
    // fundamental does not leak into the other readings.
    const size_t n0 = 4800, N = 4800; // 0.1 s: 500 periods
    // Magnitude of one frequency in the measured stretch, taken as a single Fourier sum. It is not
    // normalised, which does not matter because only ratios are used.
    auto magnitude = [&](double hz) {
        std::complex<double> sum = 0.0;
        for (size_t n = 0; n < N; ++n)
            sum += static_cast<double>(y[n0 + n]) * std::polar(1.0, -2.0 * M_PI * hz * static_cast<double>(n) / 48000.0);
        return std::abs(sum);
    };
    const double fundamental = magnitude(5000.0);
    double worst = 0.0;
    // Multiples of 5 kHz are the true harmonics and are passed over. What is left is folded
    // energy: the harmonic at 30 kHz, for instance, comes back at 48 - 30 = 18 kHz.
    for (int k = 1; k < 20; ++k)
        if (k % 5 != 0)
            worst = std::max(worst, magnitude(1000.0 * k));
    EXPECT_LT(20.0 * std::log10(worst / fundamental), -40.0);
}

// ---- multimode filter ------------------------------------------------------------------

struct FilterRig : ModuleRig {
    // Sets the cutoff to 1000 Hz. With flag 1 the mix goes from low-pass at 0 through notch at 0.5
    // to high-pass at 1; with flag 0 the filter is a band-pass. Start comes after the parameters,
    // so the filter begins at these settings.
    FilterRig(float mix, int32_t flag) : ModuleRig(Id::Filter)
    {
        F(4, 1000.0f);
        F(5, 0.0f);
        F(6, mix);
        I(7, flag);
        Start(false);
        in = Audio(0);
    }
    // Steady-state gain for a sine of `hz`.
    double Gain(double hz)
    {
        // The first 150 blocks let the filter settle, and the peaks are taken over the other 150.
        // That is 0.1 s, or five cycles of the lowest tone used, 50 Hz. The sine's argument counts
        // samples across blocks, so the input has no jumps at block edges.
        double inPeak = 0.0, outPeak = 0.0;
        for (int b = 0; b < 300; ++b) {
            for (int n = 0; n < 32; ++n)
                in->data[n] = 0.25f * static_cast<float>(std::sin(2.0 * M_PI * hz * (b * 32 + n) / 48000.0));
            Process();
            if (b >= 150)
                for (int n = 0; n < 32; ++n) {
                    inPeak = std::max(inPeak, std::fabs(static_cast<double>(in->data[n])));
                    outPeak = std::max(outPeak, std::fabs(static_cast<double>(outputs[0].data[n])));
                }
        }
        return outPeak / inPeak;
    }
    SignalItem* in;
};

TEST(QuillonFilter, ModesByMixAndFlag)
{
    // A passing tone must keep more than 0.7 of its peak and a stopped one less than 0.25. The
    // last case sends about 9091 Hz at mix 1, which a high-pass would let through, so it shows
    // that flag 0 overrides the mix.
    struct Case {
        const char* name;
        float mix;
        int32_t flag;
        double hz;
        bool passes;
    } const cases[] = {
        {"low-pass passes lows", 0.0f, 1, 100.0, true},      {"low-pass stops highs", 0.0f, 1, 10000.0, false},
        {"high-pass stops lows", 1.0f, 1, 100.0, false},     {"high-pass passes highs", 1.0f, 1, 10000.0, true},
        {"notch at the cutoff", 0.5f, 1, 1000.0, false},     {"notch passes lows", 0.5f, 1, 100.0, true},
        {"band-pass at the cutoff", 0.0f, 0, 1000.0, true},  {"band-pass stops lows", 0.0f, 0, 50.0, false},
        {"band-pass whatever the mix", 1.0f, 0, 20000.0 / 2.2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FilterRig r(c.mix, c.flag);
        const double g = r.Gain(c.hz);
        if (c.passes)
            EXPECT_GT(g, 0.7);
        else
            EXPECT_LT(g, 0.25);
    }
}

TEST(QuillonFilter, TheBandPassBlendTakesAboutThreeBlocks)
{
    FilterRig r(0.0f, 1);
    for (float& s : r.in->data)
        s = 0.0f;
    r.in->data[0] = 0.0f;
    r.Process();
    // The flag changes only after a block has run with the old mode, so the filter has a mode to
    // blend from.
    r.I(7, 0);
    // The blend moves half way per block: 0.5, 0.75, 0.875.
    for (float& s : r.in->data)
        s = 0.1f;
    // `fourth` is overwritten in each pass after the first, so it ends up with the last sample of
    // the fourth block.
    double first = 0.0, fourth = 0.0;
    for (int b = 0; b < 4; ++b) {
        r.Process();
        (b == 0 ? first : fourth) = r.outputs[0].data[31];
    }
    EXPECT_NE(first, fourth);
}

TEST(QuillonFilter, SilenceGivesSilenceAndAnUnconnectedFilterWritesSilence)
{
    FilterRig r(0.3f, 1);
    // Exact zeros are required: neither the filter's state nor its arithmetic may add an offset or
    // noise to a silent input.
    for (int b = 0; b < 10; ++b) {
        r.Process();
        for (float v : r.outputs[0].data)
            ASSERT_EQ(v, 0.0f);
    }
    ModuleRig u(Id::Filter);
    u.withList = true;
    // A stale sample from an earlier block. With no input connected the filter has to overwrite it
    // with silence, since whatever reads the output next would otherwise hear it again.
    u.outputs[0].data[7] = 0.5f;
    u.Process();
    EXPECT_EQ(u.outputs[0].data[7], 0.0f);
}

TEST(QuillonFilter, FiltersRunSideBySideSoundAsEachAlone)
{
    // Filters of different settings and inputs, each run alone (the one-lane
    // form), then 1, 5 or 11 of them at once through the kernel's deferred
    // list (one SIMD lane each, groups of four and eight, spare lanes
    // filled): every output is bit for bit the same.
    constexpr int kFilters = 11, kBlocks = 40;
    // Used for the lone runs and the grouped runs alike, so filter i has the same settings in
    // both. Start is called again because the one in the constructor saw the default parameters.
    auto settings = [](FilterRig& r, int i) {
        r.F(4, 200.0f + 700.0f * static_cast<float>(i));
        r.F(5, 0.09f * static_cast<float>(i));
        r.Control(1, 0.05f * static_cast<float>(i % 3));
        r.Start(false);
    };
    // Each filter gets a sine of its own frequency plus a spike at sample i of each block, so a
    // result written to the wrong lane would show up in the comparison.
    auto input = [](FilterRig& r, int i, int block) {
        for (int n = 0; n < 32; ++n)
            r.in->data[n] = 0.5f * static_cast<float>(std::sin(0.01 * (i + 1) * (block * 32 + n))) +
                            (n == i ? 0.3f : 0.0f);
    };
    std::vector<std::vector<float>> alone(kFilters);
    for (int i = 0; i < kFilters; ++i) {
        // Filters 3 and 7 are band-passes among the others, so a group mixes both modes. The
        // constructor arguments must stay the same as in the grouped run below.
        FilterRig r(0.1f * static_cast<float>(i % 10), i % 4 == 3 ? 0 : 1);
        settings(r, i);
        for (int b = 0; b < kBlocks; ++b) {
            input(r, i, b);
            r.Process();
            alone[i].insert(alone[i].end(), r.outputs[0].data, r.outputs[0].data + 32);
        }
    }
    for (const int together : {1, 5, kFilters}) {
        SCOPED_TRACE(together);
        std::vector<std::unique_ptr<FilterRig>> rigs;
        auto owner = std::make_unique<QuillonKernelGlobals>();
        QuillonKernelGlobals& shared = *owner;
        shared.SetSampleRate(48000.0f);
        InstallQuillonModules(shared.routines);
        // The rigs are held by pointer, so their addresses stay fixed while the vector grows.
        for (int i = 0; i < together; ++i) {
            rigs.push_back(std::make_unique<FilterRig>(0.1f * static_cast<float>(i % 10), i % 4 == 3 ? 0 : 1));
            settings(*rigs.back(), i);
            // Moves the module from its rig's own kernel globals to the shared ones, whose
            // deferred list then collects the work of all the rigs.
            rigs.back()->m.owner = &shared;
        }
        for (int b = 0; b < kBlocks; ++b) {
            // While this is set, Process only queues a filter's work. The outputs are not valid
            // until FinishDeferredWork has run, and the flag is cleared before that call.
            shared.deferring = true;
            for (int i = 0; i < together; ++i) {
                input(*rigs[i], i, b);
                rigs[i]->Process();
            }
            // Checked in each block, so it also shows that finishing the work empties the list;
            // otherwise the count would grow from block to block.
            EXPECT_EQ(shared.deferredCount, static_cast<uint32_t>(together));
            shared.deferring = false;
            FinishDeferredWork(shared);
            for (int i = 0; i < together; ++i)
                ASSERT_EQ(std::memcmp(rigs[i]->outputs[0].data, alone[i].data() + 32 * b, 32 * sizeof(float)), 0)
                    << "filter " << i << " block " << b;
        }
    }
}

// ---- voice output stage ------------------------------------------------------------------

struct OutputRig : ModuleRig {
    // Feeds a constant 1 into a stage that is switched on (word 10) and points the module's two
    // buses at the rig's own arrays. Because of those pointers, a copied rig would still write
    // into the original.
    explicit OutputRig(float pan = 0.0f) : ModuleRig(Id::OutputStage)
    {
        F(4, 1.0f);
        F(5, pan);
        I(10, 1);
        in = Audio(0);
        for (float& s : in->data)
            s = 1.0f;
        m.bus[0] = left;
        m.bus[1] = right;
    }
    SignalItem* in;
    float left[32] = {}, right[32] = {};
};

TEST(QuillonOutputStage, PanLawAndTheVoiceFactor)
{
    // Pan runs from -0.5 (left only) to 0.5 (right only), and the centre sends 0.75 to each side.
    struct Case {
        float pan, left, right;
    } const cases[] = {{0.0f, 0.75f, 0.75f}, {-0.5f, 1.0f, 0.0f}, {0.5f, 0.0f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pan);
        OutputRig r(c.pan);
        r.Process();
        // Spread 0: the voice factor is 0.5; the first sample is 0.5 x a.
        const float a = std::pow(4.0f, -64.0f / 48000.0f);
        // Here a = 4^(-64/48000), about 0.998, so the centre case expects 0.75 x 0.5 x 0.998 =
        // 0.374 on both sides.
        EXPECT_NEAR(r.left[0], c.left * 0.5f * a, 2e-4f);
        EXPECT_NEAR(r.right[0], c.right * 0.5f * a, 2e-4f);
    }
}

TEST(QuillonOutputStage, RaisedCosineFadesAndTheOffSwitch)
{
    // The same stage runs without a fade, with a fade-in (flag 1) and with a fade-out (flag 2).
    // Dividing by the plain run cancels the pan and level factors and leaves the fade curve alone.
    OutputRig plain, in, out;
    in.m.fadeFlag = 1;
    out.m.fadeFlag = 2;
    plain.Process();
    in.Process();
    out.Process();
    EXPECT_NEAR(in.left[0], 0.0f, 1e-6f);
    // The raised cosine at the last sample is 0.5 x (1 - cos(31 pi / 32)) = 0.9976. It stops just
    // short of 1 because the curve is spread over 32 steps.
    EXPECT_NEAR(in.left[31] / plain.left[31], 0.9976f, 1e-3f);
    EXPECT_NEAR(out.left[0] / plain.left[0], 1.0f, 1e-3f);
    EXPECT_NEAR(out.left[31] / plain.left[31], 1.0f - 0.9976f, 1e-3f);
    // A finished fade-in clears its flag, so the next block plays at full level. The fade-out
    // keeps its flag after the block.
    EXPECT_EQ(in.m.fadeFlag, 0);
    EXPECT_EQ(out.m.fadeFlag, 2);
    OutputRig off;
    off.I(10, 0);
    off.Process();
    // The bus arrays start as zeros, so a 0 here means that the switched-off stage has put no
    // signal on the bus.
    EXPECT_EQ(off.left[5], 0.0f);
}

// ---- voice modulator --------------------------------------------------------------------

struct BoardsRig : ModuleRig {
    BoardsRig() : ModuleRig(Id::VoiceModulator)
    {
        I(132, 1);
        U(158, 0x80000000u);
        // Words 159 to 190 hold the board taken by each of 32 voices, with -1 for none. The use
        // counts of the boards follow from word 191.
        for (uint32_t i = 159; i <= 190; ++i)
            I(i, -1);
        // Gives board b the value b x 0.1, so output 0 tells which board a voice has been given.
        for (uint32_t b = 0; b < 8; ++b)
            F(4 + 16 * b, static_cast<float>(b) * 0.1f);
        I(142, 1);
    }
    // Starts a note on the given voice and returns the board it was assigned. The voice number
    // goes into the instance field of the flags; state 5 lasts for one block and then becomes 6,
    // so that a further Process does not assign again. The voice must be below 32, or the word
    // read would belong to the use counts.
    int32_t Note(uint32_t voice)
    {
        m.flags = (m.flags & ~(0x3Fu << ModuleFlags::kInstanceShift)) | voice << ModuleFlags::kInstanceShift;
        m.voiceState = 5;
        Process();
        m.voiceState = 6;
        return static_cast<int32_t>(GetWord(record, 159 + voice));
    }
};

TEST(QuillonVoiceModulator, RotationSkipsBoardsThatAreOff)
{
    BoardsRig r;
    for (uint32_t b : {0u, 2u, 5u})
        r.I(134 + b, 1);
    std::vector<int32_t> taken;
    for (uint32_t v = 0; v < 6; ++v)
        taken.push_back(r.Note(v));
    // Only boards 0, 2 and 5 are on, so the rotation steps over the rest and starts again at 0 for
    // the fourth voice.
    EXPECT_EQ(taken, (std::vector<int32_t>{0, 2, 5, 0, 2, 5}));
    EXPECT_NEAR(r.Value(0), 0.5f, 1e-6f);
    // Voices 0 and 3 both took board 0, so its use count is 2.
    EXPECT_EQ(static_cast<int32_t>(GetWord(r.record, 191 + 0)), 2);
    // State 7 ends the note. The flags still name voice 5, the last one played, so it is board 5
    // whose count drops from 2 to 1 and voice 5 whose entry returns to -1.
    r.m.voiceState = 7;
    r.Process();
    EXPECT_EQ(static_cast<int32_t>(GetWord(r.record, 191 + 5)), 1);
    EXPECT_EQ(static_cast<int32_t>(GetWord(r.record, 159 + 5)), -1);
}

TEST(QuillonVoiceModulator, LeastUsedPicksTheFreeBoard)
{
    BoardsRig r;
    r.I(133, 3);
    for (uint32_t b : {0u, 1u, 2u})
        r.I(134 + b, 1);
    // The counts are set by hand to 2, 1 and 0, which leaves board 2 as the least used of the
    // three that are on.
    r.I(191 + 0, 2);
    r.I(191 + 1, 1);
    EXPECT_EQ(r.Note(4), 2);
}

// ---- program inputs ----------------------------------------------------------------------

TEST(QuillonProgInputs, BendSwitchTouchAndRelease)
{
    // Event 0 is the touch (127 on, 0 off) and event 1 the position, which is scaled by 1.04: 0.49
    // becomes 0.5096 and is clamped to 0.5. With bit 19 set, the first position after the touch is
    // the zero point, so 0.3 - 0.1 = 0.2. Release mode 3 keeps 0.2 x 1.04 = 0.208.
    struct Case {
        uint32_t word4;
        std::vector<std::pair<uint32_t, float>> events;
        float bend;
    } const cases[] = {
        {0, {{0, 127}, {1, 0.49f}}, 0.5f},                       // clamped after x 1.04
        {1u << 19, {{0, 127}, {1, 0.1f / 1.04f}, {1, 0.3f / 1.04f}}, 0.2f}, // touch reference
        {0, {{0, 127}, {1, 0.2f}, {0, 0}}, 0.0f},                // release mode 0
        {3u << 21, {{0, 127}, {1, 0.2f}, {0, 0}}, 0.208f},       // release mode 3 holds
    };
    for (const Case& c : cases) {
        // A new rig for each case, because the touch state, the reference and the bend carry over
        // from event to event.
        ModuleRig r(Id::ProgInputs);
        r.U(4, c.word4);
        for (const auto& e : c.events)
            Modules::ProgInputsEvent(r.m, e.first, e.second);
        EXPECT_NEAR(Modules::ProgInputsBend(r.m), c.bend, 1e-5f);
    }
}

TEST(QuillonProgInputs, TheReleaseRampReturnsToZero)
{
    ModuleRig r(Id::ProgInputs);
    // Release mode 1: the bend glides back after the touch ends, instead of dropping at once (mode
    // 0) or holding (mode 3).
    r.U(4, 1u << 21);
    Modules::ProgInputsEvent(r.m, 0, 127);
    Modules::ProgInputsEvent(r.m, 1, 0.3f);
    Modules::ProgInputsEvent(r.m, 0, 0);
    Modules::ProgInputsEvent(r.m, 1, 0.4f); // ignored while returning
    float previous = Modules::ProgInputsBend(r.m);
    int blocks = 0;
    // The test is for exactly 0, so the ramp has to end there and not merely come close, as a pure
    // exponential would.
    while (Modules::ProgInputsBend(r.m) != 0.0f && blocks < 2000) {
        // Event 2 advances the ramp by one block; its value is 0 and carries no position.
        Modules::ProgInputsEvent(r.m, 2, 0.0f);
        EXPECT_LE(Modules::ProgInputsBend(r.m), previous);
        previous = Modules::ProgInputsBend(r.m);
        ++blocks;
    }
    EXPECT_GT(blocks, 80); // about three 0.06 s time constants at 1500 blocks per second
    EXPECT_LT(blocks, 400);
}

// ---- chorus and delay -------------------------------------------------------------------

struct EffectRig : ModuleRig {
    explicit EffectRig(uint32_t id) : ModuleRig(id, 0)
    {
        // The delay memory is attached before Start. Member initialisers run ahead of the
        // constructor body, so the pointer is already valid at this point.
        g->delay = memory.get();
        Start(false);
    }
    std::unique_ptr<QuillonDelayMemory> memory = std::make_unique<QuillonDelayMemory>();
    float inL[32] = {}, inR[32] = {}, outL[32] = {}, outR[32] = {};
    // Processes one block from the rig's input arrays to its output arrays. The inputs keep their
    // contents between calls, so a test that wants a single impulse has to clear it after the
    // first block.
    void Run() { ProcessEffect(m, inL, inR, outL, outR); }
};

TEST(QuillonChorus, RatesGainAndAPlainDelayWithoutDepth)
{
    // Synced: 120 / 60 = 2 beats per second, and -4 stands for a quarter, giving 0.5 Hz. In the
    // free form below, the tempo plays no part.
    EXPECT_FLOAT_EQ(Modules::ChorusRate(true, 120.0f, 0.0f, -4.0f), 0.5f);
    EXPECT_FLOAT_EQ(Modules::ChorusRate(false, 120.0f, 1.0f, 0.0f), 0.5f);
    EXPECT_FLOAT_EQ(Modules::ChorusGain(0.5f), 1.5f);
    EXPECT_FLOAT_EQ(Modules::ChorusGain(1.0f), 1.0f);

    EffectRig r(Id::Chorus);
    r.F(13, 0.5f); // gain 1.5
    r.inL[0] = 1.0f;
    std::vector<float> left;
    for (int b = 0; b < 4; ++b) {
        r.Run();
        left.insert(left.end(), r.outL, r.outL + 32);
        r.inL[0] = 0.0f;
    }
    // Depth 0, delay 0: every line sits at 40 samples; lines 0 and 2 carry the left side.
    EXPECT_NEAR(left[40], 1.5f, 1e-4f);
    // The delay is a whole number of samples, so interpolation leaves nothing on either side of
    // the echo.
    EXPECT_NEAR(left[39] + left[41], 0.0f, 1e-4f);
}

// The feedback at the top of its knob: the four lines' echoes of an impulse
// die away by 8 dB a second (they held at full level for ever).
TEST(QuillonChorus, FullFeedbackDiesAway)
{
    EffectRig r(Id::Chorus);
    r.F(10, 1.0f);  // feedback
    r.F(14, 400.0f); // centre delay, samples
    for (int b = 0; b < 2000; ++b)
        r.Run(); // the centre glides in
    // Returns the peak of both sides over the given blocks. The input is cleared after each block,
    // so an impulse set just before the call sounds once, and the effect's state carries on from
    // call to call.
    auto peakOver = [&r](int blocks) {
        float peak = 0.0f;
        for (int b = 0; b < blocks; ++b) {
            r.Run();
            r.inL[0] = r.inR[0] = 0.0f;
            for (int i = 0; i < 32; ++i)
                peak = std::max({peak, std::fabs(r.outL[i]), std::fabs(r.outR[i])});
        }
        return peak;
    };
    r.inL[0] = r.inR[0] = 1.0f;
    const float early = peakOver(750); // 0-0.5 s
    // Only lets one second pass; the peak it returns is not needed.
    peakOver(1500);
    const float late = peakOver(750); // 1.5-2 s
    // Without a real echo in the first window, the decay check below would prove nothing.
    EXPECT_GT(early, 0.1f);
    // The windows start 1.5 s apart, so at least 12 dB must be lost. The floor of 1e-12 keeps the
    // logarithm finite if the echoes have died out completely.
    EXPECT_LT(20.0 * std::log10(std::max(late, 1e-12f) / early), -8.0 * 1.5);
}

TEST(QuillonDelay, SyncedTimesAndBounds)
{
    // 120 beats per minute are 2 per second: a ratio of 1 gives 48000 / 2 = 24000 samples, and a
    // ratio of 0.25 gives four times as long.
    EXPECT_FLOAT_EQ(Modules::DelayTime(true, 120.0f, 48000.0f, 0.0f, 1.0f), 24000.0f);
    EXPECT_FLOAT_EQ(Modules::DelayTime(true, 120.0f, 48000.0f, 0.0f, 0.25f), 96000.0f);
    EXPECT_FLOAT_EQ(Modules::DelayTime(false, 120.0f, 48000.0f, 10.0f, 0.0f), 65.0f);
    // The longest time is ten seconds less one block: 480000 - 32 samples. The shortest, checked
    // above, is 65.
    EXPECT_FLOAT_EQ(Modules::DelayTime(false, 120.0f, 48000.0f, 1e9f, 0.0f), 479968.0f);
}

TEST(QuillonDelay, PingPongRepeatsRightThenLeft)
{
    EffectRig r(Id::Delay);
    r.F(4, 100.0f);
    r.F(5, 100.0f);
    r.F(8, 0.5f);
    r.F(9, 0.5f);
    r.I(15, 1);
    // Start is repeated after the parameters, because the constructor's call came before the delay
    // times were set.
    r.Start(false);
    r.inL[0] = 1.0f;
    std::vector<float> left, right;
    for (int b = 0; b < 20; ++b) {
        r.Run();
        left.insert(left.end(), r.outL, r.outL + 32);
        right.insert(right.end(), r.outR, r.outR + 32);
        r.inL[0] = 0.0f;
    }
    // Index of the first sample that is clearly audible, or -1 if there is none. The assertions on
    // the result rule out -1 before the times are compared.
    auto firstAbove = [](const std::vector<float>& x) {
        for (size_t n = 0; n < x.size(); ++n)
            if (std::fabs(x[n]) > 1e-3f)
                return static_cast<int>(n);
        return -1;
    };
    const int r1 = firstAbove(right), l1 = firstAbove(left);
    ASSERT_GE(r1, 0);
    ASSERT_GE(l1, 0);
    EXPECT_NEAR(r1, 100, 2);
    // The impulse went in on the left, yet the left output stays quiet until the second repeat,
    // near sample 200. The effect's output therefore carries the repeats without the direct sound.
    EXPECT_GT(l1, r1 + 90);
}

// Both feedback words at the top, with the damping filter's 300 Hz band and
// the ping-pong path adding to the loop: a short echo of a tone at the band's
// centre dies away by 8 dB a second (the repeats held up at the saturation's
// level, or grew to it).
TEST(QuillonDelay, FullFeedbackDiesAwayWithDampingAndPingPong)
{
    const struct {
        float damping;
        int32_t pingPong;
    } cases[] = {{0.0f, 0}, {1.0f, 0}, {0.0f, 1}, {1.0f, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "damping " << c.damping << ", ping-pong " << c.pingPong);
        EffectRig r(Id::Delay);
        // 2400 samples hold exactly 15 cycles of 300 Hz, so each repeat meets the next in phase.
        // That is the hardest case for a loop that has to die away.
        r.F(4, 2400.0f);
        r.F(5, 2400.0f);
        r.F(8, 1.0f);
        r.F(9, 1.0f);
        r.F(12, c.damping);
        r.I(15, c.pingPong);
        r.Start(false);
        // 0.1 s of the tone, then silence; the peaks over 0.1-0.6 s and 2.1-2.6 s.
        auto peakOver = [&r](int blocks, bool tone, int& n) {
            // The sample counter n is passed by reference and runs on through all four calls, so
            // the tone's phase does not jump between blocks.
            float peak = 0.0f;
            for (int b = 0; b < blocks; ++b) {
                for (int i = 0; i < 32; ++i, ++n)
                    r.inL[i] = r.inR[i] = tone ? 0.5f * std::sin(2.0f * 3.14159265f * 300.0f * float(n) / 48000.0f) : 0.0f;
                r.Run();
                for (int i = 0; i < 32; ++i)
                    peak = std::max({peak, std::fabs(r.outL[i]), std::fabs(r.outR[i])});
            }
            return peak;
        };
        int n = 0;
        peakOver(150, true, n);
        const float early = peakOver(750, false, n);
        peakOver(3000, false, n);
        const float late = peakOver(750, false, n);
        // Makes sure that there are repeats to measure; silence from the start would otherwise
        // pass the decay check.
        EXPECT_GT(early, 0.01f);
        EXPECT_LT(20.0 * std::log10(std::max(late, 1e-12f) / early), -8.0 * 2.0);
    }
}

// ---- arpeggiator -----------------------------------------------------------------------

uint32_t NoteOn(uint8_t note) { return 18u | 0x90u << 8 | static_cast<uint32_t>(note) << 16 | 100u << 24; }

// Holds the given notes, all sent before the first tick, and returns the first `steps` notes
// played. Bit 0 of the flags switches the arpeggiator on and is added here. If too few notes come
// within the block limit, the shorter list fails the caller's comparison.
std::vector<int> Pattern(uint32_t flags, std::initializer_list<uint8_t> notes, int steps)
{
    Modules::Arpeggiator a;
    a.Reset();
    Modules::ArpeggioSettings s;
    s.flags = flags | 1u;
    // A free rate of 60 gives a step every 375 blocks, so this rate, 200 times as fast, gives one
    // about every two blocks.
    s.freeRate = 60.0f * 200.0f; // a step every few blocks
    for (uint8_t n : notes)
        a.NoteInput(NoteOn(n), s);
    std::vector<int> played;
    for (int block = 0; block < 100000 && static_cast<int>(played.size()) < steps; ++block) {
        const Modules::ArpeggioStep st = a.Tick(0, s, 48000.0f, 120.0f);
        // A message word of 0 means that no note starts in this block; otherwise the note number
        // sits in bits 16 to 23.
        if (st.noteOn)
            played.push_back((st.noteOn >> 16) & 0xFF);
    }
    return played;
}

TEST(QuillonArpeggiator, OrdersOverTheHeldNotes)
{
    // The order starts at bit 2 (0 up, 1 down, 2 up and down) and the number of added octaves at
    // bit 5. In the last case 120 + 12 = 132 is already past 127, so the seven higher octaves are
    // dropped without leaving gaps and 120 follows itself.
    struct Case {
        const char* name;
        uint32_t flags;
        std::initializer_list<uint8_t> notes;
        std::vector<int> expected;
    } const cases[] = {
        {"up over two octaves", 0u << 2 | 1u << 5, {60, 64, 67}, {60, 64, 67, 72, 76, 79, 60}},
        {"slot order, not pitch order", 0u << 2, {67, 60}, {67, 60, 67}},
        {"up/down turns without repeating", 2u << 2, {60, 64, 67}, {60, 64, 67, 64, 60, 64}},
        {"down starts at the top octave", 1u << 2 | 1u << 5, {60, 64}, {76, 72, 64, 60, 76}},
        {"notes past 127 are skipped", 0u << 2 | 7u << 5, {120}, {120, 120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Pattern(c.flags, c.notes, static_cast<int>(c.expected.size())), c.expected);
    }
}

TEST(QuillonArpeggiator, StepsEveryQuarterSecond)
{
    // Both cases come to four steps per second: synced (bit 1), 2 beats per second x 2; free, a
    // rate of 60.
    struct Case {
        uint32_t flags;
        float synced, free;
    } const cases[] = {{2u, 2.0f, 0.0f}, {0u, 0.0f, 60.0f}};
    for (const Case& c : cases) {
        Modules::Arpeggiator a;
        a.Reset();
        Modules::ArpeggioSettings s;
        s.flags = c.flags | 1u;
        s.syncedRate = c.synced;
        s.freeRate = c.free;
        a.NoteInput(NoteOn(60), s);
        std::vector<int> at;
        for (int block = 0; block < 1600; ++block)
            if (a.Tick(0, s, 48000.0f, 120.0f).noteOn)
                at.push_back(block);
        ASSERT_GE(at.size(), 3u);
        EXPECT_EQ(at[0], 0); // the first note sounds at the next tick
        EXPECT_NEAR(at[2] - at[1], 375, 1); // 0.25 s of 32-sample blocks at 48 kHz
    }
}

TEST(QuillonArpeggiator, ReleasingTheLastKeySendsTheFinalNoteOff)
{
    Modules::Arpeggiator a;
    a.Reset();
    Modules::ArpeggioSettings s;
    s.flags = 1u;
    a.NoteInput(NoteOn(60), s);
    // A note has to be sounding before the key is released, or there would be nothing for the
    // final note-off to end.
    EXPECT_NE(a.Tick(0, s, 48000.0f, 120.0f).noteOn, 0u);
    a.NoteInput(18u | 0x80u << 8 | 60u << 16, s);
    // The tick after the release still has work to do with no keys held: it ends note 60 and must
    // not start another.
    const Modules::ArpeggioStep st = a.Tick(0, s, 48000.0f, 120.0f);
    EXPECT_EQ((st.noteOff >> 16) & 0xFF, 60u);
    EXPECT_EQ(st.noteOn, 0u);
}

// ---- synth output ---------------------------------------------------------------------

TEST(QuillonSynthOutput, LimiterAndGainRamp)
{
    ModuleRig r(Id::SynthOutput);
    r.F(4, 1.0f);
    r.U(5, 1);
    r.Start(false);
    float inL[32], inR[32], outL[32], outR[32];
    double inPeak = 0.0, outPeak = 0.0;
    for (int b = 0; b < 3000; ++b) {
        for (int n = 0; n < 32; ++n)
            inL[n] = inR[n] = static_cast<float>(std::sin(2.0 * M_PI * 441.0 * (b * 32 + n) / 48000.0));
        ProcessEffect(r.m, inL, inR, outL, outR);
        // The first 2500 blocks, about 1.7 s, let the limiter and the gain settle before the peaks
        // are compared.
        if (b > 2500)
            for (int n = 0; n < 32; ++n) {
                inPeak = std::max(inPeak, std::fabs(static_cast<double>(inL[n])));
                outPeak = std::max(outPeak, std::fabs(static_cast<double>(outL[n])));
            }
    }
    // A sine's envelope sits a little under 0 dB.
    EXPECT_NEAR(20.0 * std::log10(outPeak / inPeak), -6.4, 0.5);
    // A full-scale wave of constant magnitude: envelope 0 dB, over 12.
    ModuleRig q(Id::SynthOutput);
    q.F(4, 1.0f);
    q.U(5, 1);
    q.Start(false);
    // The sign alternates from sample to sample while the magnitude stays at 1, so the envelope
    // has no ripple and the tolerance can be ten times tighter than for the sine.
    for (int b = 0; b < 3000; ++b) {
        for (int n = 0; n < 32; ++n)
            inL[n] = inR[n] = (n & 1) ? 1.0f : -1.0f;
        ProcessEffect(q.m, inL, inR, outL, outR);
    }
    EXPECT_NEAR(20.0 * std::log10(std::fabs(outL[31])), -6.81, 0.05);

    ModuleRig g(Id::SynthOutput);
    g.F(4, 1.0f);
    g.Start(false);
    for (int n = 0; n < 32; ++n)
        inL[n] = inR[n] = 0.0f;
    // Word 5 is not set here, so the gain acts without the limiter. 400 blocks of silence, 12800
    // samples, give it time to reach its starting value of 1.
    for (int b = 0; b < 400; ++b)
        ProcessEffect(g.m, inL, inR, outL, outR);
    g.F(4, 0.0f);
    int samples = 0;
    float previous = 1.0f;
    for (int b = 0; b < 200; ++b) {
        for (int n = 0; n < 32; ++n)
            inL[n] = inR[n] = (n & 1) ? 0.5f : -0.5f; // no DC for the DC block to take
        ProcessEffect(g.m, inL, inR, outL, outR);
        for (int n = 0; n < 32; ++n) {
            // The input's magnitude is 0.5 at each sample, so this division reads the gain
            // directly.
            const float gain = std::fabs(outL[n]) / 0.5f;
            // The gain may not drop by 0.01 or more between neighbouring samples, block edges
            // included, which rules out an audible step.
            EXPECT_LT(previous - gain, 0.01f);
            previous = gain;
            // 0.368 is 1/e. An exponential fall from 1 stays above it for one time constant, so
            // the number of samples counted is the time constant itself.
            samples += gain > 0.368f;
        }
    }
    EXPECT_NEAR(samples, 1000, 60); // a time constant of about a thousand samples
}

} // namespace
} // namespace Norvane::Quillon::Test
