// Evaluation of mappings: macros with amounts, single mappings, chains and cycles.
#include "MappingFixture.h"

#include "Params/MappingNames.h"
#include "RealTimeGuard.h"
#include <cstring>

using namespace MacroTest;

namespace {

std::vector<uint8_t> Bytes(int32_t x)
{
    std::vector<uint8_t> bytes(4);
    std::memcpy(bytes.data(), &x, 4);
    return bytes;
}

ParamValue MappingValue(int32_t x)
{
    ParamValue value;
    value.SetData(Bytes(x).data(), 4);
    return value;
}

} // namespace

TEST_F(MappingFixture, DefaultMappingsFollowTheInstrumentPage)
{
    EXPECT_EQ(Target("Macro1", 0), static_cast<int32_t>(Inst("Cutoff")));
    EXPECT_EQ(Target("Macro1", 1), static_cast<int32_t>(Inst("Resonance")));
    EXPECT_EQ(Target("Macro2", 0), -1); // beyond the page
    EXPECT_EQ(Target("Knob1"), -1);     // the family gives no default
    EXPECT_EQ(mParams.Int(Inst("__Mapped__0")), 0);
    EXPECT_EQ(mParams.Int(Inst("__Mapped__1")), 1);
    EXPECT_EQ(mParams.Int(Inst("__Mapped__2")), -1);
    // The destinations are listened to; their base values are known.
    EXPECT_TRUE(mParams.Listens(Inst("Cutoff"), &mMapping));
    EXPECT_FLOAT_EQ(Base(Inst("Cutoff")), 0.5f);
}

// destination = base + macro x (amount - 0.5) x 2, clamped; the base stays as stored.
TEST_F(MappingFixture, MacroAmountScalesItsValueOnTheBase)
{
    const uint32_t cutoff = Inst("Cutoff");
    Set(cutoff, 0.3f);
    Set(Id("Macro1"), 0.5f);
    EXPECT_FLOAT_EQ(Value(cutoff), 0.3f); // amount 0.5 adds nothing

    const struct {
        float mAmount;
        float mExpected;
    } cases[] = {{1.0f, 0.8f}, {0.0f, 0.0f}, {0.5f, 0.3f}, {0.75f, 0.55f}};
    for (const auto& c : cases) {
        Set(Inst("MacroAmount1"), c.mAmount);
        EXPECT_NEAR(Value(cutoff), c.mExpected, 1e-6f) << c.mAmount;
        // Also when the amount pushed the destination against a bound.
        EXPECT_NEAR(Base(cutoff), 0.3f, 1e-6f) << c.mAmount;
    }

    // The same through a move of the macro.
    Set(Inst("MacroAmount1"), 1.0f);
    Set(Id("Macro1"), 0.0f);
    EXPECT_NEAR(Value(cutoff), 0.3f, 1e-6f);
    Set(Id("Macro1"), 0.5f);
    EXPECT_NEAR(Value(cutoff), 0.8f, 1e-6f);
    EXPECT_EQ(mParams.LastWrite(cutoff)->mOrigin, kOriginMappedDest);
}

TEST_F(MappingFixture, ContributionsAddUpAndTheBaseSurvivesTheClamp)
{
    const uint32_t cutoff = Inst("Cutoff");
    ASSERT_TRUE(mMapping.SetMappingByName("Macro2", "Cutoff", 0, 1));
    Set(cutoff, 0.3f);
    Set(Inst("MacroAmount1"), 1.0f);
    Set(Inst("MacroAmount3"), 1.0f);
    Set(Id("Macro1"), 0.5f);
    Set(Id("Macro2"), 0.5f);
    EXPECT_FLOAT_EQ(Value(cutoff), 1.0f);
    EXPECT_NEAR(Base(cutoff), 0.3f, 1e-6f);
    Set(Id("Macro2"), 0.0f);
    EXPECT_NEAR(Value(cutoff), 0.8f, 1e-6f);

    // A move by hand: the base is the value without the contributions.
    Set(Id("Macro1"), 0.2f); // adds 0.2 on 0.3
    Set(cutoff, 0.9f);
    EXPECT_NEAR(Base(cutoff), 0.7f, 1e-6f);
    EXPECT_FLOAT_EQ(Value(cutoff), 0.9f);
}

