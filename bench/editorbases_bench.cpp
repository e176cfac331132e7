// The editor bases in the same process. The result list's paint inside its
// zoomable view, for 1000 and for 100000 rows, against painting the same
// number of rows directly: both lists cost only their visible rows (the rows
// fetched per paint are counted). The envelope's path rebuilt with nothing
// changed, and with a point moving every time, against building the same path
// directly: the unchanged rebuild asks for no repaint.
#include "BenchSummary.h"
#include "EditorBaseDoubles.h"
#include "RepaintCounter.h"
#include "widgets/ZoomableComponent.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <memory>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;

constexpr int kWidth = 300;
constexpr int kHeight = 200;
constexpr int kRowHeight = 20;

struct ListView {
    explicit ListView(int rows) : mRows(rows)
    {
        ZoomableComponent::Options options;
        options.mAttached = "List";
        mZoom = std::make_unique<ZoomableComponent>("Zoom", options);
        mZoom->setBounds(0, 0, kWidth, kHeight);
        mList = new TextResultList("List", TestResultListAttributes(), &mRows);
        mList->setBounds(0, 0, kWidth, kRowHeight);
        mZoom->addAndMakeVisible(mList);
        mZoom->AddChildComponent(mList);
        mList->UpdateAfterChildrenLoading();
        mZoom->UpdateAfterChildrenLoading();
        mList->InitAfterAllGUILoaded(mZoom.get());
        mZoom->GetViewport().setViewPosition(0, (rows / 2) * kRowHeight);
    }
    CountingRows mRows;
    std::unique_ptr<ZoomableComponent> mZoom;
    TextResultList* mList;
};

void PaintList(benchmark::State& state, int rows)
{
    ListView view(rows);
    juce::Image image(juce::Image::ARGB, kWidth, kHeight, true);
    long fetched = 0;
    long paints = 0;
    for (auto _ : state) {
        view.mRows.mFetched.clear();
        juce::Graphics g(image);
        view.mZoom->paintEntireComponent(g, true);
        fetched += static_cast<long>(view.mRows.mFetched.size());
        ++paints;
    }
    state.counters["rows"] = static_cast<double>(fetched) / static_cast<double>(paints);
}

void BM_PaintList1000(benchmark::State& state)
{
    PaintList(state, 1000);
}

void BM_PaintList100000(benchmark::State& state)
{
    PaintList(state, 100000);
}

// The reference: the background and twelve rows of two cells, painted directly.
void BM_PaintRowsDirectly(benchmark::State& state)
{
    juce::Image image(juce::Image::ARGB, kWidth, kHeight, true);
    const ResultListAttributes look = TestResultListAttributes();
    const juce::Font font = juce::Font().withPointHeight(14.0f);
    for (auto _ : state) {
        juce::Graphics g(image);
        g.setColour(look.mBgColour);
        g.fillAll();
        g.setFont(font);
        for (int row = 0; row < 12; ++row) {
            g.setColour(look.mTextColourA);
            g.drawText("Row " + juce::String(50000 + row), 12, row * kRowHeight, 170, kRowHeight,
                       juce::Justification::centredLeft, false);
            g.setColour(look.mTextColourB);
            g.drawText("Detail", 183, row * kRowHeight, 110, kRowHeight, juce::Justification::centredLeft, false);
        }
    }
}

struct Envelope {
    Envelope()
    {
        TableEnvelope::AddParameters(mTable, 1, 8,
                                     {{0.0f, 0.0f}, {0.1f, 1.0f}, {0.4f, 0.6f}, {0.7f, 0.5f}, {1.0f, 0.0f}});
        for (int k = 0; k < 4; ++k)
            mTable.SetValue(0, 1 + 1 + 2 * 8 + k, 0.7f);
        mEnvelope = std::make_unique<TableEnvelope>("Env", mTable, 1, 8);
        mEnvelope->setBounds(0, 0, 400, 200);
        mEnvelope->setVisible(true);
        mEnvelope->UpdateAfterChildrenLoading();
        mRepaints = &RepaintCounter::On(*mEnvelope);
    }
    FakeParameterTable mTable;
    std::unique_ptr<TableEnvelope> mEnvelope;
    RepaintCounter* mRepaints = nullptr;
};

void Rebuild(benchmark::State& state, bool moving)
{
    Envelope envelope;
    DraggablePoint& point = *envelope.mEnvelope->GetPoint(2);
    const int start = envelope.mRepaints->mCount;
    long rounds = 0;
    for (auto _ : state) {
        if (moving)
            point.SetCentrePosition(160 + static_cast<int>(rounds % 2), 80);
        envelope.mEnvelope->RebuildPath();
        ++rounds;
    }
    state.counters["repaints"] = static_cast<double>(envelope.mRepaints->mCount - start) / static_cast<double>(rounds);
}

void BM_RebuildUnchanged(benchmark::State& state)
{
    Rebuild(state, false);
}

void BM_RebuildMoving(benchmark::State& state)
{
    Rebuild(state, true);
}

// The reference: the same curve's path built directly, once per point of width.
void BM_BuildPathDirectly(benchmark::State& state)
{
    for (auto _ : state) {
        juce::Path path;
        path.startNewSubPath(-5.0f, 200.0f);
        for (int x = 0; x <= 400; ++x)
            path.lineTo(static_cast<float>(x), 100.0f + 50.0f * std::sin(static_cast<float>(x) * 0.02f));
        path.lineTo(405.0f, 200.0f);
        path.closeSubPath();
        benchmark::DoNotOptimize(path);
    }
}

} // namespace

BENCHMARK(BM_PaintRowsDirectly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintList1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintList100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildPathDirectly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RebuildUnchanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RebuildMoving)->Unit(benchmark::kMicrosecond);

// Prints each list's paint as a multiple of the direct paint, with the rows
// fetched per paint, and each rebuild as a multiple of the direct path, with
// its repaints per rebuild.
int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        for (const char* name : {"BM_PaintList1000", "BM_PaintList100000"}) {
            report.PrintRatio(name, "BM_PaintRowsDirectly");
            std::printf("%s: %.0f rows fetched per paint\n", name, report.Counter(name, "rows"));
        }
        for (const char* name : {"BM_RebuildUnchanged", "BM_RebuildMoving"}) {
            report.PrintRatio(name, "BM_BuildPathDirectly");
            std::printf("%s: %.2f repaints per rebuild\n", name, report.Counter(name, "repaints"));
        }
    });
}
