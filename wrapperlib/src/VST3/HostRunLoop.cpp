#include "VST3/HostRunLoop.h"

#include "CLog.h"
#include "VST3/PluginMessageThread.h"

#include <pluginterfaces/base/funknown.h>

namespace Norvane::WrapperLib {

bool HostRunLoopPump::Attach(Steinberg::FUnknown* context)
{
    if (mRunLoop || !context)
        return mRunLoop != nullptr;
    Steinberg::Linux::IRunLoop* runLoop = nullptr;
    if (context->queryInterface(Steinberg::Linux::IRunLoop::iid, reinterpret_cast<void**>(&runLoop)) !=
            Steinberg::kResultOk ||
        !runLoop)
        return false;
    if (runLoop->registerTimer(this, kIntervalMs) != Steinberg::kResultOk) {
        NV_LOG("init", kLogWarning, "the host's run loop refused the message timer");
        runLoop->release();
        return false;
    }
    mRunLoop = runLoop;
    PluginMessageThread::AttachHostLoop(this);
    NV_LOG("init", kLogNotice, "the host offers its run loop");
    return true;
}

void HostRunLoopPump::Detach()
{
    if (!mRunLoop)
        return;
    mRunLoop->unregisterTimer(this);
    mRunLoop->release();
    mRunLoop = nullptr;
    PluginMessageThread::DetachHostLoop(this);
}

void PLUGIN_API HostRunLoopPump::onTimer()
{
    PluginMessageThread::OnHostTick(this);
}

Steinberg::tresult PLUGIN_API HostRunLoopPump::queryInterface(const Steinberg::TUID iid, void** obj)
{
    if (Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::Linux::ITimerHandler::iid) ||
        Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown::iid)) {
        *obj = this;
        return Steinberg::kResultOk;
    }
    *obj = nullptr;
    return Steinberg::kNoInterface;
}

} // namespace Norvane::WrapperLib
