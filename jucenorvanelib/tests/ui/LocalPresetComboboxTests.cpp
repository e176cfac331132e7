// The local preset combo box against a real local preset manager on temporary
// folders, its menus answered by the scripted presenter: the rows with folder
// headers and separators, Save and Save As, loading, the delete zone of user
// rows and the confirmation, the two-step Save As through the save popup, the
// error popup, the controlled variant's target, and the required components.
#include "ImageProbes.h"
#include "ScriptedPresenter.h"
#include "SkinTestKit.h"
#include "UIDrivers.h"

#include "MessageLoop.h"
#include "PathTools.h"
#include "Resources.h"
#include "actions/LocalPresetManager.h"
#include "dialogs/MessagePopup.h"
#include "widgets/Button.h"
#include "widgets/LocalPresetComboboxBrowser.h"
#include "widgets/TextBox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;
namespace fs = std::filesystem;

// Level belongs to the manager's first controlled block, target 0, together with Name; LevelB
// belongs to the second, target 1.
constexpr int32_t kLevel = 1, kName = 2, kSelector = 3, kLevelB = 4;

// A menu entry reduced to what the tests compare. Equality covers all four fields, so an expected
// row must also state its id and flags.
struct Row {
    int mId;
    std::string mText;
    bool mEnabled;
    bool mHeader;
    bool operator==(const Row&) const = default;
};

// GoogleTest prints mismatching rows with this; it has to be in the namespace of Row to be found.
std::ostream& operator<<(std::ostream& out, const Row& row)
{
    return out << "{" << row.mId << " " << row.mText << (row.mEnabled ? "" : " disabled")
               << (row.mHeader ? " header" : "") << "}";
}

std::vector<Row> RowsOf(const juce::PopupMenu& menu)
{
    std::vector<Row> rows;
    // The iterator stays on the top level by default, so entries of a submenu would not be listed.
    // Separators carry no text or id of use and become a fixed row with id 0.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
        const juce::PopupMenu::Item& item = it.getItem();
        if (item.isSeparator)
            rows.push_back({0, "---", false, false});
        else
            rows.push_back({item.itemID, item.text.toStdString(), item.isEnabled, item.isSectionHeader});
    }
    return rows;
}

// The row component the menu shows for the id.
LocalPresetPopupItem* RowComponent(const juce::PopupMenu& menu, int id)
{
    // A preset row sits as the single child inside the menu item's custom component. Null comes
    // back for an unknown id or an item built otherwise, so callers check it. The row belongs to
    // the menu and must not be used after the menu is gone.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
        const juce::PopupMenu::Item& item = it.getItem();
        if (item.itemID == id && item.customComponent && item.customComponent->getNumChildComponents() == 1)
            return dynamic_cast<LocalPresetPopupItem*>(item.customComponent->getChildComponent(0));
    }
    return nullptr;
}

// Makes a file with one parameter, which fits both controlled blocks, as each controls one
// parameter. The flag says whether it is a Factory or a User preset.
std::string Preset(const std::string& flag, const std::string& value)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode><protection flag=\"" + flag +
           "\"/><size nb-params=\"1\"/><param value=\"" + value + "\"/></rootnode>\n";
}

