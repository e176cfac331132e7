/*
 * Locates the files a plug-in reads and writes, by two separate routes. Shipped files are searched
 * for through an ordered folder list: the resources folder first, then front, built-in and added
 * folders. User files have fixed places below the data root, taken from one table, and an old
 * in-bundle copy is brought over the first time such a file is asked for. Writing callers go
 * through PrepareUserFile, which depends on a single write probe of the data folder. mMutex guards
 * the resources, front and added folders, and mMigrationMutex keeps one migration running at a
 * time; mMutex is not recursive, so no method that locks it may be called while it is held.
 */
#include "Resources.h"

#include "CLog.h"
#include "PathTools.h"
#include "platform/Platform.h"

#include <boost/filesystem/operations.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace Norvane {

namespace {

// Where each kind of user data lies, relative to the maker folder
// <data root>/Norvane or to the product folder below it, and where older
// versions kept it relative to the bundle folder (null: nothing to bring over).
struct UserDataPlace {
    UserData mWhat;
    bool mInProductFolder;
    // Decides what PrepareUserFile creates: the path itself when true, otherwise only the folder
    // that is to hold the file.
    bool mIsFolder;
    const char* mName;
    const char* mOldNameInBundle;
};

// The first row doubles as the answer of PlaceOf for a kind without a row, so moving it changes
// that fallback.
constexpr UserDataPlace kUserDataPlaces[] = {
    {UserData::kPreferences, true, false, "tmp/plugin.pref.xml", "tmp/plugin.pref.xml"},
    {UserData::kMidiConfigurations, true, false, "tmp/plugin.prefmidi.xml", "tmp/plugin.prefmidi.xml"},
    {UserData::kTemporaryFolder, true, true, "tmp", nullptr},
    // The user presets of an old in-bundle presets folder come over with the factory presets' installation.
    {UserData::kPresetsFolder, false, true, "Presets", nullptr},
    {UserData::kPlaylists, false, false, "Presets/User/plugin.playlist.xml", "User/plugin.playlist.xml"},
    {UserData::kSamplesFolder, false, true, "Samples", nullptr},
    {UserData::kComputedSamples, false, true, "ComputedSamples", nullptr},
    {UserData::kSoundDesignMode, false, false, "sounddesignmode.txt", nullptr},
};

const UserDataPlace& PlaceOf(UserData what)
{
    for (const UserDataPlace& place : kUserDataPlaces)
        if (place.mWhat == what)
            return place;
    return kUserDataPlaces[0];
}

// Old in-bundle files already brought over, one path per line.
constexpr const char* kMigrationRecord = "migrated.txt";

} // namespace

Resources::Resources()
{
    std::string folder;
    const bool found = GetSystemFolder(folder, 0);
    NV_LOG("description", kLogInfo, "[CONF] ProgramData Path : ", folder);
    if (!found)
        NV_LOG("description", kLogError, "[CONF] ProgramData not found - Path : ", folder);
    // GetSystemFolder leaves the string untouched on failure, so an unknown data root stays empty
    // here. UserDataPath, IsInUserDataFolder and the write probe test for that empty value.
    mProgramDataFolder = RemoveTrailingSeparators(folder);

    const std::string module = GetDyLibFullPath();
    NV_LOG("description", kLogNotice, "[CONF] GetDyLibFullPath filename:", module);
    if (!module.empty()) {
        // The product name comes from the module's file name, "/opt/x/Foo.so" giving "Foo". It
        // names the product's data folder, so renaming the module makes the product look for its
        // user files in another folder.
        mProductName = RemoveExtension(GetFileName(module));
        NV_LOG("description", kLogNotice, "[CONF] productname:", mProductName);
    } else {
        NV_LOG("description", kLogNotice, "[CONF] DyLibFullPath not found - Path : ", module);
    }
}

