#pragma once
// The sound-file library, loaded at run time by file name and bound function
// by function. One binding per module that links this library (the
// processor library and the plug-in each have theirs); a failed load is
// retried on the next use.
#include <sndfile.h>

#include <memory>
#include <string>

namespace Norvane::PalmyreEngine {

// The library's entry points. Shared by every worker of the process.
struct SoundFileLibrary {
    decltype(&::sf_open) open = nullptr;
    decltype(&::sf_close) close = nullptr;
    decltype(&::sf_readf_float) readFloat = nullptr;
    decltype(&::sf_writef_float) writeFloat = nullptr;
    decltype(&::sf_write_sync) writeSync = nullptr;
    decltype(&::sf_seek) seek = nullptr;
    decltype(&::sf_strerror) errorText = nullptr;
    std::string path;

    // The library, loaded on first use; null (with one error record per
    // attempt) when it cannot be loaded or lacks a function the worker needs.
    static std::shared_ptr<const SoundFileLibrary> Acquire();
    // Forgets the loaded binding so the next Acquire searches again (tests).
    static void ResetBinding();
    // What Acquire loads: $POLYVAULT_SNDFILE_LIBRARY, else the copy in the
    // resource folders ("x64/libsndfile.dll" as the platform names it), else
    // the system's "libsndfile.so.1" through the loader's search.
    static std::string LibraryPath();
    // The text of a failed load: "ERROR : unable to fine libsndfile at "
    // followed by the path that was tried.
    static std::string FailureText(const std::string& path);
};

} // namespace Norvane::PalmyreEngine
