// Deferred messages of the plug-in's own framework copy run on the host's run
// loop when the host offers one.
#include "ControllerTestSupport.h"

#include "VST3/HostRunLoop.h"
#include "VST3/PluginMessageThread.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using namespace CtrlTest;

namespace {

// A host whose application object also offers its UI run loop, recording the
// timers registered on it.
class RunLoopHost : public Steinberg::Vst::HostApplication, public Steinberg::Linux::IRunLoop {
  public:
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::Linux::IRunLoop::iid)) {
            addRef();
            *obj = static_cast<Steinberg::Linux::IRunLoop*>(this);
            return Steinberg::kResultOk;
        }
        return HostApplication::queryInterface(iid, obj);
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return HostApplication::addRef(); }
    Steinberg::uint32 PLUGIN_API release() override { return HostApplication::release(); }

    Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler*,
                                                       Steinberg::Linux::FileDescriptor) override
    {
        if (!mTakesHandlers)
            return Steinberg::kNotImplemented;
        ++mHandlers;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler*) override
    {
        if (!mTakesHandlers)
            return Steinberg::kNotImplemented;
        mHandlers = 0;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                                Steinberg::Linux::TimerInterval ms) override
    {
        mTimer = handler;
        mInterval = ms;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override
    {
        if (handler == mTimer)
            mTimer = nullptr;
        ++mUnregistered;
        return Steinberg::kResultOk;
    }

    Steinberg::Linux::ITimerHandler* mTimer = nullptr;
    Steinberg::Linux::TimerInterval mInterval = 0;
    int mUnregistered = 0;
    bool mTakesHandlers = false;
    int mHandlers = 0;
};

} // namespace

TEST(HostRunLoop, DeferredMessagesRunOnTheHostsTimerUntilTerminate)
{
    PrepareProduct();
    auto host = std::make_unique<RunLoopHost>();
    Steinberg::IPtr<TestController> controller = Steinberg::owned(new TestController());
    ASSERT_EQ(controller->initialize(static_cast<Steinberg::Vst::IHostApplication*>(host.get())), Steinberg::kResultOk);
    ASSERT_NE(host->mTimer, nullptr);
    EXPECT_EQ(host->mInterval, Norvane::WrapperLib::HostRunLoopPump::kIntervalMs);

    // A message posted for later runs when the host's timer fires, not before.
    bool ran = false;
    juce::MessageManager::callAsync([&ran] { ran = true; });
    EXPECT_FALSE(ran);
    for (int i = 0; i < 50 && !ran; ++i)
        host->mTimer->onTimer();
    EXPECT_TRUE(ran);

    controller->terminate();
    EXPECT_EQ(host->mTimer, nullptr);
    EXPECT_EQ(host->mUnregistered, 1);
}

// With the framework's descriptors watched the posted work runs as it
// arrives, and the timer only backs them up: it ticks ten times less often,
// and at its own pace again once they are no longer watched. A host that
// takes no descriptors keeps the fast timer.
TEST(HostRunLoop, TheTimerSlowsWhileTheDescriptorsAreWatched)
{
    using Norvane::WrapperLib::HostRunLoopPump;
    // The framework's message queue registers its descriptor as it starts.
    juce::MessageManager::getInstance();
    for (const bool takesHandlers : {true, false}) {
        SCOPED_TRACE(takesHandlers ? "descriptors taken" : "descriptors refused");
        auto host = std::make_unique<RunLoopHost>();
        host->mTakesHandlers = takesHandlers;
        HostRunLoopPump pump;
        ASSERT_TRUE(pump.Attach(static_cast<Steinberg::Vst::IHostApplication*>(host.get())));
        EXPECT_EQ(host->mInterval, HostRunLoopPump::kIntervalMs);
        EXPECT_EQ(pump.WatchFileDescriptors(), takesHandlers);
        const auto watched = takesHandlers ? HostRunLoopPump::kWatchedIntervalMs : HostRunLoopPump::kIntervalMs;
        EXPECT_EQ(host->mInterval, watched);
        EXPECT_EQ(pump.GetTimerInterval(), watched);
        EXPECT_EQ(host->mTimer, &pump);
        EXPECT_EQ(host->mHandlers > 0, takesHandlers);
        pump.UnwatchFileDescriptors();
        EXPECT_EQ(host->mInterval, HostRunLoopPump::kIntervalMs);
        EXPECT_EQ(host->mTimer, &pump);
        pump.Detach();
        EXPECT_EQ(host->mTimer, nullptr);
    }
}

