// The west-coast synthesizer's gravity field in the plug-in's editor, in
// JUCE's own VST3 hosting on the shared X display: with the instrument on
// slot 1, the slot page shows its screen, the field page draws the gravity
// screen with OpenGL, and a planet dragged with the X server's mouse from the
// toolbox into the field is drawn where it was dropped.
#include "BrowserHostSupport.h"

#include <vector>

namespace {

using namespace pvtest;
using namespace pvtest::browserhost;

// The field page's button and the gravity screen on that page, in editor coordinates.
constexpr int kFieldTabX = kSlotViewX + 596 + 47, kFieldTabY = kSlotViewY + 4 + 15;
constexpr int kFieldX = kSlotViewX + 8 + 4, kFieldY = kSlotViewY + 40 + 4 + 20, kFieldW = 976, kFieldH = 436;
// The frame around the screen.
constexpr unsigned long kFrameFace = 0x223140;
// The gravity page's button and its on/off switch.
constexpr int kGravityTabX = kSlotViewX + 694 + 47, kGravityTabY = kFieldTabY;
constexpr int kGravitySwitchX = kSlotViewX + 8 + 9 + 56, kGravitySwitchY = kSlotViewY + 40 + 4 + 77 + 12;
// A point of the field in world units (the field is twice as wide as high), in editor coordinates.
juce::Point<int> World(float x, float y)
{
    return {kFieldX + static_cast<int>(x * kFieldH), kFieldY + static_cast<int>(y * kFieldH)};
}

class WestCoastField : public EditorTest {
  protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
        mPresets = std::make_unique<PresetsFolderGuard>();
        // Processor and controller both start with the instrument on slot 1.
        ASSERT_TRUE(FeatureWestCoastSolo());
        EditorTest::SetUp();
    }
    void TearDown() override
    {
        EditorTest::TearDown();
        mPresets.reset();
    }
    // Pixels of the field that are neither the frame's face nor black.
    int DrawnPixels(int x, int y, int w, int h) const
    {
        const auto at = OnScreen(x, y);
        int drawn = 0;
        for (const unsigned long pixel : mProbe.Grab(at.x, at.y, w, h))
            drawn += pixel != kFrameFace && pixel != 0;
        return drawn;
    }
    void Settle()
    {
        for (int block = 0; block < 40; ++block) {
            mHost->Render({}, 512, 512);
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        }
    }

    std::unique_ptr<PresetsFolderGuard> mPresets;
};

} // namespace

TEST_F(WestCoastField, TheFieldPageDrawsTheGravityScreenAndADroppedPlanetShowsWhereItFell)
{
    ASSERT_NE(mHost->OpenEditor(kEditorX, kEditorY), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return ShowsSkin(); }, 5000));
    Settle();
    ClickAt(kSlot1PageX, kPageY);
    const auto westCoast = [&] {
        const auto at = OnScreen(kSlotViewX, kSlotViewY);
        int background = 0;
        for (const unsigned long pixel : mProbe.Grab(at.x, at.y, kSlotViewW, kSlotViewH))
            background += IsWestCoastScreenPixel(pixel);
        return background > kSlotViewW * kSlotViewH / 4;
    };
    ASSERT_TRUE(PumpUntil(westCoast, 5000, 100)) << "no west-coast screen in Slot 1 View";
    // The gravity generator on: the field is no longer veiled.
    ClickAt(kGravityTabX, kGravityTabY);
    PumpFor(300);
    ClickAt(kGravitySwitchX, kGravitySwitchY);
    PumpFor(300);
    ClickAt(kFieldTabX, kFieldTabY);
    // The screen fades in over its first frames: the grid covers the field.
    EXPECT_TRUE(PumpUntil([&] { return DrawnPixels(kFieldX, kFieldY, kFieldW, kFieldH) > kFieldW * kFieldH / 2; },
                          5000, 100))
        << DrawnPixels(kFieldX, kFieldY, kFieldW, kFieldH);
    PumpFor(800);
    SaveEditorSnapshot("west_coast_field.png");

    // The toolbox's planet (its home in the column right of the world) dragged into the field.
    const juce::Point<int> drop = World(0.8f, 0.5f);
    const auto area = [&] {
        const auto at = OnScreen(drop.x - 100, drop.y - 100);
        return mProbe.Grab(at.x, at.y, 200, 200);
    };
    const std::vector<unsigned long> before = area();
    const XMouse mouse;
    const juce::Point<int> spare = World(2.1425f, 0.375f);
    mouse.Drag(OnScreen(spare.x, spare.y), OnScreen(drop.x, drop.y));
    Settle();
    PumpFor(800);
    SaveEditorSnapshot("west_coast_field_planet.png");
    // The planet's core, halo and rings now cover the ground around the drop.
    const std::vector<unsigned long> after = area();
    ASSERT_EQ(after.size(), before.size());
    int changed = 0;
    for (size_t i = 0; i < after.size(); ++i)
        changed += after[i] != before[i];
    EXPECT_GT(changed, 200 * 200 / 4) << "nothing drawn where the planet fell";
}
