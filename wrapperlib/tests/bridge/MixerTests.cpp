// The slot mixer driving three test processor libraries with VST3 process
// data: routing, order, the process record's header, block limits, the load
// report, and the 20 ms drain to the controller.
#include "BridgeTestSupport.h"

#include <EngineTestSupport.h>

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>

using namespace BridgeTests;
using Kind = TP::EventKind;

namespace {

class MixerTest : public ::testing::Test {
  protected:
    MixerTest() : mRig(Options()) {}

    BridgeRig::Options Options()
    {
        BridgeRig::Options options;
        options.mControl = &mRecorder.Control();
        return options;
    }

    std::vector<TP::Event> EventsOf(const char* library, Kind kind) const
    {
        std::vector<TP::Event> found;
        for (const TP::Event& e : mRecorder.Events(kind))
            if (std::string(e.mLibrary) == library)
                found.push_back(e);
        return found;
    }

    LogCapture mLog;
    EngineTests::EngineRecorder mRecorder;
    BridgeRig mRig;
};

// Engine output at global sample h of the test engines: a ramp h + 1 on
// channel 0 (negated on channel 1), in the rig's scale, plus the inputs of
// the same parity, delayed by the engine block for the rebufferized engines.
float Ramp(int64_t h, int64_t delay)
{
    return h >= delay ? static_cast<float>(h - delay + 1) * BridgeRig::kRampScale : 0.0f;
}

// Three engines of block sizes 32, 44 and 32 that sound only while their
// notes play, so that they rest while none does.
BridgeRig::Options RestingEngines(EngineTests::EngineRecorder& recorder)
{
    recorder.Control().mSounding = true;
    BridgeRig::Options options;
    options.mControl = &recorder.Control();
    options.mLibraries = {"TestProcL3B32", "TestProcL3B44", "TestProcL3B32"};
    return options;
}

} // namespace

TEST_F(MixerTest, InstrumentSlotsFeedSlotZeroWhichWritesTheHostOutputs)
{
    ASSERT_TRUE(mRig.Ok());
    ASSERT_EQ(mRig.Manager().GetSlotCount(), 3u);
    mRecorder.Clear();

    constexpr int32_t kFrames = 100;
    constexpr int kBlocks = 4;
    std::vector<float> left, right;
    for (int b = 0; b < kBlocks; ++b) {
        ASSERT_TRUE(mRig.RunBlock(kFrames));
        left.insert(left.end(), mRig.Host().mOut[0].begin(), mRig.Host().mOut[0].begin() + kFrames);
        right.insert(right.end(), mRig.Host().mOut[1].begin(), mRig.Host().mOut[1].begin() + kFrames);
    }
    // Slot 2 (level 1) plays at once, slot 1 one 44-sample block late; slot 0
    // adds its own ramp and plays it all one 32-sample block late.
    for (int64_t h = 0; h < kFrames * kBlocks; ++h) {
        const int64_t in = h - 32;
        const float mixed = in < 0 ? 0.0f : Ramp(in, 0) + Ramp(in, 44) + Ramp(in, 0);
        ASSERT_EQ(left[h], mixed) << "sample " << h;
        ASSERT_EQ(right[h], -mixed) << "sample " << h;
    }

    // Last slot first in every block.
    std::vector<std::string> order;
    for (const TP::Event& e : mRecorder.Events())
        if (e.mKind == Kind::Process || e.mKind == Kind::ProcessBlock)
            if (order.empty() || order.back() != e.mLibrary)
                order.push_back(e.mLibrary);
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(order[0], "TestProcL1");
    EXPECT_EQ(order[1], "TestProcL3B44");
    EXPECT_EQ(order[2], "TestProcL3B32");
}

