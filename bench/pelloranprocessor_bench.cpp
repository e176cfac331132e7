// The modular synthesizer through its loaded library, the way the plug-in
// drives it: 44-frame blocks at 48 kHz, a few parameter packets and MIDI
// notes per second, for two patches set from host values alone: the reference
// patch (three sawtooth oscillators through the mixer and the ladder into
// VCA1, LFO1 on the oscillators' FM, chorus and delay, poly) and the heaviest
// voice (all nine oscillators, three filters in ladder mode, all eight
// envelopes, both VCAs patched). Each with no note, one voice and all 32.
// Against a reference: one block of a plain one-pole filter on both channels.
// Also the worst single SetParameter (the filter bank's 30 commands, the voice
// count's 129) and a whole SetState. And the block the host no longer runs:
// the starting patch and both patches at rest (no key, effect lines settled), their
// block rendered as the host ran it before it skipped resting engines, and
// skipped as it now does.
#include "BenchSummary.h"

#include <Processor/IProcessor.h>

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Norvane::Processor;

constexpr float kRate = 48000.0f;
constexpr uint32_t kBlock = 44;
constexpr double kBlocksPerSecond = 48000.0 / 44.0;

float Source(int s)
{
    return static_cast<float>(s + 1) / 159.0f;
}

GetProcessorFactoryFunction Entry()
{
    static void* handle = dlopen(PV_PELLORAN_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    return reinterpret_cast<GetProcessorFactoryFunction>(dlsym(handle, kFactoryExportName));
}

using Values = std::vector<std::pair<uint32_t, float>>;

// Keyboard follower 1 in tune, poly with 32 voices, key gate on VCA1.
Values Common()
{
    return {{381, 1.0f},  {797, 1.0f},        {315, 0.0f},       {357, 0.0f}, {468, 0.0f},
            {469, 0.25f}, {470, 60.0f / 127}, {698, Source(77)}, {6, 0.5f}};
}

// The factory starting patch: one sawtooth through VCA1, keyed, velocity on
// its AM.
Values InitPatch()
{
    Values v = Common();
    for (const auto& value :
         Values{{496, 0.4f}, {660, Source(0)}, {662, Source(84)}, {7, 0.8f}, {0, 0.05f}, {3, 0.1f}, {342, 0.6f}})
        v.push_back(value);
    return v;
}

Values ReferencePatch()
{
    Values v = Common();
    for (uint32_t k = 0; k < 3; ++k) {
        v.push_back({496 + 3 * k, 0.4f});                        // CHOIX_KEYB_OSCn: follower 1
        v.push_back({664 + k, Source(static_cast<int>(5 * k))}); // INPUTk_SUPERMIXE <- saw
        v.push_back({190 + k, 0.75f});                           // GAINk_SUPERMIXE
        v.push_back({588 + 8 * k, Source(94)});                  // IN_FM1_OSCn <- LFO1
        v.push_back({65 + 11 * k, 0.55f});                       // AMOUNT_FM1_OSCn
    }
    v.push_back({577, Source(57)}); // INPUT_FILTRE1 <- mixer
    v.push_back({453, 0.3f});       // SELECT_FILTRE1: ladder
    v.push_back({660, Source(45)}); // INPUT_VCA1 <- filter 1
    v.push_back({346, 0.0f});       // CHORUS_VCA1
    v.push_back({350, 0.0f});       // DELAI_VCA1
    return v;
}

Values HeaviestPatch()
{
    Values v = Common();
    for (uint32_t k = 0; k < 9; ++k) {
        v.push_back({496 + 3 * k, 0.4f});
        v.push_back({664 + k, Source(static_cast<int>(5 * k))}); // mixer channel k <- saw
        v.push_back({190 + k, 0.7f});
    }
    for (uint32_t f = 0; f < 3; ++f) {
        v.push_back({573 + 5 * f + 4, Source(57 + static_cast<int>(f))}); // INPUT_FILTREn <- mixer
        v.push_back({453 + 4 * f, 0.3f});                                 // ladder
        v.push_back({574 + 5 * f, Source(51 + static_cast<int>(f))});     // IN_FM1_FILTREn <- AUXn
    }
    for (uint32_t e = 0; e < 6; ++e)
        v.push_back({700 + e, Source(77)}); // AUX envelopes on the key gate
    v.push_back({699, Source(77)});         // VCA2's envelope
    v.push_back({660, Source(45)});         // VCA1 <- filter 1
    v.push_back({661, Source(46)});         // VCA2 <- filter 2
    v.push_back({14, 0.5f});
    v.push_back({662, Source(54)}); // VCA1 AM <- AUX4
    v.push_back({663, Source(55)}); // VCA2 AM <- AUX5
    return v;
}

struct Rig {
    std::unique_ptr<IProcessorFactory> factory;
    std::unique_ptr<IProcessor> base;
    IProcessor_V3* p = nullptr;
    float left[kBlock] = {}, right[kBlock] = {};
    float* outputs[2] = {left, right};
    ProcessData_V3 data{};
    int notes = 0;

    explicit Rig(const Values& values, int noteCount) : notes(noteCount)
    {
        GetProcessorFactoryFunction entry = Entry();
        if (!entry)
            return;
        factory.reset(entry());
        base.reset(factory->CreateProcessor());
        p = static_cast<IProcessor_V3*>(base.get());
        p->Initialize(nullptr, false);
        float rate = kRate;
        p->GetBlockSize(rate);
        p->Setup(&rate);
        std::vector<uint8_t> chunk(3400);
        uint64_t size = chunk.size();
        p->GetState(chunk.data(), &size);
        p->SetState(chunk.data(), size);
        for (const auto& [index, value] : values)
            p->SetParameter(index, value);
        data.mOutputs = outputs;
        data.mNumSamples = kBlock;
        data.mHeaderV3.mSampleRate = kRate;
        data.mHeaderV3.mTempo = 120.0f;
        for (int n = 0; n < notes; ++n)
            Midi(0x90, static_cast<uint8_t>(40 + n), 100);
        for (int b = 0; b < 50; ++b)
            Block(b);
    }
    void Midi(uint8_t status, uint8_t key, uint8_t velocity)
    {
        NorvaneMIDIPacket packet;
        packet.mStatus = status;
        packet.mData1 = key;
        packet.mData2 = velocity;
        packet.mSize = 3;
        p->ProcessMidiEvent(&packet);
    }
    // One block as the plug-in runs it, with a parameter packet every 64
    // blocks and, while notes are held, a re-struck note every 256.
    void Block(int64_t index)
    {
        p->BeginBlock();
        if (index % 64 == 0)
            p->SetParameter(40, 0.4f + 0.1f * static_cast<float>((index / 64) % 3)); // FREQ_FILTRE1
        p->EndParameterChanges();
        if (notes > 0 && index % 256 == 128) {
            Midi(0x80, 40, 0);
            Midi(0x90, 40, 90);
        }
        p->ProcessBlock(&data);
        ParameterPacket* list = nullptr;
        ParamDataPacket* packets = nullptr;
        NorvaneMIDIPacket* midi = nullptr;
        int32_t count = 0;
        p->GetOutputParameters(&list, &count);
        p->GetOutputParamData(&packets, &count);
        p->GetOutputMidiEvents(&midi, &count);
    }
};

void PatchBench(benchmark::State& state, bool heaviest)
{
    Rig rig(heaviest ? HeaviestPatch() : ReferencePatch(), static_cast<int>(state.range(0)));
    if (!rig.p) {
        state.SkipWithError("the library does not load");
        return;
    }
    int64_t index = 0;
    for (auto _ : state) {
        rig.Block(index++);
        benchmark::ClobberMemory();
    }
}

// A resting block, rendered (`skipped` false) or skipped through the resting
// interface; the engine first plays until it says it rests.
void RestBench(benchmark::State& state, Values (*patch)(), bool skipped)
{
    Rig rig(patch(), 0);
    auto* rest = rig.p ? dynamic_cast<IProcessorRest*>(rig.p) : nullptr;
    if (!rest) {
        state.SkipWithError("the library does not load or cannot rest");
        return;
    }
    for (int b = 0; b < 40 * static_cast<int>(kBlocksPerSecond) && !rest->IsResting(); ++b)
        rig.p->ProcessBlock(&rig.data);
    if (!rest->IsResting()) {
        state.SkipWithError("the patch does not rest");
        return;
    }
    for (auto _ : state) {
        if (skipped) {
            rest->SkipBlock(&rig.data);
        } else {
            rig.p->BeginBlock();
            rig.p->EndParameterChanges();
            rig.p->ProcessBlock(&rig.data);
        }
        benchmark::ClobberMemory();
    }
    if (!rest->IsResting())
        state.SkipWithError("the patch stopped resting");
}

void SetParameterBench(benchmark::State& state)
{
    Rig rig(ReferencePatch(), 0);
    if (!rig.p) {
        state.SkipWithError("the library does not load");
        return;
    }
    const uint32_t index = static_cast<uint32_t>(state.range(0));
    float value = 0.25f;
    for (auto _ : state) {
        rig.p->SetParameter(index, value);
        value = value == 0.25f ? 0.75f : 0.25f;
        benchmark::ClobberMemory();
    }
}

void SetStateBench(benchmark::State& state)
{
    Rig rig(ReferencePatch(), 0);
    if (!rig.p) {
        state.SkipWithError("the library does not load");
        return;
    }
    std::vector<uint8_t> chunk(3400);
    uint64_t size = chunk.size();
    rig.p->GetState(chunk.data(), &size);
    for (auto _ : state) {
        rig.p->SetState(chunk.data(), size);
        benchmark::ClobberMemory();
    }
}

void ReferenceBlock(benchmark::State& state)
{
    float left[kBlock] = {}, right[kBlock] = {};
    float a = 0.0f, b = 0.0f, x = 0.1f;
    for (auto _ : state) {
        for (uint32_t i = 0; i < kBlock; ++i) {
            x = x * 0.999f + 0.0001f;
            a += (x - a) * 0.1f;
            b += (x - b) * 0.2f;
            left[i] = a;
            right[i] = b;
        }
        benchmark::DoNotOptimize(left);
        benchmark::DoNotOptimize(right);
    }
}

BENCHMARK_CAPTURE(PatchBench, reference, false)->Name("PelloranProcessor/reference")->Arg(0)->Arg(1)->Arg(32);
BENCHMARK_CAPTURE(PatchBench, heaviest, true)->Name("PelloranProcessor/heaviest")->Arg(0)->Arg(1)->Arg(32);
BENCHMARK_CAPTURE(RestBench, init_rendered, InitPatch, false)->Name("PelloranProcessor/rest_init_rendered");
BENCHMARK_CAPTURE(RestBench, init_skipped, InitPatch, true)->Name("PelloranProcessor/rest_init_skipped");
BENCHMARK_CAPTURE(RestBench, reference_rendered, ReferencePatch, false)
    ->Name("PelloranProcessor/rest_reference_rendered");
BENCHMARK_CAPTURE(RestBench, reference_skipped, ReferencePatch, true)->Name("PelloranProcessor/rest_reference_skipped");
BENCHMARK_CAPTURE(RestBench, heaviest_rendered, HeaviestPatch, false)->Name("PelloranProcessor/rest_heaviest_rendered");
BENCHMARK_CAPTURE(RestBench, heaviest_skipped, HeaviestPatch, true)->Name("PelloranProcessor/rest_heaviest_skipped");
BENCHMARK(SetParameterBench)->Name("PelloranProcessor/set_parameter")->Arg(169)->Arg(797);
BENCHMARK(SetStateBench)->Name("PelloranProcessor/set_state")->Unit(benchmark::kMillisecond);
BENCHMARK(ReferenceBlock)->Name("PelloranProcessor/reference_block");

} // namespace

