// Vibrato and tremolo: depth and rate measured on rendered notes, the mean
// pitch of a vibrato, the random wave's steps, tremolo depth, phase sharing,
// alternation and square edges on exact samples.
#include "CTyndalWorker.h"
#include "TyndalLfo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <iterator>
#include <thread>
#include <vector>

using namespace Tyndal;

namespace {

// The block is declared before the engine built on it. Members are destroyed in reverse order, so
// the engine goes first and its pointer to the block stays valid to the end.
struct Rig {
    std::unique_ptr<TyndalOverallBlock> block = std::make_unique<TyndalOverallBlock>();
    std::unique_ptr<CTyndalWorker> e = std::make_unique<CTyndalWorker>(block.get());
    std::vector<float> left, right;

    Rig()
    {
        // Noise and intonation are set to 0 so that pitch and level can be compared with
        // calculated values.
        Set("OverallNoise", 0.0f);
        Set("PartialVolume 1", 1.0f);
        Set("DefaultIntonation", 0.0f);
        e->SetSampleRate(44100.0f);
        // ASSERT can't be used in a constructor, so a failed wait is recorded and the test carries
        // on.
        EXPECT_TRUE(WaitForTables());
    }
    int Row(const char* name)
    {
        const int row = e->FindParameter(name);
        EXPECT_NE(row, 0) << name;
        return row;
    }
    void Set(const char* name, float v) { e->SetParameterValue(Row(name), v); }
    // Takes a value in the parameter's own unit, such as hertz or percent, and stores it
    // normalised. The round trip may not return exactly the same number, so tests that need the
    // value in force read it back from the derived settings.
    void Plain(const char* name, float plain)
    {
        const int row = Row(name);
        e->SetParameterValue(row, e->PlainToValue(row, plain));
    }
    bool WaitForTables()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        std::vector<float> l(256), r(256);
        while (std::chrono::steady_clock::now() < end) {
            // A block is rendered before each query, into scratch buffers, so `left` and `right`
            // stay empty until Run is called.
            e->Render(l.data(), r.data(), 256);
            if (e->TablesReady())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    void Note(int key)
    {
        const uint8_t m[3] = {0x90, static_cast<uint8_t>(key), 127};
        e->MidiEvent(3, m);
    }
    void Off(int key)
    {
        const uint8_t m[3] = {0x80, static_cast<uint8_t>(key), 64};
        e->MidiEvent(3, m);
    }
    void Run(int frames)
    {
        // Each call replaces the earlier samples. Tests use this to drop a note's onset: a first
        // Run lets it settle and a second one leaves the stretch to be measured. Blocks hold at
        // most 256 frames, so 4410 become 17 full ones and one of 58.
        left.assign(static_cast<size_t>(frames), 0.0f);
        right.assign(static_cast<size_t>(frames), 0.0f);
        for (int done = 0; done < frames; done += 256) {
            const int n = std::min(256, frames - done);
            e->Render(left.data() + done, right.data() + done, n);
        }
    }
    const TyndalPartialVoice* FirstPartialVoice() const
    {
        // Null when no voice is active, so callers check the result before using it.
        const TyndalVoice* v = e->firstActiveVoice();
        return v != nullptr ? v->partials.head : nullptr;
    }
    // Parameter names count partials from 1 and the array from 0, so partials[0] belongs to the
    // names ending in 1.
    const TyndalLfoDerived& Vibrato() { return e->timbre().partials[0].derived.vibrato; }
    const TyndalLfoDerived& Tremolo() { return e->timbre().partials[0].derived.tremolo; }
};

const TyndalVoice* ActiveNext(const TyndalVoice* v)
{
    // The tests below rely on the newest voice standing at the head of this list, so following it
    // leads to older notes.
    return v->nextIn[kVoiceSlotActive];
}

// Pitch (pitch units relative to a reference) of every cycle, from the
// interpolated rising zero crossings, with the time of each cycle's middle.
struct Track {
    std::vector<double> time, pitch;
};
Track PitchTrack(const std::vector<float>& x, double rate, double reference)
{
    Track t;
    double last = -1.0;
    for (size_t i = 1; i < x.size(); ++i) {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            const double c = static_cast<double>(i - 1) + x[i - 1] / static_cast<double>(x[i - 1] - x[i]);
            // The first crossing has no predecessor and only sets `last`, so n crossings give n -
            // 1 entries, with `time` and `pitch` equally long.
            if (last >= 0.0) {
                t.time.push_back((c + last) * 0.5 / rate);
                // 1024 units make an octave: 880 Hz against a reference of 440 gives 1024, and a
                // semitone is about 85.3.
                t.pitch.push_back(1024.0 * std::log2(rate / (c - last) / reference));
            }
            last = c;
        }
    }
    return t;
}

// Peak level of each window of `window` samples.
std::vector<float> Envelope(const std::vector<float>& x, size_t window)
{
    std::vector<float> e;
    // A remainder shorter than a window is dropped, and input shorter than one window gives an
    // empty result.
    for (size_t i = 0; i + window <= x.size(); i += window) {
        float p = 0.0f;
        for (size_t n = i; n < i + window; ++n)
            p = std::max(p, std::fabs(x[n]));
        e.push_back(p);
    }
    return e;
}

} // namespace

