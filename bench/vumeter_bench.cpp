// The level meter's 40 ms tick, in the same process: an idle meter and a meter
// falling back from full scale, against the least a tick must do (read the
// parameter's value and put it on the meter's scale). The counters give the
// repaints asked for and, when the real-time counters are built, the heap
// allocations, per 1000 ticks: both are 0 for the idle meter.
#include "BenchSummary.h"
#include "FakeParameters.h"
#include "RepaintCounter.h"
#include "widgets/VuMeter.h"

#ifdef NV_BENCH_REALTIME_COUNTERS
#include "RealTimeGuard.h"
#endif

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <memory>

namespace {

using namespace Norvane::Test;
using Norvane::JuceNorvaneLib::VuMeter;
using Norvane::JuceNorvaneLib::VuMeterAttributes;
namespace UI = Norvane::JuceNorvaneLib::DeclarativeUI;

constexpr int32_t kParam = 1;
constexpr int kTicks = 1000;

struct Meter {
    Meter()
    {
        mTable.AddContinuous(kParam, "Level", 0.0f);
        mMeter = std::make_unique<VuMeter>("meter", VuMeterAttributes{}, &mGenerator, kParam);
        mMeter->stopTimer();
        mMeter->setBounds(0, 0, 20, 100);
        mMeter->setVisible(true);
        mRepaints = &RepaintCounter::On(*mMeter);
    }
    FakeParameterTable mTable;
    FakeControllerGenerator mGenerator{mTable};
    std::unique_ptr<VuMeter> mMeter;
    RepaintCounter* mRepaints = nullptr;
};

void Report(benchmark::State& state, long repaints, long allocations, long rounds)
{
    state.counters["repaints"] = static_cast<double>(repaints) / static_cast<double>(rounds);
    state.counters["allocations"] = static_cast<double>(allocations) / static_cast<double>(rounds);
}

// The reference: what any tick reads.
void BM_ReadAndScale(benchmark::State& state)
{
    Meter meter;
    FakeParameterController controller(meter.mTable, kParam, nullptr);
    for (auto _ : state)
        for (int tick = 0; tick < kTicks; ++tick)
            benchmark::DoNotOptimize(VuMeter::AmplitudeToPosition(controller.GetValue()));
}

void RunTicks(benchmark::State& state, bool falling)
{
    Meter meter;
    long allocations = 0;
    long rounds = 0;
    meter.mRepaints->mCount = 0;
    for (auto _ : state) {
        if (falling) {
            state.PauseTiming();
            meter.mTable.Find(kParam)->mValue = 1.0f;
            meter.mMeter->Tick();
            meter.mTable.Find(kParam)->mValue = 0.0f;
            meter.mRepaints->mCount -= 1;
            state.ResumeTiming();
        }
#ifdef NV_BENCH_REALTIME_COUNTERS
        Norvane::Test::RealTimeGuard guard;
#endif
        for (int tick = 0; tick < kTicks; ++tick)
            meter.mMeter->timerCallback();
#ifdef NV_BENCH_REALTIME_COUNTERS
        allocations += guard.Allocations();
#endif
        ++rounds;
    }
    Report(state, meter.mRepaints->mCount, allocations, rounds);
}

void BM_IdleMeter(benchmark::State& state)
{
    RunTicks(state, false);
}

void BM_FallingMeter(benchmark::State& state)
{
    RunTicks(state, true);
}

} // namespace

BENCHMARK(BM_ReadAndScale)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdleMeter)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FallingMeter)->Unit(benchmark::kMicrosecond);

// Prints each meter's time per 1000 ticks as a multiple of the reads alone,
// with its repaints and allocations per 1000 ticks.
int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        for (const char* name : {"BM_IdleMeter", "BM_FallingMeter"}) {
            report.PrintRatio(name, "BM_ReadAndScale");
            std::printf("%s: %.0f repaints and %.0f allocations per %d ticks\n", name, report.Counter(name, "repaints"),
                        report.Counter(name, "allocations"), kTicks);
        }
    });
}
