// The function generator block by block: free, synced, host-locked and
// control modes, tension, smoothing, randomness and observers.
#include "GeneratorHarness.h"
#include "generators/FunctionGenerator.h"

#include <gtest/gtest.h>

#include <cmath>

using Norvane::dsp::FunctionGenerator;
using Norvane::dsp::IGenerator;
using namespace dsp2test;

namespace {

constexpr float kRate = 48000.0f;
constexpr uint32_t kBlock = 480; // 0.01 s

using FG = FunctionGenerator;

float Out(const FG& g)
{
    return g.GetParameterSlot(FG::kOutputValue).value;
}

// Points as (x, y) positions; tensions as values.
void SetCurve(FG& g, const std::vector<std::pair<float, float>>& points, const std::vector<float>& tensions = {})
{
    g.SetParameter(FG::kLastActivePointIndex, static_cast<float>(points.size() - 1) / 15.0f);
    for (size_t k = 0; k < points.size(); ++k) {
        g.SetParameter(FG::kPointX1 + k, points[k].first);
        g.SetParameter(FG::kPointY1 + k, points[k].second);
    }
    for (size_t k = 0; k < 15; ++k)
        g.SetParameter(FG::kTension1 + k, ((k < tensions.size() ? tensions[k] : 0.0f) + 1000.0f) / 2000.0f);
}

void Start(FG& g, float mode, float rateHz = 1.0f)
{
    g.Prepare(kRate, kBlock);
    g.SetParameter(IGenerator::kOnOff, 1.0f);
    g.SetParameter(IGenerator::kMode, mode);
    g.SetParameter(IGenerator::kRateUnSynced, rateHz);
}

} // namespace

TEST(FunctionGenerator, ParametersAfterConstruction)
{
    FG g;
    ASSERT_EQ(g.GetNumParameters(), 96u);
    EXPECT_EQ(g.GetParameterFullName(8), "FunctionGenerator_PointX1");
    EXPECT_EQ(g.GetParameterFullName(54), "FunctionGenerator_Tension15");
    EXPECT_EQ(g.GetParameterFullName(95), "FunctionGenerator_FeedbackPositionInSegment");
    EXPECT_EQ(g.GetParameterSlot(FG::kTension1).value, -1000.0f);
    EXPECT_EQ(g.GetParameterSlot(FG::kRandomAmount).value, 1.0f);
    EXPECT_FLOAT_EQ(g.GetParameterSlot(FG::kSmooth).value, 0.00001f);
    EXPECT_EQ(g.GetParameterSlot(FG::kAmount).value, -1.0f);
    EXPECT_EQ(g.GetParameterSlot(FG::kLastActivePointIndex).Max(), 15.0f);
    EXPECT_EQ(g.GetNumInputs(), 1u);
    EXPECT_EQ(g.GetNumOutputs(), 0u);
    EXPECT_EQ(g.GetCurrent(), -1.0f);
}

TEST(FunctionGenerator, InstancesShareTheirParameterDescriptionsAndKeepTheirOwnValues)
{
    // A slot is its shared description's index and its value, nothing more.
    static_assert(sizeof(Norvane::dsp::ModuleParameter) <= 8);
    FG a;
    const size_t pooled = Norvane::dsp::ParameterDescription::SharedCount();
    FG b;
    EXPECT_EQ(Norvane::dsp::ParameterDescription::SharedCount(), pooled) << "a further generator adds no description";
    for (uint32_t i = 0; i < a.GetNumParameters(); ++i)
        EXPECT_EQ(&a.GetParameterSlot(i).Description(), &b.GetParameterSlot(i).Description()) << i;

    a.SetParameter(FG::kPointY1 + 3, 0.25f);
    b.SetParameter(FG::kPointY1 + 3, 0.75f);
    EXPECT_FLOAT_EQ(a.GetParameter(FG::kPointY1 + 3), 0.25f);
    EXPECT_FLOAT_EQ(b.GetParameter(FG::kPointY1 + 3), 0.75f);

    // An owner giving one instance's slot another curve changes that instance
    // only; the next instance given the same curve shares the new record.
    a.GetParameterSlot(FG::kRateUnSynced).SetCurve(Norvane::dsp::kCurvePower, 0.1f, 20.0f, 5.0f);
    EXPECT_EQ(b.GetParameterSlot(FG::kRateUnSynced).Curve(), Norvane::dsp::kCurveRaw);
    EXPECT_EQ(b.GetParameterSlot(FG::kRateUnSynced).Name(), "RateUnSynced");
    FG c;
    c.GetParameterSlot(FG::kRateUnSynced).SetCurve(Norvane::dsp::kCurvePower, 0.1f, 20.0f, 5.0f);
    EXPECT_EQ(&c.GetParameterSlot(FG::kRateUnSynced).Description(), &a.GetParameterSlot(FG::kRateUnSynced).Description());
    EXPECT_NE(&c.GetParameterSlot(FG::kRateUnSynced).Description(), &b.GetParameterSlot(FG::kRateUnSynced).Description());
    a.SetParameter(FG::kRateUnSynced, 1.0f);
    c.SetParameter(FG::kRateUnSynced, 0.0f);
    EXPECT_FLOAT_EQ(a.GetParameterSlot(FG::kRateUnSynced).value, 20.0f);
    EXPECT_FLOAT_EQ(c.GetParameterSlot(FG::kRateUnSynced).value, 0.1f);
    EXPECT_EQ(b.GetParameterSlot(FG::kRateUnSynced).value, 0.0f);
}

