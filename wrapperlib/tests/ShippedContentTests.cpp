#include "NorvaneProcessor/ContentLoader.h"
#include "NorvaneProcessor/ProcessorDescriptors.h"
#include "Params/InstrumentParamDescProxy.h"
#include "Product/ProductHeader.h"
#include "Product/ProductTable.h"
#include "TestSupport.h"
#include "TyndalPotardMapping.h"

#include <gtest/gtest.h>

using namespace Norvane::WrapperLib;

// The product's own content file, as shipped.
TEST(ShippedContent, ProductFileReadsAndDescribesTheMixer)
{
    PvTest::LogCapture log;
    const std::string path = std::string(PV_DATA_RESOURCES) + "/polyvault2_vst3.xml";
    ContentLoader loader(0, {"Controller One"});
    ASSERT_EQ(loader.Load(path, ""), 0) << log.All();

    const auto& processors = ProcessorDescriptors::GetInstance().GetDescriptors();
    ASSERT_EQ(processors.size(), 12u);
    EXPECT_EQ(processors[0].mProcessorInstanceName, "Polyvault");
    EXPECT_EQ(processors[0].mLibraryPath, "./polyvault2Processor.so");
    EXPECT_TRUE(processors[0].mIsMain);
    // Engine loading finds an instrument's processor by its product label in the library path.
    for (int32_t id : {2, 3, 5, 6, 8, 9, 15, 17, 23, 26, 27}) {
        const ProcessorDescriptor& d = ProcessorDescriptors::GetInstance().GetDescriptorByPath(GetProductLabel(id));
        EXPECT_GT(d.mProcessorId, 0) << GetProductLabel(id);
        EXPECT_FALSE(d.mIsMain);
    }

    InstrumentParamDescProxy proxy;
    const InstrumentParamDesc& table = proxy.GetInstrumentParamDesc(0);
    EXPECT_EQ(table.GetVersionMajor(), 2);
    EXPECT_FALSE(table.GetVersionText().empty());
    const std::vector<std::string> mixerNames = {"SLOT1_GAIN",
                                                 "SLOT2_SEND2_PREPOST",
                                                 "Send1_FXTYPE",
                                                 "Send1_teague-modular-chorus_type",
                                                 "Send2_param-eq_P2_bandwidth",
                                                 "Send2_vocalfilter_drywet",
                                                 "MasterVolume"};
    for (const std::string& name : mixerNames) {
        int32_t id = -1;
        ASSERT_TRUE(table.FindParamId(name, id)) << name;
        const ParamDescriptor& d = table.GetDescriptor(static_cast<uint32_t>(id));
        EXPECT_EQ(d.mProcessorParamName, name);
        EXPECT_EQ(d.mProcessorIndex, 0);
        EXPECT_EQ(d.mVstFlags, kVstCanAutomate) << name;
    }
    int32_t id = -1;
    ASSERT_TRUE(table.FindParamId("Send1_FXTYPE", id));
    EXPECT_EQ(table.GetDescriptor(static_cast<uint32_t>(id)).mValueNames.size(), 14u);
    ASSERT_TRUE(table.FindParamId("SLOT1_SEND1_PREPOST", id));
    EXPECT_EQ(table.GetDescriptor(static_cast<uint32_t>(id)).mData.GetFloat(), 1.0f);

    // Every well-known internal name the controller looks up is declared.
    for (const char* name : kWellKnownInternalNames) {
        if (*name == '\0')
            continue;
        ASSERT_TRUE(table.FindParamId(name, id)) << name;
        EXPECT_TRUE(InternalParamIds::IsInternalParam(static_cast<uint32_t>(id))) << name;
    }
    ASSERT_TRUE(table.FindParamId("SlotChoice2", id));
    const ParamDescriptor& choice = table.GetDescriptor(static_cast<uint32_t>(id));
    // The controller's start-up check wants each item named as the product table names its id.
    EXPECT_EQ(choice.mValueNames.front(), "");
    EXPECT_EQ(InstrumentParamDesc::NormalizedToItem(choice, 1.0f), 27);
    for (size_t i = 0; i < choice.mValueNames.size(); ++i)
        EXPECT_EQ(choice.mValueNames[i], GetProductName(choice.mDiscreteProcessorValues[i]));
    ASSERT_TRUE(table.FindParamId("digitalPPM_10_level", id));
    EXPECT_TRUE(table.GetDescriptor(static_cast<uint32_t>(id)).mEngineListener);
    ASSERT_TRUE(table.FindParamId("Panic", id));
    EXPECT_EQ(table.GetDescriptor(static_cast<uint32_t>(id)).mProcessorParamName, "PANIC");

    // The host MIDI controllers are linked; neither they nor their slot
    // variants are offered for automation, as no state holds them.
    for (const MidiControllerName& link : kMidiControllerNames) {
        int32_t index = -1;
        ASSERT_EQ(table.FindVstIndexForController(link.mController, index), 0) << link.mName;
        EXPECT_EQ(table.GetDescriptor(static_cast<uint32_t>(index)).mName, link.mName);
        EXPECT_EQ(table.GetDescriptor(static_cast<uint32_t>(index)).mVstFlags, 0);
        for (const char* prefix : {kOnlySlot1Prefix, kOnlySlot2Prefix}) {
            ASSERT_TRUE(table.FindParamId(prefix + std::string(link.mName), index)) << prefix << link.mName;
            const ParamDescriptor& variant = table.GetDescriptor(static_cast<uint32_t>(index));
            EXPECT_EQ(variant.mVstFlags, 0) << variant.mName;
            EXPECT_FALSE(variant.HasFlag(kFlagSavedInState)) << variant.mName;
        }
    }
    const uint32_t first = proxy.GetFirstMIDICCHelperVstIndex();
    EXPECT_EQ(table.GetDescriptor(first - 17).mName, "VST_ProgramChange");
    EXPECT_EQ(first + 2080, table.GetVstParamCount());
    EXPECT_GT(table.GetVstParamCount() + table.GetInternalParamCount(), 2500u);
}

