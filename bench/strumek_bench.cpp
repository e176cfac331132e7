// The clavichord through its loaded library (the bundle's copy, which finds
// the stand-in engine beside it) at 48 kHz in 32-frame blocks: processor time
// of the rendering thread per second of audio ("cpu_per_audio_second") with
// the whole chain on (auto-wah, flanger, phaser, chorus, delay, amp) and with
// the chain passing (every tone switch on, no effect, amp off), each with no
// note, one voice and every voice ("Maximum Polyphony" at its top, all keys
// held twice over).
#include "KeyboardBench.h"

#include <memory>

using namespace keyboardbench;

namespace {

IProcessorFactory* Factory()
{
    static IProcessorFactory* const factory = pvbench::BundleFactory("Strumek Zorv", "strumekProcessor.dll");
    return factory;
}

struct StrumekPlayer : Player {
    StrumekPlayer(IProcessorFactory& factory, bool chain, int voices) : Player(factory)
    {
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
        Strike(voices);
        set(0, 1.0f); // sustain pedal: every voice keeps sounding
        Warm();
    }
};

const int kRegistered = Register("Strumek", {"chain", "passing"}, Factory, "the clavichord library or its engine is missing",
                                 [](IProcessorFactory& factory, bool first, int voices) -> std::unique_ptr<Player> {
                                     return std::make_unique<StrumekPlayer>(factory, first, voices);
                                 });

} // namespace

int main(int argc, char** argv)
{
    return keyboardbench::Main(argc, argv, "Clavichord", "Strumek", {"chain", "passing"}, "");
}
