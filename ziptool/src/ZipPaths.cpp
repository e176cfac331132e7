/*
 * Decides whether a path stays inside a given folder and writes files there under that condition.
 * IsConfinedPath judges the text alone, ResolveInFolder adds what the file system knows, such as
 * symbolic links, and returns an empty path as its refusal. WriteFileInFolder resolves first and
 * then either creates a new file exclusively or replaces the target through a temporary file.
 */
#include "ZipPaths.h"

#include "CLog.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <string>

namespace fs = boost::filesystem;

namespace Norvane::zip {

namespace {

constexpr const char* kCategory = "common";

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Compares whole parts between separators of either kind: a/../b and a\..\b match, a..b does not.
bool HasParentPart(std::string_view path)
{
    size_t start = 0;
    while (start <= path.size()) {
        size_t stop = start;
        while (stop < path.size() && !IsSeparator(path[stop]))
            ++stop;
        if (path.substr(start, stop - start) == "..")
            return true;
        start = stop + 1;
    }
    return false;
}

std::string WithSlashes(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// True when `inner` has every element of `outer` and at least one more.
bool IsStrictlyBelow(const fs::path& inner, const fs::path& outer)
{
    // Compares element by element, because a plain text prefix would place /data/ab below /data/a.
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (*o == "." || o->empty())
            continue; // a trailing separator of the folder
        if (i == inner.end() || *i != *o)
            return false;
    }
    // The folder itself is not below itself: /data/a against /data/a has no element left here and
    // gives false.
    for (; i != inner.end(); ++i)
        if (!i->empty() && *i != ".")
            return true;
    return false;
}

} // namespace

bool IsConfinedPath(std::string_view path)
{
    if (path.empty() || IsSeparator(path.front()))
        return false;
    // Refuses drive prefixes such as C: with or without a separator after them. The cast is needed
    // because isalpha is undefined for negative values.
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])))
        return false;
    // C functions stop at a zero byte, so the file opened would have a shorter name than the one
    // checked.
    if (path.find('\0') != std::string_view::npos)
        return false;
    return !HasParentPart(path);
}

fs::path ResolveInFolder(const fs::path& folder, const fs::path& path)
{
    // From here on a backslash separates folders, so the text is split the same way as in the
    // checks above.
    const std::string text = WithSlashes(path.string());
    fs::path joined;
    // An absolute path is accepted if it ends up inside the folder, which the comparison at the
    // end decides.
    if (!text.empty() && text.front() == '/') {
        if (text.find('\0') != std::string::npos || HasParentPart(text))
            return {};
        joined = fs::path(text);
    } else {
        if (!IsConfinedPath(text) || folder.empty())
            return {};
        joined = folder / fs::path(text);
    }

    boost::system::error_code error;
    // Links are resolved on both sides, so a link leading out of the folder is noticed and a
    // folder reached through a link still matches. The target need not exist yet.
    const fs::path base = fs::weakly_canonical(fs::absolute(folder), error);
    if (error)
        return {};
    const fs::path target = fs::weakly_canonical(fs::absolute(joined), error);
    if (error || !IsStrictlyBelow(target, base))
        return {};
    return target;
}

bool WriteFileInFolder(const fs::path& folder, const fs::path& path, std::string_view bytes, bool replaceExisting)
{
    const fs::path target = ResolveInFolder(folder, path);
    if (target.empty()) {
        NV_LOG_LOC(kCategory, kLogError, "The file ", path.string(), " is not written: it does not stay inside ",
                   folder.string());
        return false;
    }
    boost::system::error_code error;
    fs::create_directories(target.parent_path(), error);
    if (error) {
        NV_LOG_LOC(kCategory, kLogError, "The file ", target.string(), " is not written: its folder can not be made, ",
                   error.message());
        return false;
    }

    if (!replaceExisting) {
        // Exclusive creation: an existing file or link at the target is never opened.
        std::FILE* file = std::fopen(target.c_str(), "wbx");
        if (!file) {
            // Only selects the message. symlink_status does not follow links, so a dangling link
            // also counts as existing.
            if (fs::exists(fs::symlink_status(target, error)))
                NV_LOG_LOC(kCategory, kLogError, "The file ", target.string(),
                           " is not written: it exists already and is not overwritten");
            else
                NV_LOG_LOC(kCategory, kLogError, "The file ", target.string(), " can not be opened for writing");
            return false;
        }
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        // Closing flushes buffered bytes and can fail by itself. It runs even after a short write,
        // so the handle is released.
        const bool closed = std::fclose(file) == 0;
        if (!written || !closed) {
            // The exclusive open succeeded, so the partial file was created by this call.
            fs::remove(target, error);
            NV_LOG_LOC(kCategory, kLogError, "The file ", target.string(), " could not be written completely");
            return false;
        }
        return true;
    }

    const fs::path temporary =
        target.parent_path() / fs::unique_path(target.filename().string() + ".%%%%-%%%%-%%%%.tmp", error);
    bool written = false;
    if (!error) {
        std::ofstream out(temporary.string(), std::ios_base::binary | std::ios_base::trunc);
        // If the file did not open, writing and closing leave the failure flag set, so one test at
        // the end covers every step.
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        written = !out.fail();
    }
    if (written) {
        // The old content stays in place until the complete new file takes its name.
        fs::rename(temporary, target, error);
        written = !error;
    }
    if (!written) {
        boost::system::error_code ignored;
        fs::remove(temporary, ignored);
        NV_LOG_LOC(kCategory, kLogError, "The file ", target.string(), " could not be written",
                   error ? ": " + error.message() : std::string());
        return false;
    }
    return true;
}

} // namespace Norvane::zip
