/*
 * Does the in-memory work of the preset model: identifier texts and paths, instrument and
 * variation lookup, conversion between a plain preset and a slot of the container (instrument 1),
 * and the archive stream functions. A slot is spread over three places: its identifier in
 * mChildrenIds, that child's own children in mGrandChildrenIds, and its values, told apart by a
 * name prefix from ProductTableAccess. Slots count from 1, so slot n sits at index n - 1, and slot
 * 0 means the preset itself. The conversions finish their checks before they rebuild the value
 * maps, so a refusal changes nothing.
 */
#include "Preset/PresetData.h"

#include "CLog.h"
#include "Preset/PresetFolders.h"
#include "Preset/PresetSerialization.h"
#include "Preset/ProductTableAccess.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Norvane::JuceNorvaneLib {

namespace {
constexpr const char* kLogCategory = "preset";
constexpr std::string_view kHwMappedPrefix = "__HW_Mapped__";
// Slot 2's hardware controls are numbered this much higher than slot 1's.
constexpr int32_t kHwSlotOffset = 20;

bool StartsWith(const std::string& text, std::string_view prefix)
{
    // compare cuts the range to the text's length, so a text shorter than the prefix is simply
    // unequal and nothing is read past its end.
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string SlotPrefix(int32_t slot)
{
    // The 1 is the container's instrument id, the same one the slot functions below test for.
    return ProductTableAccess::GetMultiPartPrefix(slot, 1);
}

// Adds delta to the hardware-control index held by a "__HW_Mapped__" value
// (4 bytes, little endian); -1 means no control and stays.
void ShiftHardwareIndex(std::string& bytes, int32_t delta)
{
    // A value of another size cannot be a 4-byte index and is left alone.
    if (bytes.size() != 4)
        return;
    // Read as unsigned bytes, because a plain char of 0x80 or more may be negative and would
    // spread its sign over the higher bytes when widened.
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const uint32_t raw = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
    int32_t index = 0;
    std::memcpy(&index, &raw, 4);
    if (index == -1)
        return;
    // Added as unsigned numbers, where wrapping is defined. Index 3 with delta 20 becomes 23,
    // written back as the bytes 17 00 00 00 in hexadecimal, lowest byte first whatever the
    // machine's own order.
    const uint32_t shifted = static_cast<uint32_t>(index) + static_cast<uint32_t>(delta);
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((shifted >> (8 * i)) & 0xFF);
}

// An index that the checks let through but that is still outside a list.
[[noreturn]] void ThrowSubscript()
{
    // The conversions call this for a slot they cannot index, before they change a member, so the
    // caller gets an exception instead of false but the preset is still as it was.
    throw std::out_of_range("invalid vector<T> subscript");
}
} // namespace

// ---------------------------------------------------------------- PresetDataId

PresetDataId::PresetDataId(const std::string& pack, const std::string& name, const std::string& type,
                           const std::string& soundDesigner)
    : mName(name), mPack(pack), mSoundDesigner(soundDesigner), mType(type)
{
}

bool PresetDataId::operator==(const PresetDataId& other) const
{
    return mName == other.mName && mSoundDesigner == other.mSoundDesigner && mPack == other.mPack &&
           mType == other.mType && mInstrumentId == other.mInstrumentId && mIsFavorite == other.mIsFavorite &&
           mCharacteristics == other.mCharacteristics && mComment == other.mComment && mIsFactory == other.mIsFactory &&
           mLastSaveTime == other.mLastSaveTime && mProductVersion == other.mProductVersion &&
           mFlagBytes == other.mFlagBytes && mMode == other.mMode;
}

std::string PresetDataId::ModeText() const
{
    // Any mode except 0 reads as multi, including 2, a preset converted into one slot.
    return std::string(mMode != 0 ? kMultiText : kSingleText);
}

std::string PresetDataId::ToString() const
{
    std::string characteristics;
    for (size_t i = 0; i < mCharacteristics.size(); ++i) {
        if (i > 0)
            characteristics += ", ";
        characteristics += mCharacteristics[i];
    }
    return "p : " + mName + " sd : " + mSoundDesigner + " pk : " + mPack +
           " i : " + ProductTableAccess::GetProductName(mInstrumentId) + " " + std::to_string(mVariationIndex) +
           " t : " + mType + " m : " + ModeText() + " c : [" + characteristics + "] (" +
           std::string(mIsFactory ? kFactoryText : kUserText) + ")";
}

std::string PresetDataId::BuildFilePath(const std::string& root) const
{
    std::string path = AppendPathComponent(root, GetFactoryOrUserFolderName(mIsFactory));
    path = AppendPathComponent(path, MakeSafePresetPathComponent(mPack));
    return AppendPathComponent(path, MakeSafePresetPathComponent(mName));
}

std::string PresetDataId::GetSampleDuration(const std::string& defaultText) const
{
    // Looked up with find, so a missing key is not created; an entry that exists but is empty is
    // returned as it is, not replaced by the default.
    const auto it = mMetadata.find(std::string(kSampleDurationKey));
    return it == mMetadata.end() ? defaultText : it->second;
}

bool PresetDataId::UpdateTypeName()
{
    // One lookup only: if the new name were itself listed as an old one, it would not be followed
    // further. The result is true whether or not a rename took place.
    const auto& renames = GetTypeRenames();
    const auto it = renames.find(mType);
    if (it != renames.end())
        mType = it->second;
    return true;
}

// ---------------------------------------------------------------- PresetData

std::string PresetData::ToStringWithChildren() const
{
    std::string text = IdToString();
    for (const PresetDataId& child : mChildrenIds)
        text += "\n Single - " + child.ToString();
    return text;
}

int32_t PresetData::GetSingleInstrumentId() const
{
    // An ordinary preset answers with its own instrument. For the container, mode 1 answers 1, and
    // the other modes answer with the first child's instrument, or 0 after a log record when there
    // is no child.
    if (mId.mInstrumentId != 1)
        return mId.mInstrumentId;
    int32_t childInstrument = 0;
    if (!mChildrenIds.empty())
        childInstrument = mChildrenIds.front().mInstrumentId;
    else
        NV_LOG_LOC(kLogCategory, kLogError, "This preset is a Single of Polyvault, it should have children - ",
                   IdToString());
    return mId.mMode == 1 ? 1 : childInstrument;
}

int32_t PresetData::GetSlotInstrumentId(int32_t slot) const
{
    if (slot == 0)
        return mId.mInstrumentId;
    // The lower bound is tested before the cast, since a negative slot would turn into a huge
    // size_t. With two children, slot 2 reads index 1, and slot 3 is logged and gives 0.
    if (slot >= 1 && static_cast<size_t>(slot) <= mChildrenIds.size())
        return mChildrenIds[static_cast<size_t>(slot) - 1].mInstrumentId;
    NV_LOG(kLogCategory, kLogInfo, "Cannot get instrument on slot ", slot, " - only ", mChildrenIds.size(),
           " slots availables");
    return 0;
}

bool PresetData::UpdateInstrumentVariation()
{
    // An instrument without a variation entry keeps this 0 and still succeeds. When the entry's
    // parameter is missing, the function returns false with the index already reset and the mode
    // untouched.
    mId.mVariationIndex = 0;
    if (const VariationEntry* entry = FindVariationEntry(mId.mInstrumentId)) {
        const auto it = mFloatValues.find(entry->mParameterName);
        if (it == mFloatValues.end())
            return false;
        const int32_t count = static_cast<int32_t>(entry->mNames.size());
        int32_t index = 0;
        if (count > 0) {
            // Cuts the range 0 to 1 into count equal parts. With 4 names, 0.5 scales to 2 and
            // gives index 2, while 1.0 scales to 4 and is held at the last index, 3. Negative
            // values and NaN fail both tests and keep 0, so the cast to an integer only sees
            // numbers that fit.
            const float scaled = static_cast<float>(count) * it->second;
            if (scaled >= static_cast<float>(count))
                index = count - 1;
            else if (scaled > 0.0f)
                index = static_cast<int32_t>(scaled);
        }
        mId.mVariationIndex = index;
    }
    // For instrument 7 the mode follows from the variation: index 0 is single, any other is multi.
    // The index must therefore be final by now.
    if (mId.mInstrumentId == 7)
        mId.mMode = mId.mVariationIndex != 0 ? 1 : 0;
    return true;
}

bool PresetData::UpdateTypeNames()
{
    mId.UpdateTypeName();
    for (PresetDataId& child : mChildrenIds)
        child.UpdateTypeName();
    return true;
}

bool PresetData::HasSameFloatValues(const PresetData& other) const
{
    auto a = mFloatValues.begin();
    auto b = other.mFloatValues.begin();
    for (; a != mFloatValues.end() && b != other.mFloatValues.end(); ++a, ++b) {
        // Values are stored with 8 significant digits, so large values may come
        // back one step off: compare relative to their size as well.
        const float tolerance = std::max(1e-5f, 1e-6f * std::max(std::fabs(a->second), std::fabs(b->second)));
        // For values near 20000 the tolerance grows to about 0.02, while small values use the
        // floor of 1e-5. The negated comparison makes NaN count as a difference, which a plain >=
        // test would miss.
        if (a->first != b->first || !(std::fabs(a->second - b->second) < tolerance)) {
            NV_LOG(kLogCategory, kLogInfo, "Preset are different ", a->first, " : ", a->second, " =/= ", b->first,
                   " : ", b->second);
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- single and multi forms

bool PresetData::ConvertPresetToPolyvaultSlot(int32_t slot, int32_t mode)
{
    if (slot == 0) {
        NV_LOG(kLogCategory, kLogInfo, "Cannot load a preset on slot 0 ", IdToString());
        return false;
    }
    if (slot > 2) {
        NV_LOG_LOC(kLogCategory, kLogError, "Cannot convert on slot bigger than 2 (polyvault slots nb)", IdToString());
        return false;
    }
    if (slot < 0)
        ThrowSubscript();

    // The identifier is copied before mId is changed below. The container keeps this preset's
    // name, pack and other fields and differs only in instrument and mode.
    const PresetDataId single = mId;
    std::vector<PresetDataId> singleChildren = std::move(mChildrenIds);
    // Both lists get two entries whichever slot is filled; the other slot holds a default
    // identifier with instrument 0.
    mChildrenIds.assign(2, PresetDataId());
    mGrandChildrenIds.assign(2, {});
    mChildrenIds[slot - 1] = single;
    mGrandChildrenIds[slot - 1] = std::move(singleChildren);
    mId.mInstrumentId = 1;
    mId.mMode = mode;

    const std::string prefix = SlotPrefix(slot);
    // The key of a map entry cannot be changed in place, so the maps are moved out and refilled
    // under new names. The clear calls matter because a moved-from map has no guaranteed content.
    std::map<std::string, float> floats = std::move(mFloatValues);
    std::map<std::string, std::string> strings = std::move(mStringValues);
    mFloatValues.clear();
    mStringValues.clear();
    for (auto& [name, value] : floats)
        mFloatValues.emplace(prefix + name, value);
    for (auto& [name, bytes] : strings) {
        // The name is tested while it still lacks the slot prefix. In slot 2 a control index of 5
        // becomes 25; slot 1 needs no shift.
        if (slot == 2 && StartsWith(name, kHwMappedPrefix))
            ShiftHardwareIndex(bytes, kHwSlotOffset);
        mStringValues.emplace(prefix + name, std::move(bytes));
    }
    return true;
}

bool PresetData::ConvertPolyvaultSlotToPluginSingle(int32_t slot)
{
    if (slot == 0) {
        NV_LOG(kLogCategory, kLogInfo, "Cannot convert slot 0 (Not supported) - ", IdToString());
        return false;
    }
    if (mId.mInstrumentId != 1) {
        NV_LOG_LOC(kLogCategory, kLogError, "Can convert ONLY polyVault - ", IdToString());
        return false;
    }
    // A container in mode 0 gives up only its first slot.
    if (mId.mMode == 0 && slot != 1) {
        NV_LOG_LOC(kLogCategory, kLogError, "Cannot convert slot ", slot, " as the current slot is a Single - ",
                   IdToString());
        return false;
    }
    // Negative slots pass this test on purpose of the slot > 0 part and reach the throw below.
    if (slot > 0 && static_cast<size_t>(slot) > mChildrenIds.size()) {
        NV_LOG_LOC(kLogCategory, kLogError, "Trying to extract slot ", slot, " to single when preset only has ",
                   mChildrenIds.size(), " children - ", IdToString());
        return false;
    }
    // The grandchildren list is checked separately, as nothing here ensures that it is as long as
    // the children list.
    if (slot < 0 || static_cast<size_t>(slot) > mGrandChildrenIds.size())
        ThrowSubscript();

    // The child must be read before the next statement replaces the list that holds it.
    mId = mChildrenIds[slot - 1];
    mChildrenIds = mGrandChildrenIds[slot - 1];
    mGrandChildrenIds.resize(mChildrenIds.size());

    const std::string prefix = SlotPrefix(slot);
    std::map<std::string, float> floats = std::move(mFloatValues);
    std::map<std::string, std::string> strings = std::move(mStringValues);
    mFloatValues.clear();
    mStringValues.clear();
    // Only the chosen slot's values survive, with the prefix cut off; those of the other slot and
    // of the container itself are dropped.
    for (auto& [name, value] : floats)
        if (StartsWith(name, prefix))
            mFloatValues.emplace(name.substr(prefix.size()), value);
    for (auto& [name, bytes] : strings) {
        if (!StartsWith(name, prefix))
            continue;
        std::string single = name.substr(prefix.size());
        // Undoes the shift made when a preset is put into slot 2, so 25 becomes 5 again. The test
        // needs the name with its slot prefix already removed.
        if (slot == 2 && StartsWith(single, kHwMappedPrefix))
            ShiftHardwareIndex(bytes, -kHwSlotOffset);
        mStringValues.emplace(std::move(single), std::move(bytes));
    }
    return true;
}

bool PresetData::RemoveSlot(int32_t slot)
{
    if (slot == 0) {
        NV_LOG_LOC(kLogCategory, kLogError, "This preset is a Single - cannot remove slot - ", IdToString());
        return false;
    }
    if (mId.mInstrumentId != 1) {
        NV_LOG_LOC(kLogCategory, kLogError, "Can remove slot ONLY on polyVault - ", IdToString());
        return false;
    }
    if (slot > 0 && static_cast<size_t>(slot) > mChildrenIds.size()) {
        NV_LOG_LOC(kLogCategory, kLogError, "Trying to remove slot ", slot, " when preset only has ",
                   mChildrenIds.size(), " children - ", IdToString());
        return false;
    }
    if (slot < 0)
        ThrowSubscript();

    // The entry is reset, not erased: erasing slot 1 would move slot 2 to index 0, while its
    // values would still carry the prefix of slot 2.
    mChildrenIds[slot - 1] = PresetDataId();
    // The grandchildren list may be shorter than the children list, in which case there is nothing
    // to clear.
    if (static_cast<size_t>(slot) <= mGrandChildrenIds.size())
        mGrandChildrenIds[slot - 1].clear();

    const std::string prefix = SlotPrefix(slot);
    std::map<std::string, float> floats = std::move(mFloatValues);
    std::map<std::string, std::string> strings = std::move(mStringValues);
    mFloatValues.clear();
    mStringValues.clear();
    // The reverse of the extraction filter: what lacks the slot's prefix stays, the container's
    // own values included.
    for (auto& [name, value] : floats)
        if (!StartsWith(name, prefix))
            mFloatValues.emplace(name, value);
    for (auto& [name, bytes] : strings)
        if (!StartsWith(name, prefix))
            mStringValues.emplace(name, std::move(bytes));
    return true;
}

// Here x and y count children from 0, unlike the slot numbers elsewhere. Moving child 0 to child 1
// renames the values from the prefix of slot 1 to that of slot 2. Values outside the source child
// are dropped, and the identifier lists are not touched.
bool PresetData::ConvertPresetChildXToChildY(int32_t x, int32_t y)
{
    if (x == y) {
        NV_LOG(kLogCategory, kLogInfo, "Do not convert when src and dest are identical");
        return false;
    }
    const int32_t instrument = mId.mInstrumentId;
    // An empty prefix for part 0 is taken as a sign that the instrument has no parts to convert
    // between.
    if (ProductTableAccess::GetMultiPartPrefix(0, instrument).empty()) {
        NV_LOG_LOC(kLogCategory, kLogError, "Cannot convert slot when no instrument specified - ", IdToString());
        return false;
    }
    const std::string source = ProductTableAccess::GetMultiPartPrefix(x + 1, instrument);
    const std::string destination = ProductTableAccess::GetMultiPartPrefix(y + 1, instrument);

    std::map<std::string, float> floats = std::move(mFloatValues);
    std::map<std::string, std::string> strings = std::move(mStringValues);
    mFloatValues.clear();
    mStringValues.clear();
    for (auto& [name, value] : floats)
        if (StartsWith(name, source))
            mFloatValues.emplace(destination + name.substr(source.size()), value);
    for (auto& [name, bytes] : strings)
        if (StartsWith(name, source))
            mStringValues.emplace(destination + name.substr(source.size()), std::move(bytes));
    return true;
}

// ---------------------------------------------------------------- stream functions

namespace {
// Each call writes one object as a complete archive of its own, closed before the function
// returns, so a caller can append something else to the same stream afterwards.
template <class T> void SaveTopLevel(std::ostream& stream, const T& object)
{
    Archive::TextOArchive archive(stream);
    archive(object);
    archive.Close();
}

template <class T> void LoadTopLevel(T& object, std::istream& stream)
{
    Archive::TextIArchive archive(stream);
    archive(object);
}
} // namespace

void SavePresetDataToStream(std::ostream& stream, const PresetData& preset)
{
    SaveTopLevel(stream, preset);
}

void LoadPresetDataFromStream(PresetData& preset, std::istream& stream)
{
    LoadTopLevel(preset, stream);
}

void LoadPresetDataIdFromStream(PresetDataId& id, std::istream& stream)
{
    // The archive is read into a helper and the identifier is moved out only after that succeeded,
    // so an exception leaves the caller's id unchanged. The loaders that read straight into the
    // caller's object do not give this guarantee.
    PresetDataParseHelper helper;
    LoadTopLevel(helper, stream);
    id = std::move(helper.mId);
}

void SavePlaylistsToStream(std::ostream& stream, const SPlaylists& playlists)
{
    SaveTopLevel(stream, playlists);
}

void LoadPlaylistsFromStream(SPlaylists& playlists, std::istream& stream)
{
    LoadTopLevel(playlists, stream);
}

void SaveFactoryModifiedToStream(std::ostream& stream, const PresetDataFactoryModified& info)
{
    SaveTopLevel(stream, info);
}

void LoadFactoryModifiedFromStream(PresetDataFactoryModified& info, std::istream& stream)
{
    LoadTopLevel(info, stream);
}

void SaveFilesToImportToStream(std::ostream& stream, const std::vector<FileToImport>& files)
{
    SaveTopLevel(stream, files);
}

void LoadFilesToImportFromStream(std::vector<FileToImport>& files, std::istream& stream)
{
    LoadTopLevel(files, stream);
}

} // namespace Norvane::JuceNorvaneLib
