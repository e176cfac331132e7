/*
 * Defines the field order and version rules by which preset records pass through an archive. Each
 * Serialize overload lists its fields once, and Ar::kLoading picks the parts that differ between
 * reading and writing. PresetData nests its identifiers, each record type with its own version
 * number, so the two can advance apart. Old layouts are handled by version tests inside the
 * functions, with PresetArchiveDetail converting version 0 of PresetData. PresetDataParseHelper
 * reads the same beginning as PresetData and must be kept in step with it.
 */
#pragma once
// Archive forms of the preset records. One function per record serves both
// directions; older class versions are converted while reading and versions
// newer than this build of PresetData and PresetDataId are refused.
#include "PathTools.h"
#include "Preset/PresetData.h"
#include "Preset/PresetTextArchive.h"

#include <charconv>
#include <stdexcept>

namespace Norvane::JuceNorvaneLib {

// A new field needs a higher number here and a matching "version >=" test in Serialize; without
// the test, older files would be read past their layout.
inline constexpr uint32_t kPresetDataVersion = 7;
inline constexpr uint32_t kPresetDataIdVersion = 7;

} // namespace Norvane::JuceNorvaneLib

namespace Norvane::JuceNorvaneLib::Archive {
template <> struct ClassVersion<PresetData> {
    static constexpr uint32_t value = kPresetDataVersion;
};
// Shares the number of PresetData because the helper reads the head of the same record.
template <> struct ClassVersion<PresetDataParseHelper> {
    static constexpr uint32_t value = kPresetDataVersion;
};
template <> struct ClassVersion<PresetDataId> {
    static constexpr uint32_t value = kPresetDataIdVersion;
};
template <> struct ClassVersion<PresetDataFactoryModified> {
    static constexpr uint32_t value = 7;
};
template <> struct ClassVersion<FileToImport> {
    static constexpr uint32_t value = 1;
};
template <> struct ClassVersion<SPlaylists> {
    static constexpr uint32_t value = 1;
};
template <> struct ClassVersion<SPlaylistInfo> {
    static constexpr uint32_t value = 1;
};
template <> struct ClassVersion<SPresetInfo> {
    static constexpr uint32_t value = 1;
};
} // namespace Norvane::JuceNorvaneLib::Archive

namespace Norvane::JuceNorvaneLib {

// The constraint accepts const and non-const records, for writing and reading, and keeps this
// overload apart from the other Serialize templates, which have the same shape.
template <class Ar, class Id>
void Serialize(Ar& ar, Id& id, uint32_t version) requires std::is_same_v<std::remove_const_t<Id>, PresetDataId>
{
    if constexpr (Ar::kLoading) {
        if (version > kPresetDataIdVersion)
            throw std::runtime_error("PresetDataId version " + std::to_string(version) +
                                     " is too high. Can't read preset.");
    }
    // Version 0 has four fields and no pack, so the pack is set to the factory or user text
    // according to mIsFactory.
    if (version == 0) {
        ar(id.mName, id.mSoundDesigner, id.mType, id.mIsFactory);
        if constexpr (Ar::kLoading)
            id.mPack = std::string(id.mIsFactory ? kFactoryText : kUserText);
        return;
    }
    ar(id.mName, id.mPack, id.mInstrumentId, id.mSoundDesigner, id.mType, id.mCharacteristics);
    ar(id.mIsFactory, id.mIsFavorite, id.mComment, id.mLastSaveTime, id.mProductVersion);
    // The tests follow the order of the fields in the archive. A version 4 identifier has the
    // flags and the variation index but no product list; fields that are absent keep the value
    // they had before.
    if (version >= 2)
        ar(id.mFlagBytes[0], id.mFlagBytes[1], id.mFlagBytes[2], id.mMode);
    if (version >= 4)
        ar(id.mVariationIndex);
    if (version >= 5)
        ar(id.mProductIds, id.mExtraText);
    // Only version 6 has this separate number. A value of 48000 becomes the metadata text "48000",
    // and 0 adds no entry.
    if (version == 6) {
        uint64_t sampleDuration = 0;
        ar(sampleDuration);
        if constexpr (Ar::kLoading) {
            if (sampleDuration != 0)
                id.mMetadata[std::string(kSampleDurationKey)] = std::to_string(sampleDuration);
        }
    }
    if (version >= 7)
        ar(id.mMetadata);
}

namespace PresetArchiveDetail {

inline void RefusePresetDataVersion(uint32_t version)
{
    if (version > kPresetDataVersion)
        throw std::runtime_error("PresetData version " + std::to_string(version) + " is too high. Can't read preset.");
}

// The prefix of version 0 and its conversion onto the identifier read after it.
struct VersionZeroPrefix {
    uint8_t mFirst = 0;
    uint8_t mSecond = 0;
    uint8_t mThird = 0;
    int32_t mMode = 0;

