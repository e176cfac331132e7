// The patch scheduler: execution orders computed from the routing, their
// hand-over between the audio thread and the worker, and the redirection of
// the patched inputs.
#include "TestSupport.h"

#include <algorithm>
#include <atomic>
#include <random>
#include <set>
#include <thread>

using namespace dovetailtest;

namespace {

// The positions index `Routing::source`, and the parameter ids set below are 651 plus the
// position: `kComplexOscPitchIn` is 3, so its id is 654, and `kArpeggioIn` is 9, so 660.
// Reordering an entry breaks both uses.
enum Input {
    kPulserPeriodIn,
    kModOscFrequencyIn,
    kModOscModulationIn,
    kComplexOscPitchIn,
    kComplexOscTimbreIn,
    kGate1In,
    kGate2In,
    kInverterIn,
    kPortamentoIn,
    kArpeggioIn
};
// The values stored in `Routing::source`, 0 to 16, hence the 17 passed to `Step`.
// `kPressureSource` is set to 8 explicitly because 5 to 7 have no name here; the random patches
// below still draw them.
enum Source {
    kNone,
    kSequencerOut,
    kEnvelopeOutSource,
    kPulserOut,
    kRandom1Out,
    kPressureSource = 8,
    kVelocitySource,
    kWheelSource,
    kKeyFollowSource,
    kInverterOutSource,
    kAuxEnvFollowerOut,
    kModCV,
    kPresetVoltageSource,
    kKeyboardPulse
};

// Inputs the patch doesn't list keep the source a fresh `Routing` has; if an input is listed
// twice, the later entry wins.
std::vector<int32_t> Compute(std::initializer_list<std::pair<int, int>> patch)
{
    Routing routing;
    for (const auto& [input, source] : patch)
        routing.source[input] = source;
    const ExecutionOrder order = ComputeExecutionOrder(routing);
    // Only the first `count` entries of `kinds` belong to the order, so the rest must not enter
    // the comparison.
    return std::vector<int32_t>(order.kinds, order.kinds + order.count);
}

// Gives -1 for a kind that isn't in the order. As -1 is less than any real position, a missing
// kind would count as running first.
ptrdiff_t Position(const std::vector<int32_t>& order, int32_t kind)
{
    const auto it = std::find(order.begin(), order.end(), kind);
    return it == order.end() ? -1 : it - order.begin();
}

} // namespace

TEST(ExecutionOrder, FollowsThePatch)
{
    EXPECT_EQ(Compute({}), kDefaultOrder);
    // The inverter runs only once its output feeds an input a root reaches.
    for (int source : {kSequencerOut, kPressureSource, kInverterOutSource})
        EXPECT_EQ(Compute({{kInverterIn, source}}), kDefaultOrder) << source;
    // A chain of two links, sequencer to inverter to oscillator pitch, so both ends of the
    // inverter's place can be checked.
    const std::vector<int32_t> inverted =
        Compute({{kInverterIn, kSequencerOut}, {kComplexOscPitchIn, kInverterOutSource}});
    // Presence comes first: a missing inverter would be at -1 and satisfy the "before the
    // oscillator" check.
    ASSERT_GE(Position(inverted, kInverter), 0);
    EXPECT_LT(Position(inverted, kSequencer), Position(inverted, kInverter));
    EXPECT_LT(Position(inverted, kInverter), Position(inverted, kComplexOscPartOne));

    // Only the envelope is patched here, yet the pulser and the sequencer are expected ahead of
    // the oscillator too: the whole chain moves forward, not just the direct source.
    const std::vector<int32_t> pitch = Compute({{kComplexOscPitchIn, kEnvelopeOutSource}});
    for (int32_t kind : {kEnvelope, kPulser, kSequencer})
        EXPECT_LT(Position(pitch, kind), Position(pitch, kComplexOscPartOne)) << kind;
    EXPECT_LT(Position(pitch, kSequencer), Position(pitch, kPulser));

    // The envelope follower joins when it feeds the second gate.
    const std::vector<int32_t> follower = Compute({{kGate2In, kAuxEnvFollowerOut}});
    ASSERT_GE(Position(follower, kAuxEnvelopeDetector), 0);
    EXPECT_LT(Position(follower, kAuxPreamp), Position(follower, kAuxEnvelopeDetector));
    EXPECT_LT(Position(follower, kAuxEnvelopeDetector), Position(follower, kGate2));
}

