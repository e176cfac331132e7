// The step sequencer, step by step: notes per cell, gates, tracks, cycles,
// swing, host following, MIDI through and transposition, and its guards.
#include "GeneratorHarness.h"
#include "generators/Sequencer.h"

#include <gtest/gtest.h>

#include <cmath>

using Norvane::dsp::IGenerator;
using Norvane::dsp::Sequencer;
using namespace dsp2test;

namespace {

constexpr float kRate = 1000.0f;
// A beat lasts 60 / 150 = 0.4 s and a quarter of it 0.1 s. The sequencer takes kRateUnSynced as a
// tempo, where the base generator takes it in Hz.
constexpr float kBpm = 150.0f; // a sixteenth note: 100 frames at 1 kHz
constexpr uint8_t kOn = 0x90, kOff = 0x80;

// Pairs one sequencer with the host that drives it. Frames, sent events and held keys build up in
// it, so independent cases each use a new one.
struct Fixture {
    Sequencer seq;
    Host host;
    int tracks;

    explicit Fixture(int numTracks) : seq("TestSequencer", 0, numTracks, {}), tracks(numTracks) {}

    // Step i of track t lies at t * 32 + i whatever the track's length; cells not given stay 0.
    // There must be no more rows than tracks and no row longer than 32 cells, or the writes land
    // in another row or past the end. The size is passed in bytes.
    void SetCells(const std::vector<std::vector<float>>& rows)
    {
        std::vector<float> m(static_cast<size_t>(tracks) * 32, 0.0f);
        for (size_t t = 0; t < rows.size(); ++t)
            for (size_t i = 0; i < rows[t].size(); ++i)
                m[t * 32 + i] = rows[t][i];
        ASSERT_TRUE(seq.SetStepMatrix(m.data(), m.size() * 4));
    }
    // Fits the list to the track count by repeating its last value: {4} on two tracks becomes {4,
    // 4}. A failed ASSERT leaves only this helper, not the calling test.
    void PerTrack(bool (Sequencer::*setter)(const void*, size_t), std::vector<float> v)
    {
        v.resize(tracks, v.empty() ? 0.0f : v.back());
        ASSERT_TRUE((seq.*setter)(v.data(), v.size() * 4));
    }
    // Prepared, running in mode 2 on its own clock, MIDI out enabled by a
    // first input event, with the given cells, lengths and gates.
    void Start(const std::vector<std::vector<float>>& cells, std::vector<float> lengths, std::vector<float> gates,
               float mode = 2.0f, bool polyrhythm = false)
    {
        seq.Prepare(kRate, 1);
        seq.SetParameter(IGenerator::kOnOff, 1.0f);
        seq.SetParameter(IGenerator::kMode, mode);
        seq.SetParameter(IGenerator::kRateUnSynced, kBpm);
        seq.SetParameter(Sequencer::kPolyrhythm, polyrhythm ? 1.0f : 0.0f);
        SetCells(cells);
        PerTrack(&Sequencer::SetTrackLengths, lengths);
        PerTrack(&Sequencer::SetGateLengths, gates);
        // Stays in the host's input list until the first block runs. Without an input event the
        // sequencer sends no notes, as NoNoteBeforeMidiInput shows.
        host.Note(0xB0, 7, 0);
    }
    // Uses blocks of one frame. The host stamps events with the first frame of their block, so
    // larger blocks would blur the frame numbers the tests compare.
    void Run(long frames) { host.Run(seq, frames, kRate); }
};

} // namespace

