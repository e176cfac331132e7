// Bookkeeping of the expander synth's kernel with the default program and
// stub modules: one 32-frame block at 48 kHz with one voice and with all 32
// voices sounding, as a share of the block's duration on one core
// ("core_fraction"), against copying the block's bus and outputs
// ("ReferenceCopy"); and the cost of a program start (six delay-line
// allocations, each clearing its bank).
#include "BenchSummary.h"
#include "QuillonBench.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>

using namespace Norvane;
using namespace Norvane::Quillon;

namespace {

// Stub modules: each writes its first output as a real one would.
int32_t StubProcess(QuillonModule& m, const ModuleInputs&)
{
    if (SignalItem* out = m.outputs[0])
        if (out->FromPool())
            for (int i = 0; i < (out->IsAudio() ? 32 : 4); ++i)
                out->data[i] = 0.25f;
    return 0;
}

struct RunningKernel : quillonbench::PlayingKernel {
    explicit RunningKernel(int voices)
        : PlayingKernel(
              [](ModuleRoutines& r) {
                  for (auto& process : r.process)
                      process = &StubProcess;
              },
              voices, 0x91, 40, 1)
    {
    }
};

void BM_Block(benchmark::State& state, int voices)
{
    static RunningKernel* kernels[2] = {};
    RunningKernel*& run = kernels[voices == 1 ? 0 : 1];
    if (!run)
        run = new RunningKernel(voices);
    for (auto _ : state)
        run->Block();
}

void BM_ProgramStart(benchmark::State& state)
{
    static RunningKernel* run = new RunningKernel(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(run->kernel->MainProgram().StartProgram());
}

const int kRegistered = [] {
    benchmark::RegisterBenchmark("ReferenceCopy", quillonbench::ReferenceCopy);
    benchmark::RegisterBenchmark("Quillon/block/1-voice", [](benchmark::State& s) { BM_Block(s, 1); });
    benchmark::RegisterBenchmark("Quillon/block/32-voices", [](benchmark::State& s) { BM_Block(s, 32); });
    benchmark::RegisterBenchmark("Quillon/program-start", BM_ProgramStart)->Unit(benchmark::kMicrosecond);
    return 0;
}();

} // namespace

int main(int argc, char** argv)
{
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        std::printf("Expander kernel bookkeeping with stub modules (medians):\n");
        for (const char* name : {"Quillon/block/1-voice", "Quillon/block/32-voices"}) {
            const double seconds = report.Seconds(name);
            std::printf("  %-24s %.3f us per block, core_fraction %.5f (limits 10 us, 0.015)\n", name,
                        seconds * 1e6, seconds / quillonbench::kBlockSeconds);
            report.PrintRatio(name, "ReferenceCopy");
        }
        const double start = report.Seconds("Quillon/program-start");
        std::printf("  program start (six delay lines, bank clears): %.1f us, %.2f blocks of 32 frames\n",
                    start * 1e6, start / quillonbench::kBlockSeconds);
    });
}
