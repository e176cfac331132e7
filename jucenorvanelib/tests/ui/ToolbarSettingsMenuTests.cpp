// The browser toolbar's settings menu over a real preset manager and browser
// controller in a temporary presets folder, with a test toolbar host and the
// message popup of a small skin: the menu's items under each condition, what
// each item does, the export of a bank and its import into a fresh database,
// the playlist export imported back, SysEx and preset files, every failure
// text, cancelled choosers. Menus and choosers go through a scripted
// presenter; the last test shows the menu and the message popup on the
// display with the default presenter.
#include "../database/BrowserFixture.h"

#include "FixturePictures.h"
#include "ImageProbes.h"
#include "ScriptedPresenter.h"
#include "SkinTestKit.h"
#include "UIDrivers.h"
#include "UITestKit.h"

#include "LookAndFeel/ALookAndFeel.h"
#include "LookAndFeel/GuiFramework.h"
#include "LookAndFeel/NorvaneImageManager.h"
#include "Preset/IPresetManager.h"
#include "PresetBrowser/ToolbarSettingsMenu.h"
#include "dialogs/MessagePopup.h"
#include "widgets/Button.h"

#include "CException.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <regex>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace DbTest;

// The preset manager of the tests: the base class, with a sound-design switch
// and a SysEx converter the test scripts.
class MenuPresetManager : public IPresetManager {
  public:
    // Two plain switches drive the menu's conditions, so a test can change them between two
    // BuildMenu calls without making a new manager.
    bool IsSoundDesignMode() const override { return mSoundDesign; }
    bool CanImportSysEx() const override { return mSysEx; }
    // Reads the stream to its end and records the bytes and the name, then appends the scripted
    // presets. With mSysExPresets empty the list is left as it came, which is how a test plays a
    // bank that could not be converted. The names add up over the calls, while the bytes are those
    // of the last call.
    void ImportSysEx(std::istream& bank, std::vector<PresetData>& presets, const std::string& name) override
    {
        mSysExNames.push_back(name);
        std::string bytes((std::istreambuf_iterator<char>(bank)), std::istreambuf_iterator<char>());
        mSysExBytes = bytes;
        presets.insert(presets.end(), mSysExPresets.begin(), mSysExPresets.end());
    }

    bool mSoundDesign = false;
    bool mSysEx = false;
    std::vector<PresetData> mSysExPresets;
    std::vector<std::string> mSysExNames;
    std::string mSysExBytes;
};

// Answers the menu's questions from public fields and writes what the menu asks for into one list
// of strings. One shared list lets a test compare the exact signals, so an extra or repeated one
// fails as well as a missing one. The button, the popup and the manager are borrowed and must
// outlive the host.
class FakeHost : public ToolbarSettingsMenu::Host {
  public:
    FakeHost(Button& settings, MessagePopup* popup, IPresetManager& presets)
        : mSettings(settings), mPopup(popup), mPresets(presets)
    {
    }
    Button& GetSettingsButton() override { return mSettings; }
    MessagePopup* GetMessagePopup() override { return mPopup; }
    // With no browser component here, the browser controller is reached through the preset
    // manager.
    PresetBrowser* GetBrowser() override { return nullptr; }
    IPresetManager& GetPresetManager() override { return mPresets; }
    std::vector<std::string> GetWindowSizeNames() const override { return mSizes; }
    std::string GetCurrentWindowSize() const override { return mCurrentSize; }
    void SetResolution(const std::string& name) override { mSignals.push_back("SetResolution:" + name); }
    std::string GetExtension() const override { return mExtension; }
    bool ShowsPlaylistIO() const override { return mPlaylistIO; }
    bool IsAudioSettingsEnabled() const override { return mAudioSettings; }
    Button* GetLegacyButton() override { return mLegacy; }
    void EmitSave() override { mSignals.push_back("Save"); }
    void EmitOpenAudioSettings() override { mSignals.push_back("OpenAudioSettings"); }
    void EmitOpenAbout() override { mSignals.push_back("OpenAbout"); }
    void EmitImportSuccessful() override { mSignals.push_back("ImportSuccessful"); }
    void SaveAs() override { mSignals.push_back("SaveAs"); }

    Button& mSettings;
    MessagePopup* mPopup;
    IPresetManager& mPresets;
    std::vector<std::string> mSizes;
    std::string mCurrentSize;
    std::string mExtension;
    // The defaults are playlists shown, no audio settings and no legacy button. The plain menu of
    // the first test is the one these values give.
    bool mPlaylistIO = true;
    bool mAudioSettings = false;
    Button* mLegacy = nullptr;
    std::vector<std::string> mSignals;
};

// The text stops inside the components element on purpose: SetUp appends the message popup and the
// closing tags. The titles are the keys SetUp looks the two buttons up by.
const char* const kToolbarSkin = R"xml(<rootnode>
  <components x="0" y="0" w="480" h="320" bg-color="ff161b21">
    <button title="Toolbar_Settings_Button" x="400" y="10" w="60" h="24" toggle="1" text="Menu" fontsize="12"
            bg-color="ff34495e" text-color="ffe8edf2"/>
    <button title="Toolbar_Preset_ShowLegacy" x="10" y="10" w="60" h="24" toggle="1" text="Legacy" fontsize="12"
            bg-color="ff34495e" text-color="ffe8edf2"/>
)xml";

// Items of a menu (not of its sub-menus): id, text, ticked, sub-menu.
struct MenuRow {
    // A separator has -1 here, so a row with an id and a separator can be told apart.
    int mId;
    std::string mText;
    bool mTicked;
    // Borrowed from the menu item, so it is valid as long as the menu the row was read from.
    const juce::PopupMenu* mSubMenu;
    bool mHasImage;
};

// Flattens one level of the menu into rows. Separators become the text "---", so that the expected
// lists can check their places too. The iterator does not go into sub-menus; those are read by a
// second call on mSubMenu.
std::vector<MenuRow> Rows(const juce::PopupMenu& menu)
{
    std::vector<MenuRow> rows;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
        const auto& item = it.getItem();
        if (item.isSeparator)
            rows.push_back({-1, "---", false, nullptr, false});
        else
            rows.push_back(
                {item.itemID, item.text.toStdString(), item.isTicked, item.subMenu.get(), item.image != nullptr});
    }
    return rows;
}

