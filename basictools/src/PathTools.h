#pragma once
// Path and text helpers of the whole product. Paths use "/"; a "\\" coming
// from content data is read as a separator as well.
#include <boost/filesystem/path.hpp>
#include <rapidxml/rapidxml.hpp>

#include <algorithm>
#include <cstdint>
#include <istream>
#include <streambuf>
#include <string>
#include <vector>

// Full path of the module (library or program) that holds this code.
std::string GetDyLibFullPath();

// System folder kinds: 0 product data root ("ProgramData"), 1 and 2 program
// folders, 3 desktop, 4 downloads, 5 home, 6 the root drive ("/").
// False (out path unchanged) when the folder is unknown.
bool GetSystemFolder(std::string& outPath, int kind);

std::string GetSeparator();
bool IsSeparator(char c);
std::string RemoveTrailingSeparators(const std::string& path);
std::string GetParentFolder(const std::string& path);
// The folder of a path, with a trailing separator kept as the end of the
// folder ("a/b/" gives "a/b", "a/b/c.txt" gives "a/b"); both separators are
// read and the result uses "/". Empty for a bare file name.
std::string ParentFolder(const std::string& path);
// The shared library a plug-in path names: a ".vst3" bundle folder gives
// "<bundle>/Contents/x86_64-linux/<bundle stem>.so"; any other path is taken
// as the library itself. False with the reason in errorText when the library
// is missing.
bool ResolvePluginModulePath(const std::string& path, std::string& modulePath, std::string& errorText);
std::string GetFileName(const std::string& path);
std::string RemoveExtension(const std::string& path);
// True when the path names, links followed, a regular file that opens for
// reading. A FIFO, device or folder there is no file to read: answered false
// at once, never waited on.
bool CanOpenForReading(const std::string& path);

// Size caps of the files the product reads from the per-user data root (where
// anything may have been put), by kind.
inline constexpr uint64_t kMaxPresetFileBytes = 8ull << 20;
// Preferences, MIDI configurations, the featured list, the factory stamp.
inline constexpr uint64_t kMaxSettingsFileBytes = 4ull << 20;
// Playlists, whose entries a large library counts by the hundred thousand.
inline constexpr uint64_t kMaxPlaylistFileBytes = 64ull << 20;
// What a caller that names no cap of its own reads at most (the content files).
inline constexpr uint64_t kMaxReadFileBytes = 64ull << 20;

enum class FileReadStatus { kRead, kMissing, kNotRegular, kTooLarge, kFailed };
// Reads the whole file at path into bytes when, links followed, it is a
// regular file of at most maxBytes. Nothing at the path is waited on: a FIFO,
// device, socket or folder is refused at once, and a file that grows past the
// cap while it is read is refused as well. errorText says why otherwise.
FileReadStatus ReadRegularFile(const std::string& path, uint64_t maxBytes, std::string& bytes, std::string& errorText);
// Where a write to path lands: the path itself when nothing or a regular file
// is there, the regular file a link there leads to (the link stays a link).
// False with the reason when a folder, a FIFO, a device or a socket is there,
// or a link that leads to no file (dangling, or a loop): nothing replaces those.
bool ResolveWriteTarget(const std::string& path, std::string& target, std::string& errorText);
// A file read as ReadRegularFile takes it (links followed, nothing waited on,
// at most maxBytes), opened once and read through a stream a block at a time
// from its beginning: a parser that stops early reads only that far, and the
// file's type, size and time come from the same descriptor. Not open, with
// the status and reason, when the path names no regular file. `listedRegular`:
// the caller's folder listing gave the path as a regular file (not a link), so
// its type is not looked up again before the open, only on the descriptor.
class RegularFileReader {
  public:
    RegularFileReader(const std::string& path, uint64_t maxBytes, bool listedRegular = false);
    ~RegularFileReader();
    RegularFileReader(const RegularFileReader&) = delete;
    RegularFileReader& operator=(const RegularFileReader&) = delete;

    bool IsOpen() const { return mFd >= 0; }
    FileReadStatus Status() const { return mStatus; }
    const std::string& ErrorText() const { return mErrorText; }
    // Last modification in whole seconds since 1970 (0 when not open).
    int64_t ModificationTime() const { return mModified; }
    // Reads past maxBytes, and a failed read, end the stream.
    std::istream& Stream() { return mStream; }

