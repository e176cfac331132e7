// Global operator new / delete of the test executable, counting allocations on
// the calling thread while an AllocationGuard is alive.
#include "Dsp2Support.h"

#include <cstdlib>
#include <new>

namespace {
// Kept per thread, so what a convolver's worker allocates meanwhile does not count against the
// thread that holds the guard.
thread_local bool tCounting = false;
thread_local long tCount = 0;

void* Allocate(std::size_t size, std::size_t alignment)
{
    // Counted before the attempt, so a failed allocation counts as well.
    if (tCounting)
        ++tCount;
    // malloc(0) may return null, which would be taken for exhausted memory below.
    if (size == 0)
        size = 1;
    // aligned_alloc is given a multiple of the alignment: 100 bytes at 64 become 128. Plain new
    // passes alignment 0 and so takes the malloc branch.
    void* p = alignment > alignof(std::max_align_t)
                  ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                  : std::malloc(size);
    if (!p)
        throw std::bad_alloc();
    return p;
}
} // namespace

namespace dsp2test {
// Guards on one thread share the counter, so they must not overlap: a second one would restart the
// count, and its end would stop the counting for both.
AllocationGuard::AllocationGuard()
{
    tCount = 0;
    tCounting = true;
}
AllocationGuard::~AllocationGuard()
{
    tCounting = false;
}
long AllocationGuard::Count() const
{
    return tCount;
}
} // namespace dsp2test

void* operator new(std::size_t size)
{
    return Allocate(size, 0);
}
void* operator new[](std::size_t size)
{
    return Allocate(size, 0);
}
void* operator new(std::size_t size, std::align_val_t a)
{
    return Allocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a)
{
    return Allocate(size, static_cast<std::size_t>(a));
}
// This form reports failure by null; an exception leaving a noexcept function would end the
// program.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size, 0);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size, 0);
    } catch (...) {
        return nullptr;
    }
}
// Memory from malloc and from aligned_alloc is released alike with free, so none of the delete
// forms needs the size or the alignment.
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
