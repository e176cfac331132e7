// The nine modulators and their destinations: accumulation, application
// through the dispatch without touching the host's values, and restoring a
// destination that a modulator leaves.
#include "TestSupport.h"

#include "modules/ComplexOscPartOne.h"
#include "modules/GravityGenerator.h"
#include "modules/NoteSequencer.h"

#include <map>

using namespace dovetailtest;

namespace {

namespace S = FunctionGeneratorSlot;

constexpr uint32_t kPitchAmountModulation = 601;
constexpr int kPitchAmountEntry = 25;

// Each envelope owns 96 ids in a row, starting at 52, so slot 0 of envelope 1 is 52 + 96 = 148.
uint32_t EnvelopeId(int n, uint32_t slot)
{
    return 52 + 96 * n + slot;
}

struct Modulation : PreparedEngine {
    void SetUp() override
    {
        PreparedEngine::SetUp();
        // Parameter 902 is the common switch of the envelopes; while it is 0 an envelope's own
        // switch has no effect, so it is set before any envelope.
        ASSERT_TRUE(engine.SetParameter(902, 1.0f));
        ASSERT_TRUE(WaitForOrder(engine));
    }

    // Envelope n free running on a flat two-point curve at `output`, aimed
    // at a menu entry.
    void Envelope(int n, int entry, float output, float amount = 1.0f, bool bipolar = false)
    {
        ASSERT_TRUE(engine.SetParameter(EnvelopeId(n, S::kOnOff), 1.0f));
        ASSERT_TRUE(engine.SetParameter(EnvelopeId(n, S::kMode), 1.0f));
        // Last active index 1 of 0 to 15: the curve uses two points.
        ASSERT_TRUE(engine.SetParameter(EnvelopeId(n, S::kLastActivePointIndex), 1.0f / 15.0f));
        Level(n, output);
        ASSERT_TRUE(engine.SetParameter(EnvelopeId(n, S::kDestination), Step(entry, 85)));
        // The amount of -1 to 1 is stored as 0 to 1: 0.5 becomes 0.75.
        ASSERT_TRUE(engine.SetParameter(EnvelopeId(n, S::kAmount), (amount + 1.0f) * 0.5f));
        ASSERT_TRUE(engine.SetParameter(EnvelopeId(n, S::kBipolar), bipolar ? 1.0f : 0.0f));
    }

    // Both points get the same height, so the output does not depend on where in its cycle the
    // envelope is.
    void Level(int n, float output)
    {
        ASSERT_TRUE(engine.SetParameter(EnvelopeId(n, S::kPointY1), output));
        ASSERT_TRUE(engine.SetParameter(EnvelopeId(n, S::kPointY1 + 1), output));
    }

    // The position of the pitch modulation in every voice, or -1 when they differ.
    float PitchModulation()
    {
        // Voice 0 is the reference for the others. -1 lies outside the position range, so it fails
        // the comparisons these tests make and cannot be mistaken for a modulation.
        const float p = engine.GetVoiceModule(kComplexOscPartOne, 0)
                            ->GetParameterSlot(ComplexOscPartOne::kPitchAmountModulation)
                            .GetPosition();
        for (int32_t v = 1; v < kVoiceCount; ++v)
            if (engine.GetVoiceModule(kComplexOscPartOne, v)
                    ->GetParameterSlot(ComplexOscPartOne::kPitchAmountModulation)
                    .GetPosition() != p)
                return -1.0f;
        return p;
    }
};

// Stands in for the engine: it records the order and values of the dispatches and returns host
// values from cache, 0 for an id without an entry.
class Recorder : public IModulationTarget {
  public:
    bool DispatchModulated(uint32_t id, float value) override
    {
        calls.emplace_back(id, value);
        return true;
    }
    float GetCachedValue(uint32_t id) const override { return cache.count(id) ? cache.at(id) : 0.0f; }

    std::vector<std::pair<uint32_t, float>> calls;
    std::map<uint32_t, float> cache;
};

} // namespace

