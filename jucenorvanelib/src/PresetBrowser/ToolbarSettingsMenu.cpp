/*
 * Builds the settings menu of the toolbar, carries out the chosen item, and runs the file exports
 * and imports behind it. BuildMenu stores the bank names, window sizes and first size id from
 * which HandleChoice turns an item id back into a choice, so these must not change while the menu
 * is open. Exports share RunExport, which asks for a path and then calls the writer it was given;
 * imports go through ImportFile, which picks a reader by extension and content. Both end in the
 * host's message popup. Callbacks are tied to mLife because they use this object later.
 */
#include "PresetBrowser/ToolbarSettingsMenu.h"

#include "LookAndFeel/NorvaneImageManager.h"
#include "Preset/IPresetManager.h"
#include "Preset/PresetBundleImport.h"
#include "Preset/PresetFolders.h"
#include "Preset/ProductTableAccess.h"
#include "PresetBrowser/PresetBrowser.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "dialogs/MessagePopup.h"
#include "dialogs/Presenter.h"
#include "widgets/Button.h"

#include "CException.h"
#include "CLog.h"
#include "platform/Platform.h"

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <optional>
#include <string_view>

namespace Norvane::JuceNorvaneLib {

namespace fs = boost::filesystem;

namespace {

constexpr const char* kLogCategory = "preset";
// This text and the next end in a space because the file's path is appended to them.
constexpr const char* kImportFailedText = "An error occured while importing ";
constexpr const char* kNothingImportedText = "No preset and no playlist could be imported from ";
constexpr const char* kSysExNotConvertedText = "The Sysex file could not be converted.";
constexpr const char* kSysExUnsupportedText = "The Sysex file cannot be imported: no converter for this instrument.";

// Names of the pictures in their missing-picture texts, in Picture order.
constexpr std::array<const char*, ToolbarSettingsMenu::kPictureCount> kPictureNames = {
    "save", "save_as", "export", "import", "info", "zoom", "settings"};

// juce::String treats a plain const char* as ASCII, so names with other characters have to be
// converted here before they go into a menu.
juce::String Utf8(const std::string& text)
{
    return juce::String::fromUTF8(text.c_str());
}

std::string ParentFolder(const std::string& path)
{
    return fs::path(path).parent_path().string();
}

// The user's documents folder, or the home folder when there is none.
std::string DefaultExchangeFolder()
{
    const std::string documents = Platform::XdgUserFolder("XDG_DOCUMENTS_DIR", "Documents");
    // With an error code, is_directory does not throw; a path that cannot be examined simply
    // counts as no folder.
    boost::system::error_code failed;
    if (!documents.empty() && fs::is_directory(documents, failed))
        return documents;
    return Platform::HomeFolder();
}

// A folder the choosers can open: the one given while it exists, else the default.
std::string ExistingFolderOr(const std::string& folder)
{
    boost::system::error_code failed;
    return !folder.empty() && fs::is_directory(folder, failed) ? folder : DefaultExchangeFolder();
}

// The path as chosen, with the extension of the patterns' first "*.ext"
// added when the user typed the name of a new file without it.
std::string WithExtension(const std::string& path, const std::string& patterns)
{
    boost::system::error_code failed;
    // An existing file is used exactly as chosen, and the pattern "*" has no extension to add.
    if (patterns.rfind("*.", 0) != 0 || fs::exists(path, failed))
        return path;
    const size_t end = patterns.find(';');
    // For "*.abc;*.syx" the ';' is at 5, so four characters from position 1 give ".abc". Without a
    // ';' the rest of the text is taken.
    const std::string extension = patterns.substr(1, end == std::string::npos ? end : end - 1);
    // The comparison ignores case: "Lead.ABC" stays as it is, while "Lead" becomes "Lead.abc" and
    // "Lead.v2" becomes "Lead.v2.abc".
    if (boost::algorithm::to_lower_copy(fs::path(path).extension().string()) ==
        boost::algorithm::to_lower_copy(extension))
        return path;
    return path + extension;
}

// Bundles are ZIP archives; a preset file is a text archive.
bool StartsLikeZip(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    char head[2] = {};
    // A file that cannot be opened or has fewer than two bytes gives false, so ImportFile goes on
    // to treat it as a preset file.
    return file.read(head, 2) && head[0] == 'P' && head[1] == 'K';
}

} // namespace

// The image manager's picture numbers in Picture order, parallel to kPictureNames: "save" is 6,
// "info" is 5. A new picture needs an entry at the same position in both arrays.
const std::array<int, ToolbarSettingsMenu::kPictureCount> ToolbarSettingsMenu::kPictureNumbers = {6, 7, 3, 4, 5, 9, 8};

// The bundle import's view of the preset manager and the browser controller.
class ToolbarSettingsMenu::ImportTarget : public IBundleImportTarget {
  public:
    ImportTarget(IPresetManager& manager, PresetBrowserController* controller)
        : mManager(manager), mController(controller)
    {
    }

