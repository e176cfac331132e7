/*
 * Shows one editable record for the selected presets, or for the current preset when no row is
 * selected, and hands the user's changes to the browser controller. LoadInfo chooses the source,
 * ShowInfo fills the fields and UpdateEditors decides what can be edited. They share the record,
 * its characteristics and the instrument id, which must be set before the fields are filled.
 * ApplyChanges goes the other way: it reads the fields into a copy of the record, stores that in
 * the controller and lets it rewrite files and rows. An unsaved multi is a separate state that
 * blocks editing and sends saving to "SaveAs".
 */
#include "PresetBrowser/PresetInfoViewer.h"

#include "DeclarativeUI/UIBuilder.h"
#include "PresetBrowser/BrowserCombobox.h"
#include "PresetBrowser/PresetBrowser.h"
#include "PresetBrowser/ProductCatalog.h"
#include "PresetBrowser/SmartFilledComponent.h"
#include "dialogs/MessagePopup.h"
#include "dialogs/NameRules.h"
#include "widgets/Button.h"
#include "widgets/TextBox.h"

#include "CException.h"
#include "CLog.h"

#include <boost/algorithm/string/trim.hpp>

#include <algorithm>
#include <stdexcept>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

// The instrument id that the current preset must have, together with the kNewMulti name, to count
// as the unsaved multi.
constexpr int32_t kHostInstrument = 1;
constexpr const char* kUser = "User";

// Takes off one trailing star at most: "Lead*" gives "Lead", and "Lead" stays as it is.
std::string WithoutModifiedMarker(std::string name)
{
    if (!name.empty() && name.back() == '*')
        name.pop_back();
    return name;
}

} // namespace

// Throws without a controller, because the viewer keeps references to manager and controller and
// has no state without them.
SmartComponent* PresetInfoViewer::Create(XmlNode*, const std::string& name, UIBuilder& builder)
{
    IPresetManager* manager = builder.GetPresetManager();
    PresetBrowserController* controller = manager ? manager->FindPresetBrowserController() : nullptr;
    if (!controller)
        NV_THROW("preset-viewer " + name + " needs the preset manager's browser controller");
    return new PresetInfoViewer(name, *manager, *controller);
}

// Both references must outlive the viewer: its destructor still calls the manager to unregister.
PresetInfoViewer::PresetInfoViewer(const std::string& name, IPresetManager& presetManager,
                                   PresetBrowserController& controller)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mPresetManager(presetManager),
      mController(controller)
{
    RegisterSignal<void()>("Save", &mSave);
    RegisterSignal<void()>("SaveAs", &mSaveAs);
    RegisterSlot<void(const std::string&, int)>("component-event", [this](const std::string&, int) {
        // The multi state is refreshed first because the editability worked out next depends on
        // it. The record of an unsaved multi does not come from the selection, so nothing is
        // loaded for it.
        CheckNewMulti();
        UpdateEditors();
        if (!mNewMultiShown)
            LoadInfo();
    });
    RegisterSlot<void()>("UpdatePresetInfo", [this] {
        if (mNewMultiShown)
            return;
        UpdateEditors();
        LoadInfo();
    });
    RegisterSlot<void(int)>("SavePreset", [this](int flag) { SavePreset(flag); });
    RegisterSlot<void(int)>("delete-preset", [this](int flag) { DeletePresets(flag); });
    setWantsKeyboardFocus(true);
    mPresetManager.AddListener(this);
}

PresetInfoViewer::~PresetInfoViewer()
{
    // Undoes the registrations made in the constructor and in UpdateAfterChildrenLoading, so that
    // no later notification reaches a destroyed viewer.
    mPresetManager.RemoveListener(this);
    for (SmartComponent* child : mListened)
        child->RemoveListener(this);
    // Lets the Ok handler of a popup that is still open find out that the viewer is gone.
    EndLife();
}

// ---------------------------------------------------------------------------
// Wiring

