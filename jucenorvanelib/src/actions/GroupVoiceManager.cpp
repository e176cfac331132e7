/*
 * Lets the user assign voices to groups and choose the group being edited. Create gives each voice
 * a combo box and a button, and AddVoice listens to both. A button click makes that voice's group
 * the edited one; a combo box click opens a menu, whose result assigns the voice to a group in use
 * or to a free one. The paths that set mCurrentEditedGroup go on to GroupChanged, which refreshes
 * the buttons and fires the signal. Group indices start at 0, menu ids and labels at 1.
 */
#include "actions/GroupVoiceManager.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/ViewComp.h"
#include "Preset/IPresetManager.h"
#include "dialogs/Presenter.h"
#include "widgets/Button.h"
#include "widgets/Combobox.h"

#include "ArithmeticExpression.h"
#include "CException.h"
#include "CLog.h"
#include "xml_tools.h"

#include <exception>
#include <memory>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kCreate = "Norvane::JuceNorvaneLib::GroupVoiceManager::Create";

SmartComponent* FindVoiceWidget(const XmlNode* child, const char* attribute, const TextConstants& constants,
                                const std::string& title, UIBuilderContext& context)
{
    const XmlAttribute* found = child->first_attribute(attribute);
    XmlTools::RequireAttribute(found, __FILE__, __LINE__, attribute, "");
    // The attribute may hold constants, which are resolved with the set of the current alias item,
    // so one "children" element can name different widgets for each item. The result is never
    // null, as a missing component throws.
    const std::string name = ResolveConstant(XmlTools::AttributeValue(found), constants);
    SmartComponent* component =
        context.mViewComponent ? context.mViewComponent->GetChildComponent(name, true, 0) : nullptr;
    if (!component)
        throw CException("Child component " + name + " not found for GroupVoiceManager " + title, kCreate, __LINE__);
    return component;
}

} // namespace

GroupVoiceManager* GroupVoiceManager::Create(const XmlNode* node, const std::string& title,
                                             IPresetManager* presetManager, UIBuilderContext& context)
{
    const XmlAttribute* voices = node->first_attribute("nb-voices");
    XmlTools::RequireAttribute(voices, __FILE__, __LINE__, "nb-voices", "");
    const int32_t nbVoices =
        TruncateToInt(ArithmeticExpression::evaluate(XmlTools::AttributeValue(voices), context.mNumericConstants));

    const ParametersAttributes attributes(node, title, context);
    auto manager = std::make_unique<GroupVoiceManager>(title, nbVoices, presetManager,
                                                       context.mParameterControllerGenerator, attributes.mParamId);
    if (const XmlAttribute* prefix = node->first_attribute("group-prefix"))
        manager->SetGroupPrefix(XmlTools::AttributeValue(prefix));

    for (const AliasItem& item : ReplaceNodeGetListOfAliasMap(node, context.mNumericConstants)) {
        // Each item starts from a fresh copy, so its replacements do not leak into the next item
        // or into the context.
        TextConstants constants = context.mConstants;
        ReplaceNodeConstants(item, constants);
        for (const XmlNode* child = item.mTarget->first_node("children"); child;
             child = child->next_sibling("children")) {
            SmartComponent* group = FindVoiceWidget(child, "group_component", constants, title, context);
            auto* combobox = dynamic_cast<Combobox*>(group);
            if (!combobox)
                throw CException("Child component " + group->getName().toStdString() +
                                     " should be a combobox for GroupVoiceManager " + title,
                                 kCreate, __LINE__);
            SmartComponent* edit = FindVoiceWidget(child, "edit_component", constants, title, context);
            auto* button = dynamic_cast<Button*>(edit);
            if (!button)
                throw CException("Child component " + edit->getName().toStdString() +
                                     " should be a button for GroupVoiceManager " + title,
                                 kCreate, __LINE__);
            // The order of these calls numbers the voices: the first pair becomes voice 0.
            manager->AddVoice(combobox, button);
        }
    }
    return manager.release();
}

GroupVoiceManager::GroupVoiceManager(const std::string& title, int32_t nbVoices, IPresetManager* presetManager,
                                     IParameterControllerGenerator* builder, int32_t paramId)
    : ISmartComponentListener(title + "_Listener"), IViewControlled(builder, paramId, nullptr),
      mPresetManager(presetManager), mNbVoices(nbVoices)
{
    RegisterSignal<void(int)>("CurrentEditedGroupChanged", &mCurrentEditedGroupChanged);
    RegisterSlot<void()>("EditGroup1", [this] { EditFirstVoiceGroup(); });
}

