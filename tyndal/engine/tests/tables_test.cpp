// Wave tables, the frame sequencer and routing sets, driven directly.
#include "TyndalFrameSequence.h"
#include "TyndalMath.h"
#include "TyndalRoutingSet.h"
#include "TyndalWaveTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace Tyndal;

namespace {

// Owns what a table build reads and writes, and plays both the storage side and the render side on
// one thread. Tests edit frames through Frame(), mark the edit with Changed() and let BuildAll()
// run Step() until the job reports no more work. The set pointers in partials refer to objects
// handled by tables, so both must be alive when the sets are released.
struct TableRig {
    std::unique_ptr<TyndalOverallBlock> overall = std::make_unique<TyndalOverallBlock>();
    std::unique_ptr<TyndalTimbre> timbre = std::make_unique<TyndalTimbre>();
    TyndalPartialTables partials[kPartials];
    std::atomic<bool> flag{false}, pending{false};
    TyndalWaveTables tables;

    TableRig()
    {
        // Each block gets its default values first, and the Update call then runs over them; a
        // test that edits values afterwards works on a fully set up timbre.
        SetOverallDefaults(*overall);
        UpdateOverallAll(*overall);
        SetTimbreDefaults(*timbre);
        UpdateTimbreAll(*timbre);
    }
    // A destructor's body runs before the members are destroyed, so partials and tables both still
    // exist here.
    ~TableRig() { tables.ReleaseAllWaveSets(partials); }
    // One storage step, then what the render does with a set handed over
    // while no note sounds: install or swap at once.
    bool Step()
    {
        // The handover points at the rig's own partials, which is how the loop below sees what the
        // build left in tablesPending.
        TyndalTableHandover h{partials, &flag, &pending};
        const bool work = tables.BuildWaveTables(overall.get(), *timbre, h);
        for (TyndalPartialTables& t : partials) {
            if (!t.tablesPending)
                continue;
            // A reference to the pointer itself, so the same lines install either kind of set.
            // When carrierPending is clear, the pending set is taken as a modulator.
            WaveSet*& current = t.carrierPending ? t.carrier : t.modulator;
            // The outgoing set is kept in previous instead of being dropped, so that a later build
            // can take it back. On a first install current is null and so is previous.
            t.previous = current;
            current = t.pending;
            t.pending = nullptr;
            // All three marks go together; a tablesPending left set would make the next Step()
            // install the null pending pointer over a good set.
            t.carrierPending = t.modulatorPending = t.tablesPending = 0;
        }
        return work;
    }
    void BuildAll()
    {
        tables.Request();
        // Stops at the first Step() that reports no work. The limit of 100 turns a build that
        // never finishes into a failed expectation instead of a hang.
        for (int i = 0; i < 100 && Step(); ++i) {
        }
    }
    TyndalFrame& Frame(int f) { return timbre->partials[0].frames[f]; }
    // Frame() gives direct access to the arrays, so an edit leaves no trace for the build by
    // itself; raising the version of partial 0 marks it. The first build of a rig is run without
    // this.
    void Changed() { timbre->partials[0].header.version.fetch_add(1); }
};

} // namespace

TEST(WaveTables, FormatFromBitDepthAndOversampling)
{
    struct Case {
        float timbreBits, timbreOversample;
        int bits, lengthExp;
    };
    // The expected exponents are bits plus oversampling: 8 + 6 = 14, 8 + 2 = 10, 4 + 0 = 4, while
    // 24 + 6 = 30 is held at 16. The stored values move in steps of 1/11 for bits and 1/7 for
    // oversampling, with 0 falling back to the overall block.
    const Case cases[] = {
        {0.0f, 0.0f, 8, 14},              // the overall defaults: 8 bits, oversampling 6
        {3.0f / 11.0f, 3.0f / 7.0f, 8, 10}, // 8 bits, oversampling 2: L = 1024
        {1.0f, 1.0f, 24, 16},             // 24 bits and 6: capped at 65536
        {1.0f / 11.0f, 1.0f / 7.0f, 4, 4},
    };
    for (const Case& c : cases) {
        TableRig rig;
        rig.timbre->values[46] = c.timbreBits;
        rig.timbre->values[47] = c.timbreOversample;
        const TyndalTableFormat f = TableFormat(rig.overall.get(), *rig.timbre);
        EXPECT_EQ(f.bits, c.bits) << c.timbreBits;
        EXPECT_EQ(f.lengthExp, c.lengthExp) << c.timbreBits;
    }
}

