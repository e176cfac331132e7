/*
 * Turns playlist operations into bound SQL on three tables: Playlists holds one row per list,
 * Preset_Playlists one row per position, and Preset_Id the presets that positions point to.
 * Callers name a playlist by index and a preset by path; the code looks up the row keys and then
 * works with those. Paths pass through mPaths.Stored on the way in and mPaths.File on the way out.
 * Creating or removing a playlist touches two tables and so runs in a transaction, normally
 * joining one the caller has already opened. A failed read in GetPlaylists or GetPlaylistEntries
 * sets mReadFailed, which nothing here resets.
 */
#include "PresetBrowser/PlaylistStore.h"

#include "PresetBrowser/Database.h"
#include "PresetBrowser/PresetPaths.h"
#include "PresetBrowser/SqlFragment.h"

#include <charconv>

namespace Norvane::JuceNorvaneLib {

namespace {

// A null text (SQL NULL) and a text that does not start with a number both give 0, because
// from_chars leaves value untouched on an error; "12abc" gives 12.
template <typename Integer> Integer ToInteger(const char* text)
{
    Integer value = 0;
    if (text)
        std::from_chars(text, text + std::char_traits<char>::length(text), value);
    return value;
}

// One key from a one-column query; when several rows match, the last one wins.
std::optional<int64_t> LookupKey(Database& database, const std::string& sql, const SqlValues& values)
{
    std::string text;
    database.ExecuteBound(sql, values, &Database::StoreSingleValue, &text);
    int64_t key = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), key);
    // The whole text must be one number: an empty text (no row) and "12x" both give no key, so a
    // caller never mistakes 0 or half a number for a row.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return key;
}

// Row callback for "idx, name"; context is the caller's vector. The columns come in the opposite
// order to PlaylistItem's fields, hence values[1] before values[0].
int ReadPlaylistItem(void* context, int columnCount, char** values, char**)
{
    if (columnCount >= 2)
        static_cast<std::vector<PlaylistItem>*>(context)->push_back(
            {values[1] ? values[1] : "", ToInteger<int32_t>(values[0])});
    return 0;
}

// Serves both the path query and the name query. Their LEFT OUTER JOIN yields NULL for a position
// whose preset_key matches no preset, and that becomes an empty text here.
int ReadPlaylistEntry(void* context, int columnCount, char** values, char**)
{
    if (columnCount >= 2)
        static_cast<std::vector<PlaylistEntry>*>(context)->push_back(
            {ToInteger<int32_t>(values[0]), values[1] ? values[1] : ""});
    return 0;
}

} // namespace

std::optional<int64_t> PlaylistStore::FindPlaylistKey(int32_t index)
{
    return LookupKey(mDatabase, "SELECT key_id FROM Playlists WHERE idx = ? AND instrument_id = ?",
                     {int64_t(index), int64_t(mHostProductId)});
}

// Compares the text exactly, so the caller must bring the path to its stored form first.
std::optional<int64_t> PlaylistStore::FindPresetKey(const std::string& storedPath)
{
    return LookupKey(mDatabase, "SELECT key_id FROM Preset_Id WHERE file_path = ?", {storedPath});
}

std::vector<PlaylistItem> PlaylistStore::GetPlaylists()
{
    std::vector<PlaylistItem> playlists;
    // Rows read before a failure are still returned; only ReadFailed tells the caller that the
    // list may be incomplete.
    if (mDatabase.ExecuteBound("SELECT idx, name FROM Playlists WHERE instrument_id = ? ORDER BY idx ASC",
                               {int64_t(mHostProductId)}, &ReadPlaylistItem, &playlists) != 0)
        mReadFailed = true;
    return playlists;
}

std::vector<PlaylistEntry> PlaylistStore::GetPlaylistEntries(int32_t index)
{
    std::vector<PlaylistEntry> entries;
    entries.reserve(kPositionCount);
    // The playlist first, then its positions through their index (CROSS JOIN
    // keeps SQLite from scanning every position of every playlist).
    if (mDatabase.ExecuteBound("SELECT pp.idx, pi.file_path FROM Playlists pl CROSS JOIN Preset_Playlists pp ON "
                               "pp.playlist_key = pl.key_id LEFT OUTER JOIN Preset_Id pi ON pi.key_id = "
                               "pp.preset_key WHERE pl.instrument_id = ? AND pl.idx = ? ORDER BY pp.idx ASC",
                               {int64_t(mHostProductId), int64_t(index)}, &ReadPlaylistEntry, &entries) != 0)
        mReadFailed = true;
    for (PlaylistEntry& entry : entries)
        entry.mText = mPaths.File(entry.mText);
    return entries;
}

