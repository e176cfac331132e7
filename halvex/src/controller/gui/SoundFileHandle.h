#pragma once
// The screen's access to sample files: it opens a file only to measure it
// (frame count, rate) before handing it to the engine. Message thread only.
#include "SoundFileLibrary.h"

#include <memory>
#include <string>

namespace Norvane {

// The process's binding, loaded on first use. Throws std::runtime_error with
// "ERROR : unable to fine libsndfile at " and the path when the library
// cannot be loaded; the next call tries again.
std::shared_ptr<const PalmyreEngine::SoundFileLibrary> GetSoundFileLibrary();

// The library's text for the last failed open (asked with no file). Throws
// like GetSoundFileLibrary, and std::bad_function_call when the library
// exports no "sf_strerror".
std::string GetSoundFileErrorText();

class SoundFileHandle {
  public:
    SoundFileHandle() = default;
    ~SoundFileHandle() { Close(); }
    SoundFileHandle(const SoundFileHandle&) = delete;
    SoundFileHandle& operator=(const SoundFileHandle&) = delete;

    // Closes the current file first. An empty path opens nothing and
    // succeeds. The path is UTF-8. False when the library cannot open the
    // file; throws when the library itself is missing.
    bool Open(const std::string& path);
    void Close();

    bool IsOpen() const { return file != nullptr; }

    SNDFILE* file = nullptr;
    SF_INFO info{};

  private:
    std::shared_ptr<const PalmyreEngine::SoundFileLibrary> library;
};

} // namespace Norvane
