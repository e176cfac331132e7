// The reed piano through its loaded library (the bundle's copy, which finds
// the stand-in engine beside it) at 48 kHz in 32-frame blocks: processor time
// of the rendering thread per second of audio ("cpu_per_audio_second") with
// the rack on (equaliser, flanger, phaser, chorus and delay in the four
// inserts, plate reverb and rotary speaker) and on the amp-head path, each
// with no note, one voice and every voice ("Polyphony Limit" at its top, all
// keys held twice over). The summary gives the cost per sounding voice:
// (every voice - no note) / voices, and one voice - no note.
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
    static IProcessorFactory* const factory = pvbench::BundleFactory("Brisant Zorv2", "brisantProcessor.dll");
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

    void Set(const char* name, float value)
    {
        for (uint32_t id = 0; id < processor->GetParameterCount(); ++id) {
            ParamInfo info;
            if (processor->GetParameterInfo(id, &info) && std::strcmp(info.mName, name) == 0) {
                processor->SetParameter(id, value);
                return;
            }
        }
    }

    Player(bool ampHead, int voices)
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
        Set("FX in slot 1", 0.0f);
        Set("Volume", 0.7f);
        Set("Dynamics", 0.5f);
        // An equaliser that is not flat, so every band filters.
        for (const char* band : {"63 Hz peak gain", "1 kHz peak gain", "8 kHz peak gain"})
            Set(band, 0.6f);
        const char* inserts[4] = {"FX in slot 2", "FX in slot 3", "FX in slot 4", "FX in slot 5"};
        for (int s = 0; s < 4; ++s)
            Set(inserts[s], Step(s + 1, 9)); // flanger, phaser, chorus, delay
        for (const char* on : {"Flanger", "Phaser", "Chorus", "Delay"})
            Set(on, 1.0f);
        Set("Chorus Mix", 0.5f);
        Set("Delay Mix", 0.3f);
        Set("Delay Feedback", 0.3f);
        if (ampHead) {
            Set("Output Signal Path", Step(2, 3));
            Set("Guitar Amp Drive", 0.6f);
            Set("Guitar Amp Volume", 0.3f);
            Set("Guitar Amp Reverb", 0.2f);
        } else {
            Set("Output Signal Path", Step(1, 3));
            Set("Reverb Input gain", 1.0f);
            Set("Reverb Decay time", 0.6f);
            Set("Reverb Mix", 0.3f);
            Set("Leslie Speed", Step(2, 3));
            Set("Leslie Rate", 0.5f);
            Set("Leslie Low - shape", 0.9f);
            Set("Leslie High - shape", 0.9f);
            Set("Leslie High - depth", 0.4f);
            Set("Leslie Output level", 0.5f);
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

void BM_Brisant(benchmark::State& state, bool ampHead, int voices)
{
    if (!Factory()) {
        state.SkipWithError("the reed piano's library or its engine is missing");
        return;
    }
    Player player(ampHead, voices);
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
    for (bool amp : {false, true})
        for (int voices : {0, 1, 256}) {
            const std::string name = std::string("Brisant/") + (amp ? "amp_head" : "rack") + "/" +
                                     (voices == 0   ? "no_note"
                                      : voices == 1 ? "one_voice"
                                                    : "all_voices");
            benchmark::RegisterBenchmark(name.c_str(), [amp, voices](benchmark::State& st) {
                BM_Brisant(st, amp, voices);
            })->Unit(benchmark::kMillisecond);
        }
    return 0;
}();

} // namespace

int main(int argc, char** argv)
{
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        std::printf("Reed piano at 48 kHz in 32-frame blocks, processor seconds per second of audio:\n");
        for (const char* path : {"rack", "amp_head"}) {
            const std::string base = std::string("Brisant/") + path + "/";
            const double none = report.Counter(base + "no_note", "cpu_per_audio_second");
            const double one = report.Counter(base + "one_voice", "cpu_per_audio_second");
            const double all = report.Counter(base + "all_voices", "cpu_per_audio_second");
            std::printf("  %-8s no note %.4f  one voice %.4f  all voices %.4f  per voice %.5f  one - none %.5f\n",
                        path, none, one, all, (all - none) / 256.0, one - none);
        }
    });
}
