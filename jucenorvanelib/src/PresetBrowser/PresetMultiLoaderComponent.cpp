/*
 * Manages the rows that edit the children of one preset slot, each row being a loader with
 * optional buttons, and gathers rows into groups that share a preset. Rows are bound by name once
 * the child components exist, then filled from the preset manager, which is the source for every
 * full refresh. User actions go the other way: a pick, step, save or reset changes the manager's
 * child, then the row's id and loader, and finally the signals that show which rows are being
 * edited. A row's id, its loader's preset and the manager's list of edited children have to be
 * kept in step by each of these paths.
 */
#include "PresetBrowser/PresetMultiLoaderComponent.h"

#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "PresetBrowser/PresetBrowser.h"
#include "PresetBrowser/PresetLoaderComponent.h"
#include "dialogs/MessagePopup.h"
#include "dialogs/Presenter.h"
#include "widgets/Button.h"
#include "widgets/ElementReader.h"

#include "CException.h"
#include "CLog.h"

#include <stdexcept>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kFunction = "Norvane::JuceNorvaneLib::PresetMultiLoaderComponent::UpdateAfterChildrenLoading";
constexpr const char* kResetPack = "Factory";

} // namespace

PresetMultiLoaderAttributes PresetMultiLoaderComponent::GetMultiLoaderAttributes(XmlNode* node, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const XmlNode* style = ElementReader::StyleOf(node, context);
    PresetMultiLoaderAttributes attributes;
    // The number passed last is the largest int32_t, so a count up to that value survives the
    // cast.
    attributes.mNbChild = static_cast<int32_t>(GetMandatoryDoubleAttribute(
        "nb-child", node, style, context.mNumericConstants, ElementName(node), 2147483647.0));
    attributes.mSingleType = GetStringAttribute("single-type", node, style, "single", context.mConstants);
    attributes.mResetPresetName = GetStringAttribute("reset-preset-name", node, style, "", context.mConstants);
    return attributes;
}

SmartComponent* PresetMultiLoaderComponent::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    IPresetManager* manager = builder.GetPresetManager();
    if (!manager)
        NV_THROW("presetmultiloader " + name + " needs the interface's preset manager");
    return new PresetMultiLoaderComponent(name, *manager, GetMultiLoaderAttributes(node, builder),
                                          builder.GetSlotIndex());
}

PresetMultiLoaderComponent::PresetMultiLoaderComponent(const std::string& name, IPresetManager& presetManager,
                                                       PresetMultiLoaderAttributes attributes, int32_t slot)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mPresetManager(presetManager), mSlot(slot),
      mAttributes(std::move(attributes))
{
    // The manager refers to this object from here on; the destructor has to undo it with
    // RemoveListener.
    mPresetManager.AddListener(this);
    RegisterSignal<void(int, int)>("Children_State_Changed", &mChildrenStateChanged);
    RegisterSignal<void(const std::string&)>("CurrentGroupChanged_PresetName", &mCurrentGroupPresetName);
    RegisterSignal<void(const std::string&)>("CurrentGroupChanged_Id", &mCurrentGroupId);
    RegisterSignal<void(int)>("SingleWasReset", &mSingleWasReset);
    RegisterSlot<void(const std::string&)>("presetchanged",
                                           [this](const std::string& loader) { CopyPresetToPart(loader); });
    // The manager is told first, then the row and its group are marked. The row counts from 0, as
    // in mParts.
    RegisterSlot<void(int)>("presetmodified", [this](int row) {
        mPresetManager.NotifyCurrentPresetModified(row);
        MarkPartModified(row);
    });
    // The text these two slots receive is ignored; only the direction matters.
    RegisterSlot<void(const std::string&)>("EditPreviousGroup", [this](const std::string&) { EditGroup(-1); });
    RegisterSlot<void(const std::string&)>("EditNextGroup", [this](const std::string&) { EditGroup(1); });
    RegisterSlot<void(const std::string&, int)>(
        "SetSingleName", [this](const std::string& text, int row) { SetGroupPresetName(text, row); });
}