TEST(WaveTables, ASingleHarmonicGivesMinusSineAndOnePlusSine)
{
    const int exp = 10;
    const int length = 1 << exp;
    // The initialiser sets only the first harmonic and zeroes the others, so the table is a pure
    // sine with no phase shift.
    float a[kHarmonics] = {1.0f};
    float ph[kHarmonics] = {};
    // One entry more than the length: a table ends with a copy of its first entry, which is
    // checked below.
    std::vector<float> carrier(length + 1), modulator(length + 1);
    // The last two arguments act as offset and sign: 0 and -1 give -sin, 1 and 1 give 1 + sin. A
    // quarter of the way in, at n = 256, the carrier is about -1 and the modulator about 2.
    SynthesiseTable(carrier.data(), exp, 16, a, ph, 0.0f, -1.0f);
    SynthesiseTable(modulator.data(), exp, 16, a, ph, 1.0f, 1.0f);
    float worst = 0.0f;
    for (int n = 0; n <= length; ++n) {
        const double s = std::sin(2.0 * M_PI * n / length);
        worst = std::max(worst, static_cast<float>(std::fabs(carrier[n] + s)));
        worst = std::max(worst, static_cast<float>(std::fabs(modulator[n] - 1.0 - s)));
    }
    // The bound is a little above 1/65536, about 1.53e-5, which is one step at 16 bits if steps
    // are counted as for the 8-bit table below.
    EXPECT_LT(worst, 2e-5f);
    EXPECT_EQ(carrier[length], carrier[0]);

    // 8 bits in 1024 entries: quantised to 1/256, peak 1.
    SynthesiseTable(carrier.data(), exp, 8, a, ph, 0.0f, -1.0f);
    float peak = 0.0f;
    for (int n = 0; n < length; ++n) {
        // Multiplying by 256 is exact in a float, so a value on the 1/256 grid gives a whole
        // number and can be compared without a tolerance.
        EXPECT_EQ(carrier[n] * 256.0f, std::round(carrier[n] * 256.0f)) << n;
        peak = std::max(peak, std::fabs(carrier[n]));
    }
    EXPECT_EQ(peak, 1.0f);
}

TEST(WaveTables, EqualFramesShareAndAnEditRebuildsOnlyItsFrame)
{
    TableRig rig;
    // Every frame enabled; frames 0 and 1 equal (and unlike other partials'),
    // the others distinct.
    rig.Frame(0).carrierCoefficients[4] = rig.Frame(1).carrierCoefficients[4] = 0.3f;
    // values[0] at exactly 1 enables a frame. Frame 0 is left at its default and still serves as
    // the first table. Frames 2 to 50 get 0.02 to 0.50 in the second harmonic, so no two of them
    // match.
    for (int f = 1; f < kFrames; ++f) {
        rig.Frame(f).values[0] = 1.0f;
        if (f >= 2)
            rig.Frame(f).carrierCoefficients[1] = static_cast<float>(f) / 100.0f;
    }
    rig.BuildAll();
    const WaveSet* carrier = rig.partials[0].carrier;
    ASSERT_NE(carrier, nullptr);
    ASSERT_NE(rig.partials[0].modulator, nullptr);
    // 16384 is 2 to the 14th, the format the overall defaults give.
    EXPECT_EQ(carrier->length, 16384);
    EXPECT_EQ(carrier->frames[0], carrier->frames[1]);
    // Exactly 2, one for each frame that points at the table; a partial with the same content
    // would raise the count, hence the unusual value in frames 0 and 1.
    EXPECT_EQ(carrier->frames[0]->refCount, 2);
    EXPECT_NE(carrier->frames[2], carrier->frames[1]);
    // Every partial's 51 modulator frames are equal: one table for all of them.
    EXPECT_EQ(rig.partials[0].modulator->frames[50], rig.partials[5].modulator->frames[0]);

    // The table pointers are copied out because the set that holds them is replaced by the next
    // build, and its frames array may not be read for the old values after that.
    std::vector<const FrameTable*> before(carrier->frames, carrier->frames + kFrames);
    const int tables = rig.tables.tableCount();
    rig.Frame(10).carrierCoefficients[3] = 0.7f;
    rig.Changed();
    rig.BuildAll();
    const WaveSet* rebuilt = rig.partials[0].carrier;
    // An edit produces a new set and leaves the installed one as it was, so whatever still reads
    // the old set sees unchanged frames.
    ASSERT_NE(rebuilt, carrier);
    for (int f = 0; f < kFrames; ++f) {
        if (f == 10)
            EXPECT_NE(rebuilt->frames[f], before[f]);
        else
            EXPECT_EQ(rebuilt->frames[f], before[f]) << f;
    }
    // Only frame 10 needed a new table. Its old one still counts, since tableCount() covers tables
    // that no set uses at the moment.
    EXPECT_EQ(rig.tables.tableCount(), tables + 1);
    // The replaced set went back; its frame-10 table is free for reuse.
    rig.BuildAll();
    EXPECT_EQ(before[10]->refCount, 0);
}

