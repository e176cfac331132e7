// Voice jobs through the engine: sound files and voice files named by the
// sample data parameter load on the worker and play; "Compute" writes one
// cache file that the voice then plays from; the views follow the buffers;
// the audio thread neither allocates nor waits while jobs complete.
#include "HarmonicCycles.h"
#include "PalmyreProcessor.h"
#include "ParameterSlots.h"
#include "SampleFixtures.h"
#include "TestSupport.h"

#include "LogCapture.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <thread>

using namespace Norvane::PalmyreEngine;
using namespace Norvane::Processor;
using halvextest::EngineBlock;
using halvextest::RealTimeGuard;
namespace fs = std::filesystem;

namespace {

constexpr float kRate = 44100.0f;

std::set<std::string> CacheFiles()
{
    std::set<std::string> files;
    std::error_code error;
    for (fs::directory_iterator it(ComputedSampleCache::Folder(), error), end; !error && it != end; it.increment(error))
        files.insert(it->path().string());
    return files;
}

float Peak(const float* x, size_t n)
{
    float p = 0.0f;
    for (size_t i = 0; i < n; ++i)
        p = std::max(p, std::fabs(x[i]));
    return p;
}

struct VoiceJobs : ::testing::Test {
    PalmyreProcessor processor;
    Palmyre* engine = nullptr;
    EngineBlock block{32, kRate};
    std::string folder = halvextest::FixtureFolder("jobs");
    std::vector<ParameterPacket> params;
    std::vector<ParamDataPacket> data;
    long allocations = 0;
    long locks = 0;

    void SetUp() override
    {
        processor.Initialize(nullptr, false);
        float r = kRate;
        processor.Setup(&r);
        engine = &processor.GetEngine();
        Send({{Id::kPresetLoading, 1.0f}, {Id::kPresetLoading, 0.0f}});
        // 44.1 kHz, 0 dB, no filter: the file's samples arrive as they are.
        Send({{VoiceParamId(0, VoiceSlot::kFs), 1.0f},
              {VoiceParamId(0, VoiceSlot::kGain), halvextest::SlotPosition(VoiceSlot::kGain, 0.0f)}});
        Collect();
    }

    void Send(std::initializer_list<std::pair<uint32_t, float>> values)
    {
        processor.BeginBlock();
        for (const auto& [id, v] : values)
            processor.SetParameter(id, v);
        processor.EndParameterChanges();
    }

    void Collect()
    {
        ParameterPacket* p = nullptr;
        int32_t count = 0;
        if (processor.GetOutputParameters(&p, &count) && count > 0)
            params.insert(params.end(), p, p + count);
        ParamDataPacket* d = nullptr;
        while (processor.GetOutputParamData(&d, &count) && count > 0)
            data.insert(data.end(), d, d + count);
    }

    void SetPath(uint32_t voice, const std::string& path)
    {
        uint32_t size = static_cast<uint32_t>(path.size() + 1);
        ASSERT_TRUE(engine->SetParameterData(Id::kAudioSamplePath + voice, path.c_str(), &size));
    }

    std::string Path(uint32_t voice) { return engine->GetVoiceChannel(voice).audioSamplePath; }

    // One block as the host runs it; the real-time counters see only this.
    void Block()
    {
        RealTimeGuard guard;
        processor.BeginBlock();
        processor.EndParameterChanges();
        processor.ProcessBlock(&block.record);
        allocations += guard.Allocations();
        locks += guard.Locks();
    }

