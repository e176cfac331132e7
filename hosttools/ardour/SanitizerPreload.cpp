// Preloaded with the sanitizer runtime into the programs of a host that is not
// built with it. When the runtime starts it looks a demangler up by name; the
// lookup's failure is formatted through gettext, and a runtime that starts in
// the first allocation of a library's bindtextdomain (which holds gettext's
// lock while it allocates, as a library constructor of the host does) then
// waits on that lock for ever. Found here, the lookup does not fail; the
// demangler demangles nothing, so the runtime's reports name symbols as it
// always does.
#include <cstddef>
#include <cstdint>

extern "C" __attribute__((visibility("default"))) char* swift_demangle(const char*, size_t, char*, size_t*, uint32_t)
{
    return nullptr;
}
