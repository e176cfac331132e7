#pragma once
// A factory patch description onto a processor as the plug-in loads it: the
// default chunk, the described values over it (curves as "floats: ..."), and
// the keyboard hold switch as the last word on the hold.
#include "ZephonProcessor.h"

#include "PatchPlayer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace Norvane::Zephon::PatchLoad {

inline uint32_t IdOf(const std::string& name)
{
    for (uint32_t id = 0; id < kParameterCount; ++id)
        if (name == ParameterName(id))
            return id;
    return kParameterCount;
}

inline void LoadPatch(ZephonProcessor& p, const pvtest::PatchFile& patch, float rate)
{
    p.Initialize(nullptr, false);
    p.Setup(&rate);
    std::vector<uint8_t> chunk(kStateSize);
    uint64_t size = kStateSize;
    p.GetState(chunk.data(), &size);
    p.SetState(chunk.data(), size);
    for (const auto& [name, value] : patch.values) {
        const uint32_t id = IdOf(name);
        EXPECT_LT(id, kParameterCount) << patch.name << ": " << name;
        if (id >= kParameterCount)
            continue;
        if (value.rfind("floats:", 0) == 0) {
            std::istringstream words(value.substr(7));
            std::vector<float> data(kCurvePoints, 0.0f);
            for (float& f : data)
                words >> f;
            uint32_t bytes = static_cast<uint32_t>(kCurveBytes);
            EXPECT_TRUE(p.SetParameterData(id, data.data(), &bytes)) << name;
        } else {
            const float v = std::stof(value);
            EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << patch.name << ": " << name;
            p.SetParameter(id, v);
        }
    }
    // The plug-in loads no HOLD_CONTROL with a preset (it is a performance
    // control), so the keyboard hold switch is the last word on the hold.
    float hold = 0.0f;
    p.GetParameter(172, &hold);
    p.SetParameter(172, hold);
}

} // namespace Norvane::Zephon::PatchLoad
