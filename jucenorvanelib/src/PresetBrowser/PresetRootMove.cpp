// Rows that name their preset file by its whole path. Paths are stored
// relative to the presets root; rows written before that, and rows of a root
// that was moved or copied with its database, still name the files at the old
// place, and are converted once.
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

// A stored text that is a whole path: "/...", "\..." or a drive letter.
constexpr const char* kWholePathCondition =
    "(substr(file_path, 1, 1) = '/' OR substr(file_path, 1, 1) = '\\' OR substr(file_path, 2, 1) = ':')";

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

int PresetBrowserController::StoreRowsBelowRootRelative(Database& database)
{
    const std::string& root = mPathForm.GetRoot();
    if (root.empty() || !database.IsUsable())
        return 0;
    const std::string prefix = root + "/";
    // Lengths in characters, as substr counts them in a text.
    const char* const below = "substr(file_path, 1, length(?1)) = ?1";
    // Read first: once converted, a start writes nothing here.
    std::string found;
    database.ExecuteBound(std::string("SELECT 1 FROM Preset_Id WHERE ") + below + " LIMIT 1", {prefix},
                          &Database::StoreSingleValue, &found);
    if (found.empty())
        return 0;
    // A row whose relative text another row holds already keeps its whole
    // path here; MovePresetRowsToRoot merges the two.
    if (database.ExecuteBound(
            std::string("UPDATE OR IGNORE Preset_Id SET file_path = substr(file_path, length(?1) + 1) WHERE ") + below,
            {prefix}) != 0)
        return 0;
    const int64_t changed = database.GetChangeCount();
    if (changed > 0)
        NV_LOG("database", kLogNotice, changed, " preset rows now name their files relative to the presets root ",
               root);
    return static_cast<int>(changed);
}

int PresetBrowserController::MovePresetRowsToRoot()
{
    const std::string& root = mPathForm.GetRoot();
    if (root.empty())
        return 0;
    Database& database = GetDatabase();
    int moved = StoreRowsBelowRootRelative(database);

    std::vector<std::pair<std::string, std::string>> whole;
    database.Execute(std::string("SELECT key_id, file_path FROM Preset_Id WHERE ") + kWholePathCondition,
                     &AppendKeyAndPath, &whole);
    if (whole.empty())
        return moved;

    int converted = 0;
    Transaction transaction(database);
    for (const auto& [keyText, path] : whole) {
        const auto key = ControllerSql::ParseKey(keyText);
        if (!key)
            continue;
        std::string target = mPathForm.Stored(path);
        if (!PresetPathForm::IsRelative(target)) {
            // Only a file that lies at the same place below this root is the same preset.
            const std::string place = PlaceBelowRoot(path);
            std::error_code error;
            if (place.empty() || !fs::is_regular_file(fs::path(mPathForm.File(place)), error))
                continue; // a file outside the root, or one that is gone
            target = place;
        }
        // A row that a scan of this root already added for the file gives way
        // to the old one, which keeps its key and so its playlist places; the
        // places that named the newer row move to the old one.
        std::string existingText;
        database.ExecuteBound("SELECT key_id FROM Preset_Id WHERE file_path = ?", {target},
                              &Database::StoreSingleValue, &existingText);
        if (const auto existing = ControllerSql::ParseKey(existingText); existing && *existing != *key) {
            database.ExecuteBound("UPDATE Preset_Playlists SET preset_key = ? WHERE preset_key = ?", {*key, *existing});
            database.ExecuteBound("DELETE FROM Preset_Characteristics WHERE preset_key = ?", {*existing});
            database.ExecuteBound("DELETE FROM Preset_Metadata WHERE preset_key = ?", {*existing});
            database.ExecuteBound("DELETE FROM Preset_Id WHERE key_id = ?", {*existing});
        }
        if (database.ExecuteBound("UPDATE Preset_Id SET file_path = ? WHERE key_id = ?", {target, *key}) == 0)
            ++converted;
    }
    if (transaction.Commit() != 0)
        return moved;
    if (converted > 0)
        NV_LOG("database", kLogNotice, converted, " preset rows moved to the presets root ", root);
    return moved + converted;
}

} // namespace Norvane::JuceNorvaneLib
