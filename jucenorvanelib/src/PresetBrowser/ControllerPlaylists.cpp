// The playlists of the host product, as the browser controller offers them:
// the playlist store's statements, the rewrite of the playlist file after
// every change, the next index and position, and the bundle export and import.
#include "PresetBrowser/ControllerSql.h"
#include "PresetBrowser/PlaylistFile.h"
#include "PresetBrowser/PresetBrowserController.h"

#include "Preset/ProductTableAccess.h"

#include "CLog.h"

#include <algorithm>
#include <filesystem>

namespace Norvane::JuceNorvaneLib {

namespace {

// The one form in which bundle paths are compared.
std::string ComparablePath(const std::string& path)
{
    // The normalisation works on the text alone and never touches the disk: "a/./b" and "a/b" come
    // out equal, though neither file need exist.
    return std::filesystem::path(path).lexically_normal().generic_string();
}

std::string BundlePath(const PresetDataId& id)
{
    return id.BuildFilePath(ProductTableAccess::GetProductLabel(id.mInstrumentId));
}

} // namespace

// Runs after each edit that goes through EditPlaylists. The early return while the update task is
// pending leaves mPlaylistsEdited set and the pane's counts unrefreshed; the flag is cleared here
// only once the save step has been passed.
void PresetBrowserController::OnPlaylistsChanged()
{
    TellProgramsWatcher();
    // The update task's end writes the file (OnUpdateWatch).
    if (mUpdateTask.valid())
        return;
    if (CanSavePlaylistFile()) {
        PlaylistStore store = GetPlaylistStore();
        PlaylistFile::SaveToFile(store);
    }
    mPlaylistsEdited = false;
    if (mPlaylistPane)
        mPlaylistPane->UpdatePlaylistCounts();
}

void PresetBrowserController::EditPlaylists(const std::function<void()>& edit)
{
    {
        // The lock covers the store's change and the flag together. The block ends before
        // OnPlaylistsChanged, so writing the file and refreshing the pane run after this function
        // has released the lock.
        const std::lock_guard<std::mutex> lock(mPlaylistSync);
        edit();
        mPlaylistsEdited = true;
    }
    OnPlaylistsChanged();
}

void PresetBrowserController::CreateOrRenamePlaylist(const std::string& name, int32_t index)
{
    // An empty name or a negative index is dropped before EditPlaylists, so it neither sets the
    // edited flag nor rewrites the file.
    if (name.empty() || index < 0)
        return;
    EditPlaylists([&] { GetPlaylistStore().AddOrRenamePlaylist(name, index); });
}

void PresetBrowserController::SetPlaylistEntry(const std::string& path, int32_t index, int32_t position)
{
    EditPlaylists([&] { GetPlaylistStore().SetPlaylistEntry(path, index, position); });
}

void PresetBrowserController::DeletePlaylist(int32_t index)
{
    EditPlaylists([&] { GetPlaylistStore().RemovePlaylist(index); });
}

void PresetBrowserController::DeleteAllPlaylists()
{
    EditPlaylists([&] { GetPlaylistStore().RemoveAllPlaylists(); });
}

void PresetBrowserController::RemovePresetFromPlaylist(const std::string& path, int32_t index)
{
    EditPlaylists([&] { GetPlaylistStore().RemovePresetFromPlaylist(path, index); });
}

std::vector<PlaylistItem> PresetBrowserController::GetPlaylists()
{
    return GetPlaylistStore().GetPlaylists();
}

namespace {
int ReadPlaylistOfPreset(void* context, int columnCount, char** values, char**)
{
    // The query gives the name first and the index second, while a PlaylistEntry takes the index
    // first, hence the swapped order.
    if (columnCount >= 2)
        static_cast<std::vector<PlaylistEntry>*>(context)->push_back(
            {static_cast<int32_t>(ControllerSql::LeadingInteger(values[1])), ControllerSql::Text(values[0])});
    return 0;
}
} // namespace

std::vector<PlaylistEntry> PresetBrowserController::GetPlaylistsOfPreset(const std::string& path)
{
    std::vector<PlaylistEntry> playlists;
    if (path.empty())
        return playlists;
    // A preset may stand at several positions of one playlist, and each gives a joined row;
    // DISTINCT folds them into one entry per name and index. The path goes through
    // StoredPresetPath because file_path is compared as exact text.
    GetDatabase().ExecuteBound(
        "SELECT DISTINCT(p.name), p.idx FROM Playlists p INNER JOIN Preset_Playlists pp ON pp.playlist_key = "
        "p.key_id INNER JOIN Preset_id pi ON pi.key_id = pp.preset_key WHERE pi.file_path = ? ORDER BY p.idx ASC",
        {StoredPresetPath(path)}, &ReadPlaylistOfPreset, &playlists);
    return playlists;
}

std::vector<PlaylistEntry> PresetBrowserController::GetPlaylistEntries(int32_t index)
{
    return GetPlaylistStore().GetPlaylistEntries(index);
}

void PresetBrowserController::MovePlaylist(const std::string& name, int32_t oldIndex, int32_t newIndex)
{
    EditPlaylists([&] {
        // Old index, name and host product must all match, so a call with an outdated name or
        // index changes no row. OnPlaylistsChanged still follows in that case.
        GetDatabase().ExecuteBound("UPDATE Playlists SET idx = ? WHERE idx = ? AND name = ? AND instrument_id = ?",
                                   {int64_t(newIndex), int64_t(oldIndex), name, int64_t(mHostProductId)});
    });
}

int32_t PresetBrowserController::CountPlaylistPresets(int32_t index)
{
    // The entries can include positions without a preset, which have an empty text and are not
    // counted.
    const auto entries = GetPlaylistEntries(index);
    return static_cast<int32_t>(
        std::count_if(entries.begin(), entries.end(), [](const PlaylistEntry& entry) { return !entry.mText.empty(); }));
}

int32_t PresetBrowserController::GetNextPlaylistPosition(int32_t index)
{
    const auto playlists = GetPlaylists();
    // An index without a playlist answers -1, which keeps it apart from an existing but empty
    // playlist, whose next position is 0.
    if (std::none_of(playlists.begin(), playlists.end(), [&](const PlaylistItem& item) { return item.mIdx == index; }))
        return -1;
    const auto entries = GetPlaylistEntries(index);
    // Searches backwards for the last filled entry and answers the place after it, so gaps are not
    // refilled: with places 0 and 3 filled the answer is 4, not 1. When the last place is filled
    // there is no next one and the answer is -1.
    for (size_t i = entries.size(); i-- > 0;) {
        if (entries[i].mText.empty() || entries[i].mIdx >= PlaylistStore::kPositionCount)
            continue;
        const size_t place = i + 1;
        return place < size_t(PlaylistStore::kPositionCount) ? static_cast<int32_t>(place) : -1;
    }
    return 0;
}

int32_t PresetBrowserController::GetNextPlaylistIndex()
{
    const auto playlists = GetPlaylists();
    if (playlists.empty())
        return 0;
    // One past the largest index in use, again without filling gaps: playlists at 0 and 2 give 3.
    // Once the largest is kPositionCount - 1 the answer is -1, even if lower indexes are free.
    int32_t largest = playlists.front().mIdx;
    for (const PlaylistItem& item : playlists)
        largest = std::max(largest, item.mIdx);
    return largest < PlaylistStore::kPositionCount - 1 ? largest + 1 : -1;
}

void PresetBrowserController::ExportPlaylists(std::vector<PresetData>& presets, std::vector<SPlaylistInfo>& playlists)
{
    presets.reserve(16384);
    for (const PlaylistItem& item : GetPlaylists()) {
        SPlaylistInfo record;
        record.mIdx = item.mIdx;
        record.mName = item.mName;
        for (const PlaylistEntry& entry : GetPlaylistEntries(item.mIdx)) {
            if (entry.mText.empty())
                continue;
            PresetData preset;
            // A preset whose file cannot be read is left out of the bundle. The others keep their
            // own mIdx, so their positions do not close up over the hole.
            if (!PresetData::ReadPresetFile(entry.mText, preset, true, true))
                continue;
            // The identifier must be changed before BundlePath is taken from it: the path in the
            // playlist record and the one later built from the exported preset have to agree,
            // since ImportPlaylist matches them.
            preset.mId.mIsFactory = false;
            preset.mId.mPack = "Playlist";
            record.mPresets.push_back({entry.mIdx, BundlePath(preset.mId)});
            presets.push_back(std::move(preset));
        }
        playlists.push_back(std::move(record));
    }
}

// Prepares a bundle for import by adjusting both lists in place; it writes nothing to the database
// itself. On false both lists are empty, so the caller has nothing left to import.
bool PresetBrowserController::ImportPlaylist(std::vector<PresetData>& presets, std::vector<SPlaylistInfo>& playlists)
{
    if (playlists.empty())
        return true;
    const auto existing = GetPlaylists();
    if (!existing.empty()) {
        // Incoming playlists take the lowest free indexes in order: with 0, 1 and 3 in use, two
        // imported ones get 2 and 4. If the product has no playlists yet, the indexes from the
        // bundle are kept.
        std::vector<int32_t> free;
        for (int32_t index = 0; index < PlaylistStore::kPositionCount; ++index)
            if (std::none_of(existing.begin(), existing.end(),
                             [&](const PlaylistItem& item) { return item.mIdx == index; }))
                free.push_back(index);
        if (free.size() < playlists.size()) {
            NV_LOG("gui", kLogError, "[Import Playlist] Not enough space to import playlist");
            presets.clear();
            playlists.clear();
            return false;
        }
        for (size_t j = 0; j < playlists.size(); ++j)
            playlists[j].mIdx = free[j];
    }

    for (PresetData& preset : presets) {
        if (GetPresetFilePath(preset.mId).empty())
            continue;
        // Taken before the name changes, because the playlist entries still refer to the preset by
        // this path.
        const std::string oldPath = ComparablePath(BundlePath(preset.mId));
        const std::string baseName = preset.mId.mName;
        for (int n = 1;; ++n) {
            // Each try starts from the original name, so suffixes do not pile up: "Lead" becomes
            // "Lead_1" and, if that is found too, "Lead_2".
            preset.mId.mName = baseName + "_" + std::to_string(n);
            if (GetPresetFilePath(preset.mId).empty())
                break;
        }
        const std::string newPath = BundlePath(preset.mId);
        for (SPlaylistInfo& playlist : playlists)
            for (SPresetInfo& entry : playlist.mPresets)
                if (ComparablePath(entry.mPath) == oldPath)
                    entry.mPath = newPath;
    }
    return true;
}

} // namespace Norvane::JuceNorvaneLib
