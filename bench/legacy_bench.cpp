// The legacy adapter's block path: per engine block of 44 frames at 44.1 kHz,
// BeginBlock, EndParameterChanges, 16 MIDI packets (note ons and offs), the
// tooltip check, ProcessBlock with its header copy and the three output
// collectors, called through the processor interface as the plug-in does.
//
// "Legacy/adapter/<voices>" runs that path; the reference
// "Legacy/direct/<voices>" makes the same instrument calls (16 notes, the
// display text, one render) directly, without the adapter. The instrument's
// note calls scan a voice table of <voices> entries, so the instrument's cost
// grows with the voice count while the difference, the adapter's own cost per
// block, must not. "Legacy/adapter_noop/<voices>" runs the path on an
// instrument that does nothing: its share of one core is the adapter's cost
// as the plug-in pays it.
//
// The summary gives, from the medians of the repetitions, the adapter's own
// time per block (limit 1 us), the ratio to the reference and the share of
// one core that the block path takes per second of audio (limit 0.1 % with
// the no-op instrument).
#include "BenchSummary.h"

#include "ILegacyProcessor.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Norvane::Legacy::ILegacyProcessor;
using Norvane::Processor::NorvaneMIDIPacket;
using Norvane::Processor::ProcessData_V3;
using Norvane::Processor::ProcessHeader;

constexpr uint32_t kBlock = 44;
constexpr double kBlocksPerSecond = 44100.0 / kBlock;
constexpr int kEvents = 16;
constexpr int kVoiceCounts[] = {1, 8, 32};

template <bool kWorks> class BenchInstrument : public ILegacyProcessor<2, 2, kBlock> {
  public:
    explicit BenchInstrument(int voices) : mVoices(static_cast<size_t>(voices), -1) {}

    bool Setup(float*) override { return true; }
    bool GetParameter(uint32_t, float*) override { return false; }
    bool SetParameter(uint32_t, float) override { return false; }
    bool GetParameterInfo(uint32_t, Norvane::Processor::ParamInfo*) override { return false; }
    bool GetParameterInfoByIndex(uint32_t, uint32_t*, Norvane::Processor::ParamInfo*) override { return false; }
    uint32_t GetParameterCount() override { return 1; }

    void ProcessAudio(const float* const*, float* const* outputs, int32_t, const ProcessHeader* header) override
    {
        if constexpr (kWorks)
            outputs[0][0] = header->mTempo;
    }
    void StopSound() override {}
    void LoadDefaults() override {}
    void GetStateBlock(void** block, uint64_t* size) override
    {
        *block = mState.data();
        *size = mState.size();
    }
    void ApplyState() override {}
    void PlayNote(int32_t note, int32_t velocity, int32_t) override
    {
        if constexpr (kWorks) {
            size_t slot = mVoices.size();
            for (size_t v = 0; v < mVoices.size(); ++v)
                if (mVoices[v] == note || (slot == mVoices.size() && mVoices[v] < 0))
                    slot = v;
            if (slot < mVoices.size())
                mVoices[slot] = velocity > 0 ? note : -1;
        }
    }
    void FormatParameterText(uint32_t) override { mParamText[0] = '\0'; }

  private:
    std::vector<int32_t> mVoices;
    std::array<uint8_t, 64> mState{};
};

struct Block {
    std::vector<float> left = std::vector<float>(kBlock), right = std::vector<float>(kBlock);
    std::vector<float> inL = std::vector<float>(kBlock), inR = std::vector<float>(kBlock);
    float* outputs[2] = {left.data(), right.data()};
    const float* inputs[2] = {inL.data(), inR.data()};
    ProcessData_V3 record;
    std::array<NorvaneMIDIPacket, kEvents> events{};

    Block()
    {
        record.mOutputs = outputs;
        record.mInputs = inputs;
        record.mNumInputs = 2;
        record.mNumOutputs = 2;
        record.mNumSamples = kBlock;
        record.mHeaderV3.mTempo = 120.0f;
        for (int i = 0; i < kEvents; ++i) {
            events[i].mStatus = i < kEvents / 2 ? 0x90 : 0x80;
            events[i].mData1 = static_cast<uint8_t>(48 + i % (kEvents / 2));
            events[i].mData2 = 100;
            events[i].mSize = 3;
        }
    }
};

template <bool kWorks> void AdapterBlock(benchmark::State& state)
{
    BenchInstrument<kWorks> instrument(static_cast<int>(state.range(0)));
    Norvane::Processor::IProcessor_V3* engine = &instrument;
    ILegacyProcessor<2, 2, kBlock>* adapter = &instrument;
    // The plug-in knows the engine only through the interface: no call may be
    // resolved at compile time.
    benchmark::DoNotOptimize(engine);
    benchmark::DoNotOptimize(adapter);
    Block block;
    Norvane::Processor::ParameterPacket* params = nullptr;
    Norvane::Processor::ParamDataPacket* data = nullptr;
    NorvaneMIDIPacket* midi = nullptr;
    int32_t count = 0;
    for (auto _ : state) {
        engine->BeginBlock();
        engine->EndParameterChanges();
        for (const NorvaneMIDIPacket& event : block.events)
            engine->ProcessMidiEvent(&event);
        adapter->UpdateTooltip(5);
        engine->ProcessBlock(&block.record);
        engine->GetOutputParameters(&params, &count);
        engine->GetOutputParamData(&data, &count);
        engine->GetOutputMidiEvents(&midi, &count);
        benchmark::ClobberMemory();
    }
}

void DirectBlock(benchmark::State& state)
{
    BenchInstrument<true> instrument(static_cast<int>(state.range(0)));
    ILegacyProcessor<2, 2, kBlock>* direct = &instrument;
    benchmark::DoNotOptimize(direct);
    Block block;
    for (auto _ : state) {
        for (const NorvaneMIDIPacket& event : block.events)
            direct->PlayNote(event.mData1, event.mStatus == 0x90 ? event.mData2 : 0, 0);
        direct->FormatParameterText(5);
        direct->ProcessAudio(block.inputs, block.outputs, kBlock, &block.record.mHeaderV3);
        benchmark::ClobberMemory();
    }
}

void VoiceCounts(benchmark::internal::Benchmark* b)
{
    for (int voices : kVoiceCounts)
        b->Arg(voices);
}

BENCHMARK(DirectBlock)->Name("Legacy/direct")->Apply(VoiceCounts);
BENCHMARK(AdapterBlock<true>)->Name("Legacy/adapter")->Apply(VoiceCounts);
BENCHMARK(AdapterBlock<false>)->Name("Legacy/adapter_noop")->Apply(VoiceCounts);

} // namespace

int main(int argc, char** argv)
{
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& r) {
        for (int voices : kVoiceCounts) {
            const std::string v = "/" + std::to_string(voices);
            const double adapter = r.Seconds("Legacy/adapter" + v);
            const double direct = r.Seconds("Legacy/direct" + v);
            const double noop = r.Seconds("Legacy/adapter_noop" + v);
            r.PrintRatio("Legacy/adapter" + v, "Legacy/direct" + v);
            std::printf("Legacy/adapter%s own cost: %.3f us per block (limit 1 us)\n", v.c_str(),
                        (adapter - direct) * 1e6);
            std::printf("Legacy/adapter_noop%s: %.3f us per block, %.4f %% of one core (limit 0.1 %%)\n", v.c_str(),
                        noop * 1e6, noop * kBlocksPerSecond * 100.0);
        }
    });
}
