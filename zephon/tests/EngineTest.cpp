#include "zephon/Engine.h"
#include "RealTimeGuard.h"
#include "ToneMeasure.h"
#include "zephon/Modules.h"

#include "VST3/NKSHostNotifier.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace Norvane::Zephon;

namespace {

// The source each patch input takes when no cable is plugged in (-1: none).
constexpr int32_t kNormalled[kDestinationCodes] = {
    54, 29, 16, 5,  -1, -1, 54, 29, 16, 3,  27, -1, 54, 27, 16, 5,  5,  -1, 26, 3,  8,  11, 27, 55, 16, 5,
    57, 57, 15, 26, 17, 16, -1, 15, 18, -1, -1, 39, -1, 24, 1,  5,  27, -1, -1, -1, 28, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, 54, 44, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

// Records the key reports of the engine.
struct KeyLog : Norvane::NKSHostNotifier {
    std::vector<int> events; // +key down, -key up
    KeyLog() : NKSHostNotifier(nullptr, nullptr) {}
    bool NotifyKeyState(uint8_t key, bool on) override
    {
        events.push_back(on ? key : -key);
        return true;
    }
};

// An engine as the processor sets it up, with the commands of the default
// parameter block for the voice path: oscillator 1's pulse into the filter
// (a notch at 300 Hz), the amplifier opened by envelope 1 on the keyboard
// gate, into mixer channel 2; master at 0 dB.
struct Rig {
    ZephonEngine engine;
    ZephonCommand c;
    float left[44] = {}, right[44] = {};

    explicit Rig(float rate = 44100.0f)
    {
        EXPECT_EQ(engine.Init(c), 0);
        c.sampleRate = rate;
        engine.HandleMessage(c, kCmdSampleRate);
    }

    void Send(int32_t code) { EXPECT_EQ(engine.HandleMessage(c, code), 0); }

    void Oscillator(int32_t k, int32_t range, float coarse = 0.5f)
    {
        c.oscIndex = k;
        c.width = k == 0 ? 0.499f : 0.5f;
        c.tune = 1.0f;
        c.coarse = coarse;
        c.range = range;
        c.sync = 0;
        c.invertSaw = 0.0f;
        Send(kCmdOscillator);
    }

    // The default patch: the normalled source of every input whose level is
    // not zero, the envelopes on the keyboard gate.
    void DefaultPatch(int32_t range = 3)
    {
        for (int32_t k = 0; k < 3; ++k) {
            Oscillator(k, range);
            c.oscIndex = k;
            c.amount1 = k == 0 ? 1.0f : 0.0f;
            c.amount2 = c.amount3 = c.amount4 = c.amount5 = 0.0f;
            Send(kCmdOscillatorModulation);
        }
        c.cutoff = 300.0f;
        c.notchRatio = 1.0f;
        c.resonance = 2.0f;
        c.filterType = kFilterNotch;
        c.filterSpare = 0;
        Send(kCmdFilter);
        c.amount1 = 0.0f;
        c.amount2 = 1.0f;
        c.amount3 = c.amount4 = c.amount5 = 0.0f;
        Send(kCmdFilterAudio);
        c.amount1 = c.amount2 = c.amount3 = 0.0f;
        Send(kCmdFilterModulation);
        c.time1 = 0.5f;
        c.time2 = 1.0f;
        c.time3 = 1.0f;
        c.level = 1.0f;
        Send(kCmdEnvelope1);
        Send(kCmdEnvelope2);
        c.amount1 = 1.0f;
        c.amount2 = c.amount3 = 0.0f;
        c.amount4 = 1.0f;
        c.mode = 0;
        c.flag2 = 1;
        Send(kCmdVca);
        c.amount1 = 0.0f;
        c.amount2 = 1.0f;
        c.amount3 = 0.5f;
        Send(kCmdMixer);
        c.tune = 1.0f;
        c.value = 0.0f;
        Send(kCmdMaster);
        c.voiceMode = 2;
        Send(kCmdVoiceMode);
        for (int32_t input : {0, 19, 26, 27, 28, 31, 34})
            engine.Connect(kNormalled[input], input);
    }

    void Note(int32_t key, bool on, int32_t velocity = 100)
    {
        c.mode = on ? kNoteOn : kNoteOff;
        c.key = key;
        c.velocity = velocity;
        Send(kCmdNote);
    }

    void Block()
    {
        std::memset(left, 0, sizeof(left));
        std::memset(right, 0, sizeof(right));
        engine.Render(nullptr, left, right);
    }

    // Renders `seconds` of audio and returns the left channel.
    std::vector<float> Take(double seconds)
    {
        std::vector<float> out;
        const int32_t blocks = static_cast<int32_t>(engine.sampleRate * seconds / 44.0);
        for (int32_t b = 0; b < blocks; ++b) {
            Block();
            out.insert(out.end(), left, left + 44);
        }
        return out;
    }
};

float Peak(const std::vector<float>& x, size_t from = 0)
{
    float p = 0.0f;
    for (size_t i = from; i < x.size(); ++i)
        p = std::fmax(p, std::fabs(x[i]));
    return p;
}

double Pitch(const std::vector<float>& x, double rate, double expected)
{
    auto score = [&](double f) { return Norvane::Test::HannMagnitude(x.data(), x.size(), rate, f); };
    return Norvane::Test::StrongestFrequency(score, expected, 50.0, 1.002, 30);
}

} // namespace

TEST(ZephonEngine, NoteCommandsGoThroughTheRing)
{
    struct Case {
        const char* name;
        int32_t mode, key, velocity;
        bool queued;
        int32_t entry, storedVelocity;
    };
    const Case cases[] = {
        {"key 20 is ignored", kNoteOn, 20, 64, false, 0, 0},
        {"key 128 is ignored", kNoteOn, 128, 64, false, 0, 0},
        {"velocity 127 is stored as 126", kNoteOn, 21, 127, true, 21, 126},
        {"velocity 0 is a note-on", kNoteOn, 60, 0, true, 60, 0},
        {"note-off", kNoteOff, 60, 33, true, -60, 33},
        {"all notes off", kNoteOff, -1, 0, true, -1, 0},
        {"note-off for key 20 is ignored", kNoteOff, 20, 0, false, 0, 0},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        auto rig = std::make_unique<Rig>();
        rig->Note(t.key, t.mode == kNoteOn, t.velocity);
        ASSERT_EQ(rig->engine.ring.Pending(), t.queued ? 1 : 0);
        if (t.queued) {
            EXPECT_EQ(rig->engine.ring.EntryAt(0), t.entry);
            EXPECT_EQ(rig->engine.ring.VelocityAt(0), t.storedVelocity);
        }
    }

    // Through a render: velocity values, voice assignment, key reports,
    // keyboard gate and trigger, then the release.
    auto rig = std::make_unique<Rig>();
    KeyLog keys;
    rig->engine.SetHostNotifier(&keys);
    rig->Note(69, true, 127);
    rig->Note(72, true, 0);
    rig->Block();
    ZephonEngine& e = rig->engine;
    EXPECT_TRUE(e.ring.Empty());
    // Rotation starts after voice 0.
    EXPECT_EQ(e.voices[1].note, 69);
    EXPECT_FLOAT_EQ(e.voices[1].velocity, 1.0f);
    EXPECT_EQ(e.voices[2].note, 72);
    EXPECT_FLOAT_EQ(e.voices[2].velocity, 1.0f / 127.0f);
    EXPECT_EQ(e.heldCount, 2);
    EXPECT_EQ(e.assignedCount, 2);
    EXPECT_EQ(e.signals[kSigGate].ports[1].data[0], 1.0f);
    EXPECT_EQ(e.signals[kSigTrigger].ports[1].data[9], 1.0f);
    EXPECT_EQ(e.signals[kSigTrigger].ports[1].data[10], 0.0f);
    // At note 72: pitch 2 is 1.0 and pitch 1 a quarter of it.
    EXPECT_NEAR(e.signals[kSigPitchFilter].ports[2].data[0], 1.0f, 1e-6f);
    EXPECT_NEAR(e.signals[kSigPitchOsc].ports[2].data[0], 0.25f, 1e-6f);
    rig->Block();
    EXPECT_EQ(e.signals[kSigTrigger].ports[1].data[0], 0.0f); // one pulse per rising gate
    rig->Note(69, false);
    rig->Block();
    EXPECT_EQ(e.voices[1].note, -69);
    EXPECT_EQ(e.voices[1].keyState, 0);
    EXPECT_EQ(e.signals[kSigGate].ports[1].data[0], 0.0f);
    EXPECT_EQ(e.heldCount, 1);
    EXPECT_EQ(e.assignedCount, 1);
    rig->Note(-1, false);
    rig->Block();
    EXPECT_EQ(e.voices[2].note, -72);
    EXPECT_EQ(e.heldCount, 0);
    EXPECT_EQ(keys.events, (std::vector<int>{69, 72, -69})); // none for all notes off

    // The ring takes every event of a block of 254 (here 98 keys pressed and
    // released, 196 events, all ended after one block); full, it refuses a
    // note-on but a note-off takes the place of the latest pending note-on,
    // and an all-notes-off still gets in and replaces them.
    for (int32_t i = 0; i < 98; ++i)
        rig->Note(30 + i, true);
    for (int32_t i = 0; i < 98; ++i)
        rig->Note(30 + i, false);
    EXPECT_EQ(e.ring.Pending(), 196);
    rig->Block();
    EXPECT_EQ(e.heldCount, 0);
    for (int32_t i = 0; i < 300; ++i)
        rig->Note(21 + i % 100, true);
    EXPECT_EQ(e.ring.Pending(), Norvane::Legacy::NoteRing::kCapacity - 1);
    rig->Note(50, false);
    EXPECT_EQ(e.ring.Pending(), Norvane::Legacy::NoteRing::kCapacity - 1);
    EXPECT_EQ(e.ring.EntryAt(e.ring.Pending() - 1), -50) << "the release got in";
    rig->Note(-1, false);
    EXPECT_EQ(e.ring.Pending(), 1);
    rig->Block();
    EXPECT_EQ(e.heldCount, 0);
}

TEST(ZephonEngine, VoiceAssignment)
{
    // Poly over four voices: C, D, E, F take voices 1, 2, 3, 0 fresh; G
    // steals the voice after the last one used; releasing G hands that
    // voice to the lowest held key without a voice, without a restart.
    auto rig = std::make_unique<Rig>();
    ZephonEngine& e = rig->engine;
    rig->c.voiceCount = 4;
    rig->c.mode = 0;
    rig->Send(kCmdVoiceCount);
    ASSERT_EQ(e.voiceCount, 4);
    for (int32_t key : {60, 62, 64, 65})
        rig->Note(key, true);
    rig->Block();
    EXPECT_EQ(e.voices[1].note, 60);
    EXPECT_EQ(e.voices[2].note, 62);
    EXPECT_EQ(e.voices[3].note, 64);
    EXPECT_EQ(e.voices[0].note, 65);
    rig->Note(67, true);
    rig->Block();
    EXPECT_EQ(e.voices[1].note, 67);
    EXPECT_EQ(e.voices[1].keyState, 1); // restarted: one block of low gate, then up
    EXPECT_EQ(e.heldCount, 5);
    rig->Note(67, false);
    rig->Block();
    EXPECT_EQ(e.voices[1].note, 60);
    EXPECT_EQ(e.voices[1].keyState, 1);
    EXPECT_EQ(e.heldCount, 4);

    // Mono: holding C then E leaves the voice on C; releasing C moves it
    // to E without a restart; releasing E releases it.
    rig->c.voiceMode = 0;
    rig->Send(kCmdVoiceMode);
    ASSERT_EQ(e.voiceCount, 1);
    ASSERT_EQ(e.assignMode, 4);
    rig->Note(60, true);
    rig->Note(64, true);
    rig->Block();
    EXPECT_EQ(e.voices[0].note, 60);
    rig->Note(60, false);
    rig->Block();
    EXPECT_EQ(e.voices[0].note, 64);
    EXPECT_EQ(e.voices[0].keyState, 1);
    rig->Note(64, false);
    rig->Block();
    EXPECT_EQ(e.voices[0].note, -64);
    EXPECT_EQ(e.voices[0].keyState, 0);

    // The same key twice restarts its voice and keeps the held count.
    rig->Note(50, true);
    rig->Block();
    rig->Note(50, true);
    rig->Block();
    EXPECT_EQ(e.heldCount, 1);
    EXPECT_EQ(e.voices[0].keyState, 1);
    EXPECT_EQ(e.signals[kSigGate].ports[0].data[0], 0.0f); // the restart's low block
    rig->Block();
    EXPECT_EQ(e.signals[kSigGate].ports[0].data[0], 1.0f);
    EXPECT_EQ(e.signals[kSigTrigger].ports[0].data[0], 1.0f);
}

TEST(ZephonEngine, SoundingVoicesWithoutNotes)
{
    // With no note played only voice 0 sounds; with mixer amount 1 set,
    // voices 0-7 do. A rate change stops every envelope voice; one that
    // never ran ends idle too.
    struct Case {
        float amount1;
        int32_t sounding;
    };
    for (const Case& t : {Case{0.0f, 1}, Case{0.5f, 8}}) {
        SCOPED_TRACE(t.amount1);
        auto rig = std::make_unique<Rig>();
        rig->DefaultPatch();
        rig->c.voiceCount = 12;
        rig->c.mode = 0;
        rig->Send(kCmdVoiceCount);
        rig->c.amount1 = t.amount1;
        rig->c.amount2 = 1.0f;
        rig->c.amount3 = 0.5f;
        rig->Send(kCmdMixer);
        rig->Block();
        rig->Block();
        ZephonEngine& e = rig->engine;
        for (int32_t v = 0; v < 12; ++v) {
            SCOPED_TRACE(v);
            EXPECT_EQ(e.voices[v].state,
                      v < t.sounding ? Norvane::Tessaly::kGateSounding : Norvane::Tessaly::kGateSilent);
            EXPECT_EQ(e.modules.envelope1.state[v], kEnvIdle);
        }
    }
}

TEST(ZephonEngine, CommandTable)
{
    auto rig = std::make_unique<Rig>();
    ZephonEngine& e = rig->engine;
    ZephonCommand& c = rig->c;

    // Range 0 with coarse 0 is the lowest low-frequency rate; width 1.2 is
    // held at 0.99 in the engine and in the record.
    c.oscIndex = 1;
    c.range = 0;
    c.coarse = 0.0f;
    c.width = 1.2f;
    rig->Send(kCmdOscillator);
    EXPECT_FLOAT_EQ(e.oscFrequency[1], 1e-4f);
    EXPECT_EQ(e.oscLfo[1], 1);
    EXPECT_FLOAT_EQ(e.oscWidth[1], 0.99f);
    EXPECT_FLOAT_EQ(c.width, 0.99f);

    struct Range {
        int32_t range;
        float coarse, frequency;
    };
    const Range ranges[] = {
        {1, 0.5f, 65.405f},  {2, 0.5f, 130.81f}, {3, 0.5f, 261.62f},  {4, 0.5f, 523.24f},
        {5, 0.5f, 1046.48f}, {3, 0.0f, 65.405f}, {3, 1.0f, 1046.48f}, {3, 7.0f, 1046.48f}, // held to the table
    };
    for (const Range& r : ranges) {
        SCOPED_TRACE(r.range);
        rig->Oscillator(2, r.range, r.coarse);
        EXPECT_NEAR(e.oscFrequency[2], r.frequency, r.frequency * 1e-5f);
        EXPECT_EQ(e.oscLfo[2], 0);
    }
    rig->Oscillator(2, 9); // other ranges leave the frequency
    EXPECT_NEAR(e.oscFrequency[2], 1046.48f, 0.01f);

    // Portamento time 0 means no glide; otherwise 127 / (10 t) per block.
    c.portamentoTime = 0.0f;
    rig->Send(kCmdPortamento);
    EXPECT_EQ(e.glideStep, 1.0f);
    c.portamentoTime = 12.7f;
    rig->Send(kCmdPortamento);
    EXPECT_FLOAT_EQ(e.glideStep, 1.0f);
    c.portamentoTime = 100.0f;
    rig->Send(kCmdPortamento);
    EXPECT_FLOAT_EQ(e.glideStep, 0.127f);

    c.bendRange = 1.0f;
    rig->Send(kCmdBendRange);
    EXPECT_EQ(e.bendRange, 48.0f);
    c.tune = 1.02f;
    c.value = -20.0f;
    rig->Send(kCmdMaster);
    EXPECT_FLOAT_EQ(e.masterTune, 1.02f);
    EXPECT_NEAR(e.masterGainTarget, 0.1f, 1e-6f);
    c.amount1 = 0.25f;
    rig->Send(kCmdExternalAudio);
    EXPECT_FLOAT_EQ(e.externalAmount, 0.5f);

    // Voice mode 3 only releases all notes.
    rig->Note(60, true);
    rig->Block();
    const int32_t count = e.voiceCount, mode = e.assignMode;
    c.voiceMode = 3;
    rig->Send(kCmdVoiceMode);
    EXPECT_EQ(e.voiceCount, count);
    EXPECT_EQ(e.assignMode, mode);
    EXPECT_EQ(e.heldCount, 0);
    EXPECT_EQ(e.voices[1].note, -60);

    // The voice count in mono mode is kept for poly.
    c.voiceMode = 0;
    rig->Send(kCmdVoiceMode);
    c.voiceCount = 40;
    c.mode = 0;
    rig->Send(kCmdVoiceCount);
    EXPECT_EQ(e.voiceCount, 1);
    EXPECT_EQ(e.voiceCountSetting, 32);
    c.voiceMode = 2;
    rig->Send(kCmdVoiceMode);
    EXPECT_EQ(e.voiceCount, 32);
    EXPECT_EQ(e.modules.oscillators[0].voiceCount, 32);
    EXPECT_EQ(e.modules.envelope1.voiceCount, 32);

    // A rate of 0, below 0 or not a number is taken as 44.1 kHz.
    for (float rate : {0.0f, -48000.0f, std::nanf(""), 96000.0f}) {
        SCOPED_TRACE(rate);
        c.sampleRate = rate;
        rig->Send(kCmdSampleRate);
        EXPECT_EQ(e.sampleRate, rate == 96000.0f ? 96000.0f : 44100.0f);
        EXPECT_EQ(e.modules.oscillators[0].sampleRate, e.sampleRate);
        EXPECT_EQ(e.blocksPer200Ms, rate == 96000.0f ? 436 : 200);
    }

    // Codes outside the table change nothing.
    for (int32_t code : {8, 10, 26, 42, 58, 63, 72, -1, 1000}) {
        SCOPED_TRACE(code);
        c.tune = 3.0f;
        c.amount1 = 9.0f;
        EXPECT_EQ(e.HandleMessage(c, code), 0);
        EXPECT_FLOAT_EQ(e.masterTune, 1.02f);
        EXPECT_FLOAT_EQ(e.externalAmount, 0.5f);
    }

    // A render before Init leaves the outputs untouched.
    auto fresh = std::make_unique<ZephonEngine>();
    float l[44], r[44];
    for (int32_t i = 0; i < 44; ++i)
        l[i] = r[i] = 7.0f;
    fresh->Render(nullptr, l, r);
    for (int32_t i = 0; i < 44; ++i) {
        EXPECT_EQ(l[i], 7.0f);
        EXPECT_EQ(r[i], 7.0f);
    }
}

TEST(ZephonEngine, DefaultPatchPlaysInTune)
{
    // Range 3 puts A4 at 440 Hz; the default range (2) an octave lower.
    struct Case {
        float rate;
        int32_t range, key;
        double expected;
    };
    const Case cases[] = {
        {44100.0f, 3, 69, 440.0}, {48000.0f, 3, 69, 440.0},   {96000.0f, 3, 69, 440.0},  {44100.0f, 2, 69, 220.0},
        {44100.0f, 3, 33, 55.0},  {96000.0f, 3, 28, 41.2034}, {44100.0f, 4, 93, 3520.0},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message() << t.rate << " Hz, range " << t.range << ", key " << t.key);
        auto rig = std::make_unique<Rig>(t.rate);
        rig->DefaultPatch(t.range);
        rig->Note(t.key, true);
        rig->Take(0.1);
        const std::vector<float> out = rig->Take(1.0);
        const float peak = Peak(out);
        EXPECT_GT(peak, 0.05f);
        EXPECT_LT(peak, 1.0f);
        const double found = Pitch(out, t.rate, t.expected);
        EXPECT_NEAR(found, t.expected, 1.0);
        EXPECT_NEAR(1200.0 * std::log2(found / t.expected), 0.0, 1.0);
    }
}

