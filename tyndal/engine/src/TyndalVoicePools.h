// The engine's two pools of voice records, allocated once off the audio
// thread and recycled through free lists.
#pragma once

#include <cstdint>
#include <new>

namespace Tyndal {

constexpr int kVoicePoolSize = 1000;

// One sounding note.
struct TyndalNoteRecord {
    TyndalNoteRecord* next = nullptr;
    TyndalNoteRecord* previous = nullptr;
    int identity = 0;
    int key = -1;
    int controlStep = 44;       // samples per millisecond
    int controlBlock = 220;     // samples per control block
};

// One sounding partial oscillator group.
struct TyndalPartialVoiceRecord {
    TyndalPartialVoiceRecord* next = nullptr;
    TyndalPartialVoiceRecord* previous = nullptr;
    int identity = 0;
    int controlStep = 44;
    int controlBlock = 220;
    uint32_t lfoSeed = 0;
};

// A fixed block of records and the free list through them. Take returns null
// when every record is in use.
template <typename Record>
class TyndalPool {
public:
    TyndalPool() = default;
    TyndalPool(const TyndalPool&) = delete;
    TyndalPool& operator=(const TyndalPool&) = delete;
    ~TyndalPool() { Free(); }

    bool Allocate()
    {
        Free();
        mRecords = new (std::nothrow) Record[kVoicePoolSize];
        if (mRecords == nullptr)
            return false;
        for (int i = 0; i < kVoicePoolSize; ++i) {
            mRecords[i].identity = i;
            mRecords[i].next = i + 1 < kVoicePoolSize ? &mRecords[i + 1] : nullptr;
        }
        mFree = &mRecords[0];
        mFreeCount = kVoicePoolSize;
        return true;
    }

    void Free()
    {
        // Unlink the free list before the block goes.
        while (mFree != nullptr) {
            Record* r = mFree;
            mFree = r->next;
            r->next = nullptr;
        }
        delete[] mRecords;
        mRecords = nullptr;
        mFreeCount = 0;
    }

    Record* Take()
    {
        Record* r = mFree;
        if (r == nullptr)
            return nullptr;
        mFree = r->next;
        r->next = nullptr;
        --mFreeCount;
        return r;
    }

    void Give(Record* r)
    {
        if (r == nullptr || !Owns(r))
            return;
        r->next = mFree;
        mFree = r;
        ++mFreeCount;
    }

    bool Owns(const Record* r) const { return mRecords != nullptr && r >= mRecords && r < mRecords + kVoicePoolSize; }
    Record* records() const { return mRecords; }
    int freeCount() const { return mFreeCount; }
    bool allocated() const { return mRecords != nullptr; }

private:
    Record* mRecords = nullptr;
    Record* mFree = nullptr;
    int mFreeCount = 0;
};

} // namespace Tyndal
