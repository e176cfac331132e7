// The west-coast screen's 3-D patch cables, without OpenGL. Plug meshes:
// twenty cables whose plugs share the four meshes read once, against the
// same cables with every plug reading its own four files (8 reads per cable,
// the reference). Frames of twenty cables: the occupancy grid cleared once,
// every cable stepped, rebuilt only when marked, and sorted shortest first;
// a frame in which every cable is rebuilt (a resize or a preset) against a
// settled frame. The counter gives the rebuilds of a settled frame (0).
#include "BenchSummary.h"

#include "GLCables/Cable.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Norvane::DovetailV::GLCables;

constexpr int kCables = 20;
const std::string kModels = PV_DOVETAIL_MODELS;

std::vector<std::unique_ptr<Cable>> MakeCables(const std::shared_ptr<const PlugMeshes>& shared)
{
    std::vector<std::unique_ptr<Cable>> cables;
    for (int i = 0; i < kCables; ++i) {
        const float x = 0.04f + 0.045f * static_cast<float>(i);
        const auto meshes = shared ? shared : PlugMeshes::Load(kModels);
        auto cable = std::make_unique<Cable>(meshes, juce::Colour(0xFFE67E22), juce::Point<float>(x, 0.25f),
                                             juce::Point<float>(0.95f - x, 0.04f), juce::Point<float>(x, 0.25f), 0,
                                             i * 1000);
        if (!shared)
            cable->mEndB.mMeshes = PlugMeshes::Load(kModels);
        cable->PlugEnd(false, {0.95f - x, 0.04f}, false, i % 3, 1.0f);
        cable->Rebuild();
        cables.push_back(std::move(cable));
    }
    return cables;
}

struct Frame {
    Frame() : mCables(MakeCables(PlugMeshes::Load(kModels))) {}
    // What the viewer's render pass does before its OpenGL calls.
    int Run()
    {
        mGrid.Clear();
        int rebuilt = 0;
        std::vector<Cable*> order;
        order.reserve(mCables.size());
        for (auto& cable : mCables) {
            if (cable->Step() || cable->mNeedsRebuild) {
                cable->Rebuild();
                ++rebuilt;
            }
            order.push_back(cable.get());
        }
        std::stable_sort(order.begin(), order.end(), [](const Cable* a, const Cable* b) { return a->Span() < b->Span(); });
        benchmark::DoNotOptimize(order.data());
        return rebuilt;
    }

    std::vector<std::unique_ptr<Cable>> mCables;
    OccupancyGrid mGrid;
};

void BM_MeshesReadPerPlug(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(MakeCables(nullptr).size());
}

void BM_MeshesReadPerViewer(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(MakeCables(PlugMeshes::Load(kModels)).size());
}

void BM_SettledFrame(benchmark::State& state)
{
    Frame frame;
    int rebuilt = 0;
    int frames = 0;
    for (auto _ : state) {
        rebuilt += frame.Run();
        ++frames;
    }
    state.counters["rebuilds_per_frame"] = static_cast<double>(rebuilt) / static_cast<double>(std::max(frames, 1));
}

void BM_RebuiltFrame(benchmark::State& state)
{
    Frame frame;
    for (auto _ : state) {
        for (auto& cable : frame.mCables)
            cable->mNeedsRebuild = true;
        benchmark::DoNotOptimize(frame.Run());
    }
}

} // namespace

BENCHMARK(BM_MeshesReadPerPlug)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshesReadPerViewer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SettledFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuiltFrame)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        report.PrintRatio("BM_MeshesReadPerViewer", "BM_MeshesReadPerPlug");
        report.PrintRatio("BM_RebuiltFrame", "BM_SettledFrame");
        report.PrintMilliseconds("BM_SettledFrame");
        report.PrintMilliseconds("BM_RebuiltFrame");
        std::printf("BM_SettledFrame: %.3f rebuilds per frame\n", report.Counter("BM_SettledFrame", "rebuilds_per_frame"));
    });
}