void PresetInfoViewer::UpdateAfterChildrenLoading()
{
    // Finds a child, registers with it and remembers it for the destructor. A missing child throws
    // before anything is registered for it.
    const auto find = [this](const std::string& name, const std::string& message) {
        SmartComponent* child = FindSmartDescendant(*this, name);
        if (!child)
            throw std::runtime_error(message);
        child->AddListener(this);
        mListened.push_back(child);
        return child;
    };
    // Receives the result of a dynamic_cast, so a child with the right name but the wrong type
    // ends in the same exception as a missing one.
    const auto required = [](SmartComponent* child, auto* typed, const std::string& message) {
        if (!typed)
            throw std::runtime_error(message);
        (void)child;
        return typed;
    };
    const auto editorMessage = [](const std::string& name) { return "Mandatory component " + name + " not found"; };

    SmartComponent* child = find("preset_viewer_characteristics",
                                 "Mandatory component preset_viewer_characteristics for the characteristics not found");
    mCharacteristics = required(child, dynamic_cast<SmartFilledComponent*>(child),
                                "Mandatory component preset_viewer_characteristics for the characteristics not found");
    mCharacteristics->RestrictEditableItems(16, NameAlphabet);
    mCharacteristics->setEnabled(false);
    mCharacteristics->UpdateHeightToFit();

    // Pairs a child's name with the member that receives it and with its input limits; a further
    // text field needs just another line in the table.
    struct SEditor {
        const char* mName;
        TextBox** mField;
        int mLength;
        bool mPunctuation;
    };
    // The comment is the one field that also takes punctuation. The 32 for the name is repeated in
    // UpdateEditors, and PresetIdChanged adds one to it, so the three belong together.
    const SEditor editors[] = {{"Preset Comments Editor", &mCommentEditor, 250, true},
                               {"Preset Name Editor", &mNameEditor, 32, false},
                               {"Preset Sound Designer Editor", &mDesignerEditor, 21, false}};
    for (const SEditor& editor : editors) {
        SmartComponent* box = find(editor.mName, editorMessage(editor.mName));
        *editor.mField = required(box, dynamic_cast<TextBox*>(box), editorMessage(editor.mName));
        (*editor.mField)
            ->SetInputRestrictions(editor.mLength,
                                   std::string(NameAlphabet) + (editor.mPunctuation ? FreeTextPunctuation : ""));
        (*editor.mField)->setEnabled(true);
    }
    struct SSelector {
        const char* mName;
        BrowserCombobox** mField;
        int mLength;
    };
    const SSelector selectors[] = {{"Preset Type Selector", &mTypeSelector, 16},
                                   {"Preset Pack Selector", &mPackSelector, 21}};
    for (const SSelector& selector : selectors) {
        SmartComponent* box = find(selector.mName, editorMessage(selector.mName));
        *selector.mField = required(box, dynamic_cast<BrowserCombobox*>(box), editorMessage(selector.mName));
        // A selector may come without a text box, in which case there is no input to restrict.
        if (TextBox* text = (*selector.mField)->GetTextBox())
            text->SetInputRestrictions(selector.mLength, NameAlphabet);
        (*selector.mField)->setVisible(true);
    }
    child = find("Preset Favorite Selector",
                 "Mandatory component Preset Favorite Selector for the favorite button not found");
    mFavoriteButton = required(child, dynamic_cast<Button*>(child),
                               "Mandatory component Preset Favorite Selector for the favorite button not found");
    mFavoriteButton->setEnabled(true);
    child = find("edit save preset view button", "Mandatory component edit save preset view button not found");
    mSaveButton =
        required(child, dynamic_cast<Button*>(child), "Mandatory component edit save preset view button not found");
    child = find("delete cancel preset button", "Mandatory component delete cancel preset button not found");
    mDeleteButton =
        required(child, dynamic_cast<Button*>(child), "Mandatory component delete cancel preset button not found");
    // The list of playlists is optional and display only: its absence does not throw, and the
    // viewer does not listen to it.
    mPlaylistsViewer = dynamic_cast<SmartFilledComponent*>(FindSmartDescendant(*this, "Playlists Viewer"));
    if (mPlaylistsViewer) {
        mPlaylistsViewer->setEnabled(false);
        mPlaylistsViewer->UpdateHeightToFit();
    }
}

