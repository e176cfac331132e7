// A patch cable's 40 ms tick, in the same process: the simulation step alone
// (the reference) against the step with the redraw the cable editor does
// after it (the moved check, the geometry update and the painting of the area
// asked for), for a cable at rest and for a cable swept by the pointer, and
// against the same swept cable with the whole editor redrawn at every tick. The
// counters give the repaints asked for per 1000 ticks and the painted pixels as
// a share of the editor's pixels at every tick.
#include "BenchSummary.h"
#include "RepaintCounter.h"
#include "widgets/Cable.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdio>

namespace {

using namespace Norvane::Test;
using Norvane::JuceNorvaneLib::Cable;
using Norvane::JuceNorvaneLib::CablePhysics;

constexpr int kTicks = 1000;
constexpr int kTickMs = 40;

enum class Redraw { None, WhereMoved, Whole };

struct Patch {
    explicit Patch(bool swept) : mSwept(swept)
    {
        mEditor.setBounds(0, 0, 800, 400);
        mCable.GetStyle().SetCableColour(juce::Colour(0xffe67e22));
        mCable.GetStyle().SetWidth(16);
        mEditor.addAndMakeVisible(mCable.GetStyle());
        // Hung and at rest before the runs.
        for (int tick = 0; tick < 500; ++tick)
            Tick(Redraw::WhereMoved);
        mRepaints = &RepaintCounter::On(mCable.GetStyle());
    }
    ~Patch() { mEditor.removeChildComponent(&mCable.GetStyle()); }

    void Tick(Redraw redraw)
    {
        mNow += kTickMs;
        if (mSwept) {
            // Back and forth through the hanging loop, 4 seconds a sweep.
            const double phase = std::fmod(mNow / 4000.0, 1.0);
            mPhysics.mFingerX = 100.0 + 600.0 * (phase < 0.5 ? 2.0 * phase : 2.0 - 2.0 * phase);
            mPhysics.mFingerY = 130.0;
        }
        mCable.Step(mNow);
        if (redraw == Redraw::None)
            return;
        auto& style = mCable.GetStyle();
        mWhole += static_cast<double>(mEditor.getWidth()) * mEditor.getHeight();
        if (redraw == Redraw::Whole || style.HasMoved(mCable.GetPoints())) {
            style.UpdateGeometry(mCable.GetPoints());
            Paint(redraw == Redraw::Whole ? mEditor.getLocalBounds() - style.getPosition() : Asked());
        }
    }

    // The area asked for since the last paint (all of it after a bounds change).
    juce::Rectangle<int> Asked()
    {
        if (!mRepaints)
            return {};
        const juce::Rectangle<int> area =
            mRepaints->mWholeCount > 0 ? mCable.GetStyle().getLocalBounds() : mRepaints->mArea;
        mRepaints->mWholeCount = 0;
        mRepaints->mArea = {};
        return area;
    }

    void Paint(juce::Rectangle<int> area)
    {
        if (area.isEmpty())
            return;
        auto& style = mCable.GetStyle();
        juce::Graphics g(mImage);
        g.setOrigin(style.getPosition());
        g.reduceClipRegion(area);
        style.PaintComponent(g);
        mPainted += static_cast<double>(area.getWidth()) * area.getHeight();
    }

    bool mSwept;
    juce::Component mEditor;
    CablePhysics mPhysics;
    Cable mCable{"Cable Input 1", 100.0, 60.0, 700.0, 60.0, &mPhysics};
    RepaintCounter* mRepaints = nullptr;
    juce::Image mImage{juce::Image::ARGB, 800, 400, true};
    int mNow = 1000;
    double mPainted = 0.0;
    double mWhole = 0.0;
};

void Run(benchmark::State& state, bool swept, Redraw redraw)
{
    Patch patch(swept);
    long rounds = 0;
    patch.mRepaints->mCount = 0;
    patch.mPainted = patch.mWhole = 0.0;
    for (auto _ : state) {
        for (int tick = 0; tick < kTicks; ++tick)
            patch.Tick(redraw);
        ++rounds;
    }
    state.counters["repaints"] = static_cast<double>(patch.mRepaints->mCount) / static_cast<double>(rounds);
    state.counters["painted"] = patch.mWhole > 0.0 ? patch.mPainted / patch.mWhole : 0.0;
}

void BM_RestingStepOnly(benchmark::State& state)
{
    Run(state, false, Redraw::None);
}
void BM_SweptStepOnly(benchmark::State& state)
{
    Run(state, true, Redraw::None);
}
void BM_RestingCable(benchmark::State& state)
{
    Run(state, false, Redraw::WhereMoved);
}
void BM_SweptCable(benchmark::State& state)
{
    Run(state, true, Redraw::WhereMoved);
}
void BM_SweptCableWholeRedraw(benchmark::State& state)
{
    Run(state, true, Redraw::Whole);
}

} // namespace

BENCHMARK(BM_RestingStepOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SweptStepOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestingCable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SweptCable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SweptCableWholeRedraw)->Unit(benchmark::kMillisecond);

// Prints each run's time per 1000 ticks as a multiple of the simulation alone,
// with its repaints per 1000 ticks and the share of a whole redraw it painted.
int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        report.PrintRatio("BM_RestingCable", "BM_RestingStepOnly");
        report.PrintRatio("BM_SweptCable", "BM_SweptStepOnly");
        report.PrintRatio("BM_SweptCableWholeRedraw", "BM_SweptStepOnly");
        for (const char* name : {"BM_RestingCable", "BM_SweptCable", "BM_SweptCableWholeRedraw"}) {
            std::printf("%s: %.0f repaints per %d ticks, %.3f of the editor's pixels painted per tick\n", name,
                        report.Counter(name, "repaints"), kTicks, report.Counter(name, "painted"));
        }
        report.PrintRatio("BM_SweptCable", "BM_SweptCableWholeRedraw");
    });
}
