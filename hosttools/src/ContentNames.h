#pragma once
// The plug-in's own names of its host parameters. The host sees each
// parameter under the title the plug-in's interface gives it ("Slot 1
// Volume"); the plug-in's files and messages, and the tests, know it by its
// internal name ("SLOT1_GAIN"), which the bundle's content file declares. The
// host parameters of the content file's "vst" section take the ids 0, 1, ...
// in their order there. Plain C++: every test host uses it.
#include <cstdint>
#include <string>
#include <vector>

namespace PvHost {

// The content file of a bundle, and the one beside a plug-in library.
std::string BundleContentFile(const std::string& bundlePath);
std::string LibraryContentFile(const std::string& libraryPath);

// The internal names of the host parameters in the order of their ids;
// empty when the content file cannot be read.
std::vector<std::string> HostParameterNames(const std::string& contentFile);

// The id of the host parameter of that internal name, or -1.
int64_t HostParameterId(const std::string& contentFile, const std::string& internalName);

} // namespace PvHost
