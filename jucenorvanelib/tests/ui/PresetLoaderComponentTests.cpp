// The preset name field and the multi loader's part rows, built from skins
// over a preset manager whose browser controller holds presets written as
// files in a temporary presets folder. The part rows come from the fixture
// skin tests/ui/data/multiloader_parts.xml (four rows with every kind of row
// child) beside the save popup and the message popup. Menus go through a
// scripted presenter; the part values through a parameter wrapper of one
// level per voice.
#include "../database/BrowserFixture.h"

#include "ImageProbes.h"
#include "NamedSignalFixtures.h"
#include "ScriptedPresenter.h"
#include "SkinTestKit.h"
#include "UIDrivers.h"
#include "UITestKit.h"

#include "DeclarativeUI/UIBuilder.h"
#include "LookAndFeel/GuiFramework.h"
#include "Preset/IPresetManager.h"
#include "PresetBrowser/BrowserCombobox.h"
#include "PresetBrowser/PresetLoaderComponent.h"
#include "PresetBrowser/PresetMultiLoaderComponent.h"
#include "PresetBrowser/PresetSavePopup.h"
#include "dialogs/MessagePopup.h"
#include "widgets/Button.h"
#include "widgets/TextBox.h"

#include "Resources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;
using namespace DbTest;

// The fixture skin's four rows. The stored kits carry one level for each of these voices, so row,
// child and parameter share the same index from 0 to 3.
constexpr int32_t kParts = 4;

// One level per voice of the sampler: parameter k is "Voice<k+1>_Level" of child k.
class VoiceWrapper : public IPresetParamWrapper {
  public:
    explicit VoiceWrapper(IPresetManager& manager) : IPresetParamWrapper(manager) {}
    // The value is looked up by the name of the target voice. A preset without that name leaves
    // -1, which no stored kit uses, so a test can tell "defaults were applied" from "nothing was
    // applied", where the map entry keeps its old value or stays absent.
    void ApplyParameter(const PresetData& preset, uint32_t id) override
    {
        const auto found = preset.mFloatValues.find(GetParamName(id));
        mValues[id] = found == preset.mFloatValues.end() ? -1.0f : found->second;
    }
    // An id that was never applied or set is created in the map as 0 by the lookup and stored as
    // 0. Tests that save or copy a part therefore fill mValues first.
    void StoreParameter(PresetData& preset, uint32_t id) override
    {
        preset.mFloatValues[GetParamName(id)] = mValues[id];
    }
    // The id counts from 0 and the prefix from 1: id 2 asks for the prefix of part 3 and gives
    // "Voice3_Level".
    std::string GetParamName(uint32_t id) override
    {
        return ProductTableAccess::GetMultiPartPrefix(static_cast<int32_t>(id) + 1, kSampler) + "Level";
    }
    // Parameter and child have the same number, so a load into child 2 shows up in mValues[2] and
    // nowhere else.
    int32_t GetParameterChild(uint32_t id) override { return static_cast<int32_t>(id); }
    // The slot number is ignored, as these tests work on a single slot.
    std::vector<uint32_t> GetSlotParameters(int32_t) override { return {0, 1, 2, 3}; }

    std::map<uint32_t, float> mValues;
};

// One recorded call to LoadPresetIntoChild: the preset's name, the part read from it and the child
// it goes into, both counted from 0. {"Multi Kit", 1, 2} is voice 2 of the multi kit going into
// the third row.
struct ChildLoad {
    std::string mName;
    int32_t mPart;
    int32_t mChild;
    // Lets EXPECT_EQ compare whole logs as vectors, so the order and the number of the loads are
    // checked along with their contents.
    bool operator==(const ChildLoad& other) const
    {
        return mName == other.mName && mPart == other.mPart && mChild == other.mChild;
    }
};

// A preset manager that does the real loading but keeps a log of the part loads and of the user
// messages. It gives the tests direct access to the parameter values through mWrapper.
class LoaderPresetManager : public IPresetManager {
  public:
    LoaderPresetManager()
    {
        // The raw pointer is taken before the move, since the unique_ptr is empty afterwards. The
        // base class receives the wrapper, and mWrapper is a borrowed view of it.
        auto wrapper = std::make_unique<VoiceWrapper>(*this);
        mWrapper = wrapper.get();
        SetPresetParamWrapper(std::move(wrapper));
    }
    bool LoadPresetIntoChild(const PresetDataId& id, int32_t sourcePart, int32_t targetPart) override
    {
        // Recorded before the call is forwarded, so the log holds the request whatever the load
        // returns. An empty log means that the loader never asked.
        mLoads.push_back({id.mName, sourcePart, targetPart});
        return IPresetManager::LoadPresetIntoChild(id, sourcePart, targetPart);
    }
    // Collects the text instead of passing it on to the base class.
    void ShowUserMessage(const std::string& text) override { mMessages.push_back(text); }

    // Borrowed: the wrapper itself was handed over in the constructor.
    VoiceWrapper* mWrapper;
    std::vector<ChildLoad> mLoads;
    std::vector<std::string> mMessages;
};

// A file that cannot be opened gives an empty string and no error. A wrong fixture path therefore
// shows up later, as a skin that does not build or a replacement text that is not found.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The first item with that text inside a sub-menu titled parent, at any depth.
int FindItem(const juce::PopupMenu& menu, const std::string& parent, const std::string& text, bool inside = false)
{
    // Two presets can offer the same "Voice 2" row, so the text alone is not enough and the title
    // of the enclosing sub-menu has to match too.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
        const juce::PopupMenu::Item& item = it.getItem();
        if (item.subMenu) {
            // The flag is worked out afresh for each sub-menu from its own title, so an item
            // counts when its direct parent has the wanted title, not some menu further up. A
            // result of 0 lets the search go on with the next item.
            if (const int id = FindItem(*item.subMenu, parent, text, item.text.toStdString() == parent))
                return id;
        } else if (inside && item.text.toStdString() == text && item.itemID != 0) {
            return item.itemID;
        }
    }
    // 0 doubles as "not found", since a menu answer of 0 means dismissed. Callers check for it
    // before they answer the menu with the result.
    return 0;
}

// The assignment menu's rows: "[Assign To]", "text=id" ("text=id off" when disabled), "---".
std::vector<std::string> Rows(const juce::PopupMenu& menu)
{
    std::vector<std::string> rows;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
        const juce::PopupMenu::Item& item = it.getItem();
        // Headers and separators are sorted out first, because their id and enabled state say
        // nothing a test wants to compare.
        if (item.isSectionHeader)
            rows.push_back("[" + item.text.toStdString() + "]");
        else if (item.isSeparator)
            rows.push_back("---");
        else
            rows.push_back(item.text.toStdString() + "=" + std::to_string(item.itemID) +
                           (item.isEnabled ? "" : " off"));
    }
    return rows;
}

