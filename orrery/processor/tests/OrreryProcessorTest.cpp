#include "OrreryProcessor.h"

#include "LogCapture.h"
#include "RealTimeGuard.h"
#include "RestCheck.h"
#include "RestScripts.h"
#include "voice/VoiceModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace Norvane::Orrery;
using Norvane::Processor::NorvaneMIDIPacket;
using Norvane::Processor::OrreryProcessor;
using Norvane::Processor::ParamDataPacket;
using Norvane::Processor::ParameterPacket;
using Norvane::Processor::ParamInfo;
using Norvane::Processor::ProcessData_V3;

namespace {

struct RestoreRate {
    ~RestoreRate() { SetEngineSampleRate(44100.0f); }
};

std::unique_ptr<OrreryProcessor> MakeProcessor(float rate = 44100.0f)
{
    auto p = std::make_unique<OrreryProcessor>();
    EXPECT_TRUE(p->Initialize(nullptr, false));
    EXPECT_TRUE(p->Setup(&rate));
    return p;
}

std::vector<uint8_t> DefaultChunk()
{
    std::ifstream in(PV_ORRERY_FIXTURE_DIR "/default_block.bin", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct Stereo {
    std::vector<float> left, right;
};

Stereo Render(OrreryProcessor& p, int blocks, float tempo = 120.0f)
{
    Stereo out;
    float l[32], r[32];
    float* outs[2] = {l, r};
    ProcessData_V3 data;
    data.mOutputs = outs;
    data.mNumOutputs = 2;
    data.mNumSamples = 32;
    data.mHeaderV3.mTempo = tempo;
    for (int b = 0; b < blocks; ++b) {
        EXPECT_TRUE(p.ProcessBlock(&data));
        out.left.insert(out.left.end(), l, l + 32);
        out.right.insert(out.right.end(), r, r + 32);
    }
    return out;
}

void Note(OrreryProcessor& p, uint8_t status, uint8_t key, uint8_t velocity)
{
    NorvaneMIDIPacket packet{};
    packet.mStatus = status;
    packet.mData1 = key;
    packet.mData2 = velocity;
    packet.mSize = 3;
    EXPECT_TRUE(p.ProcessMidiEvent(&packet));
}

float Peak(const std::vector<float>& x)
{
    float peak = 0.0f;
    for (float s : x)
        peak = std::max(peak, std::fabs(s));
    return peak;
}

// The fundamental from the autocorrelation: the shortest lag (50 Hz to
// 2 kHz) whose normalised correlation reaches 0.95 of the best, refined by a
// parabola. A resonant filter's strong harmonics do not fool it the way they
// fool zero crossings.
double PitchOf(const std::vector<float>& x, size_t from, float rate)
{
    const size_t minLag = static_cast<size_t>(rate / 2000.0f), maxLag = static_cast<size_t>(rate / 50.0f);
    const size_t n = x.size() - from - maxLag - 1;
    std::vector<double> r(maxLag + 2, 0.0);
    for (size_t lag = minLag - 1; lag <= maxLag + 1; ++lag) {
        double sum = 0.0, e0 = 0.0, e1 = 0.0;
        for (size_t i = from; i < from + n; ++i) {
            sum += static_cast<double>(x[i]) * x[i + lag];
            e0 += static_cast<double>(x[i]) * x[i];
            e1 += static_cast<double>(x[i + lag]) * x[i + lag];
        }
        r[lag] = sum / std::sqrt(e0 * e1 + 1e-30);
    }
    double best = 0.0;
    for (size_t lag = minLag; lag <= maxLag; ++lag)
        best = std::max(best, r[lag]);
    for (size_t lag = minLag; lag <= maxLag; ++lag) {
        if (r[lag] >= 0.95 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
            const double a = r[lag - 1], b = r[lag], c = r[lag + 1];
            const double d = a - 2.0 * b + c;
            const double shift = d != 0.0 ? 0.5 * (a - c) / d : 0.0;
            return rate / (static_cast<double>(lag) + shift);
        }
    }
    return 0.0;
}

double Rms(const std::vector<float>& x)
{
    double sum = 0.0;
    for (float s : x)
        sum += static_cast<double>(s) * s;
    return std::sqrt(sum / static_cast<double>(std::max<size_t>(x.size(), 1)));
}

// The values of a factory patch description ("NAME = value" or "a/b" after
// "values:"), by parameter id.
std::map<uint32_t, float> PatchValues(const std::string& name)
{
    std::ifstream in(std::string(PV_ORRERY_PRESET_DIR "/") + name + ".patch");
    EXPECT_TRUE(in.good()) << name;
    std::map<uint32_t, float> values;
    bool inValues = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("values:", 0) == 0) {
            inValues = true;
            continue;
        }
        const size_t eq = line.find(" = ");
        if (!inValues || eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq), text = line.substr(eq + 3);
        const size_t slash = text.find('/');
        const double v = slash == std::string::npos ? std::stod(text)
                                                    : std::stod(text.substr(0, slash)) / std::stod(text.substr(slash + 1));
        uint32_t id = 0;
        while (id < kParamCount && key != ParamName(id))
            ++id;
        EXPECT_LT(id, kParamCount) << key;
        values[id] = static_cast<float>(v);
    }
    return values;
}

// A fresh processor on the default chunk with the patch's values applied in id
// order, as the plug-in sends its parameters.
std::unique_ptr<OrreryProcessor> PatchProcessor(const std::map<uint32_t, float>& values)
{
    auto p = MakeProcessor(48000.0f);
    const std::vector<uint8_t> chunk = DefaultChunk();
    EXPECT_TRUE(p->SetState(chunk.data(), chunk.size()));
    for (const auto& [id, v] : values)
        EXPECT_TRUE(p->SetParameter(id, v)) << ParamName(id);
    Render(*p, 4);
    return p;
}

// Level in dB (left channel) of a key held for half a second at a velocity.
double NoteLevelDb(const std::map<uint32_t, float>& values, uint8_t velocity, uint8_t key = 60)
{
    auto p = PatchProcessor(values);
    Note(*p, 0x90, key, velocity);
    const Stereo out = Render(*p, 48000 / 2 / 32);
    EXPECT_LT(Peak(out.left), 0.9f);
    return 20.0 * std::log10(Rms(out.left) + 1e-12);
}

// The processor parameters a project keeps, in the order the content file
// declares them (the order the plug-in sends them back), with their defaults:
// every "SAME_AS_VST_NAME" value that is not a command, a data block or
// excluded from saving.
std::vector<std::pair<uint32_t, float>> SavedParameters()
{
    std::ifstream in(PV_ORRERY_CONTENT_FILE);
    EXPECT_TRUE(in.good());
    std::vector<std::pair<uint32_t, float>> saved;
    for (std::string line; std::getline(in, line);) {
        if (line.find("<param name=\"") == std::string::npos ||
            line.find("processor_paramname=\"SAME_AS_VST_NAME\"") == std::string::npos ||
            line.find("notsetmodified=\"1\"") != std::string::npos ||
            line.find("ignoreonload=\"1\"") != std::string::npos || line.find("datasize=") != std::string::npos)
            continue;
        const size_t from = line.find('"') + 1;
        const std::string name = line.substr(from, line.find('"', from) - from);
        uint32_t id = 0;
        while (id < kParamCount && name != ParamName(id))
            ++id;
        EXPECT_LT(id, kParamCount) << name;
        const std::string key = "defaultvalnorm=\"";
        const size_t at = line.find(key);
        EXPECT_NE(at, std::string::npos) << name;
        if (id < kParamCount && at != std::string::npos)
            saved.emplace_back(id, std::stof(line.substr(at + key.size())));
    }
    return saved;
}

std::vector<uint8_t> BlockOf(OrreryProcessor& p)
{
    std::vector<uint8_t> bytes(kPatchBlockSize);
    uint64_t size = bytes.size();
    EXPECT_TRUE(p.GetState(bytes.data(), &size));
    return bytes;
}
} // namespace