int main(int argc, char** argv)
{
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& r) {
        const auto percent = [&](const std::string& name) { return r.Seconds(name) * kBlocksPerSecond * 100.0; };
        for (const char* patch : {"reference", "heaviest"}) {
            const std::string base = std::string("PelloranProcessor/") + patch;
            const double none = percent(base + "/0"), one = percent(base + "/1"), all = percent(base + "/32");
            std::printf("%s: no note %.3f %% of one core (limit 0.5 %%), one voice +%.3f %%, all 32 voices %.2f %%"
                        " (%.3f %% a voice)\n",
                        base.c_str(), none, one - none, all, (all - none) / 32.0);
            r.PrintRatio(base + "/32", "PelloranProcessor/reference_block");
        }
        for (const char* patch : {"init", "reference", "heaviest"}) {
            const std::string base = std::string("PelloranProcessor/rest_") + patch;
            const double rendered = percent(base + "_rendered"), skipped = percent(base + "_skipped");
            std::printf("%s: rendered %.4f %% of one core, skipped %.4f %% (%.3f of rendered)\n", base.c_str(),
                        rendered, skipped, skipped / rendered);
            r.PrintRatio(base + "_skipped", "PelloranProcessor/reference_block");
        }
        std::printf("PelloranProcessor: reference patch a voice limit 0.8 %% (32 voices under 27 %%), heaviest voice "
                    "limit 3 %%\n");
        std::printf("PelloranProcessor/set_parameter: filter bank %.2f us, voice count %.2f us (limit 50 us)\n",
                    r.Seconds("PelloranProcessor/set_parameter/169") * 1e6,
                    r.Seconds("PelloranProcessor/set_parameter/797") * 1e6);
        std::printf("PelloranProcessor/set_state: %.3f ms (limit 5 ms)\n",
                    r.Seconds("PelloranProcessor/set_state") * 1e3);
    });
}
