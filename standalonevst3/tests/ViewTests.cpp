// The editor view in a real window on the X server (run under xvfb-run).
#include "MessageLoop.h"
#include "StandaloneSupport.h"
#include "Vst3Plugin.h"
#include "WindowManagerAtoms.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using namespace Norvane::Standalone;
using namespace Steinberg;
using StandaloneTest::FixtureEnv;
using StandaloneTest::Joined;
using StandaloneTest::LoadedLibrary;
using StandaloneTest::MissingInOrder;

namespace {

// The main window's part the instance uses. Its own resize comes back to the
// instance, as a window that tells its view about every new size does.
class TestWindow : public juce::DocumentWindow, public IPluginWindow {
  public:
    TestWindow() : juce::DocumentWindow("Host test", juce::Colours::black, 0)
    {
        setUsingNativeTitleBar(true);
        setBounds(50, 50, 200, 100);
        addToDesktop();
    }
    juce::Component& GetWindowComponent() override { return *this; }
    void SetPlugin(Vst3Plugin* plugin) override { mPlugin = plugin; }
    void resized() override
    {
        juce::DocumentWindow::resized();
        ++mResizes;
        if (mPlugin && mPlugin->GetView()) {
            ViewRect echo(0, 0, getWidth(), getHeight());
            mEchoResults.push_back(mPlugin->resizeView(mPlugin->GetView(), &echo));
        }
    }

    Vst3Plugin* mPlugin = nullptr;
    int mResizes = 0;
    std::vector<tresult> mEchoResults;
};

} // namespace

TEST(Vst3PluginView, AttachedToTheX11WindowFollowsResizesOnceAndServesTheRunLoop)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    Norvane::Test::ScopedWindowManagerAtoms atoms;
    juce::ScopedJuceInitialiser_GUI gui;
    FixtureEnv env("");
    LoadedLibrary library;
    ASSERT_TRUE(library.Load()) << library.mError;
    auto* plugin = new Vst3Plugin(library.MakeLoader());
    plugin->InitController();
    plugin->SetDisplayMetrics([] { return 1.0; }, [] { return 24; });
    {
        TestWindow window;
        ASSERT_NE(window.getPeer(), nullptr);
        void* handle = window.getPeer()->getNativeHandle();
        plugin->SetPluginWindow(&window);
        EXPECT_EQ(window.mPlugin, plugin);
        EXPECT_TRUE(window.isVisible());
        // The fixture's view is 640 x 480; the window adds its title bar.
        EXPECT_EQ(window.getWidth(), 640);
        EXPECT_EQ(window.getHeight(), 504);

        char parent[32];
        std::snprintf(parent, sizeof(parent), "%p", handle);
        EXPECT_EQ(MissingInOrder(env.Lines(), {"controller createView Polyvault 3",
                                               std::string("view attached ") + parent + " X11EmbedWindowID",
                                               "view setFrame frame", "view run loop timer 0 fd 0"}),
                  "")
            << Joined(env.Lines());

        // The view asks for 600 x 300: one resize of the window, its echo absorbed.
        window.mResizes = 0;
        window.mEchoResults.clear();
        plugin->GetController()->setParamNormalized(0x7FFF0000, 0.5);
        EXPECT_EQ(window.mResizes, 1);
        EXPECT_EQ(window.getWidth(), 600);
        EXPECT_EQ(window.getHeight(), 324);
        ASSERT_EQ(window.mEchoResults.size(), 1u);
        EXPECT_EQ(window.mEchoResults[0], kResultOk);
        EXPECT_EQ(env.Count("view onSize 600x300"), 1u) << Joined(env.Lines());

        // The view's timer and file descriptor, served from the JUCE loop on this thread.
        const std::string me = std::to_string(Norvane::Platform::CurrentThreadId());
        const bool fired = Norvane::Test::RunDispatchLoopUntil(
            [&] { return env.Count("view timer thread " + me) > 0 && env.Count("view fd thread " + me) > 0; }, 3000);
        EXPECT_TRUE(fired) << Joined(env.Lines());
        delete plugin; // removes the view while the window is still there
        plugin = nullptr;
        window.mPlugin = nullptr;
    }
    EXPECT_EQ(MissingInOrder(env.Lines(), {"view removed", "component terminate"}), "") << Joined(env.Lines());
}
