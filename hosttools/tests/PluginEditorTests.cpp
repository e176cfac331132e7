// The plug-in's editor in JUCE's own VST3 hosting on a real X server: it is
// embedded into the host's window, paints its skin, takes clicks sent
// through the X server and opens and closes as often as a user likes.
#include "PluginTestSupport.h"

#include "X11Probe.h"

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

using namespace pvtest;

// Clear of the windows that the other test programs show on the same display.
constexpr int kEditorX = 1150;
constexpr int kEditorY = 560;
// The face of the skin's button.
constexpr unsigned long kButtonFace = 0x3d566e;

// Pumps the host's message loop until the condition holds or the time is up.
bool PumpUntil(const std::function<bool()>& done, int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(milliseconds);
    while (!done()) {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
    return true;
}

class PluginEditor : public ::testing::Test {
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

    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> mJuce;
    std::unique_ptr<PvHost::PluginHost> mHost;
    XProbe mProbe;
};

TEST_F(PluginEditor, OpensEmbeddedAndPaintsTheSkin)
{
    juce::AudioProcessorEditor* editor = mHost->OpenEditor(kEditorX, kEditorY);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getWidth(), 640);
    EXPECT_EQ(editor->getHeight(), 400);
    EXPECT_TRUE(PumpUntil([&] { return ShowsSkin(); }, 5000))
        << std::hex << "panel " << mProbe.Pixel(OnScreen(40, 34).x, OnScreen(40, 34).y) << " background "
        << mProbe.Pixel(OnScreen(8, 100).x, OnScreen(8, 100).y);
}

TEST_F(PluginEditor, AClickOnTheBoundButtonReachesTheHostAndTheProcessor)
{
    ASSERT_NE(mHost->OpenEditor(kEditorX, kEditorY), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return ShowsSkin(); }, 5000));
    juce::AudioProcessorParameter* active = mHost->FindParameter("Send1_ACTIVE");
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->getValue(), 0.0f);

    // Nothing of another test program covers the button when it is clicked.
    const auto button = OnScreen(104, 132);
    ASSERT_TRUE(PumpUntil([&] { return mProbe.Pixel(button.x, button.y) == kButtonFace; }, 2000));
    mProbe.Click(button.x, button.y);
    EXPECT_TRUE(PumpUntil([&] { return active->getValue() == 1.0f; }, 5000)) << active->getValue();
    // The next blocks carry the edit to the processor, whose state keeps it.
    juce::AudioBuffer<float> block;
    for (int i = 0; i < 4; ++i)
        mHost->RenderBlock(block, i * 512, 512, {});
    EXPECT_EQ(active->getValue(), 1.0f);
}

TEST_F(PluginEditor, OpensAndClosesTwentyTimes)
{
    // The driver's own worker pool starts with the first OpenGL context and stays.
    int threadsAfterFirst = 0;
    for (int i = 0; i < 20; ++i) {
        ASSERT_NE(mHost->OpenEditor(kEditorX, kEditorY), nullptr) << "open " << i;
        ASSERT_TRUE(PumpUntil([&] { return ShowsSkin(); }, 5000)) << "open " << i;
        mHost->CloseEditor();
        PumpUntil([] { return false; }, 20);
        if (i == 0)
            threadsAfterFirst = ThreadsNamedOnceSettled(kMessageThreadName, 1) == 1 ? ThreadCount() : -1;
    }
    // The plug-in's own message thread is back, and nothing else was left running.
    EXPECT_EQ(ThreadsNamedOnceSettled(kMessageThreadName, 1), 1);
    EXPECT_LE(ThreadCount(), threadsAfterFirst);
}

} // namespace
