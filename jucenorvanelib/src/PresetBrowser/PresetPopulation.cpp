// The complete database update: brings the preset database in step with the
// preset folders on disk. Runs on the controller's update task under the
// update lock; every value taken from files is a bound parameter.
#include "PresetBrowser/ControllerSql.h"
#include "PresetBrowser/DatabaseSchema.h"
#include "PresetBrowser/PlaylistFile.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "PresetBrowser/PresetPaths.h"
#include "PathTools.h"
#include "ScopeTiming.h"
#include "PresetBrowser/StatusTable.h"

#include "Preset/PresetData.h"
#include "Preset/PresetFolders.h"
#include "Preset/PresetVocabulary.h"
#include "Preset/ProductTableAccess.h"

#include "CException.h"
#include "CLog.h"
#include "xml_tools.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace Norvane::JuceNorvaneLib {

namespace {

namespace fs = std::filesystem;

constexpr const char* kCategory = "database";
constexpr const char* kFeaturedFileName = "presets.featured.xml";
// How long one transaction of the per-preset statements stays open. Each
// commit rewrites the pages it touched, so a long update commits seldom; a
// write of another connection (the message thread's while a preset loads, a
// save in another instance) waits for the open transaction, so it stays
// shorter than a frame of the interface.
constexpr std::chrono::milliseconds kBatchDuration{30};
// Threads that read the preset files of one folder scan, the update task's own included.
constexpr size_t kMaxScanReaders = 8;

struct SPendingPreset {
    uint64_t mFileTime = 0;
    std::string mText; // key text of a row to update, file path of a preset to add
    PresetDataId mId;
    std::string mRowPath; // of a preset to add: its stored form, the path its row keeps
};

// Hidden entries, among them the preset writer's ".preset-saving-*" temporary files.
bool IsHiddenName(const std::string& name)
{
    return name.size() >= 2 && name[0] == '.';
}

std::optional<uint64_t> ParseUnsigned(const std::string& text)
{
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// A preset file met by a folder scan, and what its read found.
struct SScanCandidate {
    enum EAction { kNotRead, kUnchanged, kKeptAside, kUpdate, kAdd };
    fs::path mFile;
    std::string mStored;  // its path as rows store it, to find its row
    std::string mPath;    // its path as the scan names it
    std::string mRowPath; // the stored form a new row keeps
    bool mSideFolder = false;
    bool mListedRegular = false; // the folder listing gave it as a regular file, not a link
    EAction mAction = kNotRead;
    // Its row's save time and key, found by the walk: the readers never look
    // into the known rows, which the write of the folder before changes.
    std::optional<std::pair<std::string, std::string>> mKnown;
    bool mLoaded = false;
    SPendingPreset mPending;
};

// Reads one candidate: its time and, for a new or changed file, its identifier.
void ReadScanCandidate(SScanCandidate& candidate)
{
    // Whole seconds since 1970, the clock of the save time the preset
    // writers store. A file that went away since the walk is left for the
    // next update. A file without a row is opened once, for its time and
    // its identifier.
    if (!candidate.mKnown) {
        RegularFileReader file(candidate.mFile.string(), kMaxPresetFileBytes, candidate.mListedRegular);
        if (file.Status() == FileReadStatus::kMissing) {
            candidate.mAction = SScanCandidate::kKeptAside;
            return;
        }
        const int64_t written = file.ModificationTime();
        candidate.mPending = {written < 0 ? 0 : static_cast<uint64_t>(written), candidate.mPath, {},
                              candidate.mRowPath};
        candidate.mAction = SScanCandidate::kAdd;
        try {
            candidate.mLoaded =
                candidate.mPending.mId.LoadFromPresetFile(file, candidate.mFile.string(), candidate.mSideFolder);
        } catch (...) {
            candidate.mLoaded = false; // read again by the next update
        }
        return;
    }
    boost::system::error_code missing;
    const std::time_t written =
        boost::filesystem::last_write_time(boost::filesystem::path(candidate.mFile.string()), missing);
    if (missing) {
        candidate.mAction = SScanCandidate::kKeptAside;
        return;
    }
    const uint64_t fileTime = written < 0 ? 0 : static_cast<uint64_t>(written);
    const auto saved = ParseUnsigned(candidate.mKnown->first);
    if (!saved) {
        candidate.mAction = SScanCandidate::kKeptAside; // a row without a usable save time is left alone
        return;
    }
    if (*saved == fileTime) {
        candidate.mAction = SScanCandidate::kUnchanged;
        return;
    }
    candidate.mPending = {fileTime, candidate.mKnown->second, {}, {}};
    candidate.mAction = SScanCandidate::kUpdate;
    try {
        candidate.mLoaded = candidate.mPending.mId.LoadFromPresetFile(candidate.mFile.string(), candidate.mSideFolder);
    } catch (...) {
        candidate.mLoaded = false; // read again by the next update
    }
}

} // namespace

// The candidates of one folder, read by a few threads from the walk on while
// the update task writes the folder before; Finish reads on the calling
// thread too until all are read. Candidates left unread when a stop is asked
// for keep kNotRead.
struct SFolderScan {
    SFolderScan(const std::string& folder, std::vector<SScanCandidate> candidates, const std::atomic<bool>& stop)
        : mFolder(folder), mCandidates(std::move(candidates)), mStop(stop)
    {
        // A small library is read on the update task alone.
        constexpr size_t kFilesPerWorker = 64;
        const size_t hardware = std::max(1u, std::thread::hardware_concurrency());
        const size_t helpers =
            std::min<size_t>({kMaxScanReaders - 1, hardware - 1, mCandidates.size() / kFilesPerWorker});
        mThreads.reserve(helpers);
        for (size_t t = 0; t < helpers; ++t)
            mThreads.emplace_back([this] { Work(); });
    }
    ~SFolderScan()
    {
        mAbandoned = true;
        Join();
    }
    SFolderScan(const SFolderScan&) = delete;
    SFolderScan& operator=(const SFolderScan&) = delete;

