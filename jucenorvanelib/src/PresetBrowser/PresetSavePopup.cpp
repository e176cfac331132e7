/*
 * Runs the dialog in which a preset is named, described and saved. Prepare keeps a copy of the
 * preset in mStoredId and fills the fields from it, and Open then shows them. An Ok click or a
 * validated text field leads to Validate, which refuses incomplete or reserved entries, lays the
 * fields over the stored copy and asks before an existing preset is overwritten. The popup writes
 * no preset itself: its listener receives the finished id through PopupSaveOk and, from Close,
 * PopupClosed. The child components are looked up while the GUI loads, which has to happen before
 * the dialog is used.
 */
#include "PresetBrowser/PresetSavePopup.h"

#include "DeclarativeUI/UIBuilder.h"
#include "Preset/IPresetManager.h"
#include "Preset/ProductTableAccess.h"
#include "PresetBrowser/BrowserCombobox.h"
#include "PresetBrowser/PresetBrowser.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "PresetBrowser/ProductCatalog.h"
#include "PresetBrowser/SmartFilledComponent.h"
#include "dialogs/MessagePopup.h"
#include "dialogs/NameRules.h"
#include "widgets/Button.h"
#include "widgets/TextBox.h"

#include "CException.h"
#include "CLog.h"
#include "xml_tools.h"

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/algorithm/string/trim.hpp>

#include <chrono>
#include <stdexcept>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

constexpr int32_t kHostInstrument = 1;
constexpr const char* kUser = "User";

std::string EditorText(TextBox* box)
{
    return box ? box->GetEditor().getText().toStdString() : std::string();
}

// Text made of spaces alone counts as empty, so "   " does not pass as a name.
bool IsBlank(const std::string& text)
{
    return boost::algorithm::trim_copy(text).empty();
}

// Sets the box and its editor alike, because EditorText reads back from the editor and would
// otherwise return the old text.
void ShowInBox(TextBox* box, const std::string& text)
{
    if (!box)
        return;
    box->SetText(text);
    // fromUTF8 keeps accented characters whole, and false stops the editor from reporting the text
    // as a change made by the user.
    box->GetEditor().setText(juce::String::fromUTF8(text.c_str()), false);
}

} // namespace

SmartComponent* PresetSavePopup::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    bool darkening = true;
    if (const XmlAttribute* attribute = node->first_attribute("darkening-parent"))
        darkening = XmlTools::GetBoolAttribute(attribute, std::string(node->name(), node->name_size()));
    return new PresetSavePopup(name, builder.GetPresetManager(), darkening);
}

PresetSavePopup::PresetSavePopup(const std::string& name, IPresetManager* presetManager, bool darkening)
    : ATopLevelComponent(name, true, true, darkening, false), mPresetManager(presetManager)
{
}

PresetSavePopup::~PresetSavePopup()
{
    // If loading stopped at a missing component, the fields after it are still null, hence the
    // test for each child.
    for (SmartComponent* child : std::initializer_list<SmartComponent*>{
             mNameEditor, mAuthorEditor, mCommentEditor, mPackSelector, mTypeSelector, mCharacteristics, mCancelButton,
             mOkButton})
        if (child)
            child->RemoveListener(this);
    EndLife();
}

