// The clavichord processor over the stand-in engine: its interface, the
// engine messages of its life, the parameter table, the pickup and profile
// states, a tone through the whole chain, the hum stage, and the faults of a
// missing engine, long blocks, a flat velocity curve and NaN values.
#include "CLog.h"
#include "EmbeddedData.h"
#include "EngineJournal.h"
#include "FactoryPresetValues.h"
#include "LogCapture.h"
#include "ProcessorRig.h"
#include "RealTimeGuard.h"
#include "Resources.h"
#include "StrumekProcessor.h"
#include "ToneMeasure.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

using namespace Norvane;
using namespace Norvane::Processor;
namespace fs = std::filesystem;

namespace {

struct Journal {
    VleJournalEnable enable = nullptr;
    VleJournalRead read = nullptr;
    VleJournalClear clear = nullptr;
    Journal()
    {
        std::string error;
        const std::string path = std::string(PV_MODEL_ENGINE_DIR) + "/" + Platform::LibraryFileName("x64/vlengine.dll");
        void* handle = Platform::OpenLibrary(path, &error);
        enable = reinterpret_cast<VleJournalEnable>(Platform::FindSymbol(handle, "vle_journal_enable", &error));
        read = reinterpret_cast<VleJournalRead>(Platform::FindSymbol(handle, "vle_journal_read", &error));
        clear = reinterpret_cast<VleJournalClear>(Platform::FindSymbol(handle, "vle_journal_clear", &error));
    }
    std::vector<VleJournalRecord> Records() const
    {
        std::vector<VleJournalRecord> records(VleJournal::kMax);
        records.resize(static_cast<size_t>(read(records.data(), VleJournal::kMax)));
        return records;
    }
    std::vector<int32_t> Codes() const
    {
        std::vector<int32_t> codes;
        for (const auto& r : Records())
            codes.push_back(r.mCode);
        return codes;
    }
    struct VleJournal {
        static constexpr int32_t kMax = 8192;
    };
};

Journal& TheJournal()
{
    static Journal journal;
    return journal;
}

void AdmitDspRecords()
{
    const fs::path conf = fs::path(PV_TEST_BINARY_DIR) / "strumek_log.conf";
    std::ofstream(conf) << "dsp debug\n";
    CLog::GetInstance().ParseConfFile(conf.string());
}

class StrumekTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        Resources::GetInstance().SetResourcesFolder(PV_MODEL_ENGINE_DIR);
        AdmitDspRecords();
        ASSERT_NE(TheJournal().enable, nullptr);
        TheJournal().enable(1, 0);
    }
    void TearDown() override
    {
        TheJournal().enable(0, 0);
        Resources::GetInstance().SetResourcesFolder("");
    }

    static std::unique_ptr<StrumekProcessor> Ready(float rate = 44100.0f)
    {
        auto p = std::make_unique<StrumekProcessor>();
        p->Initialize(nullptr, false);
        p->Setup(&rate);
        return p;
    }

    // Rising curve, tone volume 1, all tone switches on, the auto-wah in the
    // wah slot, left off.
    static void Voice(StrumekProcessor& p)
    {
        p.SetParameter(136, 1.0f); // five points
        const float ys[5] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
        const float xs[3] = {0.25f, 0.5f, 0.75f};
        for (int i = 0; i < 5; ++i)
            p.SetParameter(137 + i, ys[i]);
        for (int i = 0; i < 3; ++i)
            p.SetParameter(142 + i, xs[i]);
        p.SetParameter(54, 1.0f);
        for (uint32_t id = 50; id <= 53; ++id)
            p.SetParameter(id, 1.0f);
        p.SetParameter(120, 1.0f);
    }

    static void Note(StrumekProcessor& p, uint8_t status, uint8_t note, uint8_t velocity)
    {
        NorvaneMIDIPacket packet;
        packet.mStatus = status;
        packet.mData1 = note;
        packet.mData2 = velocity;
        packet.mSize = 3;
        p.ProcessMidiEvent(&packet);
    }

    // Renders frames in blocks of `block` into left/right.
    static void Render(StrumekProcessor& p, std::vector<float>& left, std::vector<float>& right, size_t frames,
                       uint32_t block = 32, float rate = 44100.0f)
    {
        left.assign(frames, 0.0f);
        right.assign(frames, 0.0f);
        for (size_t done = 0; done < frames; done += block) {
            float* outs[2] = {left.data() + done, right.data() + done};
            ProcessData_V3 data;
            data.mHeaderV3.mSampleRate = rate;
            data.mOutputs = outs;
            data.mNumOutputs = 2;
            data.mNumSamples = static_cast<uint32_t>(std::min<size_t>(block, frames - done));
            p.BeginBlock();
            p.EndParameterChanges();
            p.ProcessBlock(&data);
        }
    }

    static double Rms(const std::vector<float>& x, size_t from = 0)
    {
        double sum = 0.0;
        for (size_t i = from; i < x.size(); ++i)
            sum += double(x[i]) * x[i];
        return std::sqrt(sum / double(std::max<size_t>(1, x.size() - from)));
    }

    static double Pitch(const std::vector<float>& x, size_t from, double around)
    {
        const float* data = x.data() + from;
        const size_t n = x.size() - from;
        return Norvane::Test::StrongestFrequency(
            [&](double f) { return Norvane::Test::HannMagnitude(data, n, 44100.0, f); }, around, 100.0, 1.002, 40);
    }

    static float EngineValue(StrumekProcessor& p, int32_t index) { return p.ReadEngineParameter(index); }
};

