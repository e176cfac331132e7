// The engine skipped whenever it says it rests plays what the engine run
// throughout plays: factory presets with no key, notes and the silence after
// them, a setting changed while resting, a chord, the transport running.
// It rests from the start and within a second of its sound's end, and a note
// after a rest is complete from its first block.
#include "ProcessorRig.h"
#include "RestCheck.h"
#include "ShippedPatch.h"
#include "TestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace dovetailtest;
using Norvane::DovetailEngine::Dovetail;
using Norvane::Processor::DovetailVProcessor;
using Norvane::Processor::NorvaneMIDIPacket;

namespace {

constexpr float kRate = 48000.0f;

int Frames(double seconds)
{
    return static_cast<int>(seconds * kRate);
}

pvtest::RestStep Key(double seconds, uint8_t key, bool on)
{
    return {Frames(seconds), {pvtest::Note(on ? 0x90 : 0x80, key, on ? 100 : 0)}, {}};
}

struct Script {
    const char* name;
    const char* preset;
    double seconds;
    std::vector<pvtest::RestStep> steps;
    // The silence between the last release and the next key.
    double releasedAt = 0.0, nextKeyAt = 0.0;
    bool playing = false;
    // A delay waits until its lines have been fed silence all through (two
    // seconds).
    double lineSeconds = 0.0;
};

} // namespace