    fs::path GetImportedFilesFolder() override { return fs::path(mManager.GetPresetsRoot()) / "Imported Files"; }
    void InstallImportedFiles(PresetData& preset, std::vector<FileToImport>& files) override
    {
        mManager.InstallImportedFiles(preset, files);
    }
    bool ImportPlaylist(std::vector<PresetData>& presets, std::vector<SPlaylistInfo>& playlists) override
    {
        // Without a controller the playlists are skipped and the call still reports true, so
        // presets can be imported without a browser.
        return !mController || mController->ImportPlaylist(presets, playlists);
    }
    bool AddPresetsToDataBase(std::vector<PresetData>& presets, const SPlaylists& playlists) override
    {
        // Set before saving, so that ImportMessages can tell an import that saved nothing from one
        // that failed before it came to saving.
        mSaveReached = true;
        mStored = Store(mManager, presets, playlists);
        return mStored > 0;
    }

    // Saves the presets; the number of them the database now holds.
    static size_t Store(IPresetManager& manager, std::vector<PresetData>& presets, const SPlaylists& playlists)
    {
        // A save that throws part way still leaves the presets saved before it.
        try {
            // An exception is logged and not passed on, because the count below decides whether
            // the import succeeded.
            manager.AddPresetsToDataBase(presets, playlists);
        } catch (const std::exception& e) {
            NV_LOG_LOC(kLogCategory, kLogError, "Import : saving the presets failed : ", e.what());
        }
        // Each preset is looked up by its id after the save. If two of three were stored before an
        // exception the result is 2; a preset that was in the database already counts as well.
        return static_cast<size_t>(std::count_if(presets.begin(), presets.end(), [&](const PresetData& preset) {
            return manager.IsPresetInDatabase(preset.mId);
        }));
    }

    bool mSaveReached = false;
    size_t mStored = 0;

  private:
    IPresetManager& mManager;
    PresetBrowserController* mController;
};

// The bundle import's messages, shown in the popup.
class ToolbarSettingsMenu::ImportMessages : public IUserMessages {
  public:
    // The target is kept by reference and read only when a message arrives, because its counters
    // change during the import. It must therefore outlive this object.
    ImportMessages(ToolbarSettingsMenu& menu, const ImportTarget& target, const std::string& path)
        : mMenu(menu), mTarget(target), mPath(path)
    {
    }
    void ShowMessage(const std::string& text) override
    {
        // Success is recognised by its text alone. The second case replaces the import's own error
        // text with one that names the file when saving was reached but left no preset in the
        // database.
        if (text == kImportSuccessText)
            mMenu.ShowImportSuccess();
        else if (mTarget.mSaveReached && mTarget.mStored == 0)
            mMenu.ShowError(kNothingImportedText + mPath);
        else
            mMenu.ShowError(text);
    }

