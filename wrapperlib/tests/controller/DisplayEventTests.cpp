// Window input that another exchange on the framework's display connection
// read off the socket still reaches the window: on the next host tick, and on
// the plug-in's own message thread.
#include "VST3/PluginMessageThread.h"

#include "HostX11.h"

#include <gtest/gtest.h>

// The X11 headers come last: their macros clash with the SDK's and the test framework's names.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

using Norvane::WrapperLib::MessageThreadGuard;
using Norvane::WrapperLib::MessageThreadUser;
using Norvane::WrapperLib::PluginMessageThread;

namespace {

constexpr int kWidth = 120, kHeight = 80;
constexpr int kNewWidth = 150, kNewHeight = 96;

// A window of the framework's own that is never shown.
class HiddenWindow : public juce::Component {
  public:
    HiddenWindow()
    {
        setSize(kWidth, kHeight);
        addToDesktop(0);
    }
    ~HiddenWindow() override { removeFromDesktop(); }
};

class DisplayEvents : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
        PvHost::PrepareX11();
        mOther = XOpenDisplay(nullptr);
        ASSERT_NE(mOther, nullptr);
        if (OwnThread())
            PluginMessageThread::AllowOwnThread(true);
        mUser.emplace();
        ASSERT_EQ(PluginMessageThread::GetMode(),
                  OwnThread() ? PluginMessageThread::Mode::kOwnThread : PluginMessageThread::Mode::kEmbedded);
        const MessageThreadGuard guard;
        mWindow = std::make_unique<HiddenWindow>();
        ASSERT_NE(mWindow->getPeer(), nullptr);
    }
    void TearDown() override
    {
        if (mUser) {
            {
                const MessageThreadGuard guard;
                mWindow.reset();
            }
            mUser.reset();
        }
        if (OwnThread())
            PluginMessageThread::AllowOwnThread(false);
        if (mOther)
            XCloseDisplay(mOther);
    }
    bool OwnThread() const { return GetParam(); }
    // Another client resizes the window; the framework's connection then asks
    // the server something (as a timer's pointer query or the OpenGL thread's
    // buffer swap do), and the answer reads the window's configure event into
    // the X library's queue: the socket that the dispatch watches is empty.
    void ResizeAndReadTheEventOffTheSocket()
    {
        const MessageThreadGuard guard;
        const auto window = reinterpret_cast<::Window>(mWindow->getPeer()->getNativeHandle());
        XResizeWindow(mOther, window, kNewWidth, kNewHeight);
        XSync(mOther, False);
        ::Display* display = juce::XWindowSystem::getInstance()->getDisplay();
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        XSync(display, False);
        ASSERT_GT(XEventsQueued(display, QueuedAlready), 0);
    }
    // The window's bounds belong to the message thread: read as it.
    bool Resized() const
    {
        const MessageThreadGuard guard;
        return mWindow->getWidth() == kNewWidth && mWindow->getHeight() == kNewHeight;
    }

    ::Display* mOther = nullptr;
    std::optional<MessageThreadUser> mUser;
    std::unique_ptr<HiddenWindow> mWindow;
};

TEST_P(DisplayEvents, InputTheSocketNoLongerShowsReachesTheWindow)
{
    ResizeAndReadTheEventOffTheSocket();
    if (OwnThread()) {
        for (int i = 0; i < 500 && !Resized(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } else {
        // The dispatch a host tick makes (the VST2 host's editor idle call is the same).
        PluginMessageThread::DispatchPending();
    }
    const MessageThreadGuard guard;
    EXPECT_TRUE(Resized()) << mWindow->getWidth() << " x " << mWindow->getHeight();
}

INSTANTIATE_TEST_SUITE_P(MessageThread, DisplayEvents, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "OwnThread" : "HostTick"; });

} // namespace
