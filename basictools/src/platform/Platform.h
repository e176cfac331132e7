#pragma once
// The one place where the product meets the operating system: library loading,
// module paths, known folders, clocks, threads and floating-point control.
// Everything above this layer uses "/" paths and these calls only.
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

namespace Norvane::Platform {

// Run-time libraries. Failures keep the system's error text.
void* OpenLibrary(const std::string& path, std::string* errorText);
void* FindSymbol(void* library, const char* name, std::string* errorText);
void CloseLibrary(void* library);

// Content files name libraries with the Windows suffix (".dll"); this maps such
// a name to the platform's own suffix (".so"). Other names pass unchanged.
std::string LibraryFileName(const std::string& contentName);
const char* LibrarySuffix();

// Full, resolved path of the module (library or program) holding the given address.
std::string ModulePathOf(const void* addressInModule);

// Known folders, without trailing separator; empty when unknown.
// The product data root ("ProgramData") comes from POLYVAULT_PROGRAMDATA, else
// the per-user data folder ($XDG_DATA_HOME or ~/.local/share).
std::string ProgramDataFolder();
std::string HomeFolder();
std::string DesktopFolder();
std::string DownloadsFolder();
std::string XdgUserFolder(const char* key, const char* fallbackName);

// Content data may carry "\\" separators: this turns them into "/".
std::string ToNativeSeparators(const std::string& path);

// Clocks.
int64_t NowTicks100ns();         // wall clock, 100-ns ticks since 1970
int64_t MonotonicNanoseconds();  // steady clock for durations and load measurement
int64_t ThreadCpuNanoseconds();  // processor time the calling thread has used
// Processor time a thread of this process has used; -1 when it cannot be read.
int64_t ThreadCpuNanoseconds(std::thread& thread);
uint64_t CurrentThreadId();      // operating-system thread id

// Processes. The start time tells a process from a later one that got the
// same id; with the boot and the process-id namespace it names one process
// of this machine. -1 / empty when unknown.
int64_t CurrentProcessId();
// Clock ticks since boot; -1: no such process; -2: it exists but its start time cannot be read.
int64_t ProcessStartTime(int64_t processId);
std::string ProcessNamespaceId();
std::string BootId();

// Threads: best-effort priority for real-time workers; false when refused.
bool RaiseCurrentThreadPriority();
// A thread's name as the system shows it (at most 15 characters kept).
void SetThreadName(std::thread& thread, const char* name);

// Memory of its own from the system, zeroed by it a page at a time: a page
// takes no resident memory until it is first written, whatever the heap
// allocator did before (once a large block has been freed, malloc serves
// blocks below its raised threshold from the heap, zeroed and resident).
// For large blocks that are mostly never touched (spare delay rings). Null
// when refused; bytes rounded up to whole pages.
void* MapZeroedPages(size_t bytes);
void UnmapPages(void* address, size_t bytes);

// Flushes denormals to zero (FTZ/DAZ) for the lifetime of the object and
// restores the previous floating-point control state afterwards.
class ScopedDenormalFlush {
public:
    ScopedDenormalFlush();
    ~ScopedDenormalFlush();
    ScopedDenormalFlush(const ScopedDenormalFlush&) = delete;
    ScopedDenormalFlush& operator=(const ScopedDenormalFlush&) = delete;

private:
    unsigned int mSaved = 0;
};

} // namespace Norvane::Platform
