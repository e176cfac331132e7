// The voice group manager built from a skin over the fake parameter layer and
// a scripted presenter: the group menu and its choices, the edit buttons and
// the signal, the bound parameter, groups out of range, the deletion of a
// voice widget or of the manager, and the element's checks.
#include "LogCapture.h"
#include "ScriptedPresenter.h"
#include "SkinTestKit.h"
#include "UIDrivers.h"

#include "DeclarativeUI/UIBuilder.h"
#include "Preset/IPresetManager.h"
#include "actions/GroupVoiceManager.h"
#include "widgets/Button.h"
#include "widgets/Combobox.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;
using namespace Norvane::JuceNorvaneLib::DeclarativeUI;

// Id of the parameter bound to the manager's edited group. It has four choices, so choice i sits
// at i / 3: the value 0.3 gives group 1 and 1.0 gives group 3.
constexpr int32_t kEdited = 50;

// Preset children 0..3 with two parameters each (ids 2c and 2c + 1).
class ChildWrapper : public IPresetParamWrapper {
  public:
    explicit ChildWrapper(IPresetManager& manager) : IPresetParamWrapper(manager) {}
    void ApplyParameter(const PresetData& preset, uint32_t id) override
    {
        const auto found = preset.mFloatValues.find(GetParamName(id));
        // A name absent from the preset becomes -1, a value no test sets, so an incomplete copy
        // can't pass for a real one.
        mValues[id] = found == preset.mFloatValues.end() ? -1.0f : found->second;
    }
    void StoreParameter(PresetData& preset, uint32_t id) override
    {
        preset.mFloatValues[GetParamName(id)] = mValues[id];
    }
    // The name leaves out the child: ids 0 and 2 are both "P0". Settings stored from one child can
    // therefore be applied to another.
    std::string GetParamName(uint32_t id) override { return "P" + std::to_string(id % 2); }
    // Two ids in a row share a child, so id 3 belongs to child 1, the child of group 1.
    int32_t GetParameterChild(uint32_t id) override { return static_cast<int32_t>(id / 2); }
    std::vector<uint32_t> GetSlotParameters(int32_t) override { return {0, 1, 2, 3, 4, 5, 6, 7}; }

    std::map<uint32_t, float> mValues;
};

class ChildManager : public IPresetManager {
  public:
    ChildManager()
    {
        // The plain pointer is taken before the move hands the wrapper over; afterwards the local
        // unique_ptr is empty.
        auto wrapper = std::make_unique<ChildWrapper>(*this);
        mWrapper = wrapper.get();
        SetPresetParamWrapper(std::move(wrapper));
    }
    // Not owned: it gives the tests direct access to the values of the wrapper handed over in the
    // constructor.
    ChildWrapper* mWrapper;
};

// Writes a whole skin around the given manager element: four rows of a GroupN combo box and an
// EditN button, plus "Plain", which is neither and serves the type check. The combo boxes have
// show-popup off, so the menu that a press opens is the manager's.
std::string Skin(const std::string& manager)
{
    std::string components;
    for (int v = 1; v <= 4; ++v) {
        const std::string n = std::to_string(v);
        const std::string y = std::to_string(v * 30);
        components += "<combobox title=\"Group" + n + "\" x=\"0\" y=\"" + y + "\" w=\"60\" h=\"24\" param=\"V" + n +
                      "_Group\" show-popup=\"0\"/><button title=\"Edit" + n + "\" x=\"70\" y=\"" + y +
                      "\" w=\"60\" h=\"24\" text=\"Edit\"/>";
    }
    return "<rootnode><constants><string name=\"NUM\" value=\"\"/></constants>"
           "<components x=\"0\" y=\"0\" w=\"200\" h=\"200\">" +
           components + "<smartcomponent title=\"Plain\" x=\"0\" y=\"0\" w=\"10\" h=\"10\"/></components><actions>" +
           manager + "</actions></rootnode>";
}

// The count is written as an expression, 2*2, and must come out as 4. The replace element repeats
// the one children line with NUM from 1 to 4, giving the pairs Group1 and Edit1 up to Group4 and
// Edit4.
const std::string kManager = R"(<groupvoicemanager title="Voices" nb-voices="2*2" param="EditedGroup">
    <replace src="NUM" from="1" to="4"/><children group_component="GroupNUM" edit_component="EditNUM"/>
    </groupvoicemanager>)";

