#pragma once
// Small presets of one group of parameters (the shape of one envelope, one
// filter...), kept as XML files apart from the product's presets.
//
// The parameters come in blocks of the same shape: every load or save names
// the block it applies to. A block lists targets: a parameter-bound view
// (standing for every parameter of its bindings, in binding order, the
// "prioritary" binding first) or one parameter. Each block may name a data
// parameter that holds the name of the preset last loaded or saved into it.
//
// Presets lie in two folders: "Factory", shipped with the resources and
// read-only (found through the resource search), and "User", under the
// product's per-user data folder (created when missing). A preset is named by
// an index into the factory list followed by the user list; entries are file
// stems, "<sub-folder>/<stem>" for files one folder down when sub-folders are
// shown.
//
// A widget presents the presets: it derives from GuiHandler and is linked to
// the manager both ways. Each side forgets the other when it is destroyed.
//
// Message thread only; the file operations run in the caller.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/LifeToken.h"
#include "DeclarativeUI/UIBuilderContext.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class LocalPresetManager : public DeclarativeUI::IViewControlled, public DeclarativeUI::ISmartComponentListener {
  public:
    // The presenting widget's side of the link.
    class GuiHandler : public virtual LifeTokenOwner {
      public:
        GuiHandler() = default;
        virtual ~GuiHandler();
        GuiHandler(const GuiHandler&) = delete;
        GuiHandler& operator=(const GuiHandler&) = delete;

        // The block's preset-name parameter changed (a host or preset load).
        virtual void OnPresetNameChanged(size_t block, const std::string& name) {}

        // Null once the manager is gone.
        LocalPresetManager* GetLocalPresetManager() const { return mManager.Get(); }

      private:
        friend class LocalPresetManager;
        WatchedPointer<LocalPresetManager> mManager;
    };

    // One entry of a block: a view (id -1) or one parameter.
    struct Target {
        WatchedPointer<DeclarativeUI::IViewControlled> mView;
        int32_t mParamId = -1;
    };
    using Block = std::vector<Target>;

    enum Error : int32_t {
        kNoError = 0,
        kBadBlock = 1,
        kFileNotFound = 2,
        kCannotOpen = 3,
        kCorrupted = 4,
        kCannotRead = 5,
        kAlreadyExisting = 6,
        kCannotCreate = 7,
        kCannotWrite = 8,
        kFactoryProtected = 9,
    };

    // Preset files larger than this are refused unread.
    static constexpr uintmax_t kMaxPresetFileSize = 4u << 20;

    // Reads a "localpresetmanager" element; the caller owns the result.
    // Throws CException on a malformed element or a missing handler. The
    // handler is looked for in `screen` (the root of the skin being built:
    // an instrument slot's screen joins the window's view only once built),
    // then in the context's view.
    static LocalPresetManager* Create(const DeclarativeUI::XmlNode* node, const std::string& name,
                                      DeclarativeUI::UIBuilderContext& context,
                                      DeclarativeUI::SmartComponent* screen = nullptr);

    // Binds every parameter of paramIds; takes the blocks and their name parameters.
    LocalPresetManager(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                       const std::vector<uint32_t>& paramIds, std::vector<Block> blocks,
                       std::vector<int32_t> presetNameParams);
    ~LocalPresetManager() override;

    // The folders of path: Factory through the resource search, User under the
    // product's data folder (created when missing); then scans. Throws
    // CException for an empty path. A User folder that cannot be made is
    // logged and lists no preset.
    void SetPresetFolder(const std::string& path);
    void SetShowSubFolders(bool show) { mShowSubFolders = show; }
    void SetExtension(const std::string& extension) { mExtension = extension; }
    // -1: no binding of the view targets goes first.
    void SetPrioritaryBinding(int32_t position) { mPrioritaryBinding = position; }
    // Links both ways; null unlinks.
    void SetHandler(GuiHandler* handler);
    GuiHandler* GetHandler() const { return mHandler.Get(); }

    void ScanPresetFolders();
    const std::vector<std::string>& GetFactoryPresets() const { return mFactoryPresets; }
    const std::vector<std::string>& GetUserPresets() const { return mUserPresets; }

    // The entry, without its sub-folder when sub-folders are shown; empty and
    // error 2 out of range.
    std::string GetPresetNameFromIdx(size_t index);
    // Empty and error 2 out of range, error 4 when no regular file is there.
    std::string GetPresetPathFromIdx(size_t index);
    bool LoadPreset(size_t index, size_t block);
    // Writes the block as a user preset. The name becomes a file name: it is
    // refused (error 7) when empty, with a separator, ".." or a control character.
    bool SavePreset(const std::string& name, size_t block, bool refuseExisting);
    // Removes a user preset's file; factory presets stay (error 9).
    bool DeletePreset(size_t index);

    int32_t GetLastError() const { return mLastError; }
    std::string GetLastErrorText() const;
    static std::string GetErrorText(int32_t code);

    // The block's preset name from its name parameter; empty without one.
    std::string GetParamValueText(size_t block);
    // Stores the name in the block's name parameter, cut or padded to its size.
    void SetParamFromText(size_t block, const std::string& name);

    void UpdateViewFromModel(int32_t paramId) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}

    const std::vector<Block>& GetBlocks() const { return mBlocks; }
    const std::vector<int32_t>& GetPresetNameParams() const { return mPresetNameParams; }
    const std::string& GetExtension() const { return mExtension; }
    const std::string& GetFactoryFolder() const { return mFactoryFolder; }
    const std::string& GetUserFolder() const { return mUserFolder; }
    bool ShowsSubFolders() const { return mShowSubFolders; }
    int32_t GetPrioritaryBinding() const { return mPrioritaryBinding; }
    // The parameters a load or save of the block reads or writes, in file order.
    std::vector<int32_t> GetParamOrder(size_t block);

  private:
    // Reads one "controlled-block" node into blocks, names and ids.
    static void ReadControlledBlock(const DeclarativeUI::XmlNode* node, const std::string& name,
                                    DeclarativeUI::UIBuilderContext& context, std::vector<Block>& blocks,
                                    std::vector<int32_t>& names, std::vector<uint32_t>& ids);
    bool InitParamIdsFromTarget(size_t block);
    // Binds the parameters a view target serves now and the manager does not yet.
    void FollowMovedTargets();
    // The manager's own binding of the parameter; throws CException without one.
    IParameterController& ControllerOf(int32_t paramId);
    void ScanFolder(const std::string& folder, std::vector<std::string>& list, const std::string& prefix) const;
    void ScanInto(const std::string& folder, std::vector<std::string>& list) const;
    // True when the file lies inside the User folder.
    bool IsInsideUserFolder(const std::string& path) const;
    bool EnsureUserFolder();
    // The file's "rootnode" (the text must outlive the document), or null,
    // logged with error 3, for a file that cannot be read, is too large, is
    // not well-formed XML or has no "rootnode".
    DeclarativeUI::XmlNode* OpenPreset(const std::string& path, DeclarativeUI::XmlDocument& document,
                                       std::string& text);
    // Error 4 (logged) for a missing or inconsistent "size".
    bool IsPresetValid(const DeclarativeUI::XmlNode* root);
    static bool IsFactoryFlag(const DeclarativeUI::XmlNode* root);

    std::vector<Block> mBlocks;
    std::vector<int32_t> mPresetNameParams;
    std::string mExtension;
    std::string mFactoryFolder;
    std::string mUserFolder;
    bool mShowSubFolders = false;
    std::vector<int32_t> mWorkingList;
    int32_t mPrioritaryBinding = -1;
    std::vector<std::string> mFactoryPresets;
    std::vector<std::string> mUserPresets;
    int32_t mLastError = kNoError;
    WatchedPointer<GuiHandler> mHandler;
};

} // namespace Norvane::JuceNorvaneLib