TEST(Resting, APresetSkippedWhileItRestsPlaysWhatItPlaysWhenRunThroughout)
{
    const uint32_t volume = 51; // the master volume
    DovetailVProcessor probe;
    const uint32_t delayTime = pvtest::FindId(probe, "FX1_delay_time1");
    const std::vector<Script> scripts = {
        {"no key", "Init", 4.0, {}, 0.0, 4.0},
        {"a note, silence, a note",
         "Init",
         9.0,
         {Key(0.5, 60, true), Key(1.0, 60, false), Key(6.0, 64, true), Key(6.5, 64, false)},
         1.0,
         6.0},
        {"a setting while resting",
         "Init",
         8.0,
         {Key(0.5, 60, true),
          Key(1.0, 60, false),
          {Frames(4.0), {}, {{volume, 0.2f}}},
          Key(5.0, 60, true),
          Key(5.4, 60, false)},
         1.0,
         4.0},
        {"a chord",
         "Init",
         7.0,
         {Key(0.3, 48, true), Key(0.3, 55, true), Key(0.3, 64, true), Key(0.3, 71, true), Key(1.0, 48, false),
          Key(1.0, 55, false), Key(1.0, 64, false), Key(1.0, 71, false), Key(5.5, 60, true), Key(5.8, 60, false)},
         1.0,
         5.5},
        {"transport running",
         "Init",
         7.0,
         {Key(0.5, 60, true), Key(1.0, 60, false), Key(5.0, 67, true), Key(5.3, 67, false)},
         1.0,
         5.0,
         true},
        // Its ring modulator's product near 0 Hz (the two oscillators not
        // quite an octave apart) passes the dark first gate until the slow
        // beat between them takes it under the floor.
        {"chorus, a slow product",
         "Tine Keys",
         8.0,
         {Key(0.5, 60, true), Key(1.0, 60, false), Key(6.0, 62, true), Key(6.4, 62, false)},
         1.0,
         6.0},
        {"no key, chorus", "Tine Keys", 3.0, {}, 0.0, 3.0},
        {"chorus, pad",
         "Soft Strings",
         12.0,
         {Key(0.5, 55, true), Key(1.5, 55, false), Key(10.0, 60, true)},
         1.5,
         10.0},
        // A bass whose dark first gate leaks at about -96 dBFS.
        {"a standing leak, bass",
         "Round Bass",
         8.0,
         {Key(0.5, 36, true), Key(0.9, 36, false), Key(7.0, 40, true)},
         0.9,
         7.0},
        {"a delay setting while resting",
         "Gate Pluck",
         10.0,
         {Key(0.5, 60, true), Key(0.8, 60, false), {Frames(7.0), {}, {{delayTime, 1.0f}}}, Key(9.0, 64, true)},
         0.8,
         7.0,
         false,
         2.0},
        {"delay",
         "Gate Pluck",
         9.0,
         {Key(0.5, 60, true), Key(0.8, 60, false), Key(8.0, 64, true)},
         0.8,
         8.0,
         false,
         2.0},
        {"reverberation",
         "Ring Bell",
         11.0,
         {Key(0.5, 72, true), Key(0.8, 72, false), Key(9.0, 74, true), Key(9.3, 74, false)},
         0.8,
         9.0},
        // Its dark first gate lets the folded oscillator through at about
        // -97 dBFS for as long as the voice runs: the voice freezes once its
        // gate has been closed for a while, and the part rests.
        {"a standing leak, pad",
         "Slow Tide",
         12.0,
         {Key(0.5, 48, true), Key(2.0, 48, false), Key(10.0, 55, true), Key(10.5, 55, false)},
         2.0,
         10.0},
        // Gate 2 always open behind a dark gate 1.
        {"gates in series",
         "Fold Brass",
         8.0,
         {Key(0.5, 48, true), Key(1.0, 48, false), Key(6.5, 55, true), Key(6.8, 55, false)},
         1.0,
         6.5},
        // Gate 1 follows the free pulser on a closed mixer channel.
        {"a closed channel",
         "Stage Pulse",
         7.0,
         {Key(0.5, 60, true), Key(1.0, 60, false), Key(5.0, 64, true), Key(5.5, 64, false)},
         1.0,
         5.0},
        // The gravity generator stands while no voice sounds.
        {"gravity, no key", "Gravity Orbit", 3.0, {}, 0.0, 3.0},
        {"gravity",
         "Gravity Orbit",
         12.0,
         {Key(0.5, 60, true), Key(1.5, 60, false), Key(10.0, 67, true), Key(10.5, 67, false)},
         1.5,
         10.0},
    };
    for (const Script& s : scripts) {
        SCOPED_TRACE(std::string(s.name) + " (" + s.preset + ")");
        DovetailVProcessor normal, skipping;
        LoadFactoryPreset(normal, s.preset, kRate);
        LoadFactoryPreset(skipping, s.preset, kRate);
        pvtest::RestTransport transport;
        transport.playing = s.playing;
        transport.offline = true;
        const pvtest::RestComparison r =
            pvtest::CompareWithResting(normal, skipping, kRate, Frames(s.seconds), s.steps, transport);
        const int silentFrom = r.SilentFrom(Frames(s.releasedAt), Frames(s.nextKeyAt));
        const int quiet = silentFrom < 0 ? Frames(s.nextKeyAt) : silentFrom;
        const int firstSkip = r.FirstSkipFrom(Frames(s.releasedAt));
        if (std::getenv("PV_REST_VERBOSE"))
            std::printf("%s: worst %.1f dB, %d of %zu blocks skipped, quiet from %.2f s, first skip %.2f s\n", s.name,
                        r.worstDifferenceDb, r.SkippedCount(), r.skipped.size(), quiet / kRate, firstSkip / kRate);
        EXPECT_LE(r.worstDifferenceDb, -90.0);
        // Never while it sounds above -120 dBFS; within a second of falling
        // silent (a voice never played settles for half a second after the
        // load first).
        EXPECT_TRUE(firstSkip < 0 || firstSkip >= quiet);
        if (quiet + Frames(1.0 + s.lineSeconds) < Frames(s.nextKeyAt)) {
            EXPECT_GE(firstSkip, 0);
            EXPECT_LE(firstSkip, std::max(quiet, Frames(0.5)) + Frames(1.0 + s.lineSeconds));
        }
    }
}