GroupVoiceManager::~GroupVoiceManager()
{
    // The listener base leaves every widget still listened to.
    EndLife();
}

void GroupVoiceManager::AddVoice(Combobox* combobox, Button* button)
{
    button->AddListener(this);
    combobox->AddListener(this);
    // The index equals the position in mVoices, which GetVoiceGroupIdx relies on. Each widget is
    // stored twice: the typed pointer is for calling it, the SmartComponent pointer for comparing
    // it with the component a listener call passes.
    mVoices.push_back({static_cast<int32_t>(mVoices.size()), button, combobox, button, combobox});
    // The check follows the insertion, so the message counts the extra voice: with a limit of 2,
    // the third pair reports 3. Inside Create the exception also destroys the manager.
    if (static_cast<int64_t>(mVoices.size()) > mNbVoices)
        throw CException("Too many children [" + std::to_string(mVoices.size()) + "] for component " + GetName() +
                             "[Max=" + std::to_string(mNbVoices) + "]",
                         kCreate, __LINE__);
}

int32_t GroupVoiceManager::GetVoiceGroupIdx(int32_t voice)
{
    // Both limits are needed, because fewer voices than mNbVoices may have been added. Errors are
    // logged and fall back to group 0.
    if (voice < 0 || voice >= mNbVoices || static_cast<size_t>(voice) >= mVoices.size()) {
        NV_LOG_LOC("parameters", kLogError, "GroupVoiceManager : Invalid Voice Idx : ", voice);
        return 0;
    }
    Combobox* combobox = mVoices[static_cast<size_t>(voice)].mGroupCombobox;
    const int32_t group = combobox->GetParamIdxDisplayed();
    if (group >= 0 && group < mNbVoices)
        return group;
    NV_LOG_LOC("parameters", kLogError, "GroupVoiceManager : Invalid Value for GroupID recorded for combobox ",
               combobox->getName().toStdString(), " : ", group);
    return 0;
}

void GroupVoiceManager::GroupChanged()
{
    NV_LOG("gui", kLogNotice, "GroupVoiceManager : GroupChanged ");
    // Several buttons can be lit at once: with voices in groups 0, 1 and 0 and group 0 edited, the
    // first and third are on.
    for (const Voice& voice : mVoices)
        voice.mEditButton->SetToggleState(GetVoiceGroupIdx(voice.mIndex) == mCurrentEditedGroup);
    // Fired last, so receivers find the buttons already up to date. It also fires when the edited
    // group is the same as before.
    mCurrentEditedGroupChanged(mCurrentEditedGroup);
}

std::set<int32_t> GroupVoiceManager::GetUsedGroups()
{
    // The set drops duplicates and sorts: voices in groups 2, 0 and 2 give {0, 2}, which is also
    // the order in the menu.
    std::set<int32_t> groups;
    for (const Voice& voice : mVoices)
        groups.insert(GetVoiceGroupIdx(voice.mIndex));
    return groups;
}

void GroupVoiceManager::EditFirstVoiceGroup()
{
    // Without voices the edited group stays as it is, but receivers are still notified.
    if (!mVoices.empty())
        mCurrentEditedGroup = GetVoiceGroupIdx(0);
    GroupChanged();
}

void GroupVoiceManager::InitAfterAllGUILoaded()
{
    EditFirstVoiceGroup();
}

void GroupVoiceManager::UpdateViewFromModel(int32_t paramId)
{
    const int32_t group = GetParameterController(paramId).GetItemIndex();
    // A value that names the group already being edited ends here, so it causes no second signal.
    if (group == mCurrentEditedGroup)
        return;
    mCurrentEditedGroup = group;
    GroupChanged();
}

void GroupVoiceManager::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    const LifeWatch self = GetLifeWatch();
    for (size_t i = 0; i < mVoices.size() && self.IsAlive(); ++i) {
        // A button click changes only which group is edited. A combo box click changes nothing
        // yet; the assignment waits for the menu's result.
        if (mVoices[i].mButtonComponent == component) {
            mCurrentEditedGroup = GetVoiceGroupIdx(static_cast<int32_t>(i));
            GroupChanged();
        } else if (mVoices[i].mComboComponent == component) {
            ShowGroupMenu(static_cast<int32_t>(i));
            return;
        }
    }
}