TEST(Sequencer, ParametersAndDataSetters)
{
    Sequencer seq("TestSequencer", 0, 24, {"Extra"});
    ASSERT_EQ(seq.GetNumParameters(), 18u);
    EXPECT_EQ(seq.GetParameterFullName(Sequencer::kNbStepsBeforeReset), "TestSequencer_NbStepsBeforeReset");
    EXPECT_EQ(seq.GetParameterFullName(17), "TestSequencer_Extra");
    // One float per track, 24 * 4 bytes.
    EXPECT_EQ(seq.GetTrackBytes(), 96u);
    EXPECT_EQ(seq.GetMatrixBytes(), 24u * 32 * 4);

    std::vector<float> m(24 * 32, 0.0f);
    // Index 40 is step 8 of track 1, so the count has to span rows.
    m[0] = m[5] = m[40] = 1.0f;
    EXPECT_TRUE(seq.SetStepMatrix(m.data(), m.size() * 4));
    EXPECT_EQ(seq.GetActiveStepCount(), 3);
    std::vector<float> other(24 * 32, 1.0f);
    // One float short. The count stays at 3 though the refused data is all ones, so a refusal
    // leaves the old matrix in place.
    EXPECT_FALSE(seq.SetStepMatrix(other.data(), other.size() * 4 - 4));
    EXPECT_EQ(seq.GetActiveStepCount(), 3);
    const float lengths[24] = {};
    // 96 bytes is the one size that fits 24 tracks; shorter, empty and longer blocks are refused
    // alike.
    EXPECT_FALSE(seq.SetTrackLengths(lengths, 95));
    EXPECT_FALSE(seq.SetGateLengths(lengths, 0));
    EXPECT_FALSE(seq.SetTrackSwings(lengths, 100));
    EXPECT_FALSE(seq.SetGateRandomness(lengths, 4));
}

TEST(Sequencer, EmptyPatternPassesMidiThrough)
{
    Fixture f(2);
    f.Start({}, {4}, {1});
    f.Run(500);
    EXPECT_TRUE(f.host.FramesOf(kOn).empty());
    ASSERT_EQ(f.host.sent.size(), 1u); // the first input event, copied
    EXPECT_EQ(f.host.sent[0].event.status, 0xB0);

    f.SetCells({{0, 0, 1}});
    f.host.sent.clear();
    f.host.Note(0xB0, 7, 1);
    f.Run(500);
    // One active cell is enough to stop the copying, so the new controller event must not appear
    // in the output.
    for (const SentEvent& s : f.host.sent)
        EXPECT_NE(s.event.status, 0xB0) << s.frame; // only the first one went through
    EXPECT_FALSE(f.host.FramesOf(kOn).empty());
}

