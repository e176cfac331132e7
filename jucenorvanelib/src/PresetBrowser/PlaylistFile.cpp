/*
 * Moves playlists between an XML file and the playlist database, in both directions. ParseFromFile
 * turns the file into plain records plus a status. CleaningPlaylistDB then removes from the
 * database what those records or the disk no longer back, and LoadFromFileIntoDB writes in what
 * the database lacks or holds differently. SaveToFile goes the other way and rewrites the whole
 * file from the database. The file path, the presets folder and the flag that blocks saving are
 * shared by the whole process behind one mutex, and have to be set before any of this is called.
 */
#include "PresetBrowser/PlaylistFile.h"

#include "PresetBrowser/PlaylistStore.h"

#include "Preset/PresetVocabulary.h"

#include "CLog.h"
#include "PathTools.h"
#include "Resources.h"
#include "xml_tools.h"

#include <rapidxml/rapidxml.hpp>
#include <rapidxml/rapidxml_print.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace Norvane::JuceNorvaneLib {

namespace {

// Guards the three values below. It is not recursive, so a function holding it must not call
// another one here that locks it. As function-local statics, the mutex and the values are built on
// first use, whatever the order in which other globals are initialised.
std::mutex& PathsMutex()
{
    static std::mutex mutex;
    return mutex;
}
std::string& ConfFile()
{
    static std::string path;
    return path;
}
std::string& PresetsFolder()
{
    static std::string path;
    return path;
}
bool& SavingDisabled()
{
    static bool disabled = false;
    return disabled;
}

// The error_code overload does not throw; on failure the folder is used as it was given. Loading
// and saving both get their prefix here, so what one cuts off the other puts back.
std::string AbsoluteText(const std::string& folder)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
    return error ? folder : absolute.string();
}

// Tells whether ".." stands as a whole path component, with either kind of slash as separator:
// "a/../b" gives true, "a..b/c" gives false because the dots are only part of a name.
bool HasParentComponent(const std::string& path)
{
    size_t start = 0;
    // The bound includes path.size(), so an empty path or one ending in a slash gets a last, empty
    // component; compare accepts a start equal to the size.
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = path.size();
        if (path.compare(start, end - start, "..") == 0 && end - start == 2)
            return true;
        start = end + 1;
    }
    return false;
}

// The unreadable file's bytes kept beside it (see ::KeepUnreadableFile); the
// copy's path, or empty when none could be made.
std::string KeepUnreadableFile(const std::string& path)
{
    std::string errorText;
    const std::string copy = ::KeepUnreadableFile(path, errorText);
    if (copy.empty() && !errorText.empty())
        NV_LOG_LOC("gui", kLogError, "Cannot keep a copy of the unreadable playlist file ", path, " : ", errorText);
    return copy;
}

// rapidxml nodes keep pointers and do not copy text, so the string is copied into the document's
// own pool and lives as long as the document. The + 1 takes the terminating zero along, which
// rapidxml needs to measure the value.
const char* AddString(rapidxml::xml_document<char>& document, const std::string& text)
{
    return document.allocate_string(text.c_str(), text.size() + 1);
}

// Only the value is copied into the pool. The name is kept as a bare pointer and has to outlive
// the document, which the string literals passed in this file do.
void AddAttribute(rapidxml::xml_document<char>& document, rapidxml::xml_node<char>* node, const char* name,
                  const std::string& value)
{
    node->append_attribute(document.allocate_attribute(name, AddString(document, value)));
}

} // namespace

void PlaylistFile::InitPlaylistPaths(const std::string& presetsFolder)
{
    InitPlaylistPaths(Norvane::Resources::GetInstance(), presetsFolder);
}

