#pragma once
// Preset rows written straight into a browser database (schema applied, inside
// the caller's transaction): count presets of one instrument in 20 types, 20
// characteristics and 20 factory packs, two characteristics each, their file
// paths under presetsFolder/Pack <n>/.
#include "PresetBrowser/Database.h"

#include <cstdint>
#include <string>

namespace Norvane::Bench {

inline void InsertSyntheticPresets(JuceNorvaneLib::Database& database, int count, int64_t instrumentKey,
                                   const std::string& presetsFolder, const std::string& comment)
{
    for (int i = 1; i <= 20; ++i) {
        database.ExecuteBound("INSERT INTO Types (name) VALUES (?)", {"Type " + std::to_string(i)});
        database.ExecuteBound("INSERT INTO Characteristics (name) VALUES (?)", {"Char " + std::to_string(i)});
        database.ExecuteBound("INSERT INTO Packs (name, factory) VALUES (?, 1)", {"Pack " + std::to_string(i)});
    }
    for (int i = 0; i < count; ++i) {
        const std::string name = "Preset " + std::to_string(i);
        database.ExecuteBound(
            "INSERT INTO Preset_Id (name, type, instrument_key, sound_designer, pack, comment, file_path, "
            "time_last_save) VALUES (?, ?, ?, 1, ?, ?, ?, '1700000000')",
            {name, int64_t(i % 20 + 1), instrumentKey, int64_t(i % 20 + 1), comment,
             presetsFolder + "/Pack " + std::to_string(i % 20 + 1) + "/" + name});
        database.ExecuteBound(
            "INSERT INTO Preset_Characteristics (preset_key, characteristic_key) VALUES (?, ?), (?, ?)",
            {int64_t(i + 1), int64_t(i % 20 + 1), int64_t(i + 1), int64_t((i + 7) % 20 + 1)});
    }
}

} // namespace Norvane::Bench