void PresetInfoViewer::InitAfterAllGUILoaded(SmartComponent* rootView)
{
    // A null root gives a null browser and so throws here, which is why the popup lookup below can
    // dereference the root.
    mBrowser = rootView ? dynamic_cast<PresetBrowser*>(FindSmartDescendant(*rootView, kBrowserName)) : nullptr;
    if (!mBrowser)
        throw std::runtime_error("Mandatory component preset browser not found");
    mMessagePopup = dynamic_cast<MessagePopup*>(FindSmartDescendant(*rootView, "MessagePopup"));
    if (!mMessagePopup)
        throw std::runtime_error("Mandatory component MessagePopup not found");
}

// LoadInfo can return before it has updated the editors, so that is done once more here.
// PresetChanged comes last and may replace the record with the unsaved multi's.
void PresetInfoViewer::InitAsynchronouslyAtTheEnd()
{
    LoadInfo();
    UpdateEditors();
    PresetChanged();
}

// ---------------------------------------------------------------------------
// The record

std::vector<int32_t> PresetInfoViewer::SelectedRows() const
{
    std::vector<int32_t> rows;
    if (mBrowser && mBrowser->GetResultList())
        for (int row : mBrowser->GetResultList()->GetSelection())
            rows.push_back(row);
    // Sorted so that the first element is the topmost selected row, from which LoadInfo takes the
    // instrument.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Name and instrument must both match, so a preset of another instrument that happens to carry the
// name is not mistaken for the unsaved multi. The answer is stored because the other methods read
// it.
bool PresetInfoViewer::CheckNewMulti()
{
    const PresetDataId current = mPresetManager.GetCurrentPresetId();
    mNewMultiShown = current.mName == PresetBrowser::kNewMulti && current.mInstrumentId == kHostInstrument;
    return mNewMultiShown;
}

// A record built from the current preset has no keys and is therefore display only. Factory
// presets can be edited in sound design mode alone.
bool PresetInfoViewer::IsEditable() const
{
    return !mNewMultiShown && !mRecord.mKeys.empty() && (mController.IsSoundDesignMode() || !HasFactoryPreset());
}

void PresetInfoViewer::LoadInfo()
{
    if (!mBrowser || !mSaveButton || !mDeleteButton)
        return;
    if (mEditing)
        mSaveButton->SetToggleState(false);
    const std::vector<int32_t> rows = SelectedRows();
    if (!rows.empty()) {
        // While a part other than 0 is being edited, the selection does not replace the record
        // shown.
        if (mController.GetEditedPart() != 0)
            return;
        mController.LoadSelectedPresets(rows);
        const auto& results = mController.GetResultRows();
        // The rows come from the list widget and may be ahead of the controller's results; a row
        // past their end gives instrument 0 instead of a read out of bounds.
        mInstrumentId = rows.front() < static_cast<int32_t>(results.size())
                            ? results[static_cast<size_t>(rows.front())].mId.mInstrumentId
                            : 0;
        // Index -1 asks for the names of all presets in the record that was just loaded, so this
        // must follow LoadSelectedPresets.
        mRecordCharacteristics = mController.GetSelectedCharacteristics(-1);
        ShowInfo(mController.GetEditInfo());
        UpdateEditors();
        return;
    }
    const PresetDataId current = mPresetManager.GetCurrentPresetId();
    // Nothing is selected: the record is built from the current preset and its keys stay empty,
    // which makes IsEditable false.
    SPresetEditInfo record;
    record.mFields[SPresetEditInfo::kName] = current.mName;
    record.mFields[SPresetEditInfo::kInstrument] = ProductInfo::Name(current.mInstrumentId);
    record.mFields[SPresetEditInfo::kComment] = current.mComment;
    record.mFields[SPresetEditInfo::kTypeName] = current.mType;
    record.mFields[SPresetEditInfo::kTypeKey] = mController.SelectTypeKeyId(current.mType);
    record.mFields[SPresetEditInfo::kPackName] = current.mPack;
    record.mFields[SPresetEditInfo::kPackKey] = mController.SelectPackKeyId(current.mPack);
    record.mFields[SPresetEditInfo::kFavorite] = current.mIsFavorite ? "1" : "0";
    record.mFields[SPresetEditInfo::kSoundDesigner] = current.mSoundDesigner;
    record.mIncludesFactoryPack = current.mIsFactory;
    mInstrumentId = current.mInstrumentId;
    mRecordCharacteristics = current.mCharacteristics;
    ShowInfo(record);
    UpdateEditors();
}

// Fills the fields from the record and makes it the one that later edits are compared with.
// Instrument id and characteristics are not part of the record, so callers set them first.
void PresetInfoViewer::ShowInfo(const SPresetEditInfo& record)
{
    mRecord = record;
    const bool several = record.mKeys.size() > 1;
    // Several presets with differing values have an empty field, and this text then appears in its
    // place.
    const std::string placeholder = several ? kMultipleSelection : "";
    for (TextBox* box : {mNameEditor, mDesignerEditor, mCommentEditor})
        if (box)
            box->SetEmptyText(placeholder);
    for (BrowserCombobox* selector : {mTypeSelector, mPackSelector})
        if (selector && selector->GetTextBox())
            selector->GetTextBox()->SetEmptyText(placeholder);
    if (mNameEditor)
        mNameEditor->SetTextAndEllipsize(record.mFields[SPresetEditInfo::kName]);
    if (mDesignerEditor)
        mDesignerEditor->SetText(record.mFields[SPresetEditInfo::kSoundDesigner]);
    if (mCommentEditor)
        mCommentEditor->SetText(record.mFields[SPresetEditInfo::kComment]);
    ShowPlaylists(record);
    // For the unsaved multi the characteristics are left to the UpdateEditors call that follows in
    // ShowNewMulti.
    if (!mNewMultiShown)
        ShowCharacteristics(true);
    const int32_t category = ProductInfo::Category(mInstrumentId);
    if (mTypeSelector) {
        mTypeSelector->SetCategory(category);
        // A mixed type is shown as an empty text so that the placeholder becomes visible; the pack
        // below works alike.
        mTypeSelector->SetText(record.Differs(SPresetEditInfo::kTypeName) ? std::string()
                                                                          : record.mFields[SPresetEditInfo::kTypeName]);
    }
    if (mPackSelector) {
        mPackSelector->SetCategory(category);
        mPackSelector->SetText(record.Differs(SPresetEditInfo::kPackName) ? std::string()
                                                                          : record.mFields[SPresetEditInfo::kPackName]);
    }
    if (mFavoriteButton)
        mFavoriteButton->SetToggleState(record.mFields[SPresetEditInfo::kFavorite] == "1");
}

void PresetInfoViewer::ShowPlaylists(const SPresetEditInfo& record)
{
    if (!mPlaylistsViewer)
        return;
    std::vector<std::string> names;
    // Playlists are looked up for a single preset; for several, or none, the list is emptied.
    // Numbers are shown from 1, so index 0 with the text "Live" reads "1 - Live".
    if (record.mKeys.size() == 1)
        for (const PlaylistEntry& playlist :
             mController.GetPlaylistsOfPreset(mController.GetFilePathByKeyId(record.mKeys.front())))
            names.push_back(std::to_string(playlist.mIdx + 1) + " - " + playlist.mText);
    mPlaylistsViewer->SetItems(names, true, false);
    mPlaylistsViewer->UpdateHeightToFit();
}

// Refilling reduces the list to the record's own names before they are selected; without it just
// the selection is put back.
void PresetInfoViewer::ShowCharacteristics(bool refill)
{
    if (!mCharacteristics)
        return;
    if (refill)
        mCharacteristics->SetItems(mRecordCharacteristics, true, false);
    mCharacteristics->SetSelectedItems(mRecordCharacteristics);
}

void PresetInfoViewer::UpdateEditors()
{
    const bool editable = IsEditable();
    const bool single = mRecord.mKeys.size() == 1;
    if (mNameEditor) {
        // Takes back the wider limit and the star that PresetIdChanged allows for the modified
        // marker.
        mNameEditor->SetInputRestrictions(32, NameAlphabet);
        // One name cannot serve several presets, so the name is open for a single one only.
        mNameEditor->setEnabled(editable && single);
    }
    for (SmartComponent* control :
         std::initializer_list<SmartComponent*>{mCommentEditor, mDesignerEditor, mTypeSelector, mPackSelector})
        if (control)
            control->setEnabled(editable);
    if (mCharacteristics) {
        mCharacteristics->setEnabled(editable);
        if (editable) {
            std::vector<std::string> all;
            mController.GetCharacteristicsOfCategory(all, ProductInfo::Category(mInstrumentId));
            // Names of the record that the category does not list are added. Otherwise they could
            // not be selected, and the next save of a single preset, which writes the selected
            // items, would drop them.
            for (const std::string& name : mRecordCharacteristics)
                if (std::find(all.begin(), all.end(), name) == all.end())
                    all.push_back(name);
            mCharacteristics->SetItems(all, true, true);
            if (auto* editableList = dynamic_cast<EditableSmartFilledComponent*>(mCharacteristics))
                editableList->AppendNewItemButton();
            mCharacteristics->SetSelectedItems(mRecordCharacteristics);
        } else {
            // In the read-only state the list is cut down to what the preset has, as there is
            // nothing to choose from.
            ShowCharacteristics(true);
        }
        mCharacteristics->UpdateHeightToFit();
    }
    UpdateButtons(editable);
}

void PresetInfoViewer::UpdateButtons(bool editable)
{
    if (mDeleteButton) {
        mDeleteButton->SetText("Delete");
        mDeleteButton->setEnabled(editable);
        mDeleteButton->setVisible(editable);
    }
    if (mSaveButton) {
        mSaveButton->SetText("Save");
        mSaveButton->setEnabled(editable);
        mSaveButton->setVisible(editable);
    }
    // The favourite can be changed on factory presets too, so it does not follow the editable
    // flag; the click handler turns away the unsaved multi.
    if (mFavoriteButton)
        mFavoriteButton->setEnabled(true);
}

// ---------------------------------------------------------------------------
// Writing

void PresetInfoViewer::PopupMessage(const std::string& title, const std::string& text, bool withCancel,
                                    std::function<void()> onOk)
{
    if (!mMessagePopup)
        return;
    // The popup is shared with other users, so title, text and both buttons are set anew for each
    // question.
    mMessagePopup->Reset();
    mMessagePopup->GetTitle()->SetText(title);
    mMessagePopup->SetMessage(text);
    mMessagePopup->SetButton(
        0, "Ok",
        [onOk = std::move(onOk), life = GetLifeWatch()] {
            // The popup can outlast the viewer, and the handlers passed in may use it, so they run
            // just while it is alive. The button returns true in either case.
            if (onOk && life.IsAlive())
                onOk();
            return true;
        },
        true);
    mMessagePopup->SetButton(1, "Cancel", {}, withCancel);
    mMessagePopup->Open("");
}

// The name goes out between the two loading calls, so handlers that run during the signal find the
// manager in its loading state.
void PresetInfoViewer::EmitName(const std::string& name)
{
    mPresetManager.SetPresetLoading(true, 0);
    if (mComponentChangedSignal)
        (*mComponentChangedSignal)(name);
    mPresetManager.SetPresetLoading(false, 0);
}

// Row numbers shift when a rename changes the order, so the selection is rebuilt from keys. A key
// that the current filter no longer shows is left out.
void PresetInfoViewer::ReselectKeys(const std::vector<std::string>& keys)
{
    if (!mBrowser || !mBrowser->GetResultList())
        return;
    std::vector<int> rows;
    const auto& results = mController.GetResultRows();
    for (size_t i = 0; i < results.size(); ++i)
        if (std::find(keys.begin(), keys.end(), std::to_string(results[i].mKeyId)) != keys.end())
            rows.push_back(static_cast<int>(i));
    mBrowser->GetResultList()->SetSelection(rows);
}

void PresetInfoViewer::ApplyChanges()
{
    if (!mBrowser || !mController.IsViewAttached() || SelectedRows().empty() || mRecord.mKeys.empty())
        return;
    // Kept as a copy because the member is replaced when the record is shown again, while the
    // comparisons and the reselection below need the state before the edit.
    const SPresetEditInfo old = mRecord;
    const std::string typeName = mTypeSelector ? boost::algorithm::trim_copy(mTypeSelector->GetText()) : "";
    const std::string packName = mPackSelector ? boost::algorithm::trim_copy(mPackSelector->GetText()) : "";
    // A new pack or type gets its row before the key lookups below, which would otherwise return
    // an empty key for it.
    mController.InsertNamedRowIfMissing(packName, "Packs");
    mController.InsertNamedRowIfMissing(typeName, "Types");

    SPresetEditInfo edit = old;
    // A blank name keeps the old one, as does the unsaved multi's placeholder.
    std::string name = boost::algorithm::trim_copy(WithoutModifiedMarker(mNameEditor ? mNameEditor->GetText() : ""));
    if (name.empty() || name == PresetBrowser::kNewMulti)
        name = old.mFields[SPresetEditInfo::kName];
    const auto set = [&](SPresetEditInfo::EField field, const std::string& value) {
        // Presets that differed keep their own values while the field stays empty.
        if (old.Differs(field) && value.empty())
            return;
        // A value typed over a mixed field applies to all: with types "Pad" and "Lead", entering
        // "Bass" clears the differing bit and gives both presets "Bass".
        edit.mFields[field] = value;
        edit.mDiffers &= ~(1u << field);
    };
    set(SPresetEditInfo::kName, name);
    set(SPresetEditInfo::kComment, mCommentEditor ? mCommentEditor->GetText() : "");
    set(SPresetEditInfo::kTypeName, typeName);
    set(SPresetEditInfo::kTypeKey, typeName.empty() ? std::string() : mController.SelectTypeKeyId(typeName));
    set(SPresetEditInfo::kPackName, packName);
    set(SPresetEditInfo::kPackKey, packName.empty() ? std::string() : mController.SelectPackKeyId(packName));
    set(SPresetEditInfo::kFavorite, mFavoriteButton && mFavoriteButton->GetToggleState() ? "1" : "0");
    set(SPresetEditInfo::kSoundDesigner,
        mDesignerEditor ? boost::algorithm::trim_copy(mDesignerEditor->GetText()) : "");

    const std::string& newName = edit.mFields[SPresetEditInfo::kName];
    const std::string& newPack = edit.mFields[SPresetEditInfo::kPackName];
    const bool renamed = !newName.empty() && newName != old.mFields[SPresetEditInfo::kName];
    const bool moved = !newPack.empty() && newPack != old.mFields[SPresetEditInfo::kPackName];
    // The lookup runs just for a changed name or pack, since an unchanged preset would find itself
    // and be refused.
    if (renamed || moved) {
        PresetDataId target;
        target.mName = newName.empty() ? old.mFields[SPresetEditInfo::kName] : newName;
        target.mPack = newPack.empty() ? old.mFields[SPresetEditInfo::kPackName] : newPack;
        target.mInstrumentId = mInstrumentId;
        // Without a common name there is no single target to look up, so the test is skipped for
        // such a selection.
        if (!target.mName.empty() && mPresetManager.IsPresetInDatabase(target)) {
            PopupMessage("Overwriting", "You are trying to update to an existing preset.\nOperation not permitted.",
                         false, {});
            // Puts the old values back into the fields; no preset has been written at this point.
            ShowInfo(old);
            return;
        }
    }

    const bool single = old.mKeys.size() == 1;
    // For one preset the selected items are its complete set and can be written at any time. For
    // several, the list shows a union, so it is touched only when the user changed an entry.
    if (mCharacteristics && (single || !mCharacteristics->GetChangeLog().empty())) {
        std::vector<SCharacteristicEdit> edits;
        for (const SmartFilledComponent::SChange& change : mCharacteristics->GetChangeLog())
            edits.push_back({change.mName, change.mSelected});
        // Must come before ApplyPresetEdit, whose true argument makes it copy the characteristics
        // from the database into each file.
        mController.ApplyCharacteristicsEdit(mCharacteristics->GetSelectedItems(), edits);
    }
    // ApplyPresetEdit takes no record; it works on the one stored in the controller, which is why
    // the edit is put there first.
    mController.GetEditInfo() = edit;
    mController.ApplyPresetEdit(true);

    const std::vector<std::string> keys = old.mKeys;
    mBrowser->UpdateResults(true, false);
    ReselectKeys(keys);
    // Presets with different names have no one name to announce, so the signal and the
    // notification are left out for them.
    if (old.Differs(SPresetEditInfo::kName)) {
        LoadInfo();
    } else {
        EmitName(newName);
        mPresetManager.PostNotification(IPresetManager::kNotifyPresetChanged);
        LoadInfo();
    }
    // If the focus was in this panel, the list gets it back, so that keyboard navigation continues
    // there.
    if (hasKeyboardFocus(true) && mBrowser->GetResultList())
        mBrowser->GetResultList()->grabKeyboardFocus();
}

void PresetInfoViewer::SavePreset(int flag)
{
    // An unsaved multi has no file to rewrite, so saving becomes "save as", and this happens even
    // when the flag is 0.
    if (mNewMultiShown) {
        mSaveAs();
        return;
    }
    if (!flag)
        return;
    if (mEditing) {
        ApplyChanges();
        mSave();
    }
    // Read after ApplyChanges, which may have put the old name back. The multi's placeholder is
    // never announced as a name; the record's name takes its place.
    std::string name = WithoutModifiedMarker(mNameEditor ? mNameEditor->GetText() : "");
    if (name == PresetBrowser::kNewMulti)
        name = mRecord.mFields[SPresetEditInfo::kName];
    EmitName(name);
}

// ---------------------------------------------------------------------------
// Deleting

void PresetInfoViewer::StopEditingAndRefresh()
{
    // Leaves the editors alone when a factory preset is shown outside sound design mode and no
    // editing was under way.
    if (mEditing || !HasFactoryPreset() || mController.IsSoundDesignMode()) {
        mEditing = false;
        UpdateEditors();
    }
}

void PresetInfoViewer::DeletePresets(int flag)
{
    if (!flag || !mBrowser || !mController.IsViewAttached())
        return;
    // Unsaved input is discarded, so that the question refers to the presets as they are stored.
    if (mEditing)
        ShowInfo(mRecord);
    StopEditingAndRefresh();
    const size_t count = mRecord.mKeys.size();
    if (mController.IsSoundDesignMode() || !HasFactoryPreset()) {
        if (count == 0)
            return;
        // The deletion itself waits for Ok. The count decides the wording: 1 gives "1 preset ?", 3
        // gives "3 presets ?".
        PopupMessage("Delete Presets",
                     "Are you sure you want to delete " + std::to_string(count) +
                         (count == 1 ? " preset ?" : " presets ?"),
                     true, [this] { DeleteSelection(); });
        return;
    }
    PopupMessage("Delete Presets", "You are not allowed to delete the selected presets", false, {});
}

void PresetInfoViewer::DeleteSelection()
{
    const std::vector<std::string> keys = mRecord.mKeys;
    // The order matters: rows go first, then the entries left unused by them, and the results are
    // filtered after that, so that the list and the record loaded last no longer contain the
    // deleted presets.
    mController.DeletePresetsByKey(keys);
    mController.RemoveUnusedEntries(true);
    mBrowser->SelectPartControl(0);
    mController.Refilter(true);
    mBrowser->UpdateResults(true, true);
    mBrowser->SelectPresetAtRow(0);
    LoadInfo();
}

// ---------------------------------------------------------------------------
// The unsaved multi

void PresetInfoViewer::ShowNewMulti()
{
    if (!mBrowser)
        return;
    // Set before the editors are refreshed, because IsEditable reads it. The record below gets no
    // keys, so the save and delete paths find nothing to work on.
    mNewMultiShown = true;
    StopEditingAndRefresh();
    const PresetDataId current = mPresetManager.GetCurrentPresetId();
    SPresetEditInfo record;
    record.mFields[SPresetEditInfo::kName] = PresetBrowser::kNewMulti;
    record.mFields[SPresetEditInfo::kInstrument] = ProductInfo::Name(kHostInstrument);
    record.mFields[SPresetEditInfo::kTypeName] = current.mType;
    record.mFields[SPresetEditInfo::kTypeKey] = mController.SelectTypeKeyId(current.mType);
    record.mFields[SPresetEditInfo::kPackName] = kUser;
    record.mFields[SPresetEditInfo::kPackKey] = mController.SelectPackKeyId(kUser);
    record.mFields[SPresetEditInfo::kFavorite] = current.mIsFavorite ? "1" : "0";
    record.mFields[SPresetEditInfo::kSoundDesigner] = kUser;
    // Set before ShowInfo, which derives the category of both selectors from it.
    mInstrumentId = kHostInstrument;
    mRecordCharacteristics.clear();
    ShowInfo(record);
    UpdateEditors();
}

// ---------------------------------------------------------------------------
// Notifications and input

void PresetInfoViewer::PresetChanged()
{
    // The unsaved multi wins over a selection. Otherwise selected rows keep their record, and a
    // change of the current preset is shown just when no row is selected.
    if (CheckNewMulti())
        ShowNewMulti();
    else if (SelectedRows().empty())
        LoadInfo();
    if (mPresetManager.IsSoundDesignMode() || !mCommentEditor)
        return;
    // Outside sound design mode an empty comment that cannot be edited is hidden with its frame.
    // The viewer itself is excluded as container, since it would otherwise hide the whole panel.
    if (juce::Component* container = mCommentEditor->getParentComponent();
        container && container != static_cast<juce::Component*>(this))
        container->setVisible(mController.IsSoundDesignMode() || !HasFactoryPreset() ||
                              !mPresetManager.GetCurrentPresetId().mComment.empty());
}

void PresetInfoViewer::PresetIdChanged(const PresetDataId&, int32_t, int32_t)
{
    if (!mNameEditor)
        return;
    // Room for the 32 characters of a name and one star, so that the modified marker is not
    // rejected. UpdateEditors restores the stricter rule.
    mNameEditor->SetInputRestrictions(33, std::string(NameAlphabet) + "*");
    // With rows selected, the box belongs to their record and not to the current preset.
    if (SelectedRows().empty())
        mNameEditor->SetTextAndEllipsize(mPresetManager.GetCurrentEditedId().mName +
                                         mPresetManager.GetModifiedMarker());
    repaint();
}

void PresetInfoViewer::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (!component || component != mFavoriteButton || mNewMultiShown)
        return;
    const bool on = mFavoriteButton->GetToggleState();
    mController.SetFavorite(mRecord.mKeys, on);
    if (mBrowser && mBrowser->GetResultList()) {
        PresetBrowserResultList& list = *mBrowser->GetResultList();
        // The visible rows are marked directly, so the heart changes at once and no new query is
        // needed. Selected rows past the end of the list are skipped.
        for (int row : list.GetSelection())
            if (row >= 0 && static_cast<size_t>(row) < list.mRows.size())
                list.mRows[static_cast<size_t>(row)].mFavorite = on;
        list.repaint();
    }
}

