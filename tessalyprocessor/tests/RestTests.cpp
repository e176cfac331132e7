// The processor beside a copy of itself that the host skips whenever it says
// it rests: factory patches played through scripts of keys, releases, long
// silences, a chord, a parameter change while resting and the transport
// running. The skipped copy must sound the same (within -90 dBFS), rest from
// the start when no key is pressed and within a second of the sound dying.
#include "TessalyProcessor.h"

#include "PatchSetup.h"
#include "RealTimeGuard.h"
#include "RestCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace Norvane;
using namespace Norvane::TessalyProcessorLib;

namespace {

constexpr int kRate = 48000;

pvtest::PatchFile LoadPatch(const std::string& name)
{
    return pvtest::ReadPatchFile(std::filesystem::path(PV_TESSALY_PATCHES) / (name + ".patch"));
}

uint32_t ParameterId(TessalyProcessor& p, const std::string& name)
{
    for (uint32_t i = 0; i < p.GetParameterCount(); ++i) {
        uint32_t id = 0;
        Processor::ParamInfo info;
        p.GetParameterInfoByIndex(i, &id, &info);
        if (name == info.mName)
            return id;
    }
    ADD_FAILURE() << "no parameter " << name;
    return 0;
}

Processor::NorvaneMIDIPacket Key(int note, int velocity)
{
    Processor::NorvaneMIDIPacket m;
    m.mStatus = velocity > 0 ? 0x90 : 0x80;
    m.mData1 = static_cast<uint8_t>(note);
    m.mData2 = static_cast<uint8_t>(velocity);
    m.mSize = 3;
    return m;
}

int Frames(double seconds)
{
    return static_cast<int>(seconds * kRate);
}

pvtest::RestStep Keys(double at, std::vector<int> notes, int velocity)
{
    pvtest::RestStep s;
    s.frame = Frames(at);
    for (int n : notes)
        s.midi.push_back(Key(n, velocity));
    return s;
}

// The last frame at or after `from` of a block whose sound lies above
// -120 dBFS, before `until`; -1 when every block from there is below it.
int LastAudibleFrame(const pvtest::RestComparison& r, int from, int until)
{
    int last = -1;
    const int n = r.blockFrames;
    for (int b = from / n; (b + 1) * n <= until && (b + 1) * n <= static_cast<int>(r.normalLeft.size()); ++b)
        for (int i = b * n; i < (b + 1) * n; ++i)
            if (std::fabs(r.normalLeft[size_t(i)]) > 1e-6f || std::fabs(r.normalRight[size_t(i)]) > 1e-6f)
                last = (b + 1) * n;
    return last;
}

struct Script {
    const char* what;
    double seconds;
    std::vector<pvtest::RestStep> steps;
    // Where a release ends a passage the engine must come to rest in, and
    // the next event after it.
    std::vector<std::pair<double, double>> rests;
    pvtest::RestTransport transport;
};

std::vector<Script> Scripts(TessalyProcessor& p)
{
    const uint32_t cutoff = ParameterId(p, "CUT_OFF");
    pvtest::RestStep cutoffChange;
    cutoffChange.frame = Frames(3.5);
    cutoffChange.params.push_back({cutoff, 0.8f});
    pvtest::RestTransport running;
    running.playing = true;
    running.tempo = 133.0f;
    running.startPosition = 3.25f;
    return {
        {"no key", 3.0, {}, {{0.0, 3.0}}, {}},
        {"key, release, silence, key again",
         8.0,
         {Keys(0.2, {60}, 100), Keys(0.7, {60}, 0), Keys(5.0, {64}, 90), Keys(5.4, {64}, 0)},
         {{0.7, 5.0}, {5.4, 8.0}},
         {}},
        {"chord, then a key after a parameter change while resting",
         7.0,
         {Keys(0.1, {48, 55, 60, 64}, 110), Keys(0.9, {48, 55, 60, 64}, 0), cutoffChange, Keys(4.5, {67}, 100),
          Keys(5.0, {67}, 0)},
         {{0.9, 3.5}, {5.0, 7.0}},
         {}},
        {"transport running", 6.0, {Keys(0.3, {57}, 100), Keys(0.8, {57}, 0), Keys(4.0, {62}, 100), Keys(4.3, {62}, 0)},
         {{0.8, 4.0}, {4.3, 6.0}},
         running},
    };
}

struct PatchCase {
    const char* name;
    bool rests; // false: the patch keeps something running that is heard later
    bool exact; // the skipped copy sounds bit for bit the same
};

} // namespace

