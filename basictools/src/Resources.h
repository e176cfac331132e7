#pragma once
// Finds the product's data files by relative name: first in the resources
// folder set from the content file, then in a fixed list of search folders
// derived from the module's own location, the current folder and the
// product data root.
//
// It is also the one place that says where the product writes. The bundle and
// its resources folder are read-only: every file the product writes lies under
// the per-user data folder <data root>/Norvane (the data root is
// $POLYVAULT_PROGRAMDATA, else the XDG data home):
//   <product>/tmp/plugin.pref.xml       preferences
//   <product>/tmp/plugin.prefmidi.xml   the user's MIDI configurations
//   <product>/tmp/                      debug dumps
//   Presets/                            presets root: presets, db.db3, the featured list
//   Presets/User/plugin.playlist.xml    playlists
//   Samples/, ComputedSamples/          the user's samples, computed samples
//   sounddesignmode.txt                 sound-design switch (read, never written)
// where <product> is the product name (the plug-in module's file name). Older
// versions wrote these files inside the bundle, in the folder above the
// resources folder; such a file is copied once into its new place.
#include "CSingleton.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

enum class FileReadStatus; // PathTools.h

namespace Norvane {

enum class UserData {
    kPreferences,
    kMidiConfigurations,
    kTemporaryFolder,
    kPresetsFolder,
    kPlaylists,
    kSamplesFolder,
    kComputedSamples,
    kSoundDesignMode,
};

class Resources : public CSingleton<Resources> {
  public:
    Resources();
    ~Resources() override = default;

    // True when the file (or folder) exists; outFolder receives its folder, so
    // the full path is outFolder + relativeName. outFolder is unchanged when
    // nothing is found. Safe from any thread.
    bool FindFile(const std::string& relativeName, std::string& outFolder, bool warnWhenMissing);
    // As FindFile, for code: only the resources folder and the search folders
    // of the bundle, never the working folder or the data folder the product
    // writes (<data root>/Norvane), so no library a user could plant there is
    // loaded. Folders are full paths.
    bool FindLibraryFile(const std::string& relativeName, std::string& outFolder);
    // The same search for a regular file that decides what the product does
    // beyond its data (the log configuration names where the log is written).
    // A file the product needs is missing: a warning names where it looked,
    // unless the file is optional (warnIfMissing false).
    bool FindBundleFile(const std::string& relativeName, std::string& outFolder, bool warnIfMissing = true);
    // True when the path lies inside <data root>/Norvane.
    bool IsInUserDataFolder(const std::string& path) const;
    // Computes the search folders once per process; later calls keep the list.
    bool BuildSearchFolders();

    // The folder always ends in "/" when not empty; an empty path clears it.
    void SetResourcesFolder(const std::string& path);
    std::string GetResourcesFolder() const;

    // The product folder under the data root: <root>/Norvane/<product>/.
    std::string GetProductDataFolder() const;
    const std::string& GetProgramDataFolder() const { return mProgramDataFolder; }
    const std::string& GetProductName() const { return mProductName; }
    // The built list followed by the folders added since, in order.
    std::vector<std::string> GetSearchFolders();
    enum class PathPlacement { kAppend, kFront };
    // kAppend: appends a folder to the search list unless it is there already.
    // kFront: removes an equal added entry, puts the folder in front of every
    // other search folder and makes it the resources folder. A missing final
    // separator is added. Safe from any thread, beside searches running at
    // the same time.
    void AddNewResourcesPath(const std::string& folder, PathPlacement placement = PathPlacement::kAppend);

    // Where a file or folder of the user's data lies; empty without a data
    // root. Nothing is created or copied.
    std::string GetUserDataPath(UserData what) const;
    // The same rule for a given data root and product name.
    static std::string UserDataPath(const std::string& dataRoot, const std::string& productName, UserData what);
    // For readers: the path, after a copy left at its old place in the bundle
    // has been brought over once.
    std::string FindUserFile(UserData what);
    // For writers: as FindUserFile, and the folder that holds it (or the
    // folder itself) exists. Empty when the data folder cannot be written.
    std::string PrepareUserFile(UserData what);
    // Probes the data folder once; the first failure is logged as one error.
    bool IsUserDataWritable();

    // The bundle folder above the resources folder, read-only; empty while no
    // resources folder is set.
    std::string GetBundleFolder() const;
    // The factory presets shipped in the bundle: <bundle folder>/preset.
    std::string GetFactoryPresetsFolder() const;
    // Copies a user file of at most maxBytes from its old place to its new one,
    // once: only when nothing at all is at the new place and the record of
    // copies (read like every file of the product's, see ReadOwnFile) says
    // this old file was never copied before. A record that cannot be read
    // copies nothing. The old file is left as it is. True when a copy was made.
    bool MigrateOnce(const std::string& oldPath, const std::string& newPath, uint64_t maxBytes);

    // True when path, inside the data folder, is a link that leads out of it.
    bool LeadsOutOfUserDataFolder(const std::string& path) const;
    // Reads one of the product's own files in the data folder (its settings,
    // lists and records) as ReadRegularFile does; a link there that leads out
    // of the data folder is no file of the product's and is not read
    // (kNotRegular).
    FileReadStatus ReadOwnFile(const std::string& path, uint64_t maxBytes, std::string& bytes,
                               std::string& errorText) const;

  private:
    std::vector<std::string> ResourcesThenSearchFolders();
    bool ProbeUserDataFolder() const;
    // The old paths copied before; false when the record cannot be read.
    bool ReadMigrationRecord(std::vector<std::string>& lines) const;

    std::string mProgramDataFolder;
    std::string mProductName;
    std::once_flag mProbeOnce;
    bool mUserDataWritable = false;
    std::mutex mMigrationMutex; // one migration at a time, and its record file
    // Written once under mBuildOnce, read-only afterwards.
    std::vector<std::string> mSearchFolders;
    std::once_flag mBuildOnce;
    std::string mResourcesFolder;
    // Folders added after the list was built, searched after it.
    std::vector<std::string> mAddedFolders;
    // Folders put in front of the list, searched before it, latest first.
    std::vector<std::string> mFrontFolders;
    mutable std::mutex mMutex; // guards mResourcesFolder, mAddedFolders and mFrontFolders
};

} // namespace Norvane