TEST(Sequencer, NotesByCellAndGate)
{
    // A cell of n holds its note for n - 1 whole steps and then for the gate's share of one more.
    // A cell of 3 with a gate of 0.25 ends at 200 + 25 = 225, unless an active step directly after
    // it cuts in.
    struct Case {
        const char* what;
        std::vector<float> cells;
        float gate;
        std::vector<long> ons, offs;
    };
    // One track of 4 steps of 100 frames; the first frame also ends any
    // note from the end of the track.
    const Case cases[] = {
        {"cell of 1, half gate", {1, 0, 0, 0}, 0.5f, {0}, {0, 50}},
        {"cell of 2 over an empty step", {2, 0, 0, 0}, 0.5f, {0}, {0, 150}},
        {"full gates end at the next step", {1, 1, 0, 0}, 1.0f, {0, 100}, {0, 100, 200}},
        {"active steps right under a long cell start new notes",
         {3, 1, 1, 0},
         0.25f,
         {0, 100, 200},
         {0, 100, 200, 225}},
        {"an active step after a held step is absorbed", {3, 0, 1, 0}, 0.25f, {0}, {0, 225}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f(1);
        f.Start({c.cells}, {4}, {c.gate});
        // Stops just short of frame 400, so the lists hold a single pass through the four steps.
        f.Run(399);
        EXPECT_EQ(f.host.FramesOf(kOn), c.ons);
        EXPECT_EQ(f.host.FramesOf(kOff), c.offs);
    }
}

TEST(Sequencer, TrackOfOneStepRetriggersAndEmptyTrackStaysSilent)
{
    Fixture f(2);
    f.Start({{1}, {1}}, {1, 0}, {0.5f}, 2.0f, true);
    // 32 steps take about 3200 frames, more than the run, so the repeats come from the track's own
    // length of 1 and not from the common reset.
    f.seq.SetParameter(Sequencer::kNbStepsBeforeReset, 32.0f);
    f.Run(1000);
    // Tracks are numbered downwards in pitch: with two tracks, track 0 plays note 1 and track 1
    // note 0.
    const std::vector<long> ons = f.host.FramesOf(kOn, 1);
    ASSERT_GE(ons.size(), 9u);
    for (size_t i = 1; i < ons.size(); ++i) {
        EXPECT_GE(ons[i] - ons[i - 1], 100);
        // The extra frame is allowed because the wrap to the first step can fall one frame late.
        EXPECT_LE(ons[i] - ons[i - 1], 101);
    }
    EXPECT_TRUE(f.host.FramesOf(kOn, 0).empty()); // track 1 (note 0) has length 0
    // -1 is what a track that has not stepped reports.
    EXPECT_EQ(f.seq.GetCurrentStep(1), -1.0f);
}

TEST(Sequencer, PolyrhythmResetsAllTracksTogether)
{
    Fixture f(2);
    f.Start({{1, 1, 1}, {1, 1, 1, 1, 1}}, {3, 5}, {0.5f}, 2.0f, true);
    f.seq.SetParameter(Sequencer::kNbStepsBeforeReset, 8.0f);
    struct Expect {
        long frame;
        float step0, step1;
    };
    // Frames are picked in mid-step, so a slip of one frame does not matter. At 550 the sixth step
    // is running: 5 mod 3 = 2 and 5 mod 5 = 0. At 850 the ninth would give 2 and 3, but the reset
    // after 8 steps puts both tracks at 0.
    for (const Expect& e : {Expect{50, 0, 0}, Expect{350, 0, 3}, Expect{550, 2, 0}, Expect{750, 1, 2},
                            Expect{850, 0, 0}, Expect{1150, 0, 3}}) {
        f.Run(e.frame - f.host.frame);
        EXPECT_EQ(f.seq.GetCurrentStep(0), e.step0) << e.frame;
        EXPECT_EQ(f.seq.GetCurrentStep(1), e.step1) << e.frame;
    }
    EXPECT_EQ(f.seq.GetCycleLength(), 8u);

    // With polyrhythm off both tracks report 5, the longer of the two lengths, and the cycle is 5
    // in place of the 8 set above.
    f.seq.SetParameter(Sequencer::kPolyrhythm, 0.0f);
    f.Run(1);
    EXPECT_EQ(f.seq.GetTrackLength(0), 5.0f);
    EXPECT_EQ(f.seq.GetTrackLength(1), 5.0f);
    EXPECT_EQ(f.seq.GetCycleLength(), 5u);
}

TEST(Sequencer, InputNoteTransposesTheTracks)
{
    Fixture f(24);
    std::vector<std::vector<float>> cells(24, std::vector<float>{1, 1});
    f.Start(cells, {2}, {1});
    // Ends inside the first step, where a full gate still holds the notes, so the key below meets
    // sounding notes.
    f.Run(50);
    EXPECT_EQ(f.host.FramesOf(kOn, 23).size(), 1u); // track 0
    EXPECT_EQ(f.host.FramesOf(kOn, 0).size(), 1u);  // track 23

    f.host.sent.clear();
    f.host.Note(kOn, 60);
    f.Run(1);
    // The key moves the notes at once, in mid-step: the old ones end and all 24 start again in the
    // same frame. Track t plays the key + 23 - t, so 60 gives 83 on track 0 and 60 on track 23.
    EXPECT_EQ(f.host.FramesOf(kOn).size(), 24u);
    EXPECT_EQ(f.host.FramesOf(kOn, 83).size(), 1u);
    EXPECT_EQ(f.host.FramesOf(kOn, 60).size(), 1u);
    EXPECT_EQ(f.host.FramesOf(kOff, 23).size(), 1u);
    EXPECT_EQ(f.seq.GetLastNote(), 60u);

    f.host.sent.clear();
    f.host.Note(kOn, 60, 0); // the same note, whatever its velocity
    f.Run(1);
    EXPECT_TRUE(f.host.sent.empty());
    f.host.Note(kOn, 64, 0); // a note off in note-on form transposes nothing
    f.Run(1);
    EXPECT_TRUE(f.host.sent.empty());
    EXPECT_EQ(f.seq.GetLastNote(), 60u);

    // Notes above 127 are not sent: with note 120 only tracks 16 to 23 play.
    f.host.Note(kOn, 120);
    f.Run(1);
    // 120 + 23 - t is at most 127 from t = 16 on, which leaves 8 tracks, the highest on 127.
    EXPECT_EQ(f.host.FramesOf(kOn).size(), 8u);
    EXPECT_EQ(f.host.FramesOf(kOn, 127).size(), 1u);
}

TEST(Sequencer, NoNoteBeforeMidiInput)
{
    Fixture f(1);
    f.Start({{1, 1, 1, 1}}, {4}, {0.5f});
    // Takes out the event that Start left waiting.
    f.host.in.Clear(); // no first input event
    // The clock runs on in silence. The event then comes at frame 350, in the middle of the fourth
    // step, and that step's note is not made up for.
    f.Run(350);
    EXPECT_TRUE(f.host.FramesOf(kOn).empty());
    f.host.Note(0xB0, 7, 0);
    f.Run(100);
    // The cycle of 4 steps restarts on the frame after its last step.
    EXPECT_EQ(f.host.FramesOf(kOn), std::vector<long>({401}));
}

TEST(Sequencer, KeysAndTransportStartAndStop)
{
    // Mode 0: the first key restarts, later keys do not, releasing stops.
    Fixture k(1);
    k.Start({{1, 1, 1, 1}}, {4}, {0.5f}, 0.0f);
    k.Run(300);
    EXPECT_EQ(k.seq.GetCurrentStep(0), -1.0f); // no key: not running
    k.host.Note(kOn, 60);
    // 250 frames after the key the third step is running, so the count began with the key and not
    // with the 300 frames before it.
    k.Run(250);
    EXPECT_EQ(k.seq.GetCurrentStep(0), 2.0f);
    k.host.Note(kOn, 62);
    k.Run(100);
    // 350 frames after the first key. A restart by the second one would have put the track back to
    // its beginning.
    EXPECT_EQ(k.seq.GetCurrentStep(0), 3.0f);
    k.host.Note(kOff, 60);
    k.host.Note(kOff, 62);
    k.Run(300);
    // Releasing both keys freezes the position; it does not go back to -1.
    EXPECT_EQ(k.seq.GetCurrentStep(0), 3.0f);
    k.host.Note(kOn, 65);
    k.Run(10);
    EXPECT_EQ(k.seq.GetCurrentStep(0), 0.0f);

    // Mode 3: the transport starts it from the beginning and stops it.
    Fixture t(1);
    t.Start({{1, 1, 1, 1}}, {4}, {0.5f}, 3.0f);
    t.Run(150);
    EXPECT_EQ(t.seq.GetCurrentStep(0), -1.0f);
    t.host.playing = true;
    t.Run(250);
    EXPECT_EQ(t.seq.GetCurrentStep(0), 2.0f);
    t.host.playing = false;
    t.Run(200);
    // Stopping keeps the last step, and only the next start goes back to 0.
    EXPECT_EQ(t.seq.GetCurrentStep(0), 2.0f);
    t.host.playing = true;
    t.Run(50);
    EXPECT_EQ(t.seq.GetCurrentStep(0), 0.0f);
}

TEST(Sequencer, SwingDelaysEveryOtherStep)
{
    Fixture f(1);
    f.Start({{1, 1, 1, 1}}, {4}, {1});
    f.PerTrack(&Sequencer::SetTrackSwings, {0.5f});
    f.Run(399);
    // A swing of 0.5 moves the second step of each pair by half a step, 100 to 150 and 300 to 350;
    // the others stay on the grid.
    EXPECT_EQ(f.host.FramesOf(kOn), std::vector<long>({0, 150, 200, 350}));
}

TEST(Sequencer, FollowsTheHostPositionAndTempo)
{
    Fixture f(1);
    f.Start({{1}}, {32}, {0.5f});
    f.seq.SetParameter(IGenerator::kMidiSync, 1.0f);
    f.seq.SetParameter(IGenerator::kRateSynced, 4.0f); // sixteenths
    f.Run(1);
    EXPECT_FLOAT_EQ(f.seq.GetPeriod(), 125.0f); // 1/16 bar at 120 bpm, 1 kHz
    f.host.tempo = 240.0f;
    f.Run(1);
    EXPECT_FLOAT_EQ(f.seq.GetPeriod(), 62.5f);

    f.host.tempo = 120.0f;
    f.host.playing = true;
    struct Jump {
        double position;
        float step, inStep;
    };
    // A quarter note holds four sixteenths, so the step is the position times 4: 2.53 gives 10.12,
    // step 10 and 0.12 into it. 8.1 gives 32.4, which wraps at the length of 32 to step 0 and 0.4.
    for (const Jump& j : {Jump{2.5, 10, 0.0f}, Jump{2.53, 10, 0.12f}, Jump{7.0, 28, 0.0f}, Jump{8.1, 0, 0.4f}}) {
        // Replaces the position that the block before had moved on, so each block sees a jump.
        f.host.position = j.position;
        f.host.Block(f.seq, 1, kRate);
        EXPECT_EQ(f.seq.GetCurrentStep(0), j.step) << j.position;
        EXPECT_NEAR(f.seq.GetPositionInStep(0), j.inStep, 1e-3) << j.position;
        EXPECT_EQ(f.seq.GetParameterSlot(Sequencer::kCurrentStep).value, j.step);
    }
}

TEST(Sequencer, OutOfRangeLengthsAndRatesAreHeldInRange)
{
    // Host-synced stepping with a cycle length of 0, lengths outside 1..32
    // and rate indexes outside the table: no division by zero, no step
    // outside a track's row.
    Fixture f(4);
    f.Start({{1, 1}, {1}, {1}, {1}}, {1, 0.5f, 40, -3}, {0.5f}, 2.0f, true);
    f.seq.SetParameter(Sequencer::kNbStepsBeforeReset, 0.0f);
    f.seq.SetParameter(IGenerator::kMidiSync, 1.0f);
    f.seq.SetParameter(IGenerator::kRateSynced, 99.0f);
    f.host.playing = true;
    f.Run(2000);
    EXPECT_EQ(f.seq.GetCycleLength(), 0u);
    EXPECT_TRUE(f.host.FramesOf(kOn).empty()); // a cycle of no steps plays nothing

    Fixture g(2);
    g.Start({{1, 1}, {1, 1}}, {40, 0.5f}, {0.5f}, 2.0f, true);
    g.seq.SetParameter(IGenerator::kRateSynced, -5.0f);
    g.seq.SetParameter(Sequencer::kNbStepsBeforeReset, 1000.0f);
    // About 50 steps, enough for a track of length 40 to leave the 32 cells of its row if the
    // length were not held.
    g.Run(5000);
    for (int t = 0; t < 2; ++t) {
        EXPECT_GE(g.seq.GetCurrentStep(t), 0.0f);
        EXPECT_LT(g.seq.GetCurrentStep(t), 32.0f);
    }
    EXPECT_FALSE(g.host.FramesOf(kOn).empty());
}
