// The browser toolbar in a small screen of its own (the toolbar, the shipped
// browser screen, the save popup and a message popup) over a real preset
// manager and a populated database: its mandatory parts, previous and next
// with the delayed load, the load refusals, the hand-over of a slot toolbar,
// the save flows and their assembly, the slot copy through "tmp" and the
// preset-name popup with its delete entry.
#include "../database/BrowserFixture.h"

#include "ImageProbes.h"
#include "ScriptedPresenter.h"
#include "SkinTestKit.h"
#include "UIDrivers.h"
#include "UITestKit.h"

#include "DeclarativeUI/ElementTables.h"
#include "DeclarativeUI/UIBuilder.h"
#include "LookAndFeel/GuiFramework.h"
#include "Preset/IPresetManager.h"
#include "Preset/ProductTableAccess.h"
#include "PresetBrowser/BrowserToolbarPreset.h"
#include "PresetBrowser/PresetBrowser.h"
#include "PresetBrowser/PresetSavePopup.h"
#include "PresetBrowser/ToolbarTypeButton.h"
#include "dialogs/MessagePopup.h"
#include "widgets/Button.h"
#include "widgets/ButtonControlled.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace DbTest;

// The least a preset manager needs as its parameter wrapper: nothing is stored or applied, so the
// presets of these tests differ by their identifiers alone.
class NoParameters : public IPresetParamWrapper {
  public:
    explicit NoParameters(IPresetManager& manager) : IPresetParamWrapper(manager) {}
    void ApplyParameter(const PresetData&, uint32_t) override {}
    void StoreParameter(PresetData&, uint32_t) override {}
    std::string GetParamName(uint32_t id) override { return "P" + std::to_string(id); }
    int32_t GetParameterChild(uint32_t) override { return 0; }
    std::vector<uint32_t> GetSlotParameters(int32_t) override { return {}; }
};

// The preset model itself, with the loads and saves it is asked for recorded.
class ToolbarPresetManager : public IPresetManager {
  public:
    struct Saved {
        PresetData mPreset;
        int32_t mSlot;
    };
    // Handing out *this in the constructor's body is fine for the wrapper's base, since the
    // IPresetManager part is complete by then.
    ToolbarPresetManager() { SetPresetParamWrapper(std::make_unique<NoParameters>(*this)); }
    bool IsSoundDesignMode() const override { return mSoundDesign; }
    // An unknown name returns false and leaves value as the caller set it.
    bool GetPreference(const std::string& name, float& value) override
    {
        const auto found = mPreferences.find(name);
        if (found == mPreferences.end())
            return false;
        value = found->second;
        return true;
    }
    void SetPreference(const std::string& name, float value) override { mPreferences[name] = value; }
    // The call is recorded before the model sees it, so a load the model refuses is counted too.
    // An empty mLoads therefore means that the request never got as far as the manager.
    bool Load(const PresetData& preset, int32_t slot) override
    {
        mLoads.push_back({preset.mId.mName, slot});
        return IPresetManager::Load(preset, slot);
    }
    // Recorded before the base call, like the loads, with a copy of the whole preset: the tests
    // look at what was handed in, whatever the model does with its state afterwards.
    bool SaveCurrentPreset(const PresetData& preset, int32_t slot, bool flag) override
    {
        mSaves.push_back({preset, slot});
        return IPresetManager::SaveCurrentPreset(preset, slot, flag);
    }

    // The model's conversions, or a refusal as a load in progress gives it.
    bool ConvertSingleOnSlot1ToMulti() override
    {
        // While mConversions is false the model is not called, so a refused conversion leaves the
        // preset untouched. ComeBackToSingle works in the same way.
        return mConversions && IPresetManager::ConvertSingleOnSlot1ToMulti();
    }
    bool ComeBackToSingle(int32_t slot) override
    {
        return mConversions && IPresetManager::ComeBackToSingle(slot);
    }

    // Off at the start, so a test that wants a conversion to succeed has to switch it on.
    bool mConversions = false;
    bool mSoundDesign = false;
    std::map<std::string, float> mPreferences;
    std::vector<std::pair<std::string, int32_t>> mLoads;
    std::vector<Saved> mSaves;
};

const char* const kBrowserFiles[] = {"gui-preset-browser-generated.xml", "gui-preset-browser-common-generated.xml",
                                     "gui-preset-browser-with-info-generated.xml", "gui-preset-info-generated.xml"};

// A file that cannot be opened gives an empty string and no error, so a wrong path shows up later,
// when the screen is built.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The search goes on behind the inserted text. That matters when the new text contains the old
// one: turning browser_toolbar_preset into simple_browser_toolbar_preset would otherwise find the
// same place for ever. from must not be empty, since an empty text is found at every position.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The toolbar of the test screen: the five buttons, and the two connections
// from the browser.
const char* const kToolbarElement = R"xml(
    <browser_toolbar_preset title="Browser Toolbar" x="0" y="0" w="1000" h="48" bg-color="ff1b232c"
                            extension="pvpreset" inline-delete="1" show-playlist-io="0">
      <button title="Toolbar_Preset_Type" x="12" y="8" w="150" h="32" fontsize="13" text-color="ffe8edf2"
              bg-color="ff26313d" border="1" border-color="ff3d4a57" rounded-corners="1" rounded-corners-size="4"/>
      <button title="Toolbar_Preset_Previous" x="300" y="8" w="36" h="32" monostable="1" text="&lt;"
              fontsize="16" text-color="ffe8edf2" bg-color="ff26313d"/>
      <button title="Toolbar_Preset_Preset" x="340" y="8" w="320" h="32" fontsize="15" text-color="fff4f7fa"
              bg-color="ff0f1318" border="1" border-color="ff3d4a57" disable-color="00ffffff"
              text-disable-color="fff4f7fa"/>
      <button title="Toolbar_Preset_Next" x="664" y="8" w="36" h="32" monostable="1" text="&gt;" fontsize="16"
              text-color="ffe8edf2" bg-color="ff26313d"/>
      <button title="Toolbar_Settings_Button" x="900" y="8" w="88" h="32" text="MENU" fontsize="13"
              text-color="ff10161c" bg-color="ff1abc9c" bg-image="menu_face.png"/>
    </browser_toolbar_preset>
)xml";

// The connections go by title, so "Browser Toolbar" has to stay the title in the element above and
// "Smart_preset_browser" the title of the panel in the browser screen. They carry a chosen row to
// the load and an edited part to the toolbar.
const char* const kConnections = R"xml(
  <actions>
    <connect title="Row Loads" src="Smart_preset_browser" signal="NewPresetSelected" dest="Browser Toolbar"
             slot="NewPresetToLoad"/>
    <connect title="Part Edited" src="Smart_preset_browser" signal="Hotswap" dest="Browser Toolbar"
             slot="SetHotswappedSlot"/>
  </actions>
)xml";