    template <class Ar> void Read(Ar& ar)
    {
        // Read just to move the archive past this field; its value is not used.
        bool dropped = false;
        ar(mFirst, mSecond, mThird, mMode, dropped);
    }
    void Apply(PresetDataId& id) const
    {
        // The first two bytes change places: 1, 2, 3 in the archive become 2, 1, 3 in the
        // identifier.
        id.mFlagBytes = {mSecond, mFirst, mThird};
        // Values below 2 are kept and larger ones become 1, so 5 gives 1.
        id.mMode = mMode < 2 ? mMode : 1;
    }
};

// Version 0 kept numbers as texts: every text with a numeric prefix becomes a
// float value, the others stay texts.
inline void MoveNumbersOutOfTexts(PresetData& preset)
{
    std::map<std::string, std::string> texts;
    for (auto& [key, text] : preset.mStringValues) {
        const char* begin = text.data();
        const char* end = text.data() + text.size();
        // from_chars skips no leading white space, so blanks and the control characters from tab
        // to carriage return are passed over here.
        while (begin != end && (*begin == ' ' || (*begin >= '\t' && *begin <= '\r')))
            ++begin;
        // from_chars takes no plus sign either. "+5" is read as 5, while "+-5" keeps its plus,
        // fails to parse and stays a text.
        if (begin != end && *begin == '+' && end - begin > 1 && *(begin + 1) != '-')
            ++begin;
        float value = 0.0f;
        const auto result = std::from_chars(begin, end, value, std::chars_format::general);
        // Characters after the number are ignored: "12.5 Hz" gives 12.5. An empty text or a number
        // out of float range stays a text.
        if (result.ec == std::errc() && result.ptr != begin)
            preset.mFloatValues[key] = value;
        else
            texts.emplace(key, std::move(text));
    }
    // The kept texts were moved out of the old map, so the map is replaced as a whole.
    preset.mStringValues = std::move(texts);
}

} // namespace PresetArchiveDetail

template <class Ar, class P>
void Serialize(Ar& ar, P& preset, uint32_t version) requires std::is_same_v<std::remove_const_t<P>, PresetData>
{
    using namespace PresetArchiveDetail;
    if constexpr (Ar::kLoading) {
        // Refused before any field is read, since the layout of a newer version is not known.
        RefusePresetDataVersion(version);
        VersionZeroPrefix prefix;
        if (version == 0)
            prefix.Read(ar);
        ar(preset.mId);
        // Has to follow the identifier: the prefix comes first in the archive, but reading mId
        // would overwrite values applied earlier.
        if (version == 0)
            prefix.Apply(preset.mId);
    } else {
        ar(preset.mId);
    }
    ar(preset.mChildrenIds);
    if (version >= 3)
        ar(preset.mGrandChildrenIds);
    // The archive holds the plain map, as it always did.
    if constexpr (Ar::kLoading)
        ar(preset.mFloatValues.Edit(), preset.mStringValues);
    else
        ar(preset.mFloatValues.Read(), preset.mStringValues);
    if constexpr (Ar::kLoading) {
        // Runs last because it needs both maps filled; a number found in a text replaces a float
        // value with the same key.
        if (version == 0)
            MoveNumbersOutOfTexts(preset);
    }
}

// Read only: stops after the identifier.
template <class Ar> void Serialize(Ar& ar, PresetDataParseHelper& helper, uint32_t version)
{
    // Writing through the helper would leave a record that ends after the identifier.
    static_assert(Ar::kLoading, "the parse helper is never written");
    using namespace PresetArchiveDetail;
    RefusePresetDataVersion(version);
    VersionZeroPrefix prefix;
    if (version == 0)
        prefix.Read(ar);
    // The prefix and identifier steps match those of PresetData; a change to one of them is needed
    // in both.
    ar(helper.mId);
    if (version == 0)
        prefix.Apply(helper.mId);
}

template <class Ar, class R>
void Serialize(Ar& ar, R& info, uint32_t) requires std::is_same_v<std::remove_const_t<R>, PresetDataFactoryModified>
{
    ar(info.mIsFavorite);
}

// Bundle paths are written in generic form ("/" separators) as UTF-8.
template <class Ar, class F>
void Serialize(Ar& ar, F& file, uint32_t) requires std::is_same_v<std::remove_const_t<F>, FileToImport>
{
    if constexpr (Ar::kLoading) {
        std::string path;
        ar(path);
        file.mPath = boost::filesystem::path(path);
    } else {
        // "Bank\Lead" is written as "Bank/Lead", so a bundle does not depend on the separator of
        // the system that wrote it.
        ar(ReplaceAll(PathToUtf8(file.mPath), "\\", "/"));
    }
    ar(file.mData);
}

template <class Ar, class R>
void Serialize(Ar& ar, R& playlists, uint32_t) requires std::is_same_v<std::remove_const_t<R>, SPlaylists>
{
    ar(playlists.mPlaylists);
}

template <class Ar, class R>
void Serialize(Ar& ar, R& playlist, uint32_t) requires std::is_same_v<std::remove_const_t<R>, SPlaylistInfo>
{
    // The name comes before the index, unlike in the struct. This order is the archive layout, so
    // swapping the arguments would make stored playlists unreadable.
    ar(playlist.mName, playlist.mIdx, playlist.mPresets);
}

template <class Ar, class R>
void Serialize(Ar& ar, R& entry, uint32_t) requires std::is_same_v<std::remove_const_t<R>, SPresetInfo>
{
    // Here too the path precedes the index, whatever the order of the members.
    ar(entry.mPath, entry.mIdx);
}

} // namespace Norvane::JuceNorvaneLib
