/*
 * Shows the playlists of the preset browser as a list of items, closed by one extra entry into
 * which the name of a new playlist is typed. The browser controller holds the data: adding,
 * renaming, deleting, moving and dropping presets go to it first, and the items are then updated
 * or rebuilt from what it returns. Item i stands for entry i of Playlists(), whose mIdx may differ
 * from i when numbers are left free. The selection is held as an mIdx in mSelectedPlaylist and as
 * label texts in mSelected, which have to change together.
 */
#include "PresetBrowser/PlaylistComponent.h"

#include "DeclarativeUI/UIBuilder.h"
#include "Preset/IPresetManager.h"
#include "PresetBrowser/FilterQueries.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "PresetBrowser/PresetBrowserResultList.h"
#include "dialogs/MessagePopup.h"
#include "widgets/ComponentFlasher.h"
#include "widgets/ElementReader.h"
#include "widgets/TextBox.h"
#include "widgets/ZoomableComponent.h"

#include "CLog.h"

#include <algorithm>
#include <stdexcept>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

// Playlist numbers and positions inside a playlist are both checked against this limit, so either
// runs from 0 to 127.
constexpr int kPositionCount = 128;
constexpr int kAutoScrollSpeed = 10000;
// The first step comes almost at once; the later ones are spaced by kFlashStepMs.
constexpr int kFirstFlashMs = 10;
constexpr int kFlashStepMs = 100;

std::string Trimmed(const std::string& text)
{
    // Cuts spaces and tabs at both ends; text of nothing else gives an empty string. For "  Live "
    // first is 2 and the last kept character is at 5, so 5 - 2 + 1 = 4 characters remain.
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

SmartComponent* PlaylistComponent::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    SmartFilledAttributes attributes = ReadSmartFilledAttributes(node, context);
    // This reader is given no style, so the edit width comes from the node itself or falls back to
    // 100.
    const ElementReader own{node, nullptr, context};
    attributes.mEditWidth = own.Has("edit-width") ? static_cast<int>(own.Number("edit-width")) : 100;
    // The browser may be null; the methods that use it test for that and then act as if there were
    // no playlists.
    PresetBrowserController* browser =
        builder.GetPresetManager() ? builder.GetPresetManager()->FindPresetBrowserController() : nullptr;
    auto* pane = new PlaylistComponent(name, attributes, browser, builder.GetSlotIndex());
    const ElementReader read{node, ElementReader::StyleOf(node, context), context};
    pane->mCheckZoomableAncestor = read.Bool("check-grand-grand-grand-parent", true);
    return pane;
}

PlaylistComponent::PlaylistComponent(const std::string& name, const SmartFilledAttributes& attributes,
                                     PresetBrowserController* browser, int32_t builderSlot)
    : EditableSmartFilledComponent(name, attributes, browser), mBuilderSlot(builderSlot)
{
    // Labels carry the playlist numbers: every item is a value of the pane.
    mAttributes.mNotMatching = ENotMatching::kShow;
    // The line that marks a drop place belongs to this pane, which deletes it in the destructor.
    // It ignores the mouse, so that it does not get between the pointer and the items under it.
    mDraggingLine = new SmartComponent(name + "_DraggingLine");
    addChildComponent(mDraggingLine);
    mDraggingLine->setVisible(false);
    mDraggingLine->setInterceptsMouseClicks(false, false);
    RegisterSignal<void()>("UpdatePresetInfo", &mUpdatePresetInfo);
    RegisterSignal<void(int)>("ShowOrHideRenumberPlaylists", &mShowOrHideRenumber);
    RegisterSlot<void()>("RenumberPlaylists", [this] { PromptRenumberPlaylists(); });
    RegisterSlot<void(int)>("StartDraggingPresetList", [this](int count) { HighlightAcceptingPlaylists(count); });
}

PlaylistComponent::~PlaylistComponent()
{
    // The timer goes first because its callback paints the items that the next call deletes.
    stopTimer();
    DestroyItems();
    mListeners.clear();
    delete mDraggingLine;
    EndLife();
}

void PlaylistComponent::DestroyItems()
{
    for (FilterItem* item : mItems) {
        // The pane leaves the listener lists before the item and its small buttons are deleted.
        // Either button may be null.
        item->GetTextBox().RemoveListener(this);
        for (Button* small : {item->GetDeleteButton(), item->GetEditButton()})
            if (small)
                small->RemoveListener(this);
        item->RemoveListener(this);
        // When the child released by name is this item, the unique_ptr deletes it at the end of
        // the pass; otherwise it is deleted by hand. Either way it is freed once.
        std::unique_ptr<SmartComponent> owned(ReleaseChildComponent(item->getName().toStdString()));
        if (owned.get() != item)
            delete item;
    }
    // The used count goes to zero along with the items. RefillPlaylists relies on this to rebuild
    // a list whose length has not changed.
    mItems.clear();
    mUsedCount = 0;
    mHoveredIndex = -1;
}

