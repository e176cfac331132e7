// The workstation's processor at rest: factory timbres played beside a copy
// that the host skips whenever it says it rests, which must sound the same,
// rest while no key sounds and wake complete at the next note.
#include "PatchPlayer.h"
#include "RestCheck.h"
#include "RestScripts.h"
#include "Resources.h"
#include "TyndalProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace Norvane;
using namespace Norvane::Tyndal;

namespace {

constexpr float kRate = 48000.0f;
constexpr int kSecond = 48000;

struct NullHandler : Processor::IProcessorHandler {
    void Log(const char*, int32_t) override {}
    void DumpBinary(const uint8_t*, uint64_t) override {}
};

uint32_t Id(Tyndal2Processor& p, const std::string& name)
{
    for (uint32_t id = 0; id < p.GetParameterCount(); ++id) {
        Processor::ParamInfo info;
        if (p.GetParameterInfo(id, &info) && name == info.mName)
            return id;
    }
    ADD_FAILURE() << "no parameter " << name;
    return 0;
}

// The values of a factory preset file onto a processor; a data row comes as
// "floats: ..." with an optional "fill x" for the rest of its floats.
void LoadPreset(Tyndal2Processor& p, const std::string& file)
{
    const pvtest::PatchFile patch = pvtest::ReadPatchFile(std::string(PV_SOURCE_DIR) + "/data/presets/Tyndal/" + file);
    ASSERT_FALSE(patch.values.empty()) << file;
    for (const auto& [name, value] : patch.values) {
        const uint32_t id = Id(p, name);
        if (value.rfind("floats:", 0) != 0) {
            ASSERT_TRUE(p.SetParameter(id, std::strtof(value.c_str(), nullptr))) << name;
            continue;
        }
        Processor::ParamInfo info;
        ASSERT_TRUE(p.GetParameterInfo(id, &info));
        std::vector<float> floats;
        std::istringstream words(value.substr(7));
        std::string word;
        float fill = 0.0f;
        while (words >> word) {
            if (word == "fill")
                words >> fill;
            else
                floats.push_back(std::strtof(word.c_str(), nullptr));
        }
        floats.resize(info.mDataSize / sizeof(float), fill);
        uint32_t size = static_cast<uint32_t>(floats.size() * sizeof(float));
        ASSERT_TRUE(p.SetParameterData(id, floats.data(), &size)) << name;
    }
}

constexpr auto Midi = pvtest::MidiPacket;

std::unique_ptr<Tyndal2Processor> Make(NullHandler& handler, const std::string& preset)
{
    auto p = std::make_unique<Tyndal2Processor>();
    EXPECT_NE(p->Engine(), nullptr);
    if (!p->Engine())
        return nullptr;
    EXPECT_TRUE(p->Initialize(&handler, false));
    float rate = kRate;
    EXPECT_TRUE(p->Setup(&rate));
    LoadPreset(*p, preset);
    return p;
}

class TyndalRest : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override { Resources::GetInstance().AddNewResourcesPath(TYNDAL_ENGINE_FOLDER); }
    NullHandler handler;
};

} // namespace

