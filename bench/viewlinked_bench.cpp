// One change in a linked view of 64 parameters ("notified" and "increasing"),
// against the same 63 writes made directly through the parameters'
// controllers, in the same process, on the interface's fake parameter layer.
// The counters give the writes per change and how deep the link's call backs
// nest (2: each write's call back returns at once).
#include "BenchSummary.h"
#include "FakeParameters.h"
#include "actions/ViewLinked.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using Norvane::JuceNorvaneLib::ViewLinked;
namespace UI = Norvane::JuceNorvaneLib::DeclarativeUI;

constexpr int32_t kCount = 64;
constexpr int32_t kFirst = 100;

class CountingLink : public ViewLinked {
  public:
    using ViewLinked::ViewLinked;
    void UpdateViewFromModel(int32_t paramId) override
    {
        ++mDepth;
        mMaxDepth = std::max(mMaxDepth, mDepth);
        ViewLinked::UpdateViewFromModel(paramId);
        --mDepth;
    }
    int mDepth = 0;
    int mMaxDepth = 0;
};

struct Fixture {
    Fixture()
    {
        for (int32_t i = 0; i < kCount; ++i) {
            mTable.AddContinuous(kFirst + i, "P" + std::to_string(i), 0.0f);
            mIds.push_back(static_cast<uint32_t>(kFirst + i));
        }
    }
    void Reset(float value)
    {
        for (int32_t i = 0; i < kCount; ++i)
            mTable.Find(kFirst + i)->mValue = value;
        mTable.mEdits.clear();
    }

    FakeParameterTable mTable;
    FakeControllerGenerator mGenerator{mTable};
    std::vector<uint32_t> mIds;
};

// The reference: the first parameter and the 63 others written one by one.
void BM_DirectWrites(benchmark::State& state)
{
    Fixture fixture;
    std::vector<std::unique_ptr<FakeParameterController>> controllers;
    for (uint32_t id : fixture.mIds)
        controllers.push_back(
            std::make_unique<FakeParameterController>(fixture.mTable, static_cast<int32_t>(id), nullptr));
    float value = 0.0f;
    for (auto _ : state) {
        value = value > 0.5f ? 0.25f : 0.75f;
        fixture.mTable.mEdits.clear();
        for (auto& controller : controllers)
            controller->SetValue(value, true);
    }
    state.counters["writes"] = static_cast<double>(fixture.mTable.mEdits.size() - 1);
}

// The first parameter rises a little at each change, so that every other one
// follows in both modes.
void RunLink(benchmark::State& state, int32_t mode)
{
    Fixture fixture;
    CountingLink link("bench", nullptr, &fixture.mGenerator, fixture.mIds, mode);
    FakeParameterController mover(fixture.mTable, kFirst, nullptr);
    float value = 0.0f;
    size_t writes = 0;
    for (auto _ : state) {
        value += 1.0e-4f;
        if (value > 1.0f) {
            state.PauseTiming();
            fixture.Reset(0.0f);
            value = 1.0e-4f;
            state.ResumeTiming();
        }
        fixture.mTable.mEdits.clear();
        mover.SetValue(value, false);
        writes = std::max(writes, fixture.mTable.mEdits.size() - 1);
    }
    state.counters["writes"] = static_cast<double>(writes);
    state.counters["depth"] = static_cast<double>(link.mMaxDepth);
}

void BM_LinkNotified(benchmark::State& state)
{
    RunLink(state, ViewLinked::kNotified);
}

void BM_LinkIncreasing(benchmark::State& state)
{
    RunLink(state, ViewLinked::kIncreasing);
}

} // namespace

BENCHMARK(BM_DirectWrites)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LinkNotified)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LinkIncreasing)->Unit(benchmark::kMicrosecond);

// Prints each link's time per change as a multiple of the direct writes, with
// its writes per change (at most 63) and the nesting of its call backs.
int main(int argc, char** argv)
{
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        for (const char* name : {"BM_LinkNotified", "BM_LinkIncreasing"}) {
            report.PrintRatio(name, "BM_DirectWrites");
            std::printf("%s: %.0f writes per change (at most 63), call backs nested %.0f deep\n", name,
                        report.Counter(name, "writes"), report.Counter(name, "depth"));
        }
    });
}