// Shared ground for the tests of both components: a preset database with four sampler kits and one
// synth preset, a manager working on it, and helpers that set the main preset, build a skin and
// log the multi loader's signals. The usual order is Edit, Build, then Show when a real window or
// a popup is needed.
class LoaderFixture : public BrowserFixture {
  protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        StartGuiFramework();
        // The manager works on the controller from here on, and mBrowser stays as the pointer
        // through which Store writes. Both this and the presets root must be in place before the
        // first Store.
        mBrowser = HandControllerTo(mPresets, false);
        mPresets.SetPresetsRoot(mRoot.string());
        // The bases are a tenth apart and the voices a hundredth, so a level names its origin:
        // 0.42 can only be voice 2 of the Multi Kit, 0.31 only voice 1 of the Hat Kit.
        for (const auto& [name, level] : std::vector<std::pair<std::string, float>>{
                 {"Kick Kit", 0.1f}, {"Snare Kit", 0.2f}, {"Hat Kit", 0.3f}, {"Multi Kit", 0.4f}})
            Store(Kit(name, level));
        Store({.mName = "Amber Lead", .mInstrument = kSynth, .mPack = "Night Drive", .mType = "Lead"});
    }
    void TearDown() override
    {
        // Taken down from the outside in: the window shows the host that carries the builder's
        // view, and the built components work on mPresets. The controller is detached before the
        // base fixture clears up what it set up.
        mWindow.reset();
        mBuilder.reset();
        mPresets.SetPresetBrowserController(nullptr);
        BrowserFixture::TearDown();
    }

    // A multi preset of the sampler whose voice k has the level base + (k + 1) / 100.
    static SPresetSpec Kit(const std::string& name, float base)
    {
        // mMode 1 marks a multi preset. A single one, such as the part saved further down, has
        // mode 0.
        SPresetSpec spec{.mName = name, .mInstrument = kSampler, .mPack = "Kits", .mType = "Drums", .mMode = 1};
        // k runs from 0 while the names run from 1. With base 0.3 this gives Voice1_Level 0.31 up
        // to Voice4_Level 0.34.
        for (int32_t k = 0; k < kParts; ++k)
            spec.mValues[ProductTableAccess::GetMultiPartPrefix(k + 1, kSampler) + "Level"] = base + (k + 1) / 100.0f;
        return spec;
    }
    void Store(const SPresetSpec& spec)
    {
        WriteAndRecord(*mBrowser, spec);
        // The identifier as the database gives it back, as the menus list it.
        for (const PresetDataId& id : mBrowser->SelectPresets(2, spec.mInstrument))
            if (id.mName == spec.mName)
                mIds[spec.mName] = id;
        // The assertion leaves this helper but not its caller. A preset that was not stored then
        // makes a later mIds.at throw instead of passing unnoticed.
        ASSERT_TRUE(mIds.count(spec.mName)) << spec.mName;
    }

    // The main preset: a sampler multi preset whose voices hold these presets
    // (none: a single preset of the synth).
    void Edit(const std::vector<std::string>& children)
    {
        // A reference to the manager's live state, which is edited in place. The assignment below
        // wipes children left over from an earlier call in the same test.
        PresetData& current = mPresets.GetPresetState().mPresetData;
        current = PresetData();
        if (children.empty()) {
            current.mId = mIds.at("Amber Lead");
        } else {
            // This name belongs to no stored preset. Rows that have no child of their own show it,
            // which makes it easy to tell from the kits.
            current.mId.mName = "Drum Multi";
            current.mId.mPack = "Kits";
            current.mId.mInstrumentId = kSampler;
            current.mId.mMode = 1;
            // The same name may be given several times; equal neighbours or distant ones end up in
            // one group of rows.
            for (const std::string& name : children)
                current.mChildrenIds.push_back(mIds.at(name));
            // Kept as long as the list of children, one entry for each child.
            current.mGrandChildrenIds.resize(current.mChildrenIds.size());
        }
        // The flag is cleared and the whole state is ready before the notification goes out,
        // because a multi loader that is already built refreshes from it at once. Called before
        // Build, the state is simply what the build finds.
        mPresets.GetPresetState().mIsModified = false;
        mPresets.PostNotification(IPresetManager::kNotifyPresetChanged);
    }

    // The screen: the fixture's part rows, the save popup and the message popup.
    std::string WriteScreen(const std::string& from = {}, const std::string& to = {}, bool savePopup = true,
                            bool messagePopup = true)
    {
        std::string parts =
            ReadFile(std::string(PV_SOURCE_DIR) + "/jucenorvanelib/tests/ui/data/multiloader_parts.xml");
        // An empty "from" leaves the fixture as it is. Otherwise its first occurrence is replaced,
        // and an empty "to" removes the text.
        if (!from.empty()) {
            const size_t at = parts.find(from);
            // If the fixture no longer contains the text, the test is marked as failed but goes on
            // with the unchanged skin, as replacing at npos would throw.
            EXPECT_NE(at, std::string::npos) << from;
            if (at != std::string::npos)
                parts.replace(at, from.size(), to);
        }
        mSkin.Write("multiloader_parts.xml", parts);
        mSkin.Write("save_popup.xml",
                    ReadFile(std::string(PV_SOURCE_DIR) + "/testsupport/data/gallery/gallery_save_popup.xml"));
        // The screen names the other two files by file name, so they are written into the same
        // skin folder first. The save popup's file is written even when the screen leaves it out;
        // leaving out the element is what removes the popup.
        return mSkin.Write("loaders_gui.xml",
                           std::string(R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode>
  <components x="0" y="0" w="452" h="400" bg-color="ff11161c">
    <xmlfile_component title="Parts" filename="multiloader_parts.xml"/>
)") +
                               (savePopup ? R"(    <xmlfile_component title="Save" filename="save_popup.xml"/>
)"
                                          : "") +
                               (messagePopup ? kMessagePopupElement : "") + R"(
  </components>
</rootnode>)");
    }

    bool Build(const std::string& skin)
    {
        // Builder before resources, so that no component outlives the folder it was built from.
        // The old folder object is also released explicitly: with a plain assignment the new one
        // would be constructed while the old was still alive, and the old destructor would run
        // last.
        mBuilder.reset();
        mResources.reset();
        mResources = std::make_unique<ScopedResourcesFolder>(mSkin.Root());
        // A new builder for each build, so errors and used elements belong to this skin alone.
        mBuilder = std::make_unique<SkinTestBuilder>(0, &mPresets);
        mBuilder->SetOptions(UIBuilder::kRecordUsedElements);
        if (!mBuilder->BuildUI(skin, "", true))
            return false;
        // The casts give null for a component that is missing or of another type. A missing multi
        // loader fails the build here; the two popups may be null, so a test that needs one has to
        // count on its screen having it.
        mMulti = dynamic_cast<PresetMultiLoaderComponent*>(mBuilder->FindComponent("MultiParts"));
        mMessages = dynamic_cast<MessagePopup*>(mBuilder->FindComponent("MessagePopup"));
        mSave = dynamic_cast<PresetSavePopup*>(mBuilder->FindComponent("PresetSavePopup"));
        if (!mMulti)
            return false;
        // Assigning to a scoped connection drops the one from an earlier build. The logs
        // themselves are not emptied here, so a test that builds twice clears the ones it
        // compares.
        mStates = WatchSignal<void(int, int)>(*mMulti, "Children_State_Changed",
                                              [this](int row, int on) { mStateLog.emplace_back(row, on); });
        mNames = WatchSignal<void(const std::string&)>(*mMulti, "CurrentGroupChanged_PresetName",
                                                       [this](const std::string& name) { mNameLog.push_back(name); });
        mResets = WatchSignal<void(int)>(*mMulti, "SingleWasReset", [this](int row) { mResetLog.push_back(row); });
        // The build refreshed before anything could watch; once more for the watchers.
        mMulti->RefreshFromPresetManager();
        return true;
    }
    std::string BuildError(const std::string& skin)
    {
        EXPECT_FALSE(Build(skin));
        // The builder survives a failed build, so its error text can still be read.
        return mBuilder->GetErrorText();
    }

    void Show()
    {
        // The same size as the screen's components element. mHost is a member, so it outlives the
        // window that displays it.
        mHost.setSize(452, 400);
        mBuilder->mView.AttachToHostComponent(&mHost);
        mWindow = std::make_unique<TestWindow>("loaders", mHost, juce::Point<int>{30, 30});
        // Gives the message loop a short time to bring the window up before the test goes on.
        RunDispatchLoopFor(30);
    }

    // Both at() calls of this kind throw for a row that does not exist, so a wrong index ends the
    // test rather than reading past the list.
    PresetLoaderComponent& Loader(int row) const { return *mMulti->GetParts().at(size_t(row)).mLoader; }
    std::string Text(int row) const { return Loader(row).GetText(); }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (int row = 0; row < kParts; ++row)
            texts.push_back(Text(row));
        return texts;
    }
    std::vector<int> Groups() const
    {
        std::vector<int> groups;
        for (const MultiLoaderPart& part : mMulti->GetParts())
            groups.push_back(part.mGroup);
        return groups;
    }
    void Click(SmartComponent* component)
    {
        ASSERT_NE(component, nullptr);
        // Hands the click straight to the multi loader's handler, so no window is needed and the
        // child's own mouse handling is bypassed. The tests of the real mouse path use PeerMouse
        // instead.
        mMulti->onSmartComponentClicked(component, MakeMouseEvent(*component, {3, 3}));
    }
    // Goes through the component's own mouseDown, so its enabled check and its click-on-press
    // behaviour take part.
    void Press(SmartComponent& component) { component.mouseDown(MakeMouseEvent(component, {3, 3})); }
    // Empties the state, name and load logs. The reset log is left out, and tests that look at it
    // clear it themselves.
    void ClearLogs()
    {
        mStateLog.clear();
        mNameLog.clear();
        mPresets.mLoads.clear();
    }
    using States = std::vector<std::pair<int, int>>;

    // Declared before the builder and so destroyed after it, since the built components hold a
    // pointer to this manager.
    LoaderPresetManager mPresets;
    PresetBrowserController* mBrowser = nullptr;
    std::map<std::string, PresetDataId> mIds;
    ScriptedPresenter mPresenter;
    SkinFolder mSkin;
    std::unique_ptr<ScopedResourcesFolder> mResources;
    std::unique_ptr<SkinTestBuilder> mBuilder;
    juce::Component mHost;
    std::unique_ptr<TestWindow> mWindow;
    // These three are borrowed from the components of the current build and are set anew by the
    // next one.
    PresetMultiLoaderComponent* mMulti = nullptr;
    MessagePopup* mMessages = nullptr;
    PresetSavePopup* mSave = nullptr;
    boost::signals2::scoped_connection mStates, mNames, mResets;
    States mStateLog;
    std::vector<std::string> mNameLog;
    std::vector<int> mResetLog;
};

