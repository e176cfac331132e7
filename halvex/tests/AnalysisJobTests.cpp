// "Analyse" through the sample worker: the voice's sample becomes breakpoints
// and a computed sample that the screen is shown and that plays; and a basis
// file that cannot be read gives the built-in sines, never silence.
#include "HarmonicCycles.h"
#include "PalmyreProcessor.h"
#include "ParameterSlots.h"
#include "SampleFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>
#include <vector>

using namespace Norvane::PalmyreEngine;
using namespace Norvane::Processor;

namespace {

constexpr float kRate = 44100.0f;
constexpr double kPi = 3.14159265358979323846;

// GoogleTest builds a new fixture for each test, so no voice, sample or parameter state carries
// over from one test to the next.
struct AnalysisJob : ::testing::Test {
    PalmyreProcessor processor;
    Palmyre* engine = nullptr;
    halvextest::EngineBlock block{32, kRate};
    std::vector<ParamDataPacket> data;

    void SetUp() override
    {
        processor.Initialize(nullptr, false);
        float r = kRate;
        processor.Setup(&r);
        // Borrowed from the processor, which owns the engine; the pointer is good for as long as
        // the fixture lives.
        engine = &processor.GetEngine();
        Send({{Id::kPresetLoading, 1.0f}, {Id::kPresetLoading, 0.0f}});
    }
    // Passes the values on in list order inside one begin/end pair and renders nothing. Work that
    // a value asks for gets its blocks from a later RunJobs or Block.
    void Send(std::initializer_list<std::pair<uint32_t, float>> values)
    {
        processor.BeginBlock();
        for (const auto& [id, v] : values)
            processor.SetParameter(id, v);
        processor.EndParameterChanges();
    }
    // Renders one block without parameter changes, collects what the engine sends back, and
    // returns the mean square of the left channel.
    double Block()
    {
        processor.BeginBlock();
        processor.EndParameterChanges();
        processor.ProcessBlock(&block.record);
        ParameterPacket* p = nullptr;
        int32_t count = 0;
        processor.GetOutputParameters(&p, &count);
        ParamDataPacket* d = nullptr;
        // The packets come in batches; the loop ends when the call returns false or hands over an
        // empty batch.
        while (processor.GetOutputParamData(&d, &count) && count > 0)
            data.insert(data.end(), d, d + count);
        double energy = 0.0;
        for (float v : block.left)
            energy += static_cast<double>(v) * v;
        return energy / block.left.size();
    }
    // Renders a block before each look at the work flags, so a request made just before by Send
    // has had a block to be picked up in. Gives up after 20000 rounds, at least 20 seconds of
    // sleeping.
    void RunJobs()
    {
        for (int i = 0; i < 20000; ++i) {
            Block();
            bool work = engine->IsJobPending() || engine->GetSampleWorker().IsBusy();
            // Work can also wait on a single voice while the engine's job and the worker are both
            // idle, so every voice is asked before the jobs count as done.
            for (uint32_t v = 0; v < kNumVoices; ++v)
                work = work || engine->GetPendingWork(v) != 0;
            if (!work)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // FAIL leaves this method but not the test that called it; the test goes on to its own
        // assertions.
        FAIL() << "jobs did not finish";
    }
};

} // namespace

TEST_F(AnalysisJob, AnalyseMakesAComputedSampleThatIsShownAndPlays)
{
    // 32 segments of a fundamental that fades in, over a steady fourth harmonic.
    VoiceParams& vp = engine->GetVoiceParams(2);
    auto& left = vp.GetLeftSample();
    left.assign(32 * 128, 0.0f);
    for (size_t i = 0; i < left.size(); ++i) {
        // The integer division makes the level constant within a segment: 0 for samples 0 to 127,
        // 1/31 for the next 128, and 1 for the last segment.
        const double s = static_cast<double>(i / 128) / 31.0;
        left[i] = static_cast<float>(0.6 * s * std::sin(2.0 * kPi * (i % 128) / 128) +
                                     0.3 * std::sin(2.0 * kPi * 4 * (i % 128) / 128));
    }
    Send({{VoiceParamId(2, VoiceSlot::kAnalyse), 1.0f}});
    RunJobs();

    ASSERT_EQ(vp.GetStep(VoiceSlot::kEditMode), 1) << "time-synthesis mode";
    ASSERT_EQ(vp.GetComputedSample().size(), left.size());
    // One row of 32 harmonic weights per segment, so harmonic k of segment s is at s * 32 + k.
    ASSERT_EQ(vp.GetHarmonicWeights().size(), 32u * 32);
    for (uint32_t k = 0; k < 32; ++k) {
        const float n = vp.GetParameterValue(VoiceSlot::kLastActivePoint + k);
        EXPECT_GE(n, 1.0f) << k;
        EXPECT_LE(n, 125.0f) << k;
    }
    // The steady harmonic keeps its two ends; the fade needs more.
    EXPECT_EQ(vp.GetParameterValue(VoiceSlot::kLastActivePoint + 3), 1.0f);
    EXPECT_GT(vp.GetParameterValue(VoiceSlot::kLastActivePoint + 0), 1.0f);
    // Levels are on a logarithmic scale of 255 steps: 0.3 gives 76.5, rounded to 77, and log(78) /
    // log(256) is about 0.786.
    EXPECT_NEAR(vp.GetPoints(3)[1], std::log(std::round(255.0 * 0.3) + 1.0) / std::log(256.0), 1e-5);
    // The last segment sums the two sines at about their levels.
    double peak = 0.0;
    for (size_t i = 31 * 128; i < 32 * 128; ++i)
        peak = std::max(peak, std::fabs(static_cast<double>(vp.GetComputedSample()[i])));
    // Accepts 0.60 to 0.90. The input's own last segment reaches about 0.85: at its sample 40 the
    // fundamental gives 0.6 * 0.924 and the fourth harmonic its full 0.3.
    EXPECT_NEAR(peak, 0.6 + 0.3 * 0.5, 0.15);
    EXPECT_EQ(engine->GetSampleView(2).samples, vp.GetComputedSample().data()) << "shown to the screen";

    // It plays on voice 3's channel.
    Send({{VoiceParamId(2, VoiceSlot::kHighNote), 1.0f},
          {VoiceParamId(2, VoiceSlot::kLoopActive), 1.0f},
          {VoiceParamId(2, VoiceSlot::kLevel), kLevelCentre},
          {VoiceParamId(2, VoiceSlot::kFilterCutoff), 1.0f},
          {Id::kMixer + 2, kLevelCentre},
          {Id::kMasterVolume, kLevelCentre}});
    const NorvaneMIDIPacket on{0x90, 60, 100, 0, 0, 0, 0};
    processor.ProcessMidiEvent(&on);
    double energy = 0.0;
    // The first 300 blocks are rendered but not counted, so the mean covers the last 100, once the
    // note is under way. The limit of 1e-4 is an RMS level of 0.01.
    for (int b = 0; b < 400; ++b)
        energy += b >= 300 ? Block() : (Block(), 0.0);
    EXPECT_GT(energy / 100, 1e-4);
    // Comparing addresses shows that the player reads the computed sample's own storage and not
    // the recorded left sample.
    EXPECT_EQ(engine->GetPolyVoice(64).players[0].GetSpanData(), vp.GetComputedSample().data());
}

TEST_F(AnalysisJob, AnEditedEnvelopeReachesTheResynthesisedSample)
{
    // One steady fourth harmonic, analysed.
    VoiceParams& vp = engine->GetVoiceParams(2);
    auto& left = vp.GetLeftSample();
    left.assign(16 * 128, 0.0f);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = static_cast<float>(0.5 * std::sin(2.0 * kPi * 4 * (i % 128) / 128));
    Send({{VoiceParamId(2, VoiceSlot::kAnalyse), 1.0f}});
    RunJobs();
    ASSERT_EQ(vp.GetComputedSample().size(), left.size());
    // Fetches the computed sample anew at each call, so the same lambda measures it before and
    // after the edit.
    auto peak = [&vp] {
        double p = 0.0;
        for (float v : vp.GetComputedSample())
            p = std::max(p, std::fabs(static_cast<double>(v)));
        return p;
    };
    ASSERT_GT(peak(), 0.3);
    // A copy, since the weights are rendered again below and a reference would then be compared
    // with itself.
    const std::vector<float> before = vp.GetHarmonicWeights();

    // "Init" on that harmonic of voice 3 empties its envelope: the weights are
    // rendered again from it and the new computed sample is silent, while the
    // other harmonics keep what the analysis gave them.
    Send({{Id::kCurrentEditVoice, 0.2f}, {Id::kCurrentSynthesisEditIdx, 3.0f / 31.0f}});
    // Sent after the selection because it acts on the voice and harmonic chosen there; 3/31
    // selects index 3 of 0 to 31, the fourth harmonic.
    Send({{Id::kInit, 1.0f}});
    RunJobs();
    const std::vector<float>& after = vp.GetHarmonicWeights();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        // Index 3 of each row of 32: 3, 35, 67 and so on to 483 for the 16 segments. The other
        // weights must match to the bit.
        if (i % 32 == 3)
            EXPECT_EQ(after[i], 0.0f) << i;
        else
            EXPECT_EQ(after[i], before[i]) << i;
    }
    EXPECT_LT(peak(), 1e-3);
}