// SetUp prepares the database and the controller only. A test then calls Build for the components,
// and Show when it needs them in a window. Build may be called several times; the pointers to the
// toolbar, panel and popups belong to the last successful one.
class ToolbarFixture : public BrowserFixture {
  protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        StartGuiFramework();
        mPresets.SetPresetsRoot(mRoot.string());
        // The preset manager holds the controller from here on; mBrowser is a plain pointer to it
        // and is of no use once TearDown has taken the controller away.
        mBrowser = HandControllerTo(mPresets, true, &mPresets);
        // mPaths keeps this order, with the factory preset at index 4. The tests do not take it
        // for the order of the rows: where a row matters they read its name from the controller.
        mPaths.push_back(Store({"Amber Lead", kSynth, "Bank", false, "Lead", "Zed"}));
        mPaths.push_back(Store({"Brass Stab", kSynth, "Bank", false, "Brass", "Ann"}));
        mPaths.push_back(Store({"Cello Pad", kPiano, "Bank", false, "Pad", "Moe"}));
        mPaths.push_back(Store({"Deep Bass", kSynth, "Bank", false, "Bass", "Ann"}));
        mPaths.push_back(Store({"Full Organ", kOrgan, "Factory", true, "Organ", "Kim"}));
    }
    // Takes things down from the outside in: the window that shows the view, the builder with its
    // components, the controller they work on, and the database of the base fixture last.
    void TearDown() override
    {
        mWindow.reset();
        mBuilder.reset();
        mPresets.SetPresetBrowserController(nullptr);
        BrowserFixture::TearDown();
    }

    // The path is normalized so that it can be compared directly with the paths the browser
    // reports.
    std::string Store(const SPresetSpec& spec)
    {
        return NormalizePresetPath(WriteAndRecord(*mBrowser, spec));
    }

    // The screen's files in a folder of the test, searched first; one text of
    // the screen file may be replaced.
    std::string WriteScreen(const std::string& from, const std::string& to)
    {
        const std::string shipped = std::string(PV_SOURCE_DIR) + "/data/resources/gui_xml/";
        for (const char* file : kBrowserFiles)
            mFolder2.Write(std::string("gui_xml/") + file, ReadText(shipped + file));
        // The menu pictures of the shipped resources.
        for (const char* picture : {"Save.svg", "Export.svg", "Import.svg", "Infos.svg", "Settings.svg", "Zoom.svg"})
            mFolder2.Write(std::string("bitmap/predefined/") + picture,
                           ReadText(std::string(PV_SOURCE_DIR) + "/data/resources/bitmap/predefined/" + picture));
        // A plain picture with the size and the colour of the settings button, so the button has
        // an image file of the test's own to find.
        juce::Image face(juce::Image::ARGB, 88, 32, true);
        face.clear(face.getBounds(), juce::Colour(0xff1abc9c));
        WritePng(face, (std::filesystem::path(mFolder2.Root()) / "menu_face.png").string());
        mFolder2.Write("gallery_save_popup.xml",
                       ReadText(std::string(PV_SOURCE_DIR) + "/testsupport/data/gallery/gallery_save_popup.xml"));
        std::string screen = std::string(R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode>
  <components x="0" y="0" w="1000" h="656" bg-color="ff11161c">
)") + kToolbarElement + R"(
    <smartcomponent title="Browser Area" x="0" y="56" w="1000" h="600">
      <xmlfile_component title="Browser Screen" filename="gui_xml/gui-preset-browser-with-info-generated.xml"/>
    </smartcomponent>
    <xmlfile_component title="Save Screen" filename="gallery_save_popup.xml"/>
)" + kMessagePopupElement + R"(
  </components>
)" + kConnections + R"(
</rootnode>)";
        // Without a text to replace the screen is written as it is; ReplaceAll may not be called
        // with an empty one. A text that does not occur changes nothing and gives no error.
        if (!from.empty())
            screen = ReplaceAll(screen, from, to);
        return mFolder2.Write("toolbar_gui.xml", screen);
    }

    // Builds the screen, with one text replaced if asked. On failure the builder is kept, so
    // GetErrorText can still be read, but the component pointers are not set anew and must not be
    // used after it.
    bool Build(const std::string& from = {}, const std::string& to = {})
    {
        const std::string skin = WriteScreen(from, to);
        // The old builder and the old resources folder go first. Assigning the new folder directly
        // would create it before the old one is destroyed, and the two scopes would overlap.
        mBuilder.reset();
        mResources.reset();
        mResources = std::make_unique<ScopedResourcesFolder>(mFolder2.Root());
        mBuilder = std::make_unique<SkinTestBuilder>(0, &mPresets);
        // The parameters have to exist before BuildUI, because a buttoncontrolled element refers
        // to them by name. The legacy one starts at 1, so a button on it starts switched on.
        mBuilder->AddDiscrete(kNextParameter, "Toolbar_Next_Press", {"Off", "On"});
        mBuilder->AddDiscrete(kLegacyParameter, "Toolbar_Show_Legacy", {"Off", "On"}, 1.0f);
        if (!mBuilder->BuildUI(skin, "", true))
            return false;
        mToolbar = dynamic_cast<BrowserToolbarPreset*>(mBuilder->FindComponent("Browser Toolbar"));
        mPanel = dynamic_cast<PresetBrowser*>(mBuilder->FindComponent("Smart_preset_browser"));
        mMessages = dynamic_cast<MessagePopup*>(mBuilder->FindComponent("MessagePopup"));
        mSavePopup = dynamic_cast<PresetSavePopup*>(mBuilder->FindComponent("PresetSavePopup"));
        if (!mToolbar || !mPanel || !mMessages || !mSavePopup)
            return false;
        // Connected before any test step can load a preset. The counters are not set back, so they
        // go on counting after a second Build.
        Listen("StartLoadPreset", mStarts);
        Listen("StopLoadPreset", mStops);
        // Fills the result rows, so tests may use them right after Build, without showing a
        // window.
        mPanel->UpdateResults(true, true);
        return true;
    }

    // Counts a signal without arguments. The connection is not ended here, so the counter has to
    // live for as long as the signal may be sent. A failed ASSERT leaves only this helper, not the
    // test.
    void Listen(const std::string& signal, int& count)
    {
        UI::TypedEntry entry;
        ASSERT_TRUE(mToolbar->GetSignal(signal, entry)) << signal;
        boost::any_cast<UI::Signal<void()>*>(entry.mContent)->connect([&count] { ++count; });
    }

    // Puts the view into a real window and lets the message loop run for 50 ms, so that layout and
    // pending messages are done before the test goes on.
    void Show()
    {
        mHost.setSize(1000, 656);
        mBuilder->mView.AttachToHostComponent(&mHost);
        mWindow = std::make_unique<TestWindow>("toolbar", mHost, juce::Point<int>{30, 30});
        RunDispatchLoopFor(50);
    }

    // Goes straight to the toolbar's handler and past the button's own mouse handling. The
    // button's toggle state is therefore the one the test has set, not one that a real click would
    // have changed.
    void Click(UI::SmartComponent* button)
    {
        ASSERT_NE(button, nullptr);
        mToolbar->onSmartComponentClicked(button, MakeMouseEvent(*button, {4, 4}));
    }

    std::string MessageTitle() const { return mMessages->GetTitle()->GetText(); }
    std::string MessageText() const { return mMessages->GetMessage()->GetText(); }
    std::string PresetButtonText() const { return mToolbar->GetPresetButton()->GetText(); }
    // A reference into the live state: a later load or conversion changes what it shows. Tests
    // that compare before and after take a copy.
    const PresetData& Current() const { return mPresets.GetPresetState().mPresetData; }

    // A host multi preset with a synth in slot 1 and a piano in slot 2.
    void MakeCurrentMulti(const std::string& name = "Two Hands")
    {
        PresetData multi;
        multi.mId = PresetDataId("Bank", name, "Split", "Ann");
        multi.mId.mInstrumentId = kHost;
        multi.mId.mMode = 1;
        multi.mChildrenIds = {PresetDataId("Bank", "Left Lead", "Lead", "Ann"),
                              PresetDataId("Bank", "Right Keys", "Keys", "Ann")};
        multi.mChildrenIds[0].mInstrumentId = kSynth;
        multi.mChildrenIds[1].mInstrumentId = kPiano;
        multi.mGrandChildrenIds.assign(2, {});
        mPresets.GetPresetState().mPresetData = multi;
    }

    static constexpr int32_t kNextParameter = 9001;
    static constexpr int32_t kLegacyParameter = 9002;
    // The waits between presses are measured on this clock, so the tests advance it by exact
    // amounts and do not sleep.
    FakeSteadyClock mClock;
    ToolbarPresetManager mPresets;
    PresetBrowserController* mBrowser = nullptr;
    std::vector<std::string> mPaths;
    SkinFolder mFolder2;
    std::unique_ptr<ScopedResourcesFolder> mResources;
    std::unique_ptr<SkinTestBuilder> mBuilder;
    juce::Component mHost;
    std::unique_ptr<TestWindow> mWindow;
    // Not owned: these point into the component tree of mBuilder and end with it.
    BrowserToolbarPreset* mToolbar = nullptr;
    PresetBrowser* mPanel = nullptr;
    MessagePopup* mMessages = nullptr;
    PresetSavePopup* mSavePopup = nullptr;
    int mStarts = 0;
    int mStops = 0;
};

} // namespace

