// The pattern sequencer's notes and the chain of eight patterns: weights,
// queued pattern changes, the keyboard mode and its transposition, and the
// data blocks that set them.
#include "Palmyre.h"
#include "PalmyreSequencer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace Norvane::PalmyreEngine;
using Norvane::dsp::BlockContext;
using Norvane::dsp::Event;
using Norvane::dsp::EventList;

namespace {

// The block is flat and in track order: the cell of a track and step is at track * 32 + step. Ten
// tracks of 32 steps make 320 floats, the 1280 bytes that the grid setters take.
std::vector<float> Grid(float value)
{
    return std::vector<float>(PalmyreSequencer::kTracks * PalmyreSequencer::kSteps, value);
}

// Drives one sequencer directly, without a chain or a clock, so a test picks the track and step of
// each note itself. The block points at this object's own event list, so a fixture must stay where
// it was constructed.
struct StepFixture {
    PalmyreSequencer seq;
    EventList out;
    BlockContext block;

    StepFixture()
    {
        block.eventsOut = &out;
        block.frames = 32;
        seq.Prepare(48000.0f, 32);
        seq.ApplyParameters(block);
    }
    // One value per grid makes a note sound the same on whichever track and step it is sent. A
    // failed ASSERT leaves just this helper; the calling test goes on.
    void Grids(float pitch, float velocity)
    {
        const std::vector<float> p = Grid(pitch), v = Grid(velocity);
        ASSERT_TRUE(seq.SetPitchData(p.data(), PalmyreSequencer::kGridBytes));
        ASSERT_TRUE(seq.SetVelocityData(v.data(), PalmyreSequencer::kGridBytes));
    }
    // "Mode" 2 of a pattern is the keyboard mode.
    void KeyboardMode(bool on)
    {
        seq.SetValue(PalmyreSequencer::kMode, on ? 2.0f : 0.0f);
        seq.ApplyParameters(block);
    }
};

// The index is checked first, because a slot beyond count holds no event to compare. A status is
// the MIDI command plus the track as its channel: 0x92 is a note-on of track 2.
void ExpectEvent(const EventList& list, uint32_t i, uint8_t status, uint8_t d1, uint8_t d2)
{
    ASSERT_LT(i, list.count);
    EXPECT_EQ(list.events[i].kind, 1);
    EXPECT_EQ(list.events[i].status, status) << i;
    EXPECT_EQ(list.events[i].data1, d1) << i;
    EXPECT_EQ(list.events[i].data2, d2) << i;
}

} // namespace

