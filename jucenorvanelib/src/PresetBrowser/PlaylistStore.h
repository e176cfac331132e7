#pragma once
// The playlists of one host product in the preset database: the statements
// behind the browser controller's playlist operations and the playlist file.
// Names and paths are bound values, indexes, positions and keys bound integers.
#include "PresetBrowser/PresetPaths.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class Database;

struct PlaylistItem {
    std::string mName;
    int32_t mIdx = 0;
};

struct PlaylistEntry {
    int32_t mIdx = 0;
    std::string mText; // preset file path (empty: empty position), or a playlist name
};

// What the playlist file needs of the database.
class IPlaylistDatabase {
  public:
    virtual ~IPlaylistDatabase() = default;
    // Index and name of every playlist of the host product, ascending index.
    virtual std::vector<PlaylistItem> GetPlaylists() = 0;
    // Position and file path of each position of the playlist, ascending position.
    virtual std::vector<PlaylistEntry> GetPlaylistEntries(int32_t index) = 0;
    // Renames the playlist of that index, or creates it with 128 empty positions.
    virtual void AddOrRenamePlaylist(const std::string& name, int32_t index) = 0;
    // Places the preset of that path (empty or unknown: clears the position).
    virtual void SetPlaylistEntry(const std::string& path, int32_t index, int32_t position) = 0;
    virtual void RemovePlaylist(int32_t index) = 0;
    // Clears every position of the playlist that holds the preset of that path.
    virtual void RemovePresetFromPlaylist(const std::string& path, int32_t index) = 0;
    // SetPlaylistEntry for many positions of one playlist, (position, path), in
    // order; a stop request ends it before the next entry. False when stopped.
    virtual bool SetPlaylistEntries(int32_t index, const std::vector<std::pair<int32_t, std::string>>& entries,
                                    const std::atomic<bool>* stop)
    {
        for (const auto& [position, path] : entries) {
            if (stop && stop->load(std::memory_order_relaxed))
                return false;
            SetPlaylistEntry(path, index, position);
        }
        return true;
    }
    // A preset path in the form GetPlaylistEntries names it, so the two compare.
    virtual std::string StoredPresetPath(const std::string& path) { return path; }
    // Runs many changes as one batch (one transaction of the database).
    virtual void RunBatch(const std::function<void()>& changes) { changes(); }
    // True once a read of the playlists or their positions failed: what was
    // read is then no whole copy of the playlists.
    virtual bool ReadFailed() const { return false; }
};

class PlaylistStore : public IPlaylistDatabase {
  public:
    static constexpr int32_t kPositionCount = 128;

    // paths: how the database names preset files (without a root, by their normal form).
    PlaylistStore(Database& database, int32_t hostProductId, PresetPathForm paths = {})
        : mDatabase(database), mHostProductId(hostProductId), mPaths(std::move(paths))
    {
    }

    std::vector<PlaylistItem> GetPlaylists() override;
    std::vector<PlaylistEntry> GetPlaylistEntries(int32_t index) override;
    // Position and preset name of each position of the playlist (empty name:
    // empty position), ascending position.
    std::vector<PlaylistEntry> GetPlaylistPresetNames(int32_t index);
    // Refuses an empty name and a negative index.
    void AddOrRenamePlaylist(const std::string& name, int32_t index) override;
    // The path is brought to its stored form first.
    void SetPlaylistEntry(const std::string& path, int32_t index, int32_t position) override;
    // The same statements as SetPlaylistEntry, each compiled once for all entries.
    bool SetPlaylistEntries(int32_t index, const std::vector<std::pair<int32_t, std::string>>& entries,
                            const std::atomic<bool>* stop) override;
    void RemovePlaylist(int32_t index) override;
    void RemovePresetFromPlaylist(const std::string& path, int32_t index) override;
    std::string StoredPresetPath(const std::string& path) override;
    void RunBatch(const std::function<void()>& changes) override;
    bool ReadFailed() const override { return mReadFailed; }
    // Removes every playlist of the host product.
    void RemoveAllPlaylists();

    std::optional<int64_t> FindPlaylistKey(int32_t index);
    std::optional<int64_t> FindPresetKey(const std::string& storedPath);

  private:
    Database& mDatabase;
    int32_t mHostProductId;
    PresetPathForm mPaths;
    bool mReadFailed = false;
};

} // namespace Norvane::JuceNorvaneLib