// Fixture with four voices. Group and Edit take voice numbers from 1, as in the skin's titles,
// whereas the manager's voice and group indexes and the recorded signal values start at 0.
class VoiceGroupTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // Six items for four possible groups, so a parameter can hold an item that is no group.
        // Item i sits at i / 5: 0.4 is item 2, shown as group 3.
        const std::vector<std::string> groups = {"1", "2", "3", "4", "5", "6"};
        const float values[] = {0.0f, 0.0f, 0.4f, 0.4f};
        for (int v = 0; v < 4; ++v)
            mBuilder.AddDiscrete(10 + v, "V" + std::to_string(v + 1) + "_Group", groups, values[v]);
        mBuilder.AddDiscrete(kEdited, "EditedGroup", {"1", "2", "3", "4"}, 0.0f);
        // Children 0 and 1 start with different values, which makes a copy from one to the other
        // visible.
        mPresets.mWrapper->mValues = {{0, 0.1f}, {1, 0.2f}, {2, 0.7f}, {3, 0.8f}};
    }
    // Builds the skin, finds the manager by its title and records the groups it signals. The
    // connection is made after the build, so mEdited holds nothing from the loading itself.
    GroupVoiceManager& Build(const std::string& manager = kManager)
    {
        EXPECT_TRUE(mBuilder.BuildUI(mFolder.Write("main_gui.xml", Skin(manager)), "", false))
            << mBuilder.GetErrorText();
        auto* built = dynamic_cast<GroupVoiceManager*>(mBuilder.FindAction("Voices"));
        // A reference is returned, so a missing manager has to end the test by an exception.
        if (!built)
            throw std::runtime_error("no manager: " + mBuilder.GetErrorText());
        TypedEntry entry;
        EXPECT_TRUE(built->GetSignal("CurrentEditedGroupChanged", entry));
        EXPECT_EQ(entry.mType, e_void_int);
        // The signal is handed out as a pointer inside a boost::any, and the cast must name that
        // exact type or it throws.
        mConnection =
            boost::any_cast<Signal<void(int)>*>(entry.mContent)->connect([this](int g) { mEdited.push_back(g); });
        return *built;
    }
    // Uses a builder of its own for each faulty element, so nothing from an earlier build is left
    // in it. It is given the fixture's parameters, so the names in the skin can still be found.
    std::string BuildError(const std::string& manager)
    {
        SkinTestBuilder builder(0, &mPresets);
        for (const auto& [id, parameter] : mBuilder.mParameters)
            builder.mParameters[id] = parameter;
        EXPECT_FALSE(builder.BuildUI(mFolder.Write("main_gui.xml", Skin(manager)), "", false));
        return builder.GetErrorText();
    }
    Combobox& Group(int voice)
    {
        return *dynamic_cast<Combobox*>(mBuilder.FindComponent("Group" + std::to_string(voice)));
    }
    Button& Edit(int voice) { return *dynamic_cast<Button*>(mBuilder.FindComponent("Edit" + std::to_string(voice))); }
    // Calls mouseDown directly, so no window or message loop is needed.
    void Press(SmartComponent& component) { component.mouseDown(MakeMouseEvent(component, {3, 3})); }
    std::vector<bool> Lit()
    {
        std::vector<bool> lit;
        for (int v = 1; v <= 4; ++v)
            lit.push_back(Edit(v).GetToggleState());
        return lit;
    }
    // The menu's rows: "[Assign To]", "name=id", "---".
    static std::vector<std::string> Rows(const juce::PopupMenu& menu)
    {
        std::vector<std::string> rows;
        // The number after "=" is the item id, the same number a test passes to AnswerMenu to
        // choose that row.
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
            const juce::PopupMenu::Item& item = it.getItem();
            if (item.isSectionHeader)
                rows.push_back("[" + item.text.toStdString() + "]");
            else if (item.isSeparator)
                rows.push_back("---");
            else
                rows.push_back(item.text.toStdString() + "=" + std::to_string(item.itemID));
        }
        return rows;
    }

    ChildManager mPresets;
    SkinFolder mFolder;
    // Declared after mPresets and mFolder: it takes the address of the presets when constructed
    // and is destroyed before both.
    SkinTestBuilder mBuilder{0, &mPresets};
    ScriptedPresenter mPresenter;
    // Disconnects by itself when the fixture goes, or when a later Build assigns a new connection.
    boost::signals2::scoped_connection mConnection;
    std::vector<int> mEdited;
};

