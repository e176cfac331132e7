// The screens of the modular, mono, semi-modular and poly synthesizers on
// slot 1 of the plug-in's editor, in JUCE's own VST3 hosting of the built
// bundle on the shared X display: each instrument starts from its factory
// "Init" values, its slot page shows its screen, and three of its knobs, each
// in another section, dragged with the X server's mouse move the processor's
// parameter, change the sound of a note, and mark the preset modified.
#include "BrowserHostSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace {

using namespace pvtest;
using namespace pvtest::browserhost;

// The screens' background (scripts/skin/skinlib.py).
constexpr unsigned long kScreenFace = 0x1b2129;

// A knob of a page and the way it is turned.
struct Turn {
    const char* mPage;
    const char* mSection;
    const char* mParam;
    int mDy; // pixels of a vertical drag: up raises the value
};

struct SynthOnScreen {
    int mProduct;
    const char* mLabel;
    const char* mPrefix;
    Turn mTurns[3];
};

void PrintTo(const SynthOnScreen& synth, std::ostream* out)
{
    *out << synth.mPrefix;
}

const SynthOnScreen kSynths[] = {
    {2, "Pelloran Zorv3", "Pelloran",
     {{"Outputs", "VCA 1", "VOLUME_VCA1", -60}, {"Envelopes", "VCA 1 envelope", "TEMPS_ATTAQUE_VCA1", -150},
      {"Outputs", "Master", "VOLUME_GENERAL", 60}}},
    {3, "Tessaly Zorv3", "Tessaly",
     {{"Oscillators", "Oscillator 1", "LEVEL_OSC1", -60}, {"Filter", "Filter", "CUT_OFF", 80},
      {"Filter", "Amplifier envelope", "TEMPS_ATTAQUE_VCA", -150}}},
    {5, "Zephon Zorv3", "Zephon",
     {{"Oscillators", "Oscillator 1", "COARSE_TUNE_OSC1", -60}, {"Filter", "Amplifier", "AMOUNT_AUDIO1_VCA", 80},
      {"Mixer", "Master", "VOLUME_GENERAL", 60}}},
    {6, "Orrery Zorv3", "Orrery",
     {{"Oscillators", "Oscillator A", "COARSE_TUNE_OSC1", -60}, {"Filters", "Ladder filter", "CUTOFF_FILTER", 150},
      {"Effects", "Master", "VOLUME_GENERAL", 60}}},
};

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The values of the product's factory "Init" preset as its patch description
// writes them (numbers or fractions).
std::map<std::string, double> InitValues(const std::string& product)
{
    std::map<std::string, double> values;
    std::istringstream text(ReadText(std::string(PV_PATCH_DESCRIPTIONS) + "/" + product + "/Init.patch"));
    const std::regex line("^([A-Za-z0-9_]+) = (-?[0-9.]+)(?:/([0-9.]+))?\\s*$");
    for (std::string row; std::getline(text, row);) {
        std::smatch match;
        if (std::regex_match(row, match, line))
            values[match[1]] = std::stod(match[2]) / (match[3].matched ? std::stod(match[3]) : 1.0);
    }
    return values;
}

// The instrument on slot 1 with its Init values, as the featured initial preset.
bool FeatureInitOf(const SynthOnScreen& synth)
{
    PvHost::PluginHost maker;
    juce::String error;
    if (!maker.Load(PV_BUNDLE_PATH, kRate, kMaxBlock, error) || !maker.ChooseInstrument(synth.mProduct))
        return false;
    const juce::MemoryBlock saved = maker.GetState();
    if (PvHost::PluginHost::SlotInstruments(PvHost::PluginHost::ComponentState(saved)).first != synth.mProduct)
        return false;
    std::string state = Text(PvHost::PluginHost::ComponentState(saved));
    for (const auto& [name, value] : InitValues(synth.mPrefix)) {
        std::ostringstream number;
        number.precision(9);
        number << value;
        if (std::string changed = WithSlotOneValue(state, name, number.str()); !changed.empty())
            state = changed;
    }
    const std::string preset =
        Named(juce::MemoryBlock(state.data(), state.size()), "Init Screen", "Bank");
    return !preset.empty() && static_cast<bool>(InstallFeaturedPreset(preset, "Bank", "Init Screen"));
}

// What a note sounds like: its level over the attack and over the whole, and
// its brightness (the level of its sample-to-sample differences against its
// level, which rises with the weight of the upper partials).
struct Sound {
    double mEarly = 0.0, mLevel = 0.0, mBrightness = 0.0;
    bool DiffersFrom(const Sound& other) const
    {
        const auto apart = [](double a, double b) { return std::fabs(a - b) > 0.1 * std::max({a, b, 1e-6}); };
        return apart(mEarly, other.mEarly) || apart(mLevel, other.mLevel) || apart(mBrightness, other.mBrightness);
    }
};

std::ostream& operator<<(std::ostream& out, const Sound& sound)
{
    return out << "attack " << sound.mEarly << ", level " << sound.mLevel << ", brightness " << sound.mBrightness;
}

