/*
 * Wraps an SQLite library that is loaded at run time, and through it opens, checks, rebuilds and
 * queries one database file per connection. A connection first acquires a shared library binding,
 * then opens its file; statements from Execute, ExecuteBound, ExecuteKeys and prepared Statements
 * all pass through Run, which retries busy ones, and through Step, which binds values and hands
 * rows to a callback. Statement results come back as SQLite codes and are logged, while a failed
 * open throws DatabaseError. Transaction builds on the same calls and rolls back what was not
 * committed.
 */
#include "PresetBrowser/Database.h"

#include "CLog.h"
#include "DynamicLibrary.h"
#include "PathTools.h"
#include "Resources.h"
#include "platform/Platform.h"

// Types and constants only: the functions are bound at run time.
#include <sqlite3.h>

#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace Norvane::JuceNorvaneLib {

// The single list of SQLite functions used here. It is expanded twice, once into the members of
// SQLiteLibrary and once into their binding, so a new call needs its name added here. Each name
// must resolve, or AcquireLibrary refuses the whole library.
#define PV_SQLITE_FUNCTIONS(X)                                                                                         \
    X(sqlite3_close)                                                                                                   \
    X(sqlite3_open_v2)                                                                                                 \
    X(sqlite3_busy_timeout)                                                                                            \
    X(sqlite3_free)                                                                                                    \
    X(sqlite3_wal_checkpoint_v2)                                                                                       \
    X(sqlite3_errmsg)                                                                                                  \
    X(sqlite3_prepare_v2)                                                                                              \
    X(sqlite3_bind_parameter_count)                                                                                    \
    X(sqlite3_bind_text)                                                                                               \
    X(sqlite3_bind_int64)                                                                                              \
    X(sqlite3_bind_null)                                                                                               \
    X(sqlite3_step)                                                                                                    \
    X(sqlite3_column_count)                                                                                            \
    X(sqlite3_column_text)                                                                                             \
    X(sqlite3_column_int64)                                                                                            \
    X(sqlite3_column_type)                                                                                             \
    X(sqlite3_column_name)                                                                                             \
    X(sqlite3_finalize)                                                                                                \
    X(sqlite3_reset)                                                                                                   \
    X(sqlite3_changes)                                                                                                 \
    X(sqlite3_last_insert_rowid)                                                                                       \
    X(sqlite3_stmt_readonly)                                                                                           \
    X(sqlite3_get_autocommit)

// One loaded SQLite library with its bound functions. The addresses never
// change after binding; the library is unloaded with the last connection that
// holds it, so no call can run through a stale address.
struct SQLiteLibrary {
// decltype takes the pointer type from the SQLite header without using the function, so nothing
// has to be linked.
#define PV_SQLITE_MEMBER(name) decltype(&::name) name = nullptr;
    PV_SQLITE_FUNCTIONS(PV_SQLITE_MEMBER)
#undef PV_SQLITE_MEMBER

    Norvane::DynamicLibrary mModule;
    // The path or name given to the loader, not the canonical form that serves as the registry
    // key.
    std::string mPath;

    SQLiteLibrary() = default;
    SQLiteLibrary(const SQLiteLibrary&) = delete;
    SQLiteLibrary& operator=(const SQLiteLibrary&) = delete;
    ~SQLiteLibrary()
    {
        // This also covers a library that loaded but lacked a function: AcquireLibrary drops its
        // only reference and the module is unloaded here.
        mModule.Unload();
    }
};