// ---------------------------------------------------------------------------
// The preset name field

class PresetLoaderWidget : public LoaderFixture {
  protected:
    PresetLoaderComponent* BuildLoader(const std::string& attributes)
    {
        const std::string skin = mSkin.Write("loader_gui.xml", R"(<rootnode><components x="0" y="0" w="200" h="40">
            <presetloader title="Field" x="0" y="0" w="200" h="30" )" +
                                                                   attributes + R"(/></components></rootnode>)");
        // Replaces the previous builder, so a loader returned by an earlier call must not be used
        // after this one.
        mBuilder = std::make_unique<SkinTestBuilder>(0, &mPresets);
        if (!mBuilder->BuildUI(skin, "", false))
            return nullptr;
        return dynamic_cast<PresetLoaderComponent*>(mBuilder->FindComponent("Field"));
    }
};

TEST_F(PresetLoaderWidget, TheAttributesAreReadStrictlyFromTheElement)
{
    const struct {
        const char* mAttributes;
        int32_t mMode;
        bool mDisplayName;
    } cases[] = {
        {"", PresetLoaderComponent::kAll, true},
        {R"(mode="single")", PresetLoaderComponent::kSingle, true},
        {R"(mode="multi" display-preset-name="0")", PresetLoaderComponent::kMulti, false},
        {R"(mode="Single")", PresetLoaderComponent::kAll, true},
        {R"(mode="SINGLE_MODE")", PresetLoaderComponent::kAll, true},
    };
    // An unknown mode, including a known word in other letter case, falls back to kAll without an
    // error. The switches below are stricter: a value such as "yes" or "2" fails the whole build.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mAttributes);
        PresetLoaderComponent* loader = BuildLoader(c.mAttributes);
        ASSERT_NE(loader, nullptr) << mBuilder->GetErrorText();
        EXPECT_EQ(loader->GetMode(), c.mMode);
        EXPECT_EQ(loader->DisplaysPresetName(), c.mDisplayName);
        EXPECT_TRUE(loader->ClicksOnMouseDown());
    }
    for (const char* bad : {R"(display-preset-name="yes")", R"(display-multi-child="2")"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(BuildLoader(bad), nullptr);
        // The error has to name the element, so that a skin's author can find the place.
        EXPECT_NE(mBuilder->GetErrorText().find("presetloader"), std::string::npos) << mBuilder->GetErrorText();
    }
    // A predefined style does not give the loader's own attributes.
    const std::string styled = mSkin.Write("styled_gui.xml", R"(<rootnode><predefined-styles>
        <predefined-style title="loud" mode="single" display-preset-name="0"/></predefined-styles>
        <components x="0" y="0" w="200" h="40"><presetloader title="Field" x="0" y="0" w="200" h="30"
        predefined-style="loud"/></components></rootnode>)");
    mBuilder = std::make_unique<SkinTestBuilder>(0, &mPresets);
    ASSERT_TRUE(mBuilder->BuildUI(styled, "", false)) << mBuilder->GetErrorText();
    auto* loader = dynamic_cast<PresetLoaderComponent*>(mBuilder->FindComponent("Field"));
    ASSERT_NE(loader, nullptr);
    // Had the style been applied, this would be kSingle and the name display would be off. Getting
    // both defaults shows that neither attribute was taken from it.
    EXPECT_EQ(loader->GetMode(), PresetLoaderComponent::kAll);
    EXPECT_TRUE(loader->DisplaysPresetName());
}

TEST_F(PresetLoaderWidget, TheTextFollowsThePresetAndTakesTheMarkerOnce)
{
    PresetLoaderComponent* loader = BuildLoader(R"(text="-")");
    ASSERT_NE(loader, nullptr) << mBuilder->GetErrorText();
    std::vector<std::string> changed;
    const auto watch = WatchSignal<void(const std::string&)>(*loader, "ComponentChanged",
                                                             [&](const std::string& name) { changed.push_back(name); });
    // The second argument decides whether the change is announced: false updates the text
    // silently, true also fires ComponentChanged with the component's name.
    loader->SetPreset(mIds.at("Hat Kit"), false);
    EXPECT_EQ(loader->GetText(), "Hat Kit");
    EXPECT_TRUE(changed.empty());
    loader->SetPreset(mIds.at("Kick Kit"), true);
    EXPECT_EQ(changed, std::vector<std::string>{"Field"});
    mPresets.GetPresetState().mIsModified = true;
    // Called twice on purpose: the second call must see the star that is already there and not
    // produce "Kick Kit**".
    loader->ShowModifiedMarker();
    loader->ShowModifiedMarker();
    EXPECT_EQ(loader->GetText(), "Kick Kit*");
    loader->ClearPreset();
    EXPECT_EQ(loader->GetText(), "");
    EXPECT_EQ(loader->GetSelectedEntry().mId, PresetDataId());
    // This test never calls Edit, so the current preset has an empty name and the star is all that
    // appears.
    loader->ShowModifiedMarker();
    EXPECT_EQ(loader->GetText(), "*") << "an empty text takes the current name and the marker";

    // Without display-preset-name the text is the skin's, whatever happens.
    PresetLoaderComponent* quiet = BuildLoader(R"(text="Pick" display-preset-name="0")");
    ASSERT_NE(quiet, nullptr);
    quiet->SetPreset(mIds.at("Hat Kit"), false);
    // The selection is still tracked while the text stays fixed, so a loader without a name
    // display remains usable for picking.
    EXPECT_EQ(quiet->GetSelectedEntry().mId.mName, "Hat Kit");
    quiet->ShowModifiedMarker();
    quiet->ClearPreset();
    EXPECT_EQ(quiet->GetText(), "Pick");
}

