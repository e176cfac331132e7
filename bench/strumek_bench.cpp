// The clavichord through its loaded library (the bundle's copy, which finds
// the stand-in engine beside it) at 48 kHz in 32-frame blocks: processor time
// of the rendering thread per second of audio ("cpu_per_audio_second") with
// the whole chain on (auto-wah, flanger, phaser, chorus, delay, amp) and with
// the chain passing (every tone switch on, no effect, amp off), each with no
// note, one voice and every voice ("Maximum Polyphony" at its top, all keys
// held twice over). The summary gives the cost per sounding voice:
// (every voice - no note) / voices, and one voice - no note.
#include "BenchSummary.h"
#include "BundleProcessor.h"

#include "platform/Platform.h"

#include <Processor/IProcessor.h>

#include <benchmark/benchmark.h>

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
    static IProcessorFactory* const factory = pvbench::BundleFactory("Strumek Zorv", "strumekProcessor.dll");
    return factory;
}

struct Player {
    std::vector<float> left = std::vector<float>(kFrames), right = std::vector<float>(kFrames);
    float* outputs[2] = {left.data(), right.data()};
    std::unique_ptr<IProcessor_V3> processor;

    Player(bool chain, int voices)
    {
        processor.reset(static_cast<IProcessor_V3*>(Factory()->CreateProcessor()));
        processor->Initialize(nullptr, false);
        float rate = kRate;
        processor->Setup(&rate);
        auto set = [&](uint32_t id, float value) { processor->SetParameter(id, value); };
        set(46, 1.0f);  // pickup A
        set(43, 1.0f);  // 256 voices
        set(136, 1.0f); // five points of a rising velocity curve
        for (int i = 0; i < 5; ++i)
            set(137 + i, 0.25f * i);
        for (int i = 0; i < 3; ++i)
            set(142 + i, 0.25f * (i + 1));
        set(54, 1.0f);
        for (uint32_t id = 50; id <= 53; ++id)
            set(id, 1.0f);
        set(120, 1.0f); // the auto-wah in the wah slot
        if (chain) {
            set(105, 1.0f);
            const float types[4] = {0.5f / 7, 1.5f / 7, 2.5f / 7, 3.5f / 7}; // flanger, phaser, chorus, delay
            for (int s = 0; s < 4; ++s)
                set(121 + s, types[s]);
            for (uint32_t id : {68u, 74u, 62u, 92u})
                set(id, 1.0f);
            const float amp[11] = {0.5f, 0.5f, 0.5f, 0.1f, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0.3f, 0.5f};
            for (int i = 0; i < 11; ++i)
                set(106 + i, amp[i]);
            set(117, 1.0f);
        }
        for (int v = 0; v < voices; ++v) {
            NorvaneMIDIPacket note;
            note.mStatus = 0x90;
            note.mData1 = static_cast<uint8_t>(v % 128);
            note.mData2 = 100;
            note.mSize = 3;
            processor->ProcessMidiEvent(&note);
        }
        set(0, 1.0f); // sustain pedal: every voice keeps sounding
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

void BM_Strumek(benchmark::State& state, bool chain, int voices)
{
    if (!Factory()) {
        state.SkipWithError("the clavichord library or its engine is missing");
        return;
    }
    Player player(chain, voices);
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
    for (bool chain : {true, false})
        for (int voices : {0, 1, 256}) {
            const std::string name = std::string("Strumek/") + (chain ? "chain" : "passing") + "/" +
                                     (voices == 0   ? "no_note"
                                      : voices == 1 ? "one_voice"
                                                    : "all_voices");
            benchmark::RegisterBenchmark(name.c_str(), [chain, voices](benchmark::State& st) {
                BM_Strumek(st, chain, voices);
            })->Unit(benchmark::kMillisecond);
        }
    return 0;
}();

} // namespace

int main(int argc, char** argv)
{
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        std::printf("Clavichord at 48 kHz in 32-frame blocks, processor seconds per second of audio:\n");
        for (const char* chain : {"chain", "passing"}) {
            const std::string base = std::string("Strumek/") + chain + "/";
            const double none = report.Counter(base + "no_note", "cpu_per_audio_second");
            const double one = report.Counter(base + "one_voice", "cpu_per_audio_second");
            const double all = report.Counter(base + "all_voices", "cpu_per_audio_second");
            std::printf("  %-8s no note %.4f  one voice %.4f  all voices %.4f  per voice %.5f  one - none %.5f\n",
                        chain, none, one, all, (all - none) / 256.0, one - none);
        }
    });
}
