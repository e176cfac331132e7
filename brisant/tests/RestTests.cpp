// The reed piano rests while nothing sounds: beside a copy that runs every
// block, a copy skipped whenever it says it rests renders the same factory
// presets alike, and it rests from the load and again soon after each sound
// has died; and its rack's sleeping stages sound as stages that never sleep.
#include "BrisantProcessor.h"
#include "BrisantSoftwareAudioKernel.h"
#include "FactoryPresetValues.h"
#include "ProcessorRig.h"
#include "Resources.h"
#include "RestScripts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using namespace Norvane::Processor;
using Norvane::Reed::BrisantProcessor;

namespace {

constexpr float kRate = 48000.0f;

std::unique_ptr<BrisantProcessor> Loaded(const char* preset)
{
    return pvtest::LoadedWithFactoryPreset<BrisantProcessor>(
        kRate, std::filesystem::path(PV_SOURCE_DIR) / "data/presets/Brisant", "Brisant", preset);
}

} // namespace

TEST(BrisantRest, SkippedBlocksAreNotHeard)
{
    Norvane::Resources::GetInstance().AddNewResourcesPath(PV_MODEL_ENGINE_DIR,
                                                          Norvane::Resources::PathPlacement::kAppend);
    // tail: seconds the longest sound of the preset rings after its keys.
    const struct {
        const char* preset;
        double tail;
    } cases[] = {{"Init", 3.0},         {"Driven Amp", 6.0},   {"Rotary Fast", 3.0},
                 {"Chorus Reeds", 3.0}, {"Deep Tremolo", 3.0}, {"Plate Ballad", 5.0}};
    for (const auto& [preset, tail] : cases) {
        SCOPED_TRACE(preset);
        auto probe = Loaded(preset);
        const uint32_t sustain = pvtest::FindId(*probe, "Sustain Pedal");
        const uint32_t volume = pvtest::FindId(*probe, "Volume");
        for (const pvtest::RestScript& script : pvtest::KeyboardRestScripts(kRate, sustain, volume, 0.4f, tail)) {
            auto normal = Loaded(preset), skipping = Loaded(preset);
            const pvtest::RestComparison c =
                pvtest::CompareWithResting(*normal, *skipping, kRate, script.frames, script.steps);
            pvtest::ExpectRestsUnheard(c, script, kRate);
            // A skipped block leaves the engine where a run one does, and it would
            // have written zeros: the two renders are equal.
            EXPECT_EQ(c.worstDifference, 0.0) << script.name;
            // The stages that sleep do not change the sound either: the
            // render matches a twin whose stages run every block (which
            // then never rests, so it is never skipped).
            auto running = Loaded(preset);
            running->Kernel()->Rack().SetSleeping(false);
            auto sleeping = Loaded(preset);
            const pvtest::RestComparison d =
                pvtest::CompareWithResting(*sleeping, *running, kRate, script.frames, script.steps);
            EXPECT_LE(d.worstDifferenceDb, -90.0) << script.name << ": sleeping stages";
            EXPECT_EQ(d.SkippedCount(), 0);
        }
    }
}

TEST(BrisantRest, RestingIsRealTimeSafe)
{
    Norvane::Resources::GetInstance().AddNewResourcesPath(PV_MODEL_ENGINE_DIR,
                                                          Norvane::Resources::PathPlacement::kAppend);
    auto p = Loaded("Init");
    pvtest::ExpectRestIsRealTimeSafe(*p, kRate);
}