std::vector<std::string> Texts(const juce::PopupMenu& menu)
{
    std::vector<std::string> texts;
    for (const MenuRow& row : Rows(menu))
        texts.push_back(row.mText);
    return texts;
}

// Gives the sub-menu of the first row with this text, or nullptr when there is no such row or it
// has no sub-menu. The result belongs to the menu passed in, so the caller must hold that menu in
// a variable while using it.
const juce::PopupMenu* SubMenu(const juce::PopupMenu& menu, const std::string& text)
{
    for (const MenuRow& row : Rows(menu))
        if (row.mText == text)
            return row.mSubMenu;
    return nullptr;
}

// A text that is not found gives 0, which is also the answer of a menu closed without a choice. A
// mistaken name therefore picks nothing, and the check that follows it fails.
int IdOf(const juce::PopupMenu& menu, const std::string& text)
{
    for (const MenuRow& row : Rows(menu))
        if (row.mText == text)
            return row.mId;
    return 0;
}

// Joins the database fixture with a built skin, the scripted presenter and a ToolbarSettingsMenu
// on a FakeHost. A test sets the conditions on mPresets and mHost, drives the menu through Choose,
// then reads the popup, the signals, the database or the exports folder.
class SettingsMenuTest : public BrowserFixture {
  protected:
    void SetUp() override
    {
        // The skip returns before the base SetUp has run, and mBuilder is still null then.
        // TearDown uses that to know that there is nothing to undo.
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
        BrowserFixture::SetUp();
        StartGuiFramework();
        // The fixture's own controller goes before another is made, because these tests need one
        // that works with mPresets and belongs to it.
        mController.reset();
        AttachFreshController();
        mPresets.SetPresetsRoot(mRoot.string());

        mBuilder = std::make_unique<SkinTestBuilder>();
        const std::string skin = std::string(kToolbarSkin) + kMessagePopupElement + "  </components>\n</rootnode>\n";
        // The assertions in SetUp come after mBuilder is set, so a failure here still gets the
        // full TearDown.
        ASSERT_TRUE(mBuilder->BuildUI(mSkinFolder.Write("skin/toolbar_gui.xml", skin), "", true))
            << mBuilder->GetErrorText();
        mSettings = dynamic_cast<Button*>(mBuilder->FindComponent("Toolbar_Settings_Button"));
        mLegacyButton = dynamic_cast<Button*>(mBuilder->FindComponent("Toolbar_Preset_ShowLegacy"));
        mPopup = dynamic_cast<MessagePopup*>(mBuilder->FindComponent("MessagePopup"));
        ASSERT_TRUE(mSettings && mLegacyButton && mPopup);
        mHost = std::make_unique<FakeHost>(*mSettings, mPopup, mPresets);
        mMenu = std::make_unique<ToolbarSettingsMenu>(*mHost);
        mMenu->LoadMenuImages();
        mExports = mFolder / "exports";
        fs::create_directories(mExports);
        // The choosers start in this folder; the start paths the tests expect are all built from
        // mExports.
        mMenu->SetLastFolder(mExports.string());
        // The export titles and the default name of a preset export come from the current preset,
        // so there has to be one.
        EditPreset({.mName = "Amber Lead", .mPack = "Mine"});
    }
    // Takes things down in the reverse order of their use: the menu refers to the host, the host
    // to components of the builder's view. The controller is dropped while the GUI framework still
    // runs and before the fixture cleans up its folder.
    void TearDown() override
    {
        if (!mBuilder)
            return;
        mMenu.reset();
        mHost.reset();
        mBuilder.reset();
        mPresets.SetPresetBrowserController(nullptr);
        StopGuiFramework();
        BrowserFixture::TearDown();
    }

    // Takes the plain pointer before the move, as the manager owns the controller afterwards.
    // mBrowser is invalid from the moment that controller is replaced or removed until this is
    // called again.
    void AttachFreshController()
    {
        auto controller = MakeController(600000, false, &mPresets);
        mBrowser = controller.get();
        mPresets.SetPresetBrowserController(std::move(controller));
    }

    // Writes and records a user preset of the synth.
    std::string Store(const SPresetSpec& spec)
    {
        return WriteAndRecord(*mBrowser, spec);
    }

    // Changes the current preset in the manager's state and nothing else. A test that wants the
    // preset listed or its bank exported calls Store.
    void EditPreset(const SPresetSpec& spec) { mPresets.GetPresetState().mPresetData = MakePreset(spec); }

    // Opens the menu, picks the item, answers the chooser.
    void Choose(int itemId, std::optional<std::string> chooserAnswer = std::nullopt, bool answerChooser = true)
    {
        // The answers are queued before Show(), so the whole exchange runs inside that call. A
        // chooser answer of nullopt is a cancel. With answerChooser false nothing is queued for a
        // chooser: one that opens stays pending until the test answers it through mPresenter.
        mPresenter.QueueMenuAnswer(itemId);
        if (answerChooser)
            mPresenter.QueueChooserAnswer(std::move(chooserAnswer));
        mMenu->Show();
    }
    juce::PopupMenu LastMenu() const { return mPresenter.mMenus.back(); }
    // Reads the id from a menu built just now, so that tests need not fix a number for a bank. The
    // list depends on the stored banks and on sound design, so call it after both are set. An
    // unknown bank gives 0, which picks nothing.
    int BankId(const std::string& bank)
    {
        // Kept in a variable because both sub-menu pointers below point into it.
        const juce::PopupMenu menu = mMenu->BuildMenu();
        const juce::PopupMenu* exports = SubMenu(menu, "Export");
        const juce::PopupMenu* banks = exports ? SubMenu(*exports, "Export Bank") : nullptr;
        return banks ? IdOf(*banks, bank) : 0;
    }

    std::string PopupTitle() const { return mPopup->GetTitle()->GetText(); }
    std::string PopupMessage() const { return mPopup->GetMessage()->GetText(); }

    // The names come in the order SelectPresets gives them, and the tests compare that order. A
    // name that occurs twice is listed twice.
    std::vector<std::string> PresetNames(int32_t instrument = kSynth)
    {
        std::vector<std::string> names;
        for (const PresetDataId& id : mBrowser->SelectPresets(kAllModes, "", kAllPacks, "", instrument))
            names.push_back(id.mName);
        return names;
    }

