// The shell's main-thread service: its own thread serves the loop until the
// host's main-thread calls come, hands it back when they stop, and never
// lets one timer run on two threads at once.
#include "MainThreadService.h"
#include "ShellTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Norvane::AAXShell;

namespace {

class CountingTimer : public Steinberg::Linux::ITimerHandler {
  public:
    void PLUGIN_API onTimer() override
    {
        if (mInside.exchange(true))
            ++mOverlaps;
        if (std::this_thread::get_id() == mHostThread)
            ++mOnHost;
        else
            ++mOnOther;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        mInside = false;
    }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void**) override
    {
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    std::thread::id mHostThread = std::this_thread::get_id();
    std::atomic<bool> mInside{false};
    std::atomic<int> mOverlaps{0}, mOnHost{0}, mOnOther{0};
};

} // namespace

TEST(MainThreadService, TheLoopMovesBetweenItsOwnThreadAndTheHostsCalls)
{
    MainThreadService& service = MainThreadService::Instance();
    service.AddUser();
    CountingTimer timer;
    service.Loop().registerTimer(&timer, 5);

    // Nobody pumps: the own thread serves.
    EXPECT_TRUE(AAXShellTest::WaitFor([&] { return timer.mOnOther.load() >= 5; }, 2000));
    EXPECT_EQ(timer.mOnHost.load(), 0);

    // The host's calls come: they serve from now on.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < until) {
        service.HostTick();
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    EXPECT_EQ(service.GetMode(), MainThreadService::Mode::kHost);
    const int otherBefore = timer.mOnOther.load();
    EXPECT_GE(timer.mOnHost.load(), 5);
    for (int i = 0; i < 30; ++i) {
        service.HostTick();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(timer.mOnOther.load(), otherBefore);

    // The host goes quiet: after its silence the own thread takes the loop back.
    const int hostBefore = timer.mOnHost.load();
    EXPECT_TRUE(AAXShellTest::WaitFor([&] { return timer.mOnOther.load() >= otherBefore + 5; },
                                      MainThreadService::kHostSilenceMs + 2000));
    EXPECT_EQ(timer.mOnHost.load(), hostBefore);
    EXPECT_EQ(service.GetMode(), MainThreadService::Mode::kOwnThread);
    EXPECT_EQ(timer.mOverlaps.load(), 0);

    {
        auto token = service.HoldToken();
        service.Loop().unregisterTimer(&timer);
    }
    service.RemoveUser();
    EXPECT_FALSE(service.IsOwnThreadRunning());
}