std::vector<PlaylistEntry> PlaylistStore::GetPlaylistPresetNames(int32_t index)
{
    std::vector<PlaylistEntry> entries;
    entries.reserve(kPositionCount);
    mDatabase.ExecuteBound("SELECT pp.idx, pi.name FROM Playlists pl CROSS JOIN Preset_Playlists pp ON "
                           "pp.playlist_key = pl.key_id LEFT OUTER JOIN Preset_Id pi ON pi.key_id = pp.preset_key "
                           "WHERE pl.instrument_id = ? AND pl.idx = ? ORDER BY pp.idx ASC",
                           {int64_t(mHostProductId), int64_t(index)}, &ReadPlaylistEntry, &entries);
    return entries;
}

void PlaylistStore::AddOrRenamePlaylist(const std::string& name, int32_t index)
{
    if (name.empty() || index < 0)
        return;
    // An existing playlist only changes its name; its positions and their presets stay as they
    // are.
    if (const auto key = FindPlaylistKey(index)) {
        mDatabase.ExecuteBound("UPDATE Playlists SET name = ? WHERE key_id = ?", {name, *key});
        return;
    }
    // A playlist and its positions appear together or not at all (inside the
    // caller's transaction when there is one).
    std::optional<Transaction> transaction;
    if (!mDatabase.IsInTransaction())
        transaction.emplace(mDatabase);
    mDatabase.ExecuteBound("INSERT INTO Playlists (name, idx, instrument_id) VALUES (?, ?, ?)",
                           {name, int64_t(index), int64_t(mHostProductId)});
    // The position rows refer to the new playlist by key, so the key is read back; without one,
    // the function returns before any commit.
    const auto key = FindPlaylistKey(index);
    if (!key)
        return;
    std::string positions = "INSERT INTO Preset_Playlists (preset_key, playlist_key, idx) VALUES ";
    // Builds one statement for all 128 positions: "(-1, ?1, 0),(-1, ?1, 1), ... (-1, ?1, 127)".
    // The numbered parameter ?1 lets a single bound key serve every tuple.
    for (int32_t position = 0; position < kPositionCount; ++position)
        positions += (position ? ",(-1, ?1, " : "(-1, ?1, ") + std::to_string(position) + ")";
    if (mDatabase.ExecuteBound(positions, {*key}) == 0 && transaction)
        transaction->Commit();
}

void PlaylistStore::SetPlaylistEntry(const std::string& path, int32_t index, int32_t position)
{
    const std::string storedPath = mPaths.Stored(path);
    const auto playlistKey = FindPlaylistKey(index);
    if (!playlistKey)
        return;
    // -1 marks an empty position.
    const int64_t presetKey = storedPath.empty() ? -1 : FindPresetKey(storedPath).value_or(-1);
    const auto rowKey = LookupKey(mDatabase, "SELECT key_id FROM Preset_Playlists WHERE idx = ? AND playlist_key = ?",
                                  {int64_t(position), *playlistKey});
    // Clearing a position that has no row needs no write, so a row is inserted only when there is
    // a preset to place.
    if (rowKey)
        mDatabase.ExecuteBound("UPDATE Preset_Playlists SET preset_key = ? WHERE key_id = ?", {presetKey, *rowKey});
    else if (presetKey != -1)
        mDatabase.ExecuteBound(
            "INSERT OR IGNORE INTO Preset_Playlists (preset_key, playlist_key, idx) VALUES (?, ?, ?)",
            {presetKey, *playlistKey, int64_t(position)});
}

