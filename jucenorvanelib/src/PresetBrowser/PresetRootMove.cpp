// Rows of a presets root that was moved or copied: the database file travels
// with its presets root, and its rows still name the files at the old place.
#include "PresetBrowser/ControllerSql.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "PresetBrowser/PresetPaths.h"

#include "CLog.h"

#include <filesystem>

namespace Norvane::JuceNorvaneLib {

namespace {

namespace fs = std::filesystem;

// Folders between the presets root and a preset file: product, level, bank.
constexpr size_t kComponentsBelowRoot = 4;

int AppendKeyAndPath(void* context, int columnCount, char** values, char**)
{
    if (columnCount == 2 && values[0] && values[1])
        static_cast<std::vector<std::pair<std::string, std::string>>*>(context)->emplace_back(values[0], values[1]);
    return 0;
}

// The last four components of a stored path ("<product>/<level>/<bank>/<file>"), empty when it has fewer.
std::string PlaceBelowRoot(const std::string& path)
{
    std::vector<std::string> parts;
    for (const fs::path& part : fs::path(path))
        if (!part.empty() && part != "/")
            parts.push_back(part.string());
    if (parts.size() < kComponentsBelowRoot)
        return {};
    std::string place;
    for (size_t i = parts.size() - kComponentsBelowRoot; i < parts.size(); ++i)
        place += (place.empty() ? "" : "/") + parts[i];
    return place;
}

} // namespace

int PresetBrowserController::MovePresetRowsToRoot()
{
    const std::string root = NormalizePresetPath(GetPresetsRootFolder());
    if (GetPresetsRootFolder().empty() || root.empty())
        return 0;
    Database& database = GetDatabase();
    const std::string prefix = root + "/";
    std::vector<std::pair<std::string, std::string>> foreign;
    database.ExecuteBound("SELECT key_id, file_path FROM Preset_Id WHERE substr(file_path, 1, ?) != ?",
                          {int64_t(prefix.size()), prefix}, &AppendKeyAndPath, &foreign);
    if (foreign.empty())
        return 0;

    int moved = 0;
    Transaction transaction(database);
    for (const auto& [keyText, path] : foreign) {
        const auto key = ControllerSql::ParseKey(keyText);
        const std::string place = PlaceBelowRoot(path);
        if (!key || place.empty())
            continue;
        const std::string target = prefix + place;
        std::error_code error;
        // Only a file that lies at the same place below this root is the same preset.
        if (!fs::is_regular_file(fs::path(target), error))
            continue;
        // A row that a scan of this root already added for the file gives way
        // to the old one, which keeps its key and so its playlist places; the
        // places that named the newer row move to the old one.
        std::string existingText;
        database.ExecuteBound("SELECT key_id FROM Preset_Id WHERE file_path = ?", {target},
                              &Database::StoreSingleValue, &existingText);
        if (const auto existing = ControllerSql::ParseKey(existingText)) {
            database.ExecuteBound("UPDATE Preset_Playlists SET preset_key = ? WHERE preset_key = ?", {*key, *existing});
            database.ExecuteBound("DELETE FROM Preset_Characteristics WHERE preset_key = ?", {*existing});
            database.ExecuteBound("DELETE FROM Preset_Metadata WHERE preset_key = ?", {*existing});
            database.ExecuteBound("DELETE FROM Preset_Id WHERE key_id = ?", {*existing});
        }
        if (database.ExecuteBound("UPDATE Preset_Id SET file_path = ? WHERE key_id = ?", {target, *key}) == 0)
            ++moved;
    }
    transaction.Commit();
    if (moved > 0)
        NV_LOG("database", kLogNotice, moved, " preset rows moved to the presets root ", root);
    return moved;
}

} // namespace Norvane::JuceNorvaneLib
