/*
 * Builds the paths under which presets are kept, and reads and writes the files there. Reading has
 * two routes: ReadPresetFile loads a whole preset, LoadFromPresetFile just its identifier. Both
 * can let the file's place on disk override the stored name and pack, and for factory presets take
 * the favourite mark from a side file in a parallel folder tree. Writing goes through a
 * TemporaryFile in the target's folder, which is renamed over the target as the last step. Whole
 * presets report most failures by a logged message and false, while writing a side file throws.
 */
#include "CException.h"
#include "CLog.h"
#include "PathTools.h"
#include "Preset/PresetData.h"
#include "Preset/PresetFolders.h"
#include "Preset/PresetTextArchive.h"
#include "Preset/ProductTableAccess.h"
#include "Resources.h"
#include "platform/Platform.h"

#include <boost/filesystem/operations.hpp>

#include <atomic>
#include <fstream>
#include <functional>
#include <sstream>

namespace Norvane::JuceNorvaneLib {

namespace fs = boost::filesystem;

namespace {
constexpr const char* kLogCategory = "preset";

// The path in double quotes, with '"' and '&' escaped by '&'.
std::string Quoted(const std::string& path)
{
    std::string text = "\"";
    for (char c : path) {
        // A path a&b comes out as "a&&b", and a quote inside the path as &", so the closing quote
        // can be told from one that belongs to the path.
        if (c == '"' || c == '&')
            text += '&';
        text += c;
    }
    return text + "\"";
}

// Uses the error_code form so that it does not throw; a path whose state cannot be queried counts
// as missing.
bool Exists(const fs::path& path)
{
    boost::system::error_code ec;
    return fs::exists(path, ec) && !ec;
}

// A file beside the target that is removed unless it was moved into place.
class TemporaryFile {
  public:
    explicit TemporaryFile(const fs::path& target)
    {
        // One counter for all instances: two temporaries made by the same thread, even for the
        // same target, get different names.
        static std::atomic<uint64_t> counter{0};
        // The folder is the target's own, so the later rename stays within one folder and need not
        // copy data between volumes. Thread 17 with counter 0 gives ".preset-saving-17-0". Only
        // the name is made here; the file appears when a stream opens it.
        mPath = target.parent_path() /
                (".preset-saving-" + std::to_string(Platform::CurrentThreadId()) + "-" + std::to_string(counter++));
    }
    ~TemporaryFile()
    {
        if (mPath.empty())
            return;
        // A destructor must not throw, so a failed removal is dropped here. A file that was never
        // created is no error either.
        boost::system::error_code ec;
        fs::remove(mPath, ec);
    }
    // Two copies would hold the same path, and the first one destroyed would delete the file under
    // the other.
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const fs::path& GetPath() const { return mPath; }
    // Renames over the target; the error is left in ec.
    void MoveTo(const fs::path& target, boost::system::error_code& ec)
    {
        fs::rename(mPath, target, ec);
        // An empty path tells the destructor that there is nothing left to remove. After a failed
        // rename the path stays, so the temporary file is still deleted.
        if (!ec)
            mPath.clear();
    }