// Every script on every patch: the skipped copy sounds as the one that ran
// throughout; a patch that rests does so from the start with no key, within
// a second of its sound falling under -120 dBFS after a release, and a key
// after rest sounds complete from its first block.
TEST(TessalyRest, SkippedBlocksAreNeverHeard)
{
    // The poly patches rest exactly; the mono ones play their last skipped
    // blocks before a key, so the filter's memory may differ far below -90 dB.
    const PatchCase cases[] = {
        {"Init", true, false},         {"Poly Pad", true, true},         {"Noise Snap", true, true},
        {"Chorus Delay Lead", true, false}, {"Arpeggio", true, false}, {"Portamento Lead", true, false},
        {"Sync Scream", true, false},  {"Rubber Bass", true, false},     {"Filter Sweep", true, false},
        {"Bright Lead", true, false},  {"Vowel Lead", true, false},      {"Motion Sweep", true, false},
    };
    for (const PatchCase& c : cases) {
        const pvtest::PatchFile patch = LoadPatch(c.name);
        TessalyProcessor probe;
        tessalytest::SetUpPatch(probe, patch);
        for (const Script& script : Scripts(probe)) {
            SCOPED_TRACE(std::string(c.name) + ": " + script.what);
            TessalyProcessor normal, skipping;
            tessalytest::SetUpPatch(normal, patch);
            tessalytest::SetUpPatch(skipping, patch);
            const int frames = Frames(script.seconds);
            const pvtest::RestComparison r =
                pvtest::CompareWithResting(normal, skipping, kRate, frames, script.steps, script.transport);
            EXPECT_LE(r.worstDifferenceDb, -90.0);
            if (c.exact) {
                EXPECT_EQ(r.worstDifference, 0.0);
            }
            if (!c.rests) {
                EXPECT_EQ(r.SkippedCount(), 0);
                continue;
            }
            for (const auto& [from, until] : script.rests) {
                const int end = LastAudibleFrame(r, Frames(from), Frames(until));
                const int quietFrom = end < 0 ? Frames(from) : end;
                if (quietFrom + kRate > Frames(until))
                    continue; // still sounding too close to the passage's end to tell
                const int skip = r.FirstSkipFrom(quietFrom);
                EXPECT_GE(skip, 0) << "no rest after " << from << " s";
                EXPECT_LE(skip, quietFrom + kRate) << "rest later than a second after the sound died at "
                                                   << double(quietFrom) / kRate << " s";
            }
        }
    }
}

