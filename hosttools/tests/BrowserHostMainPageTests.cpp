// The main window's mixer page driven through the X server as a musician uses
// it: on "Bass and Keys" (the west-coast bass below the split, the sampled
// piano from it up) slot 2's volume knob at zero silences the piano, and the
// split point dragged up gives the bass the keys above the old split; on
// "Tide and Tines" another effect type on send 1 changes what is heard.
#include "BrowserHostSupport.h"

#include <cmath>

using namespace pvtest::browserhost;
using pvtest::Rms;

namespace {

// The bottom bar's mixer button, and on the mixer page: slot 2's volume knob
// and the split point's field.
constexpr int kMixerPageX = 298 + 45;
constexpr int kSlot2VolumeX = 504 + 6 + 16 + 22, kSlot2VolumeY = 44 + 142 + 84 + 15 + 22;
constexpr int kSplitPointX = 8 + 330 + 35, kSplitPointY = 44 + 374 + 5 + 12;
// Send 1's effect type (a menu opens below it).
constexpr int kSend1TypeX = 8 + 80 + 75, kSend1TypeY = 44 + 414 + 4 + 12;
// Keys of "Bass and Keys": the bass below the split at C3 (48), the piano from it up.
constexpr int kBassKey = 36, kPianoKey = 64, kAboveTheSplit = 50;

class BrowserHostMainPage : public BrowserHost {
  protected:
    std::string State() { return pvtest::Text(PvHost::PluginHost::ComponentState(mHost->GetState())); }
    float Stored(const std::string& name) { return pvtest::StoredValue(State(), name); }
    // The factory preset the search finds first, loaded by a click on its row.
    Loaded LoadSearched(const std::string& query)
    {
        const XKeyboard keys;
        ClickAt(kSearchX, kSearchY);
        pvtest::PumpUntil([] { return false; }, 300);
        keys.Type(query);
        pvtest::PumpUntil([] { return false; }, 1500);
        return ClickRow(0);
    }
    // A held key through the plug-in: the level of its second half.
    double KeyLevel(int key, juce::AudioBuffer<float>* kept = nullptr)
    {
        const int frames = static_cast<int>(pvtest::kRate * 0.6);
        const std::vector<PvHost::Note> note = {{0, frames * 2, key, 0.8f}};
        const juce::AudioBuffer<float> out = mHost->Render(note, frames, 512);
        juce::AudioBuffer<float> end;
        mHost->RenderBlock(end, frames * 2 - 1, 512, note);
        mHost->Render({}, static_cast<int>(pvtest::kRate * 1.5), 512);
        if (kept)
            *kept = out;
        return Rms(out, frames / 2, frames);
    }
    // Drags vertically from a point of the editor and renders until the stored
    // value of the parameter moves; the value then.
    float DragUntilMoved(int x, int y, int lift, const std::string& parameter)
    {
        const float before = Stored(parameter);
        const XMouse mouse;
        mouse.Drag(OnScreen(x, y), OnScreen(x, y - lift), 16);
        float after = before;
        pvtest::PumpUntil(
            [&] {
                mHost->Render({}, 512, 512);
                after = Stored(parameter);
                return after != before;
            },
            5000, 50);
        pvtest::PumpUntil([] { return false; }, 300);
        mHost->Render({}, 512, 512);
        return Stored(parameter);
    }
};

} // namespace

TEST_F(BrowserHostMainPage, TheMixerPageDrivesTheSlotVolumeAndTheSplitOfBassAndKeys)
{
    using namespace pvtest;
    OpenOnTheLibrary();
    const Loaded loaded = LoadSearched("bass and keys");
    ASSERT_EQ(loaded.mName, "Bass and Keys");
    RenderUntilTakenOver();
    ClickAt(kMixerPageX, kPageY);
    PumpUntil([] { return false; }, 800);
    SaveEditorSnapshot("browser_host_mixer_page.png");

    EXPECT_GT(KeyLevel(kPianoKey), 1e-3) << "the piano";
    // Slot 2's volume dragged to the bottom silences the piano, and a key above the split is not the bass's.
    const float gain = DragUntilMoved(kSlot2VolumeX, kSlot2VolumeY, -400, "SLOT2_GAIN");
    EXPECT_EQ(gain, 0.0f);
    EXPECT_LT(KeyLevel(kPianoKey), 1e-4) << "the piano with slot 2 at zero";
    EXPECT_LT(KeyLevel(kAboveTheSplit), 1e-4) << "key " << kAboveTheSplit << " with slot 2 at zero";
    EXPECT_GT(KeyLevel(kBassKey), 1e-3) << "the bass";

    // The split point dragged up: the bass plays the key that was above the split.
    const float split = DragUntilMoved(kSplitPointX, kSplitPointY, 120, "Slot2_LowNote");
    ASSERT_GT(split * 127.0f, kAboveTheSplit + 0.5f) << "slot 2 starts at key " << split * 127.0f;
    EXPECT_GT(KeyLevel(kAboveTheSplit), 1e-3) << "the bass on key " << kAboveTheSplit;
    SaveEditorSnapshot("browser_host_mixer_page_after.png");
}

TEST_F(BrowserHostMainPage, AnotherEffectTypeOnSendOneChangesTheSound)
{
    using namespace pvtest;
    OpenOnTheLibrary();
    // The initial preset sends both slots to a reverb on send 1.
    ASSERT_EQ(std::string(mHost->CurrentPresetName()), "Tide and Tines");
    RenderUntilTakenOver();
    ClickAt(kMixerPageX, kPageY);
    PumpUntil([] { return false; }, 800);
    // The tail after the key is let go: the reverb's.
    const auto tail = [&] {
        const int frames = static_cast<int>(kRate * 0.5);
        const std::vector<PvHost::Note> note = {{0, frames * 2, 60, 0.8f}};
        mHost->Render(note, frames, 512);
        juce::AudioBuffer<float> release;
        mHost->RenderBlock(release, frames * 2 - 1, 512, note);
        const juce::AudioBuffer<float> after = mHost->Render({}, static_cast<int>(kRate * 1.0), 512);
        mHost->Render({}, static_cast<int>(kRate * 3.0), 512);
        return Rms(after, static_cast<int>(kRate * 0.3), static_cast<int>(kRate * 1.0));
    };
    const double reverb = tail();
    ASSERT_GT(reverb, 1e-5);
    const float type = Stored("Send1_FXTYPE");
    ASSERT_FALSE(std::isnan(type));

    // The type's menu, and its first entry ("None") taken with the keys.
    ClickAt(kSend1TypeX, kSend1TypeY);
    PumpUntil([] { return false; }, 800);
    SaveEditorSnapshot("browser_host_send1_menu.png");
    const XKeyboard keys;
    keys.FocusAt(OnScreen(kSend1TypeX, kSend1TypeY + 40));
    keys.Press(XK_Down);
    keys.Press(XK_Return);
    ASSERT_TRUE(PumpUntil(
        [&] {
            mHost->Render({}, 512, 512);
            return Stored("Send1_FXTYPE") != type;
        },
        5000, 50))
        << "send 1 keeps its effect";
    EXPECT_EQ(Stored("Send1_FXTYPE"), 0.0f);
    const double none = tail();
    EXPECT_GT(std::fabs(none - reverb), 0.2 * reverb)
        << "the tail without the reverb: " << none << " against " << reverb;
    SaveEditorSnapshot("browser_host_send1_none.png");
}