TEST(ModulationDestinations, MenuSelectorsRestoreAndApply)
{
    ModulationDestinations d;
    Recorder target;
    target.cache[898] = 0.5f;
    EXPECT_EQ(ModulationDestinations::MenuParameter(0), -1);
    EXPECT_EQ(ModulationDestinations::MenuParameter(25), 601);
    EXPECT_EQ(ModulationDestinations::MenuParameter(72), 898);
    EXPECT_EQ(ModulationDestinations::MenuParameter(84), 544);
    EXPECT_EQ(ModulationDestinations::MenuParameter(85), -1);
    EXPECT_FALSE(d.UpdateDestination(144, 25)); // not a selector
    // 143 selects the destination of envelope 0 and 553 the one for the first y route of gravity,
    // which uses accumulator 7.
    EXPECT_TRUE(d.UpdateDestination(143, 25));
    EXPECT_TRUE(d.UpdateDestination(553, 72));
    EXPECT_EQ(d.GetAccumulator(0).destination, 601);
    EXPECT_TRUE(d.GetAccumulator(0).bipolar);
    EXPECT_EQ(d.GetAccumulator(7).destination, 898);
    EXPECT_FALSE(d.GetAccumulator(7).bipolar);

    // 601 is bipolar: its total maps from -1..1 to a position, (0.6 + 1) / 2 = 0.8. 898 is
    // unipolar and adds its total to the cached host value. Entry 0 has no parameter, so its 5.0
    // goes nowhere and two calls remain.
    d.Contribute(25, 0.6f);
    d.Contribute(72, 0.7f);
    d.Contribute(0, 5.0f);
    d.Apply(target);
    ASSERT_EQ(target.calls.size(), 2u);
    EXPECT_EQ(target.calls[0].first, 601u);
    EXPECT_FLOAT_EQ(target.calls[0].second, 0.8f);
    EXPECT_EQ(target.calls[1], std::make_pair(898u, 1.0f)); // 0.5 + 0.7, limited
    // Clearing drops the totals but keeps the destinations, so Apply sends each its resting value:
    // 0.5 as the centre of 601, the cached host value for 898.
    d.ClearTotals();
    target.calls.clear();
    d.Apply(target);
    EXPECT_EQ(target.calls[0], std::make_pair(601u, 0.5f));
    EXPECT_EQ(target.calls[1], std::make_pair(898u, 0.5f));

    // Leaving an entry gives it back its neutral value once.
    target.calls.clear();
    d.Restore(0, 25, target);
    EXPECT_TRUE(target.calls.empty()); // from entry 0: nothing to give back
    // The modulator now remembers entry 25, so the repeat does nothing; moving to 72 sends 601 its
    // 0.5, and Release sends 898 its cached 0.5. The repeats add no calls, which leaves two.
    d.Restore(0, 25, target);
    d.Restore(0, 72, target);
    d.Restore(0, 72, target);
    d.Release(0, target);
    d.Release(0, target);
    ASSERT_EQ(target.calls.size(), 2u);
    EXPECT_EQ(target.calls[0], std::make_pair(601u, 0.5f));
    EXPECT_EQ(target.calls[1], std::make_pair(898u, 0.5f));
    EXPECT_EQ(d.GetLastIndex(0), ModulationDestinations::kReleased);
}

TEST_F(Modulation, EnvelopeDrivesEveryVoiceWithoutTouchingTheHostValue)
{
    Envelope(0, kPitchAmountEntry, 0.8f);
    ASSERT_TRUE(RunBlock(engine));
    // Output 0.8 at full amount gives the position (0.8 + 1) / 2 = 0.9.
    EXPECT_FLOAT_EQ(PitchModulation(), 0.9f);
    EXPECT_EQ(engine.GetParameter(kPitchAmountModulation), 0.0f);

    // A bipolar envelope centres its output first.
    Envelope(0, kPitchAmountEntry, 0.8f, 0.5f, true);
    // 0.8 centred is 2 * 0.8 - 1 = 0.6, times the amount 0.5 is 0.3, and the position is (0.3 + 1)
    // / 2 = 0.65.
    ASSERT_TRUE(RunBlock(engine));
    EXPECT_FLOAT_EQ(PitchModulation(), (0.6f * 0.5f + 1.0f) * 0.5f);

    // Turned away: the destination gets its neutral value once, then is left alone.
    ASSERT_TRUE(engine.SetParameter(EnvelopeId(0, S::kDestination), 0.0f));
    ASSERT_TRUE(RunBlock(engine));
    EXPECT_FLOAT_EQ(PitchModulation(), 0.5f);
    ASSERT_TRUE(engine.SetParameter(kPitchAmountModulation, 0.8f));
    ASSERT_TRUE(RunBlock(engine));
    EXPECT_FLOAT_EQ(PitchModulation(), 0.8f);
}

