// The FM screen's algorithm folder and viewer, on the fake parameter layer:
// the selector's re-read of a folder of 100 algorithm files (what every
// click does) against a plain directory listing of the same folder (the
// reference), and the viewer's layout of a six-operator algorithm (depths,
// placement, links) against unpacking its matrix alone.
#include "BenchSummary.h"
#include "FakeParameters.h"

#include "AlgorithmSelector.h"
#include "AlgorithmViewer.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace Norvane::Operon;
using namespace Norvane::Test;
namespace fs = std::filesystem;

// 100 algorithm files in a folder of this run, removed at the end.
struct AlgorithmFolder {
    AlgorithmFolder()
    {
        mRoot = fs::temp_directory_path() / ("operon_bench_" + std::to_string(getpid()));
        fs::create_directories(mRoot / "Factory");
        for (int i = 0; i < 100; ++i) {
            std::ofstream file(mRoot / "Factory" / ("Algorithm " + std::to_string(1000 + i) + ".alg"));
            file << "<rootnode>\n<dest id=\"0\"><src id=\"1\"/></dest>\n<dest id=\"1\"><src "
                    "id=\"2\"/></dest>\n</rootnode>\n";
        }
    }
    ~AlgorithmFolder()
    {
        std::error_code error;
        fs::remove_all(mRoot, error);
    }
    fs::path mRoot;
};

AlgorithmFolder& Folder()
{
    static AlgorithmFolder folder;
    return folder;
}

void BM_PlainDirectoryListing(benchmark::State& state)
{
    const fs::path factory = Folder().mRoot / "Factory";
    for (auto _ : state) {
        size_t count = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(factory))
            count += entry.path().native().size();
        benchmark::DoNotOptimize(count);
    }
}

void BM_ReloadAlgorithmList(benchmark::State& state)
{
    FakeParameterTable table;
    table.AddDiscrete(1, "number", {"1", "2"});
    table.AddData(2, "data", 6);
    FakeControllerGenerator generator(table);
    AlgorithmSelector selector("bench", &generator, {1u, 2u});
    selector.SetAlgorithmFolders((Folder().mRoot / "Factory").string(), (Folder().mRoot / "User").string());
    for (auto _ : state)
        benchmark::DoNotOptimize(selector.ReloadAlgorithmList());
    state.counters["entries"] = static_cast<double>(selector.GetEntries().size());
}

struct Diagram {
    Diagram()
    {
        table.AddData(1, "data", 6);
        for (int i = 0; i < 6; ++i) {
            table.AddContinuous(10 + i, "on", 1.0f);
            table.AddContinuous(20 + i, "level", 1.0f);
        }
        viewer = std::make_unique<AlgorithmViewer>("Alg", &generator, 1);
        viewer->setSize(600, 340);
        for (int i = 0; i < 6; ++i) {
            auto* op = new Operator("Alg Operator " + std::to_string(i + 1), &generator,
                                    {static_cast<uint32_t>(10 + i), static_cast<uint32_t>(20 + i)});
            op->setBounds(i * 90, 0, 64, 40);
            op->mBorder = true;
            op->mBorderThickness = 2.0f / 64.0f;
            viewer->AddChildComponent(op);
        }
        viewer->UpdateAfterChildrenLoading();
    }
    FakeParameterTable table;
    FakeControllerGenerator generator{table};
    std::unique_ptr<AlgorithmViewer> viewer;
    // Carriers 1 and 3, a pair and a stack of four with feedback.
    const uint8_t matrix[6] = {0x85, 0x00, 0x20, 0x10, 0x08, 0x02};
};

void BM_UnpackMatrix(benchmark::State& state)
{
    Diagram diagram;
    for (auto _ : state)
        benchmark::DoNotOptimize(AlgorithmViewer::Unpack(diagram.matrix, sizeof diagram.matrix, 6));
}

void BM_ViewerLayout(benchmark::State& state)
{
    Diagram diagram;
    for (auto _ : state) {
        diagram.viewer->ShowMatrix(diagram.matrix, sizeof diagram.matrix);
        benchmark::DoNotOptimize(diagram.viewer->GetPaths().size());
    }
}

} // namespace

BENCHMARK(BM_PlainDirectoryListing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReloadAlgorithmList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnpackMatrix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerLayout)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const int result = benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        report.PrintRatio("BM_ReloadAlgorithmList", "BM_PlainDirectoryListing");
        report.PrintMilliseconds("BM_ReloadAlgorithmList");
        report.PrintRatio("BM_ViewerLayout", "BM_UnpackMatrix");
        report.PrintMilliseconds("BM_ViewerLayout");
    });
    return result;
}
