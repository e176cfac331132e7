#include "VST3/HostRunLoop.h"

#include "CLog.h"

#include <juce_events/juce_events.h>

#include <pluginterfaces/base/funknown.h>

namespace juce {
// The framework's own step of its dispatch loop: handles what is pending on
// the queue and, with true, returns at once when nothing is.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace Norvane::WrapperLib {

void PumpPluginMessages()
{
    if (!juce::MessageManager::existsAndIsCurrentThread())
        return;
    // Bounded, so a queue that refills itself never holds the host's thread.
    for (int i = 0; i < 256; ++i) {
        try {
            if (!juce::dispatchNextMessageOnSystemQueue(true))
                return;
        } catch (...) {
            NV_LOG("message", kLogError, "a deferred message failed on the host's run loop");
        }
    }
}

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
    NV_LOG("init", kLogNotice, "deferred messages run on the host's run loop");
    return true;
}

void HostRunLoopPump::Detach()
{
    if (!mRunLoop)
        return;
    mRunLoop->unregisterTimer(this);
    mRunLoop->release();
    mRunLoop = nullptr;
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
