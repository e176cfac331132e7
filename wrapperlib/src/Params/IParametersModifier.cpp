/*
 * Resolves reserved parameter names to identifiers once, when a slot is set up, so that later
 * queries are plain array reads. InitSlotParameters fills the reserved tables of one slot and, for
 * slot 0, the controller tables and transfer switches. LoadMidiControllerLinks fills the row of
 * slot 1 or 2 with the parameters that the MIDI controllers drive there. FindControllerEntry and
 * GetLinkedControllerParamId join the two, so slot 0 must be set up before a controller change can
 * reach an instrument slot. Throughout the tables -1 means absent, since 0 is a usable identifier.
 */
#include "Params/IParametersModifier.h"

#include "CLog.h"
#include "Midi/MidiConfigManager.h"
#include "PathTools.h"
#include "Product/ProductHeader.h"
#include "Resources.h"

namespace Norvane::WrapperLib {

namespace {
// The position of a name is the entry number that indexes the controller, range and transfer
// tables, so these must stay in step. The array is sized by kMidiControllerCount: raising the
// count without adding a name leaves a null pointer, from which InitSlotParameters would build a
// std::string.
constexpr std::array<const char*, kMidiControllerCount> kControllerNames = {
    "VST3_PitchBend",          "VST3_AfterTouch",       "VST3_CtrlSustainOnOff", "VST3_CtrlSustenutoOnOff",
    "VST3_CtrlSoftPedalOnOff", "VST3_CtrlExpression",   "VST3_CtrlModWheel",     "VST3_CtrlBreath",
    "VST3_CtrlAllNotesOff",    "VST3_CtrlAllSoundsOff", "VST3_CtrlOmniModeOff",  "VST3_CtrlOmniModeOn",
    "VST3_CtrlPolyModeOnOff",  "VST3_CtrlPolyModeOn",
};

constexpr int32_t kSustainController = 64;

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

// The interface table takes its names from kReservedInternalNames, whereas the internal table
// reads kWellKnownInternalNames.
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

// The identifier tables have no initialiser in the class, so they are filled here, before a query
// can read them. A range of 0..1 makes ScaleLinkedControllerValue return its input unchanged.
IParametersModifier::IParametersModifier(uint32_t)
{
    FillAll(mReservedInternalIds);
    FillAll(mReservedVstIds);
    FillAll(mReservedInterfaceIds);
    FillAll(mMidiControllerIds);
    FillAll(mControllerParamIds);
    FillAll(mControllerTransferIds);
    for (auto& row : mMidiControllerRanges)
        row.fill({0.0f, 1.0f});
}

void IParametersModifier::GetLinkedParamIds(uint32_t, std::vector<uint32_t>& out)
{
    out.clear();
}

// Internal identifiers have bit 31 set and are therefore negative as int32_t: 0x80000005 takes the
// internal path, 5 the host path. An absent parameter also gives -1, and data that happens to be
// four bytes long is read as a float.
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
    // The rows are cleared before the instrument is checked, so a slot that has lost its
    // instrument keeps no identifiers of the previous one.
    const int32_t index = mParamDescriptors.GetInstrumentIndexForSlot(slot);
    mReservedInternalIds[slot].fill(-1);
    mReservedVstIds[slot].fill(-1);
    mReservedInterfaceIds[slot].fill(-1);
    if (slot == 0) {
        mProductPanicId = -1;
        FillAll(mControllerParamIds);
        for (auto& row : mControllerTransferIds)
            row.fill(-1);
    }
    if (index < 0 || !InstrumentParamDescArray::GetInstance().GetTable(static_cast<uint32_t>(index)))
        return;
    // Gives the global identifier of a name in this slot, or -1 for an empty or unknown name.
    auto lookup = [&](const char* name) -> int32_t {
        if (!name || !*name)
            return -1;
        int32_t local = -1;
        if (!mParamDescriptors.FindParamId(slot, name, local))
            return -1;
        const uint32_t candidate = InstrumentParamDescProxy::MakeGlobalId(slot, static_cast<uint32_t>(local));
        // The identifier is mapped back to its slot; one that belongs to another slot is dropped,
        // so a table entry cannot address a neighbour's parameter.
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
    if (slot == 0)
        mProductPanicId = lookup(kPanic);
    // Row 0 holds the plain names and rows 1 and 2 the names for one slot, which lets
    // FindControllerEntry index the table by slot number.
    if (slot == 0)
        for (uint32_t e = 0; e < kMidiControllerCount; ++e) {
            const std::string name = GetMidiControllerName(e);
            mControllerParamIds[0][e] = lookup(name.c_str());
            mControllerParamIds[1][e] = lookup((kOnlySlot1Prefix + name).c_str());
            mControllerParamIds[2][e] = lookup((kOnlySlot2Prefix + name).c_str());
            for (uint32_t s = 1; s < kSlotCount; ++s)
                mControllerTransferIds[s][e] =
                    lookup((std::string(kSlotTransfer) + std::to_string(s) + "_" + name).c_str());
        }
}

bool IParametersModifier::GetReservedVstParamId(uint32_t entry, int32_t& outId, uint32_t slot) const
{
    if (entry >= kReservedVstCount || slot >= kSlotCount)
        return false;
    outId = mReservedVstIds[slot][entry];
    // Compared with -1 and not with 0, because an internal identifier is negative too. When the
    // entry or slot is out of range, outId is left untouched; when the parameter is absent, it
    // becomes -1.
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

// Needs the slot's instrument to be in place already. The row, ranges and pedal flag are reset
// first, so an early return leaves no links of the previous engine.
void IParametersModifier::LoadMidiControllerLinks(uint32_t slot, const std::string& engineName)
{
    if (slot == 0 || slot >= kSlotCount)
        return;
    auto& row = mMidiControllerIds[slot];
    auto& ranges = mMidiControllerRanges[slot];
    row.fill(-1);
    ranges.fill({0.0f, 1.0f});
    mPedalOfItsOwn[slot] = false;
    if (mParamDescriptors.GetInstrumentIndexForSlot(slot) < 0)
        return;

    // The engine's MIDI file names its targets by parameter name, resolved in
    // the slot to the parameter's identifier there (internal ones with bit
    // 31); an older file's "paramid" is a host parameter's index already.
    JuceNorvaneLib::MidiConfigManager table;
    const JuceNorvaneLib::ParamNameResolver resolver = [this, slot](const std::string& name) {
        int32_t local = -1;
        // As a signed number this is -1, which the scan below takes as no target.
        if (!mParamDescriptors.FindParamId(slot, name, local))
            return 0xFFFFFFFFu;
        return static_cast<uint32_t>(local);
    };
    Resources& resources = Resources::GetInstance();
    const std::string& programData = resources.GetProgramDataFolder();
    std::vector<std::string> candidates;
    if (!programData.empty()) {
        candidates.push_back(programData + "/Norvane/" + engineName + "/tmp/plugin.prefmidi.xml");
        candidates.push_back(programData + "/Norvane/" + engineName + "/resources/plugin.prefmidi.xml");
        candidates.push_back(programData + "/Norvane/Polyvault 3/resources/" + engineName +
                             "/resources/plugin.prefmidi.xml");
    }
    const std::string shipped = engineName + "/resources/plugin.prefmidi.xml";
    std::string folder;
    if (resources.FindBundleFile(shipped, folder, false))
        candidates.push_back(folder + shipped);
    // The order of the candidates is their priority. The first file that opens ends the search,
    // even when loading it fails.
    for (const std::string& path : candidates)
        if (CanOpenForReading(path)) {
            if (!table.LoadMIDIConfigs(path, false, resolver))
                NV_LOG("midi", kLogError, "The MIDI controllers of ", engineName, " could not be read from ", path);
            break;
        }

    const InstrumentParamDesc* slot0 = mParamDescriptors.FindInstrumentParamDesc(0);
    const JuceNorvaneLib::MidiAssignmentConfig& assignments = table.GetCurrentMIDIConfig();
    for (uint32_t e = 0; e < kMidiControllerCount; ++e) {
        int32_t local = -1;
        // A host parameter of the controller's own name wins over the file; it keeps the range
        // 0..1 and leaves the pedal flag false.
        if (mParamDescriptors.FindParamId(slot, GetMidiControllerName(e), local) && local >= 0) {
            row[e] = static_cast<int32_t>(InstrumentParamDescProxy::MakeGlobalId(slot, static_cast<uint32_t>(local)));
            continue;
        }
        int32_t helperIndex = -1;
        int32_t controller = -1;
        if (slot0 && slot0->FindParamId(GetMidiControllerName(e), helperIndex))
            for (const auto& [number, index] : slot0->GetControllerLinks())
                if (index == helperIndex)
                    controller = number;
        if (controller < 0) {
            NV_LOG("midi", kLogInfo,
                   "BaseController::getMidiControllerAssignment : cannot found steinberg id for parameter ", e);
            continue;
        }
        // A larger number would index into the next channel's block of assignments or, on the last
        // channel, past the table.
        if (controller >= kMidiHelperControllers)
            continue;
        // The lowest channel with a valid target wins.
        for (int32_t c = 0; c < kMidiHelperChannels; ++c) {
            const JuceNorvaneLib::MidiCCAssignment& assigned =
                assignments.assignments[static_cast<size_t>(c * kMidiHelperControllers + controller)];
            // Unsigned, so that bit 31 can be split off: the index is checked without it, while
            // the stored identifier is made from the target with it.
            const auto target = static_cast<uint32_t>(assigned.EffectiveTarget());
            const bool internal = (target & kInternalParamBit) != 0;
            if (assigned.EffectiveTarget() != -1 &&
                !mParamDescriptors.IsInvalidIndex(slot, target & ~kInternalParamBit, !internal)) {
                row[e] = static_cast<int32_t>(InstrumentParamDescProxy::MakeGlobalId(slot, target));
                // Assignments of 32 to 96 become about 0.25 to 0.76.
                ranges[e] = {assigned.min / 127.0f, assigned.max / 127.0f};
                if (controller == kSustainController)
                    mPedalOfItsOwn[slot] = true;
                break;
            }
        }
    }
}

// With a range of 0.25..0.75, v = 0.2 gives 0.25 + 0.2 * 0.5 = 0.35. A minimum above the maximum
// inverts the controller: 1..0 turns 0.2 into 0.8. v itself is not clamped.
float IParametersModifier::ScaleLinkedControllerValue(uint32_t slot, uint32_t entry, float v) const
{
    if (slot >= kSlotCount || entry >= kMidiControllerCount)
        return v;
    const auto& [minimum, maximum] = mMidiControllerRanges[slot][entry];
    return minimum + v * (maximum - minimum);
}

bool IParametersModifier::FindControllerEntry(uint32_t id, uint32_t slot, uint32_t& outEntry)
{
    // Rejecting bit 31 also keeps 0xFFFFFFFF from matching the -1 of absent entries.
    if (slot == 0 || slot >= kSlotCount || (id & kInternalParamBit) || id >= kParamsPerSlot)
        return false;
    const auto wanted = static_cast<int32_t>(id);
    for (uint32_t e = 0; e < kMidiControllerCount; ++e) {
        if (mControllerParamIds[0][e] != wanted && mControllerParamIds[slot][e] != wanted)
            continue;
        // An absent switch counts as on. One at exactly 0 blocks the plain parameter and the
        // slot's own one alike.
        const int32_t transfer = mControllerTransferIds[slot][e];
        if (transfer >= 0 && GetVstValue(static_cast<uint32_t>(transfer)) == 0.0f)
            return false;
        outEntry = e;
        return true;
    }
    return false;
}

int32_t IParametersModifier::GetLinkedControllerParamId(uint32_t id, uint32_t slot, uint32_t* outEntry)
{
    uint32_t entry = 0;
    if (!FindControllerEntry(id, slot, entry))
        return -1;
    if (outEntry)
        *outEntry = entry;
    // Can still be -1 when the controller reaches the slot but nothing is linked there; outEntry
    // has been written by then.
    return mMidiControllerIds[slot][entry];
}

} // namespace Norvane::WrapperLib