bool Resources::BuildSearchFolders()
{
    // Several threads may run the first search at once: one builds, the others wait.
    std::call_once(mBuildOnce, [this] {
        const std::string sep = GetSeparator();
        const std::string module = GetDyLibFullPath();
        const std::string entry1 = GetParentFolder(module) + sep;
        NV_LOG("description", kLogNotice, "[CONF] Get Current Binary Folder absolute path:", entry1);
        // Order matters: FindFile returns the first hit, so an earlier entry hides a file of the
        // same name in a later one. Entries other than the empty one end in a separator, because
        // lookups append the relative name directly.
        mSearchFolders.push_back(entry1);
        mSearchFolders.push_back(entry1 + "resources" + sep);
        mSearchFolders.push_back(GetParentFolder(entry1) + sep + "resources" + sep);
        mSearchFolders.push_back(GetParentFolder(entry1) + sep);
        // With the empty entry the relative name is tried as given, against the working directory.
        // FindInBundleFolders skips it, since it does not start with "/".
        mSearchFolders.push_back("");
        // Three levels above the module file: "/w/out/bin/a.so" gives "/w/data/resources/".
        const std::string entry6 =
            GetParentFolder(GetParentFolder(GetParentFolder(module))) + sep + "data" + sep + "resources" + sep;
        NV_LOG("description", kLogNotice, "[CONF] Get Working copy resources folder:", entry6);
        mSearchFolders.push_back(entry6);
        const std::string entry7 = mProgramDataFolder + sep + "Norvane" + sep + mProductName + sep;
        NV_LOG("description", kLogNotice, "[CONF] Get Program Data Product Absolute path:", entry7);
        mSearchFolders.push_back(entry7);
        mSearchFolders.push_back(entry7 + sep + "resources" + sep);
    });
    return true;
}

std::vector<std::string> Resources::GetSearchFolders()
{
    // Must come before the lock and the copy, since the built-in list is empty until the first
    // build. The caller receives a copy of the joined lists, so it can touch the disk without
    // holding mMutex.
    BuildSearchFolders();
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<std::string> folders = mFrontFolders;
    folders.insert(folders.end(), mSearchFolders.begin(), mSearchFolders.end());
    folders.insert(folders.end(), mAddedFolders.begin(), mAddedFolders.end());
    return folders;
}

// Front placement moves a folder to the head and also makes it the resources folder: adding A and
// then B in front gives B, A with B as resources folder. Any other placement appends the folder,
// and does nothing when one of the three lists already has it.
void Resources::AddNewResourcesPath(const std::string& folder, PathPlacement placement)
{
    std::string entry = Norvane::Platform::ToNativeSeparators(folder);
    if (!entry.empty() && entry.back() != '/')
        entry += '/';
    // The duplicate test below compares against the built-in list, so that list has to exist
    // first.
    BuildSearchFolders();
    if (placement == PathPlacement::kFront) {
        NV_LOG("description", kLogInfo, "AddNewResourcesPath : ", entry);
        std::lock_guard<std::mutex> lock(mMutex);
        // Erasing the folder from both lists before the insertion makes a repeated call a move,
        // not a second entry.
        std::erase(mAddedFolders, entry);
        std::erase(mFrontFolders, entry);
        mFrontFolders.insert(mFrontFolders.begin(), entry);
        mResourcesFolder = entry;
        return;
    }
    // The built-in list is complete once BuildSearchFolders has returned and is not changed
    // afterwards, so it is read here without the lock. The front and added lists can change at any
    // time and need it.
    if (std::find(mSearchFolders.begin(), mSearchFolders.end(), entry) != mSearchFolders.end())
        return;
    std::lock_guard<std::mutex> lock(mMutex);
    if (std::find(mAddedFolders.begin(), mAddedFolders.end(), entry) != mAddedFolders.end() ||
        std::find(mFrontFolders.begin(), mFrontFolders.end(), entry) != mFrontFolders.end())
        return;
    mAddedFolders.push_back(entry);
    NV_LOG("description", kLogNotice, "[CONF] Add resources path:", entry);
}

static bool Exists(const std::string& path)
{
    boost::system::error_code ec;
    // The error code overload keeps a folder that cannot be examined from throwing; it counts as
    // not found. An empty path is asked about as the current folder.
    return boost::filesystem::exists(path.empty() ? std::string(".") : path, ec);
}

