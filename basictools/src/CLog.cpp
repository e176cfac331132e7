#include "CLog.h"

#include "platform/Platform.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <iostream>

namespace {
const char* const kLevelNames[] = {"debug", "info", "notice", "warning", "error", "except", "assert"};
constexpr int kLevelCount = 7;
constexpr auto kFlushPeriod = std::chrono::milliseconds(200);
} // namespace

// ---------------------------------------------------------------------------
// CLogBuffers

CLogBuffers::CLogBuffers()
{
    mData = new char[(kSlotCount + 1) * kSlotSize]();
}

CLogBuffers::~CLogBuffers()
{
    try {
        StopFlushTask();
    } catch (...) {
        // A failed last drain must not end the process from a destructor.
    }
    delete[] mData;
}

std::mutex& CLogBuffers::OutputMutex()
{
    static std::mutex mutex;
    return mutex;
}

void CLogBuffers::StartFlushTask()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mFlushTask.valid())
        return;
    mStop = false;
    mFlushTask = std::async(std::launch::async, [this] { FlushLoop(); });
}

void CLogBuffers::StopFlushTask()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mFlushTask.valid())
        return;
    {
        std::lock_guard<std::mutex> wake(mWakeMutex);
        mStop = true;
    }
    mWake.notify_all();
    mFlushTask.get();
}

bool CLogBuffers::IsFlushTaskRunning() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mFlushTask.valid() && !mStop;
}

void CLogBuffers::FlushLoop()
{
    std::unique_lock<std::mutex> lock(mWakeMutex);
    while (!mStop) {
        lock.unlock();
        FlushBuffers();
        lock.lock();
        // A stop request wakes the task at once instead of letting it sleep out the period.
        mWake.wait_until(lock, std::chrono::steady_clock::now() + kFlushPeriod, [this] { return mStop.load(); });
    }
    lock.unlock();
    FlushBuffers();
}

void CLogBuffers::FlushBuffers()
{
    std::lock_guard<std::mutex> lock(OutputMutex());
    char* scratch = mData + kSlotCount * kSlotSize;
    for (int i = 0; i < kSlotCount; ++i) {
        Slot& slot = mSlots[i];
        const uint64_t write = slot.mWriteIndex.load(std::memory_order_acquire);
        const uint64_t read = slot.mReadIndex.load(std::memory_order_acquire);
        if (!slot.mActive.load(std::memory_order_acquire) || write == read)
            continue;
        // Indexes outside the slot would copy beyond it.
        if (write >= kSlotSize || read >= kSlotSize)
            continue;
        std::memset(scratch, 0, kSlotSize);
        const char* data = GetSlotData(static_cast<int>(i));
        if (write >= read) {
            std::memcpy(scratch, data + read, write - read);
        } else {
            const size_t first = kSlotSize - read;
            std::memcpy(scratch, data + read, first);
            std::memcpy(scratch + first, data, write);
        }
        slot.mReadIndex.exchange(write);
        // At most kSlotSize - 1 bytes were copied, so the text is always zero-terminated.
        WriteDrained(scratch);
    }
}

void CLogBuffers::WriteDrained(const char* text)
{
    std::cout << text;
    std::cout.flush();
}

// ---------------------------------------------------------------------------
// CLogCategories

