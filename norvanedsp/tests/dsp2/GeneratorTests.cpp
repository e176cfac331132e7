// The generator base: run modes, held notes, transport, periods.
#include "GeneratorHarness.h"
#include "generators/IGenerator.h"

#include <gtest/gtest.h>

using Norvane::dsp::BlockContext;
using Norvane::dsp::IGenerator;
using namespace dsp2test;

namespace {

// Counts the calls to Generate and Restart, so a test can tell a restart from mere running. Its
// one parameter of its own, Extra, comes after the base's six and so has index 6.
struct TestGenerator : IGenerator {
    int restarts = 0;
    int generated = 0;
    TestGenerator() : IGenerator("TestGenerator", 1, {"Extra"}) {}
    bool Generate(BlockContext&) override
    {
        ++generated;
        return true;
    }
    void Restart() override { ++restarts; }
};

// One frame lasts a millisecond at this rate, so periods in frames read as milliseconds.
constexpr float kRate = 1000.0f;

// Leaves the generator switched on with the raw mode value but runs no block. The tests run one
// block before they read modes, counts or periods.
void Start(TestGenerator& g, float mode, int alternate = 0)
{
    g.SetAlternateModes(alternate);
    g.Prepare(kRate, 1);
    g.SetParameter(IGenerator::kOnOff, 1.0f);
    g.SetParameter(IGenerator::kMode, mode);
}

} // namespace

TEST(IGenerator, ParametersAndModeTable)
{
    TestGenerator g;
    ASSERT_EQ(g.GetNumParameters(), 7u);
    EXPECT_EQ(g.GetParameterFullName(5), "TestGenerator_IsRunning");
    EXPECT_EQ(g.GetParameterFullName(6), "TestGenerator_Extra");
    EXPECT_EQ(g.GetNumInputs(), 0u);
    EXPECT_EQ(g.GetNumOutputs(), 1u);

    struct Case {
        float value;
        int alternate;
        int mode;
        bool active; // with no note held and not latched
    };
    // Without the alternate flag the value is the mode, even 7. With it, 0 and 1 become modes 4
    // and 5, 2 becomes 0 and 3 stays 3. In this table only modes 2 and 4 run with no key held and
    // the transport stopped.
    const Case cases[] = {{0, 0, 0, false}, {1, 0, 1, false}, {2, 0, 2, true}, {3, 0, 3, false}, {7, 0, 7, false},
                          {2, 1, 0, false}, {3, 1, 3, false}, {0, 1, 4, true}, {1, 1, 5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        SCOPED_TRACE(c.alternate);
        // A fresh generator and host for each case, so that no held note or latch carries over.
        TestGenerator t;
        Start(t, c.value, c.alternate);
        Host host;
        host.Block(t, 1, kRate);
        EXPECT_EQ(t.GetMode(), c.mode);
        EXPECT_EQ(t.IsActive(), c.active);
        EXPECT_EQ(t.GetParameterSlot(IGenerator::kIsRunning).value, c.active ? 1.0f : 0.0f);
    }
}

TEST(IGenerator, HeldNotesRestartAndLatch)
{
    TestGenerator g;
    Start(g, 0.0f);
    Host host;
    host.Block(g, 1, kRate);
    // Taken after the first block, so restarts during set-up do not count.
    const int before = g.restarts;

    // Mode 0: the first key restarts, a second does not; velocity 0 releases.
    host.Note(0x90, 60);
    host.Block(g, 1, kRate);
    EXPECT_EQ(g.restarts, before + 1);
    EXPECT_TRUE(g.IsActive());
    host.Note(0x90, 64);
    host.Block(g, 1, kRate);
    EXPECT_EQ(g.restarts, before + 1);
    host.Note(0x80, 60);
    host.Note(0x90, 64, 0);
    // Both releases arrive in one block, one as a note off and one as a note on of velocity 0; the
    // state read afterwards must reflect both.
    host.Block(g, 1, kRate);
    EXPECT_FALSE(g.IsActive());
    EXPECT_EQ(g.GetParameterSlot(IGenerator::kIsRunning).value, 0.0f);
    // Notes beyond 127 are not tracked.
    host.Note(0x90, 200);
    host.Block(g, 1, kRate);
    EXPECT_FALSE(g.AnyNoteHeld());

    // Mode 1 latches: a key starts it, and it runs on after the release.
    g.SetParameter(IGenerator::kMode, 1.0f);
    host.Note(0x90, 60);
    host.Block(g, 1, kRate);
    // The release comes in a later block than the key, so the latch has to outlast a block in
    // which no key is held.
    host.Note(0x80, 60);
    host.Block(g, 1, kRate);
    EXPECT_TRUE(g.IsActive());

    // Mode 2 ignores notes and clears the held ones.
    g.SetParameter(IGenerator::kMode, 2.0f);
    host.Note(0x90, 61);
    host.Block(g, 1, kRate);
    EXPECT_FALSE(g.AnyNoteHeld());
}

TEST(IGenerator, TransportAndSwitch)
{
    TestGenerator g;
    Start(g, 3.0f);
    Host host;
    host.Block(g, 1, kRate);
    EXPECT_FALSE(g.IsActive());
    // The change from stopped to playing must cost exactly one restart.
    const int before = g.restarts;
    host.playing = true;
    host.Block(g, 1, kRate);
    EXPECT_EQ(g.restarts, before + 1);
    EXPECT_TRUE(g.IsActive());
    host.playing = false;
    host.Block(g, 1, kRate);
    EXPECT_FALSE(g.IsActive());

    // Switching off restarts and reports not running.
    g.SetParameter(IGenerator::kMode, 2.0f);
    host.Block(g, 1, kRate);
    // Seen at 1 first, so the 0 below comes from the switch.
    EXPECT_EQ(g.GetParameterSlot(IGenerator::kIsRunning).value, 1.0f);
    const int r = g.restarts;
    g.SetParameter(IGenerator::kOnOff, 0.0f);
    host.Block(g, 1, kRate);
    EXPECT_EQ(g.restarts, r + 1);
    EXPECT_EQ(g.GetParameterSlot(IGenerator::kIsRunning).value, 0.0f);
}

TEST(IGenerator, Periods)
{
    TestGenerator g;
    Start(g, 2.0f);
    // 4 Hz at 1000 frames per second is 250 frames.
    g.SetParameter(IGenerator::kRateUnSynced, 4.0f);
    Host host;
    host.Block(g, 1, kRate);
    EXPECT_FLOAT_EQ(g.GetPeriod(), 250.0f); // rate / Hz

    g.SetParameter(IGenerator::kMidiSync, 1.0f);
    g.SetParameter(IGenerator::kRateSynced, 7.0f); // one bar
    host.Block(g, 1, kRate);
    // Four beats at the host's default tempo of 120 last 2 s, so 2000 frames; at 60 the bar takes
    // 4000.
    EXPECT_FLOAT_EQ(g.GetPeriod(), 2000.0f);
    host.tempo = 60.0f;
    host.Block(g, 1, kRate);
    EXPECT_FLOAT_EQ(g.GetPeriod(), 4000.0f);
    // Indexes past the table take its last entry; a tempo of 0 is not taken.
    g.SetParameter(IGenerator::kRateSynced, 99.0f);
    host.tempo = 0.0f;
    host.Block(g, 1, kRate);
    // The tempo of 60 from the block before still holds: a bar of 4 s, over 32, is 0.125 s or 125
    // frames.
    EXPECT_FLOAT_EQ(g.GetPeriod(), 240.0f / 60.0f / 32.0f * kRate);
}
