// The factory patch descriptions played straight through the processor at
// 48 kHz: the values over the default chunk, then notes over the keyboard.
// A quick, host-free reading of what the plug-in's sound check measures.
#include "TessalyProcessor.h"

#include "PatchPlayer.h"
#include "PatchSetup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace Norvane;
using namespace Norvane::TessalyProcessorLib;
namespace fs = std::filesystem;

namespace {

constexpr double kRate = pvtest::kPatchRate;

using pvtest::Db;
using pvtest::LoudestRms;
using pvtest::PeakOf;
using Patch = pvtest::PatchFile;

struct Player : pvtest::PatchPlayer<TessalyProcessor> {
    explicit Player(const Patch& patch) { tessalytest::SetUpPatch(*p, patch); }
};

std::vector<fs::path> Patches()
{
    std::vector<fs::path> all;
    for (const auto& e : fs::directory_iterator(PV_TESSALY_PATCHES))
        if (e.path().extension() == ".patch")
            all.push_back(e.path());
    std::sort(all.begin(), all.end());
    return all;
}

} // namespace

// Every value names a parameter of the table and loads; the chord keeps its
// headroom; a patch that says it is velocity-sensitive gets louder when
// played harder. Pitch, level and release over the keyboard are the plug-in
// sound check's, which plays these patches through the host.
TEST(TessalyFactoryPatches, LoadAndKeepTheirPromisesAtTheProcessor)
{
    const std::vector<fs::path> paths = Patches();
    ASSERT_GE(paths.size(), 12u);
    for (const fs::path& path : paths) {
        const Patch patch = pvtest::ReadPatchFile(path);
        const bool velocity = patch.check.find("velocity") != std::string::npos;
        Player soft(patch), hard(patch);
        soft.Key(60, 30);
        hard.Key(60, 127);
        // Long enough for the arpeggiator's first step.
        const double softDb = Db(LoudestRms(soft.Render(0.8)));
        const double hardDb = Db(LoudestRms(hard.Render(0.8)));
        if (velocity) {
            EXPECT_GE(hardDb - softDb, 6.0) << patch.name;
        }
        EXPECT_GT(hardDb, -40.0) << patch.name << " sounds";
        Player chord(patch);
        for (int key : {60, 64, 67, 72})
            chord.Key(key, 100);
        EXPECT_LE(Db(PeakOf(chord.Render(0.8))), -1.0) << patch.name;
    }
}

// A host that sets the rate again on re-activation (as a real-time host does
// after the load) plays every patch sample for sample as one that does not:
// the free-running oscillators, the noise and the LFO keep their phase.
TEST(TessalyFactoryPatches, SameRateSetAgainPlaysTheSameSamples)
{
    for (const fs::path& path : Patches()) {
        const Patch patch = pvtest::ReadPatchFile(path);
        SCOPED_TRACE(patch.name);
        Player once(patch), again(patch);
        float rate = static_cast<float>(kRate);
        ASSERT_TRUE(again.p->Setup(&rate));
        EXPECT_EQ(once.Render(0.5), again.Render(0.5));
        once.Key(60, 100);
        again.Key(60, 100);
        const std::vector<float> a = once.Render(0.5), b = again.Render(0.5);
        const auto first = std::mismatch(a.begin(), a.end(), b.begin());
        EXPECT_EQ(first.first, a.end()) << "first differs at frame " << (first.first - a.begin());
    }
}