// Ends in one of three states: a writable file with saving on, a file that is only read with
// saving off, or no path at all with saving off.
void PlaylistFile::InitPlaylistPaths(Norvane::Resources& resources, const std::string& presetsFolder)
{
    std::string file;
    try {
        file = resources.PrepareUserFile(Norvane::UserData::kPlaylists);
        // A data folder that cannot be written still lets its playlists be read.
        if (file.empty()) {
            const std::string readable = resources.FindUserFile(Norvane::UserData::kPlaylists);
            NV_LOG_LOC("gui", kLogError, " The user folder cannot be written: playlist saving is disabled (",
                       readable.empty() ? std::string("no data folder") : readable, ")");
            // The paths are set before the flag, and outside the lock: SetPlaylistPaths takes the
            // same mutex and sets the flag back to false, so the other order would deadlock or
            // turn saving on again.
            SetPlaylistPaths(readable, presetsFolder);
            std::lock_guard<std::mutex> lock(PathsMutex());
            SavingDisabled() = true;
            return;
        }
    } catch (const std::exception& error) {
        NV_LOG_LOC("gui", kLogError, " The user folder cannot be prepared: playlist saving is disabled : ",
                   error.what());
        // The variable is still empty here, since only a successful PrepareUserFile fills it.
        // ParseFromFile will then report kNotConfigured, and cleaning leaves the database's
        // playlists alone.
        SetPlaylistPaths(file, presetsFolder);
        std::lock_guard<std::mutex> lock(PathsMutex());
        SavingDisabled() = true;
        return;
    }
    SetPlaylistPaths(file, presetsFolder);
}

// Setting paths also turns saving on again, so a caller that wants it off has to set the flag
// after this call.
void PlaylistFile::SetPlaylistPaths(const std::string& playlistFile, const std::string& presetsFolder)
{
    std::lock_guard<std::mutex> lock(PathsMutex());
    ConfFile() = playlistFile;
    PresetsFolder() = presetsFolder;
    SavingDisabled() = false;
}

bool PlaylistFile::IsSavingDisabled()
{
    std::lock_guard<std::mutex> lock(PathsMutex());
    return SavingDisabled();
}

// Returned by value, so the copy is made under the lock and the caller can go on using it after
// the lock is released.
std::string PlaylistFile::GetPlaylistConfFile()
{
    std::lock_guard<std::mutex> lock(PathsMutex());
    return ConfFile();
}

std::string PlaylistFile::GetPresetsFolder()
{
    std::lock_guard<std::mutex> lock(PathsMutex());
    return PresetsFolder();
}

// Returns true only with status kRead. When parsing fails halfway, the records read before the
// failure stay in content: if the third playlist lacks its name, the first two are still there.
// The status or the result, not an empty list, tells success from failure.
bool PlaylistFile::ParseFromFile(SPlaylistFileContent& content)
{
    content = {};
    content.mPlaylists.reserve(128);
    const std::string path = GetPlaylistConfFile();
    if (path.empty()) {
        NV_LOG_LOC("gui", kLogError, " Cannot read the playlist file because sPlaylistConfFile is empty");
        content.mStatus = SPlaylistFileContent::Status::kNotConfigured;
        return false;
    }
    // Only nothing at all at the path is a missing file: a link to nothing,
    // a link loop or a link out of the data folder is a file that cannot be
    // read, which nothing replaces, and the database's playlists stay.
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
        NV_LOG_LOC("gui", kLogInfo, " File not found : ", path);
        content.mStatus = SPlaylistFileContent::Status::kMissing;
        return false;
    }
    // Set ahead of the work, so that each early return and each exception below leaves kUnreadable
    // behind; only the end of a complete parse replaces it.
    content.mStatus = SPlaylistFileContent::Status::kUnreadable;
    if (Norvane::Resources::GetInstance().LeadsOutOfUserDataFolder(path)) {
        NV_LOG_LOC("gui", kLogError, " The playlist file ", path,
                   " is a link out of the data folder: it is not read and not replaced");
        return false;
    }
    try {
        rapidxml::xml_document<char> document;
        std::string text;
        const rapidxml::xml_node<char>* root = nullptr;
        if (ReadFileToString(path, document, text, false, kMaxPlaylistFileBytes))
            root = document.first_node("rootnode");
        // Covers both a file that could not be read or parsed and well-formed XML without a
        // "rootnode" element.
        if (!root) {
            NV_LOG_LOC("gui", kLogError, " Error on opening playlist XML file : ", path);
            content.mKeptCopy = KeepUnreadableFile(path);
            return false;
        }
        for (auto* node = root->first_node("playlist"); node; node = node->next_sibling("playlist")) {
            const auto* idx = node->first_attribute("idx");
            const auto* name = node->first_attribute("name");
            // first_attribute gives null for a missing attribute, so both are checked before their
            // values are used.
            Norvane::XmlTools::RequireAttribute(idx, __FILE__, __LINE__, "idx", "");
            Norvane::XmlTools::RequireAttribute(name, __FILE__, __LINE__, "name", "");
            SPlaylistInfo record;
            // atoi gives 0 for text that does not start with a number, so such an index lands on
            // playlist 0. The values are copied into the record because the XML nodes do not
            // outlive this block.
            record.mIdx = std::atoi(idx->value());
            record.mName = name->value();
            for (auto* item = node->first_node("item"); item; item = item->next_sibling("item")) {
                const auto* position = item->first_attribute("idx");
                const auto* itemPath = item->first_attribute("path");
                Norvane::XmlTools::RequireAttribute(position, __FILE__, __LINE__, "idx", "");
                Norvane::XmlTools::RequireAttribute(itemPath, __FILE__, __LINE__, "path", "");
                // Paths of the previous product generation point into the current one.
                record.mPresets.push_back({std::atoi(position->value()), UpgradeProductGenerations(itemPath->value())});
            }
            content.mPlaylists.push_back(std::move(record));
        }
    } catch (const std::exception& exception) {
        NV_LOG_LOC("gui", kLogError, "[XML] Error on parse playlist file ", path, " : ", exception.what());
        content.mKeptCopy = KeepUnreadableFile(path);
        return false;
    } catch (...) {
        NV_LOG_LOC("gui", kLogError, "[XML] Error on parse playlist file ", path);
        content.mKeptCopy = KeepUnreadableFile(path);
        return false;
    }
    content.mStatus = SPlaylistFileContent::Status::kRead;
    return true;
}

