// The user's playlist file, read at start-up and loaded into the preset
// database as the browser does; the database's playlists are then written
// back to the file, which must read again.
#include "FuzzSupport.h"
#include "PresetBrowser/Database.h"
#include "PresetBrowser/DatabaseSchema.h"
#include "PresetBrowser/PlaylistFile.h"
#include "PresetBrowser/PlaylistStore.h"
#include "PresetBrowser/ProductCatalog.h"

#include <boost/filesystem.hpp>

#include <cstdlib>
#include <fstream>
#include <memory>

using namespace Norvane::JuceNorvaneLib;

namespace {

// Members are destroyed in reverse order, so the store goes before the database it was built on.
struct Library {
    std::string mRoot = Norvane::Fuzz::ScratchFolder() + "presets";
    std::string mFile = Norvane::Fuzz::ScratchFolder() + "User/" + PlaylistFile::kFileName;
    ProductTableCatalog mCatalog;
    std::unique_ptr<Database> mDatabase;
    std::unique_ptr<PlaylistStore> mStore;

    Library()
    {
        // The streams below create no folders, and the database file is also placed under mRoot,
        // so the folders come first.
        boost::filesystem::create_directories(mRoot + "/Polyvault 3/User/Bank");
        boost::filesystem::create_directories(Norvane::Fuzz::ScratchFolder() + "User");
        // Presets the file's entries can name.
        for (const char* name : {"Lead", "Pad", "Bass"})
            std::ofstream(mRoot + "/Polyvault 3/User/Bank/" + name) << "preset";
        // ParseFromFile and SaveToFile take no path; the file and the presets root are set here,
        // once for the process.
        PlaylistFile::SetPlaylistPaths(mFile, mRoot);
        mDatabase = std::make_unique<Database>(mRoot + "/db.db3");
        ApplySchema(*mDatabase, {"Polyvault 3"}, &mCatalog, nullptr);
        mStore = std::make_unique<PlaylistStore>(*mDatabase, mCatalog.GetHostProductId());
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Norvane::Fuzz::Prepare();
    static Library library;
    boost::system::error_code error;
    // A file left by an earlier input must not affect this one; with the error code, a failed
    // removal does not throw.
    boost::filesystem::remove(library.mFile + ".bad", error);
    Norvane::Fuzz::WriteInput(std::string("User/") + PlaylistFile::kFileName, data, size);

    SPlaylistFileContent content;
    const bool read = PlaylistFile::ParseFromFile(content);
    // Runs even when the parse failed, with whatever content then holds; only loading and saving
    // depend on read.
    PlaylistFile::CleaningPlaylistDB(*library.mStore, content);
    if (read) {
        PlaylistFile::LoadFromFileIntoDB(*library.mStore, content);
        // A refused save is accepted, but a file reported as saved must parse.
        if (PlaylistFile::SaveToFile(*library.mStore)) {
            SPlaylistFileContent again;
            if (!PlaylistFile::ParseFromFile(again))
                std::abort();
        }
    }
    // The database outlives the input, so playlists left here would make the next result depend on
    // this one.
    library.mStore->RemoveAllPlaylists();
    return 0;
}
