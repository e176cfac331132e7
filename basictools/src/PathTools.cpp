/*
 * Works on path text and on the files behind it: takes names apart, reads files under a size cap,
 * replaces them, keeps copies and clears leftovers. Reads go through OpenRegularFile, which turns
 * away whatever is not a regular file and reports a status and a reason. Writes settle the real
 * target first, fill a temporary file beside it and rename that over it, so a failed write leaves
 * the old content. The names TemporaryPathBeside makes are recognised again by
 * IsProductTemporaryName when stale files are removed. The functions at the end convert and split
 * text and hand XML to rapidxml.
 */
#include "PathTools.h"

#include "CLog.h"
#include "platform/Platform.h"
#include "xml_tools.h"

#include <boost/filesystem/directory.hpp>
#include <boost/filesystem/operations.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utf8.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

// Passes its own address, which lies in the binary this code was linked into, so the lookup
// concerns that module and not the program that loaded it.
std::string GetDyLibFullPath()
{
    return Norvane::Platform::ModulePathOf(reinterpret_cast<const void*>(&GetDyLibFullPath));
}

// A kind outside 1 to 6 gets the program data folder. When the platform has no answer the result
// is false and outPath keeps its old value.
bool GetSystemFolder(std::string& outPath, int kind)
{
    std::string folder;
    switch (kind) {
    case 1:
    case 2:
        folder = "/usr/lib";
        break;
    case 3:
        folder = Norvane::Platform::DesktopFolder();
        break;
    case 4:
        folder = Norvane::Platform::DownloadsFolder();
        break;
    case 5:
        folder = Norvane::Platform::HomeFolder();
        break;
    case 6:
        folder = "/";
        break;
    default:
        folder = Norvane::Platform::ProgramDataFolder();
        break;
    }
    if (folder.empty())
        return false;
    outPath = folder;
    return true;
}

std::string GetSeparator()
{
    return "/";
}

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Strips both kinds of separator and as many as there are: "a/b//" gives "a/b", and "/" gives an
// empty text.
std::string RemoveTrailingSeparators(const std::string& path)
{
    size_t end = path.size();
    while (end > 0 && IsSeparator(path[end - 1]))
        --end;
    return path.substr(0, end);
}

// Trailing separators go first, so "/a/b/" gives "/a". Empty for a bare name, and for "/a" too,
// whose only separator is the first character.
std::string GetParentFolder(const std::string& path)
{
    const std::string clean = Norvane::Platform::ToNativeSeparators(RemoveTrailingSeparators(path));
    const size_t pos = clean.rfind('/');
    if (pos == std::string::npos)
        return {};
    return clean.substr(0, pos);
}

// Unlike GetParentFolder this keeps a trailing separator in play: "/a/b/" gives "/a/b", that is,
// the folder itself.
std::string ParentFolder(const std::string& path)
{
    const std::string native = Norvane::Platform::ToNativeSeparators(path);
    const size_t pos = native.rfind('/');
    if (pos == std::string::npos)
        return {};
    return native.substr(0, pos);
}

// Accepts the library itself or the bundle folder around it. modulePath is written only on success
// and errorText only on failure.
bool ResolvePluginModulePath(const std::string& path, std::string& modulePath, std::string& errorText)
{
    namespace fs = boost::filesystem;
    // The separators at the end must go before GetFileName runs, which would return an empty name
    // for "Foo.vst3/".
    const std::string clean = RemoveTrailingSeparators(Norvane::Platform::ToNativeSeparators(path));
    boost::system::error_code ec;
    std::string candidate = clean;
    const std::string name = GetFileName(clean);
    const std::string bundleSuffix = ".vst3";
    // The name must be longer than the suffix, so a folder called just ".vst3" does not count as a
    // bundle name with an empty stem.
    const bool namesBundle =
        name.size() > bundleSuffix.size() && name.compare(name.size() - bundleSuffix.size(), bundleSuffix.size(),
                                                          bundleSuffix) == 0;
    // For example "/x/Foo.vst3" becomes "/x/Foo.vst3/Contents/x86_64-linux/Foo.so". A folder
    // without the suffix lends its whole name as the stem. The ec overloads do not throw; an error
    // reads as "no folder" here and as "no file" below.
    if (namesBundle || fs::is_directory(fs::path(clean), ec)) {
        const std::string stem = namesBundle ? name.substr(0, name.size() - bundleSuffix.size()) : name;
        candidate = clean + "/Contents/x86_64-linux/" + stem + ".so";
    }
    if (!fs::is_regular_file(fs::path(candidate), ec)) {
        errorText = "no plug-in library at " + candidate + " (from " + path + ")";
        return false;
    }
    modulePath = candidate;
    return true;
}