TEST_F(PresetLoaderWidget, APressOpensThePackMenuAndAPickFiresTheChange)
{
    Edit({"Kick Kit", "Snare Kit"});
    PresetLoaderComponent* loader = BuildLoader(R"(mode="single")");
    ASSERT_NE(loader, nullptr) << mBuilder->GetErrorText();
    std::vector<std::string> opened, changed;
    const auto watchOpen = WatchSignal<void(const std::string&)>(
        *loader, "PresetLoader_OpenPopup", [&](const std::string& name) { opened.push_back(name); });
    const auto watchChange = WatchSignal<void(const std::string&)>(
        *loader, "ComponentChanged", [&](const std::string& name) { changed.push_back(name); });

    // Dismissed: nothing changes.
    mPresenter.QueueMenuAnswer(0);
    Press(*loader);
    EXPECT_EQ(opened, std::vector<std::string>{"Field"});
    ASSERT_EQ(mPresenter.mMenus.size(), 1u);
    EXPECT_TRUE(changed.empty());

    Press(*loader);
    ASSERT_EQ(mPresenter.mMenus.size(), 2u);
    const int voice4 = FindItem(mPresenter.mMenus.back(), "Multi Kit", "Voice 4");
    ASSERT_NE(voice4, 0) << "the parts of the sampler's multi presets";
    EXPECT_TRUE(changed.empty()) << "nothing before the answer";
    ASSERT_TRUE(mPresenter.AnswerMenu(voice4));
    EXPECT_EQ(changed, std::vector<std::string>{"Field"});
    EXPECT_EQ(loader->GetText(), "Multi Kit");
    // The menu label counts from 1 and the index from 0, so "Voice 4" is part 3. The text above
    // carries only the preset's name; the part's label appears in the hover text.
    EXPECT_EQ(loader->GetSelectedEntry().mPartIndex, 3);

    // The hover text carries the part's label, also while the loader is disabled.
    std::vector<std::string> hovered;
    const auto watchHover = WatchSignal<void(const std::string&)>(
        *loader, "CurrentPresetNameHovered", [&](const std::string& text) { hovered.push_back(text); });
    loader->setEnabled(false);
    // The enter sends the name with the label and the exit sends an empty text, which clears
    // whatever displays it.
    loader->mouseEnter(MakeMouseEvent(*loader, {3, 3}));
    loader->mouseExit(MakeMouseEvent(*loader, {3, 3}));
    EXPECT_EQ(hovered, (std::vector<std::string>{"Multi Kit Voice 4", ""}));

    // Disabled, itself or through its parent: no signal, no menu.
    const size_t menus = mPresenter.mMenus.size();
    Press(*loader);
    loader->setEnabled(true);
    // JUCE reports a component as disabled when any of its parents is, so the loader refuses the
    // press although its own switch is back on.
    mBuilder->mView.setEnabled(false);
    EXPECT_FALSE(loader->isEnabled());
    Press(*loader);
    EXPECT_EQ(mPresenter.mMenus.size(), menus);
    // The two come from the presses made while it was enabled.
    EXPECT_EQ(opened.size(), 2u);
    mBuilder->mView.setEnabled(true);
}

TEST_F(PresetLoaderWidget, ADisabledLoaderIsCoveredWithTheDisabledColour)
{
    PresetLoaderComponent* loader = BuildLoader(R"(text="Kick" bg-color="ff0f1318" disable-color="c0202020")");
    ASSERT_NE(loader, nullptr) << mBuilder->GetErrorText();
    EXPECT_EQ(loader->GetOverlayColour(), NoColour);
    juce::Component host;
    host.setSize(200, 40);
    mBuilder->mView.AttachToHostComponent(&host);
    // The snapshot is drawn off screen, so the host needs no window.
    const juce::Image enabled = loader->createComponentSnapshot(loader->getLocalBounds());
    mBuilder->mView.setEnabled(false);
    EXPECT_EQ(loader->GetOverlayColour(), juce::Colour(0xc0202020)) << "the parent's switch reaches it";
    const juce::Image disabled = loader->createComponentSnapshot(loader->getLocalBounds());
    EXPECT_TRUE(Near(enabled.getPixelAt(190, 25), juce::Colour(0xff0f1318), 4));
    // The pixel lies near the lower right corner of the 200 by 30 field, clear of the short text.
    // The overlay's alpha c0 is about three quarters: red goes from 15 to roughly 15 * 0.25 + 32 *
    // 0.75 = 28, far enough from 15 for a tolerance of 4 to tell the two states apart.
    EXPECT_TRUE(Near(disabled.getPixelAt(190, 25), juce::Colour(0xff0f1318).overlaidWith(juce::Colour(0xc0202020)), 4));
    mBuilder->mView.setEnabled(true);
    EXPECT_EQ(loader->GetOverlayColour(), NoColour);
}

// ---------------------------------------------------------------------------
// The multi loader

using MultiLoader = LoaderFixture;

