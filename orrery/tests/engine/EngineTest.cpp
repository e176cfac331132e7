#include "EngineTestKit.h"

#include "RealTimeGuard.h"

#include <algorithm>
#include <cmath>

using namespace Norvane::Orrery;
using namespace Norvane::Orrery::Test;

namespace {

struct RestoreRate {
    ~RestoreRate() { SetEngineSampleRate(44100.0f); }
};

float Peak(const std::vector<float>& x, size_t from = 0)
{
    float p = 0.0f;
    for (size_t i = from; i < x.size(); ++i)
        p = std::max(p, std::fabs(x[i]));
    return p;
}

} // namespace

TEST(PolyEngineSound, OutputIsExactlySilentAfterInit)
{
    auto engine = MakeEngine();
    engine->Core().PushNote(60, 100);
    const Stereo out = Render(*engine, 200);
    for (size_t i = 0; i < out.left.size(); ++i) {
        ASSERT_EQ(out.left[i], 0.0f) << i;
        ASSERT_EQ(out.right[i], 0.0f) << i;
    }
}

TEST(PolyEngineSound, ReferenceToneIsA440AtAQuarterOnBothChannels)
{
    RestoreRate restore;
    for (float rate : {44100.0f, 48000.0f}) {
        auto engine = MakeEngine();
        SetRate(*engine, rate);
        engine->SetReferenceTone(true);
        engine->SetMasterGain(1.0f);
        const Stereo out = Render(*engine, BlocksFor(1.5f));
        // The master gain has settled after 0.5 s (40 ms time constant).
        const size_t from = static_cast<size_t>(0.5f * rate);
        EXPECT_NEAR(Peak(out.left, from), 0.25f, 2e-4f) << rate;
        EXPECT_NEAR(CrossingFrequency(out.left, from, rate), 440.0, 0.05) << rate;
        double sumSquares = 0.0;
        for (size_t i = from; i < out.left.size(); ++i) {
            ASSERT_EQ(out.left[i], out.right[i]);
            sumSquares += double(out.left[i]) * out.left[i];
        }
        EXPECT_NEAR(std::sqrt(sumSquares / double(out.left.size() - from)), 0.25 / std::sqrt(2.0), 2e-4) << rate;
    }
}

TEST(PolyEngineSound, ANoteSoundsOnlyOnceTheVoicesHaveAnArchitecture)
{
    auto engine = MakeEngine();
    PlaySawPatch(*engine);
    // The same patch without an architecture: the voice stays silent.
    auto silent = MakeEngine();
    {
        CParamInterface& p = silent->Params();
        p.SetOscWaves(0, true, false, false);
        p.SetMixerLevelA(1.0f, -1);
        p.SetEnvSustain(0, 1.0f);
        silent->SetMasterGain(1.0f);
    }
    silent->Core().PushNote(60, 100);
    engine->Core().PushNote(60, 100);
    const Stereo quiet = Render(*silent, BlocksFor(0.3f));
    const Stereo loud = Render(*engine, BlocksFor(0.3f));
    EXPECT_EQ(Peak(quiet.left), 0.0f);
    EXPECT_EQ(silent->Core().mVoice[0].mActive, 0);
    EXPECT_GT(Peak(loud.left), 0.1f);
    EXPECT_EQ(engine->Core().mVoice[0].mActive, 1);
}

TEST(PolyEngineSound, AllNotesOffStopsEveryVoiceInTheSameBlock)
{
    auto engine = MakeEngine();
    PlaySawPatch(*engine);
    engine->SetVoiceCount(8);
    Render(*engine, 2);
    for (int key : {48, 55, 60, 64, 67, 72})
        engine->Core().PushNote(key, 100);
    Render(*engine, 40);
    int sounding = 0;
    for (const CPolyVoice& v : engine->Core().mVoice)
        sounding += v.mActive;
    EXPECT_EQ(sounding, 6);

    engine->Core().PushNote(-1, 0);
    float left[kBlock], right[kBlock];
    engine->RenderBlock(left, right);
    for (const CPolyVoice& v : engine->Core().mVoice)
        EXPECT_EQ(v.mActive, 0) << v.mIndex;
    for (int i = 0; i < kBlock; ++i)
        EXPECT_EQ(left[i], 0.0f);
}

