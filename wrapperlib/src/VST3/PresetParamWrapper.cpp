/*
 * Moves parameter values between a PresetData and the live parameters, under keys built from slot
 * and name, with floats in one map and byte blocks in another. One of the Select methods sets the
 * flag filter and the origin passed with each write; GetSlotParameters then lists the ids that
 * pass the filter, and ApplyParameter and StoreParameter each handle one id without looking at the
 * filter again. Loading branches on whether the descriptor's default is a float or a block. A key
 * found in neither map loads as the default, which is what lets StoreParameter leave out values
 * equal to it.
 */
#include "VST3/PresetParamWrapper.h"

#include "CLog.h"
#include "FixedString256.h"
#include "Params/IParamManager.h"
#include "Product/ProductHeader.h"
#include "Product/ProductTable.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <sstream>

namespace Norvane::WrapperLib {

using JuceNorvaneLib::PresetData;

namespace {

constexpr const char* kCategory = "preset";

// Reads up to three numbers so that versions compare as numbers, not as text: "2.10.1" gives {2,
// 10, 1} and ranks above "2.9", which gives {2, 9, 0}. Any single character separates two numbers,
// so "1.2b4" gives {1, 2, 4}. Empty text gives three zeros.
std::array<int64_t, 3> ParseVersion(const std::string& text)
{
    std::array<int64_t, 3> numbers{0, 0, 0};
    size_t position = 0;
    for (size_t k = 0; k < numbers.size(); ++k) {
        if (k > 0) {
            if (position >= text.size())
                break;
            ++position; // one separator, whatever it is
        }
        size_t end = position;
        // At most 18 digits are taken, since any 18-digit number fits in 64 bits and std::stoll
        // would throw on one that does not.
        while (end < text.size() && text[end] >= '0' && text[end] <= '9' && end - position < 18)
            ++end;
        if (end == position)
            break; // this number and the ones after it count as 0
        numbers[k] = std::stoll(text.substr(position, end - position));
        position = end;
    }
    return numbers;
}

// Undoes the id layout used in GetSlotParameters, slot * kParamsPerSlot + index. The internal bit
// must be cleared first, or it would count as part of the slot number.
uint32_t SlotOf(uint32_t id)
{
    return (id & ~kInternalParamBit) / kParamsPerSlot;
}

} // namespace

PresetParamWrapper::PresetParamWrapper(JuceNorvaneLib::IPresetManager& manager, IParametersModifier* parameters)
    : IPresetParamWrapper(manager), mParameters(parameters)
{
}

void PresetParamWrapper::SelectNoParameters()
{
    // A zero filter makes GetSlotParameters return an empty list. The origin stays as the last
    // selection left it, so direct writes still carry that one.
    mFilter = 0;
}

void PresetParamWrapper::SelectStateParameters()
{
    mOrigin = kOriginInternal;
    mFilter = kFlagSavedInState;
}

// The preset and the slot play no part in the choice: the flags alone decide, and the caller gives
// the slot to GetSlotParameters.
void PresetParamWrapper::SelectPresetParameters(const PresetData&, int32_t)
{
    mOrigin = kOriginPreset;
    mFilter = kFlagSavedInPreset;
}

void PresetParamWrapper::SelectPresetParameters(const PresetData& preset, int32_t slot, bool)
{
    SelectPresetParameters(preset, slot);
}

bool PresetParamWrapper::TakesPart(const ParamDescriptor& descriptor) const
{
    // The descriptor must carry all bits of the filter. The test for zero is needed because a zero
    // mask would match any flags. A descriptor without a name is left out, as the name is what its
    // key is made of.
    return mFilter != 0 && !descriptor.mName.empty() && (descriptor.mFlags & mFilter) == mFilter;
}

bool PresetParamWrapper::IsVersionLess(const std::string& first, const std::string& second)
{
    return ParseVersion(first) < ParseVersion(second);
}

// Slot 0 uses the bare name and other slots add a prefix: "Gain" in slot 3 becomes "_Slot3_Gain".
// Loading and storing both build their keys here, so a change of format makes existing presets
// miss their values and load defaults.
std::string PresetParamWrapper::KeyOf(uint32_t id) const
{
    const ParamDescriptor& descriptor = mParameters->mParamDescriptors.GetDescriptorFromId(id);
    const uint32_t slot = SlotOf(id);
    if (slot == 0)
        return descriptor.mName;
    return "_Slot" + std::to_string(slot) + "_" + descriptor.mName;
}

std::string PresetParamWrapper::GetParamName(uint32_t id)
{
    return mParameters->mParamDescriptors.GetDescriptorFromId(id).mName;
}

int32_t PresetParamWrapper::GetParameterChild(uint32_t id)
{
    return mParameters->mParamDescriptors.GetDescriptorFromId(id).mSingleId;
}

// Slot 0 stands for all slots that hold an instrument, slot 0 included; a positive number stands
// for that slot alone. A negative or too large number gives an empty list. Within a slot the
// internal parameters come before the VST ones.
std::vector<uint32_t> PresetParamWrapper::GetSlotParameters(int32_t slot)
{
    const InstrumentParamDescProxy& proxy = mParameters->mParamDescriptors;
    std::vector<uint32_t> slots;
    if (slot != 0) {
        if (slot > 0 && static_cast<uint32_t>(slot) < kSlotCount)
            slots.push_back(static_cast<uint32_t>(slot));
    } else {
        for (uint32_t s = 0; s < kSlotCount; ++s)
            if (proxy.GetInstrumentIndexForSlot(s) >= 0)
                slots.push_back(s);
    }
    std::vector<uint32_t> ids;
    if (mFilter == 0)
        return ids;
    // An upper bound for the reservation, counted before the filter is applied.
    uint64_t total = 0;
    for (const uint32_t s : slots)
        total += proxy.GetVstParamCount(s) + proxy.GetInternalParamCount(s);
    ids.reserve(static_cast<size_t>(total));
    for (const uint32_t s : slots) {
        // A slot asked for by number has not been checked for an instrument yet, unlike those
        // gathered for slot 0.
        if (proxy.GetInstrumentIndexForSlot(s) < 0)
            continue;
        const uint64_t internalCount = proxy.GetInternalParamCount(s);
        for (uint32_t k = 0; k < internalCount; ++k) {
            const uint32_t id = (s * kParamsPerSlot + k) | kInternalParamBit;
            if (TakesPart(proxy.GetDescriptorFromId(id)))
                ids.push_back(id);
        }
        const uint64_t vstCount = proxy.GetVstParamCount(s);
        for (uint32_t i = 0; i < vstCount; ++i) {
            const uint32_t id = s * kParamsPerSlot + i;
            if (TakesPart(proxy.GetDescriptorFromId(id)))
                ids.push_back(id);
        }
    }
    return ids;
}

std::string PresetParamWrapper::GetProductVersion(int32_t productId)
{
    // Tested before the range check, so the host's id gets its version whatever its value. Other
    // ids outside the table, or without a description, give an empty string.
    if (productId == GetHostProductId())
        return WrapperLib::kProductVersionText;
    if (productId <= 0 || productId >= kProductCount)
        return std::string();
    const InstrumentParamDesc* table = InstrumentParamDescArray::GetInstance().Get(static_cast<uint32_t>(productId));
    return table ? table->GetVersionText() : std::string();
}

// ---------------------------------------------------------------------------
void PresetParamWrapper::SetFloat(uint32_t id, float value)
{
    // An internal parameter takes its float as raw bytes through the same call as a block; a VST
    // parameter has its own setter.
    if (InternalParamIds::IsInternalParam(id))
        mParameters->SetInternalValue(id, sizeof(value), &value, mOrigin);
    else
        mParameters->SetVstValue(id, value, mOrigin);
}

void PresetParamWrapper::ApplyDefault(uint32_t id, const ParamDescriptor& descriptor)
{
    if (descriptor.mData.IsFloat()) {
        const float value = descriptor.mData.GetFloat();
        // With this flag a value that is already in place is not written again. The comparison is
        // exact, so the slightest difference still causes a write.
        if (descriptor.HasFlag(kFlagOptimizeLoad) && mParameters->GetValue(static_cast<int32_t>(id)) == value)
            return;
        SetFloat(id, value);
        return;
    }
    const void* bytes = nullptr;
    int32_t size = 0;
    descriptor.mData.GetData(&bytes, &size);
    mParameters->SetInternalValue(id, static_cast<uint32_t>(std::max(size, 0)), bytes, mOrigin);
}

void PresetParamWrapper::ApplyParameter(const PresetData& preset, uint32_t id)
{
    // Used as a validity test: an id that maps to no slot is dropped before its descriptor is
    // read. The slot number itself is not needed here.
    uint32_t slot = 0;
    if (!mParameters->mParamDescriptors.GetSlotIdFromParamId(id, slot))
        return;
    const ParamDescriptor& descriptor = mParameters->mParamDescriptors.GetDescriptorFromId(id);
    if (descriptor.mName.empty())
        return;
    // Transient flags (loading states, the state handshake) never come back from a preset.
    if (descriptor.HasFlag(kFlagIgnoreOnLoad))
        return;
    // The slots' instruments come from the preset's identifiers and were asked
    // for before the values: a stored (or missing) choice must not replace them.
    const int32_t slotChoice = mParameters->GetReservedInternalParamId(kRI_SlotChoice, 0);
    // The choice covers two consecutive ids starting at slotChoice; -1 means there is none to
    // protect.
    if (slotChoice != -1 && id >= static_cast<uint32_t>(slotChoice) && id < static_cast<uint32_t>(slotChoice) + 2)
        return;
    if (descriptor.mData.IsFloat())
        ApplyFloat(preset, id, descriptor);
    else
        ApplyData(preset, id, descriptor);
}

void PresetParamWrapper::ApplyFloat(const PresetData& preset, uint32_t id, const ParamDescriptor& descriptor)
{
    const std::string key = KeyOf(id);
    const auto found = preset.mFloatValues.find(key);
    if (found == preset.mFloatValues.end()) {
        // The key exists but holds a block, so the number cannot be recovered. The parameter keeps
        // its current value here, whereas a key missing from both maps sets the default.
        if (preset.mStringValues.count(key)) {
            NV_LOG(kCategory, kLogNotice, "This preset [", preset.IdToString(),
                   "] is deprecated. [Vst/Internal map has been changed to Float/Data]");
            return;
        }
        ApplyDefault(id, descriptor);
        return;
    }
    float v = found->second;
    // Reached when the preset holds the key: the stored number is then replaced by the reset
    // value.
    if (descriptor.HasFlag(kFlagResetOnLoad))
        v = descriptor.mResetValue;

    // A choice is stored as a position in a list whose items may change between versions. The
    // position is turned into its text with the list of the preset's version, then into the
    // position of that text in the last list. With {A, B} then and {A, B, C} now, a value that
    // picked B becomes 1 / 2 = 0.5.
    const auto& lists = descriptor.VersionedItemLists();
    if (!lists.empty()) {
        const uint32_t slot = SlotOf(id);
        std::string version = preset.mId.mProductVersion;
        // Child n - 1 describes slot n. Slot 0, and a slot with no child entry, use the version of
        // the preset itself.
        if (slot != 0 && slot - 1 < preset.mChildrenIds.size())
            version = preset.mChildrenIds[slot - 1].mProductVersion;
        if (version.empty())
            version = "0.0.0";
        std::string item;
        // The last list that is not newer than the preset wins, so the lists must be in ascending
        // version order. If none qualifies, the item stays empty.
        for (const auto& list : lists)
            if (!IsVersionLess(version, list.mVersion) && !list.mTexts.empty())
                item = list.mTexts[static_cast<size_t>(NormalizedToIndex(v, static_cast<int>(list.mTexts.size())))];
        const auto& current = lists.back().mTexts;
        const size_t n = current.size();
        bool matched = false;
        for (size_t k = 0; k < n; ++k)
            if (current[k] == item) {
                // A list of one item has no range to divide by, so its value is 0.
                v = n > 1 ? static_cast<float>(k) / static_cast<float>(n - 1) : 0.0f;
                matched = true;
            }
        if (!matched) {
            NV_LOG(kCategory, kLogError, "This preset [", preset.mId.mName, "] Had value [", item, "] for parameter [",
                   descriptor.mName, "] which does not exist anymore.");
            // The parameter keeps its current value, not the default.
            return;
        }
    }
    if (descriptor.HasFlag(kFlagOptimizeLoad) && mParameters->GetValue(static_cast<int32_t>(id)) == v)
        return;
    SetFloat(id, v);
}

void PresetParamWrapper::ApplyData(const PresetData& preset, uint32_t id, const ParamDescriptor& descriptor)
{
    const std::string key = KeyOf(id);
    const auto found = preset.mStringValues.find(key);
    if (found == preset.mStringValues.end()) {
        // A preset saved when the parameter was a number: the number says
        // nothing of the block, which takes its default.
        if (preset.mFloatValues.count(key))
            NV_LOG(kCategory, kLogNotice, "This preset [", preset.IdToString(), "] is deprecated. [", key,
                   " has been changed from Float to Data: its value is ignored]");
        ApplyDefault(id, descriptor);
        return;
    }
    const size_t expected = static_cast<size_t>(descriptor.mData.GetDataSize());
    std::string bytes = found->second;
    // An empty block is written as zeros of the default's size, even for a parameter of variable
    // size.
    if (bytes.empty()) {
        const std::string zeros(expected, '\0');
        mParameters->SetInternalValue(id, static_cast<uint32_t>(expected), zeros.data(), mOrigin);
        return;
    }
    if (bytes.size() != expected && !descriptor.HasFlag(kFlagVariableSize)) {
        if (bytes.size() > expected)
            NV_LOG(kCategory, kLogError, "Data size too big for parameter ", key, " in preset: ", preset.mId.mName,
                   ", in bank: ", preset.mId.mPack, ", expected:", expected, ", received: ", bytes.size());
        else
            NV_LOG(kCategory, kLogWarning, "Unexpected data size for parameter ", key, " in preset: ", preset.mId.mName,
                   ", in bank: ", preset.mId.mPack, ", expected:", expected, ", received: ", bytes.size());
        // A block of fixed size is cut or padded with zeros to fit: with 8 bytes expected, 12 lose
        // their last 4 and 5 gain 3 zeros. Blocks of variable size pass unchanged.
        bytes.resize(expected, '\0');
    }
    mParameters->SetInternalValue(id, static_cast<uint32_t>(bytes.size()), bytes.data(), mOrigin);
}

void PresetParamWrapper::StoreParameter(PresetData& preset, uint32_t id)
{
    uint32_t slot = 0;
    if (!mParameters->mParamDescriptors.GetSlotIdFromParamId(id, slot))
        return;
    const ParamDescriptor& descriptor = mParameters->mParamDescriptors.GetDescriptorFromId(id);
    if (descriptor.mName.empty())
        return;
    const std::string key = KeyOf(id);
    const bool optimize = descriptor.HasFlag(kFlagOptimizeSave);
    float v = 0.0f;
    if (InternalParamIds::IsInternalParam(id)) {
        int32_t size = 0;
        const void* data = nullptr;
        mParameters->GetInternalValue(id, size, data);
        if (!descriptor.mData.IsFloat()) {
            const std::string text = data && size > 0
                                         ? std::string(static_cast<const char*>(data), static_cast<size_t>(size))
                                         : std::string();
            if (optimize) {
                const void* defaultBytes = nullptr;
                int32_t defaultSize = 0;
                descriptor.mData.GetData(&defaultBytes, &defaultSize);
                // Two empty blocks count as equal without reaching memcmp, which must not be given
                // null pointers.
                if (defaultSize == size &&
                    (size <= 0 || (data && defaultBytes && std::memcmp(defaultBytes, data, size) == 0))) {
                    // Erasing matters when the preset already held an older value under this key:
                    // left there, it would load instead of the default.
                    preset.mStringValues.erase(key);
                    return;
                }
            }
            preset.mStringValues[key] = text;
            return;
        }
        // A float without its four bytes keeps what the preset already holds.
        if (!data || size != sizeof(float))
            return;
        std::memcpy(&v, data, sizeof(v));
    } else {
        v = mParameters->GetVstValue(id);
    }
    // Same rule as for blocks: a value equal to the default is removed, and ApplyDefault brings it
    // back on load.
    if (optimize && descriptor.mData.IsFloat() && v == descriptor.mData.GetFloat()) {
        preset.mFloatValues.erase(key);
        return;
    }
    preset.mFloatValues[key] = v;
}

} // namespace Norvane::WrapperLib