std::string PlaylistComponent::FormatPlaylistLabel(int32_t index, const std::string& name)
{
    // The stored index counts from 0 and the label from 1: index 0 named "Live" reads "1 - Live".
    return std::to_string(index + 1) + " - " + name;
}

std::vector<PlaylistItem> PlaylistComponent::Playlists() const
{
    // The caller gets its own copy, so it can go on looping over it while it changes playlists in
    // the browser.
    return mBrowser ? mBrowser->GetPlaylists() : std::vector<PlaylistItem>{};
}

std::pair<std::string, int32_t> PlaylistComponent::GetPlaylistInfo(size_t i) const
{
    const auto playlists = Playlists();
    // The new-playlist entry has no playlist behind it and ends up here; callers recognise it by
    // the negative index.
    if (i >= playlists.size())
        return {"", -1};
    return {playlists[i].mName, playlists[i].mIdx};
}

std::string PlaylistComponent::GetSelectedPlaylistName() const
{
    // Compared by mIdx and not by place in the list, since the two differ once there are gaps.
    for (const PlaylistItem& playlist : Playlists())
        if (playlist.mIdx == mSelectedPlaylist)
            return playlist.mName;
    return {};
}

// ---------------------------------------------------------------------------
// Filling

SqlFragment PlaylistComponent::BuildFillQuery(const SqlFragment&, const SqlFragment&, const std::string&)
{
    // The filter arguments are ignored: the playlists shown depend on the product alone, with
    // product 1 when there is no browser.
    return FilterQueries::BuildPlaylistsFillQuery(mBrowser ? mBrowser->GetHostProductId() : 1);
}

void PlaylistComponent::SetItems(const std::vector<std::string>& names, bool updateMatching, bool)
{
    RefillPlaylists(names, updateMatching);
}

void PlaylistComponent::RefillFromController()
{
    std::vector<std::string> names;
    for (const PlaylistItem& playlist : Playlists())
        names.push_back(playlist.mName);
    RefillPlaylists(names, true);
}

void PlaylistComponent::RefillPlaylists(const std::vector<std::string>& names, bool updateMatching)
{
    std::vector<std::string> values = names;
    values.push_back(GetNewItemLabel());
    // Only the number of items is compared. Three playlists and the new entry make 4 values; if 4
    // items are in use, nothing is rebuilt, even when names or numbers have changed. A caller that
    // moved or renumbered playlists must therefore call DestroyItems first.
    if (values.size() == mUsedCount)
        return;
    mSelected.clear();
    DestroyItems();
    // The base class makes the items from the bare names; ConfigurePlaylistItem then replaces each
    // text with its numbered label, which is why mMatching is emptied and filled again with
    // labels.
    SmartFilledComponent::SetItems(values, updateMatching, false);
    const auto playlists = Playlists();
    mMatching.clear();
    // Written as i + 1 < mUsedCount so that a count of zero does not wrap around; the last item is
    // the new entry and is set up separately.
    for (size_t i = 0; i + 1 < mUsedCount; ++i)
        ConfigurePlaylistItem(i, playlists);
    mMatching.insert(GetNewItemLabel());
    ResetNewPlaylistEntry();
    UpdateRenumberVisibility();
    UpdateHeightToFit();
}

void PlaylistComponent::CloseItemEditor(FilterItem& item)
{
    // Leaves the item as one that can be selected but not typed into. The edit button turns both
    // settings on again in onSmartComponentClicked.
    item.GetTextBox().GetEditor().setEnabled(false);
    item.SetEditable(false);
    if (item.IsEditorOpen())
        item.CloseEditor();
}

void PlaylistComponent::ConfigurePlaylistItem(size_t i, const std::vector<PlaylistItem>& playlists)
{
    if (i >= mUsedCount)
        return;
    FilterItem& item = *mItems[i];
    CloseItemEditor(item);
    // An item without a playlist gets index -1, which gives it the label "0 - ", a count of 0 and
    // no selection.
    const PlaylistItem playlist = i < playlists.size() ? playlists[i] : PlaylistItem{"", -1};
    const std::string label = FormatPlaylistLabel(playlist.mIdx, playlist.mName);
    item.SetText(label);
    mMatching.insert(label);
    item.SetTextColorInactive(mForegroundColour == NoColour ? juce::Colours::white : mForegroundColour);
    item.mJustification = mJustification;
    item.SetFont(mFont.withHeight(mFont.getHeight() * mScale));
    // Removed before it is added, so that configuring the same item again does not register the
    // pane twice. The small buttons below are handled alike.
    item.GetTextBox().RemoveListener(this);
    item.GetTextBox().AddListener(this);
    item.SetDraggable(true, kPlaylistDragDescription);
    item.SetStateBackgrounds(mAttributes.mItemBgColour, mAttributes.mItemActiveColour);
    for (Button* small : {item.CreateDeleteButton(), item.CreateEditButton()}) {
        small->RemoveListener(this);
        small->AddListener(this);
    }
    const std::string count =
        "(" + std::to_string(mBrowser && playlist.mIdx >= 0 ? mBrowser->CountPlaylistPresets(playlist.mIdx) : 0) + ")";
    item.CreateOptionalText(count);
    // The index is tested for being negative because mSelectedPlaylist is -1 when nothing is
    // selected, and an item without a playlist would match it.
    item.SetToggleState(playlist.mIdx >= 0 && playlist.mIdx == mSelectedPlaylist);
    if (item.GetToggleState())
        mSelected.insert(label);
    item.ResizeSmartComponent();
    item.repaint();
}