TEST(FunctionGenerator, FreeRunningRampRisesAndStartsAgain)
{
    FG g;
    Start(g, 2.0f);
    SetCurve(g, {{0, 0}, {1, 1}});
    Host host;
    for (int b = 0; b <= 100; ++b) {
        host.Block(g, kBlock, kRate);
        ASSERT_NEAR(Out(g), 0.01f * b, 1e-4) << b;
    }
    EXPECT_EQ(g.GetParameterSlot(FG::kFeedbackNextPoint).value, 1.0f);
    host.Block(g, kBlock, kRate); // past the end: the curve starts again
    EXPECT_NEAR(Out(g), 0.0f, 1e-6);
    host.Block(g, kBlock, kRate);
    host.Block(g, kBlock, kRate);
    EXPECT_NEAR(Out(g), 0.01f, 1e-4);
    EXPECT_NEAR(g.GetParameterSlot(FG::kFeedbackPositionInSegment).value, 0.01f, 1e-4);
}

TEST(FunctionGenerator, TensionAndSinglePoint)
{
    struct Case {
        float tension;
        float atQuarter;
    };
    for (const Case& c : {Case{1000.0f, 0.2f}, Case{-1000.0f, 0.8f}, Case{0.0f, 0.35f}}) {
        FG g;
        Start(g, 2.0f);
        SetCurve(g, {{0, 0.2f}, {1, 0.8f}}, {c.tension});
        Host host;
        for (int b = 0; b <= 25; ++b)
            host.Block(g, kBlock, kRate);
        EXPECT_NEAR(Out(g), c.atQuarter, 1e-4) << c.tension;
    }
    // One point: it sits at x 1 and its level holds until the position passes 1.
    FG one;
    Start(one, 2.0f);
    SetCurve(one, {{0.3f, 0.6f}});
    Host host;
    for (int b = 0; b < 100; ++b) {
        host.Block(one, kBlock, kRate);
        ASSERT_NEAR(Out(one), 0.6f, 1e-6) << b;
    }
}

TEST(FunctionGenerator, SmoothingLimitsTheStepPerBlock)
{
    FG g;
    Start(g, 2.0f);
    SetCurve(g, {{0, 0}, {1, 1}}, {-1000.0f}); // jumps to 1 right after the start
    g.SetParameter(FG::kSmooth, 1.0f);
    Host host;
    int blocks = 0;
    float previous = 0.0f;
    while (Out(g) < 0.999f && blocks < 100) {
        host.Block(g, kBlock, kRate);
        ASSERT_LE(Out(g) - previous, 480.0f / 48000.0f / 0.3f + 1e-5f);
        previous = Out(g);
        ++blocks;
    }
    EXPECT_GE(blocks, 30);
    EXPECT_LE(blocks, 32);
}

TEST(FunctionGenerator, HostLockedAndSyncedPositions)
{
    FG g;
    Start(g, 2.0f);
    SetCurve(g, {{0, 0}, {1, 1}});
    g.SetParameter(IGenerator::kMidiSync, 1.0f);
    g.SetParameter(IGenerator::kRateSynced, 7.0f); // one bar
    Host host;
    host.playing = true;
    host.position = 6.0; // quarter notes
    host.Block(g, kBlock, kRate);
    EXPECT_FLOAT_EQ(g.GetPosition(), 0.5f);
    EXPECT_NEAR(Out(g), 0.5f, 1e-6);

    // Tempo-synced on its own clock: one bar at 120 bpm is 2 s, so 0.01 s
    // blocks move the position by 1/200.
    FG s;
    Start(s, 1.0f);
    SetCurve(s, {{0, 0}, {1, 1}});
    s.SetParameter(IGenerator::kMidiSync, 1.0f);
    s.SetParameter(IGenerator::kRateSynced, 7.0f);
    Host h2;
    for (int b = 0; b < 50; ++b)
        h2.Block(s, kBlock, kRate);
    EXPECT_NEAR(s.GetPosition(), 50.0f / 200.0f, 1e-4);
}