TEST_F(StrumekTest, InterfaceTextsCountsAndState)
{
    StrumekProcessorFactory factory;
    EXPECT_STREQ(factory.mVersion, "1.0.0");
    EXPECT_STREQ(factory.mVendor, "Norvane");
    EXPECT_STREQ(factory.mName, "Strumek Processor");
    EXPECT_EQ(factory.GetVersion(), 3u);
    std::unique_ptr<IProcessor> created(factory.CreateProcessor());
    auto& p = static_cast<StrumekProcessor&>(*created);
    p.Initialize(nullptr, false);
    EXPECT_EQ(p.GetParameterCount(), 274u);
    EXPECT_EQ(p.GetInfo()->mParameterNumber, 274u);
    EXPECT_EQ(p.GetInfo()->mBlockSize, 32u);
    EXPECT_EQ(p.GetBlockSize(96000.0f), 32u);

    ParamInfo info;
    EXPECT_TRUE(p.GetParameterInfo(28, &info));
    EXPECT_STREQ(info.mName, "Dynamics");
    EXPECT_TRUE(p.GetParameterInfo(145, &info));
    EXPECT_STREQ(info.mName, "Preset Loading");
    for (uint32_t id : {67u, 73u, 200u}) {
        std::snprintf(info.mName, sizeof(info.mName), "caller");
        EXPECT_TRUE(p.GetParameterInfo(id, &info));
        EXPECT_STREQ(info.mName, "caller");
    }
    EXPECT_FALSE(p.GetParameterInfo(274, &info));
    uint32_t id = 0;
    EXPECT_FALSE(p.GetParameterInfoByIndex(274, &id, &info));
    EXPECT_FALSE(p.SetParameter(274, 0.5f));
    float value = 0.0f;
    EXPECT_FALSE(p.GetParameter(274, &value));
    EXPECT_TRUE(p.SetParameter(150, 0.7f));
    EXPECT_TRUE(p.GetParameter(150, &value));
    EXPECT_EQ(value, 0.0f);

    // No chunk: the size stays as the caller gave it.
    uint64_t size = 1234;
    EXPECT_TRUE(p.GetState(nullptr, &size));
    EXPECT_EQ(size, 1234u);
    EXPECT_TRUE(p.SetState(nullptr, 0));
}

