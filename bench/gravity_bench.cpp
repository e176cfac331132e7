// The gravity screen's frame with 16 bodies in the world, without OpenGL:
// one 20 ms tick (bodies, halo rings, trail) plus the walk over the bent grid
// that the drawing sends to OpenGL, against the same walk over a straight
// grid (the reference), and the wells' rebuild on its own. The counter gives
// the rebuilds per frame when nothing changes (0 expected).
#include "BenchSummary.h"
#include "FakeParameters.h"

#include "GravityModulator.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace {

using namespace Norvane::DovetailV;
using namespace Norvane::Test;

// The fixture of all three benchmarks: a fake parameter table, the controller generator over it
// and the component that reads them, with one tick already run. Each benchmark builds its own
// before its timed loop, so setup is not in the figures.
struct Screen {
    explicit Screen(bool bodies)
    {
        std::vector<uint32_t> ids;
        // Index i becomes id 100 + i, and the ids set below (100, 107 to 110) rely on that:
        // "command" is 102, "state" 108.
        for (int i = 0; i < 13; ++i) {
            if (i == 2)
                mTable.AddData(100 + i, "command", 28);
            else if (i == 8)
                mTable.AddData(100 + i, "state", 320);
            else
                mTable.AddContinuous(100 + i, "p" + std::to_string(i));
            ids.push_back(static_cast<uint32_t>(100 + i));
        }
        SGravityModulatorAttribute look;
        look.mTrailColour = 0xFF58D0FF;
        look.mPlanetColour = 0xFF7090FF;
        look.mRepellerColour = 0xFFFF9060;
        mScreen = std::make_unique<GravityModulator>("bench", &mGenerator, ids, look);
        // Frames come only from the explicit Tick calls, so the component's own timer must not add
        // any.
        mScreen->stopTimer();
        mScreen->setSize(720, 315);
        if (bodies) {
            GravityStateRecord record;
            // Each k adds a wall, a wormhole (two ends), a planet and a repeller: 16 bodies in
            // all. x takes 0.2, 0.65, 1.1 and 1.55, so coordinates pass 1, up to 1.9 at the last
            // repeller.
            for (int k = 0; k < 4; ++k) {
                const float x = 0.2f + 0.45f * static_cast<float>(k);
                record.mWalls[k] = {x, 0.1f, x + 0.1f, 0.1f};
                record.mWormholes[k][0] = {x, 0.3f, x, 0.38f};
                record.mWormholes[k][1] = {x + 0.2f, 0.3f, x + 0.2f, 0.38f};
                record.mPlanets[k] = {x, 0.6f, x + 0.2f, 0.6f};
                record.mRepellers[k] = {x + 0.2f, 0.85f, x + 0.35f, 0.85f};
            }
            mTable.SetValue(0, 109, 1.0f);
            const auto bytes = record.Encode();
            mTable.SetData(0, 108, bytes.data(), bytes.size());
        }
        mTable.SetValue(0, 110, 1.0f);
        mTable.SetValue(0, 107, 1.0f);
        // Takes up the values set above outside the timed loops.
        mScreen->Tick(20.0f);
    }
    float Walk() const
    {
        float sink = 0.0f;
        // The sum gives the callback a result to return, so the compiler cannot drop the walk.
        mScreen->ForEachGridPoint(
            315.0f, [] {}, [&](float x, float y) { sink += x + y; }, [] {});
        return sink;
    }

    FakeParameterTable mTable;
    FakeControllerGenerator mGenerator{mTable};
    std::unique_ptr<GravityModulator> mScreen;
};

void BM_StraightGridWalk(benchmark::State& state)
{
    // No tick in this loop: the reference is the walk alone.
    Screen screen(false);
    for (auto _ : state)
        benchmark::DoNotOptimize(screen.Walk());
}

void BM_GravityFrame(benchmark::State& state)
{
    Screen screen(true);
    // Read after the constructor's tick, so rebuilds during setup do not count.
    const int before = screen.mScreen->GetWellRebuilds();
    int frames = 0;
    float x = 0.1f;
    for (auto _ : state) {
        // Sweeps from 0.1 to just past 0.9 in about 200 frames, then jumps back, so parameter 100
        // changes every frame while the bodies stay put.
        x = x > 0.9f ? 0.1f : x + 0.004f;
        screen.mTable.SetValue(0, 100, x);
        screen.mScreen->Tick(20.0f);
        benchmark::DoNotOptimize(screen.Walk());
        ++frames;
    }
    state.counters["rebuilds_per_frame"] =
        static_cast<double>(screen.mScreen->GetWellRebuilds() - before) / static_cast<double>(std::max(frames, 1));
}

void BM_WellRebuild(benchmark::State& state)
{
    Screen screen(true);
    for (auto _ : state)
        screen.mScreen->RebuildGridWells();
}

} // namespace

// The summary in main looks results up by these function names, as strings.
BENCHMARK(BM_StraightGridWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GravityFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WellRebuild)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Must outlive the benchmark run, which creates and destroys JUCE components.
    juce::ScopedJuceInitialiser_GUI gui;
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        report.PrintRatio("BM_GravityFrame", "BM_StraightGridWalk");
        report.PrintMilliseconds("BM_GravityFrame");
        report.PrintMilliseconds("BM_WellRebuild");
        std::printf("BM_GravityFrame: %.3f well rebuilds per frame\n", report.Counter("BM_GravityFrame", "rebuilds_per_frame"));
    });
}