    MenuPresetManager mPresets;
    // Owned by mPresets; see AttachFreshController.
    PresetBrowserController* mBrowser = nullptr;
    ScriptedPresenter mPresenter;
    SkinFolder mSkinFolder;
    std::unique_ptr<SkinTestBuilder> mBuilder;
    // The three components belong to the view of mBuilder and are gone once it is reset.
    Button* mSettings = nullptr;
    Button* mLegacyButton = nullptr;
    MessagePopup* mPopup = nullptr;
    std::unique_ptr<FakeHost> mHost;
    std::unique_ptr<ToolbarSettingsMenu> mMenu;
    fs::path mExports;
};

} // namespace

// Builds the menu twice, first with the defaults and then with the conditions turned round, and
// compares whole lists of texts, so that a row too many or in the wrong place fails too.
TEST_F(SettingsMenuTest, ItemsFollowTheirConditions)
{
    // One user bank and one factory bank: the bank list must hold one of them in normal use and
    // both in sound design.
    Store({.mName = "Amber Lead", .mPack = "Mine"});
    Store({.mName = "Night", .mPack = "Factory Pack", .mFactory = true});

    const juce::PopupMenu plain = mMenu->BuildMenu();
    EXPECT_EQ(Texts(plain), (std::vector<std::string>{"Save", "Save As...", "Import...", "Export", "---",
                                                      "Resize Window", "About", "---", "Show Legacy Products"}));
    // Separators and the legacy row are expected without a picture, the other rows with one.
    for (const MenuRow& row : Rows(plain))
        EXPECT_EQ(row.mHasImage, row.mId != -1 && row.mText != "Show Legacy Products") << row.mText;
    const juce::PopupMenu* exports = SubMenu(plain, "Export");
    ASSERT_NE(exports, nullptr);
    EXPECT_EQ(Texts(*exports), (std::vector<std::string>{"Export Preset...", "Export All Playlists", "Export Bank"}));
    EXPECT_EQ(IdOf(*exports, "Export Preset..."), 4);
    EXPECT_EQ(IdOf(*exports, "Export All Playlists"), 8);
    EXPECT_EQ(Texts(*SubMenu(*exports, "Export Bank")), (std::vector<std::string>{"Mine"})) << "user banks only";
    // The bank items have ids of their own range: the one bank listed here gets 101.
    EXPECT_EQ(IdOf(*SubMenu(*exports, "Export Bank"), "Mine"), 101);
    // The row stays in the menu even with nothing to choose from; its sub-menu exists and is
    // empty.
    EXPECT_EQ(Rows(*SubMenu(plain, "Resize Window")).size(), 0u) << "no window sizes";
    // Without an extension the pattern takes every file. The import pattern adds the playlists
    // because the host shows playlist items, and no SysEx because the manager has no converter.
    EXPECT_EQ(mMenu->GetFilePatterns(), "*");
    EXPECT_EQ(mMenu->GetImportPatterns(), "*;*.playlist");
    EXPECT_TRUE(std::regex_match(mMenu->GetStamp(), std::regex("[0-9]{8}_[0-9]{2}h[0-9]{2}")));

    // Sound design, the skin's attributes, audio settings, window sizes, legacy state.
    mPresets.mSoundDesign = true;
    // The manager and the controller each hold a sound design switch, and the test keeps the two
    // in step.
    mBrowser->SetSoundDesignMode(true);
    mPresets.mSysEx = true;
    mHost->mPlaylistIO = false;
    mHost->mExtension = "pvpreset";
    mHost->mAudioSettings = true;
    mHost->mSizes = {"Small", "Medium", "Large"};
    mHost->mCurrentSize = "Medium";
    mHost->mLegacy = mLegacyButton;
    mLegacyButton->SetToggleState(true);
    const juce::PopupMenu changed = mMenu->BuildMenu();
    EXPECT_EQ(Texts(changed),
              (std::vector<std::string>{"Save (SD)", "Save As...", "Import...", "Export", "---", "Resize Window",
                                        "Audio Settings", "About", "---", "Show Legacy Products"}));
    EXPECT_TRUE(Rows(changed).back().mTicked);
    // Read again from the new menu: the earlier pointer still leads into the plain one.
    exports = SubMenu(changed, "Export");
    EXPECT_EQ(Texts(*exports), (std::vector<std::string>{"Export Preset...", "Export Bank"}));
    EXPECT_EQ(Texts(*SubMenu(*exports, "Export Bank")), (std::vector<std::string>{"Factory Pack", "Mine"}))
        << "every bank in sound design";
    const auto sizes = Rows(*SubMenu(changed, "Resize Window"));
    ASSERT_EQ(sizes.size(), 3u);
    // The sizes count up from 201 in the order of the host's list: Small is 201, Medium 202 and
    // Large 203.
    EXPECT_EQ(sizes[0].mId, 201);
    EXPECT_EQ(sizes[2].mId, 203);
    EXPECT_FALSE(sizes[0].mTicked);
    EXPECT_TRUE(sizes[1].mTicked) << "the current size";
    EXPECT_EQ(mMenu->GetFilePatterns(), "*.pvpreset");
    EXPECT_EQ(mMenu->GetImportPatterns(), "*.pvpreset;*.syx");

    // A factory bank's chooser is titled by the current preset, a user one.
    Choose(BankId("Factory Pack"), std::nullopt);
    ASSERT_EQ(mPresenter.mChoosers.size(), 1u);
    EXPECT_EQ(mPresenter.mChoosers[0].mTitle, "Export Bank User/Factory Pack");
    EXPECT_EQ(mPresenter.mChoosers[0].mFilter, "*.pvpreset");
}

// Runs the menu over a controller with another product table, whose host product id is kSynth.
// With that table the legacy row goes, while the fixture's own controller gives it in the test
// above.
TEST_F(SettingsMenuTest, LegacyItemOnlyInTheHostProduct)
{
    struct OtherHost : ProductTableCatalog {
        int32_t GetHostProductId() const override { return kSynth; }
    } catalog;
    SPresetBrowserControllerOptions options;
    options.mProducts = &catalog;
    // An update step that does nothing, so this controller has no database work to do before the
    // menu is built.
    options.mUpdateSteps = [](PresetBrowserController&) {};
    mPresets.SetPresetBrowserController(std::make_unique<PresetBrowserController>(
        (mFolder / "other.db3").string(), &mPresets, InstrumentNames(), options));
    // The controller made here replaces the one mBrowser points to, so it is reached through
    // mPresets from now on.
    ASSERT_TRUE(RunLoopUntil([&] { return !mPresets.GetPresetBrowserController().IsUpdateTaskRunning(); }));
    // A temporary menu is fine here because Texts copies the strings; SubMenu would leave a
    // pointer into a menu that is gone.
    const auto texts = Texts(mMenu->BuildMenu());
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Show Legacy Products"), 0);
    // The separator in front of the legacy row is still added, so it ends the list.
    EXPECT_EQ(texts.back(), "---");
}