// An instrument whose output holds NaN for a while is silenced for the
// blocks that hold it, with one error record naming the slot and the
// instrument; the mixer engine never sees the values, and the slot fades back
// in once it sounds again.
TEST_F(MixerTest, ASlotThatProducesNaNIsSilencedWithOneRecord)
{
    ASSERT_TRUE(mRig.Ok());
    WL::PlugInsMixer& mixer = mRig.Mixer();
    TP::Control& control = mRecorder.Control();
    control.mNonFiniteLibrary = "TestProcL1"; // slot 2, which plays at once
    control.mNonFiniteFrom = 250;
    control.mNonFiniteTo = 450;
    constexpr int32_t kFrames = 100;
    std::vector<float> left, right;
    for (int b = 0; b < 12; ++b) {
        ASSERT_TRUE(mRig.RunBlock(kFrames));
        left.insert(left.end(), mRig.Host().mOut[0].begin(), mRig.Host().mOut[0].begin() + kFrames);
        right.insert(right.end(), mRig.Host().mOut[1].begin(), mRig.Host().mOut[1].begin() + kFrames);
        mRig.Data().timerCallback();
    }
    control.mNonFiniteLibrary = nullptr;
    const auto expected = [](int64_t h, double slot2) {
        const int64_t in = h - 32;
        return in < 0 ? 0.0 : Ramp(in, 0) + Ramp(in, 44) + slot2 * Ramp(in, 0);
    };
    for (size_t h = 0; h < left.size(); ++h)
        ASSERT_TRUE(std::isfinite(left[h]) && std::isfinite(right[h])) << h;
    // Blocks 2 to 4 of slot 2 held the values: slot 0 mixes silence for them,
    // one engine block later.
    for (int64_t h = 32; h < 232; ++h)
        ASSERT_EQ(left[size_t(h)], expected(h, 1.0)) << h;
    for (int64_t h = 232; h < 532; ++h)
        ASSERT_EQ(left[size_t(h)], expected(h, 0.0)) << h;
    for (int64_t h = 532 + 441; h < 1200; ++h)
        ASSERT_EQ(left[size_t(h)], expected(h, 1.0)) << h;
    EXPECT_EQ(mixer.GetGuardedBlocks(2), 3u);
    EXPECT_EQ(mixer.GetGuardedBlocks(1), 0u);
    EXPECT_EQ(mixer.GetGuardedBlocks(0), 0u);
    const char* record = "PlugInsMixer : slot 2 (TestProcL1) produced a sample that is not finite";
    EXPECT_TRUE(mLog.Has("process", "error", record));
    const std::vector<std::string> lines = mLog.Lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& line) { return line.find(record) != std::string::npos; }),
              1);
}