std::string GetFileName(const std::string& path)
{
    const size_t pos = path.find_last_of("/\\");
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

namespace {

// Opens path for reading without waiting on it and only when, links followed,
// it is a regular file; -1 with the status and reason otherwise. The type is
// looked at before the open (opening some devices acts on them) and again on
// the descriptor (the path may have changed in between); `listedRegular`: the
// folder listing that gave the path gave it as a regular file, which is that
// first look.
int OpenRegularFile(const std::string& path, struct stat& info, FileReadStatus& status, std::string& errorText,
                    bool listedRegular = false)
{
    // Only the type is filled in here; size and time come from the fstat on the open descriptor.
    if (listedRegular)
        info.st_mode = S_IFREG;
    else if (::stat(path.c_str(), &info) != 0) {
        // ENOTDIR means that a part of the path before the last is no folder, so the file cannot
        // exist either. kMissing is kept apart from kFailed so that a caller can pass over an
        // absent file quietly.
        status = errno == ENOENT || errno == ENOTDIR ? FileReadStatus::kMissing : FileReadStatus::kFailed;
        errorText = "cannot read " + path + ": " + std::strerror(errno);
        return -1;
    }
    // Reads info when it is called, not when it is defined, so after the fstat it describes what
    // was really opened.
    const auto notRegular = [&] {
        status = FileReadStatus::kNotRegular;
        errorText = "cannot read " + path + ": " +
                    (S_ISDIR(info.st_mode)    ? "a folder"
                     : S_ISFIFO(info.st_mode) ? "a FIFO"
                                              : "not a regular file");
        return -1;
    };
    if (!S_ISREG(info.st_mode))
        return notRegular();
    // O_NONBLOCK keeps the open from waiting for a writer should a FIFO have taken the path's
    // place, O_NOCTTY keeps a terminal from becoming the controlling one, and O_CLOEXEC keeps the
    // descriptor out of programs started later.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        status = errno == ENOENT || errno == ENOTDIR ? FileReadStatus::kMissing : FileReadStatus::kFailed;
        errorText = "cannot read " + path + ": " + std::strerror(errno);
        return -1;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return notRegular();
    }
    status = FileReadStatus::kRead;
    return fd;
}

} // namespace

// The lambda that yields mFd also writes mStatus, mErrorText, mModified and mSize. Members are
// initialised in the order of their declaration, so these must be declared before mFd, and
// mBuffer, which takes mFd and mSize, after them. A failed open leaves mFd negative, and the
// stream then ends at once.
RegularFileReader::RegularFileReader(const std::string& path, uint64_t maxBytes, bool listedRegular)
    : mFd([&] {
          struct stat info {};
          const int fd = OpenRegularFile(path, info, mStatus, mErrorText, listedRegular);
          if (fd >= 0) {
              mModified = static_cast<int64_t>(info.st_mtime);
              mSize = info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
          }
          return fd;
      }()),
      mBuffer(mFd, maxBytes, mSize), mStream(&mBuffer)
{
}

RegularFileReader::~RegularFileReader()
{
    if (mFd >= 0)
        ::close(mFd);
}