// ---------------------------------------------------------------- library

TEST(OrreryLibrary, ExportsTheFactoryWithItsIdentity)
{
    void* lib = dlopen(PV_ORRERY_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto get = reinterpret_cast<Norvane::Processor::GetProcessorFactoryFunction>(dlsym(lib, "GetProcessorFactory"));
    ASSERT_NE(get, nullptr);
    Norvane::Processor::IProcessorFactory* factory = get();
    ASSERT_NE(factory, nullptr);
    EXPECT_STREQ(factory->mVersion, "?.?.?");
    EXPECT_STREQ(factory->mVendor, "Norvane");
    EXPECT_STREQ(factory->mName, "Orrery");
    EXPECT_EQ(factory->GetVersion(), 3u);
    Norvane::Processor::IProcessor* p = factory->CreateProcessor();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetInfo()->mParameterNumber, 0u);
    auto* v3 = static_cast<Norvane::Processor::IProcessor_V3*>(p);
    ASSERT_TRUE(v3->Initialize(nullptr, false));
    EXPECT_EQ(p->GetInfo()->mParameterNumber, 216u);
    EXPECT_EQ(p->GetInfo()->mOutputNumber, 2u);
    EXPECT_EQ(p->GetInfo()->mInputNumber, 0u);
    EXPECT_EQ(p->GetInfo()->mInterfaceVersion, 3u);
    EXPECT_EQ(v3->GetVersion(), 3u);
    for (float rate : {44100.0f, 48000.0f, 96000.0f})
        EXPECT_EQ(v3->GetBlockSize(rate), 32u);
    ParamInfo info;
    ASSERT_TRUE(p->GetParameterInfo(0, &info));
    EXPECT_STREQ(info.mName, "WIDTH_OSC1");
    ASSERT_TRUE(p->GetParameterInfo(215, &info));
    EXPECT_STREQ(info.mName, "TOOLTIP_UPDATE");
    ParamInfo tooltip;
    ASSERT_TRUE(p->GetParameterInfo(214, &tooltip));
    EXPECT_STREQ(tooltip.mName, "TOOLTIP_TEXT");
    EXPECT_EQ(tooltip.mType, ParamInfo::kType_Data);
    EXPECT_EQ(tooltip.mDataSize, 256u);
    EXPECT_FALSE(p->GetParameterInfo(216, &info));
    uint32_t id = 99;
    ASSERT_TRUE(p->GetParameterInfoByIndex(157, &id, &info));
    EXPECT_EQ(id, 157u);
    EXPECT_STREQ(info.mName, "SYNTH_MODE");
    delete p;
    delete factory;
    SetEngineSampleRate(44100.0f);
}

// ---------------------------------------------------------------- state

TEST(OrreryState, DefaultBlockMatchesTheGoldenFixtureAndSizesAreChecked)
{
    auto p = MakeProcessor();
    const std::vector<uint8_t> golden = DefaultChunk();
    ASSERT_EQ(golden.size(), kPatchBlockSize);
    uint64_t size = 0;
    ASSERT_TRUE(p->GetState(nullptr, &size));
    EXPECT_EQ(size, 1068u);
    std::vector<uint8_t> chunk(1068);
    size = 1000;
    EXPECT_FALSE(p->GetState(chunk.data(), &size));
    EXPECT_EQ(size, 1068u);
    ASSERT_TRUE(p->GetState(chunk.data(), &size));
    EXPECT_EQ(chunk, golden);
    float v = 0.0f;
    ASSERT_TRUE(p->GetParameter(kNbrVoices, &v));
    EXPECT_FLOAT_EQ(v, 0.09375f * 0.11111111f);
    ASSERT_TRUE(p->GetParameter(kVsVcaPan0, &v));
    EXPECT_EQ(v, 0.5f);
    ASSERT_TRUE(p->GetParameter(kMatrixLine5, &v));
    EXPECT_EQ(v, 64.0f);
    EXPECT_FALSE(p->GetParameter(kTooltipText, &v));
    EXPECT_FALSE(p->GetParameter(216, &v));
    EXPECT_TRUE(p->GetParameter(219, &v));
}

