// Reading of log.conf: category thresholds, debug-all flag and the log file
// into which standard output is redirected.
#include "CLog.h"

#include "PathTools.h"
#include "Resources.h"
#include "platform/Platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <set>
#include <vector>

namespace {

constexpr size_t kMaxLineLength = 255;

// Shared by every logger of the process: InitFromConfFile and ReleaseConfFile
// pair up across plug-in instances.
std::mutex gConfMutex;
int gConfUseCount = 0;

// Reads one line into `line` (carriage returns removed), keeping at most one
// character more than the limit so that an over-long line is recognised
// without holding all of it. False at end of file with nothing read.
bool ReadConfLine(std::istream& in, std::string& line)
{
    line.clear();
    std::streambuf* buffer = in.rdbuf();
    bool any = false;
    for (;;) {
        const int c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios::eofbit);
            return any;
        }
        any = true;
        if (c == '\n')
            return true;
        if (c == '\r')
            continue;
        if (line.size() <= kMaxLineLength)
            line.push_back(static_cast<char>(c));
    }
}

std::vector<std::string> SplitTokens(const std::string& line)
{
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start)
            tokens.emplace_back(line, start, i - start);
    }
    return tokens;
}

// The integer at the start of the text (optional sign, decimal digits); 0 when
// there is none or when it does not fit in 32 bits.
int LeadingInt(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(begin, &end, 10);
    if (end == begin || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return 0;
    return static_cast<int>(value);
}

// True when the optional sign and leading digits form a number above zero.
bool LeadingNumberIsPositive(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(begin, &end, 10);
    return end != begin && value > 0;
}

constexpr const char* kRedirectedLine = "#### Stdout redirected to file ";

// The log files this process has opened: a later use cycle (the host made and
// dropped an instance, then makes another) adds to its file rather than
// starting it again, so the earlier cycle's lines stay. Taken under the
// output mutex.
std::set<std::string>& OpenedLogFiles()
{
    static std::set<std::string> files;
    return files;
}

// Whether the log may write (and truncate) the file: one it creates now, an
// empty one, or one that an earlier run of this log wrote (it starts with the
// log's first line). A file of anyone else's, a link or anything but a
// regular file stays untouched; reason says why.
bool MayWriteLogFile(const std::string& fileName, std::string& reason)
{
    const int created = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (created >= 0) {
        ::close(created);
        return true;
    }
    if (errno != EEXIST) {
        reason = std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (::lstat(fileName.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        reason = "it exists and is not a regular file";
        return false;
    }
    if (info.st_size == 0)
        return true;
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    const size_t length = std::strlen(kRedirectedLine);
    std::string head(length, '\0');
    size_t got = 0;
    while (got < length) {
        const ssize_t n = ::read(fd, &head[got], length - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    if (got == length && head == kRedirectedLine)
        return true;
    reason = "it exists and is no log file of this product";
    return false;
}

} // namespace

int CLog::GetConfUseCount()
{
    std::lock_guard<std::mutex> lock(gConfMutex);
    return gConfUseCount;
}

bool CLog::FindConfFile(std::string& confPath)
{
    if (const char* named = std::getenv("POLYVAULT_LOG_CONF"); named && *named) {
        if (!CanOpenForReading(named)) {
            NV_LOG("description", kLogWarning, "[CONF] POLYVAULT_LOG_CONF names no file: ", named);
            return false;
        }
        confPath = named;
        return true;
    }
    std::string folder;
    // A log configuration is optional: its absence is no warning.
    if (!Norvane::Resources::GetInstance().FindBundleFile("log.conf", folder, false))
        return false;
    confPath = folder + "log.conf";
    return true;
}

void CLog::InitFromConfFile()
{
    std::lock_guard<std::mutex> lock(gConfMutex);
    if (gConfUseCount == 0) {
        std::string confPath;
        if (FindConfFile(confPath))
            CLog::GetInstance().LoadConfFile(confPath, "");
    }
    ++gConfUseCount;
}

void CLog::ReleaseConfFile()
{
    std::lock_guard<std::mutex> lock(gConfMutex);
    // An unpaired release must not push the count below zero: the next first
    // instance would then skip reading the configuration.
    if (gConfUseCount > 0)
        --gConfUseCount;
    if (gConfUseCount == 0)
        CLog::DestroyInstance();
}

int CLog::LevelFromName(const std::string& name)
{
    for (int i = kLogDebug; i <= kLogAssert; ++i)
        if (name == LevelName(i))
            return i;
    Print("Log level " + name + " not existing.", false);
    return kLogError;
}

std::string CLog::FileNameTimeStamp(int64_t ticks100ns)
{
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t seconds = static_cast<std::time_t>(ticks100ns / 10000000);
    std::tm local{};
    if (!localtime_r(&seconds, &local))
        return {};
    // The classic 24-character date text: "Www Mmm dd hh:mm:ss yyyy\n".
    char text[64];
    std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %d\n", kDays[local.tm_wday % 7],
                  kMonths[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  local.tm_year + 1900);
    std::string date;
    for (const char* p = text; *p; ++p) {
        if (*p == ' ')
            date += '_';
        else if (*p == ':')
            date += '-';
        else if (*p != '\n')
            date += *p;
    }
    // weekday_month_day_hh-mm-ss_year -> year_month_day_hh-mm-ss
    const size_t lastUnderscore = date.rfind('_');
    const std::string year = date.substr(lastUnderscore + 1);
    const std::string withoutYear = date.substr(0, date.size() - 5);
    const size_t firstUnderscore = withoutYear.find('_');
    return year + withoutYear.substr(firstUnderscore);
}

void CLog::LoadConfFile(const std::string& confPath, const std::string& outputFile)
{
    std::unique_lock<std::mutex> tableLock(mCategories.Mutex());
    mCategories.Clear();
    if (confPath.empty()) {
        Print("#### Log conf file empty.", true);
    } else {
        std::ifstream probe(confPath);
        if (probe.is_open()) {
            probe.close();
            ParseConfFileLocked(confPath);
        } else {
            Print("Conf file " + confPath + " not found.", true);
        }
    }
    tableLock.unlock();

    std::string fileName;
    {
        std::lock_guard<std::mutex> lock(mConfMutex);
        if (!outputFile.empty())
            mOutputFileName = outputFile;
        if (!mOutputFileName.empty()) {
            if (mOutputFileName.find_first_of("/\\") == std::string::npos) {
                std::string desktop;
                // Without a known Desktop folder the name would land at the file-system root.
                if (GetSystemFolder(desktop, 3))
                    mOutputFileName = desktop + "/" + mOutputFileName;
                else
                    mOutputFileName.clear();
            } else {
                mOutputFileName = Norvane::Platform::ToNativeSeparators(mOutputFileName);
            }
            if (!mOutputFileName.empty() && mExtendedFileName)
                mOutputFileName += "_" + FileNameTimeStamp(mStartTime);
        }
        fileName = mOutputFileName;
    }

    std::unique_lock<std::mutex> lock(OutputMutex());
    // A second configuration replaces the file of the first one.
    CloseLogFileLocked();
    if (fileName.empty())
        return;
    std::string reason;
    if (!MayWriteLogFile(fileName, reason)) {
        lock.unlock();
        // Only a file that cannot be created at all goes unmentioned.
        if (reason.rfind("it exists", 0) == 0)
            Print("#### Log file " + fileName + " not used: " + reason + ".", true);
        return;
    }
    const bool opened = !OpenedLogFiles().insert(fileName).second;
    mLogFile.open(fileName, std::ios::out | (opened ? std::ios::app : std::ios::trunc));
    if (!mLogFile.is_open())
        return;
    // The first line marks the file as this log's (MayWriteLogFile); the
    // records follow it. Standard output stays the host's.
    mLogFile << kRedirectedLine << fileName << '\n';
    mLogFile.flush();
}

void CLog::ParseConfFile(const std::string& confPath)
{
    std::lock_guard<std::mutex> tableLock(mCategories.Mutex());
    ParseConfFileLocked(confPath);
}

void CLog::ParseConfFileLocked(const std::string& confPath)
{
    std::ifstream file(confPath, std::ios::binary);
    if (!file.is_open())
        return;
    int debugAll = 0;
    std::string line;
    while (ReadConfLine(file, line)) {
        if (line.size() > kMaxLineLength) {
            // The rest of an over-long line is dropped with it; reading goes on.
            line.resize(kMaxLineLength);
            Print("## WARNING : this line is ignored as not well-formed " + line, true);
            continue;
        }
        if (line.compare(0, 2, "//") == 0)
            continue;
        const std::vector<std::string> tokens = SplitTokens(line);
        if (tokens.empty())
            continue;
        if (tokens.size() != 2) {
            Print("## WARNING : this line is ignored as not well-formed " + line, true);
            continue;
        }
        const std::string& key = tokens[0];
        const std::string& value = tokens[1];
        if (key == "OutputFile") {
            Print("## OutputFile : " + value, true);
            std::lock_guard<std::mutex> lock(mConfMutex);
            mOutputFileName = value;
        } else if (key == "ExtendedFilename") {
            Print("## ExtendedFilename : " + value, true);
            std::lock_guard<std::mutex> lock(mConfMutex);
            mExtendedFileName = LeadingNumberIsPositive(value);
        } else if (key == "DebugAllFlag") {
            Print("## DebugAllFlag : " + value, true);
            debugAll = LeadingInt(value);
        } else {
            const int level = debugAll > 0 ? kLogDebug : LevelFromName(value);
            mCategories.InsertIfAbsent(key, level);
        }
    }
}