std::string ReadFileText(const std::string& path)
{
    // A file that cannot be opened gives an empty string, not an error.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& text)
{
    // Lets a test name a subfolder, such as "Bass/Deep.env", without creating it first. The stream
    // is a temporary, so the file is closed when the next statement runs.
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The browser finds these components by title, so the titles are part of what is tested. The popup
// starts hidden and is shown by Save As.
const char* const kPopups = R"(
    <smartcomponent title="LocalPresetSavePopup" x="300" y="10" w="260" h="90" hide="1" bg-color="ff263340">
      <textbox title="Save LocalPreset Name Editor" x="10" y="10" w="240" h="24"/>
      <button title="LocalPreset Save Buttons Ok" x="10" y="50" w="80" h="28" text="Ok"/>
      <button title="LocalPreset Save Buttons Cancel" x="110" y="50" w="80" h="28" text="Cancel"/>
    </smartcomponent>)";

// A test writes preset files, calls Build, opens the menu with a simulated press and answers it
// through mPresenter, then looks at the browser, the manager, the parameters and the folders.
// Build also fills mManager and mPopup, so the popup helpers work only after it. Both point into
// mBuilder, and a second Build replaces them along with all components obtained earlier.
class LocalPresetComboTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The test's name gives each test its own folders. The same relative path goes into the
        // skin, where the manager applies it to the resources folder for factory presets and to
        // the product data folder for user presets.
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        mPath = "localcombo/" + test;
        mDataFolder = Norvane::Resources::GetInstance().GetProductDataFolder() + mPath;
        // Clears what an interrupted run may have left, since one stray preset would shift the
        // menu ids.
        fs::remove_all(mDataFolder);
        mFactory = mResources.Root() + mPath + "/Factory/";
        mUser = mDataFolder + "/User/";
        fs::create_directories(mFactory);
        fs::create_directories(mUser);
    }
    void TearDown() override
    {
        // The components and the manager go first, so nothing built on the folder is left when it
        // is deleted.
        mBuilder.reset();
        fs::remove_all(mDataFolder);
    }

    // The manager is tied to the browser by the title in its handler attribute. The order of the
    // two controlled blocks sets the target numbers: 0 drives Level and stores the preset name in
    // Name, 1 drives LevelB and has no name parameter.
    std::string Skin(const std::string& browser, const std::string& popups) const
    {
        return R"(<rootnode><components x="0" y="0" w="600" h="300" bg-color="ff161b21">)" + browser + popups +
               kMessagePopupElement + R"(</components><actions>
               <localpresetmanager title="LP" extension="env" path=")" +
               mPath + R"(" handler="Browser" show-subfolders="1">
                 <controlled-block preset-name-param="Name"><controlled param="Level"/></controlled-block>
                 <controlled-block><controlled param="LevelB"/></controlled-block>
               </localpresetmanager></actions></rootnode>)";
    }
    std::unique_ptr<SkinTestBuilder> NewBuilder()
    {
        auto builder = std::make_unique<SkinTestBuilder>();
        builder->AddContinuous(kLevel, "Level", 0.5f);
        builder->AddData(kName, "Name", 16);
        builder->AddDiscrete(kSelector, "Selector", {"0", "1", "2", "3"}, 0.0f);
        builder->AddContinuous(kLevelB, "LevelB", 0.5f);
        return builder;
    }
    LocalPresetComboboxBrowser& Build(const std::string& attributes = "show-save=\"1\" show-preset-name=\"1\"",
                                      const std::string& element = "localpresetcombobrowser")
    {
        mBuilder = NewBuilder();
        const std::string browser =
            "<" + element + R"( title="Browser" x="10" y="10" w="200" h="26" )" + attributes + "/>";
        EXPECT_TRUE(mBuilder->BuildUI(mSkins.Write("combo_gui.xml", Skin(browser, kPopups)), "", false))
            << mBuilder->GetErrorText();
        auto* browserComponent = dynamic_cast<LocalPresetComboboxBrowser*>(mBuilder->FindComponent("Browser"));
        mManager = dynamic_cast<LocalPresetManager*>(mBuilder->FindAction("LP"));
        mPopup = dynamic_cast<MessagePopup*>(mBuilder->FindComponent("MessagePopup"));
        // Throws because ASSERT macros need a function returning void, and there is no browser to
        // return a reference to.
        if (!browserComponent || !mManager || !mPopup)
            throw std::runtime_error("not built: " + mBuilder->GetErrorText());
        return *browserComponent;
    }
    std::string BuildError(const std::string& browser, const std::string& popups)
    {
        // Uses a builder of its own, so mBuilder and the pointers into it are left alone.
        auto builder = NewBuilder();
        EXPECT_FALSE(builder->BuildUI(mSkins.Write("combo_gui.xml", Skin(browser, popups)), "", false));
        return builder->GetErrorText();
    }

    // A press on the browser; the menu stays open until answered.
    std::vector<Row> Open(LocalPresetComboboxBrowser& browser)
    {
        // The press only opens the menu. Each Open has to be followed by an answer, where 0 stands
        // for dismissing it.
        browser.mouseDown(MakeMouseEvent(browser, {5, 5}));
        return RowsOf(mPresenter.mMenus.back());
    }
    // Takes the menu id, which counts presets from 1, while the browser's index counts from 0:
    // choosing id 1 selects index 0. The ids after the last preset belong to Save and Save As when
    // these are shown.
    void Choose(LocalPresetComboboxBrowser& browser, int id)
    {
        Open(browser);
        ASSERT_TRUE(mPresenter.AnswerMenu(id));
    }
    // A press at that fraction of the row's width, then the menu's answer.
    void PressRow(LocalPresetComboboxBrowser& browser, int id, float fraction)
    {
        Open(browser);
        LocalPresetPopupItem* row = RowComponent(mPresenter.mMenus.back(), id);
        ASSERT_NE(row, nullptr);
        // The row has to get the press before the menu is answered, because the place of the press
        // decides between loading and deleting. A fraction of 0.5 on a row 200 wide gives x = 100.
        row->mouseDown(MakeMouseEvent(*row, {static_cast<int>(fraction * static_cast<float>(row->getWidth())), 3}));
        ASSERT_TRUE(mPresenter.AnswerMenu(id));
    }
    std::string PopupTitle() { return mPopup->GetTitle()->GetText(); }
    std::string PopupMessage() { return mPopup->GetMessage()->GetText(); }
    void ClickPopupButton(size_t index)
    {
        Button* button = mPopup->GetButton(index);
        // Hands the click straight to the popup's handler, so no real mouse event is needed. Index
        // 0 is the confirming button and, in the delete question, 1 is Cancel.
        mPopup->onSmartComponentClicked(button, MakeMouseEvent(*button, {2, 2}));
    }
    void ClickSaveButton(LocalPresetComboboxBrowser& browser, const char* name)
    {
        SmartComponent* button = mBuilder->FindComponent(name);
        // The browser itself handles the save popup's buttons, so the click goes to it and not to
        // the popup.
        browser.onSmartComponentClicked(button, MakeMouseEvent(*button, {2, 2}));
    }
    TextBox& NameEditor() { return dynamic_cast<TextBox&>(*mBuilder->FindComponent("Save LocalPreset Name Editor")); }
    SmartComponent& SavePopup() { return *mBuilder->FindComponent("LocalPresetSavePopup"); }

    SkinFolder mSkins{"lpc_skins"};
    PictureTree mResources{"lpc_resources"};
    // Must be declared after mResources, whose folder it is given. Being destroyed in reverse
    // order, it also ends before that folder object does.
    ScopedResourcesFolder mResourcesScope{mResources.Root()};
    ScriptedPresenter mPresenter;
    std::unique_ptr<SkinTestBuilder> mBuilder;
    LocalPresetManager* mManager = nullptr;
    MessagePopup* mPopup = nullptr;
    std::string mPath;
    std::string mDataFolder;
    std::string mFactory;
    std::string mUser;
};

