// The browser toolbar's save flows, the slot copy through a temporary file and
// the preset-name popup with its "Delete current" entry.
#include "PresetBrowser/BrowserToolbarPreset.h"

#include "Preset/PresetFolders.h"
#include "Preset/ProductTableAccess.h"
#include "PresetBrowser/PresetBrowser.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "dialogs/MessagePopup.h"
#include "dialogs/Presenter.h"
#include "widgets/Button.h"

#include "CLog.h"

#include <boost/algorithm/string/trim.hpp>
#include <boost/filesystem/operations.hpp>

#include <ctime>
#include <stdexcept>

namespace Norvane::JuceNorvaneLib {

namespace {

constexpr const char* kCategory = "preset";
// Compared with mInstrumentId: a preset with this value is saved through its child slots, one with
// another value as a whole, under slot 0.
constexpr int32_t kHostInstrument = 1;

// Spaces around the name are ignored but case counts: " New Multi " is reserved, "new multi" is
// not. Save opens the popup for a reserved name even when a direct save was asked for.
bool IsReservedName(const std::string& name)
{
    return boost::algorithm::trim_copy(name) == BrowserToolbarPreset::kNewMulti;
}

void SetTitle(MessagePopup& popup, const std::string& title)
{
    if (Button* button = popup.GetTitle())
        button->SetText(title);
}

} // namespace

// ---------------------------------------------------------------------------
void BrowserToolbarPreset::FindIdentifierToSave(const PresetData& current, int32_t requestedSlot, PresetDataId& id,
                                                int32_t& slot)
{
    const auto& slots = current.mChildrenIds;
    // Outside the host instrument the requested slot is dropped. Slot 0 makes AssemblePresetToSave
    // write the whole preset.
    if (current.mId.mInstrumentId != kHostInstrument) {
        slot = 0;
        id = current.mId;
    } else if (current.mId.mMode == 1) {
        // Slots count from 1, so request 2 of two children takes slots[1], and request 0 takes the
        // multi itself. A request beyond the list, such as 3 of two, also takes the multi's
        // identifier but keeps its number, which AssemblePresetToSave then refuses.
        slot = requestedSlot;
        id = requestedSlot >= 1 && static_cast<size_t>(requestedSlot) <= slots.size()
                 ? slots[static_cast<size_t>(requestedSlot - 1)]
                 : current.mId;
    } else {
        // A host single preset lives in its first slot, so that slot is taken whatever was
        // requested.
        slot = 1;
        id = slots.empty() ? current.mId : slots.front();
    }
}

// Starts from a copy of the current identifiers and overwrites only what the save changes. A
// nonzero slot replaces one child; slot 0 renames the whole preset and fits its children to the
// host product.
PresetData BrowserToolbarPreset::AssemblePresetToSave(const PresetDataId& confirmed, const PresetData& current,
                                                      int32_t slot, int32_t hostProductId)
{
    PresetData preset;
    preset.mId = current.mId;
    preset.mChildrenIds = current.mChildrenIds;
    preset.mGrandChildrenIds = current.mGrandChildrenIds;
    if (slot != 0) {
        // A single takes the confirmed identifier at both levels, the preset and its slot. A multi
        // keeps its own name here, since only one of its parts is being saved.
        if (current.mId.mMode != 1) {
            preset.mId = confirmed;
            preset.mId.mInstrumentId = kHostInstrument;
            preset.mId.mMode = 0;
        }
        // The test for values below 1 comes first because a negative slot cast to size_t would
        // turn into a huge number. PopupSaveOk catches the exception and shows a message instead.
        if (slot < 1 || static_cast<size_t>(slot) > preset.mChildrenIds.size())
            throw std::out_of_range("save slot " + std::to_string(slot) + " outside the " +
                                    std::to_string(preset.mChildrenIds.size()) + " slots of the preset");
        preset.mChildrenIds[static_cast<size_t>(slot - 1)] = confirmed;
        return preset;
    }
    preset.mId = confirmed;
    preset.mId.mInstrumentId = hostProductId;
    const auto count = static_cast<size_t>(PresetPopupMenu::PartCount(hostProductId));
    // A product without parts needs no fitting: the children stay as copied from the current
    // preset.
    if (count == 0)
        return preset;
    if (hostProductId == 26)
        preset.mId.mMode = 1;
    if (preset.mId.mMode != 1)
        return preset;
    // The child list gets exactly one entry per part: with a count of 2, a third child is cut off
    // and a missing second one is added as a default identifier. Grandchildren are only cut, never
    // added.
    preset.mChildrenIds.resize(count);
    if (preset.mGrandChildrenIds.size() > count)
        preset.mGrandChildrenIds.resize(count);
    // Under another product the children must name that product as their instrument; under the
    // host instrument each child keeps its own.
    if (hostProductId != kHostInstrument)
        for (PresetDataId& child : preset.mChildrenIds) {
            child.mMode = 0;
            child.mInstrumentId = hostProductId;
        }
    return preset;
}

void BrowserToolbarPreset::Save(bool saveAs, int32_t slot)
{
    PresetDataId id;
    // The slot goes into mSaveSlot because the popup's answer arrives later with an identifier
    // only, and PopupSaveOk reads the slot from there.
    FindIdentifierToSave(mPresetManager.GetPresetState().mPresetData, slot, id, mSaveSlot);
    bool popup = saveAs || IsReservedName(id.mName);
    // Factory presets may be overwritten under their own name only in sound design mode.
    if (id.mIsFactory && !mPresetManager.IsSoundDesignMode()) {
        NV_LOG(kCategory, kLogNotice, "can t save factory preset, use save as instead");
        popup = true;
    }
    if (id.mName.empty() || id.mPack.empty()) {
        NV_LOG(kCategory, kLogNotice, "can t save preset with no name or bank or type, use save as instead p b t ",
               id.ToString());
        popup = true;
    }
    if (popup && mSavePopup) {
        mSavePopup->Prepare(id, this, mSaveSlot);
        mSavePopup->Open({});
        return;
    }
    // The direct save skips the popup but ends in the same PopupSaveOk, so the time is stamped
    // here first.
    id.mLastSaveTime = static_cast<uint64_t>(std::time(nullptr));
    PopupSaveOk(id);
}

void BrowserToolbarPreset::PopupSaveOk(const PresetDataId& id)
{
    const PresetData& current = mPresetManager.GetPresetState().mPresetData;
    PresetData preset;
    try {
        preset = AssemblePresetToSave(id, current, mSaveSlot, ProductTableAccess::GetHostProductId());
    } catch (const std::out_of_range& error) {
        NV_LOG_LOC(kCategory, kLogError, "nothing saved: ", error.what());
        ShowError("The preset " + id.mName + " could not be saved.");
        return;
    }
    if (preset.mId.mName.empty() || preset.mId.mPack.empty())
        return;
    bool saved = false;
    // saved stays false when the call throws, so an exception and a plain refusal lead to the same
    // message.
    try {
        saved = mPresetManager.SaveCurrentPreset(preset, mSaveSlot, false);
    } catch (const std::exception& error) {
        NV_LOG_LOC(kCategory, kLogError, "save refused: ", error.what());
    }
    if (!saved) {
        NV_LOG_LOC(kCategory, kLogError, "could not save preset ... ", preset.mId.ToString());
        ShowError("The preset " + preset.mId.mName + " could not be saved.");
        return;
    }
    PresetBrowserController* controller = GetBrowserController();
    if (!controller)
        return;
    // The controller calls below can reach code that destroys this toolbar, so the watch is asked
    // again before members are used.
    const LifeWatch self = GetLifeWatch();
    controller->SetMultiEditMode(0);
    if (!self.IsAlive())
        return;
    if (IPresetBrowserView* view = controller->GetBrowserView())
        view->UpdateResults(true, true);
    else
        controller->RepeatFilter();
    // A slot save writes that slot's preset: its file is the one to select.
    PresetDataId savedId = mPresetManager.GetCurrentPresetId();
    // Slot 2, for example, selects mChildrenIds[1] instead of the preset around it.
    if (mSaveSlot >= 1 && static_cast<size_t>(mSaveSlot) <= preset.mChildrenIds.size())
        savedId = preset.mChildrenIds[static_cast<size_t>(mSaveSlot - 1)];
    const std::string path = controller->GetPresetFilePath(savedId);
    controller->Refilter(true);
    if (self.IsAlive() && mBrowser) {
        mBrowser->UpdateResults(true, true);
        mBrowser->SelectPresetByPath(savedId, path);
    }
}

void BrowserToolbarPreset::PopupClosed()
{
    for (Button* button : {mNextButton, mPreviousButton})
        if (button)
            button->SetToggleState(false);
}

// ---------------------------------------------------------------------------
void BrowserToolbarPreset::RemoveTemporaryFolder()
{
    // With an error code the removal reports failures without throwing, and a folder that does not
    // exist is no error.
    boost::system::error_code error;
    boost::filesystem::remove_all(GetTemporaryFolder(), error);
    if (error)
        NV_LOG_LOC(kCategory, kLogError, "could not remove ", GetTemporaryFolder(), ": ", error.message());
}

void BrowserToolbarPreset::CopySlot(int32_t slot)
{
    if (slot == 0 || !mMessagePopup)
        return;
    // The copy goes to the other of two parts: 1 to 2, anything else to 1.
    mCopyTargetSlot = slot == 1 ? 2 : 1;
    mTemporaryCopyName.clear();
    std::string name;
    bool written = false;
    try {
        written = mPresetManager.WriteSlotPresetToTempFile(name, slot);
    } catch (const std::exception& error) {
        NV_LOG_LOC(kCategory, kLogError, "no copy of slot ", slot, ": ", error.what());
    }
    if (!written)
        return;
    mTemporaryCopyName = name;
    // Target and file are captured by value, so the open question keeps its own pair even if the
    // members change meanwhile.
    const int32_t target = mCopyTargetSlot;
    const std::string file = AppendPathComponent(GetTemporaryFolder(), name);
    mMessagePopup->Reset();
    SetTitle(*mMessagePopup, "Copy to other part ?");
    mMessagePopup->SetMessage("Are you sure you want to copy the preset " + name + " to the other part ?");
    mMessagePopup->SetButton(
        0, "Ok",
        [this, self = GetLifeWatch(), target, file] {
            if (self.IsAlive()) {
                // The folder may go only after the load, which reads the file from it. The toolbar
                // is checked again because loading can end its life.
                LoadPreset(target, file, false);
                if (self.IsAlive())
                    RemoveTemporaryFolder();
            }
            return true;
        },
        true);
    mMessagePopup->SetButton(
        1, "Cancel",
        [this, self = GetLifeWatch()] {
            if (self.IsAlive())
                RemoveTemporaryFolder();
            return true;
        },
        true);
    mMessagePopup->Open({});
}

// ---------------------------------------------------------------------------
void BrowserToolbarPreset::ShowPresetNamePopup()
{
    PresetBrowserController* controller = GetBrowserController();
    if (!controller) {
        NV_LOG_LOC(kCategory, kLogError, "no browser controller: no preset list");
        return;
    }
    juce::PopupMenu menu;
    const auto& rows = controller->GetResultRows();
    const int32_t selected = controller->GetCurrentRowIndex();
    // Item numbers are row index plus 1, since JUCE returns 0 for a dismissed menu. Unnamed rows
    // are left out but still counted: of "A", "" and "C", the items are 1 and 3.
    for (size_t i = 0; i < rows.size(); ++i)
        if (!rows[i].mId.mName.empty())
            menu.addItem(static_cast<int>(i) + 1, juce::String::fromUTF8(rows[i].mId.mName.c_str()), true,
                         static_cast<int32_t>(i) == selected);
    if (mAttributes.mInlineDelete && !rows.empty()) {
        menu.addSeparator();
        menu.addItem(kDeleteCurrentId, kDeleteCurrent);
    }
    juce::PopupMenu::Options options;
    if (mPresetButton) {
        options = options.withTargetComponent(mPresetButton).withMinimumWidth(mPresetButton->getWidth());
        mPresetButton->SetToggleState(true);
    }
    GetPresenter().ShowMenu(menu, options, GetLifeToken().Guard([this](int result) {
        ApplyPresetNameChoice(result);
        // Reached for a dismissed menu as well, so the button does not stay switched on.
        if (mPresetButton)
            mPresetButton->SetToggleState(false);
    }));
}

void BrowserToolbarPreset::ApplyPresetNameChoice(int result)
{
    if (result == kDeleteCurrentId) {
        DeleteCurrentPreset();
        return;
    }
    PresetBrowserController* controller = GetBrowserController();
    if (result < 1 || !controller || !mBrowser)
        return;
    const auto& rows = controller->GetResultRows();
    const auto row = static_cast<size_t>(result - 1);
    // The rows are fetched anew when the answer comes and may be fewer than when the menu was
    // built.
    if (row >= rows.size())
        return;
    // Copied, so that the arguments do not point into the controller's list while the selection
    // runs.
    const SPresetResultRow chosen = rows[row];
    mBrowser->SelectPresetByPath(chosen.mId, chosen.mFilePath);
}

void BrowserToolbarPreset::DeleteCurrentPreset()
{
    if (!mMessagePopup)
        return;
    PresetDataId id = EditedPresetId();
    if (IsMainToolbar()) {
        // A host single preset is the preset of its slot 1, as for a save.
        int32_t slot = 0;
        // Request 0 yields the multi itself, or the first slot's preset for a host single. The
        // slot result is not needed here.
        FindIdentifierToSave(mPresetManager.GetPresetState().mPresetData, 0, id, slot);
    }
    mMessagePopup->Reset();
    SetTitle(*mMessagePopup, "Delete Presets");
    if (!id.mIsFactory || mPresetManager.IsSoundDesignMode()) {
        mMessagePopup->SetMessage("Are you sure you want to delete preset " + id.mName + "?");
        mMessagePopup->SetButton(
            0, "Ok",
            [this, self = GetLifeWatch(), id] {
                if (!self.IsAlive())
                    return true;
                PresetBrowserController* controller = GetBrowserController();
                const std::string path = controller ? controller->GetPresetFilePath(id) : std::string();
                // An empty path also covers a missing controller, so the pointer can be used
                // below.
                if (path.empty()) {
                    NV_LOG_LOC(kCategory, kLogError, "no file of the preset to delete: ", id.ToString());
                    return true;
                }
                controller->DeletePresetWithPath(path);
                if (self.IsAlive() && mBrowser)
                    mBrowser->UpdateResults(true, true);
                return true;
            },
            true);
        mMessagePopup->SetButton(1, "Cancel", {}, true);
    } else {
        mMessagePopup->SetMessage("You are not allowed to delete the selected preset");
    }
    mMessagePopup->Open({});
}

} // namespace Norvane::JuceNorvaneLib