void PlaylistComponent::ResetNewPlaylistEntry()
{
    if (mUsedCount == 0)
        return;
    FilterItem& entry = *mItems[mUsedCount - 1];
    entry.SetText(GetNewItemLabel());
    // Unlike the playlist items, this entry stays editable, as typing into it is how a playlist is
    // made.
    entry.GetTextBox().GetEditor().setEnabled(true);
    entry.SetEditable(true);
    const juce::Colour active = mAttributes.mTextColourActive;
    if (active != NoColour)
        entry.SetTextColorInactive(active);
    entry.mJustification = juce::Justification::centredLeft;
    entry.SetStateBackgrounds(mAttributes.mItemBgColour, mAttributes.mItemActiveColour);
    entry.SetFont(mFont.withHeight(mFont.getHeight() * mScale));
    const int32_t next = mBrowser ? mBrowser->GetNextPlaylistIndex() : 0;
    // The entry is hidden once the browser has no index from 0 to 127 left to give.
    entry.setVisible(next >= 0 && next < kPositionCount);
    if (entry.IsEditorOpen())
        entry.CloseEditor();
    entry.SetToggleState(false);
    entry.repaint();
}

void PlaylistComponent::UpdatePlaylistCounts()
{
    const auto playlists = Playlists();
    for (size_t i = 0; i < PlaylistItemCount() && i < playlists.size(); ++i) {
        FilterItem& item = *mItems[i];
        if (item.GetOptionalText().empty() && !item.GetOptionalTextFlasher())
            continue;
        const std::string text =
            "(" + std::to_string(mBrowser ? mBrowser->CountPlaylistPresets(playlists[i].mIdx) : 0) + ")";
        // Compared before the text is replaced, so only a count that really changed flashes.
        if (text != item.GetOptionalText())
            if (ComponentFlasher* flasher = item.GetOptionalTextFlasher())
                flasher->StartFlash();
        item.CreateOptionalText(text);
    }
}

void PlaylistComponent::UpdateRenumberVisibility()
{
    // A used count of 1 means that only the new entry is there. The renumber control is offered
    // when some playlist's number differs from its place: indexes 0, 1, 3 differ at place 2, while
    // 0, 1, 2 do not. A hidden pane hides it too.
    if (isVisible() && mUsedCount != 1) {
        const auto playlists = Playlists();
        for (size_t i = 0; i + 1 < mUsedCount && i < playlists.size(); ++i)
            if (playlists[i].mIdx != static_cast<int32_t>(i)) {
                mShowOrHideRenumber(1);
                return;
            }
    }
    mShowOrHideRenumber(0);
}

void PlaylistComponent::visibilityChanged()
{
    SmartFilledComponent::visibilityChanged();
    UpdateRenumberVisibility();
}

// ---------------------------------------------------------------------------
// Selection

int PlaylistComponent::SetSelectedPlaylist(int32_t index)
{
    mSelected.clear();
    // Selecting the same index again only rebuilds mSelected from the toggled items and tells no
    // listener. Callers that have rebuilt the items set mSelectedPlaylist to -2 beforehand, a
    // value no playlist has, to get the full pass below.
    if (index == mSelectedPlaylist) {
        // The selected item stays the selected value.
        for (size_t i = 0; i < PlaylistItemCount(); ++i)
            if (mItems[i]->GetToggleState())
                mSelected.insert(mItems[i]->GetText());
        return 0;
    }
    // The selected entry was a row of the playlist shown before, so it does not carry over.
    mSelectedEntry = -1;
    mSelectedPlaylist = index;
    const auto playlists = Playlists();
    for (size_t i = 0; i < PlaylistItemCount(); ++i) {
        FilterItem& item = *mItems[i];
        if (i < playlists.size() && playlists[i].mIdx == index) {
            item.SetToggleState(true);
            item.ResizeSmartComponent();
            mSelected.insert(item.GetText());
        } else {
            CloseItemEditor(item);
            item.SetToggleState(false);
        }
    }
    EmitListenersColor();
    return 0;
}