bool PlaylistStore::SetPlaylistEntries(int32_t index, const std::vector<std::pair<int32_t, std::string>>& entries,
                                       const std::atomic<bool>* stop)
{
    const auto playlistKey = FindPlaylistKey(index);
    // An unknown playlist or an empty list counts as done: false is reserved for a stop request.
    if (!playlistKey || entries.empty())
        return true;
    Database::Statement presetKey(mDatabase, "SELECT key_id FROM Preset_Id WHERE file_path = ?");
    Database::Statement rowKey(mDatabase, "SELECT key_id FROM Preset_Playlists WHERE idx = ? AND playlist_key = ?");
    Database::Statement update(mDatabase, "UPDATE Preset_Playlists SET preset_key = ? WHERE key_id = ?");
    Database::Statement insert(
        mDatabase, "INSERT OR IGNORE INTO Preset_Playlists (preset_key, playlist_key, idx) VALUES (?, ?, ?)");
    // The same whole-number rule as LookupKey, on a prepared statement. The text is new for each
    // run, so a look-up that finds nothing cannot return the previous entry's key.
    auto key = [](Database::Statement& statement, const SqlValues& values) -> std::optional<int64_t> {
        std::string text;
        statement.Run(values, &Database::StoreSingleValue, &text);
        int64_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || error != std::errc() || end != text.data() + text.size())
            return std::nullopt;
        return value;
    };
    for (const auto& [position, path] : entries) {
        // Entries placed before the stop stay written; undoing them is up to a transaction of the
        // caller.
        if (stop && stop->load(std::memory_order_relaxed))
            return false;
        const std::string storedPath = mPaths.Stored(path);
        const int64_t preset = storedPath.empty() ? -1 : key(presetKey, {storedPath}).value_or(-1);
        const auto row = key(rowKey, {int64_t(position), *playlistKey});
        if (row)
            update.Run({preset, *row});
        else if (preset != -1)
            insert.Run({preset, *playlistKey, int64_t(position)});
    }
    return true;
}

void PlaylistStore::RemovePlaylist(int32_t index)
{
    const auto key = FindPlaylistKey(index);
    if (!key)
        return;
    std::optional<Transaction> transaction;
    if (!mDatabase.IsInTransaction())
        transaction.emplace(mDatabase);
    mDatabase.ExecuteBound("DELETE FROM Preset_Playlists WHERE playlist_key = ?", {*key});
    mDatabase.ExecuteBound("DELETE FROM Playlists WHERE key_id = ?", {*key});
    if (transaction)
        transaction->Commit();
}

void PlaylistStore::RemovePresetFromPlaylist(const std::string& path, int32_t index)
{
    const auto playlistKey = FindPlaylistKey(index);
    const auto presetKey = FindPresetKey(mPaths.Stored(path));
    // Both keys must exist. The position rows are kept and set to -1, so the playlist keeps its
    // length and the other presets their places.
    if (playlistKey && presetKey)
        mDatabase.ExecuteBound("UPDATE Preset_Playlists SET preset_key = -1 WHERE preset_key = ? AND playlist_key = ?",
                               {*presetKey, *playlistKey});
}

std::string PlaylistStore::StoredPresetPath(const std::string& path)
{
    // GetPlaylistEntries also passes stored paths through File, so both sides of a comparison have
    // the same form.
    return mPaths.File(mPaths.Stored(path));
}

void PlaylistStore::RunBatch(const std::function<void()>& changes)
{
    // Inside an open transaction the changes simply join it, and its owner commits. Otherwise, if
    // changes throws, the Commit below is not reached.
    if (mDatabase.IsInTransaction()) {
        changes();
        return;
    }
    Transaction transaction(mDatabase);
    changes();
    transaction.Commit();
}

void PlaylistStore::RemoveAllPlaylists()
{
    Transaction transaction(mDatabase);
    // The positions go first: the subselect finds them through the Playlists rows, and once those
    // were deleted it would match nothing and leave the positions behind.
    mDatabase.ExecuteBound("DELETE FROM Preset_Playlists WHERE playlist_key IN (SELECT key_id FROM Playlists WHERE "
                           "instrument_id = ?)",
                           {int64_t(mHostProductId)});
    mDatabase.ExecuteBound("DELETE FROM Playlists WHERE instrument_id = ?", {int64_t(mHostProductId)});
    transaction.Commit();
}

} // namespace Norvane::JuceNorvaneLib
