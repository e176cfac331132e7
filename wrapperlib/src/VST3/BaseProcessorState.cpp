// The processor component's VST3 state: the current preset as a text
// archive, with one slot id per instrument slot and the identity of the
// preset that plays (BaseController::kPresetIdentityName), so that a host that
// keeps this state alone restores a controller that shows what plays.
#include "CLog.h"
#include "NorvaneProcessor/PlugInsManager.h"
#include "NorvaneProcessor/ProcessDataManager.h"
#include "Params/SharedFloat.h"
#include "Preset/PresetData.h"
#include "Product/ProductTable.h"
#include "VST3/BaseController.h"
#include "VST3/BaseProcessor.h"
#include "VST3/NorvaneWrapperLibMsg.h"
#include "VST3/ReleaseFreedMemory.h"
#include "VST3/StateHex.h"

#include <pluginterfaces/base/ibstream.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <cstring>
#include <sstream>

namespace Norvane::WrapperLib {

using namespace Steinberg;
using JuceNorvaneLib::PresetData;
using JuceNorvaneLib::PresetDataId;

namespace {

// Parameters that take part in the state: saved in the state and transmitted
// to the processor.
constexpr uint32_t kStateFilter = kFlagSavedInState | kFlagTransmittedToProcessor;

bool InState(const ParamDescriptor& desc)
{
    return !desc.mName.empty() && (desc.mFlags & kStateFilter) == kStateFilter;
}

} // namespace

void BaseProcessor::RefreshPresetIdentity()
{
    Vst::IConnectionPoint* controller = InProcessController();
    if (!controller)
        return;
    // Asked in process, on this thread: the answer comes back on the request itself.
    IPtr<Vst::IMessage> request = owned(new Vst::HostMessage());
    std::string identity;
    if (SetPresetIdentityRequestOnMessage(request) && controller->notify(request) == kResultOk &&
        GetPresetIdentityFromMessage(request, identity))
        mPresetIdentity = std::move(identity);
}

void BaseProcessor::KeepPresetIdentity(const PresetData& preset)
{
    const auto found = preset.mStringValues.find(BaseController::kPresetIdentityName);
    if (found != preset.mStringValues.end()) {
        std::vector<uint8_t> bytes;
        if (FromHex(found->second, bytes) && !bytes.empty() && bytes.size() <= kMaxPresetIdentityBytes)
            mPresetIdentity.assign(bytes.begin(), bytes.end());
        return;
    }
    // A preset file, or the state of a version that kept no identity: the
    // preset's own identifiers, when it has them.
    if (preset.mId.mName.empty())
        return;
    PresetData identity;
    identity.mId = preset.mId;
    identity.mChildrenIds = preset.mChildrenIds;
    identity.mGrandChildrenIds = preset.mGrandChildrenIds;
    // As the controller tells it once the preset is loaded: unedited, each slot too.
    identity.mStringValues[BaseController::kModifiedMarkName] = "0";
    identity.mStringValues[BaseController::kSlotModifiedMarksName] = "00";
    std::ostringstream text;
    JuceNorvaneLib::SavePresetDataToStream(text, identity);
    mPresetIdentity = text.str();
}

void BaseProcessor::FillState(PresetData& preset)
{
    RefreshPresetIdentity();
    if (!mPresetIdentity.empty())
        preset.SetStringValue(BaseController::kPresetIdentityName,
                              ToHex(mPresetIdentity.data(), mPresetIdentity.size()));
    preset.mId.mInstrumentId = GetHostProductId();
    preset.mId.mProductVersion = kProductVersionText;
    for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
        const InstrumentParamDesc* table = mParamDescriptors.GetInstrumentIndexForSlot(slot) >= 0
                                               ? mParamDescriptors.FindInstrumentParamDesc(slot)
                                               : nullptr;
        if (!table)
            continue;
        const std::string prefix = mParamDescriptors.SlotPrefixedName(static_cast<int32_t>(slot), "");
        const auto& vst = table->GetVstDescriptors();
        for (size_t i = 0; i < vst.size() && i < mVstValues[slot].size(); ++i)
            if (InState(vst[i]))
                preset.mFloatValues[prefix + vst[i].mName] = LoadSharedFloat(mVstValues[slot][i]);
        const auto& internal = table->GetInternalDescriptors();
        for (size_t i = 0; i < internal.size(); ++i) {
            if (!InState(internal[i]))
                continue;
            int32_t size = 0;
            const void* data = nullptr;
            GetInternalValue(InstrumentParamDescProxy::MakeGlobalId(slot, static_cast<uint32_t>(i) | kInternalParamBit),
                             size, data);
            if (!data)
                continue;
            if (internal[i].mData.IsFloat() && size == sizeof(float)) {
                preset.mFloatValues[prefix + internal[i].mName] = LoadSharedFloat(data);
            } else {
                preset.SetStringValue(prefix + internal[i].mName, ToHex(data, static_cast<size_t>(size)));
            }
        }
    }
    if (mManager && mManager->GetSlotCount() > 1) {
        for (uint32_t slot = 1; slot < mManager->GetSlotCount(); ++slot) {
            PresetDataId child;
            int32_t instrument = mParamDescriptors.GetInstrumentIndexForSlot(slot);
            if (instrument < 0 || instrument >= kProductCount)
                instrument = 0;
            child.mInstrumentId = instrument;
            child.mProductVersion = instrument == 0 ? ""
                                    : mParamDescriptors.FindInstrumentParamDesc(slot)
                                        ? mParamDescriptors.FindInstrumentParamDesc(slot)->GetVersionText()
                                        : "";
            preset.mChildrenIds.push_back(child);
        }
    }
}

