/*
 * Keeps lists of file descriptor handlers and timers under one mutex, and calls them from Serve on
 * the serving thread. Serve works on snapshots and makes its calls without the lock, so a callback
 * may register or unregister on the same loop; before each call it checks that the entry is still
 * registered. Each registration holds one reference on its handler, given back on removal or when
 * the loop is destroyed. Timer puts the host's own callbacks on the same timer list through a
 * small adapter.
 */
#include "RunLoop.h"

#include "CLog.h"
#include "platform/Platform.h"

#include <poll.h>

#include <algorithm>
#include <climits>

namespace Norvane::Vst3Host {

using namespace Steinberg;
using namespace Steinberg::Linux;

namespace {

thread_local RunLoop* tCurrent = nullptr;

int64_t Now()
{
    return Norvane::Platform::MonotonicNanoseconds();
}

} // namespace

RunLoop::RunLoop() = default;

RunLoop::~RunLoop()
{
    if (tCurrent == this)
        tCurrent = nullptr;
    std::lock_guard<std::mutex> lock(mMutex);
    for (auto& h : mHandlers)
        h.mHandler->release();
    for (auto& t : mTimers)
        t.mHandler->release();
}

RunLoop* RunLoop::Current()
{
    return tCurrent;
}

void RunLoop::MakeCurrent()
{
    tCurrent = this;
}

tresult PLUGIN_API RunLoop::registerEventHandler(IEventHandler* handler, FileDescriptor fd)
{
    if (!handler || fd < 0)
        return kInvalidArgument;
    std::lock_guard<std::mutex> lock(mMutex);
    // One handler may serve several descriptors, but each pair is held once; a repeat takes no
    // further reference.
    for (const auto& h : mHandlers)
        if (h.mHandler == handler && h.mFd == fd)
            return kResultFalse;
    handler->addRef();
    mHandlers.push_back({handler, fd});
    return kResultOk;
}

tresult PLUGIN_API RunLoop::unregisterEventHandler(IEventHandler* handler)
{
    // Collects one entry for each descriptor of the handler. The references are released after the
    // lock is dropped, because a release may destroy the handler, and a destructor that called
    // back into the loop would block on the mutex.
    std::vector<IEventHandler*> released;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (auto it = mHandlers.begin(); it != mHandlers.end();)
            if (it->mHandler == handler) {
                released.push_back(it->mHandler);
                it = mHandlers.erase(it);
            } else
                ++it;
    }
    for (auto* h : released)
        h->release();
    return released.empty() ? kResultFalse : kResultOk;
}

tresult PLUGIN_API RunLoop::registerTimer(ITimerHandler* handler, TimerInterval milliseconds)
{
    if (!handler || milliseconds == 0)
        return kInvalidArgument;
    std::lock_guard<std::mutex> lock(mMutex);
    // The handler alone identifies a timer, so a second registration is refused even with another
    // interval.
    for (const auto& t : mTimers)
        if (t.mHandler == handler)
            return kResultFalse;
    handler->addRef();
    const int64_t interval = static_cast<int64_t>(milliseconds) * 1000000;
    // The first call comes one full interval after registration, not at once.
    mTimers.push_back({handler, interval, Now() + interval});
    return kResultOk;
}

tresult PLUGIN_API RunLoop::unregisterTimer(ITimerHandler* handler)
{
    ITimerHandler* released = nullptr;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (auto it = mTimers.begin(); it != mTimers.end(); ++it)
            if (it->mHandler == handler) {
                released = it->mHandler;
                mTimers.erase(it);
                break;
            }
    }
    if (!released)
        return kResultFalse;
    released->release();
    return kResultOk;
}

int RunLoop::NextTimerDelay() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mTimers.empty())
        return -1;
    int64_t due = INT64_MAX;
    for (const auto& t : mTimers)
        due = std::min(due, t.mDueNs);
    const int64_t left = due - Now();
    if (left <= 0)
        return 0;
    // Rounded up to whole milliseconds: 1.5 ms left gives 2. Rounding down would end the wait just
    // before the timer is due, and the serve would call nothing.
    return static_cast<int>(std::min<int64_t>((left + 999999) / 1000000, INT_MAX));
}

size_t RunLoop::GetHandlerCount() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mHandlers.size();
}

size_t RunLoop::GetTimerCount() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mTimers.size();
}

// Compares the pointer without using it, so it may be asked about a handler that has already been
// released.
bool RunLoop::StillHandler(IEventHandler* handler, int fd) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return std::any_of(mHandlers.begin(), mHandlers.end(),
                       [&](const Handler& h) { return h.mHandler == handler && h.mFd == fd; });
}

bool RunLoop::StillTimer(ITimerHandler* handler) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return std::any_of(mTimers.begin(), mTimers.end(), [&](const TimerEntry& t) { return t.mHandler == handler; });
}

