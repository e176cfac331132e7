// The browser's result list and filter lists in the same process, with
// 10 000 result rows: replacing the rows and laying the list out again
// against copying the same rows, painting one page of the list inside its
// zoomable view against painting the same rows directly, and refilling five
// filter lists after a selection (values, then the matching set) against
// building the same sets directly.
#include "BenchSummary.h"
#include "EditorBaseDoubles.h"

#include "PresetBrowser/PresetBrowserResultList.h"
#include "PresetBrowser/SmartFilledComponent.h"
#include "widgets/ZoomableComponent.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;

constexpr int kRows = 10000;
constexpr int kWidth = 400;
constexpr int kHeight = 300;

std::vector<SBrowserRow> MakeRows(int variant)
{
    std::vector<SBrowserRow> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i)
        rows.push_back({"Preset " + std::to_string(i + variant), "Type " + std::to_string(i % 12), i % 7 == 0,
                        i % 5 == 0, i % 11 == 0});
    return rows;
}

struct ResultView {
    ResultView()
    {
        ZoomableComponent::Options options;
        options.mAttached = "PRL";
        mZoom = std::make_unique<ZoomableComponent>("Zoom", options);
        mZoom->setBounds(0, 0, kWidth, kHeight);
        mList = new PresetBrowserResultList("PRL", TestResultListAttributes());
        mList->setBounds(0, 0, kWidth, 20);
        mZoom->addAndMakeVisible(mList);
        mZoom->AddChildComponent(mList);
        mList->UpdateAfterChildrenLoading();
        mZoom->UpdateAfterChildrenLoading();
        mList->InitAfterAllGUILoaded(mZoom.get());
        mList->mRows = MakeRows(0);
        mList->RowsChanged();
        mZoom->GetViewport().setViewPosition(0, (kRows / 2) * mList->GetRowHeight());
    }
    std::unique_ptr<ZoomableComponent> mZoom;
    PresetBrowserResultList* mList;
};

void BM_ReplaceRows(benchmark::State& state)
{
    ResultView view;
    const std::vector<SBrowserRow> rows[2] = {MakeRows(1), MakeRows(2)};
    long round = 0;
    for (auto _ : state) {
        view.mList->mRows = rows[round++ % 2];
        view.mList->RowsChanged();
    }
}

// The reference: the same rows copied into a vector.
void BM_CopyRows(benchmark::State& state)
{
    const std::vector<SBrowserRow> rows[2] = {MakeRows(1), MakeRows(2)};
    std::vector<SBrowserRow> target;
    long round = 0;
    for (auto _ : state) {
        target = rows[round++ % 2];
        benchmark::DoNotOptimize(target.data());
    }
}

void BM_PaintPage(benchmark::State& state)
{
    ResultView view;
    juce::Image image(juce::Image::ARGB, kWidth, kHeight, true);
    for (auto _ : state) {
        juce::Graphics g(image);
        view.mZoom->paintEntireComponent(g, true);
    }
}

// The reference: the background and a page of rows of two cells, painted directly.
void BM_PaintPageDirectly(benchmark::State& state)
{
    juce::Image image(juce::Image::ARGB, kWidth, kHeight, true);
    const ResultListAttributes look = TestResultListAttributes();
    const juce::Font font = juce::Font().withPointHeight(18.0f);
    const int h = 26;
    for (auto _ : state) {
        juce::Graphics g(image);
        g.setColour(look.mBgColour);
        g.fillAll();
        g.setFont(font);
        for (int row = 0; row < kHeight / h + 2; ++row) {
            g.setColour(look.mTextColourA);
            g.drawText("Preset " + juce::String(5000 + row), 16, row * h, 190, h, juce::Justification::centredLeft,
                       false);
            g.setColour(look.mTextColourB);
            g.drawText("Type 3", 210, row * h, 140, h, juce::Justification::centredLeft, false);
        }
    }
}

std::vector<std::string> Values(const std::string& stem, int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(stem + " " + std::to_string(i));
    return names;
}

const int kListSizes[5] = {24, 40, 30, 8, 12};

void BM_RefillFilterLists(benchmark::State& state)
{
    SmartFilledAttributes a;
    a.mTable = "Types";
    a.mItemHeight = 20.0;
    std::vector<std::unique_ptr<SmartFilledComponent>> lists;
    std::vector<std::vector<std::string>> values;
    for (int k = 0; k < 5; ++k) {
        lists.push_back(std::make_unique<SmartFilledComponent>("List", a, nullptr));
        lists.back()->setBounds(0, 0, 300, 20);
        values.push_back(Values("Value", kListSizes[k]));
    }
    long round = 0;
    for (auto _ : state) {
        for (int k = 0; k < 5; ++k) {
            const std::vector<std::string>& all = values[size_t(k)];
            lists[size_t(k)]->SetItems(all, true, false);
            lists[size_t(k)]->UpdateHeightToFit();
            const std::vector<std::string> matching(all.begin(), all.begin() + 1 + (round % all.size()));
            lists[size_t(k)]->SetMatchingItems(matching);
        }
        ++round;
    }
}

// The reference: the same values and matching sets built directly.
void BM_BuildValueSets(benchmark::State& state)
{
    std::vector<std::vector<std::string>> values;
    for (int k = 0; k < 5; ++k)
        values.push_back(Values("Value", kListSizes[k]));
    long round = 0;
    for (auto _ : state) {
        for (const std::vector<std::string>& all : values) {
            std::set<std::string> shown(all.begin(), all.end());
            std::set<std::string> matching(all.begin(), all.begin() + 1 + (round % all.size()));
            benchmark::DoNotOptimize(shown.size() + matching.size());
        }
        ++round;
    }
}

} // namespace

BENCHMARK(BM_CopyRows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplaceRows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintPageDirectly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildValueSets)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefillFilterLists)->Unit(benchmark::kMicrosecond);

// Prints each widget's work as a multiple of its reference.
int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        report.PrintRatio("BM_ReplaceRows", "BM_CopyRows");
        report.PrintRatio("BM_PaintPage", "BM_PaintPageDirectly");
        report.PrintRatio("BM_RefillFilterLists", "BM_BuildValueSets");
    });
}
