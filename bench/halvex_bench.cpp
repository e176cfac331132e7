// The sampling workstation at 48 kHz in 512-frame host records: the processor
// time of the engine's thread per second of audio ("cpu_per_audio_second")
// and its inverse, the real-time factor, with one poly voice sounding and with
// all 320 poly voices of the ten instrument voices sounding, and the cost as a
// ratio to the same engine run idle, with no note, in the same process
// ("x_idle") and to a plain biquad ("x_biquad"). "Halvex/no_key_every_voice"
// is every instrument voice set up with its sample and 32 poly voices, no key
// pressed. The summary gives the medians of the repetitions.
#include "BenchSummary.h"
#include "PalmyreProcessor.h"
#include "ParameterSlots.h"
#include "platform/Platform.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

using namespace Norvane::PalmyreEngine;

namespace {

constexpr uint32_t kFrames = 512;
constexpr float kRate = 48000.0f;
constexpr double kBlockSeconds = kFrames / double(kRate);

struct Player {
    std::vector<float> left = std::vector<float>(kFrames), right = std::vector<float>(kFrames);
    float* outputs[2] = {left.data(), right.data()};
    PalmyreProcessor processor;

    // voices: instrument voices with a looped stereo sample; notes per voice.
    Player(uint32_t voices, uint32_t notes)
    {
        processor.Initialize(nullptr, false);
        float rate = kRate;
        processor.Setup(&rate);
        Palmyre& engine = processor.GetEngine();
        Set(Id::kPresetLoading, 1.0f);
        Set(Id::kPresetLoading, 0.0f);
        Set(Id::kMasterVolume, kLevelCentre);
        for (uint32_t k = 0; k < voices; ++k) {
            Set(VoiceParamId(k, VoiceSlot::kFs), 1.0f);
            Set(VoiceParamId(k, VoiceSlot::kBitDepth), 1.0f);
            VoiceParams& vp = engine.GetVoiceParams(k);
            vp.GetLeftSample().assign(44100, 0.0f);
            for (size_t i = 0; i < vp.GetLeftSample().size(); ++i)
                vp.GetLeftSample()[i] = 0.25f * std::sin(0.0628f * static_cast<float>(i));
            vp.GetRightSample() = vp.GetLeftSample();
            const char path[] = "Samples/bench/sine.wav";
            uint32_t size = sizeof(path);
            engine.SetParameterData(Id::kAudioSamplePath + k, path, &size);
            engine.CompleteSampleLoad(k);
            Set(VoiceParamId(k, VoiceSlot::kHighNote), 1.0f);
            Set(VoiceParamId(k, VoiceSlot::kMidiChannel), (k + 1.5f) / 17.0f);
            Set(VoiceParamId(k, VoiceSlot::kPoly), 1.0f); // 32 poly voices
            Set(VoiceParamId(k, VoiceSlot::kLoopActive), 1.0f);
            Set(VoiceParamId(k, VoiceSlot::kStereo), 1.0f);
            Set(VoiceParamId(k, VoiceSlot::kSampleLength), 1.0f);
            Set(VoiceParamId(k, VoiceSlot::kStartSeg), 0.0f);
            Set(VoiceParamId(k, VoiceSlot::kLevel), kLevelCentre);
            Set(Id::kMixer + k, kLevelCentre);
        }
        for (uint32_t k = 0; k < voices; ++k) {
            for (uint32_t n = 0; n < notes; ++n) {
                const Norvane::Processor::NorvaneMIDIPacket on{
                    static_cast<uint8_t>(0x90 | k), static_cast<uint8_t>(40 + n), 100, 0, 0, 0, 0};
                processor.ProcessMidiEvent(&on);
            }
        }
        for (int i = 0; i < 20; ++i)
            Run();
    }

    void Set(uint32_t id, float value) { processor.SetParameter(id, value); }