uint32_t CLogCategories::Hash(std::string_view name)
{
    uint32_t hash = 2166136261u;
    for (const char c : name) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

uint64_t CLogCategories::Pack(uint32_t generation, int threshold)
{
    return (static_cast<uint64_t>(generation) << 32) | static_cast<uint32_t>(threshold);
}

CLogCategories::Result CLogCategories::Find(std::string_view name) const
{
    if (name.size() > kMaxNameLength)
        return {State::kOverflow, 0};
    const uint32_t generation = mGeneration.load(std::memory_order_acquire);
    const uint32_t hash = Hash(name);
    for (size_t i = 0; i < kTableSize; ++i) {
        const Entry& entry = mEntries[(hash + i) & (kTableSize - 1)];
        if (!entry.mPublished.load(std::memory_order_acquire))
            break;
        if (entry.mLength == name.size() && std::memcmp(entry.mName, name.data(), name.size()) == 0) {
            const uint64_t value = entry.mValue.load(std::memory_order_acquire);
            if ((value >> 32) == generation)
                return {State::kFound, static_cast<int32_t>(static_cast<uint32_t>(value))};
            // A name that has an entry is never kept in the overflow map.
            return {State::kAbsent, 0};
        }
    }
    return {mOverflowUsed.load(std::memory_order_acquire) ? State::kOverflow : State::kAbsent, 0};
}

bool CLogCategories::FindLocked(std::string_view name, int& threshold) const
{
    const Result result = Find(name);
    if (result.state == State::kFound) {
        threshold = result.threshold;
        return true;
    }
    auto it = mOverflow.find(name);
    if (it == mOverflow.end())
        return false;
    threshold = it->second;
    return true;
}

int CLogCategories::InsertIfAbsent(std::string_view name, int threshold)
{
    if (name.size() <= kMaxNameLength) {
        const uint32_t generation = mGeneration.load(std::memory_order_relaxed);
        const uint32_t hash = Hash(name);
        for (size_t i = 0; i < kTableSize; ++i) {
            Entry& entry = mEntries[(hash + i) & (kTableSize - 1)];
            if (!entry.mPublished.load(std::memory_order_relaxed)) {
                if (mUsed >= kMaxTableEntries)
                    break;
                std::memcpy(entry.mName, name.data(), name.size());
                entry.mName[name.size()] = '\0';
                entry.mLength = static_cast<uint32_t>(name.size());
                entry.mValue.store(Pack(generation, threshold), std::memory_order_relaxed);
                entry.mPublished.store(true, std::memory_order_release);
                ++mUsed;
                return threshold;
            }
            if (entry.mLength == name.size() && std::memcmp(entry.mName, name.data(), name.size()) == 0) {
                const uint64_t value = entry.mValue.load(std::memory_order_relaxed);
                if ((value >> 32) == generation)
                    return static_cast<int32_t>(static_cast<uint32_t>(value));
                entry.mValue.store(Pack(generation, threshold), std::memory_order_release);
                return threshold;
            }
        }
    }
    auto [it, inserted] = mOverflow.try_emplace(std::string(name), threshold);
    if (inserted)
        mOverflowUsed.store(true, std::memory_order_release);
    return it->second;
}

void CLogCategories::Clear()
{
    mGeneration.fetch_add(1, std::memory_order_acq_rel);
    mOverflow.clear();
    mOverflowUsed.store(false, std::memory_order_release);
}

std::map<std::string, int, std::less<>> CLogCategories::Snapshot() const
{
    std::map<std::string, int, std::less<>> result = mOverflow;
    const uint32_t generation = mGeneration.load(std::memory_order_relaxed);
    for (const Entry& entry : mEntries) {
        if (!entry.mPublished.load(std::memory_order_relaxed))
            continue;
        const uint64_t value = entry.mValue.load(std::memory_order_relaxed);
        if ((value >> 32) == generation)
            result.emplace(std::string(entry.mName, entry.mLength), static_cast<int32_t>(static_cast<uint32_t>(value)));
    }
    return result;
}

// ---------------------------------------------------------------------------
// CLog

namespace {

// Set once this library's exit handler has run: a logger made after it (by
// another exit handler or static destructor) starts no flush task.
std::atomic<bool> gProcessEnding{false};

// Every library that carries the logger has its own copy of it, kept for the
// life of the process (the libraries stay mapped). At exit its flush task
// drains once more and ends, so no thread of a logger still runs while the
// process ends (the leak check stops every thread left). The logger itself
// stays: other threads may still log into its buffers.
void StopFlushTaskAtExit()
{
    gProcessEnding.store(true);
    if (CLog::HasInstance()) {
        try {
            CLog::GetInstance().StopFlushTask();
        } catch (...) {
            // A failed last drain must not end the process from its exit.
        }
    }
}

} // namespace

CLog::CLog()
{
    mStartTime = Norvane::Platform::NowTicks100ns();
    // Registered with the library's first logger, after the runtime's own
    // handlers: it runs before them.
    static const bool stopAtExit = std::atexit(StopFlushTaskAtExit) == 0;
    (void)stopAtExit;
    if (!gProcessEnding.load())
        StartFlushTask();
}

CLog::~CLog()
{
    try {
        StopFlushTask();
    } catch (...) {
    }
    std::lock_guard<std::mutex> lock(OutputMutex());
    CloseLogFileLocked();
}

void CLog::CloseLogFileLocked()
{
    if (mLogFile.is_open())
        mLogFile.close();
}

void CLog::WriteDrained(const char* text)
{
    if (mLogFile.is_open()) {
        mLogFile << text;
        mLogFile.flush();
    }
    if (Output* output = mOutput.load())
        output->Write(text);
}

bool CLog::IsLogged(std::string_view category, int level)
{
    const CLogCategories::Result found = mCategories.Find(category);
    if (found.state == CLogCategories::State::kFound)
        return level >= found.threshold;

    if (found.state == CLogCategories::State::kOverflow) {
        // Only names longer than an entry, or beyond a full table, are read under the lock.
        std::lock_guard<std::mutex> lock(mCategories.Mutex());
        int threshold = kLogWarning;
        if (mCategories.FindLocked(category, threshold))
            return level >= threshold;
        return level >= mCategories.InsertIfAbsent(category, kLogWarning);
    }

    // Recording a new category never waits: while a writer holds the table, the call
    // filters with the default threshold and a later call records the category.
    std::unique_lock<std::mutex> lock(mCategories.Mutex(), std::try_to_lock);
    if (!lock.owns_lock())
        return level >= kLogWarning;
    return level >= mCategories.InsertIfAbsent(category, kLogWarning);
}

const char* CLog::LevelName(int level)
{
    if (level < 0)
        level = 0;
    if (level >= kLevelCount)
        level = kLevelCount - 1;
    return kLevelNames[level];
}

std::string CLog::FormatLine(std::string_view category, int level, const std::string& message) const
{
    const auto elapsedMs = static_cast<int32_t>((Norvane::Platform::NowTicks100ns() - mStartTime) / 10000);
    std::ostringstream line;
    line << std::left << "[LOG] " << std::setw(6) << elapsedMs << " | " << std::setw(5)
         << Norvane::Platform::CurrentThreadId() << " | " << std::setw(15) << category << " | " << std::setw(6)
         << LevelName(level) << " | " << message << "\n";
    return line.str();
}

void CLog::Emit(std::string_view category, int level, const std::string& message)
{
    const std::string line = FormatLine(category, level, message);
    std::lock_guard<std::mutex> lock(OutputMutex());
    if (mLogFile.is_open())
        mLogFile << line;
    if (Output* output = mOutput.load())
        output->Write(line);
}

void CLog::SetOutput(Output* output)
{
    std::lock_guard<std::mutex> lock(OutputMutex());
    mOutput = output;
}

std::map<std::string, int, std::less<>> CLog::GetThresholds() const
{
    std::lock_guard<std::mutex> lock(mCategories.Mutex());
    return mCategories.Snapshot();
}

std::string CLog::GetOutputFileName() const
{
    std::lock_guard<std::mutex> lock(mConfMutex);
    return mOutputFileName;
}

bool CLog::IsExtendedFileName() const
{
    std::lock_guard<std::mutex> lock(mConfMutex);
    return mExtendedFileName;
}

bool CLog::IsLogFileOpen() const
{
    std::lock_guard<std::mutex> lock(OutputMutex());
    return mLogFile.is_open();
}

void CLog::Print(const std::string& text, bool flush)
{
    std::lock_guard<std::mutex> lock(OutputMutex());
    if (mLogFile.is_open()) {
        mLogFile << text << '\n';
        if (flush)
            mLogFile.flush();
    }
    if (Output* output = mOutput.load())
        output->Write(text + "\n");
}

// ---------------------------------------------------------------------------

namespace Norvane::LogTools {

const char* SourceFileName(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/')
            name = p + 1;
    return name;
}

std::string QualifiedFunctionName(const char* prettyFunction)
{
    std::string text(prettyFunction);
    // Drop the parameter list, then the return type before the name.
    int depth = 0;
    size_t end = text.size();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '<')
            ++depth;
        else if (text[i] == '>')
            --depth;
        else if (text[i] == '(' && depth == 0) {
            end = i;
            break;
        }
    }
    text.resize(end);
    depth = 0;
    for (size_t i = text.size(); i-- > 0;) {
        if (text[i] == '>')
            ++depth;
        else if (text[i] == '<')
            --depth;
        else if (text[i] == ' ' && depth == 0)
            return text.substr(i + 1);
    }
    return text;
}

} // namespace Norvane::LogTools
