#pragma once
// What the editor tests share: the bundle loaded into JUCE's VST3 hosting
// with a connection of the test's own to the X server, the place of the
// editor's window on the shared display, and the message loop pumped until
// the screen shows what a test waits for.
#include "PluginTestSupport.h"
#include "X11Probe.h"

#include <cstdlib>
#include <functional>
#include <memory>

namespace pvtest {

// Clear of the windows that the other test programs show on the same display.
inline constexpr int kEditorX = 1150;
inline constexpr int kEditorY = 560;

// Pumps the host's message loop until the condition holds or the time is up,
// looking at the condition every `everyMilliseconds`: a condition that reads
// the screen leaves the server and the plug-in's painting time in between.
inline bool PumpUntil(const std::function<bool()>& done, int milliseconds, int everyMilliseconds = 10)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(milliseconds);
    while (!done()) {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(everyMilliseconds);
    }
    return true;
}

class EditorTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
        mJuce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        mHost = std::make_unique<PvHost::PluginHost>();
        juce::String error;
        ASSERT_TRUE(mHost->Load(PV_BUNDLE_PATH, kRate, kMaxBlock, error)) << error;
        ASSERT_TRUE(mProbe.IsOpen());
    }
    void TearDown() override
    {
        mHost.reset();
        mJuce.reset();
    }

    // The screen position of a point of the editor.
    juce::Point<int> OnScreen(int x, int y) const
    {
        return mHost->Editor()->getScreenPosition() + juce::Point<int>(x, y);
    }
    bool ShowsSkin() const
    {
        const auto origin = OnScreen(0, 0);
        return ShowsSkinAt(mProbe, origin.x, origin.y);
    }
    unsigned long PixelAt(int x, int y) const
    {
        const auto at = OnScreen(x, y);
        return mProbe.Pixel(at.x, at.y);
    }
    void ClickAt(int x, int y) const
    {
        const auto at = OnScreen(x, y);
        mProbe.Click(at.x, at.y);
    }

    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> mJuce;
    std::unique_ptr<PvHost::PluginHost> mHost;
    XProbe mProbe;
};

} // namespace pvtest
