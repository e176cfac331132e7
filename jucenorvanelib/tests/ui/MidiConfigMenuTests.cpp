// The MIDI configuration menu built from a skin over the real assignment
// model: the menu the presenter receives for 0, 1 and 3 saved
// configurations, saving with its name checks, overwriting, switching,
// deleting, import and export through the scripted chooser (round trip
// through a file), cancelled choosers, answers that come after the widget is
// gone, and the skin faults it reports.
#include "LogCapture.h"
#include "MessageLoop.h"
#include "ScriptedPresenter.h"
#include "SkinTestKit.h"
#include "UIDrivers.h"

#include "LookAndFeel/GuiFramework.h"
#include "Midi/NorvaneToolbarMidiConfig.h"
#include "dialogs/MessagePopup.h"
#include "platform/Platform.h"
#include "widgets/Button.h"
#include "widgets/TextBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;

// Id of the one parameter that SetUp registers. Every configuration built by Store assigns its
// controller to it, so an import can be checked by looking for this id.
constexpr int32_t kCutoff = 12;

// The titles are lookup keys: SetUp finds "MidiConfig" and "MessagePopup" by them, so renaming one
// here makes its assertions fail. Both popups start with hide="1", which is what lets the tests
// read isVisible() on the message as a sign that something was said.
const char* const kMenuSkin = R"xml(<rootnode>
  <components x="0" y="0" w="600" h="420" bg-color="ff161b21">
    <toolbar_midiconfig title="MidiConfig" x="10" y="10" w="120" h="24" extension="xml">
      <button title="Toolbar_MidiConfig_MidiMenu" x="0" y="0" w="120" h="24" text="MIDI"/>
    </toolbar_midiconfig>
    <smartcomponent title="MidiSavePopup" x="100" y="100" w="300" h="100" hide="1" bg-color="ff263340">
      <textbox title="Save MidiConfig Name Editor" x="10" y="10" w="280" h="24"/>
      <button title="MidiConfig Save Buttons Ok" x="10" y="60" w="80" h="28" text="Ok"/>
      <button title="MidiConfig Save Buttons Cancel" x="110" y="60" w="80" h="28" text="Cancel"/>
    </smartcomponent>
    <message-popup title="MessagePopup" x="0" y="0" w="320" h="140" hide="1" bg-color="ff2c3e50">
      <icon-button title="MessagePopup Title" x="0" y="0" w="320" h="34"/>
      <label title="MessagePopup Message" x="20" y="40" w="280" h="40"/>
      <button title="MessagePopup Buttons 1" x="20" y="100" w="80" h="28"/>
      <button title="MessagePopup Buttons 2" x="120" y="100" w="80" h="28"/>
      <button title="MessagePopup Buttons 3" x="220" y="100" w="80" h="28"/>
    </message-popup>
  </components>
</rootnode>
)xml";

// A flat copy of one menu entry, so the tests can compare entries by index. A separator is stored
// as id -1 with the text "---".
struct Item {
    int id;
    std::string text;
    bool enabled;
    bool ticked;
    bool header;
};

// Copies the entries in menu order. The iterator is used without its recursive option, so only
// top-level entries are listed.
std::vector<Item> ItemsOf(const juce::PopupMenu& menu)
{
    std::vector<Item> items;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
        const juce::PopupMenu::Item& item = it.getItem();
        if (item.isSeparator)
            items.push_back({-1, "---", false, false, false});
        else
            items.push_back({item.itemID, item.text.toStdString(), item.isEnabled, item.isTicked,
                             item.isSectionHeader});
    }
    return items;
}

class MidiConfigMenuTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // A skip here still runs TearDown, with mBuilder left null.
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
        StartGuiFramework();
        mBuilder = std::make_unique<SkinTestBuilder>();
        mLearn = std::make_unique<FakeMidiLearn>(*mBuilder, mBuilder->mMidi);
        mBuilder->AddContinuous(kCutoff, "Cutoff", 0.5f);
        const std::string skin = mFolder.Write("skin/menu_gui.xml", kMenuSkin);
        ASSERT_TRUE(mBuilder->BuildUI(skin, "", true)) << mBuilder->GetErrorText();
        mToolbar = dynamic_cast<NorvaneToolbarMidiConfig*>(mBuilder->FindComponent("MidiConfig"));
        mMessage = dynamic_cast<MessagePopup*>(mBuilder->FindComponent("MessagePopup"));
        // These are assertions, not expectations: a fatal failure in SetUp keeps the test body
        // from running, so the tests can use the pointers unchecked. The casts above give null
        // both for a missing title and for a component of another type.
        ASSERT_NE(mToolbar, nullptr);
        ASSERT_NE(mMessage, nullptr);
        ASSERT_NE(mToolbar->GetMenuButton(), nullptr);
        ASSERT_NE(mToolbar->GetNameEditor(), nullptr);
    }
    void TearDown() override
    {
        // The builder is null when SetUp skipped, and also when a test has already destroyed it.
        // Such a test must stop the framework itself, because nothing below this return runs.
        if (!mBuilder)
            return;
        // Tear down in the reverse of the build: detach the view, destroy the components, and only
        // then stop the framework they run on.
        mBuilder->mView.DetachOpenGLContext();
        mBuilder.reset();
        StopGuiFramework();
    }

    MidiConfigManager& Model() { return mBuilder->mMidi; }
    // Writes straight into the model, past the name checks of the save dialog, which is how a test
    // can have a configuration called "Default". Callers select the current configuration
    // themselves afterwards.
    void Store(const std::string& name, int controller)
    {
        MidiAssignmentConfig config;
        config.SetName(name);
        config.assignments[controller].assigned = 1;
        config.assignments[controller].paramId = kCutoff;
        config.assignments[controller].max = 127;
        Model().StoreMIDIConfig(name, config);
    }
    // Shows the menu without queueing an answer and reads the latest one the presenter received.
    std::vector<Item> OpenMenu()
    {
        mToolbar->ShowMenu();
        return ItemsOf(mPresenter.mMenus.back());
    }
    // The answer has to be queued before the menu is shown, since the presenter takes it from the
    // queue when the menu arrives.
    void Choose(int id)
    {
        mPresenter.QueueMenuAnswer(id);
        mToolbar->ShowMenu();
    }
    // Walks the save path: the menu entry, the typed name, then the save call itself in place of a
    // click on Ok. It may end in a save, a refusal or an overwrite question, so callers check the
    // outcome.
    void SaveAs(const std::string& name)
    {
        Choose(NorvaneToolbarMidiConfig::kSaveId);
        mToolbar->GetNameEditor()->SetText(name);
        mToolbar->SaveCurrentConfig();
    }
    // The assignment-changed parameter holds the refresh record.
    bool RefreshPublished()
    {
        const FakeParameter* record = mBuilder->Find(kAssignmentChangedParam);
        // Guards the copy below, which reads three 32-bit integers, 12 bytes.
        if (!record || record->mData.size() < 12)
            return false;
        int32_t fields[3];
        std::memcpy(fields, record->mData.data(), sizeof fields);
        // The record must be exactly 24 bytes long and begin with three -1 values; the other 12
        // bytes are not examined.
        return fields[0] == -1 && fields[1] == -1 && fields[2] == -1 && record->mData.size() == 24;
    }
    // Zeroes the record but keeps its size, so RefreshPublished returns false until something
    // publishes again. Without it an earlier refresh would satisfy the next check.
    void ClearRecord() { mBuilder->Find(kAssignmentChangedParam)->mData.assign(24, 0); }

    SkinFolder mFolder;
    // Lives outside the builder, so it can still deliver answers once the widgets have been
    // destroyed.
    ScriptedPresenter mPresenter;
    std::unique_ptr<SkinTestBuilder> mBuilder;
    std::unique_ptr<FakeMidiLearn> mLearn;
    // Both pointers refer to components of the built skin and dangle once mBuilder is reset.
    NorvaneToolbarMidiConfig* mToolbar = nullptr;
    MessagePopup* mMessage = nullptr;
};