    void Finish()
    {
        Work();
        Join();
    }

    const std::string mFolder;
    std::vector<SScanCandidate> mCandidates;
    const std::chrono::high_resolution_clock::time_point mStart = std::chrono::high_resolution_clock::now();

  private:
    void Work()
    {
        for (size_t i = mNext++; i < mCandidates.size() && !mStop.load(std::memory_order_relaxed) && !mAbandoned;
             i = mNext++)
            ReadScanCandidate(mCandidates[i]);
    }
    void Join()
    {
        for (std::thread& thread : mThreads)
            thread.join();
        mThreads.clear();
    }

    const std::atomic<bool>& mStop;
    std::atomic<bool> mAbandoned{false};
    std::atomic<size_t> mNext{0};
    std::vector<std::thread> mThreads;
};

namespace {

// The kinds of entry the scan walks: folders and regular files, links followed.
enum class EntryKind { kFolder, kFile, kOther };

// Calls visit(entry, kind) for each entry of a folder of the presets tree. A
// folder that cannot be read, and an entry that cannot be looked at (a link
// loop, a link to nothing, no permission), is left out with one record: the
// rest of the scan goes on without it.
template <typename Visit> void ForEachPresetEntry(const fs::path& folder, Visit visit)
{
    std::error_code error;
    fs::directory_iterator it(folder, error);
    for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
        // The entry's type as the folder listing gave it: only a link (or a
        // listing without types) is looked at again, through the link.
        std::error_code entryError;
        const bool isFolder = it->is_directory(entryError);
        const bool isFile = !entryError && !isFolder && it->is_regular_file(entryError);
        if (entryError) {
            NV_LOG(kCategory, kLogError, "Preset entry left out of the scan: ", it->path().string(), ": ",
                   entryError.message());
            continue;
        }
        visit(*it, isFolder ? EntryKind::kFolder : isFile ? EntryKind::kFile : EntryKind::kOther);
    }
    if (error)
        NV_LOG(kCategory, kLogError, "Presets folder not read to its end: ", folder.string(), ": ", error.message());
}

int StoreKnownFile(void* context, int columnCount, char** values, char**)
{
    if (columnCount == 3 && values[0])
        (*static_cast<KnownPresetFiles*>(context))[values[0]] = {ControllerSql::Text(values[1]),
                                                                  ControllerSql::Text(values[2])};
    return 0;
}

int AppendKeyAndPath(void* context, int columnCount, char** values, char**)
{
    if (columnCount == 2)
        static_cast<std::vector<std::pair<std::string, std::string>>*>(context)->emplace_back(
            ControllerSql::Text(values[0]), ControllerSql::Text(values[1]));
    return 0;
}

// The rows of one scan's presets, written through statements compiled once
// for the whole scan and bound again for each preset. The keys of the names
// are read once, after their batch inserts; a name without a row gives key 0,
// as a look-up of it would. Each preset's rows are what the single-preset
// writers give it.
class ScanWriter {
  public:
    ScanWriter(PresetBrowserController& controller, Database& database)
        : mController(controller),
          mDatabase(database),
          mInsertRow(database, "INSERT OR IGNORE INTO Preset_Id (name, type, instrument_key, sound_designer, pack, "
                               "instrument_variation_key_id, file_path, time_last_save, comment, mode, favorite, "
                               "hide_in_browser) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
          mUpdateRow(database,
                     "UPDATE Preset_Id SET time_last_save = ?, sound_designer = ?, favorite = ?, comment = ?, "
                     "type = ?, pack = ?, instrument_variation_key_id = ?, mode = ?, hide_in_browser = 0 "
                     "WHERE key_id = ?"),
          mDeleteLinks(database, "DELETE FROM Preset_Characteristics WHERE preset_key = ?"),
          mInsertLink(database,
                      "INSERT OR IGNORE INTO Preset_Characteristics (preset_key, characteristic_key) VALUES (?, ?)"),
          mDeleteMetadata(database, "DELETE FROM Preset_Metadata WHERE preset_key = ?"),
          mInsertMetadata(database, "INSERT OR REPLACE INTO Preset_Metadata (preset_key, name, value) VALUES (?, ?, ?)")
    {
        database.Execute("SELECT name, factory, key_id FROM Packs", &StorePack, &mPacks);
        database.Execute("SELECT name, key_id FROM Types", &StoreName, &mTypes);
        database.Execute("SELECT name, key_id FROM Sound_Designers", &StoreName, &mDesigners);
        database.Execute("SELECT name, key_id FROM Characteristics", &StoreName, &mCharacteristics);
    }

    // The rows of a preset file met for the first time. False when its path
    // already has a row (the caller then updates that row in place).
    bool Add(const SPendingPreset& pending)
    {
        const PresetDataId& id = pending.mId;
        // The new row's key is the connection's last inserted rowid (key_id
        // is the table's rowid); an ignored insert changes no row. A
        // RETURNING clause would gather its result in a temporary table per
        // row, a fifth of the statement's time.
        const int result = mInsertRow.Run({id.mName, TypeKey(id), int64_t(id.mInstrumentId), DesignerKey(id),
                                           PackKey(id), int64_t(VariationKey(id)), pending.mRowPath,
                                           std::to_string(pending.mFileTime), id.mComment, int64_t(id.mMode),
                                           int64_t(id.mIsFavorite ? 1 : 0)});
        if (result != 0 || mDatabase.GetChangeCount() != 1)
            return false;
        const int64_t key = mDatabase.GetLastInsertKey();
        if (!id.mMetadata.empty())
            WriteMetadata(key, id.mMetadata);
        // Keys are never given twice, so a new row has no links to replace.
        Link(key, id, false);
        return true;
    }

    // A changed preset file's row, under its key.
    void Update(const SPendingPreset& pending)
    {
        const PresetDataId& id = pending.mId;
        const auto key = ControllerSql::ParseKey(pending.mText);
        if (!key)
            return;
        mUpdateRow.Run({std::to_string(pending.mFileTime), DesignerKey(id), int64_t(id.mIsFavorite ? 1 : 0),
                        id.mComment, TypeKey(id), PackKey(id), int64_t(VariationKey(id)), int64_t(id.mMode), *key});
        mDeleteMetadata.Run({*key});
        WriteMetadata(*key, id.mMetadata);
        Link(*key, id, true);
    }

  private:
    int64_t PackKey(const PresetDataId& id) const
    {
        const auto found = mPacks.find({id.mPack, id.mIsFactory});
        return found == mPacks.end() ? 0 : found->second;
    }
    int64_t TypeKey(const PresetDataId& id) const
    {
        const auto found = mTypes.find(id.mType);
        return found == mTypes.end() ? 0 : found->second;
    }
    int64_t DesignerKey(const PresetDataId& id) const
    {
        const auto found = mDesigners.find(id.mSoundDesigner);
        return found == mDesigners.end() ? 0 : found->second;
    }
    int32_t VariationKey(const PresetDataId& id)
    {
        const std::pair<int32_t, int32_t> wanted{id.mVariationIndex, id.mInstrumentId};
        const auto found = mVariations.find(wanted);
        if (found != mVariations.end())
            return found->second;
        const int32_t key =
            mController.getVariationKey(id.mVariationIndex, static_cast<uint32_t>(id.mInstrumentId), false);
        mVariations.emplace(wanted, key);
        return key;
    }

    void WriteMetadata(int64_t key, const std::map<std::string, std::string>& metadata)
    {
        for (const auto& [name, value] : metadata)
            mInsertMetadata.Run({key, name, value});
    }

    // The links of the preset's characteristics, in place of its old links.
    // Names that are not all distinct rows leave the links as they are, as
    // the single-preset writer does.
    void Link(int64_t key, const PresetDataId& id, bool replace)
    {
        std::set<int64_t> keys;
        for (const std::string& name : id.mCharacteristics) {
            const auto found = mCharacteristics.find(name);
            if (found != mCharacteristics.end())
                keys.insert(found->second);
        }
        if (keys.size() != id.mCharacteristics.size()) {
            NV_LOG(kCategory, kLogError, "assert fail  => Some characteristics are missing in the database\n",
                   "at Norvane::JuceNorvaneLib::PresetBrowserController::linkPresetToCharacteristics");
            return;
        }
        if (replace)
            mDeleteLinks.Run({key});
        for (int64_t characteristic : keys)
            mInsertLink.Run({key, characteristic});
    }

    static int StorePack(void* context, int columnCount, char** values, char**)
    {
        if (columnCount == 3 && values[0] && values[1] && values[2])
            (*static_cast<std::map<std::pair<std::string, bool>, int64_t>*>(context))[{
                values[0], std::string(values[1]) == "1"}] = ControllerSql::LeadingInteger(values[2]);
        return 0;
    }
    static int StoreName(void* context, int columnCount, char** values, char**)
    {
        if (columnCount == 2 && values[0] && values[1])
            (*static_cast<std::map<std::string, int64_t>*>(context))[values[0]] =
                ControllerSql::LeadingInteger(values[1]);
        return 0;
    }

    PresetBrowserController& mController;
    Database& mDatabase;
    Database::Statement mInsertRow, mUpdateRow, mDeleteLinks, mInsertLink, mDeleteMetadata, mInsertMetadata;
    std::map<std::pair<std::string, bool>, int64_t> mPacks;
    std::map<std::string, int64_t> mTypes;
    std::map<std::string, int64_t> mDesigners;
    std::map<std::string, int64_t> mCharacteristics;
    std::map<std::pair<int32_t, int32_t>, int32_t> mVariations;
};

// The transaction of a run of per-preset statements: after each preset, it is
// committed and a new one opened once it has been open for kBatchDuration.
class BatchTransaction {
  public:
    BatchTransaction(Database& database, bool enabled) : mDatabase(database), mEnabled(enabled) { Open(); }
    BatchTransaction(const BatchTransaction&) = delete;
    BatchTransaction& operator=(const BatchTransaction&) = delete;

