// Cost of opening the preset database and checking its schema, for a library
// of 10,000 presets, set against raw SQLite calls in the same run; the cost of
// one round of the update lock (take and release); the browser's text and
// characteristics queries (the filter query and the narrowing of the panes)
// against the same statements stepped through raw SQLite, and the first of a
// new controller's life; and the first
// population of 10,000 preset files, on the controller's update task as the
// plug-in runs it and as direct steps, against a bulk insert of the same rows
// in one transaction.
#include "PresetBrowser/Database.h"
#include "PresetBrowser/DatabaseSchema.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "PresetBrowser/ProductCatalog.h"
#include "PresetBrowser/PresetPaths.h"
#include "PresetBrowser/StatusTable.h"

#include "Preset/PresetData.h"
#include "GeneratedPresetFolders.h"
#include "PresetLibraryGenerator.h"
#include "Product/ProductTable.h"
#include "MessageLoop.h"

#include <juce_events/juce_events.h>

#include "BenchSummary.h"
#include "SyntheticPresetRows.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

using namespace Norvane::JuceNorvaneLib;

namespace {

// Shared by the synthetic database, the browser library and the folder fixture, so a raw reference
// and the run it is compared with handle the same number of presets. Changing it changes the scale
// of all three, and the match counts given for the search texts below.
constexpr int kPresetCount = 10000;

// Fixed answers for the names in kInstruments. Any name other than "Polyvault 3" gets the second
// triple, so a lookup always returns a product and the schema code needs no real product table
// here.
class Catalog : public IProductCatalog {
  public:
    SInstrumentProduct FindInstrument(const std::string& name) const override
    {
        return name == "Polyvault 3" ? SInstrumentProduct{1, 3, 4} : SInstrumentProduct{5, 1, 1};
    }
    int32_t GetHostProductId() const override { return 1; }
};
// Passed to the ApplySchema call that builds the library file and to those that are timed, so a
// timed call meets a file already set up for the same two instruments.
const std::vector<std::string> kInstruments = {"Polyvault 3", "Mono Synth"};

// The SQLite functions of the reference runs, from the same system library.
struct RawSQLite {
    // decltype takes the signature from the SQLite header without evaluating the name, so the
    // pointers are fully typed while the program needs no link-time reference to these functions.
    // Each starts null, which is what Ok tests.
    decltype(&::sqlite3_open_v2) open = nullptr;
    decltype(&::sqlite3_exec) exec = nullptr;
    decltype(&::sqlite3_close) close = nullptr;
    decltype(&::sqlite3_prepare_v2) prepare = nullptr;
    decltype(&::sqlite3_bind_text) bindText = nullptr;
    decltype(&::sqlite3_bind_int64) bindInt64 = nullptr;
    decltype(&::sqlite3_step) step = nullptr;
    decltype(&::sqlite3_column_count) columnCount = nullptr;
    decltype(&::sqlite3_column_text) columnText = nullptr;
    decltype(&::sqlite3_finalize) finalize = nullptr;
    decltype(&::sqlite3_reset) reset = nullptr;