TEST_F(VoiceGroupTest, TheMenuOffersTheUsedGroupsAndANewOne)
{
    // The voices start in groups 0, 0, 2 and 2. The first voice is in group 0, so the buttons of
    // voices 1 and 2 are lit.
    GroupVoiceManager& manager = Build();
    EXPECT_EQ(manager.GetVoiceCount(), 4u);
    EXPECT_EQ(manager.GetCurrentEditedGroup(), 0) << "the first voice's group once the interface is loaded";
    EXPECT_EQ(Lit(), (std::vector<bool>{true, true, false, false}));

    Press(Group(4));
    ASSERT_EQ(mPresenter.mMenus.size(), 1u);
    // Just the groups in use are listed, with the id being the group index + 1. The row for a new
    // group takes the id after the last possible group, 4 + 1 = 5.
    EXPECT_EQ(Rows(mPresenter.mMenus[0]),
              (std::vector<std::string>{"[Assign To]", "G1=1", "G3=3", "---", "Create New group=5"}));

    // Dismissed: nothing changes.
    LogCapture log;
    // A dismissed menu answers 0, which becomes group 0 - 1 = -1 and must assign nothing.
    ASSERT_TRUE(mPresenter.AnswerMenu(0));
    EXPECT_TRUE(log.Contains("Assign Voice 3 to group -1")) << log.All();
    EXPECT_FLOAT_EQ(mBuilder.Find(13)->mValue, 0.4f);
    EXPECT_TRUE(mEdited.empty());

    // A new group: the lowest free number, with the edited group's settings.
    Press(Group(4));
    // Groups 0 and 2 are in use, so the new group is 1, and voice 4's parameter moves to 1 / 5 =
    // 0.2. The assigned group also becomes the edited one.
    ASSERT_TRUE(mPresenter.AnswerMenu(5));
    EXPECT_FLOAT_EQ(mBuilder.Find(13)->mValue, 0.2f) << "voice 4 in group 1 (item 1 of 6)";
    EXPECT_EQ(manager.GetCurrentEditedGroup(), 1);
    EXPECT_EQ(mEdited.back(), 1);
    EXPECT_EQ(Lit(), (std::vector<bool>{false, false, false, true}));
    // Ids 2 and 3 belong to child 1. They held 0.7 and 0.8 and now hold the values of child 0, the
    // group edited before.
    EXPECT_FLOAT_EQ(mPresets.mWrapper->mValues[2], 0.1f);
    EXPECT_FLOAT_EQ(mPresets.mWrapper->mValues[3], 0.2f);

    // An existing group.
    Press(Group(1));
    // Voice 3 is still in group 3, so that row stays after voice 4 has left.
    EXPECT_EQ(Rows(mPresenter.mMenus.back()),
              (std::vector<std::string>{"[Assign To]", "G1=1", "G2=2", "G3=3", "---", "Create New group=5"}));
    // Id 3 is group index 2: voice 1 joins voice 3 there, and their two buttons light up.
    ASSERT_TRUE(mPresenter.AnswerMenu(3));
    EXPECT_EQ(manager.GetCurrentEditedGroup(), 2);
    EXPECT_EQ(Lit(), (std::vector<bool>{true, false, true, false}));
}

TEST_F(VoiceGroupTest, EveryGroupUsedLeavesNoNewGroupAndThePrefixIsKept)
{
    // Puts the voices in groups 0 to 3. The values are written before the build, so the manager
    // finds them when it loads.
    for (int v = 0; v < 4; ++v)
        mBuilder.Find(10 + v)->mValue = 0.2f * static_cast<float>(v);
    std::string manager = kManager;
    // A replace of length 0 inserts the attribute in front of param. The prefix ends in a blank,
    // which must survive into the rows.
    manager.replace(manager.find("param="), 0, "group-prefix=\"Grp \" ");
    Build(manager);
    Press(Group(2));
    EXPECT_EQ(Rows(mPresenter.mMenus.back()),
              (std::vector<std::string>{"[Assign To]", "Grp 1=1", "Grp 2=2", "Grp 3=3", "Grp 4=4"}));
}

TEST_F(VoiceGroupTest, EditButtonsTheBoundParameterAndGroupsOutOfRange)
{
    GroupVoiceManager& manager = Build();
    // Calls the listener method directly with the button as the source. Voice 4 is in group 2, so
    // voice 3, which shares it, lights up too.
    manager.onSmartComponentClicked(&Edit(4), MakeMouseEvent(Edit(4), {3, 3}));
    EXPECT_EQ(Lit(), (std::vector<bool>{false, false, true, true}));
    EXPECT_EQ(mEdited.back(), 2);

    // 0.3 * 3 rounds to group 1, which has no voice: the group is edited all the same and no
    // button is lit.
    mBuilder.SetValue(2, kEdited, 0.3f);
    EXPECT_EQ(manager.GetCurrentEditedGroup(), 1);
    EXPECT_EQ(Lit(), (std::vector<bool>{false, false, false, false}));

    // Item 5 of 6 is no group of four voices: it counts as group 0.
    LogCapture log;
    mBuilder.SetValue(2, 10, 1.0f);
    EXPECT_EQ(manager.GetVoiceGroupIdx(0), 0);
    EXPECT_TRUE(log.Contains("GroupVoiceManager : Invalid Value for GroupID recorded for combobox Group1 : 5"))
        << log.All();
    // An index past the four voices also answers group 0 and leaves a line in the log.
    EXPECT_EQ(manager.GetVoiceGroupIdx(7), 0);
    EXPECT_TRUE(log.Contains("GroupVoiceManager : Invalid Voice Idx : 7"));

    TypedEntry slot;
    // Slot names count groups from 1, so EditGroup1 selects index 0.
    ASSERT_TRUE(manager.GetSlot("EditGroup1", slot));
    boost::any_cast<std::function<void()>>(slot.mContent)();
    EXPECT_EQ(manager.GetCurrentEditedGroup(), 0);
}