TEST(HostRunLoop, AHostWithoutARunLoopIsNotAsked)
{
    Norvane::WrapperLib::HostRunLoopPump pump;
    auto host = std::make_unique<Steinberg::Vst::HostApplication>();
    EXPECT_FALSE(pump.Attach(host.get()));
    EXPECT_FALSE(pump.IsAttached());
    EXPECT_FALSE(pump.Attach(nullptr));
    // Off the framework's thread, pumping does nothing (and does not block).
    std::thread([] { Norvane::WrapperLib::PluginMessageThread::DispatchPending(); }).join();
}

namespace {

// A plug frame offering the host's run loop (as hosts do for an open editor).
class RunLoopFrame : public Steinberg::IPlugFrame {
  public:
    explicit RunLoopFrame(RunLoopHost& loop) : mLoop(loop) {}
    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView*, Steinberg::ViewRect*) override
    {
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::Linux::IRunLoop::iid))
            return mLoop.queryInterface(iid, obj);
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

  private:
    RunLoopHost& mLoop;
};

} // namespace

TEST(HostRunLoop, AnEditorFrameOffersTheRunLoopWhenTheHostDoesNot)
{
    PrepareProduct();
    auto host = std::make_unique<Steinberg::Vst::HostApplication>();
    Steinberg::IPtr<TestController> controller = Steinberg::owned(new TestController());
    ASSERT_EQ(controller->initialize(host.get()), Steinberg::kResultOk);
    Steinberg::IPlugView* view = controller->createView("editor");
    ASSERT_NE(view, nullptr);

    auto loop = std::make_unique<RunLoopHost>();
    RunLoopFrame frame(*loop);
    ASSERT_EQ(view->setFrame(&frame), Steinberg::kResultOk);
    ASSERT_NE(loop->mTimer, nullptr);
    bool ran = false;
    juce::MessageManager::callAsync([&ran] { ran = true; });
    for (int i = 0; i < 50 && !ran; ++i)
        loop->mTimer->onTimer();
    EXPECT_TRUE(ran);

    // The frame going away takes the timer with it.
    view->setFrame(nullptr);
    EXPECT_EQ(loop->mTimer, nullptr);
    view->release();
    controller->terminate();
}

