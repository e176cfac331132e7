/*
 * Runs the toolbar control that saves, deletes, imports, exports and selects MIDI controller
 * configurations. Setup has two steps: the component first finds its own menu button, then finds
 * the save and message popups from the root once the whole interface is loaded. A click builds a
 * menu from the manager's current state, and the chosen id comes back later through a callback
 * that calls the manager directly or first opens a popup. Changes made by selecting, saving or
 * deleting end in a refresh sent through the parameter given at construction.
 */
#include "Midi/NorvaneToolbarMidiConfig.h"

#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Midi/IMidiAssignmentManager.h"
#include "Midi/MidiAssignmentTypes.h"
#include "xml_tools.h"
#include "dialogs/MessagePopup.h"
#include "dialogs/Presenter.h"
#include "platform/Platform.h"
#include "widgets/Button.h"
#include "widgets/TextBox.h"

#include "CLog.h"

#include <climits>
#include <filesystem>
#include <stdexcept>

namespace Norvane::JuceNorvaneLib {

namespace {

const char* const kDefaultName = "Default";
const char* const kEmptyName = "Empty";

// The match is exact and case-sensitive, so "default" is not reserved. BuildMenu uses it to
// disable deletion, SaveCurrentConfig to refuse a name.
bool IsReservedName(const std::string& name)
{
    return name == kDefaultName || name == kEmptyName;
}

// Gives null for a null root, an unknown name or a widget of another type, so callers need only
// one test.
template <typename T> T* FindIn(DeclarativeUI::SmartComponent* root, const std::string& name)
{
    return root ? dynamic_cast<T*>(root->GetChildComponent(name, true, -1)) : nullptr;
}

} // namespace

NorvaneToolbarMidiConfig::NorvaneToolbarMidiConfig(const std::string& name, IMidiAssignmentManager* manager,
                                                   const std::string& extension,
                                                   DeclarativeUI::IParameterControllerGenerator* generator,
                                                   uint32_t paramId)
    : SmartComponent(name),
      IViewControlled(generator, std::vector<uint32_t>{paramId}, this),
      ISmartComponentListener(name + "_Listener"),
      mExtension(extension),
      mManager(manager)
{
}

// Pointers that are still set belong to buttons not reported as deleted, because
// onSmartComponentDeleted clears the others.
NorvaneToolbarMidiConfig::~NorvaneToolbarMidiConfig()
{
    for (Button* button : {mMenuButton, mSaveOkButton, mSaveCancelButton})
        if (button)
            button->RemoveListener(this);
}

// The control can be built without a manager: the parameter id then falls back to a constant, and
// the methods that use mManager test it first. With no node or no "extension" attribute the
// extension stays empty, which FilePattern turns into "*".
NorvaneToolbarMidiConfig* NorvaneToolbarMidiConfig::Create(const std::string& name, IMidiAssignmentManager* manager,
                                                           DeclarativeUI::XmlNode* node,
                                                           DeclarativeUI::UIBuilder& builder)
{
    std::string extension;
    if (const DeclarativeUI::XmlAttribute* attribute = node ? node->first_attribute("extension") : nullptr)
        extension = DeclarativeUI::ResolveConstant(XmlTools::AttributeValue(attribute), builder.GetContext().mConstants);
    const uint32_t paramId = manager ? manager->GetMIDIAssignmentChangedParamId() : kMidiAssignmentChangedParamId;
    return new NorvaneToolbarMidiConfig(name, manager, extension, &builder, paramId);
}

// A missing menu button is only logged, while a missing popup in InitAfterAllGUILoaded throws.
void NorvaneToolbarMidiConfig::UpdateAfterChildrenLoading()
{
    mMenuButton = dynamic_cast<Button*>(GetChildComponent("Toolbar_MidiConfig_MidiMenu", false, 1));
    if (mMenuButton)
        mMenuButton->AddListener(this);
    else
        NV_LOG("gui", kLogError, "[XML] toolbar_midiconfig ", getName().toStdString(),
               ": no child button Toolbar_MidiConfig_MidiMenu");
}

void NorvaneToolbarMidiConfig::InitAfterAllGUILoaded(DeclarativeUI::SmartComponent* root)
{
    mSavePopup = root ? root->GetChildComponent("MidiSavePopup", true, -1) : nullptr;
    if (!mSavePopup)
        throw std::runtime_error("Mandatory component midiconfig save popup not found");
    // The editor and both buttons are optional. Without the editor, the save entry of the menu
    // does nothing.
    mNameEditor = FindIn<TextBox>(mSavePopup, "Save MidiConfig Name Editor");
    mSaveOkButton = FindIn<Button>(mSavePopup, "MidiConfig Save Buttons Ok");
    if (mSaveOkButton)
        mSaveOkButton->AddListener(this);
    mSaveCancelButton = FindIn<Button>(mSavePopup, "MidiConfig Save Buttons Cancel");
    if (mSaveCancelButton)
        mSaveCancelButton->AddListener(this);
    mMessagePopup = FindIn<MessagePopup>(root, "MessagePopup");
    if (!mMessagePopup)
        throw std::runtime_error(std::string("Mandatory component ") + "MessagePopup" + " not found");
}

void NorvaneToolbarMidiConfig::onSmartComponentClicked(DeclarativeUI::SmartComponent* component,
                                                       const juce::MouseEvent&)
{
    // The null tests matter because a button that was not found is also null: a null component
    // would otherwise match it.
    if (component && component == mMenuButton) {
        ShowMenu();
    } else if (component && component == mSaveCancelButton) {
        mSavePopup->Close(std::string());
    } else if (component && component == mSaveOkButton) {
        // The save popup closes before saving starts, since SaveCurrentConfig may open the message
        // popup. The typed name is read from the editor after the close.
        mSavePopup->Close(std::string());
        SaveCurrentConfig();
    } else {
        NV_LOG_ASSERT("gui", false, "No widgets contains the event");
    }
}

// Clears the matching pointer so that neither the destructor nor ShowMenu uses a deleted button.
void NorvaneToolbarMidiConfig::onSmartComponentDeleted(DeclarativeUI::SmartComponent* component)
{
    for (Button** button : {&mMenuButton, &mSaveOkButton, &mSaveCancelButton})
        if (*button && *button == component)
            *button = nullptr;
}

// Configuration i gets the id kFirstConfigId + i, which OnMenuResult turns back into an index.
// Without a manager the menu is empty.
juce::PopupMenu NorvaneToolbarMidiConfig::BuildMenu() const
{
    juce::PopupMenu menu;
    if (!mManager)
        return menu;
    const int count = mManager->GetMIDIConfigCount();
    const std::string current = mManager->GetCurrentMIDIConfigName();
    menu.addSectionHeader("MIDI Controller Configs");
    menu.addItem(kSaveId, "Save Current Config... ", true, false);
    menu.addItem(kDeleteId, "Delete Current Config", count > 0 && !IsReservedName(current), false);
    menu.addSeparator();
    menu.addItem(kImportId, "Import Config", true, false);
    menu.addItem(kExportId, "Export Current Config", count > 0, false);
    menu.addSeparator();
    const std::vector<std::string> names = mManager->GetMIDIConfigNames();
    for (size_t i = 0; i < names.size(); ++i) {
        // Keeps kFirstConfigId + i below INT_MAX, so the int addition cannot overflow. Names past
        // that limit are logged and left out.
        if (i >= static_cast<size_t>(INT_MAX - kFirstConfigId)) {
            NV_LOG("midi", kLogError, "Could not add midi config to the popup");
            continue;
        }
        menu.addItem(kFirstConfigId + static_cast<int>(i), juce::String::fromUTF8(names[i].c_str()), true,
                     names[i] == current);
    }
    return menu;
}

void NorvaneToolbarMidiConfig::ShowMenu()
{
    if (!mManager)
        return;
    // Logs the current assignments before the menu opens. The table is laid out channel by
    // channel: controller 7 on channel index 2 is at 2 * kNbControllersPerChannel + 7. Channels
    // are logged from 0.
    const MidiAssignmentConfig& config = mManager->GetCurrentMIDIConfig();
    for (int controller = 0; controller < 128; ++controller)
        for (int channel = 0; channel < MidiAssignmentConfig::kNbChannels; ++channel) {
            const MidiCCAssignment& assignment =
                config.assignments[channel * MidiAssignmentConfig::kNbControllersPerChannel + controller];
            if (assignment.assigned && assignment.paramId != -1)
                NV_LOG("midi", kLogNotice, "[Current midi config] CC", controller, "-Ch", channel, ":",
                       mManager->GetParamName(assignment.paramId));
        }
    juce::PopupMenu::Options options;
    if (mMenuButton)
        options = options.withTargetComponent(mMenuButton);
    // The result arrives after this method has handed over the menu, and the lambda holds a bare
    // this, so it is tied to the life token.
    GetPresenter().ShowMenu(BuildMenu(), options, GetLifeToken().Guard([this](int id) { OnMenuResult(id); }));
}

void NorvaneToolbarMidiConfig::OnMenuResult(int id)
{
    // JUCE reports 0 for a menu dismissed without a choice.
    if (!mManager || id <= 0)
        return;
    switch (id) {
    case kSaveId:
        // The editor starts with the current name. Confirming it unchanged leads to the overwrite
        // question if the manager has that name, or to a refusal if it is "Default" or "Empty".
        if (mSavePopup && mNameEditor) {
            mSavePopup->Open(std::string());
            mNameEditor->SetText(mManager->GetCurrentMIDIConfigName());
        }
        return;
    case kDeleteId:
        AskInMessagePopup("Delete Current Config", "Are you sure you want to delete this config?", "Ok",
                          [this] { return DeleteCurrentConfig(); }, true);
        return;
    case kImportId: {
        FileChooserRequest request;
        request.mMode = FileChooserRequest::Mode::kOpen;
        request.mTitle = "Import MIDI Configuration File ";
        request.mFilter = FilePattern();
        GetPresenter().ChooseFile(request, GetLifeToken().Guard([this](std::optional<std::string> path) {
            if (path && mManager)
                mManager->LoadMIDIConfigs(*path);
        }));
        return;
    }
    case kExportId: {
        FileChooserRequest request;
        request.mMode = FileChooserRequest::Mode::kSave;
        request.mTitle = "Export MIDI Configuration";
        request.mStart = ExportStartFolder();
        request.mFilter = FilePattern();
        // The model's writer replaces an existing file only once the new text
        // is complete, so an old export is never deleted first.
        GetPresenter().ChooseFile(request, GetLifeToken().Guard([this](std::optional<std::string> path) {
            if (path && mManager)
                mManager->SaveMIDIConfigs(*path, mManager->GetCurrentMIDIConfigName());
        }));
        return;
    }
    default: {
        // The names are fetched again, so the index is checked against the present list:
        // kFirstConfigId + 2 selects the third name, if there still is one. An id below
        // kFirstConfigId gives a negative difference, which becomes a huge size_t and is refused
        // too.
        const std::vector<std::string> names = mManager->GetMIDIConfigNames();
        const size_t index = static_cast<size_t>(id - kFirstConfigId);
        if (index >= names.size())
            return;
        mManager->SetCurrentMIDIConfig(names[index]);
        NotifyAssignmentsChanged();
    }
    }
}

void NorvaneToolbarMidiConfig::AskInMessagePopup(const std::string& title, const std::string& message,
                                                 const std::string& okText, std::function<bool()> onOk,
                                                 bool withCancel)
{
    if (!mMessagePopup)
        return;
    // The same popup serves several questions, so it is reset before being filled. Button 1 is set
    // only when withCancel is true.
    mMessagePopup->Reset();
    if (Button* titleButton = mMessagePopup->GetTitle())
        titleButton->SetText(title);
    mMessagePopup->SetMessage(message);
    // Stays empty when onOk is empty. Wrapping an empty function would make the button throw
    // std::bad_function_call when pressed.
    MessagePopup::Callback guarded;
    // The popup is not owned here and may keep the callback longer than this object lives, so the
    // watch is checked before onOk touches this.
    if (onOk)
        guarded = [watch = GetLifeWatch(), onOk = std::move(onOk)] { return watch.IsAlive() ? onOk() : true; };
    mMessagePopup->SetButton(0, okText, std::move(guarded), true);
    if (withCancel)
        mMessagePopup->SetButton(1, "Cancel", {}, true);
    mMessagePopup->Open(std::string());
}

// The reserved test comes first, so a reserved name never reaches the overwrite question even if a
// configuration has it. A new name is saved at once.
void NorvaneToolbarMidiConfig::SaveCurrentConfig()
{
    if (!mManager || !mNameEditor)
        return;
    const std::string name = mNameEditor->GetText();
    if (IsReservedName(name))
        AskInMessagePopup("Save Current Config... ", "This config name is reserved", "Ok", {}, false);
    else if (mManager->HasMIDIConfig(name))
        AskInMessagePopup("Save Current Config... ", "This config name is already in use. Overwrite ?", "Overwrite",
                          [this] { return SaveCurrentConfigAs(); }, true);
    else
        SaveCurrentConfigAs();
}

// Runs directly or later from the overwrite button, so it tests the pointers again and rereads the
// editor.
bool NorvaneToolbarMidiConfig::SaveCurrentConfigAs()
{
    if (!mManager || !mNameEditor)
        return true;
    // Works on a copy, so the renaming leaves the configuration that was current under its old
    // name.
    MidiAssignmentConfig copy = mManager->GetCurrentMIDIConfig();
    const std::string text = mNameEditor->GetText();
    copy.SetName(text);
    // Selection goes by name, so the copy must be stored under that name before it is selected.
    mManager->StoreMIDIConfig(text, copy);
    mManager->SetCurrentMIDIConfig(text);
    NotifyAssignmentsChanged();
    return true;
}

// Does not test for reserved names itself; BuildMenu disables the menu entry for them.
bool NorvaneToolbarMidiConfig::DeleteCurrentConfig()
{
    if (!mManager)
        return true;
    mManager->DeleteMIDIConfig(mManager->GetCurrentMIDIConfigName());
    NotifyAssignmentsChanged();
    return true;
}

void NorvaneToolbarMidiConfig::NotifyAssignmentsChanged()
{
    // The message is passed as an address and a byte count, and the object lives only until this
    // method returns.
    const MidiAssignmentChange refresh = MidiAssignmentChange::Refresh();
    SetAllParamData({&refresh, static_cast<int32_t>(sizeof refresh)}, false);
}

// The extension is expected without its dot: "abc" gives "*.abc".
std::string NorvaneToolbarMidiConfig::FilePattern() const
{
    return mExtension.empty() ? std::string("*") : "*." + mExtension;
}

std::string NorvaneToolbarMidiConfig::ExportStartFolder()
{
    std::filesystem::path folder(Platform::HomeFolder());
    // Appending an empty component adds a trailing separator, so "/home/user" becomes
    // "/home/user/" and reads as a folder, not as a file called "user".
    folder /= "";
    return folder.string();
}

} // namespace Norvane::JuceNorvaneLib