TEST(PatternSequencer, StepNotesTransposeAndRelease)
{
    StepFixture f;
    f.Grids(0.5f, 1.0f);
    f.seq.SendNoteOn(2, 5.0f, f.block);
    ASSERT_EQ(f.out.count, 1u);
    ExpectEvent(f.out, 0, 0x92, 64, 127); // round(63.5) = 64
    EXPECT_EQ(f.seq.GetPlayingNote(2), 64);
    f.seq.SendNoteOn(2, 6.0f, f.block);
    EXPECT_EQ(f.out.count, 1u) << "a sounding track takes no second note";

    // The keyboard's transposition applies in the keyboard mode only.
    const struct {
        // Pitch 0.25 is note 32 (31.75 rounded). With -60 the sum is -28, which is sent as note 0,
        // while 64 + 64 = 128 is just past the top and sends nothing: the low end is clamped, the
        // high end refused. With the keyboard mode off, 32 and 127 go out as they are.
        bool keyboard;
        int8_t transpose;
        float pitch;
        int expected; // -1: no note
    } cases[] = {
        {true, -60, 0.25f, 0}, {false, -60, 0.25f, 32}, {true, 2, 0.5f, 66},
        {true, 67, 1.0f, -1},  {true, 64, 0.5f, -1},    {false, 67, 1.0f, 127},
    };
    for (const auto& c : cases) {
        StepFixture g;
        g.Grids(c.pitch, 0.5f);
        g.KeyboardMode(c.keyboard);
        g.seq.SetTranspose(c.transpose);
        g.seq.SendNoteOn(0, 0.0f, g.block);
        if (c.expected < 0) {
            // A note above 127 is not sent and leaves the track free.
            EXPECT_EQ(g.out.count, 0u) << int(c.transpose);
            // A track without a note reports a value above 127, since 0 to 127 are all real notes.
            EXPECT_GT(g.seq.GetPlayingNote(0), 127);
            continue;
        }
        ASSERT_EQ(g.out.count, 1u) << int(c.transpose);
        ExpectEvent(g.out, 0, 0x90, static_cast<uint8_t>(c.expected), 64);
        EXPECT_EQ(g.seq.GetPlayingNote(0), c.expected);
        // The transposition is remembered as it was set, also in the cases where the mode is off
        // and the note goes out unchanged.
        EXPECT_EQ(g.seq.GetLastTranspose(), c.transpose);
    }

    // Note-offs: a silent track sends note 0 only where its step holds a note
    // of at least one step; a sounding one always ends its note.
    StepFixture r;
    r.Grids(0.5f, 1.0f);
    std::vector<float> matrix = Grid(0.0f);
    matrix[3 * 32 + 1] = 1.0f;
    matrix[4 * 32 + 1] = 0.5f;
    ASSERT_TRUE(r.seq.SetMatrixData(matrix.data(), PalmyreSequencer::kGridBytes));
    r.seq.SendNoteOff(3, 1.0f, r.block);
    ExpectEvent(r.out, 0, 0x83, 0, 0);
    r.seq.SendNoteOff(4, 1.0f, r.block);
    EXPECT_EQ(r.out.count, 1u) << "silent track, step below 1";
    r.seq.SendNoteOn(4, 1.0f, r.block);
    r.seq.SendNoteOff(4, 1.0f, r.block);
    // Index 2, because the note-off of track 3 and the note-on of track 4 come before it. The
    // sounding track gets its note-off although its step is 0.5.
    ExpectEvent(r.out, 2, 0x84, 64, 0);
    EXPECT_GT(r.seq.GetPlayingNote(4), 127) << "a short step does not hang its note";
    r.seq.SendNoteOff(3, -1.0f, r.block);
    EXPECT_EQ(r.out.count, 3u) << "no step";

    // StopTrack ends a sounding track only, and only tracks 0 to 9.
    r.seq.SendNoteOn(5, 0.0f, r.block);
    r.seq.ReleaseTrack(r.block, 10);
    r.seq.ReleaseTrack(r.block, 6);
    EXPECT_EQ(r.out.count, 4u);
    r.seq.ReleaseTrack(r.block, 5);
    ExpectEvent(r.out, 4, 0x85, 64, 0);

    // A full list drops the event but keeps the note.
    StepFixture full;
    full.Grids(0.5f, 1.0f);
    // AppendMidi returns false once the list is full, which ends the loop after 254 events. 0xF8
    // is the MIDI clock, so the filler cannot be taken for a note.
    while (full.out.AppendMidi(0xF8, 0, 0)) {
    }
    full.seq.SendNoteOn(1, 0.0f, full.block);
    EXPECT_EQ(full.out.count, 254u);
    EXPECT_EQ(full.seq.GetPlayingNote(1), 64);
    // Without an outgoing list nothing is recorded either.
    BlockContext none;
    // The fixture's own block has a list, so the note is sent with the separate block that has
    // none. The track then stays free, unlike with the full list above.
    StepFixture quiet;
    quiet.Grids(0.5f, 1.0f);
    quiet.seq.SendNoteOn(1, 0.0f, none);
    EXPECT_GT(quiet.seq.GetPlayingNote(1), 127);
}

namespace {

// A step of 240 frames is 7.5 blocks of 32, so every second step starts in the middle of a block:
// step 1 begins at frame 16 of block 7. A cycle of two steps takes 15 whole blocks.
constexpr float kRate = 4800.0f; // 300 steps per minute at 4: 240 frames a step

// A chain whose patterns play two steps per cycle; pattern i's track i sounds
// note 40 + i on every step.
struct ChainFixture {
    PalmyreChain chain;
    // Run empties in after each block and out before each block, so afterwards out still holds the
    // events of the last block for a test to examine.
    EventList in, out;
    std::vector<std::pair<uint8_t, uint8_t>> notes; // status, note of every note-on
    std::vector<uint32_t> switches;                 // the pattern after each switch
    size_t noteOffs = 0;
    bool playing = false; // the host's transport

