// A preset bundle taken apart as the browser's import does: presets,
// playlists and the additional files, which may only land inside the import
// folder.
#include "CException.h"
#include "FuzzSupport.h"
#include "Preset/PresetBundle.h"

#include <boost/filesystem.hpp>

#include <cstdlib>

using namespace Norvane::JuceNorvaneLib;
namespace fs = boost::filesystem;

namespace {

// Every file under the folder stays inside it (links included).
void CheckInside(const fs::path& folder)
{
    const fs::path root = fs::canonical(folder);
    for (fs::recursive_directory_iterator it(folder), end; it != end; ++it) {
        const fs::path real = fs::weakly_canonical(it->path());
        if (real.string().rfind(root.string(), 0) != 0)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Norvane::Fuzz::Prepare();
    const fs::path scratch = Norvane::Fuzz::ScratchFolder();
    const fs::path files = scratch / "imported";
    const fs::path outside = scratch / "outside";
    fs::remove_all(files);
    fs::remove_all(outside);
    fs::create_directories(files);
    const std::string bundle = Norvane::Fuzz::WriteInput("input.pvbundle", data, size);

    std::vector<PresetData> presets;
    SPlaylists playlists;
    BundleImportResult result;
    // The import's own placement: each file under its bundle path, which may
    // try to leave the folder.
    const ImportCallback place = [&](PresetData&, std::vector<FileToImport>& list) {
        for (FileToImport& file : list)
            file.mPath = files / file.mPath;
    };
    try {
        Import(bundle, presets, playlists, place, files, &result);
    } catch (const Norvane::CException&) {
        if (!presets.empty() || !playlists.mPlaylists.empty())
            std::abort(); // a refused bundle leaves the lists untouched
    }
    CheckInside(files);
    if (fs::exists(outside))
        std::abort();
    return 0;
}
