/*
 * Brings a processor to a known state in a fixed order, start-up, rate, default chunk and then
 * patch values, so that tests playing the same patch begin alike; problems are reported as
 * non-fatal gtest failures.
 */
#pragma once
// A processor set up the way the factory patch descriptions are played:
// 48 kHz, the default chunk, then the description's values by parameter name.
#include "TessalyProcessor.h"

#include "PatchPlayer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace tessalytest {

inline void SetUpPatch(Norvane::TessalyProcessorLib::TessalyProcessor& p, const pvtest::PatchFile& patch)
{
    using namespace Norvane;
    using namespace Norvane::TessalyProcessorLib;
    p.Initialize(nullptr, false);
    float rate = static_cast<float>(pvtest::kPatchRate);
    p.Setup(&rate);
    std::vector<uint8_t> chunk(kBlockBytes);
    uint64_t size = kBlockBytes;
    // The processor's own state is read and loaded straight back, so loading a chunk is exercised
    // too. This has to come before the patch values, which it would otherwise overwrite.
    p.GetState(chunk.data(), &size);
    p.SetState(chunk.data(), size);
    for (const auto& [name, value] : patch.values) {
        uint32_t id = 0;
        bool found = false;
        // Testing found before the next lookup keeps id at the matching parameter.
        for (uint32_t i = 0; i < p.GetParameterCount() && !found; ++i) {
            Processor::ParamInfo info;
            p.GetParameterInfoByIndex(i, &id, &info);
            found = name == info.mName;
        }
        EXPECT_TRUE(found) << patch.name << ": " << name;
        // Comparing at position 0 makes this a prefix test; the prefix is the 7 characters cut off
        // below.
        if (value.rfind("floats:", 0) == 0) {
            std::istringstream words(value.substr(7));
            std::vector<float> data(kCurveSteps, 0.0f);
            // Entries without a number stay zero: "floats:0.5 1" gives 0.5, 1, then zeros up to
            // kCurveSteps.
            for (float& f : data)
                words >> f;
            uint32_t bytes = kCurveBytes;
            EXPECT_TRUE(p.SetParameterData(id, data.data(), &bytes)) << name;
        } else {
            // std::stof throws when the text does not start with a number, which ends the set-up.
            p.SetParameter(id, std::stof(value));
        }
    }
}

} // namespace tessalytest
