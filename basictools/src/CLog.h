#pragma once
// Process-wide logger. Call sites name a category, a level and message parts;
// a per-category threshold (from log.conf) filters before anything is formatted.
#include "CSingleton.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>

enum CLogLevel : int {
    kLogDebug = 0,
    kLogInfo = 1,
    kLogNotice = 2,
    kLogWarning = 3,
    kLogError = 4,
    kLogExcept = 5,
    kLogAssert = 6,
};

// Owns the flush task that drains the ring of text slots to standard output.
class CLogBuffers {
  public:
    static constexpr int kSlotCount = 20;
    static constexpr size_t kSlotSize = 10000;

    struct Slot {
        int32_t mReserved = 0;
        std::atomic<bool> mActive{false};
        std::atomic<uint64_t> mReadIndex{0};
        std::atomic<uint64_t> mWriteIndex{0};
    };

    CLogBuffers();
    virtual ~CLogBuffers();
    CLogBuffers(const CLogBuffers&) = delete;
    CLogBuffers& operator=(const CLogBuffers&) = delete;

    void StartFlushTask();
    // Ends the flush task after one last drain; an exception of the task is raised here.
    void StopFlushTask();
    void FlushBuffers();
    bool IsFlushTaskRunning() const;

    // Access for tests of the drain contract.
    Slot& GetSlot(int i) { return mSlots[i]; }
    char* GetSlotData(int i) { return mData + i * kSlotSize; }

  protected:
    // Serialises everything the loggers write to their files and views.
    static std::mutex& OutputMutex();
    // Where drained text goes (OutputMutex held): standard output for bare
    // buffers; a logger's own file and view.
    virtual void WriteDrained(const char* text);

  private:
    void FlushLoop();

    mutable std::mutex mMutex;
    std::atomic<bool> mStop{true};
    std::future<void> mFlushTask;
    char* mData = nullptr;
    Slot mSlots[kSlotCount];

    std::mutex mWakeMutex;
    std::condition_variable mWake;
};

// Category thresholds. Lookups take no lock and allocate nothing: entries live in
// a fixed table, and a name once stored in an entry stays there for the logger's
// life. Writers hold Mutex(). Emptying the thresholds bumps the generation, which
// makes every stored threshold stale at once. Names too long for an entry, and new
// names once the table is full, go to an overflow map that is read under the mutex.
class CLogCategories {
  public:
    static constexpr size_t kTableSize = 256; // power of two
    static constexpr size_t kMaxTableEntries = 192;
    static constexpr size_t kMaxNameLength = 63;

    enum class State { kFound, kAbsent, kOverflow };
    struct Result {
        State state;
        int threshold;
    };

    CLogCategories() = default;
    CLogCategories(const CLogCategories&) = delete;
    CLogCategories& operator=(const CLogCategories&) = delete;

    // Lock-free. kOverflow: look again with FindLocked under the mutex.
    Result Find(std::string_view name) const;

    // The following need Mutex() held.
    bool FindLocked(std::string_view name, int& threshold) const;
    // Stores the name with the threshold unless present; returns the threshold in effect.
    int InsertIfAbsent(std::string_view name, int threshold);
    void Clear();
    std::map<std::string, int, std::less<>> Snapshot() const;

    std::mutex& Mutex() const { return mMutex; }

  private:
    struct Entry {
        std::atomic<bool> mPublished{false};
        uint32_t mLength = 0;
        char mName[kMaxNameLength + 1] = {};
        // generation << 32 | threshold as unsigned 32 bits
        std::atomic<uint64_t> mValue{0};
    };

    static uint32_t Hash(std::string_view name);
    static uint64_t Pack(uint32_t generation, int threshold);

    Entry mEntries[kTableSize];
    std::atomic<uint32_t> mGeneration{1};
    std::atomic<bool> mOverflowUsed{false};
    size_t mUsed = 0;
    std::map<std::string, int, std::less<>> mOverflow;
    mutable std::mutex mMutex;
};

class CLog : public CLogBuffers, public CSingleton<CLog> {
  public:
    // A view that shows formatted lines (the user interface registers one).
    // Write is called on the logging thread and must not log itself.
    class Output {
      public:
        virtual void Write(const std::string& line) = 0;
        virtual ~Output() = default;
    };

    CLog();
    ~CLog() override;

    // Takes no waiting lock and allocates nothing (names of up to 63 characters, first
    // 192 names); a category not yet known is recorded with threshold 3.
    bool IsLogged(std::string_view category, int level);
    std::string FormatLine(std::string_view category, int level, const std::string& message) const;