TEST(ZephonEngine, ResetAndPanicSilence)
{
    enum Action { kReset, kPanic };
    struct Case {
        const char* name;
        Action action;
        bool released;
    };
    const Case cases[] = {
        {"reset in a release", kReset, true},
        {"panic with the key held", kPanic, false},
        {"panic in a release", kPanic, true},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        auto rig = std::make_unique<Rig>();
        rig->DefaultPatch();
        rig->c.time1 = 0.5f;
        rig->c.time2 = 1.0f;
        rig->c.level = 1.0f;
        rig->c.time3 = 5000.0f; // a long release
        rig->Send(kCmdEnvelope1);
        rig->Note(69, true);
        rig->Take(0.2);
        if (t.released) {
            rig->Note(69, false);
            rig->Take(0.05);
        }
        EXPECT_GT(Peak(rig->Take(0.05)), 0.05f);
        if (t.action == kReset)
            rig->engine.Reset();
        else
            rig->engine.Panic();
        const std::vector<float> after = rig->Take(0.5);
        const size_t settled = static_cast<size_t>(0.02 * 44100);
        EXPECT_LT(Peak(after, settled), 1e-4f);
        if (t.action == kPanic) {
            EXPECT_EQ(rig->engine.heldCount, 0);
        }
    }
}

