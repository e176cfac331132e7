// The save popup built from the gallery's skin file over a real browser
// controller: what Prepare shows, the refusals of the entries, the overwrite
// prompt in the message popup, the keys of the fields, the close notices, and
// sound-design mode read from the data root's flag file.
#include "../database/BrowserFixture.h"

#include "ImageProbes.h"
#include "SkinTestKit.h"
#include "UIDrivers.h"
#include "UITestKit.h"

#include "DeclarativeUI/UIBuilder.h"
#include "LookAndFeel/GuiFramework.h"
#include "Preset/IPresetManager.h"
#include "PresetBrowser/BrowserCombobox.h"
#include "PresetBrowser/PresetSavePopup.h"
#include "PresetBrowser/SmartFilledComponent.h"
#include "VST3/ControllerPresetManager.h"
#include "dialogs/MessagePopup.h"
#include "widgets/Button.h"
#include "widgets/TextBox.h"

#include "Resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace DbTest;

// The mode is a plain member, so a test can switch it between two openings of the same popup,
// without building the skin again.
class SavePresetManager : public IPresetManager {
  public:
    bool IsSoundDesignMode() const override { return mSoundDesign; }
    bool mSoundDesign = false;
};

// Keeps a copy of each saved identifier and a count of the close notices. Both add up over several
// openings until a test assigns a fresh listener, so later checks are totals.
struct RecordingListener : SavePopupListener {
    void PopupSaveOk(const PresetDataId& id) override { mSaved.push_back(id); }
    void PopupClosed() override { ++mClosed; }
    std::vector<PresetDataId> mSaved;
    int mClosed = 0;
};

// A file that can not be opened gives an empty string, not an error.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

const char* const kGalleryFile = "gallery_save_popup.xml";

