/*
 * Opens the JACK shared library with dlopen and copies the addresses of its functions into a table
 * of typed pointers. Get() hands out that one table, and a caller checks IsComplete() before
 * calling through it, since a failed load or lookup leaves null pointers and reports nothing
 * itself.
 */
#include "JackLibrary.h"

#include <dlfcn.h>

namespace Norvane::Standalone {

namespace {

template <typename Entry> void Bind(void* library, const char* name, Entry& entry)
{
    // Without a library the entry is set to null instead of asking dlsym, where a null handle can
    // mean the default symbol search on some systems.
    entry = library ? reinterpret_cast<Entry>(dlsym(library, name)) : nullptr;
}

JackLibrary Load()
{
    JackLibrary jack;
    // The versioned runtime name is tried first; the plain name, often present only with
    // development packages, is the fallback.
    void* library = dlopen("libjack.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        library = dlopen("libjack.so", RTLD_NOW | RTLD_LOCAL);
    Bind(library, "jack_client_open", jack.mClientOpen);
    Bind(library, "jack_client_close", jack.mClientClose);
    Bind(library, "jack_get_client_name", jack.mGetClientName);
    Bind(library, "jack_activate", jack.mActivate);
    Bind(library, "jack_deactivate", jack.mDeactivate);
    Bind(library, "jack_set_process_callback", jack.mSetProcessCallback);
    Bind(library, "jack_on_shutdown", jack.mOnShutdown);
    Bind(library, "jack_port_register", jack.mPortRegister);
    Bind(library, "jack_port_unregister", jack.mPortUnregister);
    Bind(library, "jack_port_get_buffer", jack.mPortGetBuffer);
    Bind(library, "jack_port_name", jack.mPortName);
    Bind(library, "jack_connect", jack.mConnect);
    Bind(library, "jack_get_sample_rate", jack.mGetSampleRate);
    Bind(library, "jack_midi_get_event_count", jack.mMidiGetEventCount);
    Bind(library, "jack_midi_event_get", jack.mMidiEventGet);
    Bind(library, "jack_midi_clear_buffer", jack.mMidiClearBuffer);
    Bind(library, "jack_midi_event_write", jack.mMidiEventWrite);
    return jack;
}

} // namespace

bool JackLibrary::IsComplete() const
{
    return mClientOpen && mClientClose && mGetClientName && mActivate && mDeactivate && mSetProcessCallback &&
           mOnShutdown && mPortRegister && mPortUnregister && mPortGetBuffer && mPortName && mConnect &&
           mGetSampleRate && mMidiGetEventCount && mMidiEventGet && mMidiClearBuffer && mMidiEventWrite;
}

const JackLibrary& JackLibrary::Get()
{
    // A function-local static is initialised once even when threads race here; a failed load is
    // therefore kept too, and not retried.
    static const JackLibrary library = Load();
    return library;
}

} // namespace Norvane::Standalone