TEST_F(ToolbarFixture, TheToolbarFindsItsPartsAndShowsTheLoadedPreset)
{
    ASSERT_TRUE(Build()) << mBuilder->GetErrorText();
    EXPECT_TRUE(mToolbar->IsMainToolbar());
    EXPECT_EQ(mToolbar->GetBrowser(), mPanel);
    EXPECT_EQ(mToolbar->GetSavePopup(), mSavePopup);
    EXPECT_EQ(mToolbar->GetMessagePopup(), mMessages);
    // The legacy button is optional: the element has none, and the build succeeds all the same.
    EXPECT_EQ(mToolbar->GetShowLegacyButton(), nullptr);
    EXPECT_EQ(mToolbar->GetTypeButton()->GetText(), "ALL TYPES");
    EXPECT_EQ(mToolbar->GetExtension(), "pvpreset");
    EXPECT_TRUE(mToolbar->IsInlineDelete());
    EXPECT_FALSE(mToolbar->ShowsPlaylistIO());
    // The host draws the names itself: the preset-name button is off and clear.
    EXPECT_FALSE(mToolbar->GetPresetButton()->isEnabled());
    EXPECT_FALSE(mMessages->isVisible()) << "the database is open";
    EXPECT_NE(mToolbar->GetSettingsImagePath().find("menu_face.png"), std::string::npos);
    std::map<std::string, std::string> images;
    for (const auto& [attribute, file] : mToolbar->GetSettingsButton().GetImageAttributes())
        images[attribute] = file;
    EXPECT_EQ(images["bg-image-hover"], images["bg-image"]) << "the hover face is the settings picture too";
    // The two element names make different classes, and this one must not give the simple variant.
    EXPECT_EQ(dynamic_cast<SimpleBrowserToolbarPreset*>(mToolbar), nullptr);

    // A row chosen in the browser loads through the toolbar.
    mPanel->SelectPresetAtRow(1);
    ASSERT_EQ(mPresets.mLoads.size(), 1u);
    const std::string name = mBrowser->GetResultRows()[1].mId.mName;
    EXPECT_EQ(Current().mChildrenIds.at(0).mName, name);
    EXPECT_EQ(mStarts, 1);
    EXPECT_EQ(mStops, 1);
    EXPECT_EQ(PresetButtonText(), name);

    // Cleared so that the check below sees only loads caused by showing the window.
    mPresets.mLoads.clear();
    Show();
    RunDispatchLoopFor(50);
    EXPECT_TRUE(mPresets.mLoads.empty()) << "showing the screen loads nothing";
    // A snapshot at scale 1, so its pixels are the coordinates of the element. The areas below lie
    // inside the buttons: the type button covers x 12 to 162, and the area runs from 20 to 150.
    const juce::Image image = mHost.createComponentSnapshot({0, 0, 1000, 48}, true, 1.0f);
    WriteSnapshot(image, "browser_toolbar");
    WriteSnapshot(mHost.createComponentSnapshot(mHost.getLocalBounds(), true, 1.0f), "browser_toolbar_screen");
    const juce::Colour bar(0xff1b232c);
    EXPECT_GT(CountDiffering(image, {20, 12, 130, 24}, juce::Colour(0xff26313d), 30), 20) << "the type text";
    EXPECT_GT(CountDiffering(image, {350, 12, 300, 24}, bar, 30), 40) << "the preset's name";
    EXPECT_GT(CountDiffering(image, {904, 12, 80, 24}, bar, 30), 500) << "the menu button";
    // The next button ends at 664 + 36 = 700 and the menu button starts at 900, so the strip from
    // 720 to 880 must show the bare bar.
    EXPECT_EQ(CountDiffering(image, {720, 10, 160, 28}, bar, 4), 0) << "nothing between next and the menu";
}

TEST_F(ToolbarFixture, MissingPartsStopTheBuildWithTheirTexts)
{
    // Each case renames or removes one part and gives the error it must cause. The texts are
    // matched to the letter, including the two spaces in the one for MessagePopup. The titles are
    // replaced with their quotes, so that a whole title has to match.
    const struct {
        const char* mFrom;
        const char* mTo;
        const char* mMessage;
    } cases[] = {
        {"\"Toolbar_Preset_Type\"", "\"Type\"", "Missing at least one mandatory button"},
        {"\"Toolbar_Preset_Next\"", "\"Next\"", "Missing at least one mandatory button"},
        {"\"Toolbar_Settings_Button\"", "\"Menu\"", "Missing at least one mandatory button"},
        {"title=\"MessagePopup\"", "title=\"Messages\"",
         "Mandatory component MessagePopup not found  in BrowserToolbarPreset"},
        {"<xmlfile_component title=\"Save Screen\" filename=\"gallery_save_popup.xml\"/>", "",
         "Mandatory component preset save popup not found in BrowserToolbarPreset"},
    };
    for (const auto& c : cases) {
        // A new capture for each case, so that the log line of an earlier case cannot satisfy a
        // later one.
        LogCapture log;
        EXPECT_FALSE(Build(c.mFrom, c.mTo)) << c.mFrom;
        EXPECT_NE(mBuilder->GetErrorText().find(c.mMessage), std::string::npos)
            << c.mFrom << ": " << mBuilder->GetErrorText();
        // The log line belongs to the missing buttons; for the missing popups only the error text
        // is checked.
        if (std::string(c.mMessage).find("button") != std::string::npos) {
            EXPECT_TRUE(log.Contains("Missing mandatory button in toolbar. ")) << c.mFrom;
        }
        mBuilder.reset();
    }
}

// Follows the rule for stepping: a press loads at once if no wait is running, otherwise it moves
// the selection, and the preset is loaded when the wait after the last press has passed.
TEST_F(ToolbarFixture, AStepLoadsAtOnceAndRapidPressesAfterItLoadOnceAfterTheLast)
{
    ASSERT_TRUE(Build()) << mBuilder->GetErrorText();
    const auto& rows = mBrowser->GetResultRows();
    // The steps below go as far as row 3, so four rows are needed.
    ASSERT_GE(rows.size(), 4u);
    // A single preset loaded into the host keeps its name in the first child; without children the
    // preset's own name counts.
    const auto loadedName = [&] {
        return Current().mChildrenIds.empty() ? Current().mId.mName : Current().mChildrenIds[0].mName;
    };
    // The first press loads its preset at once and names it with the load.
    Click(mToolbar->GetNextButton());
    ASSERT_EQ(mPresets.mLoads.size(), 1u);
    EXPECT_EQ(mStarts, 1);
    EXPECT_EQ(loadedName(), rows[0].mId.mName);
    const std::string playing = PresetButtonText();
    // rfind with position 0 asks whether the text starts with the name, so something after the
    // name is allowed.
    EXPECT_EQ(playing.rfind(rows[0].mId.mName, 0), 0u) << playing;

    // Presses within the wait move the selection only; the toolbar names the
    // preset that plays until the last one is loaded.
    for (int press = 1; press < 3; ++press) {
        mClock.Advance(40);
        Click(mToolbar->GetNextButton());
        EXPECT_EQ(PresetButtonText(), playing) << press;
        EXPECT_EQ(mBrowser->GetCurrentRowIndex(), press) << press;
    }
    EXPECT_EQ(mPresets.mLoads.size(), 1u);
    // The path waiting to be loaded is that of the last press; row 1 is passed over and never
    // loaded.
    EXPECT_EQ(mToolbar->GetReloadPath(), rows[2].mFilePath);

    // 80 ms after the last press: the wait goes on.
    mClock.Advance(80);
    EXPECT_TRUE(FireTimer(*mToolbar));
    EXPECT_EQ(mPresets.mLoads.size(), 1u);
    mClock.Advance(70);
    EXPECT_TRUE(FireTimer(*mToolbar));
    ASSERT_EQ(mPresets.mLoads.size(), 2u);
    EXPECT_EQ(mToolbar->isTimerRunning(), false);
    EXPECT_EQ(mStarts, 2);
    EXPECT_EQ(loadedName(), rows[2].mId.mName);
    EXPECT_EQ(PresetButtonText().rfind(rows[2].mId.mName, 0), 0u) << PresetButtonText();

    // A single press whose wait passes with no other loads once.
    mToolbar->GetNext(1.0);
    ASSERT_EQ(mPresets.mLoads.size(), 3u);
    mClock.Advance(200);
    EXPECT_TRUE(FireTimer(*mToolbar));
    EXPECT_EQ(mPresets.mLoads.size(), 3u);
    EXPECT_FALSE(mToolbar->isTimerRunning());
    EXPECT_EQ(loadedName(), rows[3].mId.mName);

    // Previous from the loaded row, and the slot's value test.
    mToolbar->GetPrevious(0.0);
    EXPECT_FALSE(mToolbar->isTimerRunning()) << "a release (value 0) does nothing";
    mToolbar->GetPrevious(1.0);
    EXPECT_EQ(mBrowser->GetCurrentRowIndex(), 2);
    EXPECT_TRUE(mToolbar->isTimerRunning());
}

TEST_F(ToolbarFixture, StepsWaitWhileTheSavePopupIsOpenOrAHardwareSwitchIsDown)
{
    ASSERT_TRUE(Build()) << mBuilder->GetErrorText();
    Show();
    // Saving under a new name opens the popup whatever the preset is, so the test needs no special
    // preset for it.
    mToolbar->Save(true, 0);
    ASSERT_TRUE(mSavePopup->isVisible());
    // Tries both ways to step, the click and the slot. The index stays at -1, so neither has
    // selected a row.
    Click(mToolbar->GetNextButton());
    mToolbar->GetNext(1.0);
    EXPECT_EQ(mBrowser->GetCurrentRowIndex(), -1);
    EXPECT_FALSE(mToolbar->isTimerRunning());

    mSavePopup->Close({});
    // The click that was ignored must not leave the button switched on.
    EXPECT_FALSE(mToolbar->GetNextButton()->GetToggleState());
    // While the hardware switch is down the slot has to do nothing; once it is up again the same
    // call steps.
    mBrowser->SetHardwareSwitch(PresetBrowserController::kNextSwitch, true);
    mToolbar->GetNext(1.0);
    EXPECT_FALSE(mToolbar->isTimerRunning()) << "the hardware browse owns the stepping";
    mBrowser->SetHardwareSwitch(PresetBrowserController::kNextSwitch, false);
    mToolbar->GetNext(1.0);
    EXPECT_TRUE(mToolbar->isTimerRunning());
}

