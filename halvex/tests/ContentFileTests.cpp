// The shipped content file of the sampling workstation, read by the plug-in's
// content loader: every declared engine name is an engine parameter of the
// library, with its data size and its start value, and every engine parameter
// is declared once.
#include "NorvaneProcessor/ContentLoader.h"
#include "NorvaneProcessor/ProcessorDescriptors.h"
#include "Params/InstrumentParamDesc.h"
#include "TestSupport.h"

#include <cmath>
#include <map>
#include <set>

using namespace halvextest;
using namespace Norvane::WrapperLib;
using Norvane::Processor::ParamInfo;

TEST(HalvexContent, EveryDeclaredNameIsAnEngineParameter)
{
    // The product's file names the processors; the instrument's file follows.
    ContentLoader product(0, {});
    ASSERT_EQ(product.Load(std::string(PV_DATA_RESOURCES) + "/polyvault2_vst3.xml", ""), 0);
    const ProcessorDescriptor& halvex = ProcessorDescriptors::GetInstance().GetDescriptorByPath("Halvex Zorv");
    EXPECT_EQ(halvex.mProcessorInstanceName, "Halvex");
    EXPECT_EQ(halvex.mLibraryPath, "Halvex Zorv/halvexProcessor.so");

    ContentLoader loader(26, {});
    ASSERT_EQ(loader.Load(std::string(PV_DATA_RESOURCES) + "/Halvex Zorv.xml", ""), 0);
    const InstrumentParamDesc* found = InstrumentParamDescArray::GetInstance().GetTable(26);
    ASSERT_NE(found, nullptr);
    const InstrumentParamDesc& table = *found;

    LoadedProcessor p;
    ASSERT_NE(p.engine, nullptr);
    std::map<std::string, uint32_t> engineIds;
    std::map<uint32_t, ParamInfo> infos;
    for (uint32_t id = 0; id < 19534; ++id) {
        const ParamInfo info = p.Info(id);
        infos[id] = info;
        engineIds.emplace(info.mName, id);
    }

    std::set<uint32_t> declared;
    auto check = [&](const ParamDescriptor& d, bool host) {
        if (!d.mTransmitToEngine || d.mProcessorParamName.empty())
            return; // the plug-in's own and its reserved parameters
        const auto found = engineIds.find(d.mProcessorParamName);
        ASSERT_NE(found, engineIds.end()) << "[" << d.mName << "] -> [" << d.mProcessorParamName << "]";
        const uint32_t id = found->second;
        EXPECT_TRUE(declared.insert(id).second) << "declared twice: " << d.mName;
        const ParamInfo& info = infos[id];
        if (info.mType == ParamInfo::kType_Data) {
            EXPECT_FALSE(host) << d.mName;
            EXPECT_TRUE(d.mData.IsData()) << d.mName;
            EXPECT_EQ(d.mData.GetDataSize(), info.mDataSize) << d.mName;
            return;
        }
        ASSERT_FALSE(d.mData.IsData()) << d.mName;
        float start = 0.0f;
        ASSERT_TRUE(p.engine->GetParameter(id, &start) || id == 19532) << d.mName;
        // The shared function generator starts with its full randomness;
        // the plug-in's default reaches it with the first preset.
        const bool generatorRandomness = d.mProcessorParamName.ends_with("_FunctionGenerator_RandomAmount");
        // The preview starts where a sound file plays as it is (its filter
        // open, its levels at 0 dB); the plug-in's defaults reach it when the
        // instrument is created.
        const bool preview = d.mProcessorParamName.starts_with("Voice99_") || d.mProcessorParamName == "PreviewVolume";
        if (id != 19532 && !generatorRandomness && !preview) {
            EXPECT_NEAR(d.mData.GetFloat(), start, 1e-6f) << "the default is the engine's start: " << d.mName;
        }
    };
    for (const ParamDescriptor& d : table.GetVstDescriptors())
        check(d, true);
    for (const ParamDescriptor& d : table.GetInternalDescriptors())
        check(d, false);

    // Everything but the unnamed effect spacers is declared.
    uint32_t missing = 0;
    for (uint32_t id = 0; id < 19534; ++id) {
        const std::string name = infos[id].mName;
        const bool spacer = name.size() >= 3 && name.compare(name.size() - 3, 3, "Fx_") == 0;
        if (!spacer && !declared.count(id)) {
            ++missing;
            ADD_FAILURE() << "not declared: " << name;
            if (missing > 10)
                break;
        }
    }

    // The host MIDI controllers of the engine are linked to their parameters.
    int32_t index = -1;
    EXPECT_EQ(table.FindVstIndexForController(1, index), 0) << "mod wheel";
    EXPECT_EQ(table.GetDescriptor(static_cast<uint32_t>(index)).mName, "VST3_CtrlModWheel");
    int32_t id = -1;
    ASSERT_TRUE(table.FindParamId("Voice99_Palmyre_Voice_Speed", id));
    ASSERT_TRUE(table.FindParamId("Voice12_Fx_mda-round-panner_auto", id));
    ASSERT_TRUE(table.FindParamId("Voice1_Harmonic32_Points", id));
    EXPECT_NE(static_cast<uint32_t>(id) & 0x80000000u, 0u) << "an internal parameter";
}
