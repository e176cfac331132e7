// The mixer engine saying it rests: a host that skips its blocks whenever it
// rests and a block brings no parameter and only silent slot inputs hears
// exactly what a host that runs every block hears, meters included.
#include "TestSupport.h"

#include "PolyvaultParameters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

using namespace mixertest;
using namespace Norvane::Polyvault;
using Norvane::Processor::IProcessorRest;

namespace {

constexpr float kRate = 48000.0f;
constexpr uint32_t kBlock = 32;

// What happens at a frame: a burst of tone on slot 1 starts, or parameters are set.
struct Step {
    int frame;
    int toneFrames = 0;
    std::vector<std::pair<uint32_t, float>> params = {};
};

struct Twin {
    PolyvaultProcessor engine;
    Host host{&engine, kRate, 120.0f};
};

struct RestCase {
    const char* name;
    int32_t type; // send bus 1's effect, 0 for none
    std::vector<std::pair<const char*, float>> values;
    std::vector<Step> steps;
    int frames;
    bool offline;
};

struct Played {
    float worst = 0.0f;
    int skipped = 0;
    int firstSkip = -1; // frame
    std::vector<bool> skips;
    Stereo out;
    uint64_t still = 0; // skipped blocks that ran nothing
};

// Plays the case on a mixer that runs every block and on one skipped
// whenever it rests.
Played Play(const RestCase& c)
{
    Twin normal, skipping;
    Played result;
    for (Twin* t : {&normal, &skipping}) {
        t->host.mOffline = c.offline;
        EXPECT_TRUE(t->host.Start(kRate));
        t->host.SetUnityMix();
        t->host.Set(kSlot1Send1, 0.8f);
        t->host.Set(kSend1Gain, kUnity);
        t->host.Set(kSend1FxType, static_cast<float>(c.type) / 13.0f);
        t->host.Set(kSend1Active, c.type != 0 ? 1.0f : 0.0f);
        for (const auto& [name, value] : c.values)
            t->host.Set(IdOf(t->engine, name), value);
    }
    auto* rest = dynamic_cast<IProcessorRest*>(&skipping.engine);
    EXPECT_NE(rest, nullptr);
    const Stereo tone = Sine(static_cast<size_t>(c.frames), 330.0, kRate, 0.5f);
    Stereo silence(kBlock);
    int toneUntil = -1;
    size_t next = 0;
    for (int start = 0; start + static_cast<int>(kBlock) <= c.frames; start += kBlock) {
        bool params = false;
        for (; next < c.steps.size() && c.steps[next].frame < start + static_cast<int>(kBlock); ++next) {
            const Step& step = c.steps[next];
            if (step.toneFrames > 0)
                toneUntil = step.frame + step.toneFrames;
            for (const auto& [id, value] : step.params) {
                normal.engine.SetParameter(id, value);
                skipping.engine.SetParameter(id, value);
                params = true;
            }
        }
        const bool sound = start < toneUntil;
        Stereo a, b;
        normal.host.Run(kBlock, sound ? &tone : nullptr, nullptr, &a, static_cast<size_t>(start));
        const bool skip = !params && !sound && rest && rest->IsResting();
        if (skip) {
            ProcessData_V3 record;
            record.mHeader.mSampleRate = record.mHeaderV3.mSampleRate = kRate;
            record.mHeader.mTempo = record.mHeaderV3.mTempo = 120.0f;
            record.mHeader.mOffline = record.mHeaderV3.mOffline = c.offline ? 1 : 0;
            record.mNumSamples = kBlock;
            rest->SkipBlock(&record);
            b = Stereo(kBlock);
            ++result.skipped;
            if (result.firstSkip < 0)
                result.firstSkip = start;
        } else {
            skipping.host.Run(kBlock, sound ? &tone : nullptr, nullptr, &b, static_cast<size_t>(start));
        }
        result.skips.push_back(skip);
        for (uint32_t i = 0; i < kBlock; ++i)
            result.worst = std::max({result.worst, std::fabs(a.l[i] - b.l[i]), std::fabs(a.r[i] - b.r[i])});
        result.out.l.insert(result.out.l.end(), a.l.begin(), a.l.end());
    }
    for (uint32_t m = 0; m < PolyvaultEffectsProcessor::kMeters; ++m)
        EXPECT_EQ(normal.host.Get(kFirstMeter + m), skipping.host.Get(kFirstMeter + m)) << "meter " << m;
    EXPECT_EQ(normal.host.Get(kFadeCurrent), skipping.host.Get(kFadeCurrent));
    result.still = skipping.engine.StillSkips();
    return result;
}

} // namespace

