// The preset text archive, as the plug-in state, the preset files and the
// bundle entries carry it: a preset, a preset's identity, playlists, the
// favourite side record and the list of a preset's additional files. Each
// reader gets the same bytes; what reads as a preset must save to an archive
// that reads again with the same names and values.
#include "FuzzSupport.h"
#include "Preset/PresetData.h"

#include <cstdlib>
#include <sstream>

using namespace Norvane::JuceNorvaneLib;

namespace {

template <typename Load> bool Try(const std::string& bytes, Load load)
{
    std::istringstream stream(bytes);
    try {
        load(stream);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Norvane::Fuzz::Prepare();
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    PresetData preset;
    if (Try(bytes, [&](std::istream& s) { LoadPresetDataFromStream(preset, s); })) {
        std::ostringstream saved;
        SavePresetDataToStream(saved, preset);
        PresetData again;
        if (!Try(saved.str(), [&](std::istream& s) { LoadPresetDataFromStream(again, s); }))
            std::abort();
        if (again.mFloatValues.size() != preset.mFloatValues.size() || again.mStringValues != preset.mStringValues ||
            again.mId != preset.mId || again.mChildrenIds.size() != preset.mChildrenIds.size())
            std::abort();
    }
    PresetDataId id;
    Try(bytes, [&](std::istream& s) { LoadPresetDataIdFromStream(id, s); });
    SPlaylists playlists;
    if (Try(bytes, [&](std::istream& s) { LoadPlaylistsFromStream(playlists, s); })) {
        std::ostringstream saved;
        SavePlaylistsToStream(saved, playlists);
        SPlaylists again;
        if (!Try(saved.str(), [&](std::istream& s) { LoadPlaylistsFromStream(again, s); }) ||
            again.mPlaylists.size() != playlists.mPlaylists.size())
            std::abort();
    }
    PresetDataFactoryModified favourite;
    Try(bytes, [&](std::istream& s) { LoadFactoryModifiedFromStream(favourite, s); });
    std::vector<FileToImport> files;
    if (Try(bytes, [&](std::istream& s) { LoadFilesToImportFromStream(files, s); })) {
        std::ostringstream saved;
        SaveFilesToImportToStream(saved, files);
        std::vector<FileToImport> again;
        if (!Try(saved.str(), [&](std::istream& s) { LoadFilesToImportFromStream(again, s); }) ||
            again.size() != files.size())
            std::abort();
    }
    return 0;
}
