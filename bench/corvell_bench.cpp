// The tine piano through its loaded library (the bundle's copy, which finds
// the stand-in engine beside it) at 48 kHz in 32-frame blocks: processor time
// of the rendering thread per second of audio ("cpu_per_audio_second"), with
// the guitar amp and its spring reverb on after four effects (flanger,
// phaser, chorus, delay), and again with output mode 2 (no output model) and
// no effect; each with no note, one voice and every voice ("Polyphony Limit"
// at its top, all keys held twice over). The summary gives the cost per
// sounding voice: (every voice - no note) / voices, and one voice - no note.
#include "BenchSummary.h"
#include "BundleProcessor.h"

#include "platform/Platform.h"

#include <Processor/IProcessor.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

using namespace Norvane::Processor;

namespace {

constexpr uint32_t kFrames = 32;
constexpr float kRate = 48000.0f;
constexpr int kBlocksPerSecond = static_cast<int>(kRate / kFrames);

IProcessorFactory* Factory()
{
    static IProcessorFactory* const factory = pvbench::BundleFactory("Corvell Zorv", "corvellProcessor.dll");
    return factory;
}

// The position of step `index` of a stepped parameter with `steps` steps.
float Step(int index, int steps)
{
    return (static_cast<float>(index) + 0.5f) / static_cast<float>(steps);
}

struct Player {
    std::vector<float> left = std::vector<float>(kFrames), right = std::vector<float>(kFrames);
    float* outputs[2] = {left.data(), right.data()};
    std::unique_ptr<IProcessor_V3> processor;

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

    Player(bool amp, int voices)
    {
        processor.reset(static_cast<IProcessor_V3*>(Factory()->CreateProcessor()));
        processor->Initialize(nullptr, false);
        float rate = kRate;
        processor->Setup(&rate);
        Set("Polyphony Limit", Step(11, 12));
        Set("Velocity Curve Nb Points", Step(2, 6));
        Set("Velocity Curve Point 1 Y", 0.0f);
        Set("Velocity Curve Point 2 Y", 1.0f);
        Set("Velocity Curve Point 2 X", 1.0f);
        Set("Volume pedal", 0.5f);
        Set("Tone Circuit Volume", 0.8f);
        if (amp) {
            const char* slots[4] = {"FX in slot 2", "FX in slot 3", "FX in slot 4", "FX in slot 5"};
            for (int s = 0; s < 4; ++s)
                Set(slots[s], Step(s, 6)); // flanger, phaser, chorus, delay
            for (const char* on : {"Flanger On/Off", "Phaser On/Off", "Chorus On/Off", "Delay On/Off"})
                Set(on, 1.0f);
            Set("Chorus Mix", 0.5f);
            Set("Delay Mix", 0.3f);
            Set("Delay Feedback", 0.3f);
            Set("Guitar Amp On", 1.0f);
            Set("Guitar Amp Volume", 0.3f);
            Set("Guitar Amp Reverb", 0.4f);
            Set("Guitar Amp Intensity", 0.5f);
            Set("Guitar Amp Master Volume", 0.3f);
        } else {
            // "Keyboard Model" has two steps; its raw data form carries
            // output mode 2 (the stereo pair, no output model) to the kernel.
            const uint32_t mode[2] = {2, 0};
            uint32_t size = sizeof(mode);
            processor->SetParameterData(Id("Keyboard Model"), mode, &size);
        }
        // The sustain pedal first: a key struck again takes a voice of its
        // own and the first keeps ringing, so every voice sounds.
        Set("Sustain Pedal", 1.0f);
        for (int v = 0; v < voices; ++v) {
            NorvaneMIDIPacket note;
            note.mStatus = 0x90;
            note.mData1 = static_cast<uint8_t>(v % 128);
            note.mData2 = 100;
            note.mSize = 3;
            processor->ProcessMidiEvent(&note);
        }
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

void BM_Corvell(benchmark::State& state, bool amp, int voices)
{
    if (!Factory()) {
        state.SkipWithError("the tine piano's library or its engine is missing");
        return;
    }
    Player player(amp, voices);
    double cpu = 0.0;
    int64_t seconds = 0;
    for (auto _ : state) {
        const double start = pvbench::ThreadSeconds();
        for (int b = 0; b < kBlocksPerSecond; ++b)
            player.Run();
        cpu += pvbench::ThreadSeconds() - start;
        ++seconds;
    }
    state.counters["cpu_per_audio_second"] = cpu / double(std::max<int64_t>(seconds, 1));
}

const int kRegistered = [] {
    for (bool amp : {true, false})
        for (int voices : {0, 1, 256}) {
            const std::string name = std::string("Corvell/") + (amp ? "amp_four_effects" : "mode2_no_effect") + "/" +
                                     (voices == 0   ? "no_note"
                                      : voices == 1 ? "one_voice"
                                                    : "all_voices");
            benchmark::RegisterBenchmark(name.c_str(), [amp, voices](benchmark::State& st) {
                BM_Corvell(st, amp, voices);
            })->Unit(benchmark::kMillisecond);
        }
    return 0;
}();

} // namespace

int main(int argc, char** argv)
{
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        std::printf("Tine piano at 48 kHz in 32-frame blocks, processor seconds per second of audio:\n");
        for (const char* path : {"amp_four_effects", "mode2_no_effect"}) {
            const std::string base = std::string("Corvell/") + path + "/";
            const double none = report.Counter(base + "no_note", "cpu_per_audio_second");
            const double one = report.Counter(base + "one_voice", "cpu_per_audio_second");
            const double all = report.Counter(base + "all_voices", "cpu_per_audio_second");
            std::printf("  %-17s no note %.4f  one voice %.4f  all voices %.4f  per voice %.5f  one - none %.5f\n",
                        path, none, one, all, (all - none) / 256.0, one - none);
        }
        std::printf("  targets: per voice and one - none at most 0.0025, all voices under 0.72, no note at most 0.08\n"
                    "  with the amp and four effects, 0.02 in mode 2 with no effect\n");
    });
}