// Engines far louder than +6 dBFS (their ramps pass 2 within 128 samples and
// go on growing): each instrument slot's output and the host output are held
// at the safety ceiling by a limiter, never beyond it, neither wrapped nor
// muted (the held level stays at the ceiling, each channel with its sign);
// what stays under the ceiling passes untouched; and the first block that
// reaches it gives one warning record per slot, the mix's included.
TEST(MixerCeiling, LoudSlotsAreHeldAtTheCeilingWithOneRecordEach)
{
    LogCapture log;
    EngineTests::EngineRecorder recorder;
    BridgeRig::Options options;
    options.mControl = &recorder.Control();
    options.mRampScale = 1.0f / 64.0f;
    BridgeRig rig(options);
    ASSERT_TRUE(rig.Ok());
    WL::PlugInsMixer& mixer = rig.Mixer();
    constexpr int32_t kFrames = 100;
    std::vector<float> left, right;
    for (int b = 0; b < 40; ++b) {
        ASSERT_TRUE(rig.RunBlock(kFrames));
        left.insert(left.end(), rig.Host().mOut[0].begin(), rig.Host().mOut[0].begin() + kFrames);
        right.insert(right.end(), rig.Host().mOut[1].begin(), rig.Host().mOut[1].begin() + kFrames);
        rig.Data().timerCallback();
    }
    const float scale = options.mRampScale;
    for (size_t h = 0; h < left.size(); ++h) {
        ASSERT_LE(std::fabs(left[h]), WL::SafetyCeiling::kCeiling) << h;
        ASSERT_LE(std::fabs(right[h]), WL::SafetyCeiling::kCeiling) << h;
    }
    // Slot 0 plays its inputs one 32-sample block late; the first 40 samples
    // of the sum are far under the ceiling.
    const auto ramp = [&](int64_t h, int64_t delay) {
        return h >= delay ? static_cast<float>(h - delay + 1) * scale : 0.0f;
    };
    for (int64_t h = 32; h < 72; ++h) {
        const int64_t in = h - 32;
        ASSERT_EQ(left[size_t(h)], ramp(in, 0) + ramp(in, 44) + ramp(in, 0)) << h;
    }
    for (size_t h = 2000; h < left.size(); ++h) {
        ASSERT_GT(left[h], 0.99f * WL::SafetyCeiling::kCeiling) << h;
        ASSERT_LT(right[h], -0.99f * WL::SafetyCeiling::kCeiling) << h;
    }
    for (uint32_t slot = 0; slot <= 2; ++slot)
        EXPECT_GT(mixer.GetLimitedBlocks(slot), 0u) << slot;
    EXPECT_EQ(mixer.GetGuardedBlocks(0) + mixer.GetGuardedBlocks(1) + mixer.GetGuardedBlocks(2), 0u);
    const std::vector<std::string> lines = log.Lines();
    for (const char* record :
         {"PlugInsMixer : slot 1 (TestProcL3B44) reached the safety ceiling",
          "PlugInsMixer : slot 2 (TestProcL1) reached the safety ceiling", "PlugInsMixer : the mix reached"}) {
        EXPECT_TRUE(log.Has("process", "warning", record)) << record;
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& line) { return line.find(record) != std::string::npos; }),
                  1)
            << record;
    }
}

// A muted slot, or one left out of a solo, fades to silence over 10 ms
// (441 frames here) before slot 0 mixes it; its engine keeps running, so it
// comes back where its sound is by then.
TEST_F(MixerTest, AMutedOrUnsoloedSlotFadesOutBeforeTheMixerEngine)
{
    ASSERT_TRUE(mRig.Ok());
    WL::PlugInsMixer& mixer = mRig.Mixer();
    constexpr int32_t kFrames = 100;
    std::vector<float> left;
    const auto run = [&](int blocks) {
        for (int b = 0; b < blocks; ++b) {
            ASSERT_TRUE(mRig.RunBlock(kFrames));
            left.insert(left.end(), mRig.Host().mOut[0].begin(), mRig.Host().mOut[0].begin() + kFrames);
        }
    };
    // Slot 0's own ramp and slot 1's always; slot 2's by the share given.
    const auto expected = [](int64_t h, double slot2) {
        const int64_t in = h - 32;
        return in < 0 ? 0.0 : Ramp(in, 0) + Ramp(in, 44) + slot2 * Ramp(in, 0);
    };

    mixer.SetSlotMuted(2, true);
    EXPECT_TRUE(mixer.IsSlotSilenced(2));
    EXPECT_FALSE(mixer.IsSlotSilenced(1));
    run(10);
    for (int64_t h = 0; h < 32; ++h)
        ASSERT_EQ(left[size_t(h)], 0.0f) << h;
    // Within the fade slot 2 is heard in part, less and less.
    double previous = 1.0;
    for (int64_t h = 40; h < 32 + 441; h += 40) {
        const double share = (left[size_t(h)] - expected(h, 0.0)) / (expected(h, 1.0) - expected(h, 0.0));
        EXPECT_LT(share, previous) << h;
        EXPECT_GT(share, 0.0) << h;
        previous = share;
    }
    for (int64_t h = 32 + 460; h < 1000; ++h)
        ASSERT_EQ(left[size_t(h)], expected(h, 0.0)) << h;

    // A solo of slot 1 keeps slot 2 silent once it is no longer muted; a solo
    // of both lets both play, at full level once the fade is over.
    mixer.SetSlotMuted(2, false);
    mixer.SetSlotSoloed(1, true);
    EXPECT_TRUE(mixer.IsSlotSilenced(2));
    EXPECT_FALSE(mixer.IsSlotSilenced(1));
    run(5);
    for (int64_t h = 1000; h < 1500; ++h)
        ASSERT_EQ(left[size_t(h)], expected(h, 0.0)) << h;
    mixer.SetSlotSoloed(2, true);
    EXPECT_FALSE(mixer.IsSlotSilenced(2));
    EXPECT_FALSE(mixer.IsSlotSilenced(1));
    run(10);
    for (int64_t h = 1500 + 32 + 460; h < 2500; ++h)
        ASSERT_EQ(left[size_t(h)], expected(h, 1.0)) << h;
    // Slot 0 is no slot to mute.
    mixer.SetSlotMuted(0, true);
    EXPECT_FALSE(mixer.IsSlotSilenced(0));
}