    void PresetDone()
    {
        if (mTransaction && std::chrono::steady_clock::now() - mOpened >= kBatchDuration) {
            mTransaction->Commit();
            mTransaction.reset();
            Open();
        }
    }
    void Commit()
    {
        if (mTransaction)
            mTransaction->Commit();
        mTransaction.reset();
    }

  private:
    void Open()
    {
        if (!mEnabled)
            return;
        mTransaction.emplace(mDatabase);
        mOpened = std::chrono::steady_clock::now();
    }

    Database& mDatabase;
    const bool mEnabled;
    std::optional<Transaction> mTransaction;
    std::chrono::steady_clock::time_point mOpened;
};

// The database only mirrors the preset files, so the complete update does not
// wait for the disk on each of its many commits: in WAL mode a crash can only
// lose the last commits, which the next update writes again.
class RelaxedSyncScope {
  public:
    explicit RelaxedSyncScope(Database& database) : mDatabase(database)
    {
        mDatabase.Execute("PRAGMA synchronous", &Database::StoreSingleValue, &mPrevious);
        if (ControllerSql::ParseKey(mPrevious))
            mDatabase.Execute("PRAGMA synchronous=NORMAL");
    }
    ~RelaxedSyncScope()
    {
        if (const auto previous = ControllerSql::ParseKey(mPrevious))
            mDatabase.Execute("PRAGMA synchronous=" + std::to_string(*previous));
    }
    RelaxedSyncScope(const RelaxedSyncScope&) = delete;
    RelaxedSyncScope& operator=(const RelaxedSyncScope&) = delete;