  private:
    ToolbarSettingsMenu& mMenu;
    const ImportTarget& mTarget;
    std::string mPath;
};

ToolbarSettingsMenu::ToolbarSettingsMenu(Host& host)
    : mHost(host), mLastFolder(DefaultExchangeFolder())
{
}

ToolbarSettingsMenu::~ToolbarSettingsMenu()
{
    // The menu, chooser and popup callbacks hold a plain this pointer and may be called after the
    // menu is gone, so their guard ends here.
    mLife.Expire();
}

// Stops at the first picture that is missing, with a text such as "save_icon_path is undefined"
// for position 0. Pictures loaded before it stay in place.
void ToolbarSettingsMenu::LoadMenuImages()
{
    NorvaneImageManager& images = NorvaneImageManager::GetInstance();
    for (size_t i = 0; i < kPictureCount; ++i) {
        // Found first, then cached by where it was found, as the raster pictures are.
        const std::string name = images.GetPredefinedImagePath(kPictureNumbers[i]);
        std::string path;
        const juce::Drawable* found =
            !name.empty() && images.FindImageFile(name, path, false, true) ? images.GetDrawable(path) : nullptr;
        // The drawable found belongs to the image manager, so the menu keeps a copy of its own.
        mPictures[i] = found ? found->createCopy() : nullptr;
        if (!mPictures[i])
            throw CException(std::string(kPictureNames[i]) + "_icon_path is undefined",
                             "Norvane::JuceNorvaneLib::ToolbarSettingsMenu::LoadMenuImages", __LINE__);
    }
}

// ---------------------------------------------------------------------------
PresetBrowserController* ToolbarSettingsMenu::Controller() const
{
    return mHost.GetPresetManager().FindPresetBrowserController();
}

// Works without a browser too: the product table answers when there is no controller.
int32_t ToolbarSettingsMenu::HostProductId() const
{
    PresetBrowserController* controller = Controller();
    return controller ? controller->GetHostProductId() : ProductTableAccess::GetHostProductId();
}

int32_t ToolbarSettingsMenu::BankInstrumentId() const
{
    const int32_t instrument = mHost.GetPresetManager().GetPresetState().mPresetData.mId.mInstrumentId;
    // Instrument 1 and ids of 0 or less stand for no single instrument here and widen the bank
    // list to all of them; an id of 5 stays 5.
    return instrument == 1 || instrument <= 0 ? kAllInstruments : instrument;
}

int32_t ToolbarSettingsMenu::BankSource() const
{
    // Factory packs can be exported only in sound design mode. Without a controller the mode is
    // unknown and the narrower choice applies.
    PresetBrowserController* controller = Controller();
    return controller && controller->IsSoundDesignMode() ? kAllPacks : kUserPacksOnly;
}

std::string ToolbarSettingsMenu::GetFilePatterns() const
{
    const std::string extension = mHost.GetExtension();
    // The bare "*" lets the chooser show every file and keeps WithExtension from adding anything
    // to the chosen name.
    return extension.empty() ? std::string("*") : "*." + extension;
}

std::string ToolbarSettingsMenu::GetImportPatterns() const
{
    // With the extension "abc", playlists and SysEx all available, the result is "*.abc", the
    // playlist pattern and "*.syx", joined by ';'.
    std::string patterns = GetFilePatterns();
    if (mHost.ShowsPlaylistIO())
        patterns += std::string(";*.") + kPlaylistExtension;
    if (mHost.GetPresetManager().CanImportSysEx())
        patterns += ";*.syx";
    return patterns;
}

// Gives local time in a form that sorts by name and needs no replaced characters in a file name;
// five past two in the afternoon ends in "14h05".
std::string ToolbarSettingsMenu::FormatStamp(std::time_t time)
{
    std::tm local{};
    localtime_r(&time, &local);
    char text[32] = {};
    std::strftime(text, sizeof(text), "%Y%m%d_%Hh%M", &local);
    return text;
}

std::string ToolbarSettingsMenu::MakeFileName(const std::string& text)
{
    std::string name = text;
    // The cast matters where char is signed: bytes of UTF-8 characters would be negative there and
    // count as control characters. "a/b:c" becomes "a_b_c".
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos)
            c = '_';
    // These names would mean no file or a folder. An empty name and "." become "_", and ".."
    // becomes "__".
    if (name.empty() || name == "." || name == "..")
        name.assign(std::max<size_t>(name.size(), 1), '_');
    return name;
}

