// The shipped content files of the two pianos, read by the plug-in's content
// loader: every declared processor name is a parameter of the loaded library,
// each parameter is declared once, and the host parameters come first, the
// internal ones after them. The effect positions of the keyboards' content
// and factory presets.
#include "NorvaneProcessor/ContentLoader.h"
#include "NorvaneProcessor/ProcessorDescriptors.h"
#include "Params/InstrumentParamDesc.h"
#include "Processor/IProcessor.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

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

// The effect positions of the three keyboards are an order: the content's
// defaults and every factory preset (its values over its base's, over the
// defaults) name each effect in one position at most. Named twice, an effect
// runs at the first position only, and a preset that relied on the second
// would not sound as it was made.
namespace {

struct Keyboard {
    const char* product;
    const char* content;
    const char* slot; // "FX in slot " spelled as the descriptions spell it, before the number
    int types;        // of a position
    int none;         // the type that stands for no effect, or -1
};

const Keyboard kKeyboards[] = {
    {"Corvell", "Corvell Zorv", "Corvell_FX_in_slot_", 6, -1},
    {"Strumek", "Strumek Zorv", "FX in slot ", 7, -1},
    {"Brisant", "Brisant Zorv2", "Brisant_FX_in_slot_", 9, 0},
};

// "name = value" lines after "values:", and the "base:" line's preset name.
std::map<std::string, float> PatchValues(const std::string& path, std::string* base)
{
    std::ifstream in(path);
    std::map<std::string, float> values;
    std::string line;
    bool inValues = false;
    while (std::getline(in, line)) {
        if (line.rfind("base: ", 0) == 0 && base)
            *base = line.substr(line.rfind('/') + 1);
        if (line == "values:")
            inValues = true;
        const size_t eq = line.find(" = ");
        if (inValues && eq != std::string::npos)
            values[line.substr(0, eq)] = std::stof(line.substr(eq + 3));
    }
    return values;
}

// Each parameter's default from the content file, by its name.
std::map<std::string, float> ContentDefaults(const std::string& path)
{
    std::ifstream in(path);
    std::map<std::string, float> defaults;
    std::string line;
    while (std::getline(in, line)) {
        const size_t name = line.find("<param name=\"");
        const size_t value = line.find("defaultvalnorm=\"");
        if (name == std::string::npos || value == std::string::npos)
            continue;
        const size_t from = name + 13;
        defaults[line.substr(from, line.find('"', from) - from)] = std::stof(line.substr(value + 16));
    }
    return defaults;
}

} // namespace

TEST(KeyboardEffectPositions, ContentAndFactoryPresetsNameEachEffectOnce)
{
    namespace fs = std::filesystem;
    for (const Keyboard& k : kKeyboards) {
        SCOPED_TRACE(k.product);
        const std::map<std::string, float> defaults =
            ContentDefaults(std::string(PV_DATA_RESOURCES) + "/" + k.content + ".xml");
        const fs::path folder = fs::path(PV_DATA_RESOURCES) / ".." / "presets" / k.product;
        std::vector<std::pair<std::string, std::map<std::string, float>>> presets = {{"(defaults)", {}}};
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().extension() != ".patch")
                continue;
            std::string base;
            std::map<std::string, float> values = PatchValues(entry.path().string(), &base);
            if (!base.empty())
                values.merge(PatchValues((folder / (base + ".patch")).string(), nullptr));
            presets.emplace_back(entry.path().stem().string(), values);
        }
        ASSERT_GT(presets.size(), 3u);
        for (const auto& [name, values] : presets) {
            std::set<int> named;
            for (int position = 2; position <= 5; ++position) {
                const std::string slot = k.slot + std::to_string(position);
                const auto own = values.find(slot);
                const auto fallback = defaults.find(slot);
                ASSERT_NE(fallback, defaults.end()) << slot;
                const float v = own != values.end() ? own->second : fallback->second;
                const int type = std::clamp(static_cast<int>(v * static_cast<float>(k.types)), 0, k.types - 1);
                EXPECT_TRUE(type == k.none || named.insert(type).second)
                    << name << ": type " << type << " named again at " << slot;
            }
        }
    }
}
