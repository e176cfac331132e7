#include "PresetBrowser/PlaylistFile.h"

#include "PresetBrowser/PlaylistStore.h"

#include "Preset/PresetVocabulary.h"

#include "CLog.h"
#include "PathTools.h"
#include "Resources.h"
#include "xml_tools.h"

#include <rapidxml/rapidxml.hpp>
#include <rapidxml/rapidxml_print.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

namespace Norvane::JuceNorvaneLib {

namespace {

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

std::string AbsoluteText(const std::string& folder)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
    return error ? folder : absolute.string();
}

bool HasParentComponent(const std::string& path)
{
    size_t start = 0;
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

void KeepUnreadableFile(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return;
    std::filesystem::copy_file(path, path + ".bad", std::filesystem::copy_options::overwrite_existing, error);
    if (error)
        NV_LOG_LOC("gui", kLogError, "Cannot keep a copy of the unreadable playlist file ", path, " : ",
                   error.message());
}

const char* AddString(rapidxml::xml_document<char>& document, const std::string& text)
{
    return document.allocate_string(text.c_str(), text.size() + 1);
}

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
            SetPlaylistPaths(readable, presetsFolder);
            std::lock_guard<std::mutex> lock(PathsMutex());
            SavingDisabled() = true;
            return;
        }
    } catch (const std::exception& error) {
        NV_LOG_LOC("gui", kLogError, " The user folder cannot be prepared: playlist saving is disabled : ",
                   error.what());
        SetPlaylistPaths(file, presetsFolder);
        std::lock_guard<std::mutex> lock(PathsMutex());
        SavingDisabled() = true;
        return;
    }
    SetPlaylistPaths(file, presetsFolder);
}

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
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        NV_LOG_LOC("gui", kLogInfo, " File not found : ", path);
        content.mStatus = SPlaylistFileContent::Status::kMissing;
        return false;
    }
    content.mStatus = SPlaylistFileContent::Status::kUnreadable;
    try {
        rapidxml::xml_document<char> document;
        std::string text;
        const rapidxml::xml_node<char>* root = nullptr;
        if (ReadFileToString(path, document, text, false))
            root = document.first_node("rootnode");
        if (!root) {
            NV_LOG_LOC("gui", kLogError, " Error on opening playlist XML file : ", path);
            KeepUnreadableFile(path);
            return false;
        }
        for (auto* node = root->first_node("playlist"); node; node = node->next_sibling("playlist")) {
            const auto* idx = node->first_attribute("idx");
            const auto* name = node->first_attribute("name");
            Norvane::XmlTools::RequireAttribute(idx, __FILE__, __LINE__, "idx", "");
            Norvane::XmlTools::RequireAttribute(name, __FILE__, __LINE__, "name", "");
            SPlaylistInfo record;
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
        KeepUnreadableFile(path);
        return false;
    } catch (...) {
        NV_LOG_LOC("gui", kLogError, "[XML] Error on parse playlist file ", path);
        KeepUnreadableFile(path);
        return false;
    }
    content.mStatus = SPlaylistFileContent::Status::kRead;
    return true;
}

void PlaylistFile::CleaningPlaylistDB(IPlaylistDatabase& database, const SPlaylistFileContent& content)
{
    if (content.mStatus == SPlaylistFileContent::Status::kUnreadable ||
        content.mStatus == SPlaylistFileContent::Status::kNotConfigured) {
        NV_LOG_LOC("preset", kLogError,
                   "[Playlist Cleaning] The playlist file cannot be read: the database playlists are kept");
        return;
    }
    for (const PlaylistItem& playlist : database.GetPlaylists()) {
        const SPlaylistInfo* record = nullptr;
        for (const SPlaylistInfo& candidate : content.mPlaylists)
            if (candidate.mIdx == playlist.mIdx) {
                record = &candidate;
                break;
            }
        if (!record) {
            NV_LOG_LOC("preset", kLogError, "[Playlist Cleaning] Playlist ", playlist.mName, " [idx:", playlist.mIdx,
                       "] on db not found on file : Delete");
            database.RemovePlaylist(playlist.mIdx);
            continue;
        }
        for (const PlaylistEntry& entry : database.GetPlaylistEntries(playlist.mIdx)) {
            if (entry.mText.empty())
                continue;
            bool listed = false;
            for (const SPresetInfo& item : record->mPresets)
                listed = listed || item.mIdx == entry.mIdx;
            if (!listed) {
                NV_LOG_LOC("preset", kLogError, "[Playlist Cleaning] Preset ", entry.mText,
                           " [playlist idx:", playlist.mIdx, "] on db not found on file : Delete");
                database.RemovePresetFromPlaylist(entry.mText, playlist.mIdx);
            } else if (!CanOpenForReading(entry.mText)) {
                NV_LOG_LOC("preset", kLogError, "[Playlist Cleaning] Preset ", entry.mText,
                           " [playlist idx:", playlist.mIdx, "] on db not found filesystem : Delete");
                database.RemovePresetFromPlaylist(entry.mText, playlist.mIdx);
            }
        }
    }
}

