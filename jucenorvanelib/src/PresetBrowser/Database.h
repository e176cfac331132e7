#pragma once
// The connection to the preset database, an SQLite 3 file.
//
// SQLite is not linked into the plug-in: the library is found at run time and
// its functions are bound by name, once per loaded library and process. A
// connection without a library stays in existence but does nothing, and every
// statement then answers kNotUsable.
//
// One connection serves one thread at a time. A thread that needs the database
// concurrently with another (the background update) opens its own connection
// on the same file; WAL mode lets them read while one of them writes.
//
// Every statement runs as exactly one prepared statement. Values that come from
// users or files are passed as bound parameters ("?" placeholders), never
// written into the statement text.
#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace Norvane::JuceNorvaneLib {

// Version of the tables, kept in the file's user_version.
inline constexpr int kDatabaseSchemaVersion = 20;

class DatabaseError : public std::runtime_error {
  public:
    DatabaseError(const std::string& message, int32_t code) : std::runtime_error(message), mCode(code) {}
    int32_t GetCode() const { return mCode; }

  private:
    int32_t mCode;
};

// A bound value: NULL, a signed 64-bit integer or a UTF-8 text.
using SqlValue = std::variant<std::nullptr_t, int64_t, std::string>;
using SqlValues = std::vector<SqlValue>;

// SQLite's callback form: (context, column count, value texts (null for NULL),
// column names) -> 0 to go on, non-zero to stop the statement. A handler may
// throw: the statement is then abandoned and reported as failed.
using RowHandler = int (*)(void* context, int columnCount, char** values, char** names);
// The form of ExecuteKeys: (context, the row's first column as an integer)
// -> 0 to go on, non-zero to stop the statement.
using KeyHandler = int (*)(void* context, int64_t key);

struct SQLiteLibrary;

class Database {
  public:
    // The result of every operation of a connection without SQLite (0xDEAD).
    static constexpr int kNotUsable = 57005;
    static constexpr uint32_t kDefaultBusyTimeoutMs = 1000;

    // Finds and binds SQLite, opens (creates) the file, switches it to WAL and,
    // with checkIntegrity, re-creates a file that fails the integrity check.
    // Throws DatabaseError when the file cannot be opened.
    explicit Database(const std::string& path, bool checkIntegrity = true);
    // A further connection to the file through the library that another
    // connection bound (not usable when that one is not); no integrity check.
    Database(const std::string& path, const Database& libraryOf, uint32_t busyTimeoutMs = kDefaultBusyTimeoutMs);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void openDatabase(const std::string& path, uint32_t busyTimeoutMs);
    // Closes the connection, deletes the file with its -wal, -shm and -journal
    // side files and opens an empty database in its place.
    void ReCreateDatabase();
    // What SQLite's integrity check says of the file: an answer other than
    // "ok", or a failure of the file's own (damaged, no database at all), is
    // damage; a passing failure (see IsPassingFailure) leaves it unchecked.
    // code receives the check's result.
    enum class Integrity { kIntact, kDamaged, kUnchecked };
    Integrity CheckIntegrity(int* code = nullptr);
    bool IsCorrupted(); // CheckIntegrity() == kDamaged
    // A failure that says nothing of what the file holds: a full disk, an I/O
    // error, a busy or locked file, no memory, no permission, an interrupt.
    static bool IsPassingFailure(int code);
    // Closes the connection and opens the file again for reading and writing.
    void Reopen();
    // Replaces the connection by a read-only one that takes no lock and
    // writes nothing beside the file (for a file that cannot be read
    // otherwise, as on a full disk); false, with the connection unchanged,
    // when that open fails too.
    bool OpenReadOnlySnapshot();
    bool IsReadOnly() const { return mReadOnly; }
    // Statements of this connection that ended busy or locked after their retries.
    uint64_t GetBusyFailureCount() const { return mBusyFailures.load(std::memory_order_relaxed); }

    int GetUserVersion();
    void SetUserVersion(); // writes kDatabaseSchemaVersion
    void SetUserVersion(int version);

    int Execute(const std::string& sql, RowHandler handler = nullptr, void* context = nullptr);
    int ExecuteBound(const std::string& sql, const SqlValues& values, RowHandler handler = nullptr,
                     void* context = nullptr);
    // Runs like ExecuteBound a query whose first column is an integer key,
    // and hands the handler each row's key as a number (rows whose key is
    // NULL are passed over). No text is made of the columns: for the queries
    // that return thousands of keys.
    int ExecuteKeys(const std::string& sql, const SqlValues& values, KeyHandler handler, void* context);

    // A statement compiled once and run again with new values, for the
    // statements that a long operation repeats row after row. Each run binds
    // its values and runs like ExecuteBound (the same log records, retries on
    // a busy file and result codes). It must be destroyed before its
    // connection.
    class Statement {
      public:
        Statement(Database& database, const std::string& sql);
        ~Statement();
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;

        int Run(const SqlValues& values, RowHandler handler = nullptr, void* context = nullptr);
        // 0 when the statement compiled; SQLite's code (or kNotUsable) otherwise.
        int GetPrepareResult() const { return mPrepareResult; }

