// Calls into the host are made on the host's UI thread and never inside the
// plug-in's guard; the parameter queries of the host's other threads wait for
// nothing.
#include "ControllerTestSupport.h"

#include "VST3/PluginMessageThread.h"

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

using namespace CtrlTest;
using Norvane::WrapperLib::HostCalls;
using Norvane::WrapperLib::MessageThreadGuard;

namespace {

// A component handler that notes, for every call, whether the plug-in held
// its guard on the calling thread and which thread called.
class GuardCheckingHandler : public RecordingHandler {
  public:
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override
    {
        Note();
        return RecordingHandler::performEdit(id, value);
    }
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override
    {
        Note();
        return RecordingHandler::restartComponent(flags);
    }
    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override
    {
        Note();
        return RecordingHandler::beginEdit(id);
    }
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override
    {
        Note();
        return RecordingHandler::endEdit(id);
    }
    void Note()
    {
        if (HostCalls::IsHolding())
            ++mInsideGuard;
        mThreads.push_back(std::this_thread::get_id());
    }
    int mInsideGuard = 0;
    std::vector<std::thread::id> mThreads;
};

} // namespace

TEST(HostCalls, WaitForTheOutermostGuardAndKeepTheirOrder)
{
    PrepareProduct();
    const juce::ScopedJuceInitialiser_GUI framework;
    HostCalls::MarkUiThread();
    std::vector<int> made;
    {
        const MessageThreadGuard outer;
        {
            const MessageThreadGuard inner;
            HostCalls::Run(nullptr, [&] { made.push_back(1); });
        }
        HostCalls::Run(nullptr, [&] { made.push_back(2); });
        EXPECT_TRUE(made.empty());
    }
    EXPECT_EQ(made, (std::vector<int>{1, 2}));
    // Outside every guard on the UI thread a call is made at once.
    HostCalls::Run(nullptr, [&] { made.push_back(3); });
    EXPECT_EQ(made, (std::vector<int>{1, 2, 3}));
}

TEST(HostCalls, FromAnotherThreadAreMadeOnTheUiThread)
{
    PrepareProduct();
    const juce::ScopedJuceInitialiser_GUI framework;
    HostCalls::MarkUiThread();
    std::thread::id madeOn;
    std::thread([&] { HostCalls::Run(nullptr, [&] { madeOn = std::this_thread::get_id(); }); }).join();
    EXPECT_EQ(madeOn, std::thread::id());
    EXPECT_EQ(HostCalls::GetPendingCount(), 1u);
    HostCalls::Drain();
    EXPECT_EQ(madeOn, std::this_thread::get_id());
    // An owner that ends takes its calls along.
    int dropped = 0;
    int owner = 0;
    std::thread([&] { HostCalls::Run(&owner, [&] { ++dropped; }); }).join();
    HostCalls::Forget(&owner);
    HostCalls::Drain();
    EXPECT_EQ(dropped, 0);
}

// A preset load queues thousands of messages to the peer: the host call they
// are made in returns after a bounded time, and the next ones make the rest
// in their order.
TEST(HostCalls, ALongQueueIsMadeOverSeveralDrainsInItsOrder)
{
    PrepareProduct();
    const juce::ScopedJuceInitialiser_GUI framework;
    HostCalls::MarkUiThread();
    constexpr int kCalls = 400;
    std::vector<int> made;
    {
        const MessageThreadGuard guard;
        for (int i = 0; i < kCalls; ++i)
            HostCalls::Run(nullptr, [&made, i] {
                made.push_back(i);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            });
    }
    // The guard's end drained for its time: 400 calls of a millisecond each do not fit.
    EXPECT_GT(made.size(), 0u);
    EXPECT_LT(made.size(), static_cast<size_t>(kCalls));
    EXPECT_EQ(HostCalls::GetPendingCount(), kCalls - made.size());
    for (int drains = 0; HostCalls::GetPendingCount() > 0 && drains < kCalls; ++drains)
        HostCalls::Drain();
    ASSERT_EQ(made.size(), static_cast<size_t>(kCalls));
    for (int i = 0; i < kCalls; ++i)
        ASSERT_EQ(made[static_cast<size_t>(i)], i);

    // Before a restored state every call queued so far is made, however long they take.
    made.clear();
    std::thread([&made] {
        for (int i = 0; i < kCalls; ++i)
            HostCalls::Run(nullptr, [&made, i] {
                made.push_back(i);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            });
    }).join();
    HostCalls::MakeQueuedCallsNow();
    EXPECT_EQ(made.size(), static_cast<size_t>(kCalls));
    EXPECT_EQ(HostCalls::GetPendingCount(), 0u);
}

class HostCallController : public ControllerFixture {
  protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        mController->setComponentHandler(&mChecking);
    }
    GuardCheckingHandler mChecking;
};

// The host's automation of a parameter that the plug-in echoes, a restart
// and edit gestures: all reach the host after the entry point's guard.
TEST_F(HostCallController, HostCallsOfAnEntryPointComeAfterItsGuard)
{
    const uint32_t id = 0;
    ASSERT_NE(mController->FindParameter(id), nullptr);
    {
        const MessageThreadGuard entry;
        mController->BeginEdit(Norvane::WrapperLib::kOriginController, id);
        mController->SetParam(Norvane::WrapperLib::kOriginController, id, Norvane::WrapperLib::ParamValue(0.25f));
        mController->EndEdit(Norvane::WrapperLib::kOriginController, id);
        mController->RestartHost(Steinberg::Vst::kParamValuesChanged);
        EXPECT_TRUE(mChecking.mEdits.empty());
        EXPECT_TRUE(mChecking.mRestarts.empty());
    }
    ASSERT_EQ(mChecking.mEdits.size(), 1u);
    EXPECT_EQ(mChecking.mBegins.size(), 1u);
    EXPECT_EQ(mChecking.mEnds.size(), 1u);
    EXPECT_EQ(mChecking.mRestarts.size(), 1u);
    EXPECT_EQ(mChecking.mInsideGuard, 0);
    for (const std::thread::id thread : mChecking.mThreads)
        EXPECT_EQ(thread, std::this_thread::get_id());
}

// The queries a host makes from its audio thread answer while the UI thread
// holds the plug-in's guard (a load in progress).
TEST_F(HostCallController, ParameterQueriesDoNotWaitForTheGuard)
{
    std::future<bool> answered;
    bool done = false;
    {
        const MessageThreadGuard held;
        answered = std::async(std::launch::async, [&] {
            Steinberg::Vst::ParameterInfo info{};
            Steinberg::Vst::String128 text{};
            const bool ok = mController->getParameterCount() > 0 &&
                            mController->getParameterInfo(0, info) == Steinberg::kResultTrue;
            const double plain = mController->normalizedParamToPlain(info.id, 0.5);
            mController->plainParamToNormalized(info.id, plain);
            mController->getParamNormalized(info.id);
            mController->getParamStringByValue(info.id, 0.5, text);
            return ok;
        });
        done = answered.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
    }
    ASSERT_TRUE(done) << "a parameter query waited for the guard";
    EXPECT_TRUE(answered.get());
}
