#pragma once
// The plug-in carries its own copy of the interface framework, whose message
// queue (posted messages, timers) no host runs. A host that offers its UI run
// loop gets a timer registered on it that dispatches what waits on that queue,
// on the host's own UI thread, so deferred work runs where the controller's
// other calls run.
#include <pluginterfaces/gui/iplugview.h>

namespace Norvane::WrapperLib {

// Dispatches the messages waiting on this library's queue and returns; never
// waits for one. Does nothing off the queue's own thread.
void PumpPluginMessages();

class HostRunLoopPump : public Steinberg::Linux::ITimerHandler {
  public:
    static constexpr Steinberg::Linux::TimerInterval kIntervalMs = 10;

    HostRunLoopPump() = default;
    ~HostRunLoopPump() { Detach(); }
    HostRunLoopPump(const HostRunLoopPump&) = delete;
    HostRunLoopPump& operator=(const HostRunLoopPump&) = delete;

    // Registers the timer with the run loop the context (host application
    // or plug frame) offers; false when it offers none.
    bool Attach(Steinberg::FUnknown* context);
    void Detach();
    bool IsAttached() const { return mRunLoop != nullptr; }

    void PLUGIN_API onTimer() override { PumpPluginMessages(); }

    // Owned by its controller: the host's references do not count.
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

  private:
    Steinberg::Linux::IRunLoop* mRunLoop = nullptr;
};

} // namespace Norvane::WrapperLib
