/*
 * Wraps Linux, glibc and /proc facilities behind plain functions that report failure through null,
 * empty, false or negative results instead of throwing errors of their own. Folder lookups build
 * on one another: environment values pass through EnvOr, trailing separators are stripped, and the
 * home folder serves as the base for the data and user folders. Only relative data roots leave
 * state behind, in a mutex-guarded map. Page mapping and library loading hand ownership to the
 * caller, who gives it back through the matching release call.
 */
#include "Platform.h"

#include <dlfcn.h>
#include <signal.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace Norvane::Platform {

void* OpenLibrary(const std::string& path, std::string* errorText)
{
    // Clears any error left by an earlier dl call, so the text read after a failure belongs to
    // this dlopen.
    dlerror();
    // RTLD_NOW makes unresolved symbols fail here rather than at a first call later; RTLD_LOCAL
    // keeps the library's symbols from resolving references in libraries loaded afterwards.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle && errorText) {
        const char* text = dlerror();
        *errorText = text ? text : "unknown error loading " + path;
    }
    return handle;
}

void* FindSymbol(void* library, const char* name, std::string* errorText)
{
    if (!library)
        return nullptr;
    dlerror();
    void* symbol = dlsym(library, name);
    if (!symbol && errorText) {
        const char* text = dlerror();
        *errorText = text ? text : std::string("symbol not found: ") + name;
    }
    return symbol;
}

void CloseLibrary(void* library)
{
    if (library)
        dlclose(library);
}

const char* LibrarySuffix()
{
    return ".so";
}

std::string LibraryFileName(const std::string& contentName)
{
    static const std::string kWindowsSuffix = ".dll";
    if (contentName.size() >= kWindowsSuffix.size()) {
        std::string tail = contentName.substr(contentName.size() - kWindowsSuffix.size());
        // Only the copied tail is lowered, so the suffix matches in any case while the stem keeps
        // its spelling: "Synth.DLL" becomes "Synth.so".
        for (char& c : tail)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (tail == kWindowsSuffix)
            return contentName.substr(0, contentName.size() - kWindowsSuffix.size()) + LibrarySuffix();
    }
    return contentName;
}

std::string ModulePathOf(const void* addressInModule)
{
    Dl_info info{};
    if (!dladdr(addressInModule, &info) || !info.dli_fname)
        return {};
    // The loader may report the path as it was given to it, relative or through links; realpath
    // makes it absolute. If that fails, the loader's own text is returned.
    char resolved[PATH_MAX];
    if (realpath(info.dli_fname, resolved))
        return resolved;
    return info.dli_fname;
}

// A variable set to empty text counts as unset, so the fallback applies in both cases.
static std::string EnvOr(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return (value && *value) ? std::string(value) : fallback;
}

static std::string StripTrailingSlashes(std::string path)
{
    // Stopping at one character keeps the root folder "/" from becoming empty.
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    return path;
}

std::string HomeFolder()
{
    return StripTrailingSlashes(EnvOr("HOME", ""));
}

// A relative data root names a folder under the working folder the process
// had when it first asked: resolved then and kept, so a later change of the
// working folder (hosts change it) never moves the root under the product.
static std::string ResolvedOnce(const std::string& relative)
{
    static std::mutex mutex;
    static std::map<std::string, std::string> resolved;
    std::lock_guard<std::mutex> lock(mutex);
    auto found = resolved.find(relative);
    if (found == resolved.end()) {
        std::error_code ec;
        std::filesystem::path absolute = std::filesystem::absolute(relative, ec);
        // If the working folder cannot be read, the relative text itself is stored and returned on
        // later calls too.
        std::string path = ec ? relative : StripTrailingSlashes(absolute.lexically_normal().string());
        found = resolved.emplace(relative, path).first;
    }
    return found->second;
}

std::string ProgramDataFolder()
{
    const char* root = std::getenv("POLYVAULT_PROGRAMDATA");
    if (root && *root) {
        const std::string folder = StripTrailingSlashes(root);
        // The value is not empty and stripping leaves at least one character, so front() has
        // something to read.
        return folder.front() == '/' ? folder : ResolvedOnce(folder);
    }
    const std::string home = HomeFolder();
    // Without a home folder the fallback is empty, not "/.local/share", so the result stays empty
    // unless XDG_DATA_HOME is set.
    return StripTrailingSlashes(EnvOr("XDG_DATA_HOME", home.empty() ? std::string() : home + "/.local/share"));
}

// Reads $XDG_CONFIG_HOME/user-dirs.dirs for the given key (XDG_DESKTOP_DIR...),
// falling back to ~/<fallbackName>.
std::string XdgUserFolder(const char* key, const char* fallbackName)
{
    const std::string home = HomeFolder();
    if (home.empty())
        return {};
    std::ifstream file(EnvOr("XDG_CONFIG_HOME", home + "/.config") + "/user-dirs.dirs");
    std::string line;
    const std::string prefix = std::string(key) + "=";
    // A file that cannot be opened yields no lines and leads straight to the fallback.
    while (std::getline(file, line)) {
        if (line.rfind(prefix, 0) != 0)
            continue;
        std::string value = line.substr(prefix.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        const std::string homeVar = "$HOME";
        // With home /home/u, the line XDG_DESKTOP_DIR="$HOME/Bureau" gives /home/u/Bureau. A value
        // that is still not absolute is passed over and the search goes on.
        if (value.rfind(homeVar, 0) == 0)
            value = home + value.substr(homeVar.size());
        if (!value.empty() && value.front() == '/')
            return StripTrailingSlashes(value);
    }
    return home + "/" + fallbackName;
}

std::string DesktopFolder()
{
    return XdgUserFolder("XDG_DESKTOP_DIR", "Desktop");
}
std::string DownloadsFolder()
{
    return XdgUserFolder("XDG_DOWNLOAD_DIR", "Downloads");
}

std::string ToNativeSeparators(const std::string& path)
{
    std::string result = path;
    for (char& c : result)
        if (c == '\\')
            c = '/';
    return result;
}

int64_t NowTicks100ns()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100;
}

