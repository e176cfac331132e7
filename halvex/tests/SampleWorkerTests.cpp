// The sample worker on its own thread: sound files of several formats, rates
// and channel counts, bad files, the load chain's steps, automatic tuning,
// harmonic synthesis, the computed-sample cache and a missing sound-file
// library.
#include "SampleFixtures.h"
#include "SampleWorker.h"
#include "TimeSynthesis.h"
#include "VoiceParams.h"

#include "LogCapture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numeric>

using namespace Norvane::PalmyreEngine;
namespace fs = std::filesystem;

namespace {

// libsndfile takes a format as a container or'd with a sample encoding. The 16-bit encodings round
// each value, so comparisons against them need a tolerance; the float encoding keeps a float as it
// is and allows exact comparison.
constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr int kWavFloat = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
constexpr int kFlac = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
constexpr int kAiff = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;

// The fields stand in the order in which tests name them: C++20 designated initialisers such as
// {.targetRate = 30000.0f, .autoset = true} must follow declaration order, so moving a field can
// break callers.
struct LoadOptions {
    float targetRate = 44100.0f;
    bool autoset = false;
    float bitDepth = 0.0f;
    float gainDb = 0.0f;
    int resampling = 0;
};

// Runs one load job to its end, so the caller can read the results from the worker straight
// afterwards. The size passed counts the terminating zero. A failed ASSERT leaves only this
// helper, and the calling test goes on.
void Load(SampleWorker& worker, const std::string& path, const LoadOptions& o = {})
{
    ASSERT_EQ(worker.Request(path.c_str(), path.size() + 1, 0, o.bitDepth, 0.0f, 0.0f, true, true, o.targetRate,
                             o.autoset, false, false, o.gainDb, o.resampling, SampleWorker::kJobLoad),
              SampleWorker::kIdle);
    ASSERT_TRUE(worker.WaitIdle(60000));
}

// True for an empty vector too, so a test that needs silence of a certain length must check the
// size as well. Negative zero counts as zero, NaN does not.
bool AllZero(const std::vector<float>& x)
{
    return std::all_of(x.begin(), x.end(), [](float v) { return v == 0.0f; });
}

// Gives 0 for an empty vector. A NaN is passed over, since std::max keeps p when the comparison
// with NaN is false.
float Peak(const std::vector<float>& x)
{
    float p = 0.0f;
    for (float v : x)
        p = std::max(p, std::fabs(v));
    return p;
}

// Frame order for a two-channel file: a[0], b[0], a[1], b[1] and so on. The length of a sets the
// number of frames, so b must hold at least as many.
std::vector<float> Interleave(const std::vector<float>& a, const std::vector<float>& b)
{
    std::vector<float> x;
    for (size_t i = 0; i < a.size(); ++i) {
        x.push_back(a[i]);
        x.push_back(b[i]);
    }
    return x;
}

// GoogleTest builds a new fixture object for each test, so no test sees another's worker. Within a
// test one worker serves all loads, which also shows that each load replaces the results of the
// one before.
struct SampleFiles : ::testing::Test {
    std::string folder = halvextest::FixtureFolder("worker");
    SampleWorker worker;

    std::string Path(const std::string& name) const { return folder + "/" + name; }
};

} // namespace

