#pragma once
// Process-wide logger. Call sites name a category, a level and message parts;
// a per-category threshold (from log.conf) filters before anything is formatted.
#include "CSingleton.h"

#include <atomic>
#include <cstdint>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <shared_mutex>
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
        bool mActive = false;
        std::atomic<uint64_t> mReadIndex{0};
        uint64_t mWriteIndex = 0;
    };

    CLogBuffers();
    ~CLogBuffers();
    CLogBuffers(const CLogBuffers&) = delete;
    CLogBuffers& operator=(const CLogBuffers&) = delete;

    void StartFlushTask();
    void StopFlushTask();
    void FlushBuffers();
    bool IsFlushTaskRunning() const;

    // Access for tests of the drain contract.
    Slot& GetSlot(int i) { return mSlots[i]; }
    char* GetSlotData(int i) { return mData + i * kSlotSize; }

private:
    void FlushLoop();

    mutable std::mutex mMutex;
    std::atomic<bool> mStop{true};
    std::future<void> mFlushTask;
    char* mData = nullptr;
    Slot mSlots[kSlotCount];
};

class CLog : public CLogBuffers, public CSingleton<CLog> {
public:
    // A view that shows formatted lines (the user interface registers one).
    class Output {
    public:
        virtual void Write(const std::string& line) = 0;
        virtual ~Output() = default;
    };

    CLog();
    ~CLog() override;

    bool IsLogged(std::string_view category, int level);
    std::string FormatLine(std::string_view category, int level, const std::string& message) const;

    template <typename... Parts>
    void Log(std::string_view category, int level, const Parts&... parts)
    {
        if (!IsLogged(category, level))
            return;
        std::ostringstream stream;
        (stream << ... << parts);
        Emit(category, level, stream.str());
    }

    // Writes an already filtered message to the outputs.
    void Emit(std::string_view category, int level, const std::string& message);

    void SetOutput(Output* output);
    Output* GetOutput() const { return mOutput.load(); }

    // Configuration (log.conf).
    static void InitFromConfFile();
    static void ReleaseConfFile(); // lowers the use count; destroys the logger at zero
    void LoadConfFile(const std::string& confPath, const std::string& outputFile);
    void ParseConfFile(const std::string& confPath);
    static int LevelFromName(const std::string& name);
    static const char* LevelName(int level);

    std::map<std::string, int, std::less<>> GetThresholds() const;
    std::string GetOutputFileName() const { return mOutputFileName; }
    bool IsLogFileOpen() const { return mLogFile.is_open(); }
    int64_t GetStartTime() const { return mStartTime; }

private:
    std::atomic<Output*> mOutput{nullptr};
    mutable std::shared_mutex mThresholdMutex;
    std::map<std::string, int, std::less<>> mThresholds;
    std::string mOutputFileName;
    bool mExtendedFileName = true;
    std::ofstream mLogFile;
    std::mutex mOutputMutex;
    std::streambuf* mSavedStdout = nullptr;
    int64_t mStartTime = 0; // 100-ns ticks since 1970
};

namespace Norvane::LogTools {
// File name part of a build path (after the last separator).
const char* SourceFileName(const char* path);
// "Norvane::WrapperLib::Preferences::Load" from a compiler's pretty function text.
std::string QualifiedFunctionName(const char* prettyFunction);
} // namespace Norvane::LogTools

// Plain record: the parts one after the other.
#define NV_LOG(category, level, ...)                                         \
    do {                                                                     \
        CLog& nvLog_ = CLog::GetInstance();                                  \
        if (nvLog_.IsLogged((category), (level)))                            \
            nvLog_.Log((category), (level), __VA_ARGS__);                    \
    } while (0)

// Located record: file:line [ qualified function ] parts.
#define NV_LOG_LOC(category, level, ...)                                                       \
    do {                                                                                       \
        CLog& nvLog_ = CLog::GetInstance();                                                    \
        if (nvLog_.IsLogged((category), (level)))                                              \
            nvLog_.Log((category), (level), ::Norvane::LogTools::SourceFileName(__FILE__), ":", \
                       __LINE__, " [ ",                                                        \
                       ::Norvane::LogTools::QualifiedFunctionName(__PRETTY_FUNCTION__), " ] ", \
                       __VA_ARGS__);                                                           \
    } while (0)

// Assertion record, logged at level "assert" when the condition fails.
#define NV_LOG_ASSERT(category, condition, ...)                                                  \
    do {                                                                                         \
        if (!(condition)) {                                                                      \
            CLog& nvLog_ = CLog::GetInstance();                                                  \
            if (nvLog_.IsLogged((category), kLogAssert))                                         \
                nvLog_.Log((category), kLogAssert, "assert fail  => ", #condition, "\n",         \
                           "at file : ", ::Norvane::LogTools::SourceFileName(__FILE__), " +",    \
                           __LINE__, "\n", __VA_ARGS__);                                         \
        }                                                                                        \
    } while (0)

// A watched value appended to a located or assertion record.
#define NV_LOG_WATCH(expr) "\n", "[LOG] ## ", #expr, " = ", (expr)