// Returns false only when stopped early; removals made until then remain. A missing file counts as
// one without playlists: the records are empty and each database playlist is removed. Only the
// position of an entry is compared with the file, not its path; a differing path at a known
// position is left to LoadFromFileIntoDB.
bool PlaylistFile::CleaningPlaylistDB(IPlaylistDatabase& database, const SPlaylistFileContent& content,
                                      const std::atomic<bool>* stop)
{
    if (content.mStatus == SPlaylistFileContent::Status::kUnreadable ||
        content.mStatus == SPlaylistFileContent::Status::kNotConfigured) {
        NV_LOG_LOC("preset", kLogError,
                   "[Playlist Cleaning] The playlist file cannot be read: the database playlists are kept");
        return true;
    }
    // The stop flag is optional. Relaxed order is enough because no other data is handed over
    // through it.
    auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
    // The file's playlists by index (the first record of an index counts), each
    // with the set of its positions.
    std::unordered_map<int32_t, const SPlaylistInfo*> records;
    // emplace leaves an existing key as it is, which is what makes the first record of an index
    // count. The pointers refer into content, which has to stay unchanged during the call.
    for (const SPlaylistInfo& record : content.mPlaylists)
        records.emplace(record.mIdx, &record);
    std::unordered_map<int32_t, std::unordered_set<int32_t>> positionsOf;
    // A preset file's existence is asked once, however many entries name it.
    std::unordered_map<std::string, bool> readable;

    for (const PlaylistItem& playlist : database.GetPlaylists()) {
        if (stopped())
            return false;
        const auto found = records.find(playlist.mIdx);
        if (found == records.end()) {
            NV_LOG_LOC("preset", kLogError, "[Playlist Cleaning] Playlist ", playlist.mName, " [idx:", playlist.mIdx,
                       "] on db not found on file : Delete");
            database.RemovePlaylist(playlist.mIdx);
            continue;
        }
        // The set is built the first time an index comes up. With positions 0 and 2 in the file
        // and 0, 1 and 2 in the database, entry 1 is removed below, while 0 and 2 go on to the
        // disk check.
        auto [positions, fresh] = positionsOf.try_emplace(playlist.mIdx);
        if (fresh)
            for (const SPresetInfo& item : found->second->mPresets)
                positions->second.insert(item.mIdx);
        for (const PlaylistEntry& entry : database.GetPlaylistEntries(playlist.mIdx)) {
            if (stopped())
                return false;
            if (entry.mText.empty())
                continue;
            if (!positions->second.count(entry.mIdx)) {
                NV_LOG_LOC("preset", kLogError, "[Playlist Cleaning] Preset ", entry.mText,
                           " [playlist idx:", playlist.mIdx, "] on db not found on file : Delete");
                database.RemovePresetFromPlaylist(entry.mText, playlist.mIdx);
                continue;
            }
            // try_emplace reports whether the path is new, so a preset listed in three playlists
            // is opened once and the stored answer serves the other two.
            auto [known, unseen] = readable.try_emplace(entry.mText, false);
            if (unseen)
                known->second = CanOpenForReading(entry.mText);
            if (!known->second) {
                NV_LOG_LOC("preset", kLogError, "[Playlist Cleaning] Preset ", entry.mText,
                           " [playlist idx:", playlist.mIdx, "] on db not found filesystem : Delete");
                database.RemovePresetFromPlaylist(entry.mText, playlist.mIdx);
            }
        }
    }
    return true;
}

