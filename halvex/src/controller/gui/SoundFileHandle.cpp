/*
 * Opens sample files for reading through a shared libsndfile binding. Each opened handle keeps its
 * own reference to the binding, because Close needs the library's close function later.
 */
#include "SoundFileHandle.h"

#include "CLog.h"

#include <functional>
#include <stdexcept>

namespace Norvane {

std::shared_ptr<const PalmyreEngine::SoundFileLibrary> GetSoundFileLibrary()
{
    auto library = PalmyreEngine::SoundFileLibrary::Acquire();
    if (!library)
        throw std::runtime_error(PalmyreEngine::SoundFileLibrary::FailureText(PalmyreEngine::SoundFileLibrary::LibraryPath()));
    return library;
}

std::string GetSoundFileErrorText()
{
    const auto library = GetSoundFileLibrary();
    if (!library->errorText)
        throw std::bad_function_call();
    const char* text = library->errorText(nullptr);
    return text ? text : "";
}

bool SoundFileHandle::Open(const std::string& path)
{
    Close();
    if (path.empty())
        return true;
    library = GetSoundFileLibrary();
    // libsndfile expects a zero format field when a file is opened for reading, so nothing of an
    // earlier file may remain here.
    info = SF_INFO{};
    // Linux's library has no wide-character open: the path goes as UTF-8.
    file = library->open(path.c_str(), SFM_READ, &info);
    if (!file)
        return false;
    NV_LOG("audio_engine", kLogNotice, "libsndfile: Opened sample file ", path);
    return true;
}

void SoundFileHandle::Close()
{
    if (file && library && library->close(file) != 0)
        NV_LOG("audio_engine", kLogError, "libsndfile: error while closing sample file");
    // Cleared even when closing reports an error, so a second Close, such as the destructor's,
    // does not close the same file twice.
    file = nullptr;
}

} // namespace Norvane