// The host starts its transport at another tempo while the engine rests: an
// arpeggiated note afterwards steps on the same beats on both engines. Resting and skipping allocate,
// lock and throw nothing.
TEST(Resting, ATransportChangeWhileRestingIsFollowedAndNothingWaits)
{
    DovetailVProcessor normal, skipping;
    for (DovetailVProcessor* p : {&normal, &skipping}) {
        LoadFactoryPreset(*p, "Init", kRate);
        // The arpeggiator, on the host's beat: its steps follow the position.
        p->SetParameter(641, 0.0f);
        p->SetParameter(642, 1.0f);
        p->SetParameter(639, 0.5f);
    }
    const uint32_t n = normal.GetBlockSize(kRate);
    std::vector<float> la(n), ra(n), lb(n), rb(n);
    float* outA[2] = {la.data(), ra.data()};
    float* outB[2] = {lb.data(), rb.data()};
    double worst = 0.0;
    int skipped = 0;
    long allocations = 0, locks = 0, throws = 0;
    const int blocks = Frames(4.0) / static_cast<int>(n);
    for (int b = 0; b < blocks; ++b) {
        const bool playing = b * n >= static_cast<uint32_t>(Frames(1.5));
        std::vector<NorvaneMIDIPacket> midi;
        if (b * n == (uint32_t(Frames(2.5)) / n) * n)
            midi.push_back(pvtest::Note(0x90, 60, 100));
        const auto record = [&](float** outs) {
            Norvane::Processor::ProcessData_V3 data{};
            data.mHeader.mOffline = data.mHeaderV3.mOffline = 1;
            data.mHeaderV3.mSampleRate = kRate;
            data.mHeaderV3.mTempo = playing ? 97.0f : 120.0f;
            data.mHeaderV3.mPlaying = playing;
            data.mMusicalPosition = playing ? float((b * n - Frames(1.5)) * 97.0 / 60.0 / kRate) : 0.0f;
            data.mNumSamples = n;
            data.mNumOutputs = 2;
            data.mOutputs = outs;
            return data;
        };
        const auto run = [&](DovetailVProcessor& p, float** outs) {
            Norvane::Processor::ProcessData_V3 data = record(outs);
            p.BeginBlock();
            p.EndParameterChanges();
            for (const NorvaneMIDIPacket& m : midi)
                p.ProcessMidiEvent(&m);
            p.ProcessBlock(&data);
        };
        run(normal, outA);
        bool rests = false;
        {
            RealTimeGuard guard;
            rests = midi.empty() && skipping.IsResting();
            if (rests) {
                Norvane::Processor::ProcessData_V3 data = record(outB);
                skipping.SkipBlock(&data);
            }
            allocations += guard.Allocations();
            locks += guard.Locks();
            throws += guard.Throws();
        }
        if (rests) {
            std::fill(lb.begin(), lb.end(), 0.0f);
            std::fill(rb.begin(), rb.end(), 0.0f);
            ++skipped;
        } else {
            run(skipping, outB);
        }
        for (uint32_t i = 0; i < n; ++i)
            worst = std::max({worst, double(std::fabs(la[i] - lb[i])), double(std::fabs(ra[i] - rb[i]))});
    }
    EXPECT_GT(skipped, Frames(1.0) / static_cast<int>(n));
    EXPECT_LE(20.0 * std::log10(worst + 1e-30), -90.0);
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(locks, 0);
    EXPECT_EQ(throws, 0);
}

// After a yes, the rest check asks again only what a skipped block or the
// scheduler's worker moves. Through notes, their silence, settings and a
// new patch while resting (whose order the worker delivers in its own time),
// and the transport starting at another tempo, it answers after
// every block as its full check does (which a call that sets something
// brings back), and the engine rests for a good part of the time.
TEST(Resting, TheRestCheckAnswersAsItsFullCheckAfterEveryBlock)
{
    const uint32_t volume = 51;       // the master volume
    const uint32_t frequencyIn = 652; // what the modulation oscillator's frequency reads
    for (const char* preset : {"Init", "Tine Keys", "Ring Bell", "Soft Strings"}) {
        SCOPED_TRACE(preset);
        DovetailVProcessor p;
        LoadFactoryPreset(p, preset, kRate);
        const uint32_t n = p.GetBlockSize(kRate);
        std::vector<float> left(n), right(n);
        float* outs[2] = {left.data(), right.data()};
        const int blocks = Frames(12.0) / static_cast<int>(n);
        const auto at = [&](double seconds) { return Frames(seconds) / static_cast<int>(n); };
        int skipped = 0, differ = 0;
        for (int b = 0; b < blocks; ++b) {
            const bool playing = b >= at(8.0);
            std::vector<NorvaneMIDIPacket> midi;
            if (b == at(0.3) || b == at(9.0))
                midi.push_back(pvtest::Note(0x90, 60, 100));
            if (b == at(0.8) || b == at(9.3))
                midi.push_back(pvtest::Note(0x80, 60, 0));
            std::vector<std::pair<uint32_t, float>> settings;
            if (b == at(4.0))
                settings.push_back({volume, 0.3f});
            if (b == at(5.5))
                settings.push_back({frequencyIn, Step(9, 17)});
            Norvane::Processor::ProcessData_V3 data{};
            // In real time: the worker's new order arrives when it is done.
            data.mHeaderV3.mSampleRate = kRate;
            data.mHeaderV3.mTempo = playing ? 97.0f : 120.0f;
            data.mHeaderV3.mPlaying = playing;
            data.mMusicalPosition = playing ? float((b - at(8.0)) * double(n) * 97.0 / 60.0 / kRate) : 0.0f;
            data.mNumSamples = n;
            data.mNumOutputs = 2;
            data.mOutputs = outs;
            bool rests = false;
            if (midi.empty() && settings.empty()) {
                const auto& scheduler = p.GetEngine().GetScheduler();
                const bool delivered = scheduler.HasResult();
                const bool answer = p.IsResting();
                p.GetEngine().SetModulationSharing(true);
                rests = p.IsResting();
                // (Unless the order arrived between the two questions.)
                if (scheduler.HasResult() == delivered)
                    differ += answer != rests;
            }
            if (rests) {
                p.SkipBlock(&data);
                ++skipped;
                continue;
            }
            p.BeginBlock();
            for (const auto& [id, value] : settings)
                p.SetParameter(id, value);
            p.EndParameterChanges();
            for (const NorvaneMIDIPacket& m : midi)
                p.ProcessMidiEvent(&m);
            p.ProcessBlock(&data);
        }
        EXPECT_EQ(differ, 0);
        EXPECT_GT(skipped, blocks / 8);
    }
}

