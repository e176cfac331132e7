#pragma once
// Importing a preset bundle into the user presets, as the browser's "Import..."
// action does it: the bundle is taken apart, its playlists and presets go to
// the preset database, and the user is told how it went. The preset manager,
// the database and the dialogs are reached through the two interfaces below.
#include "Preset/PresetBundle.h"

#include <boost/filesystem/path.hpp>

#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class IBundleImportTarget {
  public:
    virtual ~IBundleImportTarget() = default;

    // The folder that every additional file of a bundle must stay inside.
    virtual boost::filesystem::path GetImportedFilesFolder() = 0;
    // Places the additional files of one imported preset (the preset manager's
    // InstallImportedFiles).
    virtual void InstallImportedFiles(PresetData& preset, std::vector<FileToImport>& files) = 0;
    // Gives the incoming playlists free indexes and renames incoming presets
    // that collide with stored ones; false when the playlists do not fit.
    virtual bool ImportPlaylist(std::vector<PresetData>& presets, std::vector<SPlaylistInfo>& playlists) = 0;
    // Saves the presets as user presets and records them and the playlists in
    // the database; false when none of them could be saved.
    virtual bool AddPresetsToDataBase(std::vector<PresetData>& presets, const SPlaylists& playlists) = 0;
};

class IUserMessages {
  public:
    virtual ~IUserMessages() = default;
    virtual void ShowMessage(const std::string& text) = 0;
};

// Shows "Presets imported successfully." only when presets of the bundle were
// saved; every other outcome (a file that is not a bundle, a damaged or empty
// bundle, playlists that do not fit, presets that could not be saved) shows
// "An error occured while importing " followed by the path. True on success.
bool ImportPresetBundle(const boost::filesystem::path& bundlePath, IBundleImportTarget& target,
                        IUserMessages& messages);

} // namespace Norvane::JuceNorvaneLib
