// A knob of a 64-frame strip told of parameter changes, against a bound view
// that does nothing with them, in the same process, on the interface's fake
// parameter layer. Changes that stay inside one frame must request no
// repaint; changes to another frame request one each. Repaint requests are
// counted where JUCE hands them to a component's cached image.
#include "BenchSummary.h"
#include "FakeParameters.h"
#include "widgets/Slider.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

namespace {

using namespace Norvane::Test;
using Norvane::JuceNorvaneLib::Slider;
using Norvane::JuceNorvaneLib::SliderAttributes;

constexpr int32_t kParam = 7;

// Counts the repaint requests that reach the component.
class RepaintCounter : public juce::CachedComponentImage {
  public:
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++mRequests;
        return false;
    }
    bool invalidate(const juce::Rectangle<int>&) override
    {
        ++mRequests;
        return false;
    }
    void releaseResources() override {}
    int64_t mRequests = 0;
};

class QuietView : public UI::IViewControlled {
  public:
    using UI::IViewControlled::IViewControlled;
    void UpdateViewFromModel(int32_t paramId) override { benchmark::DoNotOptimize(paramId); }
};

struct Fixture {
    Fixture() { mTable.AddContinuous(kParam, "Cutoff", 0.5f); }
    FakeParameterTable mTable;
    FakeControllerGenerator mGenerator{mTable};
};

// The reference: the same notifications reaching a view that ignores them.
void BM_QuietView(benchmark::State& state)
{
    Fixture fixture;
    QuietView view(&fixture.mGenerator, kParam, nullptr);
    bool high = false;
    for (auto _ : state) {
        high = !high;
        fixture.mTable.SetValue(2, kParam, high ? 0.5080f : 0.5030f);
    }
}

void RunKnob(benchmark::State& state, float low, float high)
{
    Fixture fixture;
    SliderAttributes attributes;
    attributes.mImageNb = 64;
    Slider knob("Knob", attributes, &fixture.mGenerator, kParam);
    knob.setBounds(0, 0, 48, 48);
    knob.setVisible(true);
    auto* counter = new RepaintCounter;
    knob.setCachedComponentImage(counter);
    // Installing the counter repaints once.
    counter->mRequests = 0;
    bool up = false;
    for (auto _ : state) {
        up = !up;
        fixture.mTable.SetValue(2, kParam, up ? high : low);
    }
    state.counters["repaints"] = static_cast<double>(counter->mRequests);
    state.counters["frame"] = knob.GetCurrentFrame();
}

// Both values show frame 33 (0.5 to 0.515).
void BM_KnobSameFrame(benchmark::State& state)
{
    RunKnob(state, 0.5030f, 0.5080f);
}

void BM_KnobNewFrame(benchmark::State& state)
{
    RunKnob(state, 0.25f, 0.75f);
}

} // namespace

BENCHMARK(BM_QuietView)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KnobSameFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KnobNewFrame)->Unit(benchmark::kMicrosecond);

// Prints the knob's time per change as a multiple of the quiet view's, with
// the repaints it requested (none when the frame stays the same).
int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        for (const char* name : {"BM_KnobSameFrame", "BM_KnobNewFrame"}) {
            report.PrintRatio(name, "BM_QuietView");
            std::printf("%s: %.0f repaints requested, frame %.0f shown\n", name, report.Counter(name, "repaints"),
                        report.Counter(name, "frame"));
        }
    });
}
