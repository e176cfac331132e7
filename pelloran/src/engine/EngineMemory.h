#pragma once
// Buffers of the modular engine. Every buffer is taken once, when the engine
// or a module is allocated, and comes back cleared; rendering takes none.
#include <cstddef>
#include <cstdint>

namespace Norvane::Pelloran {

// Cleared floats, or null when the memory cannot be had.
float* AllocateFloats(size_t count);
int32_t* AllocateInts(size_t count);
// Cleared records of a plain type, freed with FreeRecords.
void* AllocateRecords(size_t count, size_t size);
void FreeRecords(void* records);
// Frees and nulls; a null pointer is left alone.
void FreeBuffer(float*& buffer);
void FreeBuffer(int32_t*& buffer);

// For tests: from the n-th buffer taken on this thread on (counted from 0
// after the call), every allocation fails; a negative n ends the injection.
void FailAllocationsFrom(int32_t n);
// Buffers taken on this thread since the last FailAllocationsFrom.
int32_t AllocationsTaken();

} // namespace Norvane::Pelloran