    RawSQLite()
    {
        // Takes the library name from Database, so the reference runs and the product code use the
        // same SQLite build. The handle is kept open for the life of the process, because the
        // function pointers are valid only while the library stays loaded.
        void* library = dlopen(Database::GetSystemLibraryName().c_str(), RTLD_NOW);
        if (!library)
            return;
        open = reinterpret_cast<decltype(open)>(dlsym(library, "sqlite3_open_v2"));
        exec = reinterpret_cast<decltype(exec)>(dlsym(library, "sqlite3_exec"));
        close = reinterpret_cast<decltype(close)>(dlsym(library, "sqlite3_close"));
        prepare = reinterpret_cast<decltype(prepare)>(dlsym(library, "sqlite3_prepare_v2"));
        bindText = reinterpret_cast<decltype(bindText)>(dlsym(library, "sqlite3_bind_text"));
        bindInt64 = reinterpret_cast<decltype(bindInt64)>(dlsym(library, "sqlite3_bind_int64"));
        step = reinterpret_cast<decltype(step)>(dlsym(library, "sqlite3_step"));
        columnCount = reinterpret_cast<decltype(columnCount)>(dlsym(library, "sqlite3_column_count"));
        columnText = reinterpret_cast<decltype(columnText)>(dlsym(library, "sqlite3_column_text"));
        finalize = reinterpret_cast<decltype(finalize)>(dlsym(library, "sqlite3_finalize"));
        reset = reinterpret_cast<decltype(reset)>(dlsym(library, "sqlite3_reset"));
    }
    // One missing symbol is enough to refuse the whole table. Each raw benchmark asks this before
    // its first call and otherwise ends with an error, since calling through a null pointer would
    // crash the run.
    bool Ok() const
    {
        return open && exec && close && prepare && bindText && bindInt64 && step && columnCount && columnText &&
               finalize && reset;
    }
};
const RawSQLite& Raw()
{
    // A function-local static, so the library is looked up once, on the first call, and later
    // calls inside timed loops cost little more than returning a reference.
    static RawSQLite raw;
    return raw;
}

// Row callback for sqlite3_exec. Giving a callback makes SQLite fetch the text of each result
// column as a real reader would, and returning 0 lets the query go on; any other value would abort
// it.
int Ignore(void*, int, char**, char**)
{
    return 0;
}

// A database of 10,000 presets with their links, built once per run.
const std::string& LibraryPath()
{
    // The lambda runs on the first call and its result is kept, so benchmarks call LibraryPath
    // before their loops and the slow build never falls into a timed iteration.
    static const std::string path = [] {
        // The process id keeps two runs at the same time in separate folders. Ids are reused, so a
        // folder left by an earlier run is removed before the new one is made.
        const auto folder = std::filesystem::temp_directory_path() / ("pv_db_bench_" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        const std::string file = (folder / "db.db3").string();
        Catalog catalog;
        Database database(file);
        ApplySchema(database, kInstruments, &catalog, nullptr);
        // Covers all inserts below. Without it SQLite would commit each statement in a transaction
        // of its own, and the 10,000 metadata rows alone would need 10,000 commits.
        Transaction transaction(database);
        Norvane::Bench::InsertSyntheticPresets(database, kPresetCount, 1, folder.string() + "/Polyvault 3/Factory",
                                               "A comment of moderate length");
        // Relies on the presets having keys 1 to 10,000 in this new file: i = 0 gives preset_key 1
        // the value "0", and i = 9999 gives preset_key 10,000 the value "9999".
        for (int i = 0; i < kPresetCount; ++i) {
            database.ExecuteBound("INSERT INTO Preset_Metadata (preset_key, name, value) VALUES (?, ?, ?)",
                                  {int64_t(i + 1), std::string("SampleDuration"), std::to_string(i)});
        }
        // Puts the update lock's status row at "0" before any benchmark runs. The raw write round
        // also ends each iteration by writing "0".
        WriteStatus(database, kStatusUpdateLock, "0");
        transaction.Commit();
        // Comes after the commit because SQLite refuses a checkpoint while the same connection has
        // a write transaction open. The benchmarks then start from a file that already holds the
        // rows.
        database.Checkpoint(1);
        return file;
    }();
    return path;
}

void BM_RawOpenAndPragmas(benchmark::State& state)
{
    const std::string& path = LibraryPath();
    if (!Raw().Ok())
        return state.SkipWithError("no SQLite library");
    for (auto _ : state) {
        sqlite3* handle = nullptr;
        // Opening and closing belong to the iteration, as they do in the Database benchmarks,
        // where the object is built and destroyed inside the loop. SQLite puts off reading the
        // schema until a statement needs it, so the queries that follow are what make the file
        // really be read.
        Raw().open(path.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
        Raw().exec(handle, "PRAGMA journal_mode", &Ignore, nullptr, nullptr);
        Raw().exec(handle, "PRAGMA user_version", &Ignore, nullptr, nullptr);
        Raw().exec(handle, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'", &Ignore, nullptr, nullptr);
        Raw().close(handle);
    }
}
BENCHMARK(BM_RawOpenAndPragmas)->Unit(benchmark::kMicrosecond);

void BM_RawOpenAndIntegrityCheck(benchmark::State& state)
{
    const std::string& path = LibraryPath();
    if (!Raw().Ok())
        return state.SkipWithError("no SQLite library");
    for (auto _ : state) {
        sqlite3* handle = nullptr;
        Raw().open(path.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
        Raw().exec(handle, "PRAGMA journal_mode", &Ignore, nullptr, nullptr);
        // The one step that this benchmark adds to BM_RawOpenAndPragmas. The check walks the whole
        // database, so its cost grows with the number of presets, and main prints the ratio of the
        // two runs to show its share of an open.
        Raw().exec(handle, "PRAGMA integrity_check", &Ignore, nullptr, nullptr);
        Raw().exec(handle, "PRAGMA user_version", &Ignore, nullptr, nullptr);
        Raw().exec(handle, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'", &Ignore, nullptr, nullptr);
        Raw().close(handle);
    }
}
BENCHMARK(BM_RawOpenAndIntegrityCheck)->Unit(benchmark::kMicrosecond);

// What the browser controller's construction does with the file: find and
// bind the library, open, integrity check, version and tables, instruments.
void BM_DatabaseOpenAndSchema(benchmark::State& state)
{
    const std::string& path = LibraryPath();
    Catalog catalog;
    for (auto _ : state) {
        // Declared inside the loop so that the destructor, and with it the closing of the file, is
        // timed too. The tables exist since LibraryPath built them, so ApplySchema is measured on
        // a complete schema and not while creating one.
        Database database(path);
        ApplySchema(database, kInstruments, &catalog, nullptr);
        benchmark::DoNotOptimize(database.IsUsable());
    }
}
BENCHMARK(BM_DatabaseOpenAndSchema)->Unit(benchmark::kMicrosecond);

// Same, while another connection keeps the library bound (a second plug-in instance).
void BM_DatabaseOpenAndSchemaSecondInstance(benchmark::State& state)
{
    const std::string& path = LibraryPath();
    Catalog catalog;
    Database first(path, false);
    for (auto _ : state) {
        Database database(path);
        ApplySchema(database, kInstruments, &catalog, nullptr);
        benchmark::DoNotOptimize(database.IsUsable());
    }
}
BENCHMARK(BM_DatabaseOpenAndSchemaSecondInstance)->Unit(benchmark::kMicrosecond);

// Reference for the lock round: two immediate write transactions of one
// conditional UPDATE each, on an open raw connection.
void BM_RawWriteRound(benchmark::State& state)
{
    const std::string& path = LibraryPath();
    if (!Raw().Ok())
        return state.SkipWithError("no SQLite library");
    sqlite3* handle = nullptr;
    // Opened without the create flag, as LibraryPath has already built the file. The connection
    // stays open across the iterations, like the Database object in BM_UpdateLockRound, so neither
    // side times an open.
    Raw().open(path.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
    for (auto _ : state) {
        // "1" stands for the take and "0" for the release, each in a transaction of its own, so
        // one iteration pays for two commits and leaves the row as the next iteration expects it.
        for (const char* value : {"1", "0"}) {
            // IMMEDIATE takes SQLite's write lock at once. A plain BEGIN would take it only when
            // the UPDATE runs.
            Raw().exec(handle, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            const std::string sql =
                std::string("UPDATE Status SET value = '") + value + "' WHERE name = 'DBUpdate' AND value != ''";
            Raw().exec(handle, sql.c_str(), nullptr, nullptr, nullptr);
            Raw().exec(handle, "COMMIT", nullptr, nullptr, nullptr);
        }
    }
    Raw().close(handle);
}
BENCHMARK(BM_RawWriteRound)->Unit(benchmark::kMicrosecond);

void BM_UpdateLockRound(benchmark::State& state)
{
    Database database(LibraryPath(), false);
    // One token serves all rounds. Release gets the same token as TryTake and reports through
    // wasOwner whether the lock was held under it.
    const std::string owner = UpdateLock::MakeOwnerToken();
    for (auto _ : state) {
        std::string oldValue;
        int64_t oldTimestamp = 0;
        bool taken = false;
        UpdateLock::TryTake(database, owner, oldValue, oldTimestamp, taken);
        bool wasOwner = false;
        UpdateLock::Release(database, owner, wasOwner);
        // A round in which the lock was not taken, or was no longer ours at the release, may do
        // less work than a full one. The benchmark then ends with an error, so that no shorter
        // time enters the ratio.
        if (!taken || !wasOwner)
            return state.SkipWithError("lock round failed");
    }
}
BENCHMARK(BM_UpdateLockRound)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------
// Browser queries over 10,000 presets recorded by the controller's own writer.

class Pane : public IFilterPaneView {
  public:
    void ClearSelection() override { mSelected.clear(); }
    std::vector<std::string> GetSelectedItems() const override { return mSelected; }
    // Keeps the count and drops the names, so the time measured for a filter holds the
    // controller's work and hardly any of a view's.
    void SetAvailableItems(const std::vector<std::string>& names) override { mAvailable = names.size(); }
    // Written directly by BrowserLibrary::Select, in place of a user's clicks, and read by the
    // controller through GetSelectedItems.
    std::vector<std::string> mSelected;
    size_t mAvailable = 0;
};

struct BrowserLibrary {
    // The first member, so JUCE is initialised before the controller is built and shut down after
    // everything else here is destroyed. Moving it below mController would break both.
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> mJuce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    std::filesystem::path mFolder =
        std::filesystem::temp_directory_path() / ("pv_browser_bench_" + std::to_string(getpid()));
    ProductTableCatalog mCatalog;
    std::unique_ptr<PresetBrowserController> mController;
    Pane mPanes[size_t(EFilterPane::kCount)];

    BrowserLibrary()
    {
        std::filesystem::remove_all(mFolder);
        std::filesystem::create_directories(mFolder);
        SPresetBrowserControllerOptions options;
        options.mProducts = &mCatalog;
        // The short update watch keeps the wait below brief, while the idle watch is set to
        // 600,000 ms, ten minutes. The update steps are replaced by updateAllVariations alone, so
        // the start-up update leaves the preset rows to the loop below.
        options.mUpdateWatchMs = 5;
        options.mIdleWatchMs = 600000;
        options.mUpdateSteps = [](PresetBrowserController& controller) { controller.updateAllVariations(); };
        mController = std::make_unique<PresetBrowserController>(
            (mFolder / "db.db3").string(), nullptr,
            std::vector<std::string>{"Polyvault 3", "Pelloran Zorv3", "Brisant Zorv2"}, options);
        // The update task must be done before this thread starts its own large transaction on the
        // database. Messages are dispatched during the wait because the controller's timers run on
        // this thread.
        while (mController->IsUpdateTaskRunning())
            Norvane::Test::RunDispatchLoopFor(5);

        Database& database = mController->GetDatabase();
        Transaction transaction(database);
        for (int i = 0; i < kPresetCount; ++i) {
            // The remainders decide how many rows a query finds. For i = 12: "Preset 12" in "Pack
            // 12", factory since 12 % 3 is 0, instrument 2 since 12 is even, "Type 12", "Designer
            // 5", and the characteristics "Char 12" and "Char 19". The two characteristics of a
            // preset always differ, as their indices lie 7 apart modulo 20.
            PresetDataId id;
            id.mName = "Preset " + std::to_string(i);
            id.mPack = "Pack " + std::to_string(i % 20);
            id.mIsFactory = i % 3 == 0;
            id.mInstrumentId = i % 2 == 0 ? 2 : 9;
            id.mType = "Type " + std::to_string(i % 20);
            id.mSoundDesigner = "Designer " + std::to_string(i % 7);
            id.mCharacteristics = {"Char " + std::to_string(i % 20), "Char " + std::to_string((i + 7) % 20)};
            id.mVariationIndex = 0;
            id.mComment = "A comment of moderate length";
            id.mMetadata = {{"SampleDuration", std::to_string(i)}};
            // The folders repeat the instrument, the factory flag and the pack of the identifier,
            // so path and identifier must be changed together. Instrument 2 goes with "Pelloran
            // Zorv3" and 9 with "Brisant Zorv2".
            const std::string path = mFolder.string() + "/" +
                                     (id.mInstrumentId == 2 ? "Pelloran Zorv3" : "Brisant Zorv2") + "/" +
                                     (id.mIsFactory ? "Factory/" : "User/") + id.mPack + "/" + id.mName;
            mController->AddOrUpdatePreset(id, path, 1700000000, true);
        }
        transaction.Commit();
        database.Checkpoint(1);
        // The playlists pane gets no view, so its element of mPanes stays unused. The others are
        // attached by address, which ties the life of mPanes to that of the controller.
        for (size_t i = 0; i < size_t(EFilterPane::kCount); ++i)
            if (EFilterPane(i) != EFilterPane::kPlaylists)
                mController->AttachFilterView(EFilterPane(i), &mPanes[i]);
    }
    ~BrowserLibrary()
    {
        // The controller has pointers to mPanes, which is declared after it and would therefore be
        // destroyed first. The explicit reset ends the controller while the panes still exist, and
        // closes the database before its folder is removed.
        mController.reset();
        std::filesystem::remove_all(mFolder);
    }

    // The library is shared by the browser benchmarks and keeps its last selection, so each one
    // calls this before it filters or builds statements. Only the characteristics pane is ever
    // given a selection; the other panes stay empty.
    void Select(const std::string& text, const std::vector<std::string>& characteristics)
    {
        mPanes[size_t(EFilterPane::kCharacteristics)].mSelected = characteristics;
        mSearchText = text;
    }
    // The sort and mode arguments must stay in step with the literals in Statements. If one side
    // changes alone, the raw reference no longer runs the same queries and the ratio loses its
    // meaning.
    void Filter() { mController->filterPresetList(mSearchText, false, 2, 1, false, 2, false); }

    // The statements that Filter runs, for the reference runs.
    std::vector<SqlFragment> Statements()
    {
        SFilterConditions conditions = mController->BuildFilterConditions(mSearchText, 2, false);
        SFilterArguments arguments;
        arguments.mSearchText = mSearchText;
        arguments.mSecondSortKey = 2;
        // Built from the original conditions, before the search condition is replaced. With a
        // search text, these statements collect the hits and the later ones refer to the hits
        // through SearchHitsCondition, so they must also run first. When the list is empty, the
        // conditions stay as they were built.
        std::vector<SqlFragment> statements = mController->BuildSearchHitsStatements(conditions);
        if (!statements.empty())
            conditions.mSearch = PresetBrowserController::SearchHitsCondition();
        statements.push_back(mController->BuildFilterStatement(conditions, arguments));
        // Entries marked kCount belong to no pane and are left out; the rest are the queries that
        // narrow what each pane offers.
        for (const auto& [pane, query] : mController->BuildNarrowingQueries(conditions))
            if (pane != EFilterPane::kCount)
                statements.push_back(query);
        return statements;
    }

    std::string mSearchText;
};

// Gives access to the pointer without building the library, so main can destroy it before it
// returns. JUCE and the controller then end while the program is still whole, and not among the
// static destructors.
std::unique_ptr<BrowserLibrary>& LibraryHolder()
{
    static std::unique_ptr<BrowserLibrary> library;
    return library;
}

BrowserLibrary& Library()
{
    if (!LibraryHolder())
        LibraryHolder() = std::make_unique<BrowserLibrary>();
    return *LibraryHolder();
}

// Prepares, binds and steps each statement, reading every column of every row.
size_t RunRaw(sqlite3* handle, const std::vector<SqlFragment>& statements)
{
    size_t cells = 0;
    for (const SqlFragment& fragment : statements) {
        sqlite3_stmt* statement = nullptr;
        // The length counts the terminating zero, which spares SQLite a copy of the statement
        // text. Preparing is part of each timed run, so the reference pays for compiling its SQL
        // each time.
        Raw().prepare(handle, fragment.mText.c_str(), static_cast<int>(fragment.mText.size() + 1), &statement, nullptr);
        for (size_t i = 0; i < fragment.mValues.size(); ++i) {
            // SQLite numbers parameters from 1, so mValues[0] goes to index 1. A value that is
            // neither text nor a 64-bit integer is left unbound, which SQLite treats as NULL.
            const int index = static_cast<int>(i + 1);
            if (const auto* text = std::get_if<std::string>(&fragment.mValues[i]))
                Raw().bindText(statement, index, text->c_str(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
            else if (const auto* number = std::get_if<int64_t>(&fragment.mValues[i]))
                Raw().bindInt64(statement, index, *number);
        }
        while (Raw().step(statement) == SQLITE_ROW) {
            const int columns = Raw().columnCount(statement);
            // Asking for the text makes SQLite produce each column's value instead of merely
            // stepping over the row. NULL columns are read but not counted, and the total gives
            // the caller a result that the compiler cannot discard.
            for (int c = 0; c < columns; ++c)
                cells += Raw().columnText(statement, c) != nullptr;
        }
        Raw().finalize(statement);
    }
    return cells;
}

void RawBrowserQuery(benchmark::State& state, const std::string& text, const std::vector<std::string>& selection)
{
    BrowserLibrary& library = Library();
    if (!Raw().Ok())
        return state.SkipWithError("no SQLite library");
    library.Select(text, selection);
    // Built once, before the loop, so the raw time holds preparing, binding and stepping. The
    // controller's time also includes building the statements and keeping the result rows.
    const std::vector<SqlFragment> statements = library.Statements();
    sqlite3* handle = nullptr;
    Raw().open(library.mController->GetDatabasePath().c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX,
               nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(RunRaw(handle, statements));
    Raw().close(handle);
}

void ControllerBrowserQuery(benchmark::State& state, const std::string& text, const std::vector<std::string>& selection)
{
    BrowserLibrary& library = Library();
    library.Select(text, selection);
    for (auto _ : state) {
        library.Filter();
        benchmark::DoNotOptimize(library.mController->GetResultRows().size());
    }
    // Shows how many presets the query found, which tells a fast query from one that matched
    // nothing. It is read after the loop, as each iteration gives the same result.
    state.counters["rows"] = static_cast<double>(library.mController->GetResultRows().size());
}

// Leaving case aside, 111 names contain it: "Preset 12", "Preset 120" to "Preset 129" and "Preset
// 1200" to "Preset 1299".
const std::string kSearchText = "preset 12";
// Carried by 1,000 of the 10,000 presets: those with i % 20 equal to 3 through their first
// characteristic, and those with i % 20 equal to 16 through the second, since (16 + 7) % 20 is 3.
const std::vector<std::string> kOneCharacteristic = {"Char 3"};

void BM_RawTextQuery(benchmark::State& state)
{
    RawBrowserQuery(state, kSearchText, {});
}
BENCHMARK(BM_RawTextQuery)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_BrowserTextQuery(benchmark::State& state)
{
    ControllerBrowserQuery(state, kSearchText, {});
}
BENCHMARK(BM_BrowserTextQuery)->Unit(benchmark::kMillisecond)->Repetitions(5);

// Texts that match some, none and every one of the 10,000 names (as a
// first typed letter does), and no text: the whole list, for comparison.
const char* const kSearchTexts[] = {"12", "zz", "e", ""};

void BM_RawTextQueries(benchmark::State& state)
{
    // The argument is an index into kSearchTexts and becomes part of the benchmark's name. "/0" is
    // "12", found in 299 of the names, "/1" is "zz", "/2" is "e" and "/3" the empty text.
    // Reordering the texts would change what main's "/2" refers to.
    RawBrowserQuery(state, kSearchTexts[state.range(0)], {});
}
BENCHMARK(BM_RawTextQueries)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_BrowserTextQueries(benchmark::State& state)
{
    ControllerBrowserQuery(state, kSearchTexts[state.range(0)], {});
}
BENCHMARK(BM_BrowserTextQueries)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Repetitions(5);

// The first filter after the database changed (a favourite marked): the
// browser reads its rows again before it answers.
void BM_BrowserTextQueryAfterAChange(benchmark::State& state)
{
    BrowserLibrary& library = Library();
    library.Select("e", {});
    int64_t favorite = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SqlFragment mark("UPDATE Preset_Id SET favorite = ");
        // Binds 1 in the first iteration, 0 in the second and so on, so the flag really changes
        // each time. The update goes through the controller's own database and is kept out of the
        // timing.
        mark.Bind(favorite ^= 1);
        mark += " WHERE key_id = 1";
        mark.Execute(library.mController->GetDatabase());
        state.ResumeTiming();
        library.Filter();
        benchmark::DoNotOptimize(library.mController->GetResultRows().size());
    }
}
BENCHMARK(BM_BrowserTextQueryAfterAChange)->Unit(benchmark::kMillisecond)->Repetitions(5);

// The first query of a browser's life: a new controller on the library's
// file (as a plug-in instance opens it), its start-up update done while the
// host loads the instance, the editor opening (which reads the browser's
// rows on a task of its own while it builds the interface, for 60 to 130 ms:
// waited for here), then the first typed letter; timed from the filter's
// call. "_unread" is the same without the editor's read.
void BrowserFirstQuery(benchmark::State& state, bool editorOpening)
{
    BrowserLibrary& library = Library();
    const std::string path = library.mController->GetDatabasePath();
    for (auto _ : state) {
        state.PauseTiming();
        SPresetBrowserControllerOptions options;
        options.mProducts = &library.mCatalog;
        options.mUpdateWatchMs = 5;
        options.mIdleWatchMs = 600000;
        options.mUpdateSteps = [](PresetBrowserController& controller) { controller.updateAllVariations(); };
        auto controller = std::make_unique<PresetBrowserController>(
            path, nullptr, std::vector<std::string>{"Polyvault 3", "Pelloran Zorv3", "Brisant Zorv2"}, options);
        // Finishes the start-up update before the measured call, so the filter does not compete
        // with it for the database.
        while (controller->IsUpdateTaskRunning())
            Norvane::Test::RunDispatchLoopFor(5);
        if (editorOpening) {
            controller->ReadBrowseCacheAhead();
            // Ends when the rows are ready, or when no read is in progress any more, so a read
            // that stops without a result cannot keep the loop waiting for ever.
            while (controller->IsReadingBrowseCacheAhead() && !controller->IsBrowseCacheReadAhead())
                Norvane::Test::RunDispatchLoopFor(1);
        }
        Pane panes[size_t(EFilterPane::kCount)];
        for (size_t i = 0; i < size_t(EFilterPane::kCount); ++i)
            if (EFilterPane(i) != EFilterPane::kPlaylists)
                controller->AttachFilterView(EFilterPane(i), &panes[i]);
        state.ResumeTiming();
        controller->filterPresetList("e", false, 2, 1, false, 2, false);
        state.PauseTiming();
        state.counters["rows"] = static_cast<double>(controller->GetResultRows().size());
        // The panes are declared after the controller and would be destroyed first, so the
        // controller is ended here by hand while its views still exist. This also keeps its
        // shutdown out of the timing.
        controller.reset();
        // The timer must be running when an iteration ends, because the benchmark library stops it
        // itself after the last one. Nothing of weight happens between this line and the end of
        // the loop body.
        state.ResumeTiming();
    }
}
void BM_BrowserFirstQuery(benchmark::State& state)
{
    BrowserFirstQuery(state, true);
}
// Fixed at one iteration because each needs a new controller and a long untimed preparation; the
// library would otherwise repeat it until enough measured time had gathered. The five repetitions
// supply the median.
BENCHMARK(BM_BrowserFirstQuery)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

void BM_BrowserFirstQueryUnread(benchmark::State& state)
{
    BrowserFirstQuery(state, false);
}
BENCHMARK(BM_BrowserFirstQueryUnread)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

void BM_RawCharacteristicsQuery(benchmark::State& state)
{
    RawBrowserQuery(state, "", kOneCharacteristic);
}
BENCHMARK(BM_RawCharacteristicsQuery)->Unit(benchmark::kMillisecond);

void BM_BrowserCharacteristicsQuery(benchmark::State& state)
{
    ControllerBrowserQuery(state, "", kOneCharacteristic);
}
BENCHMARK(BM_BrowserCharacteristicsQuery)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Population from the preset folders: the generator's 10,000-preset fixture
// (compact presets of the shipped instruments, in their factory packs).

// Names in the order they first appear, keyed from 1 as fresh tables key them.
struct NameKeys {
    std::vector<std::string> mNames;
    std::map<std::string, int64_t> mKeys;
    int64_t Key(const std::string& name)
    {
        // The next free key is offered with the name, and emplace ignores it when the name is
        // already known. The names "A", "B", "A" get the keys 1, 2, 1, and mNames holds "A", "B",
        // so the name with key k is at mNames[k - 1].
        const auto [at, added] = mKeys.emplace(name, static_cast<int64_t>(mNames.size()) + 1);
        if (added)
            mNames.push_back(name);
        return at->second;
    }
};

struct PresetFolderLibrary : benchfixture::GeneratedPresetFolders {
    std::vector<PresetDataId> mIds; // as written, with their stored paths
    // mIds, mPaths, mTimes and mRowKeys run in parallel: the same index means the same preset in
    // all four.
    std::vector<std::string> mPaths;
    std::vector<uint64_t> mTimes;
    // The rows' name keys, for the raw reference insert.
    NameKeys mTypes, mDesigners, mCharacteristics, mPacks;
    // Indexed by pack key - 1, in step with mPacks.mNames.
    std::vector<bool> mPackFactory;
    struct RowKeys {
        int64_t mType, mDesigner, mPack;
        std::vector<int64_t> mCharacteristics;
    };
    std::vector<RowKeys> mRowKeys;

    PresetFolderLibrary() : GeneratedPresetFolders("pv_population_bench", kPresetCount)
    {
        for (const SGeneratedPreset& written : mLibrary.mPresets) {
            const PresetDataId& id = written.mId;
            mIds.push_back(id);
            mPaths.push_back(NormalizePresetPath(written.mPath));
            mTimes.push_back(static_cast<uint64_t>(
                std::filesystem::last_write_time(written.mPath).time_since_epoch().count() / 1000000000));
            RowKeys keys{mTypes.Key(id.mType), mDesigners.Key(id.mSoundDesigner), mPacks.Key(id.mPack), {}};
            // True just when the pack was new, as keys are given out in order: key 3 with two
            // flags stored adds the third, while key 2 finds its flag already there. The first
            // preset met in a pack thus sets the flag for the whole pack.
            if (static_cast<size_t>(keys.mPack) > mPackFactory.size())
                mPackFactory.push_back(id.mIsFactory);
            for (const std::string& c : id.mCharacteristics)
                keys.mCharacteristics.push_back(mCharacteristics.Key(c));
            mRowKeys.push_back(std::move(keys));
        }
    }
};

std::unique_ptr<PresetFolderLibrary>& FolderLibraryHolder()
{
    static std::unique_ptr<PresetFolderLibrary> library;
    return library;
}

PresetFolderLibrary& FolderLibrary()
{
    if (!FolderLibraryHolder())
        FolderLibraryHolder() = std::make_unique<PresetFolderLibrary>();
    return *FolderLibraryHolder();
}

// The reference of the first population: the same rows through raw prepared
// statements, compiled once, in one transaction: the name tables, Preset_Id
// and the characteristic links.
void BM_RawBulkInsertInOneTransaction(benchmark::State& state)
{
    PresetFolderLibrary& library = FolderLibrary();
    if (!Raw().Ok())
        return state.SkipWithError("no SQLite library");
    for (auto _ : state) {
        state.PauseTiming();
        library.RemoveDatabase();
        // Building a controller creates the tables, and the reset closes it again before the raw
        // connection opens the file. Both happen with the timer paused, so the reference times the
        // inserts without the schema.
        library.MakeController().reset(); // the schema
        state.ResumeTiming();
        sqlite3* handle = nullptr;
        Raw().open(library.DatabasePath().c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
        // This setting belongs to the connection and is not stored in the file, so it has to be
        // given after each open.
        Raw().exec(handle, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        Raw().exec(handle, "BEGIN", nullptr, nullptr, nullptr);
        auto prepare = [&](const char* sql) {
            sqlite3_stmt* statement = nullptr;
            Raw().prepare(handle, sql, -1, &statement, nullptr);
            return statement;
        };
        sqlite3_stmt* names[3] = {prepare("INSERT OR IGNORE INTO Types (name) VALUES (?)"),
                                  prepare("INSERT OR IGNORE INTO Sound_Designers (name) VALUES (?)"),
                                  prepare("INSERT OR IGNORE INTO Characteristics (name) VALUES (?)")};
        sqlite3_stmt* pack = prepare("INSERT OR IGNORE INTO Packs (name, factory) VALUES (?, ?)");
        sqlite3_stmt* preset = prepare(
            "INSERT INTO Preset_Id (name, type, instrument_key, sound_designer, pack, instrument_variation_key_id, "
            "file_path, time_last_save, comment, mode, favorite, hide_in_browser) VALUES (?, ?, ?, ?, ?, 1, ?, ?, ?, "
            "0, 0, 0)");
        sqlite3_stmt* link =
            prepare("INSERT OR IGNORE INTO Preset_Characteristics (preset_key, characteristic_key) VALUES (?, ?)");
        // SQLITE_TRANSIENT makes SQLite copy the text during the call. The time below is passed as
        // a temporary string that is gone before the statement is stepped, so a binding without a
        // copy would read freed memory.
        auto text = [&](sqlite3_stmt* statement, int index, const std::string& value) {
            Raw().bindText(statement, index, value.c_str(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        };
        // A statement must be reset before it can be bound and stepped again. The reset keeps the
        // old bindings, so the callers set each parameter anew for every row.
        auto run = [&](sqlite3_stmt* statement) {
            Raw().step(statement);
            Raw().reset(statement);
        };
        const std::pair<sqlite3_stmt*, const NameKeys*> tables[] = {
            {names[0], &library.mTypes}, {names[1], &library.mDesigners}, {names[2], &library.mCharacteristics}};
        // The names go in by first appearance, the order in which NameKeys numbered them, so in
        // empty tables SQLite gives each row the key already stored in mRowKeys. Another order
        // would link presets to the wrong names.
        for (const auto& [statement, keys] : tables)
            for (const std::string& name : keys->mNames) {
                text(statement, 1, name);
                run(statement);
            }
        for (size_t i = 0; i < library.mPacks.mNames.size(); ++i) {
            text(pack, 1, library.mPacks.mNames[i]);
            Raw().bindInt64(pack, 2, library.mPackFactory[i]);
            run(pack);
        }
        // The name tables are committed on their own; the preset rows and their links follow in a
        // second transaction.
        Raw().exec(handle, "COMMIT", nullptr, nullptr, nullptr);
        Raw().exec(handle, "BEGIN", nullptr, nullptr, nullptr);
        for (size_t i = 0; i < library.mIds.size(); ++i) {
            const PresetDataId& id = library.mIds[i];
            const PresetFolderLibrary::RowKeys& keys = library.mRowKeys[i];
            text(preset, 1, id.mName);
            Raw().bindInt64(preset, 2, keys.mType);
            Raw().bindInt64(preset, 3, id.mInstrumentId);
            Raw().bindInt64(preset, 4, keys.mDesigner);
            Raw().bindInt64(preset, 5, keys.mPack);
            text(preset, 6, library.mPaths[i]);
            text(preset, 7, std::to_string(library.mTimes[i]));
            text(preset, 8, id.mComment);
            run(preset);
            for (const int64_t c : keys.mCharacteristics) {
                // Presets are inserted in index order into an empty table, so the row for index i
                // has key i + 1 and the key need not be asked for after each insert.
                Raw().bindInt64(link, 1, int64_t(i + 1));
                Raw().bindInt64(link, 2, c);
                run(link);
            }
        }
        // Finalized before the close, because sqlite3_close refuses to close a connection that
        // still has prepared statements.
        for (sqlite3_stmt* statement : {names[0], names[1], names[2], pack, preset, link})
            Raw().finalize(statement);
        Raw().exec(handle, "COMMIT", nullptr, nullptr, nullptr);
        Raw().close(handle);
    }
}

BENCHMARK(BM_RawBulkInsertInOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

// Only reading the identifiers of the same files: the part of the population
// that no bulk insert has.
void BM_ReadPresetIdentifiersOfFolderRows(benchmark::State& state)
{
    PresetFolderLibrary& library = FolderLibrary();
    for (auto _ : state) {
        size_t read = 0;
        for (const std::string& path : library.mPaths) {
            // A new identifier for each file, so nothing read from one file carries over into the
            // next.
            PresetDataId id;
            read += id.LoadFromPresetFile(path);
        }
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(BM_ReadPresetIdentifiersOfFolderRows)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

// The first population as the plug-in runs it: a controller on a new database
// file takes the update lock and runs the complete update on its task, while
// the message thread runs its timers at the product's intervals; timed until
// the task has released the lock.
void BM_FirstPopulationOnUpdateTask(benchmark::State& state)
{
    PresetFolderLibrary& library = FolderLibrary();
    for (auto _ : state) {
        state.PauseTiming();
        library.RemoveDatabase();
        state.ResumeTiming();
        // Only the catalogue is set and the intervals keep their defaults. The timer is already
        // running, so building the controller and its schema counts here, unlike in
        // BM_PopulationFromFolders.
        SPresetBrowserControllerOptions options;
        options.mProducts = &library.mCatalog;
        auto controller = std::make_unique<PresetBrowserController>(library.DatabasePath(), nullptr,
                                                                    library.mInstrumentNames, options);
        // The update needs the message thread, so the wait dispatches messages. It does so 1 ms at
        // a time, which keeps the delay in noticing the end small beside the population itself.
        while (controller->IsUpdatePending())
            Norvane::Test::RunDispatchLoopFor(1);
        state.PauseTiming();
        state.counters["rows"] = static_cast<double>(controller->GetPopulationStats().mRowsAdded);
        controller.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstPopulationOnUpdateTask)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

// The steps of the complete update called directly, without the task.
void BM_PopulationFromFolders(benchmark::State& state)
{
    PresetFolderLibrary& library = FolderLibrary();
    for (auto _ : state) {
        state.PauseTiming();
        library.RemoveDatabase();
        // Built while the timer is paused, so this run times the update steps alone and leaves out
        // opening the file and creating the schema.
        auto controller = library.MakeController();
        state.ResumeTiming();
        controller->RunCompleteUpdate();
        state.PauseTiming();
        state.counters["rows"] = static_cast<double>(controller->GetPopulationStats().mRowsAdded);
        controller.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PopulationFromFolders)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

void BM_RescanOfUnchangedFolders(benchmark::State& state)
{
    PresetFolderLibrary& library = FolderLibrary();
    library.RemoveDatabase();
    auto controller = library.MakeController();
    // The first complete update fills the new database before the timing starts, so the timed one
    // finds the same files already recorded.
    controller->RunCompleteUpdate();
    for (auto _ : state)
        controller->RunCompleteUpdate();
    state.counters["files_read"] = static_cast<double>(controller->GetPopulationStats().mFilesRead);
}
BENCHMARK(BM_RescanOfUnchangedFolders)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

} // namespace

int main(int argc, char** argv)
{
    // The result is kept instead of returned at once, because the temporary folders and the two
    // shared libraries still have to be cleared after the summary.
    const int result = benchsummary::Main(argc, argv, 1, [](const benchsummary::MedianReporter& report) {
        std::printf("Ratios (time per call), %d presets:\n", kPresetCount);
        report.PrintRatio("BM_DatabaseOpenAndSchema", "BM_RawOpenAndPragmas");
        report.PrintRatio("BM_DatabaseOpenAndSchema", "BM_RawOpenAndIntegrityCheck");
        report.PrintRatio("BM_DatabaseOpenAndSchemaSecondInstance", "BM_RawOpenAndIntegrityCheck");
        report.PrintRatio("BM_RawOpenAndIntegrityCheck", "BM_RawOpenAndPragmas");
        report.PrintRatio("BM_UpdateLockRound", "BM_RawWriteRound");
        report.PrintRatio("BM_BrowserTextQuery", "BM_RawTextQuery");
        report.PrintRatio("BM_BrowserCharacteristicsQuery", "BM_RawCharacteristicsQuery");
        report.PrintMilliseconds("BM_BrowserTextQuery");
        report.PrintMilliseconds("BM_BrowserCharacteristicsQuery");
        // Must match the four entries of kSearchTexts and the DenseRange of the two text
        // benchmarks, whose names end in this index.
        for (int i = 0; i < 4; ++i) {
            const std::string index = "/" + std::to_string(i);
            std::printf("text \"%s\":\n", kSearchTexts[i]);
            report.PrintRatio("BM_BrowserTextQueries" + index, "BM_RawTextQueries" + index);
            report.PrintMilliseconds("BM_BrowserTextQueries" + index);
        }
        std::printf("the first query of a browser's life, text \"e\":\n");
        // "/2" is the raw run for "e", the text that the first query and the filter after a change
        // also use, so both are set against the same statements.
        report.PrintRatio("BM_BrowserFirstQuery", "BM_RawTextQueries/2");
        report.PrintMilliseconds("BM_BrowserFirstQuery");
        report.PrintMilliseconds("BM_BrowserFirstQueryUnread");
        std::printf("the first filter after a change, text \"e\":\n");
        report.PrintRatio("BM_BrowserTextQueryAfterAChange", "BM_RawTextQueries/2");
        report.PrintMilliseconds("BM_BrowserTextQueryAfterAChange");
        std::printf("First population (median of 5), against the same rows through raw SQLite:\n");
        report.PrintRatio("BM_FirstPopulationOnUpdateTask", "BM_RawBulkInsertInOneTransaction");
        report.PrintRatio("BM_PopulationFromFolders", "BM_RawBulkInsertInOneTransaction");
        for (const char* name :
             {"BM_FirstPopulationOnUpdateTask", "BM_PopulationFromFolders", "BM_RawBulkInsertInOneTransaction",
              "BM_ReadPresetIdentifiersOfFolderRows", "BM_RescanOfUnchangedFolders"})
            report.PrintMilliseconds(name);
    });
    std::filesystem::remove_all(std::filesystem::path(LibraryPath()).parent_path());
    // Destroys the controllers and removes their folders before main returns. Either pointer is
    // still null when a benchmark filter left its library unused, and the reset then does nothing.
    LibraryHolder().reset();
    FolderLibraryHolder().reset();
    return result;
}