// Does not look at the status: it applies whatever records content holds, in file order. Returns
// false when stopped or when the database does not take the entries; playlists handled before that
// are not rolled back here.
bool PlaylistFile::LoadFromFileIntoDB(IPlaylistDatabase& database, const SPlaylistFileContent& content,
                                      const std::atomic<bool>* stop)
{
    auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
    const std::string base = AbsoluteText(GetPresetsFolder());
    std::unordered_map<int32_t, std::string> names;
    for (const PlaylistItem& playlist : database.GetPlaylists())
        names.emplace(playlist.mIdx, playlist.mName);
    for (const SPlaylistInfo& record : content.mPlaylists) {
        if (stopped())
            return false;
        // A return inside the lambda would leave only the batch, so this flag carries a stop or a
        // failure out to the function.
        bool completed = true;
        database.RunBatch([&] {
            const auto existing = names.find(record.mIdx);
            if (existing == names.end() || existing->second != record.mName)
                database.AddOrRenamePlaylist(record.mName, record.mIdx);
            // What the database holds already: positions that agree need no statement.
            std::unordered_map<int32_t, std::string> held;
            if (existing != names.end())
                for (const PlaylistEntry& entry : database.GetPlaylistEntries(record.mIdx))
                    held.emplace(entry.mIdx, entry.mText);
            std::vector<std::pair<int32_t, std::string>> changes;
            for (const SPresetInfo& item : record.mPresets) {
                if (stopped()) {
                    completed = false;
                    break;
                }
                // Entries name presets below the presets folder, never above it.
                if (HasParentComponent(item.mPath)) {
                    NV_LOG_LOC("preset", kLogError, "[Playlist] Preset path ", item.mPath,
                               " leaves the presets folder; ignored for playlist ", record.mName);
                    continue;
                }
                // Plain concatenation with no separator added: base "/presets" and path "/Bass/a"
                // give "/presets/Bass/a". SaveToFile cuts the same prefix off.
                std::string fullPath = base + item.mPath;
                const auto current = held.find(item.mIdx);
                // Compared in the form the database stores, and before any disk access, so an
                // entry that already agrees costs no file open.
                if (current != held.end() && !current->second.empty() &&
                    current->second == database.StoredPresetPath(fullPath))
                    continue;
                // A preset outside the presets folder was stored with its whole path.
                if (!CanOpenForReading(fullPath) && !item.mPath.empty() && CanOpenForReading(item.mPath))
                    fullPath = item.mPath;
                // Asked again because fullPath may just have become the entry's own whole path,
                // which the database can hold already.
                if (current != held.end() && !current->second.empty() &&
                    current->second == database.StoredPresetPath(fullPath))
                    continue;
                if (!CanOpenForReading(fullPath)) {
                    NV_LOG_LOC("preset", kLogError, "[Playlist] Preset ", fullPath,
                               " not found on filesystem for playlist ", record.mName);
                    continue;
                }
                changes.emplace_back(item.mIdx, fullPath);
            }
            // Nothing is written for a playlist whose entries were only partly gathered. The stop
            // flag is passed on, and a false result counts as not completed.
            if (completed && !database.SetPlaylistEntries(record.mIdx, changes, stop))
                completed = false;
        });
        if (!completed)
            return false;
        // Kept current so that a later record with the same index is compared with this name and
        // these entries, not with what the database held at the start.
        names[record.mIdx] = record.mName;
    }
    return true;
}

