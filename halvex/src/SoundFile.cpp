/*
 * Reads and writes sample files through a sound-file library bound on first use, and manages a
 * folder of computed samples. Opening closes the previous file first, so an object holds at most
 * one handle, and the read calls rely on that handle and on the info that the read open filled in.
 * Writing a computed sample opens, writes, syncs and closes in one call and leaves nothing open.
 * The cache functions keep no state: they work from paths and file times alone and use error codes
 * for file-system trouble.
 */
#include "SoundFile.h"

#include "CLog.h"
#include "DynamicLibrary.h"
#include "Resources.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

namespace Norvane::PalmyreEngine {

namespace {

constexpr int kChunkFrames = 64;

// Each of the 16 placeholders takes the low four bits of one draw, so a name carries 64 bits; the
// dashes pass through unchanged.
std::string RandomName()
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::random_device device;
    std::string name = "%%%%-%%%%-%%%%-%%%%";
    for (char& c : name)
        if (c == '%')
            c = kHex[device() & 15u];
    return name + ".wav";
}

} // namespace

// ---------------------------------------------------------------------------
// The open file

SoundFile::~SoundFile()
{
    CloseFile();
}

// The library is acquired once and then kept by this object. After a failure the pointer stays
// null, so the next open asks again.
bool SoundFile::Bind()
{
    if (!mLibrary)
        mLibrary = SoundFileLibrary::Acquire();
    return mLibrary != nullptr;
}

bool SoundFile::OpenForRead(const std::string& path)
{
    CloseFile();
    mInfo = SF_INFO{};
    // Success without a handle: callers that need a file must check IsOpen as well.
    if (path.empty())
        return true;
    if (!Bind())
        return false;
    mHandle = mLibrary->open(path.c_str(), SFM_READ, &mInfo);
    if (!mHandle)
        return false;
    NV_LOG("audio_engine", kLogNotice, "libsndfile: Opened sample file ", path);
    return true;
}

bool SoundFile::OpenForWrite(const std::string& path, const SF_INFO& info)
{
    CloseFile();
    if (path.empty())
        return true;
    if (!Bind())
        return false;
    // The library may write to the record it is given, so it gets a copy; mInfo keeps describing
    // the last read open.
    SF_INFO record = info;
    mHandle = mLibrary->open(path.c_str(), SFM_WRITE, &record);
    if (!mHandle)
        return false;
    NV_LOG("audio_engine", kLogNotice, "libsndfile: Opened sample file ", path);
    return true;
}

// The handle is cleared even when closing reports an error, so it is not closed twice. With
// nothing open the call does nothing, which lets the destructor and both open calls use it
// unconditionally.
void SoundFile::CloseFile()
{
    if (!mHandle)
        return;
    if (mLibrary->close(mHandle) != 0)
        NV_LOG("audio_engine", kLogError, "libsndfile: error while closing sample file");
    mHandle = nullptr;
}

bool SoundFile::ReadFramesStereo(std::vector<float>& left, std::vector<float>& right, bool& stereo)
{
    const sf_count_t frames = mInfo.frames;
    // The count comes from the file, so it is checked before it sizes a buffer; the limit of 2^26
    // frames is 256 MiB of floats per channel.
    if (!mHandle || frames < 0 || frames > kMaxFrames)
        return false;
    if (mInfo.channels == 1) {
        stereo = false;
        left.assign(static_cast<size_t>(frames), 0.0f);
        if (frames > 0)
            mLibrary->readFloat(mHandle, left.data(), frames);
        return true;
    }
    if (mInfo.channels != 2)
        return true;
    stereo = true;
    left.assign(static_cast<size_t>(frames), 0.0f);
    right.assign(static_cast<size_t>(frames), 0.0f);
    float interleaved[2 * kChunkFrames];
    sf_count_t done = 0;
    // Lengths are in frames, not floats: 150 frames arrive as 64, 64 and 22. If the file ends
    // early, the zeros assigned above remain as silence.
    while (done < frames) {
        const sf_count_t want = std::min<sf_count_t>(kChunkFrames, frames - done);
        const sf_count_t got = mLibrary->readFloat(mHandle, interleaved, want);
        if (got <= 0)
            break;
        for (sf_count_t i = 0; i < got; ++i) {
            left[static_cast<size_t>(done + i)] = interleaved[2 * i];
            right[static_cast<size_t>(done + i)] = interleaved[2 * i + 1];
        }
        done += got;
    }
    return true;
}