bool PlaylistFile::LoadFromFileIntoDB(IPlaylistDatabase& database, const SPlaylistFileContent& content)
{
    const std::string base = AbsoluteText(GetPresetsFolder());
    for (const SPlaylistInfo& record : content.mPlaylists) {
        database.AddOrRenamePlaylist(record.mName, record.mIdx);
        for (const SPresetInfo& item : record.mPresets) {
            // Entries name presets below the presets folder, never above it.
            if (HasParentComponent(item.mPath)) {
                NV_LOG_LOC("preset", kLogError, "[Playlist] Preset path ", item.mPath,
                           " leaves the presets folder; ignored for playlist ", record.mName);
                continue;
            }
            std::string fullPath = base + item.mPath;
            // A preset outside the presets folder was stored with its whole path.
            if (!CanOpenForReading(fullPath) && !item.mPath.empty() && CanOpenForReading(item.mPath))
                fullPath = item.mPath;
            if (!CanOpenForReading(fullPath)) {
                NV_LOG_LOC("preset", kLogError, "[Playlist] Preset ", fullPath,
                           " not found on filesystem for playlist ", record.mName);
                continue;
            }
            database.SetPlaylistEntry(fullPath, record.mIdx, item.mIdx);
        }
    }
    return true;
}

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

        for (const PlaylistItem& playlist : database.GetPlaylists()) {
            auto* node = document.allocate_node(rapidxml::node_element, "playlist");
            AddAttribute(document, node, "idx", std::to_string(playlist.mIdx));
            AddAttribute(document, node, "name", playlist.mName);
            root->append_node(node);
            for (const PlaylistEntry& entry : database.GetPlaylistEntries(playlist.mIdx)) {
                if (entry.mText.empty())
                    continue;
                std::string stored = entry.mText;
                if (!prefix.empty() && stored.size() > prefix.size() && stored.compare(0, prefix.size(), prefix) == 0)
                    stored = stored.substr(prefix.size());
                auto* item = document.allocate_node(rapidxml::node_element, "item");
                AddAttribute(document, item, "idx", std::to_string(entry.mIdx));
                AddAttribute(document, item, "path", stored);
                node->append_node(item);
            }
        }

        std::string text;
        rapidxml::print(std::back_inserter(text), document, 0);
        // The printer ends the document node with a line break of its own.
        if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\n\n") == 0)
            text.pop_back();
        const std::string temporary = path + ".tmp";
        {
            std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
            if (!file.is_open() || !(file << text) || !file.flush()) {
                NV_LOG_LOC("gui", kLogError, " Failed to save playlist on file ", path);
                std::error_code ignored;
                std::filesystem::remove(temporary, ignored);
                return false;
            }
        }
        std::error_code error;
        std::filesystem::rename(temporary, path, error);
        if (error) {
            NV_LOG_LOC("gui", kLogError, " Failed to save playlist on file ", path, " : ", error.message());
            std::filesystem::remove(temporary, error);
            return false;
        }
        return true;
    } catch (const std::exception& exception) {
        NV_LOG_LOC("gui", kLogError, "[XML] Error on write playlist file ", path, " : ", exception.what());
    } catch (...) {
        NV_LOG_LOC("gui", kLogError, "[XML] Error on write playlist file ", path);
    }
    return false;
}

} // namespace Norvane::JuceNorvaneLib
