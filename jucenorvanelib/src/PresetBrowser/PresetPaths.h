#pragma once
#include <string>

namespace Norvane::JuceNorvaneLib {

// The one stored form of a preset file path: absolute against the current
// working folder, "." and ".." resolved by the text alone, with an upper-case drive letter where there is one. Every
// stored file_path and every look-up by path uses it. The text is returned
// unchanged when the file system cannot make it absolute.
std::string NormalizePresetPath(const std::string& path);

} // namespace Norvane::JuceNorvaneLib
