// The plug-in's editor in JUCE's own VST3 hosting on a real X server: it is
// embedded into the host's window, paints its skin, takes clicks sent
// through the X server and opens and closes as often as a user likes.
#include "EditorTestSupport.h"

namespace {

using namespace pvtest;

// The face of the first send's switch in the bottom bar, and a point of it below its text.
constexpr unsigned long kButtonFace = 0x3d566e;
constexpr int kSendButtonX = 820, kSendButtonY = 675;

class PluginEditor : public EditorTest {};

TEST_F(PluginEditor, OpensEmbeddedAndPaintsTheSkin)
{
    juce::AudioProcessorEditor* editor = mHost->OpenEditor(kEditorX, kEditorY);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getWidth(), kEditorWidth);
    EXPECT_EQ(editor->getHeight(), kEditorHeight);
    EXPECT_TRUE(PumpUntil([&] { return ShowsSkin(); }, 5000))
        << std::hex << "screen " << PixelAt(kScreenProbe.x, kScreenProbe.y) << " filter pane "
        << PixelAt(kFilterPaneProbe.x, kFilterPaneProbe.y);
}

TEST_F(PluginEditor, AClickOnTheBoundButtonReachesTheHostAndTheProcessor)
{
    ASSERT_NE(mHost->OpenEditor(kEditorX, kEditorY), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return ShowsSkin(); }, 5000));
    juce::AudioProcessorParameter* active = mHost->FindParameter("Send1_ACTIVE");
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->getValue(), 0.0f);

    // Nothing of another test program covers the button when it is clicked.
    const auto button = OnScreen(kSendButtonX, kSendButtonY);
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
    // The driver's own worker pools start with the first OpenGL contexts and
    // stay; an editor that shows its skin quickly may close before its first
    // context made them, so the count is taken after a few opens, and the
    // opens after it must leave no thread behind.
    int threadsAfterFirst = 0;
    for (int i = 0; i < 20; ++i) {
        ASSERT_NE(mHost->OpenEditor(kEditorX, kEditorY), nullptr) << "open " << i;
        ASSERT_TRUE(PumpUntil([&] { return ShowsSkin(); }, 5000)) << "open " << i;
        mHost->CloseEditor();
        PumpFor(20);
        if (i == 4)
            threadsAfterFirst = ThreadsNamedOnceSettled(kMessageThreadName, 1) == 1 ? ThreadCount() : -1;
    }
    // The plug-in's own message thread is back, and nothing else was left running.
    EXPECT_EQ(ThreadsNamedOnceSettled(kMessageThreadName, 1), 1);
    EXPECT_LE(ThreadCount(), threadsAfterFirst);
}

} // namespace