PresetMultiLoaderComponent::~PresetMultiLoaderComponent()
{
    // Life ends before the listeners are removed. The six components listed below are the ones
    // that got this object as listener while the rows were built; the loader is absent because it
    // is tied by a signal connection instead.
    EndLife();
    mPresetManager.RemoveListener(this);
    for (MultiLoaderPart& part : mParts)
        for (SmartComponent* component : std::initializer_list<SmartComponent*>{
                 part.mNext, part.mPrevious, part.mSave, part.mReset, part.mSingle, part.mGroupComponent})
            if (component)
                component->RemoveListener(this);
}

// ---------------------------------------------------------------------------
// Building

void PresetMultiLoaderComponent::UpdateAfterChildrenLoading()
{
    // A second call would append every row again and register the listeners and connections twice,
    // so filled rows end it at once.
    if (!mParts.empty())
        return;
    for (int32_t i = 0; i < mAttributes.mNbChild; ++i) {
        // Component names count from 1 while rows count from 0: row 0 looks for each prefix
        // followed by "1".
        const std::string n = std::to_string(i + 1);
        const auto find = [&](const char* prefix) { return FindSmartDescendant(*this, prefix + n); };
        MultiLoaderPart part;
        part.mIndex = i;
        // A component that is missing or of another type gives null here. Buttons and the group
        // component are optional, so each use of them has to allow for null.
        part.mSingle = dynamic_cast<Button*>(find(kSinglePrefix));
        part.mPrevious = dynamic_cast<Button*>(find(kPreviousPrefix));
        part.mNext = dynamic_cast<Button*>(find(kNextPrefix));
        part.mSave = dynamic_cast<Button*>(find(kSavePrefix));
        part.mReset = dynamic_cast<Button*>(find(kResetPrefix));
        part.mGroupComponent = find(kGroupPrefix);
        part.mLoader = dynamic_cast<PresetLoaderComponent*>(find(kLoaderPrefix));
        for (SmartComponent* component : std::initializer_list<SmartComponent*>{
                 part.mNext, part.mPrevious, part.mSave, part.mReset, part.mSingle, part.mGroupComponent})
            if (component)
                component->AddListener(this);
        // The loader is the one mandatory component of a row. Since a row joins mParts only after
        // this check, the other methods use mLoader without testing it.
        if (!part.mLoader)
            throw CException(std::string("The PresetLoaderComponent has not been defined - ") + kLoaderPrefix + n,
                             kFunction, __LINE__);
        part.mLoader->GetPopupMenu().mShowFilterMenu = false;
        // This connection carries a pick from the loader's menu to CopyPresetToPart, which does
        // the actual loading. Without it a pick would change only the displayed name, hence the
        // exception.
        if (!SignalConnector(part.mLoader, this).Connect("ComponentChanged", "presetchanged"))
            throw CException("Cannot connect signal ComponentChanged from PresetLoaderComponent to slot "
                             "presetchanged from PresetMultiLoaderComponent",
                             kFunction, __LINE__);
        mParts.push_back(part);
    }
}

void PresetMultiLoaderComponent::InitAfterAllGUILoaded(SmartComponent* rootView)
{
    SmartComponent::InitAfterAllGUILoaded(rootView);
    // The popups are searched from the root view because they are shared and need not be
    // descendants of this component. A null root view counts as not found. Later uses call Get()
    // again and test the result.
    mSavePopup = WatchedPointer<PresetSavePopup>(
        rootView ? dynamic_cast<PresetSavePopup*>(FindSmartDescendant(*rootView, "PresetSavePopup")) : nullptr);
    if (!mSavePopup.Get())
        throw std::runtime_error("Mandatory component preset save popup not found in PresetMultiLoaderComponent");
    // Reset buttons need it; a failed save shows there too when it exists.
    mMessagePopup = WatchedPointer<MessagePopup>(
        rootView ? dynamic_cast<MessagePopup*>(FindSmartDescendant(*rootView, "MessagePopup")) : nullptr);
    for (const MultiLoaderPart& part : mParts)
        if (part.mReset && !mMessagePopup.Get())
            throw std::runtime_error("PresetMultiLoaderComponent: Mandatory component MessagePopup not found. "
                                     "(Required if you have Reset buttons)");
    // The first fill comes last, when the rows are bound and the popups are known.
    RefreshFromPresetManager();
}

