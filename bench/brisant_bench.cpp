// The reed piano through its loaded library (the bundle's copy, which finds
// the stand-in engine beside it) at 48 kHz in 32-frame blocks: processor time
// of the rendering thread per second of audio ("cpu_per_audio_second") with
// the rack on (equaliser, flanger, phaser, chorus and delay in the four
// inserts, plate reverb and rotary speaker) and on the amp-head path, each
// with no note, one voice and every voice ("Polyphony Limit" at its top, all
// keys held twice over).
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

const int kRegistered = Register("Brisant", {"amp_head", "rack"}, Factory, "the reed piano's library or its engine is missing",
                                 [](IProcessorFactory& factory, bool first, int voices) -> std::unique_ptr<Player> {
                                     return std::make_unique<BrisantPlayer>(factory, first, voices);
                                 });

} // namespace

int main(int argc, char** argv)
{
    return keyboardbench::Main(argc, argv, "Reed piano", "Brisant", {"amp_head", "rack"}, "");
}