// The engines hear of a restored state as of a loaded preset: their
// "PresetLoading" rises before its values and falls after them, so that each
// starts afresh from the state (the mixer clears its effects and fades in)
// rather than ramping from the sound it replaces. The component's own
// preset-loading flags stay as they are.
void BaseProcessor::SetEnginesPresetLoading(float value)
{
    if (!mManager || !mDataManager)
        return;
    for (uint32_t slot = 0; slot < mManager->GetSlotCount() && slot < kSlotCount; ++slot) {
        const int32_t id = GetPresetLoadingParamId(slot);
        if (id == -1)
            continue;
        uint32_t s = 0, index = 0;
        SplitId(static_cast<uint32_t>(id), s, index);
        if (index < mInternalValues[slot].GetCount())
            mInternalValues[slot].SetValue(index | kInternalParamBit, sizeof(value), &value);
        mDataManager->PushParamDataFromProcessorNotify(static_cast<uint32_t>(id), &value, sizeof(value), *mManager);
    }
}

bool BaseProcessor::ApplyStateValues(const PresetData& preset, PresetDataForm form)
{
    mApplyingState = true;
    for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
        const InstrumentParamDesc* table = mParamDescriptors.GetInstrumentIndexForSlot(slot) >= 0
                                               ? mParamDescriptors.FindInstrumentParamDesc(slot)
                                               : nullptr;
        if (!table)
            continue;
        const std::string prefix = mParamDescriptors.SlotPrefixedName(static_cast<int32_t>(slot), "");
        const auto& vst = table->GetVstDescriptors();
        for (size_t i = 0; i < vst.size(); ++i) {
            if (!InState(vst[i]) || vst[i].HasFlag(kFlagIgnoreOnLoad))
                continue;
            const auto it = preset.mFloatValues.find(prefix + vst[i].mName);
            if (it != preset.mFloatValues.end())
                SetVstValue(InstrumentParamDescProxy::MakeGlobalId(slot, static_cast<uint32_t>(i)), it->second,
                            kOriginPreset);
        }
        const auto& internal = table->GetInternalDescriptors();
        for (size_t i = 0; i < internal.size(); ++i) {
            if (!InState(internal[i]) || internal[i].HasFlag(kFlagIgnoreOnLoad))
                continue;
            const uint32_t id =
                InstrumentParamDescProxy::MakeGlobalId(slot, static_cast<uint32_t>(i) | kInternalParamBit);
            const std::string name = prefix + internal[i].mName;
            if (internal[i].mData.IsFloat()) {
                const auto it = preset.mFloatValues.find(name);
                if (it != preset.mFloatValues.end())
                    SetInternalValue(id, sizeof(float), &it->second, kOriginPreset);
                continue;
            }
            const auto it = preset.mStringValues.find(name);
            if (it == preset.mStringValues.end()) {
                if (preset.mFloatValues.count(name))
                    NV_LOG("state", kLogWarning, "The state's number for ", name,
                           " is ignored: the parameter has become a data block");
                continue;
            }
            std::vector<uint8_t> bytes;
            if (form == PresetDataForm::kRawBytes) {
                bytes.assign(it->second.begin(), it->second.end());
                // A preset file's block of another size is cut or padded, as the controller does.
                if (!internal[i].HasFlag(kFlagVariableSize))
                    bytes.resize(static_cast<size_t>(internal[i].mData.GetDataSize()), 0);
            } else if (!FromHex(it->second, bytes)) {
                continue;
            }
            SetInternalValue(id, static_cast<uint32_t>(bytes.size()), bytes.data(), kOriginPreset);
        }
    }
    mApplyingState = false;
    return true;
}

