#include "Params/IParametersModifier.h"

#include "Product/ProductHeader.h"

namespace Norvane::WrapperLib {

namespace {
constexpr std::array<const char*, kMidiControllerCount> kControllerNames = {
    "VST3_PitchBend",          "VST3_AfterTouch",       "VST3_CtrlSustainOnOff", "VST3_CtrlSustenutoOnOff",
    "VST3_CtrlSoftPedalOnOff", "VST3_CtrlExpression",   "VST3_CtrlModWheel",     "VST3_CtrlBreath",
    "VST3_CtrlAllNotesOff",    "VST3_CtrlAllSoundsOff", "VST3_CtrlOmniModeOff",  "VST3_CtrlOmniModeOn",
    "VST3_CtrlPolyModeOnOff",  "VST3_CtrlPolyModeOn",
};

template <size_t N> void FillAll(std::array<std::array<int32_t, N>, kSlotCount>& table)
{
    for (auto& row : table)
        row.fill(-1);
}
} // namespace

const char* GetReservedInternalName(uint32_t entry)
{
    return entry < kWellKnownInternalNames.size() ? kWellKnownInternalNames[entry] : "";
}

const char* GetReservedVstName(uint32_t entry)
{
    return entry < kReservedVstNames.size() ? kReservedVstNames[entry] : "";
}

const char* GetReservedInterfaceName(uint32_t entry)
{
    return entry < kReservedInternalNames.size() ? kReservedInternalNames[entry] : "";
}

const char* GetMidiControllerName(uint32_t entry)
{
    return entry < kControllerNames.size() ? kControllerNames[entry] : "";
}

uint32_t GetReservedInternalRunLength(uint32_t entry)
{
    switch (entry) {
    case kRI_KeyboardNote:
    case kRI_NoteColor:
        return 128;
    case kRI_SlotChoice:
        return 2;
    case kRI_ControllerTabSelect:
        return 3;
    default:
        return 1;
    }
}

uint32_t GetReservedInterfaceRunLength(uint32_t entry)
{
    return entry == kRF_Mapped || entry == kRF_HwMapped ? static_cast<uint32_t>(kMappedParamCount) : 1;
}

IParametersModifier::IParametersModifier(uint32_t)
{
    FillAll(mReservedInternalIds);
    FillAll(mReservedVstIds);
    FillAll(mReservedInterfaceIds);
    FillAll(mMidiControllerIds);
}

void IParametersModifier::GetLinkedParamIds(uint32_t, std::vector<uint32_t>& out)
{
    out.clear();
}

float IParametersModifier::GetValue(int32_t id)
{
    if (id >= 0)
        return GetVstValue(static_cast<uint32_t>(id));
    int32_t size = 0;
    const void* data = nullptr;
    GetInternalValue(static_cast<uint32_t>(id), size, data);
    if (size == 4 && data)
        return *static_cast<const float*>(data);
    return -1.0f;
}

void IParametersModifier::InitSlotParameters(uint32_t slot)
{
    if (slot >= kSlotCount)
        return;
    const int32_t index = mParamDescriptors.GetInstrumentIndexForSlot(slot);
    mReservedInternalIds[slot].fill(-1);
    mReservedVstIds[slot].fill(-1);
    mReservedInterfaceIds[slot].fill(-1);
    if (index < 0 || !InstrumentParamDescArray::GetInstance().GetTable(static_cast<uint32_t>(index)))
        return;
    auto lookup = [&](const char* name) -> int32_t {
        if (!name || !*name)
            return -1;
        int32_t local = -1;
        if (!mParamDescriptors.FindParamId(slot, name, local))
            return -1;
        const uint32_t candidate = InstrumentParamDescProxy::MakeGlobalId(slot, static_cast<uint32_t>(local));
        uint32_t back = 0;
        if (!mParamDescriptors.GetSlotIdFromParamId(candidate, back) || back != slot)
            return -1;
        return static_cast<int32_t>(candidate);
    };
    for (uint32_t e = 0; e < kReservedInternalCount; ++e)
        mReservedInternalIds[slot][e] = lookup(GetReservedInternalName(e));
    for (uint32_t e = 0; e < kReservedVstCount; ++e)
        mReservedVstIds[slot][e] = lookup(GetReservedVstName(e));
    for (uint32_t e = 0; e < kReservedInterfaceCount; ++e)
        mReservedInterfaceIds[slot][e] = lookup(GetReservedInterfaceName(e));
}

bool IParametersModifier::GetReservedVstParamId(uint32_t entry, int32_t& outId, uint32_t slot) const
{
    if (entry >= kReservedVstCount || slot >= kSlotCount)
        return false;
    outId = mReservedVstIds[slot][entry];
    return outId != -1;
}

bool IParametersModifier::GetReservedInterfaceParamId(uint32_t entry, int32_t& outId, uint32_t slot) const
{
    if (entry >= kReservedInterfaceCount || slot >= kSlotCount)
        return false;
    outId = mReservedInterfaceIds[slot][entry];
    return outId != -1;
}

int32_t IParametersModifier::GetReservedInternalParamId(uint32_t entry, uint32_t slot) const
{
    if (entry >= kReservedInternalCount || slot >= kSlotCount)
        return -1;
    return mReservedInternalIds[slot][entry];
}

int32_t IParametersModifier::GetMidiControllerParamId(uint32_t entry, uint32_t slot) const
{
    if (entry >= kMidiControllerCount || slot >= kSlotCount)
        return -1;
    return mMidiControllerIds[slot][entry];
}

} // namespace Norvane::WrapperLib
