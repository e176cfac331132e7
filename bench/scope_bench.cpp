// The oscilloscope's 20 ms refresh fed by a publisher of this process, in the
// same process: the scope reading, triggering and resampling a 100 Hz sine,
// against the same samples popped from the queue and copied directly (the
// reference), and the scope on silence, which must stop redrawing. A tick
// after a long pause reads no more than the capped count. The counters give
// the most samples one refresh read, the cap, and the trace updates per tick.
#include "BenchSummary.h"
#include "FakeParameters.h"

#include "DeclarativeUI/DesktopServices.h"
#include "widgets/Oscilloscope.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;

constexpr int kTicks = 200;
constexpr float kRate = 44100.0f;
constexpr int kPerTick = 882; // 20 ms at 44.1 kHz
constexpr int32_t kSource = 1;
constexpr int32_t kNotes = 2;

int64_t gNow = 1000000;

std::vector<float> Block(bool silent, size_t& phase)
{
    std::vector<float> samples(kPerTick, 0.0f);
    if (!silent)
        for (float& s : samples)
            s = 0.7f * std::sin(2.0f * 3.14159265f * 100.0f * static_cast<float>(phase++) / kRate);
    return samples;
}

struct Scope {
    explicit Scope(bool silent) : mSilent(silent)
    {
        mTable.AddData(kSource, "Source", 8);
        mTable.AddData(kNotes, "Notes", 4 * sizeof(float));
        mScope = std::make_unique<Oscilloscope>("Bench", &mGenerator, std::vector<uint32_t>{kSource, kNotes});
        mScope->setBounds(0, 0, 400, 120);
        mScope->UpdateAfterChildrenLoading();
        const float notes[4] = {100.0f, 0.0f, 0.0f, 0.0f};
        mTable.SetData(2, kNotes, notes, sizeof(notes));
        const auto bytes = mPublisher.AddressBytes();
        mTable.SetData(2, kSource, bytes.data(), bytes.size());
        mScope->stopTimer();
    }
    // One engine block then one refresh.
    void Tick(int64_t ms = 20)
    {
        const std::vector<float> block = Block(mSilent, mPhase);
        mPublisher.Push(block.data(), block.size());
        gNow += ms;
        mScope->timerCallback();
        mMostRead = std::max(mMostRead, mScope->GetSamplesRead());
    }

    bool mSilent;
    size_t mPhase = 0;
    FakeParameterTable mTable;
    FakeControllerGenerator mGenerator{mTable};
    SampleSourcePublisher mPublisher{1 << 18, kRate};
    std::unique_ptr<Oscilloscope> mScope;
    int32_t mMostRead = 0;
};

// The same samples popped and kept without the scope.
struct DirectRead {
    void Tick()
    {
        const std::vector<float> block = Block(false, mPhase);
        mPublisher.Push(block.data(), block.size());
        std::vector<float> received(kPerTick);
        const size_t count = mPublisher.GetRecord().mQueue->pop(received.data(), received.size());
        mKept.insert(mKept.end(), received.begin(), received.begin() + static_cast<std::ptrdiff_t>(count));
        if (mKept.size() > 4 * kPerTick)
            mKept.erase(mKept.begin(), mKept.begin() + kPerTick);
    }
    size_t mPhase = 0;
    SampleSourcePublisher mPublisher{1 << 18, kRate};
    std::vector<float> mKept;
};

void BM_DirectRead(benchmark::State& state)
{
    DirectRead direct;
    for (auto _ : state)
        for (int tick = 0; tick < kTicks; ++tick)
            direct.Tick();
}

void RunScope(benchmark::State& state, bool silent)
{
    Scope scope(silent);
    for (int tick = 0; tick < 10; ++tick)
        scope.Tick();
    int updates = 0;
    long ticks = 0;
    for (auto _ : state) {
        const int before = scope.mScope->GetTraceUpdates();
        for (int tick = 0; tick < kTicks; ++tick)
            scope.Tick();
        updates += scope.mScope->GetTraceUpdates() - before;
        ticks += kTicks;
    }
    // A pause of ten seconds between two refreshes, the queue well filled meanwhile.
    for (int block = 0; block < 20; ++block) {
        const std::vector<float> samples = Block(silent, scope.mPhase);
        scope.mPublisher.Push(samples.data(), samples.size());
    }
    scope.Tick(10000);
    state.counters["most_read"] = scope.mMostRead;
    state.counters["read_cap"] = scope.mScope->GetReadCap();
    state.counters["updates_per_tick"] = static_cast<double>(updates) / static_cast<double>(std::max(ticks, 1L));
}

void BM_ScopeSine(benchmark::State& state)
{
    RunScope(state, false);
}

void BM_ScopeSilence(benchmark::State& state)
{
    RunScope(state, true);
}

} // namespace

BENCHMARK(BM_DirectRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScopeSine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScopeSilence)->Unit(benchmark::kMillisecond);

// Prints the scope's refresh against the direct read, and for each run the
// most samples a refresh read against the cap and the trace updates per tick
// (one on a sine, none on silence).
int main(int argc, char** argv)
{
    if (const std::optional<int> child = benchsummary::RerunUnderVirtualDisplay(argc, argv, "PV_SCOPE_BENCH_CHILD"))
        return *child;
    juce::ScopedJuceInitialiser_GUI gui;
    DeclarativeUI::SetSteadyClock([] { return gNow; });
    const int result = benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        report.PrintRatio("BM_ScopeSine", "BM_DirectRead");
        report.PrintRatio("BM_ScopeSilence", "BM_ScopeSine");
        for (const char* name : {"BM_ScopeSine", "BM_ScopeSilence"})
            std::printf("%s: at most %.0f samples read per refresh (cap %.0f), %.3f trace updates per tick\n", name,
                        report.Counter(name, "most_read"), report.Counter(name, "read_cap"),
                        report.Counter(name, "updates_per_tick"));
    });
    DeclarativeUI::SetSteadyClock({});
    return result;
}