bool SoundFile::ReadFramesMono(std::vector<float>& buffer)
{
    // Nothing to read into an empty buffer, so the result only tells whether a file is open.
    if (!mHandle || buffer.empty())
        return mHandle != nullptr;
    const sf_count_t n = static_cast<sf_count_t>(buffer.size());
    if (mInfo.channels == 1) {
        mLibrary->readFloat(mHandle, buffer.data(), n);
        return true;
    }
    if (mInfo.channels != 2)
        return false;
    float interleaved[2 * kChunkFrames];
    sf_count_t done = 0;
    while (done < n) {
        const sf_count_t got = mLibrary->readFloat(mHandle, interleaved, std::min<sf_count_t>(kChunkFrames, n - done));
        if (got <= 0)
            break;
        for (sf_count_t i = 0; i < got; ++i)
            buffer[static_cast<size_t>(done + i)] = interleaved[2 * i];
        done += got;
    }
    return true;
}

bool SoundFile::WriteComputedSample(const std::string& path, const std::vector<float>& samples, int rate)
{
    // OpenForWrite accepts an empty path without creating a handle, but the writes below need one.
    if (path.empty())
        return false;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    if (!OpenForWrite(path, info))
        return false;
    if (!samples.empty())
        mLibrary->writeFloat(mHandle, samples.data(), static_cast<sf_count_t>(samples.size()));
    mLibrary->writeSync(mHandle);
    CloseFile();
    return true;
}

// ---------------------------------------------------------------------------
// Computed-sample cache

namespace ComputedSampleCache {

std::string Folder()
{
    const std::string folder = Resources::UserDataPath(Platform::ProgramDataFolder(), {}, UserData::kComputedSamples);
    if (!folder.empty())
        return folder;
    // Without a data path the temporary folder serves; if that is unknown too, the empty result
    // makes MakePath and IsInCache give up.
    std::error_code error;
    const fs::path temp = fs::temp_directory_path(error);
    if (error)
        return {};
    return (temp / "Norvane").string();
}

std::string MakePath()
{
    const std::string folder = Folder();
    if (folder.empty())
        return {};
    std::error_code error;
    fs::create_directories(folder, error);
    if (error || !fs::is_directory(folder, error))
        return {};
    return folder + "/" + RandomName();
}

bool IsInCache(const std::string& path)
{
    const std::string folder = Folder();
    if (folder.empty() || path.size() <= folder.size() + 1)
        return false;
    std::error_code error;
    // Both sides are made canonical so that links and ".." parts do not matter. Only files
    // directly in the folder match, since a file in a subfolder has another parent.
    const fs::path parent = fs::weakly_canonical(fs::path(path).parent_path(), error);
    if (error)
        return false;
    const fs::path cache = fs::weakly_canonical(folder, error);
    return !error && parent == cache;
}

void Touch(const std::string& path)
{
    std::error_code error;
    // The write time doubles as the time of last use, which Prune sorts by. A failure is ignored.
    fs::last_write_time(path, fs::file_time_type::clock::now(), error);
}

size_t Prune(const std::string& folder, uint64_t limitBytes)
{
    struct Entry {
        fs::path path;
        uint64_t size;
        fs::file_time_type time;
    };
    std::vector<Entry> entries;
    uint64_t total = 0;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code entryError;
        if (!it->is_regular_file(entryError) || it->path().extension() != ".wav")
            continue;
        const uint64_t size = it->file_size(entryError);
        const fs::file_time_type time = it->last_write_time(entryError);
        if (entryError)
            continue;
        entries.push_back({it->path(), size, time});
        total += size;
    }
    if (total <= limitBytes)
        return 0;
    // Oldest first: with a limit of 100 and sizes 60, 50 and 30 in that order, removing the 60
    // brings 140 down to 80 and the loop stops.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.time < b.time; });
    size_t removed = 0;
    for (const Entry& entry : entries) {
        if (total <= limitBytes)
            break;
        std::error_code removeError;
        // A file that cannot be removed still counts towards the total, so the next oldest is
        // tried.
        if (fs::remove(entry.path, removeError)) {
            total -= entry.size;
            ++removed;
        }
    }
    return removed;
}

} // namespace ComputedSampleCache

} // namespace Norvane::PalmyreEngine
