// The clavichord rests while nothing sounds: beside a copy that runs every
// block, a copy skipped whenever it says it rests renders the same factory
// presets alike, and it rests from the load and again soon after each sound
// has died; and its sleeping chain sounds as a chain that never sleeps.
#include "FactoryPresetValues.h"
#include "ProcessorRig.h"
#include "Resources.h"
#include "RestScripts.h"
#include "StrumekProcessor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using namespace Norvane::Processor;

namespace {

constexpr float kRate = 48000.0f;

std::unique_ptr<StrumekProcessor> Loaded(const char* preset)
{
    return pvtest::LoadedWithFactoryPreset<StrumekProcessor>(
        kRate, std::filesystem::path(PV_SOURCE_DIR) / "data/presets/Strumek", "", preset, "FX in slot");
}

} // namespace

TEST(StrumekRest, SkippedBlocksAreNotHeard)
{
    Norvane::Resources::GetInstance().SetResourcesFolder(PV_MODEL_ENGINE_DIR);
    // tail: seconds the longest sound of the preset rings after its keys;
    // within: seconds after a silence begins by which the clavichord rests
    // (the chain sleeps once all it holds has passed: the echo's line; the
    // compressor's envelope far below its threshold, the auto wah's under
    // what its pedal reads). A chain with a stage that cannot move on over
    // skipped blocks (an auto wah's LFO, the chorus, the flanger, a playing
    // amp's tremolo) never sleeps, and the clavichord then never rests.
    const struct {
        const char* preset;
        double tail, within;
    } cases[] = {{"Init", 3.0, 1.0},          {"Echo Clav", 6.0, 2.0},      {"Phased Clav", 3.0, 1.0},
                 {"Muted Strings", 3.0, 1.0}, {"Overdrive Clav", 3.0, 1.0}, {"Soft Felt", 3.0, 1.0},
                 {"Amp Clav", 5.0, 2.0},      {"Funky Auto Wah", 4.0, 2.0}};
    for (const auto& [preset, tail, within] : cases) {
        SCOPED_TRACE(preset);
        auto probe = Loaded(preset);
        const uint32_t sustain = pvtest::FindId(*probe, "Sustain Pedal");
        const uint32_t volume = pvtest::FindId(*probe, "Volume");
        for (const pvtest::RestScript& script : pvtest::KeyboardRestScripts(kRate, sustain, volume, 0.5f, tail)) {
            auto normal = Loaded(preset), skipping = Loaded(preset);
            const pvtest::RestComparison c =
                pvtest::CompareWithResting(*normal, *skipping, kRate, script.frames, script.steps);
            pvtest::ExpectRestsUnheard(c, script, kRate, within);
            // A skipped block leaves the engine where a run one does, and it would
            // have written zeros: the two renders are equal.
            EXPECT_EQ(c.worstDifference, 0.0) << script.name;
            // The sleeping chain does not change the sound either: the
            // render matches a twin whose chain never sleeps (which then
            // never rests, so it is never skipped).
            auto running = Loaded(preset);
            running->Fx().SetSleepAllowed(false);
            auto sleeping = Loaded(preset);
            const pvtest::RestComparison d =
                pvtest::CompareWithResting(*sleeping, *running, kRate, script.frames, script.steps);
            EXPECT_LE(d.worstDifferenceDb, -90.0) << script.name << ": sleeping chain";
            EXPECT_EQ(d.SkippedCount(), 0);
        }
    }
    Norvane::Resources::GetInstance().SetResourcesFolder("");
}

TEST(StrumekRest, RestingIsRealTimeSafe)
{
    Norvane::Resources::GetInstance().SetResourcesFolder(PV_MODEL_ENGINE_DIR);
    auto p = Loaded("Init");
    pvtest::ExpectRestIsRealTimeSafe(*p, kRate);
    Norvane::Resources::GetInstance().SetResourcesFolder("");
}
