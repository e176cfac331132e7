// The expander synth's kernel driven through posted words and blocks:
// messages, note assignment, the block process, program, voices, live
// connections and the refusals of out-of-range words.

#include "QuillonTestKernel.h"
#include "RealTimeGuard.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace Norvane::Quillon::Test {
namespace {

// Builds the three-word message that changes a kernel setting and returns its length. Message 120
// carries 1 here for a setting; with 0 in that place it removes a connection, as in the live
// connection test.
uint32_t SettingMessage(uint32_t number, uint32_t value, uint32_t* words)
{
    words[0] = MakeMessage(120, 1);
    words[1] = number;
    words[2] = value;
    return 3;
}

// Puts the change in the ring and no more. It takes effect when Service or a block works through
// the messages, so a test that reads the result has to do one of these first.
void PostSetting(DefaultKernel& k, uint32_t number, uint32_t value)
{
    uint32_t w[3];
    SettingMessage(number, value, w);
    k.kernel.Post(w, 3);
}

// The low digit of the status byte is 1, the part bit that the kernel asks for; the controller
// test below shows a message without it being ignored.
uint32_t NoteOn(uint32_t key, uint32_t velocity = 100)
{
    return MakeMidiWord(18, 0x91, key, velocity);
}

uint32_t NoteOff(uint32_t key)
{
    return MakeMidiWord(18, 0x81, key, 0);
}

// ---- messages -----------------------------------------------------------------

TEST(QuillonMessages, RingHoldsItsWordsAndRefusesOneMore)
{
    DefaultKernel k(false);
    auto& ring = k.kernel.MessageRing();
    // 0x80000 is 524,288 words. The ring takes them all in one append, so no place is kept back to
    // tell a full ring from an empty one.
    std::vector<uint32_t> words(0x80000, MakeMessage(34));
    EXPECT_EQ(ring.Append(words.data(), 0x80000), 0);
    EXPECT_EQ(ring.Free(), 0);
    const uint32_t one = 0;
    // A refused append changes neither count, so the messages already waiting are not disturbed.
    EXPECT_EQ(ring.Append(&one, 1), -1);
    EXPECT_EQ(ring.Free(), 0);
    EXPECT_EQ(ring.Pending(), 0x80000);
}

TEST(QuillonMessages, ModulationBendControllersAndHold)
{
    DefaultKernel k;
    ASSERT_EQ(k.kernel.ProgramState(), 11u);
    ASSERT_TRUE(k.kernel.ProgramActive(0));
    // 36: low half 0, high half 8128.
    k.Post({MakeMessage(36, 1, 0), 8128u << 16});
    k.Service();
    // Each 16-bit half is divided by 16256 and lowered by 0.5: 0 gives -0.5, and 8128, half the
    // range, gives 0.0.
    EXPECT_FLOAT_EQ(k.kernel.Globals().programControllers[0][0], -0.5f);
    EXPECT_FLOAT_EQ(k.kernel.Globals().programControllers[1][0], 0.0f);

    // Bend reaches the program inputs only while bit 31 of their word 4 is clear.
    uint8_t* inputs = k.kernel.QGlobals().Record(Id::ProgInputs);
    QuillonProgram& program = k.kernel.MainProgram();
    k.Post({MakeMidiWord(18, 0xE1, 0x7F, 0x7F)});
    k.Service();
    // The largest bend was posted, but bit 31 is still set in the started program, so the target
    // has not moved.
    EXPECT_EQ(program.inputTargets[0], 0.0f);
    // Writes the whole word as zero, which clears bit 31 and lets the bends below through.
    PutWord(inputs, 4, 0);
    // The 14-bit value is centred on 0x2000 and divided by 16384. The top value 0x3FFF is 16383 -
    // 8192 = 8191 steps above the centre, so the upward reach is one step short of 0.5.
    struct Bend {
        uint32_t value;
        float target;
    } const bends[] = {{0x3FFF, 8191.0f / 16384.0f}, {0x2000, 0.0f}, {0, -0.5f}};
    for (const Bend& b : bends) {
        // The message carries the lower seven bits first and the upper seven after them.
        k.Post({MakeMidiWord(18, 0xE1, b.value & 0x7F, b.value >> 7)});
        k.Service();
        EXPECT_FLOAT_EQ(program.inputTargets[0], b.target) << b.value;
    }

    // The modulation wheel's two halves make one 14-bit value.
    k.Post({MakeMidiWord(18, 0xB1, 1, 64)});
    k.Service();
    // The coarse half alone gives 64 * 128 = 8192, and 8192 / 16384 - 0.5 is 0.
    EXPECT_FLOAT_EQ(program.inputTargets[2], 0.0f);
    k.Post({MakeMidiWord(18, 0xB1, 33, 127)});
    k.Service();
    // Controller 33 supplies the fine half, and the coarse 64 from the message before is still in
    // force, so the value is 8319 and not 127.
    EXPECT_FLOAT_EQ(program.inputTargets[2], (64 * 128 + 127) / 16384.0f - 0.5f);

    // A controller on status 0xB0 (part bit clear) changes nothing, 0xB1 acts.
    k.Post({MakeMidiWord(18, 0xB0, 64, 127)});
    k.Service();
    EXPECT_EQ(k.kernel.Record(0).sustain, 0);
    k.Post({MakeMidiWord(18, 0xB1, 64, 127)});
    k.Service();
    EXPECT_EQ(k.kernel.Record(0).sustain, 1);

    // With hold on, 32 note-offs leave 31 held and hand the oldest on.
    for (uint32_t key = 40; key < 72; ++key)
        k.Post({NoteOn(key)});
    // The note-ons are worked through before the note-offs are posted. The hold switched on above
    // is still on at this point.
    k.Service();
    for (uint32_t key = 40; key < 72; ++key)
        k.Post({NoteOff(key)});
    k.Service();
    EXPECT_EQ(k.kernel.SustainQueueCount(), 31);
    EXPECT_EQ(program.notes.Find(40), kNoIndex); // handed on
    const uint8_t held = program.notes.Find(41);
    ASSERT_NE(held, kNoIndex);
    // Key 41, the oldest release still held back, has its entry and is not marked released.
    EXPECT_NE(program.notes.Entry(held).state, kNoteReleased);
}

int g_rateCalls = 0;
// Stands in for the rate routine of every kind, so a change of sample rate can be counted by the
// modules it reaches.
void CountRate(QuillonModule&)
{
    ++g_rateCalls;
}

TEST(QuillonMessages, SampleRateIsSetOnceAndZeroIsIgnored)
{
    DefaultKernel k;
    for (int kind = 0; kind < 128; ++kind)
        k.kernel.QGlobals().routines.rate[kind] = &CountRate;
    // Starting the kernel came before this, so the count covers the calls to SetSampleRate below
    // and nothing else.
    g_rateCalls = 0;
    k.kernel.SetSampleRate(48000.0f);
    const int calls = g_rateCalls;
    EXPECT_EQ(calls, 3); // LFO2, program inputs, program gate
    // A block is 32 samples, and 48000 / 32 is 1500.
    EXPECT_FLOAT_EQ(k.kernel.Globals().blocksPerSecond, 1500.0f);
    k.kernel.SetSampleRate(48000.0f);
    k.kernel.SetSampleRate(0.0f);
    // Neither the repeated rate nor zero reaches a module. Zero must not be stored either, as the
    // rate is what the blocks per second are worked out from.
    EXPECT_EQ(g_rateCalls, calls);
    EXPECT_FLOAT_EQ(k.kernel.Globals().sampleRate, 48000.0f);
}

// ---- note assignment ------------------------------------------------------------

TEST(QuillonAssignment, VoiceModesAndDispatchFaults)
{
    {
        // Mode 0, polyphony 4: a fifth note takes a released entry...
        DefaultKernel k(true, 0, 4);
        // The notes are assigned directly, without the ring or a block, so the list shows the
        // effect of each call at once.
        NoteList& notes = k.kernel.MainProgram().notes;
        for (uint32_t key = 60; key < 64; ++key)
            k.kernel.AssignNote(NoteOn(key), 0);
        k.kernel.AssignNote(NoteOff(61), 0);
        k.kernel.AssignNote(NoteOn(70), 0);
        // Four entries were in use and key 61 was released, so key 70 took over that entry and the
        // count did not grow.
        EXPECT_EQ(notes.Count(), 4);
        EXPECT_EQ(notes.Find(61), kNoIndex);
        EXPECT_NE(notes.Find(60), kNoIndex);
        // ...else the oldest.
        k.kernel.AssignNote(NoteOn(71), 0);
        EXPECT_EQ(notes.Count(), 4);
        EXPECT_EQ(notes.Find(60), kNoIndex);
        EXPECT_NE(notes.Find(71), kNoIndex);
        // Every assigned note is notified to the host.
        EXPECT_EQ(k.host.count, 7);
        EXPECT_EQ(k.host.last.a, 0xC0001u);
        EXPECT_EQ(k.host.last.b, 1u);
        EXPECT_EQ(k.host.last.c, NoteOn(71));
        EXPECT_EQ(k.host.last.bytes, 12u);
    }
    {
        // Mode 5 ignores note-offs.
        DefaultKernel k(true, 5, 1);
        NoteList& notes = k.kernel.MainProgram().notes;
        k.kernel.AssignNote(NoteOn(60), 0);
        const uint8_t entry = notes.Find(60);
        ASSERT_NE(entry, kNoIndex);
        // The state is kept for comparison after the note-off: finding the entry again would not
        // show that it had been marked released.
        const uint8_t state = notes.Entry(entry).state;
        k.kernel.AssignNote(NoteOff(60), 0);
        EXPECT_EQ(notes.Find(60), entry);
        EXPECT_EQ(notes.Entry(entry).state, state);
    }
    {
        // Voice mode 7 is not one the dispatch handles, so it fails with an error code and assigns
        // nothing by guesswork.
        DefaultKernel k(true, 7, 4);
        EXPECT_LT(k.kernel.DispatchVoices(), 0);
        EXPECT_EQ(k.kernel.Globals().errorStatus, 0x49004Eu);
    }
    {
        DefaultKernel k(true, 0, 4);
        k.kernel.AssignNote(NoteOn(60), 0);
        NoteList& notes = k.kernel.MainProgram().notes;
        NoteEntry& e = notes.Entry(notes.Find(60));
        // State 3 is written straight into a valid entry, and the entry is marked as changed so
        // that there is something to dispatch. The code differs from the one for a bad voice mode.
        e.state = 3;
        e.changed = true;
        EXPECT_LT(k.kernel.DispatchVoices(), 0);
        EXPECT_EQ(k.kernel.Globals().errorStatus, 0x30016u);
    }
}

// ---- kernel and pools -------------------------------------------------------------

TEST(QuillonKernel, ProgramStartTakesItsDelayRegions)
{
    DefaultKernel k;
    ASSERT_EQ(k.kernel.Globals().errorStatus, 0u);
    // Bank 0, kind 1: the four regions of the chorus. The next line has the two kind-2 regions of
    // the delay.
    EXPECT_EQ(k.kernel.DelayMemory().RegionsInUse(0, 1), 4u);
    EXPECT_EQ(k.kernel.DelayMemory().RegionsInUse(0, 2), 2u);
    EXPECT_EQ(k.kernel.MainProgram().chorus.delaySlotCount, 4);
    EXPECT_EQ(k.kernel.MainProgram().delay.delaySlotCount, 2);
    // A second start gives the old regions back first.
    k.kernel.MainProgram().StartProgram();
    // The count stays at four. A start that kept the old regions would either raise it or leave
    // the chorus without regions, as a zone has a fixed number of them.
    EXPECT_EQ(k.kernel.DelayMemory().RegionsInUse(0, 1), 4u);
}

TEST(QuillonKernel, KindSixtyThreeGetsOnlyItsHeader)
{
    DefaultKernel k(false);
    QuillonKernelGlobals& g = k.kernel.QGlobals();
    QuillonModule* m = k.kernel.Pools().Take(0);
    ASSERT_NE(m, nullptr);
    PrepareTakenModule(*m, g, 9, 0);
    // A marker, set after the module is prepared and before it is started. It has to survive
    // StartModule, which for this kind writes the header fields and leaves state and outputs
    // alone.
    m->state[0] = 7.0f;
    StartModule(*m, g, g.Record(9), 9, 3, false);
    EXPECT_EQ(m->Kind(), 63u);
    EXPECT_EQ(m->Instance(), 3u);
    EXPECT_TRUE(m->flags & ModuleFlags::kFirstBlock);
    EXPECT_EQ(m->state[0], 7.0f);
    for (SignalItem* out : m->outputs)
        EXPECT_EQ(out, nullptr);
    // The module was taken by hand and belongs to no voice or program, so the test returns it.
    EXPECT_TRUE(k.kernel.Pools().Return(0, m));
}

TEST(QuillonKernel, RenderingOffLeavesOutputsAndStillRunsMessages)
{
    DefaultKernel k;
    PostSetting(k, QuillonSoftwareAudioKernel::kRenderOff, 1);
    k.Service();
    ASSERT_TRUE(k.kernel.RenderOff());
    Block b;
    // The value 9.0 tells untouched buffers from cleared ones, since rendering that is off must
    // not write even zeros.
    b.Fill(9.0f);
    k.Post({MakeMessage(69), 16256});
    // Set to zero after the setting was serviced, so the expectation below sees the calls of this
    // one block.
    g_processCalls[Kind::Lfo] = 0;
    k.Run(b);
    EXPECT_EQ(b.left[0], 9.0f);
    EXPECT_EQ(b.right[31], 9.0f);
    EXPECT_EQ(g_processCalls[Kind::Lfo], 0);
    // The message was handled in the same block that made no sound: 16256 / 16256 - 0.5 is 0.5.
    EXPECT_FLOAT_EQ(k.kernel.Globals().globalController, 0.5f);
    // An unknown setting number is refused with -1.
    EXPECT_EQ(k.kernel.SetKernelSetting(6, 1), -1);
    // A block without a record runs messages and makes no audio.
    k.Post({MakeMessage(69), 8128});
    EXPECT_EQ(k.Service(), 0);
    EXPECT_FLOAT_EQ(k.kernel.Globals().globalController, 0.0f);
}

TEST(QuillonKernel, ReceiveChannelFiltersNotes)
{
    // The setting counts channels from 1 and the status byte from 0, so the note on 0x92 is on
    // channel 3. Setting 2 rejects it, 3 accepts it, and 0 lets any channel through.
    struct Case {
        uint32_t channel;
        int notes;
    } const cases[] = {{2, 0}, {3, 1}, {0, 1}};
    for (const Case& c : cases) {
        // A new kernel for each case, so a note accepted in one does not count in the next.
        DefaultKernel k;
        PostSetting(k, QuillonSoftwareAudioKernel::kMidiChannel, c.channel);
        k.Service();
        Block b;
        b.Midi(0x92, 60, 100);
        k.Run(b);
        EXPECT_EQ(k.kernel.MainProgram().notes.Count(), c.notes) << "channel " << c.channel;
    }
}

// The address and thread sanitizers' allocators report a refused
// allocation themselves and end the program.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QUILLON_TEST_SANITIZER_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// GCC announces its sanitizers through these macros, where Clang answers __has_feature. That query
// has to sit inside its own defined test, because a preprocessor without it could not parse the
// expression.
#define QUILLON_TEST_SANITIZER_ALLOCATOR 1
#endif

TEST(QuillonKernel, AKernelThatCouldNotBeBuiltIsSilent)
{
#if defined(QUILLON_TEST_SANITIZER_ALLOCATOR)
    // GTEST_SKIP returns from the test, so the huge allocation below is not attempted in such a
    // build.
    GTEST_SKIP() << "the sanitizer reports the refused allocation itself";
#endif
    QuillonKernelOptions options;
    // 2 to the power of 60 bytes is more than an allocator can provide, so building the kernel
    // fails. The shift needs a 64-bit size_t.
    options.moduleMemoryBytes = size_t{1} << 60;
    Norvane::Test::LogCapture log;
    // Capture begins before the kernel is built, because the failure is reported during
    // construction.
    testing::internal::CaptureStdout();
    auto kernel = std::make_unique<QuillonSoftwareAudioKernel>(nullptr, options);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the log, never the console";
    EXPECT_EQ(log.Count("| error  | Bad alloc in SoftwareAudioKernel PostConstruct\n"), 1u) << log.All();
    // The constructor does not throw. It logs one line and leaves an object that can be called but
    // reports Failed.
    ASSERT_TRUE(kernel->Failed());
    std::memset(g_processCalls, 0, sizeof(g_processCalls));
    // Counting routines are put in for every kind, so a module run by the failed kernel would show
    // up below.
    for (int kind = 0; kind < 128; ++kind)
        kernel->QGlobals().routines.process[kind] = &CountingProcess;
    Block b;
    b.Fill(3.0f);
    b.Midi(0x91, 60, 100);
    // The block is answered with -1 and its outputs are cleared, unlike with rendering off, where
    // the buffers keep their contents. A caller that ignores the result plays silence and not
    // stale samples.
    EXPECT_EQ(kernel->ProcessKernelBlock(&b.record), -1);
    EXPECT_EQ(b.left[5], 0.0f);
    EXPECT_EQ(b.right[5], 0.0f);
    for (int calls : g_processCalls)
        EXPECT_EQ(calls, 0);
}

TEST(QuillonKernel, AChorusOrDelayWithoutItsRegionsIsSilent)
{
    auto g = std::make_unique<QuillonKernelGlobals>();
    for (uint8_t id : {Id::Chorus, Id::Delay}) {
        QuillonModule m;
        PrepareTakenModule(m, *g, id, 0xFF);
        StartModule(m, *g, g->Record(id), id, 0, false); // no delay memory: no regions
        // Outputs start at 1.0 like the input, so both a routine that writes nothing and one that
        // passes the dry signal through would be caught.
        float in[32], outL[32], outR[32];
        for (int i = 0; i < 32; ++i)
            in[i] = outL[i] = outR[i] = 1.0f;
        ProcessEffect(m, in, in, outL, outR);
        for (int i = 0; i < 32; ++i) {
            ASSERT_EQ(outL[i], 0.0f);
            ASSERT_EQ(outR[i], 0.0f);
        }
    }
}

// ---- program -------------------------------------------------------------------

TEST(QuillonProgram, DefaultScheduleAndModules)
{
    DefaultKernel k;
    QuillonProgram& p = k.kernel.MainProgram();
    ASSERT_TRUE(p.Started());
    const int expected[] = {0, 1, 2, 3, 6, 12, 13, 14, 5, 4, 10, 11, 16, 22, 15};
    // The same order that the schedule gives when it is loaded directly from the generated
    // defaults.
    for (int pos = 0; pos < 15; ++pos)
        EXPECT_EQ(p.schedule.IdAt(pos), expected[pos]);
    EXPECT_EQ(p.GetDefaultConnectionCount(), 41);
    for (uint8_t id : {Id::Lfo2, Id::ProgInputs, Id::ProgramGate}) {
        QuillonModule* m = p.GetModuleById(id);
        ASSERT_NE(m, nullptr) << int(id);
        EXPECT_EQ(m->moduleId, id);
        // The module works on the record in the globals itself, not on a copy, so a change to a
        // record word is seen by the running module.
        EXPECT_EQ(m->record, k.kernel.QGlobals().Record(id));
    }
    // Headers of the program's records: kind, scope, id, channel.
    const uint8_t* filter = k.kernel.QGlobals().Record(Id::Filter);
    // The kind sits in bits 16 to 23 of word 2. The bytes 12 to 15 checked next make up word 3.
    EXPECT_EQ((GetWord(filter, 2) >> 16) & 0xFF, 11u);
    EXPECT_EQ(filter[12], 1);
    EXPECT_EQ(filter[13], kVoiceScope);
    EXPECT_EQ(filter[14], Id::Filter);
    EXPECT_EQ(filter[15], 1);
    EXPECT_EQ(k.kernel.QGlobals().Record(28)[13], kGlobalScope);
    // The LFO2 output record feeds the first offset unit: one reader.
    QuillonModule* lfo2 = p.GetModuleById(Id::Lfo2);
    ASSERT_NE(lfo2->outputs[0], nullptr);
    EXPECT_TRUE(lfo2->outputs[0]->FromPool());
    // A pooled output record counts its readers, and this one has a single connection leading from
    // it.
    EXPECT_EQ(lfo2->outputs[0]->References(), 1u);
}

// The program inputs' end-of-phase step sees every module of phase 0 run,
// the program gate (scheduled after the program inputs) included.
uint32_t g_gateRunsAtStep = 0;
// The counters and the gate pointer are at namespace scope because the step installed below is a
// lambda without captures, which can be used as a plain function but has no other way to reach
// them.
int g_steps = 0;
QuillonModule* g_gate = nullptr;

TEST(QuillonProgram, TheProgramInputsStepRunsAfterEveryModuleOfPhaseZero)
{
    DefaultKernel k;
    QuillonProgram& p = k.kernel.MainProgram();
    g_gate = p.GetModuleById(Id::ProgramGate);
    ASSERT_NE(g_gate, nullptr);
    // A precondition of the test: if the gate came before the program inputs, it would have run by
    // then in any case and the result would prove nothing.
    ASSERT_LT(p.schedule.Position(Id::ProgInputs), p.schedule.Position(Id::ProgramGate));
    g_steps = 0;
    // Replaces the end-of-phase routine of this kind with one that notes how often the gate has
    // run when the step is reached.
    k.kernel.QGlobals().routines.endOfPhase[Kind::ProgInputs] = [](QuillonModule& m) {
        EXPECT_EQ(m.moduleId, Id::ProgInputs);
        g_gateRunsAtStep = g_gate->processCount;
        ++g_steps;
    };
    const uint32_t before = g_gate->processCount;
    const int programInputsRuns = g_processCalls[Kind::ProgInputs];
    k.Run(3);
    EXPECT_EQ(g_steps, 3);
    // In the third block the gate's run of that same block is already included. A step taken right
    // after the program inputs would see before + 2.
    EXPECT_EQ(g_gateRunsAtStep, before + 3);
    // Its own block (the tick of the bend switch) still runs in the phase.
    EXPECT_EQ(g_processCalls[Kind::ProgInputs], programInputsRuns + 3);
}

TEST(QuillonProgram, EffectSwitchesCrossfade)
{
    {
        // Switched on before the program's first block, the chorus (dry/wet
        // 1.0) is in the sound from the start: there is nothing to fade from.
        DefaultKernel fresh;
        PostSetting(fresh, QuillonSoftwareAudioKernel::kChorusOn, 1);
        fresh.Service();
        fresh.Run(1);
        EXPECT_EQ(fresh.kernel.MainProgram().effectGains[QuillonProgram::kChorus], 1.0f);
    }
    // Once the program plays, a switch fades.
    DefaultKernel k;
    QuillonProgram& p = k.kernel.MainProgram();
    // These blocks make the program a playing one, which is what turns the switch from a jump into
    // a fade.
    k.Run(4);
    PostSetting(k, QuillonSoftwareAudioKernel::kChorusOn, 1);
    k.Service();
    ASSERT_EQ(p.effectSwitches[QuillonProgram::kChorus], 1);
    float gains[150];
    for (float& g : gains) {
        k.Run(1);
        g = p.effectGains[QuillonProgram::kChorus];
    }
    // Block n ends after 32 (n + 1) samples.
    EXPECT_LT(gains[20], 0.5f); // 672 samples
    // The bounds fit an exponential approach with a time constant of about 1000 samples. It passes
    // one half at 1000 * ln 2 = 693, between 672 and 704, and 0.99 at 1000 * ln 100 = 4605,
    // between 4576 and 4608.
    EXPECT_GT(gains[21], 0.5f); // 704
    EXPECT_LT(gains[142], 0.99f); // 4576
    EXPECT_GT(gains[143], 0.99f); // 4608
    // The steepest step is the first, about 1 - exp(-0.032) = 0.031 for a block of 32 samples, so
    // a limit of 0.04 catches a jump without failing the normal curve.
    for (int i = 1; i < 150; ++i)
        EXPECT_LT(gains[i] - gains[i - 1], 0.04f);
    EXPECT_EQ(p.effectGains[QuillonProgram::kDistortion], 0.0f);

    // Off: the gain decays; the add-and-subtract of 1e-25 keeps it off the
    // denormal range (in single precision it settles near 3e-30, -590 dB).
    PostSetting(k, QuillonSoftwareAudioKernel::kChorusOn, 0);
    k.Service();
    // 2600 blocks are 83,200 samples, or some 83 time constants, well past the point where the
    // gain would fall below 1e-29.
    k.Run(2600);
    EXPECT_LT(p.effectGains[QuillonProgram::kChorus], 1e-29f);
    // The smallest normal float is about 1.2e-38, so a gain that is either zero or above 1e-37 is
    // not denormal.
    EXPECT_TRUE(p.effectGains[QuillonProgram::kChorus] == 0.0f ||
                p.effectGains[QuillonProgram::kChorus] > 1e-37f);
}

TEST(QuillonProgram, GateModes)
{
    DefaultKernel k;
    QuillonProgram& p = k.kernel.MainProgram();
    QuillonModule* gate = p.GetModuleById(Id::ProgramGate);
    ASSERT_NE(gate, nullptr);
    // Mode 3 asks for a pulse: 1, a rise, is pending for the next block and 2, a fall, follows in
    // the one after it.
    p.SetGateMode(3);
    EXPECT_EQ(gate->pendingGate, 1);
    EXPECT_EQ(gate->nextGate, 2);
    // A made-up code, planted to show that mode 5 clears the error status while the pulse already
    // asked for stays in place.
    k.kernel.Globals().errorStatus = 0x1234;
    p.SetGateMode(5);
    EXPECT_EQ(k.kernel.Globals().errorStatus, 0u);
    EXPECT_EQ(gate->pendingGate, 1);
    EXPECT_EQ(gate->nextGate, 2);
    EXPECT_EQ(gate->firstValue, -1.0f);
    // The gate turns its pending state into its output value block by block.
    k.Run(1);
    // The pending 1 becomes 1.0 in the first block, then the 2 behind it becomes 0.0 in the
    // second.
    EXPECT_EQ(gate->outputs[0]->data[0], 1.0f);
    k.Run(1);
    EXPECT_EQ(gate->outputs[0]->data[0], 0.0f);
}

// ---- voices ----------------------------------------------------------------------

TEST(QuillonVoices, NoteOnAndOffRunThroughTheVoiceStates)
{
    DefaultKernel k;
    Block on;
    on.Midi(0x91, 60, 100);
    k.Run(on);
    // The note's own block leaves the voice in its beginning state; it takes the next block to
    // reach the sounding state.
    const int v = k.FirstVoiceInState(kVoiceBegins);
    ASSERT_GE(v, 0);
    QuillonVoice& voice = k.kernel.VoiceRef(static_cast<uint32_t>(v));
    EXPECT_EQ(voice.Key(), 60u);
    k.Run(1);
    EXPECT_EQ(voice.State(), kVoiceSounding);
    // With default stubs ENV1 stays idle: 7 -> 8 -> 4 in one block, then back to the free voices.
    Block off;
    off.Midi(0x81, 60, 0);
    k.Run(off);
    // A note-off also needs two blocks: this one records the request, and the next carries the
    // voice through its release.
    EXPECT_EQ(voice.State(), kVoiceReleaseAsked);
    k.Run(1);
    EXPECT_EQ(voice.State(), kVoiceReady);
    // The voice's bit has left the program's mask, so the pool no longer counts it as one of the
    // program's voices.
    EXPECT_EQ(k.kernel.Globals().voicePool.ProgramMask(0) & (1u << v), 0u);
    EXPECT_EQ(k.kernel.Globals().errorStatus, 0u);
}

TEST(QuillonVoices, TheSustainSettingHoldsReleasesBackUntilItIsLifted)
{
    DefaultKernel k;
    PostSetting(k, QuillonSoftwareAudioKernel::kSustain, 1);
    k.Service();
    Block on;
    on.Midi(0x91, 60, 100);
    k.Run(on);
    k.Run(1);
    const int v = k.FirstVoiceInState(kVoiceSounding);
    ASSERT_GE(v, 0);
    Block off;
    off.Midi(0x81, 60, 0);
    k.Run(off);
    k.Run(1);
    // The note-off waits in the queue and the voice goes on sounding, two blocks after the key was
    // let go.
    EXPECT_EQ(k.kernel.SustainQueueCount(), 1);
    EXPECT_EQ(k.kernel.VoiceRef(static_cast<uint32_t>(v)).State(), kVoiceSounding);
    PostSetting(k, QuillonSoftwareAudioKernel::kSustain, 0);
    // There is no Service call here: a block takes the posted setting from the ring itself. After
    // two blocks the queue is empty and the release has reached the voice.
    k.Run(2);
    EXPECT_EQ(k.kernel.SustainQueueCount(), 0);
    EXPECT_EQ(k.kernel.VoiceRef(static_cast<uint32_t>(v)).State(), kVoiceReleaseAsked);
}

TEST(QuillonVoices, AStolenVoiceFadesRestartsAndPlays)
{
    DefaultKernel k;
    Block on;
    on.Midi(0x91, 60, 100);
    k.Run(on);
    k.Run(1);
    const int v = k.FirstVoiceInState(kVoiceSounding);
    ASSERT_GE(v, 0);
    QuillonVoice& voice = k.kernel.VoiceRef(static_cast<uint32_t>(v));
    // The steal is set up by hand, with the three fields that make the voice restart with another
    // note, so the test does not need to fill all the voices first.
    voice.SetState(kVoiceDelayedStart);
    voice.retriggerPending = true;
    // The key is in the low byte and the velocity from bit 8 up. The shift binds before the
    // bitwise or.
    voice.pendingNote = 72 | 90u << 8;
    QuillonModule* stage = voice.ModuleById(Id::OutputStage);
    QuillonModule* vco = voice.ModuleById(Id::Vco1);
    ASSERT_NE(stage, nullptr);
    k.Run(1);
    EXPECT_EQ(voice.State(), kVoiceDelayedDue);
    // The old note is still fading in this block; the flag returns to 0 when the voice restarts.
    EXPECT_EQ(stage->fadeFlag, 2);
    // Read after the fade block, so the comparison below covers the restart block alone.
    const uint32_t rendered = vco->processCount;
    k.Run(1);
    EXPECT_EQ(voice.State(), kVoiceBegins);
    EXPECT_EQ(vco->processCount, rendered); // the restart block renders nothing
    EXPECT_EQ(voice.Key(), 72u);
    EXPECT_EQ(stage->fadeFlag, 0);
    k.Run(1);
    EXPECT_EQ(voice.State(), kVoiceSounding);
    EXPECT_GT(vco->processCount, rendered);
}

TEST(QuillonVoices, UnconnectedModulesDoNotRunExceptTheOutputStage)
{
    DefaultKernel k(false);
    // The connections have to be in place before Start, which builds the schedule from them. Env1
    // and VCO1 are sources and so get scheduled; the mixer is just a destination, and the output
    // stage is the one exception.
    k.SetConnections({Connect(0, Id::Env1, 0, Id::OutputStage, 1, 16256, 0), Connect(1, Id::Vco1, 0, Id::MiniMixer, 0)});
    k.Start();
    ASSERT_TRUE(k.kernel.MainProgram().Started());
    Block on;
    on.Midi(0x91, 60, 100);
    k.Run(on);
    // Cleared after the note's first block, so the counts are those of one voice in one sounding
    // block.
    std::memset(g_processCalls, 0, sizeof(g_processCalls));
    k.Run(1);
    EXPECT_EQ(g_processCalls[Kind::Envelope], 1);
    EXPECT_EQ(g_processCalls[Kind::Oscillator], 1);
    EXPECT_EQ(g_processCalls[Kind::OutputStage], 1);
    EXPECT_EQ(g_processCalls[Kind::MiniMixer], 0);
    EXPECT_EQ(g_processCalls[Kind::Filter], 0);
    EXPECT_EQ(g_processCalls[Kind::NoteInput], 0);
}

// ---- live connections --------------------------------------------------------------

TEST(QuillonLiveConnections, RemovingAndAddingFollowEveryVoice)
{
    DefaultKernel k;
    Block on;
    on.Midi(0x91, 60, 100);
    on.Midi(0x91, 64, 100);
    on.Midi(0x91, 67, 100);
    k.Run(on);
    k.Run(1);
    QuillonModuleManager& s = k.kernel.MainProgram().schedule;
    // Pool 2 is where the mixer's instances go back to. The count is read after three voices have
    // theirs and before the removal is posted.
    const int32_t pool2 = k.kernel.Pools().FreeCount(2);
    // The mixer's one outgoing connection (5.0 -> 6.0) goes: its instances go back in every voice.
    k.Post({MakeMessage(120, 0), 1u, Id::MiniMixer | 0u << 8 | uint32_t{Id::Filter} << 16 | 0u << 24, 0u});
    k.Run(1);
    EXPECT_FALSE(s.Scheduled(Id::MiniMixer));
    // Three voices give back one mixer each.
    EXPECT_EQ(k.kernel.Pools().FreeCount(2), pool2 + 3);
    EXPECT_TRUE(k.kernel.ChangeReport() & QuillonSoftwareAudioKernel::kChangeReportConnection);
    EXPECT_EQ(OutgoingCount(k.kernel.QGlobals().Record(Id::MiniMixer)), 0u);
    EXPECT_EQ(k.kernel.Globals().errorStatus, 0u);

    // A new source gets an instance in every voice that has modules.
    const int32_t pool7 = k.kernel.Pools().FreeCount(7);
    // Keyboard follow is in no default connection, so this connection is what gets it scheduled.
    // It must reach voices that are already sounding, not just the ones that start later.
    ASSERT_GE(k.kernel.AddConnectionLive(Connect(3, Id::KbdFollow, 0, Id::Filter, 2)), 0);
    EXPECT_TRUE(s.Scheduled(Id::KbdFollow));
    EXPECT_EQ(k.kernel.Pools().FreeCount(7), pool7 - 3);
    for (uint32_t v = 0; v < 32; ++v) {
        QuillonVoice& voice = k.kernel.VoiceRef(v);
        if (!voice.hasModules)
            continue;
        QuillonModule* kbd = voice.ModuleById(Id::KbdFollow);
        ASSERT_NE(kbd, nullptr);
        // One connection reads the new module's output, so its record has one reader.
        EXPECT_EQ(kbd->outputs[0]->References(), 1u);
    }
    // A duplicate is refused; the voices keep running.
    EXPECT_EQ(k.kernel.AddConnectionLive(Connect(3, Id::KbdFollow, 0, Id::Filter, 2)), -1);
    k.Run(2);
    EXPECT_EQ(k.kernel.Globals().errorStatus, 0u);

    // A new start reloads the 41 defaults: the live connection goes, the
    // mixer comes back, and the voices that hold modules follow.
    k.Post({MakeMessage(94, 0, 1)});
    k.Run(2);
    EXPECT_EQ(k.kernel.Globals().errorStatus, 0u);
    EXPECT_FALSE(s.Scheduled(Id::KbdFollow));
    EXPECT_TRUE(s.Scheduled(Id::MiniMixer));
    // The three keyboard follow modules are back in their pool, so the new start loses none.
    EXPECT_EQ(k.kernel.Pools().FreeCount(7), pool7);
    Block again;
    again.Midi(0x91, 72, 100);
    k.Run(again);
    k.Run(1);
    EXPECT_GE(k.FirstVoiceInState(kVoiceSounding), 0);
    EXPECT_EQ(k.kernel.Globals().errorStatus, 0u);
}

TEST(QuillonMessages, ConnectionChangesWaitWhileThePartIsInactive)
{
    DefaultKernel k(false);
    ASSERT_FALSE(k.kernel.ProgramActive(0));
    k.Post({MakeMessage(16, 1), 0, 0, 0, 0, 0, 0, 0});
    // The result -2 says that a message has to wait. Its header and seven words stay in the ring,
    // which is why 8 words are still in use.
    EXPECT_EQ(k.kernel.ProcessMessages(), -2);
    EXPECT_EQ(k.kernel.MessageRing().Used(), 8);
    // For message 83 the argument decides: with 0 it waits for an active part, with 1 it does not.
    // With the part active neither is held back.
    EXPECT_EQ(k.kernel.MustDeferMessage(MakeMessage(83, 0)), -1);
    EXPECT_EQ(k.kernel.MustDeferMessage(MakeMessage(83, 1)), 0);
    DefaultKernel active;
    EXPECT_EQ(active.kernel.MustDeferMessage(MakeMessage(15, 1)), 0);
    EXPECT_EQ(active.kernel.MustDeferMessage(MakeMessage(83, 0)), 0);
}

TEST(QuillonMessages, PackedConnectionsLoadTheConnectionAreaUpToEighty)
{
    DefaultKernel k(false);
    ModuleConnection* area = k.kernel.MainProgram().ConnectionArea();
    // Posts one chunk of packed records and services it. The length counts 16-bit words, four for
    // the two leading message words and eight for each record: two records give 20, and thirty
    // give 244, which still fits the eight bits below the last-chunk flag in bit 16.
    auto post = [&k](int records, bool last, int16_t amount) {
        std::vector<uint32_t> words = {MakeMessage(71, 1, kProgramScope, Kind::ConnectionArea),
                                       static_cast<uint32_t>(4 + 8 * records) << 8 | (last ? 1u : 0u) << 16};
        for (int r = 0; r < records; ++r) {
            const ConnectionWireRecord w =
                EncodeConnection(Connect(3, Id::Lfo1, 0, Id::Vco1, 0, static_cast<int16_t>(amount + r)),
                                 QuillonSlotCatalogue());
            // The sixteen bytes of a record travel as four 32-bit message words.
            uint32_t packed[4];
            std::memcpy(packed, w.bytes, 16);
            words.insert(words.end(), packed, packed + 4);
        }
        k.kernel.Post(words.data(), static_cast<uint32_t>(words.size()));
        k.Service();
    };
    post(2, true, 100);
    EXPECT_EQ(k.kernel.Globals().errorStatus, 0u);
    // The second record carries 100 + 1, so the records were stored in the order they were sent.
    EXPECT_EQ(area[1].amount, 101);
    EXPECT_EQ(area[1].destinationSlot, Id::Vco1);
    uint8_t first[8];
    std::memcpy(first, &area[2], 8);
    EXPECT_EQ(first[0], 0xFF); // the rest of the area is empty
    // Three chunks make 90 records, and just the third is marked as the last. The count has to run
    // across chunks, as 30 records alone stay well under 80.
    for (int chunk = 0; chunk < 3; ++chunk)
        post(30, chunk == 2, 0);
    EXPECT_EQ(k.kernel.Globals().errorStatus, 0x70019u);
    // The load was refused, yet its words were consumed, so what is left of it is not read as a
    // new message.
    EXPECT_EQ(k.kernel.MessageRing().Used(), 0);
}

TEST(QuillonRealTime, BlocksNotesAndLiveChangesAllocateNothing)
{
    DefaultKernel k;
    Block warm;
    for (uint8_t key = 40; key < 48; ++key)
        warm.Midi(0x91, key, 100);
    // The notes are started and played for a few blocks before the guard exists, so what the guard
    // counts belongs to the running kernel.
    k.Run(warm);
    k.Run(2);
    Norvane::Test::RealTimeGuard guard;
    for (int block = 0; block < 400; ++block) {
        Block b;
        const uint8_t key = static_cast<uint8_t>(40 + block % 8);
        // The same key is released and struck again within one block, which keeps the note
        // assignment and the voices busy throughout.
        b.Midi(0x81, key, 0);
        b.Midi(0x91, key, 90);
        // Blocks 10, 60 and so on up to 360 add a connection while the voices sound; twenty blocks
        // after each of these eight, the last record of the table is removed.
        if (block % 50 == 10)
            k.kernel.AddConnectionLive(Connect(3, Id::KbdFollow, 0, Id::Filter, 2));
        if (block % 50 == 30)
            k.kernel.RemoveConnectionLive(k.kernel.MainProgram().schedule.connectionCount - 1);
        ASSERT_GE(k.Run(b), 0);
    }
    // The expectations stay outside the loop, so the guard's counts are read once, over all 400
    // blocks.
    EXPECT_EQ(guard.Allocations(), 0);
    EXPECT_EQ(guard.Locks(), 0);
    EXPECT_EQ(guard.Throws(), 0);
    EXPECT_EQ(k.kernel.Globals().errorStatus, 0u);
}

// ---- refusals --------------------------------------------------------------------

TEST(QuillonRefusals, IdsFieldsAndIndexesFromTheRingAreRefused)
{
    DefaultKernel k;
    QuillonKernelGlobals& g = k.kernel.QGlobals();
    // Several cases below aim at this record, so word 5 is kept to show that none of them wrote to
    // it.
    const uint32_t before = GetWord(g.Record(Id::SynthOutput), 5);
    // Each case is one message whose words are well formed but whose id, field, length or index is
    // out of range. Index 41 in the last case is the first past the 41 default connections, which
    // occupy 0 to 40.
    struct Case {
        const char* what;
        std::vector<uint32_t> words;
    } const cases[] = {
        {"25 id 40", {MakeMessage(25, 0, 1), 40, 4, 0}},
        {"25 past the record", {MakeMessage(25, 0, 1), Id::SynthOutput, 64, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"84 id 40", {MakeMessage(84, 1, 40), 5, 0}},
        {"84 field past the record", {MakeMessage(84, 1, Id::SynthOutput, 1), 6, 1, 0}},
        {"84 header field", {MakeMessage(84, 1, Id::SynthOutput, 1), 2, 1, 0}},
        {"86 short record", {MakeMessage(86, 0, 9, 5)}},
        {"71 sub-block past the record", {MakeMessage(71, 1, 1, 37), 0x01000600u, 0x11111111u}},
        {"71 unknown module", {MakeMessage(71, 1, 1, 99), 0x00000600u, 0x11111111u}},
        {"13 index past the table", {MakeMessage(13, 1, 0, 60), 100}},
        {"44 index past the table", {MakeMessage(44, 1, 0, 41), 1}},
    };
    for (const Case& c : cases) {
        g.errorStatus = 0;
        k.kernel.Post(c.words.data(), static_cast<uint32_t>(c.words.size()));
        k.Service();
        EXPECT_EQ(g.errorStatus, Error::IndexOutOfRange) << c.what;
        // A refused message is still taken out at its full length. If words were left behind, the
        // next message would be read from the middle of this one.
        EXPECT_EQ(k.kernel.MessageRing().Used(), 0) << c.what;
    }
    EXPECT_EQ(GetWord(g.Record(Id::SynthOutput), 5), before);
    // In range they act.
    g.errorStatus = 0;
    k.Post({MakeMessage(84, 1, Id::SynthOutput, 1), 5, 7, 0});
    k.Service();
    // Field 5 is the record's word 5, the word the refused cases left alone.
    EXPECT_EQ(GetWord(g.Record(Id::SynthOutput), 5), 7u);
    k.Post({MakeMessage(86, 1, Id::Chorus, 9)});
    k.Service();
    EXPECT_EQ(GetWord(g.Record(Id::Chorus), 10), 9u);
    // A sub-block 0 load keeps the record's header.
    const uint32_t header = GetWord(g.Record(Id::SynthOutput), 2);
    // The length of 14 counts 16-bit words: four for the two leading words and ten for the five
    // words that follow. These stand for record words 0 to 4, but the 3 sent for word 2 is dropped
    // with the rest of the header, and just 0x12345678 reaches word 4.
    k.Post({MakeMessage(71, 1, kProgramScope, Kind::SynthOutput), (4u + 10u) << 8, 1, 2, 3, 4, 0x12345678u});
    k.Service();
    EXPECT_EQ(GetWord(g.Record(Id::SynthOutput), 4), 0x12345678u);
    EXPECT_EQ(GetWord(g.Record(Id::SynthOutput), 2), header);
    // Byte 14 holds the record's id; if the load overwrote it, the record would no longer name its
    // own module.
    EXPECT_EQ(g.Record(Id::SynthOutput)[14], Id::SynthOutput);
    k.Post({MakeMessage(13, 1, 0, 3), 4000});
    k.Service();
    EXPECT_EQ(g.errorStatus, 0u);
    // Message 13 changes the amount of the connection at the given index in the running schedule,
    // here index 3.
    EXPECT_EQ(k.kernel.MainProgram().schedule.connections[3].amount, 4000);
}

} // namespace
} // namespace Norvane::Quillon::Test
