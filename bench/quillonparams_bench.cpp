// The expander synth's parameter store and display texts.
//
// "QuillonParams/sweep" converts and stores all 364 parameters once (host
// parameters through MapFloat, the others through SetDataValue with their
// nominal sizes) with a routing that only counts; the reference
// "QuillonParams/plain-sweep" scales the same number of floats into ranges
// with a plain loop. "QuillonParams/text/<id>" writes one parameter's display
// text; the reference "QuillonParams/snprintf" prints one float with
// "%.2f dB". The summary gives the ratios and the absolute medians against
// their limits (a sweep 1 ms, one text 5 us).
#include "QuillonParamStore.h"

#include "BenchSummary.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace Norvane;
using namespace Norvane::Quillon;

class CountingStore : public QuillonParamStore {
  public:
    using QuillonParamStore::QuillonParamStore;
    int32_t SetVstParamSpecialized(uint8_t, uint32_t, uint64_t) override { return ++count; }
    int32_t SetInternalParamSpecialized(uint8_t, uint32_t, uint32_t, const void*) override { return ++count; }
    int32_t count = 0;
};

// The store only tests the globals pointer for a kernel being attached.
KernelGlobals* AttachedKernel()
{
    alignas(64) static unsigned char globals[64];
    return reinterpret_cast<KernelGlobals*>(globals);
}

struct Rig {
    Rig() { descriptors.Fill(); }
    ParameterDescriptors_Quillon descriptors;
    CountingStore store{nullptr, &descriptors, AttachedKernel()};
};

void BM_Sweep(benchmark::State& state)
{
    Rig rig;
    std::vector<float> data(128, 0.5f);
    float position = 0.0f;
    for (auto _ : state) {
        position = position >= 1.0f ? 0.0f : position + 0.0625f;
        for (uint32_t id = 0; id < kHostParameterCount; ++id)
            rig.store.MapFloat(id, position);
        for (uint32_t id = kHostParameterCount; id < kParameterCount; ++id) {
            const uint32_t size = DataSize(id);
            rig.store.SetDataValue(0, id, size, size == 4 ? static_cast<const void*>(&position) : data.data());
        }
        benchmark::DoNotOptimize(rig.store.ConvertedHost(0));
    }
}

void BM_PlainSweep(benchmark::State& state)
{
    std::vector<float> minimum(kParameterCount, -1.0f), maximum(kParameterCount, 1.0f), out(kParameterCount);
    float position = 0.0f;
    for (auto _ : state) {
        position = position >= 1.0f ? 0.0f : position + 0.0625f;
        for (uint32_t id = 0; id < kParameterCount; ++id)
            out[id] = minimum[id] + (maximum[id] - minimum[id]) * position;
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

// dB, tune, a time, the filter mode, a wave mix, an option list, dry/wet, a
// board value, the plain text and a keyboard-follow curve.
constexpr uint32_t kTextIds[] = {0, 2, 11, 18, 21, 43, 57, 71, 224, 162};

void BM_Text(benchmark::State& state)
{
    Rig rig;
    for (uint32_t id = 0; id < kHostParameterCount; ++id)
        rig.store.MapFloat(id, 0.4f);
    for (uint32_t id = kHostParameterCount; id < kParameterCount; ++id) {
        const float position = 0.4f;
        if (DataSize(id) == 4)
            rig.store.SetDataValue(0, id, 4, &position);
    }
    char text[kDisplayTextSize];
    const auto id = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) {
        rig.store.GetParamDisplayText(id, text);
        benchmark::DoNotOptimize(text);
    }
}

void BM_Snprintf(benchmark::State& state)
{
    char text[kDisplayTextSize];
    float value = -6.0f;
    benchmark::DoNotOptimize(value);
    for (auto _ : state) {
        std::snprintf(text, sizeof(text), "%.2f dB", static_cast<double>(value));
        benchmark::DoNotOptimize(text);
    }
}

void TextIds(benchmark::internal::Benchmark* b)
{
    for (uint32_t id : kTextIds)
        b->Arg(id);
}

BENCHMARK(BM_Sweep)->Name("QuillonParams/sweep");
BENCHMARK(BM_PlainSweep)->Name("QuillonParams/plain-sweep");
BENCHMARK(BM_Text)->Name("QuillonParams/text")->Apply(TextIds);
BENCHMARK(BM_Snprintf)->Name("QuillonParams/snprintf");

} // namespace

int main(int argc, char** argv)
{
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& r) {
        std::printf("Expander synth parameter layer (medians):\n");
        r.PrintRatio("QuillonParams/sweep", "QuillonParams/plain-sweep");
        std::printf("  sweep of the 364 parameters: %.3f ms (limit 1 ms)\n", r.Seconds("QuillonParams/sweep") * 1e3);
        for (uint32_t id : kTextIds) {
            const std::string name = "QuillonParams/text/" + std::to_string(id);
            r.PrintRatio(name, "QuillonParams/snprintf");
            std::printf("  text of %u: %.3f us (limit 5 us)\n", id, r.Seconds(name) * 1e6);
        }
    });
}