TEST_F(MultiLoader, TheRowsComeFromNbChildAndTheSkinsChecksHold)
{
    Edit({"Kick Kit", "Kick Kit", "Snare Kit", "Hat Kit"});
    ASSERT_TRUE(Build(WriteScreen())) << mBuilder->GetErrorText();
    const std::set<std::string>& used = mBuilder->GetContext().mUsedElements;
    EXPECT_TRUE(used.count("presetloader") && used.count("presetmultiloader"));
    // The fixture writes its count as "2*2", which has to come out as four rows.
    ASSERT_EQ(mMulti->GetParts().size(), size_t(kParts));
    const MultiLoaderPart& third = mMulti->GetParts()[2];
    EXPECT_EQ(third.mIndex, 2);
    // The index counts from 0 and the names in the skin from 1, so row 2 owns the children whose
    // names end in "3".
    EXPECT_EQ(third.mLoader->getName(), "PresetMultiLoader_Preset_Single3");
    for (SmartComponent* child : std::initializer_list<SmartComponent*>{
             third.mSingle, third.mPrevious, third.mNext, third.mSave, third.mReset, third.mGroupComponent}) {
        ASSERT_NE(child, nullptr);
        EXPECT_TRUE(child->getName().endsWith("3")) << child->getName();
    }
    EXPECT_FALSE(third.mLoader->GetPopupMenu().mShowFilterMenu);
    EXPECT_EQ(mMulti->GetAttributes().mSingleType, "voice");
    EXPECT_EQ(mMulti->GetAttributes().mResetPresetName, "");

    const struct {
        const char* mName;
        std::string mFrom, mTo;
        bool mSavePopup, mMessagePopup;
        std::string mError;
    } failures[] = {
        {"a row without its loader", R"(nb-child="2*2")", R"(nb-child="5")", true, true,
         "The PresetLoaderComponent has not been defined - PresetMultiLoader_Preset_Single5"},
        {"no save popup",
         {},
         {},
         false,
         true,
         "Mandatory component preset save popup not found in PresetMultiLoaderComponent"},
        {"no nb-child", R"(nb-child="2*2")", "", true, true, "nb-child"},
    };
    // A table row with an empty mFrom keeps the fixture's rows and varies the popups alone. Asking
    // for five rows makes the fifth the first one without a loader, hence "Single5" in the error.
    for (const auto& f : failures) {
        SCOPED_TRACE(f.mName);
        const std::string error = BuildError(WriteScreen(f.mFrom, f.mTo, f.mSavePopup, f.mMessagePopup));
        EXPECT_NE(error.find(f.mError), std::string::npos) << error;
    }

    // Reset buttons want the message popup (the save popup needs one too, so it is checked on its own).
    ASSERT_TRUE(Build(WriteScreen())) << mBuilder->GetErrorText();
    SmartComponent root("Root");
    // The root offers a save popup and no message popup, so the initialisation gets past its first
    // check and stops at the second. addChildComponent takes no ownership, as the popup lives on
    // the stack, and it is taken out again at the end.
    PresetSavePopup popup("PresetSavePopup", &mPresets, false);
    root.addChildComponent(popup);
    EXPECT_EQ(ThrownMessage([&] { mMulti->InitAfterAllGUILoaded(&root); }),
              "PresetMultiLoaderComponent: Mandatory component MessagePopup not found. (Required if you have Reset "
              "buttons)");
    root.removeChildComponent(&popup);
}

TEST_F(MultiLoader, ASlotHoldingASinglePresetDisablesTheRows)
{
    Edit({});
    ASSERT_TRUE(Build(WriteScreen())) << mBuilder->GetErrorText();
    // The rows have no children to tell them apart here, and the state signal still fires for
    // every row, on for the first and off for the rest.
    EXPECT_EQ(mStateLog, (States{{0, 1}, {1, 0}, {2, 0}, {3, 0}}));
    // Without children of their own, the rows fall back to the name of the main preset.
    EXPECT_EQ(Texts(), std::vector<std::string>(kParts, "Amber Lead"));
    EXPECT_EQ(mNameLog, std::vector<std::string>{"Amber Lead"});
    for (const MultiLoaderPart& part : mMulti->GetParts()) {
        EXPECT_FALSE(part.mLoader->isEnabled());
        for (SmartComponent* child : std::initializer_list<SmartComponent*>{part.mPrevious, part.mNext, part.mSave,
                                                                            part.mReset, part.mGroupComponent})
            EXPECT_FALSE(child->isVisible()) << child->getName();
        EXPECT_TRUE(part.mSingle->isVisible()) << "the switch stays";
    }
    Press(Loader(1));
    EXPECT_TRUE(mPresenter.mMenus.empty()) << "a disabled part opens no menu";

    // A multi preset brings the rows back.
    ClearLogs();
    // No rebuild: the notification sent by Edit is enough to refresh the rows.
    Edit({"Kick Kit", "Snare Kit", "Hat Kit", "Multi Kit"});
    EXPECT_TRUE(Loader(0).isEnabled());
    EXPECT_TRUE(mMulti->GetParts()[0].mSave->isVisible());
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Kick Kit", "Snare Kit", "Hat Kit", "Multi Kit"}));
    // Four different presets make four groups, and the current group 0 holds the first row alone.
    // The log was cleared before, so this also shows that the change causes exactly one round of
    // signals.
    EXPECT_EQ(mStateLog, (States{{0, 1}, {1, 0}, {2, 0}, {3, 0}}));
}

TEST_F(MultiLoader, RowsOfOnePresetShareAGroupAndLoadTogether)
{
    Edit({"Snare Kit", "Kick Kit", "Snare Kit", "Hat Kit"});
    ASSERT_TRUE(Build(WriteScreen())) << mBuilder->GetErrorText();
    // Groups are numbered in the order in which their presets first appear: Snare Kit is 0, Kick
    // Kit is 1, the second Snare Kit joins 0, and Hat Kit becomes 2. The group boxes show the
    // number plus one.
    EXPECT_EQ(Groups(), (std::vector<int>{0, 1, 0, 2}));
    EXPECT_EQ(mMulti->GetParts()[2].mGroupComponent->GetText(), "1");
    EXPECT_EQ(mMulti->GetParts()[3].mGroupComponent->GetText(), "3");
    EXPECT_EQ(mMulti->GetCurrentGroup(), 0);
    EXPECT_EQ(mStateLog, (States{{0, 1}, {1, 0}, {2, 1}, {3, 0}}));
    EXPECT_EQ(mBuilder->FindComponent("MultiGroupName")->GetText(), "Snare Kit");
    EXPECT_EQ(mBuilder->FindComponent("MultiGroupId")->GetText(), "1");

    // Voice 2 of the multi kit picked on the third row: the first and third load it, once the pick is made.
    ClearLogs();
    Press(Loader(2));
    ASSERT_EQ(mPresenter.mMenus.size(), 1u);
    const int voice2 = FindItem(mPresenter.mMenus.back(), "Multi Kit", "Voice 2");
    ASSERT_NE(voice2, 0);
    EXPECT_TRUE(mPresets.mLoads.empty());
    ASSERT_TRUE(mPresenter.AnswerMenu(voice2));
    // The menu's "Voice 2" is source part 1. It goes into children 0 and 2, the members of the
    // pressed row's group, in row order.
    EXPECT_EQ(mPresets.mLoads, (std::vector<ChildLoad>{{"Multi Kit", 1, 0}, {"Multi Kit", 1, 2}}));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Multi Kit", "Kick Kit", "Multi Kit", "Hat Kit"}));
    // Voice 2 of the Multi Kit: 0.4 + 2 / 100 = 0.42. Both children receive the level of the
    // chosen source voice, not the one that matches their own position.
    EXPECT_FLOAT_EQ(mPresets.mWrapper->mValues[0], 0.42f);
    EXPECT_FLOAT_EQ(mPresets.mWrapper->mValues[2], 0.42f);
    // mValues starts out empty, so the absent entry shows that no load ever reached voice 2.
    EXPECT_EQ(mPresets.mWrapper->mValues.count(1), 0u) << "another group is left alone";
    const auto& children = mPresets.GetPresetState().mPresetData.mChildrenIds;
    ASSERT_EQ(children.size(), size_t(kParts));
    EXPECT_EQ(children[2].mName, "Multi Kit");
    EXPECT_EQ(children[1].mName, "Kick Kit");
    EXPECT_TRUE(mPresets.GetPresetState().mIsModified);
    // The star comes with the name signal because loading a part has modified the multi preset.
    EXPECT_EQ(mNameLog.back(), "Multi Kit*");

    // A whole multi preset of the browser's results is refused for a part.
    ClearLogs();
    PresetPopupMenu& menu = Loader(1).GetPopupMenu();
    menu.mCurrentId = mIds.at("Hat Kit");
    // -1 stands for the preset as a whole. A row can take a single part of a multi preset, so
    // without a part index nothing may be loaded.
    menu.mCurrentPart = -1;
    mMulti->CopyPresetToPart(Loader(1).getName().toStdString());
    EXPECT_TRUE(mPresets.mLoads.empty());

    // Stepping moves the row's group from preset to preset of the list.
    ClearLogs();
    // Puts the row on a definite part of the Hat Kit. The step then leaves that preset altogether
    // and lands on part 0 of the Kick Kit, rather than moving on to the Hat Kit's voice 2.
    Loader(3).GetPopupMenu().mCurrentPart = 0;
    Click(mMulti->GetParts()[3].mNext);
    // The fourth row is alone in its group, so a step causes a single load.
    ASSERT_EQ(mPresets.mLoads.size(), 1u);
    EXPECT_EQ(mPresets.mLoads[0].mChild, 3);
    EXPECT_EQ(Text(3), "Kick Kit") << "the preset after the last part of the hat kit";
    EXPECT_EQ(mPresets.mLoads[0].mPart, 0);
    ClearLogs();
    Click(mMulti->GetParts()[3].mPrevious);
    EXPECT_EQ(mPresets.mLoads, (std::vector<ChildLoad>{{"Hat Kit", 0, 3}})) << "back onto the hat kit";
}

