/*
 * Runs a RunLoop against real pipes and timers and checks which thread its handlers are called on
 * and when it lets go of them. Probe records calls, thread and reference count, and ServingThread
 * calls Serve in the background so that the first test can register, wait and unregister from
 * another thread. The other two tests call Serve themselves, so their handlers run inside that
 * call and the counts can be read as soon as it returns.
 */
#include "RunLoop.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <thread>

using namespace Norvane::Vst3Host;
using namespace Steinberg;

namespace {

// Handlers as a plug-in's view has them: counting their calls and the thread.
struct Probe : public Linux::ITimerHandler, public Linux::IEventHandler {
    std::atomic<int> mTimers{0};
    std::atomic<int> mEvents{0};
    std::atomic<uint64_t> mThread{0};
    // Starts at 1 for the test's own reference. The probe lives on the stack and release deletes
    // nothing, so a count back at 1 shows that the loop has given up its references.
    std::atomic<int> mRefs{1};
    bool mRead = true;

    void PLUGIN_API onTimer() override
    {
        // Stored before the counter goes up, so a test that has seen the new count also sees the
        // thread that made the call.
        mThread = Norvane::Platform::CurrentThreadId();
        ++mTimers;
    }
    void PLUGIN_API onFDIsSet(Linux::FileDescriptor fd) override
    {
        mThread = Norvane::Platform::CurrentThreadId();
        char byte;
        // Taking the byte leaves the pipe empty, so one write stands for one event. At end of file
        // read returns 0 without blocking, which the hung-up pipe relies on.
        if (mRead)
            (void)!::read(fd, &byte, 1);
        ++mEvents;
    }
    tresult PLUGIN_API queryInterface(const TUID, void**) override { return kNoInterface; }
    uint32 PLUGIN_API addRef() override { return static_cast<uint32>(++mRefs); }
    uint32 PLUGIN_API release() override { return static_cast<uint32>(--mRefs); }
};

// Serves the loop as a host's UI thread would, until told to stop.
struct ServingThread {
    RunLoop& mLoop;
    std::atomic<bool> mStop{false};
    std::atomic<uint64_t> mId{0};
    std::thread mThread;
    explicit ServingThread(RunLoop& loop) : mLoop(loop)
    {
        // Started in the constructor body, when mStop and mId are already initialised, because the
        // lambda uses both.
        mThread = std::thread([this] {
            mId = Norvane::Platform::CurrentThreadId();
            // The flag is looked at between calls, so stopping takes effect once the Serve in
            // progress has returned.
            while (!mStop)
                mLoop.Serve(5);
        });
        // Zero means the thread has not stored its id yet. Waiting here lets a test compare
        // against mId straight after construction.
        while (mId == 0)
            std::this_thread::yield();
    }
    ~ServingThread()
    {
        mStop = true;
        mThread.join();
    }
};

// Polls about once a millisecond and gives up after 2000 sleeps, so a failure takes at least two
// seconds instead of hanging the test run.
template <typename Pred> bool WaitFor(Pred pred)
{
    for (int i = 0; i < 2000 && !pred(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Asks once more, because the loop may have ended on its count just after a sleep in which the
    // condition came true.
    return pred();
}

} // namespace

TEST(RunLoop, TimerAndFileDescriptorFireOnTheServingThreadUntilUnregistered)
{
    RunLoop loop;
    Probe probe;
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    {
        // The inner scope joins the thread before the last reference check and before the pipe is
        // closed. A failing ASSERT also leaves through this destructor, while loop and probe still
        // exist.
        ServingThread serving(loop);
        ASSERT_EQ(loop.registerTimer(&probe, 2), kResultOk);
        ASSERT_EQ(loop.registerEventHandler(&probe, pipeFds[0]), kResultOk);
        EXPECT_EQ(loop.registerTimer(&probe, 2), kResultFalse); // once per handler
        EXPECT_EQ(probe.mRefs, 3);                              // the loop holds them

        ASSERT_EQ(::write(pipeFds[1], "x", 1), 1);
        ASSERT_TRUE(WaitFor([&] { return probe.mTimers >= 3 && probe.mEvents >= 1; }));
        EXPECT_EQ(probe.mThread, serving.mId.load());
        EXPECT_NE(probe.mThread, Norvane::Platform::CurrentThreadId());

        EXPECT_EQ(loop.unregisterTimer(&probe), kResultOk);
        EXPECT_EQ(loop.unregisterEventHandler(&probe), kResultOk);
        EXPECT_EQ(loop.unregisterTimer(&probe), kResultFalse);
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // a serve in progress ends
        const int timers = probe.mTimers;
        const int events = probe.mEvents;
        // The unread byte keeps the descriptor readable, and 30 ms covers about 15 periods of the
        // 2 ms timer, so a handler still registered would show up in the counts.
        ASSERT_EQ(::write(pipeFds[1], "y", 1), 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(probe.mTimers, timers);
        EXPECT_EQ(probe.mEvents, events);
    }
    EXPECT_EQ(probe.mRefs, 1);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}

TEST(RunLoop, HandlersOfClosedOrHungUpDescriptorsAreRemoved)
{
    RunLoop loop;
    Probe closedProbe, hungProbe;
    int closedPipe[2], hungPipe[2];
    ASSERT_EQ(::pipe(closedPipe), 0);
    ASSERT_EQ(::pipe(hungPipe), 0);
    ASSERT_EQ(loop.registerEventHandler(&closedProbe, closedPipe[0]), kResultOk);
    ASSERT_EQ(loop.registerEventHandler(&hungProbe, hungPipe[0]), kResultOk);
    ::close(closedPipe[0]); // the plug-in closed it without unregistering
    ::close(closedPipe[1]);
    ::close(hungPipe[1]); // the writer went away: the read end hangs up for ever
    // Several passes, so that a handler kept on the hung-up pipe would be called again and push
    // its count above 1.
    for (int i = 0; i < 5; ++i)
        loop.Serve(0);
    EXPECT_EQ(loop.GetHandlerCount(), 0u);
    EXPECT_EQ(closedProbe.mEvents, 0);
    EXPECT_EQ(hungProbe.mEvents, 1); // told once, to read its end of file
    EXPECT_EQ(closedProbe.mRefs, 1);
    EXPECT_EQ(hungProbe.mRefs, 1);
    ::close(hungPipe[0]);
    // With nothing registered a blocking serve returns at once.
    EXPECT_EQ(loop.Serve(-1), 0);
}

TEST(RunLoop, KitTimersFireOnTheThreadThatCreatedThem)
{
    struct Callback : ITimerCallback {
        int mFires = 0;
        uint64_t mThread = 0;
        Timer* mSeen = nullptr;
        void onTimer(Timer* timer) override
        {
            ++mFires;
            mThread = Norvane::Platform::CurrentThreadId();
            mSeen = timer;
        }
    } callback;

    // Depends on the test's thread having no current loop at this point, so it has to come before
    // MakeCurrent.
    EXPECT_EQ(Timer::Create(&callback, 5), nullptr) << "no loop on this thread yet";
    RunLoop loop;
    loop.MakeCurrent();
    EXPECT_EQ(RunLoop::Current(), &loop);
    // Declared after the callback and the loop, so it is destroyed before both if an assertion
    // ends the test early.
    auto timer = Timer::Create(&callback, 1);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(loop.GetTimerCount(), 1u);
    for (int i = 0; i < 200 && callback.mFires < 3; ++i)
        loop.Serve(5);
    EXPECT_GE(callback.mFires, 3);
    EXPECT_EQ(callback.mThread, Norvane::Platform::CurrentThreadId());
    EXPECT_EQ(callback.mSeen, timer.get());
    timer.reset();
    EXPECT_EQ(loop.GetTimerCount(), 0u);
    EXPECT_EQ(loop.NextTimerDelay(), -1);
}
