#pragma once
// Where preset files live:
//   presets folder / product folder / "Factory" or "User" / bank / preset name
// and the side files that keep the favourite mark of factory presets:
//   presets folder / "FactoryEdit" / product folder / "Factory" or "User" / bank / preset name ".info"
#include <cstdint>
#include <string>

namespace Norvane::JuceNorvaneLib {

// <data root>/Norvane/Presets, created when missing (the bundle's own "preset"
// folder only ships factory presets, installed from there). Throws
// Norvane::CException when there is no data root, and the path library's
// exception when the folder cannot be created in a writable data folder.
std::string GetPresetsFolder();

// The product's folder in the presets folder (named by the product label).
std::string GetProductPresetsFolder(const std::string& presetsFolder, int32_t productId);
// "Factory" or "User".
std::string GetFactoryOrUserFolderName(bool isFactory);
// The bank folder that holds a product's factory or user presets of one pack.
std::string GetBankFolder(const std::string& presetsFolder, int32_t productId, bool isFactory, const std::string& pack);

// A pack or preset name that can be used as one path component as it is:
// not empty, not "." or "..", no "/", "\" or NUL.
bool IsSafePresetPathComponent(const std::string& name);
// The name with separators and NUL bytes replaced by "_", and "." / ".." by "_" / "__".
std::string MakeSafePresetPathComponent(const std::string& name);

// Joins a component onto a path: no separator after one that ends with ':', '/'
// or '\', nothing added for an empty component.
std::string AppendPathComponent(const std::string& path, const std::string& component);

// The side file of a preset file; empty when the path has fewer than four
// folders above the file.
std::string GetFactoryModifiedInfoPath(const std::string& presetPath);

} // namespace Norvane::JuceNorvaneLib