  private:
    Database& mDatabase;
    std::string mPrevious;
};

// A first population (a file without preset rows) writes its rows before the
// browser's indexes exist and builds them once at the end: sorting the rows
// once costs less than keeping the indexes in order row by row. The indexes
// come back however the update ends, and every start creates them when a
// file lacks them (a crash in between only costs the queries their speed).
class DeferredIndexScope {
  public:
    explicit DeferredIndexScope(Database& database) : mDatabase(database)
    {
        std::string rows;
        mDatabase.Execute("SELECT EXISTS (SELECT 1 FROM Preset_Id)", &Database::StoreSingleValue, &rows);
        if (rows != "0")
            return;
        for (const SSchemaTable& index : GetSchemaIndexes())
            if (mDatabase.Execute(std::string("DROP INDEX IF EXISTS ") + index.mName) == 0)
                mDropped = true;
    }
    ~DeferredIndexScope()
    {
        if (mDropped)
            CreateIndexes(mDatabase);
    }
    DeferredIndexScope(const DeferredIndexScope&) = delete;
    DeferredIndexScope& operator=(const DeferredIndexScope&) = delete;

  private:
    Database& mDatabase;
    bool mDropped = false;
};

} // namespace

void PresetBrowserController::RunCompleteUpdate()
{
    mPopulationStats = {};
    const ScopeTiming timing("complete Database update");
    const RelaxedSyncScope sync(GetDatabase());
    const DeferredIndexScope indexes(GetDatabase());
    MovePresetRowsToRoot();
    removeMissingPresets();

    const std::string root = GetPresetsRootFolder();
    if (root.empty())
        return;
    updateAllVariations();

    KnownPresetFiles knownFiles;
    GetDatabase().Execute("SELECT file_path, time_last_save, key_id FROM Preset_Id", &StoreKnownFile, &knownFiles);

    const fs::path rootPath(root);
    const fs::path hostFolder = rootPath / ProductTableAccess::GetProductLabel(mHostProductId);
    std::error_code error;
    const bool hostScanned = fs::is_directory(hostFolder, error);
    // The host's folder first, then the other products' folders in the
    // order the root lists them.
    std::vector<std::string> folders;
    if (hostScanned)
        folders.push_back(NormalizePresetPath(hostFolder.string()));
    ForEachPresetEntry(rootPath, [&](const fs::directory_entry& entry, EntryKind kind) {
        if (entry.path() != hostFolder && kind == EntryKind::kFolder)
            folders.push_back(NormalizePresetPath(entry.path().string()));
    });

    SPlaylistFileContent playlists;
    bool parsed = false, synced = false;
    const auto syncPlaylists = [&] {
        parsed = SyncPlaylistsWithFile(playlists);
        synced = true;
    };
    if (!hostScanned)
        syncPlaylists();
    // Each folder's files are read while the folder before has its rows
    // written; the rows are written in the folders' order.
    std::unique_ptr<SFolderScan> scan;
    for (size_t i = 0; i < folders.size() && !mStopRequest; ++i) {
        if (!scan)
            scan = BeginFolderScan(folders[i], knownFiles);
        std::unique_ptr<SFolderScan> next;
        if (scan) {
            scan->Finish();
            if (i + 1 < folders.size() && !mStopRequest)
                next = BeginFolderScan(folders[i + 1], knownFiles);
            WriteFolderScan(*scan, knownFiles, true);
        }
        scan = std::move(next);
        if (i == 0 && hostScanned) {
            if (!mStopRequest) {
                populateFeatured();
                populateVariations();
            }
            syncPlaylists();
        }
    }
    scan.reset();
    if (!synced)
        syncPlaylists();

    // Entries of other products' presets are placed once those have rows.
    if (parsed && mHostProductId == 1) {
        const std::lock_guard<std::mutex> lock(mPlaylistSync);
        PlaylistStore store = GetPlaylistStore();
        if (!PlaylistFile::LoadFromFileIntoDB(store, playlists, &mStopRequest))
            playlists.mInterrupted = true;
    }
    NotePlaylistFileRead(playlists);
    if (mStopRequest)
        return;

    populateFeatured();
    populateVariations();
}

void PresetBrowserController::removeMissingPresets()
{
    const ScopeTiming timing("removeMissingPresets");
    Database& database = GetDatabase();
    const SqlFragment listed = BuildInstrumentClause(mModel.mConfiguredInstrumentKeys, true, false);

    std::vector<std::pair<std::string, std::string>> rows;
    if (!listed.IsEmpty()) {
        std::string count;
        (SqlFragment("SELECT COUNT(*) FROM Preset_Id pi INNER JOIN Packs p ON p.key_id = pi.pack WHERE ") + listed)
            .Execute(database, &Database::StoreSingleValue, &count);
        if (const auto size = ParseUnsigned(count))
            rows.reserve(static_cast<size_t>(*size));
        (SqlFragment("SELECT pi.key_id, pi.file_path FROM Preset_Id pi INNER JOIN Packs p ON p.key_id = pi.pack "
                     "WHERE ") +
         listed)
            .Execute(database, &AppendKeyAndPath, &rows);
    }

    {
        Transaction transaction(database);
        for (const auto& [keyText, path] : rows) {
            const auto key = ControllerSql::ParseKey(keyText);
            if (!key)
                continue;
            // Only a path reported as not found loses its rows; a path that
            // cannot be looked at (a link loop, no permission) keeps them.
            std::error_code error;
            const fs::file_status status = fs::status(fs::path(PresetFilePath(path)), error);
            if (status.type() != fs::file_type::not_found) {
                if (error)
                    NV_LOG(kCategory, kLogError,
                           "Preset kept in the database, its file cannot be looked at: ", PresetFilePath(path), ": ",
                           error.message());
                continue;
            }
            database.ExecuteBound("DELETE FROM `Preset_Id` WHERE key_id = ?", {*key});
            database.ExecuteBound("DELETE FROM Preset_Characteristics WHERE preset_key = ?", {*key});
            ++mPopulationStats.mRowsRemoved;
        }
        transaction.Commit();
    }
    RemoveUnusedEntries(true);
    IncrementUpdateCounter();
}

void PresetBrowserController::processPresetsFiles(const std::string& folder, KnownPresetFiles& knownFiles,
                                                  bool useTransactions)
{
    if (mStopRequest)
        return;
    if (const std::unique_ptr<SFolderScan> scan = BeginFolderScan(folder, knownFiles)) {
        scan->Finish();
        WriteFolderScan(*scan, knownFiles, useTransactions);
    }
}

std::unique_ptr<SFolderScan> PresetBrowserController::BeginFolderScan(const std::string& folder,
                                                                      const KnownPresetFiles& knownFiles)
{
    std::error_code error;
    if (!fs::is_directory(fs::path(folder), error)) {
        NV_LOG_LOC("preset", kLogError, "[DIR NOT FOUND] Cannot process presets ", folder);
        return nullptr;
    }
    const std::string storedFolder = StoredPresetPath(folder);

    // The walk lists the candidate files; their times and identifiers are
    // then read by a few threads at once (reading and parsing ten thousand
    // files is a good part of a first population), and taken in the walk's
    // order.
    std::vector<SScanCandidate> candidates;
    ForEachPresetEntry(fs::path(folder), [&](const fs::directory_entry& level, EntryKind levelKind) {
        if (levelKind != EntryKind::kFolder)
            return;
        const std::string levelName = level.path().filename().string();
        ForEachPresetEntry(level.path(), [&](const fs::directory_entry& bank, EntryKind bankKind) {
            if (bankKind != EntryKind::kFolder)
                return;
            const std::string bankName = bank.path().filename().string();
            std::string bankFolder = folder;
            bankFolder.append("/").append(levelName).append("/").append(bankName);
            std::string storedBank = storedFolder;
            storedBank.append("/").append(levelName).append("/").append(bankName);
            // A file name adds one plain component: the bank's stored form serves all its files.
            const std::string rowBank = StoredPresetPath(bankFolder);
            // Whether the bank has a folder of factory side files; looked at
            // once per bank, not once per factory preset.
            std::optional<bool> sideFolder;
            ForEachPresetEntry(bank.path(), [&](const fs::directory_entry& file, EntryKind fileKind) {
                const std::string fileName = file.path().filename().string();
                if (IsHiddenName(fileName) || fileKind != EntryKind::kFile)
                    return;
                if (!sideFolder) {
                    std::error_code missing;
                    sideFolder =
                        fs::exists(fs::path(GetFactoryModifiedInfoPath(file.path().string())).parent_path(), missing) ||
                        missing;
                }
                SScanCandidate candidate;
                candidate.mFile = file.path();
                candidate.mStored = storedBank + "/" + fileName;
                candidate.mPath = bankFolder + "/" + fileName;
                candidate.mRowPath = rowBank + "/" + fileName;
                candidate.mSideFolder = *sideFolder;
                // A regular file that is no link, by the listing's own type of the entry (no look-up
                // when the listing gave one).
                std::error_code typeError;
                candidate.mListedRegular = !file.is_symlink(typeError) && !typeError;
                if (const auto known = knownFiles.find(candidate.mStored); known != knownFiles.end())
                    candidate.mKnown = known->second;
                candidates.push_back(std::move(candidate));
            });
        });
    });

    return std::make_unique<SFolderScan>(folder, std::move(candidates), mStopRequest);
}

void PresetBrowserController::WriteFolderScan(SFolderScan& scan, KnownPresetFiles& knownFiles, bool useTransactions)
{
    // Each folder's changes are shown before the next folder's are written.
    WaitUntilChangesShown();
    if (mStopRequest)
        return;

    const std::string& folder = scan.mFolder;
    const auto start = scan.mStart;
    std::vector<SPendingPreset> toUpdate;
    std::vector<SPendingPreset> toAdd;
    std::set<int32_t> instruments;
    std::set<std::string> types;
    std::set<std::string> designers;
    std::set<std::string> characteristics;
    std::map<std::string, bool> packs;

    for (SScanCandidate& candidate : scan.mCandidates) {
        if (candidate.mAction == SScanCandidate::kNotRead)
            break; // the update was asked to stop
        ++mPopulationStats.mFilesSeen;
        if (candidate.mKnown && candidate.mAction != SScanCandidate::kKeptAside)
            knownFiles.erase(candidate.mStored);
        if (candidate.mAction != SScanCandidate::kAdd && candidate.mAction != SScanCandidate::kUpdate)
            continue;
        ++mPopulationStats.mFilesRead;
        if (!candidate.mLoaded)
            continue;
        ++mPopulationStats.mPresetsRead;
        SPendingPreset& pending = candidate.mPending;
        PresetDataId& id = pending.mId;
        const bool added = candidate.mAction == SScanCandidate::kAdd;
        if (added && id.mSoundDesigner.empty())
            id.mSoundDesigner = candidate.mFile.filename().string();
        instruments.insert(id.mInstrumentId);
        types.insert(id.mType);
        designers.insert(id.mSoundDesigner);
        characteristics.insert(id.mCharacteristics.begin(), id.mCharacteristics.end());
        packs.emplace(id.mPack, id.mIsFactory);
        (added ? toAdd : toUpdate).push_back(std::move(pending));
    }

    Database& database = GetDatabase();
    {
        std::optional<Transaction> names;
        if (useTransactions)
            names.emplace(database);
        insertInstruments(instruments);
        insertTypes(types);
        insertSoundDesigners(designers);
        insertPacks(packs);
        insertCharacteristics(characteristics);
        if (names)
            names->Commit();
    }

    if (toUpdate.empty() && toAdd.empty())
        return LogScanTime(folder, start);
    {
        ScanWriter writer(*this, database);
        BatchTransaction batch(database, useTransactions);
        for (SPendingPreset& pending : toUpdate) {
            try {
                writer.Update(pending);
            } catch (...) {
                NV_LOG(kCategory, kLogError, "Error on updatePresetFromFile ", pending.mId.ToString());
            }
            ++mPopulationStats.mRowsUpdated;
            batch.PresetDone();
        }
        for (SPendingPreset& pending : toAdd) {
            bool added = false, failed = false;
            try {
                added = writer.Add(pending);
            } catch (...) {
                failed = true;
                NV_LOG(kCategory, kLogError, "Error on addPresetFromFile ", pending.mId.ToString());
            }
            // A path that has a row already: that row is updated in place.
            if (added ||
                (!failed && addPresetFromFile(pending.mId, pending.mText, pending.mFileTime, false, false) > 0))
                ++mPopulationStats.mRowsAdded;
            batch.PresetDone();
        }
        batch.Commit();
    }

    IncrementUpdateCounter();
    RequestRefresh();
    LogScanTime(folder, start);
}

void PresetBrowserController::LogScanTime(const std::string& folder,
                                          std::chrono::high_resolution_clock::time_point start)
{
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::high_resolution_clock::now() - start);
    char milliseconds[32];
    std::snprintf(milliseconds, sizeof milliseconds, "%f", static_cast<double>(float(elapsed.count()) * 0.001f));
    NV_LOG("timing", kLogInfo, "processPresetsFiles ", folder, " : ", milliseconds, " ms");
}