TEST(OrreryState, AShortChunkKeepsTheDefaultsAfterItAndNullDataLoadsTheDefaults)
{
    auto p = MakeProcessor();
    std::vector<uint8_t> ones(100, 0x11);
    ASSERT_TRUE(p->SetState(ones.data(), ones.size()));
    const std::vector<uint8_t> golden = DefaultChunk();
    const uint8_t* block = p->Block().Data();
    EXPECT_EQ(std::memcmp(block, ones.data(), 100), 0);
    // NBR_VOICES' default (0.09375) is no whole step: applying the patch
    // stores it as its step, 0 (one voice either way). Every other byte after
    // the chunk is the default's.
    std::vector<uint8_t> expected(golden);
    std::memcpy(expected.data(), ones.data(), 100);
    const float step0 = 0.0f;
    std::memcpy(expected.data() + 696, &step0, 4);
    EXPECT_EQ(std::memcmp(block, expected.data(), 1068), 0);
    ASSERT_TRUE(p->SetState(nullptr, 1068));
    std::memcpy(expected.data(), golden.data(), 100);
    EXPECT_EQ(std::memcmp(block, expected.data(), 1068), 0);
}

// The plug-in keeps one value per host parameter (the content file's default,
// then what the host set, then what the processor reported back after the
// block) and a project gives those values back, in the content file's order,
// to a fresh processor: for every edit history the block they rebuild is the
// one the first processor held, byte for byte.
TEST(OrreryState, TheValuesAProjectKeepsRebuildTheSameBlock)
{
    const std::vector<std::pair<uint32_t, float>> saved = SavedParameters();
    ASSERT_GT(saved.size(), 200u);
    auto fresh = [&] {
        auto p = MakeProcessor(48000.0f);
        for (const auto& [id, v] : saved)
            EXPECT_TRUE(p->SetParameter(id, v)) << ParamName(id);
        return p;
    };
    auto original = fresh();
    std::map<uint32_t, float> host(saved.begin(), saved.end());
    auto takeReports = [&] {
        ParameterPacket* list = nullptr;
        int32_t count = 0;
        if (original->GetOutputParameters(&list, &count))
            for (int32_t i = 0; i < count; ++i)
                host[list[i].mId] = list[i].mValue;
    };
    takeReports();
    const std::vector<std::pair<uint32_t, float>> edits = {
        {kWidthOsc1, 0.55f},         {kCoarseTuneOsc1, 0.37f},     {kModeJeux, 0.8f},
        {kNbrVoices, 1.0f},          {kSourceAudio3, 0.9f},        {kVsFilterType, 0.6f},
        {kChorusType, 0.5f},         {kCutoffFilter, 0.3f},        {kCutoffFineFilter, 0.7f},
        {kMatrixLine4, MatrixCodeToNormalised(35 << 17)},          {kMatrixAmount4, 1.0f},
        {kSynchroDelay, 1.0f},       {kTimeLeftDelay, 0.45f},      {kVsVcaPan3, 0.1f},
        // One knob for every voice's pan, after one voice's and before another's.
        {kVsVcaPan0, 0.8f},          {kVsVcaPan7, 0.2f},
        // The pedal pressed and let go moves the hold through the output list.
        {kFootWheelControl, 1.0f},   {kFootWheelControl, 0.0f},    {kLegacySustain, 1.0f},
        // Commands and queries leave no value behind.
        {kTooltipUpdate, 17.0f},     {kPanic, 1.0f},               {kAllNotesOff, 1.0f},
    };
    for (const auto& [id, v] : edits) {
        ASSERT_TRUE(original->SetParameter(id, v)) << ParamName(id);
        host[id] = v;
        Render(*original, 1);
        takeReports();
    }
    const std::vector<uint8_t> before = BlockOf(*original);
    ASSERT_NE(before, BlockOf(*fresh()));

    auto restored = fresh();
    for (const auto& [id, unused] : saved)
        restored->SetParameter(id, host[id]);
    const std::vector<uint8_t> after = BlockOf(*restored);
    for (size_t at = 0; at < kPatchBlockSize; at += 4)
        EXPECT_EQ(std::memcmp(before.data() + at, after.data() + at, 4), 0) << "offset " << at;
    EXPECT_EQ(host[kVsVcaPan5], 0.8f);
    EXPECT_EQ(host[kVsVcaPan7], 0.2f);
}

// ---------------------------------------------------------------- parameters