TEST(Vibrato, DepthZeroGivesFactorsOfExactlyOne)
{
    // With the default timbre's wheel route to the vibrato depth the vibrato
    // runs at depth 0; without it the vibrato is off.
    for (const bool route : {true, false}) {
        SCOPED_TRACE(route ? "wheel route" : "no route");
        Rig rig;
        rig.Set("PartialVibratoCDepth 1", 0.0f);
        rig.Set("PartialVibratoMDepth 1", 0.0f);
        rig.Set("PartialTremoloDepth 1", 0.0f);
        if (!route) {
            rig.Set("Modulator_4_Destination", 0.0f);
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            // The change of route reaches the routing set with a delay, so the test renders until
            // it shows there. Playing the note earlier could start it with the old route and the
            // vibrato on.
            while (rig.e->routingSet()->hasRoute[0][kDestVibDepth] && std::chrono::steady_clock::now() < end) {
                rig.Run(256);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ASSERT_FALSE(rig.e->routingSet()->hasRoute[0][kDestVibDepth]);
        }
        rig.Note(69);
        rig.Run(4410);
        const TyndalPartialVoice* pv = rig.FirstPartialVoice();
        ASSERT_NE(pv, nullptr);
        EXPECT_EQ(pv->vibrato.on, route);
        // The comparison is exact because a factor of 1 must leave the oscillator's increments bit
        // for bit equal to their base values, as the next two checks require.
        EXPECT_EQ(pv->vibrato.carrierFactor, 1.0f);
        EXPECT_EQ(pv->vibrato.modulatorFactor, 1.0f);
        EXPECT_EQ(pv->osc[0].carrierInc, pv->osc[0].carrierBaseInc);
        EXPECT_EQ(pv->osc[0].modulatorInc, pv->osc[0].modulatorBaseInc);
        // The tremolo also has depth 0, and it must be switched off in both cases, leaving a gain
        // of exactly 1.
        EXPECT_FALSE(pv->tremolo.on);
        EXPECT_EQ(pv->tremolo.gain[0], 1.0f);
    }
}

TEST(Vibrato, DepthRateAndMeanPitchMeasuredOnARenderedNote)
{
    struct Case {
        float rate;   // hertz
        float depth;  // semitones
        bool unipolar;
    };
    const Case cases[] = {{5.0f, 1.0f, false}, {2.0f, 0.5f, false}, {6.0f, 2.0f, false}, {4.0f, 1.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.depth << " semitones, unipolar " << c.unipolar);
        Rig rig;
        rig.Plain("PartialVibratoRate 1", c.rate);
        rig.Plain("PartialVibratoCDepth 1", c.depth);
        rig.Plain("PartialVibratoMDepth 1", c.depth);
        rig.Set("PartialVibratoBias 1", c.unipolar ? 1.0f : 0.0f);
        // The expected values come from the engine's derived settings, not from the case, because
        // normalising may shift them slightly. The 5 % checks below only make sure that they are
        // close to what was asked for.
        const double rate = rig.Vibrato().rate;
        const double depth = rig.Vibrato().depthC; // pitch units
        ASSERT_NEAR(rate, c.rate, c.rate * 0.05);
        ASSERT_NEAR(depth, c.depth * kSemitone, c.depth * kSemitone * 0.05);
        rig.Note(69);
        rig.Run(22050);
        rig.Run(88200); // two seconds
        const TyndalPartialVoice* pv = rig.FirstPartialVoice();
        ASSERT_NE(pv, nullptr);
        EXPECT_TRUE(pv->vibrato.on);

        // Key 69 sounds at 440 Hz, so a pitch of 0 is the note without vibrato.
        const Track t = PitchTrack(rig.left, 44100.0, 440.0);
        // Two seconds at 440 Hz hold some 880 cycles; far fewer would mean silence or a wrong
        // pitch.
        ASSERT_GT(t.pitch.size(), 100u);
        double lo = 1e9, hi = -1e9, sum = 0.0, weight = 0.0;
        // Whole cycles of the vibrato only, for the mean.
        const double span = std::floor(t.time.back() * rate) / rate;
        // With 5 Hz and a last cycle just before 2 s, floor(9.99) / 5 leaves a span of 1.8 s, nine
        // complete vibrato cycles. A partial cycle would pull the mean to one side. The extremes
        // are taken from all cycles.
        for (size_t i = 0; i < t.pitch.size(); ++i) {
            lo = std::min(lo, t.pitch[i]);
            hi = std::max(hi, t.pitch[i]);
            if (t.time[i] - t.time[0] < span) {
                // Weighted by the cycle's length: a mean over time, not over cycles.
                const double length = std::exp2(-t.pitch[i] / 1024.0);
                // Higher cycles are shorter, so more of them fit into the same time and a plain
                // average would come out too high. A cycle one octave up lasts half as long and
                // gets half the weight.
                sum += t.pitch[i] * length;
                weight += length;
            }
        }
        const double mean = sum / weight;
        // One cycle of the note averages the vibrato over 2.3 ms: allow 3 cents.
        const double tolerance = 3.0 * 1024.0 / 1200.0;
        // The unipolar vibrato swings from the note to twice its depth: with one semitone it runs
        // from 0 to 2 semitones around a mean of 1. The bipolar one stays centred on the note.
        if (c.unipolar) {
            EXPECT_NEAR(lo, 0.0, tolerance);
            EXPECT_NEAR(hi, 2.0 * depth, tolerance + 2.0 * depth * 0.02);
            EXPECT_NEAR(mean, depth, tolerance);
        } else {
            EXPECT_NEAR(lo, -depth, tolerance + depth * 0.02);
            EXPECT_NEAR(hi, depth, tolerance + depth * 0.02);
            EXPECT_NEAR(mean, 0.0, tolerance) << "the mean pitch stays at the note";
        }
        // Rate: upward crossings of the centre line.
        const double centre = (lo + hi) * 0.5;
        int crossings = 0;
        // A negative `first` marks that no crossing was found yet. As with the note's frequency,
        // the crossings less one are the number of complete cycles between the first and the last.
        double first = -1.0, last = -1.0;
        for (size_t i = 1; i < t.pitch.size(); ++i)
            if (t.pitch[i - 1] < centre && t.pitch[i] >= centre) {
                if (first < 0.0)
                    first = t.time[i];
                last = t.time[i];
                ++crossings;
            }
        ASSERT_GT(crossings, 2);
        EXPECT_NEAR((crossings - 1) / (last - first), rate, rate * 0.02);
    }
}

TEST(Vibrato, AUnipolarSineStartsAtTheNoteAndOnlyRaisesThePitch)
{
    TyndalVibratoSettings s;
    s.wave = 0;
    s.rate = 5.0f;
    s.depthC = s.depthM = 2.0f * kSemitone;
    s.unipolar = true;
    TyndalVibrato v;
    TyndalVibratoContext c;
    VibratoStart(v, s, 44, 44100.0, 7u, c);
    EXPECT_NEAR(v.carrierFactor, 1.0f, 1e-3f);
    for (int i = 0; i < 2000; ++i) {
        VibratoTick(v, c);
        EXPECT_GE(v.carrierFactor, 1.0f);
        // The depth of 2 semitones becomes a swing of 0 to 4, so the factor may rise to 2^(4/12),
        // about 1.26, plus a little float rounding.
        EXPECT_LE(v.carrierFactor, std::exp2(4.0f / 12.0f) + 1e-5f);
    }
}

TEST(Vibrato, RandomStepsAreNeverWithinPoint4OfThePreviousValue)
{
    TyndalVibratoSettings s;
    s.wave = 5;
    s.rate = 37.0f;
    s.depthC = 100.0f;
    TyndalVibrato v;
    TyndalVibratoContext c;
    VibratoStart(v, s, 44, 44100.0, 12345u, c);
    int previous = v.lastRandom, draws = 0;
    for (int i = 0; i < 20000; ++i) {
        VibratoTick(v, c);
        if (v.lastRandom != previous) {
            // 13107 is 0.4 of 32768 rounded down, so consecutive values must lie at least 13108
            // apart.
            EXPECT_GT(std::abs(v.lastRandom - previous), 13107) << "draw " << draws;
            // Since a new value can't equal the old one, watching for a change misses no draw.
            previous = v.lastRandom;
            ++draws;
        }
    }
    // Guards against an empty test: without enough draws the distance check would hardly have run.
    EXPECT_GT(draws, 300); // one per cycle
}

TEST(Vibrato, QuantisedStepsFollowTheScale)
{
    // A square of two semitones: the factor is exactly the scale's interval.
    struct Case {
        float depth;
        int steps;
    };
    const Case cases[] = {{2.0f * kSemitone, 2}, {1.0f * kSemitone, 1}, {0.4f * kSemitone, 0}};
    for (const Case& k : cases) {
        TyndalVibratoSettings s;
        s.wave = 4;
        s.rate = 3.0f;
        s.depthC = k.depth;
        s.quant = true;
        TyndalVibrato v;
        TyndalVibratoContext c;
        c.key = 60;
        // A scale whose F#... every key a quarter tone sharper than equal temperament above 60.
        c.keyPitch = [](const void*, int key) {
            // Only keys above 60 are raised, by half a semitone. From key 60 two steps up are
            // therefore 2.5 semitones, and a vibrato that ignored the scale would give 2.
            return static_cast<float>(key) * kSemitone + (key > 60 ? 0.5f * kSemitone : 0.0f);
        };
        VibratoStart(v, s, 44, 44100.0, 1u, c);
        float top = 0.0f;
        for (int i = 0; i < 400; ++i) {
            VibratoTick(v, c);
            // The square alternates between two levels; the highest factor seen is its upper one.
            top = std::max(top, v.carrierFactor);
        }
        // Two steps expect 2^(2.5/12), about 1.155, and one step 2^(1.5/12), about 1.091. A depth
        // of 0.4 semitones rounds to no step and stays on key 60, which the scale doesn't raise,
        // hence exactly 1.
        const float expected = k.steps == 0 ? 1.0f : std::exp2((k.steps + 0.5f) / 12.0f);
        EXPECT_NEAR(top, expected, 1e-5f) << k.steps;
    }
}

TEST(Vibrato, TurnedDownToDepthZeroItRestsAtOneAndComesBackInStep)
{
    // One vibrato is turned to depth 0 for a while and back; its twin keeps
    // its depth. Resting returns the factors to exactly 1 at once, and back at
    // depth both give the same factors and ticks: resting kept phase and time.
    struct Case {
        int wave;
        bool quant;
        float attack;
    };
    const Case cases[] = {{0, false, 0.0f}, {4, false, 0.0f}, {1, true, 0.0f}, {0, false, 0.3f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.wave);
        TyndalVibratoSettings s;
        s.wave = k.wave;
        s.rate = 12.0f; // a 1 ms tick at every depth
        s.depthC = 2.0f * kSemitone;
        s.depthM = 1.0f * kSemitone;
        s.quant = k.quant;
        s.attack = k.attack;
        TyndalVibratoContext c;
        TyndalVibrato a, b;
        // Both start from identical arguments, so any later difference comes from the rest that
        // only `a` takes.
        VibratoStart(a, s, 44, 44100.0, 3u, c);
        VibratoStart(b, s, 44, 44100.0, 3u, c);
        auto run = [&](int ticks) {
            for (int i = 0; i < ticks; ++i) {
                // Equal countdowns before each tick mean that the pair covers the same stretch of
                // time and stays comparable.
                ASSERT_EQ(a.countdown, b.countdown);
                VibratoTick(a, c);
                VibratoTick(b, c);
            }
        };
        run(130);
        // After the fixed 130 ticks the factor may happen to be 1, for example on a quantised
        // step. The pair is moved on until it is not, because otherwise the return to 1 would
        // prove nothing.
        for (int i = 0; i < 200 && a.carrierFactor == 1.0f; ++i)
            run(1);
        ASSERT_NE(a.carrierFactor, 1.0f);
        // Only the depths change; rate, wave and attack stay as they were, so phase and time can
        // run on during the rest.
        TyndalVibratoSettings rest = s;
        rest.depthC = rest.depthM = 0.0f;
        VibratoConfigure(a, rest, 44, 44100.0);
        // A single tick after the change must be enough to reach exactly 1. The twin ticks along
        // to stay in step.
        VibratoTick(a, c);
        VibratoTick(b, c);
        EXPECT_EQ(a.carrierFactor, 1.0f);
        EXPECT_EQ(a.modulatorFactor, 1.0f);
        run(97);
        EXPECT_EQ(a.carrierFactor, 1.0f);
        VibratoConfigure(a, s, 44, 44100.0);
        for (int i = 0; i < 300; ++i) {
            ASSERT_EQ(a.countdown, b.countdown);
            VibratoTick(a, c);
            VibratoTick(b, c);
            // No tolerance is allowed: `b` never rested, so its factors are what `a` would have
            // had, and even a slight drift of phase or attack time would show.
            ASSERT_EQ(a.carrierFactor, b.carrierFactor) << i;
            ASSERT_EQ(a.modulatorFactor, b.modulatorFactor) << i;
        }
    }
    // The intonation jitter rides on the vibrato's ticks: at depth 0 it still
    // moves the factors, on about one tick in ten.
    TyndalVibratoSettings s;
    s.rate = 5.0f;
    TyndalVibratoContext jitter;
    jitter.intonation = true;
    TyndalVibrato v;
    VibratoStart(v, s, 44, 44100.0, 5u, jitter);
    int moved = 0;
    for (int i = 0; i < 1000; ++i) {
        VibratoTick(v, jitter);
        moved += v.carrierFactor != 1.0f ? 1 : 0;
    }
    // About a tenth of 1000 ticks is 100; the limits of 50 and 200 leave room for the randomness
    // of the draws.
    EXPECT_GT(moved, 50);
    EXPECT_LT(moved, 200);
}

TEST(Tremolo, DepthMeasuredOnARenderedNote)
{
    struct Case {
        float depth; // percent
        int wave;
        float phase; // degrees between the channels
    };
    const Case cases[] = {{50.0f, 0, 0.0f}, {100.0f, 1, 0.0f}, {30.0f, 0, 180.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << " %, wave " << c.wave << ", phase " << c.phase);
        Rig rig;
        rig.Plain("PartialTremoloRate 1", 2.0f);
        rig.Plain("PartialTremoloDepth 1", c.depth);
        rig.Plain("PartialTremoloPhase 1", c.phase);
        // Three waves share the range 0 to 1, so wave 1 is stored as 0.5.
        rig.Set("PartialTremoloWave 1", c.wave / 2.0f);
        const float depth = rig.Tremolo().depthC;
        ASSERT_NEAR(depth, c.depth * 0.01f, 0.01f);
        rig.Note(69);
        rig.Run(22050);
        rig.Run(88200);
        // Windows of 105 samples: 210 to a tremolo cycle.
        const std::vector<float> l = Envelope(rig.left, 105), r = Envelope(rig.right, 105);
        // At 2 Hz a cycle is 22050 samples, so windows of 105 are short enough to catch the top
        // and bottom of the gain closely.
        const float lmax = *std::max_element(l.begin(), l.end()), lmin = *std::min_element(l.begin(), l.end());
        // Rules out silence, for which the ratio below would have no meaning.
        EXPECT_GT(lmax, 0.1f);
        // The ratio cancels the note's own level: at 50 % the quietest window is half the loudest,
        // at 100 % it is near 0.
        EXPECT_NEAR(lmin / lmax, 1.0f - depth, 0.02f);
        // The right channel is the left one shifted by the phase offset.
        const size_t shift = static_cast<size_t>(std::lround(c.phase / 360.0f * 210.0f));
        // A phase of 180 degrees is 105 windows. The loop compares only windows that exist in both
        // channels after the shift.
        double diff = 0.0;
        for (size_t i = 0; i + shift < l.size() && i + shift < r.size(); ++i)
            diff = std::max(diff, std::fabs(static_cast<double>(l[i + shift] - r[i])));
        EXPECT_LT(diff, 0.03 * lmax);
    }
}

TEST(Tremolo, SyncSharesThePhaseBetweenNotesAndAlternateFlipsThePolarity)
{
    Rig rig;
    rig.Plain("PartialTremoloRate 1", 3.0f);
    rig.Plain("PartialTremoloDepth 1", 50.0f);
    rig.Set("PartialTremoloSync 1", 1.0f);
    rig.Set("PartialTremoloAlt 1", 1.0f);
    rig.Note(60);
    // At 3 Hz a cycle is 14700 samples, so 12345 take the first note to about 0.84 of it, well
    // away from where a wave starts.
    rig.Run(12345);
    rig.Note(64);
    // Ten samples are enough to start the second note and too few to blur the comparison of the
    // phases.
    rig.Run(10);
    const TyndalVoice* second = rig.e->firstActiveVoice();
    ASSERT_NE(second, nullptr);
    const TyndalVoice* first = ActiveNext(second);
    ASSERT_NE(first, nullptr);
    const TyndalTremolo& a = first->partials.head->tremolo;
    const TyndalTremolo& b = second->partials.head->tremolo;
    ASSERT_TRUE(a.on && b.on);
    // Within one tick of phase: the second took the phase the first had reached.
    EXPECT_NEAR(a.phase, b.phase, a.phaseInc * 1.01);
    // 16384 is where this wave starts without sync, as the next test shows. A note that ignored
    // the shared phase would sit there.
    EXPECT_GT(std::fabs(b.phase - 16384.0), 1000.0); // not the wave's start
    EXPECT_NE(a.invert, b.invert);
    // Notes 1, 3 and 5 share one polarity, 2 and 4 the other.
    rig.Note(67);
    rig.Note(71);
    rig.Note(74);
    rig.Run(10);
    std::vector<bool> inverts;
    // The list runs from newest to oldest, so inserting at the front restores the order in which
    // the notes were played.
    for (const TyndalVoice* v = rig.e->firstActiveVoice(); v != nullptr; v = ActiveNext(v))
        inverts.insert(inverts.begin(), v->partials.head->tremolo.invert);
    ASSERT_EQ(inverts.size(), 5u);
    // Polarity is compared with that of the first note, so the test asks for alternation and not
    // for a particular starting side.
    EXPECT_EQ(inverts, (std::vector<bool>{inverts[0], !inverts[0], inverts[0], !inverts[0], inverts[0]}));
}

TEST(Tremolo, WithoutSyncEachNoteStartsAtItsWavesStart)
{
    Rig rig;
    rig.Plain("PartialTremoloRate 1", 3.0f);
    rig.Plain("PartialTremoloDepth 1", 50.0f);
    rig.Note(60);
    rig.Run(12345);
    rig.Note(64);
    // Nothing is rendered between the note and this read, so the phase is still exactly its
    // starting value.
    const TyndalVoice* second = rig.e->firstActiveVoice();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->partials.head->tremolo.phase, 16384.0);
}