TEST_F(MidiConfigMenuTest, MenuEntriesForZeroOneAndThreeConfigurations)
{
    std::vector<Item> items = OpenMenu();
    // Seven entries are present even with nothing saved; saved configurations start at index 7.
    ASSERT_EQ(items.size(), 7u);
    EXPECT_TRUE(items[0].header);
    EXPECT_EQ(items[0].text, "MIDI Controller Configs");
    EXPECT_EQ(items[1].id, 1);
    EXPECT_EQ(items[1].text, "Save Current Config... ");
    EXPECT_TRUE(items[1].enabled);
    EXPECT_EQ(items[2].id, 2);
    EXPECT_EQ(items[2].text, "Delete Current Config");
    EXPECT_FALSE(items[2].enabled);
    EXPECT_EQ(items[3].text, "---");
    EXPECT_EQ(items[4].id, 3);
    EXPECT_EQ(items[4].text, "Import Config");
    EXPECT_TRUE(items[4].enabled);
    EXPECT_EQ(items[5].id, 4);
    EXPECT_EQ(items[5].text, "Export Current Config");
    EXPECT_FALSE(items[5].enabled);

    Store("Live", 7);
    Model().SetCurrentMIDIConfig("Live");
    items = OpenMenu();
    ASSERT_EQ(items.size(), 8u);
    EXPECT_TRUE(items[2].enabled);
    EXPECT_TRUE(items[5].enabled);
    EXPECT_EQ(items[7].id, 5);
    EXPECT_EQ(items[7].text, "Live");
    EXPECT_TRUE(items[7].ticked);

    Store("Studio", 8);
    Store("Default", 9);
    Model().SetCurrentMIDIConfig("Default");
    // Seven fixed entries plus three configurations make ten.
    items = OpenMenu();
    ASSERT_EQ(items.size(), 10u);
    EXPECT_FALSE(items[2].enabled) << "the reserved name cannot be deleted";
    EXPECT_TRUE(items[5].enabled);
    // The expected order comes from the model, not from the order of the Store calls. Ids follow
    // the position: the entry at index 7 has id 5, the one at index 9 has id 7.
    const std::vector<std::string> names = Model().GetMIDIConfigNames();
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(items[7 + i].id, static_cast<int>(5 + i));
        EXPECT_EQ(items[7 + i].text, names[i]);
        EXPECT_TRUE(items[7 + i].enabled);
        EXPECT_EQ(items[7 + i].ticked, names[i] == "Default");
    }
}

TEST_F(MidiConfigMenuTest, SaveChecksTheNameAndSwitchingPublishes)
{
    SaveAs("Live");
    EXPECT_TRUE(Model().HasMIDIConfig("Live"));
    EXPECT_EQ(Model().GetCurrentMIDIConfigName(), "Live");
    EXPECT_TRUE(RefreshPublished());

    for (const char* reserved : {"Default", "Empty"}) {
        SaveAs(reserved);
        EXPECT_FALSE(Model().HasMIDIConfig(reserved));
        EXPECT_TRUE(mMessage->isVisible());
        EXPECT_EQ(mMessage->GetMessage()->GetText(), "This config name is reserved");
        // Hides the message again, so the visibility check of the next name cannot pass on the old
        // one.
        mMessage->Close(std::string());
    }
    SaveAs("default");
    EXPECT_TRUE(Model().HasMIDIConfig("default")) << "another case is accepted";

    // An existing name asks first; Overwrite replaces it and makes it current.
    ClearRecord();
    SaveAs("Live");
    EXPECT_EQ(mMessage->GetMessage()->GetText(), "This config name is already in use. Overwrite ?");
    EXPECT_EQ(mMessage->GetButton(0)->GetText(), "Overwrite");
    // While the question is open the current configuration is still the one saved just before.
    EXPECT_EQ(Model().GetCurrentMIDIConfigName(), "default");
    mMessage->onSmartComponentClicked(mMessage->GetButton(0), MakeMouseEvent(*mMessage->GetButton(0), {5, 5}));
    EXPECT_EQ(Model().GetCurrentMIDIConfigName(), "Live");
    EXPECT_TRUE(RefreshPublished());

    // Switching, and choosing the ticked entry again, both publish.
    const std::vector<std::string> names = Model().GetMIDIConfigNames();
    // Two names exist by now. Index 0 is chosen twice, so the second round picks the entry that is
    // already current; the menu ids sent are 5, 5 and 6.
    for (size_t i : {size_t{0}, size_t{0}, size_t{1}}) {
        ClearRecord();
        Choose(NorvaneToolbarMidiConfig::kFirstConfigId + static_cast<int>(i));
        EXPECT_EQ(Model().GetCurrentMIDIConfigName(), names[i]);
        EXPECT_TRUE(RefreshPublished());
    }
}

