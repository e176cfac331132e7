// Notes and renders while a preset's samples are prepared on the worker: a
// note-on that comes before its voice's sample is ready waits for it and
// starts once it is (unless its note-off came first, or it waited too long);
// offline, the block waits for the samples, so a note in the first block
// sounds at once and two renders of the same state are the same.
#include "PalmyreProcessor.h"
#include "ParameterSlots.h"
#include "SampleFixtures.h"
#include "TestSupport.h"

#include "LogCapture.h"
#include "WaitScale.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace Norvane::PalmyreEngine;
using namespace Norvane::Processor;
using halvextest::EngineBlock;
using halvextest::RealTimeGuard;

namespace {

constexpr float kRate = 44100.0f;
constexpr uint32_t kHostBlock = 512;

float Peak(const std::vector<float>& x)
{
    float p = 0.0f;
    for (float v : x)
        p = std::max(p, std::fabs(v));
    return p;
}

// A 441 Hz tone of one second, written once for the whole program.
const std::string& ToneFile()
{
    static const std::string path = [] {
        const std::string file = halvextest::FixtureFolder("preparation") + "/tone.wav";
        const std::vector<float> tone = halvextest::Sine(441.0f, kRate, 44100);
        EXPECT_TRUE(halvextest::WriteSound(file, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 1, tone));
        return file;
    }();
    return path;
}

// A second sample, a 660 Hz tone, beside the first.
const std::string& OtherFile()
{
    static const std::string path = [] {
        const std::string file = (std::filesystem::path(ToneFile()).parent_path() / "other.wav").string();
        const std::vector<float> tone = halvextest::Sine(660.0f, kRate, 44100);
        EXPECT_TRUE(halvextest::WriteSound(file, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 1, tone));
        return file;
    }();
    return path;
}

// One sampling workstation as the plug-in runs it, one host block at a time:
// data values, then parameters, then MIDI, then the block.
struct Workstation {
    PalmyreProcessor processor;
    Palmyre& engine;
    EngineBlock block;
    // What the blocks rendered (left channel), when asked to keep it.
    bool keep = false;
    std::vector<float> rendered;

    explicit Workstation(bool offline, uint32_t frames = kHostBlock)
        : engine(processor.GetEngine()), block(frames, kRate)
    {
        processor.Initialize(nullptr, false);
        float r = kRate;
        processor.Setup(&r);
        block.record.mHeader.mOffline = block.record.mHeaderV3.mOffline = offline ? 1 : 0;
    }

    // The values of a preset whose voice 0 plays the sample over the whole keyboard.
    void BeginPresetBlock(const std::string& path = ToneFile())
    {
        processor.BeginBlock();
        uint32_t size = static_cast<uint32_t>(path.size() + 1);
        ASSERT_TRUE(processor.SetParameterData(Id::kAudioSamplePath, path.c_str(), &size));
        processor.SetParameter(Id::kPresetLoading, 1.0f);
        const std::pair<uint32_t, float> values[] = {
            {VoiceParamId(0, VoiceSlot::kFs), 1.0f},
            {VoiceParamId(0, VoiceSlot::kGain), halvextest::SlotPosition(VoiceSlot::kGain, 0.0f)},
            {VoiceParamId(0, VoiceSlot::kRootNote), 60.0f / 127.0f},
            {VoiceParamId(0, VoiceSlot::kHighNote), 1.0f},
            {VoiceParamId(0, VoiceSlot::kFilterCutoff), 1.0f},
            {VoiceParamId(0, VoiceSlot::kMidiChannel), 0.0f},
            {VoiceParamId(0, VoiceSlot::kSampleLength), 1.0f},
            {VoiceParamId(0, VoiceSlot::kStartSeg), 0.0f},
            {VoiceParamId(0, VoiceSlot::kLevel), kLevelCentre},
            {Id::kMixer + 0, kLevelCentre},
            {Id::kMasterVolume, kLevelCentre},
        };
        for (const auto& [id, v] : values)
            processor.SetParameter(id, v);
        processor.SetParameter(Id::kPresetLoading, 0.0f);
        processor.EndParameterChanges();
    }

    void BeginBlock()
    {
        processor.BeginBlock();
        processor.EndParameterChanges();
    }

