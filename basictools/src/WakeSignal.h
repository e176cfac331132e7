#pragma once
// Wakes a worker thread that sleeps until there is something to do. Wake may
// be called from any thread, the audio thread included: it never blocks and
// allocates nothing (an atomic exchange and, when the worker sleeps, one
// futex wake). Any number of wakes before the worker looks again count as one:
// the worker looks at what there is to do after every return from a wait.
#include <atomic>
#include <chrono>
#include <semaphore>

namespace Norvane {

class WakeSignal {
  public:
    void Wake() noexcept
    {
        // The flag keeps the semaphore at one pending release at most.
        if (!mPending.exchange(true, std::memory_order_acq_rel))
            mSemaphore.release();
    }

    // Worker: sleeps until a wake (returns at once when one came since the
    // last look) or until the time is up; true on a wake.
    template <class Rep, class Period> bool WaitFor(std::chrono::duration<Rep, Period> longest)
    {
        if (!mSemaphore.try_acquire_for(longest))
            return false;
        mPending.store(false, std::memory_order_release);
        return true;
    }

    void Wait()
    {
        mSemaphore.acquire();
        mPending.store(false, std::memory_order_release);
    }

  private:
    std::binary_semaphore mSemaphore{0};
    std::atomic<bool> mPending{false};
};

} // namespace Norvane
