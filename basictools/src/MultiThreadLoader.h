#pragma once
// Base of the readers whose file is read at most once per process. Plug-in
// instances, and the controller and processor of one instance, ask for the same
// files from different threads; a process-wide registry remembers per path
// whether it was read, and one process-wide mutex serialises every read.
// The results of a read live in singletons that the derived class fills.
#include <cstdint>
#include <string>

namespace Norvane {

class MultiThreadLoader {
  public:
    enum eState : int32_t {
        kInProgress = 1,
        kInitialized = 2,
        kFailed = 3, // the read ran and failed; it is not retried
    };

    // Results of Load besides what ReadContent returned.
    static constexpr int32_t kAlreadyLoaded = 1;
    static constexpr int32_t kWaitedForLoad = 2;
    static constexpr int32_t kLoadFailed = 3;

    MultiThreadLoader() = default;
    virtual ~MultiThreadLoader() = default;
    MultiThreadLoader(const MultiThreadLoader&) = delete;
    MultiThreadLoader& operator=(const MultiThreadLoader&) = delete;

    // Runs ReadContent for the path unless it was already read in this process.
    // Returns ReadContent's result when this call read the file, 1 when an
    // earlier read succeeded, 3 when this read or an earlier one failed.
    // Callers treat 3 as failure and every other value as success.
    int32_t Load(const std::string& path, const std::string& hostName);

    const std::string& GetPath() const { return mPath; }

    // State of a path in the registry; 0 when it was never read.
    static int32_t GetLoadState(const std::string& path);

  protected:
    // The read step. Called with the path set and the registry mutex held:
    // it must not call Load itself. Result 3 means failure; the derived class
    // undoes what a failed read added to its singletons.
    virtual int32_t ReadContent(const std::string& hostName) = 0;

    std::string mPath;
};

// Local time of a count of seconds since 1970 as the fixed 25-character text
// "Www Mmm dd hh:mm:ss yyyy\n"; empty when the time cannot be converted
// (negative, or past the year 3000).
std::string FormatTime(int64_t secondsSince1970);

} // namespace Norvane
