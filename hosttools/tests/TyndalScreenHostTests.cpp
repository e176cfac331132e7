// The digital workstation (product 15) on slot 1 of the plug-in's editor, in
// JUCE's own VST3 hosting on the shared X display, with its shipped content
// and screen. Its timbre starts as the factory bell's frames do: slices 0, 1
// and 2 switched on, the key zone and the crossfade over the whole keyboard
// (0, 0, 1, 1). The zones show where those values put them, and the slice
// box dragged with the X server's mouse selects a switched-on slice, which
// the slice line marks.
#include "BrowserHostSupport.h"
#include "FixtureBundleSupport.h"

#include <gtest/gtest.h>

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
// The first slices' points on the slice line.
constexpr int kSlicesX = kSlotViewX + 20, kSlicesY = kSlotViewY + 256, kSlicesW = 120, kSlicesH = 48;

// A copy of the built bundle (each test installs its own initial preset in it).
std::string CopyTheBundle()
{
    const fs::path modules = CopyBundle("tyndal_screen");
    return modules.empty() ? std::string() : BundleOf(modules);
}

// The bundle's initial preset puts the workstation on slot 1 with slices 1
// and 2 switched on besides slice 0.
bool FeatureBellFrames(const std::string& bundle)
{
    PvHost::PluginHost maker;
    juce::String error;
    if (!maker.Load(bundle, kRate, kMaxBlock, error) || !maker.ChooseInstrument(kTyndal))
        return false;
    std::string component = Text(PvHost::PluginHost::ComponentState(maker.GetState()));
    for (const char* slice : {"FrameEnable 1", "FrameEnable 2"}) {
        component = WithSlotOneValue(component, slice, "1");
        if (component.empty())
            return false;
    }
    const juce::MemoryBlock edited(component.data(), component.size());
    const std::string preset = Named(edited, "Solo", "Bank");
    return !preset.empty() && static_cast<bool>(InstallFeaturedPreset(preset, "Bank", "Solo"));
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
    // Pixels of a zone's middle row that its trapezoid covers.
    int Covered(int y, int h) const { return kZoneW - Count(kZoneFace, kZoneX, y + h / 2, kZoneW, 1); }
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
// left of where the edge was let go.
TEST_F(TyndalScreenHost, TheKeyZoneIsDraggedByItsEdge)
{
    ASSERT_NE(mHost->OpenEditor(kEditorX, kEditorY), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return ShowsSkin(); }, 5000));
    Settle();
    ClickAt(kSlot1PageX, kPageY);
    ASSERT_TRUE(
        PumpUntil([&] { return Count(kScreenFace, kSlotViewX, kSlotViewY, 1000, 20) > 1000 * 20 / 2; }, 5000, 100));
    PumpFor(500);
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
}
