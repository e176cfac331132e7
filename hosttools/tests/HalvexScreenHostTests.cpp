// The sampling workstation's screen in the plug-in's editor, in JUCE's own
// VST3 hosting on the shared X display: with the workstation on slot 1 (a
// factory preset with a sample on its first voice), the slot page shows the
// screen built from "Halvex Zorv_gui.xml" (its sample panel and its keyboard
// picture, the sample's markers and the OpenGL views of its waveform), and
// the first voice's level knob and the sample's start marker dragged with the
// X server's mouse move the processor's values; its letter keys play their
// sounds.
#include "BrowserHostSupport.h"

#include <algorithm>
#include <array>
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
constexpr int kKeysX = kSlotViewX + 576 + 8, kKeysY = kSlotViewY + 8 + 60, kKeysW = 400, kKeysH = 162;
// The waveform (and the markers over it), and the start marker's grip at
// the top of its left edge while the sample starts at its first segment.
constexpr int kWaveX = kPanelX + 8, kWaveY = kPanelY + 28, kWaveW = 544, kWaveH = 200;
constexpr int kStartGripX = kWaveX + 4, kStartGripY = kWaveY + 8;
// The portion picker under the waveform and the 3-D view under it on the left.
constexpr int kPortionX = kWaveX, kPortionY = kPanelY + 248, kPortionW = kWaveW, kPortionH = 40;
constexpr int kDepthX = kWaveX, kDepthY = kPanelY + 310, kDepthW = 232, kDepthH = 166;

// The waveform's cyan curve and glow, and the 3-D view's green curves.
bool IsCurveCyan(unsigned long p)
{
    return ((p >> 16) & 0xff) < 0x80 && ((p >> 8) & 0xff) > 0x90 && (p & 0xff) > 0x90;
}
bool IsCurveGreen(unsigned long p)
{
    const unsigned long r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
    return g > 0x60 && g > r + 0x20 && g > b + 0x10;
}

// The factory library of the bundle copied into the presets folder (its
// stamp kept), and one of its workstation presets with a sample on the first
// voice named the initial preset: a preset file as the product writes it, so
// that processor and controller both start with it, the sample's path
// included.
bool FeatureWorkstationWithSample()
{
    const juce::File source = juce::File(PV_BUNDLE_PATH).getChildFile("Contents/preset/Halvex Zorv");
    const juce::File target = PresetsFolder().getChildFile("Halvex Zorv");
    if (!source.isDirectory() || !source.copyDirectoryTo(target))
        return false;
    if (!target.getChildFile("Factory/Factory/Felt Piano").existsAsFile())
        return false;
    return PresetsFolder()
        .getChildFile("presets.featured.xml")
        .replaceWithText("<rootnode version=\"1000000\"><item path=\"/Halvex Zorv/Factory/Factory/Felt Piano\"/>"
                         "</rootnode>");
}

class HalvexScreen : public EditorTest {
  protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
        mPresets = std::make_unique<PresetsFolderGuard>();
        ASSERT_TRUE(FeatureWorkstationWithSample());
        EditorTest::SetUp();
    }
    void TearDown() override
    {
        EditorTest::TearDown();
        mPresets.reset();
    }
    // The processor's own value of a parameter of the first voice.
    float VoiceValue(const std::string& name)
    {
        return StoredValue(Text(PvHost::PluginHost::ComponentState(mHost->GetState())),
                           "_Slot1_Voice1_Palmyre_Voice_" + name);
    }

    std::unique_ptr<PresetsFolderGuard> mPresets;
};

} // namespace

