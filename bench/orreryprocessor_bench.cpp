// The poly synthesizer through its loaded library (the bundle's copy) at
// 48 kHz in 32-frame blocks, through ProcessBlock with parameter and MIDI
// traffic every block: architecture 2 (both oscillator sections, noise, the
// vector mixer and both filters), chorus and echo on, with no note, one voice
// and all 32 voices. Processor time of the rendering thread per second of
// audio ("cpu_per_audio_second"); the summary gives the cost per sounding
// voice, (all voices - no note) / 32, and one voice - no note.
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
    static IProcessorFactory* const factory = pvbench::BundleFactory("Orrery Zorv3", "orreryProcessor.dll");
    return factory;
}

// Ids of the parameters set here.
enum : uint32_t {
    kCutoff = 17, kAttackVca = 28, kSustainVca = 30, kReleaseVca = 31, kMixerNoise = 62, kVolume = 107,
    kOnChorus = 131, kDryWetChorus = 99, kDryWetDelay = 102, kOnDelay = 136, kSynthMode = 157,
    kModeJeux = 196, kNbrVoices = 197, kWidthTable1 = 5, kMixerEnvOn = 190, kSquareLfo = 119,
    kWheelFreqA = 123, kModWheel = 105
};

struct Player {
    std::vector<float> left = std::vector<float>(kFrames), right = std::vector<float>(kFrames);
    float* outputs[2] = {left.data(), right.data()};
    std::unique_ptr<IProcessor_V3> processor;
    int block = 0;
    int voices = 0;

    explicit Player(int voiceCount) : voices(voiceCount)
    {
        processor.reset(static_cast<IProcessor_V3*>(Factory()->CreateProcessor()));
        processor->Initialize(nullptr, false);
        float rate = kRate;
        processor->Setup(&rate);
        processor->SetState(nullptr, 0);
        auto set = [&](uint32_t id, float value) { processor->SetParameter(id, value); };
        set(kSynthMode, 1.0f);
        set(kModeJeux, 0.25f);
        set(kNbrVoices, 1.0f);
        set(kSustainVca, 1.0f);
        set(kMixerNoise, 0.3f);
        set(kMixerEnvOn, 1.0f);
        set(kSquareLfo, 1.0f);
        set(kWheelFreqA, 1.0f);
        set(kModWheel, 0.2f);
        set(kOnChorus, 1.0f);
        set(kDryWetChorus, 0.5f);
        set(kOnDelay, 1.0f);
        set(kDryWetDelay, 0.3f);
        set(kVolume, 0.1f);
        for (int v = 0; v < voices; ++v)
            Note(0x90, static_cast<uint8_t>(36 + v), 100);
        for (int i = 0; i < 50; ++i)
            Run();
    }
    void Note(uint8_t status, uint8_t key, uint8_t velocity)
    {
        NorvaneMIDIPacket note;
        note.mStatus = status;
        note.mData1 = key;
        note.mData2 = velocity;
        note.mSize = 3;
        processor->ProcessMidiEvent(&note);
    }
    void Run()
    {
        ProcessData_V3 data;
        data.mHeaderV3.mSampleRate = kRate;
        data.mOutputs = outputs;
        data.mNumOutputs = 2;
        data.mNumSamples = kFrames;
        processor->BeginBlock();
        processor->SetParameter(kCutoff, 0.5f + 0.0001f * static_cast<float>(block % 1000));
        processor->EndParameterChanges();
        // A key pressure every block and, with every voice held, a key
        // struck again now and then (the held count stays the same). The
        // single voice is held alone: a key struck again would go to the next
        // voice while the last one's tail still runs.
        Note(0xA0, 60, static_cast<uint8_t>(block % 128));
        if (voices > 1 && block % 64 == 0) {
            const uint8_t key = static_cast<uint8_t>(36 + (block / 64) % voices);
            Note(0x80, key, 0);
            Note(0x90, key, 90);
        }
        processor->ProcessBlock(&data);
        ParameterPacket* params = nullptr;
        ParamDataPacket* packets = nullptr;
        NorvaneMIDIPacket* midi = nullptr;
        int32_t count = 0;
        processor->GetOutputParameters(&params, &count);
        processor->GetOutputParamData(&packets, &count);
        processor->GetOutputMidiEvents(&midi, &count);
        benchmark::DoNotOptimize(left.data());
        ++block;
    }
};

void BM_Orrery(benchmark::State& state, int voices)
{
    if (!Factory()) {
        state.SkipWithError("the poly synthesizer's library is missing");
        return;
    }
    Player player(voices);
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
    for (int voices : {0, 1, 32}) {
        const std::string name =
            std::string("OrreryProcessor/") + (voices == 0 ? "no_note" : voices == 1 ? "one_voice" : "all_voices");
        benchmark::RegisterBenchmark(name.c_str(), [voices](benchmark::State& st) { BM_Orrery(st, voices); })
            ->Unit(benchmark::kMillisecond);
    }
    return 0;
}();

} // namespace

int main(int argc, char** argv)
{
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        const double none = report.Counter("OrreryProcessor/no_note", "cpu_per_audio_second");
        const double one = report.Counter("OrreryProcessor/one_voice", "cpu_per_audio_second");
        const double all = report.Counter("OrreryProcessor/all_voices", "cpu_per_audio_second");
        std::printf("Poly synthesizer at 48 kHz in 32-frame blocks, architecture 2, chorus and echo on,\n"
                    "processor seconds per second of audio (limits: no note 0.01, all voices 0.65, per voice 0.02):\n");
        std::printf("  no note %.4f  one voice %.4f  all voices %.4f  per voice %.5f  one - none %.5f\n", none, one,
                    all, (all - none) / 32.0, one - none);
    });
}