TEST_F(VoiceGroupTest, ADeletedVoiceWidgetReleasesEveryOther)
{
    GroupVoiceManager& manager = Build();
    // Leaves voice 3's menu open, so that its answer arrives after the voices have been released.
    Press(Group(3));
    // Deleting one widget makes the manager drop the whole list of voices and stop listening to
    // the remaining widgets, so none of them can lead it back to the dead one.
    delete &Group(2);
    EXPECT_EQ(manager.GetVoiceCount(), 0u);
    for (int v : {1, 3, 4}) {
        EXPECT_FALSE(Edit(v).HasListener(&manager)) << v;
        EXPECT_FALSE(Group(v).HasListener(&manager)) << v;
    }
    // The open menu's answer touches no voice.
    ASSERT_TRUE(mPresenter.AnswerMenu(1));
    // Answer 1 would have moved voice 3 to group 0, value 0; the unchanged 0.4 shows that the late
    // answer was ignored.
    EXPECT_FLOAT_EQ(mBuilder.Find(12)->mValue, 0.4f);
    mBuilder.SetValue(2, kEdited, 1.0f);
    EXPECT_EQ(mEdited.back(), 3) << "still follows its parameter";
}

TEST_F(VoiceGroupTest, AManagerDestroyedFirstIsNeverCalledAgain)
{
    GroupVoiceManager* manager = &Build();
    Press(Group(4));
    // The entry is taken out of the action table before the delete, so the table keeps no pointer
    // to the dead manager.
    mBuilder.GetContext().mActions.erase("Voices");
    delete manager;
    // The pointer now serves just as a value to compare with and must not be dereferenced.
    EXPECT_FALSE(Edit(1).HasListener(manager));
    EXPECT_FALSE(Group(4).HasListener(manager));
    // The menu opened before the delete can still be answered, but voice 4 keeps its value.
    ASSERT_TRUE(mPresenter.AnswerMenu(5));
    EXPECT_FLOAT_EQ(mBuilder.Find(13)->mValue, 0.4f);
    Press(Group(1));
    // Still the one menu from before: with the manager gone, a press on a combo box opens none.
    EXPECT_EQ(mPresenter.mMenus.size(), 1u);
}

TEST_F(VoiceGroupTest, TheElementIsChecked)
{
    // Pairs a faulty element with the message it must give. In the last case the replace element
    // yields four children and the extra line makes five, one more than nb-voices allows.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"(<groupvoicemanager title="Voices" param="EditedGroup"/>)", "Attribute (nb-voices) required not defined"},
        {R"(<groupvoicemanager title="Voices" nb-voices="4" param="EditedGroup"><children edit_component="Edit1"/>
            </groupvoicemanager>)",
         "Attribute (group_component) required not defined"},
        {R"(<groupvoicemanager title="Voices" nb-voices="4" param="EditedGroup"><children group_component="Group9"
            edit_component="Edit1"/></groupvoicemanager>)",
         "Child component Group9 not found for GroupVoiceManager Voices"},
        {R"(<groupvoicemanager title="Voices" nb-voices="4" param="EditedGroup"><children group_component="Edit1"
            edit_component="Edit1"/></groupvoicemanager>)",
         "Child component Edit1 should be a combobox for GroupVoiceManager Voices"},
        {R"(<groupvoicemanager title="Voices" nb-voices="4" param="EditedGroup"><children group_component="Group1"
            edit_component="Plain"/></groupvoicemanager>)",
         "Child component Plain should be a button for GroupVoiceManager Voices"},
        {R"(<groupvoicemanager title="Voices" nb-voices="4" param="EditedGroup"><replace src="NUM" from="1" to="4"/>
            <children group_component="GroupNUM" edit_component="EditNUM"/>
            <children group_component="Group1" edit_component="Edit1"/></groupvoicemanager>)",
         "Too many children [5] for component Voices_Listener[Max=4]"},
    };
    for (const auto& [manager, message] : cases) {
        const std::string error = BuildError(manager);
        // Looks for the message inside the error text, so whatever the builder writes around it
        // doesn't matter.
        EXPECT_NE(error.find(message), std::string::npos) << message << "\ngot: " << error;
    }
}

} // namespace
