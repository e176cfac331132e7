#pragma once
// An immutable value published by one writer thread and read by real-time
// readers. The writer replaces the whole value; a reader never sees a value
// change under it and never waits or allocates. A replaced value is freed by a
// later Publish (or the destructor) at a moment when no reader is inside a scope.
#include <atomic>
#include <memory>
#include <vector>

namespace Norvane::JuceNorvaneLib {

template <typename T> class AudioSnapshot {
  public:
    explicit AudioSnapshot(std::unique_ptr<const T> initial) : mCurrent(initial.release()) {}
    // Every reader must have left its scope.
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
        mRetired.push_back(mCurrent.exchange(next.release()));
        // A reader that enters after this check finds the new value: the old ones can go.
        if (mReaders.load() == 0) {
            for (const T* old : mRetired)
                delete old;
            mRetired.clear();
        }
    }

    // Writer thread: the value last published.
    const T& Latest() const { return *mCurrent.load(); }

    // Reader threads: the current value, held for the scope's life.
    class ReadScope {
      public:
        explicit ReadScope(const AudioSnapshot& owner) : mOwner(owner)
        {
            mOwner.mReaders.fetch_add(1);
            mValue = mOwner.mCurrent.load();
        }
        ~ReadScope() { mOwner.mReaders.fetch_sub(1); }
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
    mutable std::atomic<int> mReaders{0};
    std::vector<const T*> mRetired; // writer thread only
};

} // namespace Norvane::JuceNorvaneLib