// The name is cleaned before the folder is put in front, so a '/' in a preset or bank name cannot
// add a folder level. The last folder is checked each time because it may have been removed since.
std::string ToolbarSettingsMenu::SuggestedPath(const std::string& name, const std::string& extension) const
{
    std::string file = MakeFileName(name);
    if (!extension.empty())
        file += "." + extension;
    return (fs::path(ExistingFolderOr(mLastFolder)) / file).string();
}

// ---------------------------------------------------------------------------
juce::PopupMenu ToolbarSettingsMenu::BuildMenu()
{
    IPresetManager& manager = mHost.GetPresetManager();
    // Exports chosen from this menu carry the time at which it was built, not the time at which
    // the file is written.
    mStamp = FormatStamp(std::time(nullptr));
    // Each menu item takes ownership of its drawable, so every use needs a new copy. A picture
    // that is not loaded gives an item without one.
    const auto picture = [this](Picture which) -> std::unique_ptr<juce::Drawable> {
        return mPictures[which] ? mPictures[which]->createCopy() : nullptr;
    };

    juce::PopupMenu menu;
    menu.addItem(kSave, manager.IsSoundDesignMode() ? "Save (SD)" : "Save", true, false, picture(kSavePicture));
    menu.addItem(kSaveAs, "Save As...", true, false, picture(kSaveAsPicture));
    menu.addItem(kImport, "Import...", true, false, picture(kImportPicture));

    juce::PopupMenu exports;
    exports.addItem(kExportPreset, "Export Preset...", true, false, picture(kExportPicture));
    if (mHost.ShowsPlaylistIO())
        exports.addItem(kExportPlaylists, "Export All Playlists", true, false, picture(kExportPicture));
    // Cleared first, so that without a controller no name of an earlier menu is left for
    // HandleChoice to find.
    mBankNames.clear();
    if (PresetBrowserController* controller = Controller())
        mBankNames = controller->GetPackNamesOfInstrument(BankSource(), kAllModes, BankInstrumentId());
    juce::PopupMenu banks;
    // The item id carries the position in mBankNames; HandleChoice subtracts kFirstBank to get it
    // back.
    for (size_t i = 0; i < mBankNames.size(); ++i)
        banks.addItem(kFirstBank + static_cast<int>(i), Utf8(mBankNames[i]));
    exports.addSubMenu("Export Bank", banks, true, picture(kExportPicture));
    menu.addSubMenu("Export", exports, true, picture(kExportPicture));
    menu.addSeparator();

    // More than a hundred banks push the window sizes up rather than share ids with them.
    mFirstWindowSizeId = std::max<int>(kFirstWindowSize, kFirstBank + static_cast<int>(mBankNames.size()));
    mWindowSizes = mHost.GetWindowSizeNames();
    const std::string current = mHost.GetCurrentWindowSize();
    // Listed from the smallest up; the skin lists its reference size last.
    std::vector<size_t> order(mWindowSizes.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // atoi reads the leading number, so "80%" comes before "100%", which a comparison of texts
    // would reverse. A name without a number counts as 0 and comes first; equal numbers keep the
    // skin's order.
    std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
        return std::atoi(mWindowSizes[a].c_str()) < std::atoi(mWindowSizes[b].c_str());
    });
    juce::PopupMenu sizes;
    // The id uses the position in mWindowSizes, not the sorted one, because HandleChoice looks the
    // name up in the unsorted list.
    for (const size_t i : order)
        sizes.addItem(mFirstWindowSizeId + static_cast<int>(i), Utf8(mWindowSizes[i]), true,
                      mWindowSizes[i] == current);
    menu.addSubMenu("Resize Window", sizes, true, picture(kZoomPicture));
    if (mHost.IsAudioSettingsEnabled())
        menu.addItem(kAudioSettings, "Audio Settings", true, false, picture(kSettingsPicture));
    menu.addItem(kAbout, "About", true, false, picture(kInfoPicture));
    menu.addSeparator();
    // The tick follows the legacy button's state; without that button the item is shown unticked.
    if (HostProductId() == 1) {
        const Button* legacy = mHost.GetLegacyButton();
        menu.addItem(kShowLegacy, "Show Legacy Products", true, legacy && legacy->GetToggleState());
    }
    return menu;
}