TEST(OrreryParameters, ConversionsCurvesAndTexts)
{
    auto p = MakeProcessor();
    // Every step of every stepped parameter survives SetParameter and
    // GetParameter.
    for (uint32_t id = 0; id < kParamCount; ++id) {
        const int32_t n = StepCount(id);
        for (int32_t s = 0; s < n + 1 && n > 0; ++s) {
            SCOPED_TRACE(testing::Message() << ParamName(id) << " step " << s);
            ASSERT_TRUE(p->SetParameter(id, ToNormalised(id, static_cast<float>(s))));
            EXPECT_EQ(p->Block().Stored(id), static_cast<float>(s));
            float v = -1.0f;
            ASSERT_TRUE(p->GetParameter(id, &v));
            ASSERT_TRUE(p->SetParameter(id, v));
            EXPECT_EQ(p->Block().Stored(id), static_cast<float>(s));
        }
    }
    EXPECT_NEAR(WidthCurve(0.55f), 0.432f, 1e-6f);
    EXPECT_EQ(SyncDivision(0.45f), 1);
    EXPECT_EQ(SyncDivision(0.5f), 2);
    EXPECT_EQ(SyncDivision(0.4374f), -2);
    EXPECT_EQ(SyncDivision(1.0f), 9);
    EXPECT_NEAR(CutoffCurve(1.0f), 8499.2f, 0.05f);
    EXPECT_NEAR(CutoffCurve(0.999f), 8.3f * std::pow(2.0f, 119.0f / 12.0f), 0.05f);

    struct Text {
        uint32_t id;
        float value;
        const char* text;
    };
    const Text texts[] = {
        {kChorusType, 0.5f, "Type 2"},
        {kPitchBendRange, 13.0f / 22.0f, "+/- 7 semi-tone"},
        {kVsVcaPan5, 0.25f, "-50 %"},
        {kCutoffFilter, 1.0f, "8499.20 Hz"},
        {kCoarseTuneOsc1, 0.0f, "-24 semi-tone"},
        {kCoarseTuneOsc1, 1.0f, "+24 semi-tone"},
        {kSawOsc1, 1.0f, "saw On"},
        {kNiveauPoint0Env1, 0.5f, ""},
        {kKeybFilter, 0.8f, "0.50"},
        {kKeybFilter, 1.0f, "1.00 (Tuned)"},
    };
    char text[256];
    for (const Text& t : texts) {
        SCOPED_TRACE(ParamName(t.id));
        ASSERT_TRUE(p->SetParameter(t.id, t.value));
        p->Block().FormatParameterValue(t.id, text, sizeof(text));
        EXPECT_STREQ(text, t.text);
    }
    p->SetParameter(kCutoffFineFilter, 1.0f);
    ASSERT_TRUE(p->SetParameter(kCutoffFilter, 0.5f));
    EXPECT_NEAR(p->Engine().Core().mVoice[0].mFilter[0].BaseCutoff(), 8.3 * std::pow(2.0, 60.0 / 12.0) * 1.059463095,
                0.01);

    ASSERT_TRUE(p->SetParameter(kNbrVoices, 1.0f));
    EXPECT_EQ(p->Engine().mVoiceCount, 32);
    ASSERT_TRUE(p->SetParameter(kNbrVoices, 0.8f));
    EXPECT_EQ(p->Engine().mVoiceCount, 8);
    ASSERT_TRUE(p->SetParameter(kModeJeux, 0.25f));
    EXPECT_EQ(p->Engine().mAssignMode, 0);
    ASSERT_TRUE(p->SetParameter(kModeJeux, 0.0f));
    EXPECT_EQ(p->Engine().mAssignMode, 1);

    std::vector<uint8_t> before(p->Block().Data(), p->Block().Data() + kPatchBlockSize);
    EXPECT_TRUE(p->SetParameter(kWaveOscTable1, 0.7f));
    EXPECT_FALSE(p->SetParameter(kTooltipText, 0.7f));
    EXPECT_FALSE(p->SetParameter(216, 0.7f));
    EXPECT_FALSE(p->SetParameter(kCutoffFilter, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(std::memcmp(before.data(), p->Block().Data(), kPatchBlockSize), 0);

    // Clamped fields and table lookups out of range.
    ASSERT_TRUE(p->SetParameter(kWidthOscTable1, 1.7f));
    EXPECT_EQ(p->Block().Stored(kWidthOscTable1), 1.0f);
    ASSERT_TRUE(p->SetParameter(kFeedbackLeftDelay, 1.0f));
    EXPECT_EQ(p->Block().Stored(kFeedbackLeftDelay), 1.0f);
    ASSERT_TRUE(p->SetParameter(kNbrVoices, 7.0f));
    EXPECT_EQ(p->Block().Stored(kNbrVoices), 9.0f);
    EXPECT_EQ(p->Engine().mVoiceCount, 32);
    ASSERT_TRUE(p->SetParameter(kVsFilterType, -3.0f));
    EXPECT_EQ(p->Block().Stored(kVsFilterType), 0.0f);
    EXPECT_TRUE(p->SetParameter(kCoarseTuneOsc1, 5.0f));
    EXPECT_TRUE(p->SetParameter(kCoarseTuneOsc2, -5.0f));
    EXPECT_EQ(p->Block().Stored(kCoarseTuneOsc2), -5.0f);
}

TEST(OrreryParameters, TooltipAndPedalReachTheHostThroughTheOutputLists)
{
    auto p = MakeProcessor();
    ParamDataPacket* data = nullptr;
    int32_t count = 0;
    ASSERT_TRUE(p->GetOutputParamData(&data, &count)); // the first call sends the waves
    EXPECT_EQ(count, 4);
    EXPECT_FALSE(p->GetOutputParamData(&data, &count));

    ASSERT_TRUE(p->SetParameter(kWidthOscTable1, 0.9f));
    ASSERT_TRUE(p->SetParameter(kTooltipUpdate, 17.0f));
    ASSERT_TRUE(p->GetOutputParamData(&data, &count));
    ASSERT_EQ(count, 4);
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(data[n].mId, kWaveOscTable1 + static_cast<uint32_t>(n));
        EXPECT_EQ(data[n].mSize, 512u);
    }
    EXPECT_EQ(std::memcmp(data[0].mData, Norvane::Processor::WaveDisplayTable(86), 512), 0);
    ASSERT_TRUE(p->GetOutputParamData(&data, &count));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(data[0].mId, kTooltipText);
    EXPECT_EQ(data[0].mSize, 256u);
    EXPECT_STREQ(reinterpret_cast<const char*>(data[0].mData), "265.60 Hz");
    EXPECT_FALSE(p->GetOutputParamData(&data, &count));

    // An id that is not a parameter, a text-less parameter or NaN publish nothing.
    for (float bad : {216.0f, -1.0f, 32.0f, std::numeric_limits<float>::quiet_NaN()}) {
        p->SetParameter(kTooltipUpdate, bad);
        EXPECT_FALSE(p->GetOutputParamData(&data, &count)) << bad;
    }
    // The same width set again sends the waves again, for a plug-in side whose copy is new.
    ASSERT_TRUE(p->SetParameter(kWidthOscTable1, 0.9f));
    ASSERT_TRUE(p->GetOutputParamData(&data, &count));
    ASSERT_EQ(count, 4);
    EXPECT_EQ(std::memcmp(data[0].mData, Norvane::Processor::WaveDisplayTable(86), 512), 0);
    EXPECT_FALSE(p->GetOutputParamData(&data, &count));

    ParameterPacket* params = nullptr;
    EXPECT_FALSE(p->GetOutputParameters(&params, &count));
    ASSERT_TRUE(p->SetParameter(kLegacySustain, 1.0f));
    ASSERT_TRUE(p->GetOutputParameters(&params, &count)); // the pedal let go first
    ASSERT_TRUE(p->SetParameter(kFootWheelControl, 1.0f));
    ASSERT_TRUE(p->GetOutputParameters(&params, &count));
    ASSERT_EQ(count, 2);
    EXPECT_EQ(params[0].mId, kReleaseOn);
    EXPECT_EQ(params[0].mValue, 1.0f);
    EXPECT_EQ(params[1].mId, kKeyboardHold);
    EXPECT_EQ(params[1].mValue, 0.0f);
    EXPECT_FALSE(p->GetOutputParameters(&params, &count));
}

// ---------------------------------------------------------------- processor

TEST(OrreryProcessorRun, SetupTempoAndOutputMidi)
{
    RestoreRate restore;
    Norvane::Test::LogCapture log;
    const char* warning =
        "You're trying to set sample rate to 0, which is not supported. We automatically force sample rate to 44100";
    // Kept alive together: a processor's destruction releases the library's
    // logger, and with it the capture.
    std::vector<std::unique_ptr<OrreryProcessor>> alive;
    for (float bad : {0.0f, -48000.0f, std::numeric_limits<float>::infinity()}) {
        log.Clear();
        alive.push_back(std::make_unique<OrreryProcessor>());
        OrreryProcessor* p = alive.back().get();
        ASSERT_TRUE(p->Initialize(nullptr, false));
        ASSERT_TRUE(p->Setup(&bad));
        EXPECT_EQ(p->SampleRate(), 44100.0f);
        EXPECT_EQ(EngineRate().sampleRate, 44100.0f);
        EXPECT_EQ(log.Count(warning), 1u) << bad;
    }

    auto p = MakeProcessor();
    Render(*p, 1, 400.0f);
    EXPECT_EQ(p->Tempo(), 350.0);
    Render(*p, 1, 0.5f);
    EXPECT_EQ(p->Tempo(), 1.0);

    NorvaneMIDIPacket* midi = nullptr;
    int32_t count = 0;
    for (uint8_t key = 0; key <= 20; ++key)
        Note(*p, 0x90, key, 100);
    EXPECT_FALSE(p->GetOutputMidiEvents(&midi, &count));
    EXPECT_EQ(p->Engine().Core().PendingNotes(), 0);
    Note(*p, 0x90, 60, 100);
    Note(*p, 0x90, 60, 0);
    ASSERT_TRUE(p->GetOutputMidiEvents(&midi, &count));
    ASSERT_EQ(count, 2);
    EXPECT_EQ(midi[0].mStatus, 0x90);
    EXPECT_EQ(midi[0].mData1, 60);
    EXPECT_EQ(midi[0].mData2, 64);
    EXPECT_EQ(midi[1].mStatus, 0x80);
    // More than 128 reports between two collections: the rest is dropped.
    for (int i = 0; i < 100; ++i) {
        Note(*p, 0x90, 60, 100);
        Note(*p, 0x80, 60, 0);
        if (i % 20 == 0)
            Render(*p, 1);
    }
    ASSERT_TRUE(p->GetOutputMidiEvents(&midi, &count));
    EXPECT_EQ(count, 128);

    // Poly pressure on a key no voice plays reaches every voice.
    Note(*p, 0xA0, 99, 127);
    for (int v = 0; v < 32; ++v)
        EXPECT_FLOAT_EQ(p->Engine().Core().mAssigner.mPressureTarget[v], 1.0f) << v;
    EXPECT_FLOAT_EQ(p->Block().FloatAt(716), 1.0f);
}

TEST(OrreryProcessorRun, SilentUntilTheDefaultChunkThenATuneAtTheDefaultPitch)
{
    RestoreRate restore;
    for (float rate : {44100.0f, 48000.0f}) {
        SCOPED_TRACE(rate);
        auto p = MakeProcessor(rate);
        Note(*p, 0x90, 69, 100);
        EXPECT_EQ(Peak(Render(*p, 100).left), 0.0f);
        Note(*p, 0x80, 69, 0);

        const std::vector<uint8_t> chunk = DefaultChunk();
        ASSERT_TRUE(p->SetState(chunk.data(), chunk.size()));
        EXPECT_EQ(p->Engine().Params().mArchitecture[0], 0);
        EXPECT_EQ(p->Engine().mGainTarget, 0.5f);
        Render(*p, 10);
        Note(*p, 0x90, 69, 100);
        const Stereo out = Render(*p, static_cast<int>(rate * 0.6f / 32));
        EXPECT_GT(Peak(out.left), 0.01f);
        EXPECT_GT(Peak(out.right), 0.01f);
        // The pitch the default tuning gives: oscillator A's triple over the
        // voice's base, tune and detune.
        const CPolyVoice& voice = p->Engine().Core().mVoice[0];
        const double expected = voice.mAnalogOsc[0].Frequency();
        EXPECT_GT(expected, 400.0);
        EXPECT_LT(expected, 480.0);
        const double measured = PitchOf(out.left, static_cast<size_t>(0.2f * rate), rate);
        EXPECT_NEAR(measured, expected, 1.0);
    }
}

TEST(OrreryProcessorRun, ProcessBlockWritesOnlyTheFramesAndOutputsItIsGiven)
{
    auto p = MakeProcessor();
    const std::vector<uint8_t> chunk = DefaultChunk();
    ASSERT_TRUE(p->SetState(chunk.data(), chunk.size()));
    Note(*p, 0x90, 60, 127);
    std::vector<float> left(64, 7.0f);
    float* outs[2] = {left.data(), nullptr};
    ProcessData_V3 data;
    data.mOutputs = outs;
    data.mNumOutputs = 2;
    data.mNumSamples = 20;
    for (int b = 0; b < 50; ++b)
        EXPECT_TRUE(p->ProcessBlock(&data));
    for (size_t i = 20; i < left.size(); ++i)
        EXPECT_EQ(left[i], 7.0f) << i;
    EXPECT_NE(left[0], 7.0f);
    EXPECT_FALSE(p->ProcessBlock(nullptr));
}

TEST(OrreryProcessorRun, TheBlockPathNeitherAllocatesNorLocks)
{
    auto p = MakeProcessor(48000.0f);
    const std::vector<uint8_t> chunk = DefaultChunk();
    ASSERT_TRUE(p->SetState(chunk.data(), chunk.size()));
    p->SetParameter(kSynthMode, 1.0f);
    p->SetParameter(kNbrVoices, 1.0f);
    p->SetParameter(kOnChorus, 1.0f);
    p->SetParameter(kOnDelay, 1.0f);
    Render(*p, 4);
    float l[32], r[32];
    float* outs[2] = {l, r};
    ProcessData_V3 data;
    data.mOutputs = outs;
    data.mNumSamples = 32;
    Norvane::Test::RealTimeGuard guard;
    for (int b = 0; b < 200; ++b) {
        p->BeginBlock();
        p->SetParameter(kCutoffFilter, 0.3f + 0.001f * static_cast<float>(b));
        p->SetParameter(kWidthOscTable2, 0.002f * static_cast<float>(b));
        p->EndParameterChanges();
        if (b % 8 == 0)
            Note(*p, 0x90, static_cast<uint8_t>(40 + b % 40), 90);
        data.mHeaderV3.mTempo = 100.0f + static_cast<float>(b % 3);
        p->ProcessBlock(&data);
        ParameterPacket* params = nullptr;
        ParamDataPacket* packets = nullptr;
        NorvaneMIDIPacket* midi = nullptr;
        int32_t count = 0;
        p->GetOutputParameters(&params, &count);
        p->GetOutputParamData(&packets, &count);
        p->GetOutputMidiEvents(&midi, &count);
    }
    EXPECT_EQ(guard.Allocations(), 0);
    EXPECT_EQ(guard.Locks(), 0);
    SetEngineSampleRate(44100.0f);
}

// The default block has one voice; a patch that sets a poly mode and then
// 32 voices (the order in which a patch applies) plays a chord on four voices
// (it was a 32-voice unison on the lowest key).
TEST(OrreryProcessorRun, ChordSoundsOnEveryVoiceOfAPolyPatch)
{
    auto p = MakeProcessor(48000.0f);
    const std::vector<uint8_t> chunk = DefaultChunk();
    ASSERT_TRUE(p->SetState(chunk.data(), chunk.size()));
    ASSERT_TRUE(p->SetParameter(kModeJeux, 0.25f));
    ASSERT_TRUE(p->SetParameter(kNbrVoices, 1.0f));
    for (uint8_t key : {48, 55, 64, 71})
        Note(*p, 0x90, key, 100);
    Render(*p, 40);
    const CNoteAssigner& a = p->Engine().Core().mAssigner;
    EXPECT_EQ(a.mZone[0].mMode, CNoteZone::kRotate);
    EXPECT_EQ(a.mZone[0].mCount, 32);
    for (int32_t key : {48, 55, 64, 71})
        EXPECT_EQ(std::count(a.mVoiceKey, a.mVoiceKey + 32, key), 1) << key;
    SetEngineSampleRate(44100.0f);
}

// ---------------------------------------------------------------- matrix lines and velocity

// A matrix line code reaches the processor from a host value (0..1) as
// code / 2^24; whole numbers stay the raw code of the block.
TEST(OrreryParameters, MatrixLineCodesTravelAsCodeOverTwoToTheTwentyFour)
{
    struct Case {
        float value;
        int32_t code;
    };
    const Case cases[] = {
        {0.0f, 0},
        {64.0f / kMatrixCodeScale, 64},
        {0.25f, 1 << 22},
        {std::nextafter(1.0f, 0.0f), 0xFFFFFF},
        {1e-9f, 0},
        {1.0f, 1},        // a raw code, as a block holds it
        {64.7f, 64},      // raw codes truncate
        {4096.0f, 4096},
        {std::numeric_limits<float>::infinity(), std::numeric_limits<int32_t>::max()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatrixCodeFromValue(c.value), c.code) << c.value;
    for (int bit = 0; bit < 24; ++bit)
        EXPECT_EQ(MatrixCodeFromValue(MatrixCodeToNormalised(1 << bit)), 1 << bit) << bit;
    EXPECT_EQ(MatrixCodeFromValue(MatrixCodeToNormalised(0xFFFFFF)), 0xFFFFFF);

    // Through the road: the block keeps the code, as an int32 at the line's offset.
    auto p = MakeProcessor();
    ASSERT_TRUE(p->SetParameter(kMatrixLine1 + 3, 64.0f / kMatrixCodeScale));
    float stored = 0.0f;
    ASSERT_TRUE(p->GetParameter(kMatrixLine1 + 3, &stored));
    EXPECT_EQ(stored, 64.0f);
    std::vector<uint8_t> block(kPatchBlockSize);
    uint64_t size = block.size();
    ASSERT_TRUE(p->GetState(block.data(), &size));
    int32_t code = 0;
    std::memcpy(&code, block.data() + 572, sizeof(code));
    EXPECT_EQ(code, 64);
    // A restored block sets the code as it stands.
    ASSERT_TRUE(p->SetState(block.data(), block.size()));
    ASSERT_TRUE(p->GetParameter(kMatrixLine1 + 3, &stored));
    EXPECT_EQ(stored, 64.0f);
}

// A velocity line set from host values reaches the voices: in the vector
// architecture, line 4 with code 64 feeds the played note's velocity / 127
// into the second filter's cutoff at 48 semitones times its amount
// (2 x MATRIX_AMOUNT4 - 1); code 0 takes the link away again.
TEST(OrreryProcessorRun, AVelocityLineSetFromHostValuesFeedsTheSecondFilter)
{
    RestoreRate restore;
    auto p = MakeProcessor(48000.0f);
    const std::vector<uint8_t> chunk = DefaultChunk();
    ASSERT_TRUE(p->SetState(chunk.data(), chunk.size()));
    ASSERT_TRUE(p->SetParameter(kSynthMode, 0.5f));
    ASSERT_TRUE(p->SetParameter(kMatrixAmount1 + 3, 0.875f));
    ASSERT_TRUE(p->SetParameter(kMatrixLine1 + 3, 64.0f / kMatrixCodeScale));
    const auto velocityEntry = [&](int voice) -> const PortSignal* {
        const auto& list = p->Engine().Core().mVoice[voice].mFilter[1].CutoffList();
        for (int i = 0; i < list.count; ++i)
            if (list.source[i] && list.source[i]->ranged == 1 && list.amount[i] == 36.0f)
                return list.source[i];
        return nullptr;
    };
    ASSERT_NE(velocityEntry(0), nullptr);
    Note(*p, 0x90, 60, 127);
    Render(*p, 2);
    const int32_t* keys = p->Engine().Core().mAssigner.mVoiceKey;
    const int voice = static_cast<int>(std::find(keys, keys + 32, 60) - keys);
    ASSERT_LT(voice, 32);
    EXPECT_FLOAT_EQ(FirstSample(velocityEntry(voice)), 1.0f);
    Note(*p, 0x80, 60, 0);
    Note(*p, 0x90, 60, 30);
    Render(*p, 2);
    const int again = static_cast<int>(std::find(keys, keys + 32, 60) - keys);
    ASSERT_LT(again, 32);
    EXPECT_FLOAT_EQ(FirstSample(velocityEntry(again)), 30.0f / 127.0f);
    ASSERT_TRUE(p->SetParameter(kMatrixLine1 + 3, 0.0f));
    EXPECT_EQ(velocityEntry(voice), nullptr);
}

// The velocity presets play louder at 127 than at 30 over the keyboard,
// through their velocity line: clearly on the plucks, brass, leads and bass,
// gently on the pad and the strings. With the line off, velocity changes
// nothing.
TEST(OrreryProcessorRun, VelocityPresetsPlayLouderWithAHarderTouch)
{
    RestoreRate restore;
    struct Case {
        const char* name;
        double least, most; // dB from velocity 30 to 127, on every key played
    };
    const Case cases[] = {
        {"Poly Pluck", 3.0, 20.0}, {"Echo Pluck", 3.0, 20.0}, {"Soft Brass", 3.0, 20.0},  {"Solo Lead", 3.0, 20.0},
        {"Sync Lead", 3.0, 20.0},  {"Unison Lead", 3.0, 20.0}, {"Solid Bass", 3.0, 20.0}, {"Amber Pad", 1.0, 6.0},
        {"Saw Strings", 1.0, 6.0},
    };
    for (const Case& c : cases) {
        std::map<uint32_t, float> values = PatchValues(c.name);
        ASSERT_NE(values.count(kMatrixLine1 + 3), 0u) << c.name << " routes no velocity";
        for (uint8_t key : {36, 60, 84}) {
            const double soft = NoteLevelDb(values, 30, key), hard = NoteLevelDb(values, 127, key);
            EXPECT_GE(hard - soft, c.least) << c.name << " key " << int(key);
            EXPECT_LE(hard - soft, c.most) << c.name << " key " << int(key);
        }
        values[kMatrixLine1 + 3] = 0.0f;
        EXPECT_NEAR(NoteLevelDb(values, 127), NoteLevelDb(values, 30), 0.3) << c.name;
    }
}

// ---------------------------------------------------------------- resting

namespace {

uint32_t IdOf(const char* name)
{
    uint32_t id = 0;
    while (id < kParamCount && std::string(ParamName(id)) != name)
        ++id;
    EXPECT_LT(id, kParamCount) << name;
    return id;
}

pvtest::RestStep Key(int frame, uint8_t key, uint8_t velocity)
{
    return pvtest::KeysAt(frame, {pvtest::RestNote(velocity > 0, key, velocity)});
}

pvtest::RestStep Set(int frame, const char* name, float value)
{
    return {frame, {}, {{IdOf(name), value}}};
}

// The last frame, in [from, to), of a block of the normal render that peaks
// at the silence floor (-120 dBFS) or above; from when none does.
int LastLoudFrame(const pvtest::RestComparison& c, int from, int to)
{
    int last = from;
    for (int b = from / c.blockFrames; (b + 1) * c.blockFrames <= to; ++b) {
        float peak = 0.0f;
        for (int i = b * c.blockFrames; i < (b + 1) * c.blockFrames; ++i)
            peak = std::max({peak, std::fabs(c.normalLeft[size_t(i)]), std::fabs(c.normalRight[size_t(i)])});
        if (peak >= 1e-6f)
            last = (b + 1) * c.blockFrames;
    }
    return last;
}

constexpr int kRestRate = 48000;

} // namespace

// A factory patch played beside a copy that the host skips whenever it says
// it rests: no key for a while, then a note, silence, a parameter change while
// resting, a chord, a note after a long rest and one held by the sustain
// pedal. The copy sounds the same (within -90 dB), starts resting at once
// with no key, and within a second of each release's tail falling under the
// floor.
TEST(OrreryResting, AFactoryPatchSoundsTheSameWhenItsRestingBlocksAreSkipped)
{
    const int s = kRestRate;
    const std::vector<pvtest::RestStep> script = {
        Key(s * 2, 60, 100), Key(s * 2 + s / 2, 60, 0),
        Set(s * 6, "CUTOFF_FILTER", 0.4f),
        Key(s * 7, 60, 90), Key(s * 7, 64, 90), Key(s * 7, 67, 90),
        Key(s * 7 + s / 2, 60, 0), Key(s * 7 + s / 2, 64, 0), Key(s * 7 + s / 2, 67, 0),
        Key(s * 13, 72, 110), Key(s * 13 + s / 4, 72, 0),
        Set(s * 17, "FOOT_WHEEL_CONTROL", 1.0f), Key(s * 17 + s / 10, 55, 100), Key(s * 17 + s / 2, 55, 0),
        Set(s * 19, "FOOT_WHEEL_CONTROL", 0.0f)};
    const int frames = s * 24;
    // Where a release's tail must have come to rest: from the release to the
    // next event.
    const std::vector<std::pair<int, int>> tails = {
        {s * 2 + s / 2, s * 6}, {s * 7 + s / 2, s * 13}, {s * 13 + s / 4, s * 17}, {s * 19, frames}};
    for (const char* preset : {"Init", "Amber Pad", "Chorus Ensemble", "Echo Pluck", "Key Tracked Glass",
                               "Noise Sweep", "Poly Pluck", "Saw Strings", "Soft Brass", "Solid Bass"}) {
        SCOPED_TRACE(preset);
        const auto values = PatchValues(preset);
        auto normal = PatchProcessor(values);
        auto skipping = PatchProcessor(values);
        const pvtest::RestComparison c = pvtest::CompareWithResting(*normal, *skipping, float(s), frames, script);
        EXPECT_LE(c.worstDifferenceDb, -90.0);
        const int first = c.FirstSkipFrom(0);
        EXPECT_GE(first, 0);
        EXPECT_LE(first, s);
        for (const auto& [release, next] : tails) {
            const int quiet = LastLoudFrame(c, release, next);
            if (quiet + s + c.blockFrames >= next)
                continue; // the tail outlasts the gap: nothing to expect here
            const int skip = c.FirstSkipFrom(quiet);
            EXPECT_GE(skip, 0) << "release at " << release;
            EXPECT_LE(skip, quiet + s) << "release at " << release;
        }
    }
}

// Asking whether the engine rests and skipping its blocks, a tempo change
// among them, neither allocate nor lock.
TEST(OrreryResting, AskingAndSkippingNeitherAllocateNorLock)
{
    auto p = PatchProcessor(PatchValues("Chorus Ensemble"));
    Note(*p, 0x90, 60, 100);
    Render(*p, 100);
    Note(*p, 0x80, 60, 0);
    Render(*p, 48000 * 4 / 32);
    ASSERT_TRUE(p->IsResting());
    pvtest::ExpectRestIsRealTimeSafe(*p, 48000.0f, 0.0, 400 * 32 / 48000.0, [](int b, ProcessData_V3& data) {
        if (b == 200)
            data.mHeaderV3.mTempo = 90.0f;
    });
}

// A delay lengthened while resting reads the same old line; a host tempo
// that changes while the engine rests re-times the synced delay as a
// rendered block would.
TEST(OrreryResting, DelayAndTempoChangesWhileRestingKeepTheSound)
{
    const int s = kRestRate;
    auto values = PatchValues("Echo Pluck");
    values[IdOf("SYNCHRO_DELAY")] = 1.0f;
    {
        auto normal = PatchProcessor(values);
        auto skipping = PatchProcessor(values);
        pvtest::RestTransport transport;
        transport.tempo = 97.0f;
        transport.playing = true;
        const std::vector<pvtest::RestStep> script = {Key(s / 2, 60, 100), Key(s / 2 + s / 8, 60, 0),
                                                      Set(s * 20, "TIME_LEFT_DELAY", 0.95f), Key(s * 22, 64, 100),
                                                      Key(s * 22 + s / 8, 64, 0)};
        const pvtest::RestComparison c =
            pvtest::CompareWithResting(*normal, *skipping, float(s), s * 26, script, transport);
        EXPECT_LE(c.worstDifferenceDb, -90.0);
        EXPECT_GT(c.SkippedCount(), 0);
    }
    // By hand: the tempo moves from 120 to 140 in the middle of a rest (the
    // echo's tail lasts some 16 s).
    auto normal = PatchProcessor(values);
    auto skipping = PatchProcessor(values);
    float la[32], ra[32], lb[32], rb[32];
    float* outA[2] = {la, ra};
    float* outB[2] = {lb, rb};
    int skipped = 0;
    double worst = 0.0;
    for (int b = 0; b < s * 30 / 32; ++b) {
        ProcessData_V3 data;
        data.mNumOutputs = 2;
        data.mNumSamples = 32;
        data.mHeaderV3.mSampleRate = float(s);
        data.mHeaderV3.mTempo = b * 32 < s * 22 ? 120.0f : 140.0f;
        if (b == 10 || b == s * 25 / 32) {
            Note(*normal, 0x90, 60, 100);
            Note(*skipping, 0x90, 60, 100);
        }
        if (b == 20 || b == s * 25 / 32 + 10) {
            Note(*normal, 0x80, 60, 0);
            Note(*skipping, 0x80, 60, 0);
        }
        data.mOutputs = outA;
        ASSERT_TRUE(normal->ProcessBlock(&data));
        if (skipping->IsResting()) {
            skipping->SkipBlock(&data);
            std::fill_n(lb, 32, 0.0f);
            std::fill_n(rb, 32, 0.0f);
            ++skipped;
        } else {
            data.mOutputs = outB;
            ASSERT_TRUE(skipping->ProcessBlock(&data));
        }
        for (int i = 0; i < 32; ++i)
            worst = std::max({worst, double(std::fabs(la[i] - lb[i])), double(std::fabs(ra[i] - rb[i]))});
    }
    EXPECT_GT(skipped, 0);
    EXPECT_LE(20.0 * std::log10(worst + 1e-30), -90.0);
}