// Refills the block when the stream has used it up. mLeft falls with each read, and at zero the
// stream ends even if the file goes on.
RegularFileReader::Buffer::int_type RegularFileReader::Buffer::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    if (mFd < 0 || mLeft == 0)
        return traits_type::eof();
    // The smaller value is taken in 64 bits before the cast, so a large remainder is not cut short
    // where size_t is narrower.
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(sizeof(mBlock), mLeft));
    ssize_t got = 0;
    do
        got = ::read(mFd, mBlock, wanted);
    while (got < 0 && errno == EINTR);
    if (got <= 0)
        return traits_type::eof();
    mLeft -= static_cast<uint64_t>(got);
    mRead += static_cast<uint64_t>(got);
    setg(mBlock, mBlock, mBlock + got);
    return traits_type::to_int_type(*gptr());
}

// Tells positions but moves nothing: offset 0 from the current place gives Position(), offset 0
// from the end gives the file's length. Every other request fails with -1, as the buffer only
// reads forward.
RegularFileReader::Buffer::pos_type RegularFileReader::Buffer::seekoff(off_type offset,
                                                                      std::ios_base::seekdir direction,
                                                                      std::ios_base::openmode which)
{
    if (offset != 0 || !(which & std::ios_base::in) || mFd < 0)
        return pos_type(off_type(-1));
    if (direction == std::ios_base::cur)
        return pos_type(static_cast<off_type>(Position()));
    // The size dates from the open. A file that has grown since can be read past it, and the end
    // must not lie before the reading position.
    if (direction == std::ios_base::end)
        return pos_type(static_cast<off_type>(std::max(mSize, Position())));
    return pos_type(off_type(-1));
}

// Going to the place where reading already stands succeeds, so a caller may ask for the end and
// then "return"; any other place is refused.
RegularFileReader::Buffer::pos_type RegularFileReader::Buffer::seekpos(pos_type position,
                                                                      std::ios_base::openmode which)
{
    if (!(which & std::ios_base::in) || mFd < 0 || position != pos_type(static_cast<off_type>(Position())))
        return pos_type(off_type(-1));
    return position;
}

// Really opens the file, so permissions are tested as well as the type. The answer holds for this
// moment only.
bool CanOpenForReading(const std::string& path)
{
    struct stat info {};
    FileReadStatus status = FileReadStatus::kFailed;
    std::string errorText;
    const int fd = OpenRegularFile(path, info, status, errorText);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// bytes holds the whole file on kRead and is empty on every other status. The cap is inclusive:
// with maxBytes 100 a file of 100 bytes is read and one of 101 is kTooLarge.
FileReadStatus ReadRegularFile(const std::string& path, uint64_t maxBytes, std::string& bytes, std::string& errorText)
{
    bytes.clear();
    struct stat info {};
    FileReadStatus status = FileReadStatus::kFailed;
    const int fd = OpenRegularFile(path, info, status, errorText);
    if (fd < 0)
        return status;
    const auto tooLarge = [&] {
        ::close(fd);
        bytes.clear();
        errorText = "cannot read " + path + ": larger than " + std::to_string(maxBytes) + " bytes";
        return FileReadStatus::kTooLarge;
    };
    // Refuses by the reported size before any memory is reserved. The loop checks again, because a
    // file may grow meanwhile or report a size smaller than what it delivers.
    if (static_cast<uint64_t>(info.st_size) > maxBytes)
        return tooLarge();
    // The reserve and the append may both run out of memory; catching that here closes the
    // descriptor and turns it into a status.
    try {
        bytes.reserve(static_cast<size_t>(info.st_size));
        char buffer[64 * 1024];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                errorText = "cannot read " + path + ": " + std::strerror(errno);
                ::close(fd);
                bytes.clear();
                return FileReadStatus::kFailed;
            }
            if (got == 0)
                break;
            // Tested before the append, so bytes never holds more than maxBytes.
            if (bytes.size() + static_cast<size_t>(got) > maxBytes)
                return tooLarge();
            bytes.append(buffer, static_cast<size_t>(got));
        }
    } catch (const std::bad_alloc&) {
        ::close(fd);
        bytes.clear();
        errorText = "cannot read " + path + ": out of memory";
        return FileReadStatus::kFailed;
    }
    ::close(fd);
    return FileReadStatus::kRead;
}

