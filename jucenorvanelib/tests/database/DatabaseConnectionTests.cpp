// The connection: finding and binding SQLite, opening and re-creating the
// file, statements, row handlers, busy retries and transactions.
#include "DatabaseTestSupport.h"

#include "DynamicLibrary.h"
#include "Resources.h"
#include "platform/Platform.h"

#include <sqlite3.h>

#include <random>
#include <thread>

using namespace DbTest;

namespace {

// Members are built in the order written, so mPath can be put together from mFolder, and mSearch,
// declared first, is destroyed last, after the folder members and after the connections a test
// body opens.
class ConnectionTest : public ::testing::Test {
  protected:
    LibrarySearchGuard mSearch;
    fs::path mFolder = TestFolder();
    std::string mPath = (mFolder / "presets" / "db.db3").string();

    // Opening a database creates the file but not the folder it lies in; without this step each
    // constructor given mPath would throw with SQLITE_CANTOPEN once a library is bound.
    void SetUp() override { fs::create_directories(mFolder / "presets"); }
};

// Full path of the system's SQLite library file.
std::string SystemSQLitePath()
{
    Norvane::DynamicLibrary library;
    if (!library.Load(Database::GetSystemLibraryName()))
        return {};
    // The library is loaded by a bare name, so its folder is found by asking which module holds
    // one of its functions. This has to happen before Unload, while the function's address still
    // belongs to a loaded module. The result is empty when the load fails, which the caller
    // asserts against.
    const std::string path = Norvane::Platform::ModulePathOf(library.GetSymbol("sqlite3_open_v2"));
    library.Unload();
    return path;
}

} // namespace