TEST_F(MultiLoader, TheGroupBoxMenuMovesAPartAndCopiesItsValues)
{
    Edit({"Kick Kit", "Kick Kit", "Snare Kit", "Hat Kit"});
    ASSERT_TRUE(Build(WriteScreen())) << mBuilder->GetErrorText();
    // Rows of one group share a value and the groups differ, so a copied level shows which group
    // it came from.
    mPresets.mWrapper->mValues = {{0, 0.5f}, {1, 0.5f}, {2, 0.6f}, {3, 0.7f}};
    Click(mMulti->GetParts()[0].mGroupComponent);
    ASSERT_EQ(mPresenter.mMenus.size(), 1u);
    // An existing group's item id is its index plus one, and the entry for a new group takes the
    // next free id, here 4 for three groups.
    EXPECT_EQ(Rows(mPresenter.mMenus.back()),
              (std::vector<std::string>{"[Assign To]", "G1: Kick Kit=1", "G2: Snare Kit=2", "G3: Hat Kit=3", "---",
                                        "Create New group=4"}));
    ASSERT_TRUE(mPresenter.AnswerMenu(3));
    // Answer 3 means group index 2. The first row leaves group 0, which the second row still
    // holds, so the other rows keep their numbers.
    EXPECT_EQ(Groups(), (std::vector<int>{2, 0, 1, 2}));
    EXPECT_EQ(Text(0), "Hat Kit");
    EXPECT_EQ(mMulti->GetParts()[0].mGroupComponent->GetText(), "3");
    EXPECT_FLOAT_EQ(mPresets.mWrapper->mValues[0], 0.7f) << "the values of the group's first part";
    // The move changes the preset data as well, not just what the row displays.
    EXPECT_EQ(mPresets.GetPresetState().mPresetData.mChildrenIds[0].mName, "Hat Kit");

    // A new group: only the number changes.
    Click(mMulti->GetParts()[1].mGroupComponent);
    ASSERT_TRUE(mPresenter.AnswerMenu(4));
    EXPECT_EQ(Groups(), (std::vector<int>{2, 3, 1, 2}));
    EXPECT_EQ(Text(1), "Kick Kit");
    EXPECT_EQ(mMulti->GetParts()[1].mGroupComponent->GetText(), "4");

    // Four groups for four parts: "Create New group" cannot be chosen.
    Edit({"Kick Kit", "Snare Kit", "Hat Kit", "Multi Kit"});
    Click(mMulti->GetParts()[2].mGroupComponent);
    const std::vector<std::string> rows = Rows(mPresenter.mMenus.back());
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back(), "Create New group=5 off");
    // The presenter can deliver the disabled id all the same, and the loader has to ignore it: a
    // fifth group would have no number among four parts.
    ASSERT_TRUE(mPresenter.AnswerMenu(5));
    EXPECT_EQ(Groups(), (std::vector<int>{0, 1, 2, 3}));
    // Two menus from the steps above and one from this click; the next click opens a fourth.
    ASSERT_TRUE(mPresenter.mMenus.size() == 3u);
    Click(mMulti->GetParts()[2].mGroupComponent);
    ASSERT_TRUE(mPresenter.AnswerMenu(0));
    EXPECT_EQ(Groups(), (std::vector<int>{0, 1, 2, 3})) << "dismissed";
}

TEST_F(MultiLoader, GroupSteppingSkipsSwitchedOffPartsAndKeepsTheGroupWhenNoneIsLeft)
{
    Edit({"Kick Kit", "Kick Kit", "Snare Kit", "Hat Kit"});
    ASSERT_TRUE(Build(WriteScreen())) << mBuilder->GetErrorText();
    const auto single = [&](int row, bool on) { mMulti->GetParts()[size_t(row)].mSingle->SetToggleState(on); };
    // With every part switched off, stepping finds no group to go to, so it must come to an end by
    // itself and stay where it was.
    for (int row = 0; row < kParts; ++row)
        single(row, false);
    ClearLogs();
    ASSERT_TRUE(CallSlot<void(const std::string&)>(*mMulti, "EditNextGroup", std::string()));
    EXPECT_EQ(mMulti->GetCurrentGroup(), 0) << "nothing else is switched on";
    EXPECT_EQ(mStateLog, (States{{0, 1}, {1, 1}, {2, 0}, {3, 0}})) << "the signals fire again";
    EXPECT_EQ(mNameLog, std::vector<std::string>{"Kick Kit"});

    single(3, true);
    ClearLogs();
    // The groups are 0 for the first two rows, 1 for the third and 2 for the fourth. Group 1 comes
    // next but its row is off, so the step ends at 2.
    mMulti->EditGroup(1);
    EXPECT_EQ(mMulti->GetCurrentGroup(), 2) << "the switched-off group is skipped";
    EXPECT_EQ(mStateLog, (States{{0, 0}, {1, 0}, {2, 0}, {3, 1}}));
    EXPECT_EQ(mBuilder->FindComponent("MultiGroupId")->GetText(), "3");
    // One switched-on row is enough to make a group reachable: the second row stays off, yet group
    // 0 counts again.
    single(0, true);
    single(2, true);
    mMulti->EditGroup(1);
    EXPECT_EQ(mMulti->GetCurrentGroup(), 0) << "from the end round to the start";
    // Stepping back from group 0 wraps round to the last group, 2. The signed step below does the
    // same walk and goes on to 1.
    ASSERT_TRUE(CallSlot<void(const std::string&)>(*mMulti, "EditPreviousGroup", std::string()));
    EXPECT_EQ(mMulti->GetCurrentGroup(), 2);
    mMulti->EditGroup(-1);
    EXPECT_EQ(mMulti->GetCurrentGroup(), 1);
}

