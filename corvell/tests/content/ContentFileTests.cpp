// The shipped content files of the two pianos, read by the plug-in's content
// loader: every declared processor name is a parameter of the loaded library,
// each parameter is declared once, and the host parameters come first, the
// internal ones after them.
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

namespace {

struct PianoContent {
    const char* instance;
    int32_t product;
    const char* folder;
    const char* libraryFile;
    const char* library;
    uint32_t hostCount;
    uint32_t parameterCount;
};

const PianoContent kPianos[] = {
    {"Corvell", 17, "Corvell Zorv", "corvellProcessor.so", PV_CORVELL_LIBRARY_PATH, 88, 235},
    {"Brisant", 9, "Brisant Zorv2", "brisantProcessor.so", PV_BRISANT_LIBRARY_PATH, 106, 263},
};

// The product's content file, which names every processor's library, read
// once for the process.
class PianoContentFile : public ::testing::TestWithParam<PianoContent> {
  protected:
    static void SetUpTestSuite()
    {
        static ContentLoader product(0, {});
        ASSERT_EQ(product.Load(std::string(PV_DATA_RESOURCES) + "/polyvault2_vst3.xml", ""), 0);
    }
};

} // namespace

TEST_P(PianoContentFile, BindsEveryProcessorParameterByItsName)
{
    const PianoContent& c = GetParam();
    const ProcessorDescriptor& processor = ProcessorDescriptors::GetInstance().GetDescriptorByPath(c.folder);
    EXPECT_EQ(processor.mProcessorInstanceName, c.instance);
    EXPECT_EQ(processor.mLibraryPath, std::string(c.folder) + "/" + c.libraryFile);

    ContentLoader loader(c.product, {});
    ASSERT_EQ(loader.Load(std::string(PV_DATA_RESOURCES) + "/" + c.folder + ".xml", ""), 0);
    const InstrumentParamDesc* table = InstrumentParamDescArray::GetInstance().GetTable(c.product);
    ASSERT_NE(table, nullptr);

    // The names as the processor gives them, through its library's one export.
    void* handle = dlopen(c.library, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto entry = reinterpret_cast<GetProcessorFactoryFunction>(dlsym(handle, kFactoryExportName));
    ASSERT_NE(entry, nullptr);
    std::map<std::string, uint32_t> ids;
    {
        std::unique_ptr<IProcessorFactory> factory(entry());
        std::unique_ptr<IProcessor> base(factory->CreateProcessor());
        auto* p = static_cast<IProcessor_V3*>(base.get());
        ASSERT_EQ(p->GetParameterCount(), c.parameterCount);
        for (uint32_t id = 0; id < c.parameterCount; ++id) {
            ParamInfo info;
            ASSERT_TRUE(p->GetParameterInfo(id, &info));
            ids.emplace(info.mName, id);
        }
    }
    ASSERT_EQ(ids.size(), c.parameterCount) << "names are unique";

    std::set<uint32_t> declared;
    size_t hostDeclared = 0;
    auto check = [&](const ParamDescriptor& d, bool host) {
        if (!d.mTransmitToEngine || d.mProcessorParamName.empty())
            return; // the plug-in's own and its reserved parameters
        const auto found = ids.find(d.mProcessorParamName);
        ASSERT_NE(found, ids.end()) << "[" << d.mName << "] -> [" << d.mProcessorParamName << "]";
        EXPECT_TRUE(declared.insert(found->second).second) << "declared twice: " << d.mName;
        EXPECT_EQ(found->second < c.hostCount, host) << d.mName;
        hostDeclared += host ? 1 : 0;
        EXPECT_EQ(d.mName.find(' '), std::string::npos) << d.mName;
    };
    for (const ParamDescriptor& d : table->GetVstDescriptors())
        check(d, true);
    for (const ParamDescriptor& d : table->GetInternalDescriptors())
        check(d, false);
    EXPECT_EQ(declared.size(), c.parameterCount);
    EXPECT_EQ(hostDeclared, c.hostCount);
}

INSTANTIATE_TEST_SUITE_P(Pianos, PianoContentFile, ::testing::ValuesIn(kPianos),
                         [](const ::testing::TestParamInfo<PianoContent>& info) {
                             return std::string(info.param.instance);
                         });