// The popup's skin file with one text replaced, in a screen with a message popup.
std::string WriteScreen(const SkinFolder& folder, const std::string& from = {}, const std::string& to = {},
                        bool withMessagePopup = true)
{
    // The gallery's own file is only read; the replacement is made in this copy, which goes to the
    // temporary skin folder.
    std::string popup = ReadFile(std::string(PV_SOURCE_DIR) + "/testsupport/data/gallery/" + kGalleryFile);
    // Only the first occurrence is replaced. The text must be in the file: if find returns npos,
    // replace throws std::out_of_range, so a changed skin file shows up as an exception here.
    if (!from.empty())
        popup.replace(popup.find(from), from.size(), to);
    // Written under the same name next to the screen file, because the screen includes it by that
    // bare name and Build makes this folder the resources folder.
    folder.Write(kGalleryFile, popup);
    return folder.Write("save_gui.xml", std::string(R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode>
  <components x="0" y="0" w="800" h="500" bg-color="ff11161c">
    <xmlfile_component title="SaveScreen" filename="gallery_save_popup.xml"/>
)") + (withMessagePopup ? kMessagePopupElement : "") + R"(
  </components>
</rootnode>)");
}

// A test calls Build, then Show, then Open; each step uses what the one before has set up.
class SavePopupFixture : public BrowserFixture {
  protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        StartGuiFramework();
        mBrowser = HandControllerTo(mPresets, false);
        // The stored preset that the overwrite test runs into. Synth("Amber Lead") describes the
        // same one, with the same instrument, pack, type and author.
        Store({"Amber Lead", kSynth, "Night Drive", false, "Lead", "Zed", {"Bright"}});
        Store({"Full Organ", kOrgan, "Factory", true, "Organ", "Kim"});
    }
    void TearDown() override
    {
        // The window goes first because it shows mHost, to which the builder's view is attached.
        // The builder and its popup follow, and only then does the manager lose its browser
        // controller.
        mWindow.reset();
        mBuilder.reset();
        mPresets.SetPresetBrowserController(nullptr);
        BrowserFixture::TearDown();
    }

    void Store(const SPresetSpec& spec)
    {
        WriteAndRecord(*mBrowser, spec);
    }

    bool Build(IPresetManager* manager, const std::string& from = {}, const std::string& to = {},
               bool withMessagePopup = true)
    {
        const std::string skin = WriteScreen(mSkin, from, to, withMessagePopup);
        // The folder searched first is restored in the reverse order it was set.
        mBuilder.reset();
        // Reset on its own line: in the assignment below, the new object is constructed before the
        // old one is destroyed, so the old one would restore its folder last and undo the new
        // setting.
        mResources.reset();
        mResources = std::make_unique<ScopedResourcesFolder>(mSkin.Root());
        mBuilder = std::make_unique<SkinTestBuilder>(0, manager);
        if (!mBuilder->BuildUI(skin, "", true))
            return false;
        // Both pointers belong to the component tree of mBuilder and are good only until the next
        // Build. The cast gives null for a missing component as well as for one of another type,
        // and either makes Build return false.
        mPopup = dynamic_cast<PresetSavePopup*>(mBuilder->FindComponent("PresetSavePopup"));
        mMessages = dynamic_cast<MessagePopup*>(mBuilder->FindComponent("MessagePopup"));
        return mPopup && mMessages;
    }

    // Needs a successful Build. The host gets the 800 x 500 of the skin's root components, so skin
    // coordinates can be used as they are for pixel checks.
    void Show()
    {
        mHost.setSize(800, 500);
        mBuilder->mView.AttachToHostComponent(&mHost);
        mWindow = std::make_unique<TestWindow>("save popup", mHost, juce::Point<int>{30, 30});
        RunDispatchLoopFor(30);
    }

    // An identifier with every field that Prepare shows filled in. Tests change single fields of
    // it, so a difference in the popup comes from that field.
    static PresetDataId Synth(const std::string& name)
    {
        PresetDataId id;
        id.mName = name;
        id.mInstrumentId = kSynth;
        id.mPack = "Night Drive";
        id.mType = "Lead";
        id.mSoundDesigner = "Zed";
        id.mComment = "warm and wide";
        id.mCharacteristics = {"Bright"};
        return id;
    }

    // Prepare comes before Open and hands over the entries, the listener and the slot. Slot 0 adds
    // nothing to the title, slot 1 adds "(Part 1)". The popup keeps a pointer to mListener, not a
    // copy.
    void Open(const PresetDataId& id, int32_t slot = 0)
    {
        mPopup->Prepare(id, &mListener, slot);
        mPopup->Open({});
    }

    static void Type(TextBox* box, const std::string& text)
    {
        // The false turns off the editor's change notification, so the popup has to read the text
        // from the editor when it saves.
        box->GetEditor().setText(juce::String::fromUTF8(text.c_str()), false);
    }

    void Fill(const std::string& name, const std::string& author, const std::string& pack, const std::string& type)
    {
        Type(mPopup->GetNameEditor(), name);
        Type(mPopup->GetAuthorEditor(), author);
        // The selectors are filled through their text boxes, not by picking an item, so a test can
        // enter a bank that is not in the list, such as "Mine".
        Type(mPopup->GetPackSelector()->GetTextBox(), pack);
        Type(mPopup->GetTypeSelector()->GetTextBox(), type);
    }

    // Calls the listener interface of the target directly, with the button as the sender. No
    // window, hit test or focus is involved. A target that is no click listener makes the
    // reference cast throw std::bad_cast.
    void Click(UI::SmartComponent* target, UI::SmartComponent* button)
    {
        dynamic_cast<UI::ISmartComponentListener&>(*target).onSmartComponentClicked(
            button, MakeMouseEvent(*button, {4, 4}));
    }

    std::string MessageTitle() const { return mMessages->GetTitle()->GetText(); }
    std::string MessageText() const { return mMessages->GetMessage()->GetText(); }

    SavePresetManager mPresets;
    PresetBrowserController* mBrowser = nullptr;
    SkinFolder mSkin;
    // Not reset in TearDown: members are destroyed in reverse order of declaration, so this one
    // still goes before mSkin, whose folder it points to.
    std::unique_ptr<ScopedResourcesFolder> mResources;
    std::unique_ptr<SkinTestBuilder> mBuilder;
    juce::Component mHost;
    std::unique_ptr<TestWindow> mWindow;
    PresetSavePopup* mPopup = nullptr;
    MessagePopup* mMessages = nullptr;
    RecordingListener mListener;
};

} // namespace

