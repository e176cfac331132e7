// The main window's mixer page driven through the X server as a musician uses
// it: on "Bass and Keys" (the west-coast bass below the split, the sampled
// piano from it up) slot 2's volume knob at zero silences the piano, and the
// split point dragged up gives the bass the keys above the old split; on
// "Tide and Tines" another effect type on send 1 changes what is heard; macro 1
// drives the mapping of the part the macros play on; a preset dragged from the
// list onto slot 2's drop target plays there.
#include "BrowserHostSupport.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <utility>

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
// Macro 1's knob and the choice of the part the macros drive (a menu opens below it).
constexpr int kMacro1X = 8 + 4 + 35 + 26, kMacro1Y = 44 + 6 + 50 + 26;
constexpr int kMacroPartX = 8 + 864 + 55, kMacroPartY = 44 + 6 + 2 + 10;
constexpr int kMacroPartFieldX = 8 + 864 + 4, kMacroPartFieldY = 44 + 6 + 2 + 3, kMacroPartFieldW = 102,
              kMacroPartFieldH = 14;
// Mute of slot 2 and solo of slot 1, in the title rows of the slot strips.
constexpr int kSlot2MuteX = 504 + 344 + 32, kSlot1SoloX = 8 + 414 + 32, kSlotSwitchY = 44 + 142 + 1 + 10;
// The browser's drop target of slot 2, and the area of its preset's name.
constexpr int kBrowserDrop2X = 502 + 115, kBrowserDrop2Y = 44 + 548 + 22;
constexpr int kBrowserDrop2NameX = 502 + 8, kBrowserDrop2NameY = 44 + 548 + 4, kDropNameW = 214, kDropNameH = 20;
// Keys of "Bass and Keys": the bass below the split at C3 (48), the piano from it up.
constexpr int kBassKey = 36, kPianoKey = 64, kAboveTheSplit = 50;

// Counts the edit gestures the plug-in closes on a host parameter: a drag of
// its knob has reached the plug-in in full once the gesture the press opened
// is closed by the release.
class GestureWatch : private juce::AudioProcessorParameter::Listener {
  public:
    explicit GestureWatch(juce::AudioProcessorParameter& parameter) : mParameter(parameter)
    {
        mParameter.addListener(this);
    }
    ~GestureWatch() override { mParameter.removeListener(this); }
    GestureWatch(const GestureWatch&) = delete;
    GestureWatch& operator=(const GestureWatch&) = delete;
    int Ended() const { return mEnded.load(); }

  private:
    void parameterValueChanged(int, float) override {}
    void parameterGestureChanged(int, bool starting) override
    {
        if (!starting)
            ++mEnded;
    }
    juce::AudioProcessorParameter& mParameter;
    std::atomic<int> mEnded{0};
};

