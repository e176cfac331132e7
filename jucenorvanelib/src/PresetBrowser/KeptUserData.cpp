/*
 * Saves the favourites, ratings and playlists of a preset database to an XML side file before the
 * database is emptied, and decides at a start whether that has to happen. CheckDatabaseAtStart
 * runs the integrity check; on damage it calls KeepUserDataBeforeRebuild and recreates the
 * database only when that returns true. Keeping reads the tables through two row callbacks, merges
 * in what an earlier side file still holds, turns the result into text and syncs it. The order
 * matters: the side file must be on the disk before the database content goes.
 */
#include "PresetBrowser/KeptUserData.h"

#include "PresetBrowser/Database.h"

#include "CLog.h"
#include "PathTools.h"
#include "Resources.h"

#include <rapidxml/rapidxml.hpp>
#include <rapidxml/rapidxml_print.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <map>
#include <set>

namespace Norvane::JuceNorvaneLib {

namespace {

constexpr const char* kCategory = "database";

// The file may still hold the user's data, which could not be read now (a
// table or column it lacks, or damage, holds nothing to keep).
bool CouldNotRead(int code)
{
    return Database::IsPassingFailure(code);
}

// Row callback in the form sqlite3_exec takes: context is the vector to fill, and returning 0 lets
// the query go on. A row without a path is passed over; a NULL favourite counts as not set and a
// NULL rating becomes "0.0".
int AppendPreset(void* context, int columnCount, char** values, char**)
{
    if (columnCount == 3 && values[0])
        static_cast<std::vector<SKeptPreset>*>(context)->push_back(
            {values[0], values[1] && std::string(values[1]) != "0", values[2] ? values[2] : "0.0"});
    return 0;
}

int AppendPlaylistRow(void* context, int columnCount, char** values, char**)
{
    if (columnCount != 5 || !values[0] || !values[1])
        return 0;
    auto& playlists = *static_cast<std::vector<SKeptPlaylist>*>(context);
    const int32_t product = std::atoi(values[0]);
    const int32_t idx = std::atoi(values[1]);
    // Only the last playlist is compared, so the rows of one playlist must arrive together, which
    // the ORDER BY in KeepUserDataBeforeRebuild provides. Rows (1, 0, item 0), (1, 0, item 1) and
    // (1, 2, NULL) give playlist 1/0 with two items and playlist 1/2 with none.
    if (playlists.empty() || playlists.back().mProduct != product || playlists.back().mIdx != idx)
        playlists.push_back({product, idx, values[2] ? values[2] : "", {}});
    // The outer joins give NULL here for a playlist without entries and for an entry whose preset
    // row is gone: the playlist is kept, the item is not.
    if (values[3] && values[4])
        playlists.back().mItems.emplace_back(std::atoi(values[3]), values[4]);
    return 0;
}

void AddAttribute(rapidxml::xml_document<char>& document, rapidxml::xml_node<char>* node, const char* name,
                  const std::string& value)
{
    // rapidxml stores pointers, not copies, so the value is copied into the document's own memory
    // with its terminating NUL, from which its length is taken. The name is not copied and has to
    // outlive the document, as the literals in ToText do.
    node->append_attribute(
        document.allocate_attribute(name, document.allocate_string(value.c_str(), value.size() + 1)));
}

std::string ToText(const SKeptUserData& data)
{
    rapidxml::xml_document<char> document;
    auto* root = document.allocate_node(rapidxml::node_element, "rootnode");
    document.append_node(root);
    AddAttribute(document, root, "version", "1");
    for (const SKeptPreset& preset : data.mPresets) {
        auto* node = document.allocate_node(rapidxml::node_element, "preset");
        AddAttribute(document, node, "path", preset.mPath);
        AddAttribute(document, node, "favorite", preset.mFavorite ? "1" : "0");
        AddAttribute(document, node, "rating", preset.mRating);
        root->append_node(node);
    }
    for (const SKeptPlaylist& playlist : data.mPlaylists) {
        auto* node = document.allocate_node(rapidxml::node_element, "playlist");
        AddAttribute(document, node, "product", std::to_string(playlist.mProduct));
        AddAttribute(document, node, "idx", std::to_string(playlist.mIdx));
        AddAttribute(document, node, "name", playlist.mName);
        for (const auto& [position, path] : playlist.mItems) {
            auto* item = document.allocate_node(rapidxml::node_element, "item");
            AddAttribute(document, item, "idx", std::to_string(position));
            AddAttribute(document, item, "path", path);
            node->append_node(item);
        }
        root->append_node(node);
    }
    std::string text;
    rapidxml::print(std::back_inserter(text), document, 0);
    return text;
}

// The side file on the disk itself, before the database it replaces goes.
bool Sync(const std::string& path)
{
    // The file comes first, then its folder, which holds the entry that gives the file its name; a
    // synced file alone could still lose that name in a power cut.
    for (const std::string& name : {path, GetParentFolder(path)}) {
        const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        // Both are synced, but only a failure on the file itself counts, as some file systems
        // refuse to sync a folder.
        const bool synced = ::fsync(fd) == 0 || name != path;
        ::close(fd);
        if (!synced)
            return false;
    }
    return true;
}

} // namespace

std::string KeptUserDataPath(const std::string& databasePath)
{
    // rfind at position 0 tests only the start of the text: a "file:" URI gets no side file, a
    // path with "file:" further in does.
    if (databasePath.empty() || databasePath == ":memory:" || databasePath.rfind("file:", 0) == 0)
        return {};
    return databasePath + ".kept.xml";
}

bool ReadKeptUserData(const std::string& path, SKeptUserData& data)
{
    data = {};
    std::string bytes, errorText;
    const FileReadStatus status =
        Norvane::Resources::GetInstance().ReadOwnFile(path, kMaxPlaylistFileBytes, bytes, errorText);
    if (status != FileReadStatus::kRead) {
        // A missing side file is the ordinary case and is not logged.
        if (status != FileReadStatus::kMissing)
            NV_LOG(kCategory, kLogError, "The kept favourites, ratings and playlists are not read: ", errorText);
        return false;
    }
    try {
        rapidxml::xml_document<char> document;
        // The parser works in place: it needs a writable buffer ending in NUL, and the nodes point
        // into it. bytes is declared outside the try block and so outlives the document.
        bytes.push_back('\0');
        document.parse<rapidxml::parse_default>(bytes.data());
        const auto* root = document.first_node("rootnode");
        if (!root)
            throw std::runtime_error("no rootnode");
        const auto text = [](const rapidxml::xml_node<char>* node, const char* name) {
            const auto* attribute = node->first_attribute(name);
            return attribute ? std::string(attribute->value(), attribute->value_size()) : std::string();
        };
        for (const auto* node = root->first_node("preset"); node; node = node->next_sibling("preset"))
            if (!text(node, "path").empty())
                data.mPresets.push_back({text(node, "path"), text(node, "favorite") == "1", text(node, "rating")});
        for (const auto* node = root->first_node("playlist"); node; node = node->next_sibling("playlist")) {
            // A missing number attribute reads as empty text, which atoi turns into 0.
            SKeptPlaylist playlist{
                std::atoi(text(node, "product").c_str()), std::atoi(text(node, "idx").c_str()), text(node, "name"), {}};
            for (const auto* item = node->first_node("item"); item; item = item->next_sibling("item"))
                playlist.mItems.emplace_back(std::atoi(text(item, "idx").c_str()), text(item, "path"));
            data.mPlaylists.push_back(std::move(playlist));
        }
    } catch (const std::exception& error) {
        NV_LOG(kCategory, kLogError, "The kept favourites, ratings and playlists in ", path,
               " cannot be read: ", error.what());
        // Entries gathered before the error are dropped, so a false answer leaves the data empty.
        data = {};
        return false;
    }
    return true;
}

bool KeepUserDataBeforeRebuild(Database& database)
{
    const std::string path = KeptUserDataPath(database.GetPath());
    if (path.empty() || !database.IsUsable())
        return true;
    SKeptUserData found;
    // Presets and playlists are read by separate queries, so a file that lacks the tables of one
    // can still give the other.
    const int presets =
        database.Execute("SELECT file_path, favorite, rating FROM Preset_Id WHERE favorite != 0 OR rating != 0",
                         &AppendPreset, &found.mPresets);
    const int playlists =
        database.Execute("SELECT pl.instrument_id, pl.idx, pl.name, pp.idx, pi.file_path FROM Playlists pl LEFT "
                         "OUTER JOIN Preset_Playlists pp ON pp.playlist_key = pl.key_id LEFT OUTER JOIN Preset_Id pi "
                         "ON pi.key_id = pp.preset_key ORDER BY pl.instrument_id, pl.idx, pp.idx",
                         &AppendPlaylistRow, &found.mPlaylists);
    // Only a passing failure stops here. After any other error the rows the callbacks had already
    // taken stay in found and are kept.
    if (CouldNotRead(presets) || CouldNotRead(playlists)) {
        NV_LOG(kCategory, kLogError, "The favourites, ratings and playlists of ", database.GetPath(),
               " cannot be read now (", CouldNotRead(presets) ? presets : playlists, "): the file stays as it is");
        return false;
    }
    // An earlier side file not yet put back: what the file no longer holds stays kept.
    SKeptUserData kept;
    const bool hadKept = ReadKeptUserData(path, kept);
    // The database wins over the earlier side file. With path A rated 4 in the database, and A
    // rated 2 and B a favourite in the side file, the result is A rated 4 plus B.
    std::set<std::string> paths;
    for (const SKeptPreset& preset : found.mPresets)
        paths.insert(preset.mPath);
    for (SKeptPreset& preset : kept.mPresets)
        if (!paths.count(preset.mPath))
            found.mPresets.push_back(std::move(preset));
    // A playlist is known by product and index together, and is taken as a whole: the items of two
    // versions are not mixed.
    std::set<std::pair<int32_t, int32_t>> lists;
    for (const SKeptPlaylist& playlist : found.mPlaylists)
        lists.emplace(playlist.mProduct, playlist.mIdx);
    for (SKeptPlaylist& playlist : kept.mPlaylists)
        if (!lists.count({playlist.mProduct, playlist.mIdx}))
            found.mPlaylists.push_back(std::move(playlist));
    if (found.Empty() && !hadKept)
        return true;
    std::string errorText;
    // A failed Sync leaves errorText empty, hence the substitute text in the message below.
    if (!WriteFileReplacing(path, ToText(found), errorText) || !Sync(path)) {
        NV_LOG(kCategory, kLogError, "The favourites, ratings and playlists of ", database.GetPath(),
               " cannot be kept (", errorText.empty() ? std::string("not written to the disk") : errorText,
               "): the file stays as it is");
        return false;
    }
    NV_LOG(kCategory, kLogNotice, "Kept ", found.mPresets.size(), " favourites and ratings and ",
           found.mPlaylists.size(), " playlists of ", database.GetPath(), " in ", path);
    return true;
}

EDatabaseStart CheckDatabaseAtStart(Database& database)
{
    if (!database.IsUsable())
        return EDatabaseStart::kChecked;
    int code = 0;
    const Database::Integrity integrity = database.CheckIntegrity(&code);
    if (integrity == Database::Integrity::kIntact)
        return EDatabaseStart::kChecked;
    if (integrity == Database::Integrity::kDamaged) {
        if (KeepUserDataBeforeRebuild(database)) {
            database.ReCreateDatabase();
            return EDatabaseStart::kChecked;
        }
        NV_LOG(kCategory, kLogError, "The preset database ", database.GetPath(),
               " is damaged and stays as it is until what the user set in it is kept");
        return EDatabaseStart::kUnchecked;
    }
    NV_LOG(kCategory, kLogError, "The preset database ", database.GetPath(), " could not be checked (", code,
           "): it is left as it is and checked again later");
    // A busy or locked file is held by another connection, which a read waits
    // for as long; another failure may have left reading possible.
    const bool held = (code & 0xff) == 5 /* SQLITE_BUSY */ || (code & 0xff) == 6 /* SQLITE_LOCKED */;
    uint64_t tables = 0;
    // Reading the schema table shows whether this connection can read at all. A held file skips
    // the test, which would only wait again, and goes straight to the snapshot.
    if (!held && database.Execute("SELECT COUNT(*) FROM sqlite_master", &Database::StoreUnsignedValue, &tables) == 0)
        return EDatabaseStart::kUnchecked;
    // Nothing can be read through a connection that writes (a full disk has
    // no room for the shared-memory file): the file is read as it stands.
    if (database.OpenReadOnlySnapshot()) {
        NV_LOG(kCategory, kLogWarning, "The preset database ", database.GetPath(), " is read read-only for now");
        return EDatabaseStart::kReadOnly;
    }
    return EDatabaseStart::kUnchecked;
}

} // namespace Norvane::JuceNorvaneLib
