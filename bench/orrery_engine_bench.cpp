// The poly engine's render, one second of audio per iteration, in its
// heaviest patch: architecture 2 with every module running (both analogue
// oscillators with all waveforms, the four wave oscillators through the
// vector mixer into both filters, noise into both filters, the filters in
// series, every amplifier and the panorama), chorus and echo on, with 0, 1,
// 8, 16 and 32 held notes at 44.1 kHz and 8 and 16 at 48 and 96 kHz.
//
// The resting engine (the same patch, no note, 48 kHz) run block by block and
// skipped whenever it says it rests, as a host that skips resting engines
// does.
//
// Figures are the thread's processor time per second of audio as a share of
// one core (limits at 44.1 kHz: 1 % with no voice, 3.3 % with one, 50 % with
// 32), with the ratio to the reference in the same run: a plain gain over the
// same second of 32-sample blocks ("OrreryEngine/reference").
#include "BenchSummary.h"
#include "CorePercent.h"

#include "engine/PolyEngine.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using namespace Norvane::Orrery;

double gReferenceSeconds = 0.0;

void Reference(benchmark::State& state)
{
    const int blocks = 44100 / kBlock;
    float in[kBlock], out[kBlock];
    for (int k = 0; k < kBlock; ++k)
        in[k] = 0.01f * k;
    float gain = 0.5f;
    int64_t cpu = 0;
    for (auto _ : state) {
        const int64_t start = pvbench::ThreadCpuNanoseconds();
        for (int b = 0; b < blocks; ++b) {
            benchmark::DoNotOptimize(gain);
            for (int k = 0; k < kBlock; ++k)
                out[k] = in[k] * gain;
            benchmark::DoNotOptimize(out);
        }
        cpu += pvbench::ThreadCpuNanoseconds() - start;
    }
    pvbench::ReportCorePercent(state, cpu, true, gReferenceSeconds, "ratio");
}

std::unique_ptr<CPolyEngine> HeaviestPatch(float rate, int voices)
{
    auto engine = std::make_unique<CPolyEngine>();
    engine->InitEngine();
    SetEngineSampleRate(rate);
    engine->UpdateSampleRate();
    CParamInterface& p = engine->Params();
    engine->SetVoiceCount(32);
    p.SetSynthMode(2, -1);
    p.SetOscWaves(0, true, true, true);
    p.SetOscWaves(1, true, true, true);
    p.SetMixerLevelA(0.5f, -1);
    p.SetMixerLevelB(0.5f, -1);
    p.SetMixerLevelNoise(0.1f, -1);
    p.SetMixerSources(0, 1, 4, 5, 1, 1);
    p.SetNoiseRouting(true, true, -1, true);
    p.SetFilterSeries(true);
    p.SetEnvSustain(0, 1.0f);
    p.SetEnvSustain(1, 0.5f);
    p.SetFilterCutoff(0, 2000.0f);
    p.SetFilterCutoff(1, 3000.0f);
    p.SetFilterResonance(0, 2.0f);
    p.SetChorus(0.8f, 0.5f, 0.3f, 0.5f);
    engine->SetChorusOn(true);
    engine->SetEchoOn(true);
    engine->SetMasterGain(0.5f);
    for (int v = 0; v < voices; ++v)
        engine->Core().PushNote(36 + v * 2, 100);
    float l[kBlock], r[kBlock];
    for (int b = 0; b < 100; ++b)
        engine->RenderBlock(l, r);
    return engine;
}

void Render(benchmark::State& state)
{
    const float rate = static_cast<float>(state.range(0));
    const int voices = static_cast<int>(state.range(1));
    auto engine = HeaviestPatch(rate, voices);
    int sounding = 0;
    for (const CPolyVoice& v : engine->Core().mVoice)
        sounding += v.mActive;
    if (sounding != voices)
        state.SkipWithError("the patch does not hold its voices");
    const int blocks = static_cast<int>(rate) / kBlock;
    float l[kBlock], r[kBlock];
    int64_t cpu = 0;
    for (auto _ : state) {
        const int64_t start = pvbench::ThreadCpuNanoseconds();
        for (int b = 0; b < blocks; ++b) {
            engine->RenderBlock(l, r);
            benchmark::DoNotOptimize(l);
        }
        cpu += pvbench::ThreadCpuNanoseconds() - start;
    }
    pvbench::ReportCorePercent(state, cpu, false, gReferenceSeconds, "ratio");
    SetEngineSampleRate(44100.0f);
}

// range(0): 0 renders every block, 1 skips the blocks the engine rests in.
void Resting(benchmark::State& state)
{
    const bool skip = state.range(0) == 1;
    auto engine = HeaviestPatch(48000.0f, 0);
    float l[kBlock], r[kBlock];
    for (int b = 0; b < 48000 / kBlock; ++b)
        engine->RenderBlock(l, r);
    if (skip && !engine->IsResting())
        state.SkipWithError("the engine does not rest");
    const int blocks = 48000 / kBlock;
    int64_t cpu = 0;
    for (auto _ : state) {
        const int64_t start = pvbench::ThreadCpuNanoseconds();
        for (int b = 0; b < blocks; ++b) {
            if (skip && engine->IsResting()) {
                engine->SkipBlock();
            } else {
                engine->RenderBlock(l, r);
                benchmark::DoNotOptimize(l);
            }
        }
        cpu += pvbench::ThreadCpuNanoseconds() - start;
    }
    pvbench::ReportCorePercent(state, cpu, false, gReferenceSeconds, "ratio");
    SetEngineSampleRate(44100.0f);
}

struct Config {
    int rate;
    int voices;
    const char* limit;
};
const Config kConfigs[] = {
    {44100, 0, " (limit 1 %)"}, {44100, 1, " (limit 3.3 %)"}, {44100, 8, ""}, {44100, 16, ""},
    {44100, 32, " (limit 50 %)"}, {48000, 8, ""}, {48000, 16, ""}, {96000, 8, ""}, {96000, 16, ""},
};

void Summary(const benchsummary::MedianReporter& r)
{
    for (const Config& c : kConfigs) {
        const std::string name = "OrreryEngine/render/" + std::to_string(c.rate) + "/" + std::to_string(c.voices);
        const double percent = r.Counter(name, "core_percent");
        if (!std::isfinite(percent))
            continue;
        std::printf("%s : %.3f %% of one core%s, %.1f x the reference\n", name.c_str(), percent, c.limit,
                    r.Counter(name, "ratio"));
    }
    for (const char* mode : {"0", "1"}) {
        const std::string name = std::string("OrreryEngine/resting/") + mode;
        const double percent = r.Counter(name, "core_percent");
        if (std::isfinite(percent))
            std::printf("%s (%s) : %.4f %% of one core, %.2f x the reference\n", name.c_str(),
                        mode[0] == '0' ? "every block rendered" : "resting blocks skipped", percent,
                        r.Counter(name, "ratio"));
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("OrreryEngine/reference", Reference);
    for (const Config& c : kConfigs)
        benchmark::RegisterBenchmark("OrreryEngine/render", Render)->Args({c.rate, c.voices});
    benchmark::RegisterBenchmark("OrreryEngine/resting", Resting)->Arg(0)->Arg(1);
    return benchsummary::Main(argc, argv, 5, Summary);
}