// A voice whose gates are closed freezes within two seconds of its end (the
// later of its envelope's and its key's), whatever the residue behind the
// dark gates: a leak that hovers at -90 to -110 dBFS for as long as the voice
// runs, a dark gate in front of one that is always open, a gate that follows
// a free pulser on a closed channel, a tick whose key is held on.
TEST(Resting, AVoiceBehindClosedGatesFreezesWithinTwoSecondsOfItsEnd)
{
    for (const char* preset : {"Soft Strings", "Fold Brass", "Slow Tide", "Metal Tick", "Stage Pulse"}) {
        SCOPED_TRACE(preset);
        DovetailVProcessor p;
        LoadFactoryPreset(p, preset, kRate);
        const int n = static_cast<int>(p.GetBlockSize(kRate));
        std::vector<float> left(n), right(n);
        float* outs[2] = {left.data(), right.data()};
        // Stage Pulse's envelope follows its free pulser on the closed channel: its key ends it.
        const bool pulsed = std::string(preset) == "Stage Pulse";
        std::vector<float> envelope(n), key(n);
        int endedAt = -1, frozenAt = -1;
        for (int b = 0; b < Frames(10.0) / n && frozenAt < 0; ++b) {
            p.BeginBlock();
            if (b == Frames(0.3) / n || b == Frames(1.3) / n) {
                const bool on = b == Frames(0.3) / n;
                const NorvaneMIDIPacket note = pvtest::Note(on ? 0x90 : 0x80, 48, on ? 100 : 0);
                p.ProcessMidiEvent(&note);
            }
            Norvane::Processor::ProcessData_V3 data{};
            data.mHeaderV3.mSampleRate = kRate;
            data.mHeaderV3.mTempo = 120.0f;
            data.mNumSamples = static_cast<uint32_t>(n);
            data.mNumOutputs = 2;
            data.mOutputs = outs;
            ASSERT_TRUE(p.ProcessBlock(&data));
            const Dovetail& engine = p.GetEngine();
            bool moved = false;
            for (const auto& [buffer, last] :
                 {std::pair{Dovetail::kEnvelopeOut, &envelope}, std::pair{Dovetail::kKeyPulse, &key}}) {
                if (pulsed && buffer == Dovetail::kEnvelopeOut)
                    continue;
                const float* now = engine.GetVoiceBuffer(0, buffer);
                moved = moved || !std::equal(last->begin(), last->end(), now);
                std::copy(now, now + n, last->begin());
            }
            if (moved)
                endedAt = b + 1;
            if (engine.IsVoiceFrozen(0))
                frozenAt = b;
        }
        ASSERT_GE(frozenAt, 0) << "voice 0 never froze";
        EXPECT_LE((frozenAt - endedAt) * n, Frames(2.0));
    }
}