// The digital workstation's screen reads item indexes from its key-zone and
// crossfade corners, its partial and slice selections and each slice's
// switch: those parameters carry one item per value of the engine's row, so
// a normalised value reads back as its key, partial or slice. Its slices'
// delays and splice times read in seconds, through the engine's time table.
TEST(ShippedContent, TheWorkstationsSelectorsReadKeysPartialsAndSlices)
{
    PvTest::LogCapture log;
    // As the plug-in's library does when it loads.
    Norvane::Tyndal::RegisterTyndalPotardMappings();
    const int32_t tyndal = GetProductIdFromName("Tyndal");
    ContentLoader loader(static_cast<uint32_t>(tyndal), {});
    ASSERT_EQ(loader.Load(std::string(PV_DATA_RESOURCES) + "/Tyndal Zorv.xml", ""), 0) << log.All();
    const InstrumentParamDesc* table = InstrumentParamDescArray::GetInstance().GetTable(static_cast<uint32_t>(tyndal));
    ASSERT_NE(table, nullptr);
    struct Row {
        std::string mName;
        size_t mItems;
        float mValue; // normalised
        size_t mItem; // the item it reads as
    };
    std::vector<Row> rows = {{"PartialSelected", 13, 3.0f / 12.0f, 3},
                             {"FrameSelected", 51, 0.02f * 7, 7},
                             {"FrameSelected", 51, 1.0f, 50},
                             {"FrameEnable 0", 2, 1.0f, 1},
                             {"FrameEnable 50", 2, 0.0f, 0}};
    for (const char* corner : {"PartialKBDEnvStart", "PartialKBDEnvIn", "PartialKBDEnvOut", "PartialKBDEnvEnd",
                               "PartialXFadeStart", "PartialXFadeIn", "PartialXFadeOut", "PartialXFadeEnd"}) {
        rows.push_back({corner, 128, 1.0f, 127});
        rows.push_back({corner, 128, 64.0f / 127.0f, 64});
    }
    for (const Row& row : rows) {
        int32_t id = -1;
        ASSERT_TRUE(table->FindParamId(row.mName, id)) << row.mName;
        const ParamDescriptor& d = table->GetDescriptor(static_cast<uint32_t>(id));
        ASSERT_EQ(d.mValueNames.size(), row.mItems) << row.mName;
        EXPECT_EQ(InstrumentParamDesc::NormalizedToItem(d, row.mValue), static_cast<int32_t>(row.mItem)) << row.mName;
    }
    // A partial's own copy of a corner stays continuous, as stored presets hold it.
    int32_t id = -1;
    ASSERT_TRUE(table->FindParamId("PartialKBDEnvStart 1", id));
    EXPECT_TRUE(table->GetDescriptor(static_cast<uint32_t>(id)).mValueNames.empty());
    // A second at 0.6 of the way, 30 s at the end.
    for (const char* time : {"FrameDelay", "FrameSpliceTime", "FrameDelay 0", "FrameSpliceTime 50"}) {
        ASSERT_TRUE(table->FindParamId(time, id)) << time;
        const auto& mapping = table->GetDescriptor(static_cast<uint32_t>(id)).mMapping;
        EXPECT_FLOAT_EQ(mapping.PositionToValue(1.0f), 30.0f) << time;
        EXPECT_NEAR(mapping.ValueToPosition(1.0f), 0.6f, 1e-5f) << time;
    }
}