TEST(WaveTables, AFrameNotEnabledUsesThePreviousFramesTable)
{
    TableRig rig;
    rig.Frame(1).values[0] = 1.0f;
    rig.Frame(1).carrierCoefficients[2] = 0.5f;
    rig.Frame(2).values[0] = 0.5f; // not exactly 1: not enabled
    rig.Frame(2).carrierCoefficients[5] = 0.9f;
    rig.BuildAll();
    const WaveSet* carrier = rig.partials[0].carrier;
    ASSERT_NE(carrier, nullptr);
    EXPECT_NE(carrier->frames[1], carrier->frames[0]);
    // Frame 2 has its own coefficient of 0.9, which must have no effect while it is not enabled.
    // Frame 50 reaches back over 48 further frames to the same table as frame 1.
    EXPECT_EQ(carrier->frames[2], carrier->frames[1]);
    EXPECT_EQ(carrier->frames[50], carrier->frames[1]);
    // Nothing changed: the job finds nothing to build.
    rig.tables.Request();
    EXPECT_FALSE(rig.Step());
}

namespace {

// Drives the sequencer without building waves: both sets point at the same plain tables, one
// address per frame. The context keeps raw pointers into the rig's own members, so a rig must not
// be copied or moved after construction.
struct FrameRig {
    std::unique_ptr<TyndalTimbre> timbre = std::make_unique<TyndalTimbre>();
    FrameTable tables[kFrames];
    WaveSet carrier, modulator;
    TyndalFrameState state;
    TyndalFrameContext context;

    FrameRig()
    {
        SetTimbreDefaults(*timbre);
        UpdateTimbreAll(*timbre);
        for (int f = 0; f < kFrames; ++f)
            carrier.frames[f] = modulator.frames[f] = &tables[f];
        context.partial = &timbre->partials[0];
        context.timbre = timbre.get();
        context.carrier = &carrier;
        context.modulator = &modulator;
        context.sampleRate = 44100.0f;
        // 44 samples are about 1 ms at 44100 Hz; stage lengths come out as multiples of this tick.
        context.tick = 44;
        for (int f = 0; f < kFrames; ++f) {
            Frame(f).values[1] = 0.0f; // no delay
            Frame(f).values[2] = 0.3f; // 0.1 s splices
        }
    }
    TyndalFrame& Frame(int f) { return timbre->partials[0].frames[f]; }
    void Enable(int last)
    {
        for (int f = 0; f <= last; ++f)
            Frame(f).values[0] = 1.0f;
    }
    // The frames held, in order, over `seconds` of sequencing.
    std::vector<int> Play(int count, double seconds = 10.0)
    {
        // Runs after a test's edits and before FrameStart(), so the sequence starts on timing that
        // includes them.
        UpdateFrameTiming(timbre->partials[0]);
        FrameStart(state, context);
        // Taken after FrameStart(), which may already have chosen a frame other than 0, as with
        // solo.
        std::vector<int> held{state.current};
        int64_t samples = 0;
        while (samples < static_cast<int64_t>(seconds * 44100) && static_cast<int>(held.size()) < count) {
            if (state.countdown <= 0) {
                FrameEvent(state, context);
                // Only a change of frame is recorded, so events that merely switch from delay to
                // splice add nothing to the list.
                if (state.current != held.back())
                    held.push_back(state.current);
            }
            // With no further event due there is nothing left to wait for. Leaving here also keeps
            // elapsed at the moment the sequence came to rest.
            if (!state.active || state.countdown == kNever)
                break;
            // Never steps past the next event. FrameAdvance() moves the weights and values but not
            // the countdown, which the caller has to lower by the same amount.
            const int32_t k = std::min(state.countdown, state.eventTick);
            FrameAdvance(state, k);
            state.countdown -= k;
            samples += k;
        }
        elapsed = static_cast<double>(samples) / 44100.0;
        return held;
    }
    double elapsed = 0.0;
};

} // namespace