void PlaylistComponent::SetSelectedEntry(int32_t row, bool force)
{
    if (row == -1 || force) {
        mSelectedEntry = row;
        return;
    }
    // The one case refused is an existing result row with an empty file path; the earlier entry
    // then stays selected. A row outside the results, or any row without a browser, is stored as
    // given.
    const auto* rows = mBrowser ? &mBrowser->GetResultRows() : nullptr;
    if (!rows || row < 0 || static_cast<size_t>(row) >= rows->size() ||
        !(*rows)[static_cast<size_t>(row)].mFilePath.empty())
        mSelectedEntry = row;
}

void PlaylistComponent::ClearSelection()
{
    SmartFilledComponent::ClearSelection();
    ResetNewPlaylistEntry();
    SetSelectedPlaylist(-1);
}

// ---------------------------------------------------------------------------
// Adding, renaming, deleting, renumbering

void PlaylistComponent::AddItem(const std::string& name)
{
    const int32_t index = mBrowser ? mBrowser->GetNextPlaylistIndex() : -1;
    NV_LOG_LOC("gui", kLogNotice, "Add Playlist ", name, " in index ", index);
    // The browser gets the playlist before the item is made, because ConfigurePlaylistItem reads
    // the number and name back from it.
    if (mBrowser)
        mBrowser->CreateOrRenamePlaylist(name, index);
    EditableSmartFilledComponent::AddItem(name);
    // The new entry keeps the last place, so the added playlist is the item just before it.
    if (mUsedCount >= 2) {
        ConfigurePlaylistItem(mUsedCount - 2, Playlists());
        FilterItem& added = *mItems[mUsedCount - 2];
        CloseItemEditor(added);
        added.SetToggleState(false);
    }
    ResetNewPlaylistEntry();
    UpdateRenumberVisibility();
}

void PlaylistComponent::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    auto* item = dynamic_cast<FilterItem*>(component);
    // The new entry is dealt with when it is toggled, in onSmartComponentToggled.
    if (item && mUsedCount > 0 && item == mItems[mUsedCount - 1])
        return;
    for (size_t i = 0; i < PlaylistItemCount(); ++i) {
        FilterItem& owner = *mItems[i];
        // The small buttons are looked at before any selection is made, so that deleting or
        // editing a playlist does not also select it.
        if (component && component == owner.GetDeleteButton()) {
            PromptDeletePlaylist(GetPlaylistInfo(i).second);
            return;
        }
        if (component && component == owner.GetEditButton()) {
            owner.GetTextBox().GetEditor().setEnabled(true);
            owner.SetEditable(true);
            owner.OpenEditor();
            // The name alone is edited; the number is the playlist's place.
            owner.GetTextBox().GetEditor().setText(juce::String::fromUTF8(GetPlaylistInfo(i).first.c_str()), false);
            return;
        }
    }
    // The playlist is chosen before the list's own handling tells the skin
    // of the click: the browser then shows the playlist chosen.
    mSelectedPlaylist = -1;
    // The index was cleared just above, so a click that switched an item off leaves no playlist
    // selected, and one that switched it on cannot meet the early return of SetSelectedPlaylist.
    for (size_t i = 0; item && i < PlaylistItemCount(); ++i)
        if (mItems[i] == item && item->GetToggleState())
            SetSelectedPlaylist(GetPlaylistInfo(i).second);
    SmartFilledComponent::onSmartComponentClicked(component, event);
}

void PlaylistComponent::onSmartComponentToggled(SmartComponent* button)
{
    EditableSmartFilledComponent::onSmartComponentToggled(button);
    if (mUsedCount == 0 || button != mItems[mUsedCount - 1])
        return;
    FilterItem& entry = *mItems[mUsedCount - 1];
    // Opened only when the entry has just been switched on and no editor is open, so text being
    // typed is not wiped by another toggle.
    if (entry.GetToggleState() && entry.IsEditable() && !entry.IsEditorOpen()) {
        // The name is typed into an empty field; Escape gives the entry its label back.
        entry.OpenEditor();
        entry.GetTextBox().GetEditor().setText({}, false);
    }
}