TEST(FunctionGenerator, ModeZeroPlaysOneCycleWhileTheKeyIsHeld)
{
    FG g;
    Start(g, 0.0f, 10.0f); // 0.1 s per cycle
    SetCurve(g, {{0, 0.1f}, {1, 0.9f}});
    Host host;
    host.Block(g, kBlock, kRate);
    EXPECT_FALSE(g.IsActive());
    host.Note(0x90, 60);
    for (int b = 0; b < 15; ++b)
        host.Block(g, kBlock, kRate);
    EXPECT_NEAR(Out(g), 0.9f, 1e-5); // held at the last point
    EXPECT_EQ(g.GetParameterSlot(FG::kFeedbackPositionInSegment).value, 1.0f);
    // Released now, the generator stands still at the end of its cycle.
    host.Note(0x80, 60);
    host.Block(g, kBlock, kRate);
    EXPECT_EQ(g.GetParameterSlot(IGenerator::kIsRunning).value, 0.0f);
    EXPECT_NEAR(Out(g), 0.9f, 1e-5);

    // A key released during the cycle: the cycle completes, then starts over
    // at the first point and reports not running.
    host.Note(0x90, 62);
    for (int b = 0; b < 5; ++b)
        host.Block(g, kBlock, kRate);
    host.Note(0x80, 62);
    host.Block(g, kBlock, kRate);
    EXPECT_GT(Out(g), 0.4f);
    EXPECT_EQ(g.GetParameterSlot(IGenerator::kIsRunning).value, 1.0f);
    for (int b = 0; b < 6; ++b)
        host.Block(g, kBlock, kRate);
    EXPECT_EQ(g.GetParameterSlot(IGenerator::kIsRunning).value, 0.0f);
    EXPECT_NEAR(Out(g), 0.1f, 1e-5);
}

TEST(FunctionGenerator, ControlModeReadsItsInput)
{
    FG g;
    Start(g, 2.0f);
    SetCurve(g, {{0, 0}, {1, 1}});
    g.SetParameter(FG::kCntrl, 1.0f);
    g.SetParameter(FG::kCntrlSrc, 3.0f);
    Host host;
    host.control.assign(kBlock, 0.0f);
    host.control[3] = 0.25f;
    host.Block(g, kBlock, kRate);
    EXPECT_NEAR(Out(g), 0.25f, 1e-6);
    // An index past the control array reads its last entry.
    g.SetParameter(FG::kCntrlSrc, 100000.0f);
    host.control.back() = 0.75f;
    host.Block(g, kBlock, kRate);
    EXPECT_NEAR(Out(g), 0.75f, 1e-6);
}

TEST(FunctionGenerator, RandomnessAndItsAmount)
{
    std::mt19937 rng(5489);
    auto make = [&](FG& g, float amount) {
        g.SetRandomGenerator(&rng);
        Start(g, 1.0f);
        SetCurve(g, {{0, 0.5f}, {0.5f, 0.5f}, {1, 0.5f}});
        for (int k = 0; k < 3; ++k) {
            g.SetParameter(FG::kRandomX1 + k, 1.0f);
            g.SetParameter(FG::kRandomY1 + k, 1.0f);
        }
        g.SetParameter(FG::kRandomAmount, amount);
        g.SetParameter(IGenerator::kMidiSync, 1.0f);
        g.SetParameter(IGenerator::kRateSynced, 12.0f); // 1/8 bar: 0.25 s at 120 bpm
    };
    FG none;
    make(none, 0.0f);
    Host h0;
    for (int b = 0; b < 120; ++b) {
        h0.Block(none, kBlock, kRate);
        ASSERT_FLOAT_EQ(Out(none), 0.5f) << b;
    }

    // A wrap draws new displacements: the level at the same point of the
    // cycle differs from one cycle to the next.
    FG g;
    make(g, 1.0f);
    Host host;
    std::vector<float> atMiddle;
    for (int b = 0; b < 125; ++b) {
        host.Block(g, kBlock, kRate);
        if (b % 25 == 12)
            atMiddle.push_back(g.GetCurve().Y(1));
        ASSERT_GE(Out(g), 0.0f);
        ASSERT_LE(Out(g), 1.0f);
    }
    ASSERT_EQ(atMiddle.size(), 5u);
    EXPECT_NE(atMiddle[0], atMiddle[1]);
    EXPECT_NE(atMiddle[1], atMiddle[2]);
}