TEST(RestingMixer, SkippedBlocksSoundAsRunOnes)
{
    const int second = static_cast<int>(kRate);
    const std::vector<std::pair<const char*, float>> delay = {{"Send1_delay_time1", 0.4f},
                                                              {"Send1_delay_feedback1", 0.5f},
                                                              {"Send1_delay_dry/wet", 1.0f}};
    const std::vector<std::pair<const char*, float>> reverb = {{"Send1_dattoro-reverb_decay", 0.6f},
                                                               {"Send1_dattoro-reverb_dry/wet", 1.0f}};
    const RestCase kCases[] = {
        {"no bus: silence, a burst, silence, a burst", 0, {}, {{second, 4800}, {3 * second, 4800}}, 4 * second, false},
        // Offline: the bus has its module from the first block on in both
        // mixers, not whenever the worker hands it over.
        {"delay tail, then a burst after rest", kEffectDelay, delay, {{0, 4800}, {14 * second, 4800}}, 15 * second,
         true},
        {"reverb tail, then a burst after rest", kEffectPlateReverb, reverb, {{0, 4800}, {12 * second, 4800}},
         13 * second, true},
        // Settings while resting: the master, a send level and a preset load
        // that clears the stages and fades the output in again.
        // With no bus module and no sound yet (the meters at 0), skipped
        // blocks that follow a settled one run nothing: the master volume's
        // glide, heard by the burst that comes during it, and a load's fade
        // and fade-in must still come out as in the mixer that runs every
        // block.
        {"no bus: a volume change while resting", 0, {}, {{second, 0, {{kMasterVolume, 0.5f}}}, {second + 4800, 2400}},
         2 * second, false},
        {"no bus: a preset load while resting",
         0,
         {},
         {{second, 0, {{kPresetLoading, 1.0f}}}, {second + 960, 0, {{kPresetLoading, 0.0f}}}, {second + 2400, 2400}},
         2 * second,
         false},
        {"settings and a preset load while resting",
         kEffectDelay,
         delay,
         {{0, 2400},
          {9 * second, 0, {{kMasterVolume, 0.5f}}},
          {9 * second + 4000, 0, {{kSlot1Send1, 0.3f}}},
          {10 * second, 0, {{kPresetLoading, 1.0f}}},
          {10 * second + 960, 0, {{kPresetLoading, 0.0f}}},
          {10 * second + 2400, 2400}},
         12 * second,
         true},
    };
    for (const RestCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const Played played = Play(c);
        EXPECT_EQ(played.worst, 0.0f) << "against the mixer that runs every block";
        EXPECT_GT(played.skipped, 0);
        if (c.type == 0) {
            EXPECT_GT(played.still, 0u) << "skipped blocks that ran nothing";
        }
        // The last burst comes back after skipped blocks and is heard.
        const int lastBurst = c.steps.back().frame;
        const size_t before = static_cast<size_t>(lastBurst / static_cast<int>(kBlock)) - 1;
        EXPECT_TRUE(played.skips[before]) << "rested before the last burst";
        EXPECT_GT(Peak(played.out.l, static_cast<size_t>(lastBurst)), 0.01f);
    }
}

TEST(RestingMixer, RestsOnlyOnceItsStagesSleep)
{
    const int second = static_cast<int>(kRate);
    const RestCase c{"delay tail",
                     kEffectDelay,
                     {{"Send1_delay_time1", 0.4f}, {"Send1_delay_feedback1", 0.5f}, {"Send1_delay_dry/wet", 1.0f}},
                     {{0, 4800}},
                     12 * second,
                     true};
    const Played played = Play(c);
    // While the echoes sound the mixer runs; it rests once the bus sleeps.
    ASSERT_GE(played.firstSkip, 0);
    int lastSound = 0;
    for (size_t i = 0; i < played.out.l.size(); ++i)
        if (played.out.l[i] != 0.0f)
            lastSound = static_cast<int>(i);
    EXPECT_GT(played.firstSkip, lastSound - static_cast<int>(kBlock));
    for (size_t b = static_cast<size_t>(played.firstSkip / static_cast<int>(kBlock)); b < played.skips.size(); ++b)
        ASSERT_TRUE(played.skips[b]) << "block " << b << " after the first rest";
}