int64_t MonotonicNanoseconds()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

namespace {
// Returns -1 when the clock cannot be read. Seconds are widened before multiplying: 2 s and 5 ns
// give 2000000005, which would not fit in 32 bits.
int64_t ClockNanoseconds(clockid_t clock)
{
    timespec t{};
    if (clock_gettime(clock, &t) != 0)
        return -1;
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}
} // namespace

int64_t ThreadCpuNanoseconds()
{
    return ClockNanoseconds(CLOCK_THREAD_CPUTIME_ID);
}

int64_t ThreadCpuNanoseconds(std::thread& thread)
{
    clockid_t clock;
    // joinable() comes first because a thread object that stands for no thread has no usable
    // handle to ask about.
    if (!thread.joinable() || pthread_getcpuclockid(thread.native_handle(), &clock) != 0)
        return -1;
    return ClockNanoseconds(clock);
}

uint64_t CurrentThreadId()
{
    return static_cast<uint64_t>(syscall(SYS_gettid));
}

int64_t CurrentProcessId()
{
    return static_cast<int64_t>(::getpid());
}

int64_t ProcessStartTime(int64_t processId)
{
    if (processId <= 0)
        return -1;
    // Signal 0 delivers nothing and only tests existence. A refusal for lack of permission still
    // means the process exists, so only ESRCH yields -1.
    if (::kill(static_cast<pid_t>(processId), 0) != 0 && errno == ESRCH)
        return -1;
    std::ifstream stat("/proc/" + std::to_string(processId) + "/stat");
    std::string text;
    if (!stat || !std::getline(stat, text))
        return -2;
    // The command name (field 2) may hold blanks and parentheses: count from its last ')'.
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -2;
    // This is the blank before field 3. Each round moves to the blank after the current field, so
    // 19 rounds (3 to 21) end on the blank before field 22.
    size_t position = close + 1;
    // Fields 3 to 21 precede the start time (field 22).
    for (int field = 3; field < 22; ++field) {
        position = text.find(' ', position + 1);
        if (position == std::string::npos)
            return -2;
    }
    char* end = nullptr;
    const long long ticks = std::strtoll(text.c_str() + position + 1, &end, 10);
    // When strtoll consumed nothing there was no number, which is reported as -2 rather than as a
    // start time of 0.
    return end == text.c_str() + position + 1 ? -2 : static_cast<int64_t>(ticks);
}

std::string ProcessNamespaceId()
{
    char target[128];
    const ssize_t length = ::readlink("/proc/self/ns/pid", target, sizeof(target) - 1);
    if (length <= 0)
        return {};
    // readlink writes no terminator, so the length it returns bounds the string.
    return std::string(target, static_cast<size_t>(length));
}

std::string BootId()
{
    std::ifstream file("/proc/sys/kernel/random/boot_id");
    std::string id;
    std::getline(file, id);
    return id;
}

bool RaiseCurrentThreadPriority()
{
    sched_param param{};
    // Even the lowest SCHED_FIFO priority runs ahead of normally scheduled threads. The system
    // commonly refuses it without the needed privilege, and the result is then false.
    param.sched_priority = sched_get_priority_min(SCHED_FIFO);
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

void SetThreadName(std::thread& thread, const char* name)
{
    char shortName[16] = {};
    // The zeroed last byte is never written, so the name stays terminated when strncpy cuts it at
    // 15 characters. Linux rejects longer names outright instead of shortening them.
    std::strncpy(shortName, name ? name : "", sizeof(shortName) - 1);
    pthread_setname_np(thread.native_handle(), shortName);
}

// The control register belongs to the thread, so the object has to be destroyed on the thread that
// created it. On other processors both ends do nothing.
ScopedDenormalFlush::ScopedDenormalFlush()
{
#if defined(__x86_64__) || defined(__i386__)
    // Inside a flush already (every engine block within a host block), the
    // control register is left alone: writing it costs more than the check.
    mSaved = _mm_getcsr();
    const unsigned int flushed = mSaved | 0x8040u; // FTZ (bit 15) and DAZ (bit 6)
    if (flushed != mSaved)
        _mm_setcsr(flushed);
#endif
}

ScopedDenormalFlush::~ScopedDenormalFlush()
{
#if defined(__x86_64__) || defined(__i386__)
    // The exception flags (bits 0 to 5) are status, not control: they do not
    // call for a write.
    if ((_mm_getcsr() & ~0x3Fu) != (mSaved & ~0x3Fu))
        _mm_setcsr(mSaved);
#endif
}

void* MapZeroedPages(size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    void* address = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap signals failure with MAP_FAILED, which is not null, so it is translated for callers
    // that test for null.
    return address == MAP_FAILED ? nullptr : address;
}

// Takes the same byte count that was passed to MapZeroedPages. Null is accepted, so a refused
// mapping needs no special case.
void UnmapPages(void* address, size_t bytes)
{
    if (address && bytes > 0)
        munmap(address, bytes);
}

} // namespace Norvane::Platform