// Picks items by their id and checks the signal each gives, then the state of the settings button,
// the legacy switch, and an answer that comes too late.
TEST_F(SettingsMenuTest, ItemsDoTheirActions)
{
    mHost->mAudioSettings = true;
    mHost->mSizes = {"Small", "Large"};
    struct Case {
        int mId;
        std::string mSignal;
    };
    // With two sizes, 202 is the second one, Large, while 204 lies past the end of the list. 150
    // falls among the bank ids, but no bank is stored. 0 is a menu closed without a choice. The
    // last three must give no signal and open no chooser.
    for (const Case& c : {Case{1, "Save"}, Case{2, "SaveAs"}, Case{5, "OpenAudioSettings"}, Case{6, "OpenAbout"},
                          Case{202, "SetResolution:Large"}, Case{0, ""}, Case{204, ""}, Case{150, ""}}) {
        SCOPED_TRACE(c.mId);
        mHost->mSignals.clear();
        // No chooser answer is queued, as none of these items opens a chooser and a leftover
        // answer would go to a later one.
        Choose(c.mId, std::nullopt, false);
        EXPECT_EQ(mHost->mSignals,
                  c.mSignal.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.mSignal});
        EXPECT_FALSE(mSettings->GetToggleState());
        EXPECT_TRUE(mPresenter.mChoosers.empty());
    }

    // The button is on while the menu is open; the menu is at least as wide.
    mMenu->Show();
    // Nothing was queued for this Show(), so the menu stays open until AnswerMenu is called.
    EXPECT_TRUE(mSettings->GetToggleState());
    mPresenter.AnswerMenu(0);
    EXPECT_FALSE(mSettings->GetToggleState());

    // The legacy switch toggles the button and the browser's choice; without the button it is off.
    mHost->mLegacy = mLegacyButton;
    // Item 9 is the legacy row. The button starts off, so the first choice turns button and
    // browser on and the second turns both off.
    Choose(9, std::nullopt, false);
    EXPECT_TRUE(mLegacyButton->GetToggleState());
    EXPECT_TRUE(mBrowser->GetShowLegacyProducts());
    Choose(9, std::nullopt, false);
    EXPECT_FALSE(mLegacyButton->GetToggleState());
    EXPECT_FALSE(mBrowser->GetShowLegacyProducts());
    // Switched on first, so that the false expected below can come only from the menu item.
    mBrowser->SetShowLegacyProducts(true);
    mHost->mLegacy = nullptr;
    Choose(9, std::nullopt, false);
    EXPECT_FALSE(mBrowser->GetShowLegacyProducts());

    // A menu answer that comes after the menu is gone does nothing.
    mMenu->Show();
    // The answer is still pending here. Its callback outlives the menu and must notice that the
    // menu is gone.
    mMenu.reset();
    mHost->mSignals.clear();
    // Answer 1 would be Save, so a callback that still acted would show in the signals.
    mPresenter.AnswerMenu(1);
    EXPECT_TRUE(mHost->mSignals.empty());
}

// Takes a bank out to one file, empties the folder and the database, and reads the file back. The
// float values of the presets, gathered by name before and after, must be equal.
TEST_F(SettingsMenuTest, BankExportImportsIntoAFreshDatabase)
{
    Store({.mName = "Amber Lead", .mPack = "Mine", .mValues = {{"Cutoff", 0.25f}, {"Drive", 0.5f}}});
    Store({.mName = "Cold Bass", .mPack = "Mine", .mType = "Bass", .mValues = {{"Cutoff", 0.75f}}});
    Store({.mName = "Dusk Pad", .mPack = "Mine", .mType = "Pad", .mValues = {{"Cutoff", 0.1f}}});
    // A preset of another bank, which the export must leave out.
    Store({.mName = "Elsewhere", .mPack = "Other"});
    // An older database may hold a bank name that no file name can.
    mBrowser->GetDatabase().ExecuteBound("UPDATE Packs SET name = ? WHERE name = ?",
                                         {std::string("Mine/Live"), std::string("Mine")});
    // The chooser's title takes the bank from the current preset, so that has to follow the
    // renamed bank.
    EditPreset({.mName = "Amber Lead", .mPack = "Mine/Live"});
    std::map<std::string, std::map<std::string, float>> before;
    for (const PresetDataId& id : mBrowser->SelectPresets(kAllModes, "Mine/Live", kAllPacks, "", kSynth)) {
        PresetData read;
        ASSERT_TRUE(mPresets.ReadPresetOfId(id, read)) << id.mName;
        before[id.mName] = read.mFloatValues;
    }
    // Makes sure there is something to compare: two empty maps would be equal as well.
    ASSERT_EQ(before.size(), 3u);

    const std::string bundle = (mExports / "mine.bundle").string();
    Choose(BankId("Mine/Live"), bundle);
    ASSERT_EQ(mPresenter.mChoosers.size(), 1u);
    // A reference into the presenter's list, not to be used after the list is cleared further
    // down.
    const FileChooserRequest& request = mPresenter.mChoosers[0];
    EXPECT_EQ(request.mMode, FileChooserRequest::Mode::kSave);
    EXPECT_EQ(request.mTitle, "Export Bank User/Mine/Live");
    EXPECT_EQ(request.mFilter, "*");
    // The slash of Mine/Live becomes an underscore in the proposed file name, while the title
    // above keeps it. Left in the name, it would point into a folder called Mine_Live's first half
    // instead of naming one file.
    EXPECT_EQ(request.mStart, (mExports / ("Polyvault 3_Bank_Mine_Live_" + mMenu->GetStamp())).string());
    EXPECT_EQ(PopupMessage(), "Exported to " + bundle) << "a successful export says where it wrote";
    ASSERT_TRUE(fs::is_regular_file(bundle));

    // A fresh presets folder and database.
    mPresets.SetPresetBrowserController(nullptr);
    // The controller was dropped just before, so nothing works on the folder while it is removed.
    // mBrowser must not be used until the fresh controller is attached.
    fs::remove_all(mRoot);
    fs::create_directories(mRoot);
    AttachFreshController();
    // With an empty start, the presets found later can come only from the import.
    ASSERT_TRUE(PresetNames().empty());
    mPresenter.mChoosers.clear();
    Choose(ToolbarSettingsMenu::kImport, bundle);
    ASSERT_EQ(mPresenter.mChoosers.size(), 1u);
    EXPECT_EQ(mPresenter.mChoosers[0].mMode, FileChooserRequest::Mode::kOpen);
    EXPECT_EQ(mPresenter.mChoosers[0].mTitle, "Import Presets");
    EXPECT_EQ(mPresenter.mChoosers[0].mStart, mExports.string()) << "the folder of the exported file";
    EXPECT_TRUE(mPopup->isVisible());
    EXPECT_EQ(PopupTitle(), "Import");
    EXPECT_EQ(PopupMessage(), "Presets imported successfully.");
    EXPECT_EQ(mPopup->GetButton(0)->GetText(), "Ok");

    std::map<std::string, std::map<std::string, float>> after;
    // Asks for the presets of all banks, so that an exported Elsewhere would show up here and
    // break the comparison.
    for (const PresetDataId& id : mBrowser->SelectPresets(kAllModes, "", kAllPacks, "", kSynth)) {
        PresetData read;
        ASSERT_TRUE(mPresets.ReadPresetOfId(id, read)) << id.mName;
        EXPECT_FALSE(read.mId.mIsFactory);
        after[id.mName] = read.mFloatValues;
    }
    EXPECT_EQ(after, before);

    // "Ok" closes the message and tells the skin.
    mPopup->onSmartComponentClicked(mPopup->GetButton(0), MakeMouseEvent(*mPopup->GetButton(0), {2, 2}));
    // The export gave no signal, and the import gives its own when the button is clicked, not when
    // the files are stored. That makes this the one entry.
    EXPECT_EQ(mHost->mSignals, std::vector<std::string>{"ImportSuccessful"});
    EXPECT_FALSE(mPopup->isVisible());
}

