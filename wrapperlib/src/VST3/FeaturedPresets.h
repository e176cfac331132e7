#pragma once
// The initial preset of the product, named by the featured-presets list
// ("presets.featured.xml"): a copy at the presets folder's root, refreshed from
// the product's own copy when that one has a higher "version". The product
// always starts on a preset when one can be read: a damaged or missing copy
// is replaced from the bundle, else the next featured preset plays, else the
// bundle's file is read as it is.
#include "Preset/PresetData.h"

#include <memory>
#include <string>
#include <vector>

namespace Norvane::WrapperLib {

// The initial preset's path relative to the presets folder; empty when none.
// Never throws: unreadable or unversioned lists are logged.
std::string FindInitPresetPath(const std::string& productLabel, const std::string& presetsFolder,
                               const std::string& fileName);
// Every preset that may start the product, best first: the product's featured
// items (of the presets folder's list, else of the bundle's unless the user
// removed the installed list), then the first preset of its Factory/Factory
// bank in the presets folder.
std::vector<std::string> FindInitPresetPaths(const std::string& productLabel, const std::string& presetsFolder,
                                             const std::string& fileName, const std::string& bundlePresets);
// The first candidate that reads: from the presets folder, where a damaged or
// missing copy is first replaced by the bundle's intact one (when the folder
// can be written); then from the bundle itself. chosen receives the file read.
bool LoadInitialPreset(const std::string& presetsFolder, const std::string& bundlePresets, bool folderWritable,
                       const std::vector<std::string>& candidates, JuceNorvaneLib::PresetData& preset,
                       std::string* chosen);
// The same, handing out the preset read as the one every instance of the
// process shares while the file stays as it was (see LoadInitPreset).
bool LoadInitialPreset(const std::string& presetsFolder, const std::string& bundlePresets, bool folderWritable,
                       const std::vector<std::string>& candidates,
                       std::shared_ptr<const JuceNorvaneLib::PresetData>& preset, std::string* chosen);
// Reads presets folder / relative path; false, logged, when it cannot be read.
bool LoadInitPreset(const std::string& presetsFolder, const std::string& relativePath,
                    JuceNorvaneLib::PresetData& preset);
// The same, read once per process: while a file keeps its size and time of
// change, every caller gets the one preset read from it (the instances of a
// product start on the same file, and each copy of a preset's value maps
// costs megabytes). The preset lives while a caller holds it.
bool LoadInitPreset(const std::string& presetsFolder, const std::string& relativePath,
                    std::shared_ptr<const JuceNorvaneLib::PresetData>& preset);

// Both steps with the product's label and presets folder.
bool LoadFeaturedInitialPreset(JuceNorvaneLib::PresetData& preset);
bool LoadFeaturedInitialPreset(std::shared_ptr<const JuceNorvaneLib::PresetData>& preset);

} // namespace Norvane::WrapperLib
