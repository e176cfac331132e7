#pragma once
// The timed preset loader of the preset manager. A request is checked (the
// file opens, reads, and is not newer than the product) and placed on its slot;
// then the loader asks the manager every 20 ms whether the engines of that
// preset are ready (Preload) and applies it (Load) once they are, or on the
// 600th poll all the same. Message thread only.
#include "Preset/PresetData.h"
#include "PresetBrowser/BrowserViews.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <string>

namespace Norvane::JuceNorvaneLib {

class IPresetManager;

class PresetLoader : public IPresetLoader, private juce::Timer {
  public:
    static constexpr int kIntervalMs = 20;
    // The preload is asked at most this often; the poll after the last
    // refusal applies the preset without asking again.
    static constexpr int kMaxPreloadCalls = 599;
    static constexpr uint64_t kTimeOutPoll = kMaxPreloadCalls + 1;

    enum Result : int { kAccepted = 0, kNotFound = 1, kUnreadable = 2 };

    explicit PresetLoader(IPresetManager& manager);
    ~PresetLoader() override;
    PresetLoader(const PresetLoader&) = delete;
    PresetLoader& operator=(const PresetLoader&) = delete;

    // Prepares the request: slot 0 replaces the whole preset, 1 or 2 goes into
    // that slot of the current multi preset (a slot request with an empty path
    // empties the slot). hotSwapSlot is where the browser sends an
    // instrument's single presets (0 none); checkAgainstFileSystem takes the
    // name and pack from the file's place. kAccepted, kNotFound when the file
    // does not open, kUnreadable when it cannot be read or is newer than the
    // product. A refused request leaves nothing pending. The caller makes the
    // first poll (Step) itself.
    int InitPresetToLoad(int32_t slot, const std::string& path, uint32_t hotSwapSlot, int32_t hostProductId,
                         int32_t checkAgainstFileSystem) override;
    // Makes the preset the pending one, as it is, and starts the timer.
    void SetPendingPreset(const PresetData& preset, int32_t slot);
    // One poll: Preload, then Load once it answers true or on the 600th poll.
    void Step() override;
    bool HasPendingPreset() const override;
    // Nothing is pending any more; the wait count, the last loaded path and
    // the timer are left as they are.
    void ResetPendingPreset();

    const PresetData& GetPendingPreset() const { return mPresetToLoad; }
    int32_t GetPendingSlot() const { return static_cast<int32_t>(mSlotToLoad); }
    const std::string& GetPathToLoad() const { return mPathToLoad; }
    // The file of the last preset applied as a whole.
    const std::string& GetLoadedPresetPath() const { return mLoadedPresetPath; }
    // The pending preset puts other instruments on the slots than those running now.
    bool IsInstrumentsChange() const { return mInstrumentsChange; }
    uint64_t GetPreloadWaitCount() const { return mPreloadWaitCount; }
    // Refused preloads of the last accepted request.
    int GetRefusedCalls() const { return mRefusedCalls; }
    bool IsWaiting() const { return isTimerRunning(); }
    // The preset was saved by a later generation of its product than this one
    // (the major version above the product's generation). Throws when the
    // version text's major version is not a number.
    static bool IsNewerThanProduct(const PresetDataId& id);

  private:
    void timerCallback() override { Step(); }
    int Refuse(int result);
    // The slot request without a file: the current preset without that slot.
    int EmptySlot(uint32_t slot);
    void DetectInstrumentsChange();
    void Accept();

    IPresetManager& mPresetManager;
    PresetData mPresetToLoad;
    std::string mLoadedPresetPath;
    uint32_t mSlotToLoad = 0;
    std::string mPathToLoad;
    bool mInstrumentsChange = false;
    bool mPreloadDone = false;
    uint64_t mPreloadWaitCount = 0;
    bool mHasPending = false;
    int mRefusedCalls = 0;
};

} // namespace Norvane::JuceNorvaneLib