TEST_F(ToolbarFixture, RefusedLoadsShowTheirTexts)
{
    ASSERT_TRUE(Build()) << mBuilder->GetErrorText();
    Show();
    const std::string unreadable = (mRoot / "broken.preset").string();
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before the load reads it.
    std::ofstream(unreadable) << "not a preset";
    const struct {
        std::string mPath;
        int mResult;
        const char* mText;
    } cases[] = {
        {(mRoot / "nowhere" / "gone.preset").string(), 1, "The preset can't be found."},
        {unreadable, 2,
         "This preset can't be opened in this version of Polyvault 3.\nPlease update to the latest version."},
    };
    for (const auto& c : cases) {
        // Closed before each case, so that a visible popup can only come from this load.
        mMessages->Close({});
        EXPECT_EQ(mToolbar->LoadPreset(0, c.mPath, true), c.mResult) << c.mPath;
        EXPECT_TRUE(mMessages->isVisible()) << c.mPath;
        EXPECT_EQ(MessageTitle(), "Error");
        EXPECT_EQ(MessageText(), c.mText);
    }
    // The refusals come before the start signal and before the manager is asked, so there is no
    // start without a stop.
    EXPECT_EQ(mStarts, 0);
    EXPECT_TRUE(mPresets.mLoads.empty());

    // A path relative to the presets folder is found there.
    mMessages->Close({});
    // Cuts off the root and the separator after it, which leaves a path relative to the presets
    // folder.
    const std::string relative = mPaths[2].substr(mRoot.string().size() + 1);
    mToolbar->NewPresetToLoad(relative, 0);
    ASSERT_EQ(mPresets.mLoads.size(), 1u);
    EXPECT_EQ(mPresets.mLoads[0].first, "Cello Pad");
    EXPECT_FALSE(mMessages->isVisible());

    // Nothing is loaded while the information panel edits a description.
    mPresets.SetPresetInfoEditing(true);
    // The count stays at 1: the request is dropped while the editing flag is set.
    mToolbar->NewPresetToLoad(mPaths[0], 0);
    EXPECT_EQ(mPresets.mLoads.size(), 1u);
    mPresets.SetPresetInfoEditing(false);
}

TEST_F(ToolbarFixture, WithoutAnOpenDatabaseTheCorruptedFilesMessageShows)
{
    // The controller made in SetUp is given up first, then replaced by one whose database cannot
    // be used. This has to be done before Build, because the toolbar checks the database while the
    // screen is built: the message shows without a call of Show.
    mPresets.SetPresetBrowserController(nullptr);
    Norvane::JuceNorvaneLib::Database::SetSystemLibraryName("");
    auto controller = MakeController(600000, false, &mPresets);
    ASSERT_FALSE(controller->IsDatabaseUsable());
    // The pointer is taken before the move, since the unique_ptr is empty after it.
    mBrowser = controller.get();
    mPresets.SetPresetBrowserController(std::move(controller));
    ASSERT_TRUE(Build()) << mBuilder->GetErrorText();
    EXPECT_TRUE(mMessages->isVisible());
    EXPECT_EQ(MessageTitle(), "Error");
    EXPECT_EQ(MessageText(), "Some critical files are corrupted. Please reinstall your plugin.");
}

TEST_F(ToolbarFixture, ASlotToolbarHandsPresetsToTheMainBrowser)
{
    ASSERT_TRUE(Build()) << mBuilder->GetErrorText();
    std::vector<std::pair<std::string, int>> selected;
    UI::TypedEntry entry;
    ASSERT_TRUE(mPanel->GetSignal("NewPresetSelected", entry));
    // A second listener on the signal that the screen already connects to the main toolbar, so the
    // test sees the path and the slot that are handed on.
    boost::any_cast<UI::Signal<void(const std::string&, int)>*>(entry.mContent)
        ->connect([&selected](const std::string& path, int slot) {
            selected.push_back({path, slot});
        });

    // A slot toolbar: built by the slot's builder, without children or partners.
    SkinTestBuilder slotBuilder(2, &mPresets);
    BrowserToolbarPreset slotToolbar("Slot 2 Toolbar", mPresets, 2, slotBuilder, {});
    slotToolbar.UpdateAfterChildrenLoading();
    slotToolbar.InitAfterAllGUILoaded(nullptr);
    EXPECT_FALSE(slotToolbar.IsMainToolbar());
    EXPECT_EQ(slotToolbar.GetBrowser(), nullptr);
    mPresets.mLoads.clear();
    // The slot given here is 0, but the toolbar hands the preset on with its own slot: the panel's
    // signal carries 2.
    slotToolbar.NewPresetToLoad(mPaths[1], 0);
    // The main toolbar loads what the browser hands on, on slot 0.
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0], (std::pair<std::string, int>{mPaths[1], 2}));
    slotToolbar.NewPresetToLoad("", 0);
    EXPECT_EQ(selected.size(), 1u) << "an empty path is not handed on";
    // Nothing steps there.
    slotToolbar.GetNext(1.0);
    // A slot toolbar has no stepping of its own and no copy: no wait is started and no temporary
    // folder is made.
    EXPECT_FALSE(slotToolbar.isTimerRunning());
    slotToolbar.CopySlot(1);
    EXPECT_FALSE(fs::exists(slotToolbar.GetTemporaryFolder()));
}

// Runs through the reasons for asking: a save under a new name, a factory preset outside
// sound-design mode, an empty name or pack, and the name "New Multi", with or without spaces
// around it. In the other cases the preset is saved at once.
TEST_F(ToolbarFixture, SaveOpensThePopupWhenItMust)
{
    ASSERT_TRUE(Build()) << mBuilder->GetErrorText();
    Show();
    const struct {
        const char* mName;
        const char* mPack;
        bool mFactory;
        bool mSoundDesign;
        bool mSaveAs;
        bool mPopup;
    } cases[] = {
        {"Own Lead", "Bank", false, false, false, false}, {"Own Lead", "Bank", false, false, true, true},
        {"Organ", "Factory", true, false, false, true},   {"Organ", "Factory", true, true, false, false},
        {"New Multi", "Bank", false, true, false, true},  {" New Multi ", "Bank", false, true, false, true},
        {"", "Bank", false, false, false, true},          {"Nameless", "", false, false, false, true},
    };
    for (const auto& c : cases) {
        // The popup and the record of saves are both set back, so each case is judged alone.
        mSavePopup->Close({});
        mPresets.mSaves.clear();
        mPresets.mSoundDesign = c.mSoundDesign;
        PresetData single;
        single.mId = PresetDataId(c.mPack, c.mName, "Lead", "Ann");
        single.mId.mInstrumentId = kSynth;
        single.mId.mIsFactory = c.mFactory;
        mPresets.GetPresetState().mPresetData = single;
        mToolbar->Save(c.mSaveAs, 0);
        EXPECT_EQ(mSavePopup->isVisible(), c.mPopup) << c.mName << "/" << c.mSaveAs;
        // The two ways exclude each other: an open popup means nothing has been saved yet, and no
        // popup means exactly one save.
        EXPECT_EQ(mPresets.mSaves.size(), c.mPopup ? 0u : 1u) << c.mName;
        if (c.mPopup) {
            // The popup gets the name as it stands in the preset, so " New Multi " keeps its
            // spaces.
            EXPECT_EQ(mSavePopup->GetStoredId().mName, c.mName);
        }
    }
}

