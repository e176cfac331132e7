#pragma once
// A factory preset's values applied to a processor by parameter name, as a
// preset load sets them: Init's values first, then the preset's; within
// each, the effect-slot choices before the rest, since they decide where
// some values go. The descriptions spell a name as the product, "_", then
// the parameter's name with every character but a letter or digit as "_"
// (a product given as empty: the parameter's name as it stands).
#include "PatchPlayer.h"

#include <Processor/IProcessor.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

namespace pvtest {

inline std::string DescriptionName(const std::string& product, const char* name)
{
    std::string out = product + "_";
    for (const char* c = name; *c; ++c)
        out += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return out;
}

// folder: the product's preset folder; choice: a text that marks the values
// to apply first (empty: none).
inline void ApplyFactoryPreset(Norvane::Processor::IProcessor_V3& p, const std::filesystem::path& folder,
                               const std::string& product, const std::string& preset,
                               const std::string& choice = "FX_in_slot")
{
    std::unordered_map<std::string, uint32_t> ids;
    for (uint32_t id = 0; id < p.GetParameterCount(); ++id) {
        Norvane::Processor::ParamInfo info;
        if (p.GetParameterInfo(id, &info))
            ids.emplace(product.empty() ? std::string(info.mName) : DescriptionName(product, info.mName), id);
    }
    for (const std::string& file : {std::string("Init"), preset}) {
        const PatchFile patch = ReadPatchFile(folder / (file + ".patch"));
        EXPECT_FALSE(patch.values.empty()) << file;
        for (bool choices : {true, false})
            for (const auto& [name, value] : patch.values) {
                const bool isChoice = !choice.empty() && name.find(choice) != std::string::npos;
                if (isChoice != choices)
                    continue;
                const auto it = ids.find(name);
                EXPECT_NE(it, ids.end()) << name;
                if (it != ids.end())
                    p.SetParameter(it->second, std::stof(value));
            }
    }
}

// A new processor of type P, initialised, set up at `rate` and loaded with a
// factory preset as above.
template <class P>
std::unique_ptr<P> LoadedWithFactoryPreset(float rate, const std::filesystem::path& folder, const std::string& product,
                                           const std::string& preset, const std::string& choice = "FX_in_slot")
{
    auto p = std::make_unique<P>();
    p->Initialize(nullptr, false);
    p->Setup(&rate);
    ApplyFactoryPreset(*p, folder, product, preset, choice);
    return p;
}

} // namespace pvtest