void PlaylistComponent::onSmartComponentTextValidated(SmartComponent* component, bool validated)
{
    for (size_t i = 0; i < PlaylistItemCount(); ++i) {
        FilterItem& item = *mItems[i];
        if (component != &item.GetTextBox())
            continue;
        const auto [oldName, index] = GetPlaylistInfo(i);
        const std::string oldLabel = FormatPlaylistLabel(index, oldName);
        // The text box tells its listeners in no set order: the button may
        // already have taken the typed text as its label, or its editor
        // still holds it.
        std::string text =
            item.IsEditorOpen() ? item.GetTextBox().GetEditor().getText().toStdString() : item.GetText();
        // A leading number is taken off only if it is this playlist's own. At index 2, "3 - Set"
        // becomes "Set" while "4 - Set" is kept whole; "3 - " alone becomes empty and is treated
        // as blank below.
        const std::string prefix = std::to_string(index + 1) + " - ";
        if (text.compare(0, prefix.size(), prefix) == 0 && text != oldLabel)
            text = text.substr(prefix.size());
        // The button switched itself off when the edit ended.
        const bool selected = index >= 0 && index == mSelectedPlaylist;
        if (!validated || text == oldLabel || text == oldName || Trimmed(text).empty() || index < 0) {
            // Unchanged, abandoned or blank: the playlist keeps its name.
            item.SetText(oldLabel);
            CloseItemEditor(item);
            item.SetToggleState(selected);
            return;
        }
        NV_LOG_LOC("gui", kLogError, "Update Playlist ", text, " in index ", index);
        if (mBrowser)
            mBrowser->CreateOrRenamePlaylist(text, index);
        // The name is read back from the browser, so the label shows what is stored and not what
        // was typed.
        const std::string label = FormatPlaylistLabel(index, GetPlaylistInfo(i).first);
        // mSelected holds labels, so the old one has to go or it would name an item that no longer
        // exists.
        mSelected.erase(oldLabel);
        mMatching.insert(label);
        item.SetText(label);
        CloseItemEditor(item);
        item.SetToggleState(selected);
        if (selected) {
            mSelected.insert(label);
            item.SetKeepSelectedAfterRename(true);
            // The listeners are called from a copy, since one that adds or removes a listener
            // while being told would upset a loop over mListeners itself.
            for (IListener* listener : std::vector<IListener*>(mListeners.begin(), mListeners.end()))
                listener->OnPlaylistRenamed(text);
        } else {
            item.SetKeepSelectedAfterRename(false);
        }
        return;
    }
}

void PlaylistComponent::PromptDeletePlaylist(int32_t index)
{
    // The popup answers later, so the index waits here until Ok or Cancel; -1 means that nothing
    // is waiting.
    mPendingDeletion = index;
    if (!mMessagePopup)
        return;
    std::string label;
    for (const PlaylistItem& playlist : Playlists())
        if (playlist.mIdx == index)
            label = FormatPlaylistLabel(playlist.mIdx, playlist.mName);
    mMessagePopup->Reset();
    mMessagePopup->GetTitle()->SetText("Delete Playlist");
    const std::string message = "Are you sure you want to delete the playlist " + label + " ?";
    mMessagePopup->SetMessage(message);
    mMessagePopup->UpdateLayout(message);
    // The button may be pressed after the pane is gone, so the life watch is asked before the pane
    // is touched.
    mMessagePopup->SetButton(0, "Ok", [this, life = GetLifeWatch()] {
                                 if (life.IsAlive())
                                     DeletePlaylist();
                                 return true;
                             }, true);
    mMessagePopup->SetButton(1, "Cancel", [this, life = GetLifeWatch()] {
                                 if (life.IsAlive())
                                     mPendingDeletion = -1;
                                 return true;
                             }, true);
    mMessagePopup->Open("");
}

void PlaylistComponent::DeletePlaylist()
{
    if (mPendingDeletion == -1)
        return;
    const int32_t index = mPendingDeletion;
    NV_LOG_LOC("gui", kLogError, "Delete Playlist ", index);
    // Taken before the refill, because the rebuilt items have to be selected anew from it.
    const int32_t selected = mSelectedPlaylist;
    if (mBrowser)
        mBrowser->DeletePlaylist(index);
    RefillFromController();
    // Deleting the selected playlist leaves none selected; deleting another one selects the same
    // index again on the new items.
    if (selected == index) {
        mSelectedPlaylist = -1;
    } else {
        mSelectedPlaylist = -2; // makes the next call select again
        SetSelectedPlaylist(selected);
    }
    Fire(mMouseDownVoidSignal);
    mPendingDeletion = -1;
    mUpdatePresetInfo();
}

void PlaylistComponent::PromptRenumberPlaylists()
{
    if (!mMessagePopup)
        return;
    mMessagePopup->Reset();
    mMessagePopup->GetTitle()->SetText("Reset playlists indexes");
    const std::string message = "This action will order playlist indexes contiguously.\nThis will affect related "
                                "MSB / Program Change events.\n\nWARNING : This action cannot be undone.";
    mMessagePopup->SetMessage(message);
    mMessagePopup->UpdateLayout(message);
    mMessagePopup->SetButton(0, "Ok", [this, life = GetLifeWatch()] {
                                 if (life.IsAlive())
                                     ApplyRenumberPlaylists();
                                 return true;
                             }, true);
    mMessagePopup->SetButton(1, "Cancel", [] { return true; }, true);
    mMessagePopup->Open("");
}