void ToolbarSettingsMenu::Show()
{
    Button& button = mHost.GetSettingsButton();
    const juce::PopupMenu menu = BuildMenu();
    // The button stays lit while the menu is open. The callback puts it out before it acts on the
    // choice, so a dialog opened by the choice finds it off.
    button.SetToggleState(true);
    const auto options = juce::PopupMenu::Options().withTargetComponent(&button).withMinimumWidth(button.getWidth());
    GetPresenter().ShowMenu(menu, options, mLife.Guard([this](int itemId) {
        mHost.GetSettingsButton().SetToggleState(false);
        HandleChoice(itemId);
    }));
}

// Fixed items are handled by the switch; banks and window sizes are ranges whose length depends on
// the last BuildMenu. An id outside all of them, such as the 0 JUCE gives for a dismissed menu,
// does nothing.
void ToolbarSettingsMenu::HandleChoice(int itemId)
{
    switch (itemId) {
    case kSave:
        mHost.EmitSave();
        return;
    case kSaveAs:
        mHost.SaveAs();
        return;
    case kImport:
        StartImport();
        return;
    case kExportPreset:
        ExportCurrentPreset();
        return;
    case kExportPlaylists:
        ExportAllPlaylists();
        return;
    case kAudioSettings:
        mHost.EmitOpenAudioSettings();
        return;
    case kAbout:
        mHost.EmitOpenAbout();
        return;
    case kShowLegacy:
        ToggleLegacyProducts();
        return;
    default:
        break;
    }
    // With three banks the ids kFirstBank to kFirstBank + 2 match. With 130 banks the last one is
    // kFirstBank + 129, and BuildMenu has moved the first window size to kFirstBank + 130, so the
    // two ranges never overlap.
    if (itemId >= kFirstBank && static_cast<size_t>(itemId - kFirstBank) < mBankNames.size()) {
        ExportBank(mBankNames[static_cast<size_t>(itemId - kFirstBank)]);
        return;
    }
    if (itemId >= mFirstWindowSizeId && static_cast<size_t>(itemId - mFirstWindowSizeId) < mWindowSizes.size())
        mHost.SetResolution(mWindowSizes[static_cast<size_t>(itemId - mFirstWindowSizeId)]);
}

void ToolbarSettingsMenu::ToggleLegacyProducts()
{
    Button* legacy = mHost.GetLegacyButton();
    // The button is switched first because the controller is then given the button's new state.
    // Without a button the controller is told false.
    if (legacy)
        legacy->SetToggleState(!legacy->GetToggleState());
    if (PresetBrowserController* controller = Controller())
        controller->SetShowLegacyProducts(legacy && legacy->GetToggleState());
}

// ---------------------------------------------------------------------------
void ToolbarSettingsMenu::ShowPleaseWait(const std::string& title, const std::string& message)
{
    MessagePopup* popup = mHost.GetMessagePopup();
    // Without a popup the wait text is dropped, whereas ShowMessage writes its text to the log.
    if (!popup)
        return;
    popup->Reset();
    if (Button* titleButton = popup->GetTitle())
        titleButton->SetText(title);
    popup->SetMessage(message);
    popup->UpdateLayout(message);
    // The empty handler gives the button nothing to do; the result message later takes the place
    // of this text in the same popup.
    popup->SetButton(0, "Please wait", {}, true);
    popup->Open({});
}

