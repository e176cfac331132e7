#pragma once
// Shared by the fuzz targets: a scratch folder of the process (also the data
// root, so the product writes nothing outside it), input files written there
// for readers that take a path, and the log view that POLYVAULT_FUZZ_LOG=1
// turns on.
#include <cstddef>
#include <cstdint>
#include <string>

namespace Norvane::Fuzz {

// <TMPDIR or /tmp>/polyvault-fuzz-<pid>/, created on first use and removed at
// exit; ends in "/".
const std::string& ScratchFolder();

// Writes the bytes to ScratchFolder() + name (replacing it) and returns the path.
std::string WriteInput(const std::string& name, const uint8_t* data, size_t size);

// The whole file as bytes ("" when it cannot be read).
std::string ReadAll(const std::string& path);

// Writes the text to the file, replacing it, making its folders first.
void Write(const std::string& path, const std::string& text);

// A small preset file in the product's archive form: one "Volume" value and
// a three-byte data block.
inline constexpr const char* kSmallPreset =
    "22 serialization::archive 10 0 7 0 7 6 Single 4 Bank 27 7 Someone 4 Keys 0 0 0 0 0 0 0  0 0  0 0 0 0 -1 0 0 "
    "0  0 0 0 0 0 0 0 7 0 0 0 0 0 0 1 0 0 0 6 Volume 0.69999999 1 0 0 0 4 Blob 3  \n";

// Points the data root at the scratch folder and routes log lines to standard
// error when POLYVAULT_FUZZ_LOG is set. Every target calls it first.
void Prepare();

// The folder of the shipped data (data/resources of the source tree).
std::string ShippedResources();

// A module folder for the plug-in's components in the scratch folder: links
// to every entry of the bundle's module folder, and the content file under the
// program's own name (the name the components look for). Sets it as the
// resources folder and returns it.
std::string LinkBundle(const std::string& bundleBinaryDir);

// Opens every library of the bundle's module folder and its subfolders once
// and for the rest of the process (RTLD_NODELETE), except the plug-in's own
// module (a file named `pluginModule` or a link to another file), which holds a
// second copy of the product that the targets never load. libFuzzer keeps
// reading the coverage counters of every instrumented library it has seen: a
// processor library that the product unloads (a slot that changes its
// instrument) would leave it reading unmapped memory. The product's own loads
// of these files then share the mapping, and its unloads leave it in place.
void KeepLibrariesMapped(const std::string& bundleBinaryDir, const std::string& pluginModule);

} // namespace Norvane::Fuzz