TEST(ZephonEngine, PatchPointsRouteOneSourceToOneDestination)
{
    auto rig = std::make_unique<Rig>();
    ZephonEngine& e = rig->engine;
    struct Case {
        const char* name;
        int32_t source, destination;
        bool shared;
    };
    const Case cases[] = {
        {"gate into the keyboard latch", kSrcGate, kDstLatch, false},
        {"mod wheel into the external vibrato", kSrcModWheel, kDstVibrato, true},
        {"filter into mixer audio 1", kSrcFilter, kDstMixerAudio1, false},
        {"keyboard pitch into oscillator 2 FM 1", kSrcPitchOsc, 6, false},
        {"left output into the left override", kSrcLeft, kDstMixerLeft, true},
        {"mixer channel 2 into the VCA", kSrcMixer2, kDstVcaAudio1, false},
    };
    // Where each destination keeps voice v's port.
    auto stored = [&](int32_t destination, int32_t v) -> const SignalPort* {
        switch (destination) {
        case kDstLatch:
            return e.inputs[kInLatch][v];
        case kDstVibrato:
            return e.inputs[kInVibrato][v];
        case kDstMixerAudio1:
            return e.inputs[kInAudio1][v];
        case kDstMixerLeft:
            return e.inputs[kInLeft][v];
        case kDstVcaAudio1:
            return e.modules.vca.audio1[v];
        default:
            return e.modules.oscillators[1].voices[v].fm[0];
        }
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        const int32_t uses = e.signalUses;
        EXPECT_EQ(e.Connect(t.source, t.destination), 0);
        EXPECT_EQ(e.patch[t.destination], t.source);
        for (int32_t v : {0, 17, 31}) {
            const SignalPort* p = stored(t.destination, v);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->shared, t.shared ? 1 : 0);
            EXPECT_EQ(p, t.shared ? stored(t.destination, 0) : e.AcquireSource(t.source, v));
            if (!t.shared)
                e.ReleaseSource(t.source, v);
        }
        e.Disconnect(t.destination);
        EXPECT_EQ(e.patch[t.destination], kUnpatched);
        EXPECT_EQ(stored(t.destination, 5), nullptr);
        EXPECT_EQ(e.signalUses, uses);
        EXPECT_EQ(e.connections, 0);
    }
    EXPECT_EQ(e.modules.filter.useCount, 0);
    EXPECT_EQ(e.modules.vca.inputUses, 0);

    // A source of a module that is not there, codes outside the ranges and
    // an occupied input leave the table as it is.
    e.Connect(27, kDstMixerAudio1);
    e.Connect(63, kDstMixerAudio1);
    e.Connect(kSrcGate, 77);
    e.Connect(kSrcGate, -1);
    e.Disconnect(-1);
    e.Disconnect(77);
    for (int32_t d = 0; d < kDestinationCodes; ++d)
        EXPECT_EQ(e.patch[d], kUnpatched);
    EXPECT_EQ(e.connections, 0);
    e.Connect(kSrcGate, kDstLatch);
    e.Connect(kSrcTrigger, kDstLatch);
    EXPECT_EQ(e.patch[kDstLatch], kSrcGate);
    EXPECT_EQ(e.signals[kSigTrigger].uses, 0);
    e.Disconnect(kDstLatch);

    // A free-running oscillator into the pan input sounds through voice 0
    // alone, with no note ever played.
    rig->Oscillator(0, 3);
    e.Connect(kSrcOscillator1 + kOscSine, kDstMixerPan);
    const std::vector<float> out = rig->Take(0.5);
    EXPECT_NEAR(Peak(out, 4410), 0.5f, 0.02f); // a unit sine panned to the middle
    EXPECT_NEAR(Pitch(out, 44100.0, 261.62), 261.62, 1.0);
    EXPECT_EQ(e.voices[0].state, Norvane::Tessaly::kGateSounding);
    EXPECT_EQ(e.voices[1].state, Norvane::Tessaly::kGateSilent);
}

