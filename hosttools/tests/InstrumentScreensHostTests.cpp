// The screens of the tine piano, the reed piano, the clavichord and the
// expander synth in the plug-in's editor, in JUCE's own VST3 hosting on the
// shared X display: with one of the instrument's factory presets on slot 1
// (named the initial preset, so that processor and controller start with
// it), the slot page shows the shipped screen; three of its controls, each in
// a section of its own, dragged with the X server's mouse, move the
// processor's values and change the rendered note, and the preset is then
// marked modified. The controls' places are read from the shipped skin.
#include "BrowserHostSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace pvtest;
using namespace pvtest::browserhost;

// The screens' background (scripts/skin/skinlib.py).
constexpr unsigned long kScreenFace = 0x1b2129;

struct Drag {
    const char* mPage;  // the page the control is on
    const char* mTitle; // the control's title in the skin
    const char* mState; // its parameter as the processor's state names it on slot 1
};

struct Instrument {
    int mId;
    const char* mLabel;  // the product label: its skin and preset folder
    const char* mPrefix; // the titles of its screen
    const char* mPreset; // the factory preset it starts with
    Drag mDrags[3];
};

const Instrument kInstruments[] = {
    {17,
     "Corvell Zorv",
     "Corvell",
     "Clean Tines",
     {{"Piano", "Corvell Piano Hammer Corvell_Hammer_Hardness", "Corvell_Hammer_Hardness"},
      {"Piano", "Corvell Piano Tone circuit Corvell_Tone_Circuit_Volume", "Corvell_Tone_Circuit_Volume"},
      {"Piano", "Corvell Piano Pedals Corvell_Volume_pedal", "Corvell_Volume_pedal"}}},
    {9,
     "Brisant Zorv2",
     "Brisant",
     "Plate Ballad",
     {{"Piano", "Brisant Piano Hammer and noises Brisant_Hammer_Hardness", "Brisant_Hammer_Hardness"},
      {"Piano", "Brisant Piano Reed and pickup Brisant_Volume", "Brisant_Volume"},
      {"Output", "Brisant Output Plate reverb Brisant_Reverb_Mix", "Brisant_Reverb_Mix"}}},
    {23,
     "Strumek Zorv",
     "Strumek",
     "Bright Bite",
     {{"Clavichord", "Strumek Clavichord Hammer Hammer Hardness", "Hammer Hardness"},
      {"Clavichord", "Strumek Clavichord Output Volume", "Volume"},
      {"Clavichord", "Strumek Clavichord Tone switches Tone Volume", "Tone Volume"}}},
    {8,
     "Quillon Zorv2",
     "Quillon",
     "Pluck",
     {{"Voice", "Quillon Voice Filter Quillon_VCF_Freq", "Quillon_VCF_Freq"},
      {"Voice", "Quillon Voice VCO2 Quillon_VCO2_Mix", "Quillon_VCO2_Mix"},
      {"Effects", "Quillon Effects Output Quillon_Master_Volume", "Quillon_Master_Volume"}}},
};

// Two notes in turn and their decay, rendered offline, each after 2.5 s of
// silence so that what sounded before has died away (the clavichord's
// engine sounds every other note of a key differently: a pair is alike).
std::vector<float> Note(PvHost::PluginHost& host)
{
    std::vector<float> both;
    for (int i = 0; i < 2; ++i) {
        host.Render({}, static_cast<int>(kRate * 2.5), 512);
        const int frames = static_cast<int>(kRate * 0.6);
        const juce::AudioBuffer<float> out = host.Render({{0, frames / 3, 60, 0.8f}}, frames, 512);
        both.insert(both.end(), out.getReadPointer(0), out.getReadPointer(0) + frames);
    }
    return both;
}

// What a listener hears of a note, whatever the phase of its oscillators
// and modulations: its level (dB) and its brightness (the level of the
// signal's slope against its own, dB).
struct Heard {
    double mLevel = 0.0, mBrightness = 0.0;
};

Heard Hear(const std::vector<float>& x)
{
    double energy = 0.0, slope = 0.0;
    for (size_t i = 1; i < x.size(); ++i) {
        energy += static_cast<double>(x[i]) * x[i];
        slope += (static_cast<double>(x[i]) - x[i - 1]) * (x[i] - x[i - 1]);
    }
    const double tiny = 1e-20;
    return {10.0 * std::log10(energy / static_cast<double>(x.size()) + tiny),
            10.0 * std::log10((slope + tiny) / (energy + tiny))};
}

// How far apart two notes sound: the larger of their level and brightness steps, in dB.
double Apart(const Heard& a, const Heard& b)
{
    return std::max(std::fabs(a.mLevel - b.mLevel), std::fabs(a.mBrightness - b.mBrightness));
}

