// The note sequencer: row notes and step timing, its velocity, the note offs of
// every row once per stop, and no allocation while it runs.
#include "TestSupport.h"

#include "modules/Keyboard.h"
#include "modules/NoteSequencer.h"

#include <vector>

using namespace dovetailtest;
using Norvane::dsp::BlockContext;
using Norvane::dsp::Event;
using Norvane::dsp::EventList;

namespace {

constexpr uint32_t kFrames = 500;

// A free-running note sequencer at 48 kHz, 120 steps per quarter minute
// (6000 frames per step), with its own event lists.
struct RunningSequencer {
    explicit RunningSequencer(std::vector<std::pair<uint32_t, uint32_t>> cells)
    {
        notes.Prepare(48000.0f, kFrames);
        std::vector<float> matrix(NoteSequencer::kTracks * NoteSequencer::kSteps, 0.0f);
        for (auto [row, step] : cells)
            matrix[row * NoteSequencer::kSteps + step] = 1.0f;
        EXPECT_TRUE(notes.SetMatrixState(matrix.data(), NoteSequencer::kMatrixBytes));
        notes.SetParameter(SequencerSlot::kOnOff, 1.0f);
        notes.SetParameter(SequencerSlot::kMode, 2.0f);
        notes.SetParameter(SequencerSlot::kRateUnSynced, 120.0f);
        block.eventsIn = &in;
        block.eventsOut = &out;
        block.frames = kFrames;
        block.tempo = 120.0f;
        // The base sends notes only once its input has carried an event.
        in.AppendMidi(0xB0, 1, 0);
    }

    // One block; the events it sent.
    std::vector<Event> Run()
    {
        out.Clear();
        EXPECT_TRUE(notes.Process(block));
        in.Clear();
        return std::vector<Event>(out.events, out.events + out.count);
    }

    static uint32_t Count(const std::vector<Event>& events, uint8_t status)
    {
        uint32_t n = 0;
        for (const Event& e : events)
            n += e.status == status;
        return n;
    }

    NoteSequencer notes;
    EventList in, out;
    BlockContext block;
};

} // namespace

TEST(NoteSequencer, RowsPlayTheirNotesOnTheirSteps)
{
    // Row i plays note 24 - i - 1; row 5 has step 0, row 20 step 2.
    RunningSequencer seq({{5, 0}, {20, 2}});
    std::vector<std::pair<uint32_t, Event>> ons; // frame of the block start, event
    for (uint32_t b = 0; b < 40; ++b)
        for (const Event& e : seq.Run())
            if (e.status == 0x90)
                ons.push_back({b * kFrames, e});
    ASSERT_GE(ons.size(), 2u);
    EXPECT_EQ(ons[0].second.data1, 18);
    EXPECT_EQ(ons[0].first, 0u);
    EXPECT_EQ(ons[0].second.data2, 100); // velocity at construction
    EXPECT_EQ(ons[1].second.data1, 3);
    // Step 2 starts 12000 frames in.
    EXPECT_LE(ons[1].first, 12000u);
    EXPECT_GT(ons[1].first + kFrames, 12000u);
}

TEST(NoteSequencer, VelocityFollowsItsParameter)
{
    RunningSequencer seq({{0, 0}});
    seq.notes.SetParameter(NoteSequencer::kNoteVelocity, 0.5f);
    const std::vector<Event> first = seq.Run();
    EXPECT_EQ(seq.notes.GetNoteVelocity(), 63);
    ASSERT_EQ(RunningSequencer::Count(first, 0x90), 1u);
    for (const Event& e : first)
        EXPECT_EQ(e.data2, 63);

    // Values outside the slot's range stay inside the MIDI range.
    for (auto [x, v] : {std::pair{1.0f, 127}, {7.0f, 127}, {-1.0f, 0}}) {
        seq.notes.SetParameter(NoteSequencer::kNoteVelocity, x);
        seq.Run();
        EXPECT_EQ(seq.notes.GetNoteVelocity(), v) << x;
    }
}

