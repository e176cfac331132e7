// Cost of opening the preset database and checking its schema, for a library
// of 10,000 presets, set against raw SQLite calls in the same run; and the
// cost of one round of the update lock (take and release).
#include "PresetBrowser/Database.h"
#include "PresetBrowser/DatabaseSchema.h"
#include "PresetBrowser/StatusTable.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sqlite3.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <unistd.h>

using namespace Norvane::JuceNorvaneLib;

namespace {

constexpr int kPresetCount = 10000;

class Catalog : public IProductCatalog {
  public:
    SInstrumentProduct FindInstrument(const std::string& name) const override
    {
        return name == "Polyvault 3" ? SInstrumentProduct{1, 3, 4} : SInstrumentProduct{5, 1, 1};
    }
    int32_t GetHostProductId() const override { return 1; }
};
const std::vector<std::string> kInstruments = {"Polyvault 3", "Mono Synth"};

// The SQLite functions of the reference runs, from the same system library.
struct RawSQLite {
    decltype(&::sqlite3_open_v2) open = nullptr;
    decltype(&::sqlite3_exec) exec = nullptr;
    decltype(&::sqlite3_close) close = nullptr;

    RawSQLite()
    {
        void* library = dlopen(Database::GetSystemLibraryName().c_str(), RTLD_NOW);
        if (!library)
            return;
        open = reinterpret_cast<decltype(open)>(dlsym(library, "sqlite3_open_v2"));
        exec = reinterpret_cast<decltype(exec)>(dlsym(library, "sqlite3_exec"));
        close = reinterpret_cast<decltype(close)>(dlsym(library, "sqlite3_close"));
    }
    bool Ok() const { return open && exec && close; }
};
const RawSQLite& Raw()
{
    static RawSQLite raw;
    return raw;
}

int Ignore(void*, int, char**, char**)
{
    return 0;
}

// A database of 10,000 presets with their links, built once per run.
const std::string& LibraryPath()
{
    static const std::string path = [] {
        const auto folder = std::filesystem::temp_directory_path() / ("pv_db_bench_" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        const std::string file = (folder / "db.db3").string();
        Catalog catalog;
        Database database(file);
        ApplySchema(database, kInstruments, &catalog, nullptr);
        Transaction transaction(database);
        for (int i = 1; i <= 20; ++i) {
            database.ExecuteBound("INSERT INTO Types (name) VALUES (?)", {"Type " + std::to_string(i)});
            database.ExecuteBound("INSERT INTO Characteristics (name) VALUES (?)", {"Char " + std::to_string(i)});
            database.ExecuteBound("INSERT INTO Packs (name, factory) VALUES (?, 1)", {"Pack " + std::to_string(i)});
        }
        for (int i = 0; i < kPresetCount; ++i) {
            const std::string name = "Preset " + std::to_string(i);
            database.ExecuteBound(
                "INSERT INTO Preset_Id (name, type, instrument_key, sound_designer, pack, comment, file_path, "
                "time_last_save) VALUES (?, ?, 1, 1, ?, 'A comment of moderate length', ?, '1700000000')",
                {name, int64_t(i % 20 + 1), int64_t(i % 20 + 1),
                 folder.string() + "/Polyvault 3/Factory/Pack " + std::to_string(i % 20 + 1) + "/" + name});
            database.ExecuteBound(
                "INSERT INTO Preset_Characteristics (preset_key, characteristic_key) VALUES (?, ?), (?, ?)",
                {int64_t(i + 1), int64_t(i % 20 + 1), int64_t(i + 1), int64_t((i + 7) % 20 + 1)});
            database.ExecuteBound("INSERT INTO Preset_Metadata (preset_key, name, value) VALUES (?, ?, ?)",
                                  {int64_t(i + 1), std::string("SampleDuration"), std::to_string(i)});
        }
        WriteStatus(database, kStatusUpdateLock, "0");
        transaction.Commit();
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
    Raw().open(path.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
    for (auto _ : state) {
        for (const char* value : {"1", "0"}) {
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
    const std::string owner = UpdateLock::MakeOwnerToken();
    for (auto _ : state) {
        std::string oldValue;
        int64_t oldTimestamp = 0;
        bool taken = false;
        UpdateLock::TryTake(database, owner, oldValue, oldTimestamp, taken);
        bool wasOwner = false;
        UpdateLock::Release(database, owner, wasOwner);
        if (!taken || !wasOwner)
            return state.SkipWithError("lock round failed");
    }
}
BENCHMARK(BM_UpdateLockRound)->Unit(benchmark::kMicrosecond);

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                mTimes[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatio(const std::string& name, const std::string& reference) const
    {
        auto a = mTimes.find(name);
        auto b = mTimes.find(reference);
        if (a == mTimes.end() || b == mTimes.end() || b->second <= 0)
            return;
        std::cout << name << " / " << reference << " = " << a->second / b->second << "\n";
    }

  private:
    std::map<std::string, double> mTimes;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::cout << "\nRatios (time per call), " << kPresetCount << " presets:\n";
    reporter.PrintRatio("BM_DatabaseOpenAndSchema", "BM_RawOpenAndPragmas");
    reporter.PrintRatio("BM_DatabaseOpenAndSchema", "BM_RawOpenAndIntegrityCheck");
    reporter.PrintRatio("BM_DatabaseOpenAndSchemaSecondInstance", "BM_RawOpenAndIntegrityCheck");
    reporter.PrintRatio("BM_RawOpenAndIntegrityCheck", "BM_RawOpenAndPragmas");
    reporter.PrintRatio("BM_UpdateLockRound", "BM_RawWriteRound");
    std::filesystem::remove_all(std::filesystem::path(LibraryPath()).parent_path());
    benchmark::Shutdown();
    return 0;
}
