// The west-coast synthesizer's patch cables in the plug-in's editor, in
// JUCE's own VST3 hosting on the shared X display: with the instrument on
// slot 1, the Patch page draws the cable viewer with OpenGL (the default
// patch's cable from the envelope to gate 1 included), and a cable dragged
// with the X server's mouse from the pulser's jack to gate 2's changes the
// engine's routing parameter.
#include "BrowserHostSupport.h"

#include <cmath>
#include <vector>

namespace {

using namespace pvtest;
using namespace pvtest::browserhost;

// The Patch page's button, in editor coordinates.
constexpr int kPatchTabX = kSlotViewX + 400 + 47, kPatchTabY = kSlotViewY + 4 + 15;
// The cable viewer on that page and its panel colour.
constexpr int kViewerX = kSlotViewX + 8 + 4, kViewerY = kSlotViewY + 40 + 4 + 20, kViewerW = 976, kViewerH = 276;
constexpr unsigned long kPanel = 0x161c22;
// Jack centres in the viewer: source j of 16 along the top, input i of 10 along the bottom.
juce::Point<int> Source(int j)
{
    return {kViewerX + static_cast<int>(976.0 / 16.0 * (j - 0.5)), kViewerY + 26 + 14};
}
juce::Point<int> Input(int i)
{
    return {kViewerX + static_cast<int>(97.6 * (i + 0.5)), kViewerY + kViewerH - 24 - 14};
}
constexpr const char* kGate2Parameter = "_Slot1_Scheduler_Gate2In";

class WestCoastPatch : public EditorTest {
  protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
        mPresets = std::make_unique<PresetsFolderGuard>();
        ASSERT_TRUE(FeatureWestCoastSolo());
        EditorTest::SetUp();
    }
    void TearDown() override
    {
        EditorTest::TearDown();
        mPresets.reset();
    }
    int PanelPixels() const
    {
        const auto at = OnScreen(kViewerX, kViewerY);
        int panel = 0;
        for (const unsigned long pixel : mProbe.Grab(at.x, at.y, kViewerW, kViewerH))
            panel += pixel == kPanel;
        return panel;
    }
    float Gate2() const { return StoredValue(Text(PvHost::PluginHost::ComponentState(mHost->GetState())), kGate2Parameter); }

    std::unique_ptr<PresetsFolderGuard> mPresets;
};

} // namespace

TEST_F(WestCoastPatch, APatchCableDraggedBetweenTwoJacksChangesTheEnginesRouting)
{
    ASSERT_NE(mHost->OpenEditor(kEditorX, kEditorY), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return ShowsSkin(); }, 5000));
    for (int block = 0; block < 20; ++block) {
        mHost->Render({}, 512, 512);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
    ClickAt(kSlot1PageX, kPageY);
    const auto westCoast = [&] {
        const auto at = OnScreen(kSlotViewX, kSlotViewY);
        int background = 0;
        for (const unsigned long pixel : mProbe.Grab(at.x, at.y, kSlotViewW, kSlotViewH))
            background += IsWestCoastScreenPixel(pixel);
        return background > kSlotViewW * kSlotViewH / 8;
    };
    ASSERT_TRUE(PumpUntil(westCoast, 5000, 100)) << "no west-coast screen in Slot 1 View";
    ClickAt(kPatchTabX, kPatchTabY);
    // The OpenGL pass draws the panel under the cables.
    EXPECT_TRUE(PumpUntil([&] { return PanelPixels() > kViewerW * kViewerH / 2; }, 5000, 100)) << PanelPixels();
    PumpFor(500);
    SaveEditorSnapshot("west_coast_patch.png");

    const float before = Gate2();
    ASSERT_FALSE(std::isnan(before)) << kGate2Parameter << " in the processor's state";
    EXPECT_EQ(before, 0.0f) << "gate 2 takes no source in the default patch";
    const XMouse mouse;
    const juce::Point<int> pulser = Source(3);
    const juce::Point<int> gate2 = Input(6);
    mouse.Drag(OnScreen(pulser.x, pulser.y), OnScreen(gate2.x, gate2.y));
    float after = before;
    EXPECT_TRUE(PumpUntil(
        [&] {
            mHost->Render({}, 512, 512);
            after = Gate2();
            return after != before;
        },
        5000, 50))
        << kGate2Parameter << " stays at " << after;
    // The pulser is the engine's source 3 of 0..16.
    EXPECT_NEAR(after, 3.0f / 16.0f, 1e-5f);
    PumpFor(800);
    SaveEditorSnapshot("west_coast_patch_cable.png");

    // Picked up at the input and dropped on the panel, the cable is gone and
    // gate 2 takes no source again.
    const juce::Point<int> panel(kViewerX + kViewerW / 2 + 60, kViewerY + kViewerH / 2);
    mouse.Drag(OnScreen(gate2.x, gate2.y), OnScreen(panel.x, panel.y));
    EXPECT_TRUE(PumpUntil(
        [&] {
            mHost->Render({}, 512, 512);
            return Gate2() == 0.0f;
        },
        5000, 50))
        << kGate2Parameter << " stays at " << Gate2();
}
