// The digital workstation's waveform display: one repaint of a 1000-pixel
// wide display with all 24 harmonics sounding (24 sines per column, the path
// stroked and filled) against the bare sum of the same sines (the reference).
#include "BenchSummary.h"
#include "FakeParameters.h"

#include "AdditiveWaveformDisplay.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using Norvane::Tyndal::AdditiveWaveformDisplay;
using namespace Norvane::Test;

constexpr int kWidth = 1000;
constexpr int kHeight = 200;

void BM_SineSum(benchmark::State& state)
{
    std::vector<float> samples(kWidth);
    for (auto _ : state) {
        for (int i = 0; i < kWidth; ++i) {
            float sum = 0.0f;
            // Column 998 lands on x = 1, one full period of the first harmonic; the last column,
            // 999, goes just past it to about 1.001.
            const float x = static_cast<float>(i) / static_cast<float>(kWidth - 2);
            for (int j = 1; j <= 24; ++j)
                sum += static_cast<float>(std::sin(6.283185307179586 * static_cast<double>(x * static_cast<float>(j))) /
                                          static_cast<double>(j));
            samples[static_cast<size_t>(i)] = sum;
        }
        // Nothing reads the samples afterwards, so without these two calls the compiler could drop
        // the sums being timed.
        benchmark::DoNotOptimize(samples.data());
        benchmark::ClobberMemory();
    }
}

void BM_WaveformRepaint(benchmark::State& state)
{
    // Declared before the generator and the display built on it, so it is destroyed after both.
    FakeParameterTable table;
    FakeControllerGenerator generator(table);
    std::vector<uint32_t> ids;
    for (int k = 0; k < 48; ++k) {
        // The first 24 values are 1/(k + 1), from 1 for k = 0 to about 0.042 for k = 23, the same
        // weights as 1/j in BM_SineSum; the other 24 are all 0.1.
        table.AddContinuous(100 + k, "H" + std::to_string(k), k < 24 ? 1.0f / static_cast<float>(k + 1) : 0.1f);
        ids.push_back(static_cast<uint32_t>(100 + k));
    }
    AdditiveWaveformDisplay display("Wave", &generator, ids);
    display.mForegroundColour = juce::Colour(0xff60ffa0u);
    display.setSize(kWidth, kHeight);
    display.UpdateAfterChildrenLoading();
    for (uint32_t id : ids)
        display.UpdateViewFromModel(static_cast<int32_t>(id));
    // Image and graphics context are made once, outside the timed loop, so each repaint draws over
    // the one before.
    juce::Image image(juce::Image::ARGB, kWidth, kHeight, true);
    juce::Graphics g(image);
    for (auto _ : state) {
        display.PaintComponent(g);
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(BM_SineSum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaveformRepaint)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Must outlive the benchmark run inside Main, since the display and image need JUCE
    // initialised.
    juce::ScopedJuceInitialiser_GUI gui;
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        // These strings must match the registered function names, so rename them together.
        report.PrintRatio("BM_WaveformRepaint", "BM_SineSum");
        report.PrintMilliseconds("BM_WaveformRepaint");
    });
}
