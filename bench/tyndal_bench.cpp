// The engine library's table math and its parameter table build, each against a
// reference in the same run: exp2 and log2 against the C library, the table
// build against copying the finished table, an engine's construction and
// sample-rate change against clearing the same amount of memory.
#include "CTyndalWorker.h"
#include "TyndalEnvelope.h"
#include "TyndalMath.h"
#include "TyndalParamTable.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// Arguments spread over the range the synthesis uses.
std::vector<float> Arguments(float lo, float hi)
{
    std::vector<float> v(1024);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = lo + (hi - lo) * static_cast<float>(i) / static_cast<float>(v.size());
    return v;
}

void BM_TyndalExp2(benchmark::State& state)
{
    const std::vector<float> args = Arguments(-20.0f, 20.0f);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Tyndal::Exp2(args[i]));
        i = (i + 1) & 1023;
    }
}
BENCHMARK(BM_TyndalExp2);

void BM_ReferenceExp2(benchmark::State& state)
{
    const std::vector<float> args = Arguments(-20.0f, 20.0f);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::exp2(args[i]));
        i = (i + 1) & 1023;
    }
}
BENCHMARK(BM_ReferenceExp2);

void BM_TyndalLog2(benchmark::State& state)
{
    const std::vector<float> args = Arguments(1e-4f, 1e4f);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Tyndal::Log2(args[i]));
        i = (i + 1) & 1023;
    }
}
BENCHMARK(BM_TyndalLog2);

void BM_ReferenceLog2(benchmark::State& state)
{
    const std::vector<float> args = Arguments(1e-4f, 1e4f);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::log2(args[i]));
        i = (i + 1) & 1023;
    }
}
BENCHMARK(BM_ReferenceLog2);

struct TableStorage {
    std::vector<TyndalParamRow> rows = std::vector<TyndalParamRow>(Tyndal::kParamCount + 1);
    std::vector<signed char> decimals = std::vector<signed char>(Tyndal::kParamCount);
    std::vector<char> pool = std::vector<char>(Tyndal::kParamNamePoolSize);
};

void BM_TyndalBuildParamTable(benchmark::State& state)
{
    TableStorage s;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            Tyndal::BuildParamTable(s.rows.data(), s.decimals.data(), s.pool.data(), Tyndal::kParamNamePoolSize));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TyndalBuildParamTable)->Unit(benchmark::kMicrosecond);

// Reference: copying the finished rows and their names.
void BM_ReferenceCopyParamTable(benchmark::State& state)
{
    TableStorage s;
    const TyndalParamRow* table = Tyndal::ParamTable();
    for (auto _ : state) {
        std::memcpy(s.rows.data(), table, sizeof(TyndalParamRow) * (Tyndal::kParamCount + 1));
        char* out = s.pool.data();
        for (int i = 0; i < Tyndal::kParamCount; ++i) {
            const size_t n = std::strlen(table[i].name) + 1;
            std::memcpy(out, table[i].name, n);
            out += n;
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ReferenceCopyParamTable)->Unit(benchmark::kMicrosecond);

// One engine stays alive so that the worker thread is not started and
// stopped by every construction.
struct KeepWorker {
    Tyndal::TyndalOverallBlock block;
    std::unique_ptr<Tyndal::CTyndalWorker> engine = std::make_unique<Tyndal::CTyndalWorker>(&block);
};

void BM_TyndalConstructEngine(benchmark::State& state)
{
    KeepWorker keep;
    for (auto _ : state) {
        Tyndal::TyndalOverallBlock block;
        auto engine = std::make_unique<Tyndal::CTyndalWorker>(&block);
        benchmark::DoNotOptimize(engine.get());
        engine->Detach();
    }
}
BENCHMARK(BM_TyndalConstructEngine)->Unit(benchmark::kMillisecond);

void BM_TyndalSetSampleRate(benchmark::State& state)
{
    KeepWorker keep;
    float rate = 44100.0f;
    for (auto _ : state) {
        keep.engine->SetSampleRate(rate);
        rate = rate == 44100.0f ? 48000.0f : 44100.0f;
    }
}
BENCHMARK(BM_TyndalSetSampleRate)->Unit(benchmark::kMicrosecond);

// Reference: allocating and clearing the memory of an engine and its pools.
void BM_ReferenceClearEngineMemory(benchmark::State& state)
{
    const size_t bytes = sizeof(Tyndal::CTyndalWorker) + 1000 * (sizeof(Tyndal::TyndalVoice) +
                                                                 sizeof(Tyndal::TyndalPartialVoice));
    for (auto _ : state) {
        std::unique_ptr<char[]> memory(new char[bytes]);
        std::memset(memory.get(), 0, bytes);
        benchmark::DoNotOptimize(memory.get());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ReferenceClearEngineMemory)->Unit(benchmark::kMillisecond);

// A note-on and its note-off of a timbre with twelve sounding partials (voice
// and twelve partial voices taken, started, released and freed again).
void BM_TyndalNoteOnOff(benchmark::State& state)
{
    KeepWorker keep;
    Tyndal::CTyndalWorker& e = *keep.engine;
    char name[32];
    for (int p = 1; p <= 12; ++p) {
        std::snprintf(name, sizeof(name), "PartialVolume %d", p);
        e.SetParameterValue(e.FindParameter(name), 1.0f);
    }
    const uint8_t on[3] = {0x90, 60, 100};
    const uint8_t off[3] = {0x80, 60, 0};
    for (auto _ : state) {
        e.MidiEvent(3, on);
        e.MidiEvent(3, off);
        e.FreeVoice(e.voiceGroup().all.head);
    }
}
BENCHMARK(BM_TyndalNoteOnOff);

// Reference: the same two messages copied into a plain event list.
void BM_ReferenceMidiCopy(benchmark::State& state)
{
    uint8_t list[2][3];
    const uint8_t on[3] = {0x90, 60, 100};
    for (auto _ : state) {
        std::memcpy(list[0], on, 3);
        std::memcpy(list[1], on, 3);
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(BM_ReferenceMidiCopy);

// One 1 ms tick of a decaying envelope, against a plain ramp of the same samples.
void BM_TyndalEnvelopeTick(benchmark::State& state)
{
    Tyndal::TyndalEnvelopeSettings settings;
    settings.initialDecay = 30.0f;
    settings.sustain = 0.0f;
    Tyndal::TyndalEnvelope env;
    env.Configure(settings, 44100.0f, 44);
    env.Start();
    for (auto _ : state) {
        env.Run(44);
        if (env.Done())
            env.Start();
        benchmark::DoNotOptimize(env.value);
    }
}
BENCHMARK(BM_TyndalEnvelopeTick);

void BM_ReferenceRampTick(benchmark::State& state)
{
    float value = 1.0f;
    for (auto _ : state) {
        for (int i = 0; i < 44; ++i)
            value -= 1e-7f;
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_ReferenceRampTick);

} // namespace

BENCHMARK_MAIN();
