// Sample storage of the voices: a voice holds storage for its sample buffers
// only once a sample or a computed sound enters it. Until then, and once its
// sample is cleared, it reads as silence of the length it would have had, so
// what it shows and plays does not depend on whether storage is held.
#include "PalmyreProcessor.h"
#include "ParameterSlots.h"
#include "SampleFixtures.h"
#include "TestSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace Norvane::PalmyreEngine;
using namespace Norvane::Processor;
using halvextest::EngineBlock;

namespace {

constexpr float kRate = 44100.0f;
constexpr uint32_t kHostBlock = 256;

const std::string& ToneFile()
{
    static const std::string path = [] {
        const std::string file = halvextest::FixtureFolder("sample_storage") + "/tone.wav";
        EXPECT_TRUE(halvextest::WriteSound(file, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 1,
                                           halvextest::Sine(330.0f, kRate, 30000)));
        return file;
    }();
    return path;
}

struct Workstation {
    PalmyreProcessor processor;
    Palmyre& engine;
    EngineBlock block;
    bool offline;
    std::vector<float> rendered;

    // With `zeroedStorage` every voice starts holding kSampleFloats zeros in
    // each sample buffer, as voices did before they started without storage.
    Workstation(bool offline, bool zeroedStorage)
        : engine(processor.GetEngine()), block(kHostBlock, kRate), offline(offline)
    {
        if (zeroedStorage)
            for (uint32_t v = 0; v < kNumVoices; ++v) {
                VoiceParams& vp = engine.GetVoiceParams(v);
                vp.GetLeftSample().assign(VoiceParams::kSampleFloats, 0.0f);
                vp.GetRightSample().assign(VoiceParams::kSampleFloats, 0.0f);
                vp.GetComputedSample().assign(VoiceParams::kSampleFloats, 0.0f);
            }
        processor.Initialize(nullptr, false);
        float r = kRate;
        processor.Setup(&r);
        block.record.mHeader.mOffline = block.record.mHeaderV3.mOffline = offline ? 1 : 0;
    }

    // A preset: voice 0 plays `path` (none when empty) over the keyboard,
    // voice 1 computes its sound from its (empty) additive synthesis, voice 2
    // has harmonic cycles and no sample.
    void Preset(const std::string& path)
    {
        processor.BeginBlock();
        uint32_t size = static_cast<uint32_t>(path.size() + 1);
        processor.SetParameterData(Id::kAudioSamplePath, path.c_str(), &size);
        const char* cycles = "HarmonicCycles/Sine.wav";
        size = static_cast<uint32_t>(std::strlen(cycles) + 1);
        processor.SetParameterData(Id::kWavetableVoicePath + 2, cycles, &size);
        processor.SetParameter(Id::kPresetLoading, 1.0f);
        const std::pair<uint32_t, float> values[] = {
            {VoiceParamId(0, VoiceSlot::kFs), 1.0f},
            {VoiceParamId(0, VoiceSlot::kGain), halvextest::SlotPosition(VoiceSlot::kGain, 0.0f)},
            {VoiceParamId(0, VoiceSlot::kRootNote), 60.0f / 127.0f},
            {VoiceParamId(0, VoiceSlot::kHighNote), 1.0f},
            {VoiceParamId(0, VoiceSlot::kFilterCutoff), 1.0f},
            {VoiceParamId(0, VoiceSlot::kMidiChannel), 0.0f},
            {VoiceParamId(0, VoiceSlot::kSampleLength), 1.0f},
            {VoiceParamId(0, VoiceSlot::kLevel), kLevelCentre},
            {VoiceParamId(1, VoiceSlot::kEditMode), 0.5f},
            {VoiceParamId(1, VoiceSlot::kHighNote), 1.0f},
            {VoiceParamId(1, VoiceSlot::kMidiChannel), 0.0f},
            {VoiceParamId(1, VoiceSlot::kLevel), kLevelCentre},
            {Id::kMixer + 0, kLevelCentre},
            {Id::kMixer + 1, kLevelCentre},
            {Id::kMasterVolume, kLevelCentre},
        };
        for (const auto& [id, v] : values)
            processor.SetParameter(id, v);
        processor.SetParameter(Id::kPresetLoading, 0.0f);
        processor.EndParameterChanges();
        Render();
        // A fixed number of blocks, each after the worker's job is over, so a
        // real-time run hands out and takes its jobs in the same blocks every
        // time; the notes then start once everything is prepared.
        for (int b = 0; b < 60; ++b) {
            ASSERT_TRUE(engine.GetSampleWorker().WaitIdle(5000));
            processor.BeginBlock();
            processor.EndParameterChanges();
            Render();
        }
        ASSERT_FALSE(engine.IsPreparing());
        ASSERT_FALSE(engine.IsJobPending());
    }

    void Render()
    {
        processor.ProcessBlock(&block.record);
        halvextest::DrainOutputs(processor);
    }

    void Block(uint8_t status = 0, uint8_t note = 0)
    {
        processor.BeginBlock();
        processor.EndParameterChanges();
        if (status != 0) {
            NorvaneMIDIPacket packet{status, note, 100, 0, 0, 0, 0};
            processor.ProcessMidiEvent(&packet);
        }
        Render();
        rendered.insert(rendered.end(), block.left.begin(), block.left.end());
        rendered.insert(rendered.end(), block.right.begin(), block.right.end());
    }