TEST_F(MidiConfigMenuTest, DeleteAsksAndRemovesTheCurrent)
{
    Store("Live", 7);
    Model().SetCurrentMIDIConfig("Live");
    Choose(NorvaneToolbarMidiConfig::kDeleteId);
    EXPECT_EQ(mMessage->GetMessage()->GetText(), "Are you sure you want to delete this config?");
    // Choosing the entry only asks; the configuration goes when the first button is clicked.
    EXPECT_TRUE(Model().HasMIDIConfig("Live"));
    mMessage->onSmartComponentClicked(mMessage->GetButton(0), MakeMouseEvent(*mMessage->GetButton(0), {5, 5}));
    EXPECT_FALSE(Model().HasMIDIConfig("Live"));
    EXPECT_TRUE(RefreshPublished());
}

TEST_F(MidiConfigMenuTest, ExportThenImportRoundTripsAndCancelChangesNothing)
{
    Store("Live", 7);
    Model().SetCurrentMIDIConfig("Live");
    // The target already holds text that is no configuration, so the import below can succeed only
    // if the export replaced it.
    const std::string path = mFolder.Write("export/live.xml", "old export");
    mPresenter.QueueChooserAnswer(path);
    Choose(NorvaneToolbarMidiConfig::kExportId);
    ASSERT_FALSE(mPresenter.mChoosers.empty());
    const FileChooserRequest& request = mPresenter.mChoosers.back();
    EXPECT_EQ(request.mTitle, "Export MIDI Configuration");
    EXPECT_EQ(request.mFilter, "*.xml");
    EXPECT_EQ(request.mMode, FileChooserRequest::Mode::kSave);
    // Appending an empty path adds a trailing separator, so /home/u becomes /home/u/. Path
    // comparison sees that difference, so the start folder must end in one.
    EXPECT_EQ(std::filesystem::path(request.mStart), std::filesystem::path(Norvane::Platform::HomeFolder()) / "");

    Model().DeleteMIDIConfig("Live");
    // If the configuration were still there, the check after the import would pass without
    // importing anything.
    ASSERT_FALSE(Model().HasMIDIConfig("Live"));
    mPresenter.QueueChooserAnswer(path);
    Choose(NorvaneToolbarMidiConfig::kImportId);
    EXPECT_EQ(mPresenter.mChoosers.back().mTitle, "Import MIDI Configuration File ");
    ASSERT_TRUE(Model().HasMIDIConfig("Live"));
    EXPECT_EQ(Model().GetMIDIConfig("Live").assignments[7].paramId, kCutoff);

    // A cancelled chooser: nothing changes and nothing is said.
    const std::vector<std::string> before = Model().GetMIDIConfigNames();
    LogCapture log;
    for (int id : {NorvaneToolbarMidiConfig::kImportId, NorvaneToolbarMidiConfig::kExportId}) {
        // An empty optional stands for a cancelled chooser, as opposed to a chosen path.
        mPresenter.QueueChooserAnswer(std::nullopt);
        Choose(id);
    }
    EXPECT_EQ(Model().GetMIDIConfigNames(), before);
    EXPECT_FALSE(mMessage->isVisible());
}

TEST_F(MidiConfigMenuTest, AnswersAfterTheWidgetIsGoneDoNothing)
{
    Store("Live", 7);
    // This menu gets no answer yet and stays open for the late one below.
    mToolbar->ShowMenu();
    Choose(NorvaneToolbarMidiConfig::kImportId); // leaves a chooser waiting
    ASSERT_EQ(mPresenter.PendingChoosers(), 1u);
    mBuilder->mView.DetachOpenGLContext();
    mBuilder.reset();
    // The id belongs to "Live", which a living widget would switch to. Here the callback runs
    // after the toolbar and the model are destroyed, and must touch neither.
    EXPECT_TRUE(mPresenter.AnswerMenu(NorvaneToolbarMidiConfig::kFirstConfigId));
    EXPECT_TRUE(mPresenter.AnswerChooser(std::string("/nonexistent.xml")));
    // Needed here because TearDown returns early when the builder is null.
    StopGuiFramework();
}

} // namespace
