// The modular synthesizer beside a copy that the host skips whenever it says
// it rests: the factory patches sound the same, rest with no key and rest
// again within a second of each release's tail falling under the floor.
#include "LoudScan.h"
#include "PelloranProcessor.h"

#include "PatchPlayer.h"
#include "RestCheck.h"
#include "RestScripts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace Norvane::Pelloran;
using Norvane::Processor::NorvaneMIDIPacket;

namespace {

constexpr int kRate = 48000;

uint32_t IdOf(const std::string& name)
{
    for (uint32_t id = 0; id < kParameterCount; ++id)
        if (name == ParamName(id))
            return id;
    ADD_FAILURE() << name;
    return kParameterCount;
}

float ValueOf(const std::string& text)
{
    const size_t slash = text.find('/');
    return slash == std::string::npos ? std::stof(text)
                                      : std::stof(text.substr(0, slash)) / std::stof(text.substr(slash + 1));
}

// A processor at 48 kHz on its default patch with a factory patch's values
// set over it, as the plug-in sends them.
std::unique_ptr<PelloranProcessor> PatchProcessor(const pvtest::PatchFile& patch)
{
    auto p = std::make_unique<PelloranProcessor>();
    EXPECT_TRUE(p->Initialize(nullptr, false));
    float rate = float(kRate);
    EXPECT_TRUE(p->Setup(&rate));
    std::vector<uint8_t> chunk(kStateBlockBytes);
    uint64_t size = kStateBlockBytes;
    EXPECT_TRUE(p->GetState(chunk.data(), &size));
    EXPECT_TRUE(p->SetState(chunk.data(), size));
    for (const auto& [name, value] : patch.values)
        if (const uint32_t id = IdOf(name); id < kParameterCount)
            p->SetParameter(id, ValueOf(value));
    return p;
}

pvtest::RestStep Key(int frame, uint8_t key, uint8_t velocity)
{
    return pvtest::KeysAt(frame, {pvtest::RestNote(velocity > 0, key, velocity)});
}

// The end of the last block in [from, to) of the normal render that peaks at
// the floor (-120 dBFS) or above; from when none does.
int LastLoudFrame(const pvtest::RestComparison& c, int from, int to)
{
    int last = from;
    for (int b = from / c.blockFrames; (b + 1) * c.blockFrames <= to; ++b)
        for (int i = b * c.blockFrames; i < (b + 1) * c.blockFrames; ++i)
            if (std::fabs(c.normalLeft[size_t(i)]) >= 1e-6f || std::fabs(c.normalRight[size_t(i)]) >= 1e-6f) {
                last = (b + 1) * c.blockFrames;
                break;
            }
    return last;
}

} // namespace