      private:
        Database& mDatabase;
        std::string mSql;
        sqlite3_stmt* mStatement = nullptr;
        int mPrepareResult = 0;
    };

    // Rows changed by the last INSERT, UPDATE or DELETE of this connection.
    int64_t GetChangeCount() const;
    // The rowid of the last row this connection inserted (0 before any).
    int64_t GetLastInsertKey() const;
    // Counts the statements of this connection that may have changed what it
    // reads: every statement that is not read-only, and every transaction
    // control (a ROLLBACK takes back what the transaction wrote). Together
    // with DataVersion it tells a reader whether what it read is still so.
    uint64_t GetWriteGeneration() const { return mWriteGeneration.load(std::memory_order_acquire); }
    // SQLite's data_version: changes when another connection commits; 0 when
    // not usable.
    int64_t DataVersion();
    // True while an explicit transaction of this connection is open.
    bool IsInTransaction() const;

    void SetBusyTimeout(uint32_t milliseconds);
    uint32_t GetBusyTimeout() const { return mBusyTimeoutMs; }
    // 0 passive, 1 full; the result is not looked at.
    void Checkpoint(int mode);

    bool IsUsable() const { return mUsable && mHandle != nullptr; }
    const std::string& GetPath() const { return mPath; }
    // The library file this connection bound; empty when not usable.
    std::string GetLibraryPath() const;

    // Doubles single quotes, for constant texts of the program written between quotes.
    static std::string EscapeSqlText(const std::string& text);
    // Whole seconds since 1970 as decimal text (the Status timestamps).
    static std::string CurrentUnixTimeText();
    static int64_t CurrentUnixTime();

    // Standard row handlers.
    // Context std::string: the value of a one-column row (NULL: empty); last row wins.
    static int StoreSingleValue(void* context, int columnCount, char** values, char** names);
    // Context std::vector<std::string>: every non-NULL value of every row.
    static int AppendAllValues(void* context, int columnCount, char** values, char** names);
    // Context uint64_t: a one-column row read as unsigned 0..4294967295; NULL keeps it.
    // Throws std::invalid_argument / std::out_of_range for other texts.
    static int StoreUnsignedValue(void* context, int columnCount, char** values, char** names);

    // Library search. The connection loads the bundle's copy,
    //   <resources folder>../Shared/x64/<name> (name = the platform form of "sqlite.dll"),
    // and when there is none it asks the system loader for the system library
    // name (Debian installs SQLite as "libsqlite3.so.0"), which only the
    // system's library folders answer. Nothing is loaded from the data folder
    // or the working folder. POLYVAULT_SQLITE_LIBRARY
    // replaces that last name (an empty value drops it); the setter below
    // replaces both, until ResetLibrarySearch.
    static void SetSystemLibraryName(const std::string& name);
    static void ResetLibrarySearch();
    static std::string GetSystemLibraryName();
    static std::string LibraryFileName();

  private:
    bool LoadLibrary();
    // What a statement's rows go to: the texts of every column, or the keys
    // of the first (at most one of the two handlers is set).
    struct RowReader {
        RowHandler mRows = nullptr;
        KeyHandler mKeys = nullptr;
        void* mContext = nullptr;
    };
    // Runs sql, or the kept statement compiled from it.
    int Run(const std::string& sql, const SqlValues* values, const RowReader& reader, sqlite3_stmt* kept = nullptr);
    int RunOnce(const std::string& sql, const SqlValues* values, const RowReader& reader, std::string& errorText,
                bool& handlerThrew);
    // Binds the values and steps a compiled statement through its rows; the
    // caller finalizes or resets it.
    int Step(sqlite3_stmt* statement, const SqlValues* values, const RowReader& reader, std::string& errorText,
             bool& handlerThrew);

    std::shared_ptr<const SQLiteLibrary> mSharedSQLite;
    sqlite3* mHandle = nullptr;
    std::string mPath;
    uint32_t mBusyTimeoutMs = kDefaultBusyTimeoutMs;
    bool mUsable = false;
    bool mReadOnly = false;
    std::atomic<uint64_t> mWriteGeneration{0};
    std::atomic<uint64_t> mBusyFailures{0};
};

// Scope guard of one transaction on one connection. A guard whose BEGIN failed
// (for example inside another transaction of the same connection) owns no
// transaction: it neither commits nor rolls back.
class Transaction {
  public:
    enum class Mode { kDeferred, kImmediate };

    explicit Transaction(Database& database, Mode mode = Mode::kDeferred);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // 0 when committed. A failed COMMIT rolls the transaction back and returns
    // SQLite's code; a guard that owns no transaction returns its BEGIN result.
    int Commit();
    bool IsActive() const { return mBegun && !mCommitted; }
    int GetBeginResult() const { return mBeginResult; }

  private:
    Database& mDatabase;
    int mBeginResult = 0;
    int mCommitResult = 0;
    bool mBegun = false;
    bool mCommitted = false;
};

} // namespace Norvane::JuceNorvaneLib