// No key for two seconds, a note held and released, seconds of silence, an
// edit while resting, a note after rest, a chord under the sustain pedal and
// a tempo change (the arpeggio follows it), the host rendering offline so
// both engines build their tables alike.
TEST_P(TyndalRest, SkippedBlocksSoundAsRenderedOnes)
{
    auto normal = Make(handler, GetParam());
    auto skipping = Make(handler, GetParam());
    ASSERT_TRUE(normal && skipping);
    const uint32_t volume = Id(*normal, "TimbreVolume");
    const std::vector<pvtest::RestStep> steps = {
        {2 * kSecond, {Midi(0x90, 60, 100)}, {}},
        {2 * kSecond + kSecond / 2, {Midi(0x80, 60, 0)}, {}},
        {5 * kSecond, {}, {{volume, 0.6f}}},
        {7 * kSecond, {Midi(0x90, 67, 90)}, {}},
        {7 * kSecond + kSecond / 4, {Midi(0x80, 67, 0)}, {}},
        {10 * kSecond, {Midi(0xB0, 64, 127), Midi(0x90, 48, 80), Midi(0x90, 55, 80), Midi(0x90, 64, 80)}, {}},
        {10 * kSecond + kSecond / 3, {Midi(0x80, 48, 0), Midi(0x80, 55, 0), Midi(0x80, 64, 0)}, {}},
        {11 * kSecond, {Midi(0xB0, 64, 0)}, {}},
        {14 * kSecond, {Midi(0x90, 72, 127)}, {}},
        {14 * kSecond + kSecond / 5, {Midi(0x80, 72, 0)}, {}},
    };
    pvtest::RestTransport transport;
    transport.offline = true;
    transport.playing = true;
    const pvtest::RestComparison r =
        pvtest::CompareWithResting(*normal, *skipping, kRate, 17 * kSecond, steps, transport);
    EXPECT_EQ(r.worstDifference, 0.0) << "worst difference " << r.worstDifferenceDb << " dB";

    // Rests with no key from within a second of the start, and within a
    // second of each note's sound falling under the floor.
    const int first = r.FirstSkipFrom(0);
    EXPECT_GE(first, 0);
    EXPECT_LE(first, kSecond);
    for (auto [from, end] : {std::pair{2 * kSecond, 5 * kSecond}, std::pair{7 * kSecond, 10 * kSecond},
                             std::pair{10 * kSecond, 14 * kSecond}, std::pair{14 * kSecond, 17 * kSecond}}) {
        const int silent = r.SilentFrom(from, end);
        ASSERT_GE(silent, 0) << "the note at " << from << " has not died by " << end;
        const int skip = r.FirstSkipFrom(silent);
        EXPECT_GE(skip, 0) << "no rest after the note at " << from;
        EXPECT_LE(skip - silent, kSecond) << "the note at " << from;
    }
    // The notes after rest sound from their first block.
    for (int at : {7 * kSecond, 14 * kSecond}) {
        float peak = 0.0f;
        for (int i = at; i < at + r.blockFrames; ++i)
            peak = std::max(peak, std::fabs(r.normalLeft[size_t(i)]));
        EXPECT_GT(peak, 0.0f) << "the note at " << at;
    }
    normal->Terminate();
    skipping->Terminate();
}

INSTANTIATE_TEST_SUITE_P(FactoryTimbres, TyndalRest,
                         ::testing::Values("Init.patch", "FM Tines.patch", "Rising Arpeggio.patch", "Warm Pad.patch",
                                           "Pulse Repeat.patch", "Vibrato Pad.patch"));

// An insert effect holds a tail and clocks of its own: the processor does
// not rest while a slot runs one, and does again once every slot passes its
// input on.
TEST_F(TyndalRest, AnInsertEffectInUseKeepsTheProcessorAwake)
{
    auto p = Make(handler, "Init.patch");
    ASSERT_TRUE(p);
    const uint32_t base = p->EngineParameterCount();
    float left[32] = {}, right[32] = {};
    float* outs[2] = {left, right};
    auto block = [&] {
        Processor::ProcessData_V3 data{};
        data.mHeaderV3.mSampleRate = kRate;
        data.mHeaderV3.mTempo = 120.0f;
        data.mHeaderV3.mOffline = 1;
        data.mNumSamples = 32;
        data.mNumOutputs = 2;
        data.mOutputs = outs;
        p->ProcessBlock(&data);
    };
    for (int i = 0; i < 10; ++i)
        block();
    EXPECT_TRUE(p->IsResting());
    ASSERT_TRUE(p->SetParameter(base + 0, 4.0f / 7.0f)); // slot 1: the delay
    ASSERT_TRUE(p->SetParameter(base + 1, 1.0f));        // active
    block();
    EXPECT_FALSE(p->IsResting());
    ASSERT_TRUE(p->SetParameter(base + 1, 0.0f));
    block();
    EXPECT_TRUE(p->IsResting());
    p->Terminate();
}

// The noise floor's gain draws from its generators whenever it is not a
// steady 0: the engine does not rest while the floor is turned on, and
// rests again once it is off.
TEST_F(TyndalRest, ANoiseFloorKeepsTheEngineAwake)
{
    auto p = Make(handler, "Init.patch");
    ASSERT_TRUE(p);
    const uint32_t noise = Id(*p, "OverallNoise");
    float left[32] = {}, right[32] = {};
    float* outs[2] = {left, right};
    auto blocks = [&](int n) {
        for (int i = 0; i < n; ++i) {
            Processor::ProcessData_V3 data{};
            data.mHeaderV3.mSampleRate = kRate;
            data.mHeaderV3.mTempo = 120.0f;
            data.mNumSamples = 32;
            data.mNumOutputs = 2;
            data.mOutputs = outs;
            p->ProcessBlock(&data);
        }
    };
    blocks(10);
    ASSERT_TRUE(p->IsResting());
    ASSERT_TRUE(p->SetParameter(noise, 0.5f));
    blocks(300);
    EXPECT_FALSE(p->IsResting());
    ASSERT_TRUE(p->SetParameter(noise, 0.0f));
    blocks(3000); // the gain glides down
    EXPECT_TRUE(p->IsResting());
    p->Terminate();
}
