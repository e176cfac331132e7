// The factory patch descriptions played straight through the processor at
// 48 kHz: the values over the default chunk, then notes over the keyboard.
// A quick, host-free reading of what the plug-in's sound check measures:
// every name exists, a pitched patch sounds its key from C2 to C7, a patch
// said to be velocity-sensitive is louder played harder, the chord keeps its
// headroom and the release ends in silence.
#include "ZephonPatchLoad.h"
#include "ZephonProcessor.h"

#include "PatchPlayer.h"
#include "ToneMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using namespace Norvane;
using namespace Norvane::Zephon;
namespace fs = std::filesystem;

namespace {

constexpr double kRate = pvtest::kPatchRate;

using pvtest::Db;
using pvtest::LoudestRms;
using pvtest::PeakOf;
using Patch = pvtest::PatchFile;

struct Player : pvtest::PatchPlayer<ZephonProcessor> {
    explicit Player(const Patch& patch) { PatchLoad::LoadPatch(*p, patch, static_cast<float>(kRate)); }
};

// The strongest frequency within 40 cents of f by the sum of its first
// eight harmonics.
double PitchNear(const std::vector<float>& x, double f)
{
    auto score = [&](double g) {
        double total = 0.0;
        for (int h = 1; h <= 8 && h * g < 0.45 * kRate; ++h)
            total += Norvane::Test::HannMagnitude(x.data(), x.size(), kRate, h * g);
        return total;
    };
    return Norvane::Test::StrongestFrequency(score, f, 40.0, std::pow(2.0, 2.0 / 1200.0), 18);
}

std::vector<fs::path> Patches()
{
    std::vector<fs::path> all;
    for (const auto& e : fs::directory_iterator(PV_ZEPHON_PATCHES))
        if (e.path().extension() == ".patch")
            all.push_back(e.path());
    std::sort(all.begin(), all.end());
    return all;
}

} // namespace

TEST(ZephonFactoryPatches, LoadAndKeepTheirPromisesAtTheProcessor)
{
    const std::vector<fs::path> paths = Patches();
    ASSERT_GE(paths.size(), 12u);
    for (const fs::path& path : paths) {
        const Patch patch = pvtest::ReadPatchFile(path);
        const double length = patch.Has("soft-attack") ? 0.8 : 0.3;
        Player soft(patch), hard(patch);
        soft.Key(60, 30);
        hard.Key(60, 127);
        const double softDb = Db(LoudestRms(soft.Render(length)));
        const double hardDb = Db(LoudestRms(hard.Render(length)));
        if (patch.Has("velocity")) {
            EXPECT_GE(hardDb - softDb, 6.0) << patch.name;
        }
        EXPECT_GT(hardDb, -40.0) << patch.name << " sounds";

        double worstCents = 0.0;
        int worstKey = 0;
        if (patch.Has("pitched")) {
            const int transpose = static_cast<int>(patch.Number("transpose ", 0.0));
            for (int key = 36; key <= 96; key += 12) {
                Player one(patch);
                one.Key(key, 100);
                one.Render(0.1);
                const std::vector<float> held = one.Render(patch.Has("soft-attack") ? 0.8 : 0.3);
                const double expected = 440.0 * std::pow(2.0, (key + transpose - 69) / 12.0);
                const double cents = 1200.0 * std::log2(PitchNear(held, expected) / expected);
                if (std::fabs(cents) > std::fabs(worstCents)) {
                    worstCents = cents;
                    worstKey = key;
                }
            }
            EXPECT_LE(std::fabs(worstCents), 5.0 + patch.Number("detune ", 0.0)) << patch.name << " key " << worstKey;
        }

        Player chord(patch);
        for (int key : {48, 55, 64, 71})
            chord.Key(key, 100);
        const std::vector<float> held = chord.Render(2.0 * length);
        const double chordDb = Db(PeakOf(held));
        for (int key : {48, 55, 64, 71})
            chord.Key(key, 0);
        const double releaseSeconds = patch.Number("release ", 1.0);
        chord.Render(releaseSeconds);
        const double tailDb = Db(PeakOf(chord.Render(0.2)));
        EXPECT_LE(chordDb, -1.0) << patch.name;
        if (!patch.Has("drone")) {
            EXPECT_LT(tailDb, -60.0) << patch.name << " silent after its release";
        }
        std::printf("[ PATCH    ] %-20s velocity %+5.1f dB  level %6.1f dB  chord %5.1f dBFS  pitch %+5.1f c (key %d)  "
                    "tail %6.1f dB\n",
                    patch.name.c_str(), hardDb - softDb, hardDb, chordDb, worstCents, worstKey, tailDb);
    }
}

// A host that sets the rate it already runs at again (as a real-time
// re-activation does) hears what an instance set up once plays, before a
// note and through it.
TEST(ZephonFactoryPatches, SoundAlikeAfterTheRateIsSetAgain)
{
    for (const fs::path& path : Patches()) {
        const Patch patch = pvtest::ReadPatchFile(path);
        Player once(patch), twice(patch);
        float rate = static_cast<float>(kRate);
        twice.p->Setup(&rate);
        std::vector<float> a = once.Render(0.5), b = twice.Render(0.5);
        once.Key(60, 100);
        twice.Key(60, 100);
        const std::vector<float> a1 = once.Render(0.6), b1 = twice.Render(0.6);
        a.insert(a.end(), a1.begin(), a1.end());
        b.insert(b.end(), b1.begin(), b1.end());
        size_t first = a.size();
        double worst = 0.0;
        for (size_t i = 0; i < a.size(); ++i) {
            const double d = std::fabs(static_cast<double>(a[i]) - b[i]);
            if (d > 0.0 && first == a.size())
                first = i;
            worst = std::max(worst, d);
        }
        EXPECT_EQ(worst, 0.0) << patch.name << ", first at frame " << first;
    }
}
// A note played in the first block after the load sounds as the same note
// played after the patch has run half a second without one: its first 50 ms
// within 1.5 dB (a patch that varies on purpose aside). Oscillators that ran
// free meanwhile start the note at its start phase, and the gains that move
// towards the patch's settings over silence are there when it comes.
TEST(ZephonFactoryPatches, FirstNoteSoundsAsALaterOne)
{
    for (const fs::path& path : Patches()) {
        const Patch patch = pvtest::ReadPatchFile(path);
        if (patch.Has("varies"))
            continue;
        Player first(patch), later(patch);
        later.Render(0.5);
        first.Key(60, 100);
        later.Key(60, 100);
        const std::vector<float> a = first.Render(0.05), b = later.Render(0.05);
        double ea = 0.0, eb = 0.0;
        for (size_t i = 0; i < a.size(); ++i) {
            ea += static_cast<double>(a[i]) * a[i];
            eb += static_cast<double>(b[i]) * b[i];
        }
        EXPECT_NEAR(10.0 * std::log10(ea / eb), 0.0, 1.5) << patch.name;
    }
}
