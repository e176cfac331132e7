#pragma once
// The controller's preset manager: before a preset is applied it asks the
// processor for the engines the preset needs and waits until the processor
// reports them loaded (the preload); it raises and lowers the preset-loading
// parameters around every load, stamps the build number into saved presets
// and forwards preferences and sample files to the controller. Message thread
// only. Without a controller (the processor's short-lived instances) every
// operation that needs one answers its neutral value.
#include "Preset/IPresetManager.h"
#include "VST3/ControllerServices.h"
#include "VST3/PresetParamWrapper.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace Norvane::WrapperLib {

class BaseController;

class PresetManager : public JuceNorvaneLib::IPresetManager, public IControllerPresetManager {
  public:
    using PresetData = JuceNorvaneLib::PresetData;

    // The build number 1509 as the "BuildNumber" parameter stores it.
    static constexpr float kBuildNumberValue = 0.01509f;

    PresetManager(IParametersModifier* parameters, BaseController* controller);
    ~PresetManager() override;

    // IPresetManager
    bool IsSoundDesignMode() const override { return mSoundDesignMode; }
    bool IsPresetLoading() const override { return mPresetLoading; }
    void SetPresetLoading(bool loading, int32_t slot) override;
    void UpdateSlotMode(int32_t slot) override;
    void LoadPresetOnSlot(const PresetData& preset, int32_t slot) override;
    bool Preload(const PresetData& preset, int32_t slot) override;
    bool Load(const PresetData& preset, int32_t slot) override;
    bool SaveCurrentPreset(const PresetData& preset, int32_t slot, bool flag) override;
    // Refused while the browser's loader waits to apply a preset: the
    // conversion would be overwritten, or would change what it applies to.
    bool ConvertSingleOnSlot1ToMulti() override;
    bool ComeBackToSingle(int32_t slot) override;
    void ConvertCurrentEditedPresetFromSingleToMulti(bool copyFirstPart) override;
    bool GetPreference(const std::string& name, float& value) override;
    void SetPreference(const std::string& name, float value) override;
    std::string GetParameterName(const std::string& displayName) const override;
    void CollectFilesToExport(PresetData& preset, std::vector<JuceNorvaneLib::FileToExport>& files) override;
    void InstallImportedFiles(PresetData& preset, std::vector<JuceNorvaneLib::FileToImport>& files) override;
    void ShowUserMessage(const std::string& text) override;
    void PreloadTimedOut(const PresetData& preset, int32_t slot) override;
    // An instrument slot's screen follows the selection.
    void SetSelectedSlot(int32_t slot) override;
    // The edited part takes the hardware controls (its part flag); the
    // whole preset leaves both parts without them.
    void OnEditedPartChanged(uint32_t part) override;

    // IControllerPresetManager
    bool IsPreloading() const override { return mPreloading; }
    bool IsApplying() const override { return IsApplyingPreset(); }
    bool IsApplyingState() const override { return mApplyingState; }
    uint64_t GetLoadsStarted() const override { return mLoadsStarted; }
    bool IsLoadInFlight() const override
    {
        return mPreloading || mPresetLoading || mPresetLoader.HasPendingPreset();
    }
    std::string GetPresetPathInFlight() const override
    {
        if (!IsLoadInFlight())
            return {};
        return mPresetLoader.HasPendingPreset() ? mPresetLoader.GetPathToLoad() : mPresetLoader.GetLoadedPresetPath();
    }
    std::string GetLoadedPresetPath() const override { return mPresetLoader.GetLoadedPresetPath(); }
    void NotifyChildSelected(uint32_t slot, int32_t child) override;
    void RemoveSlotFromCurrentPreset(uint32_t slot) override;
    void ResetEngineLoading() override;
    void ApplyPendingPreset(float value) override;
    std::string GetPresetsFolder() const override { return GetPresetsRoot(); }
    void CreatePresetBrowserController(const std::string& databasePath, const std::vector<std::string>& instrumentNames,
                                       bool hostIsProduct) override;
    IPresetBrowserFrontEnd* GetPresetBrowserController() override { return mFrontEnd.get(); }
    int32_t GetCurrentMappingPage() const override { return 0; }
    uint32_t GetMultiFlag() const override { return IsMultiMode() ? 1u : 0u; }
    // Shows the texts that waited for a view.
    void OnViewOpening() override;
    void OnViewOpened() override;
    // Told through the preset model's own notifications.
    void AddPresetListener(IPresetListener* listener) override;
    void RemovePresetListener(IPresetListener* listener) override;

    const PresetData& GetPendingPreset() const
    {
        return mPendingPreset ? *mPendingPreset : JuceNorvaneLib::EmptyPresetData();
    }
    void SetPendingPreset(const PresetData& preset) { mPendingPreset = std::make_shared<const PresetData>(preset); }
    // A preset held elsewhere too waits as it is, without a copy.
    void SetPendingPreset(std::shared_ptr<const PresetData> preset) { mPendingPreset = std::move(preset); }
    PresetParamWrapper* GetParamWrapper() const { return static_cast<PresetParamWrapper*>(GetPresetParamWrapper()); }
    BaseController* GetController() const { return mController; }
    // The last texts shown to the user. With a view open the interface shows
    // each in its message popup ("MessagePopup"), one after the other; those
    // given while no view is open wait for the next one.
    const std::vector<std::string>& GetUserMessages() const { return mUserMessages; }
    const std::deque<std::string>& GetUnshownUserMessages() const { return mUnshownMessages; }

  private:
    class PresetListenerAdapter : public IListener {
      public:
        explicit PresetListenerAdapter(IPresetListener* listener) : mListener(listener) {}
        void PresetChanged() override { mListener->OnPresetChanged(); }
        IPresetListener* mListener;
    };

    void SetFloatParam(int32_t id, float value, int32_t origin);
    // The host reads the MIDI controller assignments again (host product only).
    void TellHostMidiAssignmentsChanged();
    // Whether a conversion may run now; logs the refusal.
    bool MayConvert(const char* refusal) const;
    int32_t SlotZeroInternal(uint32_t entry) const;
    void StartPreload(const PresetData& preset, int32_t slot);
    void ShowNextUserMessage();

    class PopupWatch;

    BaseController* mController;
    bool mSoundDesignMode = false;
    bool mPresetLoading = false;
    bool mPreloading = false;
    bool mApplyingState = false;
    uint64_t mLoadsStarted = 0;
    std::shared_ptr<const PresetData> mPendingPreset;
    std::unique_ptr<IPresetBrowserFrontEnd> mFrontEnd;
    std::vector<std::string> mUserMessages;
    std::deque<std::string> mUnshownMessages;
    std::unique_ptr<PopupWatch> mPopupWatch;
    std::vector<std::unique_ptr<PresetListenerAdapter>> mPresetListeners;
};

} // namespace Norvane::WrapperLib