TEST_F(LocalPresetComboTest, MenuHasFolderHeadersSeparatorsAndSaveEntries)
{
    WriteFile(mFactory + "Init.env", Preset("Factory", "0.1"));
    WriteFile(mFactory + "Bass/Deep.env", Preset("Factory", "0.2"));
    WriteFile(mFactory + "Bass/Round.env", Preset("Factory", "0.3"));
    WriteFile(mUser + "Mine.env", Preset("User", "0.4"));
    LocalPresetComboboxBrowser& browser = Build("show-save=\"1\" browser-header=\"Shapes\"");
    // Headers and separators have id 0 and use up no number, so the presets run from 1 to 4 across
    // folders and Save and Save As follow as 5 and 6.
    const std::vector<Row> expected = {{0, "Shapes", true, true},  {1, "Init", true, false},  {0, "Bass", true, true},
                                       {2, "Deep", true, false},   {3, "Round", true, false}, {0, "---", false, false},
                                       {4, "Mine", true, false},   {0, "---", false, false},  {5, "Save", false, false},
                                       {6, "Save As", true, false}};
    EXPECT_EQ(Open(browser), expected) << "Save is disabled while no user preset is current";
    ASSERT_TRUE(mPresenter.AnswerMenu(0));
    EXPECT_EQ(browser.GetCurrentIndex(), -1) << "dismissed: nothing changes";

    // A newly saved file shows on the next press, without Save entries when not asked.
    WriteFile(mUser + "Later.env", Preset("User", "0.5"));
    // Replaces the builder, so the earlier browser reference must not be used from here on.
    LocalPresetComboboxBrowser& plain = Build("");
    const std::vector<Row> rows = Open(plain);
    // Init, the Bass header, Deep, Round, a separator, Later and Mine make seven. Later sorts
    // before Mine, takes id 4 and pushes Mine to 5.
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows.back(), (Row{5, "Mine", true, false}));
    EXPECT_EQ(rows[5], (Row{4, "Later", true, false}));
}