bool Resources::FindFile(const std::string& relativeName, std::string& outFolder, bool warnWhenMissing)
{
    // Taken before the lock below, because GetSearchFolders locks the same mutex itself.
    const std::vector<std::string> folders = GetSearchFolders();
    std::string resources;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        resources = mResourcesFolder;
    }
    // With no resources folder set this is the bare relative name, so a hit in the working
    // directory wins over the whole list and outFolder becomes empty. When nothing is found,
    // outFolder keeps its old value.
    const std::string first = resources + relativeName;
    if (Exists(first)) {
        outFolder = resources;
        NV_LOG("description", kLogInfo, "[CONF] File found on ", first);
        return true;
    }
    std::string tried;
    for (const std::string& folder : folders) {
        const std::string candidate = folder + relativeName;
        if (Exists(candidate)) {
            outFolder = folder;
            NV_LOG("description", kLogInfo, "[CONF] File found on ", candidate);
            return true;
        }
        tried += candidate + "\n";
    }
    NV_LOG("description", warnWhenMissing ? kLogWarning : kLogInfo, "[CONF] File not found on ", tried);
    return false;
}

bool Resources::IsInUserDataFolder(const std::string& path) const
{
    if (mProgramDataFolder.empty() || path.empty())
        return false;
    boost::system::error_code ec;
    // Both paths are made absolute and canonical first, so links and ".." in their existing parts
    // are resolved before the comparison.
    const boost::filesystem::path folder =
        boost::filesystem::weakly_canonical(boost::filesystem::absolute(mProgramDataFolder + "/Norvane"), ec);
    const boost::filesystem::path candidate =
        boost::filesystem::weakly_canonical(boost::filesystem::absolute(path), ec);
    auto f = folder.begin();
    auto c = candidate.begin();
    // Compares whole path components, not characters: below "/d/Norvane" the path "/d/Norvane/a"
    // matches, while "/d/NorvaneX/a" differs at the second name, although the text begins the
    // same. The folder itself counts as inside.
    for (; f != folder.end(); ++f, ++c) {
        if (f->empty() || f->string() == ".")
            continue;
        if (c == candidate.end() || *c != *f)
            return false;
    }
    return true;
}

namespace {

// Stricter than FindFile: takes only absolute folders outside the user data folder, and only
// regular files. A library or bundle file is therefore not picked up from the working directory or
// from the data root, even though both are in the search list.
bool FindInBundleFolders(Resources& resources, const std::vector<std::string>& folders, const std::string& relativeName,
                         std::string& outFolder, const char* what, bool warnIfMissing = true)
{
    std::string tried;
    for (const std::string& folder : folders) {
        if (folder.empty() || folder.front() != '/' || resources.IsInUserDataFolder(folder))
            continue;
        const std::string candidate = folder + relativeName;
        boost::system::error_code ec;
        // The candidate is checked again after its folder, because a link inside a bundle folder,
        // or ".." in the relative name, can still lead into the user data folder.
        if (boost::filesystem::is_regular_file(candidate, ec) && !resources.IsInUserDataFolder(candidate)) {
            outFolder = folder;
            NV_LOG("description", kLogInfo, "[CONF] ", what, " found on ", candidate);
            return true;
        }
        tried += candidate + "\n";
    }
    if (warnIfMissing)
        NV_LOG("description", kLogWarning, "[CONF] ", what, " not found in the product's folders: ", tried);
    return false;
}

} // namespace

bool Resources::FindLibraryFile(const std::string& relativeName, std::string& outFolder)
{
    return FindInBundleFolders(*this, ResourcesThenSearchFolders(), relativeName, outFolder, "Library");
}

bool Resources::FindBundleFile(const std::string& relativeName, std::string& outFolder, bool warnIfMissing)
{
    return FindInBundleFolders(*this, ResourcesThenSearchFolders(), relativeName, outFolder, "File", warnIfMissing);
}

std::vector<std::string> Resources::ResourcesThenSearchFolders()
{
    std::vector<std::string> folders;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        folders.push_back(mResourcesFolder);
    }
    // Runs after the lock above is released; GetSearchFolders takes the same mutex and would
    // otherwise block on it.
    for (const std::string& folder : GetSearchFolders())
        folders.push_back(folder);
    return folders;
}

void Resources::SetResourcesFolder(const std::string& path)
{
    std::string folder = Norvane::Platform::ToNativeSeparators(path);
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    std::lock_guard<std::mutex> lock(mMutex);
    mResourcesFolder = folder;
}

std::string Resources::GetResourcesFolder() const
{
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        folder = mResourcesFolder;
    }
    if (folder.empty())
        NV_LOG("description", kLogError, "Resources Folder not yet defined");
    return folder;
}

