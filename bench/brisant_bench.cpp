// The reed piano through its loaded library (the bundle's copy, which finds
// the stand-in engine beside it) at 48 kHz in 32-frame blocks: processor time
// of the rendering thread per second of audio ("cpu_per_audio_second") with
// the rack on (equaliser, flanger, phaser, chorus and delay in the four
// inserts, plate reverb and rotary speaker) and on the amp-head path, each
// with no note, one voice and every voice ("Polyphony Limit" at its top, all
// keys held twice over). Beside them, as a fraction of one core and as a
// ratio to a reference workload timed in the same run (one fixed biquad over
// a second of stereo noise, "x_biquad"): each path's cost with no key pressed
// since the load ("no_key") and two seconds after four notes have ended
// ("released_2s"), what an instance costs while nothing sounds.
#include "CorePercent.h"
#include "KeyboardBench.h"

#include <memory>

using namespace keyboardbench;

namespace {

IProcessorFactory* Factory()
{
    static IProcessorFactory* const factory = pvbench::BundleFactory("Brisant Zorv2", "brisantProcessor.dll");
    return factory;
}

struct BrisantPlayer : Player {
    BrisantPlayer(IProcessorFactory& factory, bool ampHead, int voices) : Player(factory)
    {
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
        Strike(voices);
        Warm();
    }
};

// One fixed biquad over both channels of a second of noise: the reference.
double gReferenceSeconds = 0.0;

void BM_ReferenceBiquad(benchmark::State& state)
{
    static const pvbench::StereoNoise noise(7, 0.3f, static_cast<int>(kRate));
    float h[2][4] = {};
    const int64_t start = pvbench::ThreadCpuNanoseconds();
    for (auto _ : state) {
        pvbench::ReferenceBiquad<static_cast<int>(kFrames)>(noise.l.data(), noise.r.data(), kBlocksPerSecond, h);
        benchmark::ClobberMemory();
    }
    pvbench::ReportCorePercent(state, pvbench::ThreadCpuNanoseconds() - start, true, gReferenceSeconds, "x_biquad");
}

// A player of a path whose keys are all up: none since the load, or four
// notes held for a second (no pedal) and then two seconds after their end.
void BM_Quiet(benchmark::State& state, bool ampHead, bool played)
{
    IProcessorFactory* f = Factory();
    if (!f) {
        state.SkipWithError("the reed piano's library or its engine is missing");
        return;
    }
    BrisantPlayer player(*f, ampHead, 0);
    player.Set("Sustain Pedal", 0.0f);
    for (int b = 0; b < 4 * kBlocksPerSecond; ++b)
        player.Run();
    if (played) {
        auto send = [&player](uint8_t status) {
            for (uint8_t key : {48, 55, 64, 71}) {
                NorvaneMIDIPacket note;
                note.mStatus = status;
                note.mData1 = key;
                note.mData2 = status == 0x90 ? 100 : 0;
                note.mSize = 3;
                player.processor->ProcessMidiEvent(&note);
            }
        };
        send(0x90);
        for (int b = 0; b < kBlocksPerSecond; ++b)
            player.Run();
        send(0x80);
        // The notes' release, then two seconds more.
        for (int b = 0; b < 3 * kBlocksPerSecond; ++b)
            player.Run();
    }
    const int64_t start = pvbench::ThreadCpuNanoseconds();
    for (auto _ : state)
        for (int b = 0; b < kBlocksPerSecond; ++b)
            player.Run();
    pvbench::ReportCorePercent(state, pvbench::ThreadCpuNanoseconds() - start, false, gReferenceSeconds, "x_biquad");
}

const int kQuietRegistered = [] {
    benchmark::RegisterBenchmark("Reference/biquad", BM_ReferenceBiquad)->Unit(benchmark::kMillisecond);
    for (bool ampHead : {true, false})
        for (bool played : {false, true}) {
            const std::string name =
                std::string("Brisant/") + (ampHead ? "amp_head" : "rack") + (played ? "/released_2s" : "/no_key");
            benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) { BM_Quiet(state, ampHead, played); })
                ->Unit(benchmark::kMillisecond);
        }
    return 0;
}();

const int kRegistered = Register("Brisant", {"amp_head", "rack"}, Factory, "the reed piano's library or its engine is missing",
                                 [](IProcessorFactory& factory, bool first, int voices) -> std::unique_ptr<Player> {
                                     return std::make_unique<BrisantPlayer>(factory, first, voices);
                                 });

} // namespace

int main(int argc, char** argv)
{
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        std::printf("Reed piano at 48 kHz in 32-frame blocks, processor seconds per second of audio:\n");
        for (const char* path : {"amp_head", "rack"}) {
            const std::string base = std::string("Brisant/") + path + "/";
            const double none = report.Counter(base + "no_note", "cpu_per_audio_second");
            const double one = report.Counter(base + "one_voice", "cpu_per_audio_second");
            const double all = report.Counter(base + "all_voices", "cpu_per_audio_second");
            std::printf("  %-9s no note %.4f  one voice %.4f  all voices %.4f  per voice %.5f  one - none %.5f\n", path,
                        none, one, all, (all - none) / kAllVoices, one - none);
        }
        std::printf("Nothing sounding, fraction of one core (x one biquad over the same audio; target 0.005):\n");
        std::printf("  reference biquad   %.5f\n", report.Counter("Reference/biquad", "core_percent") / 100.0);
        for (const char* path : {"amp_head", "rack"})
            for (const char* when : {"no_key", "released_2s"}) {
                const std::string name = std::string("Brisant/") + path + "/" + when;
                std::printf("  %-9s %-12s %.5f  (x %.2f)\n", path, when, report.Counter(name, "core_percent") / 100.0,
                            report.Counter(name, "x_biquad"));
            }
    });
}
