// The voice programmer and keyboard follow: board values through their
// column ranges, column switches with their secondary channels,
// assignments with their first-call flags, curves sent as the transformer's
// whole block, and what the keyboard follow does to the sound across the
// keyboard. The modulation matrix's amounts while it is off.
#include "ProcessorRig.h"
#include "QuillonCatalogue.h"
#include "QuillonConnectionCatalogues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace Norvane::Quillon {
namespace {

using namespace Rig;

constexpr uint32_t kVoiceOn = 140, kFollowOn = 141, kMatrixOn = 143;
constexpr uint32_t kFirstBoard = 71, kFirstVoiceSwitch = 127, kFirstFollowSwitch = 133;
constexpr uint32_t kFirstCurve = 162, kFirstAssign = 169, kFirstVoiceMin = 175, kFirstVoiceMax = 181;
constexpr uint32_t kFirstFollowAssign = 187, kFirstFollowMin = 193, kFirstFollowMax = 199;

// The edit copy of a module's record, which the mapper writes.
const uint8_t* Edit(CastorQuillonProcessor& p, uint32_t id)
{
    return p.Kernel()->QGlobals().Record(id, true);
}
// The record the running voices read.
const uint8_t* Live(CastorQuillonProcessor& p, uint32_t id)
{
    return p.Kernel()->QGlobals().Record(id);
}

void SetValue(CastorQuillonProcessor& p, uint32_t id, float value)
{
    ASSERT_TRUE(p.SetParameter(id, p.Mapper()->PositionOfValue(id, value))) << id;
}

// An assignment as a preset sets it: the processor's preset loading first
// (which also uses up the first-call flags of a fresh instance), then the value.
void AssignLikeAPreset(CastorQuillonProcessor& p, uint32_t id, float destination)
{
    ASSERT_TRUE(p.SetParameter(363, 1.0f));
    SetValue(p, id, destination);
    ASSERT_TRUE(p.SetParameter(363, 0.0f));
}

void SetCurve(CastorQuillonProcessor& p, uint32_t column, const std::vector<float>& points)
{
    uint32_t bytes = 512;
    ASSERT_EQ(points.size(), 128u);
    ASSERT_TRUE(p.SetParameterData(kFirstCurve + column, points.data(), &bytes));
}

// The running program's connections from `source` output `output` into
// `destination` input `input`.
int LiveConnections(CastorQuillonProcessor& p, uint32_t source, uint32_t output, uint32_t destination, uint32_t input)
{
    const QuillonModuleManager& s = p.Kernel()->MainProgram().schedule;
    int n = 0;
    for (int i = 0; i < s.connectionCount; ++i) {
        const ModuleConnection& c = s.connections[i];
        n += c.SourceSlot() == source && c.SourcePort() == output && c.destinationSlot == destination &&
             c.destinationInput == input;
    }
    return n;
}

// Board values go through their column's range; a destination with
// secondary channels also gets them, and the column switches follow.
TEST(QuillonRouting, VoiceProgrammerRoutesWriteTheirWords)
{
    struct Case {
        const char* what;
        float min, max;
        int32_t destination; // -1: leave the column unassigned
        uint32_t board, column;
        float value;
        std::vector<std::pair<uint32_t, float>> words; // voice modulator word, value
    } const cases[] = {
        {"1.0 over -1..1", -1.0f, 1.0f, -1, 0, 0, 1.0f, {{4, 0.5f}}},
        {"1.0 over 0..0.5", 0.0f, 0.5f, -1, 0, 0, 1.0f, {{4, 0.25f}}},
        {"-1.0 over -1..1", -1.0f, 1.0f, -1, 2, 3, -1.0f, {{4 + 32 + 3, -0.5f}}},
        {"0 over 0..1, board 8 column 6", 0.0f, 1.0f, -1, 7, 5, 0.0f, {{4 + 16 * 7 + 5, 0.25f}}},
        // Destination 0 has secondary channels 4 and 3: entries 10 and 9 of the board.
        {"with secondaries", -1.0f, 1.0f, 0, 1, 0, 0.5f, {{20, 0.25f}, {30, 0.25f}, {29, 0.25f}}},
        // Destination 14 has secondary channel 2, entry 8.
        {"secondary 2", -1.0f, 1.0f, 14, 0, 2, 1.0f, {{6, 0.5f}, {12, 0.5f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CastorQuillonProcessor p;
        SetValue(p, kFirstVoiceMin + c.column, c.min);
        SetValue(p, kFirstVoiceMax + c.column, c.max);
        if (c.destination >= 0)
            AssignLikeAPreset(p, kFirstAssign + c.column, static_cast<float>(c.destination));
        SetValue(p, kFirstBoard + 6 * c.board + c.column, c.value);
        for (const auto& [word, value] : c.words)
            EXPECT_NEAR(FloatWord(Edit(p, Id::VoiceModulator), word), value, 1e-6f) << word;
    }

    // A range change routes the column's eight board values again.
    CastorQuillonProcessor p;
    for (uint32_t board = 0; board < 8; ++board)
        SetValue(p, kFirstBoard + 6 * board + 1, 1.0f);
    SetValue(p, kFirstVoiceMax + 1, 1.0f);
    for (uint32_t board = 0; board < 8; ++board)
        EXPECT_NEAR(FloatWord(Edit(p, Id::VoiceModulator), 4 + 16 * board + 1), 0.5f, 1e-6f) << board;

    // Column switch 1 with destination 0: its own switch (word 142) and the
    // secondary channels' (words 152 and 151).
    AssignLikeAPreset(p, kFirstAssign, 0.0f);
    SetValue(p, kFirstVoiceSwitch, 1.0f);
    for (uint32_t word : {142u, 152u, 151u})
        EXPECT_EQ(Word(Edit(p, Id::VoiceModulator), word), 1u) << word;
    SetValue(p, kFirstVoiceSwitch, 0.0f);
    for (uint32_t word : {142u, 152u, 151u})
        EXPECT_EQ(Word(Edit(p, Id::VoiceModulator), word), 0u) << word;
    // Keyboard-follow column 2 with destination 1 (secondary channel 1).
    AssignLikeAPreset(p, kFirstFollowAssign + 1, 1.0f);
    SetValue(p, kFirstFollowSwitch + 1, 1.0f);
    EXPECT_EQ(Word(Edit(p, Id::KbdFollow), 5 + 1), 1u);
    EXPECT_EQ(Word(Edit(p, Id::KbdFollow), 11 + 1), 1u);
}

// The first value after creation only sets the flag; then an assignment
// removes the old destination's connections and adds the new one's.
TEST(QuillonRouting, AssignmentsConnectAfterTheFirstCall)
{
    CastorQuillonProcessor p;
    Quillon2KelmParamMapper& m = *p.Mapper();
    Play(p, 64);
    const int32_t zero = 0, none = 24, filter = 7, unknown = 30;
    auto connected = [&](uint32_t source, uint32_t output, uint32_t destination, uint32_t input) {
        Play(p, 32);
        return LiveConnections(p, source, output, destination, input);
    };
    EXPECT_EQ(m.SetInternalParamSpecialized(0, kFirstAssign, 4, &zero), 1);
    EXPECT_EQ(m.VoiceAssignment(0), -1);
    EXPECT_EQ(connected(Id::VoiceModulator, 0, Id::Vco1, 0), 0) << "the first call connects nothing";
    // The same value again connects: entry 0 from output 0, then the
    // secondary entries 28 (output 10) and 27 (output 9).
    const uint32_t before = m.SentMessages();
    EXPECT_EQ(m.SetInternalParamSpecialized(0, kFirstAssign, 4, &zero), 1);
    EXPECT_EQ(m.SentMessages() - before, 3u + 3u) << "three adds, then the column switch and its two secondaries";
    EXPECT_EQ(m.VoiceAssignment(0), 0);
    EXPECT_EQ(connected(Id::VoiceModulator, 0, Id::Vco1, 0), 1);
    EXPECT_EQ(connected(Id::VoiceModulator, 10, Id::SubOsc, 4), 1);
    EXPECT_EQ(connected(Id::VoiceModulator, 9, Id::Vco2, 4), 1);
    // Its current value sends nothing.
    const uint32_t again = m.SentMessages();
    EXPECT_EQ(m.SetInternalParamSpecialized(0, kFirstAssign, 4, &zero), 0);
    EXPECT_EQ(m.SentMessages(), again);
    // Another destination: the old connections go, the filter's comes.
    EXPECT_EQ(m.SetInternalParamSpecialized(0, kFirstAssign, 4, &filter), 1);
    EXPECT_EQ(connected(Id::VoiceModulator, 0, Id::Vco1, 0), 0);
    EXPECT_EQ(connected(Id::VoiceModulator, 10, Id::SubOsc, 4), 0);
    EXPECT_EQ(connected(Id::VoiceModulator, 0, Id::Filter, 1), 1);
    // None removes and adds nothing.
    m.SetInternalParamSpecialized(0, kFirstAssign, 4, &none);
    EXPECT_EQ(m.VoiceAssignment(0), 24);
    EXPECT_EQ(connected(Id::VoiceModulator, 0, Id::Filter, 1), 0);
    // An unknown destination is refused and the assignment kept.
    EXPECT_THROW(m.SetInternalParamSpecialized(0, kFirstAssign, 4, &unknown), UnknownConnection);
    EXPECT_EQ(m.VoiceAssignment(0), 24);

    // The keyboard follow's own flag: its connections come from the
    // transformer (module id 7), output j.
    EXPECT_EQ(m.SetInternalParamSpecialized(0, kFirstFollowAssign + 2, 4, &filter), 1);
    EXPECT_EQ(connected(Id::KbdFollow, 2, Id::Filter, 1), 0);
    EXPECT_EQ(m.SetInternalParamSpecialized(0, kFirstFollowAssign + 2, 4, &filter), 1);
    EXPECT_EQ(m.FollowAssignment(2), 7);
    EXPECT_EQ(connected(Id::KbdFollow, 2, Id::Filter, 1), 1);
    // Preset loading takes every assignment to none.
    ASSERT_TRUE(p.SetParameter(363, 1.0f));
    EXPECT_EQ(m.FollowAssignment(2), 24);
    EXPECT_EQ(connected(Id::KbdFollow, 2, Id::Filter, 1), 0);
    EXPECT_EQ(p.Kernel()->Globals().errorStatus, 0u);
}

// A curve goes through its column's range into the transformer's block,
// which the kernel receives whole; secondary channels get copies.
TEST(QuillonRouting, CurvesReachTheTransformerWhole)
{
    CastorQuillonProcessor p;
    Play(p, 64);
    SetValue(p, kFirstFollowMin, 0.0f);
    SetValue(p, kFirstFollowMax, 1.0f);
    const uint32_t before = p.Mapper()->SentMessages();
    SetCurve(p, 0, std::vector<float>(128, 1.0f));
    EXPECT_EQ(p.Mapper()->SentMessages() - before, 1u) << "one block message";
    Play(p, 32);
    EXPECT_EQ(p.Kernel()->Globals().errorStatus, 0u);
    for (uint32_t n = 0; n < 128; ++n)
        ASSERT_EQ(FloatWord(Live(p, Id::KbdFollow), 21 + n), 0.5f) << n;

    // Destination 0: secondary curves 10 and 9 get the same points, one
    // block message after each copy. A range change applies the curve again.
    AssignLikeAPreset(p, kFirstFollowAssign, 0.0f);
    std::vector<float> ramp(128);
    for (uint32_t n = 0; n < 128; ++n)
        ramp[n] = static_cast<float>(n) / 127.0f;
    const uint32_t start = p.Mapper()->SentMessages();
    SetCurve(p, 0, ramp);
    EXPECT_EQ(p.Mapper()->SentMessages() - start, 3u);
    SetValue(p, kFirstFollowMin, -1.0f);
    Play(p, 32);
    for (uint32_t curve : {0u, 10u, 9u})
        for (uint32_t n : {0u, 64u, 127u})
            EXPECT_NEAR(FloatWord(Live(p, Id::KbdFollow), 21 + 128 * curve + n), ramp[n] - 0.5f, 1e-6f)
                << curve << "/" << n;
    // The header stays the kernel's: the module keeps its connection counts.
    EXPECT_EQ(Live(p, Id::KbdFollow)[14], Id::KbdFollow);
    EXPECT_EQ(p.Kernel()->Globals().errorStatus, 0u);
}

// Played across the keyboard: a falling then rising curve on the voice level
// makes the high key louder than the low one, a curve on the cutoff opens
// the filter for high keys only; with the keyboard follow off neither changes.
TEST(QuillonRouting, KeyboardFollowShapesLevelAndCutoffAcrossTheKeyboard)
{
    auto level = [](bool follow, float destination, uint8_t key) {
        CastorQuillonProcessor p;
        float rate = 48000.0f;
        p.Setup(&rate);
        TuneUp(p);
        SetValue(p, 17, 300.0f); // the cutoff
        SetValue(p, kFirstFollowMin, -1.0f);
        SetValue(p, kFirstFollowMax, 1.0f);
        AssignLikeAPreset(p, kFirstFollowAssign, destination);
        std::vector<float> step(128, 0.0f);
        for (uint32_t n = 64; n < 128; ++n)
            step[n] = 1.0f;
        if (destination == 7)
            for (uint32_t n = 0; n < 64; ++n)
                step[n] = 0.5f; // cutoff unchanged below the middle
        SetCurve(p, 0, step);
        SetValue(p, kFirstFollowSwitch, 1.0f);
        SetValue(p, kFollowOn, follow ? 1.0f : 0.0f);
        Play(p, 3200);
        const Render r = Play(p, 24000, {Midi(0x90, key, 100)});
        return 20.0 * std::log10(Rms(r.left, 9600));
    };
    constexpr float kVoiceLevel = 22, kCutoff = 7;
    // Level: 0.5 below the middle, 1.5 above (about 9.5 dB apart).
    const double spreadOn = level(true, kVoiceLevel, 96) - level(true, kVoiceLevel, 36);
    const double spreadOff = level(false, kVoiceLevel, 96) - level(false, kVoiceLevel, 36);
    EXPECT_NEAR(spreadOn - spreadOff, 20.0 * std::log10(3.0), 1.0);
    // Cutoff: the high key through a filter opened by 40 semitones.
    EXPECT_GT(level(true, kCutoff, 84) - level(false, kCutoff, 84), 10.0);
    EXPECT_NEAR(level(true, kCutoff, 36) - level(false, kCutoff, 36), 0.0, 0.5);
}

// Played: a board with a value on a pitch destination plays its note a
// fifth up; with the voice programmer off the note is as played.
TEST(QuillonRouting, TheVoiceProgrammerMovesThePitchOfItsBoard)
{
    auto pitch = [](bool on) {
        CastorQuillonProcessor p;
        float rate = 48000.0f;
        p.Setup(&rate);
        TuneUp(p);
        // Column 1 on VCO1 and its secondaries (VCO2 and the sub-oscillator):
        // a board value whose route gives 7/48 moves all three by 7 semitones.
        SetValue(p, kFirstVoiceMin, -1.0f);
        SetValue(p, kFirstVoiceMax, 1.0f);
        AssignLikeAPreset(p, kFirstAssign, 0.0f);
        SetValue(p, kFirstBoard + 6 * 7, 2.0f * 7.0f / 48.0f);
        SetValue(p, 119 + 7, 1.0f); // board 8 on
        SetValue(p, kFirstVoiceSwitch, 1.0f);
        SetValue(p, kVoiceOn, on ? 1.0f : 0.0f);
        Play(p, 3200);
        const Render r = Play(p, 24000, {Midi(0x90, 69, 100)});
        return Frequency(r.left, 9600, 48000.0);
    };
    EXPECT_NEAR(pitch(false), 440.0, 1.0);
    EXPECT_NEAR(pitch(true), 440.0 * std::pow(2.0, 7.0 / 12.0), 2.0);
}

// The random playing mode draws its boards from the instance's own seed:
// two new instances play a phrase bit for bit alike, boards and all, and an
// instance that has played other notes takes them again from a restored
// state's seed.
TEST(QuillonRouting, TheRandomPlayingModeRepeatsFromItsSeed)
{
    float rate = 48000.0f;
    auto setUp = [&](CastorQuillonProcessor& p) {
        p.Setup(&rate);
        TuneUp(p);
        SetValue(p, kFirstVoiceMin, -1.0f);
        SetValue(p, kFirstVoiceMax, 1.0f);
        AssignLikeAPreset(p, kFirstAssign, 0.0f);
        for (uint32_t board = 0; board < 4; ++board) {
            SetValue(p, kFirstBoard + 6 * board, 2.0f * static_cast<float>(board) / 48.0f);
            SetValue(p, 119 + board, 1.0f);
        }
        SetValue(p, kFirstVoiceSwitch, 1.0f);
        SetValue(p, 139, 3.0f); // random
        SetValue(p, kVoiceOn, 1.0f);
        Play(p, 320);
    };
    // Sixteen short notes; the output and the board each note lit.
    auto phrase = [](CastorQuillonProcessor& p, std::vector<int>& boards) {
        std::vector<float> out;
        for (int n = 0; n < 16; ++n) {
            const Render r = Play(p, 3200, {Midi(0x90, 60, 100)});
            Play(p, 320, {Midi(0x80, 60, 0)});
            out.insert(out.end(), r.left.begin(), r.left.end());
            Processor::ParameterPacket* list = nullptr;
            int32_t count = 0;
            int lit = -1;
            if (p.GetOutputParameters(&list, &count))
                for (int32_t i = 0; i < count; ++i)
                    if (list[i].mId >= 224 && list[i].mId < 232 && list[i].mValue > 0.5f)
                        lit = static_cast<int>(list[i].mId) - 224;
            boards.push_back(lit);
        }
        return out;
    };
    CastorQuillonProcessor a, b;
    setUp(a);
    setUp(b);
    std::vector<int> boardsA, boardsB;
    const std::vector<float> outA = phrase(a, boardsA), outB = phrase(b, boardsB);
    EXPECT_EQ(boardsA, boardsB);
    EXPECT_TRUE(outA == outB) << "two new instances render the phrase alike";
    EXPECT_GT(std::count(boardsA.begin(), boardsA.end(), boardsA.front()), 0);
    EXPECT_LT(std::count(boardsA.begin(), boardsA.end(), boardsA.front()), 16) << "the boards vary";

    CastorQuillonProcessor c;
    setUp(c);
    std::vector<int> ignored, boardsC;
    phrase(c, ignored);
    std::vector<uint8_t> chunk(CastorQuillonProcessor::kStateBytes);
    uint64_t size = chunk.size();
    CastorQuillonProcessor fresh;
    setUp(fresh);
    ASSERT_TRUE(fresh.GetState(chunk.data(), &size));
    ASSERT_TRUE(c.SetState(chunk.data(), chunk.size()));
    Play(c, 320);
    phrase(c, boardsC);
    EXPECT_EQ(boardsC, boardsA);
}

// A matrix amount while the matrix is off is only stored; switching the
// matrix on sends it to the slot's connections.
TEST(QuillonRouting, MatrixAmountsWaitForTheMatrix)
{
    CastorQuillonProcessor p;
    Quillon2KelmParamMapper& m = *p.Mapper();
    Play(p, 64);
    SetValue(p, 205, 3.0f);  // velocity
    SetValue(p, 213, 24.0f); // into the voice level
    Play(p, 32);
    const uint32_t before = m.SentMessages();
    ASSERT_TRUE(p.SetParameter(144, 0.75f));
    EXPECT_EQ(m.SentMessages(), before);
    EXPECT_NEAR(m.KernelFloat(144), 0.5f, 1e-6f);
    SetValue(p, kMatrixOn, 1.0f);
    Play(p, 32);
    const QuillonModuleManager& s = p.Kernel()->MainProgram().schedule;
    int found = 0;
    for (int i = 0; i < s.connectionCount; ++i)
        if (s.connections[i].OrderField() == 1 && s.connections[i].destinationSlot == 3) {
            EXPECT_EQ(s.connections[i].amount, static_cast<int16_t>(0.5f * 16256.0f));
            ++found;
        }
    EXPECT_EQ(found, 1);
    SetValue(p, kMatrixOn, 0.0f);
    Play(p, 32);
    for (int i = 0; i < s.connectionCount; ++i) {
        if (s.connections[i].OrderField() == 1) {
            EXPECT_EQ(s.connections[i].amount, 0);
        }
    }
}

} // namespace
} // namespace Norvane::Quillon
