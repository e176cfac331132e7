// Painting 1000 drawables (rounded background, outline, a short caption) into
// a 1920 x 1080 image with the software renderer, as a full screen of widgets
// repaints, against the same rectangles and texts painted with plain JUCE
// calls, in the same process.
#include "DeclarativeUI/Drawable.h"
#include "BenchSummary.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using Norvane::JuceNorvaneLib::ADrawable;

constexpr int kCount = 1000;
constexpr int kColumns = 40;
constexpr int kCellWidth = 1920 / kColumns;
constexpr int kCellHeight = 1080 / (kCount / kColumns);

juce::Rectangle<int> Cell(int index)
{
    return {(index % kColumns) * kCellWidth, (index / kColumns) * kCellHeight, kCellWidth, kCellHeight};
}

std::string Caption(int index)
{
    return "Knob " + std::to_string(index % 100);
}

std::vector<std::unique_ptr<ADrawable>> MakeDrawables()
{
    std::vector<std::unique_ptr<ADrawable>> drawables;
    for (int i = 0; i < kCount; ++i) {
        auto drawable = std::make_unique<ADrawable>("cell");
        drawable->SetSize(kCellWidth, kCellHeight);
        drawable->mBgColour = juce::Colour(0xff2a2f39);
        drawable->mCorners = 15;
        drawable->SetCornerSize(4.0f);
        drawable->mBorder = true;
        drawable->mBorderColour = juce::Colour(0xff7aacde);
        drawable->mBorderThickness = 1.0f / static_cast<float>(kCellWidth);
        drawable->SetTextColour(juce::Colours::white);
        drawable->SetText(Caption(i));
        drawables.push_back(std::move(drawable));
    }
    return drawables;
}

// Paints every cell of a 1920 x 1080 screen, each in its own clipped origin
// as components paint, once per iteration.
template <typename PaintCell> void PaintScreens(benchmark::State& state, PaintCell&& paintCell)
{
    juce::Image image(juce::Image::ARGB, 1920, 1080, true, juce::SoftwareImageType());
    for (auto _ : state) {
        juce::Graphics g(image);
        for (int i = 0; i < kCount; ++i) {
            juce::Graphics::ScopedSaveState saved(g);
            g.setOrigin(Cell(i).getPosition());
            g.reduceClipRegion(0, 0, kCellWidth, kCellHeight);
            paintCell(g, i);
        }
    }
    benchmark::DoNotOptimize(image.getPixelAt(5, 5));
}

void BM_PlainJuce(benchmark::State& state)
{
    const juce::Font font(15.0f);
    PaintScreens(state, [&](juce::Graphics& g, int i) {
        const juce::Rectangle<float> area(0.0f, 0.0f, kCellWidth, kCellHeight);
        g.setColour(juce::Colour(0xff2a2f39));
        g.fillRoundedRectangle(area, 4.0f);
        g.setColour(juce::Colour(0xff7aacde));
        g.drawRoundedRectangle(area.reduced(0.5f), 4.0f, 1.0f);
        g.setColour(juce::Colours::white);
        g.setFont(font);
        g.drawText(Caption(i), 0, 0, kCellWidth, kCellHeight, juce::Justification::centred, false);
    });
}

void BM_Drawables(benchmark::State& state)
{
    const auto drawables = MakeDrawables();
    PaintScreens(state, [&](juce::Graphics& g, int i) { drawables[static_cast<size_t>(i)]->Draw(g); });
}

} // namespace

BENCHMARK(BM_PlainJuce)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Drawables)->Unit(benchmark::kMillisecond);

// Prints the drawables' time as a multiple of plain JUCE painting, and per
// screen against the 100 ms budget (medians of the repetitions).
int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        report.PrintRatio("BM_Drawables", "BM_PlainJuce");
        std::printf("BM_Drawables: %.3f ms per 1920 x 1080 screen (budget 100 ms)\n",
                    report.Seconds("BM_Drawables") * 1e3);
    });
}