// Follows one set of presets through a preset export, a playlist export and the imports of both
// files, the last playlist import with no index left.
TEST_F(SettingsMenuTest, CurrentPresetAndPlaylistsExportAndImportBack)
{
    const std::string lead = Store({.mName = "Amber Lead", .mPack = "Mine", .mValues = {{"Cutoff", 0.25f}}});
    const std::string bass = Store({.mName = "Cold Bass", .mPack = "Mine", .mValues = {{"Cutoff", 0.75f}}});
    mBrowser->CreateOrRenamePlaylist("Live", 0);
    mBrowser->SetPlaylistEntry(lead, 0, 0);
    mBrowser->SetPlaylistEntry(bass, 0, 1);

    // The current preset, under a name made of its instrument, its name and the stamp.
    mHost->mExtension = "pvpreset";
    // The colon and the question mark are there to test the file name: the title shows the name as
    // it is, the proposed file does not.
    EditPreset({.mName = "Amber: Lead?", .mPack = "Mine"});
    const std::string single = (mExports / "single.pvpreset").string();
    Choose(ToolbarSettingsMenu::kExportPreset, single);
    ASSERT_EQ(mPresenter.mChoosers.size(), 1u);
    EXPECT_EQ(mPresenter.mChoosers[0].mTitle, "Export Preset User/Mine/Amber: Lead?");
    EXPECT_EQ(mPresenter.mChoosers[0].mFilter, "*.pvpreset");
    // Both marks become underscores, so "Amber: Lead?" gives "Amber_ Lead_". The separator in
    // front of the stamp adds one more, hence the two underscores in a row.
    EXPECT_EQ(mPresenter.mChoosers[0].mStart, (mExports / (ProductTableAccess::GetProductName(kSynth) +
                                                           "_Preset_Amber_ Lead__" + mMenu->GetStamp() + ".pvpreset"))
                                                  .string());
    EXPECT_TRUE(fs::is_regular_file(single));
    EXPECT_EQ(PopupMessage(), "Exported to " + single);

    // Every playlist; imported back, it takes the first free index.
    const std::string playlists = (mExports / "all.playlist").string();
    Choose(ToolbarSettingsMenu::kExportPlaylists, playlists);
    // The requests add up over the test, so the second chooser is at index 1.
    ASSERT_EQ(mPresenter.mChoosers.size(), 2u);
    EXPECT_EQ(mPresenter.mChoosers[1].mTitle, "Export All Playlists");
    EXPECT_EQ(mPresenter.mChoosers[1].mFilter, "*.playlist");
    EXPECT_EQ(mPresenter.mChoosers[1].mStart,
              (mExports / ("Polyvault 3_Playlists_" + mMenu->GetStamp() + ".playlist")).string());
    ASSERT_TRUE(fs::is_regular_file(playlists));
    EXPECT_EQ(PopupMessage(), "Exported to " + playlists);

    Choose(ToolbarSettingsMenu::kImport, playlists);
    EXPECT_EQ(PopupMessage(), "Presets imported successfully.");
    const auto lists = mBrowser->GetPlaylists();
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[1].mName, "Live");
    // Index 0 is held by the original, so the import lands at 1. It is a second playlist of the
    // same name, not a merge.
    EXPECT_EQ(lists[1].mIdx, 1);
    EXPECT_EQ(mBrowser->CountPlaylistPresets(1), 2);
    EXPECT_EQ(mBrowser->CountPlaylistPresets(0), 2) << "the first playlist is kept";

    // With every index taken the playlists do not fit: nothing is imported.
    for (int32_t index = 2; index < 128; ++index)
        mBrowser->CreateOrRenamePlaylist("P" + std::to_string(index), index);
    // The loop above filled the indices 2 to 127, which with 0 and 1 makes 128 playlists. The
    // presets are counted before the import to show that a playlist without a place does not leave
    // its presets behind.
    const size_t presetCount = PresetNames().size();
    Choose(ToolbarSettingsMenu::kImport, playlists);
    EXPECT_EQ(PopupTitle(), "Error");
    EXPECT_EQ(PopupMessage(), "An error occured while importing " + playlists);
    EXPECT_EQ(PresetNames().size(), presetCount);
    EXPECT_EQ(mBrowser->GetPlaylists().size(), 128u);

    // The single preset bundle imports as a renamed copy.
    Choose(ToolbarSettingsMenu::kImport, single);
    EXPECT_EQ(PopupMessage(), "Presets imported successfully.");
    // The import pattern follows the host's extension too, with the playlists after it.
    EXPECT_EQ(mPresenter.mChoosers.back().mFilter, "*.pvpreset;*.playlist");
}