// Three openings of one popup, so each Prepare also has to replace what the opening before it left
// in the fields.
TEST_F(SavePopupFixture, PrepareFillsTheFieldsAndTheTitle)
{
    ASSERT_TRUE(Build(&mPresets)) << mBuilder->GetErrorText();
    Show();
    Open(Synth("Amber Lead"));
    EXPECT_TRUE(mPopup->isVisible());
    EXPECT_EQ(mPopup->GetTitle()->GetText(), "Save As");
    EXPECT_EQ(mPopup->GetNameEditor()->GetEditor().getText(), "Amber Lead");
    EXPECT_EQ(mPopup->GetAuthorEditor()->GetEditor().getText(), "Zed");
    EXPECT_EQ(mPopup->GetPackSelector()->GetText(), "Night Drive");
    EXPECT_EQ(mPopup->GetTypeSelector()->GetText(), "Lead");
    EXPECT_EQ(mPopup->GetCommentEditor()->GetEditor().getText(), "warm and wide");
    EXPECT_EQ(mPopup->GetCharacteristics()->GetSelectedItems(), std::vector<std::string>{"Bright"});
    RunDispatchLoopFor(30);
    const juce::Image snapshot = mBuilder->mView.CreateSnapshot();
    WriteSnapshot(snapshot, "save_popup");
    EXPECT_TRUE(Near(snapshot.getPixelAt(400, 250), juce::Colour(0xff1f2a36), 10)) << "the popup's panel";
    // The point lies outside the popup's panel. The skin paints the screen ff11161c, so a pixel
    // clearly off that colour shows the darkening over it.
    EXPECT_FALSE(Near(snapshot.getPixelAt(20, 20), juce::Colour(0xff11161c), 4)) << "the darkened screen";
    mPopup->Close({});

    // A factory pack outside sound-design mode is not offered: the bank shows "User".
    PresetDataId organ = Synth("Full Organ");
    // Only the pack is changed, and mPresets is outside sound-design mode here, so "User" can only
    // come from the replaced factory bank.
    organ.mPack = "Factory";
    Open(organ, 1);
    EXPECT_EQ(mPopup->GetPackSelector()->GetText(), "User");
    EXPECT_EQ(mPopup->GetTitle()->GetText(), "Save As (Part 1)");
    mPopup->Close({});

    // The host's unsaved multi: a blank name, the user as author, no comment.
    PresetDataId multi = Synth("New Multi");
    // "New Multi" is one of the names refused on saving, which is why the field comes up blank and
    // not with a name the popup would reject.
    multi.mInstrumentId = kHost;
    multi.mMode = 1;
    Open(multi);
    EXPECT_EQ(mPopup->GetNameEditor()->GetEditor().getText(), "");
    EXPECT_EQ(mPopup->GetAuthorEditor()->GetEditor().getText(), "User");
    EXPECT_EQ(mPopup->GetCommentEditor()->GetEditor().getText(), "");
    EXPECT_EQ(mPopup->GetTitle()->GetText(), "Save As (Multi)");
    // Prepare blanks what it shows, not the whole stored identifier: the pack given by Synth is
    // still there.
    EXPECT_EQ(mPopup->GetStoredId().mPack, "Night Drive") << "the rest of the identifier stays";
}

