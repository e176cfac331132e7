/*
 * Finds libsndfile, loads it and shares one table of its functions among all callers. Acquire
 * takes the lock and, if no binding is held, loads from the path that LibraryPath picks; a failure
 * leaves the binding null, so the next call tries again. ResetBinding drops only the shared
 * reference: callers that still hold the table can go on using it, since a loaded module is never
 * unmapped.
 */
#include "SoundFileLibrary.h"

#include "CLog.h"
#include "DynamicLibrary.h"
#include "Resources.h"
#include "platform/Platform.h"

#include <cstdlib>
#include <mutex>
#include <vector>

namespace Norvane::PalmyreEngine {

namespace {

constexpr const char* kSystemLibrary = "libsndfile.so.1";

// Guards the binding and also the list of loaded modules, since LoadBinding is called only with
// this lock held.
std::mutex& BindingMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<const SoundFileLibrary>& Binding()
{
    static std::shared_ptr<const SoundFileLibrary> binding;
    return binding;
}

std::shared_ptr<const SoundFileLibrary> LoadBinding(const std::string& path)
{
    auto module = std::make_unique<DynamicLibrary>();
    if (!module->Load(path)) {
        NV_LOG("audio_engine", kLogError, SoundFileLibrary::FailureText(path), " : ", module->GetErrorText());
        return nullptr;
    }
    auto library = std::make_shared<SoundFileLibrary>();
    library->path = path;
    library->open = reinterpret_cast<decltype(&::sf_open)>(module->GetSymbol("sf_open"));
    library->close = reinterpret_cast<decltype(&::sf_close)>(module->GetSymbol("sf_close"));
    library->readFloat = reinterpret_cast<decltype(&::sf_readf_float)>(module->GetSymbol("sf_readf_float"));
    library->writeFloat = reinterpret_cast<decltype(&::sf_writef_float)>(module->GetSymbol("sf_writef_float"));
    library->writeSync = reinterpret_cast<decltype(&::sf_write_sync)>(module->GetSymbol("sf_write_sync"));
    library->seek = reinterpret_cast<decltype(&::sf_seek)>(module->GetSymbol("sf_seek"));
    library->errorText = reinterpret_cast<decltype(&::sf_strerror)>(module->GetSymbol("sf_strerror"));
    // Only these five are required. seek and errorText may be null in a binding that is returned,
    // so a caller has to test them before use.
    if (!library->open || !library->close || !library->readFloat || !library->writeFloat || !library->writeSync) {
        NV_LOG("audio_engine", kLogError, SoundFileLibrary::FailureText(path), " : ", module->GetErrorText());
        return nullptr;
    }
    // The library stays mapped for the life of the process, as the bound
    // entry points may be held by a worker after a reset of the binding: the
    // list of loaded modules is never destroyed.
    static auto* const kLoaded = new std::vector<std::unique_ptr<DynamicLibrary>>();
    // Reached only by a module that passed the checks; a rejected one is released when its pointer
    // goes out of scope.
    kLoaded->push_back(std::move(module));
    return library;
}

} // namespace

std::string SoundFileLibrary::FailureText(const std::string& path)
{
    return "ERROR : unable to fine libsndfile at " + path;
}

std::string SoundFileLibrary::LibraryPath()
{
    // A variable that is set but empty counts as not set.
    if (const char* fromEnvironment = std::getenv("POLYVAULT_SNDFILE_LIBRARY"); fromEnvironment && *fromEnvironment)
        return fromEnvironment;
    const std::string name = Platform::LibraryFileName("x64/libsndfile.dll");
    std::string folder;
    if (Resources::GetInstance().FindFile(name, folder, false) && !folder.empty()) {
        if (folder.back() != '/')
            folder += '/';
        return folder + name;
    }
    return kSystemLibrary;
}

std::shared_ptr<const SoundFileLibrary> SoundFileLibrary::Acquire()
{
    std::lock_guard<std::mutex> lock(BindingMutex());
    if (!Binding())
        Binding() = LoadBinding(LibraryPath());
    return Binding();
}

void SoundFileLibrary::ResetBinding()
{
    std::lock_guard<std::mutex> lock(BindingMutex());
    Binding().reset();
}

} // namespace Norvane::PalmyreEngine