TEST_F(Modulation, ContributionsToOneDestinationAddUp)
{
    ASSERT_TRUE(engine.SetParameter(898, 0.5f)); // "Sequencer_RateUnsynced", unipolar entry 72
    Envelope(0, 72, 0.3f);
    Envelope(1, 72, 0.2f);
    ASSERT_TRUE(RunBlock(engine));
    // 0.5 + 0.3 + 0.2 = 1.0 just reaches the limit, so the second round at 0.5 + 0.1 + 0.2 = 0.8
    // shows that the sum is made anew for the block and not held at the limit.
    EXPECT_FLOAT_EQ(engine.GetNoteSequencer().GetParameter(SequencerSlot::kRateUnSynced), 1.0f);
    EXPECT_EQ(engine.GetParameter(898), 0.5f);
    Level(0, 0.1f);
    ASSERT_TRUE(RunBlock(engine));
    EXPECT_NEAR(engine.GetNoteSequencer().GetParameter(SequencerSlot::kRateUnSynced), 0.8f, 1e-5f);
}

TEST_F(Modulation, SwitchingTheEnvelopesOffReleasesTheirDestinations)
{
    Envelope(0, kPitchAmountEntry, 0.8f);
    ASSERT_TRUE(RunBlock(engine));
    ASSERT_FLOAT_EQ(PitchModulation(), 0.9f);
    ASSERT_TRUE(engine.SetParameter(902, 0.0f));
    // The release happens inside SetParameter: no block runs between the switch and this check.
    EXPECT_FLOAT_EQ(PitchModulation(), 0.5f);
    ASSERT_TRUE(engine.SetParameter(EnvelopeId(0, S::kOnOff), 1.0f)); // gated off
    ASSERT_TRUE(RunBlock(engine));
    EXPECT_FLOAT_EQ(PitchModulation(), 0.5f);
    EXPECT_EQ(engine.GetDestinations().GetLastIndex(0), ModulationDestinations::kReleased);
}

TEST_F(Modulation, GravityRoutes)
{
    GravityGenerator& gravity = engine.GetGravity();
    ASSERT_TRUE(engine.SetParameter(559, 1.0f));                        // OnOff
    ASSERT_TRUE(engine.SetParameter(553, Step(kPitchAmountEntry, 85))); // DestYFirst
    ASSERT_TRUE(engine.SetParameter(557, 0.75f));                       // AmountYFirst 0.5
    // Free running along the bottom border (y 0.015), moving right.
    ASSERT_TRUE(engine.SetParameter(535, Step(2, 3))); // TrigMode
    ASSERT_TRUE(engine.SetParameter(539, 0.0f));       // ProjStartY
    ASSERT_TRUE(engine.SetParameter(540, 0.0f));       // ProjStartAngle
    ASSERT_TRUE(RunBlock(engine));
    EXPECT_EQ(gravity.GetParameterSlot(GravityGenerator::kIsRunning).value, 1.0f);
    const float y = gravity.GetParameterSlot(GravityGenerator::kProjectileY).GetPosition();
    EXPECT_FLOAT_EQ(y, 0.015f);
    // The y route uses 1 - y. With amount 0.5 and the halving of the bipolar map the factor is
    // 0.25: 0.5 + 0.25 * 0.985 = 0.74625.
    EXPECT_FLOAT_EQ(PitchModulation(), 0.5f + 0.25f * (1.0f - y));

    // The x routes read the normalised x (x / 2).
    ASSERT_TRUE(engine.SetParameter(551, Step(72, 85))); // DestXFirst: "Sequencer_RateUnsynced"
    ASSERT_TRUE(engine.SetParameter(555, 1.0f));         // AmountXFirst 1
    ASSERT_TRUE(engine.SetParameter(898, 0.25f));
    ASSERT_TRUE(RunBlock(engine));
    const float x = gravity.GetParameterSlot(GravityGenerator::kProjectileX).GetPosition();
    EXPECT_GT(x, 0.0075f);
    EXPECT_NEAR(engine.GetNoteSequencer().GetParameter(SequencerSlot::kRateUnSynced), 0.25f + x, 1e-5f);

    // Switching the generator off gives both destinations back.
    ASSERT_TRUE(engine.SetParameter(559, 0.0f));
    EXPECT_FLOAT_EQ(PitchModulation(), 0.5f);
    // 898 returns to the host's 0.25, not to a centre, because it is unipolar.
    EXPECT_NEAR(engine.GetNoteSequencer().GetParameter(SequencerSlot::kRateUnSynced), 0.25f, 1e-5f);
}
