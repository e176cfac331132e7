// The engine's sequencers on the shared step-sequencer base: the data calls
// under the engine's names and the stepping with the derived block hook.
#include "TestSupport.h"

#include "modules/NoteSequencer.h"
#include "modules/VoltageSequencer.h"

#include <vector>

using namespace dovetailtest;
using Norvane::dsp::BlockContext;
using Norvane::dsp::EventList;

TEST(SharedSequencerBase, DataCallsTakeExactSizesOnly)
{
    NoteSequencer notes;
    std::vector<float> matrix(NoteSequencer::kTracks * NoteSequencer::kSteps, 0.0f);
    EXPECT_FALSE(notes.SetMatrixState(matrix.data(), NoteSequencer::kMatrixBytes - 4));
    EXPECT_FALSE(notes.SetMatrixState(nullptr, NoteSequencer::kMatrixBytes));
    matrix[3] = 1.0f;
    EXPECT_TRUE(notes.SetMatrixState(matrix.data(), NoteSequencer::kMatrixBytes));
    EXPECT_EQ(notes.GetActiveStepCount(), 1);

    const std::vector<float> lengths(NoteSequencer::kTracks, 8.0f);
    EXPECT_FALSE(notes.SetTrackLength(lengths.data(), sizeof(float)));
    EXPECT_TRUE(notes.SetTrackLength(lengths.data(), NoteSequencer::kTracks * sizeof(float)));
    EXPECT_EQ(notes.GetTrackLengths()[23], 8.0f);
    EXPECT_FALSE(notes.SetTrackGateLength(lengths.data(), 0));

    VoltageSequencer voltage; // one track, every step set
    EXPECT_EQ(voltage.GetActiveStepCount(), 32);
    EXPECT_TRUE(voltage.SetTrackLength(lengths.data(), sizeof(float)));
}

TEST(SharedSequencerBase, NoteSequencerStepsAndForwardsWhileOff)
{
    NoteSequencer notes;
    notes.Prepare(48000.0f, 256);
    std::vector<float> matrix(NoteSequencer::kTracks * NoteSequencer::kSteps, 0.0f);
    matrix[0] = 1.0f; // track 0, step 0
    ASSERT_TRUE(notes.SetMatrixState(matrix.data(), NoteSequencer::kMatrixBytes));

    EventList in, out;
    BlockContext block;
    block.eventsIn = &in;
    block.eventsOut = &out;
    block.frames = 256;
    block.tempo = 120.0f;

    // Off: the host's notes go through unchanged.
    in.AppendMidi(0x90, 60, 90);
    ASSERT_TRUE(notes.Process(block));
    ASSERT_EQ(out.count, 1u);
    EXPECT_EQ(out.events[0].status, 0x90);
    EXPECT_EQ(out.events[0].data1, 60);

    // On and free running: the set step sends track 0's note, and the host's
    // notes are no longer forwarded.
    out.Clear();
    in.Clear();
    in.AppendMidi(0x80, 60, 0);
    notes.SetParameter(SequencerSlot::kOnOff, 1.0f);
    notes.SetParameter(SequencerSlot::kMode, 2.0f);
    notes.SetParameter(SequencerSlot::kRateUnSynced, 120.0f);
    ASSERT_TRUE(notes.Process(block));
    bool sent = false;
    for (uint32_t i = 0; i < out.count; ++i) {
        EXPECT_FALSE(out.events[i].status == 0x80 && out.events[i].data1 == 60) << "forwarded while running";
        // No transposition yet: the note arrived while the sequencer was off.
        sent = sent || (out.events[i].status == 0x90 && out.events[i].data1 == NoteSequencer::kTracks - 1);
    }
    EXPECT_TRUE(sent);
}