TEST(FrameSequence, StepsLoopsStopsAndFreezes)
{
    struct Case {
        const char* name;
        int lastEnabled;
        void (*setup)(FrameRig&);
        std::vector<int> expected;
        bool endsIdle;
    };
    // In frame 2, values[8] turns the loop on, values[9] makes it run back and forth and
    // values[10] gives its target, where 0.02, or 1/50, means frame 1. The solo value counts from
    // one: 2/51 picks frame 1.
    const Case cases[] = {
        {"frame 0 only", 0, [](FrameRig&) {}, {0}, true},
        {"0, 1, 2 and stop", 2, [](FrameRig&) {}, {0, 1, 2}, true},
        {"forward loop to 1", 2,
         [](FrameRig& r) {
             r.Frame(2).values[8] = 1.0f;
             r.Frame(2).values[10] = 0.02f;
         },
         {0, 1, 2, 1, 2, 1, 2}, false},
        {"back and forth to 0", 2,
         [](FrameRig& r) {
             r.Frame(2).values[8] = 1.0f;
             r.Frame(2).values[9] = 1.0f;
             r.Frame(2).values[10] = 0.0f;
         },
         {0, 1, 2, 1, 0, 1, 2, 1, 0}, false},
        {"stop on frame 1", 2, [](FrameRig& r) { r.Frame(1).values[11] = 1.0f; }, {0, 1}, true},
        {"frame speed 0", 2, [](FrameRig& r) { r.timbre->partials[0].values[13] = 0.0f; }, {0}, false},
        {"solo frame 1", 2, [](FrameRig& r) { r.timbre->partials[0].values[60] = 2.0f / 51.0f; }, {1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameRig rig;
        rig.Enable(c.lastEnabled);
        c.setup(rig);
        // A case that ends idle asks for one frame more than expected, so a surplus frame would
        // show up in the list. The loops have no end of their own and are cut off at the expected
        // count.
        EXPECT_EQ(rig.Play(static_cast<int>(c.expected.size()) + (c.endsIdle ? 1 : 0), 5.0), c.expected);
        EXPECT_EQ(rig.state.stage == TyndalFrameState::kIdle, c.endsIdle);
    }
}

TEST(FrameSequence, SplicesTakeTheirTimeWithLinearAndSCurveWeights)
{
    FrameRig rig;
    rig.Enable(2);
    rig.Frame(1).values[3] = 0.0f; // linear into frame 1
    rig.Frame(1).values[6] = 0.5f; // half the volume curve
    EXPECT_EQ(rig.Play(4), (std::vector<int>{0, 1, 2}));
    // Two splices of 0.1 s (whole ticks of 44 samples).
    EXPECT_NEAR(rig.elapsed, 0.2, 0.002);

    FrameRig halfway;
    halfway.Enable(1);
    halfway.Frame(1).values[3] = 0.0f;
    UpdateFrameTiming(halfway.timbre->partials[0]);
    FrameStart(halfway.state, halfway.context);
    // With no delay set, the first event goes straight into the splice; with one it would enter
    // the delay stage first.
    FrameEvent(halfway.state, halfway.context);
    ASSERT_EQ(halfway.state.stage, TyndalFrameState::kSplice);
    const int32_t splice = halfway.state.countdown;
    EXPECT_EQ(splice % 44, 0);
    FrameAdvance(halfway.state, splice / 2);
    EXPECT_NEAR(halfway.state.weightNew, 0.5f, 1e-4f);
    EXPECT_NEAR(halfway.state.weightOld, 0.5f, 1e-4f);
    // S-curve: 2x^2 at a quarter.
    halfway.state.sCurve = true;
    // Back to the start, so that the next advance lands at a quarter of the splice: 2 * 0.25 *
    // 0.25 = 0.125, where the linear weight would be 0.25.
    halfway.state.position = 0.0f;
    FrameAdvance(halfway.state, splice / 4);
    EXPECT_NEAR(halfway.state.weightNew, 0.125f, 1e-3f);
}

namespace {

// Builds routing sets from a timbre that holds at most one route. Source and destination of every
// modulator are cleared first, so that no default route shows up in the lists and masks under
// test.
struct RoutingRig {
    std::unique_ptr<TyndalTimbre> timbre = std::make_unique<TyndalTimbre>();
    std::atomic<bool> flag{false}, pending{false};
    TyndalRoutingSets sets;

    RoutingRig()
    {
        SetTimbreDefaults(*timbre);
        UpdateTimbreAll(*timbre);
        for (TyndalModulator& m : timbre->modulators)
            m.source = m.destination = 0.0f;
    }
    const RoutingSet* Build()
    {
        sets.Request();
        EXPECT_TRUE(sets.BuildRoutingSet(*timbre, flag, pending));
        // The old set goes back before current is overwritten, since this is the only pointer to
        // it here. A set returned by Build() should therefore not be used after the next Build().
        sets.GiveBack(sets.current);
        sets.current = sets.TakePending();
        return sets.current;
    }
    TyndalModulator& Route(int source, int destination, float amount = 1.0f)
    {
        TyndalModulator& m = timbre->modulators[0];
        // Source and destination are stored as number / 64, so source 3 is 0.046875.
        m.source = static_cast<float>(source) / 64.0f;
        m.destination = static_cast<float>(destination) / 64.0f;
        m.curve = 1.0f;
        m.style = 0.0f;
        for (float& a : m.amounts)
            a = amount;
        return m;
    }
};

} // namespace

TEST(RoutingSets, ForcedRulesMasksAndSkippedRoutes)
{
    {
        RoutingRig rig;
        rig.Route(3, 2); // velocity to Pan, curve 2 and style 0 asked
        const RoutingSet* s = rig.Build();
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(rig.flag.load());
        EXPECT_TRUE(rig.pending.load());
        const RouteNode* n = s->partial[0][kDestPan].head;
        ASSERT_NE(n, nullptr);
        // Nodes count sources from zero, so the stored 3 becomes 2. Pan also overrides the curve
        // and style the route asked for.
        EXPECT_EQ(n->source, 2);
        EXPECT_EQ(n->curve, 0);
        EXPECT_EQ(n->style, 1);
        EXPECT_EQ(s->partialMasks[0], 0x80u);
        EXPECT_EQ(s->sourceMasks[2] & 0x80u, 0x80u);
        // The top 12 bits, 20 to 31, stand for one partial each. Masking first leaves the other
        // bits of the word out of the comparison.
        EXPECT_EQ(s->sourceMasks[2] & 0xFFF00000u, 0xFFF00000u); // all 12 partials
    }
    {
        RoutingRig rig;
        rig.Route(3, 1, 0.5f); // every amount 0.5: nothing
        const RoutingSet* s = rig.Build();
        for (int p = 0; p < kPartials; ++p)
            EXPECT_EQ(s->partial[p][kDestVolume].head, nullptr);
        EXPECT_FALSE(s->anyRoute[kDestVolume]);
    }
    struct Global {
        int source, destination;
        bool built;
    };
    // Whether a global route is built depends on the pair: 31 accepts source 7 but not 6, and 30
    // accepts 3 but not 2.
    const Global globals[] = {{6, 31, false}, {7, 31, true}, {2, 30, false}, {3, 30, true}, {2, 29, false}};
    for (const Global& g : globals) {
        SCOPED_TRACE(testing::Message() << "source " << g.source << " destination " << g.destination);
        RoutingRig rig;
        // 0.75 is away from the neutral 0.5, so a route left out here is left out because of its
        // source and not its amount.
        rig.Route(g.source, g.destination, 0.75f);
        const RoutingSet* s = rig.Build();
        // The global lists start at destination 1, so destination 31 is entry 30.
        const RouteNode* n = s->global[g.destination - 1].head;
        EXPECT_EQ(n != nullptr, g.built);
        if (n != nullptr && g.destination == 31) {
            EXPECT_EQ(*n->amount, 1.0f);
            EXPECT_EQ(n->style, 1);
            EXPECT_EQ(s->globalMask, 0x20u);
        }
    }
}

TEST(FrameSequence, FrameSpeedAndFrameTuneRoutes)
{
    FrameRig rig;
    rig.Enable(2);
    // A route that doubles the speed and raises every frame's pitch by a semitone.
    rig.context.route = [](const TyndalFrameContext&, int destination, float base, float, float, bool) {
        // Destination 7 is the frame speed; anything else is treated as pitch, where 1024 units
        // make an octave and a semitone is about 85.33.
        return destination == 7 ? base * 2.0f : base + 1024.0f / 12.0f;
    };
    EXPECT_EQ(rig.Play(4), (std::vector<int>{0, 1, 2}));
    // Two splices of 0.1 s at twice the speed take 0.1 s together.
    EXPECT_NEAR(rig.elapsed, 0.1, 0.002);
    EXPECT_NEAR(rig.state.pitch, 1024.0f / 12.0f, 0.01f);
}

TEST(FrameSequence, ChangesWhileSounding)
{
    // An idle sequence whose frame changes moves to the new values over 50 ms.
    {
        FrameRig rig;
        rig.Enable(0);
        rig.Play(2);
        ASSERT_EQ(rig.state.stage, TyndalFrameState::kIdle);
        rig.Frame(0).values[6] = 0.8f; // volume 0.5
        FrameValuesChanged(rig.state, rig.context, 0);
        EXPECT_EQ(rig.state.stage, TyndalFrameState::kEnd);
        EXPECT_EQ(rig.state.countdown, 50 * 44);
        FrameAdvance(rig.state, 25 * 44);
        // Half of the 50 ms has passed, so the volume is midway between 1.0 and 0.5.
        EXPECT_NEAR(rig.state.volume, 0.75f, 1e-4f);
        FrameAdvance(rig.state, 25 * 44);
        // FrameAdvance() leaves the countdown alone, so it is cleared by hand before the event
        // that closes the stage.
        rig.state.countdown = 0;
        FrameEvent(rig.state, rig.context);
        EXPECT_EQ(rig.state.stage, TyndalFrameState::kIdle);
        EXPECT_FLOAT_EQ(rig.state.volume, 0.5f);
    }
    // The next frame changes mid-splice: the current values do not jump.
    {
        FrameRig rig;
        rig.Enable(1);
        UpdateFrameTiming(rig.timbre->partials[0]);
        FrameStart(rig.state, rig.context);
        FrameEvent(rig.state, rig.context);
        ASSERT_EQ(rig.state.stage, TyndalFrameState::kSplice);
        FrameAdvance(rig.state, rig.state.countdown / 2);
        const float volume = rig.state.volume;
        rig.Frame(1).values[6] = 0.8f;
        FrameValuesChanged(rig.state, rig.context, 1);
        // Advancing by zero samples recomputes the values without moving time. If only the target
        // were swapped, a volume of 1.0 would drop to 0.75 here at the middle of the splice.
        FrameAdvance(rig.state, 0);
        EXPECT_NEAR(rig.state.volume, volume, 1e-5f);
        EXPECT_FLOAT_EQ(rig.state.volumeTo, 0.5f);
    }
    // Doubling the delay during it doubles what is left of it.
    {
        FrameRig rig;
        rig.Enable(1);
        rig.Frame(1).values[1] = 0.3f; // 0.1 s delay
        UpdateFrameTiming(rig.timbre->partials[0]);
        FrameStart(rig.state, rig.context);
        FrameEvent(rig.state, rig.context);
        ASSERT_EQ(rig.state.stage, TyndalFrameState::kDelay);
        const int32_t before = rig.state.countdown;
        rig.Frame(1).values[1] = 0.38f; // 0.2 s
        FrameTimingChanged(rig.state, rig.context);
        // No time has passed since the delay began, so all of it is still left. Rounding to whole
        // ticks may shift the result by up to 44 samples.
        EXPECT_NEAR(rig.state.countdown, 2 * before, 44);
    }
}
