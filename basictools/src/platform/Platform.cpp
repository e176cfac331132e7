#include "Platform.h"

#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace Norvane::Platform {

void* OpenLibrary(const std::string& path, std::string* errorText)
{
    dlerror();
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
    char resolved[PATH_MAX];
    if (realpath(info.dli_fname, resolved))
        return resolved;
    return info.dli_fname;
}

static std::string EnvOr(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return (value && *value) ? std::string(value) : fallback;
}

static std::string StripTrailingSlashes(std::string path)
{
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    return path;
}

std::string HomeFolder()
{
    return StripTrailingSlashes(EnvOr("HOME", ""));
}

std::string ProgramDataFolder()
{
    const char* root = std::getenv("POLYVAULT_PROGRAMDATA");
    if (root && *root)
        return StripTrailingSlashes(root);
    const std::string home = HomeFolder();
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
    while (std::getline(file, line)) {
        if (line.rfind(prefix, 0) != 0)
            continue;
        std::string value = line.substr(prefix.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        const std::string homeVar = "$HOME";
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
    if (!thread.joinable() || pthread_getcpuclockid(thread.native_handle(), &clock) != 0)
        return -1;
    return ClockNanoseconds(clock);
}

uint64_t CurrentThreadId()
{
    return static_cast<uint64_t>(syscall(SYS_gettid));
}

bool RaiseCurrentThreadPriority()
{
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO);
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

void SetThreadName(std::thread& thread, const char* name)
{
    char shortName[16] = {};
    std::strncpy(shortName, name ? name : "", sizeof(shortName) - 1);
    pthread_setname_np(thread.native_handle(), shortName);
}

ScopedDenormalFlush::ScopedDenormalFlush()
{
#if defined(__x86_64__) || defined(__i386__)
    mSaved = _mm_getcsr();
    _mm_setcsr(mSaved | 0x8040u); // FTZ (bit 15) and DAZ (bit 6)
#endif
}

ScopedDenormalFlush::~ScopedDenormalFlush()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_setcsr(mSaved);
#endif
}

} // namespace Norvane::Platform