TEST_F(ToolbarFixture, ASaveWritesTheRightIdentifierAndShowsTheSavedPreset)
{
    ASSERT_TRUE(Build()) << mBuilder->GetErrorText();
    // A host single preset (one instrument on slot 1): slot 1's identifier, save slot 1.
    PresetData host;
    host.mId = PresetDataId("Bank", "Host Shell", "Lead", "Ann");
    host.mId.mInstrumentId = kHost;
    // The second identifier is empty, which leaves one instrument in the host. A save for slot 0
    // is then turned into one for slot 1.
    host.mChildrenIds = {PresetDataId("Bank", "Slot Lead", "Lead", "Ann"), PresetDataId()};
    host.mChildrenIds[0].mInstrumentId = kSynth;
    host.mGrandChildrenIds.assign(2, {});
    mPresets.GetPresetState().mPresetData = host;
    mToolbar->Save(false, 0);
    ASSERT_EQ(mPresets.mSaves.size(), 1u);
    EXPECT_EQ(mPresets.mSaves[0].mSlot, 1);
    EXPECT_EQ(mToolbar->GetSaveSlot(), 1);
    EXPECT_EQ(mPresets.mSaves[0].mPreset.mChildrenIds.at(0).mName, "Slot Lead");
    // What is handed to the manager is still the host's preset; the identifier to be saved is its
    // first child.
    EXPECT_EQ(mPresets.mSaves[0].mPreset.mId.mInstrumentId, kHost);
    // The time is set during the save: the test's own preset had none.
    EXPECT_GT(mPresets.mSaves[0].mPreset.mChildrenIds.at(0).mLastSaveTime, 0u);
    // The saved file is the synth's single preset, now a row of the browser, selected.
    const std::string path = mBrowser->GetPresetFilePath(mPresets.mSaves[0].mPreset.mChildrenIds[0]);
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(mBrowser->GetCurrentPresetPath(), path);
    EXPECT_EQ(mBrowser->GetEditedPart(), 0u);

    // The popup's answer on slot 2 of a two-slot multi preset: slot 2 becomes the confirmed one.
    MakeCurrentMulti();
    // Save remembers slot 2 for the popup's answer. The popup is then closed and its confirmation
    // called directly, so the slot in the recorded save can only come from this call.
    mToolbar->Save(true, 2);
    ASSERT_TRUE(mSavePopup->isVisible());
    PresetDataId confirmed("Bank", "Right Hand", "Keys", "Ann");
    confirmed.mInstrumentId = kPiano;
    mSavePopup->Close({});
    mPresets.mSaves.clear();
    mToolbar->PopupSaveOk(confirmed);
    ASSERT_EQ(mPresets.mSaves.size(), 1u);
    const PresetData& saved = mPresets.mSaves[0].mPreset;
    EXPECT_EQ(mPresets.mSaves[0].mSlot, 2);
    // Slots count from 1, so slot 2 is the child at index 1. It takes the confirmed identifier,
    // while the name of the multi preset and the first child stay as they were.
    EXPECT_EQ(saved.mId.mName, "Two Hands");
    EXPECT_EQ(saved.mChildrenIds.size(), 2u);
    EXPECT_EQ(saved.mChildrenIds[1], confirmed);
    EXPECT_EQ(saved.mChildrenIds[0].mName, "Left Lead");
    EXPECT_EQ(mBrowser->GetCurrentPresetPath(), mBrowser->GetPresetFilePath(confirmed))
        << "the slot's saved preset is selected";
}

// Tests the assembly by itself, without a fixture, since the function is static and works on its
// arguments. Each case gives the host product, the number of slots expected and the instrument
// each child must have; 0 there means that the children are not compared.
TEST(ToolbarAssembly, TheSavedDataFollowsTheHostProduct)
{
    PresetData current;
    current.mId = PresetDataId("Bank", "Whole", "Pad", "Ann");
    current.mId.mInstrumentId = 1;
    current.mId.mMode = 1;
    current.mChildrenIds.assign(2, PresetDataId("Bank", "Part", "Pad", "Ann"));
    PresetDataId confirmed("Mine", "Saved", "Pad", "Zed");
    confirmed.mMode = 1;
    const struct {
        int32_t mHost;
        size_t mSlots;
        int32_t mChildInstrument;
    } cases[] = {{1, 2, 0}, {7, 2, 7}, {13, 12, 13}, {26, 10, 26}, {5, 2, 0}};
    // The current preset has two children. For host 13 the list has to grow to twelve, each child
    // with instrument 13 and mode 0; for host 5 it stays at two.
    for (const auto& c : cases) {
        const PresetData saved = BrowserToolbarPreset::AssemblePresetToSave(confirmed, current, 0, c.mHost);
        EXPECT_EQ(saved.mId.mName, "Saved") << c.mHost;
        EXPECT_EQ(saved.mId.mInstrumentId, c.mHost);
        EXPECT_EQ(saved.mChildrenIds.size(), c.mSlots) << c.mHost;
        for (const PresetDataId& child : saved.mChildrenIds)
            if (c.mChildInstrument != 0) {
                EXPECT_EQ(child.mInstrumentId, c.mChildInstrument) << c.mHost;
                EXPECT_EQ(child.mMode, 0) << c.mHost;
            }
    }
    // Host 26 makes every saved preset a multi preset.
    confirmed.mMode = 0;
    EXPECT_EQ(BrowserToolbarPreset::AssemblePresetToSave(confirmed, current, 0, 26).mId.mMode, 1);
    EXPECT_EQ(BrowserToolbarPreset::AssemblePresetToSave(confirmed, current, 0, 13).mChildrenIds.size(), 2u)
        << "a single preset keeps the slot list";
    // Slot 3 does not exist in a preset of two children. The function throws; it does not add a
    // slot.
    EXPECT_THROW(BrowserToolbarPreset::AssemblePresetToSave(confirmed, current, 3, 1), std::out_of_range);
}

TEST_F(ToolbarFixture, ASaveOnASlotOutsideThePresetIsRefusedAndShown)
{
    ASSERT_TRUE(Build()) << mBuilder->GetErrorText();
    Show();
    MakeCurrentMulti();
    // The slot is not checked yet when the popup opens. The refusal comes with the confirmation,
    // as a message and a log line, and no exception leaves PopupSaveOk.
    mToolbar->Save(true, 3);
    mSavePopup->Close({});
    LogCapture log;
    mToolbar->PopupSaveOk(PresetDataId("Bank", "Third", "Keys", "Ann"));
    EXPECT_TRUE(mPresets.mSaves.empty());
    EXPECT_TRUE(log.Contains("outside the 2 slots"));
    EXPECT_TRUE(mMessages->isVisible());
    EXPECT_EQ(MessageText(), "The preset Third could not be saved.");
}

TEST_F(ToolbarFixture, TheSlotCopyGoesThroughTmpAndRemovesIt)
{
    ASSERT_TRUE(Build()) << mBuilder->GetErrorText();
    Show();
    // Plays the copy twice, with button 0 for Ok and button 1 for Cancel. The multi preset is made
    // anew for each round because the first one replaces its second slot.
    for (const int button : {0, 1}) {
        MakeCurrentMulti();
        mPresets.mLoads.clear();
        int otherInstruments = 0;
        Listen("StartLoadingSinglePolyvaultOnAnotherInstrument", otherInstruments);
        // Writes slot 1's preset to the tmp folder and then asks. Nothing is loaded until the
        // answer comes, so the file, the target slot and the name all have to be kept until then.
        mToolbar->CopySlot(1);
        const std::string tmp = mToolbar->GetTemporaryFolder();
        EXPECT_EQ(tmp, (mRoot / "tmp").string());
        EXPECT_EQ(mToolbar->GetCopyTargetSlot(), 2);
        EXPECT_EQ(mToolbar->GetTemporaryCopyName(), "Left Lead");
        EXPECT_TRUE(fs::exists(mRoot / "tmp" / "Left Lead"));
        ASSERT_TRUE(mMessages->isVisible());
        EXPECT_EQ(MessageTitle(), "Copy to other part ?");
        EXPECT_EQ(MessageText(), "Are you sure you want to copy the preset Left Lead to the other part ?");
        EXPECT_EQ(mMessages->GetButton(0)->GetText(), "Ok");
        EXPECT_EQ(mMessages->GetButton(1)->GetText(), "Cancel");
        // The first argument decides which button was pressed. The mouse event is made from button
        // 0 in both rounds and serves only as a position.
        mMessages->onSmartComponentClicked(mMessages->GetButton(static_cast<size_t>(button)),
                                           MakeMouseEvent(*mMessages->GetButton(0), {2, 2}));
        // The temporary folder has to go on both answers, not just after a copy.
        EXPECT_FALSE(fs::exists(mRoot / "tmp")) << button;
        EXPECT_FALSE(mMessages->isVisible());
        if (button == 0) {
            ASSERT_EQ(mPresets.mLoads.size(), 1u);
            EXPECT_EQ(mPresets.mLoads[0].second, 2);
            EXPECT_EQ(Current().mChildrenIds.at(1).mName, "Left Lead");
            EXPECT_EQ(Current().mChildrenIds.at(1).mInstrumentId, kSynth);
            EXPECT_EQ(otherInstruments, 1) << "a synth replaces the piano";
        } else {
            EXPECT_TRUE(mPresets.mLoads.empty());
            EXPECT_EQ(Current().mChildrenIds.at(1).mName, "Right Keys");
        }
    }
    mMessages->Close({});
    // 0 names no slot, so there is nothing to ask about and no message appears.
    mToolbar->CopySlot(0);
    EXPECT_FALSE(mMessages->isVisible());
}

