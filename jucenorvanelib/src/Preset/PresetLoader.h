#pragma once
// The timed preset loader of the preset manager: it holds one pending preset,
// asks the manager every 20 ms whether the engines of that preset are ready
// (Preload) and applies it (Load) once they are, or once it has waited long
// enough. Message thread only.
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
    static constexpr int kMaxPreloadCalls = 599;

    explicit PresetLoader(IPresetManager& manager);
    ~PresetLoader() override;
    PresetLoader(const PresetLoader&) = delete;
    PresetLoader& operator=(const PresetLoader&) = delete;

    // Reads the preset file and makes it the pending preset for the slot (0 the
    // whole preset, 1 or 2 one instrument slot; editedPart chooses the slot of
    // an instrument preset in a host-product). 0 when accepted; 1 when the file
    // could not be read (the previous pending preset is gone either way).
    int InitPresetToLoad(int32_t slot, const std::string& path, uint32_t editedPart, int32_t hostProductId,
                         int32_t flag) override;
    // Makes the preset the pending one and starts the timer.
    void SetPendingPreset(const PresetData& preset, int32_t slot);
    // One timer step: Preload, then Load once it answers true or after the
    // last refused call.
    void Step() override;
    bool HasPendingPreset() const override;
    void ResetPendingPreset();

    const PresetData& GetPendingPreset() const { return mPendingPreset; }
    int32_t GetPendingSlot() const { return mPendingSlot; }
    int GetRefusedCalls() const { return mRefusedCalls; }
    bool IsWaiting() const { return isTimerRunning(); }

  private:
    void timerCallback() override { Step(); }

    IPresetManager& mManager;
    PresetData mPendingPreset;
    int32_t mPendingSlot = 0;
    bool mHasPending = false;
    int mRefusedCalls = 0;
};

} // namespace Norvane::JuceNorvaneLib