    // The setters are checked with EXPECT because ASSERT returns from the function, which does not
    // compile in a constructor.
    ChainFixture()
    {
        chain.Prepare(kRate, 32);
        for (uint32_t i = 0; i < PalmyreChain::kPatterns; ++i) {
            PalmyreSequencer& s = chain.GetSequencer(i);
            s.Prepare(kRate, 32);
            std::vector<float> matrix = Grid(0.0f), pitch = Grid(0.0f), lengths(10, 2.0f);
            // Eight patterns fit on ten tracks, so pattern i uses track i, and the channel of a
            // note-on tells which pattern played it.
            const uint32_t track = i % PalmyreSequencer::kTracks;
            matrix[track * 32] = matrix[track * 32 + 1] = 1.0f;
            pitch[track * 32] = pitch[track * 32 + 1] = (40.0f + i) / 127.0f;
            EXPECT_TRUE(s.SetMatrixData(matrix.data(), PalmyreSequencer::kGridBytes));
            EXPECT_TRUE(s.SetPitchData(pitch.data(), PalmyreSequencer::kGridBytes));
            const std::vector<float> velocity = Grid(1.0f);
            EXPECT_TRUE(s.SetVelocityData(velocity.data(), PalmyreSequencer::kGridBytes));
            EXPECT_TRUE(s.SetTrackLengthData(lengths.data(), PalmyreSequencer::kTrackBytes));
        }
        chain.SetValue(PalmyreChain::kRateUnSynced, 300.0f);
    }
    // The byte count is fixed, so w must hold eight weights; a shorter list would be read past its
    // end.
    void Weights(std::vector<float> w) { ASSERT_TRUE(chain.SetStateData(w.data(), PalmyreChain::kStateBytes)); }
    // Queues a key for the next block that runs. A note-on gets velocity 100, because in MIDI a
    // note-on with velocity 0 counts as a note-off.
    void Key(uint8_t status, uint8_t note) { in.AppendMidi(status, note, status >= 0x90 ? 100 : 0); }
    // Queued keys reach the first block and are then cleared, so later blocks do not play them
    // again. The transport flag is passed on with each block, so a test changes it between two
    // calls.
    void Run(uint32_t blocks)
    {
        for (uint32_t b = 0; b < blocks; ++b) {
            out.Clear();
            float buffer[32];
            float* outputs[1] = {buffer};
            BlockContext block;
            block.outputs = outputs;
            block.numOutputs = 1;
            block.eventsIn = &in;
            block.eventsOut = &out;
            block.frames = 32;
            block.playing = playing;
            ASSERT_TRUE(chain.Process(block));
            in.Clear();
            for (uint32_t i = 0; i < out.count; ++i)
                if ((out.events[i].status & 0xF0) == 0x90)
                    notes.emplace_back(out.events[i].status, out.events[i].data1);
                else if ((out.events[i].status & 0xF0) == 0x80)
                    ++noteOffs;
            if (chain.TakeSequencerChanged())
                switches.push_back(chain.GetCurrentSequencer());
        }
    }
};

} // namespace

TEST(PatternChain, WeightsChainThePatternsAtTheirEnds)
{
    ChainFixture f;
    f.Weights({1, 0, 1, 0, 0, 0, 0, 0});
    f.Run(8 * 15); // eight steps of 7.5 blocks: four cycles of two steps
    ASSERT_GE(f.switches.size(), 3u);
    for (size_t i = 0; i < f.switches.size(); ++i)
        EXPECT_EQ(f.switches[i], i % 2 == 0 ? 2u : 0u) << i;
    // Every cycle plays its own pattern's notes, two per cycle.
    ASSERT_GE(f.notes.size(), 6u);
    // i / 2 is the cycle and its parity picks the pattern: notes 0 and 1 are 40 from pattern 0,
    // notes 2 and 3 are 42 from pattern 2, notes 4 and 5 are 40 again.
    for (size_t i = 0; i < 6; ++i) {
        const bool second = (i / 2) % 2 == 1;
        EXPECT_EQ(f.notes[i].first, second ? 0x92 : 0x90) << i;
        EXPECT_EQ(f.notes[i].second, second ? 42 : 40) << i;
    }

    // One enabled pattern loops and reports no switch.
    ChainFixture single;
    single.Weights({1, 0, 0, 0, 0, 0, 0, 0});
    single.Run(8 * 15);
    EXPECT_TRUE(single.switches.empty());
    EXPECT_GE(single.notes.size(), 6u);
    for (const auto& n : single.notes)
        EXPECT_EQ(n.second, 40);
}

