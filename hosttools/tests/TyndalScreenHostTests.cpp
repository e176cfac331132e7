// The digital workstation (product 15) on slot 1 of the plug-in's editor, in
// JUCE's own VST3 hosting on the shared X display, with its shipped content
// and screen. Its timbre starts as the factory bell's frames do: slices 0, 1
// and 2 switched on, the key zone and the crossfade over the whole keyboard
// (0, 0, 1, 1). The zones show where those values put them, and the slice
// box dragged with the X server's mouse selects a switched-on slice, which
// the slice line marks; the key zone dragged moves the partial's zone and its
// sound, and a click on the slice line adds a slice where it was clicked.
#include "BrowserHostSupport.h"
#include "FixtureBundleSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace pvtest;
using namespace pvtest::browserhost;
using namespace pvtest::fixturebundle;

constexpr int kTyndal = 15;
// The screen's background, and the key zone's face and outline colour.
constexpr unsigned long kScreenFace = 0x141821;
constexpr unsigned long kZoneFace = 0x1c2230;
// The key zone and the crossfade in the slot view (960 wide), and the slice box.
constexpr int kZoneX = kSlotViewX + 20, kZoneY = kSlotViewY + 370, kZoneW = 960, kZoneH = 48;
constexpr int kFadeY = kSlotViewY + 440, kFadeH = 36;
constexpr int kSliceBoxX = kSlotViewX + 926, kSliceBoxY = kSlotViewY + 228, kSliceBoxW = 54, kSliceBoxH = 22;
constexpr int kSliceX = kSliceBoxX + kSliceBoxW / 2, kSliceY = kSliceBoxY + kSliceBoxH / 2;
// The first slices' points on the slice line, and the line itself (its centre row).
constexpr int kSlicesX = kSlotViewX + 20, kSlicesY = kSlotViewY + 256, kSlicesW = 120, kSlicesH = 48;
constexpr int kLineX = kSlotViewX + 34, kLineW = 932, kLineY = kSlotViewY + 252 + 28;
// A slice's point is drawn in this colour (its rim may be lighter).
constexpr unsigned long kSlicePoint = 0x46ffed;

// A copy of the built bundle (each test installs its own initial preset in it).
std::string CopyTheBundle()
{
    const fs::path modules = CopyBundle("tyndal_screen");
    return modules.empty() ? std::string() : BundleOf(modules);
}

// The factory bell, whose slices 0, 1 and 2 are switched on, is the initial
// preset: the workstation starts on slot 1 with it, sounding.
bool FeatureBellFrames(const std::string& bundle)
{
    const juce::File source = juce::File(bundle).getChildFile("Contents/preset/Tyndal Zorv");
    const juce::File target = PresetsFolder().getChildFile("Tyndal Zorv");
    if (!source.isDirectory() || !source.copyDirectoryTo(target) ||
        !target.getChildFile("Factory/Factory/Frame Bell").existsAsFile())
        return false;
    return PresetsFolder()
        .getChildFile("presets.featured.xml")
        .replaceWithText("<rootnode version=\"1000000\"><item path=\"/Tyndal Zorv/Factory/Factory/Frame Bell\"/>"
                         "</rootnode>");
}

class TyndalScreenHost : public FixtureBundleTest<CopyTheBundle> {
  protected:
    void SetUp() override
    {
        FixtureBundleTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(FeatureBellFrames(mBundle));
        EditorTest::SetUp();
    }
    void Settle()
    {
        for (int block = 0; block < 40; ++block) {
            mHost->Render({}, 512, 512);
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        }
    }
    int Count(unsigned long colour, int x, int y, int w, int h) const
    {
        const auto at = OnScreen(x, y);
        int count = 0;
        for (const unsigned long pixel : mProbe.Grab(at.x, at.y, w, h))
            count += pixel == colour;
        return count;
    }
    // The editor opened on the workstation's slot page.
    void OpenTheSlotPage()
    {
        ASSERT_NE(mHost->OpenEditor(kEditorX, kEditorY), nullptr);
        ASSERT_TRUE(PumpUntil([&] { return ShowsSkin(); }, 5000));
        Settle();
        ClickAt(kSlot1PageX, kPageY);
        ASSERT_TRUE(
            PumpUntil([&] { return Count(kScreenFace, kSlotViewX, kSlotViewY, 1000, 20) > 1000 * 20 / 2; }, 5000, 100));
        PumpFor(500);
    }
    // Pixels of a zone's middle row that its trapezoid covers.
    int Covered(int y, int h) const { return kZoneW - Count(kZoneFace, kZoneX, y + h / 2, kZoneW, 1); }
    // Pixels of slice points within `reach` of the line's x, in the rows around the line.
    int SlicePointsNear(int x, int reach) const
    {
        return Count(kSlicePoint, x - reach, kLineY - 20, 2 * reach + 1, 41);
    }
    static float Decibels(float peak) { return 20.0f * std::log10(std::max(peak, 1e-9f)); }
    std::vector<unsigned long> Grab(int x, int y, int w, int h) const
    {
        const auto at = OnScreen(x, y);
        return mProbe.Grab(at.x, at.y, w, h);
    }
};

} // namespace