// ---------------------------------------------------------------------------
// The slot's preset and children

PresetDataId PresetMultiLoaderComponent::GetSlotId() const
{
    const PresetData& current = mPresetManager.GetPresetState().mPresetData;
    // Slots count from 1: slot 2 of a preset with three children is mChildrenIds[1]. Slot 0, or
    // one past the children, stands for the current preset itself.
    if (mSlot >= 1 && static_cast<size_t>(mSlot) <= current.mChildrenIds.size())
        return current.mChildrenIds[static_cast<size_t>(mSlot - 1)];
    return current.mId;
}

std::vector<PresetDataId> PresetMultiLoaderComponent::GetSlotChildren() const
{
    const PresetData& current = mPresetManager.GetPresetState().mPresetData;
    if (mSlot >= 1 && static_cast<size_t>(mSlot) <= current.mChildrenIds.size()) {
        const auto index = static_cast<size_t>(mSlot - 1);
        // The slot can exist without an entry in the grandchildren list; it then has no children,
        // and RefreshFromPresetManager disables the rows.
        return index < current.mGrandChildrenIds.size() ? current.mGrandChildrenIds[index]
                                                        : std::vector<PresetDataId>();
    }
    return current.mChildrenIds;
}

PresetDataId PresetMultiLoaderComponent::GetPartPresetId(int32_t row) const
{
    const MultiLoaderPart* part = FindPart(row);
    // An unknown row gives a default id, so callers need no check of their own.
    return part ? part->mLoader->GetSelectedEntry().mId : PresetDataId();
}

const MultiLoaderPart* PresetMultiLoaderComponent::FindPart(int32_t row) const
{
    // The negative test must come before the cast, which would turn -1 into a huge index.
    if (row < 0 || static_cast<size_t>(row) >= mParts.size())
        return nullptr;
    return &mParts[static_cast<size_t>(row)];
}

// ---------------------------------------------------------------------------
// Refresh and groups

void PresetMultiLoaderComponent::RefreshFromPresetManager()
{
    const PresetDataId slotId = GetSlotId();
    NV_LOG("gui", kLogNotice, "PresetMultiLoaderComponent : the current preset has changed ", slotId.ToString());
    const std::vector<PresetDataId> children = GetSlotChildren();
    const bool hasChildren = !children.empty();
    for (MultiLoaderPart& part : mParts) {
        const auto index = static_cast<size_t>(part.mIndex);
        // Rows beyond the children fall back to the slot's own preset: with four rows and two
        // children, rows 2 and 3 show the slot's id.
        part.mId = index < children.size() ? children[index] : slotId;
        // Notification stays off here. With it on, ComponentChanged would run CopyPresetToPart and
        // load each preset into the manager it was just read from.
        part.mLoader->SetPreset(part.mId, false);
        part.mLoader->setEnabled(hasChildren);
        for (SmartComponent* component : std::initializer_list<SmartComponent*>{part.mNext, part.mPrevious, part.mSave,
                                                                                part.mReset, part.mGroupComponent})
            if (component)
                component->OpenOrClose(hasChildren ? 1 : 0);
    }
    // Groups are derived from the ids set in the loop above, and the signals depend on the groups,
    // so this order matters.
    ComputeGroups();
    SendSingleStateChanged();
}

