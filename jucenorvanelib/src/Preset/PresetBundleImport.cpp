/*
 * Takes one bundle through three stages: Import fills local lists of presets and playlists, the
 * target fits the playlists in, and the target then stores both. The flag imported carries the
 * outcome along, so a failed stage skips those after it. One message at the end reports the
 * result, whichever stage decided it.
 */
#include "Preset/PresetBundleImport.h"

#include "CLog.h"

#include <exception>

namespace Norvane::JuceNorvaneLib {

namespace {
constexpr const char* kLogCategory = "preset";
constexpr const char* kSuccessText = "Presets imported successfully.";
constexpr const char* kFailureText = "An error occured while importing ";
} // namespace

bool ImportPresetBundle(const boost::filesystem::path& bundlePath, IBundleImportTarget& target, IUserMessages& messages)
{
    std::vector<PresetData> presets;
    SPlaylists playlists;
    bool imported = false;
    // Import reports some failures by returning false and others by throwing; both end as a false
    // flag, so the stages below test nothing else.
    try {
        imported = Import(
            bundlePath, presets, playlists,
            [&target](PresetData& preset, std::vector<FileToImport>& files) {
                target.InstallImportedFiles(preset, files);
            },
            target.GetImportedFilesFolder());
    } catch (const std::exception& e) {
        NV_LOG_LOC(kLogCategory, kLogError, "Import of ", bundlePath.string(), " failed : ", e.what());
        imported = false;
    }

    // A bundle without presets stores nothing: the database takes playlists only with their presets.
    if (imported && presets.empty())
        NV_LOG_LOC(kLogCategory, kLogError, "The bundle ", bundlePath.string(), " holds no preset");
    imported = imported && !presets.empty();
    // Must come before the presets are stored, since it may rename those that collide with stored
    // ones.
    if (imported && !playlists.mPlaylists.empty() && !target.ImportPlaylist(presets, playlists.mPlaylists)) {
        NV_LOG_LOC(kLogCategory, kLogError, "The playlists of ", bundlePath.string(), " could not be imported");
        imported = false;
    }
    if (imported && !target.AddPresetsToDataBase(presets, playlists)) {
        NV_LOG_LOC(kLogCategory, kLogError, "No preset of ", bundlePath.string(), " could be saved");
        imported = false;
    }

    messages.ShowMessage(imported ? std::string(kSuccessText) : kFailureText + bundlePath.string());
    return imported;
}

} // namespace Norvane::JuceNorvaneLib
