// Linked into every test program: before anything starts, the machine's audio
// and MIDI services are put out of the program's reach, as the display is (a
// virtual server of the test's own). A JACK server, a sound server or a sound
// card of the machine would otherwise be opened by any device manager a test
// creates (JUCE's scans them by default) and drive the plug-in from its own
// thread beside the test. Child processes (the standalone program, the test
// hosts) inherit the settings. POLYVAULT_TEST_MACHINE_DEVICES=1 keeps the
// machine's devices for a run that wants them.
#include <cstdlib>

namespace {

struct HermeticDevices {
    HermeticDevices()
    {
        const char* wanted = std::getenv("POLYVAULT_TEST_MACHINE_DEVICES");
        if (wanted && *wanted && *wanted != '0')
            return;
        // No JACK server is started, and the one asked for does not exist.
        ::setenv("JACK_NO_START_SERVER", "1", 1);
        ::setenv("JACK_DEFAULT_SERVER", "polyvault-tests-no-server", 1);
        // Nor a sound server (its JACK and ALSA stand-ins connect through it).
        ::setenv("PIPEWIRE_REMOTE", "polyvault-tests-no-server", 1);
        // ALSA reads an empty configuration: no PCM, control or sequencer
        // device is defined, so no card and no MIDI port opens.
        ::setenv("ALSA_CONFIG_PATH", "/dev/null", 1);
    }
};

const HermeticDevices gHermeticDevices;

} // namespace