// ---------------------------------------------------------------------------
// The plug-in's own message thread, as the plug-in's entries allow it.
namespace {

using Norvane::WrapperLib::MessageThreadGuard;
using Norvane::WrapperLib::PluginMessageThread;

// Numbered messages posted from a thread of their own; each records the
// thread that ran it.
class Poster {
  public:
    Poster()
        : mThread([this] {
              for (int i = 0; !mStop; ++i) {
                  juce::MessageManager::callAsync([this, i] {
                      const std::lock_guard<std::mutex> lock(mMutex);
                      mRan.emplace_back(i, std::this_thread::get_id());
                  });
                  mPosted = i + 1;
                  std::this_thread::sleep_for(std::chrono::microseconds(300));
              }
          })
    {
    }
    ~Poster() { Stop(); }
    void Stop()
    {
        mStop = true;
        if (mThread.joinable())
            mThread.join();
    }
    size_t Ran()
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        return mRan.size();
    }
    // The threads that ran the next `count` messages after one tick of the
    // host's loop (which completes a switch to the host); ticking on.
    template <class Tick> std::set<std::thread::id> NextRunners(size_t count, Tick tick)
    {
        tick();
        const size_t from = Ran();
        for (int i = 0; i < 2000 && Ran() < from + count; ++i) {
            tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const std::lock_guard<std::mutex> lock(mMutex);
        std::set<std::thread::id> runners;
        for (size_t i = from; i < mRan.size(); ++i)
            runners.insert(mRan[i].second);
        return runners;
    }
    std::mutex mMutex;
    std::vector<std::pair<int, std::thread::id>> mRan;
    std::atomic<int> mPosted{0};

  private:
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

class OwnThread : public ::testing::Test {
  protected:
    void SetUp() override
    {
        PrepareProduct();
        PluginMessageThread::AllowOwnThread(true);
    }
    void TearDown() override { PluginMessageThread::AllowOwnThread(false); }
};

} // namespace

TEST_F(OwnThread, DeferredWorkRunsThereAndHostCallsStaySynchronous)
{
    const std::thread::id host = std::this_thread::get_id();
    auto context = std::make_unique<Steinberg::Vst::HostApplication>();
    {
        Steinberg::IPtr<TestController> controller = Steinberg::owned(new TestController());
        EXPECT_TRUE(PluginMessageThread::IsOwnThreadRunning());
        EXPECT_EQ(PluginMessageThread::GetMode(), PluginMessageThread::Mode::kOwnThread);
        ASSERT_EQ(controller->initialize(context.get()), Steinberg::kResultOk);

        // Posted work runs although this thread dispatches nothing.
        std::promise<std::thread::id> ran;
        juce::MessageManager::callAsync([&ran] { ran.set_value(std::this_thread::get_id()); });
        auto runner = ran.get_future();
        ASSERT_EQ(runner.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        EXPECT_NE(runner.get(), host);

        // A host call is served on the host's thread, at once, while the message thread is held.
        EXPECT_FALSE(Norvane::WrapperLib::IsOnMessageThread());
        EXPECT_EQ(controller->setParamNormalized(kGain, 0.3), Steinberg::kResultOk);
        EXPECT_NEAR(controller->getParamNormalized(kGain), 0.3, 1e-6);
        {
            const MessageThreadGuard guard;
            EXPECT_TRUE(Norvane::WrapperLib::IsOnMessageThread());
        }
        // A change from another thread is posted and applied on the message thread.
        std::thread([&] {
            controller->PostParameterChange(Norvane::WrapperLib::PostParamMessage::kSetParam, 1,
                                            static_cast<int32_t>(kGain), Norvane::WrapperLib::ParamValue(0.6f));
        }).join();
        for (int i = 0; i < 500 && std::abs(controller->getParamNormalized(kGain) - 0.6) > 1e-6; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_NEAR(controller->getParamNormalized(kGain), 0.6, 1e-6);
        controller->terminate();
    }
    // The last instance joined the thread.
    EXPECT_FALSE(PluginMessageThread::IsOwnThreadRunning());
    EXPECT_EQ(PluginMessageThread::GetMode(), PluginMessageThread::Mode::kEmbedded);
}

TEST_F(OwnThread, HostRunLoopsTakeTheWorkWhileAttachedAndGiveItBack)
{
    const std::thread::id hostThread = std::this_thread::get_id();
    auto host = std::make_unique<RunLoopHost>();
    Steinberg::IPtr<TestController> controller = Steinberg::owned(new TestController());
    Poster poster;
    const auto none = [] {};
    const auto own = poster.NextRunners(40, none);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own.count(hostThread), 0u);

    // The host context's run loop: the work moves to the host's thread at its first tick.
    ASSERT_EQ(controller->initialize(static_cast<Steinberg::Vst::IHostApplication*>(host.get())), Steinberg::kResultOk);
    ASSERT_NE(host->mTimer, nullptr);
    const auto tick = [&] {
        if (host->mTimer)
            host->mTimer->onTimer();
    };
    EXPECT_EQ(poster.NextRunners(40, tick), std::set<std::thread::id>{hostThread});
    EXPECT_EQ(PluginMessageThread::GetMode(), PluginMessageThread::Mode::kHost);
    EXPECT_FALSE(PluginMessageThread::IsOwnThreadRunning());

    // An editor's frame offers a loop as well; the work stays with the host
    // when the controller's loop goes, and goes back when the frame goes.
    Steinberg::IPlugView* view = controller->createView("editor");
    ASSERT_NE(view, nullptr);
    auto frameLoop = std::make_unique<RunLoopHost>();
    RunLoopFrame frame(*frameLoop);
    ASSERT_EQ(view->setFrame(&frame), Steinberg::kResultOk);
    const auto tickFrame = [&] {
        if (frameLoop->mTimer)
            frameLoop->mTimer->onTimer();
    };
    controller->terminate();
    EXPECT_EQ(host->mTimer, nullptr);
    EXPECT_EQ(poster.NextRunners(40, tickFrame), std::set<std::thread::id>{hostThread});
    view->setFrame(nullptr);
    const auto back = poster.NextRunners(40, tickFrame);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back.count(hostThread), 0u);
    EXPECT_EQ(PluginMessageThread::GetMode(), PluginMessageThread::Mode::kOwnThread);

    // Across the switches every message ran once, in the order posted.
    poster.Stop();
    const int posted = poster.mPosted;
    for (int i = 0; i < 2000 && poster.Ran() < static_cast<size_t>(posted); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    {
        const std::lock_guard<std::mutex> lock(poster.mMutex);
        ASSERT_EQ(poster.mRan.size(), static_cast<size_t>(posted));
        for (int i = 0; i < posted; ++i)
            ASSERT_EQ(poster.mRan[static_cast<size_t>(i)].first, i);
    }
    view->release();
}

namespace {

// A thread of the host's own that ticks the loop when asked, once per ask.
class Ticker {
  public:
    explicit Ticker(std::function<void()> tick)
        : mTick(std::move(tick)), mThread([this] {
              std::unique_lock<std::mutex> lock(mMutex);
              for (;;) {
                  mWake.wait(lock, [this] { return mAsked > mDone || mStop; });
                  if (mStop)
                      return;
                  lock.unlock();
                  mTick();
                  lock.lock();
                  ++mDone;
                  mWake.notify_all();
              }
          })
    {
    }
    ~Ticker()
    {
        {
            const std::lock_guard<std::mutex> lock(mMutex);
            mStop = true;
        }
        mWake.notify_all();
        mThread.join();
    }
    void TickOnce()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        const int asked = ++mAsked;
        mWake.notify_all();
        mWake.wait(lock, [&] { return mDone >= asked; });
    }
    std::thread::id Id() const { return mThread.get_id(); }

  private:
    std::function<void()> mTick;
    std::mutex mMutex;
    std::condition_variable mWake;
    int mAsked = 0, mDone = 0;
    bool mStop = false;
    std::thread mThread;
};

} // namespace

// A host (or the AAX shell) that served the loop from a thread of its own and
// serves it from another one now: the work follows the thread that ticks,
// once the first has stopped ticking; while both tick by turns it stays.
TEST_F(OwnThread, TheWorkFollowsTheHostThreadThatServesTheLoopNow)
{
    auto host = std::make_unique<RunLoopHost>();
    Steinberg::IPtr<TestController> controller = Steinberg::owned(new TestController());
    Poster poster;
    ASSERT_EQ(controller->initialize(static_cast<Steinberg::Vst::IHostApplication*>(host.get())), Steinberg::kResultOk);
    ASSERT_NE(host->mTimer, nullptr);
    const auto tick = [&] {
        if (host->mTimer)
            host->mTimer->onTimer();
    };
    const std::thread::id self = std::this_thread::get_id();
    {
        Ticker first(tick);
        EXPECT_EQ(poster.NextRunners(40, [&] { first.TickOnce(); }), std::set<std::thread::id>{first.Id()});
        EXPECT_EQ(PluginMessageThread::GetMode(), PluginMessageThread::Mode::kHost);
        // Both tick by turns: the first keeps the work.
        for (int i = 0; i < 20; ++i) {
            tick();
            first.TickOnce();
        }
        EXPECT_EQ(poster.NextRunners(40, [&] { first.TickOnce(); }), std::set<std::thread::id>{first.Id()});
        // The first stops; this thread's ticks take the work over.
        EXPECT_EQ(poster.NextRunners(40, tick), std::set<std::thread::id>{self});
        // And back, once this one stops and the first ticks again.
        EXPECT_EQ(poster.NextRunners(40, [&] { first.TickOnce(); }), std::set<std::thread::id>{first.Id()});
        EXPECT_EQ(poster.NextRunners(40, tick), std::set<std::thread::id>{self});
    }
    // A host call on this thread is served here, and the framework names this thread its message thread.
    EXPECT_EQ(controller->setParamNormalized(kGain, 0.4), Steinberg::kResultOk);
    EXPECT_TRUE(juce::MessageManager::getInstance()->isThisTheMessageThread());

    // Every message ran once, in the order posted.
    poster.Stop();
    const int posted = poster.mPosted;
    for (int i = 0; i < 2000 && poster.Ran() < static_cast<size_t>(posted); ++i)
        tick();
    {
        const std::lock_guard<std::mutex> lock(poster.mMutex);
        ASSERT_EQ(poster.mRan.size(), static_cast<size_t>(posted));
        for (int i = 0; i < posted; ++i)
            ASSERT_EQ(poster.mRan[static_cast<size_t>(i)].first, i);
    }
    controller->terminate();
}
