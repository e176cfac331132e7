// The expander synth's default program with its DSP modules at 48 kHz: one
// 32-frame block with one voice and with all 32 voices sounding, as a share
// of the block's duration on one core ("core_fraction", the CPU time per
// second of audio), against copying the block's bus and outputs
// ("ReferenceCopy").
#include "QuillonKelmPresetGenerator.h"
#include "QuillonModules.h"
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

struct PlayingKernel {
    std::unique_ptr<QuillonSoftwareAudioKernel> kernel = std::make_unique<QuillonSoftwareAudioKernel>();
    float outputs[2][32] = {};
    float* pointers[2] = {outputs[0], outputs[1]};
    KernelMidiPacket packets[4];
    KernelBlockRecord record;
    explicit PlayingKernel(int voices)
    {
        QuillonKernelGlobals& g = kernel->QGlobals();
        InstallQuillonModules(g.routines);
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
            Note(0x90, static_cast<uint8_t>(36 + v), 100);
            Block();
        }
        for (int i = 0; i < 100; ++i)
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
    static PlayingKernel* kernels[2] = {};
    PlayingKernel*& run = kernels[voices == 1 ? 0 : 1];
    if (!run)
        run = new PlayingKernel(voices);
    for (auto _ : state)
        run->Block();
}

const int kRegistered = [] {
    benchmark::RegisterBenchmark("ReferenceCopy", BM_ReferenceCopy);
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
                        seconds / kBlockSeconds, row.limit);
            report.PrintRatio(row.name, "ReferenceCopy");
        }
    });
}