TEST(Tremolo, SquareEdgesFallOnExactSamples)
{
    struct Case {
        float rate;
        float depth;
    };
    const Case cases[] = {{10.0f, 1.0f}, {9.0f, 0.05f}, {11.0f, 0.5f}, {7.0f, 1.0f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.rate << " Hz, depth " << k.depth);
        TyndalTremoloSettings s;
        s.wave = 2;
        s.rate = k.rate;
        s.depth = k.depth;
        TyndalTremolo t;
        // Tells TremoloStart that no earlier note has left a phase to take over.
        double shared = kTremoloPhaseUnset;
        TremoloStart(t, s, 44, 44100.0, 0, shared);
        // An edge is due every half cycle: 2205 samples at 10 Hz, but 2004.545 at 11 Hz, where
        // edges can't all fall on whole samples.
        const double half = 44100.0 / (2.0 * k.rate);
        int64_t now = 0;
        float lastTarget = t.target[0];
        int edges = 0;
        // The end point is included because at 10 Hz the 200th edge falls on sample 441000 itself;
        // stopping before it would count 199.
        while (now <= 441000) {
            if (t.countdown <= 0) {
                TremoloTick(t, false);
                if (t.target[0] != lastTarget) {
                    ++edges;
                    // Each edge must fall on the sample nearest to its ideal place, counted from
                    // the start so that rounding can't add up. At 11 Hz the third is due at
                    // 6013.64 and belongs on 6014.
                    EXPECT_LE(std::fabs(static_cast<double>(now) - edges * half), 0.5) << "edge " << edges;
                    lastTarget = t.target[0];
                }
            }
            int32_t step = t.countdown;
            // A step may not run past the end of a gain ramp or past the next tick, so the
            // shortest distance is taken.
            for (int32_t r : t.rampLeft)
                if (r > 0 && r < step)
                    step = r;
            TremoloAdvance(t, step);
            now += step;
        }
        EXPECT_EQ(edges, static_cast<int>(441000 / half));
    }
}