TEST_F(StrumekTest, EngineMessagesOfConstructionSetupAndDestruction)
{
    TheJournal().clear();
    auto p = std::make_unique<StrumekProcessor>();
    auto records = TheJournal().Records();
    ASSERT_GE(records.size(), 7u);
    EXPECT_EQ(records[0].mCode, kVleRegisterHost);
    EXPECT_STREQ(records[0].mName, "VelmoraProcessor");
    EXPECT_EQ(records[0].mInts[0], 5);
    EXPECT_EQ(records[0].mInts[1], 50);
    EXPECT_EQ(records[0].mInts[2], 60);
    EXPECT_EQ(records[1].mCode, kVleLoadResource);
    EXPECT_EQ(records[1].mBlobSize, 133318);
    EXPECT_EQ(records[2].mCode, kVleLoadResource);
    EXPECT_EQ(records[2].mBlobSize, 519900);
    EXPECT_EQ(records[3].mCode, kVleCreateInstance);
    EXPECT_EQ(records[4].mCode, kVleLoadPreset);
    EXPECT_EQ(records[4].mBlobSize, 21836);
    EXPECT_EQ(records[4].mInts[1], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(records[4].mBlobHead), 4), "CcnK");
    EXPECT_EQ(records[5].mCode, kVleGetStatus);
    EXPECT_EQ(records[6].mCode, kVleGetParameter);
    EXPECT_EQ(records[6].mInts[0], 40);

    p->Initialize(nullptr, false);
    TheJournal().clear();
    float rate = 44100.0f;
    ASSERT_TRUE(p->Setup(&rate));
    auto codes = TheJournal().Codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), kVleSetAudioFormat), 1);
    records = TheJournal().Records();
    for (const auto& r : records)
        if (r.mCode == kVleSetAudioFormat) {
            EXPECT_EQ(r.mInts[0], 44100);
            EXPECT_EQ(r.mInts[1], 2);
            EXPECT_EQ(r.mInts[4], 32);
        }

    TheJournal().clear();
    rate = 48000.0f;
    ASSERT_TRUE(p->Setup(&rate));
    records = TheJournal().Records();
    for (const auto& r : records) {
        EXPECT_TRUE(r.mCode == kVleGetParameter || r.mCode == kVleSetParameter) << r.mCode;
        EXPECT_TRUE(r.mInts[0] == 47 || r.mInts[0] == 49) << r.mInts[0];
    }
    EXPECT_EQ(EngineValue(*p, 47), 48000.0f);

    // Two processors: only the last destruction releases the engine.
    auto second = std::make_unique<StrumekProcessor>();
    TheJournal().clear();
    p.reset();
    codes = TheJournal().Codes();
    EXPECT_EQ(codes, std::vector<int32_t>{kVleDestroyInstance});
    TheJournal().clear();
    second.reset();
    codes = TheJournal().Codes();
    EXPECT_EQ(codes, (std::vector<int32_t>{kVleDestroyInstance, kVleReleaseAll, kVleReleaseAll}));
}

TEST_F(StrumekTest, InvalidRatesAreRefusedAndSendNothing)
{
    StrumekProcessor p;
    p.Initialize(nullptr, false);
    struct Case {
        float rate;
        const char* text;
    };
    for (const Case& c : {Case{8000.0f, "Invalid sample rate: 11025"}, Case{200000.0f, "Invalid sample rate: 192000"},
                          Case{44100.5f, "Invalid sample rate: 44100"}}) {
        Norvane::Test::LogCapture log;
        TheJournal().clear();
        float rate = c.rate;
        EXPECT_FALSE(p.Setup(&rate)) << c.rate;
        EXPECT_TRUE(TheJournal().Codes().empty()) << c.rate;
        EXPECT_TRUE(log.Contains(c.text)) << log.All();
    }
    EXPECT_FALSE(p.IsStarted());
}

TEST_F(StrumekTest, UnchangedValueSendsOnlyTheRead)
{
    auto p = Ready();
    p->SetParameter(28, 0.5f);
    TheJournal().clear();
    p->SetParameter(28, 0.5f);
    EXPECT_EQ(TheJournal().Codes(), std::vector<int32_t>{kVleGetParameter});
}

