// The matrix and eight-voice screens on the fake parameter layer: one 70 ms
// tick of the LFO display with new LFO values (the point's move, the trail's
// shift and the repaint of the whole display with a full trail) against
// painting the display alone, and the
// destination panel's ShowDestination over 64 slots with 8 rows (switching
// between two destinations, so that every row is re-bound) against reading
// the 64 slots' destinations alone.
#include "BenchSummary.h"
#include "FakeParameters.h"

#include "GalaxyScreen.h"
#include "ModulationsCache.h"
#include "ModulationsDestPanel.h"

#include "widgets/ButtonControlled.h"
#include "widgets/Combobox.h"
#include "widgets/Slider.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using Norvane::JuceNorvaneLib::ModulationsCache;
using Norvane::JuceNorvaneLib::ModulationsDestPanel;
using Norvane::JuceNorvaneLib::MultiModulationsCache;
using Norvane::Wendel::GalaxyScreen;

// The LFO display at 240 pixels with a trail of 50 distinct points.
struct GalaxyRig {
    // The parameters go into the table before the screen is built on their ids, and the trail is
    // filled last, when the screen has its size and has been told that loading is over.
    GalaxyRig()
    {
        table.AddContinuous(1, "x", 0.5f);
        table.AddContinuous(2, "y", 0.5f);
        table.AddContinuous(3, "ax", 0.94f);
        table.AddContinuous(4, "ay", 0.34f);
        screen = std::make_unique<GalaxyScreen>("Galaxy", juce::Colour(0xff10141c), juce::Colour(0xff8fd0ff),
                                                &generator, std::vector<uint32_t>{1, 2, 3, 4});
        screen->setBounds(0, 0, 240, 240);
        screen->UpdateAfterChildrenLoading();
        for (int i = 0; i < GalaxyScreen::kHistorySize; ++i) {
            // Steps of 0.13 radians take 50 points to 6.37, just past a full turn of 6.28. The
            // last point lands 0.09 beyond the first and short of the second at 0.13, so none
            // coincide. The values stay within 0.1 to 0.9 for x and 0.2 to 0.8 for y, inside the
            // normalised range.
            const float phase = 0.13f * static_cast<float>(i);
            table.SetValue(1, 1, 0.5f + 0.4f * std::cos(phase));
            table.SetValue(1, 2, 0.5f + 0.3f * std::sin(phase));
        }
    }
    // Draws the component and its children into an off-screen image, so neither a window nor the
    // system's repaint scheduling takes part in the time.
    void Paint()
    {
        juce::Graphics g(image);
        screen->paintEntireComponent(g, true);
    }
    // Members are destroyed in reverse order, so the screen goes before the generator it was given
    // a pointer to, and the generator before the table it refers to. Keep this order when adding
    // members.
    FakeParameterTable table;
    FakeControllerGenerator generator{table};
    std::unique_ptr<GalaxyScreen> screen;
    juce::Image image{juce::Image::ARGB, 240, 240, true};
};

// The baseline for the tick: the trail stays as the constructor left it, and nothing but the
// painting is timed.
void BM_GalaxyPaint(benchmark::State& state)
{
    GalaxyRig rig;
    for (auto _ : state)
        rig.Paint();
}

// Each pass sets both values, runs the timer's work and paints, so the ratio to BM_GalaxyPaint
// shows what the update costs on top of the drawing.
void BM_GalaxyTick(benchmark::State& state)
{
    GalaxyRig rig;
    int step = 0;
    // Wrapping after 97 steps keeps the motion smooth: step 96 is at 12.48 radians, almost two
    // full turns (12.57), so the return to 0 moves the point by about 0.09, less than the usual
    // 0.13.
    for (auto _ : state) {
        // The LFOs moved since the last tick, so the trail stays 50 points long.
        const float phase = 0.13f * static_cast<float>(step++ % 97);
        rig.table.SetValue(1, 1, 0.5f + 0.4f * std::cos(phase));
        rig.table.SetValue(1, 2, 0.5f + 0.3f * std::sin(phase));
        // Called directly, so ticks follow one another at the loop's pace without waiting for a
        // timer or a message loop.
        rig.screen->RunTimerStep();
        rig.Paint();
    }
}

constexpr int32_t kSlots = 64;
constexpr int32_t kRows = 8;
// Nine items, so item i has the normalised value i / 8: "none" is 0, "a" is 0.125 and "h" is 1.
const std::vector<std::string> kItems{"none", "a", "b", "c", "d", "e", "f", "g", "h"};