// Rebuilds the groups by comparing preset names only, not packs or instruments. In a multi, rows
// named A, B, A, C get groups 0, 1, 0, 2 and display 1, 2, 1, 3. When the slot holds a single
// preset, every row is in group 0.
void PresetMultiLoaderComponent::ComputeGroups()
{
    mCurrentGroup = -1;
    const bool multi = GetSlotId().mMode != 0;
    std::vector<const MultiLoaderPart*> representatives;
    for (MultiLoaderPart& part : mParts) {
        if (multi) {
            // A row without a group component never joins an earlier group and opens its own, but
            // a later row that has one can still join it.
            const MultiLoaderPart* same = nullptr;
            if (part.mGroupComponent)
                for (const MultiLoaderPart* representative : representatives)
                    if (representative->mId.mName == part.mId.mName) {
                        same = representative;
                        break;
                    }
            if (same) {
                part.mGroup = same->mGroup;
            } else {
                part.mGroup = static_cast<int32_t>(representatives.size());
                // The stored pointers stay valid because mParts is not resized during the loop.
                representatives.push_back(&part);
            }
        } else {
            part.mGroup = 0;
        }
        if (part.mGroupComponent) {
            part.mGroupComponent->SetText(std::to_string(part.mGroup + 1));
            part.mGroupComponent->repaint();
        }
    }
    // Editing goes back to the first row's group, so each refresh drops the choice made with
    // EditGroup.
    if (!mParts.empty())
        mCurrentGroup = mParts.front().mGroup;
}

void PresetMultiLoaderComponent::SendSingleStateChanged()
{
    NV_LOG("gui", kLogNotice, "PresetMultiLoaderComponent : send single state changed ");
    const bool multi = GetSlotId().mMode != 0;
    const LifeWatch self = GetLifeWatch();
    for (size_t i = 0; i < mParts.size() && self.IsAlive(); ++i) {
        const MultiLoaderPart& part = mParts[i];
        // In a multi all rows of the current group are active. For a single preset all rows share
        // group 0, so the group cannot tell them apart and only row 0 is active.
        const bool active = multi ? part.mGroup == mCurrentGroup : part.mIndex == 0;
        mChildrenStateChanged(part.mIndex, active ? 1 : 0);
    }
    if (!self.IsAlive())
        return;
    for (const MultiLoaderPart& part : mParts)
        if (part.mGroup == mCurrentGroup) {
            // Only the first row of the current group is announced. Its name and group are copied
            // before the signal because a handler may destroy this component and the row with it.
            const std::string name = part.mId.mName + mPresetManager.GetModifiedMarker();
            const int32_t group = part.mGroup;
            mCurrentGroupPresetName(name);
            if (self.IsAlive())
                mCurrentGroupId(std::to_string(group + 1));
            return;
        }
}

// Returns one element per possible group number, as many as there are rows. Each holds a copy of
// the first row in that group, or -1 as index and group when the number is free. Groups 0, 1, 0, 2
// over four rows fill elements 0, 1 and 2 from rows 0, 1 and 3 and leave element 3 free.
std::vector<MultiLoaderPart> PresetMultiLoaderComponent::BuildGroupTable() const
{
    MultiLoaderPart empty;
    empty.mIndex = -1;
    empty.mGroup = -1;
    std::vector<MultiLoaderPart> table(mParts.size(), empty);
    for (const MultiLoaderPart& part : mParts) {
        if (part.mGroup < 0 || static_cast<size_t>(part.mGroup) >= table.size())
            continue;
        MultiLoaderPart& element = table[static_cast<size_t>(part.mGroup)];
        if (element.mGroup == -1)
            element = part;
    }
    return table;
}