TEST_F(StrumekTest, ParameterTable)
{
    auto p = Ready();
    float out = 0.0f;
    // Ends of the engine ranges.
    p->SetParameter(28, 1.0f);
    EXPECT_EQ(EngineValue(*p, 9), 80.0f);
    p->GetParameter(28, &out);
    EXPECT_FLOAT_EQ(out, 1.0f);
    p->SetParameter(43, 1.0f);
    EXPECT_EQ(EngineValue(*p, 44), 256.0f);
    TheJournal().clear();
    p->GetParameter(43, &out);
    EXPECT_FLOAT_EQ(out, 1.0f);
    EXPECT_TRUE(TheJournal().Codes().empty());
    // Tone values bypass the curves.
    p->SetParameter(50, 0.3f);
    p->GetParameter(50, &out);
    EXPECT_FLOAT_EQ(out, 0.3f);
    // Pickup Noise: target 1.5 x value, read back as set.
    p->SetParameter(48, 0.4f);
    EXPECT_FLOAT_EQ(p->Hum().TargetGain(), 0.6f);
    p->GetParameter(48, &out);
    EXPECT_NEAR(out, 0.4f, 1e-6f);
    // Harmonic Profile at position 1 is profile 5.
    TheJournal().clear();
    p->SetParameter(135, 1.0f);
    EXPECT_EQ(p->ProfileIndex(), 5);
    auto records = TheJournal().Records();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].mCode, kVleLoadPreset);
    EXPECT_EQ(records[0].mBlobSize, 24646);
    EXPECT_EQ(records[0].mInts[1], 1);
    // Panic sends Control whatever its value; Preset Loading only above 0.
    TheJournal().clear();
    p->SetParameter(118, 0.0f);
    EXPECT_EQ(TheJournal().Codes(), std::vector<int32_t>{kVleControl});
    TheJournal().clear();
    p->SetParameter(145, 0.0f);
    EXPECT_TRUE(TheJournal().Codes().empty());
    p->SetParameter(145, 1.0f);
    EXPECT_EQ(TheJournal().Codes(), std::vector<int32_t>{kVleControl});
    // NaN is refused before any curve.
    TheJournal().clear();
    EXPECT_FALSE(p->SetParameter(9, std::nanf("")));
    EXPECT_FALSE(p->SetParameter(137, std::nanf("")));
    EXPECT_FALSE(p->SetParameter(50, std::nanf("")));
    EXPECT_TRUE(TheJournal().Codes().empty());
}

TEST_F(StrumekTest, VelocityCurveAndNoteMessages)
{
    auto p = Ready();
    const float ys[5] = {0.0f, 0.5f, 0.75f, 0.9f, 1.0f};
    const float xs[3] = {0.25f, 0.5f, 0.75f};
    p->SetParameter(136, 1.0f);
    for (int i = 0; i < 5; ++i)
        p->SetParameter(137 + i, ys[i]);
    for (int i = 0; i < 3; ++i)
        p->SetParameter(142 + i, xs[i]);
    EXPECT_FLOAT_EQ(p->CurveVelocity(127), 1.0f);
    EXPECT_NEAR(p->CurveVelocity(16), 0.252f, 0.001f);
    EXPECT_NEAR(p->CurveVelocity(32), 0.502f, 0.001f);

    // Two equal X points take the upper point's Y, never a NaN.
    p->SetParameter(142, 0.0f);
    EXPECT_FLOAT_EQ(p->CurveVelocity(0), 0.5f);

    // A curved velocity of 0 is a note off; so is velocity 0.
    p->SetParameter(136, 0.4f); // two points: (0, 0) and X2 = 0 … 1
    p->SetParameter(142, 1.0f);
    p->SetParameter(138, 0.0f);
    TheJournal().clear();
    Note(*p, 0x90, 60, 100);
    Note(*p, 0x90, 60, 0);
    auto records = TheJournal().Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].mCode, kVleNoteOff);
    EXPECT_EQ(records[1].mCode, kVleNoteOff);

    // The MIDI channel filters the notes.
    p->SetParameter(138, 1.0f);
    p->SetParameter(119, 2.0f);
    TheJournal().clear();
    Note(*p, 0x90, 60, 100);
    EXPECT_TRUE(TheJournal().Codes().empty());
    Note(*p, 0x91, 60, 100);
    EXPECT_EQ(TheJournal().Codes(), std::vector<int32_t>{kVleNoteOn});
}