TEST_F(LocalPresetComboTest, ChoosingARowLoadsItOrShowsTheError)
{
    WriteFile(mFactory + "Half.env", Preset("Factory", "0.25"));
    // Announces two parameters but holds one, which the load must refuse.
    WriteFile(mFactory + "Torn.env", "<rootnode><size nb-params=\"2\"/><param value=\"1\"/></rootnode>");
    LocalPresetComboboxBrowser& browser = Build();
    EXPECT_EQ(browser.GetText(), "None");
    Choose(browser, 1);
    EXPECT_FLOAT_EQ(mBuilder->Find(kLevel)->mValue, 0.25f);
    EXPECT_EQ(browser.GetCurrentIndex(), 0);
    EXPECT_EQ(browser.GetShownText(), "Half");
    EXPECT_EQ(browser.GetText(), "Half");
    // Target 0 has a name parameter, so loading also writes the preset's name there; unselecting
    // empties it again below.
    EXPECT_EQ(mManager->GetParamValueText(0), "Half");

    // Torn is the second file, so it has id 2. The refused load must leave the index and the shown
    // text on Half.
    Choose(browser, 2);
    EXPECT_TRUE(mPopup->isVisible());
    EXPECT_EQ(PopupTitle(), "Error");
    EXPECT_EQ(PopupMessage(), "Corrupted file.");
    EXPECT_EQ(browser.GetCurrentIndex(), 0) << "a failed load leaves the selection";
    EXPECT_EQ(browser.GetShownText(), "Half");
    ClickPopupButton(0);
    EXPECT_FALSE(mPopup->isVisible());

    browser.UnselectPreset();
    EXPECT_EQ(browser.GetCurrentIndex(), -1);
    EXPECT_EQ(mManager->GetParamValueText(0), "");
    EXPECT_EQ(browser.GetText(), "None");
}

