#pragma once
// The kernel's signal items: 80 audio blocks of 32 samples and 80 control
// values of four samples (one per quarter block), each with a reference count
// and a base of 0.5 that the unipolar and inverted polarities add. Unbound
// control ports read one static default item that never belongs to the pool.
// Allocation and release are free-list operations on the audio thread.

#include "KernelTypes.h"

#include <cstdint>

namespace Norvane {

struct KernelGlobals;

struct SignalItem {
    static constexpr uint32_t kShapeAudio = 8;
    static constexpr uint32_t kShapeControl = 4;
    static constexpr uint32_t kFreeBit = 1u << 20;
    static constexpr uint32_t kPoolBit = 1u << 21;

    KernelGlobals* owner = nullptr;
    int16_t nextFree = -1;
    int16_t ownIndex = -1;
    uint32_t flags = 0;
    float base = 0.5f;
    alignas(16) float data[kKernelBlockFrames] = {};

    uint32_t References() const { return flags & 0xFFFF; }
    void AddReference() { flags = (flags & ~0xFFFFu) | ((References() + 1) & 0xFFFF); }
    // Answers the count left.
    uint32_t DropReference()
    {
        const uint32_t count = References() > 0 ? References() - 1 : 0;
        flags = (flags & ~0xFFFFu) | count;
        return count;
    }
    uint32_t Shape() const { return (flags >> 16) & 0xF; }
    bool IsAudio() const { return Shape() == kShapeAudio; }
    bool IsFree() const { return flags & kFreeBit; }
    bool FromPool() const { return flags & kPoolBit; }
    // The four control values; an audio item gives its block mean for each.
    void ControlValues(float out[4]) const;
};

// The item that every unbound control port reads: four zeros with base 0.5.
const SignalItem& DefaultControlItem();

class SignalPool {
  public:
    static constexpr int kItems = 80;
    explicit SignalPool(KernelGlobals* globals = nullptr) { Reset(globals); }

    void Reset(KernelGlobals* globals);
    SignalItem* AllocateAudioItem() { return Allocate(mAudio, mAudioHead, mAudioFree, SignalItem::kShapeAudio); }
    SignalItem* AllocateControlItem()
    {
        return Allocate(mControl, mControlHead, mControlFree, SignalItem::kShapeControl);
    }
    // Returns a pool item to its free list; an item already free or not of the
    // pool is left alone (answers false).
    bool Release(SignalItem* item);

    int32_t AudioFree() const { return mAudioFree; }
    int32_t ControlFree() const { return mControlFree; }
    int32_t AudioHead() const { return mAudioHead; }
    int32_t ControlHead() const { return mControlHead; }

  private:
    SignalItem* Allocate(SignalItem* items, int32_t& head, int32_t& free, uint32_t shape);

    KernelGlobals* mGlobals = nullptr;
    int32_t mAudioFree = kItems;
    int32_t mAudioHead = 0;
    int32_t mControlFree = kItems;
    int32_t mControlHead = 0;
    SignalItem mAudio[kItems];
    SignalItem mControl[kItems];
};

} // namespace Norvane
