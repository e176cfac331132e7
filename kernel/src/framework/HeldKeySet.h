#pragma once
// The keys held down, in the order they were pressed, with their count and the
// highest and lowest of them. Keys above 127 are ignored.

#include <cstdint>

namespace Norvane {

class HeldKeySet {
  public:
    static constexpr uint8_t kNone = 0x80;
    HeldKeySet() { Reset(); }

    void Reset();
    // -1 when the key cannot be added (128 held, or not a key).
    int32_t Add(uint32_t key);
    // -1 when the key is not held.
    int32_t Remove(uint32_t key);

    bool Held(uint32_t key) const { return key < 128 && (mMask[key >> 5] >> (key & 31)) & 1; }
    uint8_t Count() const { return mCount; }
    uint8_t Highest() const { return mHighest; }
    uint8_t Lowest() const { return mLowest; }
    // The newest held key, kNone when none.
    uint8_t Newest() const { return mLinks[128].previous; }
    uint8_t Oldest() const { return mLinks[128].next; }
    uint8_t NextNewer(uint8_t key) const { return mLinks[key].next; }

  private:
    struct Link {
        uint8_t previous;
        uint8_t next;
    };
    void Unlink(uint32_t key);
    void AppendNewest(uint32_t key);
    void Recompute();

    Link mLinks[129];
    uint32_t mMask[4];
    uint8_t mCount;
    uint8_t mHighest;
    uint8_t mLowest;
};

} // namespace Norvane
