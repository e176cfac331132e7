#pragma once
// The user's playlist file "plugin.playlist.xml", the durable copy of the
// playlists that the database holds as its working copy:
//
//   <rootnode>
//     <playlist idx="0" name="Live set">
//       <item idx="0" path="/Polyvault 3/User/Bank/Preset"/>
//     </playlist>
//   </rootnode>
//
// Entry paths below the presets folder are stored without the folder text.
#include "Preset/PresetPlaylists.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Norvane {
class Resources;
}

namespace Norvane::JuceNorvaneLib {

class IPlaylistDatabase;

struct SPlaylistFileContent {
    // kNotConfigured: InitPlaylistPaths has not run, so nothing is known of the file.
    enum class Status { kRead, kMissing, kUnreadable, kNotConfigured };
    Status mStatus = Status::kMissing;
    std::vector<SPlaylistInfo> mPlaylists; // those read completely, in file order
    // kUnreadable: where the file's bytes were kept (empty when they could not be).
    std::string mKeptCopy;
    // Set when a stop request ended the database's sync with the file early:
    // the database then holds only part of the file.
    bool mInterrupted = false;
};

class PlaylistFile {
  public:
    static constexpr const char* kFileName = "plugin.playlist.xml";

    // The file lies in the presets root's "User" folder under the per-user
    // data folder (created when missing); entry paths are relative to the
    // presets folder. A data folder that cannot be written leaves the file
    // readable and disables saving, with an error record; it never throws.
    static void InitPlaylistPaths(const std::string& presetsFolder);
    static void InitPlaylistPaths(Norvane::Resources& resources, const std::string& presetsFolder);
    static void SetPlaylistPaths(const std::string& playlistFile, const std::string& presetsFolder);
    static bool IsSavingDisabled();
    static std::string GetPlaylistConfFile();
    static std::string GetPresetsFolder();

    // True when the file was read to the end. A file that exists but cannot be
    // read or parsed is kept as "<file>.bad" (or "<file>.bad-<n>" beside an
    // older, different copy) before anything can replace it.
    static bool ParseFromFile(SPlaylistFileContent& content);
    // Makes the database agree with the file: removes the host product's
    // playlists that the file lacks, and the entries whose positions the file
    // lacks or whose preset file is gone. Does nothing when the file could not
    // be read: its playlists may be exactly the ones the database still holds.
    // Each entry costs one look-up. A stop request ends it before the next
    // entry; false when it was stopped.
    static bool CleaningPlaylistDB(IPlaylistDatabase& database, const SPlaylistFileContent& content,
                                   const std::atomic<bool>* stop = nullptr);
    // Creates or renames every playlist of the file and places its entries whose
    // preset file exists: below the presets folder first, else at the stored
    // path itself (a preset stored with its whole path). An entry the database
    // already holds at its position is left as it is. False when a stop
    // request ended it early.
    static bool LoadFromFileIntoDB(IPlaylistDatabase& database, const SPlaylistFileContent& content,
                                   const std::atomic<bool>* stop = nullptr);
    // Rewrites the file from the database; the old file is replaced only once
    // the new one is complete.
    static bool SaveToFile(IPlaylistDatabase& database);
};

} // namespace Norvane::JuceNorvaneLib