void PresetBrowserController::IncrementUpdateCounter()
{
    // On the update task the pages of its steps reach the database file with
    // the passive checkpoint of the lock's release, and meanwhile through
    // SQLite's automatic checkpoint of a long log: a checkpoint after every
    // folder would wait for the disk twice per folder.
    Norvane::JuceNorvaneLib::IncrementUpdateCounter(GetDatabase(), !OnUpdateTask());
}

void PresetBrowserController::populateFeatured()
{
    const ScopeTiming timing("populate Featured");
    std::error_code error;
    const std::string root = fs::absolute(fs::path(GetPresetsRootFolder()), error).string();
    const std::string path = (fs::path(root) / kFeaturedFileName).string();
    if (!fs::is_regular_file(path, error))
        return;
    rapidxml::xml_document<char> document;
    std::string text;
    const rapidxml::xml_node<char>* list = nullptr;
    try {
        if (ReadFileToString(path, document, text, false, kMaxSettingsFileBytes))
            list = document.first_node("rootnode");
    } catch (const std::exception& e) {
        NV_LOG(kCategory, kLogError, "Cannot read the featured presets from ", path, " : ", e.what());
        return;
    }
    if (!list) {
        NV_LOG(kCategory, kLogError, "Cannot read the featured presets from ", path);
        return;
    }

    Database& database = GetDatabase();
    std::vector<std::string> stored;
    database.Execute("SELECT file_path FROM Preset_Id WHERE featured_idx!='10000' ORDER BY featured_idx",
                     &Database::AppendAllValues, &stored);

    Transaction transaction(database);
    int64_t index = 0;
    for (const rapidxml::xml_node<char>* item = list->first_node("item"); item; item = item->next_sibling("item")) {
        const rapidxml::xml_attribute<char>* itemPath = item->first_attribute("path");
        if (!itemPath)
            NV_THROW(std::string("Attribute (path) required not defined"));
        const std::string featured = StoredPresetPath(root + XmlTools::AttributeValue(itemPath));
        const std::string expected = size_t(index) < stored.size() ? stored[size_t(index)] : std::string();
        ++index;
        if (featured == expected)
            continue;
        database.ExecuteBound("UPDATE Preset_Id SET featured_idx = ? WHERE file_path = ?", {index, featured});
        if (!expected.empty())
            database.ExecuteBound("UPDATE Preset_Id SET featured_idx = ? WHERE file_path = ?",
                                  {int64_t(kNotFeatured), expected});
    }
    transaction.Commit();
    if (index + 1 >= kNotFeatured)
        NV_LOG(kCategory, kLogError, "Too many featured presets defined - you should increase kDBNbPresetFeaturedMax");
}

