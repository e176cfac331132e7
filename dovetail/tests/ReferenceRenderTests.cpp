// The reference patches render as they did when their reference files were
// written: the difference from the reference stays 60 dB below it (relative
// RMS), so a change made for speed keeps the engine's sound.
#include "ReferencePatches.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

class ReferenceRender : public ::testing::TestWithParam<dovetailref::ReferencePatch> {};

TEST_P(ReferenceRender, StaysWithinSixtyDecibelsOfTheReference)
{
    const dovetailref::ReferencePatch& patch = GetParam();
    uint32_t stride = 0;
    const std::vector<float> reference =
        dovetailref::ReadReference(std::string(PV_DOVETAIL_REFERENCE_DIR) + "/" + patch.name + ".dvref", stride);
    ASSERT_FALSE(reference.empty()) << patch.name;
    const std::vector<float> render = dovetailref::Render(patch);
    ASSERT_EQ((render.size() + stride - 1) / stride, reference.size());

    double energy = 0.0, difference = 0.0;
    for (size_t i = 0; i < reference.size(); ++i) {
        const float v = render[i * stride];
        ASSERT_TRUE(std::isfinite(v)) << "frame " << i * stride;
        const double d = static_cast<double>(v) - reference[i];
        energy += static_cast<double>(reference[i]) * reference[i];
        difference += d * d;
    }
    ASSERT_GT(energy / reference.size(), 1e-3) << "the reference of " << patch.name << " is silent";
    const double relativeDb = 10.0 * std::log10(difference / energy + 1e-30);
    EXPECT_LT(relativeDb, -60.0) << patch.name;
}

INSTANTIATE_TEST_SUITE_P(Patches, ReferenceRender, ::testing::ValuesIn(dovetailref::ReferencePatches()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