TEST(FunctionGenerator, ObserverCopiesEveryChangeButTheSwitch)
{
    FG first, second;
    second.Attach(first);
    first.SetParameter(FG::kPointY1 + 2, 0.7f);
    EXPECT_FLOAT_EQ(second.GetParameterSlot(FG::kPointY1 + 2).value, 0.7f);
    first.SetParameter(IGenerator::kOnOff, 1.0f);
    second.SetParameter(IGenerator::kOnOff, 1.0f);
    first.SetParameter(IGenerator::kOnOff, 0.0f);
    EXPECT_EQ(second.GetParameterSlot(IGenerator::kOnOff).value, 1.0f);

    // A chain: the change runs down to the third generator.
    auto third = std::make_unique<FG>();
    third->Attach(second);
    first.SetParameter(FG::kSmooth, 0.5f);
    EXPECT_FLOAT_EQ(third->GetParameterSlot(FG::kSmooth).value, 0.5f * (1 - 0.00001f) + 0.00001f);
    third.reset(); // leaves the chain without dangling links
    first.SetParameter(FG::kSmooth, 0.2f);
    EXPECT_TRUE(second.IsAttached());
}

namespace {

struct IndexRecorder : Norvane::dsp::IModuleObserver {
    std::vector<uint32_t> indices;
    void OnParameterChanged(uint32_t index, float) override { indices.push_back(index); }
};

} // namespace

TEST(FunctionGenerator, CopyStateContinuesFromTheSource)
{
    // The source runs with displaced points for a while; the copy must carry
    // on from its position with the same displacements, whatever its own
    // random generator would have drawn.
    std::mt19937 sourceRng(1), targetRng(2);
    FG source(sourceRng), target(targetRng);
    for (FG* g : {&source, &target})
        Start(*g, 1.0f, 0.5f);
    SetCurve(source, {{0, 0.1f}, {0.4f, 0.9f}, {1, 0.3f}}, {3.0f, -2.0f});
    for (int k = 0; k < 3; ++k) {
        source.SetParameter(FG::kRandomX1 + k, 0.3f);
        source.SetParameter(FG::kRandomY1 + k, 0.4f);
    }
    Host hs;
    for (int b = 0; b < 37; ++b)
        hs.Block(source, kBlock, kRate);
    target.SetParameter(IGenerator::kOnOff, 0.0f);
    Host ht;
    ht.Block(target, kBlock, kRate);

    target.CopyStateFrom(source);
    EXPECT_EQ(target.GetParameterSlot(IGenerator::kOnOff).value, 0.0f);
    for (uint32_t i = 1; i < FG::kNumFunctionParameters; ++i)
        EXPECT_EQ(target.GetParameter(i), source.GetParameter(i)) << i;
    EXPECT_EQ(target.GetPosition(), source.GetPosition());
    EXPECT_GT(source.GetPosition(), 0.0f);
    bool displaced = false;
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(target.GetCurve().X(k), source.GetCurve().X(k)) << k;
        EXPECT_EQ(target.GetCurve().Y(k), source.GetCurve().Y(k)) << k;
        displaced = displaced || source.GetCurve().RandomY(k) != 0.0f;
    }
    EXPECT_TRUE(displaced);

    // Switched on, the copy's next blocks follow the source's.
    target.SetParameter(IGenerator::kOnOff, 1.0f);
    for (int b = 0; b < 10; ++b) {
        hs.Block(source, kBlock, kRate);
        ht.Block(target, kBlock, kRate);
        EXPECT_FLOAT_EQ(Out(target), Out(source)) << b;
        EXPECT_EQ(target.GetPosition(), source.GetPosition()) << b;
    }
}

TEST(FunctionGenerator, CopyStateTellsObserversAndRaisesOnlyRealChanges)
{
    FG source, target;
    for (FG* g : {&source, &target}) {
        g->Prepare(kRate, kBlock);
        Host h;
        h.Block(*g, kBlock, kRate); // clears the changed flags
    }
    IndexRecorder recorder;
    recorder.Attach(target);

    // Identical values: 95 notifications, indices 1 to 95 in order, and no
    // changed flag.
    target.CopyStateFrom(source);
    ASSERT_EQ(recorder.indices.size(), 95u);
    for (uint32_t i = 0; i < 95; ++i)
        EXPECT_EQ(recorder.indices[i], i + 1);
    for (uint32_t i = 0; i < FG::kNumFunctionParameters; ++i)
        EXPECT_FALSE(target.IsChanged(i)) << i;

    // Differing values raise exactly their flags.
    source.SetParameter(FG::kPointY1 + 1, 0.6f);
    source.SetParameter(FG::kLastActivePointIndex, 4.0f / 15.0f);
    source.SetParameter(IGenerator::kOnOff, 1.0f);
    target.CopyStateFrom(source);
    for (uint32_t i = 0; i < FG::kNumFunctionParameters; ++i)
        EXPECT_EQ(target.IsChanged(i), i == FG::kPointY1 + 1 || i == FG::kLastActivePointIndex) << i;
    EXPECT_EQ(target.GetParameterSlot(FG::kLastActivePointIndex).value, 4.0f);
}