void ToolbarSettingsMenu::ClosePopup()
{
    if (MessagePopup* popup = mHost.GetMessagePopup())
        popup->Close({});
}

void ToolbarSettingsMenu::ShowMessage(const std::string& title, const std::string& message)
{
    MessagePopup* popup = mHost.GetMessagePopup();
    if (!popup) {
        // Results and errors still leave a trace when the host has no popup.
        NV_LOG(kLogCategory, kLogWarning, "[USER] ", title, ": ", message);
        return;
    }
    // The popup is set up from the start, as it may still show the wait text. A caller that wants
    // its own button has to set it after this call, as ShowImportSuccess and RunExport do.
    popup->Reset();
    if (Button* titleButton = popup->GetTitle())
        titleButton->SetText(title);
    popup->SetMessage(message);
    popup->UpdateLayout(message);
    popup->Open({});
}

void ToolbarSettingsMenu::ShowError(const std::string& message)
{
    ShowMessage("Error", message);
}

void ToolbarSettingsMenu::ShowImportSuccess()
{
    // The browser's results are updated before the message appears, so the list is refreshed
    // whether or not the user presses the button.
    if (PresetBrowser* browser = mHost.GetBrowser())
        browser->UpdateResults(true, false);
    ShowMessage("Import", kImportSuccessText);
    MessagePopup* popup = mHost.GetMessagePopup();
    if (!popup)
        return;
    popup->SetButton(
        0, "Ok",
        [this, life = mLife.Watch()] {
            // The popup keeps this handler and may call it after the menu is gone, so the host is
            // reached only while the menu is alive.
            if (life.IsAlive())
                mHost.EmitImportSuccessful();
            return true;
        },
        true);
}

// ---------------------------------------------------------------------------
void ToolbarSettingsMenu::RunExport(const std::string& popupTitle, const std::string& popupMessage,
                                    const std::string& chooserTitle, const std::string& suggestedPath,
                                    const std::string& patterns, const std::string& failureText,
                                    std::function<bool(const std::string& path)> write)
{
    // The writer runs inside the chooser's callback, when the locals of the method that started
    // the export may be gone. It must capture what it needs by value and fetch the manager and
    // controller again.
    FileChooserRequest request;
    request.mMode = FileChooserRequest::Mode::kSave;
    request.mTitle = chooserTitle;
    request.mStart = suggestedPath;
    request.mFilter = patterns;
    request.mParent = mHost.GetBrowser();
    GetPresenter().ChooseFile(
        request, mLife.Guard([this, popupTitle, popupMessage, patterns, failureText,
                              write = std::move(write)](std::optional<std::string> chosen) {
            // No path or an empty one means that nothing was chosen; it ends the export without
            // any message.
            if (!chosen || chosen->empty())
                return;
            const std::string path = WithExtension(*chosen, patterns);
            // Remembered before writing, so the next chooser starts in this folder even if the
            // export fails.
            mLastFolder = ParentFolder(path);
            ShowPleaseWait(popupTitle, popupMessage);
            // Starts as false, so an exception counts as a failed export: the user gets the
            // general failure text, and the log gets the cause.
            bool written = false;
            try {
                written = write(path);
            } catch (const std::exception& e) {
                NV_LOG_LOC(kLogCategory, kLogError, "Export to ", path, " failed : ", e.what());
            }
            if (!written) {
                ShowError(failureText);
                return;
            }
            NV_LOG(kLogCategory, kLogNotice, "Exported to ", path);
            ShowMessage(popupTitle, "Exported to " + path);
            // Set after ShowMessage, which resets the popup first.
            if (MessagePopup* popup = mHost.GetMessagePopup())
                popup->SetButton(0, "Ok", {}, true);
        }));
}