// A note in the first block after the set-up is as loud as the same note
// later: the master gain starts at its setting, and glides from
// there on.
TEST(PolyEngineSound, TheFirstBlockStartsAtTheMasterGain)
{
    const auto firstFiftyMs = [](int wait) {
        auto engine = MakeEngine();
        PlaySawPatch(*engine);
        Render(*engine, wait);
        engine->Core().PushNote(69, 100);
        double sum = 0.0;
        const int blocks = static_cast<int>(0.05f * EngineRate().sampleRate / kBlock);
        for (int b = 0; b < blocks; ++b)
            for (float x : Render(*engine, 1).left)
                sum += double(x) * x;
        return std::sqrt(sum / (blocks * kBlock));
    };
    const double later = firstFiftyMs(400);
    ASSERT_GT(later, 0.01);
    EXPECT_NEAR(20.0 * std::log10(firstFiftyMs(0) / later), 0.0, 0.5);
}

TEST(PolyEngineSound, ARateChangeKeepsTheMasterGlideInSamples)
{
    RestoreRate restore;
    float gains[3] = {};
    const float rates[3] = {44100.0f, 48000.0f, 96000.0f};
    for (int r = 0; r < 3; ++r) {
        auto engine = MakeEngine();
        SetRate(*engine, rates[r]);
        Render(*engine, 1);
        engine->SetMasterGain(1.0f);
        Render(*engine, 40);
        gains[r] = engine->mGain;
    }
    EXPECT_NEAR(gains[0], 1.0f - std::exp(-1280.0f / 1764.0f), 1e-4f);
    EXPECT_EQ(gains[0], gains[1]);
    EXPECT_EQ(gains[0], gains[2]);
}

// Each engine keeps its own rate: engines made or set to other rates on the
// way (another instance of the instrument in the session, at the host's rate
// or still at its default) leave the pitch of its notes alone, and the
// process default with them.
TEST(PolyEngineSound, EnginesAtOtherRatesLeaveAnEnginesNotesInTune)
{
    RestoreRate restore;
    const float rate = 48000.0f;
    auto engine = MakeEngine();
    engine->SetSampleRate(rate);
    PlaySawPatch(*engine);
    const double expected = 440.0 * (1.0 + kVoiceSpread[0] * 0.0001);
    const auto measure = [&] {
        engine->Core().PushNote(69, 100);
        std::vector<float> out;
        for (int b = 0; b < static_cast<int>(0.5f * rate / kBlock); ++b) {
            const Stereo block = Render(*engine, 1);
            out.insert(out.end(), block.left.begin(), block.left.end());
        }
        engine->Core().PushNote(-69, 0);
        Render(*engine, static_cast<int>(0.2f * rate / kBlock));
        return Cents(CrossingFrequency(out, static_cast<size_t>(0.1f * rate), rate), expected);
    };
    EXPECT_NEAR(measure(), 0.0, 1.0);
    auto other = MakeEngine();
    EXPECT_NEAR(measure(), 0.0, 1.0) << "after another engine was made at the default rate";
    other->SetSampleRate(96000.0f);
    EXPECT_NEAR(measure(), 0.0, 1.0) << "after another engine was set to 96 kHz";
    EXPECT_EQ(EngineRate().sampleRate, 44100.0f);
}

// Chorus and echo follow a rate change: a delay keeps its time in ms, and
// one set after the change gets the new rate's samples (the echo stayed at
// 44.1 samples per ms, 8 % short at 48 kHz).
TEST(PolyEngineSound, ARateChangeReachesTheEchoAndKeepsItsTimes)
{
    RestoreRate restore;
    auto engine = MakeEngine();
    engine->mEchoOn = 1;
    engine->Params().SetDelayTime(0, false, 250.0f, 120.0f);
    Render(*engine, 200);
    ASSERT_EQ(engine->mEcho[0].DelaySamples(), static_cast<int32_t>(44.1f * 250.0f));
    for (float rate : {48000.0f, 96000.0f}) {
        SetRate(*engine, rate);
        EXPECT_EQ(engine->mEcho[0].DelaySamples(), static_cast<int32_t>(rate / 1000.0f * 250.0f)) << rate;
        engine->Params().SetDelayTime(1, false, 100.0f, 120.0f);
        Render(*engine, 400);
        EXPECT_EQ(engine->mEcho[1].DelaySamples(), static_cast<int32_t>(rate / 1000.0f * 100.0f)) << rate;
        EXPECT_NEAR(engine->mEcho[0].MaxDelayMs(), 262144.0f / (rate / 1000.0f), 0.01f);
    }
}