TEST_F(SettingsMenuTest, PresetFilesAndSysExBanks)
{
    // A preset file as the presets folder holds it.
    PresetData file = MakePreset({.mName = "Loose", .mPack = "Found", .mValues = {{"Cutoff", 0.5f}}});
    const std::string loose = (mExports / "Loose").string();
    ASSERT_TRUE(PresetData::WritePresetFile(loose, file));
    Choose(ToolbarSettingsMenu::kImport, loose);
    EXPECT_EQ(PopupMessage(), "Presets imported successfully.");
    EXPECT_EQ(PresetNames(), std::vector<std::string>{"Loose"});

    // SysEx, whatever the case of its extension.
    const std::string bank = (mExports / "BANK.SYX").string();
    // The length is given because the data holds a zero byte: built from the literal alone, the
    // string would end after two bytes.
    WriteFile(bank, std::string("\xF0\x43\x00\xF7", 4));
    struct Case {
        bool mConverter;
        bool mGivesPreset;
        std::string mTitle;
        std::string mMessage;
    };
    // The cases go from no converter, over a converter that gives nothing, to one that gives a
    // preset. They run on the same bank file, so the manager's answers make the difference.
    for (const Case& c :
         {Case{false, false, "Error", "The Sysex file cannot be imported: no converter for this instrument."},
          Case{true, false, "Error", "The Sysex file could not be converted."},
          Case{true, true, "Import", "Presets imported successfully."}}) {
        SCOPED_TRACE(c.mMessage);
        mPresets.mSysEx = c.mConverter;
        mPresets.mSysExPresets.clear();
        if (c.mGivesPreset)
            mPresets.mSysExPresets.push_back(MakePreset({.mName = "Voice 1", .mPack = "BANK"}));
        Choose(ToolbarSettingsMenu::kImport, bank);
        // The pattern offers SysEx files only with a converter. A SysEx file that is chosen all
        // the same gets a message of its own instead of the general import error.
        EXPECT_EQ(mPresenter.mChoosers.back().mFilter, c.mConverter ? "*;*.playlist;*.syx" : "*;*.playlist");
        EXPECT_TRUE(mPopup->isVisible());
        EXPECT_EQ(PopupTitle(), c.mTitle);
        EXPECT_EQ(PopupMessage(), c.mMessage);
    }
    // Two entries for three cases: without a converter ImportSysEx is not called.
    EXPECT_EQ(mPresets.mSysExNames, (std::vector<std::string>{"BANK", "BANK"}))
        << "the name without folder and extension";
    EXPECT_EQ(mPresets.mSysExBytes, std::string("\xF0\x43\x00\xF7", 4));
    // The two failed cases stored nothing, and the preset imported first is still there.
    EXPECT_EQ(PresetNames(), (std::vector<std::string>{"Loose", "Voice 1"}));
}

// Runs each export and import into a failure and checks its text, and that a failed export leaves
// nothing new or damaged in the folder.
TEST_F(SettingsMenuTest, FailuresShowInTheMessagePopup)
{
    Store({.mName = "Amber Lead", .mPack = "Mine"});
    // The folder gone does not exist, and a later check makes sure that the export did not create
    // it.
    const std::string missingFolder = (mExports / "gone" / "file").string();
    const std::string garbage = (mExports / "garbage.txt").string();
    WriteFile(garbage, "not a preset");
    const std::string brokenZip = (mExports / "broken.bundle").string();
    // Begins with the signature of a ZIP entry, so it looks like an archive until it is read
    // further. The garbage file lacks even that.
    WriteFile(brokenZip, "PK\x03\x04 broken");
    struct Case {
        int mItem;
        std::string mPath;
        std::string mMessage;
    };
    const std::vector<Case> cases = {
        {ToolbarSettingsMenu::kExportPreset, missingFolder, "An error occured while exporting the preset(s)."},
        {ToolbarSettingsMenu::kExportPlaylists, missingFolder, "An error occured while exporting the playlist."},
        {BankId("Mine"), missingFolder, "An error occured while exporting the bank."},
        {ToolbarSettingsMenu::kImport, garbage, "An error occured while importing " + garbage},
        {ToolbarSettingsMenu::kImport, brokenZip, "An error occured while importing " + brokenZip},
        {ToolbarSettingsMenu::kImport, (mExports / "absent.bundle").string(),
         "An error occured while importing " + (mExports / "absent.bundle").string()},
    };
    // Needed before the loop: with no playlist, the playlist export would fail for that reason and
    // not for the missing folder.
    mBrowser->CreateOrRenamePlaylist("Live", 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mMessage);
        Choose(c.mItem, c.mPath);
        EXPECT_TRUE(mPopup->isVisible());
        EXPECT_EQ(PopupTitle(), "Error");
        EXPECT_EQ(PopupMessage(), c.mMessage);
        EXPECT_EQ(mPopup->GetButton(0)->GetText(), "Ok");
        // A failure leaves a single choice, so the popup's second button must be hidden.
        EXPECT_FALSE(mPopup->GetButton(1)->isVisible());
    }
    EXPECT_FALSE(fs::exists(mExports / "gone"));

    // No playlist at all: the export has nothing to write.
    mBrowser->DeletePlaylist(0);
    const std::string none = (mExports / "none.playlist").string();
    Choose(ToolbarSettingsMenu::kExportPlaylists, none);
    // The same text as for a path that cannot be written, so the check that no file appeared is
    // what tells this case apart.
    EXPECT_EQ(PopupMessage(), "An error occured while exporting the playlist.");
    EXPECT_FALSE(fs::exists(none));

    // A bundle that cannot take the place chosen leaves what is there whole, and no partial file.
    const fs::path kept = mExports / "kept";
    // The chosen place is a folder with a file in it, which a finished bundle cannot replace.
    WriteFile(kept / "inside", "kept");
    Choose(BankId("Mine"), kept.string());
    EXPECT_EQ(PopupMessage(), "An error occured while exporting the bank.");
    EXPECT_EQ(ReadFile(kept / "inside"), "kept");
    // Looks through the whole exports folder, so a partial file left by one of the earlier exports
    // would be found as well.
    for (const auto& entry : fs::directory_iterator(mExports))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();

    // An import that stores nothing says so.
    PresetData file = MakePreset({.mName = "Loose", .mPack = "Found"});
    const std::string loose = (mExports / "Loose").string();
    ASSERT_TRUE(PresetData::WritePresetFile(loose, file));
    // A plain file stands where the path to the presets folder needs a folder, so the root below
    // it cannot be created. The preset file itself can be read, which leads to the text for an
    // import that stored nothing.
    WriteFile(mFolder / "blocker", "a file where the presets folder should be");
    mPresets.SetPresetsRoot((mFolder / "blocker" / "presets").string());
    Choose(ToolbarSettingsMenu::kImport, loose);
    EXPECT_EQ(PopupTitle(), "Error");
    EXPECT_EQ(PopupMessage(), "No preset and no playlist could be imported from " + loose);
    // None of the failures in this test may tell the skin that an import succeeded.
    EXPECT_TRUE(mHost->mSignals.empty());
}

