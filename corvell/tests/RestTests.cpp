// The tine piano rests while nothing sounds: beside a copy that runs every
// block, a copy skipped whenever it says it rests renders the same factory
// presets alike, and it rests from the load and again soon after each sound
// has died.
#include "BrisantProcessor.h"
#include "FactoryPresetValues.h"
#include "ProcessorRig.h"
#include "Resources.h"
#include "RestScripts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using namespace Norvane::Processor;

namespace {

constexpr float kRate = 48000.0f;

std::unique_ptr<BrisantProcessor> Loaded(const char* preset)
{
    return pvtest::LoadedWithFactoryPreset<BrisantProcessor>(
        kRate, std::filesystem::path(PV_SOURCE_DIR) / "data/presets/Corvell", "Corvell", preset);
}

} // namespace

TEST(CorvellRest, SkippedBlocksAreNotHeard)
{
    Norvane::Resources::GetInstance().AddNewResourcesPath(PV_MODEL_ENGINE_DIR,
                                                          Norvane::Resources::PathPlacement::kAppend);
    // tail: seconds the longest sound of the preset rings after its keys;
    // within: seconds after a silence begins by which the piano rests. The
    // delay proves its line empty once silence has filled it (its delay
    // time and more); the guitar amp runs on until the response of its
    // springs has passed after its input fell silent (about 3.5 s), or a
    // quarter of a second when their return is out of the mix.
    const struct {
        const char* preset;
        double tail, within;
    } cases[] = {{"Init", 3.0, 1.0},        {"Ballad Delay", 6.5, 1.5}, {"Driven Amp", 7.0, 4.0},
                 {"Amp Tremolo", 9.0, 4.0}, {"Chorus Tines", 3.0, 1.0}, {"Phase Tines", 3.0, 1.0},
                 {"Auto Wah", 9.0, 4.0},    {"Pedal Wah", 3.0, 1.5}};
    for (const auto& [preset, tail, within] : cases) {
        SCOPED_TRACE(preset);
        auto probe = Loaded(preset);
        const uint32_t sustain = pvtest::FindId(*probe, "Sustain Pedal");
        const uint32_t volume = pvtest::FindId(*probe, "Volume pedal");
        for (const pvtest::RestScript& script : pvtest::KeyboardRestScripts(kRate, sustain, volume, 0.8f, tail)) {
            auto normal = Loaded(preset), skipping = Loaded(preset);
            const pvtest::RestComparison c =
                pvtest::CompareWithResting(*normal, *skipping, kRate, script.frames, script.steps);
            pvtest::ExpectRestsUnheard(c, script, kRate, within);
            // A skipped block leaves the engine where a run one does, and it would
            // have written zeros: the two renders are equal.
            EXPECT_EQ(c.worstDifference, 0.0) << script.name;
        }
    }
}

TEST(CorvellRest, RestingIsRealTimeSafe)
{
    Norvane::Resources::GetInstance().AddNewResourcesPath(PV_MODEL_ENGINE_DIR,
                                                          Norvane::Resources::PathPlacement::kAppend);
    auto p = Loaded("Init");
    pvtest::ExpectRestIsRealTimeSafe(*p, kRate);
}
