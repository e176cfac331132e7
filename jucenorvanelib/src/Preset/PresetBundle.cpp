/*
 * Packs presets, the files that go with them and the playlists into one zip bundle, and unpacks
 * such a bundle again. A preset's entry holds the saved preset data first, then an optional list
 * of files; playlists have an entry of their own. Export builds the bundle in memory and writes it
 * to disk as its last step. Import gathers presets and playlists in local copies and hands them
 * over at the end, but the files reach the disk while the entries are read. In both directions the
 * callback sees a preset with its file list before that list is stored or installed.
 */
#include "Preset/PresetBundle.h"

#include "CLog.h"
#include "Preset/PresetFolders.h"
#include "Preset/PresetVocabulary.h"
#include "ZipFile.h"
#include "ZipPaths.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Norvane::JuceNorvaneLib {

namespace fs = boost::filesystem;

namespace {

constexpr const char* kLogCategory = "preset";
// Has the type std::streamoff so that std::min can compare it with the bytes left without a cast.
constexpr std::streamoff kReadChunkSize = 8192;

// One component of an entry name that standard tools extract inside their
// target folder: no separator, no "." or "..", no drive colon, never empty.
std::string EntryNameComponent(const std::string& text)
{
    std::string safe = MakeSafePresetPathComponent(text);
    std::replace(safe.begin(), safe.end(), ':', '_');
    return safe.empty() ? "_" : safe;
}

// The slash put in here is the one separator in the name, since both parts are cleaned first: pack
// and preset become one folder and one file when the bundle is extracted.
std::string EntryName(const PresetDataId& id)
{
    return EntryNameComponent(id.mPack) + "/" + EntryNameComponent(id.mName);
}

// "Bass  " becomes "Bass". For text made of spaces alone, find_last_not_of returns npos, npos + 1
// wraps to 0 and the whole string is erased.
void RemoveTrailingSpaces(std::string& text)
{
    if (!text.empty() && text.back() == ' ')
        text.erase(text.find_last_not_of(' ') + 1);
}

// "\\" counts as a separator in bundle paths, as it does in ZipPaths.
fs::path GenericPath(const fs::path& path)
{
    std::string text = path.string();
    std::replace(text.begin(), text.end(), '\\', '/');
    return fs::path(text);
}

// Tells Import whether a file already in place is the same as the one in the bundle.
// symlink_status does not follow links, so a link counts as different even if it leads to equal
// bytes. Sizes are compared first, which spares reading a file that cannot match.
bool IsFileWithBytes(const fs::path& path, const std::string& bytes)
{
    boost::system::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(path, ec)) || fs::file_size(path, ec) != bytes.size() || ec)
        return false;
    std::ifstream file(path.string(), std::ios::binary);
    std::string existing(bytes.size(), '\0');
    file.read(existing.data(), static_cast<std::streamsize>(existing.size()));
    return file.gcount() == static_cast<std::streamsize>(bytes.size()) && existing == bytes;
}

} // namespace

// Reads the whole stream from its beginning, wherever it stood before, so the stream must be
// seekable. An empty stream gives an empty string; a failed seek or a short read throws.
std::string ReadStreamToString(std::istream& stream)
{
    stream.seekg(0, std::ios_base::end);
    const std::streamoff length = stream.tellg();
    stream.seekg(0, std::ios_base::beg);
    if (length < 0 || stream.fail())
        throw std::runtime_error("Failed to read file.");

    std::string bytes(static_cast<size_t>(length), '\0');
    std::streamoff done = 0;
    while (stream.good() && done < length) {
        // The last chunk is cut to what is left, so no read runs past the end: 20000 bytes are
        // read as 8192, 8192 and 3616.
        const auto chunk = static_cast<std::streamsize>(std::min(kReadChunkSize, length - done));
        stream.read(bytes.data() + done, chunk);
        if (stream.gcount() != chunk)
            throw std::runtime_error("Failed to read file.");
        done += chunk;
    }
    if (done < length)
        throw std::runtime_error("Failed to read file.");
    return bytes;
}

