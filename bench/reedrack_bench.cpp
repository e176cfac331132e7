// The reed piano's effect-rack modules at 48 kHz on stereo 32-frame blocks,
// each alone and the chain of equaliser, four inserts, plate reverb and
// rotary speaker together. Parameters come from the default kernel preset
// and the product mapper through the kernel's message loop. Each iteration
// renders one second of stereo noise. Counted: the calling thread's
// processor time per second of audio as a percentage of one core
// ("core_percent"), and the ratio to a reference run in the same process
// ("x_biquad"): one fixed biquad over both channels.
#include "RackModules.h"
#include "ReedParamMapper.h"
#include "ReedParameterDescriptors.h"
#include "ReedPresetGenerator.h"

#include "KelmMappers.h"
#include "ProgramImage.h"
#include "SoftwareAudioKernel.h"
#include "platform/Platform.h"

#include "BenchSummary.h"

#include "CorePercent.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <random>
#include <vector>

using namespace Norvane;
using namespace Norvane::Reed;

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 32;
constexpr int kBlocksPerSecond = kRate / kBlock;

double gReferenceSeconds = 0.0;

using Noise = pvbench::StereoNoise;
using pvbench::ThreadCpuNanoseconds;

const Noise& Signal()
{
    static const Noise n(7, 0.3f, kRate);
    return n;
}

void Report(benchmark::State& state, int64_t cpuNs, bool reference)
{
    pvbench::ReportCorePercent(state, cpuNs, reference, gReferenceSeconds, "x_biquad");
}

// A kernel at 48 kHz with the default preset in its working area, the
// product mapper over it and the rack bound to it.
struct Rig {
    class Kernel : public SoftwareAudioKernel {
      public:
        Kernel()
        {
            Initialise();
            SetSampleRate(float(kRate));
        }
    } kernel;
    Processor::SpecifiedAudioThreadIOCommunicator communicator;
    Processor::KelmContext context{&kernel.Globals(), &communicator};
    Processor::KelmMapperSet set{context};
    ParameterDescriptors_Brisant table;
    std::unique_ptr<Brisant2KelmParamMapper> mapper;
    RackModules rack;

    Rig()
    {
        communicator.kernel = &kernel;
        table.Fill();
        set.Fill(new Processor::BrisantKelmMappersFactory(context));
        mapper = std::make_unique<Brisant2KelmParamMapper>(&set, &table, &kernel.Globals());
        ProgramImage& image = kernel.Globals().image;
        BrisantKelmPresetGenerator preset;
        preset.Generate({image.WorkingGlobal(), image.WorkingProgram()}, &kernel.Globals(), &image);
        preset.Generate({image.CurrentGlobal(), image.CurrentProgramBlock()}, &kernel.Globals(), &image);
        // Every module doing audible work.
        const float positions[][2] = {{13, 0.9f}, {14, 0.4f}, {15, 0.5f}, {18, 0.4f}, {21, 0.3f}, {22, 0.5f},
                                      {23, 0.7f}, {26, 0.3f}, {27, 0.6f}, {28, 0.4f}, {31, 0.7f}, {36, 0.3f},
                                      {41, 0.6f}, {44, 0.5f}, {48, 0.6f}, {52, 0.4f}, {53, 0.5f}, {55, 0.3f},
                                      {59, 0.4f}, {60, 0.5f}, {66, 0.5f}, {67, 0.8f}, {71, 0.8f}, {74, 0.5f},
                                      {75, 0.1f}, {79, 0.9f}, {80, 0.5f}, {85, 0.7f}};
        for (const auto& p : positions)
            mapper->SetVstParam(0, uint32_t(p[0]), p[1]);
        kernel.ProcessMessages();
        rack.Initialise(&kernel.Globals());
    }
};

Rig& TheRig()
{
    static Rig rig;
    return rig;
}

void BM_Biquad(benchmark::State& state)
{
    float h[2][4] = {};
    const Noise& s = Signal();
    Norvane::Platform::ScopedDenormalFlush flush;
    const int64_t start = ThreadCpuNanoseconds();
    for (auto _ : state) {
        pvbench::ReferenceBiquad<kBlock>(s.l.data(), s.r.data(), kBlocksPerSecond, h);
        benchmark::ClobberMemory();
    }
    Report(state, ThreadCpuNanoseconds() - start, true);
}

void BM_Module(benchmark::State& state)
{
    const uint32_t type = uint32_t(state.range(0));
    Rig& rig = TheRig();
    const Noise& s = Signal();
    float outL[kBlock], outR[kBlock];
    Norvane::Platform::ScopedDenormalFlush flush;
    const int64_t start = ThreadCpuNanoseconds();
    for (auto _ : state) {
        for (int b = 0; b < kBlocksPerSecond; ++b) {
            rig.rack.Process(type, s.l.data() + b * kBlock, s.r.data() + b * kBlock, outL, outR);
            benchmark::DoNotOptimize(outL);
            benchmark::DoNotOptimize(outR);
        }
        benchmark::ClobberMemory();
    }
    Report(state, ThreadCpuNanoseconds() - start, false);
}

// Equaliser, four inserts (flanger, chorus, delay, compressor), plate reverb
// and rotary speaker in series; state.range(0) 1: the same chain asleep, as
// the rack runs it while nothing sounds (each module's skipped block).
void BM_Chain(benchmark::State& state)
{
    Rig& rig = TheRig();
    const bool asleep = state.range(0) != 0;
    const Noise& s = Signal();
    float a[2][kBlock], b2[2][kBlock];
    const uint32_t chain[] = {95, 91, 90, 92, 64, 28, 94};
    Norvane::Platform::ScopedDenormalFlush flush;
    const int64_t start = ThreadCpuNanoseconds();
    for (auto _ : state) {
        for (int b = 0; b < kBlocksPerSecond && asleep; ++b)
            for (uint32_t type : chain)
                rig.rack.Idle(type);
        for (int b = 0; b < kBlocksPerSecond && !asleep; ++b) {
            std::copy_n(s.l.data() + b * kBlock, kBlock, a[0]);
            std::copy_n(s.r.data() + b * kBlock, kBlock, a[1]);
            for (uint32_t type : chain) {
                rig.rack.Process(type, a[0], a[1], b2[0], b2[1]);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < kBlock; ++i)
                        a[ch][i] = 0.5f * (a[ch][i] + b2[ch][i]); // the slot's wet/dry mix
            }
            benchmark::DoNotOptimize(a);
        }
        benchmark::ClobberMemory();
    }
    Report(state, ThreadCpuNanoseconds() - start, false);
}

BENCHMARK(BM_Biquad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Module)
    ->ArgName("type")
    ->Arg(95)
    ->Arg(91)
    ->Arg(40)
    ->Arg(90)
    ->Arg(93)
    ->Arg(92)
    ->Arg(64)
    ->Arg(33)
    ->Arg(100)
    ->Arg(28)
    ->Arg(94)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Chain)->ArgName("asleep")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        std::printf("Reed effect rack, 48 kHz stereo, 32-frame blocks (%% of one core, x one biquad):\n");
        for (const std::string& name : report.Names())
            std::printf("  %-20s %8.3f %%  %8.3f\n", name.c_str(), report.Counter(name, "core_percent"),
                        report.Counter(name, "x_biquad"));
    });
}