// Removes a single pair, where unregisterEventHandler removes all entries of a handler. When a
// callback has already unregistered the pair, nothing is found and no second release happens.
void RunLoop::DropHandler(IEventHandler* handler, int fd, const char* why)
{
    bool dropped = false;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (auto it = mHandlers.begin(); it != mHandlers.end(); ++it)
            if (it->mHandler == handler && it->mFd == fd) {
                mHandlers.erase(it);
                dropped = true;
                break;
            }
    }
    if (!dropped)
        return;
    NV_LOG_LOC("fakehost", kLogWarning, "run loop: file descriptor ", fd, " ", why, ", its handler is removed");
    handler->release();
}

int RunLoop::Serve(int timeoutMs)
{
    MakeCurrent();
    std::vector<Handler> handlers;
    {
        // The copy also keeps indexes steady: entry i of handlers belongs to entry i of fds even
        // if mHandlers changes during the calls.
        std::lock_guard<std::mutex> lock(mMutex);
        handlers = mHandlers;
    }
    const int timerDelay = NextTimerDelay();
    int wait = timeoutMs;
    // The shorter wait wins, with negative meaning unlimited: timeout 100 and a timer due in 30
    // waits 30, and so does timeout -1. A timeout of 0 stays 0.
    if (timerDelay >= 0 && (wait < 0 || timerDelay < wait))
        wait = timerDelay;
    if (wait < 0 && handlers.empty())
        return 0; // nothing could ever wake the wait

    std::vector<pollfd> fds(handlers.size());
    for (size_t i = 0; i < handlers.size(); ++i)
        fds[i] = {handlers[i].mFd, POLLIN, 0};
    int calls = 0;
    // A failed poll, for instance one interrupted by a signal, skips the descriptors but still
    // serves the timers below.
    const int ready = ::poll(fds.data(), static_cast<nfds_t>(fds.size()), wait);
    if (ready > 0) {
        for (size_t i = 0; i < fds.size(); ++i) {
            const short got = fds[i].revents;
            if (got == 0)
                continue;
            Handler& h = handlers[i];
            if (got & POLLNVAL) {
                DropHandler(h.mHandler, h.mFd, "is closed");
                continue;
            }
            // A handler called earlier in this pass may have unregistered this one.
            if (!StillHandler(h.mHandler, h.mFd))
                continue;
            // Also called on a hang-up or error alone, so the handler can notice it. While POLLIN
            // is set too there is still data to read, and the handler stays registered.
            h.mHandler->onFDIsSet(h.mFd);
            ++calls;
            // Its peer is gone: the descriptor would stay ready for ever.
            if ((got & (POLLHUP | POLLERR)) && !(got & POLLIN))
                DropHandler(h.mHandler, h.mFd, "has hung up");
        }
    }

    // Due timers, each once, rescheduled from now so a slow serve does not
    // call a timer in bursts.
    const int64_t now = Now();
    std::vector<ITimerHandler*> due;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (auto& t : mTimers)
            if (t.mDueNs <= now) {
                due.push_back(t.mHandler);
                // For example, a 10 ms timer due at 100 but served at 135 is called once and is
                // next due at 145.
                t.mDueNs = now + t.mIntervalNs;
            }
    }
    for (auto* handler : due)
        if (StillTimer(handler)) {
            handler->onTimer();
            ++calls;
        }
    return calls;
}

tresult PLUGIN_API RunLoop::queryInterface(const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, IRunLoop::iid)) {
        *obj = static_cast<IRunLoop*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

// ---------------------------------------------------------------------------
class Timer::Handler : public ITimerHandler {
  public:
    explicit Handler(Timer* owner) : mOwner(owner) {}
    virtual ~Handler() = default;
    void PLUGIN_API onTimer() override
    {
        // The callback comes last here, and Serve does not use the handler after it, so the
        // callback may destroy the timer.
        if (mOwner && mOwner->mCallback)
            mOwner->mCallback->onTimer(mOwner);
    }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (!obj)
            return kInvalidArgument;
        if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, ITimerHandler::iid)) {
            *obj = static_cast<ITimerHandler*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    Timer* mOwner;
};

Timer::Timer(ITimerCallback* callback, RunLoop* loop)
    : mCallback(callback), mLoop(loop), mHandler(std::make_unique<Handler>(this))
{
}

std::unique_ptr<Timer> Timer::Create(ITimerCallback* callback, uint32_t intervalMs, RunLoop* loop)
{
    if (!loop)
        loop = RunLoop::Current();
    if (!loop || !callback || intervalMs == 0) {
        NV_LOG_LOC("fakehost", kLogWarning, "timer not created: ", loop ? "no callback or interval" : "no run loop");
        return nullptr;
    }
    std::unique_ptr<Timer> timer(new Timer(callback, loop));
    // On failure the timer is destroyed on return; its Stop then finds nothing to unregister.
    if (loop->registerTimer(timer->mHandler.get(), intervalMs) != kResultOk)
        return nullptr;
    return timer;
}

Timer::~Timer()
{
    Stop();
}

// May be called repeatedly: a null mLoop marks the timer as stopped. The loop is held by plain
// pointer, so it must outlive a running timer. A timer already collected as due but stopped by
// another callback is not called any more.
void Timer::Stop()
{
    if (!mLoop)
        return;
    mLoop->unregisterTimer(mHandler.get());
    mLoop = nullptr;
}

} // namespace Norvane::Vst3Host
