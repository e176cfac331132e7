// The shipped content file of the tine piano, read by the plug-in's content
// loader: every declared processor name is a parameter of the loaded library,
// each of the 235 parameters is declared once, and ids 0 to 87 are host
// parameters while 88 to 234 are internal.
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

TEST(CorvellContent, BindsEveryProcessorParameterByItsName)
{
    ContentLoader product(0, {});
    ASSERT_EQ(product.Load(std::string(PV_DATA_RESOURCES) + "/polyvault2_vst3.xml", ""), 0);
    const ProcessorDescriptor& corvell = ProcessorDescriptors::GetInstance().GetDescriptorByPath("Corvell Zorv");
    EXPECT_EQ(corvell.mProcessorInstanceName, "Corvell");
    EXPECT_EQ(corvell.mLibraryPath, "Corvell Zorv/corvellProcessor.so");

    ContentLoader loader(17, {});
    ASSERT_EQ(loader.Load(std::string(PV_DATA_RESOURCES) + "/Corvell Zorv.xml", ""), 0);
    const InstrumentParamDesc* table = InstrumentParamDescArray::GetInstance().GetTable(17);
    ASSERT_NE(table, nullptr);

    // The names as the processor gives them, through its library's one export.
    void* handle = dlopen(PV_CORVELL_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto entry = reinterpret_cast<GetProcessorFactoryFunction>(dlsym(handle, kFactoryExportName));
    ASSERT_NE(entry, nullptr);
    std::map<std::string, uint32_t> ids;
    {
        std::unique_ptr<IProcessorFactory> factory(entry());
        std::unique_ptr<IProcessor> base(factory->CreateProcessor());
        auto* p = static_cast<IProcessor_V3*>(base.get());
        ASSERT_EQ(p->GetParameterCount(), 235u);
        for (uint32_t id = 0; id < 235; ++id) {
            ParamInfo info;
            ASSERT_TRUE(p->GetParameterInfo(id, &info));
            ids.emplace(info.mName, id);
        }
    }
    ASSERT_EQ(ids.size(), 235u) << "names are unique";

    std::set<uint32_t> declared;
    size_t hostDeclared = 0;
    auto check = [&](const ParamDescriptor& d, bool host) {
        if (!d.mTransmitToEngine || d.mProcessorParamName.empty())
            return; // the plug-in's own and its reserved parameters
        const auto found = ids.find(d.mProcessorParamName);
        ASSERT_NE(found, ids.end()) << "[" << d.mName << "] -> [" << d.mProcessorParamName << "]";
        EXPECT_TRUE(declared.insert(found->second).second) << "declared twice: " << d.mName;
        EXPECT_EQ(found->second < 88, host) << d.mName;
        hostDeclared += host ? 1 : 0;
        EXPECT_EQ(d.mName.find(' '), std::string::npos) << d.mName;
    };
    for (const ParamDescriptor& d : table->GetVstDescriptors())
        check(d, true);
    for (const ParamDescriptor& d : table->GetInternalDescriptors())
        check(d, false);
    EXPECT_EQ(declared.size(), 235u);
    EXPECT_EQ(hostDeclared, 88u);
}