  private:
    class Buffer : public std::streambuf {
      public:
        Buffer(int fd, uint64_t maxBytes, uint64_t size) : mFd(fd), mLeft(maxBytes), mSize(std::min(size, maxBytes)) {}

      protected:
        int_type underflow() override;
        // Only the questions a reader that checks lengths against what is
        // left asks: where the stream stands, where the file ends, and the
        // move back to where it stands; no other move.
        pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override;
        pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

      private:
        uint64_t Position() const { return mRead - static_cast<uint64_t>(egptr() - gptr()); }

        int mFd;
        uint64_t mLeft;
        uint64_t mSize;
        uint64_t mRead = 0;
        char mBlock[4096];
    };

    // Set by the open, which initialises mFd after them.
    FileReadStatus mStatus = FileReadStatus::kFailed;
    std::string mErrorText;
    int64_t mModified = 0;
    uint64_t mSize = 0;
    int mFd = -1;
    Buffer mBuffer;
    std::istream mStream;
};
// Writes a file the way an installer does: into a temporary file beside the
// target (see ResolveWriteTarget), renamed onto it once complete, so a reader
// sees the old file or the new one and a failure leaves the old one. The
// target's folder must exist. False with the reason in errorText on failure.
bool WriteFileReplacing(const std::string& path, const std::string& bytes, std::string& errorText);
// Copies a regular file of at most maxBytes (see ReadRegularFile) onto the
// target the way WriteFileReplacing writes it.
bool CopyFileReplacing(const std::string& from, const std::string& to, std::string& errorText,
                       uint64_t maxBytes = kMaxReadFileBytes);
// Keeps a copy of an unreadable user file beside it before anything replaces
// it: "<file>.bad", or the first free "<file>.bad-<n>" when an older copy holds
// other bytes; an older copy with the same bytes is reused. A regular file too
// large to copy (above kMaxPlaylistFileBytes) is moved to the first free name
// instead, unread. The copy's path, or empty (errorText says why) when the
// file is missing, cannot be read (a FIFO, a device, no permission) or no copy
// could be made.
std::string KeepUnreadableFile(const std::string& path, std::string& errorText);
// The same keeping under another name: copyPath, else the first free
// "<copyPath>-<n>".
std::string KeepFileAside(const std::string& path, const std::string& copyPath, std::string& errorText);
// A name beside the target that no other writer, in this or another process,
// uses at the same time: "<folder>/.<name>.part-<process>-<number>".
std::string TemporaryPathBeside(const std::string& path);
// True for the names of the product's own temporary files: those of
// TemporaryPathBeside and the preset writer's ".preset-saving-<thread>-<number>".
bool IsProductTemporaryName(const std::string& fileName);
// Removes, below the folder, the product's temporary files last written more
// than maxAgeSeconds ago (left by a process that was killed while writing).
// Links are not followed, and the folders in leftOut (the user's own, which
// the product never writes) are not entered. Stops early when stop answers
// true. The number removed.
int RemoveStaleTemporaryFiles(const std::string& folder, int64_t maxAgeSeconds, bool (*stop)(void*) = nullptr,
                              void* stopContext = nullptr, const std::vector<std::string>& leftOut = {});

std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to);
std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to, bool& replaced);
void SplitString(const std::string& text, std::vector<std::string>& parts, const std::string& delimiter,
                 bool wholeDelimiter);

std::wstring Utf8ToWide(const std::string& utf8); // throws std::range_error("bad conversion")
std::string WideToUtf8(const std::wstring& wide); // throws std::range_error("bad conversion")
std::string PathToUtf8(const boost::filesystem::path& path);
boost::filesystem::path UserFolderName();

// Reads a text file, joining its lines without their breaks, and parses the
// text in place into the document. The text must outlive the document.
// False for a missing or empty file, and (logged) for what is no regular file
// or holds more than maxBytes (see ReadRegularFile); a malformed text, or one
// nested deeper than XmlTools::kMaxXmlDepth, throws rapidxml::parse_error.
bool ReadFileToString(const std::string& filePath, rapidxml::xml_document<char>& document, std::string& outText,
                      bool fullMode, uint64_t maxBytes = kMaxReadFileBytes);