TEST(PatternChain, NextPatternWaitsForTheEndWhileRunningAndTakesOverWhenStopped)
{
    ChainFixture f;
    f.Run(2);
    ASSERT_EQ(f.chain.GetCurrentSequencer(), 0u);
    f.chain.SetParameter(PalmyreChain::kSequencerNextToEdit, 3.0f);
    f.Run(3);
    EXPECT_EQ(f.chain.GetCurrentSequencer(), 0u) << "queued";
    EXPECT_EQ(f.chain.GetNextSequencer(), 3);
    // Twenty blocks in total reach frame 640: past the first pattern end at 480 and before the
    // next at 960, so exactly one switch is due.
    f.Run(15);
    EXPECT_EQ(f.chain.GetCurrentSequencer(), 3u) << "at the end of the pattern";
    ASSERT_EQ(f.switches.size(), 1u);

    // "Mode" 1 with the chain switched off: the change is immediate.
    ChainFixture stopped;
    stopped.chain.SetValue(PalmyreChain::kMode, 1.0f);
    stopped.chain.SetValue(PalmyreChain::kIsRunning, 0.0f);
    stopped.Run(2);
    EXPECT_TRUE(stopped.notes.empty()) << "off until switched on";
    stopped.chain.SetParameter(PalmyreChain::kSequencerNextToEdit, 5.0f);
    stopped.Run(1);
    EXPECT_EQ(stopped.chain.GetCurrentSequencer(), 5u);
    EXPECT_EQ(stopped.chain.GetNextSequencer(), -1);
    stopped.chain.SetValue(PalmyreChain::kIsRunning, 1.0f);
    stopped.Run(4);
    ASSERT_FALSE(stopped.notes.empty()) << "plays once switched on";
    EXPECT_EQ(stopped.notes.front(), std::make_pair(uint8_t{0x95}, uint8_t{45}));
}

TEST(PatternChain, ModeOneFollowsTheHostTransport)
{
    ChainFixture f;
    f.chain.SetValue(PalmyreChain::kMode, 1.0f);
    f.chain.SetValue(PalmyreChain::kIsRunning, 0.0f);
    f.Run(3);
    EXPECT_TRUE(f.notes.empty());
    f.playing = true;
    f.Run(4);
    EXPECT_FALSE(f.notes.empty()) << "the transport starts the chain";
    const size_t played = f.notes.size();
    f.playing = false;
    f.Run(2);
    EXPECT_GT(f.noteOffs, 0u) << "stopping ends the sounding notes";
    const size_t after = f.notes.size();
    // Eight blocks are 256 frames, longer than a step of 240, so a chain that still ran would add
    // a note here.
    f.Run(8);
    EXPECT_EQ(f.notes.size(), after) << "and the chain stays stopped";
    EXPECT_GE(after, played);
}

TEST(PatternChain, KeyboardModeStartsTransposesAndStops)
{
    ChainFixture f;
    f.chain.SetValue(PalmyreChain::kMode, 2.0f);
    f.Run(4);
    EXPECT_TRUE(f.notes.empty()) << "no key, no pattern";
    f.Key(0x90, 60);
    f.Run(1);
    // The base also re-sends the sounding notes for the new key, here the same one.
    ASSERT_FALSE(f.notes.empty());
    EXPECT_EQ(f.notes.back(), std::make_pair(uint8_t{0x90}, uint8_t{40})) << "C4 plays untransposed";
    f.Key(0x90, 62);
    f.Run(1);
    EXPECT_EQ(f.notes.back().second, 42) << "D4 transposes by 2 at once";
    f.Key(0x80, 62);
    // Within these 256 frames a step of 240 begins, and there the transposition of the key still
    // held takes over.
    f.Run(8);
    EXPECT_EQ(f.notes.back().second, 40) << "back to C4 at the next step";
    f.Key(0x80, 60);
    f.Run(1);
    bool ended = false;
    // The list holds just the one block after the release, so the note-off must come in that block
    // and not at the next step.
    for (uint32_t i = 0; i < f.out.count; ++i)
        ended = ended || (f.out.events[i].status == 0x80 && f.out.events[i].data1 == 40);
    EXPECT_TRUE(ended) << "releasing the last key ends the pattern's note";
    EXPECT_EQ(f.chain.GetParameterSlot(PalmyreChain::kIsRunning).value, 0.0f);
    const size_t before = f.notes.size();
    f.Run(20);
    EXPECT_EQ(f.notes.size(), before) << "stopped";

    // The next key starts the pattern from its start.
    f.Key(0x90, 60);
    f.Run(1);
    ASSERT_GT(f.notes.size(), before);
    EXPECT_EQ(f.notes.back().second, 40);
    // Step 0 after the pause: the new key resets the position instead of going on where the last
    // one stopped.
    EXPECT_EQ(f.chain.GetSequencer(0).GetCurrentStep(0), 0.0f);
}