void PresetInfoViewer::onSmartComponentTextValidated(SmartComponent* component, bool validated)
{
    if (validated) {
        ApplyChanges();
        return;
    }
    // A cancelled input hands the focus to the list, but just if the field still has it, so that a
    // click elsewhere is not overridden.
    if (component && component->hasKeyboardFocus(true) && mBrowser && mBrowser->GetResultList())
        mBrowser->GetResultList()->grabKeyboardFocus();
}

bool PresetInfoViewer::keyPressed(const juce::KeyPress& key)
{
    if (!mPresetManager.IsSoundDesignMode() || !isShowing())
        return false;
    // Keys typed into a field are text, even where the field does not take them.
    if (dynamic_cast<juce::TextEditor*>(juce::Component::getCurrentlyFocusedComponent()))
        return false;
    const bool designFlag = mController.IsSoundDesignMode();
    switch (key.getKeyCode()) {
    case 'q':
        if ((!HasFactoryPreset() || designFlag) && !mEditing) {
            mEditing = true;
            UpdateEditors();
        }
        // The key counts as handled even when editing was already on or is not allowed, so it is
        // not passed on.
        return true;
    case 'z':
        // Changes are applied before editing ends, because the refresh that follows would put the
        // record's characteristics back over the user's choice.
        ApplyChanges();
        if (mEditing || !HasFactoryPreset() || designFlag) {
            mEditing = false;
            UpdateEditors();
        }
        return true;
    case 'd':
        mController.LoadNextPreset(1);
        return true;
    default:
        return false;
    }
}

} // namespace Norvane::JuceNorvaneLib