void PlaylistComponent::ApplyRenumberPlaylists()
{
    // Each playlist moves down to the lowest number not yet used. Indexes 0, 2, 5 become 0, 1, 2:
    // 0 stays, 2 goes to 1, 5 goes to 2, and a selection of 5 follows to 2. This relies on the
    // list being in ascending order, so that the target is free when a move is made.
    int32_t next = 0;
    int32_t selected = mSelectedPlaylist;
    for (const PlaylistItem& playlist : Playlists()) {
        if (playlist.mIdx != next && playlist.mIdx > next) {
            if (mBrowser)
                mBrowser->MovePlaylist(playlist.mName, playlist.mIdx, next);
            if (playlist.mIdx == selected)
                selected = next;
        }
        if (playlist.mIdx >= next)
            ++next;
    }
    // The number of playlists is unchanged, so without this the refill would return early and
    // leave the old labels.
    DestroyItems();
    RefillFromController();
    mSelectedPlaylist = -2;
    SetSelectedPlaylist(selected);
    Fire(mMouseDownVoidSignal);
    repaint();
}

// ---------------------------------------------------------------------------
// Hardware navigation and layout

void PlaylistComponent::SetHoveredIndex(int index)
{
    SmartFilledComponent::SetHoveredIndex(index);
    if (!mZoomable || index < 0 || static_cast<size_t>(index) >= mUsedCount)
        return;
    NorvaneViewport& viewport = mZoomable->GetViewport();
    const FilterItem& item = *mItems[size_t(index)];
    const juce::Component* viewed = viewport.getViewedComponent();
    // The item's top is measured within the scrolled content, as the item may sit several
    // components deep.
    const int top = viewed ? viewed->getLocalPoint(&item, juce::Point<int>()).y : item.getY();
    // The item's place relative to the visible part is handed over as if it were the mouse: a top
    // of 300 with the view at 120 gives 180. Its height serves as the border near an edge within
    // which the view scrolls.
    viewport.autoScroll(-viewport.getViewPositionX(), top - viewport.getViewPositionY(), item.getHeight(),
                        kAutoScrollSpeed);
}

void PlaylistComponent::ToggleHoveredItem()
{
    SmartFilledComponent::ToggleHoveredItem();
    if (mHoveredIndex >= 0 && static_cast<size_t>(mHoveredIndex) < PlaylistItemCount()) {
        const bool on = mItems[size_t(mHoveredIndex)]->GetToggleState();
        // The base class has already switched the item, so its new state is read above; -2 makes
        // the selection run in full, and an item switched off selects -1, none.
        mSelectedPlaylist = -2;
        SetSelectedPlaylist(on ? GetPlaylistInfo(size_t(mHoveredIndex)).second : -1);
    }
}

std::vector<int> PlaylistComponent::GetMatchingIndices() const
{
    std::vector<int> indices;
    for (size_t i = 0; i < PlaylistItemCount(); ++i)
        indices.push_back(static_cast<int>(i));
    return indices;
}

void PlaylistComponent::InitAfterAllGUILoaded(SmartComponent* rootView)
{
    // Only the pane built for slot 0 goes through this set-up, the base class's part included.
    if (mBuilderSlot != 0)
        return;
    if (mCheckZoomableAncestor) {
        // The filter column's zoomable panel, above its viewport's own components.
        mZoomable = findParentComponentOfClass<ZoomableComponent>();
        // The node asked for a zoomable ancestor, so its absence stops the loading here. Without
        // the check mZoomable is not set in this method, and SetHoveredIndex tests it before
        // scrolling.
        if (!mZoomable)
            throw std::runtime_error("Cannot found Zoomable Grand-Grand-Grand-Parent of  " + getName().toStdString());
    }
    SmartFilledComponent::InitAfterAllGUILoaded(rootView);
}

void PlaylistComponent::ResizeSmartComponent()
{
    SmartFilledComponent::ResizeSmartComponent();
    // The font height depends on mScale, so it is set again for every item in use, the new entry
    // among them.
    for (size_t i = 0; i < mUsedCount; ++i)
        mItems[i]->SetFont(mFont.withHeight(mFont.getHeight() * mScale));
}

// ---------------------------------------------------------------------------
// Drag and drop

juce::Colour PlaylistComponent::StateColour(const FilterItem& item) const
{
    return item.GetToggleState() ? mAttributes.mItemActiveColour : mAttributes.mItemBgColour;
}

void PlaylistComponent::RestoreItemColours()
{
    for (size_t i = 0; i < mUsedCount; ++i) {
        mItems[i]->mBgColour = StateColour(*mItems[i]);
        mItems[i]->repaint();
    }
}

