#pragma once
// A host that offers its UI run loop (on its application object or on an
// editor's plug frame) gets a timer registered on it; while it is attached,
// the plug-in's deferred work runs on the host's UI thread, where the
// controller's other calls run (PluginMessageThread.h).
#include <pluginterfaces/gui/iplugview.h>

namespace Norvane::WrapperLib {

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

    void PLUGIN_API onTimer() override;

    // Owned by its controller: the host's references do not count.
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

  private:
    Steinberg::Linux::IRunLoop* mRunLoop = nullptr;
};

} // namespace Norvane::WrapperLib