TEST_F(ToolbarFixture, ThePresetNamePopupListsTheRowsAndDeletes)
{
    ASSERT_TRUE(Build()) << mBuilder->GetErrorText();
    Show();
    // No answer is queued, so the menu stays open after it was shown and the test can look at it
    // before it answers.
    ScriptedPresenter presenter;
    const auto& rows = mBrowser->GetResultRows();
    ASSERT_EQ(rows.size(), 5u);
    mPanel->SelectPresetAtRow(3);

    mToolbar->ShowPresetNamePopup();
    ASSERT_EQ(presenter.mMenus.size(), 1u);
    std::vector<std::pair<int, std::string>> items;
    int ticked = 0;
    // Separators are passed over, which leaves five rows and the delete entry, so six items.
    for (juce::PopupMenu::MenuItemIterator it(presenter.mMenus[0]); it.next();) {
        const auto& item = it.getItem();
        if (item.isSeparator)
            continue;
        items.push_back({item.itemID, item.text.toStdString()});
        if (item.isTicked)
            ticked = item.itemID;
    }
    ASSERT_EQ(items.size(), 6u);
    // The id of a row is its index + 1, as 0 means a dismissed menu. The delete entry uses -1 and
    // cannot collide with a row. Row 3 was selected, so the tick is on id 4.
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(items[i], (std::pair<int, std::string>{int(i) + 1, rows[i].mId.mName}));
    EXPECT_EQ(items[5], (std::pair<int, std::string>{-1, "Delete current"}));
    EXPECT_EQ(ticked, 4);
    // The button is on while its menu is open and goes off with the answer.
    EXPECT_TRUE(mToolbar->GetPresetButton()->GetToggleState());

    // A row loads that preset.
    int brass = 0;
    // The row is searched by its name, so the test does not depend on how the rows are sorted.
    while (brass < 5 && rows[size_t(brass)].mId.mName != "Brass Stab")
        ++brass;
    ASSERT_LT(brass, 5);
    mPresets.mLoads.clear();
    ASSERT_TRUE(presenter.AnswerMenu(brass + 1));
    EXPECT_FALSE(mToolbar->GetPresetButton()->GetToggleState());
    ASSERT_EQ(mPresets.mLoads.size(), 1u);
    EXPECT_EQ(mPresets.mLoads[0].first, "Brass Stab");

    // Delete of the loaded user preset, confirmed.
    const std::string loadedName = "Brass Stab";
    // Asked before the deletion, while the browser still knows the preset.
    const std::string loadedPath = mBrowser->GetPresetFilePath(Current().mChildrenIds.at(0));
    ASSERT_TRUE(fs::exists(loadedPath));
    // Makes the choice directly by its id, without opening the menu again. The file is not touched
    // until button 0 of the message confirms.
    mToolbar->ApplyPresetNameChoice(BrowserToolbarPreset::kDeleteCurrentId);
    ASSERT_TRUE(mMessages->isVisible());
    EXPECT_EQ(MessageTitle(), "Delete Presets");
    EXPECT_EQ(MessageText(), "Are you sure you want to delete preset " + loadedName + "?");
    mMessages->onSmartComponentClicked(mMessages->GetButton(0), MakeMouseEvent(*mMessages->GetButton(0), {2, 2}));
    EXPECT_FALSE(fs::exists(loadedPath));
    EXPECT_EQ(mBrowser->GetResultRows().size(), 4u);

    // A factory preset outside sound-design mode is not deleted.
    PresetData organ;
    organ.mId = PresetDataId("Factory", "Full Organ", "Organ", "Kim");
    organ.mId.mInstrumentId = kOrgan;
    organ.mId.mIsFactory = true;
    // Put into the state without a load: the deletion looks at the current preset, not at the
    // selected row.
    mPresets.GetPresetState().mPresetData = organ;
    mToolbar->DeleteCurrentPreset();
    EXPECT_EQ(MessageText(), "You are not allowed to delete the selected preset");
    // There is nothing to confirm, so the second button is hidden and the first just closes the
    // message.
    EXPECT_FALSE(mMessages->GetButton(1)->isVisible());
    mMessages->onSmartComponentClicked(mMessages->GetButton(0), MakeMouseEvent(*mMessages->GetButton(0), {2, 2}));
    EXPECT_TRUE(fs::exists(mPaths[4]));
}

// Takes the two conditions one at a time: first the attribute off with rows present, then the
// attribute on with no rows.
TEST_F(ToolbarFixture, ThePresetNamePopupHasNoDeleteWithoutTheAttributeOrRows)
{
    ScriptedPresenter presenter;
    ASSERT_TRUE(Build("inline-delete=\"1\"", "inline-delete=\"0\"")) << mBuilder->GetErrorText();
    mToolbar->ShowPresetNamePopup();
    ASSERT_TRUE(Build()) << mBuilder->GetErrorText();
    // With no rows the menu is still shown, but it has no items at all, not even a separator.
    mBrowser->ClearRows();
    mToolbar->ShowPresetNamePopup();
    ASSERT_EQ(presenter.mMenus.size(), 2u);
    for (const juce::PopupMenu& menu : presenter.mMenus)
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            EXPECT_NE(it.getItem().text, "Delete current");
    EXPECT_EQ(presenter.mMenus[1].getNumItems(), 0);
}

TEST_F(ToolbarFixture, TheNameSignalsFollowTheEditedPreset)
{
    ASSERT_TRUE(Build()) << mBuilder->GetErrorText();
    // The handlers for the text signals write into this one list, so the order between different
    // signals can be checked as well.
    std::vector<std::string> texts;
    const auto listenText = [&](const char* signal) {
        UI::TypedEntry entry;
        ASSERT_TRUE(mToolbar->GetSignal(signal, entry)) << signal;
        boost::any_cast<UI::Signal<void(const std::string&)>*>(entry.mContent)
            ->connect([&texts, signal](const std::string& text) { texts.push_back(std::string(signal) + ":" + text); });
    };
    const auto listenSlot = [&](const char* signal) {
        UI::TypedEntry entry;
        ASSERT_TRUE(mToolbar->GetSignal(signal, entry)) << signal;
        boost::any_cast<UI::Signal<void(const std::string&, int)>*>(entry.mContent)
            ->connect([&texts, signal](const std::string& text, int slot) {
                texts.push_back(std::string(signal) + ":" + text + "@" + std::to_string(slot));
            });
    };
    listenText("ChangeCurrentPresetName");
    listenText("ChangeCurrentPresetMultiName");
    listenText("ChangeCurrentInstrumentName");
    listenSlot("SlotX_PresetNameChanged");
    listenSlot("SlotX_InstrumentNameChanged");
    listenSlot("SlotX_VariationNameChanged");
    std::vector<std::pair<int, int>> variations;
    UI::TypedEntry entry;
    ASSERT_TRUE(mToolbar->GetSignal("SlotX_VariationChanged", entry));
    boost::any_cast<UI::Signal<void(int, int)>*>(entry.mContent)->connect([&variations](int number, int slot) {
        variations.push_back({number, slot});
    });

    MakeCurrentMulti();
    // The state was written without a load, so no signal has been sent yet and the update has to
    // be called by hand.
    mToolbar->UpdateNames();
    // The whole preset comes first, then the name and the instrument of each slot, and the
    // variations at the end. These signals count the slots from 0, and the variation's text is the
    // number of the instrument.
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "ChangeCurrentPresetMultiName:Two Hands",
                         "SlotX_PresetNameChanged:Left Lead@0",
                         "SlotX_InstrumentNameChanged:" + ProductTableAccess::GetProductName(kSynth) + "@0",
                         "SlotX_PresetNameChanged:Right Keys@1",
                         "SlotX_InstrumentNameChanged:" + ProductTableAccess::GetProductName(kPiano) + "@1",
                         "SlotX_VariationNameChanged:" + std::to_string(kSynth) + "@0",
                         "SlotX_VariationNameChanged:" + std::to_string(kPiano) + "@1",
                     }));
    EXPECT_EQ(variations, (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}}));

    // A slot renamed: the modified marker follows the edited preset's name, and
    // the renamed slot's own name; the other slot's part is as it was loaded.
    texts.clear();
    // The slot is counted from 1 here and from 0 in the signals, so renaming slot 1 shows up as
    // "@0". The star goes to the whole preset and to the renamed slot, and slot 2 keeps its plain
    // name.
    mPresets.SetSlotPresetName("Left Renamed", 1);
    EXPECT_EQ(PresetButtonText(), "Two Hands*");
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], "ChangeCurrentPresetMultiName:Two Hands*");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "SlotX_PresetNameChanged:Left Renamed*@0"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "SlotX_PresetNameChanged:Right Keys@1"), texts.end());

    // A single preset names its instrument.
    texts.clear();
    PresetData single;
    single.mId = PresetDataId("Bank", "Solo", "Lead", "Ann");
    single.mId.mInstrumentId = kSynth;
    // This goes through the model, which makes the toolbar announce the names by itself;
    // UpdateNames is not called.
    mPresets.LoadPresetOnSlot(single, 0);
    EXPECT_EQ(PresetButtonText(), "Solo");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "ChangeCurrentPresetName:Solo"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "ChangeCurrentInstrumentName:" + ProductTableAccess::GetProductName(kSynth)),
              texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "SlotX_PresetNameChanged:Solo@0"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "SlotX_InstrumentNameChanged:" + ProductTableAccess::GetProductName(kSynth) + "@0"),
              texts.end());
    // An empty slot is announced with an empty name, so that a display of slot 2 does not keep
    // "Right Keys".
    EXPECT_NE(std::find(texts.begin(), texts.end(), "SlotX_PresetNameChanged:@1"), texts.end());
}

