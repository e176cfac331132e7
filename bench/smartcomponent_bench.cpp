// Smart component trees against plain JUCE component trees of the same shape,
// in the same process: a snapshot of a 1920 x 1080 screen of 1000 captioned
// panels (software renderer), and a resize of a root holding 2000 children
// that follow it in proportion. The cached picture of that screen, as an
// OpenGL-drawn component keeps it, is measured against the full snapshot.
#include "BenchSummary.h"
#include "DeclarativeUI/SmartComponent.h"
#include "widgets/ACachedComponentImage.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using Norvane::JuceNorvaneLib::DeclarativeUI::SmartComponent;

constexpr int kPanels = 1000;
constexpr int kColumns = 40;
constexpr int kCellWidth = 1920 / kColumns;
constexpr int kCellHeight = 1080 / (kPanels / kColumns);
constexpr int kFollowers = 2000;

juce::Rectangle<int> Cell(int index)
{
    return {(index % kColumns) * kCellWidth, (index / kColumns) * kCellHeight, kCellWidth, kCellHeight};
}

std::string Caption(int index)
{
    return "Knob " + std::to_string(index % 100);
}

// What a captioned panel paints, in plain JUCE calls.
class PlainPanel : public juce::Component {
  public:
    explicit PlainPanel(int index) : mCaption(Caption(index)) {}
    void paint(juce::Graphics& g) override
    {
        g.fillAll(juce::Colour(0xff2a2f39));
        g.setColour(juce::Colour(0xff7aacde));
        g.drawRect(getLocalBounds(), 1);
        g.setColour(juce::Colours::white);
        g.setFont(mFont);
        g.drawText(mCaption, getLocalBounds(), juce::Justification::centred, false);
    }

  private:
    juce::String mCaption;
    juce::Font mFont{15.0f};
};

void BM_PlainSnapshot(benchmark::State& state)
{
    juce::Component root;
    root.setBounds(0, 0, 1920, 1080);
    std::vector<std::unique_ptr<PlainPanel>> panels;
    for (int i = 0; i < kPanels; ++i) {
        panels.push_back(std::make_unique<PlainPanel>(i));
        panels.back()->setBounds(Cell(i));
        root.addAndMakeVisible(*panels.back());
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(root.createComponentSnapshot(root.getLocalBounds(), true, 1.0f).getPixelAt(5, 5));
    root.removeAllChildren();
}

// A 1920 x 1080 smart root of 1000 captioned panels.
void BuildSmartScreen(SmartComponent& root)
{
    root.setBounds(0, 0, 1920, 1080);
    for (int i = 0; i < kPanels; ++i) {
        auto* panel = new SmartComponent("panel" + std::to_string(i));
        panel->setBounds(Cell(i));
        panel->mBgColour = juce::Colour(0xff2a2f39);
        panel->mBorder = true;
        panel->mBorderColour = juce::Colour(0xff7aacde);
        panel->mBorderThickness = 1.0f / static_cast<float>(kCellWidth);
        panel->SetTextColour(juce::Colours::white);
        panel->SetText(Caption(i));
        panel->UpdateDrawablesBounds();
        root.addAndMakeVisible(panel);
        root.AddChildComponent(panel);
    }
}

void BM_SmartSnapshot(benchmark::State& state)
{
    SmartComponent root("root");
    BuildSmartScreen(root);
    for (auto _ : state)
        benchmark::DoNotOptimize(root.CreateSnapshot().getPixelAt(5, 5));
}

// The cached picture of an OpenGL-drawn screen when one knob-sized area
// changes: only that area is painted again, against a full snapshot.
void BM_CachedImagePartialUpdate(benchmark::State& state)
{
    SmartComponent root("root");
    BuildSmartScreen(root);
    Norvane::JuceNorvaneLib::ACachedComponentImage cached(&root);
    cached.Update();
    int index = 0;
    for (auto _ : state) {
        cached.invalidate(Cell(index++ % kPanels));
        benchmark::DoNotOptimize(cached.Update());
    }
}

// Places its children in proportion to its size, as a hand-written resized()
// would.
class PlainRoot : public juce::Component {
  public:
    void resized() override
    {
        for (size_t i = 0; i < mChildren.size(); ++i) {
            const juce::Rectangle<float>& r = mRelative[i];
            mChildren[i]->setBounds(juce::roundToInt(r.getX() * getWidth()), juce::roundToInt(r.getY() * getHeight()),
                                    juce::roundToInt(r.getWidth() * getWidth()),
                                    juce::roundToInt(r.getHeight() * getHeight()));
        }
    }
    std::vector<std::unique_ptr<juce::Component>> mChildren;
    std::vector<juce::Rectangle<float>> mRelative;
};

juce::Rectangle<int> FollowerBounds(int index)
{
    return {(index % 50) * 38, (index / 50) * 27, 30, 20};
}

void BM_PlainResize(benchmark::State& state)
{
    PlainRoot root;
    root.setBounds(0, 0, 1920, 1080);
    for (int i = 0; i < kFollowers; ++i) {
        root.mChildren.push_back(std::make_unique<juce::Component>());
        root.mChildren.back()->setBounds(FollowerBounds(i));
        const juce::Rectangle<float> b = FollowerBounds(i).toFloat();
        root.mRelative.push_back(
            {b.getX() / 1920.0f, b.getY() / 1080.0f, b.getWidth() / 1920.0f, b.getHeight() / 1080.0f});
        root.addAndMakeVisible(*root.mChildren.back());
    }
    bool large = false;
    for (auto _ : state) {
        large = !large;
        root.setSize(large ? 2400 : 1920, large ? 1350 : 1080);
    }
    root.removeAllChildren();
}

void BM_SmartResize(benchmark::State& state)
{
    SmartComponent root("root");
    root.setBounds(0, 0, 1920, 1080);
    for (int i = 0; i < kFollowers; ++i) {
        auto* child = new SmartComponent("child" + std::to_string(i));
        child->setBounds(FollowerBounds(i));
        root.addAndMakeVisible(child);
        root.AddChildComponent(child);
    }
    bool large = false;
    for (auto _ : state) {
        large = !large;
        root.setSize(large ? 2400 : 1920, large ? 1350 : 1080);
    }
}

} // namespace

BENCHMARK(BM_PlainSnapshot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmartSnapshot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CachedImagePartialUpdate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainResize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmartResize)->Unit(benchmark::kMillisecond);

// Prints each smart tree's time as a multiple of the plain tree of the same
// shape, and against its budget (150 ms per snapshot, 20 ms per resize);
// medians of the repetitions.
int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        report.PrintRatio("BM_SmartSnapshot", "BM_PlainSnapshot");
        report.PrintRatio("BM_SmartResize", "BM_PlainResize");
        report.PrintRatio("BM_CachedImagePartialUpdate", "BM_SmartSnapshot");
        std::printf("BM_SmartSnapshot: %.3f ms per 1920 x 1080 snapshot of 1000 components (budget 150 ms)\n",
                    report.Seconds("BM_SmartSnapshot") * 1e3);
        std::printf("BM_SmartResize: %.3f ms per resize of a root of 2000 components (budget 20 ms)\n",
                    report.Seconds("BM_SmartResize") * 1e3);
    });
}
