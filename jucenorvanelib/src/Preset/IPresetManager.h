#pragma once
// The preset side of the user interface and of the controller: the current
// preset being edited, loading presets into the engine slots through a
// parameter wrapper, saving them to files and to the preset database, bundles
// in and out, and notifications to listeners on the message thread. An
// abstract base with working defaults; the controller's manager overrides the
// hooks that need a running controller.
#include "Preset/PresetBundle.h"
#include "Preset/PresetData.h"
#include "Preset/PresetLoader.h"
#include "Preset/PresetPlaylists.h"
#include "PresetBrowser/BrowserViews.h"

#include <boost/filesystem/path.hpp>
#include <juce_events/juce_events.h>

#include <array>
#include <cstdint>
#include <istream>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class IPresetManager;
class PresetBrowserController;
struct SPresetBrowserControllerOptions;

// Moves values between a PresetData and the parameters, one parameter at a
// time. Which parameters take part is chosen by a selection before each use.
class IPresetParamWrapper {
  public:
    explicit IPresetParamWrapper(IPresetManager& manager) : mManager(manager) {}
    virtual ~IPresetParamWrapper() = default;

    virtual void SelectNoParameters() {}
    // The parameters saved in the controller state.
    virtual void SelectStateParameters() {}
    // The parameters saved in presets, before a load.
    virtual void SelectPresetParameters(const PresetData& preset, int32_t slot) {}
    // The same before a save or an export.
    virtual void SelectPresetParameters(const PresetData& preset, int32_t slot, bool flag) {}
    virtual void ApplyParameter(const PresetData& preset, uint32_t id) = 0;
    virtual void StoreParameter(PresetData& preset, uint32_t id) = 0;
    virtual std::string GetParamName(uint32_t id) = 0;
    virtual int32_t GetParameterChild(uint32_t id) = 0;
    virtual std::vector<uint32_t> GetSlotParameters(int32_t slot) = 0;
    // "3.2.0.1509" for the host product; otherwise the product's generation.
    virtual std::string GetProductVersion(int32_t productId);

    // A copy of the manager's current preset with the current values of the slot.
    PresetData FillPresetData(int32_t slot);
    bool ApplyPresetData(const PresetData& preset, int32_t slot);
    std::vector<uint32_t> ParametersOfChild(int32_t child, int32_t slot);
    PresetData FillChildPresetData(int32_t child, int32_t slot);
    // Part x's values become part y's.
    bool CopyPresetChild(int32_t x, int32_t y, int32_t slot);
    // Part x of the stored preset of id goes to part y (x = -1: part 0).
    bool LoadChildFromPreset(const PresetDataId& id, int32_t x, int32_t y, int32_t slot);

  protected:
    IPresetManager& mManager;
};

// The preset database as the manager uses it: the browser controller, or a
// test double.
class IPresetDatabase {
  public:
    virtual ~IPresetDatabase() = default;
    // A preset file was written: its row is added or updated.
    virtual void AddOrUpdatePreset(const PresetDataId& id, const std::string& path) = 0;
    // Empty when the database has no file for the identifier.
    virtual std::string GetPresetFilePath(const PresetDataId& id) = 0;
    virtual bool PresetNameExists(const std::string& name) = 0;
    virtual bool PackExists(const std::string& name) = 0;
    virtual void CreateOrRenamePlaylist(const std::string& name, int32_t index) = 0;
    virtual void SetPlaylistEntry(const std::string& path, int32_t index, int32_t position) = 0;
    virtual void RefreshLists() = 0;
};

class IPresetManagerMessageListener : public juce::MessageListener {
  public:
    class Message : public juce::Message {
      public:
        explicit Message(int32_t type) : mType(type) {}
        int32_t mType;
    };
    explicit IPresetManagerMessageListener(IPresetManager& manager) : mManager(manager) {}
    void handleMessage(const juce::Message& message) override;

  private:
    IPresetManager& mManager;
};

class IPresetManager : public IBrowserPresetManager {
  public:
    class IListener {
      public:
        virtual ~IListener() = default;
        virtual void PresetChanged() = 0;
        virtual void PresetIdChanged(const PresetDataId& id, int32_t slot, int32_t child) {}
    };

    struct SPresetState {
        PresetData mPresetData;
        bool mIsModified = false;
        // Whether the preset of slot 1 and of slot 2 was edited since it was loaded.
        std::array<bool, 2> mSlotModified{};
    };

    enum NotificationType : int32_t { kNotifyIdChanged = 0, kNotifyPresetChanged = 1 };

    IPresetManager();
    ~IPresetManager() override;
    IPresetManager(const IPresetManager&) = delete;
    IPresetManager& operator=(const IPresetManager&) = delete;