    // Notes on voices 0 and 1, then their release.
    void PlayNotes()
    {
        Block(0x90, 60);
        for (int b = 0; b < 30; ++b)
            Block(b == 20 ? 0x80 : 0, 60);
        Block(0x90, 67);
        for (int b = 0; b < 20; ++b)
            Block();
    }
};

TEST(SampleStorage, VoicesWithoutASampleHoldNoBuffersAndReadAsSilence)
{
    Workstation w(false, false);
    for (uint32_t v = 0; v < kNumVoices; ++v)
        EXPECT_FALSE(w.engine.GetVoiceParams(v).HoldsSampleBuffers()) << "voice " << v << " after set-up";

    w.Preset(ToneFile());
    EXPECT_TRUE(w.engine.GetVoiceParams(0).HoldsSampleBuffers()) << "the voice with a sample";
    for (uint32_t v = 1; v < kNumVoices; ++v) {
        const VoiceParams& vp = w.engine.GetVoiceParams(v);
        EXPECT_FALSE(vp.HoldsSampleBuffers()) << "voice " << v;
        EXPECT_EQ(vp.SegmentCount(), 128u) << "voice " << v;
        EXPECT_EQ(vp.GetComputedSample().size(), VoiceParams::kSampleFloats) << "voice " << v;
    }
    // A voice without a sample after a preset shows the 128 zeros of a cleared
    // sample; the one computing its sound shows its silent computed sample.
    EXPECT_EQ(w.engine.GetSampleView(3).count, 128);
    EXPECT_EQ(w.engine.GetSampleView(1).count, static_cast<int64_t>(VoiceParams::kSampleFloats));

    // Clearing the sample gives its storage up once the voice is silent.
    w.PlayNotes();
    w.Preset("");
    const VoiceParams& first = w.engine.GetVoiceParams(0);
    EXPECT_FALSE(first.HoldsSampleBuffers());
    EXPECT_EQ(first.GetLeftSample().size(), 128u);
    EXPECT_EQ(w.engine.GetSampleView(0).count, 128);
    EXPECT_EQ(w.engine.GetSampleView(0).samples, first.GetLeftSample().data());
    for (float x : first.GetLeftSample())
        ASSERT_EQ(x, 0.0f);
}

// A sample loaded into a voice that held no storage, and the voices that
// read as silence, render the same bits as with zeroed storage, offline and
// in real time.
TEST(SampleStorage, ASampleLoadedLaterRendersAsWithZeroedStorage)
{
    for (const bool offline : {true, false}) {
        auto render = [offline](bool zeroedStorage) {
            Workstation w(offline, zeroedStorage);
            w.Preset("");
            w.PlayNotes();
            w.Preset(ToneFile());
            w.PlayNotes();
            return w.rendered;
        };
        const std::vector<float> without = render(false);
        const std::vector<float> zeroed = render(true);
        ASSERT_EQ(without.size(), zeroed.size());
        EXPECT_TRUE(without == zeroed) << (offline ? "offline" : "real time");
        float peak = 0.0f;
        for (float x : without)
            peak = std::max(peak, std::fabs(x));
        EXPECT_GT(peak, 0.05f) << "the loaded sample sounds";
    }
}

// A sample cleared while the worker's job of its voice reads it (here an
// analysis held until the clear is done) stays as the job found it until the
// job ends, and is cleared then: the voice with storage and the one without.
TEST(SampleStorage, ASampleClearedWhileAJobOfItsVoiceRunsIsClearedAfterIt)
{
    for (const uint32_t v : {0u, 3u}) {
        // Outlives the workstation, whose worker runs the job.
        struct Job {
            std::atomic<bool> hold{true};
            size_t before = 0, after = 0;
            const float* data = nullptr;
        } job;
        Workstation w(false, false);
        w.Preset(ToneFile());
        SampleWorker& worker = w.engine.GetSampleWorker();
        worker.SetAnalysisFunction(
            [](void* context, SampleWorker&, const VoiceParams& voice, float) {
                Job& j = *static_cast<Job*>(context);
                j.before = voice.GetLeftSample().size();
                while (j.hold.load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                j.after = voice.GetLeftSample().size();
                j.data = voice.GetLeftSample().data();
            },
            &job);
        const size_t length = std::as_const(w.engine.GetVoiceParams(v)).GetLeftSample().size();
        const float* data = std::as_const(w.engine.GetVoiceParams(v)).GetLeftSample().data();
        w.engine.GetPendingWork(v) |= Work::kAnalyse;
        w.Block();
        EXPECT_TRUE(worker.IsBusy()) << "voice " << v;

        // A preset without samples clears every voice.
        w.processor.BeginBlock();
        uint32_t size = 1;
        w.processor.SetParameterData(Id::kAudioSamplePath, "", &size);
        w.processor.SetParameter(Id::kPresetLoading, 1.0f);
        w.processor.SetParameter(Id::kPresetLoading, 0.0f);
        w.processor.EndParameterChanges();
        w.Render();
        job.hold.store(false);
        ASSERT_TRUE(worker.WaitIdle(5000));
        for (int b = 0; b < 4; ++b)
            w.Block();

        EXPECT_EQ(job.before, length) << "voice " << v;
        EXPECT_EQ(job.after, length) << "voice " << v << ": the sample changed under the job";
        EXPECT_EQ(job.data, data) << "voice " << v;
        const VoiceParams& vp = w.engine.GetVoiceParams(v);
        ASSERT_EQ(vp.GetLeftSample().size(), VoiceParams::kClearedFloats) << "voice " << v;
        for (float x : vp.GetLeftSample())
            ASSERT_EQ(x, 0.0f) << "voice " << v;
    }
}

} // namespace