  private:
    fs::path mPath;
};

// Compares the identifier, the values and both lists of child identifiers; WritePresetFile lets
// the new file replace the old one only if this holds.
bool SameAsWritten(const PresetData& written, const PresetData& read)
{
    return written.mId == read.mId && written.mFloatValues.size() == read.mFloatValues.size() &&
           written.HasSameFloatValues(read) && written.mStringValues == read.mStringValues &&
           written.mChildrenIds == read.mChildrenIds && written.mGrandChildrenIds == read.mGrandChildrenIds;
}
} // namespace

// ---------------------------------------------------------------- folders

std::string AppendPathComponent(const std::string& path, const std::string& component)
{
    if (component.empty())
        return path;
    // Without this case an empty path would give "/name", which is an absolute path.
    if (path.empty())
        return component;
    const char last = path.back();
    if (last == ':' || last == '/' || last == '\\')
        return path + component;
    return path + "/" + component;
}

bool IsSafePresetPathComponent(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // The length 3 is needed: built from the plain literal, the string would end at the NUL and
    // that byte would not be searched for.
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::string MakeSafePresetPathComponent(const std::string& name)
{
    if (name == ".")
        return "_";
    if (name == "..")
        return "__";
    // "A/B" becomes "A_B". The change cannot be undone from the result, and an empty name stays
    // empty.
    std::string safe = name;
    for (char& c : safe)
        if (c == '/' || c == '\\' || c == '\0')
            c = '_';
    return safe;
}

std::string GetPresetsFolder()
{
    Resources& resources = Resources::GetInstance();
    const std::string folder = resources.GetUserDataPath(UserData::kPresetsFolder);
    if (folder.empty()) {
        const std::string message = "Presets folder unknown: no data folder";
        NV_LOG_LOC("description", kLogError, message);
        NV_THROW(message);
    }
    // An unwritable data folder has been reported once; its presets are still read.
    if (resources.IsUserDataWritable() && !Exists(folder))
        fs::create_directories(folder);
    NV_LOG("description", kLogInfo, "[CONF] Presets located on ", folder);
    return folder;
}

std::string GetFactoryOrUserFolderName(bool isFactory)
{
    return std::string(isFactory ? kFactoryText : kUserText);
}

std::string GetProductPresetsFolder(const std::string& presetsFolder, int32_t productId)
{
    return AppendPathComponent(presetsFolder, ProductTableAccess::GetProductLabel(productId));
}

std::string GetBankFolder(const std::string& presetsFolder, int32_t productId, bool isFactory, const std::string& pack)
{
    // Pack "A/B" of a user preset gives product folder/User/A_B. With an empty pack
    // AppendPathComponent adds nothing, so the result is the "Factory" or "User" folder itself.
    const std::string product = GetProductPresetsFolder(presetsFolder, productId);
    return AppendPathComponent(AppendPathComponent(product, GetFactoryOrUserFolderName(isFactory)),
                               MakeSafePresetPathComponent(pack));
}

std::string GetFactoryModifiedInfoPath(const std::string& presetPath)
{
    // Separators are made native first, because the parent_path steps below split the path by the
    // platform's rules.
    const fs::path file(Platform::ToNativeSeparators(presetPath));
    const fs::path pack = file.parent_path();
    const fs::path factoryOrUser = pack.parent_path();
    const fs::path product = factoryOrUser.parent_path();
    const fs::path root = product.parent_path();
    // "Synth/Factory/Bank/Lead" has nothing above the product folder, so root is empty and no side
    // path exists. Callers must test for the empty result.
    if (root.empty() || !file.has_filename() || !pack.has_filename() || !factoryOrUser.has_filename() ||
        !product.has_filename())
        return {};
    // "/data/Synth/Factory/Bank/Lead" gives "/data/FactoryEdit/Synth/Factory/Bank/Lead.info". The
    // suffix is appended and replaces no extension, so "Lead.v2" becomes "Lead.v2.info".
    return (root / std::string(kFactoryEditText) / product.filename() / factoryOrUser.filename() / pack.filename() /
            (file.filename().string() + ".info"))
        .string();
}

// ---------------------------------------------------------------- reading

bool PresetData::CheckPresetDataAgainstFileSystem(const std::string& path, PresetDataId& id)
{
    // The last component is the name and the folder above it the pack: ".../User/Bass/Deep" gives
    // name "Deep" and pack "Bass", whatever the file says. A renamed or moved file thus shows up
    // under its new place. The result is true only when the identifier was changed.
    const std::string name = GetFileName(path);
    const std::string pack = GetFileName(GetParentFolder(path));
    if (id.mName == name && id.mPack == pack)
        return false;
    NV_LOG(kLogCategory, kLogNotice, "preset name and pack taken from its path : ", path, " (stored name ", id.mName,
           ", pack ", id.mPack, ")");
    id.mName = name;
    id.mPack = pack;
    return true;
}

bool PresetData::ReadPresetFile(const std::string& path, PresetData& preset, bool checkAgainstPath,
                                bool updateTypeNames)
{
    std::string bytes, errorText;
    // Both failure returns below come before the preset is touched, so the caller's object is
    // unchanged by them.
    const FileReadStatus status = ReadRegularFile(path, kMaxPresetFileBytes, bytes, errorText);
    if (status == FileReadStatus::kMissing) {
        NV_LOG_LOC(kLogCategory, kLogError, "Could not read preset. File not found: ", path);
        return false;
    }
    if (status != FileReadStatus::kRead) {
        NV_LOG_LOC(kLogCategory, kLogError, "Could not read preset: ", errorText);
        return false;
    }
    std::istringstream file(std::move(bytes));
    try {
        // Loads straight into the caller's object. If this or a later step throws, the preset may
        // be partly filled and must not be used after a false result.
        LoadPresetDataFromStream(preset, file);
        if (checkAgainstPath)
            CheckPresetDataAgainstFileSystem(path, preset.mId);
        // The result is ignored on purpose of the rule that a side file is optional: without a
        // readable one, the mark stored in the preset itself stays.
        if (preset.mId.mIsFactory)
            preset.mId.ReadFactoryModifiedInfo(path);
        // -1 is the one value that makes the variation be worked out here; any other stored index
        // is kept.
        if (preset.mId.mVariationIndex == -1)
            preset.UpdateInstrumentVariation();
        if (updateTypeNames)
            preset.UpdateTypeNames();
        NV_LOG(kLogCategory, kLogInfo, "+ preset ", preset.mId.mName, " in bank ", preset.mId.mPack, " from file ",
               path);
        return true;
    } catch (const std::exception& e) {
        NV_LOG_LOC(kLogCategory, kLogError, "Invalid preset : could not read data ", GetFileName(GetParentFolder(path)),
                   " ", GetFileName(path));
        NV_LOG(kLogCategory, kLogError, "Invalid preset : ", path, " : ", e.what());
    } catch (...) {
        NV_LOG_LOC(kLogCategory, kLogError, "Invalid preset : could not read data ", GetFileName(GetParentFolder(path)),
                   " ", GetFileName(path));
    }
    return false;
}

bool PresetDataId::LoadFromPresetFile(const std::string& path)
{
    return LoadFromPresetFile(path, true);
}

bool PresetDataId::LoadFromPresetFile(const std::string& path, bool readSideFile)
{
    RegularFileReader file(path, kMaxPresetFileBytes);
    return LoadFromPresetFile(file, path, readSideFile);
}

bool PresetDataId::LoadFromPresetFile(RegularFileReader& file, const std::string& path, bool readSideFile)
{
    // Only the beginning of the file is read: a FIFO or a device in its place is no preset.
    if (!file.IsOpen())
        return false;
    try {
        // Everything is done on a local identifier that is moved into this object at the end, so a
        // failure leaves the object as it was.
        PresetDataId read;
        LoadPresetDataIdFromStream(read, file.Stream());
        PresetData::CheckPresetDataAgainstFileSystem(path, read);
        // With readSideFile false the favourite mark is the one stored in the preset file, which
        // saves opening a second file for each factory preset.
        if (read.mIsFactory && readSideFile)
            read.ReadFactoryModifiedInfo(path);
        read.UpdateTypeName();
        *this = std::move(read);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool PresetDataId::ReadFactoryModifiedInfo(const std::string& presetPath)
{
    const std::string sidePath = GetFactoryModifiedInfoPath(presetPath);
    if (sidePath.empty() || !CanOpenForReading(sidePath))
        return false;
    std::ifstream file(sidePath, std::ios::binary);
    if (!file)
        return false;
    try {
        // The mark is copied only after the whole record has loaded; on a false result mIsFavorite
        // keeps its value.
        PresetDataFactoryModified info;
        LoadFactoryModifiedFromStream(info, file);
        mIsFavorite = info.mIsFavorite;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// ---------------------------------------------------------------- writing

void PresetDataId::WriteFactoryModifiedInfo(const std::string& presetPath) const
{
    const std::string sidePath = GetFactoryModifiedInfoPath(presetPath);
    if (sidePath.empty())
        NV_THROW("No favourite side file for a preset path without product, folder and pack: " + presetPath);
    const fs::path target(sidePath);
    // The temporary file is opened in this folder, so the folder has to exist before the stream
    // below is made.
    fs::create_directories(target.parent_path());
    TemporaryFile temporary(target);
    {
        std::ofstream file(temporary.GetPath().string(), std::ios::binary | std::ios::trunc);
        PresetDataFactoryModified info;
        info.mIsFavorite = mIsFavorite;
        SaveFactoryModifiedToStream(file, info);
        // Buffered bytes may reach the disk only on close, so the stream is tested after it. The
        // block also ends the stream's life before the rename.
        file.close();
        if (!file)
            throw Archive::ArchiveError(Archive::ArchiveError::kOutputStreamError, sidePath);
    }
    boost::system::error_code ec;
    temporary.MoveTo(target, ec);
    if (ec)
        throw fs::filesystem_error("Cannot replace the favourite side file", target, ec);
}

// Writes, reads back, compares, then renames. Failures in these steps give false, while
// create_directories stands outside the try blocks and its exception reaches the caller.
bool PresetData::WritePresetFile(const std::string& path, const PresetData& preset)
{
    const fs::path target(path);
    if (Exists(target))
        NV_LOG(kLogCategory, kLogInfo, "Writing preset to a file that already exists.", Quoted(path));
    if (target.has_parent_path())
        fs::create_directories(target.parent_path());

    // The new preset goes to a temporary file beside the old one and replaces it
    // only once it reads back equal, so a failed save keeps the old file.
    TemporaryFile temporary(target);
    try {
        std::ofstream file(temporary.GetPath().string(), std::ios::binary | std::ios::trunc);
        if (!file)
            NV_LOG_LOC(kLogCategory, kLogError,
                       "could not reopen preset for save for error checking permissions: ", path);
        else
            NV_LOG(kLogCategory, kLogNotice, "save preset to file : ", path);
        // A stream that did not open is logged above but not returned on; it stays in a failed
        // state, so the test after close still ends in the catch below.
        SavePresetDataToStream(file, preset);
        file.close();
        if (!file)
            throw Archive::ArchiveError(Archive::ArchiveError::kOutputStreamError);
    } catch (const std::exception& e) {
        NV_LOG_LOC(kLogCategory, kLogError, "Failed to write data to ", Quoted(path), " with error : ", e.what());
        return false;
    } catch (...) {
        NV_LOG_LOC(kLogCategory, kLogError, "Failed to write data to ", Quoted(path));
        return false;
    }

    // The second stream reads from the file again, so what is compared went through the archive in
    // both directions. It is closed at the end of this block, since Windows can refuse to rename
    // an open file.
    try {
        std::ifstream file(temporary.GetPath().string(), std::ios::binary);
        if (!file)
            NV_LOG_LOC(kLogCategory, kLogError, "could not reopen preset after save for error checking: ", path);
        PresetData readBack;
        LoadPresetDataFromStream(readBack, file);
        if (!SameAsWritten(preset, readBack)) {
            NV_LOG_LOC(kLogCategory, kLogError, "error while writing preset ", preset.IdToString());
            return false;
        }
    } catch (const std::exception& e) {
        NV_LOG_LOC(kLogCategory, kLogError, "Failed to check for errors in file ", Quoted(path),
                   " with error : ", e.what());
        return false;
    } catch (...) {
        NV_LOG_LOC(kLogCategory, kLogError, "Failed to check for errors in file ", Quoted(path));
        return false;
    }

    // Up to here the target has not been changed; every earlier return drops the temporary file
    // through its destructor.
    boost::system::error_code ec;
    temporary.MoveTo(target, ec);
    if (ec) {
        NV_LOG_LOC(kLogCategory, kLogError, "Failed to write data to ", Quoted(path), " with error : ", ec.message());
        return false;
    }
    return true;
}

bool PresetData::SaveToFile(const std::string& root) const
{
    // Unfit names are refused here and not rewritten: a later read takes name and pack from the
    // path, so a rewritten name would come back as a different preset.
    if (!IsSafePresetPathComponent(mId.mName) || !IsSafePresetPathComponent(mId.mPack)) {
        NV_LOG_LOC(kLogCategory, kLogError, "can not save a preset that has no pack nor preset name : ", IdToString());
        return false;
    }
    return WritePresetFile(mId.BuildFilePath(root), *this);
}

} // namespace Norvane::JuceNorvaneLib
