// Parameter tables of the controller: creation per slot, lookups by id and by
// reserved name, listener registration and the typed getters and setters.
#include "VST3/BaseController.h"

#include "CLog.h"
#include "Product/ProductHeader.h"
#include "Product/ProductTable.h"

#include <stdexcept>

namespace Norvane::WrapperLib {

namespace {
constexpr const char* kAaxShellName = "Norvane AAX Shell";
}

// Rebuilds both parameter lists of one slot for the product at descriptorIndex. The instrument
// index is set first because the table lookup depends on it; the lists come next, then the
// host-facing reset, and the macro mapping last, once the slot has its new objects. A slot without
// a product goes through the same steps and ends with two empty lists.
void BaseController::CreateAndAddAllParameters(uint32_t slot, int32_t descriptorIndex)
{
    if (slot >= kSlotCount) {
        NV_LOG_LOC("internal", kLogError, "Bad slot id ", slot);
        return;
    }
    if (mMacroMapping)
        mMacroMapping->ReloadSlot(slot);
    // Index 0 stands for no instrument and is stored as -1, which the lookup below turns into a
    // null table. An index of 3 is stored as 3. Slot 0 keeps the index it has, whatever is passed
    // in.
    if (slot != 0)
        mParamDescriptors.SetInstrumentIndexForSlot(slot, descriptorIndex == 0 ? -1 : descriptorIndex);

    SlotRecord& record = mSlots[slot];
    const InstrumentParamDesc* table = mParamDescriptors.GetInstrumentIndexForSlot(slot) < 0
                                           ? nullptr
                                           : mParamDescriptors.FindInstrumentParamDesc(slot);

    // The descriptions come from the process's shared layout of the table;
    // each instance makes only its own parameter objects.
    std::shared_ptr<const SharedParamLayout> layout = table ? GetSharedParamLayout(*table) : nullptr;
    // Clearing destroys the slot's old internal parameter objects at once, so pointers obtained
    // earlier through FindParameter end here.
    record.mInternalParameters.clear();
    if (layout) {
        const auto& descriptors = table->GetInternalDescriptors();
        record.mInternalParameters.reserve(descriptors.size());
        for (size_t i = 0; i < descriptors.size(); ++i) {
            // The id encodes the place in the list: entry 3 of slot 1 gets kParamsPerSlot + 3 with
            // the internal bit set. FindParameter reverses this sum, so list order and id must
            // stay in step.
            const auto id =
                static_cast<int32_t>(kInternalParamBit | (slot * kParamsPerSlot + static_cast<uint32_t>(i)));
            // An unnamed descriptor is logged but still gets its object. Skipping it would shift
            // the later entries away from the positions their ids name.
            if (descriptors[i].mName.empty())
                NV_LOG("internal", kLogError, "descriptor is not initialized");
            record.mInternalParameters.push_back(
                std::make_unique<InternalParam>(id, ShareParamInfo(layout, false, i)));
        }
    }

    // The host list is built aside and put in place only when complete. Being shared, the old list
    // lives on for whoever still holds it.
    auto vstParameters = std::make_shared<std::vector<std::unique_ptr<VstParam>>>();
    const std::string hostName = GetHostName();
    if (layout) {
        const auto& descriptors = table->GetVstDescriptors();
        vstParameters->reserve(descriptors.size());
        for (size_t i = 0; i < descriptors.size(); ++i) {
            const ParamDescriptor& descriptor = descriptors[i];
            const auto id = static_cast<int32_t>(slot * kParamsPerSlot + static_cast<uint32_t>(i));
            if (descriptor.mName.empty())
                NV_LOG("internal", kLogError, "descriptor is not initialized");
            // Only float descriptors supply a default; any other type starts at 0.
            float defaultValue = descriptor.mData.IsFloat() ? descriptor.mData.GetFloat() : 0.0f;
            // Under this host name, the values of the initial preset replace the table's defaults
            // in slot 0, matched by parameter name. Names the preset lacks keep the descriptor's
            // default.
            if (slot == 0 && hostName == kAaxShellName && mInitialPreset) {
                const auto it = mInitialPreset->mFloatValues.find(descriptor.mName);
                if (it != mInitialPreset->mFloatValues.end())
                    defaultValue = it->second;
            }
            vstParameters->push_back(std::make_unique<VstParam>(id, ShareParamInfo(layout, true, i), defaultValue));
        }
    }
    record.mVstParameters = std::move(vstParameters);
    record.mLayout = std::move(layout);
    // Only the host parameters of slot 0 are published, so a change of instrument in another slot
    // leaves the host's list as it is.
    if (slot == 0)
        PublishParameters();

    // Skipped during initialisation and while a state is being set; it also needs slot 0 to have
    // host parameters, since those are the ones reset here.
    if (mInitialised && !mSettingState && !mSlots[0].mVstParameters->empty()) {
        // For slot 1 the prefix is "Part1", five characters, which is the length compared below. A
        // slot number of two digits would not match.
        const std::string prefix = "Part" + std::to_string(slot);
        const uint64_t count = mParamDescriptors.GetVstParamCount(0);
        bool reset = false;
        for (uint32_t i = 0; i < count; ++i) {
            const ParamDescriptor& descriptor = mParamDescriptors.GetDescriptorFromId(i);
            // Resets only the assignable mappables of this part that have exactly one mapping; the
            // others keep their values when the instrument changes.
            if (!descriptor.mMappable || descriptor.mMappingCount != 1 || !descriptor.mMapAssignable ||
                descriptor.mName.compare(0, 5, prefix) != 0)
                continue;
            if (BaseParameter* parameter = FindParameter(i)) {
                parameter->SetParamValue(descriptor.mData, kOriginPreset);
                reset = true;
            }
        }
        // Host parameters of the product changed without the host being told.
        if (reset)
            RestartHost(Steinberg::Vst::kParamValuesChanged);
    }

    InitSlotParameters(slot);
    // The mapping is loaded for the product now in the slot, after the new parameters exist and
    // InitSlotParameters has run.
    if (mMacroMapping)
        mMacroMapping->LoadSlotMapping(slot, GetProductIdFromLabel(record.mProductLabel));
}

// Turns an id back into slot and list position, and returns a pointer the slot still owns. It is
// valid until the slot is built again. An id that matches nothing is logged and gives null, so
// callers must check.
BaseParameter* BaseController::FindParameter(uint32_t inParamId)
{
    // With the internal bit removed, index 2 * kParamsPerSlot + 5 gives slot 2, position 5. The
    // bit then decides which of the two lists is searched.
    const uint32_t index = InternalParamIds::GetParamIndex(inParamId);
    const uint32_t slot = index / kParamsPerSlot;
    const uint32_t position = index % kParamsPerSlot;
    if (slot < kSlotCount) {
        if (InternalParamIds::IsInternalParam(inParamId)) {
            const auto& list = mSlots[slot].mInternalParameters;
            // Both tests are needed: the descriptor table may already describe a position for
            // which the list holds no object yet.
            if (!mParamDescriptors.IsInvalidIndex(slot, position, false) && position < list.size())
                return list[position].get();
        } else if (!mParamDescriptors.IsInvalidIndex(slot, position, true)) {
            const auto& list = *mSlots[slot].mVstParameters;
            if (position < list.size())
                return list[position].get();
        }
    }
    NV_LOG("internal", kLogError, "Error on read parameters ", NV_LOG_WATCH(inParamId),
           NV_LOG_WATCH(InternalParamIds::GetParamIndex(inParamId)), NV_LOG_WATCH(mSlots[0].mInternalParameters.size()),
           NV_LOG_WATCH(mSlots[0].mVstParameters->size()));
    return nullptr;
}

// The throwing form of FindParameter, for callers that cannot go on without the parameter. It does
// not return null.
ParamInterface* BaseController::GetParamInterface(uint32_t inParamId)
{
    BaseParameter* parameter = FindParameter(inParamId);
    if (!parameter) {
        NV_LOG("internal", kLogError, "paraminterface is null ", NV_LOG_WATCH(inParamId),
               NV_LOG_WATCH(InternalParamIds::IsInternalParam(inParamId)));
        throw std::out_of_range("ParamInterface " + std::to_string(inParamId) + " not found");
    }
    return parameter;
}

// Returns null when the reserved entry has no id in slot 0, unlike the two lookups below, which
// throw. An id that is known but has no object still throws, through GetParamInterface.
ParamInterface* BaseController::GetReservedParam(uint32_t entry)
{
    const int32_t id = GetReservedInternalParamId(entry, 0);
    if (id == -1)
        return nullptr;
    return GetParamInterface(static_cast<uint32_t>(id));
}

// A missing entry throws with the reserved name in the text, so the log of the caller shows which
// one the product lacks.
ParamInterface* BaseController::GetReservedVstParam(uint32_t entry)
{
    int32_t id = -1;
    if (!GetReservedVstParamId(entry, id, 0))
        throw std::out_of_range(std::string("ParamInterface for reserved vst ") + GetReservedVstName(entry) +
                                " not found");
    return GetParamInterface(static_cast<uint32_t>(id));
}

ParamInterface* BaseController::GetReservedInternalParam(uint32_t entry)
{
    int32_t id = -1;
    if (!GetReservedInterfaceParamId(entry, id, 0))
        throw std::out_of_range(std::string("ParamInterface for reserved internal ") + GetReservedInterfaceName(entry) +
                                " not found");
    return GetParamInterface(static_cast<uint32_t>(id));
}

// A number is handed out even when the id is unknown and nothing was registered, so the result
// does not tell whether the listener is attached.
uint32_t BaseController::RegisterListener(uint32_t id, IParamListener* listener)
{
    if (BaseParameter* parameter = FindParameter(id))
        parameter->RegisterListener(listener);
    return TakeRegistrationNumber();
}

uint32_t BaseController::TakeRegistrationNumber()
{
    // Numbers run 10, 12, ... then 9, 11, ...: never one of the fixed origins 0 to 8.
    const uint32_t number = mRegistrationCounter;
    // Each step adds 2: 10 gives (3 % 4294967287) + 9 = 12. Near the top, 4294967294 gives
    // 4294967287 % 4294967287 + 9 = 9, which starts the odd numbers, and 4294967295 gives 10
    // again. The modulus keeps the sum within 32 bits.
    mRegistrationCounter = ((mRegistrationCounter - 7u) % 4294967287u) + 9u;
    return number;
}

void BaseController::UnregisterListener(uint32_t inParamId, IParamListener* listener)
{
    BaseParameter* param = FindParameter(inParamId);
    if (param) {
        param->UnregisterListener(listener);
        return;
    }
    NV_LOG_ASSERT("internal", param != nullptr, NV_LOG_WATCH(inParamId),
                  NV_LOG_WATCH(InternalParamIds::GetParamIndex(inParamId)));
}

// Moves a listener from one parameter to another. An unknown old id changes nothing; with an
// unknown new id the listener has already left the old parameter and ends up on neither.
void BaseController::ChangeRegisteredController(IParamListener* listener, uint32_t inOldParamId, uint32_t inNewParamId)
{
    BaseParameter* oldparam = FindParameter(inOldParamId);
    if (!oldparam) {
        NV_LOG_ASSERT("internal", oldparam != nullptr, NV_LOG_WATCH(inOldParamId),
                      NV_LOG_WATCH(InternalParamIds::GetParamIndex(inOldParamId)));
        return;
    }
    const bool was_registered = oldparam->UnregisterListener(listener);
    NV_LOG_ASSERT("ChangeRegisteredController: must be registered previously", was_registered,
                  NV_LOG_WATCH(inOldParamId), NV_LOG_WATCH(inNewParamId));
    BaseParameter* newparam = FindParameter(inNewParamId);
    if (!newparam) {
        NV_LOG_ASSERT("internal", newparam != nullptr, NV_LOG_WATCH(inNewParamId),
                      NV_LOG_WATCH(InternalParamIds::GetParamIndex(inNewParamId)));
        return;
    }
    newparam->RegisterListener(listener);
}

// Renames the parameter and tells the host only for host parameters whose titles it may refresh.
// An unchanged name returns early, which spares the host a needless restart. The result is 0 on
// every path.
int32_t BaseController::SetParamName(uint32_t id, const std::string& name)
{
    BaseParameter* parameter = FindParameter(id);
    if (!parameter || parameter->GetName() == name)
        return 0;
    parameter->SetName(name);
    if (InternalParamIds::IsInternalParam(id) || mHostKeepsFirstTitles)
        return 0;
    MarkParametersChanged();
    // Without a handler, or before initialisation, no title flag is recorded; the flush then
    // serves to publish the changed list.
    if (componentHandler && mInitialised)
        RestartHost(Steinberg::Vst::kParamTitlesChanged);
    else
        FlushHostRestart();
    return 0;
}

void BaseController::SetParamDefaultValue(uint32_t id, double value)
{
    BaseParameter* parameter = FindParameter(id);
    if (!parameter)
        return;
    // Changes the default only; the current value is not written here.
    parameter->SetDefaultNormalized(static_cast<float>(value));
    if (!InternalParamIds::IsInternalParam(id)) {
        MarkParametersChanged();
        FlushHostRestart();
    }
}

void BaseController::NotifyViewParamSet(uint32_t, void*) {}
void BaseController::NotifyViewBeginEdit(uint32_t, void*) {}
void BaseController::NotifyViewEndEdit(uint32_t, void*) {}

// ---------------------------------------------------------------------------
float BaseController::GetVstValue(uint32_t id)
{
    BaseParameter* parameter = FindParameter(id);
    // -1 lies outside the normalised range of 0 to 1 and stands for an unknown id or a value that
    // is not a float.
    if (!parameter)
        return -1.0f;
    const ParamValue& value = parameter->GetValue();
    return value.IsFloat() ? value.GetFloat() : -1.0f;
}

void BaseController::GetInternalValue(uint32_t id, int32_t& outSize, const void*& outData)
{
    // The outputs are cleared first, so an unknown id leaves size 0 and a null pointer rather than
    // the caller's old contents.
    outSize = 0;
    outData = nullptr;
    BaseParameter* parameter = FindParameter(id);
    if (!parameter)
        return;
    parameter->GetValue().GetData(&outData, &outSize);
}

// Checks that the id has a descriptor and an object, then posts the change. On the message thread
// it is applied before this returns, on another thread later.
void BaseController::SetVstValue(uint32_t id, float value, int32_t origin)
{
    const ParamDescriptor& descriptor = mParamDescriptors.GetDescriptorFromId(id);
    if (descriptor.mName.empty()) {
        NV_LOG_LOC("internal", kLogError, "descriptor is not initialized");
        return;
    }
    if (!FindParameter(id)) {
        NV_LOG_LOC("internal", kLogError, "local value not initialized");
        return;
    }
    PostParameterChange(PostParamMessage::kSetParam, origin, static_cast<int32_t>(id), ParamValue(value));
}

// Builds a typed value from raw bytes according to the descriptor, then posts it. True means the
// bytes were accepted and passed on, not that the parameter already holds them.
bool BaseController::SetInternalValue(uint32_t inParamId, uint32_t inByteSize, const void* data, int32_t origin)
{
    const ParamDescriptor& desc = mParamDescriptors.GetDescriptorFromId(inParamId);
    if (desc.mName.empty()) {
        NV_LOG_LOC("internal", kLogError, "descriptor is not initialized");
        return false;
    }
    ParamValue value;
    if (desc.mData.IsFloat()) {
        // A float is read only from exactly its four bytes.
        if (inByteSize != sizeof(float)) {
            NV_LOG("state", kLogError, " float parameter received with a size other than 4 ", NV_LOG_WATCH(inByteSize),
                   NV_LOG_WATCH(inParamId));
            return false;
        }
        // Null data of the right size is read as 0.
        float x = 0.0f;
        if (data)
            std::memcpy(&x, data, sizeof(x));
        value.SetFloat(x);
    } else {
        // A fixed-size parameter accepts its descriptor's size or less: with 16 bytes described,
        // 12 pass and 20 are refused. The variable-size flag lifts the limit.
        if (!desc.HasFlag(kFlagVariableSize) && desc.mData.GetDataSize() < inByteSize) {
            NV_LOG("state", kLogError, " desc size shorter than param size received ", NV_LOG_WATCH(inByteSize),
                   NV_LOG_WATCH(desc.mData.GetDataSize()), NV_LOG_WATCH(inParamId));
            return false;
        }
        value.SetData(data, inByteSize);
    }
    PostParameterChange(PostParamMessage::kSetParam, origin, static_cast<int32_t>(inParamId), value);
    return true;
}

// Sends the listeners of one slot the values already stored, host parameters first, then internal
// ones. Parameters flagged to be ignored on load are left out. No value is changed.
void BaseController::NotifyAllParameters(uint32_t slot)
{
    if (slot >= kSlotCount)
        return;
    const uint64_t vstCount = mParamDescriptors.GetVstParamCount(slot);
    for (uint32_t i = 0; i < vstCount; ++i) {
        const uint32_t id = slot * kParamsPerSlot + i;
        if (mParamDescriptors.GetDescriptorFromId(id).HasFlag(kFlagIgnoreOnLoad))
            continue;
        if (BaseParameter* parameter = FindParameter(id))
            parameter->NotifyListeners(kOriginController);
    }
    const uint64_t internalCount = mParamDescriptors.GetInternalParamCount(slot);
    for (uint32_t i = 0; i < internalCount; ++i) {
        const uint32_t id = (slot * kParamsPerSlot + i) | kInternalParamBit;
        if (mParamDescriptors.GetDescriptorFromId(id).HasFlag(kFlagIgnoreOnLoad))
            continue;
        if (BaseParameter* parameter = FindParameter(id))
            parameter->NotifyListeners(kOriginController);
    }
}

// Collects the parameters in slots 1 and 2 that follow a slot 0 parameter. Other slots yield an
// empty list, and SetParam relies on this: its recursive calls for the targets find no further
// links.
void BaseController::GetLinkedParamIds(uint32_t id, std::vector<uint32_t>& out)
{
    out.clear();
    uint32_t slot = 0;
    if (!mParamDescriptors.GetSlotIdFromParamId(id, slot) || slot != 0)
        return;
    BaseParameter* parameter = FindParameter(id);
    if (!parameter)
        return;
    const bool panic = parameter->GetName() == kPanic;
    for (uint32_t s = 1; s <= 2; ++s) {
        // A slot without an instrument has nothing to link to.
        if (mParamDescriptors.GetInstrumentIndexForSlot(s) < 0)
            continue;
        // Panic is found by name in each instrument's table, whose result is a local index and
        // must be made global. Other parameters go through the controller assignment, which gives
        // a global id directly.
        if (panic) {
            int32_t local = -1;
            if (mParamDescriptors.FindParamId(s, kPanic, local))
                out.push_back(InstrumentParamDescProxy::MakeGlobalId(s, static_cast<uint32_t>(local)));
            continue;
        }
        const int32_t linked = GetLinkedControllerParamId(id, s);
        if (linked != -1)
            out.push_back(static_cast<uint32_t>(linked));
    }
}

} // namespace Norvane::WrapperLib