void ToolbarSettingsMenu::ExportCurrentPreset()
{
    IPresetManager& manager = mHost.GetPresetManager();
    const PresetDataId& id = manager.GetPresetState().mPresetData.mId;
    // For product "P" and preset "Lead" this gives "P_Preset_Lead_" and the stamp. SuggestedPath
    // cleans the name for the file system, while the chooser's title shows the names as they are.
    const std::string name =
        ProductTableAccess::GetProductName(id.mInstrumentId) + "_Preset_" + id.mName + "_" + mStamp;
    const std::string title =
        "Export Preset " + GetFactoryOrUserFolderName(id.mIsFactory) + "/" + id.mPack + "/" + id.mName;
    RunExport("Export Preset", "Exporting , please wait . . .", title, SuggestedPath(name, mHost.GetExtension()),
              GetFilePatterns(), "An error occured while exporting the preset(s).", [this](const std::string& path) {
                  IPresetManager& presets = mHost.GetPresetManager();
                  // The preset is taken from the manager's state once a path has been chosen, so
                  // the file holds the state of that moment. ExportPresets takes a list, hence the
                  // single entry.
                  std::vector<PresetData> list{presets.GetPresetState().mPresetData};
                  return presets.ExportPresets(path, list, SPlaylists());
              });
}

void ToolbarSettingsMenu::ExportAllPlaylists()
{
    const std::string name = ProductTableAccess::GetProductLabel(HostProductId()) + "_Playlists_" + mStamp;
    RunExport("Export Playlists", "Exporting, please wait . . .", "Export All Playlists",
              SuggestedPath(name, kPlaylistExtension), std::string("*.") + kPlaylistExtension,
              "An error occured while exporting the playlist.", [this](const std::string& path) {
                  // The playlists are collected only after the path was chosen.
                  PresetBrowserController* controller = Controller();
                  if (!controller)
                      return false;
                  std::vector<PresetData> presets;
                  SPlaylists playlists;
                  controller->ExportPlaylists(presets, playlists.mPlaylists);
                  // Having no playlists counts as a failure, so the user gets a message and no
                  // empty file is written.
                  if (playlists.mPlaylists.empty())
                      return false;
                  return mHost.GetPresetManager().ExportPresets(path, presets, playlists);
              });
}

void ToolbarSettingsMenu::ExportBank(const std::string& bank)
{
    const PresetDataId& id = mHost.GetPresetManager().GetPresetState().mPresetData.mId;
    const std::string name = ProductTableAccess::GetProductLabel(HostProductId()) + "_Bank_" + bank + "_" + mStamp;
    const std::string title = "Export Bank " + GetFactoryOrUserFolderName(id.mIsFactory) + "/" + bank;
    // Instrument and source are worked out as BuildMenu did for the bank list and are captured by
    // value, so a preset change while the chooser is open does not alter which bank content is
    // selected.
    const int32_t instrument = BankInstrumentId();
    const int32_t source = BankSource();
    // The bank name is captured as a copy: the parameter refers to an entry of mBankNames, which
    // the next BuildMenu clears.
    RunExport("Export Bank", "Exporting, please wait . . .", title, SuggestedPath(name, mHost.GetExtension()),
              GetFilePatterns(), "An error occured while exporting the bank.",
              [this, bank, instrument, source](const std::string& path) {
                  PresetBrowserController* controller = Controller();
                  if (!controller)
                      return false;
                  IPresetManager& manager = mHost.GetPresetManager();
                  std::vector<PresetData> presets;
                  for (const PresetDataId& member :
                       controller->SelectPresets(kAllModes, bank, source, "", instrument)) {
                      PresetData preset;
                      // A preset that cannot be read is logged and left out, so with one
                      // unreadable preset among ten the other nine are still exported.
                      if (manager.ReadPresetOfId(member, preset))
                          presets.push_back(std::move(preset));
                      else
                          NV_LOG_LOC(kLogCategory, kLogError, "Export Bank : cannot read preset ", member.mName);
                  }
                  // An empty bundle would pass for an exported bank.
                  return !presets.empty() && manager.ExportPresets(path, presets, SPlaylists());
              });
}