// Macro2's amounts are MacroAmount3 and MacroAmount4: MacroAmount4 is its second mapping.
TEST_F(MappingFixture, AmountsIndexFromTheMacrosFirstAmount)
{
    const uint32_t drive = Inst("Drive");
    const uint32_t cutoff = Inst("Cutoff");
    ASSERT_TRUE(mMapping.SetMappingByName("Macro2", "Drive", 1, 1));
    EXPECT_EQ(Target("Macro2", 1), static_cast<int32_t>(drive));
    Set(drive, 0.4f);
    Set(Id("Macro2"), 1.0f);
    EXPECT_NEAR(Value(drive), 0.4f, 1e-6f);

    Set(Inst("MacroAmount4"), 0.75f);
    EXPECT_NEAR(Value(drive), 0.9f, 1e-6f);
    // Macro2's first amount drives its unmapped first mapping: nothing moves.
    const size_t driveWrites = mParams.WritesTo(drive);
    Set(Inst("MacroAmount3"), 1.0f);
    EXPECT_EQ(mParams.WritesTo(drive), driveWrites);

    // Amount k of Macro1 re-evaluates the destination of mapping k - 1 only.
    const size_t cutoffWrites = mParams.WritesTo(cutoff);
    Set(Inst("MacroAmount2"), 0.9f);
    EXPECT_EQ(mParams.WritesTo(cutoff), cutoffWrites);
    EXPECT_EQ(mParams.LastWrite(Inst("Resonance"))->mOrigin, kOriginMappingNoEcho);
}

TEST_F(MappingFixture, RetargetingMovesTheContribution)
{
    const uint32_t cutoff = Inst("Cutoff");
    const uint32_t attack = Inst("Attack");
    Set(cutoff, 0.3f);
    Set(attack, 0.2f);
    Set(Inst("MacroAmount1"), 1.0f);
    Set(Id("Macro1"), 0.5f);
    ASSERT_NEAR(Value(cutoff), 0.8f, 1e-6f);

    ASSERT_TRUE(mMapping.SetMappingByName("Macro1", "Attack", 0, 1));
    EXPECT_NEAR(Value(cutoff), 0.3f, 1e-6f);
    EXPECT_NEAR(Value(attack), 0.7f, 1e-6f);
    EXPECT_EQ(mParams.Int(Inst("__Mapped__0")), 3);

    // A name the slot does not have clears the mapping.
    EXPECT_FALSE(mMapping.SetMappingByName("Macro1", "-", 0, 1));
    EXPECT_EQ(Target("Macro1", 0), -1);
    EXPECT_NEAR(Value(attack), 0.2f, 1e-6f);
}

// A single mapping and its destination follow each other; labels show the destination.
TEST_F(MappingFixture, SingleMappingTiesBothWaysAndNamesItsDestination)
{
    const uint32_t knob = Id("Knob1");
    const uint32_t drive = Inst("Drive");
    ASSERT_TRUE(mMapping.SetMappingByName("Knob1", "Drive", 0, 1));
    EXPECT_EQ(mMapping.GetParamLabel(static_cast<int32_t>(knob), true), "1:Drive");
    EXPECT_EQ(mMapping.GetParamLabel(static_cast<int32_t>(knob), false), "Drive");
    EXPECT_EQ(mParams.mTitles[knob], "1:Drive");
    // Assigning takes the destination's value over.
    EXPECT_FLOAT_EQ(Value(knob), 0.5f);

    Set(knob, 0.6f);
    EXPECT_FLOAT_EQ(Value(drive), 0.6f);
    EXPECT_FLOAT_EQ(Base(drive), 0.6f);
    Set(drive, 0.25f);
    EXPECT_FLOAT_EQ(Value(knob), 0.25f);
    EXPECT_EQ(mParams.LastWrite(knob)->mOrigin, kOriginMappingNoEcho);

    // A chain: LinkA drives Knob1, which drives Drive; the label names the end with both prefixes.
    ASSERT_TRUE(mMapping.SetMappingByName("LinkA", "Knob1", 0, 0));
    EXPECT_EQ(mMapping.GetParamLabel(static_cast<int32_t>(Id("LinkA")), true), "1:Drive");
    uint32_t shown = 0;
    ASSERT_TRUE(mMapping.GetSingleMappingTarget(Id("LinkA"), shown));
    EXPECT_EQ(shown, knob);
    Set(Id("LinkA"), 0.7f);
    EXPECT_FLOAT_EQ(Value(knob), 0.7f);
    EXPECT_FLOAT_EQ(Value(drive), 0.7f);
    // Depth 1 follows Knob1 to Drive, which slot 0's family cannot hold: the mapping stays.
    ASSERT_TRUE(mMapping.SetMappingByName("LinkA", "Knob1", 0, 1));
    EXPECT_TRUE(mLog.Contains("doesn't belong to slot 0")) << mLog.All();
    EXPECT_EQ(mParams.Int(Id("Link0")), static_cast<int32_t>(knob));
}

