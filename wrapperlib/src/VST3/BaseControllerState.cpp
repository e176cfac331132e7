// The controller's part of the host session: one preset with the current
// values of every slot, the current preset's identifier and its modified mark;
// the handshake with the processor while it is restored; and the initial
// preset of the featured-presets list.
#include "Product/ProductHeader.h"
#include "VST3/BaseController.h"

#include "CLog.h"
#include "Preset/PresetFolders.h"
#include "Preset/PresetVocabulary.h"
#include "Product/ProductTable.h"
#include "Resources.h"
#include "VST3/ControllerPresetManager.h"
#include "VST3/FeaturedPresets.h"
#include "VST3/ReleaseFreedMemory.h"
#include "VST3/StateHex.h"

#include <pluginterfaces/base/ibstream.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <sstream>

namespace Norvane::WrapperLib {

using JuceNorvaneLib::PresetData;
using namespace Steinberg;

namespace {

constexpr const char* kAaxShellName = "Norvane AAX Shell";
std::atomic<int32_t> gStateDumpCounter{1};

PresetManager* AsPresetManager(IControllerPresetManager* manager)
{
    return dynamic_cast<PresetManager*>(manager);
}

} // namespace

std::unique_ptr<IControllerPresetManager> BaseController::CreatePresetManager()
{
    return std::make_unique<PresetManager>(this, this);
}

// ---------------------------------------------------------------------------
bool BaseController::WritePresetToStream(IBStream* stream, const PresetData& preset)
{
    std::ostringstream text;
    JuceNorvaneLib::SavePresetDataToStream(text, preset);
    const std::string bytes = text.str();
    int32 written = 0;
    if (!stream || bytes.size() > static_cast<size_t>(kMaxStateBytes) ||
        stream->write(const_cast<char*>(bytes.data()), static_cast<int32>(bytes.size()), &written) != kResultOk ||
        written != static_cast<int32>(bytes.size())) {
        NV_LOG("preset", kLogError, "error while writing in IBstream");
        return false;
    }
    return true;
}

bool BaseController::ReadStreamBytes(IBStream* stream, std::string& bytes)
{
    bytes.clear();
    // The length the stream announces, when it can tell it.
    int64 position = 0, end = -1;
    if (stream->tell(&position) != kResultOk || stream->seek(0, IBStream::kIBSeekEnd, &end) != kResultOk ||
        stream->seek(position, IBStream::kIBSeekSet, nullptr) != kResultOk || end < position)
        end = -1;
    if (end - position > kMaxStateBytes)
        throw std::runtime_error("error while reading in IBstream: state larger than " +
                                 std::to_string(kMaxStateBytes) + " bytes");
    char buffer[65536];
    while (true) {
        int32 got = 0;
        if (stream->read(buffer, sizeof(buffer), &got) != kResultOk || got <= 0)
            break;
        if (static_cast<int64_t>(bytes.size()) + got > kMaxStateBytes)
            throw std::runtime_error("error while reading in IBstream: state larger than " +
                                     std::to_string(kMaxStateBytes) + " bytes");
        bytes.append(buffer, static_cast<size_t>(got));
    }
    if (end >= 0 && static_cast<int64_t>(bytes.size()) != end - position) {
        NV_LOG("preset", kLogError, "error while reading in IBstream");
        return false;
    }
    return true;
}

void BaseController::DebugDumpState(const PresetData& preset, const std::string& fileName)
{
    const auto thresholds = CLog::GetInstance().GetThresholds();
    const auto found = thresholds.find("state");
    if (found == thresholds.end()) {
        CLog::GetInstance().IsLogged("state", kLogWarning);
        return;
    }
    if (found->second != kLogDebug)
        return;
    const std::string folder = Resources::GetInstance().PrepareUserFile(UserData::kTemporaryFolder);
    if (folder.empty() || fileName.find('/') != std::string::npos)
        return;
    std::ofstream file(folder + "/" + fileName, std::ios::binary | std::ios::trunc);
    if (!file)
        return;
    try {
        JuceNorvaneLib::SavePresetDataToStream(file, preset);
    } catch (const std::exception& e) {
        NV_LOG("state", kLogWarning, "state dump not written: ", e.what());
    }
}

PresetData BaseController::GetPresetIdentity() const
{
    PresetData identity;
    if (const PresetManager* presets = AsPresetManager(mPresetManager.get())) {
        const PresetData& current = presets->GetPresetState().mPresetData;
        identity.mId = current.mId;
        identity.mChildrenIds = current.mChildrenIds;
        identity.mGrandChildrenIds = current.mGrandChildrenIds;
        identity.mStringValues[kModifiedMarkName] = presets->GetPresetState().mIsModified ? "1" : "0";
        identity.mStringValues[kSlotModifiedMarksName] = presets->GetSlotModifiedText();
    }
    return identity;
}

PresetData BaseController::CurrentStatePreset()
{
    PresetManager* presets = AsPresetManager(mPresetManager.get());
    if (!presets)
        return PresetData();
    PresetParamWrapper* wrapper = presets->GetParamWrapper();
    wrapper->SelectStateParameters();
    PresetData preset = wrapper->FillPresetData(0);
    const PresetData identity = GetPresetIdentity();
    preset.mId = identity.mId;
    preset.mChildrenIds = identity.mChildrenIds;
    preset.mGrandChildrenIds = identity.mGrandChildrenIds;
    for (const auto& [name, value] : identity.mStringValues)
        preset.mStringValues[name] = value;
    return preset;
}

// ---------------------------------------------------------------------------
tresult PLUGIN_API BaseController::getState(IBStream* state)
{
    const MessageThreadGuard onMessageThread;
    NV_LOG_LOC("state", kLogInfo, "In : ", "Norvane::WrapperLib::BaseController::getState");
    try {
        const PresetData preset = CurrentStatePreset();
        if (!WritePresetToStream(state, preset))
            return kResultFalse;
        DebugDumpState(preset, "debug_getStateController.bin");
        return kResultOk;
    } catch (const std::exception& e) {
        NV_LOG_ASSERT("state", false, e.what());
    } catch (...) {
        NV_LOG_ASSERT("state", false, "getState");
    }
    return kResultFalse;
}

tresult PLUGIN_API BaseController::setState(IBStream* state)
{
    const MessageThreadGuard onMessageThread;
    NV_LOG_LOC("state", kLogInfo, "In : ", "Norvane::WrapperLib::BaseController::setState");
    // The host restores the controller's own state: a processor's state it
    // handed over for this restore is not taken over.
    ++mControllerStateRestores;
    // The host hears of the new values once, when the handshake is over too.
    HostRestartHold hold(*this);
    if (!state) {
        NV_LOG_LOC("state", kLogNotice, "Empty state");
        return kResultOk;
    }
    try {
        std::string bytes;
        const bool whole = ReadStreamBytes(state, bytes);
        if (bytes.empty() && whole) {
            NV_LOG_LOC("state", kLogNotice, "Size null");
            return kResultOk;
        }
        if (!whole)
            throw std::runtime_error("error while reading in IBstream: " + std::to_string(bytes.size()) +
                                     " bytes of a longer state");

        // Read into a fresh preset: the state preset changes only once the
        // whole stream has been read.
        auto received = std::make_shared<PresetData>();
        std::istringstream text(bytes);
        JuceNorvaneLib::LoadPresetDataFromStream(*received, text);
        received->UpdateTypeNames();
        mStatePreset = std::move(received);
        mStatePresetValid = true;
        DebugDumpState(*mStatePreset,
                       "debug_setStateController" + std::to_string(gStateDumpCounter.fetch_add(1)) + ".bin");

        const int32_t sync = GetReservedInternalParamId(kRI_StateSynchronisation, 0);
        if (sync == -1)
            return setStateFromSharedPreset(mStatePreset, true, true);

        NV_LOG("state", kLogNotice, "[SYNCHRO] Controller state received host= ", GetHostName());
        mStateSyncFallback.stopTimer();
        mProcessorStateDone = false;
        mSynchronisationPhase = 1;
        const float starting = GetStateSynchronisationValue(1);
        // A processor whose own state is already applied answers 0.4 at once.
        SendInternalParamToProcessor(&starting, sizeof(starting), static_cast<uint32_t>(sync));
        tresult result = kResultFalse;
        bool applied = false;
        try {
            result = setStateFromSharedPreset(mStatePreset, false, true);
            applied = true;
        } catch (const std::exception& e) {
            // The processor was told that a state comes: it is told the end too.
            NV_LOG_ASSERT("state", false, e.what());
        }
        mSynchronisationPhase = 2;
        // 0.2 goes only after the processor's 0.4: at once when its state
        // came first, else when it arrives (the processor's setState, its
        // drain timer). A processor state that never comes must not hold
        // the two sides for good: the wait ends after a grace period.
        if (mProcessorStateDone || !applied)
            FinishStateSynchronisation();
        else
            mStateSyncFallback.startTimer(kStateSyncGraceMs);
        return result;
    } catch (const std::exception& e) {
        NV_LOG_ASSERT("state", false, e.what());
    } catch (...) {
        NV_LOG_ASSERT("state", false, "setState");
    }
    mSettingState = false;
    return kResultFalse;
}

// ---------------------------------------------------------------------------
// The processor's state handed to the controller.

namespace {

// The preset the processor's state describes, over what the controller shows:
// the state's values and identity over the shown preset's, which keeps the
// values the processor never has (the controller's own, the instruments'
// screens) unless its slot's instrument changed. True when the two differ.
bool MergeProcessorState(const PresetData& shown, const PresetData& processor, PresetData& merged)
{
    merged = shown;
    PresetData identity;
    const auto entry = processor.mStringValues.find(BaseController::kPresetIdentityName);
    std::vector<uint8_t> bytes;
    if (entry != processor.mStringValues.end() && FromHex(entry->second, bytes) && !bytes.empty()) {
        std::istringstream text(std::string(bytes.begin(), bytes.end()));
        JuceNorvaneLib::LoadPresetDataFromStream(identity, text);
        identity.UpdateTypeNames();
    } else {
        identity.mId = processor.mId;
    }
    merged.mId = identity.mId;
    merged.mGrandChildrenIds = identity.mGrandChildrenIds;
    // What plays on each slot is the processor's to say.
    merged.mChildrenIds = processor.mChildrenIds;
    for (size_t slot = 0; slot < merged.mChildrenIds.size(); ++slot) {
        JuceNorvaneLib::PresetDataId& child = merged.mChildrenIds[slot];
        if (slot < identity.mChildrenIds.size() && identity.mChildrenIds[slot].mInstrumentId == child.mInstrumentId)
            child = identity.mChildrenIds[slot];
        const bool sameInstrument =
            slot < shown.mChildrenIds.size() && shown.mChildrenIds[slot].mInstrumentId == child.mInstrumentId;
        if (sameInstrument)
            continue;
        const std::string prefix = "_Slot" + std::to_string(slot + 1) + "_";
        const auto ownedBySlot = [&](const std::string& name) { return name.rfind(prefix, 0) == 0; };
        for (auto it = merged.mFloatValues.begin(); it != merged.mFloatValues.end();)
            it = ownedBySlot(it->first) ? merged.mFloatValues.erase(it) : std::next(it);
        for (auto it = merged.mStringValues.begin(); it != merged.mStringValues.end();)
            it = ownedBySlot(it->first) ? merged.mStringValues.erase(it) : std::next(it);
    }
    for (const char* mark : {BaseController::kModifiedMarkName, BaseController::kSlotModifiedMarksName}) {
        const auto found = identity.mStringValues.find(mark);
        if (found != identity.mStringValues.end())
            merged.mStringValues[mark] = found->second;
        else
            merged.mStringValues.erase(mark);
    }
    // The controller shows it already when it shows the same preset on the
    // same instruments with the same marks, and, once the preset was edited,
    // the same values. The values of an unedited preset are the preset's on
    // both sides; a few the processor never hears of again (the macros while
    // a preset loads) may differ there, which is no reason to apply it anew.
    std::string difference;
    const auto note = [&](const std::string& what) {
        if (difference.empty())
            difference = what;
    };
    const auto markOf = [](const PresetData& preset, const char* mark) {
        const auto found = preset.mStringValues.find(mark);
        return found == preset.mStringValues.end() ? std::string() : found->second;
    };
    const bool named = !identity.mId.mName.empty();
    if (named && (identity.mId.mName != shown.mId.mName || identity.mId.mPack != shown.mId.mPack))
        note("the preset");
    for (size_t slot = 0; slot < merged.mChildrenIds.size(); ++slot)
        if (slot >= shown.mChildrenIds.size() ||
            shown.mChildrenIds[slot].mInstrumentId != merged.mChildrenIds[slot].mInstrumentId)
            note("the instrument of slot " + std::to_string(slot + 1));
    for (const char* mark : {BaseController::kModifiedMarkName, BaseController::kSlotModifiedMarksName})
        if (named && markOf(identity, mark) != markOf(shown, mark))
            note(mark);
    const bool edited = !named || markOf(identity, BaseController::kModifiedMarkName) == "1";
    for (const auto& [name, value] : processor.mFloatValues) {
        const auto found = merged.mFloatValues.find(name);
        if (edited && (found == merged.mFloatValues.end() || std::fabs(found->second - value) > 1e-6f))
            note(name);
        merged.mFloatValues[name] = value;
    }
    for (const auto& [name, text] : processor.mStringValues) {
        if (name == BaseController::kPresetIdentityName || !FromHex(text, bytes))
            continue;
        std::string value(bytes.begin(), bytes.end());
        const auto found = merged.mStringValues.find(name);
        if (edited && (found == merged.mStringValues.end() || found->second != value))
            note(name);
        merged.mStringValues[name] = std::move(value);
    }
    if (!difference.empty())
        NV_LOG("state", kLogNotice, "[SYNCHRO] the processor's state differs from what the controller shows in ",
               difference);
    return !difference.empty();
}

} // namespace

tresult PLUGIN_API BaseController::setComponentState(IBStream* state)
{
    const MessageThreadGuard onMessageThread;
    if (!state || !mInitialised)
        return kResultOk;
    try {
        // The host may hand the stream where the processor's own read left it.
        if (state->seek(0, IBStream::kIBSeekSet, nullptr) != kResultOk) {
            NV_LOG("state", kLogWarning, "the processor's state given to the controller cannot be read from its start");
            return kResultOk;
        }
        std::string bytes;
        if (!ReadStreamBytes(state, bytes) || bytes.empty())
            return kResultOk;
        auto received = std::make_shared<PresetData>();
        std::istringstream text(bytes);
        JuceNorvaneLib::LoadPresetDataFromStream(*received, text);
        received->UpdateTypeNames();
        mComponentState = std::move(received);
        mComponentStateRestores = mControllerStateRestores;
        mComponentStateLoads = mPresetManager ? mPresetManager->GetLoadsStarted() : 0;
        mComponentStateWaits = 0;
        mComponentStateWatch.startTimer(kComponentStateGraceMs);
    } catch (const std::exception& e) {
        NV_LOG("state", kLogError, "the processor's state given to the controller is not read: ", e.what());
    }
    return kResultOk;
}

void BaseController::TakeComponentState()
{
    // A controller state of the same restore came: it holds. A load started
    // since (a program change, the user's) replaced what that state held.
    const uint64_t loads = mPresetManager ? mPresetManager->GetLoadsStarted() : 0;
    if (!mComponentState || mComponentStateRestores != mControllerStateRestores || loads != mComponentStateLoads) {
        mComponentStateWatch.stopTimer();
        mComponentState.reset();
        return;
    }
    // What the controller shows is compared once no load or restore runs.
    constexpr int kMostWaits = 600;
    if (mSettingState || (mPresetManager && mPresetManager->IsLoadInFlight())) {
        if (++mComponentStateWaits < kMostWaits)
            return;
        NV_LOG("state", kLogWarning, "[SYNCHRO] the processor's state is not taken over: a load never ended");
    }
    mComponentStateWatch.stopTimer();
    const std::shared_ptr<const PresetData> processor = std::move(mComponentState);
    if (mComponentStateWaits >= kMostWaits || !AsPresetManager(mPresetManager.get()))
        return;
    try {
        auto merged = std::make_shared<PresetData>();
        if (!MergeProcessorState(CurrentStatePreset(), *processor, *merged))
            return;
        NV_LOG("state", kLogNotice, "[SYNCHRO] the controller takes over the processor's state: ",
               merged->mId.ToString());
        setStateFromSharedPreset(std::move(merged), true, true);
    } catch (const std::exception& e) {
        NV_LOG_ASSERT("state", false, e.what());
        mSettingState = false;
    }
}

void BaseController::FinishStateSynchronisation()
{
    mStateSyncFallback.stopTimer();
    const int32_t sync = GetReservedInternalParamId(kRI_StateSynchronisation, 0);
    mSynchronisationPhase = 5;
    mSettingState = false;
    // Values the processor reports are taken again from here on.
    RestartHost(Vst::kParamValuesChanged);
    if (sync != -1) {
        const float done = GetStateSynchronisationValue(2);
        SendInternalParamToProcessor(&done, sizeof(done), static_cast<uint32_t>(sync));
        ResendAudioSamples();
    }
    OnPresetLoadEnded();
}

void BaseController::StateSyncFallback::timerCallback()
{
    stopTimer();
    if (mOwner.mSynchronisationPhase != 2)
        return;
    NV_LOG("state", kLogWarning, "[SYNCHRO] no processor state came: the controller ends the handshake");
    mOwner.FinishStateSynchronisation();
}

tresult BaseController::setStateFromPresetData(const PresetData& preset, bool clearSettingState, bool checkModified)
{
    return setStateFromSharedPreset(std::make_shared<const PresetData>(preset), clearSettingState, checkModified);
}

tresult BaseController::setStateFromSharedPreset(std::shared_ptr<const PresetData> shared, bool clearSettingState,
                                                 bool checkModified)
{
    const PresetData& preset = *shared;
    NV_LOG_LOC("state", kLogInfo, "In : ", "Norvane::WrapperLib::BaseController::setStateFromPresetData");
    // Changes still on their way from before are replaced by these values.
    mStateGeneration.fetch_add(1);
    HostRestartHold hold(*this);
    mSettingState = true;
    PresetManager* presets = AsPresetManager(mPresetManager.get());
    // A restored state supersedes a preset load that is still waiting.
    if (presets)
        presets->GetLoader().ResetPendingPreset();
    if (presets && GetHostName() == kAaxShellName) {
        presets->ResetEngineLoading();
        presets->SetPresetLoading(false, 0);
    }
    if (presets) {
        presets->SetPendingPreset(shared);
        if (GetHostProductId() == 1)
            presets->Preload(preset, 0);
    }
    PostParameterChange(PostParamMessage::kApplyPreset, kOriginController, -1, ParamValue(1.0f));
    if (mHardwareDisplay)
        mHardwareDisplay->SendText("Preset:\n" + preset.mId.mName);
    if (presets && checkModified) {
        const auto mark = preset.mStringValues.find(kModifiedMarkName);
        const auto slotMarks = preset.mStringValues.find(kSlotModifiedMarksName);
        if (slotMarks != preset.mStringValues.end())
            presets->SetSlotModifiedText(slotMarks->second);
        if (mark != preset.mStringValues.end() && mark->second == "1") {
            presets->GetPresetState().mIsModified = true;
            if (presets->HasListeners())
                presets->PostNotification(JuceNorvaneLib::IPresetManager::kNotifyPresetChanged);
        }
    }
    if (mPresetManager)
        mPresetManager->ResetEngineLoading();
    if (clearSettingState)
        mSettingState = false;
    // The host's copies of the parameter values are out of date.
    RestartHost(Vst::kParamValuesChanged);
    OnPresetLoadEnded();
    ReleaseFreedMemorySoon();
    NV_LOG_LOC("state", kLogInfo, "Out : ", "Norvane::WrapperLib::BaseController::setStateFromPresetData");
    return kResultOk;
}

// ---------------------------------------------------------------------------
bool BaseController::LoadFeaturedPresets()
{
    mInitialPreset.reset();
    return LoadFeaturedInitialPreset(mInitialPreset);
}

void BaseController::ApplyInitialPreset()
{
    if (!mInitialPreset || mInitialPreset->mId.mName.empty() || mInitialPreset->mId.mPack.empty())
        return;
    NV_LOG("description", kLogNotice, "[Controller] Preset Initialization");
    try {
        setStateFromSharedPreset(mInitialPreset, true, false);
    } catch (const std::exception& e) {
        // The plug-in starts without its initial preset rather than not at all.
        NV_LOG_LOC("init", kLogError, "initial preset not applied: ", e.what());
        mSettingState = false;
        if (mPresetManager)
            mPresetManager->ResetEngineLoading();
    }
}

} // namespace Norvane::WrapperLib
