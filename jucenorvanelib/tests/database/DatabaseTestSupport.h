#pragma once
// Shared helpers of the preset database tests: per-test folders, a thread-safe
// log recorder, a small product catalog and direct reads of a database file.
#include "PresetBrowser/Database.h"
#include "PresetBrowser/DatabaseSchema.h"

#include "CLog.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace DbTest {

namespace fs = std::filesystem;
using namespace Norvane::JuceNorvaneLib;

// A fresh, empty folder named after the running test.
inline fs::path TestFolder()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    const fs::path folder = fs::path(PV_TEST_BINARY_DIR) / "dbtests" / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

inline void WriteFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

using LogRecorder = Norvane::Test::LogCapture;

// A few products: the host, a synth, a piano, an effect (no generation).
class TestCatalog : public IProductCatalog {
  public:
    SInstrumentProduct FindInstrument(const std::string& name) const override
    {
        static const std::map<std::string, SInstrumentProduct> products = {
            {"Polyvault 3", {1, 3, 4}}, {"Mono Synth", {5, 1, 1}},     {"Tine Piano", {7, 1, 2}},
            {"Bob's Organ", {9, 2, 3}}, {"Spring Reverb", {24, 0, 0}},
        };
        const auto found = products.find(name);
        return found == products.end() ? SInstrumentProduct{} : found->second;
    }
    int32_t GetHostProductId() const override { return 1; }
};

// Direct reads through a connection of its own.
inline std::vector<std::string> Column(Database& database, const std::string& sql, const SqlValues& values = {})
{
    std::vector<std::string> list;
    database.ExecuteBound(sql, values, &Database::AppendAllValues, &list);
    return list;
}

inline std::string Value(Database& database, const std::string& sql, const SqlValues& values = {})
{
    std::string value;
    database.ExecuteBound(sql, values, &Database::StoreSingleValue, &value);
    return value;
}

inline std::vector<std::string> TableNames(Database& database)
{
    auto names = Column(
        database, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
    return names;
}

// The tables of a file that ApplySchema made or kept; without the change log,
// those CreateTables alone makes.
inline std::vector<std::string> SchemaTableNames(bool withChangeLog = true)
{
    std::vector<std::string> names;
    for (const SSchemaTable& table : GetSchemaTables())
        names.emplace_back(table.mName);
    if (withChangeLog)
        names.emplace_back("Preset_Changes");
    std::sort(names.begin(), names.end());
    return names;
}

// Keeps the default library search for every test, whatever a test changed.
class LibrarySearchGuard {
  public:
    LibrarySearchGuard() { Database::ResetLibrarySearch(); }
    ~LibrarySearchGuard() { Database::ResetLibrarySearch(); }
};

} // namespace DbTest
