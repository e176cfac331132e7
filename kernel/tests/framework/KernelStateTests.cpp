/*
 * Steps a program through its numbered states and checks which messages move it, when notes are
 * let in and what a fresh kernel looks like. Step advances the state machine and may queue
 * messages; ProcessMessages runs them and can change the state again, so a test has to call both
 * in turn. A start sets a hold that keeps notes out until the program has settled in state 11, or
 * in 1 when nothing is loaded. The last tests cover the sample rate and the initial values.
 */
#include "TestKernel.h"

#include <gtest/gtest.h>

#include <vector>

namespace Norvane::Test {
namespace {

// Steps the state machine and runs what it queued, as a block entry does,
// recording every state the program passes through.
std::vector<uint32_t> RunBlocks(TestKernel& kernel, int blocks)
{
    std::vector<uint32_t> states;
    for (int i = 0; i < blocks; ++i) {
        // The state is read after the step and again after the messages, since either can change
        // it. Repeats are merged, so the list shows the path and not the time spent in each state.
        const uint32_t state = kernel.Step();
        if (states.empty() || states.back() != state)
            states.push_back(state);
        kernel.ProcessMessages();
        const uint32_t after = kernel.ProgramState();
        if (states.back() != after)
            states.push_back(after);
        // Clears the hold only once the last step reported a settled state and the program is at
        // one of its two resting states, running (11) or idle (1).
        if (kernel.lastSettled && (after == 11 || after == 1))
            kernel.ClearAllProgramsHold();
    }
    return states;
}

TEST(KernelStates, ProgramStartRunsThroughItsStatesToRunning)
{
    struct Case {
        uint32_t mode;
        std::vector<uint32_t> expected;
    };
    // Mode 3 passes through the extra state 10 on its way to 11, where mode 1 goes there straight
    // from 9.
    const Case cases[] = {
        {1, {2, 6, 3, 4, 9, 11}},
        {3, {2, 6, 3, 4, 9, 10, 11}},
    };
    for (const Case& c : cases) {
        TestKernel kernel;
        kernel.SetVoiceMode(c.mode);
        kernel.MakeRunning();
        ASSERT_EQ(kernel.Run({MakeMessage(33, 1)}), 0);
        EXPECT_EQ(kernel.ProgramState(), 2u);
        EXPECT_TRUE(kernel.Holding());
        // Four steps in state 2, then 6.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(kernel.Step(), 2u);
        EXPECT_EQ(kernel.Step(), 6u);
        // 6 queues message 77, whose set-up step stops the program: 3 -> 4.
        EXPECT_EQ(kernel.Step(), 3u);
        EXPECT_EQ(kernel.ProcessMessages(), 0);
        EXPECT_EQ(kernel.calls[0].what, 77u);
        EXPECT_EQ(kernel.Step(), 4u);
        // Reaching state 4 is reported. The program waits there for its data, so message 94 has to
        // come from the test.
        EXPECT_TRUE(kernel.lastReport);
        // The program data arrives; 94 marks the program loaded.
        ASSERT_EQ(kernel.Run({MakeMessage(94, 0, 1)}), 0);
        const std::vector<uint32_t> states = RunBlocks(kernel, 4);
        // The first four states were checked step by step above; only the rest comes from
        // RunBlocks.
        std::vector<uint32_t> all = {2, 6, 3, 4};
        all.insert(all.end(), states.begin(), states.end());
        EXPECT_EQ(all, c.expected) << "mode " << c.mode;
        EXPECT_EQ(kernel.ProgramState(), 11u);
        EXPECT_TRUE(kernel.ProgramActive());
        EXPECT_FALSE(kernel.Holding());
    }
}

TEST(KernelStates, ProgramReadyReservesAndQueuesTheLoadThenTheProgramRuns)
{
    TestKernel kernel;
    kernel.SetVoiceMode(2);
    kernel.Record(0).state = 4; // stopped after a start, waiting for its data
    ASSERT_EQ(kernel.Run({MakeMessage(35, 1), 0}), 0);
    // 94 ran at once: loaded, and the mono program's voice was pre-started.
    EXPECT_EQ(kernel.ProgramState(), 9u);
    EXPECT_TRUE(kernel.Record(0).state & ProgramStateBits::kLoaded);
    EXPECT_EQ(kernel.Step(), 10u);
    EXPECT_EQ(kernel.Step(), 11u);
    // Voice 0 already belongs to the program and is ready before any note has been played.
    EXPECT_EQ(kernel.Globals().voicePool.ProgramMask(0), 1u);
    EXPECT_EQ(kernel.VoiceAt(0)->State(), static_cast<uint32_t>(kVoiceReady));
    EXPECT_EQ(kernel.VoiceAt(0)->ProgramIndex(), 0u);
}

TEST(KernelStates, AllNotesOffRunsThroughFourteenAndEightBackToRunning)
{
    for (uint32_t mode : {1u, 4u}) {
        TestKernel kernel;
        kernel.SetVoiceMode(mode);
        kernel.MakeRunning();
        ASSERT_EQ(kernel.Run({TestKernel::Controller(123, 0, 0)}), 0);
        EXPECT_EQ(kernel.ProgramState(), 14u);
        EXPECT_EQ(kernel.program.notifications, 1);
        EXPECT_EQ(kernel.program.lastNotification, 0);
        EXPECT_TRUE(kernel.program.flags & Program::kFlagFading);
        // The program stays loaded, which is why it returns to 11 by way of 8 and never waits for
        // data in state 4.
        EXPECT_TRUE(kernel.Record(0).state & ProgramStateBits::kLoaded);
        const std::vector<uint32_t> states = RunBlocks(kernel, 6);
        const std::vector<uint32_t> expected =
            mode == 1 ? std::vector<uint32_t>{14, 8, 11} : std::vector<uint32_t>{14, 8, 10, 11};
        EXPECT_EQ(states, expected) << "mode " << mode;
        // The fade has to be undone by the end: with the flag still set or the gain below 1, the
        // program would not be back at full level.
        EXPECT_FALSE(kernel.program.flags & Program::kFlagFading);
        EXPECT_FLOAT_EQ(kernel.program.fadeGain, 1.0f);
    }
}

TEST(KernelStates, ProgramStartFromAnotherStateIsAnError)
{
    TestKernel kernel;
    // A start is refused in state 6. Data 1 means the first program, record 0, and data 0 means
    // all programs; each form has its own error code.
    kernel.Record(0).state = 6 | ProgramStateBits::kResetMarker;
    EXPECT_EQ(kernel.Run({MakeMessage(33, 1)}), -1);
    EXPECT_EQ(kernel.Globals().errorStatus, KernelError::ProgramStartState);
    // Set again so that the second check does not depend on what the refused start left behind.
    kernel.Record(0).state = 6 | ProgramStateBits::kResetMarker;
    EXPECT_EQ(kernel.Run({MakeMessage(33, 0)}), -1);
    EXPECT_EQ(kernel.Globals().errorStatus, KernelError::ProgramStartStateAll);
}

TEST(KernelStates, NoteWordsAreDroppedWhileAHoldFlagIsSet)
{
    TestKernel kernel;
    kernel.MakeRunning();
    ASSERT_EQ(kernel.Run({MakeMessage(33, 1)}), 0);
    ASSERT_TRUE(kernel.Holding());
    // Setting both bits rules out a missing load or enable as the reason for the dropped note.
    // Dropping is not an error: Run still returns 0.
    kernel.Record(0).state |= ProgramStateBits::kLoaded | ProgramStateBits::kEnabled;
    EXPECT_EQ(kernel.Run({TestKernel::NoteOn(60, 100)}), 0);
    EXPECT_EQ(kernel.program.notes.Count(), 0);
    EXPECT_EQ(kernel.PushNote(TestKernel::NoteOn(61, 100)), 0);

    kernel.MakeRunning();
    // Puts the program one step before running, so that a single Step brings it to 11, where notes
    // are accepted again.
    kernel.Record(0).state = (kernel.Record(0).state & ~0xFu) | 10;
    kernel.Step();
    EXPECT_EQ(kernel.ProgramState(), 11u);
    EXPECT_FALSE(kernel.Holding());
    EXPECT_EQ(kernel.Run({TestKernel::NoteOn(60, 100)}), 0);
    EXPECT_EQ(kernel.program.notes.Count(), 1);
}

TEST(KernelStates, ResetThenStartEndsIdleInStateOne)
{
    TestKernel kernel;
    kernel.MakeRunning();
    // Message 74 clears the loaded bit that a start alone leaves in place, so the path goes from 4
    // to 1 instead of on to 9.
    ASSERT_EQ(kernel.Run({MakeMessage(33, 1), MakeMessage(74, 1)}), 0);
    EXPECT_FALSE(kernel.Record(0).state & ProgramStateBits::kLoaded);
    const std::vector<uint32_t> states = RunBlocks(kernel, 8);
    EXPECT_EQ(states, (std::vector<uint32_t>{2, 6, 3, 4, 1}));
}

} // namespace
} // namespace Norvane::Test

