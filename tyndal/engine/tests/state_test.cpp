// A constructed engine: its defaults and derived values, rate and tempo,
// voice pools and its life on the worker thread.
#include "CTyndalWorker.h"
#include "TyndalMath.h"
#include "TyndalParamTable.h"
#include "TyndalWorkerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <thread>
#include <vector>

using namespace Tyndal;

namespace {

// Owns an engine together with the block it points to; the block comes first so that it outlives
// the worker. Value() looks a parameter up by name and treats row 0 as "not found", so a misspelt
// name fails with its text instead of quietly reading another row.
struct Engine {
    std::unique_ptr<TyndalOverallBlock> block = std::make_unique<TyndalOverallBlock>();
    std::unique_ptr<CTyndalWorker> e = std::make_unique<CTyndalWorker>(block.get());
    CTyndalWorker* operator->() { return e.get(); }
    float Value(const char* name)
    {
        const int row = e->FindParameter(name);
        EXPECT_NE(row, 0) << name;
        return e->GetParameterValue(row);
    }
};

// Waits for a condition the worker thread brings about.
template <typename Condition>
bool Eventually(Condition condition)
{
    // Polls for at least five seconds (1000 waits of 5 ms), then tests once more after the last
    // wait.
    for (int i = 0; i < 1000; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

// The flag is a plain bool that the worker thread sets, so it is read through an atomic_ref to
// avoid a data race.
bool Attached(CTyndal& e)
{
    return std::atomic_ref<bool>(e.attached).load();
}

TEST(EngineState, Defaults)
{
    Engine e;
    EXPECT_FLOAT_EQ(e.Value("OverallVolume"), 0.88f);
    EXPECT_FLOAT_EQ(e.Value("TimbreVolume"), 0.8f);
    char text[32];
    e->GetParameterDisplay(e->FindParameter("OverallVolume"), text);
    EXPECT_STREQ(text, "-6.0");
    e->GetParameterDisplay(e->FindParameter("TimbreVolume"), text);
    EXPECT_STREQ(text, "-10.0");
    EXPECT_EQ(e->tempoBpm, 120.0f);
    // Beats per second are the tempo over 60: 120 / 60 = 2.
    EXPECT_EQ(e->tempoBps, 2.0f);
    EXPECT_FLOAT_EQ(e.Value("OverallNoise"), 11.0f / 81.0f);
    EXPECT_FLOAT_EQ(e.Value("OverallScaleBTran"), 1.0f);
    EXPECT_FLOAT_EQ(e.Value("PartialOctave 7"), 0.75f);
    EXPECT_EQ(e.Value("PartialVolume"), 0.0f); // a fresh partial is silent
    EXPECT_EQ(e.Value("FrameEnable 0"), 1.0f);
    EXPECT_EQ(e.Value("FrameEnable 1"), 0.0f);
    EXPECT_FLOAT_EQ(e.Value("FrameSpliceTime 9"), 0.6f);
    EXPECT_EQ(e.Value("PartialCCoeff_1"), 1.0f);
    EXPECT_EQ(e.Value("PartialCCoeff_2"), 0.0f);
    // Modulator 1 routes source 7 (button 1 of 9) to destination 4 (button 3 of 31).
    EXPECT_FLOAT_EQ(e.Value("Modulator_1_Source"), 1.0f / 9.0f);
    EXPECT_FLOAT_EQ(e.Value("Modulator_1_Destination"), 3.0f / 31.0f);
    EXPECT_EQ(e.Value("Modulator_1_Partial_5"), 1.0f);
    EXPECT_EQ(e.Value("Modulator_3_Partial_5"), 0.5f);
    EXPECT_EQ(e.Value("Modulator_21_Curve"), 0.0f);
    // Numbers and button positions are separate orders: source 2 sits at position 9 and
    // destination 3 at position 6, while destination 31 happens to keep its own number.
    EXPECT_EQ(e->sourcePosition(2), 9);
    EXPECT_EQ(e->destinationPosition(31), 31);
    EXPECT_EQ(e->destinationPosition(3), 6);

    // The size goes in as the buffer's length and comes back as the text's, here 16, which is why
    // the string is built from both.
    int size = 64;
    char name[64];
    ASSERT_TRUE(e->GetParameterData(e->FindParameter("TimbreName"), name, &size));
    EXPECT_EQ(std::string(name, size), "*Unnamed Timbre*");

    // Only Partial_Shift is lit, and partial 1 is selected.
    for (int row = kRowPartialButton; row < kRowPreference; ++row) {
        const bool shift = std::string(e->GetParameterName(row)) == "Partial_Shift";
        EXPECT_EQ(e->GetParameterValue(row), shift ? 1.0f : 0.0f) << e->GetParameterName(row);
    }
    // Partial n is stored as n / 12, so the first partial is not 0.
    EXPECT_FLOAT_EQ(e.Value("PartialSelected"), 1.0f / 12.0f);
}

// The test writes raw values straight into the timbre, which leaves derived data stale until the
// matching Update function runs. Order matters as well: gains and pitches come before the
// normalisation and masks that are built from them.
TEST(EngineState, DerivedValues)
{
    Engine e;
    TyndalTimbre& t = e->timbre();
    // Identity tuning everywhere by default.
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(t.derived.tuning[k], 0.0f) << k;
        // Twelve keys span 1024 units, so entry k is k twelfths of that: k = 3 gives 256.
        EXPECT_FLOAT_EQ(e.block->derived.transposition[k], k * 1024.0f / 12.0f) << k;
    }
    EXPECT_EQ(t.derived.chorusOffset, 0.0f);
    EXPECT_EQ(t.partials[0].derived.pitchOffset, 0.0f);
    EXPECT_EQ(t.oscillatorMasks[0], 0u);
    EXPECT_FLOAT_EQ(e.block->derived.gain, 0.5011872f); // -6 dB

    // Normalisation: three full partials at unit gain share the output.
    for (int p = 0; p < 3; ++p) {
        t.partials[p].values[0] = 1.0f;
        t.partials[p].values[18] = 1.0f;
        UpdatePartialGain(t.partials[p]);
    }
    UpdateTimbreNormalisation(t);
    EXPECT_FLOAT_EQ(t.normalisationFactor, 1.0f / 3.0f);
    // With two of the three partials silent the sum falls back to 1, and the factor returns from
    // 1/3 to 1.
    t.partials[1].values[0] = t.partials[2].values[0] = 0.0f;
    UpdatePartialGain(t.partials[1]);
    UpdatePartialGain(t.partials[2]);
    UpdateTimbreNormalisation(t);
    EXPECT_EQ(t.normalisationFactor, 1.0f);

    // Oscillator masks: partial 1 audible, then with its own chorus, then the timbre's.
    UpdateOscillatorMasks(t);
    EXPECT_EQ(t.oscillatorMasks[0], 0x1u);
    t.partials[0].values[10] = 0.6f;
    UpdatePartialPitch(t.partials[0]);
    UpdateOscillatorMasks(t);
    EXPECT_EQ(t.oscillatorMasks[0], 0x3u);
    t.values[7] = 0.6f;
    UpdateTimbreTuning(t);
    UpdateOscillatorMasks(t);
    EXPECT_EQ(t.oscillatorMasks[0], 0xFu);

    // An LFO attack of 0.002 s becomes 0.005 s; 0 stays 0.
    TyndalPartial& p = t.partials[4];
    p.values[30] = 10.0f / 1250.0f;
    UpdateVibrato(p);
    EXPECT_FLOAT_EQ(p.derived.vibrato.attack, 0.005f);
    p.values[30] = 0.0f;
    UpdateVibrato(p);
    EXPECT_EQ(p.derived.vibrato.attack, 0.0f);
    // Tremolo keeps the same minimum for an attack that is not zero.
    p.values[42] = 5.0f / 1250.0f;
    UpdateTremolo(p);
    EXPECT_FLOAT_EQ(p.derived.tremolo.attack, 0.005f);

    // Keyboard points Start 100 and In 50.
    p.values[52] = 100.0f / 127.0f;
    // Start lies above In here. The edge becomes the lower of the two, 50, and a slope of 1 makes
    // the ramp a single step rather than a negative or endless one.
    p.values[53] = 50.0f / 127.0f;
    // Cleared first, so that the exact comparison below sees just the bits set by this update.
    p.header.flags.store(0);
    UpdateKeyboardScaling(p);
    EXPECT_EQ(p.derived.keyboard.startEdge, 50);
    EXPECT_EQ(p.derived.keyboard.inSlope, 1.0f);
    EXPECT_EQ(p.header.flags.load(), kFlagKeyboard);

    // Envelope times gain their offsets.
    EXPECT_FLOAT_EQ(p.derived.volumeEnvelope.attack, TimeCurveAt(0.012f) + 0.00065f);
    EXPECT_FLOAT_EQ(p.derived.indexEnvelope.finalDecay, TimeCurveAt(0.3f) + 0.00095f);
    // No frame is soloed; -1 is used because 0 is a real frame.
    EXPECT_EQ(p.derived.soloFrame, -1);
    EXPECT_TRUE(p.derived.frame0Enabled);
}

TEST(EngineState, WaveformPresets)
{
    Engine e;
    const TyndalWaveformPreset& sine = e->waveformPreset(0);
    EXPECT_EQ(sine.coefficients[0], 1.0f);
    EXPECT_EQ(sine.coefficientSum, 1.0f);
    const TyndalWaveformPreset& triangle = e->waveformPreset(1);
    EXPECT_EQ(triangle.coefficients[1], 0.0f);
    // Index 2 is the third harmonic, whose level in a triangle is 1/9. Coefficients are stored as
    // curve positions, so they go through LevelCurveAt before being compared with a level.
    EXPECT_NEAR(LevelCurveAt(triangle.coefficients[2]), 1.0f / 9.0f, 0.0003f);
    EXPECT_EQ(triangle.phases[2], 0.8f);
    EXPECT_EQ(triangle.phases[4], 0.0f);
    EXPECT_NEAR(LevelCurveAt(e->waveformPreset(2).coefficients[1]), 0.5f, 1e-6f);
    EXPECT_EQ(e->waveformPreset(3).coefficients[1], 0.0f);
}

TEST(EngineState, SampleRateAndTempo)
{
    Engine e;
    float left[64], right[64];
    // Filled with ones so that the zeros checked below prove that Render wrote silence, rather
    // than leaving the buffers alone, while no rate has been set.
    std::fill(left, left + 64, 1.0f);
    std::fill(right, right + 64, 1.0f);
    EXPECT_FALSE(e->ready());
    e->Render(left, right, 64);
    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE(left[i] == 0.0f && right[i] == 0.0f) << i;
    EXPECT_EQ(e->rateConstants().samplesPerMs, 44);
    EXPECT_EQ(e->rateConstants().controlBlock, 220);

    struct Case {
        float rate;
        int m, block;
    };
    // Samples per millisecond are a whole number and the control block is five times that: 44100
    // gives 44 and 220, not 220.5.
    for (Case c : {Case{48000, 48, 240}, Case{44100, 44, 220}, Case{22050, 22, 110}}) {
        e->SetSampleRate(c.rate);
        EXPECT_EQ(e->rateConstants().samplesPerMs, c.m) << c.rate;
        EXPECT_EQ(e->rateConstants().controlBlock, c.block) << c.rate;
        EXPECT_FLOAT_EQ(e->rateConstants().perBlock, 1.0f / c.block);
        EXPECT_FLOAT_EQ(e->rateConstants().gainSmoothing, OnePoleCoefficient(20.0f, c.rate));
    }
    EXPECT_TRUE(e->ready());
    EXPECT_TRUE(e->killAllRequested());
    // Masked, because other change bits may be set at the same time.
    EXPECT_EQ(e->renderChanges() & kRenderChangesRate, kRenderChangesRate);

    // Rates that cannot be one keep the engine's rate.
    for (float bad : {0.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        e->SetSampleRate(bad);
        EXPECT_EQ(e->rateConstants().rate, 22050.0f) << bad;
        EXPECT_TRUE(e->ready());
    }

    e->SetTempo(90.0f);
    EXPECT_FLOAT_EQ(e->tempoBps, 1.5f);
    e->SetTempo(150.0f);
    EXPECT_FLOAT_EQ(e->tempoBps, 2.5f);
    EXPECT_EQ(e->tempoBpm, 150.0f);
}

TEST(EngineState, VoicePools)
{
    Engine e;
    // Held by reference, as the same pool is examined again after Detach.
    auto& notes = e->notePool();
    ASSERT_TRUE(notes.allocated());
    EXPECT_EQ(notes.freeCount(), kVoicePoolSize);
    EXPECT_EQ(e->partialVoicePool().freeCount(), kVoicePoolSize);
    std::set<TyndalVoice*> taken;
    for (int i = 0; i < kVoicePoolSize; ++i) {
        TyndalVoice* r = notes.Take();
        ASSERT_NE(r, nullptr) << i;
        EXPECT_EQ(r->controlBlock, 220);
        taken.insert(r);
    }
    // The set drops duplicates, so a full count shows that no voice was handed out twice.
    EXPECT_EQ(taken.size(), static_cast<size_t>(kVoicePoolSize));
    EXPECT_EQ(notes.Take(), nullptr); // full, not overrun
    // A voice on the stack: if the pool accepted it, a later Take could return a pointer to a dead
    // local.
    TyndalVoice stranger;
    notes.Give(&stranger); // not of this pool: ignored
    EXPECT_EQ(notes.freeCount(), 0);
    for (TyndalVoice* r : taken)
        notes.Give(r);
    EXPECT_EQ(notes.freeCount(), kVoicePoolSize);

    // Detach releases both pools while the engine object lives on, so Take must answer null
    // instead of touching freed voices.
    e->Detach();
    EXPECT_FALSE(notes.allocated());
    EXPECT_FALSE(e->partialVoicePool().allocated());
    EXPECT_EQ(notes.Take(), nullptr);
}

TEST(WorkerThread, StartsWithTheFirstEngineAndStopsWithTheLast)
{
    ASSERT_EQ(TyndalWorkerThread::LiveEngines(), 0);
    // The count of starts runs across the whole process, so the checks compare with this snapshot
    // and not with fixed numbers.
    const int starts = TyndalWorkerThread::StartsForTest();
    {
        Engine e;
        EXPECT_TRUE(TyndalWorkerThread::Running());
        // Attaching happens on the worker thread some time after the constructor returns, hence
        // the polling.
        EXPECT_TRUE(Eventually([&] { return Attached(*e.e); }));
        Engine f;
        EXPECT_EQ(TyndalWorkerThread::StartsForTest(), starts + 1);
        f->Detach();
        // Read without polling: the first Detach returns when the worker has already let the
        // engine go.
        EXPECT_TRUE(std::atomic_ref<bool>(f->detached).load());
        // A second Detach neither pushes nor waits: with the ring held it
        // would never return otherwise.
        TyndalWorkerThread::HoldRingForTest(true);
        f->Detach();
        // Let go before the block ends, so that e, still attached, is not destroyed against a held
        // ring.
        TyndalWorkerThread::HoldRingForTest(false);
    }
    EXPECT_FALSE(TyndalWorkerThread::Running());
    EXPECT_EQ(TyndalWorkerThread::LiveEngines(), 0);
    {
        Engine e;
        EXPECT_TRUE(TyndalWorkerThread::Running());
        EXPECT_EQ(TyndalWorkerThread::StartsForTest(), starts + 2);
    }
    EXPECT_FALSE(TyndalWorkerThread::Running());
}

TEST(WorkerThread, NineEnginesWhileTheRingIsHeldLoseNone)
{
    std::vector<std::unique_ptr<Engine>> engines;
    TyndalWorkerThread::HoldRingForTest(true);
    for (int i = 0; i < 7; ++i)
        engines.push_back(std::make_unique<Engine>());
    std::atomic<int> made{0};
    // Sized in advance, so the maker thread fills existing slots and the vector never reallocates;
    // this thread looks at the slots after the join.
    std::vector<std::unique_ptr<Engine>> late(2);
    // The blocking push needs a thread of its own, because this one has to release the ring that
    // the push is waiting for.
    std::thread maker([&] {
        for (auto& engine : late) {
            engine = std::make_unique<Engine>();
            made.fetch_add(1);
        }
    });
    // The eighth push waits for room; it cannot finish while the ring is held.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(made.load(), 0);
    for (auto& engine : engines)
        EXPECT_FALSE(Attached(*engine->e));
    TyndalWorkerThread::HoldRingForTest(false);
    maker.join();
    EXPECT_EQ(made.load(), 2);
    for (auto& engine : late)
        engines.push_back(std::move(engine));
    for (auto& engine : engines)
        EXPECT_TRUE(Eventually([&] { return Attached(*engine->e); }));
    engines.clear();
    EXPECT_FALSE(TyndalWorkerThread::Running());
}

TEST(WorkerThread, CreateAndDestroyFromTwoThreads)
{
    auto loop = [] {
        for (int i = 0; i < 20; ++i) {
            Engine e;
            e->SetSampleRate(48000.0f);
            // Odd rounds detach explicitly and even rounds leave it to the destructor, so both
            // ways of ending overlap with the other thread's constructions.
            if (i % 2)
                e->Detach();
        }
    };
    std::thread a(loop), b(loop);
    a.join();
    b.join();
    // Whatever the interleaving, each engine must be counted out exactly once, or the thread would
    // outlive the last engine or stop too early.
    EXPECT_EQ(TyndalWorkerThread::LiveEngines(), 0);
    EXPECT_FALSE(TyndalWorkerThread::Running());
}

} // namespace
