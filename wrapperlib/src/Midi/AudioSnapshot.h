#pragma once
// An immutable value published by one writer thread and read by one real-time
// reader thread. The writer replaces the whole value; the reader never sees a
// value change under it and never waits or allocates. A replaced value is freed
// by a later Publish (or the destructor) once the reader no longer holds it.
#include <atomic>
#include <memory>
#include <vector>

namespace Norvane::JuceNorvaneLib {

template <typename T> class AudioSnapshot {
  public:
    explicit AudioSnapshot(std::unique_ptr<const T> initial) : mCurrent(initial.release()) {}
    // The reader must have stopped.
    ~AudioSnapshot()
    {
        delete mCurrent.load();
        for (const T* old : mRetired)
            delete old;
    }
    AudioSnapshot(const AudioSnapshot&) = delete;
    AudioSnapshot& operator=(const AudioSnapshot&) = delete;

    // Writer thread.
    void Publish(std::unique_ptr<const T> next)
    {
        const T* old = mCurrent.exchange(next.release());
        mRetired.push_back(old);
        const T* held = mInUse.load();
        std::vector<const T*> kept;
        for (const T* retired : mRetired) {
            if (retired == held)
                kept.push_back(retired);
            else
                delete retired;
        }
        mRetired.swap(kept);
    }

    // Writer thread: the value last published.
    const T& Latest() const { return *mCurrent.load(); }

    // Reader thread: holds the current value for the scope's life. One scope at a time.
    class ReadScope {
      public:
        explicit ReadScope(const AudioSnapshot& owner) : mOwner(owner)
        {
            const T* value = owner.mCurrent.load();
            for (;;) {
                owner.mInUse.store(value);
                const T* again = owner.mCurrent.load();
                if (again == value)
                    break;
                value = again;
            }
            mValue = value;
        }
        ~ReadScope() { mOwner.mInUse.store(nullptr); }
        ReadScope(const ReadScope&) = delete;
        ReadScope& operator=(const ReadScope&) = delete;
        const T& operator*() const { return *mValue; }
        const T* operator->() const { return mValue; }

      private:
        const AudioSnapshot& mOwner;
        const T* mValue = nullptr;
    };

  private:
    std::atomic<const T*> mCurrent;
    mutable std::atomic<const T*> mInUse{nullptr};
    std::vector<const T*> mRetired; // writer thread only
};

} // namespace Norvane::JuceNorvaneLib
