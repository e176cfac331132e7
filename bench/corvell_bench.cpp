// The tine piano through its loaded library (the bundle's copy, which finds
// the stand-in engine beside it) at 48 kHz in 32-frame blocks: processor time
// of the rendering thread per second of audio ("cpu_per_audio_second"), with
// the guitar amp and its spring reverb on after four effects (flanger,
// phaser, chorus, delay), and again with output mode 2 (no output model) and
// no effect; each with no note, one voice and every voice ("Polyphony Limit"
// at its top, all keys held twice over). The summary gives the cost per
// sounding voice: (every voice - no note) / voices, and one voice - no note.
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

const int kRegistered = Register("Corvell", {"amp_four_effects", "mode2_no_effect"}, Factory, "the tine piano's library or its engine is missing",
                                 [](IProcessorFactory& factory, bool first, int voices) -> std::unique_ptr<Player> {
                                     return std::make_unique<CorvellPlayer>(factory, first, voices);
                                 });

} // namespace

int main(int argc, char** argv)
{
    return keyboardbench::Main(argc, argv, "Tine piano", "Corvell", {"amp_four_effects", "mode2_no_effect"},
                               "  targets: per voice and one - none at most 0.0025, all voices under 0.72, no note at most 0.08\n"
                               "  with the amp and four effects, 0.02 in mode 2 with no effect\n");
}
