#pragma once
// Counts heap allocations made by the calling thread while a scope is open.
// The including program replaces malloc and its relatives with counting
// forwards to the C library: define NV_DEFINE_MALLOC_COUNTER in exactly one
// of its source files before including this header.
#include <cstddef>
#include <cstdint>

namespace BridgeTests {

struct MallocCounts {
    uint64_t mAllocations = 0;
    uint64_t mFrees = 0;
};

inline thread_local bool tMallocCounting = false;
inline thread_local MallocCounts tMallocCounts;

// Allocations of this thread from construction to the end of the scope.
class AllocationScope {
public:
    AllocationScope()
    {
        tMallocCounts = {};
        tMallocCounting = true;
    }
    ~AllocationScope() { tMallocCounting = false; }
    AllocationScope(const AllocationScope&) = delete;
    AllocationScope& operator=(const AllocationScope&) = delete;

    uint64_t Allocations() const { return tMallocCounts.mAllocations; }
    uint64_t Frees() const { return tMallocCounts.mFrees; }
};

} // namespace BridgeTests

#ifdef NV_DEFINE_MALLOC_COUNTER
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t size) noexcept
{
    if (BridgeTests::tMallocCounting)
        ++BridgeTests::tMallocCounts.mAllocations;
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) noexcept
{
    if (BridgeTests::tMallocCounting)
        ++BridgeTests::tMallocCounts.mAllocations;
    return __libc_calloc(count, size);
}
void* realloc(void* pointer, size_t size) noexcept
{
    if (BridgeTests::tMallocCounting)
        ++BridgeTests::tMallocCounts.mAllocations;
    return __libc_realloc(pointer, size);
}
void* memalign(size_t alignment, size_t size) noexcept
{
    if (BridgeTests::tMallocCounting)
        ++BridgeTests::tMallocCounts.mAllocations;
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) noexcept
{
    return memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) noexcept
{
    void* p = memalign(alignment, size);
    if (!p)
        return 12; // ENOMEM
    *out = p;
    return 0;
}
void free(void* pointer) noexcept
{
    if (pointer && BridgeTests::tMallocCounting)
        ++BridgeTests::tMallocCounts.mFrees;
    __libc_free(pointer);
}
}
#endif
