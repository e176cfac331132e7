// The expander synth's default program with its DSP modules at 48 kHz: one
// 32-frame block with one voice and with all 32 voices sounding, as a share
// of the block's duration on one core ("core_fraction", the CPU time per
// second of audio), against copying the block's bus and outputs
// ("ReferenceCopy").
#include "QuillonModules.h"

#include "BenchSummary.h"
#include "QuillonBench.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>

using namespace Norvane;
using namespace Norvane::Quillon;

namespace {

struct PlayingKernel : quillonbench::PlayingKernel {
    explicit PlayingKernel(int voices)
        : quillonbench::PlayingKernel([](ModuleRoutines& r) { InstallQuillonModules(r); }, voices, 0x90, 36, 100)
    {
    }
};

void BM_Block(benchmark::State& state, int voices)
{
    static PlayingKernel* kernels[2] = {};
    PlayingKernel*& run = kernels[voices == 1 ? 0 : 1];
    if (!run)
        run = new PlayingKernel(voices);
    for (auto _ : state)
        run->Block();
}

const int kRegistered = [] {
    benchmark::RegisterBenchmark("ReferenceCopy", quillonbench::ReferenceCopy);
    benchmark::RegisterBenchmark("QuillonModules/block/1-voice", [](benchmark::State& s) { BM_Block(s, 1); });
    benchmark::RegisterBenchmark("QuillonModules/block/32-voices", [](benchmark::State& s) { BM_Block(s, 32); });
    return 0;
}();

} // namespace

int main(int argc, char** argv)
{
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        std::printf("Expander default program with its DSP modules at 48 kHz (medians):\n");
        const struct {
            const char* name;
            double limit;
        } rows[] = {{"QuillonModules/block/1-voice", 0.005}, {"QuillonModules/block/32-voices", 0.10}};
        for (const auto& row : rows) {
            const double seconds = report.Seconds(row.name);
            std::printf("  %-32s %.3f us per block, core_fraction %.5f (limit %.3f)\n", row.name, seconds * 1e6,
                        seconds / quillonbench::kBlockSeconds, row.limit);
            report.PrintRatio(row.name, "ReferenceCopy");
        }
    });
}