TEST_F(StrumekTest, PickupAndProfileStates)
{
    auto p = Ready();
    auto loads = [] {
        std::vector<std::pair<int32_t, int32_t>> sizesAndFlags;
        for (const auto& r : TheJournal().Records())
            if (r.mCode == kVleLoadPreset)
                sizesAndFlags.push_back({r.mBlobSize, r.mInts[1]});
        return sizesAndFlags;
    };
    p->SetParameter(11, 0.6f); // a tuning of the user's, kept across the change
    const float tuning = EngineValue(*p, 10);
    TheJournal().clear();
    p->SetParameter(46, 1.0f);
    p->SetParameter(45, 1.0f);
    // Pickup A alone (state 2), then both (state 3), each followed by profile 0.
    EXPECT_EQ(loads(), (std::vector<std::pair<int32_t, int32_t>>{{22517, 0}, {23317, 1}, {22517, 0}, {23317, 1}}));
    EXPECT_EQ(EngineValue(*p, 10), tuning);

    TheJournal().clear();
    p->SetParameter(135, 0.2f); // profile 1
    EXPECT_EQ(loads(), (std::vector<std::pair<int32_t, int32_t>>{{22550, 1}}));
    TheJournal().clear();
    p->SetParameter(135, 0.2f);
    EXPECT_TRUE(TheJournal().Codes().empty());
    // Profile 3 reloads the pickup state with flag 1.
    TheJournal().clear();
    p->SetParameter(135, 0.6f);
    EXPECT_EQ(loads(), (std::vector<std::pair<int32_t, int32_t>>{{22517, 1}}));
    EXPECT_EQ(EngineValue(*p, 40), 0.0f);

    // An engine hammer hardness of 1.5: span 1, offset 1.
    for (int32_t index : {23, 24, 25})
        p->SetEngineParameter(index, 1.5f);
    p->ComputeHammerSpans();
    EXPECT_FLOAT_EQ(p->HammerSpan(0), 1.0f);
    EXPECT_FLOAT_EQ(p->HammerOffset(0), 1.0f);
    p->SetParameter(47, 0.0f);
    EXPECT_FLOAT_EQ(EngineValue(*p, 23), 1.0f);
    p->SetParameter(47, 1.0f);
    EXPECT_FLOAT_EQ(EngineValue(*p, 25), 2.0f);
}

TEST_F(StrumekTest, SilentDefaultsThenA440)
{
    auto p = Ready();
    std::vector<float> left, right;
    Note(*p, 0x90, 69, 100);
    Render(*p, left, right, 44100 / 2);
    EXPECT_LT(Rms(left), 1e-6);
    Note(*p, 0x80, 69, 0);

    Voice(*p);
    Render(*p, left, right, 4410);
    Note(*p, 0x90, 69, 100);
    Render(*p, left, right, 44100);
    ASSERT_GT(Rms(left, 4410), 1e-4);
    ASSERT_GT(Rms(right, 4410), 1e-4);
    EXPECT_NEAR(Pitch(left, 4410, 440.0), 440.0, 1.0);
    EXPECT_NEAR(Pitch(right, 4410, 440.0), 440.0, 1.0);
}

