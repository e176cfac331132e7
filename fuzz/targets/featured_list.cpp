// The featured-presets list of the presets folder, read at every start to
// choose the preset the product starts on: the candidates it names, then the
// first that reads (a damaged copy repaired from the bundle). The preset read
// must come from inside the presets folder or the bundle's presets, and a
// listed file the user has must stay as it was.
#include "FuzzSupport.h"
#include "Preset/PresetData.h"
#include "Preset/PresetVocabulary.h"
#include "Product/ProductTable.h"
#include "VST3/FeaturedPresets.h"

#include <boost/filesystem.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace Norvane;
namespace fs = boost::filesystem;

namespace {

// A preset of one value, as the product writes it.
constexpr const char* kPreset = Fuzz::kSmallPreset;

using Fuzz::ReadAll;
using Fuzz::Write;

struct Folders {
    std::string mPresets = Fuzz::ScratchFolder() + "presets";
    std::string mBundle = Fuzz::ScratchFolder() + "bundle-presets";
    std::string mLabel = WrapperLib::GetProductLabel(WrapperLib::GetHostProductId());
    std::string mUserPreset = mPresets + "/" + mLabel + "/User/Mine/Kept";

    Folders()
    {
        Write(mBundle + "/" + mLabel + "/Factory/Factory/Lead", kPreset);
        Write(mBundle + "/" + mLabel + "/Factory/Factory/Pad", kPreset);
        Write(mBundle + "/" + std::string(JuceNorvaneLib::kFeaturedPresetsFileName),
              "<rootnode version=\"1\"><item path=\"/" + mLabel + "/Factory/Factory/Pad\"/></rootnode>");
        // A file outside both folders that a list may try to reach.
        Write(Fuzz::ScratchFolder() + "outside", kPreset);
    }

    // The presets folder as an install leaves it, with one damaged factory file.
    void Reset() const
    {
        boost::system::error_code error;
        fs::remove_all(mPresets, error);
        Write(mPresets + "/" + mLabel + "/Factory/Factory/Lead", "not a preset");
        Write(mUserPreset, kPreset);
    }
};

bool Inside(const std::string& path, const std::string& folder)
{
    if (path.compare(0, folder.size() + 1, folder + "/") != 0)
        return false;
    for (size_t at = path.find(".."); at != std::string::npos; at = path.find("..", at + 2)) {
        const bool starts = at == 0 || path[at - 1] == '/' || path[at - 1] == '\\';
        const bool ends = at + 2 == path.size() || path[at + 2] == '/' || path[at + 2] == '\\';
        if (starts && ends)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::Prepare();
    static const Folders folders;
    folders.Reset();
    const std::string fileName(JuceNorvaneLib::kFeaturedPresetsFileName);
    Fuzz::WriteInput("presets/" + fileName, data, size);

    const std::vector<std::string> candidates =
        WrapperLib::FindInitPresetPaths(folders.mLabel, folders.mPresets, fileName, folders.mBundle);
    WrapperLib::FindInitPresetPath(folders.mLabel, folders.mPresets, fileName);
    JuceNorvaneLib::PresetData preset;
    std::string chosen;
    if (WrapperLib::LoadInitialPreset(folders.mPresets, folders.mBundle, true, candidates, preset, &chosen) &&
        !Inside(chosen, folders.mPresets) && !Inside(chosen, folders.mBundle))
        std::abort();
    if (ReadAll(folders.mUserPreset) != kPreset)
        std::abort();
    return 0;
}
