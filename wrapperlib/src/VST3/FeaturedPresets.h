#pragma once
// The initial preset of the product, named by the featured-presets list
// ("presets.featured.xml"): a copy at the presets folder's root, refreshed from
// the product's own copy when that one has a higher "version".
#include "Preset/PresetData.h"

#include <string>

namespace Norvane::WrapperLib {

// The initial preset's path relative to the presets folder; empty when none.
// Never throws: unreadable or unversioned lists are logged.
std::string FindInitPresetPath(const std::string& productLabel, const std::string& presetsFolder,
                               const std::string& fileName);
// Reads presets folder / relative path; false, logged, when it cannot be read.
bool LoadInitPreset(const std::string& presetsFolder, const std::string& relativePath,
                    JuceNorvaneLib::PresetData& preset);

// Both steps with the product's label and presets folder.
bool LoadFeaturedInitialPreset(JuceNorvaneLib::PresetData& preset);

} // namespace Norvane::WrapperLib