TEST(ExecutionOrder, AnyPatchGivesEachReachedKindOnce)
{
    // Feedback through the keyboard and between the voice modules included.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> source(0, 16);
    for (int round = 0; round < 300; ++round) {
        Routing routing;
        for (int32_t& s : routing.source)
            s = source(random);
        const ExecutionOrder order = ComputeExecutionOrder(routing);
        std::set<int32_t> seen;
        for (uint32_t i = 0; i < order.count; ++i) {
            // `kNoModule` itself is excluded and `kNoise` is the highest kind accepted.
            EXPECT_GT(order.kinds[i], kNoModule);
            EXPECT_LE(order.kinds[i], kNoise);
            // `insert` reports false for a kind already seen, which is how a feedback loop that
            // schedules a module twice would show.
            EXPECT_TRUE(seen.insert(order.kinds[i]).second) << "round " << round;
        }
        // The roots' own chains are always there.
        for (int32_t kind : {kKeyboardPreset, kKeyboard, kEnvelope, kRandomVoltage, kGate2, kPulser, kSequencer})
            EXPECT_TRUE(seen.count(kind)) << kind << " round " << round;
    }
}

TEST(LatestValue, HandsOverWholeSnapshotsOnly)
{
    // One serial and 63 copies of it: a snapshot read while half written shows as a copy that
    // differs from the serial.
    struct Snapshot {
        uint32_t serial = 0;
        uint32_t copies[63] = {};
    };
    LatestValue<Snapshot> channel;
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (uint32_t n = 1; n <= 200000; ++n) {
            // The back slot is asked for again each round instead of being kept across
            // `Publish()`, and every field is rewritten, so nothing depends on what the slot held
            // before.
            Snapshot& s = channel.Back();
            s.serial = n;
            std::fill(std::begin(s.copies), std::end(s.copies), n);
            channel.Publish();
        }
        done = true;
    });
    uint32_t last = 0;
    uint32_t taken = 0;
    bool torn = false;
    for (;;) {
        // `done` must be read before `Take()`. Read afterwards, the producer could publish 200000
        // and finish between the two, and the loop would end with an older serial in `last`. In
        // this order, a true `done` means the last snapshot is already published.
        const bool finished = done.load();
        if (channel.Take()) {
            const Snapshot& s = channel.Front();
            for (uint32_t c : s.copies)
                torn = torn || c != s.serial;
            // Serials may be skipped when the producer is faster, but none may come back or
            // repeat. This has to stay a non-fatal check: returning from here would destroy a
            // joinable thread, which terminates the program.
            EXPECT_GT(s.serial, last);
            last = s.serial;
            ++taken;
        }
        if (finished)
            break;
    }
    producer.join();
    EXPECT_FALSE(torn);
    EXPECT_GT(taken, 0u);
    EXPECT_EQ(last, 200000u);
}