void PresetMultiLoaderComponent::EditGroup(int32_t step)
{
    const std::vector<MultiLoaderPart> table = BuildGroupTable();
    const auto size = static_cast<int32_t>(table.size());
    // A group can be selected when it has rows, is not the current one, and its first row's single
    // button, if there is one, is switched on.
    const auto eligible = [&](int32_t i) {
        const MultiLoaderPart& element = table[static_cast<size_t>(i)];
        return element.mGroup != -1 && element.mGroup != mCurrentGroup &&
               (!element.mSingle || element.mSingle->GetToggleState());
    };
    // This stays -1 when no row belongs to the current group any more, for instance after its last
    // row was assigned elsewhere.
    int32_t current = -1;
    for (int32_t i = 0; i < size && current < 0; ++i)
        if (table[static_cast<size_t>(i)].mGroup == mCurrentGroup && mCurrentGroup != -1)
            current = i;
    int32_t found = -1;
    if (step >= 1) {
        // From the current group to the end, then from the start up to it.
        const int32_t start = current < 0 ? size : current;
        for (int32_t i = start + 1; i < size && found < 0; ++i)
            if (eligible(i))
                found = i;
        for (int32_t i = 0; i < start && found < 0; ++i)
            if (eligible(i))
                found = i;
    } else {
        // Mirror of the forward search: down from the current group, then from the end back to it.
        // With current at -1 the first loop is empty and the second covers the whole table.
        for (int32_t i = current - 1; i >= 0 && found < 0; --i)
            if (eligible(i))
                found = i;
        for (int32_t i = size - 1; i > current && found < 0; --i)
            if (eligible(i))
                found = i;
    }
    if (found >= 0) {
        mCurrentGroup = table[static_cast<size_t>(found)].mGroup;
        SendSingleStateChanged();
    } else if (current >= 0) {
        // No other group qualifies, so the current one is announced again unchanged.
        SendSingleStateChanged();
    } else {
        NV_LOG("gui", kLogNotice, "PresetMultiLoaderComponent : No free group - dont change the active one's");
    }
}

// ---------------------------------------------------------------------------
// Loading into parts

void PresetMultiLoaderComponent::StorePartsInPresetManager()
{
    // The list keeps the length the manager gave it. Entries beyond the rows stay as they were,
    // and rows beyond the list are not stored.
    std::vector<PresetDataId> list = mPresetManager.GetCurrentEditedChildrenIds();
    for (size_t i = 0; i < list.size() && i < mParts.size(); ++i)
        list[i] = mParts[i].mId;
    mPresetManager.SetCurrentEditedChildrenIds(list);
}

// Loads the preset selected in the named loader into every row of that loader's group, the source
// row included. The pick of a menu therefore reaches the manager only here.
void PresetMultiLoaderComponent::CopyPresetToPart(const std::string& loaderName)
{
    const MultiLoaderPart* source = nullptr;
    for (const MultiLoaderPart& part : mParts)
        if (part.mLoader->getName().toStdString() == loaderName) {
            source = &part;
            break;
        }
    if (!source)
        return;
    const PresetMenuEntry entry = source->mLoader->GetSelectedEntry();
    // Index -1 on a multi preset means the whole multi rather than one of its parts, and a row can
    // hold only one part.
    if (entry.mId.mMode == 1 && entry.mPartIndex == -1) {
        NV_LOG_LOC("gui", kLogError, "Cannot copy a complete multi into a part of a multi");
        return;
    }
    const int32_t group = source->mGroup;
    for (MultiLoaderPart& part : mParts) {
        // Groups are not recomputed here. A group that receives the same preset as another stays
        // separate until the next refresh merges them by name.
        if (part.mGroup != group)
            continue;
        mPresetManager.LoadPresetIntoChild(entry.mId, entry.mPartIndex, part.mIndex);
        part.mLoader->SetPreset(entry.mId, false);
        part.mId = entry.mId;
    }
    StorePartsInPresetManager();
    SendSingleStateChanged();
}

void PresetMultiLoaderComponent::MarkPartModified(int32_t row)
{
    const MultiLoaderPart* part = FindPart(row);
    if (!part)
        return;
    const std::string marker = mPresetManager.GetModifiedMarker();
    const std::string text = part->mLoader->GetText();
    // This has to be read before ShowModifiedMarker, which adds the marker itself. The group's
    // name signal is then sent only on the change from unmarked to marked, not on each further
    // edit.
    const bool marked = !text.empty() && text.substr(text.size() - 1) == marker;
    part->mLoader->ShowModifiedMarker();
    for (const MultiLoaderPart& other : mParts)
        if (&other != part && other.mGroup == part->mGroup)
            other.mLoader->ShowModifiedMarker();
    if (!marked && part->mGroup == mCurrentGroup)
        mCurrentGroupPresetName(part->mId.mName + marker);
}

