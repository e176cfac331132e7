#pragma once
// The JACK library, loaded at run time the way the audio device manager loads
// it: the program starts and plays on ALSA where JACK is not installed. One
// loading per process; each entry is null when the library or it is missing.
#include <jack/jack.h>
#include <jack/midiport.h>

namespace Norvane::Standalone {

struct JackLibrary {
    decltype(&jack_client_open) mClientOpen = nullptr;
    decltype(&jack_client_close) mClientClose = nullptr;
    decltype(&jack_get_client_name) mGetClientName = nullptr;
    decltype(&jack_activate) mActivate = nullptr;
    decltype(&jack_deactivate) mDeactivate = nullptr;
    decltype(&jack_set_process_callback) mSetProcessCallback = nullptr;
    decltype(&jack_on_shutdown) mOnShutdown = nullptr;
    decltype(&jack_port_register) mPortRegister = nullptr;
    decltype(&jack_port_unregister) mPortUnregister = nullptr;
    decltype(&jack_port_get_buffer) mPortGetBuffer = nullptr;
    decltype(&jack_port_name) mPortName = nullptr;
    decltype(&jack_connect) mConnect = nullptr;
    decltype(&jack_get_sample_rate) mGetSampleRate = nullptr;
    decltype(&jack_midi_get_event_count) mMidiGetEventCount = nullptr;
    decltype(&jack_midi_event_get) mMidiEventGet = nullptr;
    decltype(&jack_midi_clear_buffer) mMidiClearBuffer = nullptr;
    decltype(&jack_midi_event_write) mMidiEventWrite = nullptr;

    // Every entry found.
    bool IsComplete() const;
    // The process's one loading (never unloaded).
    static const JackLibrary& Get();
};

} // namespace Norvane::Standalone
