#pragma once
// A float value that the audio thread and the message thread both touch (a
// host value of the processor, the float of an internal value): each access
// is one relaxed atomic load or store of the four bytes, so neither thread
// waits and neither reads a value the other is writing.
#include <atomic>
#include <cstring>

namespace Norvane::WrapperLib {

inline float LoadSharedFloat(const void* data)
{
    // The bytes of a float of the value stores, aligned as a float.
    return std::atomic_ref<float>(*static_cast<float*>(const_cast<void*>(data))).load(std::memory_order_relaxed);
}

inline float LoadSharedFloat(const float& value)
{
    return std::atomic_ref<float>(const_cast<float&>(value)).load(std::memory_order_relaxed);
}

inline void StoreSharedFloat(float& target, float value)
{
    std::atomic_ref<float>(target).store(value, std::memory_order_relaxed);
}

} // namespace Norvane::WrapperLib