// One layer of 64 slots of 4 parameters (from id 1000), 8 on each of the
// destinations 1 to 8, and a panel of 8 rows.
struct PanelRig {
    // Builds from the bottom up: slot parameters, the rows' own parameters, the cache over the
    // slots, the panel on that cache, and then the row widgets.
    PanelRig()
    {
        std::vector<uint32_t> ids;
        for (int32_t slot = 0; slot < kSlots; ++slot) {
            // Slot 0 takes ids 1000 to 1003 and slot 63 takes 1252 to 1255. The ids are pushed
            // slot by slot in the order source, destination, amount, quantize.
            const int32_t id = 1000 + slot * 4;
            table.AddDiscrete(id, "src", kItems, 1.0f / 8.0f);
            // Slot 0 gets 1/8 (item "a"), slot 7 gets 8/8 ("h") and slot 8 is back at "a". No slot
            // is left on "none", and each destination has as many slots as the panel has rows.
            table.AddDiscrete(id + 1, "dest", kItems, static_cast<float>(1 + slot % 8) / 8.0f);
            table.AddContinuous(id + 2, "amount", 0.5f);
            table.AddDiscrete(id + 3, "quantize", {"off", "on"});
            for (int32_t role = 0; role < 4; ++role)
                ids.push_back(static_cast<uint32_t>(id + role));
        }
        // Every row's widgets are created on these same three parameters, so they have valid ids
        // before the panel first shows a destination.
        table.AddDiscrete(1, "row source", kItems);
        table.AddContinuous(2, "row amount", 0.5f);
        table.AddDiscrete(3, "row quantize", {"off", "on"});
        std::vector<std::unique_ptr<ModulationsCache>> caches;
        caches.push_back(std::make_unique<ModulationsCache>(&generator, ids, 4));
        modulations = std::make_unique<MultiModulationsCache>("mm", &presets, &generator, std::move(caches));
        panel = std::make_unique<ModulationsDestPanel>("Dest", modulations.get(), kRows);
        panel->setBounds(0, 0, 420, 40 * kRows);
        Norvane::JuceNorvaneLib::SliderAttributes bar;
        bar.mStyle = Norvane::JuceNorvaneLib::kHorizontalBar;
        // Rows count from 1, and the widget names join the panel's name "Dest", the role and that
        // number, as in "Dest_Amount3_Bis". All of them are added before
        // UpdateAfterChildrenLoading runs.
        for (int32_t i = 1; i <= kRows; ++i) {
            const std::string n = std::to_string(i);
            Add(new Norvane::JuceNorvaneLib::Combobox("Dest_Src" + n, &generator, std::vector<uint32_t>{1}), i, 0);
            Add(new Norvane::JuceNorvaneLib::Slider("Dest_Amount" + n, bar, &generator, 2), i, 130);
            Add(new Norvane::JuceNorvaneLib::Slider("Dest_Amount" + n + "_Bis", bar, &generator, 2), i, 260);
            Add(new Norvane::JuceNorvaneLib::ButtonControlled("Dest_Quantize" + n, true, &generator, 3), i, 380);
        }
        panel->UpdateAfterChildrenLoading();
    }
    // Destroys the panel while the caches, the preset manager and the generator still exist, since
    // it holds a raw pointer to the caches.
    ~PanelRig() { panel.reset(); }
    // Rows are 40 pixels apart from 4 down: row 1 starts at 4 and row 8 at 284, within the panel's
    // height of 320.
    void Add(Norvane::JuceNorvaneLib::DeclarativeUI::SmartComponent* child, int32_t row, int x)
    {
        child->setBounds(x, 4 + (row - 1) * 40, 120, 30);
        panel->AddChildComponent(child);
    }
    FakeParameterTable table;
    FakeControllerGenerator generator{table};
    FakePresetManager presets;
    std::unique_ptr<MultiModulationsCache> modulations;
    std::unique_ptr<ModulationsDestPanel> panel;
};

// Visits the slots without touching any widget. The sum is handed to DoNotOptimize so that the
// reads cannot be dropped.
void BM_ReadDestinations(benchmark::State& state)
{
    PanelRig rig;
    ModulationsCache& cache = *rig.modulations->GetActiveCache();
    for (auto _ : state) {
        int32_t sum = 0;
        for (int32_t slot = 0; slot < kSlots; ++slot)
            sum += cache.IsSlotUsed(slot) ? cache.GetDestinationIndex(slot) : 0;
        benchmark::DoNotOptimize(sum);
    }
}

void BM_ShowDestination(benchmark::State& state)
{
    PanelRig rig;
    int32_t destination = 1;
    for (auto _ : state) {
        rig.panel->ShowDestination(destination);
        destination = destination == 1 ? 2 : 1;
    }
    // Computed after the timed loop. The rig puts eight slots on each destination, so a count of 8
    // tells that the last call filled the whole panel.
    state.counters["rows shown"] = static_cast<double>(
        std::count_if(rig.panel->GetRows().begin(), rig.panel->GetRows().end(),
                      [](const ModulationsDestPanel::SourceRow& row) { return row.mSlot != -1; }));
}

} // namespace

BENCHMARK(BM_GalaxyPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GalaxyTick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDestinations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowDestination)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // JUCE must be initialised before any rig creates components, and this object outlives every
    // benchmark because they all run inside the call below.
    juce::ScopedJuceInitialiser_GUI gui;
    const int result = benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        report.PrintRatio("BM_GalaxyTick", "BM_GalaxyPaint");
        report.PrintMilliseconds("BM_GalaxyTick");
        report.PrintRatio("BM_ShowDestination", "BM_ReadDestinations");
        report.PrintMilliseconds("BM_ShowDestination");
    });
    return result;
}