int PlaylistComponent::GetItemIndexAt(juce::Point<int> point) const
{
    for (size_t i = 0; i < mUsedCount; ++i) {
        const FilterItem& item = *mItems[i];
        if (!item.isVisible())
            continue;
        // Only the height is compared, so a point to the left or right of an item still counts as
        // on it. Hidden items are passed over, which leaves out the new entry when no number is
        // left.
        const int y = item.getLocalPoint(this, point).y;
        if (y >= 0 && y < item.getHeight())
            return static_cast<int>(i);
    }
    return -1;
}

int PlaylistComponent::GetFreeIndexAt(juce::Point<int> point) const
{
    const int a = GetItemIndexAt(point);
    // The first item has no playlist above it to count from, and no item at all gives -1, so
    // neither offers a place.
    if (a <= 0)
        return -1;
    const auto playlists = Playlists();
    if (static_cast<size_t>(a) >= playlists.size())
        return -1;
    const int32_t before = playlists[size_t(a) - 1].mIdx;
    const int32_t target = playlists[size_t(a)].mIdx;
    const FilterItem& item = *mItems[size_t(a)];
    // A playlist can be dropped only on the upper third of an item, and only where a number is
    // free above it. With indexes 0, 1, 4 and items 30 high, a point at y 5 of the third item
    // gives 1 + 1 = 2; on the second item there is nothing between 0 and 1, so the answer is -1.
    const bool upperThird = item.getLocalPoint(this, point).y < item.getHeight() / 3;
    return upperThird && before + 1 < target ? before + 1 : -1;
}

void PlaylistComponent::HighlightAcceptingPlaylists(int count)
{
    const auto playlists = Playlists();
    // Everything starts as not accepting, and only items with a playlist are looked at, so the new
    // entry does not light up.
    mAccepting.assign(mUsedCount, false);
    for (size_t i = 0; i < mUsedCount && i < playlists.size(); ++i) {
        const int32_t next = mBrowser ? mBrowser->GetNextPlaylistPosition(playlists[i].mIdx) : -1;
        mAccepting[i] = next >= 0 && next + count < kPositionCount;
    }
    mFlashCounter = kFlashSteps;
    startTimer(kFirstFlashMs);
}

void PlaylistComponent::timerCallback()
{
    // A JUCE timer repeats at its interval; stopping and starting it again is what changes the
    // first short wait into the longer step.
    stopTimer();
    if (mFlashCounter == 0)
        return;
    const juce::Colour active = mAttributes.mItemActiveColour;
    // The colour fades as the counter falls: with an opaque active colour, a counter of 5 gives an
    // alpha of 0.5 and the next step 0.4.
    const float alpha = active.getFloatAlpha() * static_cast<float>(mFlashCounter) * 0.1f;
    // Bounded by both sizes, as the items may have been rebuilt since mAccepting was filled.
    for (size_t i = 0; i < mUsedCount && i < mAccepting.size(); ++i)
        if (mAccepting[i])
            mItems[i]->mBgColour = active.withAlpha(alpha);
    repaint();
    --mFlashCounter;
    startTimer(kFlashStepMs);
    // The last step ends the timer started just above and gives the items their normal colours
    // back.
    if (mFlashCounter == 0) {
        stopTimer();
        RestoreItemColours();
    }
}

const PresetBrowserResultList* PlaylistComponent::DraggedResultList(const SourceDetails& details) const
{
    // The source is held by a weak reference, so a component deleted during the drag gives null
    // here, as does one of another type. Callers then do nothing.
    return dynamic_cast<const PresetBrowserResultList*>(details.sourceComponent.get());
}

void PlaylistComponent::ShowPresetDropTarget(juce::Point<int> point, size_t draggedCount)
{
    const auto playlists = Playlists();
    mAccepting.assign(mUsedCount, false);
    const int a = GetItemIndexAt(point);
    const juce::Colour hover =
        mAttributes.mItemHoverColour == NoColour ? mAttributes.mItemActiveColour : mAttributes.mItemHoverColour;
    for (size_t i = 0; i < mUsedCount; ++i) {
        const int32_t next =
            mBrowser && i < playlists.size() ? mBrowser->GetNextPlaylistPosition(playlists[i].mIdx) : -1;
        mAccepting[i] = next >= 0 && next + static_cast<int64_t>(draggedCount) <= kPositionCount - 1;
        // Every item is painted anew on each move, which also clears the highlight from the item
        // the pointer has left.
        mItems[i]->mBgColour = static_cast<int>(i) == a && mAccepting[i] ? hover : StateColour(*mItems[i]);
        mItems[i]->repaint();
    }
    repaint();
}

