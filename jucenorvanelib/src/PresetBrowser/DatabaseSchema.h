#pragma once
// The tables of the preset database, the version rules of the file and the
// rows of table Instruments that every start writes.
#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class Database;

// What the schema needs of the product table: the product behind an
// instrument name and its generation and category numbers.
struct SInstrumentProduct {
    int32_t mProductId = 0;  // 0: no product of that label or name
    int32_t mGeneration = 0; // 0: not an instrument
    int32_t mCategory = 0;   // 0 none, 1 Synths, 2 Pianos, 3 Organs, 4 Multi
};

class IProductCatalog {
  public:
    virtual ~IProductCatalog() = default;
    // The product whose label equals the name, else whose display name equals it.
    virtual SInstrumentProduct FindInstrument(const std::string& name) const = 0;
    virtual int32_t GetHostProductId() const = 0;
};

struct SSchemaTable {
    const char* mName;
    const char* mStatement;
};

// The twelve tables in creation order.
const std::vector<SSchemaTable>& GetSchemaTables();

// Version rules, then the tables of a file without tables, then AddInstruments.
// A file of version 1..19 is deleted and rebuilt empty; 0 only gets the version;
// 20 and above are used as they are. A file of version 0 or 20 that lacks a
// table or column of the current tables is rebuilt empty too. Files of version 20 or below also get the
// browser's indexes, a Preset_Id whose keys are never reused and the change log; a later
// version's schema is left untouched. ReCreateDatabase's DatabaseError escapes.
void ApplySchema(Database& database, const std::vector<std::string>& instrumentNames, const IProductCatalog* catalog,
                 std::vector<std::string>* configuredKeys);

// The tables ("Table") and columns ("Table.column") of the current tables
// that the file lacks; empty when it has them all, or cannot be read.
std::vector<std::string> FindMissingSchemaParts(Database& database);

// The indexes of the browser's queries, created on every start when missing.
const std::vector<SSchemaTable>& GetSchemaIndexes();
int CreateIndexes(Database& database);

// The change log that readers of the presets follow instead of reading every
// row again after a commit: table Preset_Changes (seq INTEGER PRIMARY KEY,
// preset_key INTEGER) and the triggers that fill it. Each update of a column
// the browser lists, each deletion of a preset and each change of its
// characteristics adds a row with the preset's key; a new preset adds none (its
// key is above every key a reader has seen, Preset_Id never reusing keys), nor
// does a change of the newest preset, which readers always read again. Row 0
// holds a random identity of the log, so that a reader sees a log made anew.
// Created on every start when missing, together with the indexes, for files
// whose Preset_Id has never-reused keys; older rows are dropped there once the
// log grows past kChangeLogKeptRows.
inline constexpr int64_t kChangeLogKeptRows = 20000;
const std::vector<SSchemaTable>& GetSchemaChangeLog();
int CreateChangeLog(Database& database);

// Rebuilds a Preset_Id table of an older file whose keys SQLite may hand out
// again after a deletion, so that keys are never reused; its rows keep their keys.
int KeepPresetKeysUnique(Database& database);

// All tables in one transaction; the result of its COMMIT.
int CreateTables(Database& database);

// One Instruments row per name of a known instrument (others are skipped);
// with keys, the decimal product ids written are appended to it.
void AddInstruments(Database& database, const std::vector<std::string>& instrumentNames, const IProductCatalog* catalog,
                    std::vector<std::string>* keys);

} // namespace Norvane::JuceNorvaneLib
