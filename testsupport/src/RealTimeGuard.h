#pragma once
// Counts heap allocations, mutex locks and thrown exceptions on the calling
// thread while a guard is alive. The test executable that links these counters
// interposes malloc, pthread_mutex_lock and __cxa_throw for itself and for the
// libraries it loads at run time.

namespace Norvane::Test {

class RealTimeGuard {
public:
    RealTimeGuard();
    ~RealTimeGuard();
    RealTimeGuard(const RealTimeGuard&) = delete;
    RealTimeGuard& operator=(const RealTimeGuard&) = delete;

    long Allocations() const;
    long Locks() const;
    long Throws() const;
};

// While alive, every allocation on this thread fails (malloc answers null).
// Not in a sanitizer build, whose allocator cannot be made to fail: tests
// check Supported() and skip that case.
class AllocationFailure {
public:
    AllocationFailure();
    ~AllocationFailure();
    static bool Supported();
};

// Allocations made on this thread by fn.
template <typename Fn>
long AllocationsOf(Fn&& fn)
{
    RealTimeGuard guard;
    fn();
    return guard.Allocations();
}

} // namespace Norvane::Test
