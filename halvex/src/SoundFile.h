#pragma once
// Sound-file access of the sample worker: the sound-file library, loaded at
// run time and bound function by function; the worker's one open file; and
// the cache of computed samples in the product's data folder.
#include "SoundFileLibrary.h"

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Norvane::PalmyreEngine {

class SoundFile {
  public:
    // Files longer than this are refused rather than read into memory.
    static constexpr int64_t kMaxFrames = int64_t{1} << 26;

    SoundFile() = default;
    ~SoundFile();
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    // UTF-8 path. An empty path opens nothing and succeeds without a file.
    bool OpenForRead(const std::string& path);
    bool OpenForWrite(const std::string& path, const SF_INFO& info);
    // The whole open file; stereo tells whether right was filled.
    bool ReadFramesStereo(std::vector<float>& left, std::vector<float>& right, bool& stereo);
    // Fills the buffer from the first channel of the open file.
    bool ReadFramesMono(std::vector<float>& buffer);
    // Mono 32-bit float WAV at the given rate; false for an empty path.
    bool WriteComputedSample(const std::string& path, const std::vector<float>& samples, int rate);
    void CloseFile();

    bool IsOpen() const { return mHandle != nullptr; }
    const SF_INFO& GetInfo() const { return mInfo; }
    // False when the library could not be loaded on the last open.
    bool HasLibrary() const { return mLibrary != nullptr; }

  private:
    bool Bind();

    std::shared_ptr<const SoundFileLibrary> mLibrary;
    SNDFILE* mHandle = nullptr;
    SF_INFO mInfo{};
};

// Computed samples are kept in the product's data folder, so a preset that
// names one still finds it after the system's temporary folder was emptied.
// The cache is kept to a size limit, least recently used files going first.
namespace ComputedSampleCache {
inline constexpr uint64_t kLimitBytes = uint64_t{1} << 30;

// <product data root>/Norvane/ComputedSamples, or the temporary folder's
// "Norvane" when the data root is unknown; no trailing separator.
std::string Folder();
// The folder (created when missing) joined with a new random name
// "xxxx-xxxx-xxxx-xxxx.wav"; empty when the folder cannot be made.
std::string MakePath();
bool IsInCache(const std::string& path);
// Marks a cache file as used now.
void Touch(const std::string& path);
// Removes the least recently used ".wav" files of the folder until the rest
// fit the limit; the number of files removed.
size_t Prune(const std::string& folder, uint64_t limitBytes);
} // namespace ComputedSampleCache

} // namespace Norvane::PalmyreEngine
