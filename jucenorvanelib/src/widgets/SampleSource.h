#pragma once
// The sample feed of the oscilloscopes: a record that a sound engine of this
// process fills (a lock word, a single-producer single-consumer queue of
// float samples, the sample rate) and whose 8-byte address it writes into the
// scope's source data parameter.
//
// An address read from a parameter is only an address: it may come from a
// preset, a saved state or another process. Scopes follow it only while a
// SampleSourcePublisher of this process has it registered, and only inside
// WithLiveSampleSource, which keeps the publisher from going away meanwhile.
//
// Threads: the publisher is made and destroyed on any thread but the audio
// thread; Push runs on the producer's thread (no wait, no allocation);
// WithLiveSampleSource on the consumer's (the message thread).
#include <boost/lockfree/spsc_queue.hpp>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace Norvane::JuceNorvaneLib {

using SampleQueue = boost::lockfree::spsc_queue<float>;

// Layout shared with the engines: lock word at 0 (bit 0 set while a party
// holds the queue), queue address at 8, sample rate at 16.
struct SampleSourceRecord {
    std::atomic<uint32_t> mLock{0};
    uint32_t mReserved = 0;
    SampleQueue* mQueue = nullptr;
    float mSampleRate = 0.0f;
};
static_assert(sizeof(std::atomic<uint32_t>) == 4);
static_assert(offsetof(SampleSourceRecord, mLock) == 0);
static_assert(offsetof(SampleSourceRecord, mQueue) == 8);
static_assert(offsetof(SampleSourceRecord, mSampleRate) == 16);

// The 8 bytes a source parameter holds for a record (zeros for none).
std::array<uint8_t, 8> SampleSourceAddressBytes(const SampleSourceRecord* record);
// The address held in the first 8 bytes of a parameter's data; null when the
// data is missing or shorter.
const void* ReadSampleSourceAddress(const void* data, int32_t size);

// Runs use with the record at that address when a publisher of this process
// has it registered, and returns true; false, without touching the address,
// otherwise. The publisher cannot unregister while use runs.
bool WithLiveSampleSource(const void* address, const std::function<void(SampleSourceRecord&)>& use);

// Owns a record and its queue, registered while it lives.
class SampleSourcePublisher {
  public:
    SampleSourcePublisher(size_t capacity, float sampleRate);
    ~SampleSourcePublisher();
    SampleSourcePublisher(const SampleSourcePublisher&) = delete;
    SampleSourcePublisher& operator=(const SampleSourcePublisher&) = delete;

    // Producer thread. Samples that do not fit, or a block that meets the
    // queue held by the consumer, are dropped; returns the count pushed.
    size_t Push(const float* samples, size_t count);
    // Not while a scope reads: set it before publishing the address.
    void SetSampleRate(float sampleRate) { mRecord.mSampleRate = sampleRate; }

    // The lock word as a producer takes it (test-and-set of bit 0; false
    // when already held) and gives it back.
    bool TryLock();
    void Unlock();

    const SampleSourceRecord& GetRecord() const { return mRecord; }
    std::array<uint8_t, 8> AddressBytes() const { return SampleSourceAddressBytes(&mRecord); }

  private:
    SampleQueue mQueue;
    SampleSourceRecord mRecord;
};

} // namespace Norvane::JuceNorvaneLib
