#pragma once
// The shell's main-thread service: one run loop (timers and file-descriptor
// handlers) for the shell's own timers and for the hosted plug-in's IRunLoop.
// It must run whether or not the AAX host calls the shell on its main thread:
// with no such calls (no editor open, no GUI timer), a thread of the shell's
// own serves it, one per loaded shell library, started with the first
// instance and joined after the last. When the host's main-thread calls come
// (HostTick), they serve the loop and the own thread waits; when they stop
// (HostGone, or no tick for kHostSilenceMs) the own thread serves again.
// Whoever serves holds the serving token, so no timer or handler ever runs
// on two threads at once, and none runs twice across a switch.
#include "RunLoop.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace Norvane::AAXShell {

class MainThreadService {
  public:
    static constexpr int kHostSilenceMs = 250;
    // The longest the own thread waits in one serve (so a stop or a switch is quick).
    static constexpr int kMaxWaitMs = 50;

    enum class Mode { kStopped, kOwnThread, kHost };

    static MainThreadService& Instance();

    // An instance starts or ends; the first starts the own thread, the last joins it.
    void AddUser();
    void RemoveUser();

    Vst3Host::RunLoop& Loop() { return mLoop; }

    // A call of the AAX host on its main thread: the host's calls serve the
    // loop from now on; serves what is due without waiting. Does nothing
    // while the own thread is inside a serve (the next tick serves).
    void HostTick();
    // The host's main-thread calls stop: the own thread takes the loop back.
    void HostGone();

    // Held while a timer or a handler of the loop is torn down: none of its
    // calls is running meanwhile.
    class TokenHold {
      public:
        explicit TokenHold(MainThreadService& service);
        ~TokenHold();
        TokenHold(const TokenHold&) = delete;
        TokenHold& operator=(const TokenHold&) = delete;

      private:
        MainThreadService& mService;
    };
    TokenHold HoldToken() { return TokenHold(*this); }

    Mode GetMode() const;
    bool IsOwnThreadRunning() const { return mThread.joinable(); }
    // Serves made by the own thread and by host ticks since the start.
    uint64_t GetOwnServes() const { return mOwnServes.load(); }
    uint64_t GetHostServes() const { return mHostServes.load(); }

  private:
    MainThreadService() = default;
    ~MainThreadService();
    void Run();
    static int64_t NowMs();

    Vst3Host::RunLoop mLoop;
    std::recursive_mutex mToken;
    // Threads waiting for the token: the own thread lets them in between serves.
    std::atomic<int> mTokenWaiters{0};
    std::mutex mUsersMutex;
    int mUsers = 0;
    std::thread mThread;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mHostDriving{false};
    std::atomic<int64_t> mLastHostTick{0};
    std::mutex mWakeMutex;
    std::condition_variable mWake;
    std::atomic<uint64_t> mOwnServes{0};
    std::atomic<uint64_t> mHostServes{0};
};

} // namespace Norvane::AAXShell