TEST_F(LocalPresetComboTest, TheDeleteZoneOfAUserRowAsksFirst)
{
    WriteFile(mFactory + "Keep.env", Preset("Factory", "0.1"));
    WriteFile(mUser + "Gone.env", Preset("User", "0.6"));
    WriteFile(mUser + "Stay.env", Preset("User", "0.7"));
    // The menu ids are 1 for Keep, 2 for Gone and 3 for Stay, with indexes 0 to 2 in the browser.
    LocalPresetComboboxBrowser& browser = Build();

    // The same press on a factory row loads it.
    PressRow(browser, 1, 0.95f);
    EXPECT_EQ(browser.GetCurrentIndex(), 0);
    EXPECT_FALSE(mPopup->isVisible());

    // Left of the zone a user row loads; in the zone it asks.
    PressRow(browser, 3, 0.5f);
    EXPECT_EQ(browser.GetCurrentIndex(), 2);
    PressRow(browser, 2, 0.9f);
    EXPECT_EQ(browser.GetCurrentIndex(), 2) << "asking loads nothing";
    EXPECT_TRUE(mPopup->isVisible());
    EXPECT_EQ(PopupTitle(), "Delete Preset");
    EXPECT_EQ(PopupMessage(), "Are you sure you want to remove this preset ?");
    // Only the index is remembered until the popup is answered: menu id 2 is index 1.
    EXPECT_EQ(browser.GetPendingDeleteIndex(), 1);
    ClickPopupButton(1);
    EXPECT_TRUE(fs::exists(mUser + "Gone.env")) << "Cancel keeps the file";

    // A request left over is dropped when the menu opens again.
    Open(browser);
    EXPECT_EQ(browser.GetPendingDeleteIndex(), -1);
    ASSERT_TRUE(mPresenter.AnswerMenu(0));

    PressRow(browser, 2, 0.9f);
    ClickPopupButton(0);
    // The file need not be gone when the click returns, so messages are dispatched until it is or
    // the limit is reached.
    EXPECT_TRUE(RunDispatchLoopUntil([&] { return !fs::exists(mUser + "Gone.env"); }, 2000));
    EXPECT_TRUE(fs::exists(mUser + "Stay.env"));
    EXPECT_EQ(browser.GetPendingDeleteIndex(), -1) << "used once";
    // The request was cleared by the first deletion. A second call finds none, returns false and
    // cannot hit the preset that has moved up to index 1.
    EXPECT_FALSE(browser.DeletePendingPreset());
    EXPECT_EQ(mManager->GetUserPresets(), std::vector<std::string>{"Stay"});
    // Stay was current at index 2. With Gone removed from before it, the same preset is now at
    // index 1.
    EXPECT_EQ(browser.GetCurrentIndex(), 1) << "the current row moved up with the list";
}

TEST_F(LocalPresetComboTest, SaveOverwritesAndSaveAsTakesTwoSteps)
{
    WriteFile(mUser + "Mine.env", Preset("User", "0.4"));
    LocalPresetComboboxBrowser& browser = Build();
    Choose(browser, 1);
    ASSERT_EQ(browser.GetCurrentIndex(), 0);
    // The rows are Mine, a separator, Save and Save As, so Save is at position 2 and also has id
    // 2.
    EXPECT_EQ(Open(browser)[2], (Row{2, "Save", true, false})) << "Save is enabled on a user preset";
    ASSERT_TRUE(mPresenter.AnswerMenu(0));

    // Changes the model directly, so the text found in the file afterwards can only come from the
    // save.
    mBuilder->Find(kLevel)->mValue = 0.75f;
    Choose(browser, 2);
    EXPECT_NE(ReadFileText(mUser + "Mine.env").find("0.750000"), std::string::npos);

    // Save As opens the popup; Cancel ends it without writing.
    Choose(browser, 3);
    EXPECT_TRUE(SavePopup().isVisible());
    EXPECT_TRUE(browser.IsSaveAsPending());
    ClickSaveButton(browser, LocalPresetComboboxBrowser::kCancelButtonName);
    EXPECT_FALSE(SavePopup().isVisible());
    EXPECT_FALSE(browser.IsSaveAsPending());
    // The button alone must not write: Cancel has ended the request, so a late Ok finds nothing to
    // finish.
    ClickSaveButton(browser, LocalPresetComboboxBrowser::kOkButtonName);
    EXPECT_EQ(mManager->GetUserPresets().size(), 1u) << "Ok without Save As pending does nothing";

    Choose(browser, 3);
    NameEditor().SetText("Bright");
    ClickSaveButton(browser, LocalPresetComboboxBrowser::kOkButtonName);
    EXPECT_FALSE(SavePopup().isVisible());
    EXPECT_TRUE(fs::exists(mUser + "Bright.env"));
    // With Bright and Mine as ids 1 and 2, Save moves to 3 and Save As to 4, the id chosen from
    // here on.
    EXPECT_EQ(browser.GetCurrentIndex(), 0) << "Bright sorts before Mine";
    EXPECT_EQ(browser.GetShownText(), "Bright");
    EXPECT_EQ(NameEditor().GetText(), "");

    // An existing name and an empty one are refused with the manager's error.
    Choose(browser, 4);
    NameEditor().SetText("Mine");
    ClickSaveButton(browser, LocalPresetComboboxBrowser::kOkButtonName);
    EXPECT_TRUE(mPopup->isVisible());
    EXPECT_EQ(PopupMessage(), "Preset already existing. Please choose another name.");
    ClickPopupButton(0);
    Choose(browser, 4);
    NameEditor().SetText("");
    ClickSaveButton(browser, LocalPresetComboboxBrowser::kOkButtonName);
    EXPECT_TRUE(mPopup->isVisible());
    EXPECT_EQ(PopupTitle(), "Error");
    // Only Mine and Bright exist, so neither refused name left a file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(mUser), fs::directory_iterator()), 2);
}

