#pragma once
// The instrument's shipped data on a processor: every engine parameter's
// default from the content file, and a factory preset loaded as the plug-in
// loads one (its values over the defaults, between the rise and the fall of
// "PresetLoading").
#include "ShippedValues.h"

#include "CLog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace dovetailtest {

// The default of every engine parameter, as the shipped content file gives it.
inline std::vector<std::pair<uint32_t, float>> ShippedDefaults(Norvane::Processor::DovetailVProcessor& engine)
{
    std::vector<std::string> problems;
    auto defaults = ShippedDefaults(engine, problems);
    for (const std::string& problem : problems)
        ADD_FAILURE() << problem;
    return defaults;
}

// A factory preset's values by engine id, over the shipped defaults.
inline std::vector<std::pair<uint32_t, float>> FactoryPresetValues(Norvane::Processor::DovetailVProcessor& engine,
                                                                   const std::string& name)
{
    std::vector<std::string> problems;
    auto values = FactoryPresetValues(engine, name, problems);
    for (const std::string& problem : problems)
        ADD_FAILURE() << problem;
    return values;
}

// Sets a processor up at the rate and loads a factory preset into it.
inline void LoadFactoryPreset(Norvane::Processor::DovetailVProcessor& processor, const std::string& name,
                              float rate = 48000.0f)
{
    ASSERT_TRUE(processor.Initialize(nullptr, false));
    ASSERT_TRUE(processor.Setup(&rate));
    const auto values = FactoryPresetValues(processor, name);
    processor.SetParameter(kPresetLoadingId, 1.0f);
    for (const auto& [id, value] : values)
        processor.SetParameter(id, value);
    processor.SetParameter(kPresetLoadingId, 0.0f);
}

} // namespace dovetailtest
