// The engine's two pools of voice records, allocated once off the audio
// thread and recycled through free lists.
#pragma once

#include <cstdint>
#include <new>

namespace Tyndal {

constexpr int kVoicePoolSize = 1000;

// Intrusive doubly linked lists: a record is in at most one list per slot.
template <typename T, int Slot>
struct TyndalList {
    T* head = nullptr;
    int count = 0;

    void PushFront(T* r)
    {
        if (r->inList[Slot])
            return;
        r->prev[Slot] = nullptr;
        r->nextIn[Slot] = head;
        if (head)
            head->prev[Slot] = r;
        head = r;
        r->inList[Slot] = true;
        ++count;
    }
    void PushBack(T* r)
    {
        if (r->inList[Slot])
            return;
        T* last = head;
        while (last && last->nextIn[Slot])
            last = last->nextIn[Slot];
        r->prev[Slot] = last;
        r->nextIn[Slot] = nullptr;
        if (last)
            last->nextIn[Slot] = r;
        else
            head = r;
        r->inList[Slot] = true;
        ++count;
    }
    void Remove(T* r)
    {
        if (!r->inList[Slot])
            return;
        if (r->prev[Slot])
            r->prev[Slot]->nextIn[Slot] = r->nextIn[Slot];
        else
            head = r->nextIn[Slot];
        if (r->nextIn[Slot])
            r->nextIn[Slot]->prev[Slot] = r->prev[Slot];
        r->prev[Slot] = r->nextIn[Slot] = nullptr;
        r->inList[Slot] = false;
        --count;
    }
    static T* Next(T* r) { return r->nextIn[Slot]; }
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
