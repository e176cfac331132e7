#pragma once
// A host that offers its UI run loop (on its application object or on an
// editor's plug frame) gets a timer registered on it; while it is attached,
// the plug-in's deferred work runs on the host's UI thread, where the
// controller's other calls run (PluginMessageThread.h). An open editor also
// registers the framework's file descriptors (its message queue and the X
// display connection) as event handlers, so input, posted messages and
// painting run as soon as they arrive rather than at the next tick; the
// timer then only backs them up and ticks ten times less often, so that an
// idle editor does not wake the host a hundred times a second.
#include <pluginterfaces/gui/iplugview.h>

#include <vector>

namespace Norvane::WrapperLib {

class HostRunLoopPump : public Steinberg::Linux::ITimerHandler, public Steinberg::Linux::IEventHandler {
  public:
    static constexpr Steinberg::Linux::TimerInterval kIntervalMs = 10;
    // While the framework's descriptors are watched.
    static constexpr Steinberg::Linux::TimerInterval kWatchedIntervalMs = 100;

    HostRunLoopPump() = default;
    ~HostRunLoopPump() { Detach(); }
    HostRunLoopPump(const HostRunLoopPump&) = delete;
    HostRunLoopPump& operator=(const HostRunLoopPump&) = delete;

    // Registers the timer with the run loop the context (host application
    // or plug frame) offers; false when it offers none.
    bool Attach(Steinberg::FUnknown* context);
    // Unregisters the timer and the event handlers.
    void Detach();
    bool IsAttached() const { return mRunLoop != nullptr; }

    // Registers the framework's file descriptors not watched yet, and then
    // slows the timer; false without a run loop or when the host refused them all.
    bool WatchFileDescriptors();
    void UnwatchFileDescriptors();
    size_t GetWatchedDescriptorCount() const { return mWatched.size(); }

    void PLUGIN_API onTimer() override;
    void PLUGIN_API onFDIsSet(Steinberg::Linux::FileDescriptor fd) override;

    // Owned by its controller or view: the host's references do not count.
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::Linux::TimerInterval GetTimerInterval() const { return mInterval; }

  private:
    // Registers the timer again at another interval; the old one stays when the host refuses.
    void SetTimerInterval(Steinberg::Linux::TimerInterval interval);

    Steinberg::Linux::IRunLoop* mRunLoop = nullptr;
    Steinberg::Linux::TimerInterval mInterval = 0;
    std::vector<Steinberg::Linux::FileDescriptor> mWatched;
};

} // namespace Norvane::WrapperLib
