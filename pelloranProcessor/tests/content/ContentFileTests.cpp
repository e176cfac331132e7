// The shipped content file of the modular synthesizer, read by the plug-in's
// content loader: every declared processor name is a parameter of the loaded
// library and each of the 874 is declared once; the stored parameters are host
// parameters that start at the processor's defaults; the reported LEDs and
// pad texts and the tooltip text listen to the processor; the commands, the
// tooltip request, the preset-loading flag and the oscillator drivers are
// neither saved nor loaded.
#include "NorvaneProcessor/ContentLoader.h"
#include "NorvaneProcessor/ProcessorDescriptors.h"
#include "Params/InstrumentParamDesc.h"
#include "Processor/IProcessor.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <map>
#include <memory>
#include <set>
#include <string>

using namespace Norvane::WrapperLib;
using namespace Norvane::Processor;

TEST(PelloranContent, BindsEveryProcessorParameterByItsName)
{
    ContentLoader product(0, {});
    ASSERT_EQ(product.Load(std::string(PV_DATA_RESOURCES) + "/polyvault2_vst3.xml", ""), 0);
    const ProcessorDescriptor& pelloran = ProcessorDescriptors::GetInstance().GetDescriptorByPath("Pelloran Zorv3");
    EXPECT_EQ(pelloran.mProcessorInstanceName, "Pelloran");
    EXPECT_EQ(pelloran.mLibraryPath, "Pelloran Zorv3/pelloranProcessor.so");

    ContentLoader loader(2, {});
    ASSERT_EQ(loader.Load(std::string(PV_DATA_RESOURCES) + "/Pelloran Zorv3.xml", ""), 0);
    const InstrumentParamDesc* table = InstrumentParamDescArray::GetInstance().GetTable(2);
    ASSERT_NE(table, nullptr);
    EXPECT_LE(table->GetVersionText().substr(0, table->GetVersionText().find('.')), "3")
        << "a content version above the product's generation refuses its presets";

    // The names and defaults as the processor gives them, through its library.
    void* handle = dlopen(PV_PELLORAN_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto entry = reinterpret_cast<GetProcessorFactoryFunction>(dlsym(handle, kFactoryExportName));
    ASSERT_NE(entry, nullptr);
    std::map<std::string, uint32_t> ids;
    std::map<uint32_t, float> defaults;
    {
        std::unique_ptr<IProcessorFactory> factory(entry());
        std::unique_ptr<IProcessor> base(factory->CreateProcessor());
        auto* p = static_cast<IProcessor_V3*>(base.get());
        ASSERT_TRUE(p->Initialize(nullptr, false));
        ASSERT_EQ(p->GetParameterCount(), 874u);
        for (uint32_t id = 0; id < 874; ++id) {
            ParamInfo info;
            ASSERT_TRUE(p->GetParameterInfo(id, &info));
            ids.emplace(info.mName, id);
            float value = -7.0f;
            p->GetParameter(id, &value);
            defaults[id] = value;
        }
    }
    ASSERT_EQ(ids.size(), 874u) << "names are unique";

    std::set<uint32_t> declared;
    auto check = [&](const ParamDescriptor& d, bool host) {
        if (!d.mTransmitToEngine || d.mProcessorParamName.empty())
            return; // the plug-in's own parameters
        const auto found = ids.find(d.mProcessorParamName);
        ASSERT_NE(found, ids.end()) << "[" << d.mName << "] -> [" << d.mProcessorParamName << "]";
        const uint32_t id = found->second;
        EXPECT_TRUE(declared.insert(id).second) << "declared twice: " << d.mName;
        const bool stored = id < 798;
        const bool saved = d.HasFlag(kFlagSavedInState) && d.HasFlag(kFlagSavedInPreset);
        EXPECT_EQ(host, stored) << d.mName;
        EXPECT_EQ(saved, stored) << d.mName;
        EXPECT_EQ(d.mEngineListener, id >= 802 && id <= 826) << d.mName;
        if (stored) {
            EXPECT_NEAR(d.mData.GetFloat(), defaults[id], 1e-6f) << d.mName;
        }
        if (id == 826) {
            EXPECT_TRUE(d.mData.IsData());
            EXPECT_EQ(d.mData.GetDataSize(), 256u);
        }
    };
    for (const ParamDescriptor& d : table->GetVstDescriptors())
        check(d, true);
    for (const ParamDescriptor& d : table->GetInternalDescriptors())
        check(d, false);
    EXPECT_EQ(declared.size(), 874u);
}
