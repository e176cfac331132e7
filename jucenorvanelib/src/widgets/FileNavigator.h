#pragma once
// A container ("file_navigator") that picks a file or a folder with the file
// chooser and then steps through its siblings. The skin puts inside it a
// selector (a click opens the chooser; it shows the current name) and,
// optionally, the buttons "next_file" and "previous_file". Each new current
// path goes out through "FileChanged" (full path, UTF-8) and "FileChangedVoid".
//
// Mode 0 steps through the files of the folder whose extension the wildcard
// names (a name without extension always counts), mode 1 through the
// sub-folders; both in ascending path order, wrapping at either end. Any other
// mode disables the widget.
//
// With "param" the folder of each choice is kept in that data parameter (256
// bytes, the text cut at a character boundary so that it always ends with a
// zero byte), and a change of the parameter moves the chooser's start folder.
// The start folder is first the first "default-path" that exists; a default
// path may begin with the skin constant __PROGRAM_DATA__, the product's data
// root.
//
// The chooser runs through the interface's presenter: ChooseFile returns once
// it is asked, and the answer arrives later on the message thread.
//
// Message thread only.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class FileNavigator : public DeclarativeUI::SmartComponent,
                      public DeclarativeUI::ISmartComponentListener,
                      public DeclarativeUI::IViewControlled {
  public:
    static constexpr size_t kFolderDataSize = 256;
    static constexpr const char* kDefaultTitle = "Please select the moose you want to load...";
    static constexpr const char* kNoFileText = "Click to choose a file";

    struct Settings {
        std::string mSelectorName = "file_selector";
        std::string mTitle = kDefaultTitle;
        // Empty: the chooser's own default.
        std::string mStartLocation;
        int mMode = 0;
        std::string mWildcard = "*";
    };

    // paramId -1: no parameter is read or written.
    FileNavigator(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId,
                  Settings settings);
    ~FileNavigator() override;

    // "file_navigator": "param", "wildcard", "mode", "selector-name",
    // "default-path" (any number), "navigator-title".
    static FileNavigator* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                 DeclarativeUI::UIBuilder& builder);

    void UpdateAfterChildrenLoading() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void UpdateViewFromModel(int32_t paramId) override;

    // Asks for a file (mode 0) or a folder (mode 1); false for any other mode.
    bool ChooseFile();
    // The next (+1) or previous (-1) candidate beside the current path.
    bool SelectNextFile(int step);
    // False, with nothing changed, for a path that does not exist or is of
    // the wrong kind; an empty path also clears the selector's text.
    bool SetCurrentFile(const std::string& path);

    // The first path of the list that exists on disk; empty when none does.
    static std::string FirstExistingPath(const std::vector<std::string>& candidates);
    // The text as the zero-ended block of kFolderDataSize bytes: cut to at most
    // kFolderDataSize - 1 bytes without splitting a UTF-8 character.
    static std::vector<uint8_t> FolderDataBlock(const std::string& folder);

    const std::string& GetCurrentPath() const { return mCurrentPath; }
    const Settings& GetSettings() const { return mSettings; }
    DeclarativeUI::SmartComponent* GetSelector() const { return mSelector.Get(); }

  private:
    void OnChosen(const std::string& path);
    bool IsBound() const { return mParamId != -1; }

    Settings mSettings;
    int32_t mParamId;
    std::string mCurrentPath;
    WatchedPointer<DeclarativeUI::SmartComponent> mSelector;
    WatchedPointer<DeclarativeUI::SmartComponent> mNextButton;
    WatchedPointer<DeclarativeUI::SmartComponent> mPreviousButton;
    DeclarativeUI::Signal<void(const std::string&)> mFileChanged;
    DeclarativeUI::Signal<void()> mFileChangedVoid;
};

} // namespace Norvane::JuceNorvaneLib
