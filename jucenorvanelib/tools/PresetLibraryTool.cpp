// Writes a generated preset library (test and benchmark fixtures, never
// shipped sounds):
//   pv_preset_library <resources folder> <presets folder> [seed] [count]
// count: single presets in all, each with a few varied values only (without
// it, a small library of complete presets).
#include "PresetLibraryGenerator.h"

#include <iostream>
#include <stdexcept>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 5) {
        std::cerr << "usage: pv_preset_library <resources folder> <presets folder> [seed] [count]\n";
        return 2;
    }
    try {
        Norvane::JuceNorvaneLib::SPresetLibraryOptions options;
        options.mResourcesFolder = argv[1];
        options.mPresetsFolder = argv[2];
        if (argc > 3)
            options.mSeed = static_cast<uint32_t>(std::stoul(argv[3]));
        if (argc > 4)
            options.mPresetCount = std::stoi(argv[4]);
        options.mAllValues = options.mPresetCount == 0;
        if (options.mPresetCount < 0)
            throw std::invalid_argument("the count must not be negative");
        const auto library = Norvane::JuceNorvaneLib::GeneratePresetLibrary(options);
        std::cout << "pv_preset_library: " << library.mPresets.size() << " presets in " << options.mPresetsFolder
                  << "\n";
    } catch (const std::exception& e) {
        std::cerr << "pv_preset_library: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
