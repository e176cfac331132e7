#pragma once
// What the user set in the preset database that no preset folder holds: the
// favourite flags and ratings of the presets and the playlists. Before a
// database file is emptied or deleted (damaged, of an old version, lacking
// tables) they are read out of it where it still opens and written to a side
// file beside it, "<database>.kept.xml":
//
//   <rootnode version="1">
//     <preset path="Polyvault 3/User/Bank/Preset" favorite="1" rating="4.5"/>
//     <playlist product="1" idx="0" name="Live set">
//       <item idx="0" path="Polyvault 3/User/Bank/Preset"/>
//     </playlist>
//   </rootnode>
//
// (paths as the database stored them). The update that fills the new file
// from the preset folders puts them back and then removes the side file.
#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class Database;

struct SKeptPreset {
    std::string mPath; // the stored form
    bool mFavorite = false;
    std::string mRating; // as SQLite gives it, "0.0" for none
};

struct SKeptPlaylist {
    int32_t mProduct = 0;
    int32_t mIdx = 0;
    std::string mName;
    std::vector<std::pair<int32_t, std::string>> mItems; // position, stored path
};

struct SKeptUserData {
    std::vector<SKeptPreset> mPresets;
    std::vector<SKeptPlaylist> mPlaylists;
    bool Empty() const { return mPresets.empty() && mPlaylists.empty(); }
};

// "<database path>.kept.xml"; empty for a database without a file.
std::string KeptUserDataPath(const std::string& databasePath);

// Before the file of this connection is emptied or deleted: what the user set
// in it, with what an earlier side file kept and the file no longer holds,
// goes to the side file. True when the file may go (everything readable is
// kept, or there is nothing to keep); false when something that may hold the
// user's data could not be read (a full disk, an I/O error, a busy file) or
// the side file could not be written: the file must then stay as it is.
bool KeepUserDataBeforeRebuild(Database& database);

// The side file's content; false when there is none or it cannot be read.
bool ReadKeptUserData(const std::string& path, SKeptUserData& data);

// How a start found the database file of a connection opened without its
// integrity check (see Database::CheckIntegrity).
enum class EDatabaseStart {
    kChecked,   // intact, or damaged and emptied once what the user set in it was kept
    kUnchecked, // could not be checked, or damaged but not yet kept: used as it is, for reading and writing
    kReadOnly,  // could not be checked nor read: the connection reads it read-only
};
EDatabaseStart CheckDatabaseAtStart(Database& database);

} // namespace Norvane::JuceNorvaneLib