// The same folder means the same file system, which rename needs. The process number separates
// processes and the counter separates calls within one: "/a/b.xml" in process 4242 first gives
// "/a/.b.xml.part-4242-0". A change of this form must be matched in IsProductTemporaryName, or
// leftovers are no longer found.
std::string TemporaryPathBeside(const std::string& path)
{
    static std::atomic<uint64_t> counter{0};
    const std::string folder = GetParentFolder(path);
    return (folder.empty() ? std::string() : folder + "/") + "." + GetFileName(path) + ".part-" +
           std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

namespace {

// "<digits>-<digits>" and nothing else.
bool IsNumberPair(const std::string& text, size_t start)
{
    // Takes the first dash; any further one fails the digit test below. "12-3" passes, while "-3",
    // "12-" and "1-2-3" do not.
    const size_t dash = text.find('-', start);
    if (dash == std::string::npos || dash == start || dash + 1 >= text.size())
        return false;
    // The cast is needed because isdigit is undefined for negative char values, which bytes of
    // UTF-8 names can be.
    for (size_t i = start; i < text.size(); ++i)
        if (i != dash && !std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

} // namespace

bool IsProductTemporaryName(const std::string& fileName)
{
    if (fileName.size() < 2 || fileName[0] != '.')
        return false;
    static const std::string saving = ".preset-saving-";
    // rfind with position 0 can match only at the start, so this asks whether the name begins with
    // the prefix.
    if (fileName.rfind(saving, 0) == 0)
        return IsNumberPair(fileName, saving.size());
    // The last ".part-" counts, as the file's own name may contain one. part > 1 asks for at least
    // one character between the leading dot and the marker: ".a.part-1-2" passes, ".part-1-2" does
    // not. The 6 is the marker's length.
    const size_t part = fileName.rfind(".part-");
    return part != std::string::npos && part > 1 && IsNumberPair(fileName, part + 6);
}

// Walks the folder first and deletes afterwards; returns how many files were really removed. A
// stop during the walk deletes nothing and returns 0, and stop is not asked again once the
// deleting has begun.
int RemoveStaleTemporaryFiles(const std::string& folder, int64_t maxAgeSeconds, bool (*stop)(void*), void* stopContext,
                              const std::vector<std::string>& leftOut)
{
    namespace fs = std::filesystem;
    int removed = 0;
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec))
        return removed;
    // The folders left out, by device and inode: however the walk spells their paths.
    std::vector<std::pair<dev_t, ino_t>> skipped;
    for (const std::string& path : leftOut) {
        struct stat info {};
        if (!path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            skipped.emplace_back(info.st_dev, info.st_ino);
    }
    // Taken once before the walk, so a file written while it runs has a negative age or one near
    // zero and is kept.
    const std::time_t now = std::time(nullptr);
    // Removed once the walk is over: the walk looks at each entry again after it.
    std::vector<fs::path> stale;
    // The walk takes each entry's type from the folder listing where it gives
    // one, so only folders (when some are left out) and files named as the
    // product's temporary files cost a look at the file itself.
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
    // increment(ec) reports an error instead of throwing. An error ends the walk, and what was
    // collected up to then is still removed.
    for (; !ec && it != end; it.increment(ec)) {
        if (stop && stop(stopContext))
            return removed;
        const fs::directory_entry& entry = *it;
        std::error_code typeError;
        // Links are passed over, so neither a link nor anything reached through one is removed.
        if (entry.is_symlink(typeError) || typeError)
            continue;
        const fs::path& path = entry.path();
        if (entry.is_directory(typeError)) {
            struct stat info {};
            // Compares device and inode with the folders left out; on a match the walk's next step
            // does not descend into this folder.
            if (!skipped.empty() && ::lstat(path.c_str(), &info) == 0)
                for (const auto& [device, inode] : skipped)
                    if (info.st_dev == device && info.st_ino == inode)
                        it.disable_recursion_pending();
            continue;
        }
        if (!IsProductTemporaryName(path.filename().string()))
            continue;
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        // Strictly older: with maxAgeSeconds 3600, a file aged 3600 seconds stays and one aged
        // 3601 goes.
        if (now - info.st_mtime > maxAgeSeconds)
            stale.push_back(path);
    }
    for (const fs::path& path : stale) {
        std::error_code fileError;
        // remove returns false without an error when the file is already gone, so one deleted by
        // somebody else is not counted.
        if (fs::remove(path, fileError) && !fileError)
            ++removed;
    }
    return removed;
}

// Finds the file a write has to replace, and refuses whatever is neither absent nor a regular
// file.
bool ResolveWriteTarget(const std::string& path, std::string& target, std::string& errorText)
{
    struct stat info {};
    // lstat and not stat: for a link that leads nowhere stat would report ENOENT, and the link
    // would pass for a free name and be replaced.
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno != ENOENT) {
            errorText = "cannot write " + path + ": " + std::strerror(errno);
            return false;
        }
        target = path; // nothing there: created
        return true;
    }
    target = path;
    if (S_ISLNK(info.st_mode)) {
        // The user's link stays a link: what is written replaces the file it leads to.
        char* resolved = ::realpath(path.c_str(), nullptr);
        if (!resolved) {
            errorText = "cannot write " + path + ": a link that leads to no file (" + std::strerror(errno) + ")";
            return false;
        }
        // realpath allocated the text with malloc, so it is copied and given back with free. The
        // stat that follows makes info describe the file instead of the link for the type check
        // below.
        target = resolved;
        std::free(resolved);
        if (::stat(target.c_str(), &info) != 0) {
            errorText = "cannot write " + path + ": " + std::strerror(errno);
            return false;
        }
    }
    if (!S_ISREG(info.st_mode)) {
        errorText = "cannot write " + path + ": " +
                    (S_ISDIR(info.st_mode)    ? "a folder"
                     : S_ISFIFO(info.st_mode) ? "a FIFO"
                                              : "not a regular file") +
                    " is there";
        return false;
    }
    return true;
}