TEST(NoteSequencer, EveryRowGetsANoteOffOncePerStop)
{
    RunningSequencer seq({{0, 0}, {0, 1}});
    // Running: no burst of note offs, whatever the steps do.
    for (int b = 0; b < 30; ++b)
        EXPECT_LT(RunningSequencer::Count(seq.Run(), 0x80), 2u);

    seq.notes.SetParameter(SequencerSlot::kOnOff, 0.0f);
    const std::vector<Event> stop = seq.Run();
    ASSERT_EQ(stop.size(), NoteSequencer::kTracks);
    for (uint32_t i = 0; i < stop.size(); ++i) {
        EXPECT_EQ(stop[i].kind, Norvane::dsp::kEventMidi);
        EXPECT_EQ(stop[i].status, 0x80);
        EXPECT_EQ(stop[i].data1, NoteSequencer::kTracks - i - 1);
        EXPECT_EQ(stop[i].data2, 100);
    }
    EXPECT_TRUE(seq.Run().empty());
    EXPECT_TRUE(seq.Run().empty());
}

TEST(NoteSequencer, StopSkipsRowsAboveNote127AndAFullQueue)
{
    RunningSequencer seq({{0, 0}});
    seq.Run();
    // Transposed by 110: rows 0..5 would be above 127.
    seq.in.AppendMidi(0x90, 110, 90);
    seq.Run();
    ASSERT_EQ(seq.notes.GetLastNote(), 110u);
    seq.notes.SetParameter(SequencerSlot::kOnOff, 0.0f);
    std::vector<Event> stop = seq.Run();
    ASSERT_EQ(stop.size(), 18u);
    EXPECT_EQ(stop.front().data1, 127);
    EXPECT_EQ(stop.back().data1, 110);

    // A queue short of room takes what fits and the rest is dropped.
    RunningSequencer full({{0, 0}});
    full.Run();
    full.notes.SetParameter(SequencerSlot::kOnOff, 0.0f);
    full.out.Clear();
    for (int i = 0; i < 250; ++i)
        full.out.AppendMidi(0xB0, 1, 0);
    ASSERT_TRUE(full.notes.Process(full.block));
    EXPECT_EQ(full.out.count, EventList::kMaxEvents);
    EXPECT_FALSE(full.notes.IsAllNotesOffPending());
}

TEST(NoteSequencer, StopAndRestartWithoutAllocation)
{
    RunningSequencer seq({{3, 0}, {3, 4}, {9, 1}});
    seq.Run();
    RealTimeGuard guard;
    uint32_t offs = 0;
    for (int b = 0; b < 200; ++b) {
        if (b % 50 == 25)
            seq.notes.SetParameter(SequencerSlot::kOnOff, 0.0f);
        if (b % 50 == 40)
            seq.notes.SetParameter(SequencerSlot::kOnOff, 1.0f);
        seq.out.Clear();
        ASSERT_TRUE(seq.notes.Process(seq.block));
        for (uint32_t i = 0; i < seq.out.count; ++i)
            offs += seq.out.events[i].status == 0x80;
    }
    EXPECT_GE(offs, 4u * NoteSequencer::kTracks);
    EXPECT_EQ(guard.Allocations(), 0);
    EXPECT_EQ(guard.Locks(), 0);
}

TEST(NoteSequencer, AHostNoteOnWithVelocityZeroDoesNotTransposeThePattern)
{
    // In the engine: row 0 plays from step 0 and the host's notes transpose
    // it. A note-on with velocity 0 is the release of a key, not a new note.
    Dovetail engine;
    engine.Prepare(48000.0f, 512);
    NoteSequencer& notes = engine.GetNoteSequencer();
    std::vector<float> matrix(NoteSequencer::kTracks * NoteSequencer::kSteps, 0.0f);
    matrix[0] = 1.0f;
    ASSERT_TRUE(notes.SetMatrixState(matrix.data(), NoteSequencer::kMatrixBytes));
    notes.SetValue(SequencerSlot::kOnOff, 1.0f);
    notes.SetValue(SequencerSlot::kMode, 2.0f);
    notes.SetValue(SequencerSlot::kTrackGateLength, 0.99f);
    Block block(512);
    EngineMidiQueue queue;
    auto run = [&](uint8_t status, uint8_t note, uint8_t velocity) {
        queue.Clear();
        queue.AppendMidi(status, note, velocity);
        Norvane::dsp::BlockContext context = block.Context(&queue);
        EXPECT_TRUE(engine.Process(context));
    };
    run(0x90, 60, 100);
    run(0xB0, 1, 0);
    const int32_t transposed = NoteSequencer::kTracks + 60 - 1;
    ASSERT_EQ(engine.GetKeyboard().GetVoiceNote(0), transposed);
    run(0x90, 72, 0);
    run(0xB0, 1, 0);
    EXPECT_EQ(engine.GetKeyboard().GetVoiceNote(0), transposed);
    EXPECT_TRUE(engine.GetKeyboard().IsHeld(transposed));
}
