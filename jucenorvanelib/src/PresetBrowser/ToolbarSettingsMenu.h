#pragma once
// The settings menu of the browser toolbar: save and save as, import of preset
// files, preset bundles, playlist files and SysEx banks, export of the current
// preset, of a bank or of every playlist into a bundle, the window size, the
// audio settings, the about box and the legacy-products switch.
//
// The toolbar owns one and reaches it through Host. Menus and file choosers
// go through the interface's presenter; every answer is handled in its
// completion, which does nothing once the menu is gone. While a chooser is
// open the message popup says "please wait"; failures end in the popup too, a
// cancelled chooser only closes it. The last folder of the choosers starts in
// the user's documents folder and follows every file the user picks.
// Message thread only.
#include "DeclarativeUI/LifeToken.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class Button;
class IPresetManager;
class MessagePopup;
class PresetBrowser;
class PresetBrowserController;
class PresetData;

class ToolbarSettingsMenu {
  public:
    // What the menu needs of its toolbar.
    class Host {
      public:
        virtual ~Host() = default;

        // The menu opens at it; it is switched on while the menu is open.
        virtual Button& GetSettingsButton() = 0;
        // Null: the messages are logged only (slot toolbars).
        virtual MessagePopup* GetMessagePopup() = 0;
        // Null on slot toolbars; refreshed after an import.
        virtual PresetBrowser* GetBrowser() = 0;
        virtual IPresetManager& GetPresetManager() = 0;
        // The UI builder's window sizes by name in list order, the current
        // one, and the switch to another (UIBuilder::SetResolution).
        virtual std::vector<std::string> GetWindowSizeNames() const = 0;
        virtual std::string GetCurrentWindowSize() const = 0;
        virtual void SetResolution(const std::string& name) = 0;
        // The skin's "extension" attribute (constants replaced); may be empty.
        virtual std::string GetExtension() const = 0;
        // The skin's "show-playlist-io" attribute.
        virtual bool ShowsPlaylistIO() const = 0;
        // The last value of the slot "SetAudioSettingsEnabled" was above 0.
        virtual bool IsAudioSettingsEnabled() const = 0;
        // "Toolbar_Preset_ShowLegacy"; may be null.
        virtual Button* GetLegacyButton() = 0;
        // The toolbar's signals "Save" (true), "OpenAudioSettings",
        // "OpenAbout" and "ImportSuccessful".
        virtual void EmitSave() = 0;
        virtual void EmitOpenAudioSettings() = 0;
        virtual void EmitOpenAbout() = 0;
        virtual void EmitImportSuccessful() = 0;
        // The toolbar's save flow with save-as set, slot 0.
        virtual void SaveAs() = 0;
    };

    enum ItemId : int {
        kSave = 1,
        kSaveAs = 2,
        kImport = 3,
        kExportPreset = 4,
        kAudioSettings = 5,
        kAbout = 6,
        kExportPlaylists = 8,
        kShowLegacy = 9,
        kFirstBank = 101,
        kFirstWindowSize = 201,
    };

    // The menu pictures: the image manager's predefined images by number.
    enum Picture : size_t {
        kSavePicture,
        kSaveAsPicture,
        kExportPicture,
        kImportPicture,
        kInfoPicture,
        kZoomPicture,
        kSettingsPicture,
        kPictureCount
    };
    static const std::array<int, kPictureCount> kPictureNumbers;

    static constexpr const char* kPlaylistExtension = "playlist";
    static constexpr const char* kImportSuccessText = "Presets imported successfully.";

    explicit ToolbarSettingsMenu(Host& host);
    ~ToolbarSettingsMenu();
    ToolbarSettingsMenu(const ToolbarSettingsMenu&) = delete;
    ToolbarSettingsMenu& operator=(const ToolbarSettingsMenu&) = delete;

    // The toolbar calls it once its children are built. Throws CException
    // "save_icon_path is undefined" (and likewise for save_as, export, import,
    // info, zoom and settings) for the first picture that cannot be loaded.
    void LoadMenuImages();

    // Builds the menu and shows it at the settings button; the choice is
    // handled when it closes.
    void Show();
    // The menu as Show presents it; remembers its banks and window sizes for
    // HandleChoice.
    juce::PopupMenu BuildMenu();
    // What an item of the last built menu does; 0 and unknown ids nothing.
    void HandleChoice(int itemId);

    // "*." followed by the extension, or "*" without one.
    std::string GetFilePatterns() const;
    // The file patterns, ";*.playlist" with playlist import and export, and
    // ";*.syx" when the preset manager converts SysEx banks.
    std::string GetImportPatterns() const;

    const std::string& GetLastFolder() const { return mLastFolder; }
    void SetLastFolder(const std::string& folder) { mLastFolder = folder; }
    // The stamp of the last built menu.
    const std::string& GetStamp() const { return mStamp; }

    // The local time formatted "%Y%m%d_%Hh%M".
    static std::string FormatStamp(std::time_t time);
    // The text with every character a file name cannot hold (separators,
    // reserved characters of the common file systems, control characters)
    // replaced by "_"; "_" for an empty text.
    static std::string MakeFileName(const std::string& text);

  private:
    class ImportTarget;
    class ImportMessages;

    PresetBrowserController* Controller() const;
    int32_t HostProductId() const;
    // The instrument id the bank list and the bank export use.
    int32_t BankInstrumentId() const;
    int32_t BankSource() const;
    // The suggested path in the last folder: the name made safe, then the extension.
    std::string SuggestedPath(const std::string& name, const std::string& extension) const;

    void ShowPleaseWait(const std::string& title, const std::string& message);
    void ClosePopup();
    void ShowError(const std::string& message);
    void ShowImportSuccess();
    // The popup shows the title and message with its default button.
    void ShowMessage(const std::string& title, const std::string& message);

    // Opens the save chooser; on a choice the file takes the patterns'
    // extension when it has none, the last folder follows, the please-wait
    // popup shows and write() makes the file. False from write shows the
    // failure text.
    void RunExport(const std::string& popupTitle, const std::string& popupMessage, const std::string& chooserTitle,
                   const std::string& suggestedPath, const std::string& patterns, const std::string& failureText,
                   std::function<bool(const std::string& path)> write);
    void ExportCurrentPreset();
    void ExportAllPlaylists();
    void ExportBank(const std::string& bank);
    void StartImport();
    void ImportFile(const std::string& path);
    void ImportSysExFile(const std::string& path);
    void ImportPresetFile(const std::string& path);
    // Saves the presets as user presets; the success or the nothing-imported
    // message follows from how many were stored.
    void StorePresets(std::vector<PresetData>& presets, const std::string& path);
    void ToggleLegacyProducts();

    Host& mHost;
    std::string mLastFolder;
    // Copies: the image manager may drop its drawables before the toolbar goes.
    std::array<std::unique_ptr<juce::Drawable>, kPictureCount> mPictures;
    // Of the last built menu.
    std::vector<std::string> mBankNames;
    std::vector<std::string> mWindowSizes;
    int mFirstWindowSizeId = kFirstWindowSize;
    std::string mStamp;
    LifeToken mLife;
};

} // namespace Norvane::JuceNorvaneLib
