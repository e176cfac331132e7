#pragma once
// What the benchmarks of a processor library in the built bundle share: the
// library's factory, opened from its folder in the bundle as the plug-in
// opens it (so it finds the outside engine beside it), and the processor
// time of the calling thread.
#include "platform/Platform.h"

#include <Processor/IProcessor.h>

#include <ctime>
#include <string>

namespace pvbench {

// The factory of `library` (a ".dll" name, made the platform's) in the
// bundle's folder `folder`; null when the library or its entry is missing.
inline Norvane::Processor::IProcessorFactory* BundleFactory(const char* folder, const char* library)
{
    const std::string path = std::string(PV_BUNDLE_PATH) + "/Contents/Resources/" + folder + "/" +
                             Norvane::Platform::LibraryFileName(library);
    std::string error;
    void* handle = Norvane::Platform::OpenLibrary(path, &error);
    auto get = reinterpret_cast<Norvane::Processor::GetProcessorFactoryFunction>(
        Norvane::Platform::FindSymbol(handle, Norvane::Processor::kFactoryExportName, &error));
    return get ? get() : nullptr;
}

inline double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

} // namespace pvbench
