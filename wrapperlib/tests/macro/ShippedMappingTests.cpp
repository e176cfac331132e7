// The shipped mapping file against the shipped content files: the product's
// macros find their family, and every default destination exists in its product.
#include "MacroTestSupport.h"

#include "NorvaneProcessor/ContentLoader.h"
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

// The product's eight macros each take two destinations of an instrument loaded in a part.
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
    } cases[] = {{kDovetail, "ComplexOscPartTwo_TimbreAmount", "FX1_Dry/Wet"},
                 {kHalvex, "Voice1_Palmyre_Voice_FilterCutoff", "Voice1_Palmyre_Voice_AuxLevel"}};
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

        // Without amount parameters in the instrument, a macro sets its destinations to its value.
        ASSERT_TRUE(mParams.SetParam(kOriginHost, mParams.Id(0, "Macro1"), ParamValue(0.25f)));
        EXPECT_FLOAT_EQ(mParams.Float(mParams.Id(1, c.mMacro1First)), 0.25f);
    }
}

// The shipped macros have no amount parameters: each sets its two
// destinations to its own value, and neither a hand move of one destination
// nor a preset change moves the macro (it cannot follow two values back).
TEST_F(ShippedMapping, AMacroWithoutAmountsDrivesBothDestinationsAndFollowsNeither)
{
    mMapping.Init(&mPresets);
    mMapping.LoadMainMapping(0);
    mProxy.SetInstrumentIndexForSlot(1, kDovetail);
    mParams.BuildSlot(1);
    mMapping.LoadSlotMapping(1, kDovetail);
    const uint32_t macro = mParams.Id(0, "Macro1");
    const uint32_t first = mParams.Id(1, "ComplexOscPartTwo_TimbreAmount");
    const uint32_t second = mParams.Id(1, "ComplexOscPartTwo_TimbreOffset");

    ASSERT_TRUE(mParams.SetParam(kOriginHost, macro, ParamValue(0.25f)));
    EXPECT_FLOAT_EQ(mParams.Float(first), 0.25f);
    EXPECT_FLOAT_EQ(mParams.Float(second), 0.25f);
    ASSERT_TRUE(mParams.SetParam(kOriginController, first, ParamValue(0.8f)));
    EXPECT_FLOAT_EQ(mParams.Float(macro), 0.25f);
    mPresets.ChangePreset();
    EXPECT_FLOAT_EQ(mParams.Float(macro), 0.25f);
    ASSERT_TRUE(mParams.SetParam(kOriginHost, macro, ParamValue(0.5f)));
    EXPECT_FLOAT_EQ(mParams.Float(first), 0.5f);
    EXPECT_FLOAT_EQ(mParams.Float(second), 0.5f);
}
