// The tine piano through its loaded library (the bundle's copy, which finds
// the stand-in engine beside it) at 48 kHz in 32-frame blocks: processor time
// of the rendering thread per second of audio ("cpu_per_audio_second"), with
// the guitar amp and its spring reverb on after four effects (flanger,
// phaser, chorus, delay), and again with output mode 2 (no output model) and
// no effect; each with no note, one voice and every voice ("Polyphony Limit"
// at its top, all keys held twice over). The summary gives the cost per
// sounding voice: (every voice - no note) / voices, and one voice - no note.
//
// The cost of an instrument that sounds nothing, against a reference timed
// in the same run (one direct-form biquad low-pass per channel over a second
// of stereo noise): the amp and four effects (with the amp's spring reverb)
// with no key pressed since the load, and 2 s after the last of four notes
// ended (its echoes and the springs' tail have died away by then). Targets:
// each at most 0.005 of a core.
#include "CorePercent.h"
#include "KeyboardBench.h"

#include <memory>

using namespace keyboardbench;

namespace {

IProcessorFactory* Factory()
{
    static IProcessorFactory* const factory = pvbench::BundleFactory("Corvell Zorv", "corvellProcessor.dll");
    return factory;
}

struct CorvellPlayer : Player {
    CorvellPlayer(IProcessorFactory& factory, bool amp, int voices) : Player(factory)
    {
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
        Strike(voices);
        Warm();
    }
};

const int kRegistered = Register("Corvell", {"amp_four_effects", "mode2_no_effect"}, Factory,
                                 "the tine piano's library or its engine is missing",
                                 [](IProcessorFactory& factory, bool first, int voices) -> std::unique_ptr<Player> {
                                     return std::make_unique<CorvellPlayer>(factory, first, voices);
                                 });

// Seconds of processor time per second of audio of `run`, over the iterations.
template <class F> void TimeSeconds(benchmark::State& state, F run)
{
    double cpu = 0.0;
    int64_t seconds = 0;
    for (auto _ : state) {
        const double start = pvbench::ThreadSeconds();
        run();
        cpu += pvbench::ThreadSeconds() - start;
        ++seconds;
    }
    state.counters["cpu_per_audio_second"] = cpu / double(std::max<int64_t>(seconds, 1));
}

void BM_ReferenceBiquad(benchmark::State& state)
{
    static const pvbench::StereoNoise noise(7, 0.5f, static_cast<int>(kRate));
    std::vector<float> out(noise.l.size());
    // A 1 kHz low-pass at 48 kHz, Q 0.707.
    const float b0 = 0.0039160f, b1 = 0.0078320f, b2 = 0.0039160f, a1 = -1.8153396f, a2 = 0.8310036f;
    TimeSeconds(state, [&] {
        for (const std::vector<float>* channel : {&noise.l, &noise.r}) {
            float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
            for (size_t i = 0; i < channel->size(); ++i) {
                const float x = (*channel)[i];
                const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
                x2 = x1, x1 = x, y2 = y1, y1 = y;
                out[i] = y;
            }
            benchmark::DoNotOptimize(out.data());
        }
    });
}

// The amp and four effects after four notes held 0.5 s, released, and 2 s of
// the release rendered before the timing starts.
void BM_AfterRelease(benchmark::State& state)
{
    IProcessorFactory* factory = Factory();
    if (!factory) {
        state.SkipWithError("the tine piano's library or its engine is missing");
        return;
    }
    CorvellPlayer player(*factory, true, 0);
    for (int key : {48, 55, 64, 71}) {
        NorvaneMIDIPacket note;
        note.mStatus = 0x90;
        note.mData1 = static_cast<uint8_t>(key);
        note.mData2 = 100;
        note.mSize = 3;
        player.processor->ProcessMidiEvent(&note);
    }
    for (int b = 0; b < kBlocksPerSecond / 2; ++b)
        player.Run();
    for (int key : {48, 55, 64, 71}) {
        NorvaneMIDIPacket note;
        note.mStatus = 0x80;
        note.mData1 = static_cast<uint8_t>(key);
        note.mSize = 3;
        player.processor->ProcessMidiEvent(&note);
    }
    // The sustain pedal of the player holds the notes: lifted with the keys.
    player.Set("Sustain Pedal", 0.0f);
    for (int b = 0; b < 2 * kBlocksPerSecond; ++b)
        player.Run();
    TimeSeconds(state, [&] {
        for (int b = 0; b < kBlocksPerSecond; ++b)
            player.Run();
    });
}

BENCHMARK(BM_ReferenceBiquad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AfterRelease)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return keyboardbench::Main(
        argc, argv, "Tine piano", "Corvell", {"amp_four_effects", "mode2_no_effect"},
        "  targets: per voice and one - none at most 0.0025, all voices under 0.72, no note at most 0.08\n"
        "  with the amp and four effects, 0.02 in mode 2 with no effect\n",
        [](const benchsummary::MedianReporter& report) {
            const double reference = report.Counter("BM_ReferenceBiquad", "cpu_per_audio_second");
            const double none = report.Counter("Corvell/amp_four_effects/no_note", "cpu_per_audio_second");
            const double after = report.Counter("BM_AfterRelease", "cpu_per_audio_second");
            std::printf("Sounding nothing, amp and four effects (reference: a stereo biquad, %.4f of a core):\n"
                        "  no key %.4f of a core (%.2f x reference), 2 s after the last note %.4f (%.2f x "
                        "reference)\n  targets: each at most 0.005 of a core\n",
                        reference, none, none / reference, after, after / reference);
        });
}