TEST_F(SavePopupFixture, RefusedEntriesShowTheirMessageAndSaveNothing)
{
    struct Case {
        const char* mName;
        const char* mAuthor;
        const char* mPack;
        const char* mType;
        bool mSoundDesign;
        const char* mTitle; // empty: saved
        const char* mMessage;
    };
    // Each refused row has a single bad entry, so the order of the checks does not matter here.
    // Names are trimmed before they are compared and quoted: " New Multi  " is reported as 'New
    // Multi'. The bank is compared without regard to case or outer spaces but quoted as typed, so
    // "factory " leaves two spaces in its message. In sound-design mode the same bank is accepted.
    const Case cases[] = {
        {"   ", "Zed", "Mine", "Lead", false, "Missing information", "Preset Name's name is mandatory."},
        {"New Multi", "Zed", "Mine", "Lead", false, "Reserved Name", "Preset Name 'New Multi' is a reserved name."},
        {" New Multi  ", "Zed", "Mine", "Lead", false, "Reserved Name", "Preset Name 'New Multi' is a reserved name."},
        {"Pad", " ", "Mine", "Lead", false, "Missing information", "Author's name is mandatory."},
        {"Pad", "Zed", "  ", "Lead", false, "Missing information", "Bank's name is mandatory."},
        {"Pad", "Zed", "Mine", "", false, "Missing information", "Type's name is mandatory."},
        {"Pad", "Zed", "FaCtOrY", "Lead", false, "Reserved bank name", "FaCtOrY is a reserved bank name"},
        {"Pad", "Zed", "factory ", "Lead", false, "Reserved bank name", "factory  is a reserved bank name"},
        {"Pad", "Zed", "FACTORY", "Lead", true, "", ""},
        {"Night Pad   ", "Zed  ", "Mine", "Lead", false, "", ""},
    };
    ASSERT_TRUE(Build(&mPresets)) << mBuilder->GetErrorText();
    Show();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mName) + " / " + c.mPack);
        mPresets.mSoundDesign = c.mSoundDesign;
        // Assigned in place, so the address the popup holds from the previous round stays valid
        // while the records start from zero.
        mListener = {};
        // A refused row leaves its message open. It must be closed here, or the next row could
        // pass its visibility check on the old message.
        mMessages->Close({});
        Open(Synth("Amber Lead"));
        Fill(c.mName, c.mAuthor, c.mPack, c.mType);
        Click(mPopup, mPopup->GetOkButton());
        if (*c.mTitle) {
            EXPECT_TRUE(mMessages->isVisible());
            EXPECT_EQ(MessageTitle(), c.mTitle);
            EXPECT_EQ(MessageText(), c.mMessage);
            EXPECT_TRUE(mListener.mSaved.empty());
            EXPECT_TRUE(mPopup->isVisible()) << "the entries stay for a correction";
            EXPECT_EQ(mListener.mClosed, 0);
            continue;
        }
        ASSERT_EQ(mListener.mSaved.size(), 1u);
        const PresetDataId& saved = mListener.mSaved.front();
        // Cuts the trailing spaces only: in "Night Pad   " the last other character is at index 8,
        // so the first 9 characters are expected.
        EXPECT_EQ(saved.mName, std::string(c.mName).substr(0, std::string(c.mName).find_last_not_of(' ') + 1));
        EXPECT_EQ(saved.mSoundDesigner, "Zed");
        EXPECT_EQ(saved.mPack, c.mPack);
        // Holds because the one saved row in sound-design mode is also the one with the factory
        // bank.
        EXPECT_EQ(saved.mIsFactory, c.mSoundDesign);
        EXPECT_EQ(saved.mInstrumentId, kSynth);
        // Synth sets no save time, so a value this large must have been filled in by the popup
        // when it saved.
        EXPECT_GT(saved.mLastSaveTime, 1700000000u);
        EXPECT_FALSE(mPopup->isVisible());
        EXPECT_EQ(mListener.mClosed, 1);
    }
}

TEST_F(SavePopupFixture, AnExistingPresetIsOverwrittenOnlyAfterConfirmation)
{
    ASSERT_TRUE(Build(&mPresets)) << mBuilder->GetErrorText();
    Show();
    Open(Synth("Amber Lead"));
    // Nothing was edited, so the entries still describe the preset stored in SetUp and the prompt
    // must come before any save.
    Click(mPopup, mPopup->GetOkButton());
    ASSERT_TRUE(mMessages->isVisible());
    EXPECT_EQ(MessageTitle(), "Overwrite existing file ?");
    EXPECT_EQ(MessageText(), "The preset you chose already exists. Are you sure you want to overwrite it ? This "
                             "operation can not be reverted.");
    EXPECT_TRUE(mListener.mSaved.empty());

    // Cancel: the message closes, the save popup stays with its entries.
    Click(mMessages, mMessages->GetButton(1));
    EXPECT_FALSE(mMessages->isVisible());
    EXPECT_TRUE(mPopup->isVisible());
    EXPECT_TRUE(mListener.mSaved.empty());
    EXPECT_EQ(mListener.mClosed, 0);

    // The comment is not part of what makes a preset the same one, so OK prompts again. The new
    // text must reach the saved identifier although the save waits for the answer.
    Type(mPopup->GetCommentEditor(), "darker now");
    Click(mPopup, mPopup->GetOkButton());
    Click(mMessages, mMessages->GetButton(0));
    // If the cancelled prompt had left its action behind, confirming the second one would save
    // twice.
    ASSERT_EQ(mListener.mSaved.size(), 1u) << "one save for one confirmation";
    EXPECT_EQ(mListener.mSaved.front().mComment, "darker now");
    EXPECT_FALSE(mPopup->isVisible());
    EXPECT_FALSE(mMessages->isVisible());
    EXPECT_EQ(mListener.mClosed, 1);
}

