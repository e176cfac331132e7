// The sample editor's curves without OpenGL: the 2-D view's full recompute
// for a 10-minute sample at 1920 pixels (from the segment summary, and the
// first one, which builds the summary), against one plain min-max pass over
// the same samples (the reference); and the 3-D view's curves of the same
// sample with its thinning step.
#include "BenchSummary.h"

#include "WaveformMath.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace Norvane::PalmyreScreen;

struct LongSample {
    LongSample()
    {
        samples.resize(static_cast<size_t>(10 * 60 * 44100));
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.7f * std::sin(static_cast<float>(i) * 0.013f) + 0.2f * std::sin(static_cast<float>(i) * 0.31f);
        record.self = &record;
        record.ready = 1;
        record.lengthInSegments = static_cast<float>(samples.size()) / 128.0f;
        record.count = static_cast<int64_t>(samples.size());
        record.samples = samples.data();
        record.rate = 1.0f;
    }
    std::vector<float> samples;
    WaveformRecord record;
};

LongSample& Sample()
{
    static LongSample sample;
    return sample;
}

void BM_PlainMinMax(benchmark::State& state)
{
    const auto& s = Sample().samples;
    for (auto _ : state) {
        auto [lo, hi] = std::minmax_element(s.begin(), s.end());
        benchmark::DoNotOptimize(*lo + *hi);
    }
}

// A repaint after the first: the view keeps the sample's segment summary.
void BM_WaveformRepaint(benchmark::State& state)
{
    LongSample& s = Sample();
    ZoomState zoom;
    zoom.nbSegments = s.record.lengthInSegments;
    zoom.zoomWidth = zoom.nbSegments;
    SegmentSummary summary;
    summary.Build(&s.record, 1.0f);
    for (auto _ : state)
        benchmark::DoNotOptimize(ComputeCurve(&s.record, 1.0f, 1920, zoom, &summary));
}

// The first repaint of a new sample: the summary is built, once.
void BM_WaveformFirstRepaint(benchmark::State& state)
{
    LongSample& s = Sample();
    ZoomState zoom;
    zoom.nbSegments = s.record.lengthInSegments;
    zoom.zoomWidth = zoom.nbSegments;
    for (auto _ : state) {
        SegmentSummary summary;
        summary.Build(&s.record, 1.0f);
        benchmark::DoNotOptimize(ComputeCurve(&s.record, 1.0f, 1920, zoom, &summary));
    }
}

void BM_StackCurves(benchmark::State& state)
{
    LongSample& s = Sample();
    int drawn = 0;
    for (auto _ : state) {
        const auto curves = BuildSegmentCurves(&s.record);
        const int step = ThinStep(s.record.lengthInSegments);
        drawn = static_cast<int>(curves.size()) / step;
        benchmark::DoNotOptimize(curves.data());
    }
    state.counters["curves_drawn"] = drawn;
}

} // namespace

BENCHMARK(BM_PlainMinMax)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaveformRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaveformFirstRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StackCurves)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        report.PrintRatio("BM_WaveformRepaint", "BM_PlainMinMax");
        report.PrintMilliseconds("BM_WaveformRepaint");
        report.PrintMilliseconds("BM_WaveformFirstRepaint");
        report.PrintMilliseconds("BM_StackCurves");
        std::printf("BM_StackCurves: %.0f curves drawn at the whole sample\n", report.Counter("BM_StackCurves", "curves_drawn"));
    });
}
