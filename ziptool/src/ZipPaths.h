#pragma once
// Confinement of the paths to which archive contents are written on disk.
#include <boost/filesystem/path.hpp>

#include <string_view>

namespace Norvane::zip {

// True for a relative path that stays below whatever folder it is joined to:
// not empty, no root ("/" or "\\" first), no drive prefix ("C:"), no ".."
// part and no NUL byte. "\\" counts as a separator.
bool IsConfinedPath(std::string_view path);

// Where `path` lies inside `folder`: a relative path must be confined and is
// joined to the folder; an absolute one must already lie below the folder.
// Symbolic links in the existing part of both are followed, so a link cannot
// lead out of the folder. Empty when the result is not strictly inside it.
// "\\" in `path` is read as a separator.
boost::filesystem::path ResolveInFolder(const boost::filesystem::path& folder, const boost::filesystem::path& path);

// Writes bytes to `path` inside `folder` (ResolveInFolder), creating missing
// parent folders. An existing file is replaced only when asked for, and then
// only once the new content is completely written. False, with a log record
// and nothing left behind, when the path is refused, the file exists and may
// not be replaced, or writing fails.
bool WriteFileInFolder(const boost::filesystem::path& folder, const boost::filesystem::path& path,
                       std::string_view bytes, bool replaceExisting = false);

} // namespace Norvane::zip