std::string Resources::GetProductDataFolder() const
{
    return mProgramDataFolder + "/Norvane/" + mProductName + "/";
}

// For data root "/d" and product "Foo", the preferences give "/d/Norvane/Foo/tmp/plugin.pref.xml"
// and the playlists "/d/Norvane/Presets/User/plugin.playlist.xml", shared by the maker's products.
// An empty data root gives an empty path.
std::string Resources::UserDataPath(const std::string& dataRoot, const std::string& productName, UserData what)
{
    if (dataRoot.empty())
        return {};
    const UserDataPlace& place = PlaceOf(what);
    const std::string maker = RemoveTrailingSeparators(dataRoot) + "/Norvane/";
    return (place.mInProductFolder ? maker + productName + "/" : maker) + place.mName;
}

std::string Resources::GetUserDataPath(UserData what) const
{
    return UserDataPath(mProgramDataFolder, mProductName, what);
}

// Returns the place of the file whether or not anything is there, and empty without a data root.
// The bundle folder is derived from the resources folder, so until that is set no old file is
// brought over.
std::string Resources::FindUserFile(UserData what)
{
    const std::string path = GetUserDataPath(what);
    const UserDataPlace& place = PlaceOf(what);
    const std::string bundle = GetBundleFolder();
    if (!path.empty() && place.mOldNameInBundle && !bundle.empty())
        MigrateOnce(bundle + "/" + place.mOldNameInBundle, path,
                    what == UserData::kPlaylists ? kMaxPlaylistFileBytes : kMaxSettingsFileBytes);
    return path;
}

// An empty result means the file cannot be saved, and callers must check for it. Otherwise the
// needed folder exists on return; for the playlists that is "Presets/User", not the file.
std::string Resources::PrepareUserFile(UserData what)
{
    if (!IsUserDataWritable())
        return {};
    const std::string path = FindUserFile(what);
    const std::string folder = PlaceOf(what).mIsFolder ? path : GetParentFolder(path);
    boost::system::error_code ec;
    if (!boost::filesystem::is_directory(folder, ec)) {
        boost::filesystem::create_directories(folder, ec);
        if (ec) {
            NV_LOG("description", kLogError, "[CONF] Cannot create the folder ", folder, ": ", ec.message());
            return {};
        }
    }
    return path;
}

bool Resources::IsUserDataWritable()
{
    // The probe runs once per object and its answer is kept, so a folder that becomes writable
    // later is not noticed, and the error is logged a single time.
    std::call_once(mProbeOnce, [this] { mUserDataWritable = ProbeUserDataFolder(); });
    return mUserDataWritable;
}

bool Resources::ProbeUserDataFolder() const
{
    const std::string folder = mProgramDataFolder.empty() ? std::string() : mProgramDataFolder + "/Norvane";
    std::string reason;
    if (folder.empty()) {
        reason = "no data folder: neither POLYVAULT_PROGRAMDATA nor a home folder is set";
    } else {
        boost::system::error_code ec;
        boost::filesystem::create_directories(folder, ec);
        if (ec && !boost::filesystem::is_directory(folder)) {
            reason = ec.message();
        } else {
            // The process number keeps two running instances from removing each other's probe
            // file.
            const std::string probe = folder + "/.write-probe-" + std::to_string(::getpid());
            std::ofstream file(probe, std::ios::binary | std::ios::trunc);
            // The flush pushes the bytes out of the stream buffer, so a failing write shows up
            // here and not only at the close, whose result is not looked at.
            const bool written = file.is_open() && (file << "probe").flush().good();
            file.close();
            boost::filesystem::remove(probe, ec);
            if (!written)
                reason = "files cannot be created in it";
        }
    }
    if (reason.empty())
        return true;
    NV_LOG("description", kLogError, "[CONF] The data folder ", folder.empty() ? std::string("(none)") : folder,
           " cannot be written (", reason,
           "): preferences, MIDI configurations, presets, playlists and the preset database are not saved");
    return false;
}

std::string Resources::GetBundleFolder() const
{
    std::string resources;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        resources = mResourcesFolder;
    }
    return resources.empty() ? std::string() : GetParentFolder(resources);
}