class BrowserHostMainPage : public BrowserHost {
  protected:
    std::string State() { return pvtest::Text(PvHost::PluginHost::ComponentState(mHost->GetState())); }
    float Stored(const std::string& name) { return pvtest::StoredValue(State(), name); }
    // The list narrowed to the presets the search finds.
    void Search(const std::string& query)
    {
        const XKeyboard keys;
        ClickIntoSearch(keys);
        keys.Press(XK_a, true); // a query typed before gives way to this one
        keys.Type(query);
        pvtest::PumpFor(1500);
    }
    // The factory preset the search finds first, loaded by a click on its row.
    Loaded LoadSearched(const std::string& query)
    {
        Search(query);
        return ClickRow(0);
    }
    // The library opened and "Bass and Keys" loaded from a search, taken over by the audio.
    void LoadBassAndKeys()
    {
        OpenOnTheLibrary();
        const Loaded loaded = LoadSearched("bass and keys");
        ASSERT_EQ(loaded.mName, "Bass and Keys");
        RenderUntilTakenOver();
    }
    std::string ControllerText() { return pvtest::Text(PvHost::PluginHost::ControllerState(mHost->GetState())); }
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
    // How bright a held key sounds: the level of its slope against its own,
    // over the second half of the note.
    double KeyBrightness(int key)
    {
        juce::AudioBuffer<float> out;
        KeyLevel(key, &out);
        const int frames = out.getNumSamples();
        double level = 0.0, slope = 0.0;
        for (int i = frames / 2 + 1; i < frames; ++i) {
            const double x = out.getSample(0, i), previous = out.getSample(0, i - 1);
            level += x * x;
            slope += (x - previous) * (x - previous);
        }
        return level > 0.0 ? std::sqrt(slope / level) : 0.0;
    }
    // Opens the menu of a combobox and takes its entry of that index with the
    // keys, then waits for the field (as `field` grabs it) to show a picture
    // it showed neither before nor with the menu open: the entry is applied.
    // False when it does not.
    bool ChooseEntry(int x, int y, int index, const std::function<std::vector<unsigned long>()>& field)
    {
        const std::vector<unsigned long> before = field();
        ClickAt(x, y);
        pvtest::PumpFor(800);
        const std::vector<unsigned long> open = field();
        const XKeyboard keys;
        keys.FocusAt(OnScreen(x, y + 40));
        for (int i = 0; i <= index; ++i)
            keys.Press(XK_Down);
        keys.Press(XK_Return);
        return !before.empty() && pvtest::PumpUntil(
                                      [&] {
                                          const std::vector<unsigned long> now = field();
                                          return now != before && now != open;
                                      },
                                      5000, 50);
    }
    // Drags vertically from a point of the editor and renders until the value
    // read moves; the value then.
    float DragUntilChanged(int x, int y, int lift, const std::function<float()>& read)
    {
        const float before = read();
        const XMouse mouse;
        mouse.Drag(OnScreen(x, y), OnScreen(x, y - lift), 16);
        pvtest::PumpUntil(
            [&] {
                mHost->Render({}, 512, 512);
                return read() != before;
            },
            5000, 50);
        pvtest::PumpFor(300);
        mHost->Render({}, 512, 512);
        return read();
    }
    // The same for the stored value of a parameter.
    float DragUntilMoved(int x, int y, int lift, const std::string& parameter)
    {
        return DragUntilChanged(x, y, lift, [&] { return Stored(parameter); });
    }
    // The product's first macro as the host sees it (its title is the name
    // the preset gives it), and its value.
    juce::AudioProcessorParameter* Macro1Parameter()
    {
        for (const char* name : {"Bass Bite", "Macro 1", "Macro1"})
            if (auto* macro = mHost->FindParameter(name))
                return macro;
        return nullptr;
    }
    float Macro1()
    {
        const auto* macro = Macro1Parameter();
        return macro ? macro->getValue() : std::nanf("");
    }
    // Drags macro 1's knob up and renders until the release has reached the
    // plug-in (the knob's gesture is closed), then once more so that the
    // processor has taken every step of the drag: the X server spaces a drag's
    // events as it goes, and under load its last steps come long after the
    // first. Macro 1's value then.
    float DragMacro1(int lift)
    {
        auto* macro = Macro1Parameter();
        if (!macro) {
            ADD_FAILURE() << "no macro 1";
            return std::nanf("");
        }
        const GestureWatch gesture(*macro);
        const XMouse mouse;
        mouse.Drag(OnScreen(kMacro1X, kMacro1Y), OnScreen(kMacro1X, kMacro1Y - lift), 16);
        EXPECT_TRUE(pvtest::PumpUntil(
            [&] {
                mHost->Render({}, 512, 512);
                return gesture.Ended() > 0;
            },
            10000, 50))
            << "the release of macro 1's knob does not reach the plug-in";
        mHost->Render({}, 512, 512);
        return Macro1();
    }
    std::vector<unsigned long> MacroPartField() const
    {
        const auto at = OnScreen(kMacroPartFieldX, kMacroPartFieldY);
        return mProbe.Grab(at.x, at.y, kMacroPartFieldW, kMacroPartFieldH);
    }
};

} // namespace

TEST_F(BrowserHostMainPage, TheMixerPageDrivesTheSlotVolumeAndTheSplitOfBassAndKeys)
{
    using namespace pvtest;
    ASSERT_NO_FATAL_FAILURE(LoadBassAndKeys());
    ClickAt(kMixerPageX, kPageY);
    PumpFor(800);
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
    PumpFor(800);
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
    PumpFor(800);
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

    // The host picks the flanger: its page shows the rate in hertz beside its other settings.
    ASSERT_TRUE(mHost->SetParameter("Send1_FXTYPE", 1.0f / 13.0f));
    PumpFor(800);
    SaveEditorSnapshot("browser_host_send1_flanger.png");
}