TEST_F(LocalPresetComboTest, NameChangesOfItsTargetOnly)
{
    WriteFile(mFactory + "Soft.env", Preset("Factory", "0.2"));
    WriteFile(mUser + "Hard.env", Preset("User", "0.9"));
    LocalPresetComboboxBrowser& browser = Build();
    // Soft is in the list, but the change is for target 1 while this browser stands on target 0,
    // so it is ignored.
    browser.OnPresetNameChanged(1, "Soft");
    EXPECT_EQ(browser.GetCurrentIndex(), -1);
    EXPECT_EQ(browser.GetText(), "None");
    browser.OnPresetNameChanged(0, "Hard");
    EXPECT_EQ(browser.GetCurrentIndex(), 1);
    EXPECT_EQ(browser.GetText(), "Hard");
    // A name that is not in the list clears the index but is still shown as the text.
    browser.OnPresetNameChanged(0, "Unknown");
    EXPECT_EQ(browser.GetCurrentIndex(), -1);
    EXPECT_EQ(browser.GetText(), "Unknown");
}

TEST_F(LocalPresetComboTest, ControlledVariantTakesItsTargetFromTheParameter)
{
    WriteFile(mFactory + "One.env", Preset("Factory", "0.3"));
    auto& browser = dynamic_cast<LocalPresetComboboxBrowserControlled&>(
        Build("param=\"Selector\" target-id-offset=\"2\"", "localpresetcombobrowser_controlled"));
    EXPECT_EQ(browser.GetTargetOffset(), 2);
    browser.UpdateViewFromModel(kSelector);
    EXPECT_EQ(browser.GetTarget(), 0u) << "index 0 with offset 2";
    RecordingView writer(mBuilder.get(), std::vector<uint32_t>{static_cast<uint32_t>(kSelector)}, nullptr);
    // 0.8 of four items is item 3, and 3 - 2 gives target 1. Index 0 would give -2 and ends at
    // target 0, as checked above.
    writer.SetAllParamValues(0.8f, false);
    EXPECT_EQ(browser.GetTarget(), 1u) << "index 3 with offset 2";
    Choose(browser, 1);
    // Target 1 is the second block, so the preset's 0.3 goes to LevelB and Level keeps its start
    // value.
    EXPECT_FLOAT_EQ(mBuilder->Find(kLevelB)->mValue, 0.3f);
    EXPECT_FLOAT_EQ(mBuilder->Find(kLevel)->mValue, 0.5f);

    // Level is continuous and has no item index from which a target could be taken.
    EXPECT_NE(BuildError(R"(<localpresetcombobrowser_controlled title="Browser" x="0" y="0" w="90" h="20"
                            param="Level"/>)",
                         kPopups)
                  .find("Local Preset Combo Browser Controlled: parameter must be discrete."),
              std::string::npos);
}