    void Midi(uint8_t status, uint8_t note, uint8_t velocity = 100)
    {
        NorvaneMIDIPacket packet{status, note, velocity, 0, 0, 0, 0};
        processor.ProcessMidiEvent(&packet);
    }

    // Renders the block begun and returns its peak; the output lists are
    // drained as the plug-in does after every block.
    float Render()
    {
        processor.ProcessBlock(&block.record);
        halvextest::DrainOutputs(processor);
        if (keep)
            rendered.insert(rendered.end(), block.left.begin(), block.left.end());
        return std::max(Peak(block.left), Peak(block.right));
    }

    float Silence()
    {
        BeginBlock();
        return Render();
    }
};

// Real-time blocks until the preparation is over, with a pause after each
// for the worker; the index of the block after which it was.
int BlocksUntilPrepared(Workstation& w, float& peakMeanwhile)
{
    peakMeanwhile = 0.0f;
    for (int b = 0; b < 20000; ++b) {
        if (!w.engine.IsPreparing() && !w.engine.IsJobPending() && !w.engine.GetSampleWorker().IsBusy())
            return b;
        peakMeanwhile = std::max(peakMeanwhile, w.Silence());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ADD_FAILURE() << "the preparation never ended";
    return -1;
}

// Keeps the worker on a job of voice 1 until `hold` falls: whatever is
// asked of it meanwhile waits.
void HoldWorker(Workstation& w, std::atomic<bool>& hold)
{
    SampleWorker& worker = w.engine.GetSampleWorker();
    worker.SetAnalysisFunction(
        [](void* context, SampleWorker&, const VoiceParams&, float) {
            while (static_cast<std::atomic<bool>*>(context)->load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        &hold);
    w.engine.GetPendingWork(1) |= Work::kAnalyse;
    w.Silence();
    ASSERT_TRUE(worker.IsBusy());
}

} // namespace

TEST(Preparation, NoteHeldFromTheFirstBlockSoundsOnceItsSampleIsReady)
{
    Workstation w(false);
    w.BeginPresetBlock();
    w.Midi(0x90, 60);
    EXPECT_EQ(w.engine.GetWaitingNoteCount(), 1u) << "the note waits for the voice's sample";
    long allocations = 0, locks = 0;
    {
        RealTimeGuard guard;
        w.Render();
        allocations = guard.Allocations();
        locks = guard.Locks();
    }
    float before = 0.0f;
    BlocksUntilPrepared(w, before);
    // The waiting note has started by the block after the preparation,
    // where it sounds; the preset's level ramps up from silence at its
    // first block, so the note is heard rising.
    float after = 0.0f;
    {
        RealTimeGuard guard;
        after = w.Silence();
        allocations += guard.Allocations();
        locks += guard.Locks();
    }
    EXPECT_GT(after, 0.0f) << "the held note sounds within one block of its sample being ready";
    EXPECT_EQ(w.engine.GetWaitingNoteCount(), 0u);
    float later = 0.0f;
    for (int b = 0; b < 30; ++b)
        later = std::max(later, w.Silence());
    EXPECT_GT(later, 0.2f) << "and goes on to its level";
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(locks, 0);
}

// Two voices split the keyboard, each with a sample to load: the voice a
// note waits for is prepared first, and the note starts as soon as its own
// voice is ready, whatever the other one still does.
TEST(Preparation, TheVoiceANoteWaitsForIsPreparedFirst)
{
    Workstation w(false, 32);
    w.BeginPresetBlock();
    const std::string& other = OtherFile();
    uint32_t size = static_cast<uint32_t>(other.size() + 1);
    ASSERT_TRUE(w.processor.SetParameterData(Id::kAudioSamplePath + 2, other.c_str(), &size));
    const std::pair<uint32_t, float> split[] = {
        {Id::kPresetLoading, 1.0f},
        {VoiceParamId(0, VoiceSlot::kHighNote), 59.0f / 127.0f},
        {VoiceParamId(2, VoiceSlot::kFs), 1.0f},
        {VoiceParamId(2, VoiceSlot::kLowNote), 60.0f / 127.0f},
        {VoiceParamId(2, VoiceSlot::kHighNote), 1.0f},
        {VoiceParamId(2, VoiceSlot::kFilterCutoff), 1.0f},
        {VoiceParamId(2, VoiceSlot::kMidiChannel), 0.0f},
        {VoiceParamId(2, VoiceSlot::kSampleLength), 1.0f},
        {VoiceParamId(2, VoiceSlot::kLevel), kLevelCentre},
        {Id::kMixer + 2, kLevelCentre},
        {Id::kPresetLoading, 0.0f},
    };
    for (const auto& [id, v] : split)
        w.processor.SetParameter(id, v);
    w.Midi(0x90, 72);
    w.Render();
    // The voices that can now play get their poly voices first (a task of
    // no voice); the first voice job is that of the note's voice.
    for (int b = 0; b < 100000 && w.engine.GetSampleWorker().GetVoiceIndex() == kNumVoices; ++b) {
        w.Silence();
        std::this_thread::yield();
    }
    EXPECT_EQ(w.engine.GetSampleWorker().GetVoiceIndex(), 2u) << "the first job is that of the note's voice";

    // Work queued behind the note's voice, held until the note has started:
    // however fast the worker gets through the other voice's load, the
    // engine is still preparing when the note's own voice is ready.
    std::atomic<bool> hold{true};
    w.engine.GetSampleWorker().SetAnalysisFunction(
        [](void* context, SampleWorker&, const VoiceParams&, float) {
            while (static_cast<std::atomic<bool>*>(context)->load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        &hold);
    w.engine.GetPendingWork(1) |= Work::kAnalyse;
    bool startedWhileTheOtherPrepared = false;
    for (int b = 0; b < 100000 && w.engine.GetWaitingNoteCount() > 0; ++b) {
        w.Silence();
        if (w.engine.GetWaitingNoteCount() == 0)
            startedWhileTheOtherPrepared = w.engine.IsPreparing();
        std::this_thread::yield();
    }
    hold.store(false);
    EXPECT_EQ(w.engine.GetWaitingNoteCount(), 0u);
    EXPECT_TRUE(startedWhileTheOtherPrepared) << "the note did not wait for the other voice";
    EXPECT_GE(w.engine.GetVoiceChannel(2).currentPolyVoice, 0);
    float meanwhile = 0.0f;
    BlocksUntilPrepared(w, meanwhile);
}

TEST(Preparation, NoteReleasedBeforeItsSampleIsReadyNeverSounds)
{
    // Released in the block it came in, or in a later one while still waiting.
    for (const bool sameBlock : {true, false}) {
        Workstation w(false);
        w.BeginPresetBlock();
        w.Render();
        float meanwhile = 0.0f;
        BlocksUntilPrepared(w, meanwhile);
        std::atomic<bool> hold{true};
        HoldWorker(w, hold);

        w.BeginPresetBlock(OtherFile());
        w.Midi(0x90, 60);
        if (sameBlock)
            w.Midi(0x80, 60);
        EXPECT_EQ(w.engine.GetWaitingNoteCount(), sameBlock ? 0u : 1u);
        EXPECT_EQ(w.Render(), 0.0f);
        if (!sameBlock) {
            for (int b = 0; b < 3; ++b)
                EXPECT_EQ(w.Silence(), 0.0f);
            ASSERT_TRUE(w.engine.IsPreparing());
            w.BeginBlock();
            w.Midi(0x90, 60, 0); // a note-on of velocity 0 ends the note too
            w.Render();
            EXPECT_EQ(w.engine.GetWaitingNoteCount(), 0u);
        }
        hold.store(false);
        BlocksUntilPrepared(w, meanwhile);
        float peak = meanwhile;
        for (int b = 0; b < 20; ++b)
            peak = std::max(peak, w.Silence());
        EXPECT_EQ(peak, 0.0f) << (sameBlock ? "same block" : "later block");
    }
}

TEST(Preparation, OfflineNoteInTheFirstBlockSoundsAndRendersRepeatExactly)
{
    auto render = [] {
        Workstation w(true);
        w.keep = true;
        w.BeginPresetBlock();
        w.Midi(0x90, 60);
        const float first = w.Render();
        EXPECT_GT(first, 0.0f) << "offline, the first block waits for the sample and plays the note";
        EXPECT_FALSE(w.engine.IsPreparing());
        for (int b = 1; b < 60; ++b) {
            w.BeginBlock();
            if (b == 30)
                w.Midi(0x80, 60);
            if (b == 40)
                w.Midi(0x90, 67, 64);
            w.Render();
        }
        EXPECT_GT(Peak(w.rendered), 0.2f);
        return w.rendered;
    };
    const std::vector<float> a = render();
    const std::vector<float> b = render();
    ASSERT_EQ(a.size(), b.size());
    EXPECT_TRUE(a == b) << "two offline renders of the same state and notes are sample-identical";
}

TEST(Preparation, WaitingNotesAreBoundedByTheQueueAndByTheirWait)
{
    {
        // A preset's load: 64 keys wait, the 65th is dropped and logged.
        Norvane::Test::LogCapture log;
        Workstation w(false);
        w.BeginPresetBlock();
        for (uint8_t key = 0; key < 65; ++key)
            w.Midi(0x90, key);
        EXPECT_EQ(w.engine.GetWaitingNoteCount(), Palmyre::kMaxWaitingNotes);
        w.Midi(0x90, 10); // a key already waiting takes no second place
        EXPECT_EQ(w.engine.GetWaitingNoteCount(), Palmyre::kMaxWaitingNotes);
        w.Render();
        float meanwhile = 0.0f;
        BlocksUntilPrepared(w, meanwhile);
        EXPECT_GT(w.Silence(), 0.0f);
        EXPECT_EQ(w.engine.GetWaitingNoteCount(), 0u);
        w.engine.GetSampleWorker().Stop();
        EXPECT_TRUE(log.Contains("1 note(s) dropped")) << log.All();
    }
    {
        // A sample that takes longer than the longest wait: the note is
        // dropped, logged, and does not start late when the sample comes.
        Norvane::Test::LogCapture log;
        Workstation w(false);
        w.BeginPresetBlock();
        w.Render();
        float meanwhile = 0.0f;
        BlocksUntilPrepared(w, meanwhile);
        std::atomic<bool> hold{true};
        HoldWorker(w, hold);
        SampleWorker& worker = w.engine.GetSampleWorker();
        const std::string& other = OtherFile();
        w.processor.BeginBlock();
        uint32_t size = static_cast<uint32_t>(other.size() + 1);
        ASSERT_TRUE(w.processor.SetParameterData(Id::kAudioSamplePath, other.c_str(), &size));
        w.processor.EndParameterChanges();
        w.Midi(0x90, 62);
        w.Render();
        EXPECT_EQ(w.engine.GetWaitingNoteCount(), 1u);
        const int longest = static_cast<int>(Palmyre::kMaxNoteWaitSeconds * kRate / kHostBlock) + 2;
        for (int b = 0; b < longest; ++b)
            EXPECT_EQ(w.Silence(), 0.0f);
        EXPECT_EQ(w.engine.GetWaitingNoteCount(), 0u);
        hold.store(false);
        ASSERT_TRUE(worker.WaitIdle(5000));
        BlocksUntilPrepared(w, meanwhile);
        float late = meanwhile;
        for (int b = 0; b < 20; ++b)
            late = std::max(late, w.Silence());
        EXPECT_EQ(late, 0.0f);
        worker.Stop();
        EXPECT_TRUE(log.Contains("1 note(s) dropped")) << log.All();
    }
    {
        // Offline, a block waits for the samples only so long; then it is
        // rendered as it is and the wait is logged.
        Norvane::Test::LogCapture log;
        Workstation w(true);
        w.BeginPresetBlock();
        w.Render();
        std::atomic<bool> hold{true};
        HoldWorker(w, hold);
        w.BeginPresetBlock(OtherFile());
        w.Midi(0x90, 60);
        EXPECT_FALSE(w.engine.FinishPreparation(50));
        EXPECT_TRUE(w.engine.IsPreparing());
        EXPECT_EQ(w.engine.GetWaitingNoteCount(), 1u) << "the note still waits for its sample";
        hold.store(false);
        // Once a block has given up waiting, each later block waits only
        // briefly, so that the render goes on; the blocks after the sample
        // came find the voices prepared.
        bool prepared = false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Norvane::Test::ScaledWaitMs(5000));
        while (!prepared && std::chrono::steady_clock::now() < end)
            prepared = w.engine.FinishPreparation(5000);
        EXPECT_TRUE(prepared);
        EXPECT_GT(w.Render(), 0.0f) << "and plays once the sample came";
        w.engine.GetSampleWorker().Stop();
        EXPECT_TRUE(log.Contains("offline render: the voices' samples were not ready")) << log.All();
    }
}