// Other readers see either the old content or the new one whole, because the rename swaps the file
// in one step. Each failure after the temporary file was opened removes it again.
bool WriteFileReplacing(const std::string& path, const std::string& bytes, std::string& errorText)
{
    std::string target;
    if (!ResolveWriteTarget(path, target, errorText))
        return false;
    // Beside the target, not beside path: a link may lead to another file system, and rename
    // cannot cross from one to the other.
    const std::string temporary = TemporaryPathBeside(target);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out.is_open()) {
            errorText = "cannot write " + temporary + ": " + std::strerror(errno);
            return false;
        }
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Buffered bytes may fail only when they are written out, on a full disk for instance.
        // Flushing first lets good() see that before the old file is replaced. The block then
        // closes the stream ahead of the rename.
        out.flush();
        if (!out.good()) {
            errorText = "cannot write " + temporary + ": " + std::strerror(errno);
            out.close();
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        errorText = "cannot rename " + temporary + " to " + target + ": " + std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

// The source is held in memory in full before the target is touched, so a failed read changes
// nothing there.
bool CopyFileReplacing(const std::string& from, const std::string& to, std::string& errorText, uint64_t maxBytes)
{
    std::string bytes;
    if (ReadRegularFile(from, maxBytes, bytes, errorText) != FileReadStatus::kRead)
        return false;
    return WriteFileReplacing(to, bytes, errorText);
}

// Returns the name under which the content is kept, or an empty text on failure. Names are tried
// as copyPath, copyPath-1 and so on up to copyPath-999. After a copy the file is still at path;
// after a move it is not, so callers must not count on finding it.
std::string KeepFileAside(const std::string& path, const std::string& copyPath, std::string& errorText)
{
    const auto copyName = [&](int n) { return copyPath + (n == 0 ? std::string() : "-" + std::to_string(n)); };
    // The copy is read with the largest cap of the user's files: a file past
    // its own kind's cap is kept aside as well.
    std::string bytes;
    const FileReadStatus status = ReadRegularFile(path, kMaxPlaylistFileBytes, bytes, errorText);
    struct stat info {};
    // The lstat admits only a path that is itself a regular file. A link to a large file is not
    // moved and ends below as a failure, with the text from the read.
    if (status == FileReadStatus::kTooLarge && ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        // Too large to copy: the file itself moves to the first free name,
        // unread, and what replaces it is created anew.
        for (int n = 0; n < 1000; ++n) {
            const std::string copy = copyName(n);
            struct stat taken {};
            // Any entry counts as taken, even a dangling link, because rename would silently
            // replace it.
            if (::lstat(copy.c_str(), &taken) == 0)
                continue;
            if (std::rename(path.c_str(), copy.c_str()) == 0)
                return copy;
            errorText = "cannot move " + path + " to " + copy + ": " + std::strerror(errno);
            return {};
        }
    }
    if (status != FileReadStatus::kRead)
        return {};
    for (int n = 0; n < 1000; ++n) {
        const std::string copy = copyName(n);
        if (::lstat(copy.c_str(), &info) == 0) {
            std::string held, ignored;
            // An earlier copy with the same content is reused, so keeping one broken file again
            // and again does not fill the folder. With the cap at bytes.size(), a longer file is
            // turned away before it is read.
            if (ReadRegularFile(copy, bytes.size(), held, ignored) == FileReadStatus::kRead && held == bytes)
                return copy;
            continue;
        }
        if (WriteFileReplacing(copy, bytes, errorText))
            return copy;
        return {};
    }
    errorText = "cannot keep a copy of " + path + ": every name from " + GetFileName(copyPath) + " to " +
                GetFileName(copyName(999)) + " is taken";
    return {};
}

std::string KeepUnreadableFile(const std::string& path, std::string& errorText)
{
    return KeepFileAside(path, path + ".bad", errorText);
}

// A dot in a folder name is no extension: "a.b/c" stays as it is, and "a.b/c.d" gives "a.b/c". A
// name that is only a leading dot and letters loses all of it.
std::string RemoveExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return path;
    const size_t sep = path.find_last_of("/\\");
    if (sep != std::string::npos && dot < sep)
        return path;
    return path.substr(0, dot);
}

