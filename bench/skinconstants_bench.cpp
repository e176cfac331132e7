// Resolving a 40-character attribute value against 500 text constants, as
// every attribute of every widget is resolved, against the bare search of the
// 500 names in the same value, in the same process.
#include "DeclarativeUI/UIBuilderUtils.h"
#include "BenchSummary.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

using Norvane::JuceNorvaneLib::DeclarativeUI::TextConstants;

// Names of one width, so that none contains another (as skins must have them).
TextConstants MakeConstants()
{
    TextConstants constants;
    char name[16];
    for (int i = 0; i < 500; ++i) {
        std::snprintf(name, sizeof(name), "C_%03d", i);
        constants[name] = "v" + std::to_string(i * 7);
    }
    return constants;
}

// 40 characters with three of the names in them.
const std::string kValue = "knob_C_017_C_250_label_C_499_shadow_xyz_";

void BM_PlainSearch(benchmark::State& state)
{
    const TextConstants constants = MakeConstants();
    for (auto _ : state) {
        size_t found = 0;
        for (const auto& entry : constants)
            found += kValue.find(entry.first) != std::string::npos;
        benchmark::DoNotOptimize(found);
    }
}

void BM_ResolveConstant(benchmark::State& state)
{
    const TextConstants constants = MakeConstants();
    for (auto _ : state) {
        std::string resolved = Norvane::JuceNorvaneLib::DeclarativeUI::ResolveConstant(kValue, constants);
        benchmark::DoNotOptimize(resolved.data());
    }
}

} // namespace

BENCHMARK(BM_PlainSearch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResolveConstant)->Unit(benchmark::kMicrosecond);

// Prints the resolution's time as a multiple of the bare search, and per call
// against the 50 microseconds a skin can afford (medians of the repetitions).
int main(int argc, char** argv)
{
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        report.PrintRatio("BM_ResolveConstant", "BM_PlainSearch");
        std::printf("BM_ResolveConstant: %.3f us per call (budget 50 us)\n", report.Seconds("BM_ResolveConstant") * 1e6);
    });
}