// ---------------------------------------------------------------------------
void ToolbarSettingsMenu::StartImport()
{
    FileChooserRequest request;
    request.mMode = FileChooserRequest::Mode::kOpen;
    request.mTitle = "Import Presets";
    request.mStart = ExistingFolderOr(mLastFolder);
    request.mFilter = GetImportPatterns();
    request.mParent = mHost.GetBrowser();
    GetPresenter().ChooseFile(request, mLife.Guard([this](std::optional<std::string> path) {
        if (!path || path->empty())
            return;
        // Set before the import, so a failed file can be tried again from the same folder.
        mLastFolder = ParentFolder(*path);
        ShowPleaseWait("Import", "Importing, please wait . . .");
        // The import methods report the outcomes they foresee themselves. This catch covers what
        // they throw, and replaces the wait text with an error.
        try {
            ImportFile(*path);
        } catch (const std::exception& e) {
            NV_LOG_LOC(kLogCategory, kLogError, kImportFailedText, *path, " : ", e.what());
            ShowError(kImportFailedText + *path);
        }
    }));
}

void ToolbarSettingsMenu::ImportFile(const std::string& path)
{
    // The extension decides for SysEx files, in any case of letters. For the others the first
    // bytes decide, so a bundle is recognised whatever its extension is.
    if (boost::algorithm::to_lower_copy(fs::path(path).extension().string()) == ".syx") {
        ImportSysExFile(path);
        return;
    }
    if (!StartsLikeZip(path)) {
        ImportPresetFile(path);
        return;
    }
    // The target is declared before the messages, which refer to it, and is therefore destroyed
    // after them.
    ImportTarget target(mHost.GetPresetManager(), Controller());
    ImportMessages messages(*this, target, path);
    ImportPresetBundle(path, target, messages);
}

void ToolbarSettingsMenu::ImportSysExFile(const std::string& path)
{
    IPresetManager& manager = mHost.GetPresetManager();
    // The chooser's filter offers "*.syx" only when a converter exists, but a path can still
    // arrive here without one, for example a typed name.
    if (!manager.CanImportSysEx()) {
        NV_LOG_LOC(kLogCategory, kLogError, "No SysEx converter for ", path);
        ShowError(kSysExUnsupportedText);
        return;
    }
    std::vector<PresetData> presets;
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened leaves the list empty and ends in the same message as one
    // without usable presets. The file's name without folder and extension is passed along:
    // "/tmp/Bank.syx" gives "Bank".
    if (file)
        manager.ImportSysEx(file, presets, fs::path(path).stem().string());
    if (presets.empty()) {
        ShowError(kSysExNotConvertedText);
        return;
    }
    StorePresets(presets, path);
}

void ToolbarSettingsMenu::ImportPresetFile(const std::string& path)
{
    PresetData preset;
    // A file that is neither SysEx nor a ZIP archive ends up here, so this is also where files of
    // an unknown kind are turned down.
    if (!PresetData::ReadPresetFile(path, preset, false, true)) {
        ShowError(kImportFailedText + path);
        return;
    }
    std::vector<PresetData> presets{std::move(preset)};
    StorePresets(presets, path);
}

void ToolbarSettingsMenu::StorePresets(std::vector<PresetData>& presets, const std::string& path)
{
    // One stored preset is enough for success: with one of ten saved the user sees the success
    // message, and only a count of 0 is an error. Bundles are saved through the same Store, so
    // both kinds of import follow one rule.
    if (ImportTarget::Store(mHost.GetPresetManager(), presets, SPlaylists()) == 0) {
        NV_LOG_LOC(kLogCategory, kLogError, "No preset of ", path, " could be saved");
        ShowError(kNothingImportedText + path);
        return;
    }
    ShowImportSuccess();
}

} // namespace Norvane::JuceNorvaneLib