void PresetSavePopup::UpdateAfterChildrenLoading()
{
    ATopLevelComponent::UpdateAfterChildrenLoading();
    // Looks a child up by name and casts it to the type of the field. A missing child and one of
    // another type both give null and throw, so once this method has finished all nine fields are
    // set.
    const auto find = [this](const char* name, auto*& field) {
        field = dynamic_cast<std::remove_reference_t<decltype(*field)>*>(FindSmartDescendant(*this, name));
        if (!field)
            throw CException("Missing mandatory button in PresetSavePopup",
                             "Norvane::JuceNorvaneLib::PresetSavePopup::UpdateAfterChildrenLoading", __LINE__);
    };
    find("Save Preset Name Editor", mNameEditor);
    find("Save Author Name Editor", mAuthorEditor);
    find("Save Pack Selector", mPackSelector);
    find("Save Type Selector", mTypeSelector);
    find("Save Comment Name Editor", mCommentEditor);
    find("Save Viewer Characteristics", mCharacteristics);
    find("Save Buttons Cancel", mCancelButton);
    find("Save Buttons Ok", mOkButton);
    find("Toolbar_Save_Title", mTitle);

    // The limits apply to what is typed. Of the text boxes only the comment accepts
    // FreeTextPunctuation as well; names stay within NameAlphabet.
    mNameEditor->SetInputRestrictions(32, NameAlphabet);
    mAuthorEditor->SetInputRestrictions(21, NameAlphabet);
    if (TextBox* text = mPackSelector->GetTextBox())
        text->SetInputRestrictions(21, NameAlphabet);
    if (TextBox* text = mTypeSelector->GetTextBox())
        text->SetInputRestrictions(16, NameAlphabet);
    mCommentEditor->SetInputRestrictions(250, std::string(NameAlphabet) + FreeTextPunctuation);
    mCharacteristics->SetInputRestriction(16);

    for (SmartComponent* child : std::initializer_list<SmartComponent*>{
             mNameEditor, mAuthorEditor, mCommentEditor, mPackSelector, mTypeSelector, mCharacteristics, mCancelButton,
             mOkButton})
        child->AddListener(this);
}

void PresetSavePopup::InitAfterAllGUILoaded(SmartComponent* rootView)
{
    SmartComponent::InitAfterAllGUILoaded(rootView);
    // Searched only now because the message popup belongs to the root view and not to this dialog.
    // Without it no refusal could be shown and no overwrite confirmed, so loading fails at once.
    mMessagePopup =
        rootView ? dynamic_cast<MessagePopup*>(rootView->GetChildComponent("MessagePopup", true, -1)) : nullptr;
    if (!mMessagePopup)
        throw std::runtime_error("Mandatory component MessagePopup not found");
}

// In the host product the slot is passed on unchanged, elsewhere the labels count from 0: slot 2
// asks for label 2 in the host and for label 1 of the stored instrument otherwise. Reads
// mStoredId, so Prepare has to set that first.
std::string PresetSavePopup::PartName(int32_t slot) const
{
    if (ProductTableAccess::GetHostProductId() == kHostInstrument)
        return ProductTableAccess::GetMultiPartLabel(slot, kHostInstrument);
    return ProductTableAccess::GetMultiPartLabel(slot - 1, mStoredId.mInstrumentId);
}

void PresetSavePopup::Prepare(const PresetDataId& id, SavePopupListener* listener, int32_t slot)
{
    mListener = listener;
    mStoredId = id;
    const int32_t category = ProductInfo::Category(id.mInstrumentId);
    if (mPackSelector)
        mPackSelector->SetCategory(category);
    if (mTypeSelector)
        mTypeSelector->SetCategory(category);
    // A preset that still bears the reserved name has not been saved under a name of its own: the
    // dialog starts with empty name and comment and "User" as author. Only the copy is changed,
    // not the caller's id.
    if (id.mName == kReservedName && id.mInstrumentId == kHostInstrument) {
        mStoredId.mName.clear();
        mStoredId.mSoundDesigner = kUser;
        mStoredId.mComment.clear();
    }
    ShowInBox(mAuthorEditor, mStoredId.mSoundDesigner);

    PresetBrowserController* controller = mPresetManager ? mPresetManager->FindPresetBrowserController() : nullptr;
    std::vector<std::string> packs;
    if (controller)
        packs = controller->GetPackNames(controller->IsSoundDesignMode() ? kAllPacks : kUserPacksOnly);
    // The pack of the preset is offered only if the user may save into it in the current mode;
    // otherwise, and also when there is no controller to ask, the selector starts at "User".
    const bool listed = std::find(packs.begin(), packs.end(), mStoredId.mPack) != packs.end();
    if (mPackSelector)
        mPackSelector->SetText(listed ? mStoredId.mPack : std::string(kUser));

    std::string title = "Save As";
    // The part label wins over the multi mark: a nonzero slot gives "Save As (<label>)", slot 0
    // with a host preset of mode 1 "Save As (Multi)", everything else plain "Save As".
    if (slot != 0)
        title += " (" + PartName(slot) + ")";
    else if (mStoredId.mInstrumentId == kHostInstrument && mStoredId.mMode == 1)
        title += " (Multi)";
    if (mTitle)
        mTitle->SetText(title);

    if (mTypeSelector)
        mTypeSelector->SetText(mStoredId.mType);
    ShowInBox(mCommentEditor, mStoredId.mComment);
    ShowInBox(mNameEditor, mStoredId.mName);

    if (mCharacteristics) {
        std::vector<std::string> items;
        if (controller)
            controller->GetCharacteristicsOfCategory(items, category);
        mCharacteristics->SetItems(items, true, false);
        mCharacteristics->AppendNewItemButton();
        // Comes after SetItems, since a selection refers to items that are already in the list.
        mCharacteristics->SetSelectedItems(mStoredId.mCharacteristics);
    }
    // Hidden, the field only shows that it is edited: it takes the keys once the popup is open.
    if (mNameEditor)
        mNameEditor->SetFocused(true);
    mEditNameOnOpen = true;
}

