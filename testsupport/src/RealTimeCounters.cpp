// Interposed allocation, lock and throw entry points of a test executable.
// The executable exports them, so libraries loaded at run time call these too.
// In a sanitizer build the sanitizer owns the allocator: allocations are
// counted through its allocation hook instead (which sees operator new too),
// and locks and throws go on to the sanitizer's own interceptors.
#include "RealTimeGuard.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstddef>

// The build's own sanitizer option, or the compiler's flags given by hand.
#if defined(POLYVAULT_SANITIZER_BUILD) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PV_SANITIZED 1
#include <sanitizer/allocator_interface.h>
#endif

extern "C" {
#if defined(PV_SANITIZED)
// The sanitizer runtime's entry points behind the names it intercepts.
int __interceptor_pthread_mutex_lock(pthread_mutex_t*) __attribute__((weak));
void __interceptor___cxa_throw(void*, void*, void (*)(void*)) __attribute__((weak));
#else
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
#endif
}

namespace {
thread_local bool tCounting = false;
thread_local long tAllocations = 0;
thread_local long tLocks = 0;
thread_local long tThrows = 0;
thread_local bool tFailing = false;

// Looked up on first use; plain atomics, so no guarded static initialisation
// (which may itself lock) runs inside the interposed calls.
using LockFunction = int (*)(pthread_mutex_t*);
using ThrowFunction = void (*)(void*, void*, void (*)(void*));
std::atomic<LockFunction> sRealLock{nullptr};
std::atomic<ThrowFunction> sRealThrow{nullptr};

#if !defined(PV_SANITIZED)
// False when the allocation is to fail.
bool CountAllocation()
{
    if (tCounting)
        ++tAllocations;
    return !tFailing;
}
#else
void OnAllocation(const volatile void*, size_t)
{
    if (tCounting)
        ++tAllocations;
}

void OnFree(const volatile void*) {}

// Installed before main, so every allocation of the tests is seen.
const int sHooksInstalled = __sanitizer_install_malloc_and_free_hooks(OnAllocation, OnFree);
#endif
} // namespace

namespace Norvane::Test {
RealTimeGuard::RealTimeGuard()
{
    tAllocations = tLocks = tThrows = 0;
    tCounting = true;
}
RealTimeGuard::~RealTimeGuard()
{
    tCounting = false;
}
long RealTimeGuard::Allocations() const
{
    return tAllocations;
}
long RealTimeGuard::Locks() const
{
    return tLocks;
}
long RealTimeGuard::Throws() const
{
    return tThrows;
}
AllocationFailure::AllocationFailure()
{
    tFailing = true;
}
AllocationFailure::~AllocationFailure()
{
    tFailing = false;
}
bool AllocationFailure::Supported()
{
#if defined(PV_SANITIZED)
    return false;
#else
    return true;
#endif
}
} // namespace Norvane::Test

extern "C" {

#if !defined(PV_SANITIZED)
void* malloc(size_t size)
{
    return CountAllocation() ? __libc_malloc(size) : nullptr;
}

void* calloc(size_t n, size_t size)
{
    return CountAllocation() ? __libc_calloc(n, size) : nullptr;
}

void* realloc(void* p, size_t size)
{
    return CountAllocation() ? __libc_realloc(p, size) : nullptr;
}

void* aligned_alloc(size_t alignment, size_t size)
{
    return CountAllocation() ? __libc_memalign(alignment, size) : nullptr;
}

void* memalign(size_t alignment, size_t size)
{
    return CountAllocation() ? __libc_memalign(alignment, size) : nullptr;
}

int posix_memalign(void** out, size_t alignment, size_t size)
{
    void* p = CountAllocation() ? __libc_memalign(alignment, size) : nullptr;
    if (!p)
        return 12; // ENOMEM
    *out = p;
    return 0;
}

void free(void* p)
{
    __libc_free(p);
}
#endif

int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    LockFunction real = sRealLock.load(std::memory_order_acquire);
    if (!real) {
#if defined(PV_SANITIZED)
        if (__interceptor_pthread_mutex_lock)
            real = __interceptor_pthread_mutex_lock;
        else
#endif
            real = reinterpret_cast<LockFunction>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
        sRealLock.store(real, std::memory_order_release);
    }
    if (tCounting)
        ++tLocks;
    return real(mutex);
}

[[noreturn]] void __cxa_throw(void* object, void* type, void (*destructor)(void*))
{
    ThrowFunction real = sRealThrow.load(std::memory_order_acquire);
    if (!real) {
#if defined(PV_SANITIZED)
        if (__interceptor___cxa_throw)
            real = __interceptor___cxa_throw;
        else
#endif
            real = reinterpret_cast<ThrowFunction>(dlsym(RTLD_NEXT, "__cxa_throw"));
        sRealThrow.store(real, std::memory_order_release);
    }
    if (tCounting)
        ++tThrows;
    real(object, type, destructor);
    __builtin_unreachable();
}
}