TEST(PatternChain, MalformedStateGridAndSwingBlocksAreRefused)
{
    Palmyre engine;
    engine.Prepare(44100.0f, kEngineBlock);
    const std::vector<float> weights = {1, 1, 0, 0, 0, 0, 0, 0};
    uint32_t size = 32;
    ASSERT_TRUE(engine.SetParameterData(Id::kChainState, weights.data(), &size));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> bad = {1, nan, 0, 0, 0, 0, 0, 0, 0, 0};
    // 28 is one float short, 31 and 33 are one byte off, and 40 is two floats too many: the size
    // must be exactly 32, not merely large enough.
    for (uint32_t n : {0u, 28u, 31u, 33u, 40u}) {
        size = n;
        EXPECT_FALSE(engine.SetParameterData(Id::kChainState, weights.data(), &size)) << n;
    }
    size = 32;
    EXPECT_FALSE(engine.SetParameterData(Id::kChainState, bad.data(), &size)) << "not a number";
    // Index 1 is where the refused block holds its NaN, so the 1 from the accepted block shows
    // that it was not overwritten.
    EXPECT_EQ(engine.GetChain().GetPatternWeights()[1], 1.0f) << "unchanged";

    const std::vector<float> grid = Grid(0.25f);
    const uint32_t pitch = Id::kPatterns + Id::kPatternParams * 4 + PalmyreSequencer::kMatrixPitchState;
    for (uint32_t n : {0u, 1276u, 1279u, 1281u}) {
        size = n;
        EXPECT_FALSE(engine.SetParameterData(pitch, grid.data(), &size)) << n;
        EXPECT_FALSE(engine.SetParameterData(pitch + 1, grid.data(), &size)) << n;
    }
    // Cell 7 is step 7 of track 0. It stays at 0 through the refusals and takes 0.25 from the full
    // block.
    EXPECT_EQ(engine.GetChain().GetSequencer(4).GetPitchGrid()[7], 0.0f);
    size = 1280;
    EXPECT_TRUE(engine.SetParameterData(pitch, grid.data(), &size));
    EXPECT_EQ(engine.GetChain().GetSequencer(4).GetPitchGrid()[7], 0.25f);

    const uint32_t swing = Id::kPatterns + Id::kPatternParams * 4 + PalmyreSequencer::kTrackSwing;
    size = 41;
    EXPECT_FALSE(engine.SetParameterData(swing, grid.data(), &size));
    EXPECT_EQ(engine.GetChain().GetSequencer(4).GetSwing()[0], 0.0f);
}

