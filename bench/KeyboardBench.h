// What the keyboard instruments' benches share (the tine and reed pianos, the
// clavichord): a processor of the bundle at 48 kHz in 32-frame blocks with
// `voices` keys struck, timed as processor time of the rendering thread per
// second of audio ("cpu_per_audio_second"), on two signal paths each with no
// note, one voice and every voice (all keys held twice over, 256). The
// summary gives the cost per sounding voice: (every voice - no note) /
// voices, and one voice - no note.
#pragma once

#include "BenchSummary.h"
#include "BundleProcessor.h"

#include <Processor/IProcessor.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace keyboardbench {

using namespace Norvane::Processor;

constexpr uint32_t kFrames = 32;
constexpr float kRate = 48000.0f;
constexpr int kBlocksPerSecond = static_cast<int>(kRate / kFrames);
constexpr int kAllVoices = 256;

// The position of step `index` of a stepped parameter with `steps` steps.
inline float Step(int index, int steps)
{
    return (static_cast<float>(index) + 0.5f) / static_cast<float>(steps);
}

// One processor of the factory, set up at the bench's rate, and its two outputs.
struct Player {
    std::vector<float> left = std::vector<float>(kFrames), right = std::vector<float>(kFrames);
    float* outputs[2] = {left.data(), right.data()};
    std::unique_ptr<IProcessor_V3> processor;

    explicit Player(IProcessorFactory& factory)
    {
        processor.reset(static_cast<IProcessor_V3*>(factory.CreateProcessor()));
        processor->Initialize(nullptr, false);
        float rate = kRate;
        processor->Setup(&rate);
    }

    uint32_t Id(const char* name) const
    {
        for (uint32_t id = 0; id < processor->GetParameterCount(); ++id) {
            ParamInfo info;
            if (processor->GetParameterInfo(id, &info) && std::strcmp(info.mName, name) == 0)
                return id;
        }
        return 0xFFFFFFFFu;
    }
    void Set(const char* name, float value) { processor->SetParameter(Id(name), value); }

    // Keys 0, 1, ... struck at velocity 100, then 50 blocks for the notes to start.
    void Strike(int voices)
    {
        for (int v = 0; v < voices; ++v) {
            NorvaneMIDIPacket note;
            note.mStatus = 0x90;
            note.mData1 = static_cast<uint8_t>(v % 128);
            note.mData2 = 100;
            note.mSize = 3;
            processor->ProcessMidiEvent(&note);
        }
    }
    void Warm()
    {
        for (int i = 0; i < 50; ++i)
            Run();
    }

    void Run()
    {
        ProcessData_V3 data;
        data.mHeaderV3.mSampleRate = kRate;
        data.mOutputs = outputs;
        data.mNumOutputs = 2;
        data.mNumSamples = kFrames;
        processor->BeginBlock();
        processor->EndParameterChanges();
        processor->ProcessBlock(&data);
        benchmark::DoNotOptimize(left.data());
    }
};

// Makes the player of one path ("first" or "second") with `voices` sounding.
using MakePlayer = std::function<std::unique_ptr<Player>(IProcessorFactory& factory, bool first, int voices)>;

// Registers "<product>/<path>/{no_note,one_voice,all_voices}" for both paths.
inline int Register(const std::string& product, const std::array<const char*, 2>& paths,
                    IProcessorFactory* (*factory)(), const char* missing, MakePlayer make)
{
    for (bool first : {true, false})
        for (int voices : {0, 1, kAllVoices}) {
            const std::string name = product + "/" + paths[first ? 0 : 1] + "/" +
                                     (voices == 0   ? "no_note"
                                      : voices == 1 ? "one_voice"
                                                    : "all_voices");
            benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
                IProcessorFactory* f = factory();
                if (!f) {
                    state.SkipWithError(missing);
                    return;
                }
                const std::unique_ptr<Player> player = make(*f, first, voices);
                double cpu = 0.0;
                int64_t seconds = 0;
                for (auto _ : state) {
                    const double start = pvbench::ThreadSeconds();
                    for (int b = 0; b < kBlocksPerSecond; ++b)
                        player->Run();
                    cpu += pvbench::ThreadSeconds() - start;
                    ++seconds;
                }
                state.counters["cpu_per_audio_second"] = cpu / double(std::max<int64_t>(seconds, 1));
            })->Unit(benchmark::kMillisecond);
        }
    return 0;
}

// Runs the registered benchmarks (median of 5) and prints the per-voice summary.
inline int Main(int argc, char** argv, const std::string& title, const std::string& product,
                const std::array<const char*, 2>& paths, const std::string& targets,
                const std::function<void(const benchsummary::MedianReporter&)>& more = {})
{
    return benchsummary::Main(argc, argv, 5, [&](const benchsummary::MedianReporter& report) {
        std::printf("%s at 48 kHz in 32-frame blocks, processor seconds per second of audio:\n", title.c_str());
        for (const char* path : paths) {
            const std::string base = product + "/" + path + "/";
            const double none = report.Counter(base + "no_note", "cpu_per_audio_second");
            const double one = report.Counter(base + "one_voice", "cpu_per_audio_second");
            const double all = report.Counter(base + "all_voices", "cpu_per_audio_second");
            std::printf("  %-17s no note %.4f  one voice %.4f  all voices %.4f  per voice %.5f  one - none %.5f\n",
                        path, none, one, all, (all - none) / kAllVoices, one - none);
        }
        if (!targets.empty())
            std::printf("%s", targets.c_str());
        if (more)
            more(report);
    });
}

} // namespace keyboardbench