namespace Norvane::Test {
namespace {

// Has a module in slot 20 only and counts hook calls. One call per accepted rate shows that empty
// slots are skipped.
class RateKernel : public TestKernel {
  public:
    // The address of a plain int is enough, because the hook here never looks at the module.
    void* GlobalModuleAtSlot(uint32_t slot) override { return slot == 20 ? &module : nullptr; }
    void ModuleSampleRateHook(uint32_t slot, void* m) override { ++hooks; }
    int module = 0;
    int hooks = 0;
};

TEST(KernelStates, SampleRateSetsTheDerivedValuesOnceAndIgnoresNonPositiveRates)
{
    RateKernel kernel;
    kernel.SetSampleRate(48000.0f);
    const KernelGlobals& g = kernel.Globals();
    EXPECT_FLOAT_EQ(g.sampleRate, 48000.0f);
    EXPECT_FLOAT_EQ(g.samplePeriod, 1.0f / 48000.0f);
    EXPECT_FLOAT_EQ(g.millisecondsPerSample, 1000.0f / 48000.0f);
    // A block is 32 samples: 48000 / 32 = 1500 blocks per second.
    EXPECT_FLOAT_EQ(g.blocksPerSecond, 1500.0f);
    EXPECT_FLOAT_EQ(g.blockSeconds, 32.0f / 48000.0f);
    EXPECT_EQ(kernel.hooks, 1);
    // An unchanged rate must not run the hooks again, and 0 or a negative rate must not reach the
    // divisions behind the derived values.
    kernel.SetSampleRate(48000.0f);
    kernel.SetSampleRate(0.0f);
    kernel.SetSampleRate(-44100.0f);
    EXPECT_EQ(kernel.hooks, 1);
    EXPECT_FLOAT_EQ(g.sampleRate, 48000.0f);
    EXPECT_FLOAT_EQ(g.tempo, 120.0f);
}

TEST(KernelStates, InitialiseGivesEveryVoiceItsNumberAndNoProgram)
{
    TestKernel kernel;
    for (uint32_t v = 0; v < kKernelMaxVoices; ++v) {
        const Voice* voice = kernel.VoiceAt(v);
        EXPECT_EQ(voice->Index(), v);
        EXPECT_EQ(voice->ProgramIndex(), kNoProgram);
        EXPECT_TRUE(voice->FreeBit());
        EXPECT_EQ(voice->State(), static_cast<uint32_t>(kVoiceFree));
        EXPECT_EQ(kernel.Globals().voiceProgram[v], static_cast<int32_t>(kNoProgram));
    }
    EXPECT_EQ(kernel.Globals().kernel, &kernel);
    EXPECT_EQ(kernel.ProgramAt(0), &kernel.program);
    // A new program is idle in state 1, with the reset marker as the only flag set.
    EXPECT_EQ(kernel.Record(0).state, 1u | ProgramStateBits::kResetMarker);
    EXPECT_EQ(kernel.MessageRing().Free(), 131072);
    EXPECT_EQ(kernel.MidiRing().Free(), 32);
    // The outgoing channel is closed: no module event leaves.
    EXPECT_EQ(kernel.PostModuleEvent(1, 2, 3, 4, 5, 12), nullptr);
}

} // namespace
} // namespace Norvane::Test