void PlaylistComponent::ShowPlaylistDropLine(juce::Point<int> point)
{
    const int target = GetFreeIndexAt(point);
    if (target == -1) {
        mDraggingLine->Close("");
    } else {
        mDraggingLine->Open("");
        const int a = GetItemIndexAt(point);
        // The line is 5 high and starts 2 above the item, so it lies across the border: for an
        // item at y 60 it covers 58 to 62. A free index was found, so the item index is at least 1
        // here.
        mDraggingLine->setBounds(0, mItems[size_t(a)]->getY() - 2, getWidth(), 5);
        mDraggingLine->mBgColour = mAttributes.mItemActiveColour;
        mDraggingLine->toFront(false);
    }
    repaint();
}

bool PlaylistComponent::isInterestedInDragSource(const SourceDetails& details)
{
    const juce::String description = details.description.toString();
    return description == PresetBrowserResultList::kDragDescription || description == kPlaylistDragDescription;
}

void PlaylistComponent::itemDragMove(const SourceDetails& details)
{
    const juce::String description = details.description.toString();
    if (description == PresetBrowserResultList::kDragDescription) {
        if (const PresetBrowserResultList* list = DraggedResultList(details))
            ShowPresetDropTarget(details.localPosition, list->GetDraggedRows().size());
    } else if (description == kPlaylistDragDescription) {
        ShowPlaylistDropLine(details.localPosition);
    }
}

void PlaylistComponent::itemDragExit(const SourceDetails&)
{
    // A drag that leaves without a drop has to undo both kinds of mark, the coloured item and the
    // line.
    RestoreItemColours();
    mDraggingLine->Close("");
    repaint();
}

void PlaylistComponent::itemDropped(const SourceDetails& details)
{
    const juce::String description = details.description.toString();
    if (description == PresetBrowserResultList::kDragDescription) {
        if (const PresetBrowserResultList* list = DraggedResultList(details))
            DropPresetsOnPlaylist(details.localPosition, list->GetDraggedRows());
    } else if (description == kPlaylistDragDescription) {
        MovePlaylistToIndex(details.localPosition, details.sourceComponent.get());
    }
    RestoreItemColours();
    mUpdatePresetInfo();
}

void PlaylistComponent::DropPresetsOnPlaylist(juce::Point<int> point, const std::vector<int>& rows)
{
    const int a = GetItemIndexAt(point);
    if (a < 0 || !mBrowser)
        return;
    const int32_t p = GetPlaylistInfo(size_t(a)).second;
    if (p < 0)
        return;
    // Sorted so that the presets join in the order of the result list and not in that of their
    // selection: rows 7, 2, 5 are added as 2, 5, 7.
    std::vector<int> ordered = rows;
    std::sort(ordered.begin(), ordered.end());
    for (const int row : ordered) {
        const auto& results = mBrowser->GetResultRows();
        if (row < 0 || static_cast<size_t>(row) >= results.size())
            continue;
        const PresetDataId id = results[size_t(row)].mId;
        if (id.mName.empty() || id.mPack.empty())
            continue;
        // Asked again for each preset, because the one added before it has taken a position.
        const int32_t position = mBrowser->GetNextPlaylistPosition(p);
        if (position < 0 || position >= kPositionCount) {
            NV_LOG_LOC("preset", kLogWarning, "Cannot add preset idx ", position, " on playlist ", p);
            continue;
        }
        NV_LOG_LOC("preset", kLogNotice, "Add preset ", id.ToString(), " on playlist ", p, " at the end - idx:",
                   position);
        mBrowser->SetPlaylistEntry(mBrowser->GetPresetFilePath(id), p, position);
    }
    repaint();
}

void PlaylistComponent::MovePlaylistToIndex(juce::Point<int> point, const juce::Component* source)
{
    mDraggingLine->Close("");
    std::string name;
    int32_t index = -1;
    // The dragged item is found by its address, which is only compared. This has to happen before
    // DestroyItems deletes that item.
    for (size_t i = 0; i < PlaylistItemCount(); ++i)
        if (mItems[i] == source)
            std::tie(name, index) = GetPlaylistInfo(i);
    const int target = GetFreeIndexAt(point);
    if (target == -1 || index < 0 || !mBrowser) {
        repaint();
        return;
    }
    const int32_t selected = mSelectedPlaylist;
    mBrowser->MovePlaylist(name, index, target);
    // A move keeps the number of playlists, so the items are removed first to make the refill
    // build them again in their new order.
    DestroyItems();
    RefillFromController();
    mSelectedPlaylist = -2;
    // The selection follows the playlist when it is the one that moved; otherwise its index is
    // still right and is only applied to the new items.
    SetSelectedPlaylist(selected == index ? target : selected);
    Fire(mMouseDownVoidSignal);
    repaint();
}

} // namespace Norvane::JuceNorvaneLib