    template <typename... Parts> void Log(std::string_view category, int level, const Parts&... parts)
    {
        if (!IsLogged(category, level))
            return;
        LogAccepted(category, level, parts...);
    }

    // Formats and writes a message that has passed IsLogged.
    template <typename... Parts> void LogAccepted(std::string_view category, int level, const Parts&... parts)
    {
        std::ostringstream stream;
        (stream << ... << parts);
        Emit(category, level, stream.str());
    }

    // Writes an already filtered message to the outputs.
    void Emit(std::string_view category, int level, const std::string& message);

    // Once SetOutput returns, the previous view is no longer called.
    void SetOutput(Output* output);
    Output* GetOutput() const { return mOutput.load(); }

    // Configuration (log.conf).
    // The configuration a plug-in instance reads: the file $POLYVAULT_LOG_CONF
    // names when it is set, else "log.conf" in the bundle's folders
    // (Resources::FindBundleFile). Never the working folder or the per-user
    // data folder: a file planted there would choose which file the log writes.
    static bool FindConfFile(std::string& confPath);
    static void InitFromConfFile();
    static void ReleaseConfFile(); // lowers the use count; destroys the logger at zero
    static int GetConfUseCount();
    void LoadConfFile(const std::string& confPath, const std::string& outputFile);
    void ParseConfFile(const std::string& confPath);
    // An unknown name is reported (Print) and reads as error.
    int LevelFromName(const std::string& name);
    static const char* LevelName(int level);
    // "year_month_day_hh-mm-ss" of the given time in local time, as appended to the log file name.
    static std::string FileNameTimeStamp(int64_t ticks100ns);

    std::map<std::string, int, std::less<>> GetThresholds() const;
    std::string GetOutputFileName() const;
    bool IsExtendedFileName() const;
    bool IsLogFileOpen() const;
    int64_t GetStartTime() const { return mStartTime; }

  private:
    void ParseConfFileLocked(const std::string& confPath);
    void CloseLogFileLocked();
    // A note of the configuration's reading: to the log's own file and view,
    // never to the host's standard output or error.
    void Print(const std::string& text, bool flush);
    void WriteDrained(const char* text) override;

    std::atomic<Output*> mOutput{nullptr};
    CLogCategories mCategories;
    // Guards the output file name and the extended flag; the file stream is
    // guarded by OutputMutex(). Standard output stays the host's.
    mutable std::mutex mConfMutex;
    std::string mOutputFileName;
    bool mExtendedFileName = true;
    std::ofstream mLogFile;
    int64_t mStartTime = 0; // 100-ns ticks since 1970
};

namespace Norvane::LogTools {
// File name part of a build path (after the last separator).
const char* SourceFileName(const char* path);
// "Norvane::WrapperLib::Preferences::Load" from a compiler's pretty function text.
std::string QualifiedFunctionName(const char* prettyFunction);
} // namespace Norvane::LogTools

// Plain record: the parts one after the other.
#define NV_LOG(category, level, ...)                                                                                   \
    do {                                                                                                               \
        CLog& nvLog_ = CLog::GetInstance();                                                                            \
        if (nvLog_.IsLogged((category), (level)))                                                                      \
            nvLog_.LogAccepted((category), (level), __VA_ARGS__);                                                      \
    } while (0)

// Located record: file:line [ qualified function ] parts.
#define NV_LOG_LOC(category, level, ...)                                                                               \
    do {                                                                                                               \
        CLog& nvLog_ = CLog::GetInstance();                                                                            \
        if (nvLog_.IsLogged((category), (level)))                                                                      \
            nvLog_.LogAccepted((category), (level), ::Norvane::LogTools::SourceFileName(__FILE__), ":", __LINE__,      \
                               " [ ", ::Norvane::LogTools::QualifiedFunctionName(__PRETTY_FUNCTION__),                 \
                               " ] " __VA_OPT__(, ) __VA_ARGS__);                                                      \
    } while (0)

// Assertion record, logged at level "assert" when the condition fails.
#define NV_LOG_ASSERT(category, condition, ...)                                                                        \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            CLog& nvLog_ = CLog::GetInstance();                                                                        \
            if (nvLog_.IsLogged((category), kLogAssert))                                                               \
                nvLog_.LogAccepted((category), kLogAssert, "assert fail  => ", #condition, "\n",                       \
                                   "at file : ", ::Norvane::LogTools::SourceFileName(__FILE__), " +", __LINE__,        \
                                   "\n" __VA_OPT__(, ) __VA_ARGS__);                                                   \
        }                                                                                                              \
    } while (0)

// A watched value appended to a located or assertion record.
#define NV_LOG_WATCH(expr) "\n", "[LOG] ## ", #expr, " = ", (expr)