// The host's tempo changes while the engine rests: the skipped copy follows it
// as the one that runs, and a key after it sounds the same.
TEST(TessalyRest, ATempoChangeWhileRestingIsFollowed)
{
    for (const char* name : {"Poly Pad", "Arpeggio", "Chorus Delay Lead"}) {
        SCOPED_TRACE(name);
        const pvtest::PatchFile patch = LoadPatch(name);
        TessalyProcessor normal, skipping;
        tessalytest::SetUpPatch(normal, patch);
        tessalytest::SetUpPatch(skipping, patch);
        // The delay and the LFO locked to the tempo.
        for (TessalyProcessor* p : {&normal, &skipping})
            for (const char* sync : {"SYNC_DELAI", "LFO_SYNC"})
                p->SetParameter(ParameterId(*p, sync), 1.0f);
        std::vector<float> l(44), r(44), sl(44), sr(44);
        float* outs[2] = {l.data(), r.data()};
        float* skippedOuts[2] = {sl.data(), sr.data()};
        double worst = 0.0;
        int skippedAfterChange = 0;
        const int change = Frames(1.5) / 44, keyOn = Frames(3.0) / 44, keyOff = Frames(3.4) / 44;
        for (int b = 0; b < Frames(5.0) / 44; ++b) {
            Processor::ProcessData_V3 data{};
            data.mNumSamples = 44;
            data.mHeaderV3.mSampleRate = kRate;
            data.mHeaderV3.mTempo = b < change ? 120.0f : 87.0f;
            data.mHeaderV3.mPlaying = true;
            data.mHeader = data.mHeaderV3;
            const bool event = b == keyOn || b == keyOff;
            for (TessalyProcessor* p : {&normal, &skipping})
                if (event) {
                    const Processor::NorvaneMIDIPacket m = Key(64, b == keyOn ? 100 : 0);
                    p->ProcessMidiEvent(&m);
                }
            data.mOutputs = outs;
            normal.ProcessBlock(&data);
            if (!event && skipping.IsResting()) {
                skipping.SkipBlock(&data);
                std::fill(sl.begin(), sl.end(), 0.0f);
                std::fill(sr.begin(), sr.end(), 0.0f);
                skippedAfterChange += b > change ? 1 : 0;
            } else {
                data.mOutputs = skippedOuts;
                skipping.ProcessBlock(&data);
            }
            for (int i = 0; i < 44; ++i)
                worst = std::max({worst, double(std::fabs(l[size_t(i)] - sl[size_t(i)])),
                                  double(std::fabs(r[size_t(i)] - sr[size_t(i)]))});
        }
        EXPECT_GT(skippedAfterChange, 0);
        EXPECT_LE(worst, 3.2e-5); // -90 dBFS
        EXPECT_DOUBLE_EQ(normal.Tempo(), skipping.Tempo());
    }
}

// The mono patch's filter over its range: a low cutoff or a resonance near
// ringing by itself keeps a long memory of the free-running oscillators, so
// the engine must not rest there; where it rests, a key after the rest sounds
// as in the copy that ran.
TEST(TessalyRest, MonoFilterRestsOnlyWhereItsMemoryDies)
{
    struct Row {
        float cutoff, emphasis;
        bool rests;
    };
    const Row rows[] = {{0.5f, 0.0f, true},  {0.9f, 0.7f, true},  {0.3f, 0.3f, true}, {0.0f, 0.6f, false},
                        {0.2f, 0.7f, false}, {0.5f, 0.8f, false}, {0.9f, 1.0f, false}};
    const pvtest::PatchFile patch = LoadPatch("Init");
    for (const Row& row : rows) {
        SCOPED_TRACE("cutoff " + std::to_string(row.cutoff) + ", emphasis " + std::to_string(row.emphasis));
        TessalyProcessor normal, skipping;
        for (TessalyProcessor* p : {&normal, &skipping}) {
            tessalytest::SetUpPatch(*p, patch);
            p->SetParameter(ParameterId(*p, "CUT_OFF"), row.cutoff);
            p->SetParameter(ParameterId(*p, "EMPHASIS"), row.emphasis);
        }
        const pvtest::RestComparison r = pvtest::CompareWithResting(
            normal, skipping, kRate, Frames(4.0), {Keys(0.1, {60}, 100), Keys(0.5, {60}, 0), Keys(3.0, {48}, 100)});
        EXPECT_LE(r.worstDifferenceDb, -90.0);
        EXPECT_EQ(r.SkippedCount() > 0, row.rests);
    }
}