TEST(ZephonEngine, ThirtyTwoVoicesRenderWithoutAllocating)
{
    auto rig = std::make_unique<Rig>(48000.0f);
    rig->DefaultPatch();
    rig->c.voiceCount = 32;
    rig->c.mode = 0;
    rig->Send(kCmdVoiceCount);
    rig->Block();
    float peak = 0.0f;
    const long allocations = Norvane::Test::AllocationsOf([&] {
        for (int32_t b = 0; b < 400; ++b) {
            if (b < 32)
                rig->Note(40 + b, true, 90);
            if (b == 200)
                for (int32_t k = 40; k < 56; ++k)
                    rig->Note(k, false);
            if (b == 300)
                rig->engine.Panic();
            rig->Block();
            for (float x : rig->left)
                peak = std::fmax(peak, std::fabs(x));
        }
    });
    EXPECT_EQ(allocations, 0);
    EXPECT_GT(peak, 0.05f);
    EXPECT_TRUE(std::isfinite(peak));
}

TEST(ZephonEngine, DefaultStateWritesTheDefaultBlock)
{
    std::vector<unsigned char> block(kParamBlockSize, 0xAB);
    ZephonEngine::DefaultState(block.data());
    auto at = [&](size_t offset) {
        float f;
        std::memcpy(&f, block.data() + offset, sizeof(f));
        return f;
    };
    EXPECT_EQ(at(0), 1.0f);
    EXPECT_STREQ(reinterpret_cast<const char*>(block.data() + 4), "Zephonv2 V2.0");
    EXPECT_STREQ(reinterpret_cast<const char*>(block.data() + 5232), "defaut");
    struct Value {
        size_t offset;
        float value;
    };
    const Value values[] = {
        {36, 0.5f},  {48, 1.0f},      {52, 0.0f},    {76, -1.0f},  {236, 1.0f},  {352, 1.0f}, {376, 1.0f},
        {384, 1.0f}, {388, 0.5f},     {600, -1.0f},  {664, 0.5f},  {920, 1.0f},  {944, 1.0f}, {984, -1.0f},
        {992, 1.0f}, {996, 0.09375f}, {1040, -1.0f}, {1080, 0.5f}, {1084, 0.0f},
    };
    for (const Value& v : values) {
        SCOPED_TRACE(v.offset);
        EXPECT_EQ(at(v.offset), v.value);
    }
    // Every parameter float is written but the saw switches and the three
    // reserved floats; the curve area is zero; the reserved tail is left.
    for (size_t offset = 36; offset < 1088; offset += 4) {
        SCOPED_TRACE(offset);
        const bool kept = (offset >= 1024 && offset < 1036) || (offset >= 1044 && offset < 1056);
        EXPECT_EQ(block[offset] == 0xAB && block[offset + 3] == 0xAB, kept);
    }
    for (size_t i = 1088; i < 5168; ++i)
        ASSERT_EQ(block[i], 0) << i;
    for (size_t i = 5168; i < 5232; ++i)
        ASSERT_EQ(block[i], 0xAB) << i;
}

