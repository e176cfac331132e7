// Bookkeeping of the expander synth's kernel with the default program and
// stub modules: one 32-frame block at 48 kHz with one voice and with all 32
// voices sounding, as a share of the block's duration on one core
// ("core_fraction"), against copying the block's bus and outputs
// ("ReferenceCopy"); and the cost of a program start (six delay-line
// allocations, each clearing its bank).
#include "QuillonKelmPresetGenerator.h"
#include "QuillonSoftwareAudioKernel.h"

#include "BenchSummary.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>

using namespace Norvane;
using namespace Norvane::Quillon;

namespace {

constexpr double kBlockSeconds = 32.0 / 48000.0;

// Stub modules: each writes its first output as a real one would.
int32_t StubProcess(QuillonModule& m, const ModuleInputs&)
{
    if (SignalItem* out = m.outputs[0])
        if (out->FromPool())
            for (int i = 0; i < (out->IsAudio() ? 32 : 4); ++i)
                out->data[i] = 0.25f;
    return 0;
}

struct RunningKernel {
    std::unique_ptr<QuillonSoftwareAudioKernel> kernel = std::make_unique<QuillonSoftwareAudioKernel>();
    float outputs[2][32] = {};
    float* pointers[2] = {outputs[0], outputs[1]};
    KernelMidiPacket packets[4];
    KernelBlockRecord record;
    explicit RunningKernel(int voices)
    {
        QuillonKernelGlobals& g = kernel->QGlobals();
        for (int k = 0; k < 128; ++k)
            g.routines.process[k] = &StubProcess;
        QuillonKelmPresetGenerator().Generate({g.GlobalBlock(true), g.ProgramBlock(true)});
        kernel->SetSampleRate(48000.0f);
        record.outputs = pointers;
        record.outputCount = 2;
        record.packets = packets;
        const uint32_t commit[2] = {MakeMessage(35, 1), 0};
        kernel->Post(commit, 2);
        kernel->ProcessKernelBlock(nullptr);
        kernel->ProcessKernelBlock(nullptr);
        for (int v = 0; v < voices; ++v) {
            Note(0x91, static_cast<uint8_t>(40 + v), 100);
            Block();
        }
        Block();
    }
    void Note(uint8_t status, uint8_t key, uint8_t velocity)
    {
        KernelMidiPacket& p = packets[record.packetCount++];
        p.status = status;
        p.data1 = key;
        p.data2 = velocity;
    }
    void Block()
    {
        kernel->ProcessKernelBlock(&record);
        benchmark::DoNotOptimize(outputs[0][0]);
    }
};

void BM_ReferenceCopy(benchmark::State& state)
{
    float bus[2][32] = {}, out[2][32];
    for (auto _ : state) {
        std::memcpy(out, bus, sizeof(out));
        benchmark::DoNotOptimize(out[0][0]);
        benchmark::ClobberMemory();
    }
}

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
    benchmark::RegisterBenchmark("ReferenceCopy", BM_ReferenceCopy);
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
                        seconds * 1e6, seconds / kBlockSeconds);
            report.PrintRatio(name, "ReferenceCopy");
        }
        const double start = report.Seconds("Quillon/program-start");
        std::printf("  program start (six delay lines, bank clears): %.1f us, %.2f blocks of 32 frames\n",
                    start * 1e6, start / kBlockSeconds);
    });
}