std::string Resources::GetFactoryPresetsFolder() const
{
    const std::string bundle = GetBundleFolder();
    return bundle.empty() ? std::string() : bundle + "/preset";
}

bool Resources::LeadsOutOfUserDataFolder(const std::string& path) const
{
    struct stat info {};
    // lstat looks at the link itself; stat would follow it and S_ISLNK could never be true.
    if (path.empty() || ::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return false;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return false; // a link to nothing leads nowhere: no file to read, none to write through
    const std::string target = resolved;
    // realpath allocates the buffer when given null, so it is freed here, after the copy into
    // target.
    std::free(resolved);
    return !IsInUserDataFolder(target);
}

FileReadStatus Resources::ReadOwnFile(const std::string& path, uint64_t maxBytes, std::string& bytes,
                                      std::string& errorText) const
{
    bytes.clear();
    if (LeadsOutOfUserDataFolder(path)) {
        errorText = "cannot read " + path + ": a link out of the data folder, left as it is";
        return FileReadStatus::kNotRegular;
    }
    return ReadRegularFile(path, maxBytes, bytes, errorText);
}

bool Resources::ReadMigrationRecord(std::vector<std::string>& lines) const
{
    lines.clear();
    const std::string path = GetProductDataFolder() + kMigrationRecord;
    std::string bytes, errorText;
    const FileReadStatus status = ReadOwnFile(path, kMaxSettingsFileBytes, bytes, errorText);
    // No record yet is the normal first run: success with an empty list, so migration may go
    // ahead.
    if (status == FileReadStatus::kMissing)
        return true;
    if (status != FileReadStatus::kRead) {
        // Without the record nothing says which old files came over already:
        // none is copied, so that none the user removed comes back.
        NV_LOG("description", kLogError, "[CONF] The record of the files brought over from the bundle is not read (",
               errorText, "): no old file is copied");
        return false;
    }
    std::istringstream text(bytes);
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    return true;
}

// Copies an old file at most once. Its path goes into the record, so a user who deletes the new
// file does not get the old one back on the next call. True only when this call made the copy.
bool Resources::MigrateOnce(const std::string& oldPath, const std::string& newPath, uint64_t maxBytes)
{
    // Anything at the new place (a file, a folder, a FIFO, a link, even one to
    // nothing) is the user's: the old file only fills an empty place.
    const auto occupied = [](const std::string& path) {
        struct stat info {};
        // Only "no such entry" counts as free. Any other failure, such as a denied folder, is
        // taken as occupied, so nothing is written where the state is unknown.
        return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
    };
    boost::system::error_code ec;
    // This cheap test without the lock ends the usual calls early, before the write probe or the
    // record is touched.
    if (oldPath.empty() || newPath.empty() || occupied(newPath) || !boost::filesystem::is_regular_file(oldPath, ec))
        return false;
    std::lock_guard<std::mutex> lock(mMigrationMutex);
    // Asked again under the lock, since another thread may have filled the place while this one
    // waited.
    if (occupied(newPath) || !IsUserDataWritable())
        return false;
    std::vector<std::string> record;
    if (!ReadMigrationRecord(record) || std::find(record.begin(), record.end(), oldPath) != record.end())
        return false;
    std::string error;
    // The error codes are not examined: a folder that could not be made shows up as a failure of
    // the copy, or of the record's write, below.
    boost::filesystem::create_directories(GetParentFolder(newPath), ec);
    boost::filesystem::create_directories(GetProductDataFolder(), ec);
    if (!CopyFileReplacing(oldPath, newPath, error, maxBytes)) {
        NV_LOG("description", kLogError, "[CONF] Could not copy ", oldPath, " to ", newPath, ": ", error);
        return false;
    }
    // The record is replaced as a whole, so the earlier lines have to be written again along with
    // the new one. It follows the copy so that a failed copy is not marked as done and is tried
    // again later.
    std::string text;
    for (const std::string& line : record)
        text += line + "\n";
    text += oldPath + "\n";
    if (!WriteFileReplacing(GetProductDataFolder() + kMigrationRecord, text, error))
        NV_LOG("description", kLogWarning, "[CONF] Could not record the copy of ", oldPath, ": ", error);
    NV_LOG("description", kLogNotice, "[CONF] Copied ", oldPath, " to ", newPath, "; the old file is left as it is");
    return true;
}

} // namespace Norvane
