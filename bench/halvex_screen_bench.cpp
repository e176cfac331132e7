// The sampling workstation's beat grid: one repaint of a 1920-pixel wide grid
// of 64 steps (three dashed guides and 63 step lines of five strengths)
// against the reference of 63 one-pixel rectangles filled in plain JUCE calls
// into the same image. Release build, one core, median of repetitions.
#include "BenchSummary.h"
#include "FakeParameters.h"

#include "BeatGrid.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <vector>

namespace {

using Norvane::Palmyre::BeatGrid;
using namespace Norvane::Test;

constexpr int kWidth = 1920;
constexpr int kHeight = 200;
constexpr int32_t kSteps = 64;

void BM_PlainStepLines(benchmark::State& state)
{
    juce::Image image(juce::Image::ARGB, kWidth, kHeight, true);
    juce::Graphics g(image);
    const juce::Colour colour(0xffffffffu);
    for (auto _ : state) {
        for (int32_t i = 1; i < kSteps; ++i) {
            g.setColour(colour.withAlpha(0.25f));
            g.fillRect(static_cast<int>(static_cast<int64_t>(i) * kWidth / kSteps), 0, 1, kHeight);
        }
        benchmark::ClobberMemory();
    }
}

void BM_BeatGridRepaint(benchmark::State& state)
{
    FakeParameterTable table;
    FakeControllerGenerator generator(table);
    table.AddDiscrete(100, "Resolution", {"16", "12", "8", "6", "4"});
    table.AddContinuous(101, "Active", 0.0f);
    table.AddContinuous(102, "ShowSync", 1.0f);
    BeatGrid grid("Grid", &generator, {100, 101, 102}, {"Resolution", "Active", "ShowSync"}, kSteps,
                  juce::Colour(0xffffffffu));
    grid.setSize(kWidth, kHeight);
    juce::Image image(juce::Image::ARGB, kWidth, kHeight, true);
    juce::Graphics g(image);
    for (auto _ : state) {
        grid.PaintComponent(g);
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(BM_PlainStepLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BeatGridRepaint)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        report.PrintRatio("BM_BeatGridRepaint", "BM_PlainStepLines");
        report.PrintMilliseconds("BM_BeatGridRepaint");
    });
}
