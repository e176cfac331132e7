// The preset browser controller's way back from a database the start could
// not use whole: the check made again later, and what the user set in a file
// that had to be rebuilt put back into the new one.
#include "PresetBrowser/PresetBrowserController.h"

#include "PresetBrowser/BrowseCache.h"
#include "PresetBrowser/KeptUserData.h"

#include "CLog.h"

#include <cstdio>

namespace Norvane::JuceNorvaneLib {

namespace {

constexpr const char* kCategory = "database";

} // namespace

bool PresetBrowserController::RecheckDatabase()
{
    // On the message thread: a file still held is found so at once, not
    // after SQLite's busy wait.
    try {
        Database probe(mModel.mDatabasePath, mModel.mDatabase, 0);
        if (!probe.IsUsable() || probe.CheckIntegrity() == Database::Integrity::kUnchecked)
            return false;
    } catch (const DatabaseError&) {
        return false;
    }
    // The file answers now: the connection reads and writes it again, and
    // checks it as a start does.
    try {
        mModel.mDatabase.Reopen();
    } catch (const DatabaseError& error) {
        NV_LOG(kCategory, kLogError, "The preset database cannot be opened again : ", error.what());
        return false;
    }
    mModel.mStart = CheckDatabaseAtStart(mModel.mDatabase);
    if (mModel.mStart != EDatabaseStart::kReadOnly)
        ApplySchema(mModel.mDatabase, mModel.mInstrumentNames, mOptions.mProducts, &mModel.mConfiguredInstrumentKeys);
    StoreRowsBelowRootRelative(mModel.mDatabase);
    // What was read through the old connection is read again.
    mBrowseCache.reset();
    mVisibleCount = {};
    return mModel.mStart == EDatabaseStart::kChecked;
}

void PresetBrowserController::RestoreKeptUserData()
{
    const std::string path = KeptUserDataPath(mModel.mDatabasePath);
    SKeptUserData kept;
    if (path.empty() || !ReadKeptUserData(path, kept))
        return;
    Database& database = GetDatabase();
    bool restored = true;
    bool hostPlaylists = false;
    {
        const std::lock_guard<std::mutex> lock(mPlaylistSync);
        Transaction transaction(database, Transaction::Mode::kImmediate);
        for (const SKeptPreset& preset : kept.mPresets)
            if (database.ExecuteBound("UPDATE Preset_Id SET favorite = ?, rating = ? WHERE file_path = ?",
                                      {int64_t(preset.mFavorite ? 1 : 0), preset.mRating,
                                       mPathForm.Stored(mPathForm.File(preset.mPath))}) != 0)
                restored = false;
        for (const SKeptPlaylist& playlist : kept.mPlaylists) {
            // A playlist file read whole holds the host's playlists as the user last left them.
            if (playlist.mProduct == mHostProductId && mPlaylistFileRead.load())
                continue;
            PlaylistStore store(database, playlist.mProduct, mPathForm);
            if (store.FindPlaylistKey(playlist.mIdx))
                continue;
            store.AddOrRenamePlaylist(playlist.mName, playlist.mIdx);
            std::vector<std::pair<int32_t, std::string>> entries;
            for (const auto& [position, stored] : playlist.mItems)
                entries.emplace_back(position, mPathForm.File(stored));
            store.SetPlaylistEntries(playlist.mIdx, entries, nullptr);
            if (!store.FindPlaylistKey(playlist.mIdx))
                restored = false;
            hostPlaylists = hostPlaylists || playlist.mProduct == mHostProductId;
        }
        if (transaction.Commit() != 0)
            restored = false;
    }
    if (!restored) {
        NV_LOG(kCategory, kLogError, "The kept favourites, ratings and playlists could not all be put back: ", path,
               " stays for the next update");
        return;
    }
    NV_LOG(kCategory, kLogNotice, "Put back ", kept.mPresets.size(), " favourites and ratings and ",
           kept.mPlaylists.size(), " playlists kept in ", path);
    std::remove(path.c_str());
    // The playlist file gets the playlists back too.
    if (hostPlaylists)
        mPlaylistsEdited = true;
    RequestRefresh();
}

} // namespace Norvane::JuceNorvaneLib