void PresetMultiLoaderComponent::SetGroupPresetName(const std::string& name, int32_t row)
{
    const MultiLoaderPart* part = FindPart(row);
    // The row needs a child in the slot as well as a place in mParts, because rows beyond the
    // children only show the slot's own preset.
    if (!part || static_cast<size_t>(row) >= GetSlotChildren().size())
        return;
    const int32_t group = part->mGroup;
    for (MultiLoaderPart& member : mParts) {
        if (member.mGroup != group || static_cast<size_t>(member.mIndex) >= GetSlotChildren().size())
            continue;
        // The row carries the new name before the manager's notice marks it modified.
        member.mId.mName = name;
        mPresetManager.SetChildPresetName(name, mSlot, member.mIndex);
        // The id is read back because the manager holds the valid one after the rename. The list
        // is fetched again and its size checked, as the call may have changed it.
        const std::vector<PresetDataId> children = GetSlotChildren();
        if (static_cast<size_t>(member.mIndex) < children.size()) {
            member.mId = children[static_cast<size_t>(member.mIndex)];
            member.mLoader->SetPreset(member.mId, false);
        }
        // SetPreset has just replaced the text with the plain name, so the marker has to be added
        // after it.
        member.mLoader->ShowModifiedMarker();
    }
}

// Resets one row only; other rows of its group keep their presets. It returns true on every path,
// also when there was nothing to reset, and that value is passed on as the result of the popup's
// Reset button.
bool PresetMultiLoaderComponent::ResetPart(int32_t row)
{
    if (!FindPart(row) || static_cast<size_t>(row) >= GetSlotChildren().size()) {
        NV_LOG_LOC("gui", kLogWarning, "no part ", row, " to reset in ", getName().toStdString());
        return true;
    }
    MultiLoaderPart& part = mParts[static_cast<size_t>(row)];
    part.mLoader->ClearPreset();
    if (!mAttributes.mResetPresetName.empty()) {
        PresetDataId id;
        id.mName = mAttributes.mResetPresetName;
        id.mPack = kResetPack;
        id.mIsFactory = false;
        // The instrument is kept from the row's former id, so part.mId must not be overwritten
        // before this point.
        id.mInstrumentId = part.mId.mInstrumentId;
        mPresetManager.LoadPresetIntoChild(id, 0, row);
        const std::vector<PresetDataId> children = GetSlotChildren();
        // The row takes the id the manager now reports for the child, not the one built above.
        if (static_cast<size_t>(row) < children.size()) {
            part.mLoader->SetPreset(children[static_cast<size_t>(row)], false);
            part.mId = children[static_cast<size_t>(row)];
        }
    } else {
        mPresetManager.ResetPresetChild(row);
    }
    // A handler of the reset signal may destroy this component; the rows are stored and announced
    // only if it still lives.
    const LifeWatch self = GetLifeWatch();
    mSingleWasReset(row);
    if (!self.IsAlive())
        return true;
    StorePartsInPresetManager();
    SendSingleStateChanged();
    return true;
}

// ---------------------------------------------------------------------------
// Clicks, menus and popups

