/*
 * Carries one pending preset from request to application. InitPresetToLoad or SetPendingPreset
 * fills the pending fields and ends in Accept, or in a refusal that clears them; Step then polls
 * the manager and hands the preset over. mHasPending decides whether Step has work, and the timer
 * is started again for each further poll. A new request replaces the pending one.
 */
#include "Preset/PresetLoader.h"

#include "CLog.h"
#include "Preset/IPresetManager.h"
#include "Preset/ProductTableAccess.h"

#include <fstream>
#include <stdexcept>

namespace Norvane::JuceNorvaneLib {

namespace {

constexpr const char* kCategory = "preset";
constexpr int32_t kHostInstrument = 1;

} // namespace

// The manager is held by reference and must outlive the loader.
PresetLoader::PresetLoader(IPresetManager& manager) : mPresetManager(manager) {}

PresetLoader::~PresetLoader()
{
    // The timer has to stop while the members still exist, because a callback runs Step on them.
    stopTimer();
}

void PresetLoader::ResetPendingPreset()
{
    mPresetToLoad = PresetData();
    mPathToLoad.clear();
    mSlotToLoad = 0;
    mInstrumentsChange = false;
    mPreloadDone = false;
    mHasPending = false;
}

bool PresetLoader::HasPendingPreset() const
{
    // Stricter than the flag that Step tests: a pending preset without name or pack is not
    // reported here.
    return mHasPending && !mPresetToLoad.mId.mName.empty() && !mPresetToLoad.mId.mPack.empty();
}

int PresetLoader::Refuse(int result)
{
    ResetPendingPreset();
    return result;
}

void PresetLoader::Accept()
{
    // Each accepted request starts with its full number of polls, even when it replaces one that
    // was still waiting.
    mHasPending = true;
    mPreloadDone = false;
    mPreloadWaitCount = 0;
    mRefusedCalls = 0;
}

void PresetLoader::SetPendingPreset(const PresetData& preset, int32_t slot)
{
    ResetPendingPreset();
    mPresetToLoad = preset;
    mSlotToLoad = static_cast<uint32_t>(slot);
    Accept();
    startTimer(kIntervalMs);
}

int PresetLoader::EmptySlot(uint32_t slot)
{
    // Works on a copy of the current preset; the manager's own state is changed later, when Step
    // calls Load.
    mPresetToLoad = mPresetManager.GetPresetState().mPresetData;
    // A slot the current preset does not have: nothing to empty.
    if (!mPresetToLoad.RemoveSlot(static_cast<int32_t>(slot)))
        return Refuse(kNotFound);
    mPresetManager.NotifyCurrentPresetModified(static_cast<int32_t>(slot));
    Accept();
    return kAccepted;
}

bool PresetLoader::IsNewerThanProduct(const PresetDataId& id)
{
    // For generation 5, "5.9.1" is not newer and "6.0.0" is. A version text without a dot counts
    // as not newer.
    const size_t dot = id.mProductVersion.find('.');
    if (dot == std::string::npos)
        return false;
    // stoi throws for a text such as "x.1" or a number beyond int, which InitPresetToLoad turns
    // into kUnreadable.
    const int major = std::stoi(id.mProductVersion.substr(0, dot));
    return major > ProductTableAccess::GetProductGeneration(id.mInstrumentId);
}

void PresetLoader::DetectInstrumentsChange()
{
    const std::vector<PresetDataId>& pending = mPresetToLoad.mChildrenIds;
    const std::vector<PresetDataId>& current = mPresetManager.GetPresetState().mPresetData.mChildrenIds;
    bool change = false;
    // Slots can be compared only when both presets have exactly two children; any other shape
    // counts as a change.
    if (pending.size() != 2 || current.size() != 2) {
        change = true;
    } else {
        const bool first = pending[0].mInstrumentId != current[0].mInstrumentId;
        const bool second = pending[1].mInstrumentId != current[1].mInstrumentId;
        // A whole preset is compared on both slots, a slot request just on its own: for slot 2 a
        // different instrument on slot 1 is ignored.
        if (mSlotToLoad == 0)
            change = first || second;
        else if (mSlotToLoad == 1)
            change = first;
        else if (mSlotToLoad == 2)
            change = second;
    }
    if (!change)
        return;
    mPresetManager.SetSelectedSlot(0);
    mInstrumentsChange = true;
}

int PresetLoader::InitPresetToLoad(int32_t slot, const std::string& path, uint32_t hotSwapSlot,
                                   int32_t hostProductId, int32_t checkAgainstFileSystem)
{
    ResetPendingPreset();
    if (slot < 0 || slot > 2 || hotSwapSlot > 2) {
        NV_LOG_LOC(kCategory, kLogError, "no preset load on slot ", slot, " (hot-swap slot ", hotSwapSlot, "): ",
                   path);
        return kNotFound;
    }
    mSlotToLoad = static_cast<uint32_t>(slot);
    mPathToLoad = path;

    // This must come before the file test, which would refuse the empty path as not found.
    if (path.empty() && slot != 0)
        return EmptySlot(mSlotToLoad);
    if (path.empty() || !std::ifstream(path, std::ios::binary).is_open()) {
        NV_LOG(kCategory, kLogNotice, "preset file not found: ", path);
        return Refuse(kNotFound);
    }
    // The type names are left out here and updated below, once the version has been accepted.
    if (!PresetData::ReadPresetFile(path, mPresetToLoad, checkAgainstFileSystem != 0, false))
        return Refuse(kUnreadable);
    try {
        if (IsNewerThanProduct(mPresetToLoad.mId)) {
            NV_LOG(kCategory, kLogWarning, "preset saved by a newer version (", mPresetToLoad.mId.mProductVersion,
                   "): ", path);
            return Refuse(kUnreadable);
        }
    } catch (const std::exception& e) {
        NV_LOG_LOC(kCategory, kLogError,
                   "Error while checking if the current plugin's version is compatible with the preset's version",
                   e.what());
        return Refuse(kUnreadable);
    }
    mPresetToLoad.UpdateTypeNames();

    const bool instrumentPreset = mPresetToLoad.mId.mInstrumentId != kHostInstrument;
    // A single preset requested for the whole (slot 0) moves to the hot-swap slot, so from here on
    // mSlotToLoad and not slot says where it goes.
    if (instrumentPreset && hotSwapSlot != 0 && slot == 0)
        mSlotToLoad = hotSwapSlot;

    if (mSlotToLoad != 0) {
        if (!mPresetToLoad.ConvertPresetToPolyvaultSlot(static_cast<int32_t>(mSlotToLoad), 1))
            return Refuse(kUnreadable);
        mPresetManager.NotifyCurrentPresetModified(slot);
    } else {
        // In the host product, an instrument's preset is converted onto slot 1 even when it
        // replaces the whole preset.
        if (hostProductId == kHostInstrument && instrumentPreset &&
            !mPresetToLoad.ConvertPresetToPolyvaultSlot(1, 0))
            return Refuse(kUnreadable);
        // No whole preset counts as loaded until Step reaches Load and stores the new path.
        mLoadedPresetPath.clear();
    }
    Accept();
    if (hostProductId == kHostInstrument)
        DetectInstrumentsChange();
    return kAccepted;
}

void PresetLoader::Step()
{
    // Makes the timer one-shot: it runs on only if a refused preload starts it again below.
    stopTimer();
    if (!mHasPending)
        return;
    const auto slot = static_cast<int32_t>(mSlotToLoad);
    if (!mPreloadDone) {
        ++mPreloadWaitCount;
        // Polls 1 to 599 ask the manager; poll 600 skips the question and goes on to Load, after
        // about 12 seconds of 20 ms waits.
        if (mPreloadWaitCount >= kTimeOutPoll) {
            NV_LOG_LOC(kCategory, kLogError, "Preload takes too much time to succeed");
            mPresetManager.PreloadTimedOut(mPresetToLoad, slot);
        } else {
            // Starts as true so that a preload that throws is logged and the preset still applied,
            // without further waiting.
            bool ready = true;
            try {
                ready = mPresetManager.Preload(mPresetToLoad, slot);
            } catch (const std::exception& e) {
                NV_LOG_LOC(kCategory, kLogError, "preload failed: ", e.what());
            }
            if (!ready) {
                ++mRefusedCalls;
                startTimer(kIntervalMs);
                NV_LOG(kCategory, kLogInfo, "Waiting for preload to succeed");
                return;
            }
        }
    }
    mPreloadWaitCount = 0;
    mPreloadDone = true;
    // Slot requests keep the path of the last whole preset. For SetPendingPreset the path is
    // empty, so the loaded path becomes empty too.
    if (mSlotToLoad == 0)
        mLoadedPresetPath = mPathToLoad;
    // Load may make another request: the preset is taken first, and a new
    // request made meanwhile stays pending.
    const PresetData preset = mPresetToLoad;
    // Cleared before Load, so that the flag being set afterwards can only mean a request made
    // during Load, which must not be reset.
    mHasPending = false;
    try {
        mPresetManager.Load(preset, slot);
    } catch (const std::exception& e) {
        NV_LOG_LOC(kCategory, kLogError, "preset not loaded: ", e.what());
    }
    if (!mHasPending)
        ResetPendingPreset();
}

} // namespace Norvane::JuceNorvaneLib
