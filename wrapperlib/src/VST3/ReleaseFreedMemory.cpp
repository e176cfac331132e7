#include "VST3/ReleaseFreedMemory.h"

#include <atomic>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Norvane::WrapperLib {
namespace {

// Calls of ReleaseFreedMemoryIfAsked since the last request, up to the last
// release of the schedule; the schedule's end when nothing was asked.
constexpr int kLastRelease = 32;
std::atomic<int> gCallsSinceAsked{kLastRelease};
std::atomic<unsigned long> gReleases{0};

} // namespace

void ReleaseFreedMemory()
{
    gReleases.fetch_add(1, std::memory_order_relaxed);
#if defined(__GLIBC__)
    // Every arena, the threads' included; free pages inside the heap are
    // released too, not only its top.
    malloc_trim(0);
#endif
}

void ReleaseFreedMemorySoon()
{
    gCallsSinceAsked.store(0, std::memory_order_relaxed);
}

void ReleaseFreedMemoryIfAsked()
{
    // What the load's own threads (an engine's worker building its tables, a
    // slot's former engine going) free comes some time after it: releases
    // follow at the 1st, 2nd, 4th, 8th, 16th and 32nd call after the request.
    int calls = gCallsSinceAsked.load(std::memory_order_relaxed);
    if (calls >= kLastRelease)
        return;
    ++calls;
    gCallsSinceAsked.store(calls, std::memory_order_relaxed);
    if ((calls & (calls - 1)) == 0)
        ReleaseFreedMemory();
}

bool IsFreedMemoryReleasePending()
{
    return gCallsSinceAsked.load(std::memory_order_relaxed) < kLastRelease;
}

unsigned long GetFreedMemoryReleaseCount()
{
    return gReleases.load(std::memory_order_relaxed);
}

} // namespace Norvane::WrapperLib