// On "Bass and Keys" the macros drive the mixer after the load: macro 1 takes
// the bass's send 1 level (into the overdrive there), a destination of the
// mixer's own. With slot 1 chosen for the macros it drives the preset's
// mapping there, the west-coast bass's timbre offset, from where the offset
// stands, and the bass sounds brighter.
TEST_F(BrowserHostMainPage, MacroOneDrivesTheMappingOfThePartItPlaysOn)
{
    using namespace pvtest;
    ASSERT_NO_FATAL_FAILURE(LoadBassAndKeys());
    // The host lists the macros under the names this preset gives them, not
    // those of the preset loaded before; a macro it leaves unnamed keeps its own.
    for (const auto& [macro, title] :
         {std::pair{"Macro1", "Bass Bite"}, {"Macro2", "Piano Tone"}, {"Macro3", "Macro 3"}}) {
        const auto* parameter = mHost->FindParameter(macro);
        ASSERT_NE(parameter, nullptr) << macro;
        EXPECT_EQ(parameter->getName(128), title) << macro;
    }
    ClickAt(kMixerPageX, kPageY);
    PumpFor(800);
    const std::string timbre = "_Slot1_ComplexOscPartTwo_TimbreOffset";
    const float offset = Stored(timbre);
    ASSERT_FALSE(std::isnan(offset));
    ASSERT_FALSE(std::isnan(Macro1()));

    const float mixer = DragMacro1(60);
    ASSERT_GT(mixer, 0.05f);
    EXPECT_NEAR(Stored("SLOT1_SEND1"), mixer, 1e-6f);
    EXPECT_EQ(Stored("SLOT2_SEND1"), 0.0f) << "the piano stays out of the overdrive";
    EXPECT_EQ(Stored(timbre), offset) << "the mixer's macro leaves the bass alone";

    const double dark = KeyBrightness(kBassKey);
    // The drag waits for the part field to name slot 1 (the menu takes its
    // keys in a later turn of the loop).
    ASSERT_TRUE(ChooseEntry(kMacroPartX, kMacroPartY, 1, [&] { return MacroPartField(); }))
        << "the part field keeps showing the mixer";
    PumpFor(300);
    SaveEditorSnapshot("browser_host_macros_on_slot1.png");
    mHost->Render({}, 512, 512);
    const float sends = Stored("SLOT1_SEND1");
    EXPECT_NEAR(sends, mixer, 1e-6f) << "the part switch moves no send";
    const float bite = DragMacro1(120);
    ASSERT_GT(bite, mixer + 0.05f);
    // The macro carries the timbre on from where it stood by what it moved: no jump to the macro's value.
    EXPECT_NEAR(Stored(timbre), offset + (bite - mixer), 1e-5f)
        << "the preset maps macro 1 to the bass's timbre offset";
    EXPECT_EQ(Stored("SLOT1_SEND1"), sends) << "the sends stay where the mixer's macro left them";
    const double bright = KeyBrightness(kBassKey);
    EXPECT_GT(bright, dark * 1.1) << "the bass with its timbre offset at " << bite << " against " << offset;
}

// "Bass and Keys" leaves macro 3 to the mapping file's defaults, both send
// returns: the macro starts at their level, and small steps of it move both
// returns on from there, without a jump (before, a first move of 40 % took
// them from 0 dB to -23.9 dB).
TEST_F(BrowserHostMainPage, MacroThreeMovesBothReturnsOnFromWhereTheyStand)
{
    using namespace pvtest;
    ASSERT_NO_FATAL_FAILURE(LoadBassAndKeys());
    ClickAt(kMixerPageX, kPageY);
    PumpFor(800);
    SaveEditorSnapshot("browser_host_macro3_targets.png");
    auto* macro = mHost->FindParameter("Macro 3");
    ASSERT_NE(macro, nullptr);
    const float level = Stored("Send1_GAIN");
    ASSERT_GT(level, 0.5f);
    ASSERT_EQ(Stored("Send2_GAIN"), level);
    EXPECT_NEAR(macro->getValue(), level, 1e-6f) << "macro 3 starts where the returns stand";

    float previous = level;
    for (int step = 1; step <= 8; ++step) {
        const float value = level - 0.05f * static_cast<float>(step);
        ASSERT_TRUE(mHost->SetParameter("Macro 3", value));
        RenderUntilTakenOver();
        const float send1 = Stored("Send1_GAIN");
        EXPECT_NEAR(send1, value, 1e-5f) << "step " << step;
        EXPECT_EQ(Stored("Send2_GAIN"), send1) << "step " << step;
        EXPECT_LT(previous - send1, 0.051f) << "step " << step << " jumps";
        previous = send1;
    }
}

