// The preset database file, opened as the browser opens it at start: the
// connection (integrity check, WAL), the version rules and tables, then what
// every start reads and writes in it (the update lock and its owner token, the
// update counter, the playlists). A file that opened must hold the current
// tables afterwards (unless it is of a later version), and stay usable.
#include "FuzzSupport.h"
#include "PresetBrowser/Database.h"
#include "PresetBrowser/DatabaseSchema.h"
#include "PresetBrowser/KeptUserData.h"
#include "PresetBrowser/PlaylistStore.h"
#include "PresetBrowser/ProductCatalog.h"
#include "PresetBrowser/StatusTable.h"

#include <boost/filesystem.hpp>

#include <cstdlib>

using namespace Norvane::JuceNorvaneLib;

namespace {

void Exercise(Database& database, const ProductTableCatalog& catalog)
{
    // A file that could not be checked is left as it is: only a checked one
    // must hold the current tables afterwards.
    const EDatabaseStart start = CheckDatabaseAtStart(database);
    if (start == EDatabaseStart::kReadOnly)
        return;
    std::vector<std::string> keys;
    ApplySchema(database, {"Polyvault 3", "Halvex Zorv", "No Such Instrument"}, &catalog, &keys);
    if (!database.IsUsable())
        std::abort();
    if (start == EDatabaseStart::kChecked && database.GetUserVersion() <= kDatabaseSchemaVersion &&
        !FindMissingSchemaParts(database).empty())
        std::abort();

    std::string value;
    uint64_t timestamp = 0;
    ReadStatus(database, kStatusUpdateLock, value, timestamp);
    UpdateLock::ParseOwner(value);
    UpdateLock::IsOwnerGone(value);
    const std::string owner = UpdateLock::MakeOwnerToken();
    std::string oldValue;
    int64_t oldTimestamp = 0;
    bool taken = false;
    if (UpdateLock::TryTake(database, owner, oldValue, oldTimestamp, taken) == 0 && taken) {
        bool stillOwned = false;
        UpdateLock::Restamp(database, owner, stillOwned);
        IncrementUpdateCounter(database, false);
        bool wasOwner = false;
        UpdateLock::Release(database, owner, wasOwner);
    }

    PlaylistStore store(database, catalog.GetHostProductId());
    for (const PlaylistItem& playlist : store.GetPlaylists())
        store.GetPlaylistEntries(playlist.mIdx);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Norvane::Fuzz::Prepare();
    static const ProductTableCatalog catalog;
    const std::string path = Norvane::Fuzz::ScratchFolder() + "db.db3";
    boost::system::error_code error;
    for (const char* side : {"-wal", "-shm", "-journal", ".kept.xml"})
        boost::filesystem::remove(path + side, error);
    Norvane::Fuzz::WriteInput("db.db3", data, size);
    try {
        Database database(path, false);
        Exercise(database, catalog);
    } catch (const DatabaseError&) {
        // Reported by the browser as a database it cannot open.
    }
    return 0;
}