TEST_F(MixerTest, EachEngineReceivesItsOwnPacketsFromTheHostBlock)
{
    mRecorder.Clear();
    HostBlock& host = mRig.Host();
    host.mChanges.Add(VstId(0, kMixGain), 3, 0.2);
    host.mChanges.Add(VstId(1, kSlotGain), 40, 0.6);
    host.mChanges.Add(VstId(2, kSlotGain), 5, 0.9);
    host.mEvents.Add(EventList::NoteOn(60, 1.0f, 10));
    ASSERT_TRUE(mRig.RunBlock(64));

    // Level 3 engines get their packets inside their own blocks, at the engine offset.
    const auto slot0 = EventsOf("TestProcL3B32", Kind::SetParameter);
    ASSERT_EQ(slot0.size(), 1u);
    EXPECT_EQ(slot0[0].mId, TP::kGainId);
    EXPECT_FLOAT_EQ(slot0[0].mValue, 0.2f);
    EXPECT_EQ(slot0[0].mBlockIndex, 0);
    const auto slot1 = EventsOf("TestProcL3B44", Kind::SetParameter);
    ASSERT_EQ(slot1.size(), 1u);
    EXPECT_FLOAT_EQ(slot1[0].mValue, 0.6f);
    EXPECT_EQ(slot1[0].mBlockIndex, 0) << "offset 40 falls in the first 44-sample block";
    const auto notes1 = EventsOf("TestProcL3B44", Kind::ProcessMidiEvent);
    ASSERT_EQ(notes1.size(), 1u);
    EXPECT_EQ(notes1[0].mId, 60u);
    EXPECT_EQ(notes1[0].mOffset, 10);
    // The level-1 engine takes the whole block in one call.
    const auto process = EventsOf("TestProcL1", Kind::Process);
    ASSERT_EQ(process.size(), 1u);
    EXPECT_EQ(process[0].mId, 1u) << "one parameter packet";
    EXPECT_EQ(process[0].mOffset, 1) << "one MIDI packet";
    EXPECT_FLOAT_EQ(EventsOf("TestProcL1", Kind::SetParameter).at(0).mValue, 0.9f);
    EXPECT_EQ(EventsOf("TestProcL3B32", Kind::ProcessMidiEvent).size(), 1u) << "slot 0 hears every note";
}

