// The modular synthesizer's parameter layer: applying the whole default block
// and formatting display texts.
//
// "PelloranParams/apply_state" runs ApplyState over the default block with a
// host whose setting path stores each value in its stored form, as the
// processor's does before it reaches the engine; the reference
// "PelloranParams/plain_copy" reads and writes the same 829 values through a
// plain loop over the slots. "PelloranParams/text/<index>" formats one
// parameter's text; the reference "PelloranParams/snprintf" prints one float
// with "%.2f ms". The summary gives the ratios and the absolute medians
// against their limits (ApplyState 5 ms, one text 5 us).
#include "BenchSummary.h"

#include "params/DefaultPatch.h"
#include "params/ParameterText.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

using namespace Norvane::Pelloran;

class StoringHost : public PelloranParameterHost {
  public:
    explicit StoringHost(PelloranStateBlock& block) : mBlock(block) {}
    bool SetParameter(uint32_t id, float value) override
    {
        if (const int32_t slot = SlotOf(id); slot >= 0)
            mBlock.slots[slot] = ToStoredValue(id, value);
        return true;
    }
    bool GetParameter(uint32_t id, float* value) override
    {
        return Norvane::Pelloran::GetParameter(mBlock, false, id, value);
    }
    void TransportStop() override {}
    EngineMessage& Message() override { return *mMessage; }
    void SendCommand(uint32_t) override {}
    void SilenceEngine() override {}

  private:
    PelloranStateBlock& mBlock;
    EngineMessage* mMessage = nullptr;
};

void ApplyStateBench(benchmark::State& state)
{
    PelloranStateBlock block;
    WriteDefaultPatch(block);
    StoringHost host(block);
    for (auto _ : state) {
        ApplyState(block, host);
        benchmark::ClobberMemory();
    }
}

void PlainCopy(benchmark::State& state)
{
    PelloranStateBlock block;
    WriteDefaultPatch(block);
    PelloranStateBlock target;
    for (auto _ : state) {
        for (int32_t s = 0; s < kStateSlotCount; ++s)
            target.slots[s] = block.slots[s] + 0.0f;
        benchmark::DoNotOptimize(target);
        benchmark::ClobberMemory();
    }
}

// A time, a rate with its tempo switch, two choice rows, the two-number
// pan and a driver row.
constexpr uint32_t kTextIndexes[] = {0, 3, 161, 224, 391, 409, 831};

void TextBench(benchmark::State& state)
{
    PelloranStateBlock block;
    WriteDefaultPatch(block);
    char text[kParameterTextSize];
    const auto index = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) {
        FormatParameterText(block, index, text);
        benchmark::DoNotOptimize(text);
    }
}

void SnprintfBench(benchmark::State& state)
{
    char text[kParameterTextSize];
    float value = 1234.5678f;
    benchmark::DoNotOptimize(value);
    for (auto _ : state) {
        std::snprintf(text, sizeof(text), "%.2f ms", value);
        benchmark::DoNotOptimize(text);
    }
}

void TextIndexes(benchmark::internal::Benchmark* b)
{
    for (uint32_t index : kTextIndexes)
        b->Arg(index);
}

BENCHMARK(ApplyStateBench)->Name("PelloranParams/apply_state");
BENCHMARK(PlainCopy)->Name("PelloranParams/plain_copy");
BENCHMARK(TextBench)->Name("PelloranParams/text")->Apply(TextIndexes);
BENCHMARK(SnprintfBench)->Name("PelloranParams/snprintf");

} // namespace

int main(int argc, char** argv)
{
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& r) {
        r.PrintRatio("PelloranParams/apply_state", "PelloranParams/plain_copy");
        std::printf("PelloranParams/apply_state: %.3f ms (limit 5 ms)\n",
                    r.Seconds("PelloranParams/apply_state") * 1e3);
        for (uint32_t index : kTextIndexes) {
            const std::string name = "PelloranParams/text/" + std::to_string(index);
            r.PrintRatio(name, "PelloranParams/snprintf");
            std::printf("%s: %.3f us (limit 5 us)\n", name.c_str(), r.Seconds(name) * 1e6);
        }
    });
}