namespace {

constexpr const char* kCategory = "database";
constexpr const char* kDefaultSystemLibrary = "libsqlite3.so.0";

// A local static is built on first use and in a thread-safe way, so a connection made during
// static initialisation elsewhere finds it ready.
std::mutex& SearchMutex()
{
    static std::mutex mutex;
    return mutex;
}
std::optional<std::string>& SystemNameOverride()
{
    static std::optional<std::string> name;
    return name;
}

std::mutex& RegistryMutex()
{
    static std::mutex mutex;
    return mutex;
}
// Libraries in use, by file (or system name): a second connection shares the
// binding of the first instead of binding again.
std::map<std::string, std::weak_ptr<const SQLiteLibrary>>& Registry()
{
    static std::map<std::string, std::weak_ptr<const SQLiteLibrary>> registry;
    return registry;
}

enum class AcquireResult { kOk, kLoadFailed, kMissingFunctions };

AcquireResult AcquireLibrary(const std::string& path, bool isFile, std::shared_ptr<const SQLiteLibrary>& out,
                             std::string& errorText)
{
    // Files are keyed by their canonical path, so two spellings or a link to the same file share
    // one binding. A system name stays as it is, because the loader and not the working folder
    // decides where it is found.
    std::string key = path;
    if (isFile) {
        std::error_code error;
        const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
        if (!error)
            key = canonical.string();
    }
    // Held through loading and binding as well, so two threads asking for the same library cannot
    // both load it.
    std::lock_guard<std::mutex> lock(RegistryMutex());
    // The registry holds weak references and so keeps no library loaded. Once the last connection
    // is gone the lock yields null, and the library is loaded and bound afresh.
    if (auto existing = Registry()[key].lock()) {
        out = std::move(existing);
        return AcquireResult::kOk;
    }
    auto library = std::make_shared<SQLiteLibrary>();
    if (!library->mModule.Load(path)) {
        errorText = library->mModule.GetErrorText();
        return AcquireResult::kLoadFailed;
    }
    // The expansion below tries each name even after one was missing, and one null address is
    // enough to leave this false.
    bool complete = true;
#define PV_SQLITE_BIND(name)                                                                                           \
    library->name = reinterpret_cast<decltype(&::name)>(library->mModule.GetSymbol(#name));                            \
    complete = complete && library->name != nullptr;
    PV_SQLITE_FUNCTIONS(PV_SQLITE_BIND)
#undef PV_SQLITE_BIND
    if (!complete) {
        errorText = library->mModule.GetErrorText();
        return AcquireResult::kMissingFunctions;
    }
    // Entered in the registry only after complete binding, so a later connection cannot pick up a
    // partly bound library.
    library->mPath = path;
    Registry()[key] = library;
    out = std::move(library);
    return AcquireResult::kOk;
}

bool EntryExists(const std::string& path)
{
    // Looks at the entry itself without following a link. A link with a missing target therefore
    // counts as existing, and LoadLibrary then chooses it instead of the system library.
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error)) && !error;
}

// Only whitespace and statement separators may follow the one statement.
bool IsOnlySeparators(const char* tail)
{
    if (!tail)
        return true;
    for (; *tail; ++tail)
        if (*tail != ';' && *tail != ' ' && *tail != '\t' && *tail != '\n' && *tail != '\r')
            return false;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Library search

void Database::SetSystemLibraryName(const std::string& name)
{
    // Takes effect for libraries loaded afterwards; open connections keep theirs. An empty name is
    // an override too: without a bundled copy LoadLibrary then searches nothing and fails.
    std::lock_guard<std::mutex> lock(SearchMutex());
    SystemNameOverride() = name;
}

void Database::ResetLibrarySearch()
{
    std::lock_guard<std::mutex> lock(SearchMutex());
    SystemNameOverride().reset();
}

// The override comes first, then the environment variable, then the default name.
std::string Database::GetSystemLibraryName()
{
    {
        std::lock_guard<std::mutex> lock(SearchMutex());
        if (SystemNameOverride())
            return *SystemNameOverride();
    }
    if (const char* fromEnvironment = std::getenv("POLYVAULT_SQLITE_LIBRARY"))
        return fromEnvironment;
    return kDefaultSystemLibrary;
}

std::string Database::LibraryFileName()
{
    return Norvane::Platform::LibraryFileName(std::string("sqlite.") + "dll");
}

bool Database::LoadLibrary()
{
    // Only the bundle's copy or the system's library: the folders beside the
    // database and the working folder are where users write.
    const std::string name = LibraryFileName();
    Norvane::Resources& resources = Norvane::Resources::GetInstance();
    const std::string folder = resources.GetResourcesFolder();
    std::string bundlePath;
    // A relative resources folder would be resolved against the working folder, so only an
    // absolute one leads to a bundled copy.
    if (!folder.empty() && folder.front() == '/')
        bundlePath = folder + "../Shared" + "/x64/" + name;
    if (!bundlePath.empty() && resources.IsInUserDataFolder(bundlePath))
        bundlePath.clear();

    // The choice depends on whether the bundled file exists, not on whether it loads. If it exists
    // but cannot be loaded, the system library is not tried and the load fails with the bundled
    // path in the log.
    std::string chosen;
    if (!bundlePath.empty() && EntryExists(bundlePath))
        chosen = bundlePath;
    const bool isFile = !chosen.empty();
    const std::string systemName = GetSystemLibraryName();
    if (!isFile)
        chosen = systemName;

    std::string errorText;
    const AcquireResult result =
        chosen.empty() ? AcquireResult::kLoadFailed : AcquireLibrary(chosen, isFile, mSharedSQLite, errorText);
    if (result == AcquireResult::kOk)
        return true;
    mSharedSQLite.reset();
    if (result == AcquireResult::kMissingFunctions) {
        NV_LOG(kCategory, kLogError, "Failed to load sqlite functions from ", chosen, " : ", errorText);
    } else if (isFile) {
        NV_LOG(kCategory, kLogError, "assert fail  => ", "loadLibrarySuccess = mSharedSQLite.Load(", chosen, ")", "\n",
               "at file : ", Norvane::LogTools::SourceFileName(__FILE__), " +", __LINE__, "\n",
               "Failed to load sqlite dynamic library from ", chosen, " : ", errorText);
    } else {
        NV_LOG(kCategory, kLogError, "Failed to find sqlite dynamic library", bundlePath, "  ; system library \"",
               systemName, "\" : ", errorText.empty() ? "not searched" : errorText);
    }
    return false;
}

std::string Database::GetLibraryPath() const
{
    return mSharedSQLite ? mSharedSQLite->mPath : std::string();
}

// ---------------------------------------------------------------------------
// Connection

Database::Database(const std::string& path, bool checkIntegrity) : mPath(path)
{
    // Without a library the object still exists but is unusable, and Run answers kNotUsable
    // instead of throwing. A file that cannot be opened does throw, from openDatabase.
    if (!LoadLibrary())
        return;
    // Must be set before openDatabase, which returns at once on an unusable object.
    mUsable = true;
    openDatabase(mPath, kDefaultBusyTimeoutMs);
    if (!checkIntegrity)
        return;
    int code = 0;
    // Only proven damage replaces the file, since ReCreateDatabase discards its contents. A check
    // that could not be made says nothing about the file, so it is kept.
    switch (CheckIntegrity(&code)) {
    case Integrity::kDamaged:
        ReCreateDatabase();
        break;
    case Integrity::kUnchecked:
        NV_LOG(kCategory, kLogError, "The integrity of ", mPath, " could not be checked (", code,
               "): the file is used as it is");
        break;
    case Integrity::kIntact:
        break;
    }
}

// Opens a further connection through the library another one has already bound, without a library
// search or an integrity check. RecheckDatabase uses it with a timeout of 0 to probe a file
// without waiting. If the other connection is unusable, so is this one.
Database::Database(const std::string& path, const Database& libraryOf, uint32_t busyTimeoutMs)
    : mSharedSQLite(libraryOf.mUsable ? libraryOf.mSharedSQLite : nullptr), mPath(path)
{
    if (!mSharedSQLite)
        return;
    mUsable = true;
    openDatabase(mPath, busyTimeoutMs);
}

Database::~Database()
{
    // The connection has to be closed before the library reference goes, because sqlite3_close
    // itself lives in that library.
    if (mUsable && mHandle)
        mSharedSQLite->sqlite3_close(mHandle);
    mHandle = nullptr;
    mSharedSQLite.reset();
}

void Database::openDatabase(const std::string& path, uint32_t busyTimeoutMs)
{
    if (!mUsable)
        return;
    NV_LOG(kCategory, kLogNotice, "openDatabase");
    const SQLiteLibrary& api = *mSharedSQLite;
    sqlite3* handle = nullptr;
    // Clears the mark that OpenReadOnlySnapshot sets, so reopening after a snapshot makes the
    // connection writable again.
    mReadOnly = false;
    // FULLMUTEX makes SQLite serialise calls on this connection, so several threads may use the
    // handle. The file is created if it does not exist.
    const int result = api.sqlite3_open_v2(path.c_str(), &handle,
                                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (result != SQLITE_OK) {
        const std::string errorText = handle ? api.sqlite3_errmsg(handle) : "out of memory";
        // SQLite usually returns a handle even when opening fails, and it must still be closed. It
        // has to happen here: when a constructor throws, the destructor does not run.
        if (handle)
            api.sqlite3_close(handle);
        mHandle = nullptr;
        throw DatabaseError("Failed to open/create database : " + path + " : " + errorText, result);
    }
    mHandle = handle;
    mBusyTimeoutMs = busyTimeoutMs;
    api.sqlite3_busy_timeout(mHandle, static_cast<int>(busyTimeoutMs));

    // The mode is read first, so a file already in WAL mode is not asked to switch. The result of
    // switching is not checked; a file that cannot change mode stays open in its old one.
    std::string journalMode;
    if (Execute("PRAGMA journal_mode", &StoreSingleValue, &journalMode) == SQLITE_OK && journalMode != "wal" &&
        journalMode != "WAL")
        Execute("PRAGMA journal_mode=WAL");
}

// Throws away everything in the file and opens an empty one at the same path, with the busy
// timeout last set. The connection must be closed before its files are removed.
void Database::ReCreateDatabase()
{
    if (!mUsable)
        return;
    NV_LOG(kCategory, kLogNotice, "ReCreateDatabase");
    if (mHandle)
        mSharedSQLite->sqlite3_close(mHandle);
    mHandle = nullptr;
    // A log or shared-memory file left beside the new file would be replayed into it.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        // Removing a file that is not there sets no error, so the log names real failures only.
        // The loop goes on after one, and the database is opened in any case.
        std::error_code error;
        std::filesystem::remove(mPath + suffix, error);
        if (error)
            NV_LOG(kCategory, kLogError, "ReCreateDatabase cannot delete ", mPath + suffix, " : ", error.message());
    }
    openDatabase(mPath, mBusyTimeoutMs);
}

bool Database::IsPassingFailure(int code)
{
    // The low byte of an extended result code is its primary code. SQLITE_IOERR_READ is 266, and
    // 266 & 0xff gives 10, which is SQLITE_IOERR, so the variants need no cases of their own.
    switch (code & 0xff) {
    case SQLITE_PERM:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_INTERRUPT:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_PROTOCOL:
        return true;
    default:
        return false;
    }
}

Database::Integrity Database::CheckIntegrity(int* code)
{
    // A sound file answers with the single row "ok"; otherwise the rows describe problems and
    // StoreSingleValue keeps the last of them. Anything but "ok", including no answer at all,
    // counts as damage when the statement itself succeeded.
    std::string answer;
    const int result = Execute("PRAGMA integrity_check", &StoreSingleValue, &answer);
    if (code)
        *code = result;
    if (result == SQLITE_OK)
        return answer == "ok" ? Integrity::kIntact : Integrity::kDamaged;
    // A full disk, an I/O error, a busy or locked file or no memory says
    // nothing of the file; any other failure (damaged, no database at all, a
    // schema SQLite cannot read) is the file's.
    return IsPassingFailure(result) ? Integrity::kUnchecked : Integrity::kDamaged;
}

bool Database::IsCorrupted()
{
    // A check that could not be carried out gives false here. Callers that must tell it from an
    // intact file use CheckIntegrity.
    return CheckIntegrity() == Integrity::kDamaged;
}

// Statements prepared on the old connection must be destroyed first, because sqlite3_close refuses
// a connection that still has unfinalised ones.
void Database::Reopen()
{
    if (!mUsable)
        return;
    if (mHandle)
        mSharedSQLite->sqlite3_close(mHandle);
    // Cleared before opening, so that if openDatabase throws, the object does not keep a pointer
    // to the closed connection.
    mHandle = nullptr;
    openDatabase(mPath, mBusyTimeoutMs);
}

bool Database::OpenReadOnlySnapshot()
{
    if (!mUsable)
        return false;
    // An immutable read-only open: SQLite takes no lock and writes no side
    // file, so the file can be read where nothing can be written (a full
    // disk); what a log not yet checkpointed holds is not seen.
    std::string uri = "file:";
    static const char* kHex = "0123456789ABCDEF";
    // A '?', '#' or '%' in the path would otherwise be read as URI syntax. Other bytes become two
    // hex digits: '?' is 0x3F, so its high half gives '3' and its low half 'F', making "%3F". The
    // unsigned type keeps bytes above 127 from becoming negative indexes into kHex.
    for (const unsigned char c : mPath) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~')
            uri += static_cast<char>(c);
        else
            uri += std::string("%") + kHex[c >> 4] + kHex[c & 15];
    }
    uri += "?immutable=1";
    const SQLiteLibrary& api = *mSharedSQLite;
    sqlite3* handle = nullptr;
    const int result = api.sqlite3_open_v2(uri.c_str(), &handle,
                                           SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (result != SQLITE_OK) {
        NV_LOG(kCategory, kLogError, "The database ", mPath,
               " cannot be opened read-only either: ", handle ? api.sqlite3_errmsg(handle) : "out of memory");
        if (handle)
            api.sqlite3_close(handle);
        return false;
    }
    // The old connection is closed only after the new one has opened, so a failed attempt leaves
    // the object as it was.
    if (mHandle)
        api.sqlite3_close(mHandle);
    mHandle = handle;
    mReadOnly = true;
    api.sqlite3_busy_timeout(mHandle, static_cast<int>(mBusyTimeoutMs));
    return true;
}

// Gives 0 when the query fails, which is also what SQLite reports for a file whose version was
// never set; the two cannot be told apart here.
int Database::GetUserVersion()
{
    std::string answer;
    Execute("PRAGMA user_version", &StoreSingleValue, &answer);
    int version = 0;
    const char* begin = answer.data();
    std::from_chars(begin, begin + answer.size(), version);
    return version;
}

void Database::SetUserVersion()
{
    SetUserVersion(kDatabaseSchemaVersion);
}

void Database::SetUserVersion(int version)
{
    Execute("PRAGMA user_version = " + std::to_string(version));
}

int64_t Database::GetChangeCount() const
{
    return IsUsable() ? mSharedSQLite->sqlite3_changes(mHandle) : 0;
}

int64_t Database::GetLastInsertKey() const
{
    return IsUsable() ? mSharedSQLite->sqlite3_last_insert_rowid(mHandle) : 0;
}

// SQLite changes this number when another connection has modified the database, not for commits on
// this one. Writes made here are counted by mWriteGeneration in Step. On failure the result is 0.
int64_t Database::DataVersion()
{
    std::string version;
    Execute("PRAGMA data_version", &StoreSingleValue, &version);
    int64_t value = 0;
    std::from_chars(version.data(), version.data() + version.size(), value);
    return value;
}

bool Database::IsInTransaction() const
{
    // SQLite switches autocommit off from BEGIN until the transaction ends, so 0 means one is
    // open, whoever began it.
    return IsUsable() && mSharedSQLite->sqlite3_get_autocommit(mHandle) == 0;
}

void Database::SetBusyTimeout(uint32_t milliseconds)
{
    if (!IsUsable())
        return;
    // Remembered because ReCreateDatabase, Reopen and OpenReadOnlySnapshot apply it to the next
    // handle.
    mBusyTimeoutMs = milliseconds;
    mSharedSQLite->sqlite3_busy_timeout(mHandle, static_cast<int>(milliseconds));
}

void Database::Checkpoint(int mode)
{
    // The null name means all attached databases. The result is dropped, so a checkpoint held up
    // by a reader goes unreported.
    if (IsUsable())
        mSharedSQLite->sqlite3_wal_checkpoint_v2(mHandle, nullptr, mode, nullptr, nullptr);
}

int Database::Execute(const std::string& sql, RowHandler handler, void* context)
{
    // Without a value list Step expects a statement without placeholders; one that has any fails
    // with SQLITE_RANGE.
    return Run(sql, nullptr, {handler, nullptr, context});
}

int Database::ExecuteBound(const std::string& sql, const SqlValues& values, RowHandler handler, void* context)
{
    return Run(sql, &values, {handler, nullptr, context});
}

// Reads just the first column, as an integer, and skips rows where it is NULL. This spares turning
// keys into text and back.
int Database::ExecuteKeys(const std::string& sql, const SqlValues& values, KeyHandler handler, void* context)
{
    return Run(sql, &values, {nullptr, handler, context});
}

// The common path of all statements. With kept it runs an already prepared statement; otherwise it
// prepares the text, runs it and finalises it. Failures are logged here with the SQL.
int Database::Run(const std::string& sql, const SqlValues* values, const RowReader& reader, sqlite3_stmt* kept)
{
    if (!IsUsable())
        return kNotUsable;
    NV_LOG(kCategory, kLogNotice, "[execute] ", sql);

    // Three retries make at most four attempts with three pauses of 50 ms, so 150 ms on top of the
    // busy timeout SQLite may wait in each attempt. Only SQLITE_BUSY is retried.
    constexpr int kMaxRetries = 3;
    // What a throwing row handler makes Run return. On the first attempt that is SQLITE_ERROR; if
    // an earlier attempt ended busy, it is SQLITE_BUSY.
    int lastCompleted = SQLITE_ERROR;
    int result = SQLITE_OK;
    std::string errorText;
    for (int retries = 0;; ++retries) {
        bool handlerThrew = false;
        errorText.clear();
        if (kept) {
            result = Step(kept, values, reader, errorText, handlerThrew);
            // Ends the run so that the statement holds no read lock and can be bound again. Step
            // has already copied the error text by now.
            mSharedSQLite->sqlite3_reset(kept);
        } else {
            result = RunOnce(sql, values, reader, errorText, handlerThrew);
        }
        if (handlerThrew) {
            NV_LOG(kCategory, kLogNotice, "[execute] PREVIOUS CMD THROW");
            result = lastCompleted;
            break;
        }
        lastCompleted = result;
        if (result != SQLITE_BUSY || retries >= kMaxRetries)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (result == SQLITE_OK)
        return SQLITE_OK;
    // Counted once per failed call after the retries are used up, not once per attempt.
    // SQLITE_LOCKED is counted although it is not retried.
    if ((result & 0xff) == SQLITE_BUSY || (result & 0xff) == SQLITE_LOCKED)
        mBusyFailures.fetch_add(1, std::memory_order_relaxed);
    if (errorText.empty())
        errorText = "Unknown sqlite error";
    NV_LOG(kCategory, kLogError, "[execute] query failed with error code ", result, " (", errorText, "): ", sql);
    return result;
}

int Database::RunOnce(const std::string& sql, const SqlValues* values, const RowReader& reader, std::string& errorText,
                      bool& handlerThrew)
{
    const SQLiteLibrary& api = *mSharedSQLite;
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    // The length includes the terminating zero, which lets SQLite read the text without copying it
    // first. The tail points behind the first statement.
    int result = api.sqlite3_prepare_v2(mHandle, sql.c_str(), static_cast<int>(sql.size() + 1), &statement, &tail);
    if (result != SQLITE_OK) {
        errorText = api.sqlite3_errmsg(mHandle);
        api.sqlite3_finalize(statement);
        return result;
    }
    // Checked before the first step, so if a second statement follows, not even the first is run.
    // A comment after the semicolon also counts as further text: "SELECT 1; -- x" is refused.
    if (!IsOnlySeparators(tail)) {
        api.sqlite3_finalize(statement);
        errorText = "more than one statement in one call";
        return SQLITE_MISUSE;
    }
    if (!statement) // only whitespace or a comment
        return SQLITE_OK;
    result = Step(statement, values, reader, errorText, handlerThrew);
    // Step returns normally even when a row handler throws, so this line is reached and the
    // statement is not leaked.
    api.sqlite3_finalize(statement);
    return result;
}

int Database::Step(sqlite3_stmt* statement, const SqlValues* values, const RowReader& reader, std::string& errorText,
                   bool& handlerThrew)
{
    const SQLiteLibrary& api = *mSharedSQLite;
    int result = SQLITE_OK;
    const size_t valueCount = values ? values->size() : 0;
    // SQLite would treat a placeholder without a value as NULL and run the statement regardless,
    // so a differing count is refused before anything is bound.
    if (static_cast<size_t>(api.sqlite3_bind_parameter_count(statement)) != valueCount) {
        errorText = "the statement's placeholders and the bound values differ in number";
        return SQLITE_RANGE;
    }
    for (size_t i = 0; i < valueCount && result == SQLITE_OK; ++i) {
        // SQLite numbers placeholders from 1, the value list from 0.
        const int index = static_cast<int>(i + 1);
        const SqlValue& value = (*values)[i];
        if (const auto* text = std::get_if<std::string>(&value))
            result = api.sqlite3_bind_text(statement, index, text->c_str(), static_cast<int>(text->size()),
                                           SQLITE_TRANSIENT);
        else if (const auto* number = std::get_if<int64_t>(&value))
            result = api.sqlite3_bind_int64(statement, index, *number);
        else
            result = api.sqlite3_bind_null(statement, index);
    }
    if (result != SQLITE_OK) {
        errorText = api.sqlite3_errmsg(mHandle);
        return result;
    }

    // Read-only statements with result columns (queries) are the only ones
    // that leave what the connection reads as it was.
    if (!api.sqlite3_stmt_readonly(statement) || api.sqlite3_column_count(statement) == 0)
        mWriteGeneration.fetch_add(1, std::memory_order_acq_rel);
    // Declared outside the loop so that their storage is reused from row to row.
    std::vector<char*> columnValues;
    std::vector<char*> columnNames;
    // Keys are read only from a statement with columns.
    const bool keys = reader.mKeys && api.sqlite3_column_count(statement) > 0;
    result = api.sqlite3_step(statement);
    while (result == SQLITE_ROW) {
        if (keys || reader.mRows) {
            int columnCount = 0;
            if (!keys) {
                columnCount = api.sqlite3_column_count(statement);
                columnValues.assign(static_cast<size_t>(columnCount), nullptr);
                columnNames.assign(static_cast<size_t>(columnCount), nullptr);
                for (int c = 0; c < columnCount; ++c) {
                    // These pointers belong to SQLite and last only until the next step, so a
                    // handler must copy what it wants to keep. A NULL column gives a null pointer.
                    columnValues[c] =
                        const_cast<char*>(reinterpret_cast<const char*>(api.sqlite3_column_text(statement, c)));
                    columnNames[c] = const_cast<char*>(api.sqlite3_column_name(statement, c));
                }
            }
            int handlerResult = 0;
            // An exception from a handler stops here and becomes a flag and a text; Run turns it
            // into a result code, so callers never see it thrown.
            try {
                if (!keys)
                    handlerResult = reader.mRows(reader.mContext, columnCount, columnValues.data(), columnNames.data());
                else if (api.sqlite3_column_type(statement, 0) != SQLITE_NULL)
                    handlerResult = reader.mKeys(reader.mContext, api.sqlite3_column_int64(statement, 0));
            } catch (const std::exception& error) {
                handlerThrew = true;
                errorText = error.what();
            } catch (...) {
                handlerThrew = true;
                errorText = "row handler failed";
            }
            if (handlerThrew)
                return SQLITE_ERROR;
            // A handler ends the query early by returning non-zero. The caller then gets
            // SQLITE_ABORT, which Run logs as a failure, so an early stop is not reported as
            // success.
            if (handlerResult != 0) {
                errorText = "query aborted";
                return SQLITE_ABORT;
            }
        }
        result = api.sqlite3_step(statement);
    }
    // SQLITE_DONE is the normal end and is reported as SQLITE_OK, so callers need to compare with
    // one success code only.
    if (result == SQLITE_DONE)
        result = SQLITE_OK;
    else
        errorText = api.sqlite3_errmsg(mHandle);
    return result;
}

// Prepares the statement once for repeated runs. The database must outlive this object, and its
// connection must not be replaced meanwhile, because the statement belongs to the handle it was
// prepared on.
Database::Statement::Statement(Database& database, const std::string& sql) : mDatabase(database), mSql(sql)
{
    if (!mDatabase.IsUsable()) {
        mPrepareResult = kNotUsable;
        return;
    }
    const SQLiteLibrary& api = *mDatabase.mSharedSQLite;
    const char* tail = nullptr;
    mPrepareResult =
        api.sqlite3_prepare_v2(mDatabase.mHandle, mSql.c_str(), static_cast<int>(mSql.size() + 1), &mStatement, &tail);
    // Text holding only blanks or a comment prepares to no statement. RunOnce accepts that as
    // success, but here it is an error, as there would be nothing to run.
    if (mPrepareResult == SQLITE_OK && (!mStatement || !IsOnlySeparators(tail)))
        mPrepareResult = SQLITE_MISUSE;
    if (mPrepareResult != SQLITE_OK) {
        NV_LOG(kCategory, kLogError, "[prepare] statement failed with error code ", mPrepareResult, " (",
               api.sqlite3_errmsg(mDatabase.mHandle), "): ", mSql);
        api.sqlite3_finalize(mStatement);
        mStatement = nullptr;
    }
}

Database::Statement::~Statement()
{
    if (mStatement)
        mDatabase.mSharedSQLite->sqlite3_finalize(mStatement);
}

int Database::Statement::Run(const SqlValues& values, RowHandler handler, void* context)
{
    // A failed preparation is reported again by each run, so callers may skip checking after
    // construction.
    if (!mStatement)
        return mPrepareResult;
    return mDatabase.Run(mSql, &values, {handler, nullptr, context}, mStatement);
}

// ---------------------------------------------------------------------------
// Helpers

std::string Database::EscapeSqlText(const std::string& text)
{
    // Doubles single quotes, so "it's" becomes "it''s". The result fits only between single quotes
    // in a statement, and the caller has to write those.
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        escaped += c;
        if (c == '\'')
            escaped += '\'';
    }
    return escaped;
}

int64_t Database::CurrentUnixTime()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string Database::CurrentUnixTimeText()
{
    return std::to_string(CurrentUnixTime());
}

int Database::StoreSingleValue(void* context, int columnCount, char** values, char**)
{
    // Each row overwrites the one before, so the last wins. NULL becomes an empty string; with no
    // rows the target keeps its old content.
    if (columnCount == 1)
        *static_cast<std::string*>(context) = values[0] ? values[0] : "";
    return 0;
}

int Database::AppendAllValues(void* context, int columnCount, char** values, char**)
{
    auto& list = *static_cast<std::vector<std::string>*>(context);
    // NULL columns are left out, so the list can be shorter than rows times columns and must not
    // be indexed by column.
    for (int c = 0; c < columnCount; ++c)
        if (values[c])
            list.emplace_back(values[c]);
    return 0;
}

// The context must point to a uint64_t, although the text is parsed as 32 bits. "4294967296"
// throws out_of_range; "-1" and "12a" throw invalid_argument. Step catches these, so the caller
// sees an error code and an unchanged target.
int Database::StoreUnsignedValue(void* context, int columnCount, char** values, char**)
{
    // No value is not an error: the target keeps what the caller put there.
    if (columnCount != 1 || !values[0])
        return 0;
    const std::string_view text(values[0]);
    uint32_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error == std::errc::result_out_of_range)
        throw std::out_of_range("not an unsigned 32-bit number: " + std::string(text));
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        throw std::invalid_argument("not an unsigned number: " + std::string(text));
    *static_cast<uint64_t*>(context) = number;
    return 0;
}

// ---------------------------------------------------------------------------
// Transaction

Transaction::Transaction(Database& database, Mode mode) : mDatabase(database)
{
    // IMMEDIATE takes the write lock at once, so a busy database shows up here and not at the
    // first write. SQLite refuses BEGIN inside an open transaction, which is why OwnTransaction
    // tests for one first.
    mBeginResult = mDatabase.Execute(mode == Mode::kImmediate ? "BEGIN IMMEDIATE" : "BEGIN");
    mBegun = mBeginResult == 0;
}

Transaction::~Transaction()
{
    // SQLite may have rolled back already after an error.
    if (IsActive() && mDatabase.IsInTransaction())
        mDatabase.Execute("ROLLBACK");
}

int Transaction::Commit()
{
    // A second call repeats the first result and runs nothing.
    if (mCommitted)
        return mCommitResult;
    mCommitted = true;
    // A failed BEGIN is reported here, so a caller that checks only Commit still learns of it.
    if (!mBegun)
        return mCommitResult = mBeginResult;
    mCommitResult = mDatabase.Execute("COMMIT");
    // A COMMIT that failed may leave the transaction open; later statements must not join it.
    if (mCommitResult != 0 && mDatabase.IsInTransaction())
        mDatabase.Execute("ROLLBACK");
    return mCommitResult;
}

} // namespace Norvane::JuceNorvaneLib