    // Blocks until every pending job was handed out and completed.
    void RunJobs()
    {
        for (int i = 0; i < 20000; ++i) {
            Block();
            Collect();
            bool work = engine->IsJobPending() || engine->GetSampleWorker().IsBusy();
            for (uint32_t v = 0; v < kNumVoices; ++v)
                work = work || engine->GetPendingWork(v) != 0;
            if (!work)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        FAIL() << "jobs did not finish";
    }

    bool Reported(uint32_t id) const
    {
        return std::any_of(params.begin(), params.end(), [id](const ParameterPacket& p) { return p.mId == id; });
    }
    size_t DataPackets(uint32_t id) const
    {
        return static_cast<size_t>(
            std::count_if(data.begin(), data.end(), [id](const ParamDataPacket& p) { return p.mId == id; }));
    }

    float LastValue(uint32_t id) const
    {
        float value = -2.0f;
        for (const ParameterPacket& p : params)
            if (p.mId == id)
                value = p.mValue;
        return value;
    }

    void Midi(uint8_t status, uint8_t note)
    {
        NorvaneMIDIPacket packet{status, note, 100, 0, 0, 0, 0};
        processor.BeginBlock();
        processor.EndParameterChanges();
        processor.ProcessMidiEvent(&packet);
        processor.ProcessBlock(&block.record);
        Collect();
    }

    // Level, mixer and master at 0 dB, an open filter, the whole keyboard.
    void Configure(uint32_t voice)
    {
        Send({{VoiceParamId(voice, VoiceSlot::kRootNote), 60.0f / 127.0f},
              {VoiceParamId(voice, VoiceSlot::kHighNote), 1.0f},
              {VoiceParamId(voice, VoiceSlot::kFilterCutoff), 1.0f},
              {VoiceParamId(voice, VoiceSlot::kMidiChannel), 0.0f},
              {VoiceParamId(voice, VoiceSlot::kSampleLength), 1.0f},
              {VoiceParamId(voice, VoiceSlot::kStartSeg), 0.0f},
              {VoiceParamId(voice, VoiceSlot::kLevel), kLevelCentre},
              {Id::kMixer + voice, kLevelCentre},
              {Id::kMasterVolume, kLevelCentre}});
        for (int i = 0; i < 300; ++i)
            Block();
    }

    float PlayNote(uint32_t voice)
    {
        Configure(voice);
        Midi(0x90, 60);
        float peak = 0.0f;
        for (int i = 0; i < 200; ++i) {
            Block();
            peak = std::max(peak, Peak(block.left.data(), block.left.size()));
        }
        return peak;
    }
};

} // namespace

TEST_F(VoiceJobs, SoundFilesSetThroughTheSampleParameterLoadAndPlay)
{
    const std::vector<float> sine = halvextest::Sine(441.0f, kRate, 20000);
    struct Case {
        const char* name;
        int format;
    };
    for (const Case& c :
         {Case{"sine.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT}, Case{"sine.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
          Case{"sine.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24}}) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/" + c.name;
        ASSERT_TRUE(halvextest::WriteSound(path, c.format, 44100, 1, sine));
        data.clear();
        SetPath(0, path);
        RunJobs();
        const VoiceParams& vp = engine->GetVoiceParams(0);
        ASSERT_EQ(vp.GetLeftSample().size(), 20096u);
        EXPECT_NEAR(vp.GetLeftSample()[1234], sine[1234], 1e-4f);
        EXPECT_EQ(vp.GetStep(VoiceSlot::kStereo), 0);

        SampleView& view = engine->GetSampleView(0);
        EXPECT_EQ(view.ready.load(), 1);
        EXPECT_EQ(view.samples, vp.GetLeftSample().data());
        EXPECT_EQ(view.count, 20096);
        EXPECT_EQ(view.rate, 44100.0f);
        EXPECT_EQ(view.newContent, 1);
        EXPECT_EQ(DataPackets(Id::kSampleUpdate), 1u);
    }
    EXPECT_GT(PlayNote(0), 0.05f);
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(locks, 0);
}

TEST_F(VoiceJobs, VoiceFileLoadsItsSampleTableRecordsAndControlFile)
{
    // Stored in lower case, named in upper case: matched without regard to case.
    halvextest::ControlFileBuilder co;
    co.Record(0, 0, 0, 4)      // Mode 1
        .Record(3, 0, 0, 10)   // FilterCutoff, overridden by the voice file
        .Record(8, 0xC0, 0, 0) // Glissando on
        .Record(14, 0, 0, 127) // LoopStart 1
        .Record(15, 0, 0, 64)  // LoopLength 64 / 127
        .Record(25, 0, 1, 0);  // Damping2 256 ms
    halvextest::WriteBytes(folder + "/piano.co", co.bytes);
    halvextest::VoiceFileBuilder vc;
    vc.Name("PIANO    ")
        .Record(0, 0x50, 0, 0, 255) // FilterCutoff 1
        .Record(1, 0x80, 0, 0, 200) // VibratoDepth limited to 127
        .Record(2, 0xFD, 0, 0, 127) // aux level of the channel
        .Record(3, 0x31, 0, 0, 99); // not a code
    halvextest::WriteBytes(folder + "/piano1.vc", vc.bytes);

    Norvane::Test::LogCapture log;
    SetPath(2, folder + "/PIANO1.VC");
    RunJobs();
    EXPECT_EQ(log.Count("Failed to"), 0u) << log.All();

    const VoiceParams& vp = engine->GetVoiceParams(2);
    ASSERT_EQ(vp.GetLeftSample().size(), 16384u);
    for (size_t i : {0u, 1u, 255u, 300u, 16383u})
        EXPECT_EQ(vp.GetLeftSample()[i], (static_cast<float>(i % 256) * (1.0f / 255.0f)) * 2.0f - 1.0f) << i;
    VoiceParams& weights = engine->GetVoiceParams(2);
    for (size_t i : {0u, 31u, 1023u, 1024u, 4095u})
        EXPECT_FLOAT_EQ(weights.GetHarmonicWeights()[i], static_cast<float>(i % 256) / 255.0f) << i;
    EXPECT_EQ(engine->GetSampleView(2).rate, 14080.0f);
    EXPECT_EQ(vp.GetStep(VoiceSlot::kMode), 1);
    EXPECT_EQ(vp.GetParameterValue(VoiceSlot::kFilterCutoff), 1.0f);
    EXPECT_EQ(vp.GetParameterValue(VoiceSlot::kVibratoDepth), 127.0f);
    EXPECT_EQ(vp.GetParameter(VoiceSlot::kGlissando), 1.0f);
    EXPECT_FLOAT_EQ(vp.GetParameter(VoiceSlot::kLoopLength), 64.0f / 127.0f);
    EXPECT_NEAR(vp.GetParameterValue(VoiceSlot::kDamping2), 256.0f, 0.5f);
    EXPECT_FLOAT_EQ(engine->GetAuxSendMixer().GetParameter(AuxSendMixer::SlotIndex(AuxSendMixer::kAuxLevel, 2)), 1.0f);
    // The voice's settings are reported once applied.
    EXPECT_TRUE(Reported(VoiceParamId(2, VoiceSlot::kVibratoDepth)));
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(locks, 0);
}

TEST_F(VoiceJobs, BadVoiceFilesLoadAsSilenceAndLogTheirTexts)
{
    halvextest::VoiceFileBuilder vc;
    vc.Name("NOCO");
    for (size_t k = 0; k < 12; ++k)
        vc.Record(k, 0x80, 0, 0, static_cast<uint8_t>(k + 1));
    vc.bytes.resize(5200); // ten whole records, no sample
    const std::string shortFile = folder + "/SHORT.VC";
    halvextest::WriteBytes(shortFile, vc.bytes);

    Norvane::Test::LogCapture log;
    SetPath(1, shortFile);
    RunJobs();
    const VoiceParams& vp = engine->GetVoiceParams(1);
    EXPECT_EQ(vp.GetLeftSample().size(), 16384u);
    EXPECT_TRUE(std::all_of(vp.GetLeftSample().begin(), vp.GetLeftSample().end(), [](float x) { return x == 0.0f; }));
    EXPECT_EQ(vp.GetParameterValue(VoiceSlot::kVibratoDepth), 10.0f);
    EXPECT_TRUE(log.Contains("Failed to read sample in VC file : \"" + shortFile + "\"")) << log.All();
    EXPECT_TRUE(log.Contains("Failed to load CO file : \"" + folder + "/NOCO.CO\"")) << log.All();

    const std::string missing = folder + "/GONE.VC";
    SetPath(1, missing);
    RunJobs();
    EXPECT_TRUE(log.Contains("Failed to load VC file : \"" + missing + "\"")) << log.All();
    EXPECT_TRUE(log.Contains("Failed to read sample in VC file : \"" + missing + "\"")) << log.All();
    EXPECT_TRUE(std::all_of(vp.GetLeftSample().begin(), vp.GetLeftSample().end(), [](float x) { return x == 0.0f; }));
}

// The render lasts as long as the sample plays at the output rate: a voice
// at 22050 Hz rendered at 44100 Hz gives twice as many frames.
TEST_F(VoiceJobs, ComputeWritesOneCacheFileAndTheVoicePlaysIt)
{
    const std::string path = folder + "/half.wav";
    ASSERT_TRUE(halvextest::WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 22050, 1,
                                       halvextest::Sine(220.5f, 22050.0f, 12800)));
    Send({{VoiceParamId(0, VoiceSlot::kFs), halvextest::SlotPosition(VoiceSlot::kFs, 22050.0f)}});
    Send({{VoiceParamId(0, VoiceSlot::kTimeSynthesisFs), 1.0f},
          {VoiceParamId(0, VoiceSlot::kRootNote), 60.0f / 127.0f}});
    SetPath(0, path);
    RunJobs();
    VoiceParams& vp = engine->GetVoiceParams(0);
    // Loaded below 44.1 kHz: brought up to it, then to "Fs" again.
    ASSERT_EQ(vp.GetParameterValue(VoiceSlot::kFs), 22050.0f);
    const size_t loaded = vp.GetLeftSample().size();

    Send({{VoiceParamId(0, VoiceSlot::kEditMode), 1.0f}});
    const std::set<std::string> before = CacheFiles();
    Send({{Id::kCompute, 1.0f}});
    RunJobs();
    std::set<std::string> after = CacheFiles();
    ASSERT_EQ(after.size(), before.size() + 1);
    std::string written;
    for (const std::string& f : after)
        if (!before.count(f))
            written = f;
    EXPECT_EQ(Path(0), written);
    EXPECT_EQ(vp.GetStep(VoiceSlot::kEditMode), 0);
    EXPECT_EQ(vp.GetParameterValue(VoiceSlot::kFs), 44100.0f);
    EXPECT_TRUE(Reported(Id::kAudioSamplePath) || DataPackets(Id::kAudioSamplePath) > 0);

    const halvextest::ReadBack file = halvextest::ReadSound(written);
    EXPECT_EQ(file.rate, 44100);
    EXPECT_EQ(file.channels, 1);
    EXPECT_NEAR(static_cast<double>(file.samples.size()), 2.0 * loaded, 2.0);
    EXPECT_EQ(vp.GetLeftSample().size(), file.samples.size());
    EXPECT_GT(*std::max_element(file.samples.begin(), file.samples.end()), 0.3f);

    // The voice now reads the cache file like any other sample.
    Send({{VoiceParamId(0, VoiceSlot::kGain), halvextest::SlotPosition(VoiceSlot::kGain, 0.5f)}});
    RunJobs();
    EXPECT_EQ(Path(0), written);
    EXPECT_GT(PlayNote(0), 0.05f);

    // A second render gets a name of its own; the first file stays.
    Send({{VoiceParamId(0, VoiceSlot::kEditMode), 1.0f}});
    Send({{Id::kCompute, 1.0f}});
    RunJobs();
    EXPECT_NE(Path(0), written);
    EXPECT_TRUE(fs::exists(written));
    EXPECT_TRUE(fs::exists(Path(0)));
    EXPECT_EQ(allocations, 0);
}

TEST_F(VoiceJobs, TooLongCachePathIsLoggedAndNothingIsSaved)
{
    const std::string root = Norvane::Platform::ProgramDataFolder();
    ::setenv("POLYVAULT_PROGRAMDATA", (root + "/" + std::string(240, 'x')).c_str(), 1);
    Norvane::Test::LogCapture log;
    VoiceParams& vp = engine->GetVoiceParams(0);
    vp.GetComputedSample().assign(1280, 0.25f);
    Send({{VoiceParamId(0, VoiceSlot::kEditMode), 0.5f}});
    Send({{Id::kCompute, 1.0f}});
    RunJobs();
    ::setenv("POLYVAULT_PROGRAMDATA", root.c_str(), 1);
    EXPECT_TRUE(log.Contains("Path for computed sample is too long. It cannot be saved to a file.")) << log.All();
    EXPECT_EQ(Path(0), "");
    // The render itself still became the voice's sample.
    EXPECT_EQ(vp.GetLeftSample().size(), 1280u);
    EXPECT_GT(vp.GetLeftSample()[640], 0.1f);
}

// A resize exchanges the voice's computed sample with the worker's buffer:
// the view shown in time-synthesis mode must point at the voice's new buffer
// when it opens again, not at the storage that went back to the worker.
TEST_F(VoiceJobs, ViewsAreRepublishedOverExchangedBuffers)
{
    Send({{VoiceParamId(0, VoiceSlot::kEditMode), 0.5f}});
    Collect();
    SampleView& view = engine->GetSampleView(0);
    const VoiceParams& vp = engine->GetVoiceParams(0);
    ASSERT_EQ(view.samples, vp.GetComputedSample().data());
    Send({{Id::kAddSynthNbSegments, 64.5f / 10501.0f}});
    bool seen = false;
    for (int i = 0; i < 20000 && !seen; ++i) {
        Block();
        Collect();
        // The block that completed the resize has handed out the synthesis.
        if (engine->IsJobPending() && engine->GetSampleWorker().GetJob() == SampleWorker::kJobTimeSynthesis) {
            seen = true;
            EXPECT_EQ(vp.GetComputedSample().size(), 64u * 128);
            EXPECT_EQ(view.ready.load(), 1);
            EXPECT_EQ(view.samples, vp.GetComputedSample().data());
            EXPECT_EQ(view.count, 64 * 128);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(seen);
    RunJobs();
    EXPECT_EQ(view.samples, vp.GetComputedSample().data());
    EXPECT_EQ(allocations, 0);
}

// The entry point of the analysis: the job body hands its frames to the
// worker, and the engine makes them the voice's computed sample.
TEST_F(VoiceJobs, AnalysisFramesBecomeTheVoicesComputedSample)
{
    int calls = 0;
    engine->GetSampleWorker().SetAnalysisFunction(
        [](void* context, SampleWorker& worker, const VoiceParams& voice, float) {
            ++*static_cast<int*>(context);
            const std::vector<float> rendered(voice.GetLeftSample().size(), 0.125f);
            worker.StoreComputedFrames(rendered.data(), rendered.size());
            worker.Coefficients()[5] = 0.75f;
            std::vector<float> points(VoiceParams::kPointFloats, 0.0f);
            float last[kNumHarmonics] = {};
            points[256 + 2] = 0.5f; // harmonic 1, point 1: its time
            last[1] = 1.0f;
            worker.StoreAnalysisPoints(points.data(), last);
        },
        &calls);
    Send({{VoiceParamId(3, VoiceSlot::kAnalyse), 1.0f}});
    RunJobs();
    ASSERT_EQ(calls, 1);
    const VoiceParams& vp = engine->GetVoiceParams(3);
    EXPECT_EQ(vp.GetStep(VoiceSlot::kEditMode), 1);
    EXPECT_EQ(LastValue(VoiceParamId(3, VoiceSlot::kEditMode)), 0.5f);
    ASSERT_EQ(vp.GetComputedSample().size(), vp.GetLeftSample().size());
    EXPECT_EQ(vp.GetComputedSample()[100], 0.125f);
    EXPECT_EQ(vp.GetHarmonicWeights()[5], 0.75f);
    EXPECT_EQ(vp.GetPoints(1)[2], 0.5f);
    EXPECT_EQ(vp.GetParameterValue(VoiceSlot::kLastActivePoint + 1), 1.0f);
    EXPECT_EQ(vp.GetParameterValue(VoiceSlot::kLastActivePoint + 0), 0.0f);
    EXPECT_STREQ(engine->GetVoiceChannel(3).wavetableVoicePath, "HarmonicCycles/Sine.wav");
    EXPECT_EQ(DataPackets(Id::kWavetableVoicePath + 3), 1u);
    EXPECT_EQ(engine->GetSampleView(3).samples, vp.GetComputedSample().data());
    EXPECT_EQ(allocations, 0);
}

// A note that comes while its voice's new sample loads does not play the
// sample being replaced (nor hold the new one back): it waits for the load
// and plays the new sample.
TEST_F(VoiceJobs, NoteDuringALoadWaitsForTheNewSample)
{
    const std::string first = folder + "/first.wav";
    const std::string second = folder + "/second.wav";
    ASSERT_TRUE(halvextest::WriteSound(first, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 1,
                                       halvextest::Sine(441.0f, kRate, 40000, 0.5f)));
    ASSERT_TRUE(halvextest::WriteSound(second, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 1,
                                       halvextest::Sine(441.0f, kRate, 40000, 0.25f)));
    SetPath(0, first);
    RunJobs();
    Configure(0);
    const VoiceParams& vp = engine->GetVoiceParams(0);
    SetPath(0, second);
    Block();        // hands the load out
    Midi(0x90, 60); // comes before the dispatcher of this block looks
    // The load's worker may finish at any moment: read whether it still runs
    // first. A load still running holds the note back; one that finished
    // before the note came lets it start at once.
    const bool pending = engine->IsJobPending();
    const auto waiting = engine->GetWaitingNoteCount();
    if (pending)
        EXPECT_EQ(waiting, 1u);
    else
        EXPECT_LE(waiting, 1u);
    RunJobs();
    EXPECT_NEAR(Peak(vp.GetLeftSample().data(), vp.GetLeftSample().size()), 0.25f, 1e-3f);
    Block(); // the block after the load starts the note
    EXPECT_EQ(engine->GetWaitingNoteCount(), 0u);
    EXPECT_GE(engine->GetVoiceChannel(0).currentPolyVoice, 0) << "the note plays the new sample";
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(locks, 0);
}

TEST_F(VoiceJobs, OneWavetableJobTakesTheSynthesisRequestWithIt)
{
    const char name[] = "HarmonicCycles/Sine.wav";
    uint32_t size = sizeof(name);
    ASSERT_TRUE(engine->SetParameterData(Id::kWavetableVoicePath + 4, name, &size));
    Send({{VoiceParamId(4, VoiceSlot::kNormalizeTimeSynth), 1.0f}});
    ASSERT_EQ(engine->GetPendingWork(4), Work::kWavetable | Work::kTimeSynthesis);
    Block();
    EXPECT_EQ(engine->GetSampleWorker().GetJob(), SampleWorker::kJobWavetable);
    EXPECT_EQ(engine->GetPendingWork(4), 0u);
    RunJobs();
    // The engine's sine-cycle name gives the sines: the shipped file, or the
    // built-in cycles where it is not found.
    const VoiceParams& vp = engine->GetVoiceParams(4);
    const std::vector<float>& cycles = vp.GetHarmonicCycles();
    EXPECT_TRUE(cycles.empty() || (cycles.size() == HarmonicCycles::kTableFloats &&
                                   std::equal(cycles.begin(), cycles.end(), HarmonicCycles::BuiltIn().begin())));
    EXPECT_EQ(engine->GetSampleWorker().GetJob(), SampleWorker::kJobWavetable);
}

// A block that completes a job and then finds only work it cannot start
// (a compute outside the synthesis modes) must not take the results again:
// that would hand the voice its old buffers back.
TEST_F(VoiceJobs, AFinishedJobIsTakenOnce)
{
    const std::string path = folder + "/once.wav";
    ASSERT_TRUE(
        halvextest::WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 1, halvextest::Sine(441.0f, kRate, 3000)));
    SetPath(0, path);
    Send({{Id::kCompute, 1.0f}});
    RunJobs();
    for (int i = 0; i < 10; ++i)
        Block();
    const VoiceParams& vp = engine->GetVoiceParams(0);
    EXPECT_EQ(vp.GetLeftSample().size(), 3072u);
    EXPECT_NEAR(Peak(vp.GetLeftSample().data(), vp.GetLeftSample().size()), 0.5f, 1e-3f);
    EXPECT_FALSE(engine->IsJobPending());
}

// The preview's trigger comes in the block that names its new sound file (as
// the keyboard picture's keys send them): the preview waits for the file and
// then plays it, in the middle at its level.
TEST_F(VoiceJobs, APreviewAskedForWithANewFilePlaysItOnceLoaded)
{
    const std::string path = folder + "/preview.bin";
    ASSERT_TRUE(halvextest::WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 1,
                                       halvextest::Sine(441.0f, kRate, 20000)));
    const uint32_t p = kPreviewVoice;
    Send({{VoiceParamId(p, VoiceSlot::kFs), 1.0f},
          {VoiceParamId(p, VoiceSlot::kRootNote), 60.0f / 127.0f},
          {VoiceParamId(p, VoiceSlot::kHighNote), 1.0f},
          {VoiceParamId(p, VoiceSlot::kFilterCutoff), 1.0f},
          {VoiceParamId(p, VoiceSlot::kSampleLength), 1.0f},
          {VoiceParamId(p, VoiceSlot::kLevel), kLevelCentre},
          {Id::kPreviewLevel, kLevelCentre},
          {Id::kPreviewPan, 0.5f},
          {Id::kPreviewVolume, 1.0f},
          {Id::kMasterVolume, kLevelCentre}});
    for (int i = 0; i < 300; ++i)
        Block();
    SetPath(p, path);
    Send({{VoiceParamId(p, VoiceSlot::kTrig), 1.0f}});
    float left = 0.0f, right = 0.0f;
    for (int i = 0; i < 2000 && left == 0.0f; ++i) {
        RunJobs();
        Block();
        left = Peak(block.left.data(), block.left.size());
        right = Peak(block.right.data(), block.right.size());
    }
    EXPECT_GT(left, 0.1f) << "the preview did not play its file";
    EXPECT_NEAR(right, left, 0.01f) << "the preview sits in the middle";
}
