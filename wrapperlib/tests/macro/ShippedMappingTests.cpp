// The shipped mapping file against the shipped content files: the product's
// macros find their family, and every default destination exists in its product.
#include "MacroTestSupport.h"

#include "NorvaneProcessor/ContentLoader.h"
#include "Params/MappingNames.h"
#include "Product/ProductTable.h"

using namespace MacroTest;

namespace {

constexpr int32_t kHalvex = 26;
constexpr int32_t kDovetail = 27;

bool Loaded(int32_t result)
{
    return result == 0 || result == Norvane::MultiThreadLoader::kAlreadyLoaded;
}

class ShippedMapping : public ::testing::Test {
  protected:
    void SetUp() override
    {
        EnableAllLogs();
        const std::string resources = PV_DATA_RESOURCES;
        ContentLoader product(0, {});
        ASSERT_TRUE(Loaded(product.Load(resources + "/polyvault2_vst3.xml", ""))) << mLog.All();
        for (const int32_t id : {kHalvex, kDovetail}) {
            ContentLoader instrument(static_cast<uint32_t>(id), {});
            ASSERT_TRUE(Loaded(instrument.Load(resources + "/" + GetProductLabel(id) + ".xml", ""))) << mLog.All();
        }
        Norvane::Resources::GetInstance().SetResourcesFolder(resources);
        mParams.BuildSlot(0);
        mParams.mMapping = &mMapping;
    }
    void TearDown() override
    {
        mMapping.Terminate();
        UseResources();
    }

    LogCapture mLog;
    InstrumentParamDescProxy mProxy;
    ParamManagerDouble mParams{mProxy};
    PresetManagerDouble mPresets;
    ParamMappingMgr mMapping{&mParams, &mProxy};
};

} // namespace

TEST_F(ShippedMapping, EveryPageNamesParametersOfItsProduct)
{
    ASSERT_TRUE(mMapping.LoadConfig()) << mLog.All();
    std::vector<std::string> names;
    for (const MappingFamily& family : mMapping.GetMappingFamilies())
        names.push_back(family.mName);
    ASSERT_EQ(names, (std::vector<std::string>{"__Mapped__", "__HW_Mapped__"}));

    const MappingFamily& macros = mMapping.GetMappingFamilies()[0];
    for (const int32_t id : {1, kHalvex, kDovetail}) {
        const MappingPage& page = macros.mPages[static_cast<size_t>(id)];
        EXPECT_GE(page.size(), 16u) << GetProductName(id);
        const InstrumentParamDesc& table = *InstrumentParamDescArray::GetInstance().GetTable(id == 1 ? 0 : id);
        for (const MappingDestination& destination : page) {
            int32_t local = -1;
            EXPECT_TRUE(table.FindParamId(destination.mName, local)) << GetProductName(id) << ": " << destination.mName;
            EXPECT_FALSE(InternalParamIds::IsInternalParam(static_cast<uint32_t>(local))) << destination.mName;
        }
    }
}

