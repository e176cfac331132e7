/*
 * Serves one run loop from whichever thread is available: the host's main thread, or a fallback
 * thread that lives while there are users. AddUser starts Run, which parks while HostTick keeps
 * refreshing its timestamp and takes over once the ticks stop. The token mutex keeps the two sides
 * from serving at once, and atomics carry the stop and switch signals between them.
 */
#include "MainThreadService.h"

#include "CLog.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>

namespace Norvane::AAXShell {

MainThreadService& MainThreadService::Instance()
{
    static MainThreadService service;
    return service;
}

MainThreadService::~MainThreadService()
{
    mStop = true;
    mWake.notify_all();
    if (mThread.joinable())
        mThread.join();
}

int64_t MainThreadService::NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void MainThreadService::AddUser()
{
    std::lock_guard<std::mutex> lock(mUsersMutex);
    if (mUsers++ == 0) {
        mStop = false;
        mThread = std::thread([this] { Run(); });
    }
}

void MainThreadService::RemoveUser()
{
    // The thread object is moved out under the lock but joined after its release, so other callers
    // do not wait for the join.
    std::thread ending;
    {
        std::lock_guard<std::mutex> lock(mUsersMutex);
        if (mUsers == 0 || --mUsers > 0)
            return;
        mStop = true;
        ending = std::move(mThread);
    }
    mWake.notify_all();
    if (ending.joinable())
        ending.join();
    mHostDriving = false;
}

MainThreadService::TokenHold::TokenHold(MainThreadService& service) : mService(service)
{
    // Raised before the blocking lock so that Run sees a waiter and pauses; a mutex promises no
    // fairness, and Run could otherwise retake the token at once.
    ++mService.mTokenWaiters;
    mService.mToken.lock();
    --mService.mTokenWaiters;
}

MainThreadService::TokenHold::~TokenHold()
{
    mService.mToken.unlock();
}

void MainThreadService::HostTick()
{
    // The time is stored before the flag, or Run could see the host as driving with an old
    // timestamp and clear the flag straight away.
    mLastHostTick = NowMs();
    mHostDriving = true;
    std::unique_lock<std::recursive_mutex> token(mToken, std::try_to_lock);
    if (!token.owns_lock())
        return;
    mLoop.Serve(0);
    ++mHostServes;
}

void MainThreadService::HostGone()
{
    mHostDriving = false;
    mWake.notify_all();
}

MainThreadService::Mode MainThreadService::GetMode() const
{
    if (mHostDriving.load())
        return Mode::kHost;
    return mThread.joinable() ? Mode::kOwnThread : Mode::kStopped;
}

void MainThreadService::Run()
{
    pthread_setname_np(pthread_self(), "aax-shell-main");
    while (!mStop.load()) {
        if (mHostDriving.load()) {
            if (NowMs() - mLastHostTick.load() < kHostSilenceMs) {
                std::unique_lock<std::mutex> lock(mWakeMutex);
                mWake.wait_for(lock, std::chrono::milliseconds(kMaxWaitMs),
                               [this] { return mStop.load() || !mHostDriving.load(); });
                continue;
            }
            mHostDriving = false; // the host went quiet: take the loop back
        }
        if (mTokenWaiters.load() > 0) {
            // Someone tears a timer or handler down: let it take the token first.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        std::unique_lock<std::recursive_mutex> token(mToken);
        if (mHostDriving.load() || mStop.load())
            continue;
        const int delay = mLoop.NextTimerDelay();
        // A negative delay and one of 400 both give 50 ms, while a delay of 10 gives 10.
        const int wait = delay < 0 ? kMaxWaitMs : std::min(delay, kMaxWaitMs);
        mLoop.Serve(wait);
        ++mOwnServes;
    }
}

} // namespace Norvane::AAXShell