// Each two-part factory preset names its macros after what they do where they
// play after the load, the mixer: macro 1 turned up through the host changes
// the sound the way its name says (before, the presets promised a brighter
// sound or a bell's ring, and macro 1 took both slots' send 1 levels instead).
TEST_F(BrowserHostMainPage, MacroOneOfEachTwoPartPresetDoesWhatItsNameSays)
{
    using namespace pvtest;
    enum class Measure { kBrightness, kLevel, kEcho };
    struct Promise {
        const char* mPreset;
        const char* mSearch;
        const char* mMacro;
        const char* mTarget; // the mixer parameter macro 1 moves
        float mFrom, mTo;
        Measure mMeasure;
        int mKey;
        double mRatio; // the least the measure grows by from mFrom to mTo
    };
    const Promise kPromises[] = {
        {"Bass and Keys", "bass and keys", "Bass Bite", "SLOT1_SEND1", 0.0f, 1.0f, Measure::kBrightness, kBassKey,
         1.1},
        {"Bell Garden", "bell garden", "Bells", "SLOT1_GAIN", 0.3f, 0.84f, Measure::kLevel, 72, 1.3},
        {"Pluck Duo", "pluck duo", "Echo", "SLOT1_SEND2", 0.0f, 0.8f, Measure::kEcho, 60, 1.15},
        {"Tide and Tines", "tide and tines", "Brightness", "SLOT2_SEND2", 0.0f, 1.0f, Measure::kBrightness, 72, 1.1},
    };
    // What a short note leaves after it: the level from 0.4 s to 1.2 s after it starts.
    const auto echo = [&](int key) {
        const std::vector<PvHost::Note> note = {{0, static_cast<int>(kRate * 0.15), key, 0.8f}};
        const juce::AudioBuffer<float> out = mHost->Render(note, static_cast<int>(kRate * 1.2), 512);
        mHost->Render({}, static_cast<int>(kRate * 3.0), 512);
        return Rms(out, static_cast<int>(kRate * 0.4), static_cast<int>(kRate * 1.2));
    };
    OpenOnTheLibrary();
    for (const Promise& promise : kPromises) {
        SCOPED_TRACE(promise.mPreset);
        const Loaded loaded = LoadSearched(promise.mSearch);
        ASSERT_EQ(loaded.mName, promise.mPreset);
        RenderUntilTakenOver();
        ASSERT_NE(mHost->FindParameter(promise.mMacro), nullptr) << "macro 1 is named " << promise.mMacro;
        const auto measure = [&](float macro) {
            EXPECT_TRUE(mHost->SetParameter(promise.mMacro, macro));
            RenderUntilTakenOver();
            EXPECT_NEAR(Stored(promise.mTarget), macro, 1e-6f) << "macro 1 at " << macro << " moves "
                                                               << promise.mTarget;
            mHost->Render({}, static_cast<int>(kRate * 0.3), 512);
            switch (promise.mMeasure) {
            case Measure::kBrightness:
                return KeyBrightness(promise.mKey);
            case Measure::kLevel:
                return KeyLevel(promise.mKey);
            case Measure::kEcho:
                return echo(promise.mKey);
            }
            return 0.0;
        };
        const double from = measure(promise.mFrom);
        const double to = measure(promise.mTo);
        std::printf("[ MACRO 1  ] %-15s %-11s %.4f -> %.4f\n", promise.mPreset, promise.mMacro, from, to);
        ASSERT_GT(from, 0.0);
        EXPECT_GT(to, from * promise.mRatio) << promise.mMacro << " from " << promise.mFrom << " to " << promise.mTo
                                             << ": " << from << " against " << to;
    }
}

