/*
 * Keeps a process-wide set of record addresses, so that a consumer follows an address only while
 * its publisher is registered. WithLiveSampleSource holds the registry's mutex during both the
 * lookup and the callback, which makes a publisher's destructor on another thread wait. The lock
 * word in the record is separate: it guards the queue between producer and consumer.
 */
#include "widgets/SampleSource.h"

#include <cstring>
#include <mutex>
#include <set>

namespace Norvane::JuceNorvaneLib {

namespace {

struct Registry {
    std::mutex mMutex;
    std::set<const void*> mLive;
};

Registry& Sources()
{
    static Registry registry;
    return registry;
}

} // namespace

std::array<uint8_t, 8> SampleSourceAddressBytes(const SampleSourceRecord* record)
{
    static_assert(sizeof(record) == 8, "the source parameter holds a 64-bit address");
    std::array<uint8_t, 8> bytes{};
    std::memcpy(bytes.data(), &record, sizeof(record));
    return bytes;
}

const void* ReadSampleSourceAddress(const void* data, int32_t size)
{
    if (!data || size < 8)
        return nullptr;
    const void* address = nullptr;
    std::memcpy(&address, data, sizeof(address));
    return address;
}

bool WithLiveSampleSource(const void* address, const std::function<void(SampleSourceRecord&)>& use)
{
    if (!address)
        return false;
    Registry& registry = Sources();
    // The mutex is not recursive: use must not call this function again, nor create or destroy a
    // publisher.
    const std::scoped_lock lock(registry.mMutex);
    if (registry.mLive.count(address) == 0)
        return false;
    // Registered addresses are records of live publishers, never the bytes of
    // a restored parameter.
    use(*static_cast<SampleSourceRecord*>(const_cast<void*>(address)));
    return true;
}

SampleSourcePublisher::SampleSourcePublisher(size_t capacity, float sampleRate) : mQueue(capacity)
{
    mRecord.mQueue = &mQueue;
    mRecord.mSampleRate = sampleRate;
    Registry& registry = Sources();
    const std::scoped_lock lock(registry.mMutex);
    // Registered last, so that a lookup finds the queue and the rate already filled in.
    registry.mLive.insert(&mRecord);
}

SampleSourcePublisher::~SampleSourcePublisher()
{
    Registry& registry = Sources();
    const std::scoped_lock lock(registry.mMutex);
    registry.mLive.erase(&mRecord);
}

bool SampleSourcePublisher::TryLock()
{
    // The previous word decides: 0 means this call took the bit, 1 that another party holds it.
    // The acquire pairs with the release in Unlock.
    return (mRecord.mLock.fetch_or(1u, std::memory_order_acquire) & 1u) == 0;
}

void SampleSourcePublisher::Unlock()
{
    mRecord.mLock.exchange(0u, std::memory_order_release);
}

size_t SampleSourcePublisher::Push(const float* samples, size_t count)
{
    if (!TryLock())
        return 0;
    const size_t pushed = mQueue.push(samples, count);
    Unlock();
    return pushed;
}

} // namespace Norvane::JuceNorvaneLib