TEST_F(StrumekTest, LongBlocksAreRenderedInPiecesWithoutAllocating)
{
    auto p = Ready();
    Voice(*p);
    std::vector<float> left, right;
    Render(*p, left, right, 64);
    Note(*p, 0x90, 69, 100);
    // 4096 frames in one call: two engine renders, both halves written.
    left.assign(4096, 0.0f);
    right.assign(4096, 0.0f);
    float* outs[2] = {left.data(), right.data()};
    ProcessData_V3 data;
    data.mOutputs = outs;
    data.mNumOutputs = 2;
    data.mNumSamples = 4096;
    // The audio thread's parameter phase: a pickup change, a profile, the
    // hammer macro and notes load states and write values without allocating.
    const long parameterAllocations = Norvane::Test::AllocationsOf([&] {
        p->SetParameter(45, 1.0f);
        p->SetParameter(135, 0.2f);
        p->SetParameter(47, 0.7f);
        Note(*p, 0x90, 64, 90);
        Note(*p, 0x80, 64, 0);
    });
    EXPECT_EQ(parameterAllocations, 0);
    TheJournal().enable(1, 1);
    const long allocations = Norvane::Test::AllocationsOf([&] { p->ProcessBlock(&data); });
    EXPECT_EQ(allocations, 0);
    int renders = 0;
    for (const auto& r : TheJournal().Records())
        if (r.mCode == kVleRender) {
            ++renders;
            EXPECT_LE(r.mInts[0], 2048);
        }
    EXPECT_EQ(renders, 2);
    double late = 0.0;
    for (size_t i = 3000; i < 4096; ++i)
        late += std::fabs(left[i]);
    EXPECT_GT(late, 0.0);
}

TEST_F(StrumekTest, MissingEngineSendsNothingAndRendersSilence)
{
    const fs::path empty = fs::path(PV_TEST_BINARY_DIR) / "strumek_no_engine";
    fs::create_directories(empty);
    Resources::GetInstance().SetResourcesFolder(empty.string());
    TheJournal().clear();
    {
        StrumekProcessor p;
        EXPECT_FALSE(p.HasEngine());
        p.Initialize(nullptr, false);
        float rate = 44100.0f;
        EXPECT_TRUE(p.Setup(&rate));
        Voice(p);
        Note(p, 0x90, 69, 100);
        float value = 1.0f;
        EXPECT_TRUE(p.GetParameter(28, &value));
        std::vector<float> left, right;
        Render(p, left, right, 2048);
        EXPECT_LT(Rms(left), 1e-6);
    }
    EXPECT_TRUE(TheJournal().Codes().empty());
}

TEST_F(StrumekTest, HumStage)
{
    ASSERT_EQ(StrumekData::HumLength(), PickupNoise::kSourceLength);
    PickupNoise hum;
    std::vector<float> engine(32, 0.25f), left(32, 1.0f), right(32, 1.0f);
    // Without a rate the stage is silent, even with the engine playing.
    hum.SetSource(StrumekData::Hum());
    hum.Process(engine.data(), engine.data(), left.data(), right.data(), 32);
    EXPECT_EQ(left[5], 0.0f);
    EXPECT_EQ(right[31], 0.0f);
    hum.SetSampleRate(44100.0f);
    EXPECT_EQ(hum.TableLength(), 617400);
    EXPECT_EQ(hum.Table()[1234], StrumekData::Hum()[1234]);
    hum.SetSampleRate(48000.0f);
    EXPECT_EQ(hum.TableLength(), 672000);
    // A second stage at the same rate shares the table.
    PickupNoise other;
    other.SetSource(StrumekData::Hum());
    other.SetSampleRate(48000.0f);
    EXPECT_EQ(other.Table(), hum.Table());

    // Gain 0: the engine signal alone.
    hum.Process(engine.data(), engine.data(), left.data(), right.data(), 32);
    EXPECT_EQ(left[7], 0.25f);
    // The read position jumps after 20,000 blocks (of the other stage, which
    // has run none yet).
    for (int i = 0; i < PickupNoise::kJumpBlocks - 1; ++i)
        other.Process(engine.data(), engine.data(), left.data(), right.data(), 32);
    const int32_t before = other.ReadPosition();
    EXPECT_EQ(before, (PickupNoise::kJumpBlocks - 1) * 32 % 672000);
    other.Process(engine.data(), engine.data(), left.data(), right.data(), 32);
    EXPECT_NE(other.ReadPosition(), (before + 32) % 672000);
}