std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to, bool& replaced)
{
    replaced = false;
    // An empty text is found at every position, so the loop would never finish.
    if (from.empty())
        return text;
    std::string result = text;
    size_t pos = 0;
    while ((pos = result.find(from, pos)) != std::string::npos) {
        result.replace(pos, from.size(), to);
        // Steps over what was inserted, so a replacement containing the search text is not
        // replaced again: "a" to "aa" turns "aba" into "aabaa".
        pos += to.size();
        replaced = true;
    }
    return result;
}

std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to)
{
    bool replaced = false;
    return ReplaceAll(text, from, to, replaced);
}

// Adds to parts without clearing it. With wholeDelimiter the delimiter is one text and empty parts
// are kept; without it each of its characters separates and empty parts are dropped.
void SplitString(const std::string& text, std::vector<std::string>& parts, const std::string& delimiter,
                 bool wholeDelimiter)
{
    if (wholeDelimiter) {
        if (delimiter.empty()) {
            parts.push_back(text);
            return;
        }
        size_t start = 0;
        // One delimiter at the start is skipped, one at the end is not: ",a,,b," split at ","
        // gives "a", "", "b" and "". An empty text gives one empty part.
        if (text.compare(0, delimiter.size(), delimiter) == 0)
            start = delimiter.size();
        while (true) {
            const size_t pos = text.find(delimiter, start);
            if (pos == std::string::npos) {
                parts.push_back(text.substr(start));
                return;
            }
            parts.push_back(text.substr(start, pos - start));
            start = pos + delimiter.size();
        }
    }
    // Runs of separators count as one: "a,;b;" with ",;" gives "a" and "b". A text of separators
    // alone adds nothing.
    size_t start = text.find_first_not_of(delimiter);
    while (start != std::string::npos) {
        const size_t end = text.find_first_of(delimiter, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return;
        start = text.find_first_not_of(delimiter, end);
    }
}

// wchar_t holds UTF-32 here, the form the system's wide interfaces (and JUCE)
// expect, so characters beyond the BMP stay one code unit.
static_assert(sizeof(wchar_t) == 4, "wide text is UTF-32 on this platform");

// Malformed UTF-8 throws std::range_error, so callers need not know the exceptions of the utf8
// library.
std::wstring Utf8ToWide(const std::string& utf8)
{
    std::u32string utf32;
    try {
        utf8::utf8to32(utf8.begin(), utf8.end(), std::back_inserter(utf32));
    } catch (const utf8::exception&) {
        throw std::range_error("bad conversion");
    }
    return std::wstring(utf32.begin(), utf32.end());
}

// Text with a value above 0xFFFF is taken as UTF-32, and a surrogate in it is then an error.
// Otherwise the pair D83D DE00 is joined to U+1F600 and comes out as the four bytes F0 9F 98 80.
std::string WideToUtf8(const std::wstring& wide)
{
    std::string result;
    try {
        // Text that came through a UTF-16 interface may carry surrogate pairs:
        // when no code unit lies beyond the BMP, read it as UTF-16 so pairs are
        // joined; a lone surrogate is an error either way.
        bool utf32 = false;
        for (wchar_t c : wide)
            if (static_cast<uint32_t>(c) > 0xFFFF)
                utf32 = true;
        if (utf32) {
            const std::u32string u32(wide.begin(), wide.end());
            utf8::utf32to8(u32.begin(), u32.end(), std::back_inserter(result));
        } else {
            // Loses nothing: the scan above has shown that each unit fits in 16 bits.
            const std::u16string utf16(wide.begin(), wide.end());
            utf8::utf16to8(utf16.begin(), utf16.end(), std::back_inserter(result));
        }
    } catch (const utf8::exception&) {
        throw std::range_error("bad conversion");
    }
    return result;
}

std::string PathToUtf8(const boost::filesystem::path& path)
{
    return path.string();
}

boost::filesystem::path UserFolderName()
{
    return boost::filesystem::path("User");
}

// Appends the text to outText and parses it in place. rapidxml writes into that text and its nodes
// point there, so outText must outlive document and stay unchanged. False means an unread file or
// no text; a syntax error leaves as an exception.
bool ReadFileToString(const std::string& filePath, rapidxml::xml_document<char>& document, std::string& outText,
                      bool fullMode, uint64_t maxBytes)
{
    std::string bytes, errorText;
    const FileReadStatus status = ReadRegularFile(filePath, maxBytes, bytes, errorText);
    if (status != FileReadStatus::kRead) {
        if (status != FileReadStatus::kMissing)
            NV_LOG("description", kLogError, "[XML] ", errorText);
        return false;
    }
    // Lines joined without their breaks; a carriage return before a break goes with it.
    outText.reserve(outText.size() + bytes.size());
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        // The next start is fixed before end moves back over a carriage return: "a\r\nb" gives
        // "ab". A last line without a break is taken up to the end of the bytes.
        const size_t next = end == std::string::npos ? bytes.size() : end + 1;
        if (end == std::string::npos)
            end = bytes.size();
        if (end > start && bytes[end - 1] == '\r')
            --end;
        outText.append(bytes, start, end - start);
        start = next;
    }
    if (outText.empty())
        return false;
    // Has to run before the parse, which calls itself for each nested element and could use up the
    // stack on very deep input.
    Norvane::XmlTools::CheckXmlDepth(&outText[0], outText.size());
    if (fullMode)
        document.parse<rapidxml::parse_full>(&outText[0]);
    else
        document.parse<rapidxml::parse_default>(&outText[0]);
    return true;
}