// No key for two seconds, a note, silence, a parameter change while resting,
// a chord, a note after a long rest; once with the transport running.
TEST(PelloranResting, FactoryPatchesSoundTheSameWhenTheirRestingBlocksAreSkipped)
{
    const int s = kRate;
    const uint32_t volume = IdOf("VOLUME_GENERAL");
    const std::vector<pvtest::RestStep> script = {
        Key(s * 2, 60, 100), Key(s * 2 + s / 2, 60, 0), {s * 6, {}, {{volume, 0.5f}}},
        Key(s * 7, 60, 90), Key(s * 7, 64, 90), Key(s * 7, 67, 90),
        Key(s * 7 + s / 2, 60, 0), Key(s * 7 + s / 2, 64, 0), Key(s * 7 + s / 2, 67, 0),
        Key(s * 13, 72, 110), Key(s * 13 + s / 4, 72, 0)};
    const int frames = s * 17;
    const std::vector<std::pair<int, int>> tails = {
        {s * 2 + s / 2, s * 6}, {s * 7 + s / 2, s * 13}, {s * 13 + s / 4, frames}};
    int resting = 0, patches = 0;
    for (const auto& entry : std::filesystem::directory_iterator(PV_PELLORAN_PRESET_DIR)) {
        pvtest::PatchFile patch = pvtest::ReadPatchFile(entry.path());
        // Over the starting patch, so that every patch has its keyed voice.
        if (patch.name != "Init") {
            pvtest::PatchFile over = pvtest::ReadPatchFile(std::filesystem::path(PV_PELLORAN_PRESET_DIR) / "Init.patch");
            over.values.insert(over.values.end(), patch.values.begin(), patch.values.end());
            over.name = patch.name;
            patch = over;
        }
        for (const bool transport : {false, true}) {
            SCOPED_TRACE(patch.name + (transport ? ", transport running" : ""));
            auto normal = PatchProcessor(patch);
            auto skipping = PatchProcessor(patch);
            pvtest::RestTransport running;
            running.playing = transport;
            const pvtest::RestComparison c =
                pvtest::CompareWithResting(*normal, *skipping, float(s), frames, script, running);
            EXPECT_LE(c.worstDifferenceDb, -90.0);
            ++patches;
            resting += c.SkippedCount() > 0 ? 1 : 0;
            // A patch that sounds of itself (sequencer or LFO gates) need not
            // rest; one that is silent with no key rests within a second.
            if (LastLoudFrame(c, 0, s * 2) == 0) {
                const int first = c.FirstSkipFrom(0);
                EXPECT_GE(first, 0);
                EXPECT_LE(first, s);
            }
            for (const auto& [release, next] : tails) {
                const int quiet = LastLoudFrame(c, release, next);
                if (quiet + s + c.blockFrames >= next)
                    continue; // the tail outlasts the gap
                const int skip = c.FirstSkipFrom(quiet);
                EXPECT_GE(skip, 0) << "release at " << release;
                EXPECT_LE(skip, quiet + s) << "release at " << release;
            }
        }
    }
    EXPECT_GE(patches, 20);
    EXPECT_GE(resting, patches / 2);
}

// Asking whether the engine rests and skipping its blocks, a tempo change and
// the transport among them, neither allocate nor lock.
TEST(PelloranResting, AskingAndSkippingNeitherAllocateNorLock)
{
    auto p = PatchProcessor(pvtest::ReadPatchFile(std::filesystem::path(PV_PELLORAN_PRESET_DIR) / "Init.patch"));
    float l[44], r[44];
    float* outs[2] = {l, r};
    Norvane::Processor::ProcessData_V3 data{};
    data.mOutputs = outs;
    data.mNumSamples = 44;
    data.mHeaderV3.mTempo = 120.0f;
    p->PlayNote(60, 100, 0);
    for (int b = 0; b < 100; ++b)
        p->ProcessBlock(&data);
    p->PlayNote(60, 0, 0);
    for (int b = 0; b < kRate * 3 / 44; ++b)
        p->ProcessBlock(&data);
    ASSERT_TRUE(p->IsResting());
    pvtest::ExpectRestIsRealTimeSafe(
        *p, float(kRate), 0.0, 400 * 44 / double(kRate), [](int b, Norvane::Processor::ProcessData_V3& data) {
            if (b == 100)
                data.mHeaderV3.mTempo = 90.0f;
            data.mHeaderV3.mPlaying = b >= 200 && b < 300;
        });
}

