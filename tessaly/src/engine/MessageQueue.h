#pragma once
// The engine's messages to its processor: a ring of four-integer entries
// with one writer (the engine) and one reader (the processor, right after
// each block, on the same thread). An entry whose values are all -10000 is
// empty; a message that finds its entry still full is dropped.
#include <cstdint>

namespace Norvane::Tessaly {

class AKMessageQueue {
  public:
    static constexpr int32_t kCapacity = 200;
    static constexpr int32_t kEmpty = -10000;

    AKMessageQueue();
    virtual ~AKMessageQueue();
    AKMessageQueue(const AKMessageQueue&) = delete;
    AKMessageQueue& operator=(const AKMessageQueue&) = delete;

    // False when a value is the empty mark or the entry is still occupied.
    bool Post(int32_t a, int32_t b, int32_t c, int32_t d);
    // Takes the entry at the read index when it holds a message.
    bool Read(int32_t out[4]);
    int32_t Pending() const;

  private:
    int32_t (*mEntries)[4] = nullptr;
    int32_t mCapacity = kCapacity;
    int32_t mRead = 0;
    int32_t mWrite = 0;

    bool Empty(int32_t index) const;
};

} // namespace Norvane::Tessaly