TEST_F(ConnectionTest, NewFileIsCreatedInWalMode)
{
    Database database(mPath);
    ASSERT_TRUE(database.IsUsable());
    EXPECT_TRUE(fs::exists(mPath));
    EXPECT_EQ(Value(database, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(database.GetUserVersion(), 0);
    EXPECT_FALSE(database.IsCorrupted());
}

TEST_F(ConnectionTest, MissingLibraryLeavesAConnectionThatFailsEveryCall)
{
    // The recorder has to exist before the connection, since the message counted below is logged
    // during construction.
    LogRecorder log;
    Database::SetSystemLibraryName("");
    Database database(mPath);
    EXPECT_FALSE(database.IsUsable());
    EXPECT_EQ(log.Count("Failed to find sqlite dynamic library"), 1u);
    EXPECT_EQ(database.Execute("SELECT 1"), Database::kNotUsable);
    EXPECT_EQ(database.ExecuteBound("SELECT ?", {int64_t(1)}), Database::kNotUsable);
    // A connection that cannot be used reports 0, the same number a new file gives, so the version
    // alone does not tell the two apart.
    EXPECT_EQ(database.GetUserVersion(), 0);
    EXPECT_FALSE(database.IsInTransaction());
    // These calls return nothing to check; what counts is that they come back at all and, by the
    // last check, leave no file at the path.
    database.ReCreateDatabase();
    database.Checkpoint(1);
    Transaction transaction(database);
    EXPECT_EQ(transaction.Commit(), Database::kNotUsable);
    EXPECT_FALSE(fs::exists(mPath));
}

TEST_F(ConnectionTest, TheSystemLibraryNameCanBeChanged)
{
    EXPECT_EQ(Database::GetSystemLibraryName(), "libsqlite3.so.0");
    setenv("POLYVAULT_SQLITE_LIBRARY", "/opt/sqlite/libsqlite3.so", 1);
    // The environment is read when the name is asked for, so a change after the first call still
    // counts.
    EXPECT_EQ(Database::GetSystemLibraryName(), "/opt/sqlite/libsqlite3.so");
    // A name set in code wins over the environment variable, which still holds the /opt path here.
    Database::SetSystemLibraryName("other.so");
    EXPECT_EQ(Database::GetSystemLibraryName(), "other.so");
    Database::ResetLibrarySearch();
    setenv("POLYVAULT_SQLITE_LIBRARY", "", 1);
    Database database(mPath);
    EXPECT_FALSE(database.IsUsable());
    unsetenv("POLYVAULT_SQLITE_LIBRARY");
}

// A library planted where users write (beside the data root's presets, in the
// working folder) is never loaded, whatever it holds: its constructor would run.
TEST_F(ConnectionTest, NoLibraryIsLoadedFromTheDataRootOrTheWorkingFolder)
{
    Norvane::Resources& resources = Norvane::Resources::GetInstance();
    const fs::path dataFolder = fs::path(resources.GetProgramDataFolder()) / "Norvane";
    const fs::path marker = mFolder / "planted-loaded";
    // The marker's path goes through the environment and is set before any connection opens: a
    // library's constructor runs during loading, before a caller could hand it anything.
    setenv("PV_PLANTED_MARKER", marker.c_str(), 1);
    const fs::path work = mFolder / "work";
    for (const fs::path& planted : {dataFolder / "Shared" / "x64" / Database::LibraryFileName(),
                                    work / Database::LibraryFileName()}) {
        fs::create_directories(planted.parent_path());
        fs::copy_file(PV_PLANTED_LIB_PATH, planted, fs::copy_options::overwrite_existing);
    }
    fs::create_directories(dataFolder / "Presets");
    const fs::path previous = fs::current_path();
    // A relative library name could be resolved against the working folder, so the test has to
    // stand in the folder that holds the planted copy. The folder belongs to the whole process and
    // is put back below.
    fs::current_path(work);
    {
        Database database((dataFolder / "Presets" / "db.db3").string());
        EXPECT_TRUE(database.IsUsable());
        // The path equals the plain system name, so the library was asked for by name and not by a
        // path in one of the planted folders.
        EXPECT_EQ(database.GetLibraryPath(), Database::GetSystemLibraryName());
    }
    fs::current_path(previous);
    unsetenv("PV_PLANTED_MARKER");
    // A usable connection alone would not prove this: a planted file could have been loaded, run
    // its constructor and then been passed over. The missing marker rules that out.
    EXPECT_FALSE(fs::exists(marker));
    fs::remove_all(dataFolder / "Shared");
    fs::remove_all(dataFolder / "Presets");
}

// The bundle's own copy beside the resources is loaded first; when it is no
// library the system's is not tried instead.
TEST_F(ConnectionTest, TheBundleCopyIsTheOnlyFileTried)
{
    const std::string systemPath = SystemSQLitePath();
    ASSERT_FALSE(systemPath.empty());
    Norvane::Resources& resources = Norvane::Resources::GetInstance();
    const std::string previous = resources.GetResourcesFolder();
    const fs::path bundle = mFolder / "bundle" / "Contents";
    fs::create_directories(bundle / "Resources");
    resources.SetResourcesFolder((bundle / "Resources").string());
    // The copy is looked for beside the resources folder, not in it: with resources in
    // bundle/Contents/Resources, the library lies in bundle/Contents/Shared/x64.
    const fs::path copy = bundle / "Shared" / "x64" / Database::LibraryFileName();
    fs::create_directories(copy.parent_path());
    fs::copy_file(systemPath, copy);
    {
        Database::SetSystemLibraryName("");
        Database database(mPath);
        ASSERT_TRUE(database.IsUsable());
        // Both sides are made canonical because the same file may be spelled differently, for
        // instance through a link or a ".." step.
        EXPECT_EQ(fs::canonical(database.GetLibraryPath()), fs::canonical(copy));
        EXPECT_EQ(database.Execute("CREATE TABLE t (a)"), 0);
    }
    // Removing the file first makes the text below a new file. Writing over the old one in place
    // would change the pages of a library that may still be mapped into the process.
    fs::remove(copy);
    WriteFile(copy, "not a library");
    {
        LogRecorder log;
        // The binding is shared between connections, so without this the next one could go on
        // using the library already bound and never look at the broken file.
        Database::ResetLibrarySearch();
        Database database((mFolder / "presets" / "other.db3").string());
        EXPECT_FALSE(database.IsUsable());
        EXPECT_EQ(log.Count("Failed to load sqlite dynamic library from"), 1u);
    }
    // Resources is one instance for the whole process; a folder left changed would steer the
    // library search of later tests.
    resources.SetResourcesFolder(previous);
}

TEST_F(ConnectionTest, ALibraryWithoutTheFunctionsIsNotUsed)
{
    LogRecorder log;
    Database::SetSystemLibraryName(PV_TESTLIB_PATH);
    Database database(mPath);
    EXPECT_FALSE(database.IsUsable());
    // The file does load as a library; it is the lookup of the SQLite functions that fails, hence
    // a different message from those for a library not found or not loadable.
    EXPECT_EQ(log.Count("Failed to load sqlite functions"), 1u);
}

TEST_F(ConnectionTest, ConnectionsShareOneBinding)
{
    Database first(mPath);
    Database second(mPath);
    ASSERT_TRUE(first.IsUsable());
    ASSERT_TRUE(second.IsUsable());
    EXPECT_EQ(first.Execute("CREATE TABLE t (a)"), 0);
    // Outside a transaction each statement commits by itself, so the table made by the first
    // connection is already there for the second, and the row for the first.
    EXPECT_EQ(second.Execute("INSERT INTO t VALUES (1)"), 0);
    EXPECT_EQ(Value(first, "SELECT COUNT(*) FROM t"), "1");
}

TEST_F(ConnectionTest, AFolderThatDoesNotExistGivesTheOpenError)
{
    const std::string path = (mFolder / "missing" / "db.db3").string();
    try {
        Database database(path);
        FAIL() << "no error";
    } catch (const DatabaseError& error) {
        // rfind with position 0 matches at the start only, which makes this a "starts with" check;
        // the reason SQLite appends after the last colon is left open.
        EXPECT_EQ(std::string(error.what()).rfind("Failed to open/create database : " + path + " : ", 0), 0u);
        EXPECT_EQ(error.GetCode(), SQLITE_CANTOPEN);
    }
}

TEST_F(ConnectionTest, ADamagedFileIsRecreatedWithItsSideFiles)
{
    // A fixed seed gives the same junk on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string bytes(8192, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    WriteFile(mPath, bytes);
    const std::string junk(4096, 'J');
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        WriteFile(mPath + suffix, junk);

    Database database(mPath);
    ASSERT_TRUE(database.IsUsable());
    EXPECT_FALSE(database.IsCorrupted());
    EXPECT_EQ(ReadFile(mPath).rfind("SQLite format 3", 0), 0u);
    EXPECT_TRUE(TableNames(database).empty());
    EXPECT_EQ(Value(database, "PRAGMA journal_mode"), "wal");
    // Contents are compared, not existence: WAL mode makes its own -wal and -shm files for the new
    // database, so finding them there is no error.
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        EXPECT_NE(ReadFile(mPath + suffix), junk) << suffix;

    // Re-creating a healthy, open database empties it as well.
    ASSERT_EQ(database.Execute("CREATE TABLE t (a)"), 0);
    database.ReCreateDatabase();
    EXPECT_TRUE(database.IsUsable());
    EXPECT_TRUE(TableNames(database).empty());
}

TEST_F(ConnectionTest, EscapeSqlTextDoublesSingleQuotesOnly)
{
    // Each quote is doubled on its own, so '' becomes '''' and is not taken for text already
    // escaped. Backslash, double quote, % and _ pass through unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"it's", "it''s"}, {"''", "''''"}, {"", ""}, {"a\\b\"%_", "a\\b\"%_"}};
    for (const auto& [text, escaped] : cases)
        EXPECT_EQ(Database::EscapeSqlText(text), escaped) << text;
}

TEST_F(ConnectionTest, RowHandlers)
{
    Database database(mPath);
    ASSERT_EQ(database.Execute("CREATE TABLE t (a, b)"), 0);

    // Starting from 7 tells a stored 0 apart from a handler that never ran: COUNT(*) gives one row
    // holding 0, while the empty SELECT further down gives no row and leaves the 7.
    uint64_t count = 7;
    EXPECT_EQ(database.Execute("SELECT COUNT(*) FROM t", &Database::StoreUnsignedValue, &count), 0);
    EXPECT_EQ(count, 0u);
    count = 7;
    EXPECT_EQ(database.Execute("SELECT a FROM t", &Database::StoreUnsignedValue, &count), 0);
    EXPECT_EQ(count, 7u);

    ASSERT_EQ(database.Execute("INSERT INTO t VALUES ('x', NULL), (NULL, 'y'), ('z', 'w')"), 0);
    // NULLs are left out, not added as empty text: three rows of two columns give four values, so
    // a value's position does not tell its row or column.
    EXPECT_EQ(Column(database, "SELECT a, b FROM t ORDER BY rowid"), (std::vector<std::string>{"x", "y", "z", "w"}));
    std::string single = "unchanged";
    database.Execute("SELECT a FROM t ORDER BY rowid", &Database::StoreSingleValue, &single);
    // The handler runs for each row and the last value stays: x, then NULL, then z.
    EXPECT_EQ(single, "z");
    database.Execute("SELECT a, b FROM t", &Database::StoreSingleValue, &single);
    EXPECT_EQ(single, "z");
    // A NULL does overwrite the target, with empty text; the "z" from before would otherwise
    // remain.
    database.Execute("SELECT a FROM t WHERE b = 'y'", &Database::StoreSingleValue, &single);
    EXPECT_EQ(single, "");

    // A handler that fails abandons the statement and reports a failure.
    LogRecorder log;
    // The text 'x' is no number, so the handler itself fails; the statement is valid.
    EXPECT_NE(database.Execute("SELECT a FROM t WHERE a = 'x'", &Database::StoreUnsignedValue, &count), 0);
    EXPECT_EQ(log.Count("[execute] query failed with error code "), 1u);
    auto abort = [](void*, int, char**, char**) { return 1; };
    EXPECT_EQ(database.Execute("SELECT a FROM t", abort, nullptr), SQLITE_ABORT);

    // Keys: the first column as a number, NULLs passed over, a bound where.
    std::vector<int64_t> keys;
    const auto collect = [](void* context, int64_t key) {
        static_cast<std::vector<int64_t>*>(context)->push_back(key);
        return 0;
    };
    // Row 1 has a NULL b and gives no key; rows 2 and 3 give 2 and 3 times 10^12, too large for 32
    // bits, so a narrowed key would show. The second column is ignored.
    EXPECT_EQ(database.ExecuteKeys("SELECT CASE WHEN b IS NULL THEN NULL ELSE rowid * 1000000000000 END, a FROM t "
                                   "WHERE rowid >= ? ORDER BY rowid",
                                   {int64_t(1)}, collect, &keys),
              0);
    EXPECT_EQ(keys, (std::vector<int64_t>{2000000000000, 3000000000000}));
    keys.clear();
    // An UPDATE without RETURNING yields no rows, so the handler is not called and the call still
    // succeeds.
    EXPECT_EQ(database.ExecuteKeys("UPDATE t SET a = a WHERE rowid = ?", {int64_t(1)}, collect, &keys), 0);
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(database.ExecuteKeys(
                  "SELECT rowid FROM t", {}, [](void*, int64_t) { return 1; }, nullptr),
              SQLITE_ABORT);
    // The exception must be caught inside ExecuteKeys and turned into an error code; if it
    // escaped, this test would end here.
    const auto fail = [](void*, int64_t) -> int { throw std::runtime_error("no room"); };
    EXPECT_NE(database.ExecuteKeys("SELECT rowid FROM t", {}, fail, nullptr), 0);
    // Each abort and each failed handler is logged.
    EXPECT_EQ(log.Count("[execute] query failed with error code "), 4u);
}

TEST_F(ConnectionTest, UserTextIsBoundNeverRun)
{
    Database database(mPath);
    ASSERT_EQ(database.Execute("CREATE TABLE t (name TEXT, n INTEGER)"), 0);
    // Pasted into the INSERT, the quote and bracket would close the value list and the DROP would
    // follow as a statement of its own.
    const std::string hostile = "x'); DROP TABLE t; --";
    EXPECT_EQ(database.ExecuteBound("INSERT INTO t VALUES (?, ?)", {hostile, int64_t(3)}), 0);
    EXPECT_EQ(Value(database, "SELECT name FROM t WHERE n = ?", {int64_t(3)}), hostile);
    EXPECT_EQ(database.ExecuteBound("INSERT INTO t VALUES (?, ?)", {nullptr, int64_t(4)}), 0);
    EXPECT_EQ(Value(database, "SELECT COUNT(*) FROM t WHERE name IS NULL"), "1");

    LogRecorder log;
    // Only one statement per call; a second one is refused, not run.
    EXPECT_EQ(database.Execute("SELECT 1; DROP TABLE t"), SQLITE_MISUSE);
    // Two placeholders and one value: the missing one is refused, where plain SQLite would quietly
    // take it as NULL.
    EXPECT_EQ(database.ExecuteBound("INSERT INTO t VALUES (?, ?)", {hostile}), SQLITE_RANGE);
    EXPECT_EQ(Value(database, "SELECT COUNT(*) FROM t"), "2");
    EXPECT_EQ(log.Count("[execute] query failed"), 2u);
    EXPECT_EQ(log.Count("DROP TABLE t; --"), 0u) << "bound values stay out of the log";
    // Trailing separators of a single statement are fine.
    EXPECT_EQ(database.Execute("SELECT 1; "), 0);
}

TEST_F(ConnectionTest, AStatementThatStaysBusyFailsAfterItsRetries)
{
    Database holder(mPath);
    Database waiter(mPath);
    ASSERT_EQ(holder.Execute("CREATE TABLE t (a)"), 0);
    waiter.SetBusyTimeout(0);
    // Immediate mode takes the write lock at BEGIN; a deferred transaction would hold no lock
    // before its first write, and the waiter's insert would succeed.
    Transaction writing(holder, Transaction::Mode::kImmediate);
    ASSERT_TRUE(writing.IsActive());

    LogRecorder log;
    EXPECT_EQ(waiter.Execute("INSERT INTO t VALUES (1)"), SQLITE_BUSY);
    // Code 5 is SQLITE_BUSY. The statement is logged once when it finally fails, not once for each
    // try.
    EXPECT_EQ(log.Count("[execute] query failed with error code 5 "), 1u);
    Transaction blocked(waiter, Transaction::Mode::kImmediate);
    EXPECT_FALSE(blocked.IsActive());
    // The BEGIN failed, so there is nothing to commit; Commit hands back the error that BEGIN met.
    EXPECT_EQ(blocked.Commit(), SQLITE_BUSY);
}

// A kept statement runs again and again with new values and gives its rows;
// one that does not compile, or gets the wrong number of values, reports it,
// and a busy file fails it after the retries as it fails any statement.
TEST_F(ConnectionTest, AKeptStatementRunsWithNewValues)
{
    Database database(mPath);
    ASSERT_EQ(database.Execute("CREATE TABLE t (a INTEGER PRIMARY KEY, b TEXT)"), 0);
    // RETURNING makes the insert yield the new key as a row, so one Run both writes and feeds the
    // handler.
    Database::Statement insert(database, "INSERT INTO t (b) VALUES (?) RETURNING a");
    ASSERT_EQ(insert.GetPrepareResult(), 0);
    std::vector<std::string> keys;
    for (const char* text : {"one", "two", "it's"})
        EXPECT_EQ(insert.Run({std::string(text)}, &Database::AppendAllValues, &keys), 0);
    EXPECT_EQ(keys, (std::vector<std::string>{"1", "2", "3"}));
    std::vector<std::string> texts;
    database.Execute("SELECT b FROM t ORDER BY a", &Database::AppendAllValues, &texts);
    EXPECT_EQ(texts, (std::vector<std::string>{"one", "two", "it's"}));
    EXPECT_EQ(insert.Run({}), SQLITE_RANGE);

    LogRecorder log;
    Database::Statement broken(database, "INSERT INTO missing VALUES (?)");
    EXPECT_NE(broken.GetPrepareResult(), 0);
    // Run on a statement that did not compile repeats the stored error and logs nothing more,
    // which the count of one below confirms.
    EXPECT_EQ(broken.Run({int64_t(1)}), broken.GetPrepareResult());
    EXPECT_EQ(log.Count("[prepare] statement failed"), 1u);

    Database holder(mPath);
    database.SetBusyTimeout(0);
    Transaction writing(holder, Transaction::Mode::kImmediate);
    EXPECT_EQ(insert.Run({std::string("busy")}), SQLITE_BUSY);
    writing.Commit();
    // A busy failure does not spoil the statement: it runs again once the lock is gone. Its key is
    // 4, right after 1 to 3, so neither the call without values nor the busy one inserted a row.
    EXPECT_EQ(insert.Run({std::string("after")}, &Database::AppendAllValues, &keys), 0);
    EXPECT_EQ(keys.back(), "4");
}

TEST_F(ConnectionTest, TransactionsCommitRollBackAndReportAFailedCommit)
{
    Database database(mPath);
    // A second connection sees committed rows only, so it tells a real commit from a change that
    // is merely visible to its own writer.
    Database reader(mPath);
    ASSERT_EQ(database.Execute("CREATE TABLE parent (id INTEGER PRIMARY KEY)"), 0);
    ASSERT_EQ(database.Execute("CREATE TABLE child (p REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED)"), 0);
    {
        // Leaving the block without Commit makes the guard roll back, so row 1 is gone.
        Transaction left(database);
        database.Execute("INSERT INTO parent VALUES (1)");
    }
    EXPECT_EQ(Value(reader, "SELECT COUNT(*) FROM parent"), "0");
    {
        Transaction kept(database);
        database.Execute("INSERT INTO parent VALUES (2)");
        EXPECT_EQ(kept.Commit(), 0);
    }
    EXPECT_EQ(Value(reader, "SELECT COUNT(*) FROM parent"), "1");

    // The deferred key check makes COMMIT itself fail.
    database.Execute("PRAGMA foreign_keys = ON");
    {
        Transaction failing(database);
        // No parent 99 exists, yet the insert passes, because a deferred key is checked at COMMIT.
        database.Execute("INSERT INTO child VALUES (99)");
        EXPECT_EQ(failing.Commit(), SQLITE_CONSTRAINT);
        // SQLite keeps a transaction open when a deferred key fails its COMMIT, so Commit has to
        // roll back as well; otherwise the insert of row 3 below would stay in the failed
        // transaction, unseen by the reader.
        EXPECT_FALSE(database.IsInTransaction());
    }
    EXPECT_EQ(database.Execute("INSERT INTO parent VALUES (3)"), 0);
    EXPECT_EQ(Value(reader, "SELECT COUNT(*) FROM parent"), "2");
    EXPECT_EQ(Value(reader, "SELECT COUNT(*) FROM child"), "0");

    // A guard inside another transaction owns nothing: it neither commits nor rolls back.
    {
        Transaction outer(database);
        database.Execute("INSERT INTO parent VALUES (4)");
        {
            // SQLite does not allow a BEGIN inside a transaction, so the inner guard never becomes
            // active, and its end must leave the outer transaction open.
            Transaction inner(database);
            EXPECT_FALSE(inner.IsActive());
            EXPECT_NE(inner.Commit(), 0);
        }
        EXPECT_TRUE(database.IsInTransaction());
    }
    EXPECT_EQ(Value(reader, "SELECT COUNT(*) FROM parent WHERE id = 4"), "0");
}

TEST_F(ConnectionTest, VersionAndCheckpoint)
{
    Database database(mPath);
    // Without an argument the schema version of the code is stored; the negative number below
    // shows that the value is kept with its sign.
    database.SetUserVersion();
    EXPECT_EQ(database.GetUserVersion(), kDatabaseSchemaVersion);
    database.SetUserVersion(-3);
    EXPECT_EQ(database.GetUserVersion(), -3);
    database.Execute("CREATE TABLE t (a)");
    database.Checkpoint(1);
    database.Checkpoint(0);
    // The checkpoints must not leave the connection with a different busy timeout from the one it
    // had.
    EXPECT_EQ(database.GetBusyTimeout(), Database::kDefaultBusyTimeoutMs);
}