TEST_F(LocalPresetComboTest, RowsShowTheirTextAndTheDeleteMarkOfUserPresets)
{
    WriteFile(mFactory + "Init.env", Preset("Factory", "0.1"));
    WriteFile(mUser + "Mine.env", Preset("User", "0.4"));
    LocalPresetComboboxBrowser& browser =
        Build(R"(show-save="1" browser-hover-color="ff1f6f8b" browser-text-color="ffffc040")");
    // Makes the user preset current, so its row is painted with the highlight when the menu opens
    // again.
    Choose(browser, 2);
    Open(browser);
    const juce::PopupMenu& menu = mPresenter.mMenus.back();
    LocalPresetPopupItem* factory = RowComponent(menu, 1);
    LocalPresetPopupItem* user = RowComponent(menu, 2);
    ASSERT_TRUE(factory && user);
    EXPECT_EQ(user->getHeight(), 52) << "the design height at the browser's 26 pixels";
    EXPECT_TRUE(user->mCurrent);
    EXPECT_EQ(user->mBgColour, juce::Colour(0xff1f6f8b).brighter(0.2f));

    // Both rows on the menu's ground, one under the other.
    const juce::Colour ground(0xff202428);
    juce::Image picture = BlankImage(factory->getWidth(), factory->getHeight() * 2, ground);
    {
        // The inner block ends the Graphics object before the pixels are read. Moving the origin
        // down by one row height puts the user row below the factory row.
        juce::Graphics g(picture);
        factory->paintEntireComponent(g, false);
        g.setOrigin(0, factory->getHeight());
        user->paintEntireComponent(g, false);
    }
    WriteSnapshot(picture, "local_preset_menu_rows");
    const int w = factory->getWidth();
    const int h = factory->getHeight();
    // The strip near the right edge where the delete mark is drawn: on a row 400 wide it runs from
    // x = 352 to 392.
    const juce::Rectangle<int> mark(static_cast<int>(0.88 * w), 0, static_cast<int>(0.1 * w), h);
    EXPECT_EQ(CountDiffering(picture, mark, ground, 24), 0) << "no delete mark on a factory row";
    // The current row has its own background, so its mark is measured against that colour and not
    // against the menu's ground.
    EXPECT_GT(CountDiffering(picture, mark.translated(0, h), user->mBgColour, 24), 0) << "the user row's mark";
    EXPECT_GT(CountDiffering(picture, {static_cast<int>(0.09 * w), 0, w / 2, h}, ground, 24), 0) << "the text";
    const juce::Image text = picture.getClippedImage({0, h, w * 3 / 4, h});
    // CountDiffering counts pixels unlike the colour, so the area minus that count is the number
    // of pixels close to it. The clip stops at three quarters of the width, which keeps the delete
    // mark out.
    EXPECT_GT(text.getWidth() * text.getHeight() - CountDiffering(text, text.getBounds(), juce::Colour(0xffffc040), 40),
              20)
        << "the current row's text in the highlight colour";
    // The two row pointers belong to this menu, so it is answered only after the last use of them.
    ASSERT_TRUE(mPresenter.AnswerMenu(0));
}

TEST_F(LocalPresetComboTest, RequiredComponents)
{
    const std::string browser = R"(<localpresetcombobrowser title="Browser" x="0" y="0" w="90" h="20"/>)";
    EXPECT_NE(BuildError(browser, "").find("Mandatory component local preset save popup not found"), std::string::npos);
    // The popups are present here, but the manager's handler names only "Browser", so the second
    // browser is left without a manager and the build fails.
    EXPECT_NE(BuildError(browser + R"(<localpresetcombobrowser title="Other" x="0" y="30" w="90" h="20"/>)", kPopups)
                  .find("Local Preset Combo Browser : no manager linked."),
              std::string::npos);
    // Renaming just the editor shows that the parts inside the save popup are required too, and
    // that the message names the missing one.
    EXPECT_NE(BuildError(browser, ReplaceAll(kPopups, "Save LocalPreset Name Editor", "Other"))
                  .find("Mandatory component Save LocalPreset Name Editor not found"),
              std::string::npos);
}

} // namespace
