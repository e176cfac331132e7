// A drag over a soft knob: 250 mouse moves, each written through the knob's
// value path (sensitivity, rounding, the controller, the signals) and the
// knob repainted, against the same 250 writes made directly through a
// controller and the same ring painted with plain JUCE calls, in the same
// process, on the interface's fake parameter layer.
#include "BenchSummary.h"
#include "FakeParameters.h"
#include "widgets/sliders/SliderViews.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <memory>

namespace {

using namespace Norvane::Test;
using Norvane::JuceNorvaneLib::ISliderAttribute;
using Norvane::JuceNorvaneLib::SoftKnob;
namespace UI = Norvane::JuceNorvaneLib::DeclarativeUI;

// Both benchmarks register this id in a table of their own before using it, so neither sees values
// left by the other.
constexpr int32_t kParam = 7;
// 250 moves of 0.004 take the direct writes from 0.004 through 0.5 (move 125) to 1.0.
constexpr int kMoves = 250;

// Lets the knob obtain its controllers from a fake table. It holds the table by reference, so the
// table has to outlive it and the controllers made from it.
class Generator : public UI::IParameterControllerGenerator {
  public:
    explicit Generator(FakeParameterTable& table) : mTable(table) {}
    Norvane::JuceNorvaneLib::IParameterController* CreateParameterController(int32_t id, UI::SmartComponent*,
                                                                             UI::IViewControlled* view) override
    {
        // The generator keeps no pointer to the new controller, so freeing it falls to whoever
        // asked for it.
        return new FakeParameterController(mTable, id, view);
    }
    void RebindParameterController(Norvane::JuceNorvaneLib::IParameterController* controller, int32_t id) override
    {
        // The cast is unchecked: the controller must be a FakeParameterController, as those made
        // above are.
        static_cast<FakeParameterController*>(controller)->Rebind(id);
    }

  private:
    FakeParameterTable& mTable;
};

// Builds an event at (50, y) for a press made at (50, 300), with no modifier keys. The benchmark
// hands it straight to the knob's handlers, so a y beyond the knob's height of 100 still arrives.
juce::MouseEvent Drag(juce::Component& component, int y)
{
    const juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(source, juce::Point<float>(50.0f, static_cast<float>(y)), {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &component, &component, now, juce::Point<float>(50.0f, 300.0f), now, 1, true);
}

// The ring runs from -153 to 153 degrees, clockwise from the top. A value of 0.5 ends the arc at
// -153 + 306 * 0.5 = 0, the top; a value of 0 gives an arc of no length.
void PaintRing(juce::Graphics& g, float value)
{
    const float angle = 0.85f * juce::MathConstants<float>::pi;
    juce::Path background;
    background.addPieSegment(2.0f, 2.0f, 96.0f, 96.0f, -angle, angle, 0.6f);
    g.setColour(juce::Colour(0xff2c3e50));
    g.fillPath(background);
    juce::Path arc;
    arc.addPieSegment(2.0f, 2.0f, 96.0f, 96.0f, -angle, -angle + 2.0f * angle * value, 0.6f);
    g.setColour(juce::Colour(0xff1abc9c));
    g.fillPath(arc);
}

void BM_DirectWritesAndPaint(benchmark::State& state)
{
    FakeParameterTable table;
    table.AddContinuous(kParam, "Cutoff", 0.0f);
    FakeParameterController controller(table, kParam, nullptr);
    juce::Image image(juce::Image::ARGB, 100, 100, true, juce::SoftwareImageType());
    for (auto _ : state) {
        table.mEdits.clear();
        controller.BeginEdit();
        for (int i = 1; i <= kMoves; ++i) {
            controller.SetValue(static_cast<float>(i) * 0.004f, true);
            juce::Graphics g(image);
            PaintRing(g, controller.GetValue());
        }
        controller.EndEdit();
        // Back to 0 once the edit has ended, so the next iteration starts from the same value.
        controller.SetValue(0.0f, false);
    }
    // Reading a pixel that lies on the ring gives the painting a visible use.
    benchmark::DoNotOptimize(image.getPixelAt(5, 50));
}

void BM_SoftKnobDrag(benchmark::State& state)
{
    FakeParameterTable table;
    table.AddContinuous(kParam, "Cutoff", 0.0f);
    Generator generator(table);
    // Table, generator and knob are declared in this order so that they are destroyed in reverse,
    // the knob first.
    SoftKnob knob("knob", ISliderAttribute(), generator, {static_cast<uint32_t>(kParam)});
    knob.setBounds(0, 0, 100, 100);
    knob.mBgColour = juce::Colour(0xff2c3e50);
    knob.mForegroundColour = juce::Colour(0xff1abc9c);
    juce::Image image(juce::Image::ARGB, 100, 100, true, juce::SoftwareImageType());
    for (auto _ : state) {
        table.mEdits.clear();
        knob.mouseDown(Drag(knob, 300));
        for (int i = 1; i <= kMoves; ++i) {
            // The pointer climbs one pixel a move, from 299 down to y = 50 at the last.
            knob.mouseDrag(Drag(knob, 300 - i));
            juce::Graphics g(image);
            knob.PaintComponent(g);
        }
        knob.mouseUp(Drag(knob, 300 - kMoves));
        // Resets the entry directly, without a further gesture on the knob.
        table.Find(kParam)->mValue = 0.0f;
    }
    benchmark::DoNotOptimize(image.getPixelAt(5, 50));
}

} // namespace

BENCHMARK(BM_DirectWritesAndPaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SoftKnobDrag)->Unit(benchmark::kMicrosecond);

// Prints the knob's drag as a multiple of the direct writes and painting.
int main(int argc, char** argv)
{
    // Has to exist before the first component or mouse source is used, and to outlast the whole
    // run.
    juce::ScopedJuceInitialiser_GUI juce;
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        report.PrintRatio("BM_SoftKnobDrag", "BM_DirectWritesAndPaint");
    });
}
