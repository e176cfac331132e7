#include "CLog.h"

#include "platform/Platform.h"

#include <cstring>
#include <iomanip>
#include <iostream>

namespace {
const char* const kLevelNames[] = {"debug", "info", "notice", "warning", "error", "except", "assert"};
}

CLogBuffers::CLogBuffers()
{
    mData = new char[(kSlotCount + 1) * kSlotSize]();
}

CLogBuffers::~CLogBuffers()
{
    StopFlushTask();
    delete[] mData;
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
    mStop = true;
    mFlushTask.get();
}

bool CLogBuffers::IsFlushTaskRunning() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mFlushTask.valid() && !mStop;
}

void CLogBuffers::FlushLoop()
{
    auto deadline = std::chrono::steady_clock::now();
    while (!mStop) {
        FlushBuffers();
        deadline += std::chrono::milliseconds(200);
        std::this_thread::sleep_until(deadline);
    }
    FlushBuffers();
}

void CLogBuffers::FlushBuffers()
{
    char* scratch = mData + kSlotCount * kSlotSize;
    for (int i = 0; i < kSlotCount; ++i) {
        Slot& slot = mSlots[i];
        const uint64_t write = slot.mWriteIndex;
        const uint64_t read = slot.mReadIndex.load();
        if (!slot.mActive || write == read)
            continue;
        std::memset(scratch, 0, kSlotSize);
        const char* data = GetSlotData(i);
        size_t n = 0;
        if (write >= read) {
            n = write - read;
            std::memcpy(scratch, data + read, n);
        } else {
            const size_t first = kSlotSize - read;
            std::memcpy(scratch, data + read, first);
            std::memcpy(scratch + first, data, write);
            n = first + write;
        }
        slot.mReadIndex.exchange(write);
        std::cout.write(scratch, static_cast<std::streamsize>(n));
        std::cout.flush();
    }
}

CLog::CLog()
{
    std::cout.clear();
    mStartTime = Norvane::Platform::NowTicks100ns();
    StartFlushTask();
}

CLog::~CLog()
{
    StopFlushTask();
    if (mSavedStdout)
        std::cout.rdbuf(mSavedStdout);
    mLogFile.close();
}

bool CLog::IsLogged(std::string_view category, int level)
{
    {
        std::shared_lock<std::shared_mutex> lock(mThresholdMutex);
        auto it = mThresholds.find(category);
        if (it != mThresholds.end())
            return level >= it->second;
    }
    std::unique_lock<std::shared_mutex> lock(mThresholdMutex);
    auto it = mThresholds.emplace(std::string(category), kLogWarning).first;
    return level >= it->second;
}

const char* CLog::LevelName(int level)
{
    if (level < 0)
        level = 0;
    if (level > 6)
        level = 6;
    return kLevelNames[level];
}

std::string CLog::FormatLine(std::string_view category, int level, const std::string& message) const
{
    std::ostringstream line;
    line << std::left << "[LOG] " << std::setw(6)
         << static_cast<int32_t>((Norvane::Platform::NowTicks100ns() - mStartTime) / 10000) << " | "
         << std::setw(5) << Norvane::Platform::CurrentThreadId() << " | " << std::setw(15) << category
         << " | " << std::setw(6) << LevelName(level) << " | " << message << "\n";
    return line.str();
}

void CLog::Emit(std::string_view category, int level, const std::string& message)
{
    const std::string line = FormatLine(category, level, message);
    std::lock_guard<std::mutex> lock(mOutputMutex);
    if (mLogFile.is_open())
        std::cout << line;
    if (Output* output = mOutput.load())
        output->Write(line);
}

void CLog::SetOutput(Output* output)
{
    std::lock_guard<std::mutex> lock(mOutputMutex);
    mOutput = output;
}

std::map<std::string, int, std::less<>> CLog::GetThresholds() const
{
    std::shared_lock<std::shared_mutex> lock(mThresholdMutex);
    return mThresholds;
}

int CLog::LevelFromName(const std::string& name)
{
    for (int i = 0; i < 7; ++i)
        if (name == kLevelNames[i])
            return i;
    std::cout << "Log level " << name << " not existing." << std::endl;
    return kLogError;
}

void CLog::InitFromConfFile() {}
void CLog::ReleaseConfFile() {}
void CLog::LoadConfFile(const std::string&, const std::string&) {}
void CLog::ParseConfFile(const std::string&) {}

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