// Opens the choosers of the import and the three exports and cancels them, then lets a chooser
// answer after the menu is gone.
TEST_F(SettingsMenuTest, CancelledChoosersAreSilent)
{
    Store({.mName = "Amber Lead", .mPack = "Mine"});
    const std::string folder = mMenu->GetLastFolder();
    // The enumerators are cast to int because the elements of the list must share one type with
    // the result of BankId.
    for (const int item : {int(ToolbarSettingsMenu::kImport), int(ToolbarSettingsMenu::kExportPreset),
                           int(ToolbarSettingsMenu::kExportPlaylists), BankId("Mine")}) {
        SCOPED_TRACE(item);
        // Nothing waits behind the chooser: the please-wait popup follows a choice.
        Choose(item, std::nullopt, false);
        // The chooser is open and unanswered at this point, so the popup can be checked between
        // opening and cancelling.
        ASSERT_EQ(mPresenter.PendingChoosers(), 1u);
        EXPECT_FALSE(mPopup->isVisible());
        mPresenter.AnswerChooser(std::nullopt);
        EXPECT_FALSE(mPopup->isVisible());
        EXPECT_EQ(mMenu->GetLastFolder(), folder);
    }
    EXPECT_TRUE(mHost->mSignals.empty());
    EXPECT_TRUE(fs::is_empty(mExports));

    // The menu goes before the chooser answers: the answer does nothing.
    Choose(BankId("Mine"), std::nullopt, false);
    mMenu.reset();
    // A real path instead of a cancel: a callback that still acted would write a file here.
    mPresenter.AnswerChooser((mExports / "late").string());
    EXPECT_FALSE(fs::exists(mExports / "late"));
    EXPECT_FALSE(fs::exists(mExports / "late.pvpreset"));
}

// A name typed without the extension of the chooser's pattern gets it; a
// file chosen as it is keeps its name.
TEST_F(SettingsMenuTest, AnExportedFileTakesTheExtensionOfItsKind)
{
    Store({.mName = "Amber Lead", .mPack = "Mine"});
    mHost->mExtension = "pvbundle";
    Choose(ToolbarSettingsMenu::kExportPreset, (mExports / "typed").string());
    // Nothing called typed existed, so the name counts as typed by hand and gets the extension.
    EXPECT_TRUE(fs::is_regular_file(mExports / "typed.pvbundle"));
    EXPECT_FALSE(fs::exists(mExports / "typed"));
    // This file exists before the export, so it counts as chosen. The name is kept, and the
    // differing content below shows that the file was written over.
    WriteFile(mExports / "chosen", "an older export");
    Choose(ToolbarSettingsMenu::kExportPreset, (mExports / "chosen").string());
    EXPECT_FALSE(fs::exists(mExports / "chosen.pvbundle"));
    EXPECT_NE(ReadFile(mExports / "chosen"), "an older export");
}

// Loading the menu's pictures must throw when one cannot be used, with a message that names the
// picture.
TEST_F(SettingsMenuTest, AMissingPictureNamesItself)
{
    // A zoom picture found first that does not load.
    PictureTree pictures("menu_pictures/resources");
    pictures.WriteBytes("bitmap/predefined/Zoom.svg", "not a picture");
    // Puts the folder with the broken file in front of the resources for the length of this test.
    ScopedResourcesFolder first(pictures.Root());
    // A second menu, because the pictures of mMenu were loaded in SetUp before the broken file
    // existed.
    ToolbarSettingsMenu menu(*mHost);
    EXPECT_EQ(ThrownMessage([&] { menu.LoadMenuImages(); }), "zoom_icon_path is undefined");
}

// Static helpers without a menu, so this test uses no fixture and needs no display.
TEST(SettingsMenuNames, StampAndFileNames)
{
    std::tm time{};
    // tm counts years from 1900 and months from 0, so 124 and 2 stand for March 2024.
    time.tm_year = 2024 - 1900;
    time.tm_mon = 2;
    time.tm_mday = 15;
    time.tm_hour = 9;
    time.tm_min = 7;
    // Lets mktime find out whether summer time applies. A fixed value could move the hour in some
    // time zones, and the stamp would no longer read 09h07.
    time.tm_isdst = -1;
    EXPECT_EQ(ToolbarSettingsMenu::FormatStamp(std::mktime(&time)), "20240315_09h07");
    // Replaces one character by one underscore and does not merge them: the three marks after B
    // give three, and the two signs, the backslash and the tab after x give four. Spaces stay.
    EXPECT_EQ(ToolbarSettingsMenu::MakeFileName("Bank/Live: A*B?\"<x>|\\\t"), "Bank_Live_ A_B___x____");
    // An empty name still has to give a usable file name.
    EXPECT_EQ(ToolbarSettingsMenu::MakeFileName(""), "_");
    // Two dots would name the parent folder instead of a file.
    EXPECT_EQ(ToolbarSettingsMenu::MakeFileName(".."), "__");
    EXPECT_EQ(ToolbarSettingsMenu::MakeFileName("Pad (soft) & more"), "Pad (soft) & more");
}