TEST_F(MultiLoader, AResetAsksThenLoadsDefaultsOrTheResetPreset)
{
    // Three children for four rows, so that the last row has no child behind it.
    Edit({"Kick Kit", "Kick Kit", "Snare Kit"});
    ASSERT_TRUE(Build(WriteScreen())) << mBuilder->GetErrorText();
    Show();
    mPresets.mWrapper->mValues = {{0, 0.5f}, {1, 0.5f}, {2, 0.6f}, {3, 0.7f}};
    // The button only asks. The part is reset once the popup's first button is clicked; the word
    // "voice" in the question is the skin's single-type.
    Click(mMulti->GetParts()[2].mReset);
    ASSERT_TRUE(mMessages->isVisible());
    EXPECT_EQ(mMessages->GetTitle()->GetText(), "Reset");
    EXPECT_EQ(mMessages->GetMessage()->GetText(), "Are you sure you want to reset this voice ?");
    EXPECT_EQ(mMessages->GetButton(1)->GetText(), "Cancel");
    mMessages->onSmartComponentClicked(mMessages->GetButton(0), MakeMouseEvent(*mMessages->GetButton(0), {3, 3}));
    EXPECT_FALSE(mMessages->isVisible());
    // The defaults hold no level for this voice, so VoiceWrapper writes its -1 marker.
    EXPECT_FLOAT_EQ(mPresets.mWrapper->mValues[2], -1.0f) << "the defaults";
    EXPECT_FLOAT_EQ(mPresets.mWrapper->mValues[1], 0.5f);
    EXPECT_EQ(mResetLog, std::vector<int>{2});
    EXPECT_EQ(Text(2), "") << "cleared";

    // The fourth row lies beyond the slot's three children: nothing happens to it.
    mResetLog.clear();
    // Row 3 exists but has no child, and row 7 does not exist at all. Both calls return true
    // without a signal or a changed value, so the result does not tell whether something was
    // reset.
    EXPECT_TRUE(mMulti->ResetPart(3));
    EXPECT_TRUE(mMulti->ResetPart(7));
    EXPECT_TRUE(mResetLog.empty());
    EXPECT_FLOAT_EQ(mPresets.mWrapper->mValues[3], 0.7f);
    EXPECT_EQ(Text(3), "Drum Multi");
    // Renaming such a row must not fall through to the main preset, whose name the row displays.
    mMulti->SetGroupPresetName("Renamed", 3);
    EXPECT_EQ(Text(3), "Drum Multi");
    EXPECT_EQ(mPresets.GetPresetState().mPresetData.mId.mName, "Drum Multi");

    // With a reset preset: part 0 of that factory-pack preset goes into the row.
    Store({.mName = "Init Kit",
           .mInstrument = kSampler,
           .mPack = "Factory",
           .mType = "Drums",
           .mMode = 1,
           .mValues = {{"Voice1_Level", 0.9f}}});
    // The extra attribute is slipped in beside an existing one. The preset has to be stored
    // before, since the reset looks it up by name.
    ASSERT_TRUE(Build(WriteScreen(R"(single-type="voice")", R"(single-type="voice" reset-preset-name="Init Kit")")))
        << mBuilder->GetErrorText();
    mPresets.mLoads.clear();
    // Called directly, ResetPart does not ask. It acts on the row alone: the first row holds the
    // same Kick Kit and is still not loaded.
    EXPECT_TRUE(mMulti->ResetPart(1));
    EXPECT_EQ(mPresets.mLoads, (std::vector<ChildLoad>{{"Init Kit", 0, 1}}));
    EXPECT_EQ(Text(1), "Init Kit");
    // The file holds a value for Voice1_Level. Loaded as part 0 into child 1, it ends up as the
    // level of voice 2.
    EXPECT_FLOAT_EQ(mPresets.mWrapper->mValues[1], 0.9f);
    EXPECT_EQ(mResetLog, std::vector<int>{1});
}

TEST_F(MultiLoader, RenamingAGroupMarksItsPartsModified)
{
    Edit({"Kick Kit", "Kick Kit", "Snare Kit", "Hat Kit"});
    ASSERT_TRUE(Build(WriteScreen())) << mBuilder->GetErrorText();
    ClearLogs();
    // The row given is the second, and the first one follows because both share a group. The star
    // appears in the rows' texts, while the names kept in the children's ids stay without it.
    ASSERT_TRUE(CallSlot<void(const std::string&, int)>(*mMulti, "SetSingleName", std::string("Big Kick"), 1));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Big Kick*", "Big Kick*", "Snare Kit", "Hat Kit"}));
    // A reference into the live preset data, so the reads below see the renamed ids.
    const auto& children = mPresets.GetPresetState().mPresetData.mChildrenIds;
    EXPECT_EQ(children[0].mName, "Big Kick");
    EXPECT_EQ(children[1].mName, "Big Kick");
    ASSERT_FALSE(mNameLog.empty());
    EXPECT_EQ(mNameLog.back(), "Big Kick*");

    // "presetmodified": the row and its group take the marker once, the name signal fires once.
    ClearLogs();
    // Sent twice to show that the star is not added a second time. Row 2 is outside the current
    // group, so the group's name signal stays quiet.
    ASSERT_TRUE(CallSlot<void(int)>(*mMulti, "presetmodified", 2));
    ASSERT_TRUE(CallSlot<void(int)>(*mMulti, "presetmodified", 2));
    EXPECT_EQ(Text(2), "Snare Kit*");
    EXPECT_TRUE(mNameLog.empty()) << "not the current group";
    ClearLogs();
    // The same marking, this time reached through the manager's notification instead of the slot.
    mPresets.NotifyIdChanged(children[3], 0, 3);
    EXPECT_EQ(Text(3), "Hat Kit*");
    mPresets.NotifyIdChanged(children[3], 1, 3);
    // A row beyond the list is ignored.
    mMulti->MarkPartModified(9);
    EXPECT_EQ(Text(3), "Hat Kit*");
}

TEST_F(MultiLoader, APartIsSavedThroughTheSavePopupAndAFailedWriteChangesNothing)
{
    Edit({"Kick Kit", "Kick Kit", "Snare Kit", "Hat Kit"});
    ASSERT_TRUE(Build(WriteScreen())) << mBuilder->GetErrorText();
    ASSERT_NE(mSave, nullptr);
    Show();
    mPresets.mWrapper->mValues = {{0, 0.5f}, {1, 0.5f}, {2, 0.66f}, {3, 0.7f}};
    // Plays the user's part for the third row: open the popup from its save button, type a name
    // and a pack, confirm. The popup has to come up with the row's own preset name, which is also
    // why the second call relies on the first one having failed.
    const auto save = [&](const std::string& name, const std::string& pack) {
        Click(mMulti->GetParts()[2].mSave);
        EXPECT_EQ(mMulti->GetSavingPart(), 2);
        EXPECT_TRUE(mSave->isVisible());
        EXPECT_EQ(mSave->GetNameEditor()->GetEditor().getText(), "Snare Kit");
        // The false suppresses the change callback of the text editor; the value is read when
        // Validate runs.
        mSave->GetNameEditor()->GetEditor().setText(juce::String(name), false);
        mSave->GetPackSelector()->GetTextBox()->GetEditor().setText(juce::String(pack), false);
        mSave->GetPackSelector()->SetText(pack);
        mSave->Validate();
    };

    // The write fails (a folder stands where the file goes): the row keeps its preset.
    PresetDataId blocked = mIds.at("Snare Kit");
    blocked.mName = "Snare Solo";
    blocked.mPack = "Blocked";
    // A directory at the file's path makes opening it for writing fail on every platform, without
    // touching permissions.
    fs::create_directories(blocked.BuildFilePath(GetProductPresetsFolder(mRoot.string(), kSampler)));
    ClearLogs();
    save("Snare Solo", "Blocked");
    EXPECT_EQ(Text(2), "Snare Kit");
    // The new preset is loaded into its part only after a successful write, so a failure must
    // leave the load log empty.
    EXPECT_TRUE(mPresets.mLoads.empty());
    ASSERT_TRUE(mMessages->isVisible()) << "the failure is shown";
    EXPECT_EQ(mMessages->GetMessage()->GetText(), "The preset Snare Solo could not be saved.");
    // Closed here so that a visible popup after the second save could only come from a new
    // failure.
    mMessages->Close({});

    ClearLogs();
    save("Snare Solo", "Mine");
    EXPECT_FALSE(mMessages->isVisible());
    EXPECT_EQ(Text(2), "Snare Solo");
    // The saved file has one part, so it is read back from part 0 into child 2, the row it came
    // from.
    EXPECT_EQ(mPresets.mLoads, (std::vector<ChildLoad>{{"Snare Solo", 0, 2}}));
    // Built from the stored id so that the remaining fields match, with the name, pack and mode
    // that the save is expected to have written.
    PresetDataId saved = mIds.at("Snare Kit");
    saved.mName = "Snare Solo";
    saved.mPack = "Mine";
    saved.mMode = 0;
    const std::string path = mBrowser->GetPresetFilePath(saved);
    ASSERT_FALSE(path.empty()) << "recorded in the database";
    PresetData file;
    ASSERT_TRUE(PresetData::ReadPresetFile(path, file, false, false)) << path;
    EXPECT_EQ(file.mId.mMode, 0) << "one part makes a single preset";
    // The level was that of voice 3 in the multi preset. Saved on its own, the part becomes the
    // first voice, so 0.66 is filed under Voice1_Level.
    EXPECT_FLOAT_EQ(file.mFloatValues["Voice1_Level"], 0.66f);
    EXPECT_FLOAT_EQ(mPresets.mWrapper->mValues[2], 0.66f) << "loaded back into its part";
    EXPECT_EQ(mPresets.GetPresetState().mPresetData.mChildrenIds[2].mName, "Snare Solo");
}