TEST(ZephonEngine, AFailedInitIsReportedAndStaysSilent)
{
    if (!Norvane::Test::AllocationFailure::Supported())
        GTEST_SKIP() << "allocations cannot be made to fail in this build";
    auto e = std::make_unique<ZephonEngine>();
    ZephonCommand c;
    int32_t result;
    {
        Norvane::Test::AllocationFailure failing;
        // Under a tool that brings its own allocator the failure does not
        // reach malloc.
        void* volatile probe = std::malloc(16);
        if (probe) {
            std::free(probe);
            GTEST_SKIP() << "malloc cannot be made to fail under this allocator";
        }
        result = e->Init(c);
    }
    EXPECT_EQ(result, 1);
    EXPECT_EQ(e->initialised, 0);
    // Everything the processor may still send is harmless.
    c.sampleRate = 48000.0f;
    e->HandleMessage(c, kCmdSampleRate);
    c.mode = kNoteOn;
    c.key = 60;
    e->HandleMessage(c, kCmdNote);
    e->Connect(kSrcOscillator1 + kOscSaw, kDstMixerPan);
    e->Panic();
    float l[44], r[44];
    for (int32_t i = 0; i < 44; ++i)
        l[i] = r[i] = 3.0f;
    e->Render(nullptr, l, r);
    for (int32_t i = 0; i < 44; ++i) {
        EXPECT_EQ(l[i], 3.0f);
        EXPECT_EQ(r[i], 3.0f);
    }
    // What was allocated went back: a second Init works.
    EXPECT_EQ(e->Init(c), 0);
    EXPECT_EQ(e->initialised, 1);
}