TEST_F(MixerTest, TransposedNoteOffReachesTheNoteItStarted)
{
    mRig.SetTranspose(1, 12);
    mRecorder.Clear();
    mRig.Host().mEvents.Add(EventList::NoteOn(60, 1.0f, 0));
    ASSERT_TRUE(mRig.RunBlock(64));
    mRig.SetTranspose(1, -5);
    mRig.Host().mEvents.Add(EventList::NoteOff(60, 0.0f, 0));
    ASSERT_TRUE(mRig.RunBlock(64));

    const auto notes = EventsOf("TestProcL3B44", Kind::ProcessMidiEvent);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].mId, 72u);
    EXPECT_EQ(notes[1].mId, 72u);
    const auto untransposed = EventsOf("TestProcL1", Kind::ProcessMidiEvent);
    ASSERT_EQ(untransposed.size(), 2u);
    EXPECT_EQ(untransposed[0].mId, 60u);

    // The keyboard shows the key down, then up, on the slot and on slot 0.
    mRig.Data().timerCallback();
    const auto shown = mRig.Peer().Find(mRig.KeyboardNote(1, 72));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].Float(), 1.0f);
    EXPECT_EQ(shown[1].Float(), 0.0f);
    EXPECT_EQ(mRig.Peer().Find(mRig.KeyboardNote(0, 72)).size(), 2u);
    EXPECT_TRUE(mRig.Peer().Find(mRig.KeyboardNote(1, 67)).empty());
}

