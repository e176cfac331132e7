// A preset file in the presets folder, read as the browser and the preset
// manager read it (whole preset, and identity only). A preset that reads must
// be saved again and read back: a user who stores a preset never loses it.
#include "FuzzSupport.h"
#include "Preset/PresetData.h"

#include <boost/filesystem.hpp>

#include <cstdlib>

using namespace Norvane::JuceNorvaneLib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Norvane::Fuzz::Prepare();
    static const std::string pack = [] {
        const std::string folder = Norvane::Fuzz::ScratchFolder() + "presets/Polyvault 3/User/Fuzz Pack/";
        boost::filesystem::create_directories(folder);
        return folder;
    }();
    const std::string path = pack + "Fuzz Preset";
    Norvane::Fuzz::WriteInput("presets/Polyvault 3/User/Fuzz Pack/Fuzz Preset", data, size);

    PresetDataId id;
    id.LoadFromPresetFile(path);
    PresetData preset;
    if (!PresetData::ReadPresetFile(path, preset, true, true))
        return 0;
    const std::string copy = pack + "Fuzz Copy";
    if (!PresetData::WritePresetFile(copy, preset))
        return 0; // refused and logged: the old file stays
    PresetData again;
    if (!PresetData::ReadPresetFile(copy, again, false, false))
        std::abort();
    if (again.mFloatValues.size() != preset.mFloatValues.size() || again.mStringValues != preset.mStringValues)
        std::abort();
    return 0;
}
