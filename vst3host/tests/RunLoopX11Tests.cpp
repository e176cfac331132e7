// The run loop serving a view's X11 connection, as a plug-in editor uses it:
// the connection's file descriptor and a timer, both on the serving thread.
#include "RunLoop.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

using namespace Norvane::Vst3Host;
using namespace Steinberg;

namespace {

struct X11Probe : public Linux::ITimerHandler, public Linux::IEventHandler {
    Display* mDisplay = nullptr;
    int mMapped = 0;
    int mFdCalls = 0;
    int mTimers = 0;
    uint64_t mFdThread = 0;
    uint64_t mTimerThread = 0;

    void PLUGIN_API onTimer() override
    {
        mTimerThread = Norvane::Platform::CurrentThreadId();
        ++mTimers;
    }
    void PLUGIN_API onFDIsSet(Linux::FileDescriptor) override
    {
        mFdThread = Norvane::Platform::CurrentThreadId();
        ++mFdCalls;
        while (XPending(mDisplay) > 0) {
            XEvent event;
            XNextEvent(mDisplay, &event);
            if (event.type == MapNotify)
                ++mMapped;
        }
    }
    tresult PLUGIN_API queryInterface(const TUID, void**) override { return kNoInterface; }
    uint32 PLUGIN_API addRef() override { return 2; }
    uint32 PLUGIN_API release() override { return 1; }
};

} // namespace

TEST(RunLoopX11, ConnectionEventsAndTimersArriveOnTheServingThread)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    X11Probe probe;
    uint64_t servingThread = 0;
    int fdCallsAfterUnregister = -1;
    int timersAfterUnregister = -1;
    bool opened = false;
    // Every X call stays on the serving thread, as on a host's UI thread.
    std::thread serving([&] {
        servingThread = Norvane::Platform::CurrentThreadId();
        probe.mDisplay = XOpenDisplay(nullptr);
        if (!probe.mDisplay)
            return;
        Display* display = probe.mDisplay;
        RunLoop loop;
        loop.registerEventHandler(&probe, ConnectionNumber(display));
        loop.registerTimer(&probe, 5);
        const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 64, 48, 0, 0, 0);
        XSelectInput(display, window, StructureNotifyMask);
        XSync(display, False);
        // A second connection maps the window: Xlib reads whatever has
        // arrived each time it flushes, so a map event answering this
        // connection's own request could be taken off the socket by the flush
        // itself, and the run loop would never see the descriptor ready.
        Display* other = XOpenDisplay(nullptr);
        if (!other) {
            XDestroyWindow(display, window);
            XCloseDisplay(display);
            return;
        }
        opened = true;
        XMapWindow(other, window);
        XFlush(other);
        // Serve returns after each timer, so count time rather than calls: a
        // shared X server busy with other test programs may take seconds to
        // send the map event.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while ((probe.mMapped == 0 || probe.mTimers < 2) && std::chrono::steady_clock::now() < deadline)
            loop.Serve(10);

        loop.unregisterEventHandler(&probe);
        loop.unregisterTimer(&probe);
        const int fdCalls = probe.mFdCalls;
        const int timers = probe.mTimers;
        XUnmapWindow(display, window);
        XMapWindow(display, window);
        XFlush(display);
        for (int i = 0; i < 5; ++i)
            loop.Serve(10);
        fdCallsAfterUnregister = probe.mFdCalls - fdCalls;
        timersAfterUnregister = probe.mTimers - timers;
        XDestroyWindow(display, window);
        XCloseDisplay(display);
        XCloseDisplay(other);
    });
    serving.join();
    ASSERT_TRUE(opened) << "cannot open the display";
    EXPECT_GE(probe.mMapped, 1);
    EXPECT_GE(probe.mTimers, 2);
    EXPECT_EQ(probe.mFdThread, servingThread);
    EXPECT_EQ(probe.mTimerThread, servingThread);
    EXPECT_EQ(fdCallsAfterUnregister, 0);
    EXPECT_EQ(timersAfterUnregister, 0);
}