TEST(ZephonEngine, ModuleHooksJoinTheEngine)
{
    // A stand-in for a module of another library: one shared output at
    // source 27 that it writes in the module stage, and one input at
    // destination 40.
    struct Hooks : EngineModuleHooks {
        float buffer[53] = {};
        SignalPort port;
        int32_t uses = 0, attached = 0, commands = 0, stops = 0, sounding = 0, rendered = 0;
        const SignalPort* input = nullptr;
        Hooks()
        {
            port.data = buffer + 9;
            port.history = 9;
            port.block = 44;
            port.shared = 1;
        }
        const SignalPort* AcquireSource(int32_t source, int32_t) override
        {
            if (source != 27)
                return nullptr;
            ++uses;
            return &port;
        }
        void ReleaseSource(int32_t source, int32_t) override
        {
            if (source == 27)
                --uses;
        }
        void AttachInput(int32_t destination, const SignalPort* p, int32_t voice) override
        {
            if (destination == 40 && voice == 0) {
                input = p;
                ++attached;
            }
        }
        void DetachInput(int32_t destination, int32_t voice) override
        {
            if (destination == 40 && voice == 0)
                input = nullptr;
        }
        void HandleMessage(const ZephonCommand& c, int32_t code) override
        {
            if (code == kCmdNoise && c.amount2 == 0.75f)
                ++commands;
        }
        void StopSequencer() override { ++stops; }
        void SetVoiceState(int32_t voice, int32_t state) override
        {
            if (voice == 0 && state == Norvane::Tessaly::kGateSounding)
                ++sounding;
        }
        void RenderModules() override
        {
            ++rendered;
            for (int32_t i = 0; i < 44; ++i)
                port.data[i] = (i & 1) ? 0.25f : -0.25f;
        }
    } hooks;

    auto rig = std::make_unique<Rig>();
    ZephonEngine& e = rig->engine;
    e.hooks = &hooks;
    e.Connect(27, kDstMixerPan);
    EXPECT_EQ(e.patch[kDstMixerPan], 27);
    EXPECT_EQ(hooks.uses, kVoices);
    for (int32_t v : {0, 31})
        EXPECT_EQ(e.inputs[kInPan][v], &hooks.port);
    e.Connect(kSrcGate, 40);
    EXPECT_EQ(hooks.attached, 1);
    EXPECT_EQ(hooks.input, &e.signals[kSigGate].ports[0]);
    rig->c.amount2 = 0.75f;
    rig->Send(kCmdNoise);
    EXPECT_EQ(hooks.commands, 1);
    rig->c.voiceMode = 2;
    rig->Send(kCmdVoiceMode);
    EXPECT_EQ(hooks.stops, 2); // before and after the release
    const std::vector<float> out = rig->Take(0.05);
    EXPECT_NEAR(Peak(out, 441), 0.125f, 0.01f); // through voice 0, panned
    EXPECT_GT(hooks.sounding, 0);
    EXPECT_GT(hooks.rendered, 0);
    e.Disconnect(kDstMixerPan);
    e.Disconnect(40);
    EXPECT_EQ(hooks.uses, 0);
    EXPECT_EQ(hooks.input, nullptr);
    e.hooks = nullptr;
}