TEST_F(MappingFixture, CyclesAreRefusedAndNeverFollowedWithoutEnd)
{
    const uint32_t linkA = Id("LinkA");
    const uint32_t linkB = Id("LinkB");
    ASSERT_TRUE(mMapping.SetMappingByName("LinkA", "LinkB", 0, 0));
    EXPECT_EQ(mParams.Int(Id("Link0")), static_cast<int32_t>(linkB));
    mMapping.SetMappingByName("LinkB", "LinkA", 0, 0);
    EXPECT_TRUE(mLog.Contains("a cycle is refused")) << mLog.All();
    EXPECT_EQ(mParams.Int(Id("Link1")), -1);
    mMapping.SetMappingByName("LinkA", "LinkA", 0, 0);
    EXPECT_EQ(mParams.Int(Id("Link0")), static_cast<int32_t>(linkB));

    // A cycle in stored values (a preset): moves, labels and assignment all end.
    ASSERT_TRUE(mParams.SetParam(kOriginController, Id("Link1"), MappingValue(static_cast<int32_t>(linkA))));
    mLog.Clear();
    Set(linkA, 0.4f);
    EXPECT_FLOAT_EQ(Value(linkB), 0.4f);
    EXPECT_TRUE(mLog.Contains("Mapping chain comes back to parameter")) << mLog.All();
    mLog.Clear();
    mMapping.GetParamLabel(static_cast<int32_t>(linkA), false);
    EXPECT_TRUE(mLog.Contains("does not end")) << mLog.All();
    mLog.Clear();
    EXPECT_EQ(mMapping.SetCurrentAssignTarget(static_cast<int32_t>(linkA), false), -1);
    EXPECT_TRUE(mLog.Contains("does not end")) << mLog.All();
    int32_t macro = 0;
    EXPECT_FALSE(mMapping.GetMacroIndex(static_cast<int32_t>(linkA), macro));

    // Loading the slot clears one link of the cycle.
    mPresets.mMulti = 1;
    mPresets.mBrowser.mSelectedPart = 0;
    mLog.Clear();
    mPresets.ChangePreset();
    EXPECT_TRUE(mLog.Contains("closes a chain of mappings on itself")) << mLog.All();
    EXPECT_TRUE(mParams.Int(Id("Link0")) == -1 || mParams.Int(Id("Link1")) == -1);
    EXPECT_FALSE(mMapping.WouldCreateCycle(static_cast<int32_t>(linkA), -1));
}

// A family of "any" slot holds global identifiers, also for the defaults it gives.
TEST_F(MappingFixture, AnySlotDefaultHoldsTheGlobalId)
{
    const auto attack = static_cast<int32_t>(Inst("Attack"));
    EXPECT_EQ(mParams.Int(Inst("AnyMap0")), attack);
    EXPECT_EQ(Target("AnyKnob"), attack);
    mPresets.ChangePreset();
    EXPECT_EQ(mParams.Int(Inst("AnyMap0")), attack);
    EXPECT_EQ(Target("AnyKnob"), attack);
}

TEST_F(MappingFixture, ClearingASlotForgetsItsParametersOnly)
{
    LoadSecondPart();
    mPresets.mBrowser.mSelectedPart = 2;
    mPresets.ChangePreset();
    EXPECT_EQ(mMapping.GetCurrentSlot(), 2);
    EXPECT_EQ(mParams.Int(Inst("__Mapped__0", 2)), 0);
    EXPECT_TRUE(mParams.Listens(Inst("Cutoff", 2), &mMapping));

    EXPECT_TRUE(mMapping.ClearSlot(1));
    EXPECT_FALSE(mParams.Listens(Inst("Cutoff"), &mMapping));
    EXPECT_FALSE(mParams.Listens(Inst("MacroAmount1"), &mMapping));
    EXPECT_EQ(Base(Inst("Cutoff")), -100.0f);
    EXPECT_TRUE(mMapping.GetAllMappablesAndAmountsForMapped(Inst("Cutoff")).empty());
    // The other part keeps its mappings.
    EXPECT_EQ(mParams.Int(Inst("__Mapped__0", 2)), 0);
    EXPECT_EQ(Target("Macro1", 0), static_cast<int32_t>(Inst("Cutoff", 2)));
    EXPECT_TRUE(mParams.Listens(Inst("Cutoff", 2), &mMapping));
}