TEST_F(TyndalScreenHost, TheZonesShowWhereTheirValuesPutThemAndTheSliceBoxSelectsASwitchedOnSlice)
{
    ASSERT_NE(mHost->OpenEditor(kEditorX, kEditorY), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return ShowsSkin(); }, 5000));
    Settle();
    ClickAt(kSlot1PageX, kPageY);
    const bool shown =
        PumpUntil([&] { return Count(kScreenFace, kSlotViewX, kSlotViewY, 1000, 20) > 1000 * 20 / 2; }, 5000, 100);
    SaveEditorSnapshot("tyndal_screen_slot1.png");
    ASSERT_TRUE(shown) << Count(kScreenFace, kSlotViewX, kSlotViewY, 1000, 20);

    // Zones from key 0 to key 127: the trapezoids cover the widgets' width.
    EXPECT_GT(Covered(kZoneY, kZoneH), kZoneW * 9 / 10) << "the key zone";
    EXPECT_GT(Covered(kFadeY, kFadeH), kZoneW * 9 / 10) << "the crossfade";

    // The slice box dragged up beyond the last slice: it shows a switched-on
    // slice (one digit, 2 of 0..50, where it read 0 whatever the drag), and
    // the slice line marks that slice instead of the first.
    const int digitsBefore = LightPixels(kSliceBoxX, kSliceBoxY, kSliceBoxW, kSliceBoxH);
    const std::vector<unsigned long> boxBefore = Grab(kSliceBoxX, kSliceBoxY, kSliceBoxW, kSliceBoxH);
    const std::vector<unsigned long> slicesBefore = Grab(kSlicesX, kSlicesY, kSlicesW, kSlicesH);
    ASSERT_GT(digitsBefore, 0);
    XMouse().Drag(OnScreen(kSliceX, kSliceY), OnScreen(kSliceX, kSliceY - 120));
    const bool moved = PumpUntil(
        [&] {
            mHost->Render({}, 512, 512);
            return Grab(kSliceBoxX, kSliceBoxY, kSliceBoxW, kSliceBoxH) != boxBefore;
        },
        5000, 50);
    PumpFor(200);
    SaveEditorSnapshot("tyndal_screen_slice_dragged.png");
    EXPECT_TRUE(moved) << "the slice box stays on slice 0";
    EXPECT_LT(LightPixels(kSliceBoxX, kSliceBoxY, kSliceBoxW, kSliceBoxH), digitsBefore * 3 / 2)
        << "a slice with two digits (one that is switched off) was selected";
    EXPECT_NE(Grab(kSlicesX, kSlicesY, kSlicesW, kSlicesH), slicesBefore) << "the slice line marks the same slice";
}

// The key zone's handles are drawn, and a press on its left edge, beside
// the handles, drags the fade-in's start along: the zone then leaves the keys
// left of where the edge was let go. The first partial's zone follows, and
// with it the sound: a low key loses that partial (the tierce, a partial of
// its own, still rings), a high key sounds as before.
TEST_F(TyndalScreenHost, TheKeyZoneIsDraggedByItsEdgeAndThePartialFollows)
{
    OpenTheSlotPage();
    if (HasFatalFailure())
        return;
    const auto peakOf = [&](int key) {
        return PvHost::PluginHost::Peak(mHost->Render({{0, 11025, key, 0.8f}}, 33075, 512));
    };
    const float lowBefore = peakOf(36), highBefore = peakOf(84);
    ASSERT_GT(lowBefore, 0.05f) << "the bell sounds";
    ASSERT_EQ(SlotOneValue("PartialKBDEnvStart 1"), 0.0f);

    // The handle of the zone's top-left corner is drawn (the zone's own face is dark).
    EXPECT_GT(LightPixels(kZoneX, kZoneY, 14, 14), 10) << "the corner's handle is drawn";
    XMouse().Drag(OnScreen(kZoneX + 3, kZoneY + kZoneH - 12), OnScreen(kZoneX + 303, kZoneY + kZoneH - 12), 20);
    Settle();
    PumpFor(300);
    SaveEditorSnapshot("tyndal_screen_zone_dragged.png");
    // 300 px of 960 are about 40 of the 128 keys: the zone starts there.
    const int covered = Covered(kZoneY, kZoneH);
    EXPECT_GT(covered, kZoneW - 300 - 20) << "the zone's left part";
    EXPECT_LT(covered, kZoneW - 300 + 20) << "the zone's left part";
    EXPECT_NEAR(SlotOneValue("PartialKBDEnvStart 1") * 127.0f, 40.0f, 3.0f) << "the first partial's zone";
    EXPECT_EQ(SlotOneValue("PartialKBDEnvIn 1"), SlotOneValue("PartialKBDEnvStart 1")) << "the fade came along";
    EXPECT_LT(Decibels(peakOf(36)), Decibels(lowBefore) - 6.0f) << "the low key lost its first partial";
    EXPECT_NEAR(Decibels(peakOf(84)), Decibels(highBefore), 1.0f) << "a key inside the zone sounds as before";
}

// A click in the middle of the time-slice line adds a slice there: its point
// is drawn under the click, and its time is the one the click's place stands for.
TEST_F(TyndalScreenHost, AClickOnTheSliceLineAddsASliceWhereItWasClicked)
{
    OpenTheSlotPage();
    if (HasFatalFailure())
        return;
    ASSERT_EQ(SlotOneValue("FrameEnable 3"), 0.0f);
    const int clickX = kLineX + kLineW / 2;
    EXPECT_EQ(SlicePointsNear(clickX, 40), 0) << "no slice there before";
    ClickAt(clickX, kLineY);
    Settle();
    PumpFor(300);
    SaveEditorSnapshot("tyndal_screen_slice_added.png");
    EXPECT_EQ(SlotOneValue("FrameEnable 3"), 1.0f) << "the slice after the last one";
    EXPECT_GT(SlicePointsNear(clickX, 5), 20) << "the new slice's point is drawn under the click";
    EXPECT_EQ(SlicePointsNear(clickX + 20, 10), 0) << "and not beside it";
}