class SynthScreenHost : public EditorTest, public ::testing::WithParamInterface<SynthOnScreen> {
  protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
        mPresets = std::make_unique<PresetsFolderGuard>();
        ASSERT_TRUE(FeatureInitOf(GetParam())) << GetParam().mPrefix << " with its Init values on slot 1";
        EditorTest::SetUp();
        if (HasFatalFailure())
            return;
        mSkin = juce::parseXML(juce::File(juce::String(PV_BUNDLE_PATH) + "/Contents/Resources/" +
                                          GetParam().mLabel + "_gui.xml"));
        ASSERT_NE(mSkin, nullptr);
        mComponents = mSkin->getChildByName("components");
        ASSERT_NE(mComponents, nullptr);
    }
    void TearDown() override
    {
        EditorTest::TearDown();
        mPresets.reset();
    }

    // The centre of a skin component in the editor.
    juce::Point<int> Centre(const std::string& title) const
    {
        const juce::Rectangle<int> bounds = SkinBounds(*mComponents, title);
        return bounds.isEmpty() ? juce::Point<int>() : bounds.getCentre() + juce::Point<int>(kSlotViewX, kSlotViewY);
    }
    Sound NoteSound()
    {
        const int frames = static_cast<int>(kRate * 0.4);
        // The note's release is rendered in the same call: a note-off at the
        // very end of a render would never be sent, and the next note would
        // then meet the same key still held (no new attack).
        const juce::AudioBuffer<float> out =
            mHost->Render({{0, frames, 60, 0.8f}}, frames + static_cast<int>(kRate * 0.5), 256);
        const float* x = out.getReadPointer(0);
        Sound sound;
        const int early = frames / 16;
        double differences = 0.0;
        for (int i = 0; i < frames; ++i) {
            const double sq = static_cast<double>(x[i]) * x[i];
            sound.mLevel += sq;
            if (i < early)
                sound.mEarly += sq;
            if (i > 0)
                differences += (static_cast<double>(x[i]) - x[i - 1]) * (static_cast<double>(x[i]) - x[i - 1]);
        }
        sound.mBrightness = sound.mLevel > 0.0 ? std::sqrt(differences / sound.mLevel) : 0.0;
        sound.mLevel = std::sqrt(sound.mLevel / frames);
        sound.mEarly = std::sqrt(sound.mEarly / early);
        return sound;
    }

    std::unique_ptr<PresetsFolderGuard> mPresets;
    std::unique_ptr<juce::XmlElement> mSkin;
    juce::XmlElement* mComponents = nullptr;
};

} // namespace

TEST_P(SynthScreenHost, ThreeKnobsDraggedOnTheSlotPageMoveTheEngineAndTheSoundAndMarkThePresetModified)
{
    const SynthOnScreen& synth = GetParam();
    ASSERT_NE(mHost->OpenEditor(kEditorX, kEditorY), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return ShowsSkin(); }, 5000));
    Settle();
    ClickAt(kSlot1PageX, kPageY);
    // The screen's background shows around its page buttons and sections.
    const auto background = [&] { return Count(kScreenFace, kSlotViewX, kSlotViewY, kSlotViewW, kSlotViewH); };
    const bool shown = PumpUntil([&] { return background() > kSlotViewW * kSlotViewH / 20; }, 5000, 100);
    SaveEditorSnapshot(juce::String(synth.mPrefix).toLowerCase() + "_screen_slot1.png");
    ASSERT_TRUE(shown) << synth.mPrefix << "'s screen in Slot 1 View: " << background();
    ASSERT_EQ(PvHost::PluginHost::SlotInstruments(PvHost::PluginHost::ComponentState(mHost->GetState())).first,
              synth.mProduct)
        << "the preset " << mHost->CurrentPresetName() << " on slot 1";
    const Sound first = NoteSound();
    ASSERT_GT(first.mLevel, 1e-3) << "the Init values sound";
    EXPECT_FALSE(MarkedModified()) << "the preset is as it was loaded";

    for (const Turn& turn : synth.mTurns) {
        SCOPED_TRACE(turn.mParam);
        ClickAt(Centre(std::string(synth.mPrefix) + " Tab " + turn.mPage).x,
                Centre(std::string(synth.mPrefix) + " Tab " + turn.mPage).y);
        PumpFor(300);
        const std::string knob = std::string(synth.mPrefix) + " " + turn.mPage + " " + turn.mSection + " " + turn.mParam;
        const juce::Point<int> at = Centre(knob);
        ASSERT_NE(at, juce::Point<int>()) << knob << " is not in the skin";
        const float before = SlotOneValue(turn.mParam);
        ASSERT_FALSE(std::isnan(before)) << "_Slot1_" << turn.mParam << " in the processor's state";
        const Sound was = NoteSound();
        XMouse().Drag(OnScreen(at.x, at.y), OnScreen(at.x, at.y + turn.mDy));
        Settle();
        PumpFor(300);
        const float after = SlotOneValue(turn.mParam);
        if (turn.mDy < 0)
            EXPECT_GT(after, before + 0.05f) << "the engine's value did not follow the drag up";
        else
            EXPECT_LT(after, before - 0.05f) << "the engine's value did not follow the drag down";
        const Sound now = NoteSound();
        EXPECT_TRUE(now.DiffersFrom(was)) << "with the value " << before << ": " << was << "; with " << after << ": "
                                          << now;
    }
    EXPECT_TRUE(MarkedModified()) << "the preset's modified mark";
    SaveEditorSnapshot(juce::String(synth.mPrefix).toLowerCase() + "_screen_slot1_turned.png");
}

INSTANTIATE_TEST_SUITE_P(Synths, SynthScreenHost, ::testing::ValuesIn(kSynths),
                         [](const ::testing::TestParamInfo<SynthOnScreen>& info) {
                             return std::string(info.param.mPrefix);
                         });