class InstrumentScreenHost : public EditorTest, public ::testing::WithParamInterface<Instrument> {
  protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
        mPresets = std::make_unique<PresetsFolderGuard>();
        const std::string label = GetParam().mLabel;
        const juce::File source = juce::File(PV_BUNDLE_PATH).getChildFile("Contents/preset/" + label);
        const juce::File target = PresetsFolder().getChildFile(label);
        ASSERT_TRUE(source.isDirectory() && source.copyDirectoryTo(target)) << label;
        const std::string path = "/" + label + "/Factory/Factory/" + GetParam().mPreset;
        ASSERT_TRUE(PresetsFolder().getChildFile(path.substr(1)).existsAsFile()) << path;
        ASSERT_TRUE(PresetsFolder()
                        .getChildFile("presets.featured.xml")
                        .replaceWithText("<rootnode version=\"1000000\"><item path=\"" + path + "\"/></rootnode>"));
        const juce::File skin = juce::File(PV_BUNDLE_PATH).getChildFile("Contents/Resources/" + label + "_gui.xml");
        mSkin = juce::XmlDocument::parse(skin);
        ASSERT_NE(mSkin, nullptr) << skin.getFullPathName();
        EditorTest::SetUp();
    }
    void TearDown() override
    {
        EditorTest::TearDown();
        mPresets.reset();
    }
    // The centre of a skin element in editor coordinates.
    juce::Point<int> Centre(const std::string& title) const
    {
        const juce::Rectangle<int> place = SkinBounds(*mSkin->getChildByName("components"), title);
        EXPECT_FALSE(place.isEmpty()) << title;
        return place.getCentre() + juce::Point<int>(kSlotViewX, kSlotViewY);
    }

    std::unique_ptr<PresetsFolderGuard> mPresets;
    std::unique_ptr<juce::XmlElement> mSkin;
};

} // namespace

TEST_P(InstrumentScreenHost, TheSlotShowsTheScreenAndThreeDraggedControlsMoveTheSoundAndMarkThePreset)
{
    const Instrument& instrument = GetParam();
    ASSERT_EQ(PvHost::PluginHost::SlotInstruments(PvHost::PluginHost::ComponentState(mHost->GetState())).first,
              instrument.mId);
    ASSERT_EQ(mHost->CurrentPresetName(), instrument.mPreset);
    ASSERT_NE(mHost->OpenEditor(kEditorX, kEditorY), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return ShowsSkin(); }, 5000));
    Settle();
    ClickAt(kSlot1PageX, kPageY);
    // The screen's background along its title row, left of the page buttons.
    const bool shown =
        PumpUntil([&] { return Count(kScreenFace, kSlotViewX + 8, kSlotViewY + 2, 220, 4) > 220 * 4 / 2; }, 5000, 100);
    SaveEditorSnapshot(juce::String(instrument.mPrefix) + "_screen_hosted.png");
    ASSERT_TRUE(shown) << "no screen on the slot page";
    EXPECT_FALSE(MarkedModified()) << "the screen marked the preset modified";

    // The same notes twice sound alike: a step of the sound tells a change apart.
    Heard before = Hear(Note(*mHost));
    const double alike = Apart(before, Hear(Note(*mHost)));
    std::string page;
    for (const Drag& drag : instrument.mDrags) {
        SCOPED_TRACE(drag.mTitle);
        if (page != drag.mPage) {
            page = drag.mPage;
            const auto tab = Centre(std::string(instrument.mPrefix) + " Tab " + page);
            ClickAt(tab.x, tab.y);
            PumpFor(300);
        }
        const float start = SlotOneValue(drag.mState);
        ASSERT_FALSE(std::isnan(start)) << drag.mState << " in the processor's state";
        const auto knob = Centre(drag.mTitle);
        // Down when the knob is near its top, else up.
        const int distance = start > 0.8f ? 80 : -80;
        XMouse().Drag(OnScreen(knob.x, knob.y), OnScreen(knob.x, knob.y + distance));
        Settle();
        PumpFor(300);
        const float moved = SlotOneValue(drag.mState);
        EXPECT_GT(std::fabs(moved - start), 0.05f) << drag.mState << " stayed at " << start;
        const Heard after = Hear(Note(*mHost));
        // A step well beyond what sets two renderings of the same sound apart.
        EXPECT_GT(Apart(before, after), std::max(0.2, 3.0 * alike)) << "the note sounds as before";
        before = after;
    }
    SaveEditorSnapshot(juce::String(instrument.mPrefix) + "_screen_hosted_dragged.png");
    EXPECT_TRUE(MarkedModified()) << "the preset is not marked modified";
}

INSTANTIATE_TEST_SUITE_P(Instruments, InstrumentScreenHost, ::testing::ValuesIn(kInstruments),
                         [](const ::testing::TestParamInfo<Instrument>& info) { return info.param.mPrefix; });