    virtual bool IsSoundDesignMode() const { return false; }
    virtual bool IsPresetLoading() const { return false; }
    // Called with true before and with false after a load (slot 0: all slots).
    virtual void SetPresetLoading(bool loading, int32_t slot) {}
    virtual void UpdateSlotMode(int32_t slot) {}
    virtual void LoadPresetOnSlot(const PresetData& preset, int32_t slot);
    // True when the engines of the preset are ready and it may be applied.
    virtual bool Preload(const PresetData& preset, int32_t slot) { return true; }
    virtual bool Load(const PresetData& preset, int32_t slot);
    virtual bool SaveCurrentPreset(const PresetData& preset, int32_t slot, bool flag);
    // The current single preset becomes a multi preset "New Multi" whose
    // slot 1 is that preset.
    bool ConvertSingleOnSlot1ToMulti() override;
    // Leaves multi mode; the preset takes the name of that slot's preset.
    virtual bool ComeBackToSingle(int32_t slot);
    virtual void SetSelectedSlot(int32_t slot) { mSelectedSlot = slot; }
    // The edited preset (the selected slot's, or the whole one) becomes a
    // multi-part preset of its instrument, every part a copy of it; with
    // copyFirstPart the values of part 0 are copied onto the other parts.
    virtual void ConvertCurrentEditedPresetFromSingleToMulti(bool copyFirstPart);
    // The edited preset leaves multi-part mode; its parts stay listed.
    virtual void ConvertCurrentEditedPresetFromMultiToSingle();
    virtual bool WriteSlotPresetToTempFile(std::string& name, int32_t slot);
    virtual bool LoadPresetIntoChild(const PresetDataId& id, int32_t sourcePart, int32_t targetPart);
    // Turns a hardware bank into presets; nothing without a converter.
    virtual void ImportSysEx(std::istream& bank, std::vector<PresetData>& presets, const std::string& name) {}
    virtual bool CanImportSysEx() const { return false; }
    virtual bool GetPreference(const std::string& name, float& value) { return false; }
    virtual void SetPreference(const std::string& name, float value) {}
    // The parameter name of a display name.
    virtual std::string GetParameterName(const std::string& displayName) const { return displayName; }
    virtual void CollectFilesToExport(PresetData& preset, std::vector<FileToExport>& files) {}
    virtual void InstallImportedFiles(PresetData& preset, std::vector<FileToImport>& files) {}
    // Tells the user (a dialog of the interface); logs it here.
    virtual void ShowUserMessage(const std::string& text);
    // The loader waited for the engines as long as it may; the preset is
    // applied next all the same.
    virtual void PreloadTimedOut(const PresetData& preset, int32_t slot);

    // IBrowserPresetManager
    bool IsMultiMode() const override;
    PresetDataId GetCurrentPresetId() const override { return mPresetState.mPresetData.mId; }
    std::vector<PresetDataId> GetSlotPresetIds() const override { return mPresetState.mPresetData.mChildrenIds; }
    std::string GetParameterKey(const std::string& displayName) const override { return GetParameterName(displayName); }
    void SetCurrentPresetId(const PresetDataId& id, int32_t mode) override;
    IPresetLoader* GetPresetLoader() override { return &mPresetLoader; }
    PresetLoader& GetLoader() { return mPresetLoader; }

    // Browser controller and database.
    PresetBrowserController& GetPresetBrowserController();
    PresetBrowserController* FindPresetBrowserController() const { return mBrowserController.get(); }
    std::unique_ptr<PresetBrowserController> CreatePresetBrowserController(const std::string& databasePath,
                                                                           const std::vector<std::string>& list);
    void SetPresetBrowserController(std::unique_ptr<PresetBrowserController> controller);
    // The database the manager records saved presets in: the one given here
    // (not owned), else the browser controller's; none without either.
    void SetPresetDatabase(IPresetDatabase* database) { mDatabaseOverride = database; }
    IPresetDatabase* GetPresetDatabase();

    // Listeners and notifications (delivered on the message thread).
    void AddListener(IListener* listener) { mListeners.insert(listener); }
    void RemoveListener(IListener* listener) { mListeners.erase(listener); }
    bool HasListeners() const { return !mListeners.empty(); }
    void PostNotification(int32_t type);
    void NotifyIdChanged(const PresetDataId& id, int32_t slot, int32_t child);
    void NotifyCurrentPresetModified(int32_t slot);
    void NotifyChildSelected(int32_t slot, int32_t child);
    void SetSlotPresetName(const std::string& name, int32_t slot);
    void SetChildPresetName(const std::string& name, int32_t slot, int32_t child);
    void SetCurrentEditedChildrenIds(const std::vector<PresetDataId>& ids);

