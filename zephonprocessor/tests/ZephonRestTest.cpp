// The semi-modular synthesizer at rest: every factory patch played beside a
// copy that the host skips whenever it says it rests. Both must sound the
// same; every patch rests while no key sounds (its LFO, curves, sample and
// hold or switch stepping on where they only shape the closed voices), and a
// note after rest is whole from its first block.
#include "ZephonPatchLoad.h"
#include "ZephonProcessor.h"

#include "PatchPlayer.h"
#include "RestCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace Norvane;
using namespace Norvane::Zephon;

namespace {

constexpr float kRate = 48000.0f;
constexpr int kSecond = 48000;

Processor::NorvaneMIDIPacket Midi(uint8_t status, uint8_t a, uint8_t b)
{
    Processor::NorvaneMIDIPacket m{};
    m.mStatus = status;
    m.mData1 = a;
    m.mData2 = b;
    m.mSize = 3;
    return m;
}

struct Case {
    const char* file;
    double tail = 3.5; // seconds a note's sound takes to fall under the floor
    // Seconds after the sound fell under the floor by which it rests: the
    // spring's tanks ring on under its returns for a while after its output
    // is under the floor.
    double restWithin = 1.0;
    // A drone outlasts every gap: only its rest before the first key is
    // timed.
    bool drone = false;
    // A swell or a filter the curve holds low may take longer than a block
    // and a half to reach an audible level.
    bool slowAttack = false;
};

class ZephonRest : public ::testing::TestWithParam<Case> {};

} // namespace

// No key for two seconds, a note held and released, seconds of silence, a
// cutoff change while resting, a note after rest, a chord, a tempo the host
// changes while nothing sounds.
TEST_P(ZephonRest, SkippedBlocksSoundAsRenderedOnes)
{
    const Case c = GetParam();
    const pvtest::PatchFile patch = pvtest::ReadPatchFile(std::string(PV_ZEPHON_PATCHES) + "/" + c.file);
    ASSERT_FALSE(patch.values.empty()) << c.file;
    auto normal = std::make_unique<ZephonProcessor>();
    auto skipping = std::make_unique<ZephonProcessor>();
    PatchLoad::LoadPatch(*normal, patch, kRate);
    PatchLoad::LoadPatch(*skipping, patch, kRate);
    const uint32_t tune = PatchLoad::IdOf("FINE_TUNE_FILTER");
    float fine = 0.5f;
    normal->GetParameter(tune, &fine);
    // Each sound is given `tail` seconds to die before the next.
    const int gap = static_cast<int>(c.tail * kSecond);
    const int on1 = 2 * kSecond, on2 = on1 + kSecond / 2 + gap, on3 = on2 + kSecond / 4 + gap,
              on4 = on3 + kSecond / 3 + gap, frames = on4 + kSecond / 5 + gap;
    const std::vector<pvtest::RestStep> steps = {
        {on1, {Midi(0x90, 60, 100)}, {}},
        {on1 + kSecond / 2, {Midi(0x80, 60, 0)}, {}},
        {on2 - gap / 3, {}, {{tune, std::min(1.0f, fine + 0.05f)}}},
        {on2, {Midi(0x90, 67, 90)}, {}},
        {on2 + kSecond / 4, {Midi(0x80, 67, 0)}, {}},
        {on3, {Midi(0x90, 48, 80), Midi(0x90, 55, 80), Midi(0x90, 64, 80)}, {}},
        {on3 + kSecond / 3, {Midi(0x80, 48, 0), Midi(0x80, 55, 0), Midi(0x80, 64, 0)}, {}},
        {on4, {Midi(0x90, 72, 127)}, {}},
        {on4 + kSecond / 5, {Midi(0x80, 72, 0)}, {}},
    };
    pvtest::RestTransport transport;
    transport.playing = true;
    const pvtest::RestComparison r =
        pvtest::CompareWithResting(*normal, *skipping, kRate, frames, steps, transport);
    EXPECT_LE(r.worstDifferenceDb, -90.0) << patch.name;

    // Rests from within a second of the start, and within a second of each
    // note's sound falling under the floor.
    const int first = r.FirstSkipFrom(0);
    EXPECT_GE(first, 0) << patch.name;
    EXPECT_LE(first, kSecond) << patch.name;
    if (c.drone)
        return;
    for (auto [from, end] : {std::pair{on1, on2}, std::pair{on2, on3}, std::pair{on3, on4}, std::pair{on4, frames}}) {
        const int silent = r.SilentFrom(from, end);
        ASSERT_GE(silent, 0) << patch.name << ": the note at " << from << " has not died by " << end;
        const int skip = r.FirstSkipFrom(silent);
        EXPECT_GE(skip, 0) << patch.name << ": no rest after the note at " << from;
        EXPECT_LE(skip - silent, static_cast<int>(c.restWithin * kSecond)) << patch.name << ": the note at " << from;
    }
    // The notes after rest sound from their first block.
    for (int at : {on2, on4}) {
        if (c.slowAttack)
            break;
        // Its attack rises within a block and a half of the key.
        float peak = 0.0f;
        for (int i = at; i < at + 3 * r.blockFrames; ++i)
            peak = std::max(peak, std::fabs(r.normalLeft[size_t(i)]));
        EXPECT_GT(peak, 1e-4f) << patch.name << ": the note at " << at;
    }
}