// Oscillator A through the analogue path, every seventh key from 24 to 108,
// at two rates, against equal temperament from middle C at 261.62 Hz. The
// oscillator's cycle jitter moves the cycles' edges but leaves their average
// length alone, so low notes are as much in tune as high ones (they ran 4 to
// 7 cents sharp below 130 Hz when the jitter shortened every cycle).
TEST(PolyEngineSound, AVoiceOfTheEngineIsInTuneOverTheKeyboard)
{
    RestoreRate restore;
    for (float rate : {44100.0f, 48000.0f}) {
        auto engine = MakeEngine();
        SetRate(*engine, rate);
        PlaySawPatch(*engine);
        const double detune = 1.0 + kVoiceSpread[0] * 0.0001;
        for (int key = 24; key <= 108; key += 7) {
            engine->Core().PushNote(key, 100);
            const Stereo out = Render(*engine, BlocksFor(0.5f));
            const double expected = 261.62 * std::pow(2.0, (key - 60) / 12.0) * detune;
            const double measured = CrossingFrequency(out.left, static_cast<size_t>(0.1f * rate), rate);
            const double bound = 1.0;
            EXPECT_NEAR(Cents(measured, expected), 0.0, bound) << "key " << key << " at " << rate;
            engine->Core().PushNote(-key, 0);
            Render(*engine, BlocksFor(0.2f));
        }
    }
}

// The vector path: the four wave oscillators on their most cosine-like wave
// through the mixer, filter 1 and the second amplifier, at the default
// coarse tune an octave below the analogue section.
TEST(PolyEngineSound, TheVectorPathIsInTuneOverTheKeyboard)
{
    RestoreRate restore;
    for (float rate : {44100.0f, 96000.0f}) {
        auto engine = MakeEngine();
        SetRate(*engine, rate);
        CParamInterface& p = engine->Params();
        p.SetSynthMode(1, -1);
        for (int i = 0; i < 4; ++i) {
            p.SetOscCoarse(i, 1, 0.5f);
            engine->Core().mVoice[0].mWaveOsc[i].SetWavePosition(0.0f);
        }
        p.SetFilterResonance(1, 0.0f);
        engine->SetMasterGain(1.0f);
        const double detune = 1.0 + kVoiceSpread[0] * 0.0001;
        for (int key = 36; key <= 96; key += 12) {
            engine->Core().PushNote(key, 100);
            const Stereo out = Render(*engine, BlocksFor(0.4f));
            const double expected = 130.81 * std::pow(2.0, (key - 60) / 12.0) * detune;
            const double measured = CrossingFrequency(out.left, static_cast<size_t>(0.1f * rate), rate);
            EXPECT_NEAR(Cents(measured, expected), 0.0, 1.0) << "key " << key << " at " << rate;
            engine->Core().PushNote(-key, 0);
            Render(*engine, BlocksFor(0.2f));
        }
    }
}

namespace {
// Power of a signal at one frequency (Hann-windowed Goertzel).
double PowerAt(const std::vector<float>& x, size_t from, double hz, float rate)
{
    const size_t n = x.size() - from;
    const double w = 2.0 * M_PI * hz / rate;
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(n));
        re += hann * x[from + i] * std::cos(w * double(i));
        im -= hann * x[from + i] * std::sin(w * double(i));
    }
    return re * re + im * im;
}
} // namespace

