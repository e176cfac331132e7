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

} // namespace

// A skipped block leaves the kernel where a rendered one does: every block
// run after a rest, the note that ends it among them, comes out bit for bit
// as in a copy that rendered every block (the first rest comes before any
// sound, so the chorus, switched on, runs over lines that hold only zeros;
// the delay lets its tail go below -120 dBFS, a difference the test after
// this one bounds).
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
    pvtest::RestTransport transport;
    transport.playing = true;
    int woken = 0;
    for (const auto& [preset, delayOff] : cases) {
        SCOPED_TRACE(preset);
        auto rendered = Loaded(preset, delayOff), skipping = Loaded(preset, delayOff);
        const pvtest::RestComparison run =
            pvtest::CompareWithResting(*rendered, *skipping, kRate, s * 9, steps, transport);
        EXPECT_EQ(run.firstRunDifference, -1);
        woken += run.wakes > 0 ? 1 : 0;
    }
    EXPECT_GE(woken, 5);
}

// The transport runs (the arpeggiator follows it). "Chorus Ensemble" plays
// with its chorus and delay on (which rests once its heads can read only
// the zeros it wrote), and with its delay off.
TEST(QuillonRest, SkippedBlocksAreNotHeard)
{
    // The delay judges its tail at its own output, above what the mix and
    // the volume let through: it rests within two seconds of the silence.
    const struct {
        const char* preset;
        double tail;
        bool delayOff;
        double within;
    } cases[] = {{"Init", 3.0, false, 1.0},        {"Arp Pulse", 3.0, false, 1.0},
                 {"Pluck", 3.0, false, 1.0},       {"Soft Pad", 5.0, false, 1.0},
                 {"Noise Snap", 3.0, false, 1.0},  {"Solo Lead", 3.0, false, 1.0},
                 {"Chorus Ensemble", 3.0, true, 1.0}, {"Chorus Ensemble", 6.0, false, 2.0}};
    pvtest::RestTransport transport;
    transport.playing = true;
    for (const auto& [preset, tail, delayOff, within] : cases) {
        SCOPED_TRACE(preset);
        auto probe = Loaded(preset, delayOff);
        const uint32_t volume = IdOf(*probe, "Master Volume");
        for (const pvtest::RestScript& script :
             pvtest::KeyboardRestScripts(kRate, 0xFFFFFFFFu, volume, 0.5f, tail)) {
            auto normal = Loaded(preset, delayOff), skipping = Loaded(preset, delayOff);
            const pvtest::RestComparison c =
                pvtest::CompareWithResting(*normal, *skipping, kRate, script.frames, script.steps, transport);
            pvtest::ExpectRestsUnheard(c, script, kRate, within);
        }
    }
}

TEST(QuillonRest, RestingIsRealTimeSafe)
{
    auto p = Loaded("Init");
    pvtest::ExpectRestIsRealTimeSafe(*p, kRate);
}

namespace {

// A block of the kernel's size, its outputs into `left` and `right`.
ProcessData_V3 BlockRecord(float* const* outs)
{
    ProcessData_V3 data{};
    data.mHeader.mSampleRate = kRate;
    data.mHeader.mTempo = 120.0f;
    data.mHeader.mPlaying = 1;
    data.mHeaderV3 = data.mHeader;
    data.mNumSamples = CastorQuillonProcessor::kBlockFrames;
    data.mNumOutputs = 2;
    data.mOutputs = const_cast<float**>(outs);
    return data;
}

} // namespace

// The host may skip the blocks of a rest in runs of up to GetSkipRunFrames:
// a copy skipped in runs of mixed lengths rests after every run and plays
// the notes that end the rest bit for bit as a copy skipped block by block
// (the arpeggiator's clock and the chorus's modulation move on alike), and
// the longest run allocates, locks and throws nothing.
TEST(QuillonRest, SkippedRunsLeaveTheKernelWhereSkippedBlocksDo)
{
    const struct {
        const char* preset;
        bool delayOff;
    } cases[] = {{"Init", false},
                 {"Arp Pulse", false},
                 {"Soft Pad", false},
                 {"Chorus Ensemble", true},
                 {"Chorus Ensemble", false}};
    constexpr uint32_t n = CastorQuillonProcessor::kBlockFrames;
    const uint32_t runs[] = {4096, 2 * n, 512, 3 * n, 4096, 1024, 4096};
    for (const auto& [preset, delayOff] : cases) {
        SCOPED_TRACE(preset);
        auto single = Loaded(preset, delayOff), runner = Loaded(preset, delayOff);
        ASSERT_EQ(runner->GetSkipRunFrames(), 4096u);
        float a[2][n] = {}, b[2][n] = {};
        float* outsA[2] = {a[0], a[1]};
        float* outsB[2] = {b[0], b[1]};
        ProcessData_V3 dataA = BlockRecord(outsA), dataB = BlockRecord(outsB);
        int settle = 0;
        for (; settle < 3 * static_cast<int>(kRate) / static_cast<int>(n) && !single->IsResting(); ++settle) {
            single->ProcessBlock(&dataA);
            runner->ProcessBlock(&dataB);
        }
        ASSERT_TRUE(single->IsResting());
        ASSERT_TRUE(runner->IsResting());
        ProcessData_V3 skipped = dataA;
        skipped.mOutputs = nullptr;
        skipped.mNumOutputs = 0;
        for (const uint32_t run : runs) {
            for (uint32_t f = 0; f < run; f += n) {
                ASSERT_TRUE(single->IsResting()) << "block " << f / n << " of a run of " << run;
                skipped.mNumSamples = n;
                single->SkipBlock(&skipped);
            }
            skipped.mNumSamples = run;
            if (run == 4096) {
                Norvane::Test::RealTimeGuard guard;
                runner->SkipBlock(&skipped);
                EXPECT_EQ(guard.Allocations() + guard.Locks() + guard.Throws(), 0);
            } else {
                runner->SkipBlock(&skipped);
            }
            ASSERT_TRUE(runner->IsResting()) << "after a run of " << run;
        }
        // Two notes, each held a third of a second, then their release.
        int firstDifference = -1;
        bool heard = false;
        for (int block = 0; block < 2 * static_cast<int>(kRate) / static_cast<int>(n); ++block) {
            const int second = block * static_cast<int>(n) / static_cast<int>(kRate / 3);
            if (block * static_cast<int>(n) % static_cast<int>(kRate / 3) < static_cast<int>(n) && second < 4) {
                const auto packet = pvtest::RestNote(second % 2 == 0, static_cast<uint8_t>(60 + 7 * (second / 2)));
                single->ProcessMidiEvent(&packet);
                runner->ProcessMidiEvent(&packet);
            }
            single->ProcessBlock(&dataA);
            runner->ProcessBlock(&dataB);
            if (firstDifference < 0 && std::memcmp(a, b, sizeof(a)) != 0)
                firstDifference = block;
            heard = heard || std::any_of(a[0], a[0] + n, [](float x) { return x != 0.0f; });
        }
        EXPECT_EQ(firstDifference, -1);
        EXPECT_TRUE(heard);
    }
}