void GroupVoiceManager::onSmartComponentDeleted(SmartComponent* component)
{
    // The loss of one widget drops all voices, not just its own. The list is emptied before the
    // listeners are removed, so a call arriving meanwhile finds no voices. The deleted component
    // itself is only compared, never called.
    std::vector<Voice> voices = std::move(mVoices);
    mVoices.clear();
    for (const Voice& voice : voices)
        for (SmartComponent* widget : {voice.mButtonComponent, voice.mComboComponent})
            if (widget != component)
                widget->RemoveListener(this);
}

void GroupVoiceManager::ShowGroupMenu(int32_t voice)
{
    if (voice < 0 || static_cast<size_t>(voice) >= mVoices.size())
        return;
    const std::set<int32_t> used = GetUsedGroups();
    juce::PopupMenu menu;
    menu.addSectionHeader("Assign To");
    for (int32_t group : used)
        menu.addItem(group + 1, juce::String::fromUTF8((mGroupPrefix + std::to_string(group + 1)).c_str()), true,
                     false);
    // A new group is offered only while one is free. With 4 voices in groups {0, 2} its id is 5,
    // which OnMenuResult turns into 4, equal to mNbVoices.
    if (static_cast<int64_t>(used.size()) != mNbVoices) {
        menu.addSeparator();
        menu.addItem(mNbVoices + 1, kCreateNewGroup);
    }
    const auto options =
        juce::PopupMenu::Options().withTargetComponent(mVoices[static_cast<size_t>(voice)].mComboComponent);
    // The result arrives later, so the callback is wrapped by the life token and carries the voice
    // as an index, which OnMenuResult checks against the list again.
    GetPresenter().ShowMenu(menu, options,
                            GetLifeToken().Guard([this, voice](int result) { OnMenuResult(voice, result); }));
}

void GroupVoiceManager::OnMenuResult(int32_t voice, int result)
{
    // The widgets may have gone while the menu was open.
    if (voice < 0 || static_cast<size_t>(voice) >= mVoices.size())
        return;
    // A dismissed menu gives -1 here, takes the branch for existing groups and stops at the check
    // of target below.
    const int32_t chosen = result - 1;
    int32_t target = chosen;
    if (chosen == mNbVoices) {
        const std::set<int32_t> used = GetUsedGroups();
        int32_t free = -1;
        // Takes the lowest free group: with 4 voices and groups {0, 1, 3} in use, free becomes 2.
        // Usage is read afresh, as it may have changed while the menu was open; if no group is
        // left, nothing is assigned.
        for (int32_t group = 0; group < mNbVoices; ++group)
            if (used.count(group) == 0) {
                free = group;
                break;
            }
        NV_LOG("gui", kLogNotice, "Assign Voice ", voice, " to NEW group ", free);
        if (free < 0)
            return;
        if (!mPresetManager) {
            NV_LOG_LOC("gui", kLogError, "no preset manager: the new group keeps its own settings");
        } else {
            try {
                // The copy must come before the assignment, while mCurrentEditedGroup still names
                // the source group. A failure is only logged, and the voice moves to the new group
                // all the same.
                mPresetManager->CopyPresetChild(mCurrentEditedGroup, free);
            } catch (const std::exception& error) {
                NV_LOG_LOC("gui", kLogError, error.what());
            }
        }
        target = free;
    } else {
        NV_LOG("gui", kLogNotice, "Assign Voice ", voice, " to group ", chosen);
    }
    // The voice index is tested again because the preset copy has run since the first check.
    if (target < 0 || static_cast<size_t>(voice) >= mVoices.size())
        return;
    const LifeWatch self = GetLifeWatch();
    mVoices[static_cast<size_t>(voice)].mGroupCombobox->SetParamFromIndex(target);
    // Setting the parameter can set off other callbacks, so the watch is taken before it. IsAlive
    // has to be tested first, since mVoices is a member and must not be read once the manager is
    // gone.
    if (!self.IsAlive() || mVoices.empty())
        return;
    // The group just assigned becomes the edited one, even if the parameter call above has led to
    // another group being selected.
    mCurrentEditedGroup = target;
    GroupChanged();
}

} // namespace Norvane::JuceNorvaneLib
