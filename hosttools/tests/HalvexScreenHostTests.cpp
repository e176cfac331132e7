// The sampling workstation's screen in the plug-in's editor, in JUCE's own
// VST3 hosting on the shared X display: with the workstation on slot 1, the
// slot page shows the screen built from "Halvex Zorv_gui.xml" (its sample
// panel and its keyboard picture), and the first voice's level knob dragged
// with the X server's mouse moves the processor's value.
#include "BrowserHostSupport.h"

#include <cmath>
#include <functional>
#include <string>

namespace {

using namespace pvtest;
using namespace pvtest::browserhost;

// The first voice's sample panel, its level knob's centre and the keyboard
// picture, in editor coordinates.
constexpr int kPanelX = kSlotViewX + 8, kPanelY = kSlotViewY + 8, kPanelW = 560;
constexpr unsigned long kPanelFace = 0x1f2b36;
constexpr int kLevelX = kPanelX + 260 + 24, kLevelY = kPanelY + 310 + 24;
constexpr int kKeysX = kSlotViewX + 576 + 8, kKeysY = kSlotViewY + 8 + 340, kKeysW = 400, kKeysH = 162;

// The workstation on slot 1 as the featured initial preset, so that
// processor and controller both start with it.
bool FeatureWorkstationSolo()
{
    PvHost::PluginHost maker;
    juce::String error;
    if (!maker.Load(PV_BUNDLE_PATH, kRate, kMaxBlock, error) || !maker.ChooseInstrument(kHalvex))
        return false;
    const std::string preset = Named(PvHost::PluginHost::ComponentState(maker.GetState()), "Solo", "Bank");
    return !preset.empty() && static_cast<bool>(InstallFeaturedPreset(preset, "Bank", "Solo"));
}

class HalvexScreen : public EditorTest {
  protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
        mPresets = std::make_unique<PresetsFolderGuard>();
        ASSERT_TRUE(FeatureWorkstationSolo());
        EditorTest::SetUp();
    }
    void TearDown() override
    {
        EditorTest::TearDown();
        mPresets.reset();
    }
    void Settle()
    {
        for (int block = 0; block < 40; ++block) {
            mHost->Render({}, 512, 512);
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        }
    }
    int Count(int x, int y, int w, int h, const std::function<bool(unsigned long)>& is) const
    {
        const auto at = OnScreen(x, y);
        int count = 0;
        for (const unsigned long pixel : mProbe.Grab(at.x, at.y, w, h))
            count += is(pixel);
        return count;
    }
    // The processor's own value of the first voice's level.
    float Level()
    {
        return StoredValue(Text(PvHost::PluginHost::ComponentState(mHost->GetState())),
                           "_Slot1_Voice1_Palmyre_Voice_Level");
    }

    std::unique_ptr<PresetsFolderGuard> mPresets;
};

} // namespace

TEST_F(HalvexScreen, TheSlotPageShowsTheScreenAndAKnobDraggedThroughTheXServerMovesTheEngineValue)
{
    EXPECT_EQ(PvHost::PluginHost::SlotInstruments(PvHost::PluginHost::ComponentState(mHost->GetState())).first,
              kHalvex);
    ASSERT_NE(mHost->OpenEditor(kEditorX, kEditorY), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return ShowsSkin(); }, 5000));
    Settle();
    ClickAt(kSlot1PageX, kPageY);
    // The sample panel's face fills its part of the slot view.
    const auto panel = [&] {
        return Count(kPanelX, kPanelY + 240, kPanelW, 40, [](unsigned long p) { return p == kPanelFace; }) >
               kPanelW * 40 / 4;
    };
    const bool shown = PumpUntil(panel, 5000, 100);
    SaveEditorSnapshot("halvex_screen_hosted.png");
    ASSERT_TRUE(shown) << "no sampling-workstation screen in Slot 1 View";
    // The keyboard picture under the library.
    EXPECT_GT(Count(kKeysX, kKeysY, kKeysW, kKeysH, [](unsigned long p) { return p > 0xc0c0c0; }), 200)
        << "no key letters drawn";

    // The first voice's level knob dragged upwards with the X server's mouse.
    const float before = Level();
    ASSERT_FALSE(std::isnan(before));
    XMouse().Drag(OnScreen(kLevelX, kLevelY), OnScreen(kLevelX, kLevelY - 60));
    Settle();
    PumpUntil([] { return false; }, 300);
    EXPECT_GT(Level(), before + 0.05f) << "the engine's level did not move";
    SaveEditorSnapshot("halvex_screen_hosted_level.png");
}