TEST(ZephonEngine, DefaultStatePlaysAKeyOnTheSampleHoldClock)
{
    // The default block routes both envelope triggers to the sample and
    // hold's clock (source 28), tempo-synchronised: at 120 BPM and ratio 1
    // it samples twice a second, so its clock is high for 0.5 s of every
    // second. A key then sounds in tune while the clock is high.
    for (float rate : {44100.0f, 96000.0f}) {
        SCOPED_TRACE(rate);
        auto rig = std::make_unique<Rig>(rate);
        auto modules = std::make_unique<ZephonModules>();
        ASSERT_EQ(modules->Prepare(rig->engine), 0);
        rig->DefaultPatch(3);
        rig->engine.Disconnect(27);
        rig->engine.Disconnect(26);
        rig->engine.Connect(kSrcSampleHoldClock, 27);
        rig->engine.Connect(kSrcSampleHoldClock, 26);
        rig->c.amount1 = 0.0f; // LEVEL_SAMPLE_HOLD
        rig->c.rate = 0.5f;
        rig->c.syncOn = 1;
        rig->c.tempo = 120.0f;
        rig->c.ratio = 1;
        rig->Send(kCmdSampleHold);

        auto magnitude = [&](const std::vector<float>& x, double f) {
            return Norvane::Test::HannMagnitude(x.data(), x.size(), rate, f);
        };
        rig->Take(0.6);
        const std::vector<float> before = rig->Take(0.35);
        rig->Take(0.05);
        rig->Note(69, true);
        rig->Take(0.6);
        const std::vector<float> held = rig->Take(0.35); // the clock is high
        rig->Take(0.1);
        const std::vector<float> low = rig->Take(0.35); // the clock is low

        // The clock triggers every active voice, the two without a key at
        // their start pitch (note 64) too: three voices at full level.
        EXPECT_GT(Peak(held), 0.05f);
        EXPECT_LT(Peak(held), 1.5f);
        const double found = Pitch(held, rate, 440.0);
        EXPECT_NEAR(1200.0 * std::log2(found / 440.0), 0.0, 1.0);
        EXPECT_GT(magnitude(held, 440.0), 20.0 * magnitude(before, 440.0));
        // The envelopes release while the clock is low.
        EXPECT_LT(Peak(low, static_cast<size_t>(0.05 * rate)), 0.01f);
        modules->Free();
    }
}