// A skipped block leaves the engine where a rendered one does: after each
// rest every block of a factory patch, the notes that end the rests among
// them, sounds bit for bit as in a copy that rendered every block; once with
// the transport running.
TEST(PelloranResting, SkippedBlocksLeaveTheEngineWhereRenderedBlocksDo)
{
    const int s = kRate;
    const std::vector<pvtest::RestStep> script = {
        Key(s, 60, 100),           Key(s + s / 2, 60, 0),     Key(s * 4, 64, 90),  Key(s * 4, 67, 90),
        Key(s * 4 + s / 4, 64, 0), Key(s * 4 + s / 4, 67, 0), Key(s * 7, 72, 110), Key(s * 7 + s / 2, 72, 0)};
    const pvtest::PatchFile init = pvtest::ReadPatchFile(std::filesystem::path(PV_PELLORAN_PRESET_DIR) / "Init.patch");
    std::vector<pvtest::PatchFile> patchList;
    for (const auto& entry : std::filesystem::directory_iterator(PV_PELLORAN_PRESET_DIR)) {
        pvtest::PatchFile patch = pvtest::ReadPatchFile(entry.path());
        if (patch.name != "Init") {
            pvtest::PatchFile over = init;
            over.values.insert(over.values.end(), patch.values.begin(), patch.values.end());
            over.name = patch.name;
            patch = over;
        }
        patchList.push_back(patch);
    }
    // Time that runs on through a rest: LFO1 on the oscillator's pitch, the
    // sawtooth through the mixer and the ladder, chorus and echo in the path.
    pvtest::PatchFile moving = init;
    moving.name = "vibrato through mixer, ladder, chorus and echo";
    for (const auto& value : std::vector<std::pair<std::string, std::string>>{{"IN_FM1_OSC1", "95/159"},
                                                                              {"AMOUNT_FM1_OSC1", "0.55"},
                                                                              {"INPUT1_SUPERMIXE", "1/159"},
                                                                              {"GAIN1_SUPERMIXE", "0.75"},
                                                                              {"INPUT_FILTRE1", "58/159"},
                                                                              {"SELECT_FILTRE1", "0.3"},
                                                                              {"INPUT_VCA1", "46/159"},
                                                                              {"CHORUS_VCA1", "0"},
                                                                              {"DELAI_VCA1", "0"}})
        moving.values.push_back(value);
    patchList.push_back(moving);
    int patches = 0, woken = 0;
    for (const pvtest::PatchFile& patch : patchList) {
        for (const bool transport : {false, true}) {
            SCOPED_TRACE(patch.name + (transport ? ", transport running" : ""));
            auto rendered = PatchProcessor(patch);
            auto skipping = PatchProcessor(patch);
            pvtest::RestTransport running;
            running.playing = transport;
            const pvtest::RestComparison run =
                pvtest::CompareWithResting(*rendered, *skipping, float(s), s * 9, script, running);
            EXPECT_EQ(run.firstRunDifference, -1);
            ++patches;
            woken += run.wakes > 0 ? 1 : 0;
        }
    }
    EXPECT_GE(patches, 20);
    EXPECT_GE(woken, patches / 2);
}

// The rest check's scan over a block: a sample at or above the level in size
// anywhere (in the vectors or in the last few samples), of either sign, or a
// NaN, makes the block loud; samples just under it, zeros of either sign and
// an empty block do not.
TEST(PelloranResting, TheLoudnessScanFindsEverySampleAtOrAboveTheLevel)
{
    constexpr float kLevel = 1e-6f;
    const float under = std::nextafter(kLevel, 0.0f);
    for (int32_t frames = 0; frames <= 11; ++frames) {
        std::vector<float> x(static_cast<size_t>(frames), under);
        for (int32_t i = 0; i < frames; i += 2)
            x[size_t(i)] = -under;
        EXPECT_FALSE(AnyReaches(x.data(), frames, kLevel)) << frames;
        std::fill(x.begin(), x.end(), -0.0f);
        EXPECT_FALSE(AnyReaches(x.data(), frames, kLevel)) << frames;
        for (int32_t at = 0; at < frames; ++at)
            for (const float loud : {kLevel, -kLevel, 1.0f, -INFINITY, NAN}) {
                std::vector<float> y(static_cast<size_t>(frames), 0.0f);
                y[size_t(at)] = loud;
                EXPECT_TRUE(AnyReaches(y.data(), frames, kLevel)) << frames << " at " << at << " " << loud;
            }
    }
}
