/*
 * Runs the read of a file at most once per process, answers each caller with a result code, and
 * turns a count of seconds into text. A registry maps each path to its state under one mutex. Load
 * looks the path up and answers at once when the state is final; otherwise it takes the mutex
 * again, looks once more and calls ReadContent with the mutex still held. A second caller
 * therefore waits at its own lookup until a running read has ended.
 */
#include "MultiThreadLoader.h"

#include "CLog.h"
#include "platform/Platform.h"

#include <cstdio>
#include <ctime>
#include <exception>
#include <map>
#include <mutex>

namespace Norvane {

namespace {

// Paths are compared as plain text, so two spellings of one file are two entries and two reads.
// Nothing erases an entry: a failure stays on record until the process ends.
struct Registry {
    std::mutex mMutex;
    std::map<std::string, int32_t> mStates;
};

Registry& GetRegistry()
{
    static Registry registry;
    return registry;
}

} // namespace

int32_t MultiThreadLoader::GetLoadState(const std::string& path)
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mMutex);
    // A find, not operator[], so that asking adds no entry; the 0 lies outside eState. Because of
    // the mutex this waits while a file is being read, whichever path that is.
    auto it = registry.mStates.find(path);
    return it == registry.mStates.end() ? 0 : it->second;
}

int32_t MultiThreadLoader::Load(const std::string& inPath, const std::string& hostName)
{
    Registry& registry = GetRegistry();
    int32_t state = 0;
    {
        std::lock_guard<std::mutex> lock(registry.mMutex);
        auto it = registry.mStates.find(inPath);
        if (it != registry.mStates.end())
            state = it->second;
    }

    if (state == kInitialized) {
        NV_LOG("description", kLogNotice, "File already initialized ", inPath);
        return kAlreadyLoaded;
    }
    if (state == kFailed) {
        NV_LOG("description", kLogNotice, "File failed to load before, not read again ", inPath);
        return kLoadFailed;
    }
    if (state == kInProgress) {
        NV_LOG("description", kLogNotice, "Init in progress, wait for join", inPath);
        int32_t finalState = 0;
        {
            // The reading thread holds the mutex until its read has ended.
            std::lock_guard<std::mutex> lock(registry.mMutex);
            finalState = registry.mStates[inPath];
        }
        NV_LOG_ASSERT("description", finalState == kInitialized || finalState == kFailed, NV_LOG_WATCH(inPath));
        NV_LOG("description", kLogNotice, "Initialization done, exit");
        return finalState == kFailed ? kLoadFailed : kWaitedForLoad;
    }

    int32_t result = kLoadFailed;
    int64_t start = 0;
    {
        std::lock_guard<std::mutex> lock(registry.mMutex);
        // Another thread may have read the path between the lookup and here.
        auto it = registry.mStates.find(inPath);
        if (it != registry.mStates.end() && it->second != kInProgress) {
            if (it->second == kFailed)
                return kLoadFailed;
            NV_LOG("description", kLogNotice, "File already initialized ", inPath);
            return kAlreadyLoaded;
        }
        registry.mStates[inPath] = kInProgress;
        NV_LOG("description", kLogNotice, "Read Content Structure with path ", inPath);
        start = Platform::NowTicks100ns();
        // Only the call that reads sets mPath; a loader answered from the registry keeps the path
        // it had.
        mPath = inPath;
        // Both handlers turn an exception into a failure, so that the final state below is written
        // and kInProgress does not stay behind.
        try {
            result = ReadContent(hostName);
        } catch (const std::exception& e) {
            NV_LOG("description", kLogError, "[XML] Error on parse file ", mPath, " : ", e.what());
            result = kLoadFailed;
        } catch (...) {
            NV_LOG("description", kLogError, "[XML] Error on parse file ", mPath);
            result = kLoadFailed;
        }
        registry.mStates[inPath] = result == kLoadFailed ? kFailed : kInitialized;
    }
    // Ticks of 100 ns: 25000000 of them divided by 10000 are 2500 ms. The start was taken under
    // the mutex, so time spent waiting for another read is not counted.
    const int64_t elapsedMs = (Platform::NowTicks100ns() - start) / 10000;
    NV_LOG("timing", kLogNotice, "[XML] Time to read file : ", elapsedMs, " ms ", inPath);
    return result;
}

std::string FormatTime(int64_t secondsSince1970)
{
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // 1 January 3001, 00:00 UTC.
    constexpr int64_t kLimit = 32535215999LL;
    if (secondsSince1970 < 0 || secondsSince1970 > kLimit)
        return {};
    const std::time_t time = static_cast<std::time_t>(secondsSince1970);
    std::tm local{};
    if (!localtime_r(&time, &local))
        return {};
    // The weekday and the month are used as indexes into the tables above, so they are checked
    // before the lookup.
    if (local.tm_wday < 0 || local.tm_wday > 6 || local.tm_mon < 0 || local.tm_mon > 11 || local.tm_year + 1900 > 3000)
        return {};
    char buffer[100];
    // The day is padded with a space to keep the length fixed: in a UTC zone, 0 gives "Thu Jan  1
    // 00:00:00 1970" and the line break.
    const int n = std::snprintf(buffer, sizeof(buffer), "%s %s %2d %02d:%02d:%02d %04d\n", kDays[local.tm_wday],
                                kMonths[local.tm_mon], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                                local.tm_year + 1900);
    if (n <= 0 || n >= static_cast<int>(sizeof(buffer)))
        return {};
    return std::string(buffer, static_cast<size_t>(n));
}

} // namespace Norvane