// Oscillator A a fifth above oscillator B, which follows the keyboard: with
// sync on, A's cycle restarts with B's, so the sound's fundamental is B's.
TEST(PolyEngineSound, OscillatorSyncRestartsACycleWithB)
{
    for (bool sync : {false, true}) {
        auto engine = MakeEngine();
        PlaySawPatch(*engine);
        CParamInterface& p = engine->Params();
        p.SetOscCoarse(0, 0, 0.503937f + 19.0f / 127.00009f); // +7 semitones
        p.SetOscCoarse(1, 0, 0.5f);
        p.SetOscWaves(1, true, false, false);
        p.SetOsc2KeyTrack(true);
        p.SetOscSync(sync);
        engine->Core().PushNote(69, 100);
        const Stereo out = Render(*engine, BlocksFor(0.5f));
        const double b = 261.62 * std::pow(2.0, 9.0 / 12.0);
        const double a = b * std::pow(2.0, 7.0 / 12.0);
        const size_t from = out.left.size() / 3;
        const double ratio = PowerAt(out.left, from, b, 44100.0f) / PowerAt(out.left, from, a, 44100.0f);
        if (sync)
            EXPECT_GT(ratio, 1e3);
        else
            EXPECT_LT(ratio, 1e-3);
    }
}

TEST(PolyEngineSound, AFailedInitEngineIsReportedAndRendersSilence)
{
    if (!Norvane::Test::AllocationFailure::Supported())
        GTEST_SKIP() << "allocations cannot be made to fail in this build";
    auto engine = std::make_unique<CPolyEngine>();
    int result = 0;
    {
        Norvane::Test::AllocationFailure failing;
        result = engine->InitEngine();
    }
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(engine->Ready());
    engine->SetReferenceTone(true);
    engine->SetMasterGain(1.0f);
    const Stereo out = Render(*engine, 100);
    EXPECT_EQ(Peak(out.left), 0.0f);
    EXPECT_EQ(Peak(out.right), 0.0f);
    // A later InitEngine with memory succeeds.
    EXPECT_EQ(engine->InitEngine(), 0);
}

// The ring keeps 255 pending events, more than a host block's 254: every
// key pressed and released in one block ends. Full, it refuses a note-on; a
// note-off takes the place of the latest pending note-on of its key, so a
// release is never lost; all notes off replaces what is pending.
TEST(PolyEngineNoteRing, AFullRingKeepsEveryRelease)
{
    auto engine = MakeEngine();
    engine->SetVoiceCount(32);
    Render(*engine, 2);
    CSynthCore& core = engine->Core();
    for (int key = 21; key <= 127; ++key)
        ASSERT_TRUE(core.PushNote(key, 100)) << key;
    for (int key = 21; key <= 127; ++key)
        ASSERT_TRUE(core.PushNote(-key, 0)) << key;
    Render(*engine, 1);
    EXPECT_EQ(core.mAssigner.mZone[0].mHeld, 0);
    for (int key = 21; key <= 127; ++key)
        ASSERT_TRUE(core.PushNote(key, 100)) << key;
    for (int key = 21; key <= 127; ++key)
        ASSERT_TRUE(core.PushNote(-key, 0)) << key;
    for (int key = 21; key <= 61; ++key)
        ASSERT_TRUE(core.PushNote(key, 100)) << key;
    EXPECT_EQ(core.PendingNotes(), 255);
    EXPECT_FALSE(core.PushNote(90, 100));
    EXPECT_TRUE(core.PushNote(-61, 0));
    EXPECT_EQ(core.PendingNotes(), 255);
    Render(*engine, 1);
    EXPECT_EQ(core.PendingNotes(), 0);
    EXPECT_EQ(core.mAssigner.mZone[0].mHeld, 40);
    EXPECT_EQ(core.mAssigner.mZone[0].mKeyStamp[61], -1);
    EXPECT_EQ(core.mAssigner.mZone[0].mKeyStamp[90], -1);

    // All notes off into a full ring replaces what is pending.
    for (int i = 0; i < 255; ++i)
        ASSERT_TRUE(core.PushNote(-(21 + i % 40), 0));
    EXPECT_TRUE(core.PushNote(-1, 0));
    EXPECT_EQ(core.PendingNotes(), 1);
    Render(*engine, 2);
    EXPECT_EQ(core.mAssigner.mZone[0].mHeld, 0);
    for (int v = 0; v < 32; ++v)
        EXPECT_EQ(core.mAssigner.mGateLevel[v], 0);
}
