// Switching the block of a parameter block selector with 50 targets holding
// 300 bindings, against the same re-binding made directly on the targets
// (OffsetParamIds of each view), in the same process, on the interface's fake
// parameter layer. Each target reads the value of every binding it is told of.
#include "BenchSummary.h"
#include "FakeParameters.h"
#include "actions/ParamBlockSelector.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using Norvane::JuceNorvaneLib::ParamBlockSelector;
namespace UI = Norvane::JuceNorvaneLib::DeclarativeUI;

constexpr int32_t kTargets = 50;
constexpr int32_t kBindingsPerTarget = 6;
constexpr int32_t kBlockSize = kTargets * kBindingsPerTarget;
constexpr int32_t kBlocks = 4;
constexpr int32_t kFirst = 1000;
constexpr int32_t kSelector = 10;

class ReadingView : public UI::IViewControlled {
  public:
    using UI::IViewControlled::IViewControlled;
    void UpdateViewFromModel(int32_t paramId) override { mSum += GetParameterController(paramId).GetValue(); }
    float mSum = 0.0f;
};

struct Fixture {
    Fixture()
    {
        for (int32_t i = 0; i < kBlockSize * kBlocks; ++i)
            mTable.AddContinuous(kFirst + i, "P" + std::to_string(i), 0.001f * static_cast<float>(i % 997));
        mTable.AddDiscrete(kSelector, "Block", {"1", "2", "3", "4"}, 0.0f);
        for (int32_t t = 0; t < kTargets; ++t) {
            std::vector<uint32_t> ids;
            for (int32_t b = 0; b < kBindingsPerTarget; ++b)
                ids.push_back(static_cast<uint32_t>(kFirst + t * kBindingsPerTarget + b));
            mViews.push_back(std::make_unique<ReadingView>(&mGenerator, ids, nullptr));
            // Every binding takes part, as in a view bound to a list.
            for (UI::ParamBinding& binding : mViews.back()->GetBindings())
                binding.mActive = true;
        }
    }

    FakeParameterTable mTable;
    FakeControllerGenerator mGenerator{mTable};
    std::vector<std::unique_ptr<ReadingView>> mViews;
};

// The reference: every view moved by one block and back, directly.
void BM_DirectRebinding(benchmark::State& state)
{
    Fixture fixture;
    int32_t step = kBlockSize;
    for (auto _ : state) {
        for (auto& view : fixture.mViews)
            view->OffsetParamIds(step);
        step = -step;
    }
}

// The selector told of its parameter, block 0 and block 1 in turn.
void BM_SelectorSwitch(benchmark::State& state)
{
    Fixture fixture;
    ParamBlockSelector selector("bench", &fixture.mGenerator, kSelector, {{kFirst, kBlockSize}});
    for (auto& view : fixture.mViews)
        selector.AddTarget("view", view.get());
    FakeParameterController mover(fixture.mTable, kSelector, nullptr);
    float value = 0.0f;
    for (auto _ : state) {
        value = value > 0.0f ? 0.0f : 0.3f;
        mover.SetValue(value, false);
    }
    state.counters["bindings"] = static_cast<double>(kTargets * kBindingsPerTarget);
}

} // namespace

BENCHMARK(BM_DirectRebinding)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SelectorSwitch)->Unit(benchmark::kMicrosecond);

// Prints the selector's time per switch as a multiple of the direct
// re-binding, and the time per switch against the 10 ms budget.
int main(int argc, char** argv)
{
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        report.PrintRatio("BM_SelectorSwitch", "BM_DirectRebinding");
        std::printf("BM_SelectorSwitch: %.3f ms per switch of %.0f bindings (budget 10 ms)\n",
                    report.Seconds("BM_SelectorSwitch") * 1000.0, report.Counter("BM_SelectorSwitch", "bindings"));
    });
}