// Returns true if the entries can't be saved, after showing the reason. The checks stop at the
// first hit, so the user sees one message at a time. Comment and characteristics may stay empty.
bool PresetSavePopup::RefuseEntries()
{
    const std::string name = EditorText(mNameEditor);
    const std::string pack = mPackSelector ? mPackSelector->GetText() : std::string();
    if (IsBlank(name)) {
        ShowMessage("Preset Name", "Missing information", "'s name is mandatory.");
        return true;
    }
    // Spaces around a name are not part of it: " New Multi " is the reserved name too.
    if (boost::algorithm::trim_copy(name) == kReservedName) {
        ShowMessage("Preset Name", "Reserved Name", std::string(" '") + kReservedName + "' is a reserved name.");
        return true;
    }
    if (IsBlank(EditorText(mAuthorEditor))) {
        ShowMessage("Author", "Missing information", "'s name is mandatory.");
        return true;
    }
    if (IsBlank(pack)) {
        ShowMessage("Bank", "Missing information", "'s name is mandatory.");
        return true;
    }
    if (IsBlank(mTypeSelector ? mTypeSelector->GetText() : std::string())) {
        ShowMessage("Type", "Missing information", "'s name is mandatory.");
        return true;
    }
    // Compared trimmed and in lower case, so neither spaces nor capitals get round the reserved
    // name; kReservedPack itself has to be lower case for this. Sound design mode may use it.
    if (!IsSoundDesignMode() &&
        boost::algorithm::to_lower_copy(boost::algorithm::trim_copy(pack)) == kReservedPack) {
        ShowMessage(pack, "Reserved bank name", " is a reserved bank name");
        return true;
    }
    return false;
}

bool PresetSavePopup::IsSoundDesignMode() const
{
    return mPresetManager && mPresetManager->IsSoundDesignMode();
}

void PresetSavePopup::Validate()
{
    if (RefuseEntries())
        return;
    if (!mPresetManager) {
        NV_LOG_LOC("preset", kLogError, "no preset manager: nothing is saved");
        return;
    }
    const PresetDataId id = BuildPresetId();
    // If the preset exists, the method only asks and returns with the dialog still open. The save
    // then happens in ConfirmOverwrite, or not at all, and after Cancel the entries are still
    // there to be changed.
    if (mPresetManager->IsPresetInDatabase(id)) {
        if (!mMessagePopup) {
            NV_LOG_LOC("preset", kLogError, "cannot ask before overwriting ", id.ToString(), ": nothing is saved");
            return;
        }
        mMessagePopup->Reset();
        if (Button* title = mMessagePopup->GetTitle())
            title->SetText("Overwrite existing file ?");
        mMessagePopup->SetMessage("The preset you chose already exists. Are you sure you want to overwrite it ? This "
                                  "operation can not be reverted.");
        // The button may be pressed when this dialog is already gone, so the watch is tested
        // before this is touched.
        mMessagePopup->SetButton(0, "Ok", [watch = GetLifeWatch(), this] {
            if (watch.IsAlive())
                ConfirmOverwrite();
            return true;
        }, true);
        mMessagePopup->SetButton(1, "Cancel", [watch = GetLifeWatch(), this] {
            if (watch.IsAlive())
                NV_LOG_LOC("preset", kLogInfo, "save action canceled by the user to not overwrite another preset ",
                           BuildPresetId().ToString());
            return true;
        }, true);
        mMessagePopup->Open({});
        return;
    }
    if (mListener)
        mListener->PopupSaveOk(id);
    Close({});
}