// A stage skipped while it adds nothing keeps its loop where a processed one
// has it, across the jump, so the hum that comes back is the same.
TEST_F(StrumekTest, SkippedHumKeepsItsPlace)
{
    PickupNoise processed, skipped, unready;
    for (PickupNoise* hum : {&processed, &skipped, &unready})
        hum->SetSource(StrumekData::Hum());
    processed.SetSampleRate(48000.0f);
    skipped.SetSampleRate(48000.0f);
    const std::vector<float> engine(512, 0.0f);
    std::vector<float> left(512), right(512), skippedLeft(512), skippedRight(512);
    for (int i = 0; i < PickupNoise::kJumpBlocks + 3; ++i) {
        const int32_t frames = i % 7 == 0 ? 173 : 512;
        ASSERT_TRUE(processed.AddsNothing() && skipped.AddsNothing());
        processed.Process(engine.data(), engine.data(), left.data(), right.data(), frames);
        skipped.Skip(frames);
        ASSERT_EQ(skipped.ReadPosition(), processed.ReadPosition()) << "block " << i;
    }
    unready.Skip(512);
    EXPECT_EQ(unready.ReadPosition(), 0) << "a stage without a table has no place to move";
    // The gain set: the hum adds, and both stages add the same.
    processed.TargetGain() = skipped.TargetGain() = 0.5f;
    EXPECT_FALSE(processed.AddsNothing());
    processed.Process(engine.data(), engine.data(), left.data(), right.data(), 512);
    skipped.Process(engine.data(), engine.data(), skippedLeft.data(), skippedRight.data(), 512);
    EXPECT_EQ(left, skippedLeft);
    EXPECT_EQ(right, skippedRight);
    EXPECT_NE(left[511], 0.0f);
}

} // namespace

namespace {

TEST_F(StrumekTest, ARateChangeBetweenBlocksReachesTheEngineWithoutAllocating)
{
    auto p = Ready(44100.0f);
    std::vector<float> left(32), right(32);
    float* outs[2] = {left.data(), right.data()};
    ProcessData_V3 data;
    data.mHeaderV3.mSampleRate = 48000.0f;
    data.mOutputs = outs;
    data.mNumOutputs = 2;
    data.mNumSamples = 32;
    const long allocations = Norvane::Test::AllocationsOf([&] { p->ProcessBlock(&data); });
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(EngineValue(*p, 47), 48000.0f);
    EXPECT_EQ(EngineValue(*p, 49), 32.0f);
    // The rate the engine runs at is kept between blocks: whatever sets the
    // engine's values wholesale (a state load) or its rate has the next
    // block bring it back, and a block at another rate again reaches it.
    p->RestoreDefaultState();
    p->ProcessBlock(&data);
    EXPECT_EQ(EngineValue(*p, 47), 48000.0f);
    ASSERT_TRUE(p->GetEngineInstance());
    p->SetEngineParameter(47, 22050.0f);
    p->ProcessBlock(&data);
    EXPECT_EQ(EngineValue(*p, 47), 48000.0f);
    data.mHeaderV3.mSampleRate = 44100.0f;
    p->ProcessBlock(&data);
    EXPECT_EQ(EngineValue(*p, 47), 44100.0f);
    data.mHeaderV3.mSampleRate = 48000.0f;
    p->ProcessBlock(&data);
    EXPECT_EQ(EngineValue(*p, 47), 48000.0f);
    // The chain and the hum take the new rate at the next Setup.
    EXPECT_EQ(p->Hum().CurrentRate(), 44100.0f);
    float rate = 48000.0f;
    ASSERT_TRUE(p->Setup(&rate));
    EXPECT_EQ(p->Hum().CurrentRate(), 48000.0f);
    EXPECT_EQ(p->Fx().SampleRate(), 48000.0f);
}

} // namespace