TEST_F(MixerTest, RecordHeaderFollowsTheHostTransport)
{
    struct Case {
        const char* mName;
        bool mContext;
        double mTempo;
        uint32_t mState;
        float mExpectedTempo;
    };
    const Case cases[] = {
        {"no context", false, 90.0, 0, 120.0f},
        {"valid tempo", true, 90.0, Vst::ProcessContext::kTempoValid | Vst::ProcessContext::kPlaying, 90.0f},
        {"tempo not valid", true, 90.0, Vst::ProcessContext::kPlaying, 120.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        mRig.Host().mContext.tempo = c.mTempo;
        mRig.Host().mContext.state = c.mState;
        mRig.Host().mContext.sampleRate = 48000.0;
        mRecorder.Clear();
        ASSERT_TRUE(mRig.RunBlock(64, c.mContext));
        const auto blocks = EventsOf("TestProcL3B32", Kind::ProcessBlock);
        ASSERT_FALSE(blocks.empty());
        EXPECT_EQ(blocks.back().mTempo, c.mExpectedTempo);
        EXPECT_EQ(blocks.back().mTempoV3, c.mExpectedTempo) << "level 3: both headers";
        const auto whole = EventsOf("TestProcL1", Kind::Process);
        ASSERT_EQ(whole.size(), 1u);
        EXPECT_EQ(whole[0].mTempo, c.mExpectedTempo);
    }
}

TEST_F(MixerTest, ANegativeFrameCountIsRefused)
{
    mRecorder.Clear();
    EXPECT_FALSE(mRig.RunBlock(-1));
    EXPECT_TRUE(mRecorder.Events(Kind::ProcessBlock).empty());
    EXPECT_TRUE(mRecorder.Events(Kind::Process).empty());
    mRig.Data().FlushAudioLog();
    EXPECT_TRUE(mLog.Has("process", "error", "PlugInsMixer : the requested buffer period is negative : -1"));

    WL::PlugInsMixer unwired;
    EXPECT_FALSE(unwired.Process(mRig.Host().Prepare(64)));
}

// A host block longer than the engines' records plays: in pieces within the
// call, each note and parameter point reaching its engine at its own frame,
// so that the host hears what blocks of 512 frames give, to the sample.
TEST(MixerLongBlocks, ABlockOfAnyLengthSoundsAsShortBlocksDo)
{
    enum class What { kOn, kOff, kValue };
    struct Change {
        int32_t mFrame;
        What mWhat;
        int16_t mPitch;
        uint32_t mId;
        double mValue;
    };
    // Notes on both sides of the pieces' edges (4096, 8192), a slot's gain
    // inside a piece and the mixer engine's gain on an edge.
    const Change schedule[] = {
        {300, What::kOn, 60, 0, 0.0},    {4095, What::kOn, 62, 0, 0.0},
        {4096, What::kOn, 64, 0, 0.0},   {6000, What::kValue, 0, VstId(1, kSlotGain), 0.25},
        {8191, What::kOff, 60, 0, 0.0},  {8192, What::kValue, 0, VstId(0, kMixGain), 0.5},
        {9001, What::kOff, 62, 0, 0.0},  {12000, What::kOn, 67, 0, 0.0},
        {15000, What::kOff, 64, 0, 0.0}, {16500, What::kValue, 0, VstId(2, kSlotGain), 0.75},
        {19000, What::kOff, 67, 0, 0.0},
    };
    constexpr int32_t kTotal = 3 * 10000;
    auto render = [&](int32_t block) {
        LogCapture log;
        EngineTests::EngineRecorder recorder;
        BridgeRig rig(RestingEngines(recorder));
        EXPECT_TRUE(rig.Ok());
        std::vector<float> left, right;
        for (int32_t at = 0; at < kTotal; at += block) {
            const int32_t frames = std::min(block, kTotal - at);
            for (const Change& c : schedule) {
                if (c.mFrame < at || c.mFrame >= at + frames)
                    continue;
                const int32_t offset = c.mFrame - at;
                if (c.mWhat == What::kOn)
                    rig.Host().mEvents.Add(EventList::NoteOn(c.mPitch, 1.0f, offset));
                else if (c.mWhat == What::kOff)
                    rig.Host().mEvents.Add(EventList::NoteOff(c.mPitch, 0.0f, offset));
                else
                    rig.Host().mChanges.Add(c.mId, offset, c.mValue);
            }
            EXPECT_TRUE(rig.RunBlock(frames)) << block << " at " << at;
            left.insert(left.end(), rig.Host().mOut[0].begin(), rig.Host().mOut[0].begin() + frames);
            right.insert(right.end(), rig.Host().mOut[1].begin(), rig.Host().mOut[1].begin() + frames);
        }
        return std::make_pair(left, right);
    };
    const auto expected = render(512);
    bool sounded = false;
    for (float v : expected.first)
        sounded = sounded || v != 0.0f;
    ASSERT_TRUE(sounded);
    for (int32_t block : {4097, 10000, HostBlock::kMaxFrames}) {
        const auto heard = render(block);
        ASSERT_EQ(heard.first.size(), expected.first.size());
        for (size_t h = 0; h < expected.first.size(); ++h) {
            ASSERT_EQ(heard.first[h], expected.first[h]) << "blocks of " << block << ", frame " << h;
            ASSERT_EQ(heard.second[h], expected.second[h]) << "blocks of " << block << ", frame " << h;
        }
    }
}

TEST_F(MixerTest, LoadIsReportedAboutTwicePerSecond)
{
    ASSERT_TRUE(mRig.Mixer().SetSampleRate(48000.0f));
    mRig.Data().SetFeedbackSampleRate(48000.0f);
    mRig.Data().timerCallback();
    mRig.Peer().mReceived.clear();
    // 24064 samples >= 24000: the 47th block of 512 reports.
    for (int b = 1; b <= 46; ++b)
        ASSERT_TRUE(mRig.RunBlock(512));
    mRig.Data().timerCallback();
    EXPECT_TRUE(mRig.Peer().Find(WL::PlugInsMixer::kLoadParamId).empty());
    ASSERT_TRUE(mRig.RunBlock(512));
    mRig.Data().timerCallback();
    const auto load = mRig.Peer().Find(WL::PlugInsMixer::kLoadParamId);
    ASSERT_EQ(load.size(), 1u);
    EXPECT_EQ(load[0].mBytes.size(), 4u);
    EXPECT_GT(load[0].Float(), 0.0f);
    EXPECT_TRUE(std::isfinite(load[0].Float()));
    EXPECT_EQ(load[0].Float(), mRig.Mixer().GetCpuLoad());

    // An empty block leaves the load as it was.
    const float before = mRig.Mixer().GetCpuLoad();
    ASSERT_TRUE(mRig.RunBlock(0));
    EXPECT_EQ(mRig.Mixer().GetCpuLoad(), before);
}

TEST(MixerSingleSlot, TheOnlyEngineReadsAndWritesTheHostBuses)
{
    LogCapture log;
    BridgeRig::Options options;
    options.mLibraries = {"TestProcL1"};
    BridgeRig rig(options);
    ASSERT_TRUE(rig.Ok());
    ASSERT_EQ(rig.Manager().GetSlotCount(), 1u);
    ASSERT_TRUE(rig.RunBlock(16));
    for (int h = 0; h < 16; ++h) {
        EXPECT_EQ(rig.Host().mOut[0][h], Ramp(h, 0));
        EXPECT_EQ(rig.Host().mOut[1][h], -Ramp(h, 0));
    }
}

// Every slot's engine resting: the host block is silence, known as such
// without a look at its samples; a note on one slot wakes it in that block.
TEST(MixerResting, ABlockOfRestingEnginesIsKnownSilentUntilANoteSounds)
{
    LogCapture log;
    EngineTests::EngineRecorder recorder;
    BridgeRig rig(RestingEngines(recorder));
    ASSERT_TRUE(rig.Ok());
    auto allZero = [&](int32_t frames) {
        for (int c = 0; c < 2; ++c)
            for (int32_t h = 0; h < frames; ++h)
                if (rig.Host().mOut[c][h] != 0.0f)
                    return false;
        return true;
    };
    for (int b = 0; b < 4; ++b) {
        ASSERT_TRUE(rig.RunBlock(128));
        EXPECT_TRUE(rig.Mixer().OutputSilent()) << "block " << b;
        EXPECT_TRUE(allZero(128));
    }
    const size_t runBefore = recorder.Count(Kind::ProcessBlock);

    rig.Host().mEvents.Add(EventList::NoteOn(60, 1.0f, 0));
    ASSERT_TRUE(rig.RunBlock(128));
    EXPECT_GT(recorder.Count(Kind::ProcessBlock), runBefore) << "the note runs its engines at once";
    bool sounded = false;
    for (int b = 0; b < 4 && !sounded; ++b) {
        sounded = !allZero(128);
        if (!sounded) {
            ASSERT_TRUE(rig.RunBlock(128));
        }
    }
    EXPECT_TRUE(sounded);
    EXPECT_FALSE(rig.Mixer().OutputSilent());

    rig.Host().mEvents.Add(EventList::NoteOff(60, 0.0f, 0));
    for (int b = 0; b < 8; ++b)
        ASSERT_TRUE(rig.RunBlock(128));
    EXPECT_TRUE(rig.Mixer().OutputSilent()) << "silent again once the release is over";
    EXPECT_TRUE(allZero(128));
}

// While every engine rests, only some blocks are timed: the load is still
// reported about twice per second, a measured, finite figure.
TEST(MixerResting, TheLoadIsReportedWhileEveryEngineRests)
{
    LogCapture log;
    EngineTests::EngineRecorder recorder;
    BridgeRig rig(RestingEngines(recorder));
    ASSERT_TRUE(rig.Ok());
    ASSERT_TRUE(rig.Mixer().SetSampleRate(48000.0f));
    rig.Data().SetFeedbackSampleRate(48000.0f);
    rig.Data().timerCallback();
    rig.Peer().mReceived.clear();
    for (int b = 1; b <= 2 * 47; ++b) {
        ASSERT_TRUE(rig.RunBlock(512));
        ASSERT_TRUE(b < 3 || rig.Mixer().OutputSilent()) << "block " << b;
    }
    rig.Data().timerCallback();
    const auto load = rig.Peer().Find(WL::PlugInsMixer::kLoadParamId);
    ASSERT_EQ(load.size(), 2u);
    for (const auto& report : load) {
        EXPECT_GT(report.Float(), 0.0f);
        EXPECT_TRUE(std::isfinite(report.Float()));
    }
    EXPECT_EQ(load.back().Float(), rig.Mixer().GetCpuLoad());
}