TEST_F(SampleFiles, FormatsRatesAndChannelsLoad)
{
    // At 44.1 kHz, 441 Hz has a period of exactly 100 samples, so the 100 frames cut from it below
    // are one full cycle and still reach the peak of 0.5. The second channel peaks at 0.25, which
    // tells the two apart.
    const std::vector<float> sine = halvextest::Sine(441.0f, 44100.0f, 1000);
    const std::vector<float> other = halvextest::Sine(882.0f, 44100.0f, 100, 0.25f);
    struct Case {
        const char* name;
        int format;
        int rate;
        int channels;
        std::vector<float> frames;
        float rate_after;
        size_t length;
        bool stereo;
    };
    const std::vector<float> sine100(sine.begin(), sine.begin() + 100);
    // The lengths are rounded up to whole segments of 128. 1000 frames become 8 segments, 1024;
    // doubled to 2000 they become 16, 2048; 100 become 128. At 48 kHz, 1000 frames shrink to about
    // 919, which again needs 8 segments.
    const Case cases[] = {
        {"mono44.wav", kWavFloat, 44100, 1, sine, 44100.0f, 1024, false},
        // Below 44.1 kHz the band-limited converter doubles it first.
        {"mono22.flac", kFlac, 22050, 1, sine, 44100.0f, 2048, false},
        {"stereo.aiff", kAiff, 44100, 2, Interleave(sine100, other), 44100.0f, 128, true},
        // Above the target rate: brought to it with the job's method.
        {"mono48.wav", kWav16, 48000, 1, sine, 44100.0f, 1024, false},
        {"Ünïcødé sïne.wav", kWavFloat, 44100, 1, sine, 44100.0f, 1024, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(halvextest::WriteSound(Path(c.name), c.format, c.rate, c.channels, c.frames));
        Load(worker, Path(c.name));
        EXPECT_EQ(worker.GetRate(), c.rate_after);
        EXPECT_EQ(worker.IsStereo(), c.stereo);
        EXPECT_EQ(worker.Left().size(), c.length);
        EXPECT_EQ(worker.Right().size(), c.length);
        EXPECT_NEAR(Peak(worker.Left()), 0.5f, 0.02f);
        if (c.stereo)
            EXPECT_NEAR(Peak(worker.Right()), 0.25f, 0.01f);
        else
            EXPECT_TRUE(AllZero(worker.Right()));
    }
    // A float WAV at the target rate arrives unchanged, padded with zeros.
    Load(worker, Path("mono44.wav"));
    for (size_t i = 0; i < sine.size(); ++i)
        ASSERT_EQ(worker.Left()[i], sine[i]) << i;
    EXPECT_TRUE(std::all_of(worker.Left().begin() + 1000, worker.Left().end(), [](float v) { return v == 0.0f; }));
    // The stereo file keeps its channels apart.
    Load(worker, Path("stereo.aiff"));
    // At frame 10 the channels hold about 0.29 and 0.24, so swapped or mixed channels would miss
    // by far more than the tolerance, which only has to cover 16-bit rounding.
    EXPECT_NEAR(worker.Left()[10], sine[10], 1e-3f);
    EXPECT_NEAR(worker.Right()[10], other[10], 1e-3f);
}

TEST_F(SampleFiles, BadFilesLoadAsSilenceAtTheTargetRate)
{
    ASSERT_TRUE(halvextest::WriteSound(Path("three.wav"), kWav16, 44100, 3, std::vector<float>(300, 0.5f)));
    halvextest::WriteBytes(Path("text.wav"), {'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o'});
    // 2000 frames at 1 Hz would be 88 million frames at the base rate.
    ASSERT_TRUE(halvextest::WriteSound(Path("slow.wav"), kWav16, 1, 1, std::vector<float>(2000, 0.5f)));
    // 500 frames at 1 Hz fit the length limit once converted (22 million
    // frames) but are no audio: refused before any conversion starts.
    ASSERT_TRUE(halvextest::WriteSound(Path("slowshort.wav"), kWav16, 1, 1, std::vector<float>(500, 0.5f)));
    // Length cannot be the reason for refusing this one: 500 frames at 999 Hz grow to only about
    // 22000 at 44.1 kHz. It is the rate itself that is turned down.
    ASSERT_TRUE(halvextest::WriteSound(Path("subaudio.wav"), kWav16, 999, 1, std::vector<float>(500, 0.5f)));
    for (const char* name : {"three.wav", "text.wav", "missing.wav", "slow.wav", "slowshort.wav", "subaudio.wav"}) {
        SCOPED_TRACE(name);
        // A target rate other than the 44.1 kHz used elsewhere shows that the silence reports the
        // rate asked for, not a fixed default.
        Load(worker, Path(name), {.targetRate = 22050.0f});
        EXPECT_EQ(worker.Left().size(), SampleWorker::kSampleFloats);
        EXPECT_EQ(worker.Right().size(), SampleWorker::kSampleFloats);
        EXPECT_TRUE(AllZero(worker.Left()));
        EXPECT_FALSE(worker.IsStereo());
        EXPECT_EQ(worker.GetRate(), 22050.0f);
    }

    // A file cut short keeps the frames it still holds.
    const std::vector<float> sine = halvextest::Sine(441.0f, 44100.0f, 4000);
    ASSERT_TRUE(halvextest::WriteSound(Path("cut.wav"), kWav16, 44100, 1, sine));
    // Leaves the 44-byte header and 1000 mono frames of two bytes each, while the header still
    // announces 4000 frames.
    fs::resize_file(Path("cut.wav"), 44 + 2 * 1000);
    Load(worker, Path("cut.wav"));
    EXPECT_EQ(worker.GetRate(), 44100.0f);
    // ASSERT rather than EXPECT, because the read at index 500 below needs the length to be there.
    ASSERT_GE(worker.Left().size(), 1000u);
    EXPECT_EQ(worker.Left().size() % 128, 0u);
    EXPECT_NEAR(worker.Left()[500], sine[500], 1e-3f);
}

// The factory samples the build lays out under the resources, named as the
// factory presets name them: found through the resource folders, the pitched
// ones at their root note, the sustained ones whole segments long so that
// they loop without a seam.
TEST_F(SampleFiles, FactorySamplesLoadByTheirNamesBelowTheResources)
{
    const struct {
        const char* name;
        float hz; // 0: unpitched
        bool loops;
    } samples[] = {{"Samples/Factory/Sine C4.wav", 261.6256f, true},
                   {"Samples/Factory/Warm Pad C3.wav", 130.8128f, true},
                   {"Samples/Factory/Sub Bass C2.wav", 65.40639f, true},
                   {"Samples/Factory/Nylon Pluck C3.wav", 130.8128f, false},
                   {"Samples/Factory/Kick.wav", 0.0f, false}};
    for (const auto& sample : samples) {
        SCOPED_TRACE(sample.name);
        Load(worker, sample.name);
        ASSERT_FALSE(AllZero(worker.Left()));
        EXPECT_NEAR(Peak(worker.Left()), 0.8f, 1e-3f);
        EXPECT_EQ(worker.GetRate(), 44100.0f);
        const size_t frames = worker.Left().size();
        if (sample.loops) {
            // The last sample leads into the first no more steeply than the
            // sound moves anywhere else: no seam at the loop point.
            const std::vector<float>& x = worker.Left();
            // The largest step between neighbouring samples is the yardstick for the jump from the
            // last sample back to the first, so the limit adapts to each sound without a fixed
            // threshold.
            float steepest = 0.0f;
            for (size_t i = 1; i < frames; ++i)
                steepest = std::max(steepest, std::fabs(x[i] - x[i - 1]));
            EXPECT_LE(std::fabs(x[frames - 1] - x[0]), steepest);
            EXPECT_NE(x[frames - 1], 0.0f) << "whole segments: no padding after the loop's end";
        }
        if (sample.hz > 0.0f) {
            // A second load, because autoset picks a new rate and converts the sound to it, while
            // the checks above expect the file at 44.1 kHz.
            Load(worker, sample.name, {.autoset = true});
            // The expected rate makes one period of the note fill a 128-sample segment, moved by
            // octaves into 2100 to 44100. For 261.6256 Hz that is about 33488, already in range,
            // as are the other pitched samples here. The tolerance of 0.3% is about 5 cents.
            float rate = sample.hz * 128.0f;
            while (rate > 44100.0f)
                rate *= 0.5f;
            while (rate < 2100.0f)
                rate *= 2.0f;
            EXPECT_NEAR(worker.GetTargetRate(), rate, rate * 0.003f) << "the pitch the worker hears";
        }
    }
}

// The tuning reads periods in samples of the file's own rate: a 440 Hz
// sine is tuned alike whatever rate it was recorded at.
TEST_F(SampleFiles, AutosetTunesByTheFilesOwnRate)
{
    for (int rate : {44100, 48000, 96000}) {
        SCOPED_TRACE(rate);
        const std::string path = Path("a440_" + std::to_string(rate) + ".wav");
        // A quarter of a second at each rate, so all three files should end up near 28160 / 4 =
        // 7040 frames, which is 55 segments of 128. The tolerance of 130 used below leaves room
        // for one segment either way.
        ASSERT_TRUE(halvextest::WriteSound(path, kWavFloat, rate, 1,
                                           halvextest::Sine(440.0f, static_cast<float>(rate), rate / 4)));
        Load(worker, path, {.autoset = true});
        // 128 x 440 Hz = 56320, halved once.
        EXPECT_NEAR(worker.GetTargetRate(), 28160.0f, 28160.0f * 0.005f);
        // Autoset does more than report a tuning: the sound itself has been brought to the tuned
        // rate.
        EXPECT_EQ(worker.GetRate(), worker.GetTargetRate());
        // One second of 440 Hz at the new rate lasts rate/4 frames of the file.
        EXPECT_NEAR(static_cast<float>(worker.Left().size()), 28160.0f / 4.0f, 130.0f);
    }
    // Silence has no period to find, so the requested target rate must come through untouched.
    ASSERT_TRUE(halvextest::WriteSound(Path("silence.wav"), kWavFloat, 44100, 1, std::vector<float>(2000, 0.0f)));
    Load(worker, Path("silence.wav"), {.targetRate = 30000.0f, .autoset = true});
    EXPECT_EQ(worker.GetTargetRate(), 30000.0f);
}

TEST(SampleChain, StepsOfTheLoadChain)
{
    std::vector<float> x = {0.9f, 0.2f, 1e-6f, -0.3f, -1.0f, 0.0f};
    SampleWorker::ReduceBitDepth(x, 1.0f);
    // One bit leaves steps of 1 with results at their middles: 0.9 and 0.2 both become 0.5, and
    // -0.3 becomes -0.5. -1.0 would land on -1.5 and is held at -1. The value 1e-6 is small enough
    // to count as silence and gives 0, not 0.5.
    EXPECT_EQ(x, (std::vector<float>{0.5f, 0.5f, 0.0f, -0.5f, -1.0f, 0.0f}));

    struct Case {
        int method;
        float from, to;
    };
    for (const Case& c : {Case{SampleWorker::kNearest, 44100, 22050}, Case{SampleWorker::kLinear, 44100, 30000},
                          Case{SampleWorker::kBandLimited, 22050, 44100}, Case{SampleWorker::kHighest, 48000, 44100}}) {
        SCOPED_TRACE(c.method);
        std::vector<float> y = halvextest::Sine(100.0f, c.from, 1000);
        SampleWorker::Resample(y, c.from, c.to, c.method);
        // The length is rounded to the nearest frame: 44100 to 30000 gives 680.27, so 680, and
        // 48000 to 44100 gives 918.75, so 919.
        EXPECT_EQ(y.size(), static_cast<size_t>(c.to / c.from * 1000.0f + 0.5f));
        EXPECT_NEAR(Peak(y), 0.5f, 0.02f);
        // Compares one sample a quarter of the way in with the ideal sine at the new rate. A
        // conversion with the right length and peak but a wrong pitch or a shift in time would
        // show here.
        EXPECT_NEAR(y[y.size() / 4], 0.5f * std::sin(2.0f * 3.14159265f * 100.0f * (y.size() / 4) / c.to), 0.02f);
    }
}

TEST(SampleChain, HarmonicSynthesisAndClearing)
{
    SampleWorker worker;
    VoiceParams voice;
    // 256 floats are two segments of 128, and the synthesised output is expected to have the same
    // length.
    voice.GetComputedSample().assign(256, 0.0f);
    voice.GetHarmonicWeights().assign(4096, 0.0f);
    voice.GetHarmonicWeights()[0] = 1.0f;       // segment 0: the first cycle
    // Each segment has 32 weights, so index 32 + 2 is the third weight of segment 1, which stands
    // for a sine of three periods per segment.
    voice.GetHarmonicWeights()[32 + 2] = 0.25f; // segment 1: a constant level after normalising? no: the third
    // An empty basis name synthesises from the built-in sine cycles.
    ASSERT_EQ(worker.RequestJob(SampleWorker::kJobWavetable, 3, &voice, 1.0f, "", 1, false, 0), SampleWorker::kIdle);
    // The job works from a pointer to the voice on another thread, so the wait must come before
    // the voice is changed for the next request.
    ASSERT_TRUE(worker.WaitIdle(10000));
    ASSERT_EQ(worker.Output().size(), 256u);
    // Sample 32 is a quarter of the 128-sample cycle, where a sine of weight 1 peaks.
    EXPECT_NEAR(worker.Output()[32], 1.0f, 1e-5f);
    // The integer division 32 / 3 gives 10, in the index and in the expected phase alike: sample
    // 138, close to the first peak of the third harmonic, at about 0.249.
    EXPECT_NEAR(worker.Output()[128 + 32 / 3], 0.25f * std::sin(2.0f * 3.14159265f * 3.0f * (32 / 3) / 128.0f), 1e-5f);

    // Normalising: a flat segment becomes zeros, a sine spans -1..1.
    voice.GetHarmonicCycles().assign(4096, 0.5f);
    ASSERT_EQ(worker.RequestJob(SampleWorker::kJobTimeSynthesis, 3, &voice, 1.0f, nullptr, 0, true, 0),
              SampleWorker::kIdle);
    ASSERT_TRUE(worker.WaitIdle(10000));
    EXPECT_TRUE(AllZero(worker.Output()));

    // For a clear job the last argument is the number of segments. Seven differs from the voice's
    // own two, so the sizes checked below can only come from the request: 896 samples and 224
    // coefficients.
    ASSERT_EQ(worker.RequestJob(SampleWorker::kJobClear, 3, &voice, 1.0f, nullptr, 0, false, 7), SampleWorker::kIdle);
    ASSERT_TRUE(worker.WaitIdle(10000));
    EXPECT_EQ(worker.Output().size(), 7u * 128);
    EXPECT_EQ(worker.Coefficients().size(), 7u * 32);
}

TEST(SampleChain, CycleHarmonics)
{
    std::vector<float> cycle(128);
    for (int n = 0; n < 128; ++n)
        cycle[n] = std::sin(2.0f * 3.14159265f * 3.0f * n / 128.0f);
    // No length goes along with this array, so it must be at least as large as what the analysis
    // writes. Entry h belongs to harmonic h + 1, which puts the three-period sine at index 2.
    float weights[31];
    TimeSynthesis::AnalyseCycle(cycle.data(), weights);
    EXPECT_NEAR(weights[2], 1.0f, 1e-6f);
    EXPECT_NEAR(weights[0], 0.0f, 1e-6f);
}

TEST(ComputedSampleCache, NamesFolderAndPruning)
{
    const std::string folder = ComputedSampleCache::Folder();
    EXPECT_EQ(folder, Norvane::Platform::ProgramDataFolder() + "/Norvane/ComputedSamples");
    const std::string a = ComputedSampleCache::MakePath();
    const std::string b = ComputedSampleCache::MakePath();
    EXPECT_NE(a, b);
    EXPECT_TRUE(fs::is_directory(folder));
    const std::string name = fs::path(a).filename().string();
    // 19 characters of name and 4 of ".wav". The ASSERT guards substr(19), which throws on a name
    // shorter than that.
    ASSERT_EQ(name.size(), 23u);
    EXPECT_EQ(name.substr(19), ".wav");
    EXPECT_TRUE(ComputedSampleCache::IsInCache(a));
    EXPECT_FALSE(ComputedSampleCache::IsInCache("/tmp/elsewhere.wav"));

    const std::string scratch = halvextest::FixtureFolder("prune");
    const auto now = fs::file_time_type::clock::now();
    for (int i = 0; i < 4; ++i) {
        const std::string path = scratch + "/" + std::to_string(i) + ".wav";
        halvextest::WriteBytes(path, std::vector<uint8_t>(1000, 0));
        // The files are written at almost the same moment, so their ages are set by hand: 0.wav is
        // 10 hours old, 3.wav 7 hours, which fixes the order of removal.
        fs::last_write_time(path, now - std::chrono::hours(10 - i));
    }
    // At 5000 bytes this file alone exceeds the limit given below. If it were counted, removing
    // two sound files could not bring the total under the limit.
    halvextest::WriteBytes(scratch + "/notes.txt", std::vector<uint8_t>(5000, 0));
    // The four sound files take 4000 bytes. Dropping the oldest leaves 3000, still above 2500;
    // dropping the next leaves 2000, and pruning stops there with two removed.
    EXPECT_EQ(ComputedSampleCache::Prune(scratch, 2500), 2u);
    EXPECT_FALSE(fs::exists(scratch + "/0.wav"));
    EXPECT_FALSE(fs::exists(scratch + "/1.wav"));
    EXPECT_TRUE(fs::exists(scratch + "/2.wav"));
    EXPECT_TRUE(fs::exists(scratch + "/3.wav"));
    EXPECT_TRUE(fs::exists(scratch + "/notes.txt"));
}

TEST(SoundFileLibraryBinding, MissingLibraryFailsTheJobAndTheWorkerGoesOn)
{
    const std::string folder = halvextest::FixtureFolder("nolib");
    const std::string path = folder + "/sine.wav";
    ASSERT_TRUE(halvextest::WriteSound(path, kWavFloat, 44100, 1, halvextest::Sine(441.0f, 44100.0f, 500)));

    SampleWorker worker;
    Norvane::Test::LogCapture log;
    ::setenv("POLYVAULT_SNDFILE_LIBRARY", "/nonexistent/libsndfile.so.1", 1);
    // The binding outlives a single load, so a changed environment variable takes effect only
    // after a reset. The variable must be set first.
    SoundFileLibrary::ResetBinding();
    // The request is still accepted and the job still ends, so Load passes. The failure shows only
    // in the flag, the log and a silent result of the default length.
    Load(worker, path);
    EXPECT_TRUE(worker.IsLibraryMissing());
    EXPECT_TRUE(AllZero(worker.Left()));
    EXPECT_EQ(worker.Left().size(), SampleWorker::kSampleFloats);
    EXPECT_TRUE(log.Contains("ERROR : unable to fine libsndfile at /nonexistent/libsndfile.so.1")) << log.All();

    ::unsetenv("POLYVAULT_SNDFILE_LIBRARY");
    // Without this second reset the failed binding would stay for the load below and for later
    // tests in the same process.
    SoundFileLibrary::ResetBinding();
    Load(worker, path);
    // The same worker is used again on purpose: a load that finds the library must clear the flag
    // left by the failed one.
    EXPECT_FALSE(worker.IsLibraryMissing());
    EXPECT_NEAR(Peak(worker.Left()), 0.5f, 0.01f);
    EXPECT_EQ(SoundFileLibrary::LibraryPath(), "libsndfile.so.1");
}
