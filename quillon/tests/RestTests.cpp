// The expander synth rests while nothing sounds: beside a copy that runs
// every block, a copy skipped whenever it says it rests renders the same
// factory presets alike, and it rests from the load and again soon after
// each sound has died.
#include "CastorQuillonProcessor.h"
#include "FactoryPresetValues.h"
#include "RestScripts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

using namespace Norvane::Processor;
using Norvane::Quillon::CastorQuillonProcessor;

namespace {

constexpr float kRate = 48000.0f;

uint32_t IdOf(CastorQuillonProcessor& p, const char* name);

// The preset, with the delay switched off when `delayOff`.
std::unique_ptr<CastorQuillonProcessor> Loaded(const char* preset, bool delayOff = false)
{
    auto p = std::make_unique<CastorQuillonProcessor>();
    p->Initialize(nullptr, false);
    float rate = kRate;
    p->Setup(&rate);
    pvtest::ApplyFactoryPreset(*p, std::filesystem::path(PV_SOURCE_DIR) / "data/presets/Quillon", "Quillon", preset,
                               "");
    if (delayOff)
        p->SetParameter(IdOf(*p, "Delay On/Off"), 0.0f);
    return p;
}

uint32_t IdOf(CastorQuillonProcessor& p, const char* name)
{
    for (uint32_t id = 0; id < p.GetParameterCount(); ++id) {
        ParamInfo info;
        if (p.GetParameterInfo(id, &info) && std::strcmp(info.mName, name) == 0)
            return id;
    }
    ADD_FAILURE() << "no parameter " << name;
    return 0;
}

// Two processors loaded alike play the same steps: the first renders every
// block, the second is skipped, as the host skips it, whenever it rests and
// the block brings nothing. Gives the first frame of a block the second ran
// whose output differs from the first's in any bit (-1 when none does) and
// how many blocks it ran right after a skipped one.
struct SkipRun {
    int firstDifference = -1;
    int wakes = 0;
};

SkipRun PlayBesideSkipping(CastorQuillonProcessor& rendered, CastorQuillonProcessor& skipping, int frames,
                           const std::vector<pvtest::RestStep>& steps)
{
    SkipRun run;
    constexpr int n = 32;
    float a[2][n], b[2][n];
    float* outA[2] = {a[0], a[1]};
    float* outB[2] = {b[0], b[1]};
    size_t next = 0;
    bool skippedLast = false;
    for (int start = 0; start + n <= frames; start += n) {
        std::vector<NorvaneMIDIPacket> midi;
        for (; next < steps.size() && steps[next].frame < start + n; ++next)
            for (NorvaneMIDIPacket packet : steps[next].midi) {
                packet.mSampleOffset = std::max(0, steps[next].frame - start);
                packet.mSize = 3;
                midi.push_back(packet);
            }
        ProcessData_V3 data{};
        data.mHeader.mSampleRate = kRate;
        data.mHeader.mTempo = 120.0f;
        data.mHeader.mPlaying = true;
        data.mHeaderV3 = data.mHeader;
        data.mMusicalPosition = 2.0f * float(start) / kRate;
        data.mNumOutputs = 2;
        data.mNumSamples = n;
        auto runBlock = [&](CastorQuillonProcessor& p, float** outs) {
            ProcessData_V3 record = data;
            record.mOutputs = outs;
            p.BeginBlock();
            p.EndParameterChanges();
            for (const NorvaneMIDIPacket& m : midi)
                p.ProcessMidiEvent(&m);
            p.ProcessBlock(&record);
        };
        runBlock(rendered, outA);
        if (midi.empty() && skipping.IsResting()) {
            skipping.SkipBlock(&data);
            skippedLast = true;
        } else {
            runBlock(skipping, outB);
            run.wakes += skippedLast ? 1 : 0;
            skippedLast = false;
            if (run.firstDifference < 0 && std::memcmp(a, b, sizeof(a)) != 0)
                run.firstDifference = start;
        }
        for (CastorQuillonProcessor* p : {&rendered, &skipping}) {
            ParameterPacket* list = nullptr;
            int32_t count = 0;
            p->GetOutputParameters(&list, &count);
        }
    }
    return run;
}

} // namespace

// A skipped block leaves the kernel where a rendered one does: every block
// run after a rest, the note that ends it among them, comes out bit for bit
// as in a copy that rendered every block (the first rest comes before any
// sound, so the chorus, switched on, runs over lines that hold only zeros).
TEST(QuillonRest, SkippedBlocksLeaveTheKernelWhereRenderedBlocksDo)
{
    const struct {
        const char* preset;
        bool delayOff;
    } cases[] = {{"Init", false},       {"Arp Pulse", false}, {"Pluck", false},         {"Soft Pad", false},
                 {"Noise Snap", false}, {"Solo Lead", false}, {"Chorus Ensemble", true}};
    const int s = static_cast<int>(kRate);
    const std::vector<pvtest::RestStep> steps = {
        pvtest::KeysAt(s, {pvtest::RestNote(true, 60)}),
        pvtest::KeysAt(s + s / 3, {pvtest::RestNote(false, 60)}),
        pvtest::KeysAt(s * 4, {pvtest::RestNote(true, 67, 90)}),
        pvtest::KeysAt(s * 4 + s / 3, {pvtest::RestNote(false, 67)}),
        pvtest::KeysAt(s * 7, {pvtest::RestNote(true, 48, 110), pvtest::RestNote(true, 64, 110)}),
        pvtest::KeysAt(s * 7 + s / 2, {pvtest::RestNote(false, 48), pvtest::RestNote(false, 64)})};
    int woken = 0;
    for (const auto& [preset, delayOff] : cases) {
        SCOPED_TRACE(preset);
        auto rendered = Loaded(preset, delayOff), skipping = Loaded(preset, delayOff);
        const SkipRun run = PlayBesideSkipping(*rendered, *skipping, s * 9, steps);
        EXPECT_EQ(run.firstDifference, -1);
        woken += run.wakes > 0 ? 1 : 0;
    }
    EXPECT_GE(woken, 5);
}

// The transport runs (the arpeggiator follows it). With the delay switched
// on the synth never rests: its line is not proved empty; "Chorus Ensemble"
// plays with its delay off, the chorus on.
TEST(QuillonRest, SkippedBlocksAreNotHeard)
{
    const struct {
        const char* preset;
        double tail;
        bool delayOff;
    } cases[] = {{"Init", 3.0, false},      {"Arp Pulse", 3.0, false}, {"Pluck", 3.0, false},
                 {"Soft Pad", 5.0, false},  {"Noise Snap", 3.0, false}, {"Solo Lead", 3.0, false},
                 {"Chorus Ensemble", 3.0, true}};
    pvtest::RestTransport transport;
    transport.playing = true;
    for (const auto& [preset, tail, delayOff] : cases) {
        SCOPED_TRACE(preset);
        auto probe = Loaded(preset, delayOff);
        const uint32_t volume = IdOf(*probe, "Master Volume");
        for (const pvtest::RestScript& script :
             pvtest::KeyboardRestScripts(kRate, 0xFFFFFFFFu, volume, 0.5f, tail)) {
            auto normal = Loaded(preset, delayOff), skipping = Loaded(preset, delayOff);
            const pvtest::RestComparison c =
                pvtest::CompareWithResting(*normal, *skipping, kRate, script.frames, script.steps, transport);
            pvtest::ExpectRestsUnheard(c, script, kRate);
        }
    }
}

TEST(QuillonRest, RestingIsRealTimeSafe)
{
    auto p = Loaded("Init");
    pvtest::ExpectRestIsRealTimeSafe(*p, kRate);
}
