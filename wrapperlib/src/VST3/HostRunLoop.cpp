/*
 * Drives the plugin's message handling from the host's Linux run loop, through a timer and, on
 * request, the file descriptors JUCE has registered. Attach must succeed first: until it has
 * stored the run loop, the other calls that change registrations do nothing. Timer and descriptor
 * callbacks end in the same two steps, a host tick and a drain of HostCalls. Watching descriptors
 * also switches the timer to another interval, and unwatching switches it back.
 */
#include "VST3/HostRunLoop.h"

#include "CLog.h"
#include "VST3/PluginMessageThread.h"

#include <pluginterfaces/base/funknown.h>

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <algorithm>

namespace Norvane::WrapperLib {

bool HostRunLoopPump::Attach(Steinberg::FUnknown* context)
{
    // A repeated call keeps the first run loop and reports true; a null context with nothing
    // attached gives false.
    if (mRunLoop || !context)
        return mRunLoop != nullptr;
    Steinberg::Linux::IRunLoop* runLoop = nullptr;
    if (context->queryInterface(Steinberg::Linux::IRunLoop::iid, reinterpret_cast<void**>(&runLoop)) !=
            Steinberg::kResultOk ||
        !runLoop)
        return false;
    if (runLoop->registerTimer(this, kIntervalMs) != Steinberg::kResultOk) {
        NV_LOG("init", kLogWarning, "the host's run loop refused the message timer");
        // Gives back the reference queryInterface added; on success it is held until Detach.
        runLoop->release();
        return false;
    }
    mRunLoop = runLoop;
    mInterval = kIntervalMs;
    PluginMessageThread::AttachHostLoop(this);
    NV_LOG("init", kLogNotice, "the host offers its run loop");
    return true;
}

void HostRunLoopPump::Detach()
{
    if (!mRunLoop)
        return;
    // Must come while mRunLoop is still set, and before the timer goes, because it may register
    // the timer again at kIntervalMs.
    UnwatchFileDescriptors();
    mRunLoop->unregisterTimer(this);
    mRunLoop->release();
    mRunLoop = nullptr;
    mInterval = 0;
    PluginMessageThread::DetachHostLoop(this);
}

void HostRunLoopPump::SetTimerInterval(Steinberg::Linux::TimerInterval interval)
{
    if (!mRunLoop || interval == mInterval)
        return;
    // IRunLoop cannot change a running timer, so it is removed and registered anew.
    mRunLoop->unregisterTimer(this);
    if (mRunLoop->registerTimer(this, interval) == Steinberg::kResultOk) {
        mInterval = interval;
        return;
    }
    // The new interval was refused, so the previous one, still in mInterval, is requested again.
    if (mRunLoop->registerTimer(this, mInterval) != Steinberg::kResultOk)
        NV_LOG("gui", kLogWarning, "the host's run loop refused the message timer again");
}

bool HostRunLoopPump::WatchFileDescriptors()
{
    if (!mRunLoop)
        return false;
    // Descriptors watched by an earlier call count as success, so calling again just adds new
    // ones.
    bool any = !mWatched.empty();
    for (const int fd : juce::LinuxEventLoopInternal::getRegisteredFds()) {
        if (std::find(mWatched.begin(), mWatched.end(), fd) != mWatched.end())
            continue;
        if (mRunLoop->registerEventHandler(this, fd) == Steinberg::kResultOk) {
            mWatched.push_back(fd);
            any = true;
        }
    }
    if (!any) {
        NV_LOG("gui", kLogWarning, "the host's run loop takes no event handler: the editor runs on its timer");
        return false;
    }
    SetTimerInterval(kWatchedIntervalMs);
    return true;
}

void HostRunLoopPump::UnwatchFileDescriptors()
{
    if (!mRunLoop || mWatched.empty())
        return;
    // One call removes the handler from every descriptor it was registered on.
    mRunLoop->unregisterEventHandler(this);
    // Left filled, the list would make the next WatchFileDescriptors skip these descriptors as
    // already registered.
    mWatched.clear();
    SetTimerInterval(kIntervalMs);
}

void PLUGIN_API HostRunLoopPump::onTimer()
{
    PluginMessageThread::OnHostTick(this);
    HostCalls::Drain();
}

void PLUGIN_API HostRunLoopPump::onFDIsSet(Steinberg::Linux::FileDescriptor)
{
    PluginMessageThread::OnHostTick(this);
    HostCalls::Drain();
}

Steinberg::tresult PLUGIN_API HostRunLoopPump::queryInterface(const Steinberg::TUID iid, void** obj)
{
    if (Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::Linux::ITimerHandler::iid) ||
        Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown::iid)) {
        *obj = static_cast<Steinberg::Linux::ITimerHandler*>(this);
        return Steinberg::kResultOk;
    }
    if (Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::Linux::IEventHandler::iid)) {
        *obj = static_cast<Steinberg::Linux::IEventHandler*>(this);
        return Steinberg::kResultOk;
    }
    *obj = nullptr;
    return Steinberg::kNoInterface;
}

} // namespace Norvane::WrapperLib