void AddFilesToStream(std::ostream& stream, const std::vector<FileToExport>& files)
{
    // With nothing written here the entry ends right after the preset data, which Import takes as
    // "no files".
    if (files.empty())
        return;
    // The files are read in full before the list is written, so one that can't be read is logged
    // and left out without spoiling the list for the others.
    std::vector<FileToImport> read;
    for (const FileToExport& file : files) {
        // A bundle path that would leave the target folder is refused by every import.
        if (!zip::IsConfinedPath(file.mBundlePath.string())) {
            NV_LOG_LOC(kLogCategory, kLogError, "Couldn't export additional file: ", file.mSourcePath.string(), " as ",
                       file.mBundlePath.string());
            continue;
        }
        boost::system::error_code ec;
        const fs::file_status status = fs::status(file.mSourcePath, ec);
        if (!fs::exists(status)) {
            NV_LOG_LOC(kLogCategory, kLogError, "Couldn't find file to export: ", file.mSourcePath.string());
            continue;
        }
        std::ifstream source;
        // A folder or other special file is not opened, and so ends in the same error as an
        // unreadable file below.
        if (fs::is_regular_file(status))
            source.open(file.mSourcePath.string(), std::ios::binary);
        const uintmax_t size = source.is_open() ? fs::file_size(file.mSourcePath, ec) : 0;
        if (!source.is_open() || ec || size > zip::kMaxSize) {
            NV_LOG_LOC(kLogCategory, kLogError, "Failed to read file for export: ", file.mSourcePath.string());
            continue;
        }
        try {
            read.push_back(FileToImport{file.mBundlePath, ReadStreamToString(source)});
        } catch (const std::exception&) {
            NV_LOG_LOC(kLogCategory, kLogError, "Failed to read file for export: ", file.mSourcePath.string());
        }
    }
    if (!read.empty())
        SaveFilesToImportToStream(stream, read);
}