INSTANTIATE_TEST_SUITE_P(FactoryPatches, ZephonRest,
                         ::testing::Values(Case{"Init.patch"}, Case{"Round Bass.patch"}, Case{"Step Filter.patch"},
                                           Case{"Saw Lead.patch"}, Case{"Spring Pluck.patch", 11.0, 3.0},
                                           Case{"Warm Pad.patch"}, Case{"Curve Motion.patch", 3.5, 1.0, false, true},
                                           Case{"Low Drone.patch", 3.5, 1.0, true}, Case{"Noise Snap.patch"},
                                           Case{"Random Filter.patch"}, Case{"Ring Bell.patch"},
                                           Case{"Switch Timbre.patch"}),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             name = name.substr(0, name.find('.'));
                             name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
                             return name;
                         });

// The LFO's cable decides: on the filter's modulation it shapes only voices
// behind the closed amplifier, and the engine rests with it stepping on; on
// the spring's input, the amplifier's level or an oscillator that also feeds
// the mixer it could bring a sound without a key, and the engine stays awake.
// The slow square on the spring is silent until its first edge, seconds
// after the load.
TEST(ZephonRestClocks, RestOnlyWhereTheyShapeClosedVoices)
{
    // The cable value of a source code.
    const auto from = [](int32_t source) { return std::to_string((source + 2) / 64.0); };
    const std::string square = from(kSrcLfoSquare), triangle = from(kSrcLfoTriangle);
    struct Route {
        std::vector<std::pair<std::string, std::string>> values;
        bool rests;
    };
    const std::vector<Route> routes = {
        {{{"IN_FM3_FILTER", triangle}, {"AMOUNT_FM3_FILTER", "0.6"}}, true},
        {{{"IN_AUDIO_REVERB", square}, {"AMOUNT_LEFT_REVERB", "0.8"}, {"AMOUNT_RIGHT_REVERB", "0.8"}}, false},
        {{{"IN_AM_LIN_VCA", square}, {"AMOUNT_AM_LIN_VCA", "1"}}, false},
        {{{"IN_FM1_OSC1", triangle},
          {"AMOUNT_FM1_OSC1", "0.6"},
          {"IN_AUDIO1_MIXER", from(kSrcOscillator1 + 1)},
          {"AMOUNT_AUDIO1_MIXER", "0.8"}},
         false},
    };
    for (const Route& route : routes) {
        pvtest::PatchFile patch = pvtest::ReadPatchFile(std::string(PV_ZEPHON_PATCHES) + "/Init.patch");
        patch.values.push_back({"SPEED_LFO", "0.05"});
        patch.values.insert(patch.values.end(), route.values.begin(), route.values.end());
        SCOPED_TRACE(route.values.front().first);
        ZephonProcessor normal, skipping;
        PatchLoad::LoadPatch(normal, patch, kRate);
        PatchLoad::LoadPatch(skipping, patch, kRate);
        const int frames = route.values.front().first == "IN_AUDIO_REVERB" ? 6 * kSecond : 3 * kSecond;
        const pvtest::RestComparison r = pvtest::CompareWithResting(normal, skipping, kRate, frames, {});
        EXPECT_LE(r.worstDifferenceDb, -90.0);
        EXPECT_EQ(r.SkippedCount() > 0, route.rests);
        if (frames > 3 * kSecond) {
            // Silence until the square's first edge, then sound.
            const auto loud = [&](int from, int to) {
                for (int i = from; i < to; ++i)
                    if (std::fabs(r.normalLeft[size_t(i)]) > 1e-4f)
                        return true;
                return false;
            };
            EXPECT_EQ(r.SilentFrom(0, kSecond), 0);
            EXPECT_TRUE(loud(kSecond, frames));
        }
    }
}