// The product's eight macros each take two destinations of an instrument
// loaded in a part, and name them as the instrument's screen names their
// controls; a destination no screen shows reads as the words of its name.
TEST_F(ShippedMapping, ProductMacrosTakeTheirDefaults)
{
    mMapping.Init(&mPresets);
    mMapping.LoadMainMapping(0);
    EXPECT_FALSE(mLog.Contains("Couldn't find parameter")) << mLog.All();
    EXPECT_FALSE(mLog.Contains("macro parameters, but there is"));
    EXPECT_EQ(mMapping.GetMacros().size(), 8u);
    EXPECT_EQ(mMapping.GetMappables().size(), 8u);
    EXPECT_EQ(mMapping.GetMacroNameParams().size(), 8u);
    EXPECT_EQ(mMapping.GetMacroNameParams()[7], static_cast<int32_t>(mParams.Id(0, "MacroName8")));

    const struct {
        int32_t mProduct;
        const char* mMacro1First;
        const char* mMacro8Second;
        const char* mMacro1Label;
        const char* mMacro8Label;
    } cases[] = {{kDovetail, "ComplexOscPartTwo_TimbreAmount", "FX1_Dry/Wet", "Timbre+Tim. offset", "Amount+Dry/wet"},
                 {kHalvex, "Voice1_Palmyre_Voice_FilterCutoff", "Voice1_Palmyre_Voice_AuxLevel", "Cutoff+Decay",
                  "Level+Voice 1 Aux Level"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(GetProductName(c.mProduct));
        mLog.Clear();
        mMapping.ReloadSlot(1);
        mProxy.SetInstrumentIndexForSlot(1, c.mProduct);
        mParams.BuildSlot(1);
        mMapping.LoadSlotMapping(1, c.mProduct);
        EXPECT_FALSE(mLog.Contains("Can't find")) << mLog.All();
        EXPECT_FALSE(mLog.Contains("No mapping for param"));
        int32_t target = -1;
        ASSERT_TRUE(mMapping.GetMappableTarget(static_cast<int32_t>(mParams.Id(0, "Macro1")), target, 0));
        EXPECT_EQ(static_cast<uint32_t>(target), mParams.Id(1, c.mMacro1First));
        ASSERT_TRUE(mMapping.GetMappableTarget(static_cast<int32_t>(mParams.Id(0, "Macro8")), target, 1));
        EXPECT_EQ(static_cast<uint32_t>(target), mParams.Id(1, c.mMacro8Second));
        EXPECT_EQ(mMapping.GetTargetsLabel(static_cast<int32_t>(mParams.Id(0, "Macro1"))), c.mMacro1Label);
        EXPECT_EQ(mMapping.GetTargetsLabel(static_cast<int32_t>(mParams.Id(0, "Macro8"))), c.mMacro8Label);
    }
}

// The shipped macros have no amount parameters: a macro adds its whole value
// to each destination's base. One that the preset leaves to the defaults
// starts at the lowest of its destinations, so small steps carry both from
// where they stand; a hand move of one destination or a preset change keeps
// the macro where it is and the next step moves on from the new values.
TEST_F(ShippedMapping, AMacroWithoutAmountsMovesItsDestinationsFromWhereTheyStand)
{
    mMapping.Init(&mPresets);
    mMapping.LoadMainMapping(0);
    mProxy.SetInstrumentIndexForSlot(1, kDovetail);
    mParams.BuildSlot(1);
    const uint32_t macro = mParams.Id(0, "Macro1");
    const uint32_t first = mParams.Id(1, "ComplexOscPartTwo_TimbreAmount");
    const uint32_t second = mParams.Id(1, "ComplexOscPartTwo_TimbreOffset");
    ASSERT_TRUE(mParams.SetParam(kOriginController, first, ParamValue(0.6f)));
    ASSERT_TRUE(mParams.SetParam(kOriginController, second, ParamValue(0.2f)));
    mMapping.LoadSlotMapping(1, kDovetail);
    // The screen's names: two controls of the same name keep their sections'.
    EXPECT_EQ(mMapping.GetTargetsLabel(static_cast<int32_t>(macro)), "Timbre+Tim. offset");
    EXPECT_EQ(mMapping.GetTargetsLabel(static_cast<int32_t>(mParams.Id(0, "Macro4"))), "Low-pass gate 1+2 Response");
    EXPECT_FLOAT_EQ(mParams.Float(macro), 0.2f);
    // Sent the value it holds, the macro leaves both exactly where they stand.
    ASSERT_TRUE(mParams.SetParam(kOriginHost, macro, ParamValue(mParams.Float(macro))));
    EXPECT_EQ(mParams.Float(first), 0.6f);
    EXPECT_EQ(mParams.Float(second), 0.2f);

    for (const float step : {0.21f, 0.25f, 0.1f}) {
        ASSERT_TRUE(mParams.SetParam(kOriginHost, macro, ParamValue(step)));
        EXPECT_NEAR(mParams.Float(first), 0.4f + step, 1e-6f) << step;
        EXPECT_NEAR(mParams.Float(second), step, 1e-6f) << step;
    }
    ASSERT_TRUE(mParams.SetParam(kOriginHost, macro, ParamValue(1.0f)));
    EXPECT_FLOAT_EQ(mParams.Float(first), 1.0f);

    ASSERT_TRUE(mParams.SetParam(kOriginHost, macro, ParamValue(0.3f)));
    ASSERT_TRUE(mParams.SetParam(kOriginController, first, ParamValue(0.9f)));
    EXPECT_FLOAT_EQ(mParams.Float(macro), 0.3f);
    mPresets.ChangePreset();
    EXPECT_FLOAT_EQ(mParams.Float(macro), 0.3f);
    ASSERT_TRUE(mParams.SetParam(kOriginHost, macro, ParamValue(0.35f)));
    EXPECT_NEAR(mParams.Float(first), 0.95f, 1e-6f);
    EXPECT_NEAR(mParams.Float(second), 0.35f, 1e-6f);
}

// A macro the preset mapped keeps its own value: a preset saved with the macro
// at 0.5 over its destination at 0.5 plays that destination from the macro as
// before, also when both of its mappings lead there (its value counts once);
// a mapping the file adds beside the preset's moves on from where it stands.
TEST_F(ShippedMapping, AMacroThePresetMappedKeepsItsValue)
{
    mMapping.Init(&mPresets);
    mMapping.LoadMainMapping(0);
    mProxy.SetInstrumentIndexForSlot(1, kDovetail);
    const uint32_t macro = mParams.Id(0, "Macro1");
    for (const bool both : {false, true}) {
        SCOPED_TRACE(both ? "both mappings on the timbre amount" : "the second from the file");
        mMapping.ReloadSlot(1);
        mParams.BuildSlot(1);
        const uint32_t first = mParams.Id(1, "ComplexOscPartTwo_TimbreAmount");
        const uint32_t second = mParams.Id(1, "ComplexOscPartTwo_TimbreOffset");
        const int32_t local = static_cast<int32_t>(first % 60000);
        ParamValue mapped;
        mapped.SetData(&local, sizeof(local));
        ASSERT_TRUE(mParams.SetParam(kOriginPreset, mParams.Id(1, "__Mapped__0"), mapped));
        if (both)
            ASSERT_TRUE(mParams.SetParam(kOriginPreset, mParams.Id(1, "__Mapped__1"), mapped));
        ASSERT_TRUE(mParams.SetParam(kOriginPreset, macro, ParamValue(0.5f)));
        ASSERT_TRUE(mParams.SetParam(kOriginPreset, first, ParamValue(0.5f)));
        ASSERT_TRUE(mParams.SetParam(kOriginPreset, second, ParamValue(0.1f)));
        mMapping.LoadSlotMapping(1, kDovetail);
        EXPECT_FLOAT_EQ(mParams.Float(macro), 0.5f);
        ASSERT_TRUE(mParams.SetParam(kOriginHost, macro, ParamValue(0.6f)));
        EXPECT_NEAR(mParams.Float(first), 0.6f, 1e-6f);
        EXPECT_NEAR(mParams.Float(second), both ? 0.1f : 0.2f, 1e-6f);
    }
}

// On the mixer of a two-part preset that maps no macro of its own, macro 3
// takes both send returns from the file: it says so in one label, starts at
// their level and small steps move both from there, without a jump.
TEST_F(ShippedMapping, OnTheMixerMacroThreeMovesBothReturnsFromWhereTheyStand)
{
    mPresets.mMulti = 1;
    mMapping.Init(&mPresets);
    const uint32_t macro = mParams.Id(0, "Macro3");
    const uint32_t send1 = mParams.Id(0, "Send1_GAIN");
    const uint32_t send2 = mParams.Id(0, "Send2_GAIN");
    const float level = mParams.Float(send1);
    ASSERT_GT(level, 0.5f);
    ASSERT_EQ(mParams.Float(send2), level);
    mMapping.LoadMainMapping(0);
    EXPECT_EQ(mMapping.GetTargetsLabel(static_cast<int32_t>(macro)), "Send 1+2 Return");
    EXPECT_EQ(mMapping.GetTargetsLabel(static_cast<int32_t>(mParams.Id(0, "Macro1"))), "Slot 1+2 Send 1");
    EXPECT_FLOAT_EQ(mParams.Float(macro), level);
    float previous = level;
    for (int step = 1; step <= 40; ++step) {
        const float value = level - 0.01f * static_cast<float>(step);
        ASSERT_TRUE(mParams.SetParam(kOriginHost, macro, ParamValue(value)));
        EXPECT_NEAR(mParams.Float(send1), value, 1e-6f) << step;
        EXPECT_EQ(mParams.Float(send2), mParams.Float(send1)) << step;
        EXPECT_LT(previous - mParams.Float(send1), 0.0101f) << step;
        previous = mParams.Float(send1);
    }

    // An instrument loaded on slot 1 meanwhile: its defaults wait for the
    // macros to play there and move no macro of the mixer.
    const uint32_t macro1 = mParams.Id(0, "Macro1");
    const float held = mParams.Float(macro1);
    mProxy.SetInstrumentIndexForSlot(1, kDovetail);
    mParams.BuildSlot(1);
    ASSERT_TRUE(mParams.SetParam(kOriginController, mParams.Id(1, "ComplexOscPartTwo_TimbreAmount"), ParamValue(0.7f)));
    ASSERT_TRUE(mParams.SetParam(kOriginController, mParams.Id(1, "ComplexOscPartTwo_TimbreOffset"), ParamValue(0.7f)));
    mMapping.LoadSlotMapping(1, kDovetail);
    EXPECT_EQ(mParams.Float(macro1), held);
    EXPECT_NEAR(mParams.Float(macro), level - 0.4f, 1e-6f);
}

TEST(MappingLabels, SeveralDestinationsReadAsOneLabel)
{
    const struct {
        const char* mName;
        size_t mParts;
        const char* mReadable;
    } names[] = {
        {"Send 1 Return", 1, "Send 1 Return"},
        {"ComplexOscPartTwo_TimbreOffset", 1, "Timbre Offset"},
        {"Dovetail_LowPassGate1_VactrolTime", 2, "Low Pass Gate 1 Vactrol Time"},
        {"FX1_Dry/Wet", 1, "Dry/Wet"},
        {"Attack", 1, "Attack"},
        {"Voice1 Palmyre_Voice_FilterCutoff", 1, "Voice 1 Filter Cutoff"},
    };
    for (const auto& n : names)
        EXPECT_EQ(MappingNames::ReadableName(n.mName, n.mParts), n.mReadable);

    const struct {
        std::vector<std::string> mLabels;
        const char* mCombined;
    } cases[] = {
        {{"Send 1 Return", "Send 2 Return"}, "Send 1+2 Return"},
        {{"Timbre Amount", "Timbre Offset"}, "Timbre Amount+Offset"},
        {{"Cutoff", "Resonance"}, "Cutoff+Resonance"},
        {{"Slot 1 Send 1", "Slot 1 Send 1"}, "Slot 1 Send 1"},
        {{"Decay", ""}, "Decay"},
        {{}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MappingNames::CombineLabels(c.mLabels), c.mCombined);
}
