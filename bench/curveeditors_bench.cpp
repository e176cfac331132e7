// The curve editors in the same process, on the fake parameter layer. One
// drag step of the curve editor's line tool over a 4096-sample curve (the
// preview, the editor's paths and the undo check) against building a path of
// 4096 points directly. The equaliser's curve computed with every band flat
// and with the bands bent, against the same number of columns of a plain
// path: the flat curve evaluates the response once (the counter gives the
// evaluations per curve).
#include "BenchSummary.h"
#include "FakeParameters.h"
#include "widgets/CurveView.h"
#include "widgets/ParamEQEditor.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;

constexpr int kSamples = 4096;
constexpr int kWidth = 800;
constexpr int kHeight = 200;

juce::MouseEvent Event(juce::Component& component, juce::Point<float> down, juce::Point<float> at)
{
    const juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now;
    return juce::MouseEvent(source, at, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &component, &component, now, down, now, 1, true);
}

struct Curve {
    Curve() : mGenerator(mTable)
    {
        FakeParameter& curve = mTable.AddData(1, "Curve", kSamples * sizeof(float));
        for (int i = 0; i < kSamples; ++i) {
            const float value = std::sin(static_cast<float>(i) * 0.01f);
            std::memcpy(curve.mData.data() + i * sizeof(float), &value, sizeof(float));
        }
        mEditor = std::make_unique<CurveEditor>("Curve", &mGenerator, std::vector<uint32_t>{1},
                                                std::vector<std::string>{"Curve"}, juce::Colours::white, 1.0f, 1.0f);
        mEditor->setBounds(0, 0, kWidth, kHeight);
        mEditor->UpdateAfterChildrenLoading();
        mEditor->InitAfterAllGUILoaded(nullptr);
        mEditor->SetTool(CurveEditor::kLine);
        mEditor->mouseDown(Event(*mEditor, {10.0f, 100.0f}, {10.0f, 100.0f}));
    }
    FakeParameterTable mTable;
    FakeControllerGenerator mGenerator;
    std::unique_ptr<CurveEditor> mEditor;
};

void BM_CurveDragStep(benchmark::State& state)
{
    Curve curve;
    long step = 0;
    for (auto _ : state) {
        const float y = step % 2 == 0 ? 20.0f : 180.0f;
        curve.mEditor->mouseDrag(Event(*curve.mEditor, {10.0f, 100.0f}, {790.0f, y}));
        ++step;
    }
}

// The reference: a path through 4096 points.
void BM_CurvePathDirectly(benchmark::State& state)
{
    for (auto _ : state) {
        juce::Path path;
        path.startNewSubPath(0.0f, 100.0f);
        for (int i = 0; i < kSamples; ++i)
            path.lineTo(static_cast<float>(i) * kWidth / kSamples, 100.0f + 80.0f * std::sin(static_cast<float>(i) * 0.01f));
        benchmark::DoNotOptimize(path);
    }
}

struct Equaliser {
    explicit Equaliser(bool flat) : mGenerator(mTable)
    {
        std::vector<uint32_t> ids;
        for (int i = 0; i < 18; ++i) {
            const bool gain = i == 1 || i == 4 || i == 8 || i == 12 || i == 16;
            const bool on = i == 2 || i == 6 || i == 10 || i == 14 || i == 17;
            const float value = gain ? (flat ? 0.5f : 0.3f + 0.1f * static_cast<float>(i % 5)) : on ? 1.0f : 0.4f;
            mTable.AddContinuous(100 + i, "EQ" + std::to_string(i), value);
            ids.push_back(static_cast<uint32_t>(100 + i));
        }
        ParamEQAttribute attributes;
        attributes.mColour = juce::Colours::white;
        mEditor = std::make_unique<ParamEQ>("EQ", attributes, &mGenerator, ids);
        mEditor->setBounds(0, 0, kWidth, kHeight);
    }
    FakeParameterTable mTable;
    FakeControllerGenerator mGenerator;
    std::unique_ptr<ParamEQ> mEditor;
};

void ComputeCurve(benchmark::State& state, bool flat)
{
    Equaliser eq(flat);
    const int start = eq.mEditor->GetResponseEvaluations();
    long curves = 0;
    for (auto _ : state) {
        eq.mEditor->ComputeCurve();
        ++curves;
    }
    state.counters["evaluations"] =
        static_cast<double>(eq.mEditor->GetResponseEvaluations() - start) / static_cast<double>(curves);
}

void BM_EQCurveFlat(benchmark::State& state)
{
    ComputeCurve(state, true);
}

void BM_EQCurveBent(benchmark::State& state)
{
    ComputeCurve(state, false);
}

// The reference: one point per column of the plot on the same log axis.
void BM_EQColumnsDirectly(benchmark::State& state)
{
    for (auto _ : state) {
        juce::Path path;
        path.startNewSubPath(0.0f, 100.0f);
        for (int x = 1; x < kWidth; ++x)
            path.lineTo(static_cast<float>(x),
                        100.0f + static_cast<float>(std::log10(12.0 * std::pow(10.0, x * std::log10(1666.0) / kWidth))));
        benchmark::DoNotOptimize(path);
    }
}

} // namespace

BENCHMARK(BM_CurvePathDirectly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CurveDragStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EQColumnsDirectly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EQCurveFlat)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EQCurveBent)->Unit(benchmark::kMicrosecond);

// Prints the drag step as a multiple of the direct path, and each equaliser
// curve as a multiple of the direct columns with its evaluations per curve.
int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        report.PrintRatio("BM_CurveDragStep", "BM_CurvePathDirectly");
        for (const char* name : {"BM_EQCurveFlat", "BM_EQCurveBent"}) {
            report.PrintRatio(name, "BM_EQColumnsDirectly");
            std::printf("%s: %.0f response evaluations per curve\n", name, report.Counter(name, "evaluations"));
        }
    });
}