// Writes the complete file anew and returns true only once it has been replaced. A path may be set
// while saving is disabled: the file is then read but never written.
bool PlaylistFile::SaveToFile(IPlaylistDatabase& database)
{
    const std::string path = GetPlaylistConfFile();
    if (path.empty()) {
        NV_LOG_LOC("gui", kLogError, " Cannot save playlist to file because sPlaylistConfFile is empty");
        return false;
    }
    if (IsSavingDisabled()) {
        NV_LOG_LOC("gui", kLogDebug, " Playlist saving is disabled: ", path, " is not written");
        return false;
    }
    try {
        const std::string prefix = AbsoluteText(GetPresetsFolder());
        rapidxml::xml_document<char> document;
        auto* declaration = document.allocate_node(rapidxml::node_declaration);
        AddAttribute(document, declaration, "version", "1.0");
        AddAttribute(document, declaration, "encoding", "utf-8");
        document.append_node(declaration);
        auto* root = document.allocate_node(rapidxml::node_element, "rootnode");
        document.append_node(root);

        // The document is built in memory from all the reads first. Whether any of them failed is
        // asked once, after the last one and before the file is touched.
        const std::vector<PlaylistItem> playlists = database.GetPlaylists();
        for (const PlaylistItem& playlist : playlists) {
            auto* node = document.allocate_node(rapidxml::node_element, "playlist");
            AddAttribute(document, node, "idx", std::to_string(playlist.mIdx));
            AddAttribute(document, node, "name", playlist.mName);
            root->append_node(node);
            for (const PlaylistEntry& entry : database.GetPlaylistEntries(playlist.mIdx)) {
                if (entry.mText.empty())
                    continue;
                std::string stored = entry.mText;
                // Only a path longer than the prefix is cut, so something always remains: with
                // prefix "/presets", "/presets/Bass/a" is stored as "/Bass/a". A preset elsewhere
                // keeps its whole path, which loading tries when the joined path cannot be opened.
                if (!prefix.empty() && stored.size() > prefix.size() && stored.compare(0, prefix.size(), prefix) == 0)
                    stored = stored.substr(prefix.size());
                auto* item = document.allocate_node(rapidxml::node_element, "item");
                AddAttribute(document, item, "idx", std::to_string(entry.mIdx));
                AddAttribute(document, item, "path", stored);
                node->append_node(item);
            }
        }

        // A database that could not be read (a full disk, a locked file) has
        // no whole copy to give: the file stays as it is.
        if (database.ReadFailed()) {
            NV_LOG_LOC("gui", kLogError, " The playlists could not be read from the database: ", path,
                       " is not rewritten");
            return false;
        }
        std::string text;
        rapidxml::print(std::back_inserter(text), document, 0);
        // The printer ends the document node with a line break of its own.
        if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\n\n") == 0)
            text.pop_back();
        // Each save writes a file of its own beside the target: instances saving
        // at once never share or remove each other's temporary file.
        std::string errorText;
        if (!WriteFileReplacing(path, text, errorText)) {
            NV_LOG_LOC("gui", kLogError, " Failed to save playlist on file ", path, " : ", errorText);
            return false;
        }
        return true;
    } catch (const std::exception& exception) {
        // An exception is logged and not passed on; it ends in the false below, as the other
        // failures do.
        NV_LOG_LOC("gui", kLogError, "[XML] Error on write playlist file ", path, " : ", exception.what());
    } catch (...) {
        NV_LOG_LOC("gui", kLogError, "[XML] Error on write playlist file ", path);
    }
    return false;
}

} // namespace Norvane::JuceNorvaneLib