// A mappable tied to slot 1 is assigned in slot 1 while another part is shown.
TEST_F(MappingFixture, FixedSlotMappableIsAssignedInItsOwnSlot)
{
    LoadSecondPart();
    Set(Id("MapControllerTab"), 1.0f, kOriginController);
    EXPECT_EQ(mMapping.GetLoadingSlot(), 2);
    ASSERT_TRUE(mMapping.SetMappingByName("AnyKnob", "Cutoff", 0, 1));
    EXPECT_EQ(mParams.Int(Inst("AnyMap0")), static_cast<int32_t>(Inst("Cutoff")));
}

TEST_F(MappingFixture, SlotTabReadsBackTheCurrentSlot)
{
    const uint32_t tab = Id("MapControllerTab");
    EXPECT_FLOAT_EQ(Value(tab), 0.5f); // LoadSlot: current slot 1 x 0.5
    mPresets.ChangePreset();
    EXPECT_FLOAT_EQ(Value(tab), 0.33333334f); // preset change: x 0.33333334
    EXPECT_EQ(mMapping.GetCurrentSlot(), 1);

    // A single preset has no mixer part: the interface's choice of it comes back as slot 1,
    // where the macros stay; a two-part preset takes it.
    const int32_t widget = kFirstRegistrationNumber;
    Set(tab, 0.0f, widget);
    EXPECT_FLOAT_EQ(Value(tab), 0.33333334f);
    EXPECT_EQ(mMapping.GetCurrentSlot(), 1);
    LoadSecondPart();
    Set(tab, 0.0f, widget);
    EXPECT_FLOAT_EQ(Value(tab), 0.0f);
    EXPECT_EQ(mMapping.GetCurrentSlot(), 0);
}

// Values far outside 0..1 (a processor message can carry any finite float)
// choose the nearest end, never a slot or macro beyond the range.
TEST_F(MappingFixture, SlotTabAndEditedMacroClampValuesFarOutOfRange)
{
    LoadSecondPart();
    const uint32_t tab = Id("MapControllerTab");
    const struct {
        float value;
        int32_t slot;
        int32_t macro;
    } cases[] = {{1.57e37f, 2, 8}, {-1.57e37f, 0, 0}, {3.5f, 2, 8}, {-0.5f, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Set(tab, c.value, kOriginController);
        EXPECT_EQ(mMapping.GetLoadingSlot(), c.slot);
        Set(Id("Macro Edited"), c.value, kOriginController);
        EXPECT_EQ(mMapping.GetEditedMacroIndex(), c.macro);
    }
}

// The audio path computes what the controller writes, from a published copy,
// without allocating or locking.
TEST_F(MappingFixture, AudioPathComputesTheDestinationsWithoutWaiting)
{
    const uint32_t cutoff = Inst("Cutoff");
    const uint32_t resonance = Inst("Resonance");
    Set(cutoff, 0.3f);
    Set(Inst("MacroAmount1"), 1.0f);
    ASSERT_TRUE(mMapping.SetMappingByName("Knob1", "Drive", 0, 1));
    ASSERT_TRUE(mMapping.SetMappingByName("LinkA", "Knob1", 0, 0));

    std::vector<MappedValue> base, targets, work;
    base.reserve(100);
    targets.reserve(100);
    work.reserve(100);
    {
        Norvane::Test::RealTimeGuard guard;
        mMapping.GetBaseValues(base);
        mMapping.ComputeMappedTargets(Id("Macro1"), 0.5f, targets, base, work);
        EXPECT_EQ(guard.Allocations(), 0);
        EXPECT_EQ(guard.Locks(), 0);
    }
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0].mParamId, cutoff);
    EXPECT_EQ(targets[1].mParamId, resonance);
    Set(Id("Macro1"), 0.5f);
    EXPECT_FLOAT_EQ(targets[0].mValue, Value(cutoff));
    EXPECT_FLOAT_EQ(targets[1].mValue, Value(resonance));
    EXPECT_NEAR(targets[0].mValue, 0.8f, 1e-6f);

    // A chain of single mappings is carried to its end.
    mMapping.ComputeMappedTargets(Id("LinkA"), 0.7f, targets, base, work);
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0].mParamId, Id("Knob1"));
    EXPECT_EQ(targets[1].mParamId, Inst("Drive"));
    EXPECT_FLOAT_EQ(targets[1].mValue, 0.7f);
    // A cycle in stored values ends too.
    ASSERT_TRUE(mParams.SetParam(kOriginController, Id("Link1"), MappingValue(static_cast<int32_t>(Id("LinkA")))));
    ASSERT_TRUE(mParams.SetParam(kOriginController, Id("Link0"), MappingValue(static_cast<int32_t>(Id("LinkB")))));
    mPresets.ChangePreset();
    mMapping.ComputeMappedTargets(Id("LinkA"), 0.2f, targets, base, work);
    EXPECT_LE(targets.size(), 2u);
    // No more entries than the room the caller reserved.
    std::vector<MappedValue> small;
    small.reserve(1);
    mMapping.ComputeMappedTargets(Id("Macro1"), 0.5f, small, base, work);
    EXPECT_EQ(small.size(), 1u);
    EXPECT_EQ(small.capacity(), 1u);

    Set(Id("ControllerTabSelect2"), 1.0f, kOriginController);
    EXPECT_TRUE(mMapping.IsSlotButtonHeld(1));
    EXPECT_FALSE(mMapping.IsSlotButtonHeld(2));
}

