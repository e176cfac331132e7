// Deferred messages of the plug-in's own framework copy run on the host's run
// loop when the host offers one.
#include "ControllerTestSupport.h"

#include "VST3/HostRunLoop.h"

#include <juce_events/juce_events.h>

#include <thread>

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
        return Steinberg::kNotImplemented;
    }
    Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler*) override
    {
        return Steinberg::kNotImplemented;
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

TEST(HostRunLoop, AHostWithoutARunLoopIsNotAsked)
{
    Norvane::WrapperLib::HostRunLoopPump pump;
    auto host = std::make_unique<Steinberg::Vst::HostApplication>();
    EXPECT_FALSE(pump.Attach(host.get()));
    EXPECT_FALSE(pump.IsAttached());
    EXPECT_FALSE(pump.Attach(nullptr));
    // Off the framework's thread, pumping does nothing (and does not block).
    std::thread([] { Norvane::WrapperLib::PumpPluginMessages(); }).join();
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
