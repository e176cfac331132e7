// The sampling workstation's screen:
//  - the shipped skin "Halvex Zorv_gui.xml" built whole by the workstation's
//    builder over the fake parameter layer and a preset manager with an
//    empty instrument database, against reading and parsing the same file
//    (the reference);
//  - one repaint of a 1920-pixel wide beat grid of 64 steps (three dashed
//    guides and 63 step lines of five strengths) against 63 one-pixel
//    rectangles filled in plain JUCE calls into the same image.
// Release build, one core, median of repetitions.
#include "BenchSummary.h"
#include "HalvexSkin.h"

#include "BeatGrid.h"

#include "LookAndFeel/NorvaneImageManager.h"
#include "Resources.h"

#include <rapidxml/rapidxml.hpp>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <vector>

namespace {

using Norvane::Palmyre::BeatGrid;
using namespace Norvane::Test;

namespace UI = Norvane::JuceNorvaneLib::DeclarativeUI;

using halvexskin::kSkin;
using halvexskin::Presets;
using halvexskin::SkinBuilder;

Presets& ThePresets()
{
    static Presets presets;
    return presets;
}

void BM_ParseSkin(benchmark::State& state)
{
    for (auto _ : state) {
        std::ifstream in(kSkin, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        std::string bytes = text.str();
        rapidxml::xml_document<char> document;
        document.parse<rapidxml::parse_default>(bytes.data());
        benchmark::DoNotOptimize(document.first_node());
    }
}

void BM_BuildShippedSkin(benchmark::State& state)
{
    Presets& presets = ThePresets();
    bool built = true;
    for (auto _ : state) {
        FakeParameterTable table;
        UI::ViewComp root("View Component");
        SkinBuilder builder(&presets.manager, &root, table);
        built = builder.BuildUI(kSkin, "Halvex Zorv", true) && built;
    }
    if (!built)
        state.SkipWithError("the shipped skin did not build");
}

constexpr int kWidth = 1920;
constexpr int kHeight = 200;
constexpr int32_t kSteps = 64;

void BM_PlainStepLines(benchmark::State& state)
{
    juce::Image image(juce::Image::ARGB, kWidth, kHeight, true);
    juce::Graphics g(image);
    const juce::Colour colour(0xffffffffu);
    for (auto _ : state) {
        for (int32_t i = 1; i < kSteps; ++i) {
            g.setColour(colour.withAlpha(0.25f));
            g.fillRect(static_cast<int>(static_cast<int64_t>(i) * kWidth / kSteps), 0, 1, kHeight);
        }
        benchmark::ClobberMemory();
    }
}

void BM_BeatGridRepaint(benchmark::State& state)
{
    FakeParameterTable table;
    FakeControllerGenerator generator(table);
    table.AddDiscrete(100, "Resolution", {"16", "12", "8", "6", "4"});
    table.AddContinuous(101, "Active", 0.0f);
    table.AddContinuous(102, "ShowSync", 1.0f);
    BeatGrid grid("Grid", &generator, {100, 101, 102}, {"Resolution", "Active", "ShowSync"}, kSteps,
                  juce::Colour(0xffffffffu));
    grid.setSize(kWidth, kHeight);
    juce::Image image(juce::Image::ARGB, kWidth, kHeight, true);
    juce::Graphics g(image);
    for (auto _ : state) {
        grid.PaintComponent(g);
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(BM_ParseSkin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildShippedSkin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainStepLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BeatGridRepaint)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    // The shipped fonts and the built keyboard pictures, at 100 %.
    Norvane::Resources::GetInstance().AddNewResourcesPath(std::string(PV_DATA_RESOURCES) + "/");
    Norvane::Resources::GetInstance().AddNewResourcesPath(std::string(PV_HALVEX_RESOURCES) + "/");
    Norvane::JuceNorvaneLib::NorvaneImageManager::GetInstance().SetSizeFolder("100%");
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        report.PrintRatio("BM_BuildShippedSkin", "BM_ParseSkin");
        report.PrintMilliseconds("BM_BuildShippedSkin");
        report.PrintRatio("BM_BeatGridRepaint", "BM_PlainStepLines");
        report.PrintMilliseconds("BM_BeatGridRepaint");
    });
}