// What the audio path computes from the published copy is, bit for bit, what
// the controller writes for the same move, whatever drives the destination.
TEST_F(MappingFixture, AudioPathAndControllerAgreeBitForBit)
{
    const uint32_t cutoff = Inst("Cutoff");
    std::vector<MappedValue> base, targets, work;
    base.reserve(100);
    targets.reserve(100);
    work.reserve(100);
    const struct {
        const char* mName;
        const char* mSetting; // a parameter set before the move, empty for none
        bool mSettingOnInstrument;
        float mSettingValue;
        const char* mMover;
        float mValue;
    } steps[] = {
        {"one macro at full amount", "MacroAmount1", true, 1.0f, "Macro1", 0.5f},
        {"the destination moved by hand", "Cutoff", true, 0.41f, "Macro1", 0.37f},
        {"an odd amount", "MacroAmount1", true, 0.73f, "Macro1", 0.6180339f},
        {"a negative amount clamped at 0", "MacroAmount1", true, 0.0f, "Macro1", 0.9f},
        {"two macros on one destination", "MacroAmount3", true, 0.9f, "Macro1", 0.55f},
        {"the second macro moves", "", false, 0.0f, "Macro2", 0.2f},
        {"their sum clamped at 1", "MacroAmount1", true, 1.0f, "Macro2", 0.95f},
        {"a single mapping beside the macros", "", false, 0.0f, "Knob1", 0.33f},
        {"the macro beside a single mapping", "MacroAmount1", true, 0.8f, "Macro1", 0.123f},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.mName);
        if (std::string(step.mName) == "two macros on one destination") {
            ASSERT_TRUE(mMapping.SetMappingByName("Macro2", "Cutoff", 0, 1));
        }
        if (std::string(step.mName) == "a single mapping beside the macros") {
            ASSERT_TRUE(mMapping.SetMappingByName("Knob1", "Cutoff", 0, 1));
        }
        if (*step.mSetting)
            Set(step.mSettingOnInstrument ? Inst(step.mSetting) : Id(step.mSetting), step.mSettingValue,
                kOriginController);
        mMapping.GetBaseValues(base);
        mMapping.ComputeMappedTargets(Id(step.mMover), step.mValue, targets, base, work);
        Set(Id(step.mMover), step.mValue);
        ASSERT_FALSE(targets.empty());
        bool sawCutoff = false;
        for (const MappedValue& target : targets) {
            const float written = Value(target.mParamId);
            EXPECT_EQ(std::memcmp(&written, &target.mValue, sizeof(float)), 0)
                << target.mParamId << ": " << written << " / " << target.mValue;
            sawCutoff = sawCutoff || target.mParamId == cutoff;
        }
        EXPECT_TRUE(sawCutoff);
    }
}

TEST(MappingNamesTest, FamilyBaseAndIndexFromTheFirstNumber)
{
    using namespace Norvane::WrapperLib::MappingNames;
    EXPECT_EQ(StripTrailingDigits("Cutoff12"), "Cutoff");
    EXPECT_EQ(StripTrailingDigits("123"), "123");
    EXPECT_EQ(StripTrailingDigits("__Mapped__10"), "__Mapped__");
    const struct {
        const char* mName;
        const char* mFirst;
        int32_t mIndex;
    } cases[] = {{"Dest5", "Dest5", 0},          {"Dest8", "Dest5", 3},   {"Dest4", "Dest5", -1},
                 {"Other6", "Dest5", -1},        {"Amount", "Amount", 0}, {"Amount7", "Amount", 7},
                 {"Dest1234567890", "Dest1", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(IndexFromFirst(c.mName, c.mFirst), c.mIndex) << c.mName;
}