TEST_F(ToolbarFixture, ConversionsAndSlotResetsGoThroughTheBrowserAndTheLoader)
{
    ASSERT_TRUE(Build()) << mBuilder->GetErrorText();
    UI::TypedEntry entry;
    // Refused: nothing changes.
    mToolbar->ConvertSingleToMultiUsingSlots();
    EXPECT_EQ(mBrowser->GetEditedPart(), 0u);
    // Allowed: slot 2 becomes the edited part through the browser's "Hotswap".
    mPresets.mConversions = true;
    ASSERT_TRUE(mToolbar->GetSlot("ConvertSingleToMultiUsingSlots", entry));
    // A slot is stored as a std::function, and the cast needs its exact signature.
    boost::any_cast<std::function<void()>>(entry.mContent)();
    EXPECT_EQ(mBrowser->GetEditedPart(), 2u);
    // The conversions are allowed by now, so it is the number 0 that makes this call do nothing.
    mToolbar->ConvertMultiToSingleRemovingSlot(0);
    EXPECT_EQ(mBrowser->GetEditedPart(), 2u) << "slot 0 is no slot to remove";
    mToolbar->ConvertMultiToSingleRemovingSlot(1);
    EXPECT_EQ(mBrowser->GetEditedPart(), 0u);

    // "ResetSlot" empties the slot through the loader, without a file.
    MakeCurrentMulti();
    mPresets.mLoads.clear();
    ASSERT_TRUE(mToolbar->GetSlot("ResetSlot", entry));
    // Slots count from 1: this empties the first child and leaves the second alone. It passes
    // through Load like any other preset, hence the one entry with slot 1.
    boost::any_cast<std::function<void(int)>>(entry.mContent)(1);
    ASSERT_EQ(mPresets.mLoads.size(), 1u);
    EXPECT_EQ(mPresets.mLoads[0].second, 1);
    EXPECT_EQ(Current().mChildrenIds.at(0).mName, "");
    EXPECT_EQ(Current().mChildrenIds.at(1).mName, "Right Keys");
    // An empty path with slot 0 asks for nothing and gets its own result, apart from the refusals
    // 1 and 2.
    EXPECT_EQ(mToolbar->LoadPreset(0, "", true), BrowserToolbarPreset::kNothingAsked);

    // "SetHotswappedSlot" logs and stores the part.
    LogCapture log;
    ASSERT_TRUE(mToolbar->GetSlot("SetHotswappedSlot", entry));
    boost::any_cast<std::function<void(int)>>(entry.mContent)(1);
    EXPECT_EQ(mBrowser->GetEditedPart(), 1u);
    EXPECT_TRUE(log.Contains("Hotswap mode for slot 1"));
}

TEST_F(ToolbarFixture, SlotConversionsKeepTheBrowserOnSlotOneAndRenameThePreset)
{
    ASSERT_TRUE(Build()) << mBuilder->GetErrorText();
    std::vector<std::string> texts;
    for (const char* signal : {"ChangeCurrentPresetName", "ChangeCurrentPresetMultiName"}) {
        UI::TypedEntry entry;
        ASSERT_TRUE(mToolbar->GetSignal(signal, entry)) << signal;
        boost::any_cast<UI::Signal<void(const std::string&)>*>(entry.mContent)
            ->connect([&texts, signal](const std::string& text) { texts.push_back(std::string(signal) + ":" + text); });
    }
    UI::TypedEntry slotNames;
    ASSERT_TRUE(mToolbar->GetSignal("SlotX_PresetNameChanged", slotNames));
    boost::any_cast<UI::Signal<void(const std::string&, int)>*>(slotNames.mContent)
        ->connect([&texts](const std::string& text, int slot) {
            texts.push_back("Slot:" + text + "@" + std::to_string(slot));
        });
    mPanel->SelectPresetAtRow(1);
    // Copies, because Current() refers to the live state and the conversion changes it.
    const PresetDataId loaded = Current().mChildrenIds.at(0);
    const std::string loadedPath = mBrowser->GetCurrentPresetPath();
    ASSERT_FALSE(loadedPath.empty());
    // The browser shows another row meanwhile.
    mBrowser->SetCurrentPreset(mBrowser->GetResultRows()[3].mId, mBrowser->GetResultRows()[3].mFilePath, 3);
    mPresets.mConversions = true;
    texts.clear();

    UI::TypedEntry entry;
    ASSERT_TRUE(mToolbar->GetSlot("ConvertSingleToMultiUsingSlots", entry));
    boost::any_cast<std::function<void()>>(entry.mContent)();
    EXPECT_EQ(Current().mId.mMode, 1);
    // "New Multi" is the name for which a later save opens the popup, so a converted preset is not
    // saved before it gets a name.
    EXPECT_EQ(Current().mId.mName, "New Multi");
    EXPECT_EQ(Current().mChildrenIds.at(0).mName, loaded.mName);
    EXPECT_EQ(mBrowser->GetEditedPart(), 2u);
    EXPECT_EQ(PresetButtonText(), "New Multi*");
    // The browser is back on slot 1's preset.
    EXPECT_EQ(mBrowser->GetCurrentPresetPath(), loadedPath);
    EXPECT_EQ(mBrowser->GetCurrentPresetId().mName, loaded.mName);
    ASSERT_FALSE(texts.empty());
    // The slots are announced in order, so the last text is that of slot 2, which is empty after
    // the conversion.
    EXPECT_EQ(texts.back(), "Slot:@1");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "ChangeCurrentPresetMultiName:New Multi*"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Slot:" + loaded.mName + "@0"), texts.end());

    // Back to a single: the preset takes slot 1's name, the browser edits the whole preset.
    mBrowser->SetCurrentPreset(mBrowser->GetResultRows()[3].mId, mBrowser->GetResultRows()[3].mFilePath, 3);
    texts.clear();
    ASSERT_TRUE(mToolbar->GetSlot("ConvertMultiToSingleRemovingSlot", entry));
    boost::any_cast<std::function<void(int)>>(entry.mContent)(1);
    EXPECT_EQ(Current().mId.mMode, 0);
    EXPECT_EQ(Current().mId.mName, loaded.mName);
    EXPECT_EQ(mBrowser->GetEditedPart(), 0u);
    // The star shows that the conversion counts as a change, although the preset has its loaded
    // name again.
    EXPECT_EQ(PresetButtonText(), loaded.mName + "*");
    EXPECT_EQ(mBrowser->GetCurrentPresetPath(), loadedPath);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "ChangeCurrentPresetName:" + loaded.mName + "*"), texts.end());
    // Slot 1 holds the single preset, slot 2 nothing.
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "Slot:@1");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Slot:" + loaded.mName + "@0"), texts.end());
}

TEST_F(ToolbarFixture, InSlotConversionsTurnTheEditedSlotIntoPartsAndBack)
{
    ASSERT_TRUE(Build()) << mBuilder->GetErrorText();
    MakeCurrentMulti();
    // Slot 2 holds an instrument of twelve parts.
    mPresets.GetPresetState().mPresetData.mChildrenIds[1].mInstrumentId = 13;
    UI::TypedEntry entry;
    ASSERT_TRUE(mToolbar->GetSlot("SetSlotEdited", entry));
    // Chooses slot 2 for the conversions that follow: they take no argument and work on the edited
    // slot.
    boost::any_cast<std::function<void(int)>>(entry.mContent)(2);
    const auto run = [&](const char* slot) {
        UI::TypedEntry conversion;
        ASSERT_TRUE(mToolbar->GetSlot(slot, conversion)) << slot;
        boost::any_cast<std::function<void()>>(conversion.mContent)();
    };
    // The steps build on each other: each starts from the mode that the one before has left, so
    // their order cannot be changed.
    struct Step {
        const char* mSlot;
        int32_t mMode;
    } steps[] = {{"ConvertSingleToMulti", 1},
                 {"ConvertMultiToSingle", 0},
                 {"ConvertSingleToMultiWithoutDuplicatingChild", 1}};
    for (const Step& step : steps) {
        run(step.mSlot);
        const PresetData& current = Current();
        // Only the edited slot changes its mode. The first slot stays at 0, and the preset as a
        // whole stays a multi preset with mode 1.
        EXPECT_EQ(current.mChildrenIds.at(1).mMode, step.mMode) << step.mSlot;
        EXPECT_EQ(current.mChildrenIds.at(0).mMode, 0) << step.mSlot;
        EXPECT_EQ(current.mId.mMode, 1) << step.mSlot;
        // Twelve parts after every step, also after the one back to a single. The last one, at
        // index 11, still carries the name of the slot's preset.
        ASSERT_EQ(current.mGrandChildrenIds.at(1).size(), 12u) << step.mSlot;
        EXPECT_EQ(current.mGrandChildrenIds[1][11].mName, "Right Keys") << step.mSlot;
    }
}

