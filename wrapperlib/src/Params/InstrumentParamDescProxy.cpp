/*
 * Translates slots and global parameter ids into descriptors of the shared tables. Each lookup
 * goes from the slot to a table index, from there to a table in InstrumentParamDescArray, and then
 * to the entry inside it; an index of -1 marks an empty slot. A global id packs the slot and the
 * list index into one number, with bit 31 marking internal parameters. The noexcept lookups answer
 * a failure with a default, null, false or zero, whereas GetInstrumentParamDesc throws.
 */
#include "Params/InstrumentParamDescProxy.h"

#include "CLog.h"
#include "Product/ProductTable.h"

#include <stdexcept>

// A lookup must not fail because logging failed (allocation): records are best effort.
#define PROXY_LOG(...)                                                                                                 \
    do {                                                                                                               \
        try {                                                                                                          \
            NV_LOG_LOC(__VA_ARGS__);                                                                                   \
        } catch (...) {                                                                                                \
        }                                                                                                              \
    } while (0)

namespace Norvane::WrapperLib {

// Tests the half-open range of 2080 ids from first: with first at 100 it accepts 100 to 2179. The
// sum is made in 64 bits because first may be kNoMidiHelper; in 32 bits it would wrap to 2079.
// With that value every smaller id is rejected.
bool IsMidiHelperParam(uint32_t first, uint32_t id)
{
    return id >= first && static_cast<uint64_t>(id) < static_cast<uint64_t>(first) + 2080u;
}

InstrumentParamDescProxy::InstrumentParamDescProxy() : mSlotNamePattern("^_Slot([0-9])_([a-f0-9]+)")
{
    // The result is not needed; the call reaches the array before any lookup does. The lookups are
    // noexcept, so if first use creates the array, a failure there would end the process instead
    // of surfacing from this constructor.
    InstrumentParamDescArray::GetInstance();
    // Slot 0 starts out on table 0, the product's own, which the MIDI helper and controller
    // lookups below depend on.
    mSlotToDescriptorsIndex[0] = 0;
}

// Any negative index is stored as -1, so -7 also empties the slot. The upper end is not tested
// here: an index beyond the tables is accepted and shows up as a null table on lookup.
bool InstrumentParamDescProxy::SetInstrumentIndexForSlot(uint32_t inSlotId, int32_t index)
{
    if (inSlotId >= mSlotToDescriptorsIndex.size()) {
        NV_LOG("internal", kLogError, "out of range slot id ", NV_LOG_WATCH(inSlotId),
               NV_LOG_WATCH(mSlotToDescriptorsIndex.size()));
        return false;
    }
    mSlotToDescriptorsIndex[inSlotId] = index < 0 ? -1 : index;
    return true;
}

// Gives -1 both for an empty slot and for one out of range, without logging either.
int32_t InstrumentParamDescProxy::GetInstrumentIndexForSlot(uint32_t slot) const
{
    return slot < mSlotToDescriptorsIndex.size() ? mSlotToDescriptorsIndex[slot] : -1;
}

// The common path of the table lookups: each failure is logged and gives null. Logging goes
// through PROXY_LOG because an exception leaving a noexcept function would terminate the process.
const InstrumentParamDesc* InstrumentParamDescProxy::FindInstrumentParamDesc(uint32_t inSlotId) const noexcept
{
    if (inSlotId >= mSlotToDescriptorsIndex.size()) {
        PROXY_LOG("parameters", kLogError, "out of range slot id ", NV_LOG_WATCH(inSlotId),
                  NV_LOG_WATCH(mSlotToDescriptorsIndex.size()));
        return nullptr;
    }
    const int32_t index = mSlotToDescriptorsIndex[inSlotId];
    // Must precede the unsigned cast, which would turn -1 into 4294967295 and report an empty slot
    // as an unknown instrument.
    if (index < 0) {
        PROXY_LOG("parameters", kLogError, "slot ", inSlotId, " is not mapped to an InstrumentParamDesc");
        return nullptr;
    }
    const InstrumentParamDesc* table = InstrumentParamDescArray::GetInstance().GetTable(static_cast<uint32_t>(index));
    if (!table)
        PROXY_LOG("parameters", kLogError, "slot ", inSlotId, " is mapped to the unknown instrument ", index);
    return table;
}

// For callers that cannot go on without a table: each failure becomes std::out_of_range with its
// own message.
const InstrumentParamDesc& InstrumentParamDescProxy::GetInstrumentParamDesc(uint32_t slot) const
{
    if (slot >= mSlotToDescriptorsIndex.size()) {
        // Called only for the log record it writes; the null result is dropped.
        FindInstrumentParamDesc(slot);
        throw std::out_of_range("out of range slot id");
    }
    if (mSlotToDescriptorsIndex[slot] < 0) {
        FindInstrumentParamDesc(slot);
        throw std::out_of_range("empty slot");
    }
    const InstrumentParamDesc* table = FindInstrumentParamDesc(slot);
    if (!table)
        throw std::out_of_range("invalid vector<T> subscript");
    return *table;
}

// Casting const away is valid because the array creates its tables as non-const objects. Slots
// mapped to the same index share one table, so a change made through one is seen through the
// others.
InstrumentParamDesc& InstrumentParamDescProxy::GetInstrumentParamDesc(uint32_t slot)
{
    return const_cast<InstrumentParamDesc&>(
        static_cast<const InstrumentParamDescProxy*>(this)->GetInstrumentParamDesc(slot));
}

uint64_t InstrumentParamDescProxy::GetVstParamCount(uint32_t slot) const noexcept
{
    // Out-of-range and empty slots count as zero here, before the lookup would log them as errors.
    if (slot >= mSlotToDescriptorsIndex.size() || mSlotToDescriptorsIndex[slot] < 0)
        return 0;
    const InstrumentParamDesc* table = FindInstrumentParamDesc(slot);
    return table ? table->GetVstParamCount() : 0;
}

uint64_t InstrumentParamDescProxy::GetInternalParamCount(uint32_t slot) const noexcept
{
    if (slot >= mSlotToDescriptorsIndex.size() || mSlotToDescriptorsIndex[slot] < 0)
        return 0;
    const InstrumentParamDesc* table = FindInstrumentParamDesc(slot);
    return table ? table->GetInternalParamCount() : 0;
}

// There are two fallbacks: a slot without a table, or an exception, gives this object's default
// descriptor, while a bad local id gives the table's own. Callers should not detect failure by
// comparing addresses with just one of them.
const ParamDescriptor& InstrumentParamDescProxy::GetDescriptor(uint32_t slot, uint32_t localId) const noexcept
{
    const InstrumentParamDesc* table = FindInstrumentParamDesc(slot);
    if (!table)
        return mDefaultDescriptor;
    // The table logs a bad id with the plain macro, which may throw, and nothing may escape from
    // here.
    try {
        return table->GetDescriptor(localId);
    } catch (...) {
        return mDefaultDescriptor;
    }
}

// Expects the bare list index, without bit 31; isVst picks the list. A slot without a table makes
// every index invalid.
bool InstrumentParamDescProxy::IsInvalidIndex(uint32_t inSlotId, uint32_t inSlotParamIdx, bool isVst) const noexcept
{
    const InstrumentParamDesc* table = FindInstrumentParamDesc(inSlotId);
    if (!table)
        return true;
    if (isVst) {
        if (inSlotParamIdx < table->GetVstParamCount())
            return false;
        PROXY_LOG("parameters", kLogError, "InstrumentParamDescProxy: out of range vst param index ",
                  NV_LOG_WATCH(inSlotParamIdx), NV_LOG_WATCH(inSlotId));
        return true;
    }
    if (inSlotParamIdx < table->GetInternalParamCount())
        return false;
    PROXY_LOG("parameters", kLogError, "InstrumentParamDescProxy: out of range internal param index ",
              NV_LOG_WATCH(inSlotParamIdx), NV_LOG_WATCH(inSlotId));
    return true;
}

const ParamDescriptor& InstrumentParamDescProxy::GetDescriptorFromId(uint32_t globalId) const noexcept
{
    const uint32_t number = InternalParamIds::GetParamIndex(globalId);
    // Reverses the packing done in GlobalIdFromEngineId. If kParamsPerSlot were 1000, number 2003
    // would be index 3 of slot 2.
    const uint32_t slot = number / kParamsPerSlot;
    const uint32_t index = number % kParamsPerSlot;
    const bool internal = InternalParamIds::IsInternalParam(globalId);
    if (IsInvalidIndex(slot, index, !internal))
        return mDefaultDescriptor;
    // The local id needs bit 31 back, or an internal index would be looked up in the VST list.
    return GetDescriptor(slot, internal ? (index | kInternalParamBit) : index);
}

// Only checks that the slot number is in range; the slot may still be empty. outSlotId is written
// even when the result is false.
bool InstrumentParamDescProxy::GetSlotIdFromParamId(uint32_t globalId, uint32_t& outSlotId) const noexcept
{
    outSlotId = InternalParamIds::GetParamIndex(globalId) / kParamsPerSlot;
    if (outSlotId < mSlotToDescriptorsIndex.size())
        return true;
    try {
        NV_LOG("internal", kLogError, "out of range slot id ", NV_LOG_WATCH(outSlotId),
               NV_LOG_WATCH(mSlotToDescriptorsIndex.size()));
    } catch (...) {
    }
    return false;
}

// The id returned is local to the slot's table, not a global one, and is written only on success.
bool InstrumentParamDescProxy::FindParamId(uint32_t slot, const std::string& name, int32_t& localId) const
{
    const InstrumentParamDesc* table = FindInstrumentParamDesc(slot);
    return table && table->FindParamId(name, localId);
}

// globalId is written only on success. An engine id with no binding returns false without a log
// record.
bool InstrumentParamDescProxy::GlobalIdFromEngineId(uint32_t slot, int32_t engineId, uint32_t& globalId) const noexcept
{
    const InstrumentParamDesc* table = FindInstrumentParamDesc(slot);
    if (!table)
        return false;
    int32_t local = -1;
    if (!table->FindLocalIdFromEngineId(engineId, local))
        return false;
    const auto localId = static_cast<uint32_t>(local);
    if (InternalParamIds::IsInternalParam(localId)) {
        const uint32_t index = localId & ~kInternalParamBit;
        if (IsInvalidIndex(slot, index, false))
            return false;
        // If kParamsPerSlot were 1000, internal index 5 of slot 2 would give 2005 with bit 31 set,
        // 0x800007D5. Indexes have to stay below kParamsPerSlot, since index 1000 would read back
        // as index 0 of slot 3.
        globalId = (slot * kParamsPerSlot + index) | kInternalParamBit;
        return true;
    }
    if (IsInvalidIndex(slot, localId, true))
        return false;
    globalId = slot * kParamsPerSlot + localId;
    return true;
}

// Asks slot 0 only. A missing table and an exception from the table's assertion both come back as
// kNoMidiHelper, which IsMidiHelperParam can take as it is.
uint32_t InstrumentParamDescProxy::GetFirstMIDICCHelperVstIndex() const noexcept
{
    const InstrumentParamDesc* table = FindInstrumentParamDesc(0);
    if (!table)
        return kNoMidiHelper;
    try {
        return table->GetFirstMIDICCHelperVstIndex();
    } catch (...) {
        return kNoMidiHelper;
    }
}

int32_t InstrumentParamDescProxy::FindVstIndexForController(int32_t controller, int32_t& index) const
{
    const InstrumentParamDesc* table = FindInstrumentParamDesc(0);
    // A missing table gives 1, the same answer as a controller without a link.
    return table ? table->FindVstIndexForController(controller, index) : 1;
}

// Does not consult the slot mapping, so it works for an empty slot too. The label is filled by the
// same call but not used.
std::string InstrumentParamDescProxy::SlotPrefixedName(int32_t slot, const std::string& name) const
{
    std::string prefix;
    std::string label;
    GetMultiPartNames(slot, GetHostProductId(), prefix, label);
    return prefix + name;
}

} // namespace Norvane::WrapperLib
