#pragma once
// Preset bundles: one ZIP file that carries presets, the additional files they
// need (user samples, for instance) and optionally playlists from one
// installation to another. Entries, in archive order:
//   pack "/" preset name   the preset's text archive, followed by the archive
//                          of its additional files when it has any
//   "PLAYLIST"             the playlists, last, when there are any
// Neither operation touches the presets folder or the preset database.
#include "Preset/PresetData.h"
#include "Preset/PresetPlaylists.h"

#include <boost/filesystem/path.hpp>

#include <cstddef>
#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

// Asked for every exported preset: appends the preset's additional files to the
// list and may change the preset (its file references, for instance).
using ExportCallback = std::function<void(PresetData& preset, std::vector<FileToExport>& files)>;
// Asked for every imported preset: turns each file's bundle path into the path
// where the file goes on this machine and may change the preset to match.
using ImportCallback = std::function<void(PresetData& preset, std::vector<FileToImport>& files)>;

// Writes the bundle file. A host-product preset that uses only slot 1 travels
// as that instrument's own preset; the caller's list keeps that conversion and
// the callback's changes. A later preset with the same pack and name as an
// earlier one is left out. The file is replaced only once the whole bundle is
// written. False, with a log record and nothing written, when an entry is
// refused or the file cannot be written.
bool Export(const boost::filesystem::path& bundlePath, std::vector<PresetData>& presets, const SPlaylists& playlists,
            const ExportCallback& callback);

struct BundleImportResult {
    size_t mPresetCount = 0;                              // presets appended to the list
    bool mHasPlaylists = false;                           // the playlists record was filled
    std::vector<boost::filesystem::path> mInstalledFiles; // written, or present already with the same bytes
    std::vector<boost::filesystem::path> mRefusedFiles;   // additional files that were not written
};

// Reads the bundle file: appends its presets to `presets`, fills `playlists`
// from its playlists entry and writes the additional files. Those are written
// only inside `filesFolder` (a relative path is taken inside it), checked after
// the callback has placed them; an existing file is never replaced (one that
// holds the same bytes already counts as installed). A damaged entry is logged
// and skipped.
// False, with a log record and the lists untouched, when the path is not a
// regular file or the bundle holds nothing that could be imported (an empty
// archive included). A file that is not a sound ZIP archive throws
// Norvane::CException, also with the lists untouched.
bool Import(const boost::filesystem::path& bundlePath, std::vector<PresetData>& presets, SPlaylists& playlists,
            const ImportCallback& callback, const boost::filesystem::path& filesFolder,
            BundleImportResult* result = nullptr);

// Appends the additional-files archive of one preset to the stream: each file
// that can be read completely, under its bundle path. Nothing for an empty list
// or when no file could be read.
void AddFilesToStream(std::ostream& stream, const std::vector<FileToExport>& files);

// The whole content of a stream, read in chunks of 8192 bytes. Throws
// std::runtime_error "Failed to read file." when the stream delivers less than
// its length.
std::string ReadStreamToString(std::istream& stream);

} // namespace Norvane::JuceNorvaneLib