tresult BaseProcessor::setStateFromPresetData(const PresetData& preset, bool endLoading, PresetDataForm form)
{
    NV_LOG_LOC("state", kLogDebug, "In : ");
    if (mProcessing.load())
        NV_LOG("audio_engine", kLogError, "[Processor] STILL PROCESSING ON SET_STATE - SHOULD NEVER HAPPENED");
    mStateLoading.store(true);
    bool loaded = true;
    {
        AudioHold hold(*this);
        if (!hold.Ok()) {
            if (endLoading)
                mStateLoading.store(false);
            return kResultFalse;
        }
        if (mManager && mManager->GetSlotCount() > 1) {
            for (uint32_t slot = 1; slot < mManager->GetSlotCount(); ++slot) {
                if (slot - 1 >= preset.mChildrenIds.size())
                    continue;
                const int32_t instrument = preset.mChildrenIds[slot - 1].mInstrumentId;
                NV_LOG("process", kLogNotice, "Loading Params and Engine on slot ", slot,
                       " instrument id = ", GetProductLabel(instrument));
                if (instrument >= 0 && LoadEngineOnSlot(static_cast<uint32_t>(instrument), slot)) {
                    NV_LOG("process", kLogNotice, "Loading OK on slot ", slot);
                } else {
                    NV_LOG("process", kLogError, "Loading FAILED on slot ", slot);
                    loaded = false;
                }
            }
        }
        if (loaded) {
            // Values the engines gathered for a block still open belong to
            // the sound being replaced.
            if (mManager)
                mManager->DropPendingParameters();
            SetEnginesPresetLoading(1.0f);
            loaded = ApplyStateValues(preset, form);
            SetEnginesPresetLoading(0.0f);
        }
    }
    if (endLoading)
        mStateLoading.store(false);
    // What the engines replaced and the load's parse left behind.
    ReleaseFreedMemorySoon();
    WakeDataTimer();
    NV_LOG_LOC("state", kLogDebug, "Out : ");
    return loaded ? kResultOk : kResultFalse;
}

tresult PLUGIN_API BaseProcessor::setState(IBStream* state)
{
    // What the controller sent before the host restores this state (the rest
    // of a preset load, on a host that relays the messages) comes first: made
    // after it, its values would land on the restored slots' instruments.
    HostCalls::MakeQueuedCallsNow();
    const MessageThreadGuard onMessageThread;
    NV_LOG_LOC("state", kLogDebug, "In : ");
    if (!state) {
        NV_LOG("state", kLogNotice, "Empty state");
        return kResultOk;
    }
    try {
        // The whole stream, up to the cap; a larger one is refused.
        std::string bytes;
        char buffer[65536];
        while (true) {
            int32 read = 0;
            if (state->read(buffer, sizeof(buffer), &read) != kResultOk && read <= 0)
                break;
            if (read <= 0)
                break;
            if (static_cast<int64_t>(bytes.size()) + read > kMaxStateBytes) {
                NV_LOG("state", kLogError, "state larger than ", kMaxStateBytes, " bytes refused");
                return kResultFalse;
            }
            bytes.append(buffer, static_cast<size_t>(read));
        }
        if (bytes.empty()) {
            NV_LOG("state", kLogNotice, "Size null");
            return kResultOk;
        }
        // Parsed into a fresh preset: a corrupt stream leaves the current state as it is.
        PresetData received;
        try {
            std::istringstream stream(bytes);
            JuceNorvaneLib::LoadPresetDataFromStream(received, stream);
        } catch (const std::exception& e) {
            NV_LOG("preset", kLogError, "error while reading in IBstream: ", e.what());
            return kResultFalse;
        }
        received.UpdateTypeNames();
        KeepPresetIdentity(received);

        if (SlotZeroId(kRI_StateSynchronisation) == -1)
            return setStateFromPresetData(received, true);
        NV_LOG("state", kLogNotice, "[SYNCHRO] Processor state received");
        mStateLoading.store(true);
        mStateStep.store(3);
        const tresult result = setStateFromPresetData(received, false);
        mStateStep.store(kStateStepProcessorLoaded);
        WakeDataTimer();
        // The audio stays held only while a controller has announced that it
        // loads its own state: a controller that never takes part (or none)
        // must not leave the plug-in silent for good.
        SendStateDone();
        if (!mControllerStateLoading.load())
            mStateLoading.store(false);
        return result;
    } catch (...) {
        NV_LOG_ASSERT("state", false, "setState");
    }
    return kResultFalse;
}

tresult PLUGIN_API BaseProcessor::getState(IBStream* state)
{
    const MessageThreadGuard onMessageThread;
    NV_LOG_LOC("state", kLogDebug, "In : ");
    if (!state)
        return kResultFalse;
    try {
        PresetData preset;
        FillState(preset);
        std::ostringstream stream;
        JuceNorvaneLib::SavePresetDataToStream(stream, preset);
        const std::string bytes = stream.str();
        size_t written = 0;
        while (written < bytes.size()) {
            int32 chunk = 0;
            const auto wanted = static_cast<int32>(std::min<size_t>(bytes.size() - written, 1 << 20));
            if (state->write(const_cast<char*>(bytes.data() + written), wanted, &chunk) != kResultOk || chunk <= 0)
                break;
            written += static_cast<size_t>(chunk);
        }
        if (written != bytes.size()) {
            NV_LOG("preset", kLogError, "error while writing in IBstream: ", written, " of ", bytes.size(), " bytes");
            return kResultFalse;
        }
        NV_LOG_LOC("state", kLogDebug, "Out : ");
        return kResultOk;
    } catch (...) {
        NV_LOG_ASSERT("state", false, "getState");
    }
    return kResultFalse;
}

} // namespace Norvane::WrapperLib