void PresetMultiLoaderComponent::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    for (const MultiLoaderPart& part : mParts) {
        const int32_t row = part.mIndex;
        // The single button is handled through its toggle state, which EditGroup reads, so a click
        // needs no action here.
        if (component == part.mSingle)
            return;
        if (component == part.mGroupComponent) {
            ShowAssignMenu(row);
            return;
        }
        if (component == part.mPrevious || component == part.mNext) {
            PresetPopupMenu& menu = part.mLoader->GetPopupMenu();
            const size_t position = component == part.mNext ? menu.SelectNextPreset() : menu.SelectPreviousPreset();
            // A position outside the entries means there was no preset to step to, and the row
            // stays as it is.
            if (position < menu.GetEntries().size()) {
                PresetLoaderComponent* loader = part.mLoader;
                // Notify is off because CopyPresetToPart is called directly afterwards; with it
                // on, the connected slot would load the preset a second time.
                loader->SetPreset(loader->GetSelectedEntry().mId, false);
                CopyPresetToPart(loader->getName().toStdString());
            }
            return;
        }
        if (component == part.mSave) {
            // PopupSaveOk receives only the id, so the row being saved is remembered here. The
            // popup gets the number counted from 1.
            mSavingPart = row;
            if (PresetSavePopup* popup = mSavePopup.Get()) {
                popup->Prepare(GetPartPresetId(row), this, row + 1);
                popup->Open("");
            }
            return;
        }
        if (component == part.mReset) {
            AskReset(row);
            return;
        }
    }
}

void PresetMultiLoaderComponent::AskReset(int32_t row)
{
    MessagePopup* popup = mMessagePopup.Get();
    if (!popup)
        throw std::runtime_error("PresetMultiLoaderComponent: MessagePopup not found. (Required if you have Reset "
                                 "buttons)");
    // The same popup also shows save failures, so what an earlier use left in it is cleared before
    // it is filled.
    popup->Reset();
    if (Button* title = popup->GetTitle())
        title->SetText("Reset");
    if (popup->GetMessage())
        popup->SetMessage("Are you sure you want to reset this " + mAttributes.mSingleType + " ?");
    // The button can be pressed after this component is gone. The watch is tested first, and in
    // that case the callback yields true without touching this.
    popup->SetButton(
        0, "Reset", [watch = GetLifeWatch(), this, row] { return !watch.IsAlive() || ResetPart(row); }, true);
    popup->SetButton(1, "Cancel", {}, true);
    popup->Open("");
}

void PresetMultiLoaderComponent::ShowAssignMenu(int32_t row)
{
    const MultiLoaderPart* part = FindPart(row);
    if (!part)
        return;
    const std::vector<MultiLoaderPart> table = BuildGroupTable();
    juce::PopupMenu menu;
    menu.addSectionHeader(kAssignTo);
    int32_t free = -1;
    for (size_t j = 0; j < table.size(); ++j) {
        const std::string number = std::to_string(j + 1);
        // Item ids are the group number plus 1, because a menu reports 0 when it is dismissed.
        // With groups 0 and 2 in use among four rows, the items are 1 and 3, and a new group gets
        // id 2, the lowest free number.
        if (table[j].mGroup != -1)
            menu.addItem(static_cast<int>(j + 1),
                         juce::String::fromUTF8(("G" + number + ": " + table[j].mId.mName).c_str()));
        else if (free < 0)
            free = static_cast<int32_t>(j);
    }
    menu.addSeparator();
    if (free >= 0) {
        menu.addItem(free + 1, kCreateNewGroup);
    } else {
        // No number left: shown, but it cannot be chosen (its id lies past the groups).
        menu.addItem(static_cast<int>(table.size() + 1), kCreateNewGroup, false);
    }
    juce::PopupMenu::Options options;
    if (part->mGroupComponent)
        options = options.withTargetComponent(part->mGroupComponent);
    // The menu answers later, so both the component's life and, in AssignToGroup, the row are
    // checked again.
    GetPresenter().ShowMenu(menu, options, [watch = GetLifeWatch(), this, row](int result) {
        if (watch.IsAlive())
            AssignToGroup(row, result);
    });
}

