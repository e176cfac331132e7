#pragma once
// In-memory ZIP archive with stored (uncompressed) entries on one disk: the
// container of preset bundles. No data descriptors, no ZIP64 records, no local
// extra fields and no archive comment are written.
#include "DirectoryEntry.h"

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <ctime>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Norvane::zip {

inline constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
inline constexpr uint32_t kCentralHeaderSignature = 0x02014B50;
inline constexpr uint32_t kEndRecordSignature = 0x06054B50;

inline constexpr uint64_t kLocalHeaderSize = 30;
inline constexpr uint64_t kCentralHeaderSize = 46;
inline constexpr uint64_t kEndRecordSize = 22;

// Limits of the format without ZIP64 records.
inline constexpr uint64_t kMaxEntryCount = 0xFFFF;
inline constexpr uint64_t kMaxFieldLength = 0xFFFF; // name, extra field, comment
inline constexpr uint64_t kMaxSize = 0xFFFFFFFF;    // entry sizes and archive offsets

// Standard CRC-32 of the ZIP format.
uint32_t Crc32(std::string_view bytes);

// MS-DOS time and date of a broken-down local time, modulo 65,536.
uint16_t DosTime(const std::tm& time);
uint16_t DosDate(const std::tm& time);

class ZipFile {
  public:
    ZipFile() = default;

    // Adds a stored entry holding the whole content of the stream's buffer,
    // whatever its read position. False, with a log record and nothing
    // changed, when the name is present already, the stream cannot be read
    // completely, or the entry would not fit the format's limits.
    bool AddFile(const std::string& name, std::istream& stream);

    // Appends the entries of the archive that starts at position 0 of the
    // stream (opened for raw bytes). An archive without entries only warns.
    // Anything else that is not a sound archive of stored entries throws
    // Norvane::CException and leaves this ZipFile unchanged.
    ZipFile& Read(std::istream& stream);

    // Entry name -> stored bytes, in byte-wise name order.
    std::map<std::string, std::string> mData;
    // The central directory, in archive order.
    std::vector<DirectoryEntry> mDirectory;
};

// Writes the whole archive from position 0 of the stream and flushes it.
// Local header offsets are those of the written layout. An archive past the
// format's limits is not written: the stream's failbit is set. A directory
// entry without bytes throws Norvane::CException before anything is written.
std::ostream& Write(std::ostream& stream, const ZipFile& zip);

// Writes the archive to a file through a temporary file beside it, replacing
// what was there only once the whole archive is written. False, with a log
// record and the previous file untouched, when it cannot be written.
bool WriteToFile(const boost::filesystem::path& path, const ZipFile& zip);

} // namespace Norvane::zip