// "Glide Lead" dragged from the list, without a click on its row first, onto
// slot 2's drop target: slot 2 plays it, slot 1 keeps its preset, and the
// target names it (before, the target read the list's selection, which a
// drag never makes, and took no interest in the drag).
TEST_F(BrowserHostMainPage, GlideLeadDroppedOnSlotTwoPlaysThereAndIsNamed)
{
    using namespace pvtest;
    OpenOnTheLibrary();
    ASSERT_EQ(std::string(mHost->CurrentPresetName()), "Tide and Tines");
    RenderUntilTakenOver();
    const auto slots = PvHost::PluginHost::SlotInstruments(PvHost::PluginHost::ComponentState(mHost->GetState()));
    ASSERT_EQ(ControllerText().find("Glide Lead"), std::string::npos);
    const auto nameArea = [&] {
        const auto at = OnScreen(kBrowserDrop2NameX, kBrowserDrop2NameY);
        return mProbe.Grab(at.x, at.y, kDropNameW, kDropNameH);
    };
    const std::vector<unsigned long> before = nameArea();

    Search("glide lead");
    // The pointer rests on the row before the hand presses it.
    XKeyboard().FocusAt(OnScreen(kRowX, kFirstRowY));
    PumpFor(600);
    XMouse().Drag(OnScreen(kRowX, kFirstRowY), OnScreen(kBrowserDrop2X, kBrowserDrop2Y), 20);
    EXPECT_TRUE(PumpUntil([&] { return ControllerText().find("Glide Lead") != std::string::npos; }, kLoadWaitMs, 100))
        << "slot 2 does not name the dropped preset";
    RenderUntilTakenOver();
    PumpFor(800);
    SaveEditorSnapshot("browser_host_glide_lead_on_slot2.png");
    const auto now = PvHost::PluginHost::SlotInstruments(PvHost::PluginHost::ComponentState(mHost->GetState()));
    EXPECT_EQ(now.first, slots.first) << "slot 1 keeps its instrument";
    EXPECT_EQ(now.second, kOrmondDovetail);
    EXPECT_EQ(std::string(mHost->CurrentPresetName()), "Tide and Tines") << "the drop loads a slot, not the whole";
    EXPECT_NE(nameArea(), before) << "the drop target shows the new name";

    // The mixer page names it on its slot 2 strip.
    ClickAt(kMixerPageX, kPageY);
    PumpFor(800);
    SaveEditorSnapshot("browser_host_glide_lead_mixer.png");
}

// Mute and solo on "Bass and Keys": slot 2 muted silences the piano and keeps
// the bass; unmuted, the piano plays again; slot 1 soloed silences the piano.
TEST_F(BrowserHostMainPage, MuteAndSoloSilenceTheirSlots)
{
    using namespace pvtest;
    ASSERT_NO_FATAL_FAILURE(LoadBassAndKeys());
    ClickAt(kMixerPageX, kPageY);
    PumpFor(800);
    const auto click = [&](int x) {
        ClickAt(x, kSlotSwitchY);
        PumpFor(500);
        mHost->Render({}, 4096, 512);
    };
    ASSERT_GT(KeyLevel(kPianoKey), 1e-3) << "the piano";

    click(kSlot2MuteX);
    SaveEditorSnapshot("browser_host_slot2_muted.png");
    EXPECT_LT(KeyLevel(kPianoKey), 1e-5) << "the piano with slot 2 muted";
    EXPECT_GT(KeyLevel(kBassKey), 1e-3) << "the bass with slot 2 muted";
    click(kSlot2MuteX);
    EXPECT_GT(KeyLevel(kPianoKey), 1e-3) << "the piano unmuted";

    click(kSlot1SoloX);
    EXPECT_LT(KeyLevel(kPianoKey), 1e-5) << "the piano with slot 1 soloed";
    EXPECT_GT(KeyLevel(kBassKey), 1e-3) << "the bass soloed";
    click(kSlot1SoloX);
    EXPECT_GT(KeyLevel(kPianoKey), 1e-3) << "the piano after the solo";
}

// The page the window showed is kept with the host's project: a new instance
// given the project's state opens its window on the mixer page again.
TEST_F(BrowserHostMainPage, TheWindowReopensOnThePageTheProjectKept)
{
    using namespace pvtest;
    OpenOnTheLibrary();
    // The macros' row as the screen shows it.
    const auto macros = [&] {
        const auto at = OnScreen(0, 44);
        return mProbe.Grab(at.x, at.y, 1000, 130);
    };
    const std::vector<unsigned long> browser = macros();
    ClickAt(kMixerPageX, kPageY);
    PumpFor(800);
    const std::vector<unsigned long> mixer = macros();
    const auto shared = [](const std::vector<unsigned long>& a, const std::vector<unsigned long>& b) {
        size_t same = 0;
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            same += a[i] == b[i];
        return static_cast<double>(same) / static_cast<double>(std::max<size_t>(1, a.size()));
    };
    ASSERT_LT(shared(browser, mixer), 0.9) << "the mixer page looks like the browser";

    const juce::MemoryBlock project = mHost->GetState();
    mHost->CloseEditor();
    mHost.reset();
    mHost = std::make_unique<PvHost::PluginHost>();
    juce::String error;
    ASSERT_TRUE(mHost->Load(PV_BUNDLE_PATH, kRate, kMaxBlock, error)) << error;
    mHost->SetState(project);
    PumpFor(500);
    ASSERT_NE(mHost->OpenEditor(kEditorX, kEditorY), nullptr);
    EXPECT_TRUE(PumpUntil([&] { return shared(macros(), mixer) > 0.95; }, 8000, 100))
        << "the window opens on another page than the mixer";
    SaveEditorSnapshot("browser_host_reopened_on_mixer.png");
}