void PresetBrowserController::populateVariations()
{
    const ScopeTiming timing("populate Variations");
    for (const auto& [productId, entry] : GetVariationTable()) {
        std::vector<std::string> paths;
        GetDatabase().ExecuteBound(
            "SELECT file_path FROM Preset_Id WHERE instrument_key = ? AND instrument_variation_key_id = 1",
            {int64_t(productId)}, &Database::AppendAllValues, &paths);
        BatchTransaction batch(GetDatabase(), true);
        for (const std::string& path : paths) {
            updatePresetVariation(path);
            batch.PresetDone();
        }
        batch.Commit();
    }
}

bool PresetBrowserController::updatePresetVariation(const std::string& storedPath)
{
    PresetData preset;
    if (!PresetData::ReadPresetFile(PresetFilePath(storedPath), preset, true, true))
        return false;
    preset.UpdateInstrumentVariation();
    const PresetDataId& id = preset.mId;
    const int32_t key = getVariationKey(id.mVariationIndex, static_cast<uint32_t>(id.mInstrumentId), false);
    Database& database = GetDatabase();
    database.ExecuteBound("UPDATE Preset_Id SET instrument_variation_key_id = ? WHERE file_path = ?",
                          {int64_t(key), storedPath});
    if (id.mInstrumentId == 7)
        database.ExecuteBound("UPDATE Preset_Id SET mode = ? WHERE file_path = ?",
                              {int64_t(id.mMode != 0 ? 1 : 0), storedPath});
    return true;
}

} // namespace Norvane::JuceNorvaneLib
