#pragma once
// What the expander synth's kernel benchmarks share: a kernel running the
// default program with a given routine table (the DSP modules, or stubs that
// only write their outputs), some voices held, one 32-frame block per call;
// and the reference every ratio is taken against (copying a block's bus and
// outputs).
#include "QuillonKelmPresetGenerator.h"
#include "QuillonSoftwareAudioKernel.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <memory>

namespace quillonbench {

using namespace Norvane;
using namespace Norvane::Quillon;

inline constexpr double kBlockSeconds = 32.0 / 48000.0;

struct PlayingKernel {
    std::unique_ptr<QuillonSoftwareAudioKernel> kernel = std::make_unique<QuillonSoftwareAudioKernel>();
    float outputs[2][32] = {};
    float* pointers[2] = {outputs[0], outputs[1]};
    KernelMidiPacket packets[4];
    KernelBlockRecord record;

    // install: fills the routine table; voices: keys held from `firstKey` up
    // on `status`'s channel; settle: blocks run after the last note.
    PlayingKernel(const std::function<void(ModuleRoutines&)>& install, int voices, uint8_t status, uint8_t firstKey,
                  int settle)
    {
        QuillonKernelGlobals& g = kernel->QGlobals();
        install(g.routines);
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
            Note(status, static_cast<uint8_t>(firstKey + v), 100);
            Block();
        }
        for (int i = 0; i < settle; ++i)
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

inline void ReferenceCopy(benchmark::State& state)
{
    float bus[2][32] = {}, out[2][32];
    for (auto _ : state) {
        std::memcpy(out, bus, sizeof(out));
        benchmark::DoNotOptimize(out[0][0]);
        benchmark::ClobberMemory();
    }
}

} // namespace quillonbench