TEST_F(HalvexScreen, TheSlotPageShowsTheSampleAndItsKnobAndStartMarkerDraggedThroughTheXServerMoveTheEngine)
{
    EXPECT_EQ(PvHost::PluginHost::SlotInstruments(PvHost::PluginHost::ComponentState(mHost->GetState())).first,
              kHalvex);
    ASSERT_NE(mHost->OpenEditor(kEditorX, kEditorY), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return ShowsSkin(); }, 5000));
    Settle();
    ClickAt(kSlot1PageX, kPageY);
    // The sample panel's face fills its title row.
    const auto panel = [&] { return Count(kPanelFace, kPanelX, kPanelY + 2, kPanelW, 20) > kPanelW * 20 / 2; };
    const bool shown = PumpUntil(panel, 5000, 100);
    SaveEditorSnapshot("halvex_screen_hosted.png");
    ASSERT_TRUE(shown) << "no sampling-workstation screen in Slot 1 View";
    // The keyboard picture beside the sample panel.
    EXPECT_GT(CountWhere(kKeysX, kKeysY, kKeysW, kKeysH, [](unsigned long p) { return p > 0xc0c0c0; }), 200)
        << "no key letters drawn";

    // The first voice's level knob dragged upwards with the X server's mouse.
    const float before = VoiceValue("Level");
    ASSERT_FALSE(std::isnan(before));
    XMouse().Drag(OnScreen(kLevelX, kLevelY), OnScreen(kLevelX, kLevelY - 60));
    Settle();
    PumpFor(300);
    EXPECT_GT(VoiceValue("Level"), before + 0.05f) << "the engine's level did not move";
    SaveEditorSnapshot("halvex_screen_hosted_level.png");

    // The engine's record of the sample reaches the markers: its end marker
    // (amber) stands at the right end of the wave area. The start marker
    // dragged to the right moves the engine's sample start.
    const auto endMarker = [&] {
        return CountWhere(kWaveX + kWaveW - 24, kWaveY, 24, kWaveH, [](unsigned long p) {
                   return ((p >> 16) & 0xff) > 0xe0 && ((p >> 8) & 0xff) > 0x90 && ((p >> 8) & 0xff) < 0xe0 &&
                          (p & 0xff) < 0x80;
               }) > 20;
    };
    const bool shownRecord = PumpUntil(
        [&] {
            Settle();
            return endMarker();
        },
        8000, 100);
    SaveEditorSnapshot("halvex_screen_hosted_sample.png");
    ASSERT_TRUE(shownRecord) << "the first voice's sample did not reach its markers";
    // The OpenGL views draw the same record: the painted interface over
    // them leaves their areas to the OpenGL pass.
    struct View {
        const char* name;
        int x, y, w, h;
        bool (*is)(unsigned long);
        int least;
    };
    const std::array<View, 3> views{{{"waveform viewer", kWaveX, kWaveY, kWaveW, kWaveH, IsCurveCyan, 2000},
                                     {"portion picker", kPortionX, kPortionY, kPortionW, kPortionH, IsCurveCyan, 500},
                                     {"3-D view", kDepthX, kDepthY, kDepthW, kDepthH, IsCurveGreen, 1000}}};
    const auto drawn = [&](const View& view) {
        return CountWhere(view.x, view.y, view.w, view.h, view.is) > view.least;
    };
    // The OpenGL pass follows the painted frame that showed the markers.
    PumpUntil([&] { return std::all_of(views.begin(), views.end(), drawn); }, 2000, 100);
    for (const View& view : views)
        EXPECT_GT(CountWhere(view.x, view.y, view.w, view.h, view.is), view.least)
            << "the " << view.name << " is blank";
    const float start = VoiceValue("StartSeg");
    ASSERT_FALSE(std::isnan(start));
    XMouse().Drag(OnScreen(kStartGripX, kStartGripY), OnScreen(kStartGripX + 150, kStartGripY));
    Settle();
    PumpFor(300);
    EXPECT_GT(VoiceValue("StartSeg"), start + 0.05f) << "the engine's sample start did not move";
    SaveEditorSnapshot("halvex_screen_hosted_start.png");
}

// The letter keys of the keyboard picture play their short sounds through
// the engine's preview, one press after the other, and leave the preset as
// it was (its name unmarked).
TEST_F(HalvexScreen, TheKeyboardPicturesLetterKeysSoundAndLeaveThePresetUnmodified)
{
    ASSERT_NE(mHost->OpenEditor(kEditorX, kEditorY), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return ShowsSkin(); }, 5000));
    Settle();
    ClickAt(kSlot1PageX, kPageY);
    ASSERT_TRUE(
        PumpUntil([&] { return Count(kPanelFace, kPanelX, kPanelY + 2, kPanelW, 20) > kPanelW * 20 / 2; }, 5000, 100));
    Settle();
    ASSERT_FALSE(MarkedModified());
    ASSERT_LT(PvHost::PluginHost::Peak(mHost->Render({}, 22050, 512)), 1e-4f) << "silent before a key";
    // E and A, where the picture shows them.
    const struct {
        const char* mLetter;
        int mX, mY;
    } keys[] = {{"E", kKeysX + 102, kKeysY + 32}, {"A", kKeysX + 36, kKeysY + 84}};
    for (const auto& key : keys) {
        ClickAt(key.mX, key.mY);
        float peak = 0.0f;
        for (int block = 0; block < 60; ++block) {
            peak = std::max(peak, PvHost::PluginHost::Peak(mHost->Render({}, 512, 512)));
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        }
        EXPECT_GT(20.0f * std::log10(std::max(peak, 1e-9f)), -40.0f) << key.mLetter << " sounds";
        EXPECT_FALSE(MarkedModified()) << key.mLetter << " left the preset unmodified";
        // The next key is measured once this one's sound has ended.
        for (int block = 0; block < 500 && PvHost::PluginHost::Peak(mHost->Render({}, 512, 512)) > 1e-4f; ++block) {
        }
    }
    SaveEditorSnapshot("halvex_screen_keys_played.png");
}