    void Run()
    {
        Norvane::Platform::ScopedDenormalFlush flush;
        Norvane::Processor::ProcessData_V3 r;
        r.mOutputs = outputs;
        r.mNumOutputs = 2;
        r.mNumSamples = kFrames;
        r.mHeaderV3.mSampleRate = kRate;
        r.mHeaderV3.mTempo = 120.0f;
        processor.BeginBlock();
        processor.EndParameterChanges();
        processor.ProcessBlock(&r);
        Norvane::Processor::ParameterPacket* params = nullptr;
        Norvane::Processor::ParamDataPacket* data = nullptr;
        int32_t count = 0;
        processor.GetOutputParameters(&params, &count);
        while (processor.GetOutputParamData(&data, &count) && count > 0) {
        }
    }
};

double IdleSecondsPerBlock()
{
    static const double seconds = [] {
        auto idle = std::make_unique<Player>(0, 0);
        constexpr int kBlocks = 400;
        const int64_t start = Norvane::Platform::ThreadCpuNanoseconds();
        for (int i = 0; i < kBlocks; ++i) {
            idle->Run();
            benchmark::DoNotOptimize(idle->left.data());
        }
        return (Norvane::Platform::ThreadCpuNanoseconds() - start) * 1e-9 / kBlocks;
    }();
    return seconds;
}

// A plain biquad over a host record: a fixed workload that follows the
// machine's speed and load, so runs before and after a change compare.
double BiquadSecondsPerBlock()
{
    static const double seconds = [] {
        std::vector<float> x(kFrames), y(kFrames);
        for (uint32_t i = 0; i < kFrames; ++i)
            x[i] = static_cast<float>(i % 17) / 17.0f - 0.5f;
        float s1 = 0.0f, s2 = 0.0f;
        constexpr int kBlocks = 200000;
        const int64_t start = Norvane::Platform::ThreadCpuNanoseconds();
        for (int b = 0; b < kBlocks; ++b) {
            for (uint32_t i = 0; i < kFrames; ++i) {
                const float out = 0.2f * x[i] + s1;
                s1 = 0.4f * x[i] + 0.6f * out + s2;
                s2 = 0.2f * x[i] - 0.2f * out;
                y[i] = out;
            }
            benchmark::DoNotOptimize(y.data());
        }
        return (Norvane::Platform::ThreadCpuNanoseconds() - start) * 1e-9 / kBlocks;
    }();
    return seconds;
}

void BM_Engine(benchmark::State& state, uint32_t voices, uint32_t notes)
{
    auto player = std::make_unique<Player>(voices, notes);
    uint32_t sounding = 0;
    for (uint32_t p = 0; p < kNumPolyVoices; ++p)
        sounding += player->processor.GetEngine().GetPolyVoice(p).params.active ? 1 : 0;
    const int64_t start = Norvane::Platform::ThreadCpuNanoseconds();
    for (auto _ : state) {
        player->Run();
        benchmark::DoNotOptimize(player->left.data());
        benchmark::ClobberMemory();
    }
    const double perBlock =
        (Norvane::Platform::ThreadCpuNanoseconds() - start) * 1e-9 / double(std::max<int64_t>(state.iterations(), 1));
    state.counters["cpu_per_audio_second"] = perBlock / kBlockSeconds;
    state.counters["realtime_factor"] = kBlockSeconds / perBlock;
    state.counters["x_idle"] = perBlock / IdleSecondsPerBlock();
    state.counters["x_biquad"] = perBlock / BiquadSecondsPerBlock();
    state.counters["poly_voices"] = sounding;
}

const int kRegistered = [] {
    benchmark::RegisterBenchmark("Halvex/idle", [](benchmark::State& st) { BM_Engine(st, 0, 0); });
    benchmark::RegisterBenchmark("Halvex/no_key_every_voice",
                                 [](benchmark::State& st) { BM_Engine(st, kNumInstrumentVoices, 0); });
    benchmark::RegisterBenchmark("Halvex/one_voice", [](benchmark::State& st) { BM_Engine(st, 1, 1); });
    benchmark::RegisterBenchmark(
        "Halvex/every_voice", [](benchmark::State& st) { BM_Engine(st, kNumInstrumentVoices, kPolyVoicesPerVoice); });
    return 0;
}();

} // namespace

int main(int argc, char** argv)
{
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        std::printf("Sampling workstation at 48 kHz, processor seconds per second of audio:\n");
        for (const char* name : {"Halvex/idle", "Halvex/no_key_every_voice", "Halvex/one_voice", "Halvex/every_voice"})
            if (report.Has(name))
                std::printf("  %-26s %.4f  (x_idle %.2f, x_biquad %.1f, %.0f poly voices)\n", name,
                            report.Counter(name, "cpu_per_audio_second"), report.Counter(name, "x_idle"),
                            report.Counter(name, "x_biquad"), report.Counter(name, "poly_voices"));
    });
}