TEST_F(SavePopupFixture, KeysAndButtonsOfTheFields)
{
    ASSERT_TRUE(Build(&mPresets)) << mBuilder->GetErrorText();
    Show();
    // No stored preset has this name, so the overwrite prompt does not get between the key and the
    // save.
    Open(Synth("Brand New"));
    // Return in a selector picks its text; it does not save.
    mPopup->GetTypeSelector()->GetTextBox()->NotifyTextValidated(true);
    EXPECT_TRUE(mListener.mSaved.empty());
    EXPECT_TRUE(mPopup->isVisible());
    // In the comment field the same key acts as OK: it saves, then closes.
    mPopup->GetCommentEditor()->NotifyTextValidated(true);
    ASSERT_EQ(mListener.mSaved.size(), 1u);
    EXPECT_EQ(mListener.mSaved.front().mName, "Brand New");
    EXPECT_EQ(mListener.mClosed, 1);

    // Escape in a selector closes; Cancel closes; neither saves.
    Open(Synth("Brand New"));
    mPopup->GetPackSelector()->GetTextBox()->NotifyTextValidated(false);
    EXPECT_FALSE(mPopup->isVisible());
    Open(Synth("Brand New"));
    Click(mPopup, mPopup->GetCancelButton());
    EXPECT_FALSE(mPopup->isVisible());
    EXPECT_EQ(mListener.mSaved.size(), 1u);
    // One notice each for the save by Return, the Escape and the Cancel button; the save count
    // stays at the first one.
    EXPECT_EQ(mListener.mClosed, 3);

    // Without a listener the popup still closes.
    mPopup->Prepare(Synth("Brand New"), nullptr, 0);
    // Prepared by hand, since the Open helper would pass mListener.
    mPopup->Open({});
    Click(mPopup, mPopup->GetOkButton());
    EXPECT_FALSE(mPopup->isVisible());
}