TEST_F(PreparedEngine, LatestRoutingWinsAfterChangesDuringAComputation)
{
    ASSERT_TRUE(WaitForOrder(engine));
    EXPECT_EQ(OrderOf(engine), kDefaultOrder);
    // Several changes in successive blocks, without waiting for the worker.
    const std::pair<uint32_t, int> kChanges[] = {
        {654, kEnvelopeOutSource}, {651, kPulserOut}, {654, kModCV}, {659, kVelocitySource}, {651, kNone}};
    // Inputs 654 and 651 are each set twice, so the end state is `kModCV` for the pitch, `kNone`
    // for the pulser's period and `kVelocitySource` for the portamento.
    for (const auto& [id, source] : kChanges) {
        ASSERT_TRUE(engine.SetParameter(id, Step(source, 17)));
        RunBlock(engine);
    }
    const Routing& pending = engine.GetScheduler().GetPendingRouting();
    bool matched = false;
    // Blocks keep running while waiting, with a 1 ms pause after each miss, so it gives up after
    // about three seconds at the earliest.
    for (int i = 0; i < 3000 && !matched; ++i) {
        RunBlock(engine);
        matched = std::equal(std::begin(pending.source), std::end(pending.source),
                             std::begin(engine.GetAppliedRouting().source));
        if (!matched)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(matched);
    EXPECT_EQ(pending.source[kComplexOscPitchIn], kModCV);
    EXPECT_EQ(pending.source[kPortamentoIn], kVelocitySource);
    // Computed directly from the final routing, so an order left over from one of the intermediate
    // patches is caught even though the routing matches.
    const ExecutionOrder expected = ComputeExecutionOrder(pending);
    EXPECT_EQ(OrderOf(engine), std::vector<int32_t>(expected.kinds, expected.kinds + expected.count));
}

TEST_F(PreparedEngine, RoutingRedirectsThePatchedInputs)
{
    ASSERT_TRUE(WaitForOrder(engine));
    // The checks compare buffer addresses, not samples: they show what an input is wired to,
    // whatever the signal holds.
    const float* zero = engine.GetGlobalBuffer(Dovetail::kZero);
    for (int32_t v = 0; v < kVoiceCount; ++v) {
        // Keyboard inputs lie in pairs, arpeggio at `2 * v` and portamento at `2 * v + 1`; voice 1
        // has 2 and 3.
        EXPECT_EQ(engine.GetKeyboardInput(2 * v + 1), zero);
        EXPECT_EQ(engine.GetVoiceInput(kPulser, v, 3), zero);
    }
    // Taken before the changes, so that the wait for `computed + 1` below can't be satisfied by
    // the order already delivered.
    const uint32_t computed = engine.GetScheduler().GetComputationCount();
    ASSERT_TRUE(engine.SetParameter(659, Step(kPressureSource, 17)));      // PortamentoIn
    ASSERT_TRUE(engine.SetParameter(660, Step(kVelocitySource, 17)));      // ArpeggioIn
    ASSERT_TRUE(engine.SetParameter(651, Step(kEnvelopeOutSource, 17)));   // PulserPeriodIn
    ASSERT_TRUE(engine.SetParameter(656, Step(kWheelSource, 17)));         // Gate1In
    ASSERT_TRUE(engine.SetParameter(654, Step(kPresetVoltageSource, 17))); // ComplexOscPitchIn
    // Wired in the next block already; the order follows from the worker.
    ASSERT_TRUE(RunBlock(engine));
    for (int32_t v = 0; v < kVoiceCount; ++v)
        EXPECT_EQ(engine.GetVoiceInput(kGate1, v, 1), engine.GetGlobalBuffer(Dovetail::kWheel)) << v;
    ASSERT_TRUE(WaitForOrder(engine, computed + 1));
    for (int32_t v = 0; v < kVoiceCount; ++v) {
        // Pressure, wheel and preset voltage are one buffer shared by all voices, while velocity
        // and envelope must come from the voice's own.
        EXPECT_EQ(engine.GetKeyboardInput(2 * v + 1), engine.GetGlobalBuffer(Dovetail::kPressure)) << v;
        EXPECT_EQ(engine.GetKeyboardInput(2 * v), engine.GetVoiceBuffer(v, Dovetail::kVelocity)) << v;
        EXPECT_EQ(engine.GetVoiceInput(kPulser, v, 3), engine.GetVoiceBuffer(v, Dovetail::kEnvelopeOut)) << v;
        EXPECT_EQ(engine.GetVoiceInput(kGate1, v, 1), engine.GetGlobalBuffer(Dovetail::kWheel)) << v;
        EXPECT_EQ(engine.GetVoiceInput(kComplexOscPartOne, v, 1), engine.GetGlobalBuffer(Dovetail::kPresetVoltage));
        // The oscillators' key follow input stays wired.
        EXPECT_EQ(engine.GetVoiceInput(kComplexOscPartOne, v, 0), engine.GetVoiceBuffer(v, Dovetail::kKeyFollow));
    }
}

TEST(SchedulerLifetime, EnginesGoWhileTheWorkerComputes)
{
    // Each engine is destroyed right after asking for an order: the worker is
    // joined before the scheduler's data goes.
    for (int i = 0; i < 20; ++i) {
        Dovetail engine;
        engine.Prepare(48000.0f, 37);
        // Twenty rounds go through all 17 sources, then 0 to 2 again.
        ASSERT_TRUE(engine.SetParameter(654, Step(i % 17, 17)));
        RunBlock(engine);
        // Even rounds destroy the engine straight after the block, odd ones 11 ms later, so the
        // worker is met at different stages. The test passes by getting through without a crash or
        // a hang.
        if (i % 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(11));
    }
}