void PresetSavePopup::ConfirmOverwrite()
{
    // Built anew, so the save time is that of the confirmation and not that of the question.
    const PresetDataId id = BuildPresetId();
    if (mListener)
        mListener->PopupSaveOk(id);
    Close({});
}

PresetDataId PresetSavePopup::BuildPresetId() const
{
    // Starts from the stored copy to keep what the dialog has no field for, such as instrument,
    // mode, variation and metadata.
    PresetDataId id = mStoredId;
    // Only spaces at the end are cut: " Lead  " becomes " Lead". The comment is taken exactly as
    // typed.
    id.mName = boost::algorithm::trim_right_copy(EditorText(mNameEditor));
    id.mSoundDesigner = boost::algorithm::trim_right_copy(EditorText(mAuthorEditor));
    id.mPack = boost::algorithm::trim_right_copy(mPackSelector ? mPackSelector->GetText() : std::string());
    id.mType = boost::algorithm::trim_right_copy(mTypeSelector ? mTypeSelector->GetText() : std::string());
    id.mComment = EditorText(mCommentEditor);
    if (mCharacteristics)
        id.mCharacteristics = mCharacteristics->GetSelectedItems();
    id.mLastSaveTime = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    // Follows the current mode, not the preset that was loaded: a factory preset saved by a normal
    // user becomes a user preset.
    id.mIsFactory = IsSoundDesignMode();
    if (id.mIsFactory)
        NV_LOG_LOC("preset", kLogNotice, "Sound Design Mode : save into Factory");
    return id;
}

void PresetSavePopup::Open(const std::string& unused)
{
    juce::ComponentPeer* window = getPeer();
    // Has to be read before the base class opens the popup, as opening can change which window has
    // the focus.
    const bool windowHadTheKeys = window && window->isFocused();
    const LifeWatch self = GetLifeWatch();
    ATopLevelComponent::Open(unused);
    // The base call may end this object's life, so the watch comes first and members are read only
    // after it. Without a preceding Prepare the name field is left alone.
    if (!self.IsAlive() || !mEditNameOnOpen)
        return;
    mEditNameOnOpen = false;
    if (!mNameEditor)
        return;
    mNameEditor->SetFocused(true);
    // Opened from a menu, the window takes the keyboard focus back now; its
    // focus event, handled later, gives the keys to the component that had
    // them when the window lost them. A loss and a gain told to the window
    // make the name field that component.
    window = getPeer();
    if (!windowHadTheKeys && window && mNameEditor->GetEditor().hasKeyboardFocus(true)) {
        window->handleFocusLoss();
        window->handleFocusGain();
    }
}

void PresetSavePopup::Close(const std::string& unused)
{
    // Taken before the base call for the same reason as in Open. PopupClosed comes after
    // cancelling and after saving alike; in the latter case it follows PopupSaveOk.
    const LifeWatch self = GetLifeWatch();
    ATopLevelComponent::Close(unused);
    if (self.IsAlive() && mListener)
        mListener->PopupClosed();
}

void PresetSavePopup::ShowMessage(const std::string& subject, const std::string& title, const std::string& text)
{
    if (!mMessagePopup) {
        NV_LOG_LOC("preset", kLogError, "no message popup for: ", title, " ", subject, text);
        return;
    }
    mMessagePopup->Reset();
    if (Button* titleButton = mMessagePopup->GetTitle())
        titleButton->SetText(title);
    // The parts are joined without a separator, so text brings its own: "Author" and "'s name is
    // mandatory." give "Author's name is mandatory."
    mMessagePopup->SetMessage(subject + text);
    mMessagePopup->Open({});
}

void PresetSavePopup::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    if (component == mCancelButton)
        Close({});
    else if (component == mOkButton)
        Validate();
    else
        ATopLevelComponent::onSmartComponentClicked(component, event);
}

void PresetSavePopup::onSmartComponentTextValidated(SmartComponent* component, bool validated)
{
    if (!validated) {
        Close({});
        return;
    }
    // Confirming a text in the pack or type selector only settles that entry. In the other fields
    // it counts as a press on Ok.
    if (component != mPackSelector && component != mTypeSelector)
        Validate();
}

} // namespace Norvane::JuceNorvaneLib