TEST_F(AnalysisJob, UnreadableBasisFilesGiveTheBuiltInSines)
{
    const std::string folder = halvextest::FixtureFolder("basis");
    const std::string corrupt = folder + "/corrupt.wav";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the engine opens the file.
    std::ofstream(corrupt, std::ios::binary) << "not a sound file at all";
    const std::string silent = folder + "/silent.wav";
    ASSERT_TRUE(
        halvextest::WriteSound(silent, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 1, std::vector<float>(4096, 0.0f)));
    // Three ways to have no usable basis: a missing file, one that does not decode, and a valid
    // one that holds nothing but zeros.
    for (const std::string& name : {std::string("HarmonicCycles/NoSuch.wav"), corrupt, silent}) {
        // The size counts the terminating zero: 26 for the 25 characters of the first name.
        uint32_t size = static_cast<uint32_t>(name.size() + 1);
        ASSERT_TRUE(engine->SetParameterData(Id::kWavetableVoicePath + 5, name.c_str(), &size));
        RunJobs();
        const std::vector<float>& cycles = engine->GetVoiceParams(5).GetHarmonicCycles();
        // Must hold before the comparison, which takes its length from the first range and does
        // not check that of the second.
        ASSERT_EQ(cycles.size(), HarmonicCycles::kTableFloats) << name;
        EXPECT_TRUE(std::equal(cycles.begin(), cycles.end(), HarmonicCycles::BuiltIn().begin())) << name;
    }
    // The shipped basis is found through the resource search.
    const char sine[] = "HarmonicCycles/Sine.wav";
    // sizeof an array of characters already includes the terminating zero, so nothing is added
    // here.
    uint32_t size = sizeof(sine);
    ASSERT_TRUE(engine->SetParameterData(Id::kWavetableVoicePath + 5, sine, &size));
    RunJobs();
    const std::vector<float>& cycles = engine->GetVoiceParams(5).GetHarmonicCycles();
    ASSERT_EQ(cycles.size(), HarmonicCycles::kTableFloats);
    EXPECT_TRUE(std::equal(cycles.begin(), cycles.end(), HarmonicCycles::BuiltIn().begin()));
}
