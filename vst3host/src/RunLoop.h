#pragma once
// The Linux run loop a host offers a plug-in's view through its IPlugFrame:
// event handlers on file descriptors and timers, called on the thread that
// serves the loop. The host serves it from its own event loop (Serve with no
// wait from a timer of its UI toolkit, or a blocking Serve in a loop of its
// own). A handler whose file descriptor has closed is removed, not spun on.
//
// Timer and ITimerCallback give the host's own code timers on the same loop:
// a timer fires on the thread that created it, which serves the loop.
#include <pluginterfaces/gui/iplugview.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Norvane::Vst3Host {

class RunLoop : public Steinberg::Linux::IRunLoop {
  public:
    RunLoop();
    virtual ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // Registration may come from any thread; the calls come on the serving one.
    Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                       Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                                Steinberg::Linux::TimerInterval milliseconds) override;
    Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

    // Waits up to timeoutMs (0: not at all; negative: until the next timer or
    // event) for a ready file descriptor or a due timer, then calls them on
    // this thread. The number of calls made.
    int Serve(int timeoutMs);
    // Milliseconds until the next timer is due (0 when one is due), -1 when there is none.
    int NextTimerDelay() const;
    size_t GetHandlerCount() const;
    size_t GetTimerCount() const;

    // The loop the calling thread serves: set by MakeCurrent and by Serve.
    static RunLoop* Current();
    void MakeCurrent();

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

  private:
    struct Handler {
        Steinberg::Linux::IEventHandler* mHandler = nullptr;
        int mFd = -1;
    };
    struct TimerEntry {
        Steinberg::Linux::ITimerHandler* mHandler = nullptr;
        int64_t mIntervalNs = 0;
        int64_t mDueNs = 0;
    };
    bool StillHandler(Steinberg::Linux::IEventHandler* handler, int fd) const;
    bool StillTimer(Steinberg::Linux::ITimerHandler* handler) const;
    void DropHandler(Steinberg::Linux::IEventHandler* handler, int fd, const char* why);

    mutable std::mutex mMutex;
    std::vector<Handler> mHandlers;
    std::vector<TimerEntry> mTimers;
};

class Timer;

class ITimerCallback {
  public:
    virtual ~ITimerCallback() = default;
    virtual void onTimer(Timer* timer) = 0;
};

// A repeating timer on a run loop; stopped when destroyed.
class Timer {
  public:
    // Null when there is no loop: loop, else the calling thread's current one.
    static std::unique_ptr<Timer> Create(ITimerCallback* callback, uint32_t intervalMs, RunLoop* loop = nullptr);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void Stop();
    bool IsRunning() const { return mLoop != nullptr; }

  private:
    class Handler;
    Timer(ITimerCallback* callback, RunLoop* loop);

    ITimerCallback* mCallback;
    RunLoop* mLoop;
    std::unique_ptr<Handler> mHandler;
};

} // namespace Norvane::Vst3Host
