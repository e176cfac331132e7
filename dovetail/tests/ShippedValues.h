#pragma once
// The instrument's shipped data as engine values: every engine parameter's
// default from the content file, and a factory preset's values over them as
// the plug-in loads one. Without a test framework, so that the benchmarks
// play the shipped patches too; problems are appended to `problems`.
#include "DovetailVProcessor.h"

#include "NorvaneProcessor/ContentLoader.h"
#include "NorvaneProcessor/ProcessorDescriptors.h"
#include "Params/InstrumentParamDescProxy.h"
#include "PatchPlayer.h"
#include "Product/ProductTable.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace dovetailtest {

using Norvane::DovetailEngine::kPresetLoadingId;

// The default of every engine parameter, as the shipped content file gives it.
inline std::vector<std::pair<uint32_t, float>> ShippedDefaults(Norvane::Processor::DovetailVProcessor& engine,
                                                               std::vector<std::string>& problems)
{
    using namespace Norvane::WrapperLib;
    auto loaded = [](int32_t result) { return result == 0 || result == Norvane::MultiThreadLoader::kAlreadyLoaded; };
    ContentLoader product(0, {});
    if (!loaded(product.Load(std::string(PV_DATA_RESOURCES) + "/polyvault2_vst3.xml", "")))
        problems.push_back("the product's content file does not load");
    const int32_t instrument = 27;
    const std::string label = GetProductLabel(instrument);
    ContentLoader loader(instrument, {});
    if (!loaded(loader.Load(std::string(PV_DATA_RESOURCES) + "/" + label + ".xml", "")))
        problems.push_back("the instrument's content file does not load");
    const InstrumentParamDesc* table = InstrumentParamDescArray::GetInstance().GetTable(instrument);
    std::vector<std::pair<uint32_t, float>> defaults;
    if (!table)
        return defaults;
    for (uint32_t id = 0; id < kPresetLoadingId; ++id) {
        Norvane::Processor::ParamInfo info;
        engine.GetParameterInfo(id, &info);
        int32_t local = -1;
        if (!table->FindParamId(info.mName, local))
            continue;
        const ParamDescriptor& d = table->GetDescriptor(static_cast<uint32_t>(local));
        if (!d.mData.IsData())
            defaults.push_back({id, d.mData.GetFloat()});
    }
    return defaults;
}

// A factory preset's values by engine id, over the shipped defaults, the
// insert types first (they decide where the effects' values go).
inline std::vector<std::pair<uint32_t, float>> FactoryPresetValues(Norvane::Processor::DovetailVProcessor& engine,
                                                                   const std::string& name,
                                                                   std::vector<std::string>& problems)
{
    const pvtest::PatchFile patch = pvtest::ReadPatchFile(std::string(PV_DOVETAIL_PRESETS) + "/" + name + ".patch");
    if (patch.name != name)
        problems.push_back("the patch file of " + name + " names " + patch.name);
    std::map<std::string, uint32_t> ids;
    for (uint32_t id = 0; id < kPresetLoadingId; ++id) {
        Norvane::Processor::ParamInfo info;
        if (engine.GetParameterInfo(id, &info))
            ids[info.mName] = id;
    }
    std::vector<std::pair<uint32_t, float>> values = ShippedDefaults(engine, problems);
    for (bool types : {true, false})
        for (const auto& [key, text] : patch.values) {
            if ((key.size() > 5 && key.compare(key.size() - 5, 5, "_Type") == 0) != types)
                continue;
            // Data values (a list of floats) are not plain parameter values:
            // the preset plays here with the parameter's default data.
            if (text.rfind("floats:", 0) == 0)
                continue;
            const auto found = ids.find(key);
            if (found == ids.end()) {
                problems.push_back(name + ": no parameter " + key);
                continue;
            }
            const size_t slash = text.find('/');
            const float value = slash == std::string::npos
                                    ? std::stof(text)
                                    : std::stof(text.substr(0, slash)) / std::stof(text.substr(slash + 1));
            values.push_back({found->second, value});
        }
    return values;
}

} // namespace dovetailtest