TEST(ZephonEngine, OutputStage)
{
    // The A440 tone (0.25 on the bus) through pan and master gain.
    struct Case {
        const char* name;
        float pan, masterDb;
        float left, right; // expected peaks
    };
    const Case cases[] = {
        {"centre: the pan law on each side", 0.5f, 0.0f, 0.125f, 0.125f},
        {"pan 0: left only", 0.0f, 0.0f, 0.25f, 0.0f},
        {"pan 1: right only", 1.0f, 0.0f, 0.0f, 0.25f},
        {"-6 dB master", 0.5f, -6.0206f, 0.0625f, 0.0625f},
        {"a master target of exactly 0 gives zeros", 0.5f, -INFINITY, 0.0f, 0.0f},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        auto rig = std::make_unique<Rig>();
        rig->c.mode = 1;
        rig->Send(kCmdA440);
        rig->c.amount1 = rig->c.amount2 = 0.0f;
        rig->c.amount3 = t.pan;
        rig->Send(kCmdMixer);
        rig->c.tune = 1.0f;
        rig->c.value = t.masterDb;
        rig->Send(kCmdMaster);
        rig->Take(0.2); // gains settle
        std::vector<float> left, right;
        for (int32_t b = 0; b < 200; ++b) {
            rig->Block();
            left.insert(left.end(), rig->left, rig->left + 44);
            right.insert(right.end(), rig->right, rig->right + 44);
        }
        EXPECT_NEAR(Peak(left), t.left, 2e-3f);
        EXPECT_NEAR(Peak(right), t.right, 2e-3f);
        if (t.left == 0.0f) {
            EXPECT_EQ(Peak(left), 0.0f);
        }
        if (t.right == 0.0f) {
            EXPECT_EQ(Peak(right), 0.0f);
        }
        if (t.left > 0.0f) {
            EXPECT_NEAR(Pitch(left, 44100.0, 440.0), 440.0, 0.5);
        }
    }
}

TEST(ZephonEngine, LeftOverrideKeepsReturnsAndEffects)
{
    // The noise of voice 0 replaces the left output; the reverb return, the
    // chorus (from the bus) and the delay are added after it.
    for (bool effects : {false, true}) {
        SCOPED_TRACE(effects ? "with effects" : "without");
        auto rig = std::make_unique<Rig>();
        auto modules = std::make_unique<ZephonModules>();
        ASSERT_EQ(modules->Prepare(rig->engine), 0);
        ZephonEngine& e = rig->engine;
        rig->c.mode = 1;
        rig->Send(kCmdA440);
        rig->c.amount1 = 0.0f;
        rig->c.amount2 = 0.0f;
        rig->c.amount3 = 0.5f;
        rig->Send(kCmdMixer);
        rig->c.tune = 1.0f;
        rig->c.value = 0.0f;
        rig->Send(kCmdMaster);
        rig->c.amount1 = 0.0f; // white
        rig->c.amount2 = 0.1f;
        rig->Send(kCmdNoise);
        e.Connect(kSrcNoise, kDstMixerLeft);
        if (effects) {
            rig->c.mode = 6;
            rig->c.amount1 = 0.5f;
            rig->c.amount2 = 0.5f;
            rig->Send(kCmdReverb);
            rig->c.mode = 1;
            rig->c.dryWet = 0.5f;
            rig->c.chorusRate = 0.5f;
            rig->c.chorusDepth = 0.1f;
            rig->Send(kCmdChorus);
            rig->c.delayTimeLeft = rig->c.delayTimeRight = 50.0f;
            rig->c.feedbackLeft = rig->c.feedbackRight = 0.3f;
            rig->Send(kCmdDelay);
        }
        rig->Take(0.3);
        double rest = 0.0, override = 0.0;
        for (int32_t b = 0; b < 100; ++b) {
            rig->Block();
            const float* noise = modules->noise.outputs[0].data;
            for (int32_t j = 0; j < 44; ++j) {
                rest += std::fabs(rig->left[j] - noise[j]);
                override += std::fabs(noise[j]);
            }
        }
        EXPECT_GT(override, 10.0);
        if (effects) {
            EXPECT_GT(rest, 10.0);
        } else {
            EXPECT_EQ(rest, 0.0); // the panned tone is replaced
        }
    }
}

TEST(ZephonEngine, KeyboardRepeatFollowsASquareClock)
{
    // Repeat mode 2 with the LFO's clock on the repeat input: a held key's
    // gate follows the clock (one block late, the LFO renders after the
    // gates); a released key's gate stays low.
    auto rig = std::make_unique<Rig>();
    auto modules = std::make_unique<ZephonModules>();
    ASSERT_EQ(modules->Prepare(rig->engine), 0);
    rig->DefaultPatch();
    ZephonEngine& e = rig->engine;
    rig->c.rate = 5.0f;
    rig->c.lfoWidth = 0.5f;
    rig->c.syncOn = 0;
    rig->Send(kCmdLfo);
    rig->c.voiceCount = 1;
    rig->c.mode = 2;
    rig->Send(kCmdVoiceCount);
    ASSERT_EQ(e.repeatMode, 2);
    e.Connect(kSrcLfoClock, kDstKeyboardRepeat);
    rig->Note(60, true);
    rig->Block();
    const int32_t v = e.voices[0].note == 60 ? 0 : -1;
    ASSERT_EQ(v, 0);
    float clock = modules->lfo.clock.data[0];
    int32_t rises = 0, mismatches = 0;
    float last = 0.0f;
    for (int32_t b = 0; b < 1000; ++b) { // about 1 s: five clock cycles
        rig->Block();
        const float gate = e.signals[kSigGate].ports[0].data[0];
        if (gate != clock)
            ++mismatches;
        if (gate > 0.5f && last < 0.5f)
            ++rises;
        last = gate;
        clock = modules->lfo.clock.data[0];
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_NEAR(rises, 5, 1);
    rig->Note(60, false);
    for (int32_t b = 0; b < 300; ++b) {
        rig->Block();
        ASSERT_EQ(e.signals[kSigGate].ports[0].data[0], 0.0f);
    }
}