// Between blocks a new state, a note or a parameter wakes the engine before
// the host asks again.
TEST(ZephonRestWakes, ByAnythingFromOutsideBetweenBlocks)
{
    const pvtest::PatchFile patch = pvtest::ReadPatchFile(std::string(PV_ZEPHON_PATCHES) + "/Init.patch");
    ZephonProcessor p;
    PatchLoad::LoadPatch(p, patch, kRate);
    std::vector<float> left(44), right(44);
    float* outs[2] = {left.data(), right.data()};
    auto block = [&] {
        Processor::ProcessData_V3 data{};
        data.mHeaderV3.mSampleRate = kRate;
        data.mHeaderV3.mTempo = 120.0f;
        data.mNumSamples = 44;
        data.mNumOutputs = 2;
        data.mOutputs = outs;
        p.ProcessBlock(&data);
    };
    auto rest = [&] {
        for (int i = 0; i < 20; ++i)
            block();
        return p.IsResting();
    };
    ASSERT_TRUE(rest());
    const Processor::NorvaneMIDIPacket on = Midi(0x90, 60, 100);
    p.ProcessMidiEvent(&on);
    EXPECT_FALSE(p.IsResting());
    for (int i = 0; i < 100; ++i)
        block();
    const Processor::NorvaneMIDIPacket off = Midi(0x80, 60, 0);
    p.ProcessMidiEvent(&off);
    ASSERT_FALSE(rest()) << "the release still sounds";
    for (int i = 0; i < 2000 && !p.IsResting(); ++i)
        block();
    ASSERT_TRUE(p.IsResting());
    p.SetParameter(PatchLoad::IdOf("FINE_TUNE_FILTER"), 0.3f);
    EXPECT_FALSE(p.IsResting());
    ASSERT_TRUE(rest());
    std::vector<uint8_t> chunk(kStateSize);
    uint64_t size = kStateSize;
    p.GetState(chunk.data(), &size);
    p.SetState(chunk.data(), size);
    EXPECT_FALSE(p.IsResting());
}

// Leaving the resting voices out of the filter changes nothing that is
// heard: a note after rest begins with the look-ahead and the drift the
// rendered voices would have left it.
TEST(ZephonRestQuiet, LeavingRestingFilterVoicesOutSoundsAsRenderingThem)
{
    for (const char* file : {"Round Bass.patch", "Saw Lead.patch", "Init.patch"}) {
        const pvtest::PatchFile patch = pvtest::ReadPatchFile(std::string(PV_ZEPHON_PATCHES) + "/" + file);
        ZephonProcessor quiet, full;
        PatchLoad::LoadPatch(quiet, patch, kRate);
        PatchLoad::LoadPatch(full, patch, kRate);
        std::vector<float> a(88), b(88);
        float* outsA[2] = {a.data(), a.data() + 44};
        float* outsB[2] = {b.data(), b.data() + 44};
        double worst = 0.0;
        int leftOut = 0;
        for (int block = 0; block < 4 * kSecond / 44; ++block) {
            for (int key : {60, 43}) {
                const int at = key == 60 ? kSecond / 44 : 3 * kSecond / 44;
                if (block == at || block == at + kSecond / 88) {
                    const Processor::NorvaneMIDIPacket m = Midi(block == at ? 0x90 : 0x80, uint8_t(key), 100);
                    quiet.ProcessMidiEvent(&m);
                    full.ProcessMidiEvent(&m);
                }
            }
            Processor::ProcessData_V3 data{};
            data.mHeaderV3.mSampleRate = kRate;
            data.mHeaderV3.mTempo = 120.0f;
            data.mNumSamples = 44;
            data.mNumOutputs = 2;
            data.mOutputs = outsA;
            quiet.ProcessBlock(&data);
            leftOut += quiet.Engine().quietMode;
            full.Engine().quietMode = 0;
            data.mOutputs = outsB;
            full.ProcessBlock(&data);
            for (size_t i = 0; i < a.size(); ++i)
                worst = std::max(worst, std::fabs(double(a[i]) - double(b[i])));
        }
        EXPECT_GT(leftOut, 0) << file;
        EXPECT_LE(worst, 1e-7) << file; // -140 dB: the closed VCA's residual
    }
}

