#include "Preset/PresetLoader.h"

#include "CLog.h"
#include "Preset/IPresetManager.h"

namespace Norvane::JuceNorvaneLib {

namespace {
constexpr const char* kCategory = "preset";
}

PresetLoader::PresetLoader(IPresetManager& manager) : mManager(manager) {}

PresetLoader::~PresetLoader()
{
    stopTimer();
}

int PresetLoader::InitPresetToLoad(int32_t slot, const std::string& path, uint32_t editedPart, int32_t hostProductId,
                                   int32_t)
{
    ResetPendingPreset();
    PresetData preset;
    if (path.empty() || !PresetData::ReadPresetFile(path, preset, true, true))
        return 1;
    int32_t target = slot;
    // An instrument's own preset goes onto one slot of the host product.
    if (hostProductId == 1 && preset.mId.mInstrumentId != 1) {
        if (target == 0)
            target = editedPart == 2 ? 2 : 1;
        if (!preset.ConvertPresetToPolyvaultSlot(target, 2))
            return 1;
    }
    SetPendingPreset(preset, target);
    return 0;
}

void PresetLoader::SetPendingPreset(const PresetData& preset, int32_t slot)
{
    mPendingPreset = preset;
    mPendingSlot = slot;
    mHasPending = true;
    mRefusedCalls = 0;
    startTimer(kIntervalMs);
}

bool PresetLoader::HasPendingPreset() const
{
    return mHasPending && !mPendingPreset.mId.mName.empty() && !mPendingPreset.mId.mPack.empty();
}

void PresetLoader::ResetPendingPreset()
{
    stopTimer();
    mPendingPreset = PresetData();
    mPendingSlot = 0;
    mHasPending = false;
}

void PresetLoader::Step()
{
    if (!mHasPending) {
        stopTimer();
        return;
    }
    bool ready = true;
    try {
        ready = mManager.Preload(mPendingPreset, mPendingSlot);
    } catch (const std::exception& e) {
        NV_LOG_LOC(kCategory, kLogError, "preload failed: ", e.what());
    }
    if (!ready) {
        ++mRefusedCalls;
        NV_LOG(kCategory, kLogInfo, "Waiting for preload to succeed");
        if (mRefusedCalls < kMaxPreloadCalls)
            return;
        NV_LOG(kCategory, kLogError, "Preload timed out after ", mRefusedCalls,
               " calls: ", mPendingPreset.IdToString());
        mManager.PreloadTimedOut(mPendingPreset, mPendingSlot);
    }
    stopTimer();
    // The manager may start another load from Load: the preset is taken first.
    const PresetData preset = mPendingPreset;
    const int32_t slot = mPendingSlot;
    mHasPending = false;
    try {
        mManager.Load(preset, slot);
    } catch (const std::exception& e) {
        NV_LOG_LOC(kCategory, kLogError, "preset not loaded: ", e.what());
    }
    if (!mHasPending)
        ResetPendingPreset();
}

} // namespace Norvane::JuceNorvaneLib