// Asking whether the engine rests, skipping its blocks (a tempo change and the
// transport among them) and waking it with a key neither allocate nor lock.
TEST(TessalyRest, AskingSkippingAndWakingNeitherAllocateNorLock)
{
    for (const char* name : {"Init", "Poly Pad"}) {
        SCOPED_TRACE(name);
        TessalyProcessor p;
        tessalytest::SetUpPatch(p, LoadPatch(name));
        float l[44], r[44];
        float* outs[2] = {l, r};
        Processor::NorvaneMIDIPacket on = Key(60, 100), off = Key(60, 0);
        Processor::ProcessData_V3 data{};
        data.mOutputs = outs;
        data.mNumSamples = 44;
        data.mHeaderV3.mTempo = 120.0f;
        p.ProcessMidiEvent(&on);
        for (int b = 0; b < 100; ++b)
            p.ProcessBlock(&data);
        p.ProcessMidiEvent(&off);
        for (int b = 0; b < kRate * 3 / 44; ++b)
            p.ProcessBlock(&data);
        ASSERT_TRUE(p.IsResting());
        Norvane::Test::RealTimeGuard guard;
        int skipped = 0;
        for (int b = 0; b < 400; ++b) {
            if (b == 100)
                data.mHeaderV3.mTempo = 90.0f;
            data.mHeaderV3.mPlaying = b >= 200 && b < 300;
            if (p.IsResting()) {
                p.SkipBlock(&data);
                ++skipped;
            } else {
                p.ProcessBlock(&data);
            }
        }
        p.ProcessMidiEvent(&on);
        p.ProcessBlock(&data);
        EXPECT_EQ(guard.Allocations(), 0);
        EXPECT_EQ(guard.Locks(), 0);
        EXPECT_GE(skipped, 390);
    }
}

// The motion recorder's trail goes out to the editor in the block after it
// moves (as a note plays, and once more when the voice's trail clears at the
// release) with what the engine holds, and no block where it stood still
// publishes it again.
TEST(TessalyRest, TheRecorderTrailIsPublishedWhenItMovesAndOnlyThen)
{
    TessalyProcessor p;
    tessalytest::SetUpPatch(p, LoadPatch("Motion Sweep"));
    float l[44], r[44];
    float* outs[2] = {l, r};
    Processor::ProcessData_V3 data{};
    data.mOutputs = outs;
    data.mNumSamples = 44;
    data.mHeaderV3.mTempo = 120.0f;
    const Tessaly::MotionRecorder& rec = *p.Engine().recorders[0];
    std::vector<float> published(sizeof(rec.trail) / sizeof(float), 0.0f);
    int publications = 0, cleared = 0;
    // What the set-up left to publish (a tooltip among it) goes out first.
    {
        Processor::ParamDataPacket* list = nullptr;
        int32_t count = 0;
        while (p.GetOutputParamData(&list, &count))
            ;
    }
    const Processor::NorvaneMIDIPacket on = Key(60, 100), off = Key(60, 0);
    p.ProcessMidiEvent(&on);
    const int release = Frames(2.5) / 44;
    for (int b = 0; b < Frames(4.0) / 44; ++b) {
        if (b == release)
            p.ProcessMidiEvent(&off);
        p.ProcessBlock(&data);
        const bool moved = std::memcmp(published.data(), rec.trail, sizeof(rec.trail)) != 0;
        Processor::ParamDataPacket* list = nullptr;
        int32_t count = 0;
        const bool sent = p.GetOutputParamData(&list, &count);
        ASSERT_EQ(sent, moved) << "block " << b;
        if (!sent)
            continue;
        ASSERT_EQ(count, 8);
        ASSERT_EQ(list[4].mId, 167u);
        ASSERT_EQ(list[4].mSize, sizeof(rec.trail));
        EXPECT_EQ(std::memcmp(list[4].mData, rec.trail, sizeof(rec.trail)), 0) << "block " << b;
        std::memcpy(published.data(), rec.trail, sizeof(rec.trail));
        ++publications;
        cleared += b >= release && rec.trail[0][0] == 0.0f ? 1 : 0;
    }
    EXPECT_GE(publications, 3);
    EXPECT_EQ(cleared, 1);
}
