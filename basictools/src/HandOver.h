#pragma once
// Objects that the audio thread uses but never builds or frees: it asks for
// one by a key, a worker thread builds it and hands it over by pointer, and
// the one given up goes back to the worker to be freed. An offline render
// may build on the audio thread instead (BuildNow).
//
// One audio thread (Acquire, Current), one worker (RunOnWorker) and the
// control thread while no block runs (Prepare, the destructor). The worker
// and the control thread share a mutex that the audio thread never takes;
// every hand-over with the audio thread is an atomic pointer exchange.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace Norvane {

template <class T> class HandOver {
  public:
    // The key that asks for nothing.
    static constexpr uint32_t kNone = 0;

    HandOver() = default;
    HandOver(const HandOver&) = delete;
    HandOver& operator=(const HandOver&) = delete;
    // No worker may run any more.
    ~HandOver()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        DropInFlight();
        delete mCurrent;
    }

    // Audio thread: the object in use (null while none is).
    T* Current() const { return mCurrent ? mCurrent->object.get() : nullptr; }
    uint32_t CurrentKey() const { return mCurrent ? mCurrent->key : kNone; }

    // Audio thread: gives up an object of another key, takes a handed-over
    // one of this key, and asks the worker for it while there is none. True
    // when an object was taken now.
    bool Acquire(uint32_t key)
    {
        for (Node*& later : mRetireLater) {
            if (later) {
                Node* waiting = later;
                later = nullptr;
                Retire(waiting);
            }
        }
        if (mCurrent && mCurrent->key != key) {
            Retire(mCurrent);
            mCurrent = nullptr;
        }
        bool taken = false;
        if (Node* ready = mReady.exchange(nullptr, std::memory_order_acq_rel)) {
            if (!mCurrent && ready->key == key) {
                mCurrent = ready;
                taken = true;
            } else {
                Retire(ready);
            }
        }
        if (mCurrent || key == kNone) {
            mAsked = kNone;
        } else if (mAsked != key) {
            mAsked = key;
            mRequest.store((++mAskCount << 32) | key, std::memory_order_release);
            mWorkerCalled = true;
        }
        return taken;
    }

    // Audio thread: true once after an Acquire that left the worker something
    // to do (an object to build or to free), so the caller wakes it.
    bool TakeWorkerCall()
    {
        const bool called = mWorkerCalled;
        mWorkerCalled = false;
        return called;
    }

    // Worker: frees what was given up, then builds what was asked for with
    // build(key) (a std::unique_ptr<T>, null when the key builds nothing).
    // True when it did something.
    template <class Build> bool RunOnWorker(Build&& build)
    {
        bool worked = false;
        for (auto& retired : mRetired) {
            if (Node* node = retired.exchange(nullptr, std::memory_order_acq_rel)) {
                delete node;
                worked = true;
            }
        }
        std::lock_guard<std::mutex> lock(mMutex);
        const uint64_t request = mRequest.load(std::memory_order_acquire);
        if ((request >> 32) == mHandled || mReady.load(std::memory_order_acquire))
            return worked;
        mHandled = request >> 32;
        const uint32_t key = static_cast<uint32_t>(request);
        try {
            if (std::unique_ptr<T> object = build(key))
                mReady.store(new Node{key, std::move(object)}, std::memory_order_release);
        } catch (...) {
            // Out of memory: nothing is handed over until the key is asked
            // for again.
        }
        return true;
    }

    // Control thread, no block running: what is on its way is dropped and
    // the object of the key is built here with build(key) unless the one in
    // use has that key (then keep(object) runs on it). Throws what build throws.
    template <class Build, class Keep> void Prepare(uint32_t key, Build&& build, Keep&& keep)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        DropInFlight();
        mHandled = mRequest.load(std::memory_order_acquire) >> 32;
        mAsked = kNone;
        if (mCurrent && mCurrent->key != key) {
            delete mCurrent;
            mCurrent = nullptr;
        }
        if (mCurrent) {
            keep(*mCurrent->object);
        } else if (key != kNone) {
            if (std::unique_ptr<T> object = build(key))
                mCurrent = new Node{key, std::move(object)};
        }
    }

    // Audio thread of an offline render, where waiting and allocating are
    // allowed: makes the object of key current at once, taking the handed-over
    // one when it has that key and building it with build(key) otherwise.
    // What is given up is freed here. Throws what build throws.
    template <class Build> void BuildNow(uint32_t key, Build&& build)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mCurrent && mCurrent->key == key)
            return;
        delete mCurrent;
        mCurrent = nullptr;
        mHandled = mRequest.load(std::memory_order_acquire) >> 32;
        mAsked = kNone;
        if (Node* ready = mReady.exchange(nullptr, std::memory_order_acq_rel)) {
            if (ready->key == key) {
                mCurrent = ready;
                return;
            }
            delete ready;
        }
        if (key == kNone)
            return;
        if (std::unique_ptr<T> object = build(key))
            mCurrent = new Node{key, std::move(object)};
    }

    // Held by the worker while it builds: whatever the builder reads that
    // the control thread sets (the rate) is set under it.
    std::mutex& Mutex() { return mMutex; }

  private:
    struct Node {
        uint32_t key;
        std::unique_ptr<T> object;
    };
    static constexpr int kRetireSlots = 4;

    // Audio thread. At most two objects are given up between two polls of
    // the worker (the one in use and the one handed over), so a slot is
    // always free; the spare list only keeps the audio thread from freeing.
    void Retire(Node* node)
    {
        mWorkerCalled = true;
        for (auto& retired : mRetired) {
            Node* expected = nullptr;
            if (retired.compare_exchange_strong(expected, node, std::memory_order_acq_rel))
                return;
        }
        for (Node*& later : mRetireLater) {
            if (!later) {
                later = node;
                return;
            }
        }
    }

    // Under the mutex, with the audio thread not running.
    void DropInFlight()
    {
        delete mReady.exchange(nullptr, std::memory_order_acq_rel);
        for (int i = 0; i < kRetireSlots; ++i) {
            delete mRetired[i].exchange(nullptr, std::memory_order_acq_rel);
            delete mRetireLater[i];
            mRetireLater[i] = nullptr;
        }
    }

    Node* mCurrent = nullptr;
    uint32_t mAsked = kNone;
    bool mWorkerCalled = false;
    uint64_t mAskCount = 0;
    Node* mRetireLater[kRetireSlots] = {};
    std::atomic<uint64_t> mRequest{0}; // (ask count << 32) | key
    std::atomic<Node*> mReady{nullptr};
    std::atomic<Node*> mRetired[kRetireSlots] = {};
    std::mutex mMutex;
    uint64_t mHandled = 0;
};

} // namespace Norvane