bool Export(const fs::path& bundlePath, std::vector<PresetData>& presets, const SPlaylists& playlists,
            const ExportCallback& callback)
{
    boost::system::error_code ec;
    if (fs::exists(fs::symlink_status(bundlePath, ec)))
        NV_LOG_LOC(kLogCategory, kLogError,
                   "This file is already existing, delete it before exporting: ", bundlePath.string());

    try {
        zip::ZipFile bundle;
        for (PresetData& preset : presets) {
            // Taken before the conversion and the callback, so changes they make to the preset
            // don't affect the entry name.
            const std::string entryName = EntryName(preset.mId);
            if (preset.mId.mInstrumentId == 1 && preset.mId.mMode == 0)
                preset.ConvertPolyvaultSlotToPluginSingle(1);
            std::vector<FileToExport> files;
            if (callback)
                callback(preset, files);
            // The first preset with a given entry name stays and later ones are left out. The
            // callback has already run for them by then.
            if (bundle.mData.count(entryName) != 0)
                continue;

            std::stringstream entry;
            // The order matters: Import loads the preset first and looks for the file list where
            // the preset data stopped.
            SavePresetDataToStream(entry, preset);
            AddFilesToStream(entry, files);
            if (!bundle.AddFile(entryName, entry)) {
                NV_LOG_LOC(kLogCategory, kLogError, "Couldn't export preset ", preset.IdToString(), " as ", entryName);
                return false;
            }
        }
        // An empty set of playlists gets no entry, so importing such a bundle leaves the
        // receiver's playlists as they are.
        if (!playlists.mPlaylists.empty()) {
            std::stringstream entry;
            SavePlaylistsToStream(entry, playlists);
            if (!bundle.AddFile(GetPlaylistEntryName(), entry)) {
                NV_LOG_LOC(kLogCategory, kLogError, "Couldn't export the playlists");
                return false;
            }
        }
        if (!zip::WriteToFile(bundlePath, bundle)) {
            NV_LOG_LOC(kLogCategory, kLogError, "Couldn't write the preset bundle ", bundlePath.string());
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        NV_LOG_LOC(kLogCategory, kLogError, "Couldn't export the preset bundle ", bundlePath.string(),
                   " with error : ", e.what());
        return false;
    }
}

bool Import(const fs::path& bundlePath, std::vector<PresetData>& presets, SPlaylists& playlists,
            const ImportCallback& callback, const fs::path& filesFolder, BundleImportResult* result)
{
    boost::system::error_code ec;
    if (!fs::is_regular_file(fs::status(bundlePath, ec))) {
        NV_LOG_LOC(kLogCategory, kLogError, "can only import regular files : ", bundlePath.string());
        return false;
    }

    zip::ZipFile bundle;
    {
        std::ifstream file(bundlePath.string(), std::ios::binary);
        if (!file) {
            NV_LOG_LOC(kLogCategory, kLogError, "can not open the bundle file : ", bundlePath.string());
            return false;
        }
        bundle.Read(file);
    }

    // New presets are appended to a copy, so the caller's list stays unchanged if the import
    // fails, and existing presets keep their positions.
    std::vector<PresetData> imported = presets;
    imported.reserve(presets.size() + bundle.mData.size());
    SPlaylists importedPlaylists;
    bool hasPlaylists = false;
    BundleImportResult outcome;

    for (const auto& [name, bytes] : bundle.mData) {
        // One try per entry: a damaged entry is logged and the remaining ones are still imported.
        try {
            std::istringstream entry(bytes);
            if (name == GetPlaylistEntryName()) {
                // Loaded into a temporary, so playlists that fail part way are dropped and
                // hasPlaylists stays false.
                SPlaylists read;
                LoadPlaylistsFromStream(read, entry);
                importedPlaylists = std::move(read);
                hasPlaylists = true;
                continue;
            }

            PresetData preset;
            LoadPresetDataFromStream(preset, entry);
            RemoveTrailingSpaces(preset.mId.mPack);
            RemoveTrailingSpaces(preset.mId.mName);
            // Names made of spaces alone are empty by now; a preset with neither pack nor name is
            // skipped without an error.
            if (preset.mId.mPack.empty() && preset.mId.mName.empty())
                continue;

            std::vector<FileToImport> files;
            // The position where the preset data stopped, or -1 if the stream has failed, in which
            // case no list is looked for.
            const std::streamoff end = entry ? std::streamoff(entry.tellg()) : std::streamoff(-1);
            if (end >= 0 && bytes.size() - static_cast<size_t>(end) >= 2) {
                // All or nothing: no file of a list that fails part way is written.
                try {
                    std::vector<FileToImport> read;
                    LoadFilesToImportFromStream(read, entry);
                    files = std::move(read);
                } catch (const std::exception& e) {
                    // The preset itself is still imported, just without its files.
                    NV_LOG_LOC(kLogCategory, kLogError,
                               "Failed to read additional files in imported archive. With error : ", e.what());
                }
            }

            // Runs before the callback, so it is not handed paths that leave the folder. erase
            // returns the next element, hence no increment after it.
            for (auto file = files.begin(); file != files.end();) {
                if (zip::IsConfinedPath(file->mPath.string())) {
                    ++file;
                    continue;
                }
                NV_LOG_LOC(kLogCategory, kLogError, "Couldn't import additional file: ", file->mPath.string());
                outcome.mRefusedFiles.push_back(file->mPath);
                file = files.erase(file);
            }

            if (callback)
                callback(preset, files);

            // The callback decides where each file goes; it must still land inside the folder.
            for (const FileToImport& file : files) {
                // A file must lie in a subfolder: "Bell.wav" is refused, "Samples/Bell.wav" goes
                // on.
                if (GenericPath(file.mPath).parent_path().empty()) {
                    NV_LOG_LOC(kLogCategory, kLogError, "Additional file: ", file.mPath.string(),
                               " has an empty parent directory");
                    outcome.mRefusedFiles.push_back(file.mPath);
                    continue;
                }
                // Without a files folder the target stays empty, so each file is refused while the
                // preset is still imported.
                const fs::path target =
                    filesFolder.empty() ? fs::path() : zip::ResolveInFolder(filesFolder, file.mPath);
                if (target.empty()) {
                    NV_LOG_LOC(kLogCategory, kLogError, "Couldn't import additional file: ", file.mPath.string(),
                               " (it does not stay inside ", filesFolder.string(), ")");
                    outcome.mRefusedFiles.push_back(file.mPath);
                    continue;
                }
                // Looks at the link itself, so even a link that leads nowhere counts as an
                // existing file and is not written through.
                if (fs::exists(fs::symlink_status(target, ec))) {
                    if (IsFileWithBytes(target, file.mData)) {
                        // An identical file counts as installed, so importing the same bundle
                        // twice reports no conflict.
                        outcome.mInstalledFiles.push_back(target);
                        continue;
                    }
                    NV_LOG_LOC(kLogCategory, kLogError, "Couldn't import additional file: ", file.mPath.string(),
                               " (a different file exists there and is kept)");
                    outcome.mRefusedFiles.push_back(file.mPath);
                    continue;
                }
                if (!zip::WriteFileInFolder(filesFolder, file.mPath, file.mData, false)) {
                    NV_LOG_LOC(kLogCategory, kLogError, "Couldn't import additional file: ", file.mPath.string());
                    outcome.mRefusedFiles.push_back(file.mPath);
                    continue;
                }
                outcome.mInstalledFiles.push_back(target);
            }

            imported.push_back(std::move(preset));
        } catch (const std::exception& e) {
            NV_LOG_LOC(kLogCategory, kLogError, "Couldn't import file: ", name, " with error : ", e.what());
        }
    }

    // Counts the presets added: 40 before and 43 now gives 3.
    outcome.mPresetCount = imported.size() - presets.size();
    outcome.mHasPlaylists = hasPlaylists;
    // Filled in before the test below, so the caller learns of refused files even when nothing was
    // imported. The early returns above leave it untouched.
    if (result)
        *result = outcome;
    if (outcome.mPresetCount == 0 && !hasPlaylists) {
        NV_LOG_LOC(kLogCategory, kLogError, "Nothing could be imported from ", bundlePath.string());
        return false;
    }
    // From here on the import counts as done. Presets are added to the caller's list, whereas
    // playlists replace the caller's, and just when the bundle held some.
    presets = std::move(imported);
    if (hasPlaylists)
        playlists = std::move(importedPlaylists);
    return true;
}

} // namespace Norvane::JuceNorvaneLib