// In the engine the patterns' channels are voices, and a switch is shown on
// the screen as the pattern's index / 7.
TEST(PatternChain, EnginePlaysThePatternsOnTheirVoicesAndShowsTheSwitch)
{
    Palmyre engine;
    engine.Prepare(44100.0f, kEngineBlock);
    ASSERT_TRUE(engine.SetParameter(Id::kPresetLoading, 1.0f));
    ASSERT_TRUE(engine.SetParameter(Id::kPresetLoading, 0.0f));
    for (uint32_t k : {0u, 2u}) {
        VoiceParams& vp = engine.GetVoiceParams(k);
        vp.GetLeftSample().assign(4096, 0.25f);
        const char path[] = "Samples/test/flat.wav";
        uint32_t size = sizeof(path);
        ASSERT_TRUE(engine.SetParameterData(Id::kAudioSamplePath + k, path, &size));
        engine.CompleteSampleLoad(k);
        ASSERT_TRUE(engine.SetParameter(VoiceParamId(k, VoiceSlot::kHighNote), 1.0f));
        ASSERT_TRUE(engine.SetParameter(VoiceParamId(k, VoiceSlot::kLoopActive), 1.0f));
    }
    for (uint32_t i : {0u, 2u}) {
        const uint32_t base = Id::kPatterns + Id::kPatternParams * i;
        std::vector<float> matrix = Grid(0.0f), pitch = Grid(0.0f), lengths(10, 2.0f);
        matrix[i * 32] = matrix[i * 32 + 1] = 1.0f;
        pitch[i * 32] = pitch[i * 32 + 1] = (50.0f + i) / 127.0f;
        const std::vector<float> velocity = Grid(1.0f);
        uint32_t size = 1280;
        ASSERT_TRUE(engine.SetParameterData(base + PalmyreSequencer::kMatrixState, matrix.data(), &size));
        ASSERT_TRUE(engine.SetParameterData(base + PalmyreSequencer::kMatrixPitchState, pitch.data(), &size));
        ASSERT_TRUE(engine.SetParameterData(base + PalmyreSequencer::kMatrixVelocityState, velocity.data(), &size));
        size = 40;
        ASSERT_TRUE(engine.SetParameterData(base + PalmyreSequencer::kTrackLength, lengths.data(), &size));
    }
    const std::vector<float> weights = {1, 0, 1, 0, 0, 0, 0, 0};
    uint32_t size = 32;
    ASSERT_TRUE(engine.SetParameterData(Id::kChainState, weights.data(), &size));
    // Free running ("Mode" 0) at the fastest unsynced rate.
    ASSERT_TRUE(engine.SetParameter(Id::kChainMode, 0.0f));
    ASSERT_TRUE(engine.SetParameter(Id::kChain + PalmyreChain::kRateUnSynced, 1.0f));

    std::vector<float> left(32), right(32);
    float* outputs[2] = {left.data(), right.data()};
    bool voice0 = false, voice2 = false;
    std::vector<float> shown;
    // Reserved before the guard starts, because a push_back that grew the vector inside the loop
    // would be counted as an allocation.
    shown.reserve(64);
    halvextest::RealTimeGuard guard;
    // 600 blocks at 69 a step are more than eight steps, so four cycles of two steps end within
    // the loop.
    for (int b = 0; b < 600; ++b) { // 69 blocks a step at 300 steps a minute
        BlockContext block;
        block.outputs = outputs;
        block.numOutputs = 2;
        block.frames = 32;
        engine.Process(block);
        // The list is read after each block and then cleared, so a value shown once is not
        // collected again from the next block.
        for (uint64_t i = 0; i < engine.GetOutputParameterCount(); ++i)
            if (engine.GetOutputParameters()[i].mId == Id::kChain + PalmyreChain::kCurrentSequencerEdited)
                shown.push_back(engine.GetOutputParameters()[i].mValue);
        engine.ClearOutputParameters();
        engine.ClearOutputData();
        // Poly voices are numbered across the voices, 32 to each, so 64 is the first of voice 2.
        // The flags stay set once seen, because a note can end long before the loop does.
        voice0 = voice0 || (engine.GetPolyVoice(0).params.active && engine.GetPolyVoice(0).params.note == 50);
        voice2 = voice2 || (engine.GetPolyVoice(64).params.active && engine.GetPolyVoice(64).params.note == 52);
    }
    EXPECT_EQ(guard.Allocations(), 0);
    EXPECT_EQ(guard.Locks(), 0);
    EXPECT_TRUE(voice0) << "pattern 1, track 1 on voice 1";
    EXPECT_TRUE(voice2) << "pattern 3, track 3 on voice 3";
    ASSERT_GE(shown.size(), 2u);
    EXPECT_NEAR(shown[0], 2.0f / 7.0f, 1e-6f);
    EXPECT_NEAR(shown[1], 0.0f, 1e-6f);

    // The playing pattern's steps are readable, 40 bytes each.
    float steps[10] = {};
    // size takes the room in the buffer into the call and brings back the bytes written: ten
    // floats, one per track. With two steps to a cycle, a position is 0 or 1.
    size = sizeof(steps);
    ASSERT_TRUE(engine.GetParameterData(Id::kChainCurrentStepData, steps, &size));
    EXPECT_EQ(size, 40u);
    EXPECT_GE(steps[0], 0.0f);
    EXPECT_LE(steps[0], 1.0f);
}
