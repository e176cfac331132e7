// The cable manager's 25 ms tick on a panel of sixteen patched inputs, in the
// same process: the manager's timer with every cable connected and shown,
// against the same sixteen cables stepped and redraw-checked directly (the
// reference), and against the manager with every input unplugged, whose
// hidden cables must not be stepped. The counters give the time of one tick
// in milliseconds and the cables stepped per tick; the manager's tick also asks
// the window system where the pointer is, which the direct steps do not. The panel is a window on
// the display (a virtual one when there is none), as hidden and shown follow
// the window.
#include "BenchSummary.h"
#include "FakeParameters.h"
#include "WindowManagerAtoms.h"

#include "DeclarativeUI/DesktopServices.h"
#include "widgets/CableManager.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;

constexpr int kInputs = 16;
constexpr int kTicks = 400;
constexpr int kJack = 16;

int64_t gNow = 1000000;

juce::Point<int> InputCorner(int i)
{
    return {20 + i * 70, 340};
}
juce::Point<int> OutputCorner(int j)
{
    return {40 + ((j * 7) % kInputs) * 70, 30};
}

struct Panel {
    explicit Panel(bool patched)
    {
        std::vector<std::string> sources = {"Off"};
        for (int j = 1; j <= kInputs; ++j)
            sources.push_back("Source " + std::to_string(j));
        std::vector<uint32_t> ids;
        for (int i = 0; i < kInputs; ++i) {
            const int32_t id = 100 + i;
            const float item = patched ? static_cast<float>(i + 1) : 0.0f;
            mTable.AddDiscrete(id, "Mod " + std::to_string(i + 1), sources, item / static_cast<float>(kInputs));
            ids.push_back(static_cast<uint32_t>(id));
        }
        mManager = std::make_unique<CableManager>("Bench", &mGenerator, ids, kInputs, kInputs, 0, CablePhysics{});
        mManager->setBounds(0, 0, 1160, 400);
        for (int i = 0; i < kInputs; ++i) {
            auto* input = new CableInput("Bench In " + std::to_string(i + 1), 100 + i, 0, -1);
            input->setBounds(juce::Rectangle<int>(kJack, kJack) + InputCorner(i));
            mManager->addAndMakeVisible(input);
            mManager->AddChildComponent(input);
            auto* output = new CableOutput("Bench Out " + std::to_string(i + 1), sources[static_cast<size_t>(i + 1)],
                                           juce::Colour(0xffe67e22).withRotatedHue(static_cast<float>(i) / kInputs));
            output->setBounds(juce::Rectangle<int>(kJack, kJack) + OutputCorner(i));
            mManager->addAndMakeVisible(output);
            mManager->AddChildComponent(output);
        }
        mManager->UpdateAfterChildrenLoading();
        mManager->addToDesktop(0);
        mManager->setVisible(true);
        // Hung and at rest before the runs.
        for (int tick = 0; tick < 200; ++tick)
            Tick();
    }
    ~Panel() { mManager.reset(); }

    void Tick()
    {
        gNow += CableManager::kTimerMs;
        mManager->timerCallback();
    }
    int StepsOf(int64_t since) const
    {
        int stepped = 0;
        for (const auto& cable : mManager->GetCables())
            stepped += cable->mLastStepTime > static_cast<int>(since) ? 1 : 0;
        return stepped;
    }

    FakeParameterTable mTable;
    FakeControllerGenerator mGenerator{mTable};
    std::unique_ptr<CableManager> mManager;
};

// The same cables, their styles in a window, stepped without the manager.
struct LooseCables {
    LooseCables()
    {
        mWindow.setBounds(0, 0, 1160, 400);
        for (int i = 0; i < kInputs; ++i) {
            const juce::Point<int> from = InputCorner(i) + juce::Point<int>(kJack / 2, kJack / 2);
            const juce::Point<int> to = OutputCorner(i) + juce::Point<int>(kJack / 2, kJack / 2);
            mCables.push_back(std::make_unique<Cable>("Cable Input " + std::to_string(i + 1), from.x, from.y, to.x,
                                                      to.y, &mPhysics));
            mCables.back()->GetStyle().SetWidth(kJack);
            mCables.back()->GetStyle().SetCableColour(juce::Colour(0xffe67e22));
            mWindow.addAndMakeVisible(mCables.back()->GetStyle());
        }
        mWindow.addToDesktop(0);
        mWindow.setVisible(true);
        for (int tick = 0; tick < 200; ++tick)
            Tick();
    }
    ~LooseCables() { mCables.clear(); }

    void Tick()
    {
        gNow += CableManager::kTimerMs;
        for (auto& cable : mCables) {
            cable->Step(static_cast<int>(gNow));
            if (cable->GetStyle().HasMoved(cable->GetPoints()))
                cable->GetStyle().UpdateGeometry(cable->GetPoints());
        }
    }

    juce::Component mWindow;
    CablePhysics mPhysics;
    std::vector<std::unique_ptr<Cable>> mCables;
};

template <typename Fixture> void Run(benchmark::State& state, Fixture& fixture, int stepsPerTick)
{
    double seconds = 0.0;
    long ticks = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int tick = 0; tick < kTicks; ++tick)
            fixture.Tick();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ticks += kTicks;
    }
    state.counters["ms_per_tick"] = 1e3 * seconds / static_cast<double>(ticks);
    state.counters["cables_stepped"] = stepsPerTick;
}

void BM_SixteenCablesDirect(benchmark::State& state)
{
    LooseCables cables;
    Run(state, cables, kInputs);
}

void BM_SixteenVisibleCables(benchmark::State& state)
{
    Panel panel(true);
    const int64_t before = gNow;
    panel.Tick();
    Run(state, panel, panel.StepsOf(before));
}

void BM_SixteenHiddenCables(benchmark::State& state)
{
    Panel panel(false);
    const int64_t before = gNow;
    panel.Tick();
    Run(state, panel, panel.StepsOf(before));
}

} // namespace

BENCHMARK(BM_SixteenCablesDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SixteenVisibleCables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SixteenHiddenCables)->Unit(benchmark::kMillisecond);

// Prints the manager's tick against the cables stepped directly, the hidden
// panel's against the shown one, and each tick's time with the cables it stepped.
int main(int argc, char** argv)
{
    if (const std::optional<int> child = benchsummary::RerunUnderVirtualDisplay(argc, argv, "PV_CABLE_BENCH_CHILD"))
        return *child;
    const ScopedWindowManagerAtoms atoms;
    juce::ScopedJuceInitialiser_GUI gui;
    DeclarativeUI::SetSteadyClock([] { return gNow; });
    const int result = benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        report.PrintRatio("BM_SixteenVisibleCables", "BM_SixteenCablesDirect");
        report.PrintRatio("BM_SixteenHiddenCables", "BM_SixteenVisibleCables");
        for (const char* name : {"BM_SixteenCablesDirect", "BM_SixteenVisibleCables", "BM_SixteenHiddenCables"})
            std::printf("%s: %.3f ms per 25 ms tick (under 3 expected), %.0f cables stepped\n", name,
                        report.Counter(name, "ms_per_tick"), report.Counter(name, "cables_stepped"));
    });
    DeclarativeUI::SetSteadyClock({});
    return result;
}