void PresetMultiLoaderComponent::AssignToGroup(int32_t row, int result)
{
    if (!FindPart(row))
        return;
    // The table is built before the row's group changes, so its element tells whether the target
    // was in use before the move.
    const std::vector<MultiLoaderPart> table = BuildGroupTable();
    const int32_t position = result - 1;
    // Drops a dismissed menu, where 0 becomes position -1, and an id past the groups.
    if (position < 0 || static_cast<size_t>(position) >= table.size())
        return;
    const MultiLoaderPart& element = table[static_cast<size_t>(position)];
    NV_LOG("gui", kLogNotice, "Assign Voice to group ", element.mGroup, " not yet assigned");
    MultiLoaderPart& part = mParts[static_cast<size_t>(row)];
    part.mGroup = position;
    if (part.mGroupComponent) {
        part.mGroupComponent->SetText(std::to_string(result));
        part.mGroupComponent->repaint();
    }
    // A free number has no row to copy from: the row opens a new group and keeps its preset.
    if (element.mIndex < 0)
        return;
    const int32_t source = element.mIndex;
    NV_LOG("gui", kLogNotice, "Copy voice ", source, " to ", row, " onto group ", element.mGroup);
    // Joining a used group means taking over its preset. The id comes from the first row of that
    // group, and the manager copies the child's content at the end.
    const PresetDataId id = mParts[static_cast<size_t>(source)].mId;
    part.mLoader->SetPreset(id, false);
    part.mId = id;
    StorePartsInPresetManager();
    SendSingleStateChanged();
    mPresetManager.CopyPresetChild(source, row);
}

void PresetMultiLoaderComponent::PopupSaveOk(const PresetDataId& id)
{
    if (!FindPart(mSavingPart))
        return;
    MultiLoaderPart& part = mParts[static_cast<size_t>(mSavingPart)];
    // The values come from the edited child, while the id is replaced by the one chosen in the
    // popup.
    PresetData preset = mPresetManager.GetChildPresetData(part.mLoader->GetSelectedEntry().mId, mSavingPart);
    preset.mId = id;
    // The values of one part make a single preset, whatever the part was loaded from.
    preset.mId.mMode = 0;
    // An empty name or pack saves nothing and shows no message; the refresh at the end still runs.
    if (!preset.mId.mName.empty() && !preset.mId.mPack.empty()) {
        mPresetManager.UpdateProductVersions(preset);
        bool saved = false;
        try {
            saved = mPresetManager.SavePresetFileAndUpdatePresetList(preset, 0);
        } catch (const std::exception& e) {
            // An exception is logged and then treated like a returned false, so both end in the
            // same failure message.
            NV_LOG_LOC("preset", kLogError, "saving the part failed: ", e.what());
        }
        if (saved) {
            part.mLoader->SetPreset(preset.mId, false);
            // The saved file is a single preset, so the menu's part goes back to 0 before
            // CopyPresetToPart reads the selected entry and loads it into the whole group.
            part.mLoader->GetPopupMenu().mCurrentPart = 0;
            CopyPresetToPart(part.mLoader->getName().toStdString());
        } else {
            ShowSaveFailure(preset.mId);
        }
    }
    // Runs after success, failure and an incomplete id alike, so the rows end up showing what the
    // manager holds.
    RefreshFromPresetManager();
}

void PresetMultiLoaderComponent::ShowSaveFailure(const PresetDataId& id)
{
    const std::string text = "The preset " + id.mName + " could not be saved.";
    NV_LOG_LOC("preset", kLogError, text, " ", id.ToString());
    MessagePopup* popup = mMessagePopup.Get();
    // The message popup is mandatory only with reset buttons. Without it the manager shows the
    // text, so the failure is reported either way.
    if (!popup) {
        mPresetManager.ShowUserMessage(text);
        return;
    }
    popup->Reset();
    if (Button* title = popup->GetTitle())
        title->SetText("Error");
    popup->SetMessage(text);
    popup->Open("");
}

// ---------------------------------------------------------------------------
// Preset manager notices

void PresetMultiLoaderComponent::PresetChanged()
{
    // The whole preset may be different, so ids, groups and signals are all rebuilt.
    RefreshFromPresetManager();
}

void PresetMultiLoaderComponent::PresetIdChanged(const PresetDataId&, int32_t slot, int32_t child)
{
    // Notices for other slots are ignored, as are those with child -1, which name no row. Other
    // children outside the rows are dropped by FindPart.
    if (slot == mSlot && child != -1)
        MarkPartModified(child);
}

} // namespace Norvane::JuceNorvaneLib