TEST_F(MultiLoader, TheFixtureScreenRenders)
{
    Edit({"Kick Kit", "Kick Kit", "Snare Kit", "Hat Kit"});
    ASSERT_TRUE(Build(WriteScreen())) << mBuilder->GetErrorText();
    Show();
    mMulti->GetParts()[0].mSingle->SetToggleState(true);
    mMulti->GetParts()[1].mSingle->SetToggleState(true);
    CallSlot<void(int)>(*mMulti, "presetmodified", 2);
    // The hover signal reaches the "MultiHovered" text through the skin's own connection, with no
    // watcher in between.
    Loader(3).mouseEnter(MakeMouseEvent(Loader(3), {3, 3}));
    EXPECT_EQ(mBuilder->FindComponent("MultiHovered")->GetText(), "Hat Kit Voice 1");
    // Lets pending updates and repaints run before the picture is taken.
    RunDispatchLoopFor(60);
    const juce::Image snapshot = mBuilder->mView.CreateSnapshot();
    WriteSnapshot(snapshot, "preset_multi_loader");
    const float scale = mBuilder->mView.GetSnapshotScale();
    // Takes the screen's own coordinates and converts them to pixels, since the snapshot may be
    // drawn at a larger scale.
    const auto at = [&](int x, int y) {
        return snapshot.getPixelAt(juce::roundToInt(x * scale), juce::roundToInt(y * scale));
    };
    // The samples lie a few units inside the element's edge, at (67, 57) here, so borders and
    // antialiasing do not disturb the colour.
    EXPECT_TRUE(Near(at(10 + 54 + 3, 10 + 44 + 3), juce::Colour(0xff7d3c98), 8)) << "a group box";
    EXPECT_TRUE(Near(at(10 + 118 + 170, 10 + 44 + 14), juce::Colour(0xff0f1318), 8)) << "a part's field";
    EXPECT_TRUE(Near(at(10 + 8 + 3, 10 + 44 + 3), juce::Colour(0xff1f6f8b), 8)) << "a switched-on part";

    // Disabled parts under their overlay.
    Edit({});
    RunDispatchLoopFor(60);
    const juce::Image single = mBuilder->mView.CreateSnapshot();
    WriteSnapshot(single, "preset_multi_loader_single");
    // The same point of the first row's field, (298, 68), as above. Its plain background must no
    // longer be visible once the rows are disabled.
    EXPECT_FALSE(
        Near(single.getPixelAt(juce::roundToInt((10 + 118 + 170) * scale), juce::roundToInt((10 + 44 + 14) * scale)),
             juce::Colour(0xff0f1318), 8))
        << "the disabled overlay";
}

TEST_F(MultiLoader, TheWindowsMouseReachesThePartsAndTheGroupButtons)
{
    Edit({"Kick Kit", "Kick Kit", "Snare Kit", "Hat Kit"});
    ASSERT_TRUE(Build(WriteScreen())) << mBuilder->GetErrorText();
    Show();
    PeerMouse mouse(*mWindow);
    SmartComponent& hovered = *mBuilder->FindComponent("MultiHovered");

    // A press on the second part opens its menu; the pick loads the first group.
    mouse.MoveTo(Loader(1), {20, 10});
    EXPECT_EQ(hovered.GetText(), "Kick Kit Voice 1");
    mouse.Press();
    // Checked before the release, because the loader reacts to the press itself.
    ASSERT_EQ(mPresenter.mMenus.size(), 1u);
    mouse.Release();
    // Cleared while the menu is still open, so the log holds just the loads caused by the pick.
    ClearLogs();
    ASSERT_TRUE(mPresenter.AnswerMenu(FindItem(mPresenter.mMenus.back(), "Hat Kit", "Voice 2")));
    // Voice 2 is source part 1. The press was on the second row, and the first row loads too since
    // both held the Kick Kit.
    EXPECT_EQ(mPresets.mLoads, (std::vector<ChildLoad>{{"Hat Kit", 1, 0}, {"Hat Kit", 1, 1}}));
    mouse.Leave();
    EXPECT_EQ(hovered.GetText(), "");

    // The group box asks for the assignment menu.
    mouse.Click(*mMulti->GetParts()[2].mGroupComponent, {5, 5});
    ASSERT_EQ(mPresenter.mMenus.size(), 2u);
    EXPECT_EQ(Rows(mPresenter.mMenus.back()).front(), "[Assign To]");
    ASSERT_TRUE(mPresenter.AnswerMenu(0));

    // "Group +" through the skin's connection: only switched-on parts take the group.
    mouse.Click(*mMulti->GetParts()[2].mSingle, {5, 5});
    // The switch starts off in the fixture skin, so a single click turns it on and makes the Snare
    // Kit's group reachable.
    EXPECT_TRUE(mMulti->GetParts()[2].mSingle->GetToggleState());
    mouse.Click(*mBuilder->FindComponent("MultiNextGroup"), {5, 5});
    EXPECT_EQ(mMulti->GetCurrentGroup(), 1);
    // The star appears although no load touched the third row: the earlier pick modified the multi
    // preset that holds it.
    EXPECT_EQ(mBuilder->FindComponent("MultiGroupName")->GetText(), "Snare Kit*");

    // Reset asks first; "Cancel" leaves the part alone.
    mResetLog.clear();
    mouse.Click(*mMulti->GetParts()[3].mReset, {5, 5});
    ASSERT_TRUE(mMessages->isVisible());
    // Button 1 is "Cancel". Neither the signal nor the row's name may change after it.
    mouse.Click(*mMessages->GetButton(1), {5, 5});
    EXPECT_FALSE(mMessages->isVisible());
    EXPECT_TRUE(mResetLog.empty());
    EXPECT_EQ(Text(3), "Hat Kit");
}

} // namespace