// The menu and the message popup on the display, with the default presenter.
TEST_F(SettingsMenuTest, MenuAndMessagePopupOnTheDisplay)
{
    Store({.mName = "Amber Lead", .mPack = "Mine"});
    // Brings the rows with a picture to seven: Save, Save As, Import, Export, Resize Window, Audio
    // Settings and About. The band count below relies on it.
    mHost->mAudioSettings = true;
    mHost->mSizes = {"Small", "Large"};
    mHost->mCurrentSize = "Small";
    XmlFromString look(R"(<lookandfeel>
        <colour name="popupmenu-bg" value="ff203040"/>
        <colour name="popupmenu-text" value="ffe0e0e0"/>
        <colour name="popupmenu-active-bg" value="ff4a90d9"/>
        <colour name="popupmenu-active-text" value="ffffffff"/>
    </lookandfeel>)");
    // Set before the menu is shown, because the pixel checks below look for exactly this
    // background and text colour.
    ALookAndFeel::GetInstance().InitFromXML(look.Root(), DeclarativeUI::UIBuilderContext());
    mBuilder->mView.setSize(480, 320);
    TestWindow window("settings menu", mBuilder->mView, {40, 40});
    RunDispatchLoopFor(100);

    // Without the scripted presenter the default one shows it.
    ScriptedPresenter* scripted = &mPresenter;
    // The scripted presenter is remembered above and put back for the second half of the test.
    SetPresenter(nullptr);
    // The default presenter makes and shows the menu's window within Show().
    // The menu's own check of the keyboard focus, which closes it when another
    // process on the shared display holds the focus, runs only from its timer:
    // with nothing dispatched between the call and the snapshot, the menu is
    // still open.
    mMenu->Show();
    juce::Component* shown = nullptr;
    auto& desktop = juce::Desktop::getInstance();
    // Takes the first visible top-level component that is not the test window, which is the menu's
    // own window.
    for (int i = 0; i < desktop.getNumComponents() && !shown; ++i)
        if (desktop.getComponent(i) != &window && desktop.getComponent(i)->isShowing())
            shown = desktop.getComponent(i);
    ASSERT_NE(shown, nullptr) << "the menu is on the display";
    // Paints the component into an image instead of reading the screen, so windows of other
    // processes cannot cover it.
    const juce::Image snapshot = shown->createComponentSnapshot(shown->getLocalBounds(), true, 1.0f);
    EXPECT_TRUE(mSettings->GetToggleState()) << "on while the menu is open";
    EXPECT_GE(snapshot.getWidth(), mSettings->getWidth());
    WriteSnapshot(snapshot, "toolbar_settings_menu");

    // The icon column holds one picture in the text colour for each of the
    // seven rows that have one (separators are a single line, the legacy row
    // has neither picture nor tick).
    const int iconRight = std::min(snapshot.getWidth(), 20);
    const juce::Colour background(0xFF203040);
    // Counts the pictures as bands of rows with ink. bandTop is the first row of the open band, -1
    // before there is one, and lastInk is the last row with ink. Its start of -100 makes the first
    // row with ink open a band.
    int bands = 0;
    int bandTop = -1;
    int lastInk = -100;
    int lit = 0; // pixels in the text colour
    // Goes one row past the image: that last pass reads no pixel and closes the band still open.
    for (int y = 0; y <= snapshot.getHeight(); ++y) {
        int ink = 0;
        // Starts at 2 to keep clear of the menu's edge.
        for (int x = 2; y < snapshot.getHeight() && x < iconRight; ++x) {
            const juce::Colour pixel = snapshot.getPixelAt(x, y);
            ink += Near(pixel, background, 40) ? 0 : 1;
            lit += Near(pixel, juce::Colour(0xFFE0E0E0), 40) ? 1 : 0;
        }
        // Strokes of one picture lie at most a few lines apart.
        if (ink > 0 && y - lastInk > 3) {
            // A gap of more than three rows ends a band, which counts if it spans at least three
            // rows. With ink on rows 10 to 22 and then on 30, the gap is 8 and the span 12, so one
            // band is counted and the next starts at 30. A separator of one line spans 0 and is
            // left out.
            bands += bandTop >= 0 && lastInk - bandTop >= 3 ? 1 : 0;
            bandTop = y;
        }
        if (ink > 0)
            lastInk = y;
        if (y == snapshot.getHeight())
            bands += bandTop >= 0 && lastInk - bandTop >= 3 ? 1 : 0;
    }
    // Ten pixels per picture on average, which a menu with its pictures in another colour would
    // miss.
    EXPECT_GT(lit, 7 * 10) << "the pictures in the text colour";
    EXPECT_EQ(bands, 7) << "the predefined pictures of the menu";
    juce::PopupMenu::dismissAllActiveMenus();
    // The menu's closing reaches the button through the message loop, so the test dispatches until
    // the button is off or the time is up.
    RunDispatchLoopUntil([&] { return !mSettings->GetToggleState(); }, 2000);
    EXPECT_FALSE(mSettings->GetToggleState());

    // The popup over the toolbar once the import's file is chosen: its failure.
    SetPresenter(scripted);
    Choose(ToolbarSettingsMenu::kImport, (mExports / "absent.bundle").string());
    ASSERT_TRUE(mPopup->isVisible());
    RunDispatchLoopFor(50);
    const juce::Image view = mBuilder->mView.createComponentSnapshot(mBuilder->mView.getLocalBounds(), true, 1.0f);
    WriteSnapshot(view, "toolbar_settings_message");
    const auto popupArea = mPopup->getBoundsInParent();
    // Probes a point four pixels in from the lower left corner of the popup, away from its texts
    // and its button.
    EXPECT_TRUE(Near(view.getPixelAt(popupArea.getX() + 4, popupArea.getBottom() - 4), juce::Colour(0xFF2C3E50), 6))
        << "the popup's own background";
    // The button's bounds are relative to the popup, so the popup's position is added to find it
    // in the picture of the whole view. Pixels that differ from the button's own colour are taken
    // as its text.
    EXPECT_GT(CountDiffering(view, mPopup->GetButton(0)->getBoundsInParent() + popupArea.getPosition(),
                             juce::Colour(0xFF1ABC9C), 30),
              5)
        << "the button's text";
}