TEST(Tremolo, ARateOfZeroHoldsTheGains)
{
    TyndalTremoloSettings s;
    s.wave = 0;
    s.depth = 0.6f;
    TyndalTremolo t;
    double shared = kTremoloPhaseUnset;
    TremoloStart(t, s, 44, 44100.0, 0, shared);
    // The rate is left at its default, so this first gain must hold through every later tick.
    const float g = t.gain[0];
    EXPECT_NEAR(g, 1.0f - 0.6f, 1e-5f); // sine starts at its top
    for (int i = 0; i < 500; ++i) {
        TremoloTick(t, false);
        TremoloAdvance(t, t.countdown);
        EXPECT_EQ(t.gain[0], g);
    }
}

TEST(Lfo, ShareableMemosGiveEachOscillatorItsOwnValues)
{
    // Oscillators that differ in one input each tick through one memo, in
    // turn, beside twins that compute everything: every value must match.
    {
        SCOPED_TRACE("tremolo gains");
        TyndalTremoloSettings base;
        base.wave = 0;
        base.rate = 6.0f;
        base.depth = 0.7f;
        base.phaseOffset = 0.25f;
        std::vector<TyndalTremoloSettings> variants(6, base);
        variants[0].depth = 0.4f;
        variants[1].phaseOffset = 0.5f;
        variants[2].wave = 1;
        variants[3].invert = true;
        variants[4].attack = 0.2f;
        variants[5].alternate = true; // parity 1 below: inverted by the alternation
        for (size_t v = 0; v < variants.size(); ++v) {
            SCOPED_TRACE(v);
            // The base ticks first and fills the memo; the variant must not take its gains.
            const TyndalTremoloSettings pair[2] = {base, variants[v]};
            // Each shared oscillator has a twin that is started alike but ticks without the memo,
            // so its values are the reference.
            TyndalTremolo shared[2], own[2];
            TyndalGainMemo memo;
            for (int i = 0; i < 2; ++i) {
                double phase = kTremoloPhaseUnset;
                TremoloStart(shared[i], pair[i], 44, 44100.0, 1, phase);
                // TremoloStart takes the phase by reference, so it is reset before the twin
                // starts; otherwise the twin could pick up the phase just left there.
                phase = kTremoloPhaseUnset;
                TremoloStart(own[i], pair[i], 44, 44100.0, 1, phase);
            }
            // With equal phases the setting under test is what separates the variant from the
            // base, which is the case where a memo could hand out the wrong gain.
            shared[1].phase = own[1].phase = own[0].phase; // the waves start elsewhere
            for (int tick = 0; tick < 400; ++tick)
                for (int i = 0; i < 2; ++i) {
                    TremoloTick(shared[i], false, &memo);
                    TremoloTick(own[i], false);
                    ASSERT_EQ(shared[i].target[0], own[i].target[0]) << i << " at " << tick;
                    ASSERT_EQ(shared[i].target[1], own[i].target[1]) << i << " at " << tick;
                    // Each one advances to its own next tick, so all four reach every round ready
                    // to tick.
                    TremoloAdvance(shared[i], shared[i].countdown);
                    TremoloAdvance(own[i], own[i].countdown);
                }
        }
    }
    {
        SCOPED_TRACE("vibrato factors");
        // The list holds two equal depths, a close one, one of opposite sign and a distant one, so
        // a memo that overlooks a small difference or the sign is caught.
        const float depths[] = {30.0f, 30.0f, 31.0f, -30.0f, 200.0f};
        const size_t n = std::size(depths);
        std::vector<TyndalVibrato> shared(n), own(n);
        TyndalVibratoContext plain, withMemo;
        plain.intonation = withMemo.intonation = true; // the jitter draws ±2 on some ticks
        TyndalFactorMemo memo;
        withMemo.memo = &memo;
        for (size_t i = 0; i < n; ++i) {
            TyndalVibratoSettings s;
            s.rate = 12.0f;
            s.depthC = depths[i];
            // Half the carrier's depth for the modulator makes the two factors differ, so mixing
            // them up would show.
            s.depthM = 0.5f * depths[i];
            // Within a pair the arguments match except for the context, which leaves the memo as
            // the only difference.
            VibratoStart(shared[i], s, 44, 44100.0, 11u + static_cast<uint32_t>(i), withMemo);
            VibratoStart(own[i], s, 44, 44100.0, 11u + static_cast<uint32_t>(i), plain);
        }
        // All five oscillators go through the one memo within each tick, so each finds there what
        // its neighbour left behind.
        for (int tick = 0; tick < 400; ++tick)
            for (size_t i = 0; i < n; ++i) {
                VibratoTick(shared[i], withMemo);
                VibratoTick(own[i], plain);
                ASSERT_EQ(shared[i].carrierFactor, own[i].carrierFactor) << i << " at " << tick;
                ASSERT_EQ(shared[i].modulatorFactor, own[i].modulatorFactor) << i << " at " << tick;
            }
    }
}