    bool CopyPresetChild(int32_t x, int32_t y);
    bool ResetPresetChild(int32_t child);
    PresetData GetChildPresetData(const PresetDataId& id, int32_t child);

    const PresetDataId& GetCurrentEditedId() const;
    const std::vector<PresetDataId>& GetCurrentEditedChildrenIds() const;
    std::string GetModifiedMarker() const { return mPresetState.mIsModified ? "*" : ""; }
    // Slot 1 or 2: its part was edited since its preset was loaded; other slots: false.
    bool IsSlotModified(int32_t slot) const;
    std::string GetSlotModifiedMarker(int32_t slot) const { return IsSlotModified(slot) ? "*" : ""; }
    // The parts' marks as a text of two digits ("01": slot 2 edited), and back.
    std::string GetSlotModifiedText() const;
    void SetSlotModifiedText(const std::string& text);
    void RequirePresetParamWrapper() const;

    bool SavePresetFileAndUpdatePresetList(const PresetData& preset, int32_t slot);
    void AddPresetsToDataBase(std::vector<PresetData>& presets, const SPlaylists& playlists);
    bool ExportPresets(const boost::filesystem::path& path, std::vector<PresetData>& presets,
                       const SPlaylists& playlists);
    // The browser's import of a bundle: its presets become user presets.
    // Tells the user how it went; true when presets were saved.
    bool ImportPresets(const boost::filesystem::path& path, std::vector<PresetData>& presets);
    std::string UniquePresetName(const std::string& name);
    std::string UniquePackName(const std::string& name);
    bool IsPresetInDatabase(const PresetDataId& id);
    bool ReadPresetOfId(const PresetDataId& id, PresetData& preset);
    void UpdateProductVersions(PresetData& preset);

    const std::string& GetPresetsRoot() const { return mPresetsRoot; }
    void SetPresetsRoot(const std::string& root) { mPresetsRoot = root; }
    SPresetState& GetPresetState() { return mPresetState; }
    const SPresetState& GetPresetState() const { return mPresetState; }
    int32_t GetSelectedSlot() const { return mSelectedSlot; }
    // The information panel is editing the preset's description: no other preset is loaded meanwhile.
    bool IsPresetInfoEditing() const { return mPresetInfoEditing; }
    void SetPresetInfoEditing(bool editing) { mPresetInfoEditing = editing; }
    bool IsApplyingPreset() const { return mApplying; }
    IPresetParamWrapper* GetPresetParamWrapper() const { return mPresetParamWrapper.get(); }
    void SetPresetParamWrapper(std::unique_ptr<IPresetParamWrapper> wrapper)
    {
        mPresetParamWrapper = std::move(wrapper);
    }

    // Delivery of one notification (the message listener calls it).
    void DeliverNotification(int32_t type);

  protected:
    std::string UniqueName(const std::string& name, bool pack);
    // The current preset has instrument slots and one of them is selected.
    bool EditsASlot() const;
    PresetDataId& EditedId();
    std::vector<PresetDataId>& EditedChildrenIds();
    // One (empty) list of grandchildren per child of the current preset.
    void AlignGrandChildren();
    // An edit of slot 1 or 2 marks that slot's part; other slots mark none.
    void MarkSlotModified(int32_t slot);

    std::set<IListener*> mListeners;
    std::unique_ptr<IPresetManagerMessageListener> mMessageListener;
    std::mutex mMessageListenerMutex; // a worker thread may post the first notification
    std::string mPresetsRoot = "./";
    std::unique_ptr<PresetBrowserController> mBrowserController;
    std::unique_ptr<IPresetDatabase> mBrowserDatabase;
    IPresetDatabase* mDatabaseOverride = nullptr;
    PresetLoader mPresetLoader;
    SPresetState mPresetState;
    int32_t mSelectedSlot = 0;
    bool mApplying = false;
    bool mPresetInfoEditing = false;
    std::unique_ptr<IPresetParamWrapper> mPresetParamWrapper;
    PresetDataId mNotificationId;
    int32_t mNotificationSlot = 0;
    int32_t mNotificationChild = -1;
};

} // namespace Norvane::JuceNorvaneLib

namespace stlutils {

// The texts of [begin, end) with the separator between neighbours. Refuses,
// before reading any text, a range whose end cannot be reached from its begin.
template <class Iterator> std::string join(const std::string& separator, Iterator begin, Iterator end)
{
    if (std::distance(begin, end) < 0)
        throw std::invalid_argument("stlutils::join : end must be reachable from begin");
    std::string out;
    for (Iterator it = begin; it != end; ++it) {
        if (it != begin)
            out += separator;
        out += *it;
    }
    return out;
}

template <class Range> std::string join(const std::string& separator, const Range& texts)
{
    return join(separator, std::begin(texts), std::end(texts));
}

} // namespace stlutils
