/*
 * Wraps calloc and free for the engine's buffers and passes every allocation through one
 * per-thread counter, so a test can make a chosen one fail.
 */
#include "engine/EngineMemory.h"

#include <cstdlib>

namespace Norvane::Pelloran {

namespace {

thread_local int32_t tFailFrom = -1;
thread_local int32_t tTaken = 0;

void* AllocateCounted(size_t count, size_t size)
{
    const int32_t index = tTaken++;
    // Refused requests count too: after FailAllocationsFrom(2), requests 0 and 1 go to calloc and
    // all later ones return null.
    if (tFailFrom >= 0 && index >= tFailFrom)
        return nullptr;
    // calloc may return null for zero bytes, which a caller would take for failure.
    return std::calloc(count > 0 ? count : 1, size);
}

template <class T> T* Allocate(size_t count)
{
    return static_cast<T*>(AllocateCounted(count, sizeof(T)));
}

} // namespace

float* AllocateFloats(size_t count)
{
    return Allocate<float>(count);
}

int32_t* AllocateInts(size_t count)
{
    return Allocate<int32_t>(count);
}

void* AllocateRecords(size_t count, size_t size)
{
    return AllocateCounted(count, size);
}

void FreeRecords(void* records)
{
    std::free(records);
}

void FreeBuffer(float*& buffer)
{
    std::free(buffer);
    buffer = nullptr;
}

void FreeBuffer(int32_t*& buffer)
{
    std::free(buffer);
    buffer = nullptr;
}

void FailAllocationsFrom(int32_t n)
{
    tFailFrom = n;
    tTaken = 0;
}

int32_t AllocationsTaken()
{
    return tTaken;
}

} // namespace Norvane::Pelloran