// The oscillators moved without their rings come back exactly: after rests
// shorter than the replay, a little longer and much longer, the running
// voices' phase machines and outputs, the oscillators' drift and jitter and
// the filter's windows and drift match a copy rendered throughout, bit for
// bit, once the engine has run a block again. So do the envelopes and the
// stopped sequencer, which the skipped blocks leave out.
TEST(ZephonRestOscillators, ComeBackAsRenderedThroughout)
{
    const auto same = [](const float* a, const float* b, int n) {
        return std::memcmp(a, b, sizeof(float) * size_t(n)) == 0;
    };
    for (const char* file :
         {"Init.patch", "Round Bass.patch", "Saw Lead.patch", "Warm Pad.patch", "Switch Timbre.patch"}) {
        for (int skips : {3, 9, 17, 400}) {
            SCOPED_TRACE(std::string(file) + ", blocks skipped: " + std::to_string(skips));
            const pvtest::PatchFile patch = pvtest::ReadPatchFile(std::string(PV_ZEPHON_PATCHES) + "/" + file);
            auto normal = std::make_unique<ZephonProcessor>();
            auto skipping = std::make_unique<ZephonProcessor>();
            PatchLoad::LoadPatch(*normal, patch, kRate);
            PatchLoad::LoadPatch(*skipping, patch, kRate);
            std::vector<float> left(44), right(44);
            float* outs[2] = {left.data(), right.data()};
            Processor::ProcessData_V3 data{};
            data.mHeaderV3.mSampleRate = kRate;
            data.mHeaderV3.mTempo = 120.0f;
            data.mNumSamples = 44;
            data.mNumOutputs = 2;
            data.mOutputs = outs;
            for (int i = 0; i < kSecond / 44; ++i) {
                normal->ProcessBlock(&data);
                skipping->ProcessBlock(&data);
            }
            ASSERT_TRUE(skipping->IsResting());
            // Both report the same outputs after every block.
            const auto reports = [&] {
                std::vector<std::pair<uint32_t, float>> r[2];
                for (int k = 0; k < 2; ++k) {
                    Processor::ParameterPacket* list = nullptr;
                    int32_t n = 0;
                    (k == 0 ? *normal : *skipping).GetOutputParameters(&list, &n);
                    for (int32_t j = 0; j < n; ++j)
                        r[k].emplace_back(list[j].mId, list[j].mValue);
                }
                return r[0] == r[1];
            };
            bool leftRings = false, leftSwitch = false;
            for (int i = 0; i < skips; ++i) {
                normal->ProcessBlock(&data);
                skipping->SkipBlock(&data);
                leftRings = leftRings || skipping->OscillatorRest().Active();
                leftSwitch = leftSwitch || skipping->OscillatorRest().LeavesSwitch();
                EXPECT_TRUE(reports()) << "after skipped block " << i;
            }
            EXPECT_TRUE(leftRings);
            // The switch the oscillators feed is left out with them.
            EXPECT_EQ(leftSwitch, normal->Modules().switcher.inUse != 0);
            if (skips > 1) {
                EXPECT_FALSE(skipping->Plan().sequencer);
                EXPECT_FALSE(skipping->Plan().envelopes[0] && skipping->Plan().envelopes[1]);
            }
            normal->ProcessBlock(&data);
            skipping->ProcessBlock(&data);
            EXPECT_FALSE(skipping->OscillatorRest().Active());
            EXPECT_TRUE(reports());

            const ZephonEngine& a = normal->Engine();
            const ZephonEngine& b = skipping->Engine();
            for (int k = 0; k < 3; ++k) {
                const Oscillator& x = a.modules.oscillators[k];
                const Oscillator& y = b.modules.oscillators[k];
                if (!x.inUse)
                    continue;
                EXPECT_EQ(x.drift, y.drift) << k;
                EXPECT_EQ(x.driftChaos, y.driftChaos) << k;
                EXPECT_EQ(x.jitterChaos, y.jitterChaos) << k;
                EXPECT_EQ(x.readPosition, y.readPosition) << k;
                for (int v = 0; v < x.voiceCount; ++v) {
                    const OscillatorVoice& p = x.voices[v];
                    const OscillatorVoice& q = y.voices[v];
                    if (p.gate != Tessaly::kGateSounding)
                        continue;
                    EXPECT_EQ(p.phase, q.phase) << k << "/" << v;
                    EXPECT_EQ(p.ticks, q.ticks) << k << "/" << v;
                    EXPECT_EQ(p.writePosition, q.writePosition) << k << "/" << v;
                    EXPECT_EQ(p.squareLevel, q.squareLevel) << k << "/" << v;
                    EXPECT_EQ(p.lastJitter, q.lastJitter) << k << "/" << v;
                    EXPECT_EQ(p.frequency, q.frequency) << k << "/" << v;
                    EXPECT_EQ(p.sinePhase, q.sinePhase) << k << "/" << v;
                    for (int w = 0; w < 4; ++w) {
                        if (p.uses[w]) {
                            EXPECT_TRUE(
                                same(x.outputs[w][v].data - x.history, y.outputs[w][v].data - y.history, x.length))
                                << "output " << w << " of " << k << "/" << v;
                        }
                    }
                }
            }
            const Envelope* envelopes[2][2] = {{&a.modules.envelope1, &b.modules.envelope1},
                                               {&a.modules.envelope2, &b.modules.envelope2}};
            for (const auto& [x, y] : envelopes) {
                for (int v = 0; v < kVoices; ++v) {
                    EXPECT_EQ(x->state[v], y->state[v]) << v;
                    EXPECT_EQ(x->last[v], y->last[v]) << v;
                    EXPECT_EQ(x->gateMemory[v], y->gateMemory[v]) << v;
                    EXPECT_TRUE(same(x->buffers[v], y->buffers[v], x->length)) << "envelope output " << v;
                }
            }
            const SequencerModule& s = normal->Modules().sequencer;
            const SequencerModule& t = skipping->Modules().sequencer;
            EXPECT_EQ(s.phase, t.phase);
            EXPECT_EQ(s.step, t.step);
            EXPECT_EQ(s.y1, t.y1);
            EXPECT_EQ(s.y2, t.y2);
            EXPECT_EQ(s.lastClock, t.lastClock);
            for (int k = 0; k < SequencerModule::kOutputs; ++k)
                for (int v = 0; v < kVoices; ++v)
                    EXPECT_TRUE(same(s.buffers[k][v], t.buffers[k][v], s.length)) << "sequencer output " << k << "/" << v;

            // The chorus a skipped block steps without its reads.
            const StereoChorus& h = normal->Modules().chorus;
            const StereoChorus& k = skipping->Modules().chorus;
            for (const auto& [x, y] : {std::pair{h.wet, k.wet}, std::pair{h.depth, k.depth},
                                       std::pair{h.baseDelay, k.baseDelay}, std::pair{h.factor, k.factor},
                                       std::pair{h.offsetLeft, k.offsetLeft}, std::pair{h.offsetRight, k.offsetRight},
                                       std::pair{h.modulationLfo.phase, k.modulationLfo.phase},
                                       std::pair{h.modulationLfo.value, k.modulationLfo.value},
                                       std::pair{h.spreadLfo.phase, k.spreadLfo.phase},
                                       std::pair{h.spreadLfo.value, k.spreadLfo.value}})
                EXPECT_EQ(x, y) << "chorus";
            for (int l = 0; l < 2; ++l) {
                EXPECT_EQ(h.lines[l].newest, k.lines[l].newest) << "chorus line " << l;
                if (h.lines[l].buffer && k.lines[l].buffer)
                    EXPECT_TRUE(same(h.lines[l].buffer, k.lines[l].buffer, h.lines[l].size)) << "chorus line " << l;
            }

            const SwitchModule& u = normal->Modules().switcher;
            const SwitchModule& w = skipping->Modules().switcher;
            for (int v = 0; u.inUse && v < u.voiceCount; ++v) {
                EXPECT_EQ(u.side[v], w.side[v]) << "switch " << v;
                EXPECT_EQ(u.y[v], w.y[v]) << "switch " << v;
                EXPECT_TRUE(same(u.outputs[v].data - u.history, w.outputs[v].data - w.history, u.length))
                    << "switch output " << v;
            }

            const MultimodeFilter& f = a.modules.filter;
            const MultimodeFilter& g = b.modules.filter;
            EXPECT_EQ(f.chaos, g.chaos);
            EXPECT_EQ(f.drift, g.drift);
            for (int v = 0; f.inUse && v < f.voiceCount; ++v) {
                if (f.voices[v].gate == Tessaly::kGateSounding) {
                    EXPECT_TRUE(same(f.windows[v], g.windows[v], 1 + f.block + MultimodeFilter::kLookAhead))
                        << "filter window " << v;
                }
            }
        }
    }
}
