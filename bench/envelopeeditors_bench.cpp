// The concrete envelope editors on the fake parameter layer, in the same
// process. A point parameter of the multi-segment editor written again with
// its own value (an echo, a host re-sending automation) and written with a
// new value every time, against the central setter writing a parameter no
// view follows; the same for a point of the generic editor's 8-byte data.
// The echo rebuilds no path: the path changes per update are counted.
#include "BenchSummary.h"
#include "UITestKit.h"

#include "DeclarativeUI/SmartComponent.h"
#include "widgets/BasicMultiPointEnvelopEditor.h"
#include "widgets/MultiPointEnvelopEditor.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;

constexpr int kPoints = 8;
constexpr int32_t kUnfollowed = 999;

struct Editors {
    Editors()
    {
        mBuilder.AddContinuous(kUnfollowed, "Unfollowed", 0.5f);
        // Multi-segment: X and Y per point from 1, tensions, the count.
        std::string segment;
        for (int k = 0; k < kPoints; ++k) {
            const float x = static_cast<float>(k) / static_cast<float>(kPoints - 1);
            mBuilder.AddContinuous(1 + 2 * k, "Seg X" + std::to_string(k), x);
            mBuilder.AddContinuous(2 + 2 * k, "Seg Y" + std::to_string(k), k % 2 ? 0.8f : 0.3f);
            segment += "<multiple_params param=\"Seg X" + std::to_string(k) + "\"/><multiple_params param=\"Seg Y" +
                       std::to_string(k) + "\"/>";
        }
        for (int k = 0; k + 1 < kPoints; ++k) {
            mBuilder.AddContinuous(100 + k, "Seg T" + std::to_string(k), 0.7f);
            segment += "<multiple_params param=\"Seg T" + std::to_string(k) + "\"/>";
        }
        mBuilder.AddDiscrete(200, "EnvelopLastActivePointIndex", {"1", "2", "3", "4", "5", "6", "7", "8"}, 1.0f);
        segment += "<multiple_params param=\"EnvelopLastActivePointIndex\"/>";
        mSegmentXml = std::make_unique<XmlFromString>(
            "<multisegment x=\"0\" y=\"0\" w=\"400\" h=\"200\" segment-color=\"ff3fc1c9\" max-points=\"8\">" + segment +
            "</multisegment>");
        mSegment.reset(BasicMultiPointEnvelopEditor::Create(mSegmentXml->Root(), "Seg", mBuilder));
        Place(*mSegment);

        // Generic: one data parameter per point from 300, tensions, the count.
        std::string generic;
        for (int k = 0; k < kPoints; ++k) {
            const float xy[2] = {static_cast<float>(k) / static_cast<float>(kPoints - 1), k % 2 ? 0.8f : 0.3f};
            mBuilder.AddData(300 + k, "Gen P" + std::to_string(k), 8);
            mBuilder.SetData(0, 300 + k, xy, sizeof(xy));
            generic += "<multiple_params param=\"Gen P" + std::to_string(k) + "\" title=\"P\"/>";
        }
        for (int k = 0; k + 1 < kPoints; ++k) {
            mBuilder.AddContinuous(320 + k, "Gen T" + std::to_string(k), 0.7f);
            generic += "<multiple_params param=\"Gen T" + std::to_string(k) + "\" title=\"T\"/>";
        }
        mBuilder.AddContinuous(330, "Gen Count", 1.0f);
        generic += "<multiple_params param=\"Gen Count\" title=\"EnvelopLastActivePointIndex\"/>";
        mGenericXml = std::make_unique<XmlFromString>("<multipointenvelopeditor x=\"0\" y=\"0\" w=\"400\" h=\"200\" "
                                                      "segment-color=\"ff3fc1c9\" max-points=\"8\">" +
                                                      generic + "</multipointenvelopeditor>");
        mGeneric.reset(MultiPointEnvelopEditor::Create(mGenericXml->Root(), "Gen", mBuilder));
        Place(*mGeneric);
    }
    void Place(IMultiPointEnvelopeEditor& editor)
    {
        editor.setBounds(0, 0, 400, 200);
        editor.setVisible(true);
        editor.UpdateAfterChildrenLoading();
    }

    TestUIBuilder mBuilder;
    std::unique_ptr<XmlFromString> mSegmentXml;
    std::unique_ptr<XmlFromString> mGenericXml;
    std::unique_ptr<BasicMultiPointEnvelopEditor> mSegment;
    std::unique_ptr<MultiPointEnvelopEditor> mGeneric;
};

Editors& Shared()
{
    static Editors editors;
    return editors;
}

void BM_SetterOnly(benchmark::State& state)
{
    Editors& editors = Shared();
    long rounds = 0;
    for (auto _ : state)
        editors.mBuilder.SetValue(0, kUnfollowed, (++rounds % 2) ? 0.25f : 0.75f);
}

void SegmentUpdates(benchmark::State& state, bool moving)
{
    Editors& editors = Shared();
    const int start = editors.mSegment->GetPathChangeCount();
    long rounds = 0;
    for (auto _ : state) {
        const float y = moving && (rounds % 2) ? 0.6f : 0.8f;
        editors.mBuilder.SetValue(0, 4, y);
        ++rounds;
    }
    state.counters["paths"] =
        static_cast<double>(editors.mSegment->GetPathChangeCount() - start) / static_cast<double>(rounds);
}

void GenericUpdates(benchmark::State& state, bool moving)
{
    Editors& editors = Shared();
    const int start = editors.mGeneric->GetPathChangeCount();
    long rounds = 0;
    for (auto _ : state) {
        const float xy[2] = {1.0f / 7.0f, moving && (rounds % 2) ? 0.6f : 0.8f};
        editors.mBuilder.SetData(0, 301, xy, sizeof(xy));
        ++rounds;
    }
    state.counters["paths"] =
        static_cast<double>(editors.mGeneric->GetPathChangeCount() - start) / static_cast<double>(rounds);
}

void BM_SegmentEcho(benchmark::State& state)
{
    SegmentUpdates(state, false);
}

void BM_SegmentMoving(benchmark::State& state)
{
    SegmentUpdates(state, true);
}

void BM_GenericEcho(benchmark::State& state)
{
    GenericUpdates(state, false);
}

void BM_GenericMoving(benchmark::State& state)
{
    GenericUpdates(state, true);
}

} // namespace

BENCHMARK(BM_SetterOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SegmentEcho)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SegmentMoving)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GenericEcho)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GenericMoving)->Unit(benchmark::kMicrosecond);

// Prints each update as a multiple of the bare setter, with its path changes
// per update (0 for an echo, 1 for a move).
int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        for (const char* name : {"BM_SegmentEcho", "BM_SegmentMoving", "BM_GenericEcho", "BM_GenericMoving"}) {
            report.PrintRatio(name, "BM_SetterOnly");
            std::printf("%s: %.2f path changes per update\n", name, report.Counter(name, "paths"));
        }
    });
}
