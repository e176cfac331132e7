#pragma once
// The preset model of the whole product: a preset's parameter values, its
// identifier and, for containers, the identifiers of its children. Presets are
// values: a copy behaves as a copy of everything it holds (the float values are
// shared underneath until one of the copies changes them).
#include "Preset/PresetPlaylists.h"
#include "Preset/PresetVocabulary.h"
#include "Preset/SharedValueMap.h"

#include <boost/filesystem/path.hpp>

#include <array>
#include <cstdint>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

class RegularFileReader;

namespace Norvane::JuceNorvaneLib {

class PresetDataId {
  public:
    PresetDataId() = default;
    PresetDataId(const std::string& pack, const std::string& name, const std::string& type,
                 const std::string& soundDesigner);

    // Name, sound designer, pack, type, instrument, favourite, characteristics
    // (in order), comment, factory flag, save time, product version, flag bytes
    // and mode. Variation, product ids, extra text and metadata do not count.
    bool operator==(const PresetDataId& other) const;
    bool operator!=(const PresetDataId& other) const { return !(*this == other); }

    // Debug form used by every log record that names a preset.
    std::string ToString() const;
    std::string ModeText() const;

    // root / "Factory" or "User" / pack / name. Pack and name are made safe as
    // path components first, so the result never leaves root.
    std::string BuildFilePath(const std::string& root) const;
    std::string GetSampleDuration(const std::string& defaultText) const;
    // Replaces an old type name by its current one.
    bool UpdateTypeName();

    // Reads only the identifier of a preset file (the name and pack are taken
    // from the path, the favourite mark of a factory preset from its side file).
    bool LoadFromPresetFile(const std::string& path);
    // Same; without the factory side file when readSideFile is false (for a
    // caller that knows the side folder of the file's bank is missing).
    bool LoadFromPresetFile(const std::string& path, bool readSideFile);
    // Same, from the file at path already opened (a scan takes its time from
    // the same descriptor).
    bool LoadFromPresetFile(RegularFileReader& file, const std::string& path, bool readSideFile);
    bool ReadFactoryModifiedInfo(const std::string& presetPath);
    // Throws when the side file cannot be written.
    void WriteFactoryModifiedInfo(const std::string& presetPath) const;

    std::string mName;
    std::string mPack;
    int32_t mInstrumentId = 0;
    std::string mSoundDesigner;
    std::string mType{kUnknownType};
    std::vector<std::string> mCharacteristics;
    bool mIsFactory = false;
    bool mIsFavorite = false;
    std::string mComment;
    uint64_t mLastSaveTime = 0; // seconds since 1970
    std::string mProductVersion;
    int32_t mVariationIndex = -1;
    std::array<uint8_t, 3> mFlagBytes{};
    int32_t mMode = 0; // 0 single, 1 multi, 2 converted into one slot
    std::vector<int32_t> mProductIds;
    std::string mExtraText;
    std::map<std::string, std::string> mMetadata;
};

class PresetData {
  public:
    PresetData() = default;

    // The stored value; an absent name is created with 0.
    float& GetFloatValue(const std::string& name) { return mFloatValues[name]; }
    void SetStringValue(const std::string& name, const std::string& value) { mStringValues[name] = value; }

    std::string IdToString() const { return mId.ToString(); }
    // IdToString, then one " Single - " line per child identifier.
    std::string ToStringWithChildren() const;

    int32_t GetSingleInstrumentId() const;
    int32_t GetSlotInstrumentId(int32_t slot) const;
    bool UpdateInstrumentVariation();
    bool UpdateTypeNames();

    // True when both float maps hold the same names in order with values closer
    // than 1e-5; logs the first difference.
    bool HasSameFloatValues(const PresetData& other) const;

    // Single and multi forms. Each returns false and leaves the preset as it was
    // when it refuses.
    bool ConvertPresetToPolyvaultSlot(int32_t slot, int32_t mode);
    bool ConvertPolyvaultSlotToPluginSingle(int32_t slot);
    bool RemoveSlot(int32_t slot);
    bool ConvertPresetChildXToChildY(int32_t x, int32_t y);

    // Files. Reading never writes; writing goes through a temporary file that is
    // verified before it replaces the old one.
    static bool ReadPresetFile(const std::string& path, PresetData& preset, bool checkAgainstPath,
                               bool updateTypeNames);
    static bool WritePresetFile(const std::string& path, const PresetData& preset);
    bool SaveToFile(const std::string& root) const;
    // Takes the name and pack of the identifier from the path of its file.
    // Returns true when something changed. The file itself is left alone.
    static bool CheckPresetDataAgainstFileSystem(const std::string& path, PresetDataId& id);

    // Shared with the copies of this preset until one changes (a preset of
    // thousands of values is loaded by every instance).
    SharedValueMap<float> mFloatValues;
    std::map<std::string, std::string> mStringValues;
    PresetDataId mId;
    std::vector<PresetDataId> mChildrenIds;
    std::vector<std::vector<PresetDataId>> mGrandChildrenIds;
};

// A preset holding nothing, for readers of a preset that may not be there.
inline const PresetData& EmptyPresetData()
{
    static const PresetData empty;
    return empty;
}

// The favourite mark of a factory preset, kept in a side file apart from the
// read-only factory file.
struct PresetDataFactoryModified {
    bool mIsFavorite = false;
};

// Reads only the leading identifier of a preset archive.
struct PresetDataParseHelper {
    std::map<std::string, float> mFloatValues;
    std::map<std::string, std::string> mStringValues;
    PresetDataId mId;
};

// One additional file of a preset bundle: where it is on disk and where it goes
// inside the bundle.
struct FileToExport {
    boost::filesystem::path mSourcePath;
    boost::filesystem::path mBundlePath;
};

// One additional file taken from a bundle: its path inside the bundle and its bytes.
struct FileToImport {
    boost::filesystem::path mPath;
    std::string mData;
};

// Stream functions. Loading lets the archive's exceptions through; a preset of
// a newer version is refused with a std::runtime_error.
void SavePresetDataToStream(std::ostream& stream, const PresetData& preset);
void LoadPresetDataFromStream(PresetData& preset, std::istream& stream);
// Identity-only reading of a preset archive.
void LoadPresetDataIdFromStream(PresetDataId& id, std::istream& stream);
void SavePlaylistsToStream(std::ostream& stream, const SPlaylists& playlists);
void LoadPlaylistsFromStream(SPlaylists& playlists, std::istream& stream);
void SaveFactoryModifiedToStream(std::ostream& stream, const PresetDataFactoryModified& info);
void LoadFactoryModifiedFromStream(PresetDataFactoryModified& info, std::istream& stream);
void SaveFilesToImportToStream(std::ostream& stream, const std::vector<FileToImport>& files);
void LoadFilesToImportFromStream(std::vector<FileToImport>& files, std::istream& stream);

} // namespace Norvane::JuceNorvaneLib