// An owner that leaves out every block the generator rests through sees what
// processing every block gives: the same output and feedback after each block,
// through rests, a held key's cycle, a release, a switch off and on, a new
// curve, a mode change and a moving host position, in each mode. So does an
// owner that also takes the short step through the blocks it runs in.
TEST(FunctionGenerator, LeftOutWhileAtRestItFollowsOneProcessedEveryBlock)
{
    for (const float mode : {0.0f, 1.0f, 2.0f, 3.0f}) {
        FG processed, restful, stepping;
        for (FG* g : {&processed, &restful, &stepping}) {
            Start(*g, mode, 10.0f);
            SetCurve(*g, {{0, 0.1f}, {0.5f, 0.7f}, {1, 0.3f}});
        }
        Host a, b, c;
        int left = 0, stepped = 0;
        for (int k = 0; k < 120; ++k) {
            const auto all = [&](auto&& step) {
                step(processed, a);
                step(restful, b);
                step(stepping, c);
            };
            if (k == 10 || k == 60)
                all([](FG& g, Host& h) { h.Note(0x90, 60); });
            if (k == 30 || k == 75)
                all([](FG& g, Host& h) { h.Note(0x80, 60); });
            if (k == 45)
                all([](FG& g, Host&) { g.SetParameter(IGenerator::kOnOff, 0.0f); });
            if (k == 55)
                all([](FG& g, Host&) { g.SetParameter(IGenerator::kOnOff, 1.0f); });
            if (k == 90)
                all([](FG& g, Host&) { SetCurve(g, {{0, 0.6f}, {1, 0.2f}}); });
            if (k == 100)
                all([](FG& g, Host&) { g.SetParameter(IGenerator::kMode, 0.0f); });
            a.playing = b.playing = c.playing = k >= 80;
            a.Block(processed, kBlock, kRate);
            // A block left out or stepped through, as the host moves on.
            const auto moveOn = [](Host& h) {
                h.in.Clear();
                h.frame += kBlock;
                if (h.playing)
                    h.position += h.tempo / 60.0 * kBlock / kRate;
            };
            const auto context = [](Host& h) {
                Norvane::dsp::BlockContext x;
                x.eventsIn = &h.in;
                x.frames = kBlock;
                x.tempo = h.tempo;
                x.playing = h.playing;
                x.position = static_cast<float>(h.position);
                return x;
            };
            Norvane::dsp::BlockContext rb = context(b);
            if (restful.RestThrough(rb)) {
                ++left;
                moveOn(b);
            } else {
                b.Block(restful, kBlock, kRate);
            }
            Norvane::dsp::BlockContext sb = context(c);
            if (stepping.RestThrough(sb)) {
                moveOn(c);
            } else if (stepping.StepThrough(sb)) {
                ++stepped;
                moveOn(c);
            } else {
                c.Block(stepping, kBlock, kRate);
            }
            for (const FG* g : {&restful, &stepping}) {
                for (const uint32_t slot : {uint32_t(FG::kOutputValue), uint32_t(FG::kFeedbackNextPoint),
                                            uint32_t(FG::kFeedbackPositionInSegment), uint32_t(IGenerator::kIsRunning)})
                    ASSERT_EQ(processed.GetParameterSlot(slot).value, g->GetParameterSlot(slot).value)
                        << "mode " << mode << " block " << k << " slot " << slot << (g == &stepping ? " stepped" : "");
                ASSERT_EQ(processed.GetCurrent(), g->GetCurrent()) << "mode " << mode << " block " << k;
                ASSERT_EQ(processed.GetPosition(), g->GetPosition()) << "mode " << mode << " block " << k;
            }
        }
        if (mode == 0.0f)
            EXPECT_GT(left, 20) << "a generator of mode 0 rests between its keys";
        // Mode 3 never runs on its own.
        if (mode != 3.0f)
            EXPECT_GT(stepped, 20) << "mode " << mode;
    }
}