TEST_F(ToolbarFixture, TheSimpleElementMakesTheSimpleVariant)
{
    // The replacement changes the opening and the closing tag alike, so the file stays well
    // formed.
    ASSERT_TRUE(Build("browser_toolbar_preset", "simple_browser_toolbar_preset")) << mBuilder->GetErrorText();
    auto* simple = dynamic_cast<SimpleBrowserToolbarPreset*>(mToolbar);
    ASSERT_NE(simple, nullptr);
    EXPECT_EQ(simple->GetFilterMode(), ToolbarTypeButton::kAllPresets);
    EXPECT_EQ(simple->GetTypeButton()->GetText(), "ALL TYPES");
    // "show-playlist-io" is 0 or 1, nothing else.
    ASSERT_TRUE(Build("show-playlist-io=\"0\"", "show-playlist-io=\"1\"")) << mBuilder->GetErrorText();
    EXPECT_TRUE(mToolbar->ShowsPlaylistIO());
    // A failed build is the expected result here, so nothing may use the toolbar pointer after it.
    EXPECT_FALSE(Build("show-playlist-io=\"0\"", "show-playlist-io=\"yes\""));
}

TEST_F(ToolbarFixture, ParameterButtonsStepAndChooseTheLegacyProducts)
{
    // This has to match the beginning of the element in kToolbarElement to the letter. The
    // replacement puts another button in front and leaves the tag open, so the rest of the old
    // attributes now belongs to the new next button.
    const std::string next = R"(<button title="Toolbar_Preset_Next" x="664" y="8" w="36" h="32" monostable="1")";
    const std::string controlled =
        R"(<buttoncontrolled title="Toolbar_Preset_ShowLegacy" x="720" y="8" w="32" h="32" param="Toolbar_Show_Legacy"/>
      <buttoncontrolled title="Toolbar_Preset_Next" x="664" y="8" w="36" h="32" param="Toolbar_Next_Press")";
    ASSERT_TRUE(Build(next, controlled)) << mBuilder->GetErrorText();
    ASSERT_NE(mToolbar->GetShowLegacyButton(), nullptr);
    EXPECT_TRUE(mToolbar->GetShowLegacyButton()->GetToggleState());
    // The legacy parameter starts at 1, and the toolbar passes the button's state on to the
    // browser while it is built.
    EXPECT_TRUE(mBrowser->GetShowLegacyProducts()) << "the button is on";

    // The parameter's press reaches "GetNext" through the button's signal.
    mBuilder->SetValue(2, kNextParameter, 1.0f);
    EXPECT_EQ(mBrowser->GetCurrentRowIndex(), 0);
    EXPECT_TRUE(mToolbar->isTimerRunning());
    // Its release steps nowhere.
    mToolbar->stopTimer();
    mBuilder->SetValue(2, kNextParameter, 0.0f);
    EXPECT_FALSE(mToolbar->isTimerRunning());
}

TEST_F(ToolbarFixture, AWholeMultiPresetLoadsWithTheMultiSignals)
{
    SPresetSpec spec{"Layered Hall", kHost, "Bank", false, "Split", "Ann"};
    spec.mMode = 1;
    PresetData multi = MakePreset(spec);
    multi.mId.mMode = 1;
    multi.mId.mProductVersion = "3.2.0.1509";
    multi.mChildrenIds = {PresetDataId("Bank", "Low Strings", "Pad", "Ann"),
                          PresetDataId("Bank", "High Bell", "Keys", "Ann")};
    multi.mChildrenIds[0].mInstrumentId = kSynth;
    multi.mChildrenIds[1].mInstrumentId = kPiano;
    multi.mGrandChildrenIds.assign(2, {});
    // The file is written into the root without being recorded in the database: the load works
    // from the path alone.
    const std::string path = (mRoot / "layered.preset").string();
    ASSERT_TRUE(PresetData::WritePresetFile(path, multi));

    ASSERT_TRUE(Build()) << mBuilder->GetErrorText();
    int multiStarts = 0, multiStops = 0, multiLoads = 0, singleLoads = 0;
    Listen("StartLoadPresetMulti", multiStarts);
    Listen("StopLoadPresetMulti", multiStops);
    Listen("LoadPresetMulti", multiLoads);
    Listen("LoadPreset", singleLoads);
    // A whole multi preset on slot 0 has its own start, stop and load signals. The counters for
    // the ordinary ones must stay at 0, so that a listener does not get both for one load.
    EXPECT_EQ(mToolbar->LoadPreset(0, path, false), PresetLoader::kAccepted);
    EXPECT_EQ(multiStarts, 1);
    EXPECT_EQ(multiStops, 1);
    EXPECT_EQ(multiLoads, 1);
    EXPECT_EQ(singleLoads, 0);
    EXPECT_EQ(mStarts, 0);
    EXPECT_EQ(mStops, 0);
    EXPECT_EQ(PresetButtonText(), "Layered Hall");
    EXPECT_EQ(Current().mChildrenIds.at(1).mName, "High Bell");
}

TEST_F(ToolbarFixture, TheSettingsButtonOpensTheSettingsMenu)
{
    ASSERT_TRUE(Build()) << mBuilder->GetErrorText();
    ScriptedPresenter presenter;
    int abouts = 0;
    Listen("OpenAbout", abouts);
    std::vector<int> saves;
    UI::TypedEntry entry;
    ASSERT_TRUE(mToolbar->GetSignal("Save", entry));
    boost::any_cast<UI::Signal<void(int)>*>(entry.mContent)->connect([&saves](int value) { saves.push_back(value); });

    // Switched off, the button opens nothing.
    Button& settings = mToolbar->GetSettingsButton();
    // The handler looks at the toggle state, which Click does not change. The test therefore sets
    // off and on itself.
    settings.SetToggleState(false);
    Click(&settings);
    EXPECT_TRUE(presenter.mMenus.empty());
    settings.SetToggleState(true);
    Click(&settings);
    ASSERT_EQ(presenter.mMenus.size(), 1u);
    ASSERT_TRUE(presenter.AnswerMenu(ToolbarSettingsMenu::kAbout));
    EXPECT_EQ(abouts, 1);
    // The answer switches the button off, so it has to be switched on again before the next click
    // can open the menu.
    EXPECT_FALSE(settings.GetToggleState());
    settings.SetToggleState(true);
    Click(&settings);
    // The Save entry sends a signal with the value 1; what is saved is left to the listener.
    ASSERT_TRUE(presenter.AnswerMenu(ToolbarSettingsMenu::kSave));
    EXPECT_EQ(saves, std::vector<int>{1});
}

// Runs without the fixture, so the manager has no controller. Each call has to log and return, and
// must not start a timer or show a menu.
TEST(ToolbarWithoutBrowser, SteppingAndThePresetListLogAndDoNothing)
{
    StartGuiFramework();
    ToolbarPresetManager presets;
    // The toolbar takes references to the manager and the builder, so both are declared before it
    // and outlive it.
    SkinTestBuilder builder(0, &presets);
    BrowserToolbarPreset toolbar("Lonely Toolbar", presets, 0, builder, {});
    LogCapture log;
    toolbar.GetNext(1.0);
    toolbar.GetPrevious(1.0);
    // One line for each direction, so two in all.
    EXPECT_EQ(log.Count("no browser controller: no previous or next preset"), 2u);
    EXPECT_FALSE(toolbar.isTimerRunning());
    ScriptedPresenter presenter;
    toolbar.ShowPresetNamePopup();
    EXPECT_TRUE(presenter.mMenus.empty());
    EXPECT_TRUE(log.Contains("no browser controller: no preset list"));
}

TEST_F(ToolbarFixture, TheTypeButtonOpensTheMenuOfEachVariant)
{
    ScriptedPresenter presenter;
    for (const bool simple : {false, true}) {
        // The presenter serves both rounds, so its menus are cleared to keep the count at 1.
        presenter.mMenus.clear();
        ASSERT_TRUE(simple ? Build("browser_toolbar_preset", "simple_browser_toolbar_preset") : Build())
            << mBuilder->GetErrorText();
        UI::TypedEntry entry;
        ASSERT_TRUE(mToolbar->GetSlot("ResultListChanged", entry));
        // A change of the result list makes the toolbar set its texts again; with no filter chosen
        // the button has to keep its text.
        boost::any_cast<std::function<void()>>(entry.mContent)();
        EXPECT_EQ(mToolbar->GetTypeButton()->GetText(), "ALL TYPES");
        Click(mToolbar->GetTypeButton());
        ASSERT_EQ(presenter.mMenus.size(), 1u) << simple;
        std::vector<std::string> texts;
        for (juce::PopupMenu::MenuItemIterator it(presenter.mMenus[0]); it.next();)
            texts.push_back(it.getItem().text.toStdString());
        ASSERT_FALSE(texts.empty());
        // The same button opens a different menu in each variant: the simple one begins with
        // "ALL", the other has "ALL TYPES" somewhere in its list.
        if (simple)
            EXPECT_EQ(texts.front(), "ALL");
        else
            EXPECT_NE(std::find(texts.begin(), texts.end(), "ALL TYPES"), texts.end());
        // Dismisses the menu before the next round destroys the toolbar it belongs to.
        ASSERT_TRUE(presenter.AnswerMenu(0));
    }
}
