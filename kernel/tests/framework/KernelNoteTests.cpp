/*
 * Feeds MIDI words to a test kernel and checks what its note path makes of them: note entries,
 * voices, held keys, measured tempo and program inputs. Send leaves words waiting for
 * ProcessMessages, while Run carries them through to their effect in one call. A note word first
 * changes entries in program.notes; UpdateNoteVoices then turns changed entries into voice
 * messages, and a further ProcessMessages applies those to the voices. A test that looks at a
 * voice must keep that order, because a new note has no voice before UpdateNoteVoices.
 */
#include "TestKernel.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace Norvane::Test {
namespace {

// Records each word that reaches HandleNote before passing it on, so a note-off held back by the
// pedal shows up as a missing record.
class NoteCountingKernel : public TestKernel {
  public:
    int32_t HandleNote(uint32_t word, int32_t unused) override
    {
        handled.push_back(word);
        return TestKernel::HandleNote(word, unused);
    }
    std::vector<uint32_t> handled;
};

TEST(KernelNotes, PedalHoldsNoteOffsAndThe32ndReleasesTheOldest)
{
    NoteCountingKernel kernel;
    kernel.SetVoiceMode(0, 32);
    kernel.MakeRunning();
    ASSERT_EQ(kernel.Run({TestKernel::Controller(64, 127)}), 0);
    // Keys 30 to 61 make 32 note-ons. The pedal does not delay these; only note-offs wait.
    for (uint32_t key = 30; key < 62; ++key)
        kernel.Send({TestKernel::NoteOn(key, 90)});
    kernel.ProcessMessages();
    ASSERT_EQ(kernel.handled.size(), 32u);
    // Stops at key 60, so 31 note-offs wait in the sustain queue and the note path has still seen
    // just the 32 note-ons.
    for (uint32_t key = 30; key < 61; ++key)
        kernel.Send({TestKernel::NoteOff(key)});
    kernel.ProcessMessages();
    EXPECT_EQ(kernel.handled.size(), 32u);
    EXPECT_EQ(kernel.SustainQueueCount(), 31);
    // The 32nd note-off pushes out the oldest, key 30, and takes its place: the queue now holds
    // keys 31 to 61 and its count stays at 31.
    kernel.Run({TestKernel::NoteOff(61)});
    ASSERT_EQ(kernel.handled.size(), 33u);
    EXPECT_EQ(kernel.handled.back(), TestKernel::NoteOff(30));
    EXPECT_EQ(kernel.SustainQueueCount(), 31);

    // A note-on with velocity 0 is a note-off: held too.
    kernel.Run({TestKernel::NoteOn(62, 90), TestKernel::NoteOn(62, 0)});
    EXPECT_EQ(kernel.handled.back(), TestKernel::NoteOff(31));

    // Pedal up: the held note-offs reach the note path, oldest first, and
    // note-offs pass at once again.
    kernel.Run({TestKernel::Controller(64, 0)});
    EXPECT_EQ(kernel.SustainQueueCount(), 0);
    // The 35 words seen before the pedal went up are 32 note-ons, the release of 30, the note-on
    // of 62 and the release of 31. The 31 held words follow: keys 32 to 61, then the velocity-0
    // word for 62, which was queued in the form it came in.
    EXPECT_EQ(kernel.handled.size(), 35u + 31u);
    EXPECT_EQ(kernel.handled[35], TestKernel::NoteOff(32));
    EXPECT_EQ(kernel.handled.back(), TestKernel::NoteOn(62, 0));
    // The test never calls UpdateNoteVoices, so no entry waits for a voice to finish and the list
    // is empty as soon as the releases have run.
    EXPECT_EQ(kernel.program.notes.Count(), 0);
    kernel.Run({TestKernel::NoteOn(70, 90), TestKernel::NoteOff(70)});
    EXPECT_EQ(kernel.handled.back(), TestKernel::NoteOff(70));
}

TEST(KernelNotes, ControllerMaskDecidesForTheSustainPedalButNotForAllNotesOff)
{
    TestKernel kernel;
    kernel.MakeRunning();
    // The third argument is the mask bit. With 0 the pedal word is ignored; with 1, below, the
    // same word sets sustain and marks it as changed.
    kernel.Run({TestKernel::Controller(64, 127, 0)});
    EXPECT_EQ(kernel.Record(0).sustain, 0);
    kernel.Run({TestKernel::Controller(64, 127, 1)});
    EXPECT_EQ(kernel.Record(0).sustain, 1);
    EXPECT_TRUE(kernel.Record(0).sustainChanged);
    for (uint32_t cc : {120u, 123u}) {
        // Each controller gets a fresh kernel, since the first one would leave the program in
        // state 14 and the second check would then prove nothing. Both act although their mask bit
        // is 0.
        TestKernel other;
        other.MakeRunning();
        other.Run({TestKernel::Controller(cc, 0, 0)});
        EXPECT_EQ(other.ProgramState(), 14u) << cc;
    }
}

TEST(KernelNotes, HeldKeysKeepOrderCountAndRange)
{
    TestKernel kernel;
    // The second note-on of 60 does not add a key but moves 60 to the newest place, so 64 becomes
    // the oldest and the count is 2. MakeRunning is not called: held keys are tracked even without
    // a running program.
    kernel.Run({TestKernel::NoteOn(60, 90), TestKernel::NoteOn(64, 90), TestKernel::NoteOn(60, 90)});
    EXPECT_EQ(kernel.HeldKeys().Count(), 2);
    EXPECT_EQ(kernel.HeldKeys().Newest(), 60);
    EXPECT_EQ(kernel.HeldKeys().Oldest(), 64);
    EXPECT_EQ(kernel.LastKey(), 60u);
    // Raw packets can carry a key above 127: it is not a key.
    kernel.Run({MakeMidiWord(18, 0x91, 200, 90)});
    EXPECT_EQ(kernel.HeldKeys().Count(), 2);
    // The second note-off for 64 finds no held key and must not take the count below 0.
    kernel.Run({TestKernel::NoteOff(60), TestKernel::NoteOff(64), TestKernel::NoteOff(64)});
    EXPECT_EQ(kernel.HeldKeys().Count(), 0);
    // An empty set answers 0 for the highest and 127 for the lowest key. Both are also real keys,
    // so check Count() before using either; Newest() has its own value for none.
    EXPECT_EQ(kernel.HeldKeys().Highest(), 0);
    EXPECT_EQ(kernel.HeldKeys().Lowest(), 127);
    EXPECT_EQ(kernel.HeldKeys().Newest(), HeldKeySet::kNone);
}

TEST(KernelNotes, ReferenceKeyFollowsTheKeyPriority)
{
    // With 60, 40, 70 and 55 pressed in that order, priority 1 picks the lowest key, 2 the
    // highest, and both 0 and 3 the newest.
    const struct {
        uint32_t priority;
        uint32_t expected;
    } cases[] = {{1, 40}, {2, 70}, {0, 55}, {3, 55}};
    for (const auto& c : cases) {
        TestKernel kernel;
        kernel.noteOptions.keyPriority = c.priority;
        kernel.Run({TestKernel::NoteOn(60, 90), TestKernel::NoteOn(40, 90), TestKernel::NoteOn(70, 90),
                    TestKernel::NoteOn(55, 90)});
        EXPECT_EQ(kernel.ReferenceKey(), c.expected) << c.priority;
    }
}

TEST(KernelNotes, MidiClockMeasuresTheTempoInBlocks)
{
    TestKernel kernel;
    kernel.SetSampleRate(48000.0f);
    const uint32_t clock = MakeMidiWord(101, 0xF8, 0);
    // Four clocks are needed to fill the four intervals that the tempo is averaged over, each with
    // 15 blocks counted before its clock.
    for (int i = 0; i < 4; ++i) {
        for (int block = 0; block < 15; ++block)
            kernel.CountClockBlock();
        kernel.Run({clock});
    }
    const float period = 1.0f / 48000.0f;
    // 768 is 24 clocks per quarter note times 32 samples per block. 15 blocks are 480 samples or
    // 10 ms per clock, so a quarter note lasts 0.24 s and the tempo is 250.
    EXPECT_NEAR(kernel.MeasuredTempo(), 60.0f / (15.0f * period * 768.0f), 1e-3);
    // Clocks without a block between them: once all four intervals are 0 the
    // tempo stays where it was.
    for (int i = 0; i < 3; ++i)
        kernel.Run({clock});
    const float before = kernel.MeasuredTempo();
    // Three intervals of 0 and one of 15 average to 3.75 blocks, a quarter of the earlier
    // interval, which gives a tempo of about 1000. One more clock makes the average 0, which
    // cannot be divided by.
    EXPECT_NEAR(before, 60.0f / (15.0f * 0.25f * period * 768.0f), 1e-2);
    kernel.Run({clock});
    EXPECT_FLOAT_EQ(kernel.MeasuredTempo(), before);

    kernel.Run({MakeMidiWord(101, 0xFA, 0)});
    EXPECT_EQ(kernel.Playing(), 1);
    // Stop and continue are each counted once, but continue does not set Playing() again: it stays
    // 0 although continue came last.
    kernel.Run({MakeMidiWord(101, 0xFC, 0), MakeMidiWord(101, 0xFB, 0)});
    EXPECT_EQ(kernel.Playing(), 0);
    EXPECT_EQ(kernel.transportStops, 1);
    EXPECT_EQ(kernel.transportContinues, 1);
}

TEST(KernelNotes, ControllersBendAndPressureReachTheRunningProgram)
{
    TestKernel kernel;
    kernel.MakeRunning();
    // The two data bytes join to 127 * 128 + 127 = 16383. Taking off the centre, 8192, leaves
    // 8191, so a full bend up is just under 0.5.
    kernel.Run({MakeMidiWord(101, 0xE1, 0x7F, 0x7F)});
    EXPECT_EQ(kernel.program.lastInput, Program::kBend);
    EXPECT_DOUBLE_EQ(kernel.program.lastValue, 8191.0 / 16384.0);
    kernel.Run({MakeMidiWord(101, 0xD1, 127)});
    EXPECT_EQ(kernel.program.lastInput, Program::kPressure);
    // Pressure is scaled by about 1/127 and shifted by -0.5: 127 gives about 0.5, and the key
    // pressure of 0 below gives -0.5.
    EXPECT_FLOAT_EQ(kernel.program.channelPressure, static_cast<float>(127 * 0.007874016 - 0.5));
    kernel.Run({MakeMidiWord(101, 0xA1, 64, 0)});
    EXPECT_EQ(kernel.program.lastPressureKey, 64u);
    EXPECT_FLOAT_EQ(kernel.program.lastPressure, -0.5f);
    // Controllers 1 and 33 are the coarse and fine halves of modulation. 64 * 128 + 0 = 8192 is
    // the centre, hence exactly 0.0.
    kernel.Run({TestKernel::Controller(1, 64), TestKernel::Controller(33, 0)});
    EXPECT_EQ(kernel.program.lastInput, Program::kModulation);
    EXPECT_DOUBLE_EQ(kernel.program.lastValue, 0.0);

    // Without the mask bit, or with the program not running, nothing arrives.
    const int inputs = kernel.program.inputCount;
    kernel.Run({MakeMidiWord(101, 0xE0, 0, 0x40), TestKernel::Controller(1, 3, 0)});
    // The low four bits of the record's state hold the state number. Only these are replaced, so
    // the flag bits stay as MakeRunning left them and state 9 alone keeps the inputs out.
    kernel.Record(0).state = (kernel.Record(0).state & ~0xFu) | 9;
    kernel.Run({MakeMidiWord(101, 0xE1, 0, 0x40), TestKernel::Controller(4, 3)});
    EXPECT_EQ(kernel.program.inputCount, inputs);
}

// One block of the note path: changed entries into voice messages, then the
// messages run.
void Block(TestKernel& kernel, uint32_t mode)
{
    // The mode is passed in separately, so it must match the one given to SetVoiceMode. A failed
    // ASSERT leaves only this helper; the calling scenario carries on.
    ASSERT_EQ(kernel.UpdateNoteVoices(mode, kernel.program.notes), 0);
    kernel.ProcessMessages();
}

// Follows the next links from First() to kNoIndex, so the keys come out in list order, not slot
// order, and the returned count is independent of Count().
uint32_t Keys(const NoteList& list, std::vector<uint32_t>* keys)
{
    keys->clear();
    for (uint8_t i = list.First(); i != kNoIndex; i = list.Entry(i).next)
        keys->push_back(list.Entry(i).key);
    return static_cast<uint32_t>(keys->size());
}

TEST(KernelNotes, VoiceModes)
{
    struct Case {
        uint32_t mode;
        const char* name;
        std::function<void(TestKernel&)> scenario;
    };
    const Case cases[] = {
        {3, "32 held keys: a lower key is ignored, a higher one releases the lowest",
         [](TestKernel& k) {
             // Keys 40 to 71 fill the list, which is kept sorted with the lowest key first. The
             // list takes 32 entries even though the mode was set up with 16 voices.
             for (uint32_t key = 40; key < 72; ++key)
                 k.Run({TestKernel::NoteOn(key, 90)});
             std::vector<uint32_t> keys;
             EXPECT_EQ(Keys(k.program.notes, &keys), 32u);
             k.Run({TestKernel::NoteOn(39, 90)});
             EXPECT_EQ(Keys(k.program.notes, &keys), 32u);
             EXPECT_EQ(keys.front(), 40u);
             k.Run({TestKernel::NoteOn(80, 90)});
             EXPECT_EQ(Keys(k.program.notes, &keys), 32u);
             EXPECT_EQ(keys.front(), 41u);
             EXPECT_EQ(keys.back(), 80u);
             const NoteEntry& top = k.program.notes.Entry(k.program.notes.Last());
             // The changed flag is what makes the next UpdateNoteVoices act on the entry.
             EXPECT_TRUE(top.changed);
         }},
        {2, "releasing the sounding lowest key hands over to the next lowest",
         [](TestKernel& k) {
             k.Run({TestKernel::NoteOn(50, 90)});
             Block(k, 2);
             // Must hold before the next line, because __builtin_ctz is undefined for 0.
             ASSERT_NE(k.program.notes.voiceMask, 0u);
             const int voice = __builtin_ctz(k.program.notes.voiceMask);
             EXPECT_EQ(k.VoiceAt(voice)->State(), static_cast<uint32_t>(kVoiceBegins));
             EXPECT_EQ(k.VoiceAt(voice)->Key(), 50u);
             k.Run({TestKernel::NoteOn(60, 80), TestKernel::NoteOff(50)});
             const NoteEntry& next = k.program.notes.Entry(k.program.notes.First());
             EXPECT_EQ(next.key, 60);
             EXPECT_EQ(next.state, kNoteHandOver);
             EXPECT_TRUE(next.changed);
             ASSERT_EQ(k.UpdateNoteVoices(2, k.program.notes), 0);
             // Looks at the queued message before ProcessMessages consumes it: code 99 carries the
             // new key, 60.
             uint32_t head = 0;
             ASSERT_TRUE(k.MessageRing().Peek(head));
             EXPECT_EQ(MessageCode(head), 99u);
             EXPECT_EQ(MessageData1(head), 60u);
             k.ProcessMessages();
             // The same voice now plays key 60 with velocity 80. The hand-over changes the key of
             // the sounding voice instead of taking a new one.
             EXPECT_EQ(k.VoiceAt(voice)->Key(), 60u);
             EXPECT_EQ(k.VoiceAt(voice)->Velocity(), 80u);
         }},
        {0, "a repeated key takes a second entry",
         [](TestKernel& k) {
             k.Run({TestKernel::NoteOn(60, 90)});
             Block(k, 0);
             k.Run({TestKernel::NoteOn(60, 90)});
             Block(k, 0);
             EXPECT_EQ(k.program.notes.Count(), 2);
             EXPECT_EQ(BitCount(k.program.notes.voiceMask), 2);
             // One note-off releases only the first of the two entries for key 60; the second
             // stays on and needs its own note-off.
             k.Run({TestKernel::NoteOff(60)});
             EXPECT_EQ(k.program.notes.Entry(k.program.notes.First()).state, kNoteReleased);
             EXPECT_EQ(k.program.notes.Entry(k.program.notes.Last()).state, kNoteOn);
         }},
        {1, "a repeated key retriggers its entry, which needs two note-offs",
         [](TestKernel& k) {
             k.Run({TestKernel::NoteOn(60, 90)});
             Block(k, 1);
             k.Run({TestKernel::NoteOn(60, 100)});
             EXPECT_EQ(k.program.notes.Count(), 1);
             EXPECT_EQ(k.program.notes.Entry(k.program.notes.First()).state, kNoteStolen);
             Block(k, 1);
             EXPECT_EQ(BitCount(k.program.notes.voiceMask), 1);
             // The entry counts its note-ons, two by now. The first note-off brings the count to 1
             // and the note stays on; the second brings it to 0 and releases it.
             k.Run({TestKernel::NoteOff(60)});
             EXPECT_EQ(k.program.notes.Entry(k.program.notes.First()).state, kNoteOn);
             k.Run({TestKernel::NoteOff(60)});
             const NoteEntry& e = k.program.notes.Entry(k.program.notes.First());
             EXPECT_EQ(e.state, kNoteReleased);
             EXPECT_EQ(e.count, 0);
             const uint32_t voice = __builtin_ctz(e.voiceMask);
             Block(k, 1);
             // The voice has only been asked to release at this point; it is not finished yet.
             EXPECT_EQ(k.VoiceAt(voice)->State(), static_cast<uint32_t>(kVoiceReleaseAsked));
         }},
        {1, "an emptied list clears its voice mask",
         [](TestKernel& k) {
             k.Run({TestKernel::NoteOn(60, 90)});
             Block(k, 1);
             const uint32_t mask = k.program.notes.voiceMask;
             ASSERT_NE(mask, 0u);
             k.Run({TestKernel::NoteOff(60)});
             Block(k, 1);
             // The entry outlives its note-off for as long as its voice is releasing. Once the
             // voice is set to finished by hand, StepVoices removes the entry and gives the voice
             // back to the pool.
             EXPECT_EQ(k.program.notes.Count(), 1);
             k.VoiceAt(__builtin_ctz(mask))->SetState(kVoiceFinished);
             k.StepVoices();
             EXPECT_EQ(k.program.notes.Count(), 0);
             EXPECT_EQ(k.program.notes.voiceMask, 0u);
             EXPECT_EQ(k.Globals().voicePool.ProgramMask(0), 0u);
         }},
        {4, "the last key has priority and a released newest key hands over",
         [](TestKernel& k) {
             k.Run({TestKernel::NoteOn(50, 90), TestKernel::NoteOn(40, 90)});
             EXPECT_EQ(k.program.notes.Entry(k.program.notes.Last()).key, 40);
             // No block ran between the two note-ons, so 40 takes over before 50 has started and
             // 50 is no longer marked as changed.
             EXPECT_FALSE(k.program.notes.Entry(k.program.notes.First()).changed);
             k.Run({TestKernel::NoteOff(40)});
             EXPECT_EQ(k.program.notes.Entry(k.program.notes.Last()).state, kNoteHandOver);
         }},
        {5, "note-offs are ignored; every note-on retriggers the one entry",
         [](TestKernel& k) {
             // The ignored note-off leaves the entry on, and the next note-on rewrites its key and
             // velocity in place, so the count stays at 1.
             k.Run({TestKernel::NoteOn(60, 90), TestKernel::NoteOff(60), TestKernel::NoteOn(62, 70)});
             EXPECT_EQ(k.program.notes.Count(), 1);
             const NoteEntry& e = k.program.notes.Entry(k.program.notes.First());
             EXPECT_EQ(e.key, 62);
             EXPECT_EQ(e.velocity, 70);
             EXPECT_EQ(e.state, kNoteOn);
         }},
        {6, "the voices are shared by the sounding notes",
         [](TestKernel& k) {
             k.program.notes.voiceMask = 0x7; // three voices granted to the program
             k.Run({TestKernel::NoteOn(60, 90), TestKernel::NoteOn(64, 90)});
             ASSERT_EQ(k.UpdateNoteVoices(6, k.program.notes), 0);
             const NoteEntry& a = k.program.notes.Entry(k.program.notes.First());
             const NoteEntry& b = k.program.notes.Entry(k.program.notes.Last());
             // Three voices over two notes do not divide evenly: the first entry gets two, the
             // second one, and no voice belongs to both.
             EXPECT_EQ(BitCount(a.voiceMask), 2);
             EXPECT_EQ(BitCount(b.voiceMask), 1);
             EXPECT_EQ(a.voiceMask & b.voiceMask, 0u);
         }},
        {7, "a voice mode outside 0-6 is an error in the note walk",
         [](TestKernel& k) {
             // The note list is empty here, so the mode is rejected even when there is no entry to
             // walk.
             EXPECT_EQ(k.UpdateNoteVoices(7, k.program.notes), -1);
             EXPECT_EQ(k.Globals().errorStatus, KernelError::VoiceMode);
         }},
    };
    for (const Case& c : cases) {
        // Adds the case name to failures inside the scenario, which would otherwise show only a
        // source position.
        SCOPED_TRACE(c.name);
        TestKernel kernel;
        kernel.SetVoiceMode(c.mode, 16);
        kernel.MakeRunning();
        c.scenario(kernel);
    }
}

TEST(KernelNotes, NotesAboveTheKeyRangeAreIgnoredByTheNoteList)
{
    NoteList list;
    EXPECT_EQ(list.InsertSorted(128), kNoIndex);
    TestKernel kernel;
    kernel.MakeRunning();
    // The program is running, so the key of 130 is the only reason for the list to stay empty.
    kernel.Run({MakeMidiWord(18, 0x91, 130, 90)});
    EXPECT_EQ(kernel.program.notes.Count(), 0);
}

TEST(KernelNotes, AllocationGrantsFreeVoicesThenStealsEntriesNotHeld)
{
    TestKernel kernel;
    kernel.MakeRunning();
    uint32_t mask = 0;
    // The third argument marks the voices as held, which keeps later requests from taking them.
    // The 30 lowest voices go first, bits 0 to 29, then bits 30 and 31 without the hold.
    ASSERT_EQ(kernel.AllocateVoices(0, 30, true, 0, 0, &mask), 0);
    EXPECT_EQ(mask, 0x3FFFFFFFu);
    ASSERT_EQ(kernel.AllocateVoices(0, 2, false, 0, 0, &mask), 0);
    EXPECT_EQ(mask, 0xC0000000u);
    // Nothing free and everything held but the last two: those are taken again,
    // and each stolen voice is reset ahead of everything queued.
    ASSERT_EQ(kernel.AllocateVoices(0, 3, true, 0, 0, &mask), 0);
    EXPECT_EQ(mask, 0xC0000000u);
    EXPECT_EQ(kernel.MessageRing().Used(), 2);
    uint32_t head = 0;
    kernel.MessageRing().Peek(head);
    EXPECT_EQ(MessageCode(head), 80u);
    // The two stolen voices were taken with the hold set, so nothing is left to steal: the mask is
    // 0 and the call still succeeds.
    ASSERT_EQ(kernel.AllocateVoices(0, 1, true, 0, 0, &mask), 0);
    EXPECT_EQ(mask, 0u);
}

} // namespace
} // namespace Norvane::Test