// The built library lets out its factory and the interfaces' type
// information, none of the effect modules and circuit models it carries (the
// shared DSP came in through the effect chain's library, unhidden).
TEST(StrumekLibrary, ExportsOnlyTheFactory)
{
    std::string error;
    void* library = Norvane::Platform::OpenLibrary(PV_STRUMEK_LIBRARY_PATH, &error);
    ASSERT_TRUE(library) << error;
    EXPECT_NE(Norvane::Platform::FindSymbol(library, "GetProcessorFactory", &error), nullptr) << error;
    for (const char* hidden : {"_ZN7Norvane3dsp10Compressor4OpenEv", "_ZN7Norvane3dsp13FlangerStereo10ResetStateEv",
                               "_ZN7Norvane8circuits14GuitarAmpModel5ResetEv", "_ZN7Norvane3dsp16SemitonesToRatioEf"})
        EXPECT_EQ(Norvane::Platform::FindSymbol(library, hidden, &error), nullptr) << hidden;
}

// The factory Init with the flanger switched on: the content names four
// different effects, so the flanger runs once (named in all four slots it
// ran four times, +30.9 dBFS on one C4): a C4 at velocity 100 peaks at or
// under 0 dBFS.
TEST_F(StrumekTest, InitWithTheFlangerOnStaysUnderFullScale)
{
    auto p = Ready(48000.0f);
    pvtest::ApplyFactoryPreset(*p, fs::path(PV_SOURCE_DIR) / "data/presets/Strumek", "", "Init");
    for (uint32_t id = 121; id <= 124; ++id) {
        float type = -1.0f;
        ASSERT_TRUE(p->GetParameter(id, &type));
        for (uint32_t other = 121; other < id; ++other) {
            float before = -1.0f;
            p->GetParameter(other, &before);
            EXPECT_NE(type, before) << "slots " << other - 119 << " and " << id - 119;
        }
    }
    std::vector<float> left, right;
    Render(*p, left, right, 4800, 32, 48000.0f);
    p->SetParameter(pvtest::FindId(*p, "Flanger On/Off"), 1.0f);
    Note(*p, 0x90, 60, 100);
    Render(*p, left, right, 48000, 32, 48000.0f);
    double peak = 0.0;
    for (size_t i = 0; i < left.size(); ++i)
        peak = std::max({peak, std::fabs(double(left[i])), std::fabs(double(right[i]))});
    EXPECT_GT(peak, 0.01);
    EXPECT_LE(peak, 1.0);
}

// No key, a loud amp with its springs up after the wah or the auto wah: the
// wah starts where its circuit rests, so nothing sounds from the load on
// (its settling from the closed-form point was a swell of -34 dBFS through
// the springs, gone only after 3 s).
TEST_F(StrumekTest, ALoudAmpAfterTheWahIsSilentWithNoKey)
{
    const struct {
        const char* name;
        float slot1, autoWah;
    } cases[] = {{"wah pedal", 0.0f, 0.0f}, {"auto wah", 1.0f, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = Ready(48000.0f);
        pvtest::ApplyFactoryPreset(*p, fs::path(PV_SOURCE_DIR) / "data/presets/Strumek", "", "Init");
        p->SetParameter(pvtest::FindId(*p, "FX in slot 1"), c.slot1);
        p->SetParameter(pvtest::FindId(*p, "Auto Wah On/Off"), c.autoWah);
        p->SetParameter(pvtest::FindId(*p, "Guitar Amp On"), 1.0f);
        p->SetParameter(pvtest::FindId(*p, "Guitar Amp Volume"), 0.5f);
        p->SetParameter(pvtest::FindId(*p, "Guitar Amp Master Volume"), 1.0f);
        p->SetParameter(pvtest::FindId(*p, "Guitar Amp Reverb"), 1.0f);
        std::vector<float> left, right;
        Render(*p, left, right, 96000, 32, 48000.0f);
        double peak = 0.0;
        for (size_t i = 0; i < left.size(); ++i)
            peak = std::max({peak, std::fabs(double(left[i])), std::fabs(double(right[i]))});
        EXPECT_LT(20.0 * std::log10(std::max(peak, 1e-12)), -100.0);
        // The same amp plays a key, far over that.
        Note(*p, 0x90, 60, 100);
        Render(*p, left, right, 9600, 32, 48000.0f);
        peak = 0.0;
        for (size_t i = 0; i < left.size(); ++i)
            peak = std::max(peak, std::fabs(double(left[i])));
        EXPECT_GT(peak, 1e-4);
    }
}