// Opened after a Prepare, the name field shown as edited takes the keys the
// window receives, also when the window gets the keyboard focus back as the
// popup opens (from a menu, a window of its own that had the focus): the
// window's focus event does not give them back to what had them before.
TEST_F(SavePopupFixture, TheNameFieldTakesTheKeysAsThePopupOpens)
{
    ASSERT_TRUE(Build(&mPresets)) << mBuilder->GetErrorText();
    Show();
    juce::ComponentPeer* peer = mWindow->getPeer();
    ASSERT_NE(peer, nullptr);
    // Sends the keys to the window, not to the box, so they land wherever the focus is. If another
    // component has it, the text of the box does not change and the comparison fails.
    const auto typeInto = [&](TextBox* box, const std::string& text) {
        // Select all, so that the typed text replaces the name that Prepare entered.
        peer->handleKeyPress(juce::KeyPress('a', juce::ModifierKeys::commandModifier, 0));
        for (const char c : text)
            peer->handleKeyPress(juce::KeyPress(c, {}, static_cast<juce::juce_wchar>(c)));
        return box->GetEditor().getText().toStdString();
    };

    Open(Synth("Amber Lead"));
    RunDispatchLoopFor(30);
    TextBox* name = mPopup->GetNameEditor();
    EXPECT_TRUE(name->IsFocused());
    ASSERT_TRUE(name->GetEditor().hasKeyboardFocus(true));
    EXPECT_EQ(typeInto(name, "Dusk"), "Dusk");
    mPopup->Close({});

    // The screen behind the popup had the keys when another window took them
    // (the window's focus-out event tells it the loss); the focus-in event
    // that follows the open's grab gives the window's keys back.
    mHost.setWantsKeyboardFocus(true);
    mHost.grabKeyboardFocus();
    ASSERT_TRUE(mHost.hasKeyboardFocus(false));
    {
        juce::Component menu;
        // Placed to the right of the test window, which starts at x 30 and is 800 wide, so the two
        // do not overlap.
        menu.setBounds(900, 30, 120, 80);
        menu.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        menu.setVisible(true);
        RunDispatchLoopFor(50);
        menu.getPeer()->grabFocus();
        RunDispatchLoopFor(30);
        ASSERT_FALSE(peer->isFocused()) << "the other window has the keys";
        // Called by hand so that JUCE notes mHost as the component to give the focus back to,
        // whatever the window system sends by itself.
        peer->handleFocusLoss();
    }
    RunDispatchLoopFor(30);
    Open(Synth("Amber Lead"));
    RunDispatchLoopFor(30);
    // The critical step: this event would normally hand the focus back to mHost, and the name
    // field has to keep it.
    peer->handleFocusGain();
    EXPECT_FALSE(mHost.hasKeyboardFocus(false));
    ASSERT_TRUE(name->GetEditor().hasKeyboardFocus(true));
    EXPECT_TRUE(name->IsFocused());
    EXPECT_EQ(typeInto(name, "Dawn"), "Dawn");
    mHost.setWantsKeyboardFocus(false);
}

TEST_F(SavePopupFixture, MissingChildrenOrMessagePopupStopTheBuild)
{
    // The changed title hides the button from the popup's lookup, while the rest of the skin stays
    // valid.
    EXPECT_FALSE(Build(&mPresets, "title=\"Save Buttons Ok\"", "title=\"Save Buttons Okay\""));
    EXPECT_NE(mBuilder->GetErrorText().find("Missing mandatory button in PresetSavePopup"), std::string::npos)
        << mBuilder->GetErrorText();
    // The popup's skin is unchanged this time and only the message popup is left out. Build makes
    // a new builder, so the error text is that of this attempt alone.
    EXPECT_FALSE(Build(&mPresets, {}, {}, false));
    EXPECT_NE(mBuilder->GetErrorText().find("Mandatory component MessagePopup not found"), std::string::npos)
        << mBuilder->GetErrorText();
}

TEST_F(SavePopupFixture, SoundDesignModeComesFromTheDataRootsFlagFile)
{
    const std::string flag =
        Norvane::Resources::GetInstance().GetUserDataPath(Norvane::UserData::kSoundDesignMode);
    ASSERT_FALSE(flag.empty());
    {
        // Constructed before the flag file is written, to show that the mode is off by default.
        Norvane::WrapperLib::PresetManager plain(nullptr, nullptr);
        EXPECT_FALSE(plain.IsSoundDesignMode());
    }
    std::filesystem::create_directories(std::filesystem::path(flag).parent_path());
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the next manager looks for it.
    std::ofstream(flag) << "on\n";
    Norvane::WrapperLib::PresetManager manager(nullptr, nullptr);
    // Removed before the mode is asked for, so the answer must come from what the constructor
    // read. It also goes before the first assertion that could end the test, so no flag is left
    // behind.
    std::filesystem::remove(flag);
    ASSERT_TRUE(manager.IsSoundDesignMode());

    ASSERT_TRUE(Build(&manager)) << mBuilder->GetErrorText();
    Show();
    Open(Synth("Organ Study"));
    // Outside sound-design mode this bank is refused, so the save below shows that the popup uses
    // the mode of this manager.
    Fill("Organ Study", "Kim", "Factory", "Organ");
    Click(mPopup, mPopup->GetOkButton());
    EXPECT_FALSE(mMessages->isVisible()) << MessageTitle();
    ASSERT_EQ(mListener.mSaved.size(), 1u);
    EXPECT_TRUE(mListener.mSaved.front().mIsFactory);
    EXPECT_EQ(mListener.mSaved.front().mPack, "Factory");
}
