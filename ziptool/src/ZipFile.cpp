/*
 * Builds, parses and writes ZIP archives whose entries are stored uncompressed, with all bytes
 * held in memory. The data sits in two parallel stores: mData maps a name to its bytes, and
 * mDirectory keeps the header fields in archive order, so a directory entry finds its bytes
 * through its file name. Read checks a whole archive in local variables and then appends to both
 * stores, while AddFile derives one entry from a stream. Write lays the archive out afresh from
 * both stores, and WriteToFile puts it on disk through a temporary file. Limits are checked before
 * sizes and offsets are narrowed to the 16-bit and 32-bit header fields.
 */
#include "ZipFile.h"

#include "CException.h"
#include "CLog.h"

#include <boost/crc.hpp>
#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <fstream>
#include <istream>
#include <ostream>

namespace fs = boost::filesystem;

namespace Norvane::zip {

namespace {

constexpr const char* kCategory = "common";

// Logs before throwing, so the failure is on record even when a caller swallows the exception.
[[noreturn]] void Raise(const std::string& text, const char* file, int line)
{
    NV_LOG("common", kLogError, text);
    throw CException(text, file, line);
}
// A macro, because __FILE__ and __LINE__ have to name the place that failed and not the body of
// Raise.
#define ZIP_RAISE(text) Raise((text), __FILE__, __LINE__)

// The bytes are read as unsigned char because plain char may be signed, and a byte such as 0x80
// would then spread its sign bit over the upper half of the result. The bytes 50 4B give 0x4B50.
uint16_t Le16(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t Le32(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    // Each byte is widened before it is shifted, since a byte of 0x80 or more moved left by 24
    // would not fit a signed int. The bytes 50 4B 03 04 give 0x04034B50, the local header
    // signature.
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
           (static_cast<uint32_t>(b[3]) << 24);
}

// Appends the low byte first whatever the byte order of the host: 0x1234 goes out as 34 12.
void Put16(std::string& out, uint16_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void Put32(std::string& out, uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// Random access to a seekable input stream, every read bounded by its length.
class Source {
  public:
    explicit Source(std::istream& stream) : mStream(stream)
    {
        // An earlier failure or end-of-file flag would make the seek fail, so the flags are
        // cleared first. The length is measured once, here; it bounds every later read.
        mStream.clear();
        mStream.seekg(0, std::ios_base::end);
        const std::streamoff end = mStream.tellg();
        mValid = !mStream.fail() && end >= 0;
        mLength = mValid ? static_cast<uint64_t>(end) : 0;
    }

    bool IsValid() const { return mValid; }
    uint64_t Length() const { return mLength; }

    bool ReadAt(uint64_t position, char* out, uint64_t count)
    {
        // Written as a subtraction because position + count could wrap around. The first test
        // guarantees that the subtraction cannot go below zero: with a length of 100 and position
        // 90, a count of 20 exceeds the 10 bytes left and is refused.
        if (position > mLength || count > mLength - position)
            return false;
        // A read that came up short leaves flags behind that would make all later reads fail as
        // well.
        mStream.clear();
        mStream.seekg(static_cast<std::streamoff>(position), std::ios_base::beg);
        mStream.read(out, static_cast<std::streamsize>(count));
        return !mStream.fail() && static_cast<uint64_t>(mStream.gcount()) == count;
    }

    bool ReadAt(uint64_t position, std::string& out, uint64_t count)
    {
        // The bound is repeated ahead of the resize, so a size field claiming gigabytes in a small
        // archive is refused before memory is requested for it.
        if (position > mLength || count > mLength - position)
            return false;
        out.resize(count);
        // An empty field succeeds without touching the stream, even when it lies exactly at the
        // end.
        return count == 0 || ReadAt(position, out.data(), count);
    }

  private:
    // Only a reference is held, so the stream has to outlive the Source.
    std::istream& mStream;
    bool mValid = false;
    uint64_t mLength = 0;
};

// An end record with no entries at the start of the stream: the form in
// which an empty ZipFile is written.
bool IsEmptyArchive(Source& source)
{
    // Offsets 8 and 10 of the end record hold the entry count on this disk and the total count;
    // both have to be zero.
    char end[kEndRecordSize];
    return source.ReadAt(0, end, kEndRecordSize) && Le32(end) == kEndRecordSignature && Le16(end + 8) == 0 &&
           Le16(end + 10) == 0;
}

constexpr uint32_t kZip64EndRecordSignature = 0x06064B50;
constexpr uint32_t kZip64LocatorSignature = 0x07064B50;
constexpr uint64_t kZip64LocatorSize = 20;

// The records of the ZIP64 extension (what zip writes for input of unknown
// size): a ZIP64 end record where the end record was expected, or the ZIP64
// locator right before the end record, which only its comment follows.
bool HasZip64Records(Source& source, uint32_t signatureAfterDirectory)
{
    if (signatureAfterDirectory == kZip64EndRecordSignature)
        return true;
    // An end record and the locator before it need 22 + 20 = 42 bytes; anything shorter cannot
    // hold both.
    const uint64_t length = source.Length();
    if (length < kEndRecordSize + kZip64LocatorSize)
        return false;
    // The end record starts at the latest 22 bytes before the end, and earlier by the length of
    // its comment, at most 65,535 bytes. The lower bound stays at 20 or above so that a locator
    // fits in front. For a stream of 100 bytes, last is 78, first is 20, and the tail is read from
    // position 0 with 100 bytes.
    const uint64_t last = length - kEndRecordSize;
    const uint64_t first = std::max<uint64_t>(kZip64LocatorSize, last > kMaxFieldLength ? last - kMaxFieldLength : 0);
    std::string tail;
    if (!source.ReadAt(first - kZip64LocatorSize, tail, length - first + kZip64LocatorSize))
        return false;
    // The comparison comes before the decrement, so the loop visits last down to first, both
    // included, without the unsigned counter wrapping inside the body.
    for (uint64_t at = last + 1; at-- > first;) {
        const char* end = tail.data() + (at - first + kZip64LocatorSize);
        // A signature alone could also be part of a comment, so the comment length has to reach
        // exactly to the end of the stream: at position 70 of 100 bytes it must be 100 - 70 - 22 =
        // 8. The candidate nearest the end that fits decides the answer.
        if (Le32(end) == kEndRecordSignature && Le16(end + 20) == length - at - kEndRecordSize)
            return Le32(end - kZip64LocatorSize) == kZip64LocatorSignature;
    }
    return false;
}

std::string MismatchText(const DirectoryEntry& local, const DirectoryEntry& central)
{
    std::string text = "incorrect local header always <local value>[<directory value>]\n";
    text += std::string(284, ' ') + "crc32, compressedsize, uncompressed, compressmethod, filename \n";
    // The values follow the order of the labels above, one per line: a local CRC of 5 against 7 in
    // the directory reads 5[7].
    auto line = [&text](const std::string& a, const std::string& b) { text += a + "[" + b + "]\n"; };
    line(std::to_string(local.mCrc32), std::to_string(central.mCrc32));
    line(std::to_string(local.mCompressedSize), std::to_string(central.mCompressedSize));
    line(std::to_string(local.mUncompressedSize), std::to_string(central.mUncompressedSize));
    line(std::to_string(local.mCompressionMethod), std::to_string(central.mCompressionMethod));
    line(local.mFileName, central.mFileName);
    return text;
}

// Why an archive of this shape cannot be written without ZIP64 records; empty when it can.
std::string CheckLimits(uint64_t entryCount, uint64_t centralOffset, uint64_t centralSize)
{
    // The limits are inclusive: 65,535 entries pass and 65,536 do not. AddFile and Write both ask
    // here, so they agree on what fits.
    if (entryCount > kMaxEntryCount)
        return "it has " + std::to_string(entryCount) + " entries, at most " + std::to_string(kMaxEntryCount) + " fit";
    if (centralOffset > kMaxSize)
        return "its entries take " + std::to_string(centralOffset) + " bytes, at most " + std::to_string(kMaxSize) +
               " fit";
    if (centralSize > kMaxSize)
        return "its central directory takes " + std::to_string(centralSize) + " bytes, at most " +
               std::to_string(kMaxSize) + " fit";
    return {};
}

// The fields that local and central headers share, from "version needed" to
// "uncompressed size".
void PutEntryFields(std::string& out, const DirectoryEntry& entry)
{
    // This block is 22 bytes long. It starts at offset 4 in a local header and at offset 6 in a
    // central one, after the "version made by" field, which is why Read finds the name length at
    // 26 in the first and at 28 in the second.
    Put16(out, entry.mVersionNeeded);
    Put16(out, entry.mFlags);
    Put16(out, entry.mCompressionMethod);
    Put16(out, entry.mLastModTime);
    Put16(out, entry.mLastModDate);
    Put32(out, entry.mCrc32);
    Put32(out, entry.mCompressedSize);
    Put32(out, entry.mUncompressedSize);
}

// The extra field length is written as 0 even if the entry has an extra field, which appears in
// the central record only. The offset sums in AddFile and Write depend on this, as they count just
// the fixed header, the name and the data.
std::string LocalHeader(const DirectoryEntry& entry)
{
    std::string out;
    out.reserve(kLocalHeaderSize + entry.mFileName.size());
    Put32(out, kLocalHeaderSignature);
    PutEntryFields(out, entry);
    Put16(out, static_cast<uint16_t>(entry.mFileName.size()));
    Put16(out, 0);
    out += entry.mFileName;
    return out;
}

// The offset is a parameter and not taken from the entry, because an entry that came in through
// Read still carries its position in the archive it was read from. The three lengths are narrowed
// to 16 bits, so the caller has to have checked them.
void AppendCentralHeader(std::string& out, const DirectoryEntry& entry, uint32_t localHeaderOffset)
{
    Put32(out, kCentralHeaderSignature);
    Put16(out, entry.mVersionMadeBy);
    PutEntryFields(out, entry);
    Put16(out, static_cast<uint16_t>(entry.mFileName.size()));
    Put16(out, static_cast<uint16_t>(entry.mExtraField.size()));
    Put16(out, static_cast<uint16_t>(entry.mFileComment.size()));
    Put16(out, entry.mDiskNumberStart);
    Put16(out, entry.mInternalAttributes);
    Put32(out, entry.mExternalAttributes);
    Put32(out, localHeaderOffset);
    out += entry.mFileName;
    out += entry.mExtraField;
    out += entry.mFileComment;
}

} // namespace

// Takes any bytes, embedded zeros included. The nine characters 123456789 give 0xCBF43926, and
// empty input gives 0.
uint32_t Crc32(std::string_view bytes)
{
    boost::crc_32_type crc;
    crc.process_bytes(bytes.data(), bytes.size());
    return crc.checksum();
}

// Hours start at bit 11, minutes at bit 5, and seconds are halved to fit five bits. 13:45:30
// becomes 26624 + 1440 + 15 = 28079, and 13:45:31 gives the same value because the odd second is
// lost.
uint16_t DosTime(const std::tm& time)
{
    return static_cast<uint16_t>(time.tm_hour * 2048 + time.tm_min * 32 + time.tm_sec / 2);
}

// tm_year counts from 1900 and tm_mon from 0, while the packed form counts years from 1980 and
// months from 1. 5 March 2024 becomes 44 * 512 + 3 * 32 + 5 = 22629. Seven bits hold the year, so
// 2107 is the last one before the value wraps.
uint16_t DosDate(const std::tm& time)
{
    return static_cast<uint16_t>((time.tm_year + 1900 - 1980) * 512 + (time.tm_mon + 1) * 32 + time.tm_mday);
}

// Works in the order check, read, derive, check the layout, store. Both containers are changed by
// the last two statements before the successful return, which keeps every refusal free of side
// effects.
bool ZipFile::AddFile(const std::string& name, std::istream& stream)
{
    if (mData.count(name) != 0) {
        NV_LOG(kCategory, kLogWarning, "This file ", name, " is already in the ZipFile");
        return false;
    }
    // The log gets only the first 64 bytes of a name that is over 65,535 bytes long.
    if (name.size() > kMaxFieldLength) {
        NV_LOG_LOC(kCategory, kLogError, "The name of the file ", name.substr(0, 64), "... is ", name.size(),
                   " bytes long, a zip entry name holds at most ", kMaxFieldLength);
        return false;
    }
    // The layout check further down would refuse this too; asking here avoids reading the whole
    // stream for nothing.
    if (mDirectory.size() >= kMaxEntryCount) {
        NV_LOG_LOC(kCategory, kLogError, "The file ", name, " can not be added: the ZipFile holds ", mDirectory.size(),
                   " entries already, the most a zip archive can hold");
        return false;
    }

    // Going through the buffer leaves the stream's own state flags out of it, so a stream already
    // read to its end can still be added. A missing buffer counts as size -1, and since that is
    // tested first, the rewind below never dereferences a null pointer.
    std::streambuf* buffer = stream.rdbuf();
    const std::streamoff end =
        buffer ? std::streamoff(buffer->pubseekoff(0, std::ios_base::end, std::ios_base::in)) : std::streamoff(-1);
    if (end < 0 || buffer->pubseekpos(0, std::ios_base::in) != std::streampos(0)) {
        NV_LOG_LOC(kCategory, kLogError, "The file ", name, " can not be added: its stream can not be read");
        return false;
    }
    // Comes before the allocation, and makes the later narrowing of the size to 32 bits lossless.
    if (static_cast<uint64_t>(end) > kMaxSize) {
        NV_LOG_LOC(kCategory, kLogError, "The file ", name, " can not be added: it holds ", end,
                   " bytes, a zip entry holds at most ", kMaxSize);
        return false;
    }
    std::string bytes(static_cast<size_t>(end), '\0');
    if (buffer->sgetn(bytes.data(), end) != end) {
        NV_LOG_LOC(kCategory, kLogError, "The file ", name, " can not be added: its stream ended before ", end,
                   " bytes were read");
        return false;
    }

    // The compression method keeps its default of 0, stored, so both sizes are the same number.
    DirectoryEntry entry;
    entry.mCrc32 = Crc32(bytes);
    entry.mCompressedSize = static_cast<uint32_t>(bytes.size());
    entry.mUncompressedSize = entry.mCompressedSize;
    entry.mFileName = name;

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's own structure instead of a static one shared between threads.
    if (localtime_r(&now, &local) == nullptr) {
        NV_LOG_LOC("internal", kLogError, "error retrieving localtime ");
        return false;
    }
    entry.mLastModTime = DosTime(local);
    entry.mLastModDate = DosDate(local);

    // Replays the layout that Write will produce. One earlier entry named a.txt with 10 bytes puts
    // the new local header at 30 + 5 + 10 = 45 and takes 46 + 5 = 51 bytes of central directory.
    uint64_t offset = 0;
    uint64_t centralSize = 0;
    for (const DirectoryEntry& previous : mDirectory) {
        const auto data = mData.find(previous.mFileName);
        // Without the bytes of an earlier entry the offset of the new one cannot be computed.
        if (data == mData.end()) {
            NV_LOG(kCategory, kLogWarning, "This file ", previous.mFileName,
                   " is in the directories entry but not in the data map");
            return false;
        }
        offset += kLocalHeaderSize + previous.mFileName.size() + data->second.size();
        centralSize +=
            kCentralHeaderSize + previous.mFileName.size() + previous.mExtraField.size() + previous.mFileComment.size();
    }
    // The new entry is counted in: the entry total plus one, and the offset after its data. Once
    // this passes, the offset in front of it fits 32 bits as well.
    const std::string tooLarge =
        CheckLimits(mDirectory.size() + 1, offset + kLocalHeaderSize + name.size() + bytes.size(),
                    centralSize + kCentralHeaderSize + name.size());
    if (!tooLarge.empty()) {
        NV_LOG_LOC(kCategory, kLogError, "The file ", name,
                   " can not be added: the archive would not fit the zip format, ", tooLarge);
        return false;
    }
    entry.mLocalHeaderOffset = static_cast<uint32_t>(offset);

    // The bytes go in only once nothing can refuse the entry any more, so a
    // refusal never leaves a name without a directory entry.
    mData.emplace(name, std::move(bytes));
    mDirectory.push_back(std::move(entry));
    return true;
}

// Runs in stages: walk the local entries, walk and count the central records, check the end record
// against both, parse the central records, then verify every entry's local header and data. Any
// failure throws out of ZIP_RAISE while the results are still in local variables.
ZipFile& ZipFile::Read(std::istream& stream)
{
    Source source(stream);
    if (!source.IsValid())
        ZIP_RAISE("the zip stream can not be read");

    char word[4];
    if (!source.ReadAt(0, word, 4) || Le32(word) != kLocalHeaderSignature) {
        // Asked only when no local header opens the stream, since an archive without entries
        // begins directly with its end record.
        if (IsEmptyArchive(source)) {
            NV_LOG(kCategory, kLogWarning, "there is no data in this zip, or it is corrupted");
            return *this;
        }
        ZIP_RAISE("there is no data in this zip, or it is corrupted");
    }

    // Walk the local entries to find where the central directory starts. A
    // read that fails or would pass the end stops the walk with signature 0.
    uint32_t signature = kLocalHeaderSignature;
    uint64_t position = 0;
    while (signature == kLocalHeaderSignature) {
        char header[kLocalHeaderSize];
        signature = 0;
        if (!source.ReadAt(position, header, kLocalHeaderSize))
            break;
        // Offsets 26 and 28 hold the name and extra field lengths, 18 the compressed size. With a
        // 5-byte name, no extra field and 10 data bytes the next header is expected at 45. The
        // step relies on the size in the local header itself, and it advances at least 30 bytes,
        // so the walk ends.
        position += kLocalHeaderSize + Le16(header + 26) + Le16(header + 28) + Le32(header + 18);
        if (source.ReadAt(position, word, 4))
            signature = Le32(word);
    }
    // Taken from the walk; the second pass below starts here, not at the offset stated in the end
    // record.
    const uint64_t centralStart = position;

    uint64_t centralCount = 0;
    while (signature == kCentralHeaderSignature) {
        char header[kCentralHeaderSize];
        signature = 0;
        if (!source.ReadAt(position, header, kCentralHeaderSize))
            break;
        // The name, extra field and comment follow the fixed 46 bytes, so their three lengths give
        // the distance to the next record.
        position += kCentralHeaderSize + Le16(header + 28) + Le16(header + 30) + Le16(header + 32);
        ++centralCount;
        if (source.ReadAt(position, word, 4))
            signature = Le32(word);
    }

    char end[kEndRecordSize];
    if (signature != kEndRecordSignature || !source.ReadAt(position, end, kEndRecordSize)) {
        // The signature was right but fewer than 22 bytes are left, so 0 is reported instead of a
        // value that would look correct in the message.
        if (signature == kEndRecordSignature)
            signature = 0;
        // Tried first so that a ZIP64 archive gets its own message and not a plain format error.
        if (HasZip64Records(source, signature))
            ZIP_RAISE("ZIP64 archives are not supported");
        ZIP_RAISE("incorrect file format, signature of end dir central in zip file is " + std::to_string(signature));
    }
    const uint16_t diskNumber = Le16(end + 4);
    const uint16_t centralDisk = Le16(end + 6);
    if (diskNumber != 0 || centralDisk != 0)
        ZIP_RAISE("We dont support more than one disk, this disk id is " + std::to_string(diskNumber) +
                  "the central dir records start on disk " + std::to_string(centralDisk));
    // The records on this disk and in the whole archive must be equal in number, and below they
    // must also match the number counted by the walk.
    const uint16_t recordsOnDisk = Le16(end + 8);
    if (recordsOnDisk != Le16(end + 10))
        ZIP_RAISE("We dont support more than one disk, this disk id is ");
    if (recordsOnDisk != centralCount)
        ZIP_RAISE("incorrect file format, the end of central directory lists " + std::to_string(recordsOnDisk) +
                  " records but the central directory holds " + std::to_string(centralCount));
    // Logged but not fatal: parsing goes on with the computed position.
    if (Le32(end + 16) != centralStart)
        NV_LOG(kCategory, kLogError,
               "the position of the central directory computed by parsing the file and the one using the end "
               "central dir are different");

    std::vector<DirectoryEntry> directory;
    directory.reserve(recordsOnDisk);
    position = centralStart;
    // The counter has the same 16-bit type as the limit and stops on reaching it, so it cannot
    // wrap even with 65,535 records.
    for (uint16_t i = 0; i < recordsOnDisk; ++i) {
        char header[kCentralHeaderSize];
        const bool complete = source.ReadAt(position, header, kCentralHeaderSize);
        signature = complete ? Le32(header) : 0;
        if (signature != kCentralHeaderSignature)
            ZIP_RAISE("incorrect file format, signature of dir central in zip file is " + std::to_string(signature));
        DirectoryEntry entry;
        entry.mVersionMadeBy = Le16(header + 4);
        entry.mVersionNeeded = Le16(header + 6);
        entry.mFlags = Le16(header + 8);
        entry.mCompressionMethod = Le16(header + 10);
        entry.mLastModTime = Le16(header + 12);
        entry.mLastModDate = Le16(header + 14);
        entry.mCrc32 = Le32(header + 16);
        entry.mCompressedSize = Le32(header + 20);
        entry.mUncompressedSize = Le32(header + 24);
        const uint16_t nameLength = Le16(header + 28);
        const uint16_t extraLength = Le16(header + 30);
        const uint16_t commentLength = Le16(header + 32);
        entry.mDiskNumberStart = Le16(header + 34);
        entry.mInternalAttributes = Le16(header + 36);
        entry.mExternalAttributes = Le32(header + 38);
        entry.mLocalHeaderOffset = Le32(header + 42);
        position += kCentralHeaderSize;
        // The three variable fields lie back to back in this order, and each read is bounded by
        // the stream length.
        if (!source.ReadAt(position, entry.mFileName, nameLength) ||
            !source.ReadAt(position + nameLength, entry.mExtraField, extraLength) ||
            !source.ReadAt(position + nameLength + extraLength, entry.mFileComment, commentLength))
            ZIP_RAISE("incorrect file format, a central directory record goes past the end of the zip");
        position += nameLength + extraLength + commentLength;
        directory.push_back(std::move(entry));
    }

    std::map<std::string, std::string> data;
    // Entries are located through the offset in their central record, so the local headers need
    // not be in directory order.
    for (const DirectoryEntry& entry : directory) {
        char header[kLocalHeaderSize];
        const uint64_t at = entry.mLocalHeaderOffset;
        // The signature is read on its own first, so a wrong one is reported with its value, and
        // only a header that is cut short gets the message below.
        signature = source.ReadAt(at, header, 4) ? Le32(header) : 0;
        if (signature != kLocalHeaderSignature)
            ZIP_RAISE("incorrect file format, signature of local header in zip file is " + std::to_string(signature));
        DirectoryEntry local;
        if (!source.ReadAt(at, header, kLocalHeaderSize) ||
            !source.ReadAt(at + kLocalHeaderSize, local.mFileName, Le16(header + 26)))
            ZIP_RAISE("incorrect file format, the local header of " + entry.mFileName +
                      " goes past the end of the zip");
        local.mCompressionMethod = Le16(header + 8);
        local.mCrc32 = Le32(header + 14);
        local.mCompressedSize = Le32(header + 18);
        local.mUncompressedSize = Le32(header + 22);
        // The local header repeats these fields, and both copies must agree. The checks that
        // follow can therefore look at the central entry alone.
        if (local.mCrc32 != entry.mCrc32 || local.mCompressedSize != entry.mCompressedSize ||
            local.mUncompressedSize != entry.mUncompressedSize ||
            local.mCompressionMethod != entry.mCompressionMethod || local.mFileName != entry.mFileName)
            ZIP_RAISE(MismatchText(local, entry));
        if (entry.mCompressionMethod != 0)
            ZIP_RAISE("the file " + entry.mFileName + " is compressed with method " +
                      std::to_string(entry.mCompressionMethod) + ", only stored files can be read");
        if (entry.mCompressedSize != entry.mUncompressedSize)
            ZIP_RAISE("incorrect file format, the stored file " + entry.mFileName +
                      " has different compressed and uncompressed sizes");

        // The bytes follow the name and the extra field, whatever its length.
        const uint64_t dataStart = at + kLocalHeaderSize + local.mFileName.size() + Le16(header + 28);
        std::string bytes;
        if (!source.ReadAt(dataStart, bytes, entry.mCompressedSize))
            ZIP_RAISE("incorrect file format, the data of " + entry.mFileName + " (" +
                      std::to_string(entry.mCompressedSize) + " bytes) goes past the end of the zip");
        // Agreement between the two headers says nothing about the data, so the checksum is
        // computed over the bytes actually read.
        const uint32_t crc = Crc32(bytes);
        if (crc != entry.mCrc32)
            ZIP_RAISE("incorrect crc32 of " + entry.mFileName + ": the data gives " + std::to_string(crc) +
                      ", the headers say " + std::to_string(entry.mCrc32));
        data.emplace(entry.mFileName, std::move(bytes));
    }

    // Nothing is kept from an archive that fails part way.
    for (auto& [name, bytes] : data)
        mData.emplace(name, std::move(bytes));
    // Appended behind entries from earlier AddFile or Read calls. The strings are moved, not
    // copied.
    mDirectory.insert(mDirectory.end(), std::make_move_iterator(directory.begin()),
                      std::make_move_iterator(directory.end()));
    return *this;
}

// The first loop only computes and checks; the second one writes. The outcome is reported through
// the stream state, so a caller has to test the returned stream.
std::ostream& Write(std::ostream& stream, const ZipFile& zip)
{
    // The whole layout is checked before the first byte goes out, so a
    // refused archive leaves nothing half written in the stream.
    std::vector<uint32_t> offsets;
    offsets.reserve(zip.mDirectory.size());
    uint64_t offset = 0;
    uint64_t centralSize = 0;
    std::string tooLarge;
    for (const DirectoryEntry& entry : zip.mDirectory) {
        const auto data = zip.mData.find(entry.mFileName);
        if (data == zip.mData.end())
            ZIP_RAISE("ZipFile is corrupted, a directory entry does not exist in datas");
        // The header will state mCompressedSize while the offsets are summed from the real data.
        // If the two differed, a reader stepping from header to header would land in the wrong
        // place.
        if (data->second.size() != entry.mCompressedSize)
            ZIP_RAISE("ZipFile is corrupted, the size of the directory entry " + entry.mFileName +
                      " differs from its datas");
        // The loop goes on after noting a limit, so a later entry without matching bytes still
        // throws and takes precedence over the format refusal.
        if (entry.mFileName.size() > kMaxFieldLength || entry.mExtraField.size() > kMaxFieldLength ||
            entry.mFileComment.size() > kMaxFieldLength)
            tooLarge = "the name, extra field or comment of " + entry.mFileName.substr(0, 64) + " is too long";
        if (offset > kMaxSize && tooLarge.empty())
            tooLarge = "the local header of " + entry.mFileName + " starts past " + std::to_string(kMaxSize);
        // Stays parallel to mDirectory by index. The cast can only cut off digits when tooLarge is
        // already set, and then the offsets are not used.
        offsets.push_back(static_cast<uint32_t>(offset));
        offset += kLocalHeaderSize + entry.mFileName.size() + data->second.size();
        centralSize +=
            kCentralHeaderSize + entry.mFileName.size() + entry.mExtraField.size() + entry.mFileComment.size();
    }
    if (tooLarge.empty())
        tooLarge = CheckLimits(zip.mDirectory.size(), offset, centralSize);
    if (!tooLarge.empty()) {
        NV_LOG_LOC(kCategory, kLogError, "The ZipFile is not written, it does not fit the zip format: ", tooLarge);
        // Throws instead of returning if the caller has enabled exceptions for failbit on this
        // stream.
        stream.setstate(std::ios_base::failbit);
        return stream;
    }

    // Seeking does not shorten a stream that already holds more bytes than the archive;
    // WriteToFile opens its file truncated.
    stream.seekp(0, std::ios_base::beg);
    for (const DirectoryEntry& entry : zip.mDirectory) {
        // Stops at the first failed write, for example on a full disk, instead of going through
        // the remaining entries.
        if (!stream)
            return stream;
        const std::string header = LocalHeader(entry);
        stream.write(header.data(), static_cast<std::streamsize>(header.size()));
        // The lookup needs no test, because the first loop found bytes for every entry.
        const std::string& bytes = zip.mData.find(entry.mFileName)->second;
        stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    std::string tail;
    tail.reserve(centralSize + kEndRecordSize);
    for (size_t i = 0; i < zip.mDirectory.size(); ++i)
        AppendCentralHeader(tail, zip.mDirectory[i], offsets[i]);
    // After the signature come the two disk numbers, the entry count twice, the size and start of
    // the central directory, and the comment length: 22 bytes. By now offset is the end of the
    // last entry's data, which is where the directory begins. For one entry with a 5-byte name and
    // 10 data bytes, the size is 51, the start is 45 and the archive takes 45 + 51 + 22 = 118
    // bytes.
    Put32(tail, kEndRecordSignature);
    Put16(tail, 0);
    Put16(tail, 0);
    Put16(tail, static_cast<uint16_t>(zip.mDirectory.size()));
    Put16(tail, static_cast<uint16_t>(zip.mDirectory.size()));
    Put32(tail, static_cast<uint32_t>(centralSize));
    Put32(tail, static_cast<uint32_t>(offset));
    Put16(tail, 0);
    stream.write(tail.data(), static_cast<std::streamsize>(tail.size()));
    stream.flush();
    return stream;
}

// Has two ways to fail: false for file system errors and format limits, and the exception from
// Write, passed on, for a ZipFile whose directory and data disagree.
bool WriteToFile(const fs::path& path, const ZipFile& zip)
{
    boost::system::error_code error;
    // The temporary name is in the target's own folder because a rename does not work across file
    // systems. unique_path replaces each percent sign with a random hexadecimal digit.
    const fs::path temporary =
        path.parent_path() / fs::unique_path(path.filename().string() + ".%%%%-%%%%-%%%%.tmp", error);
    if (error) {
        NV_LOG_LOC(kCategory, kLogError, "The zip file ", path.string(), " can not be written: ", error.message());
        return false;
    }
    bool written = false;
    {
        std::ofstream out(temporary.string(), std::ios_base::binary | std::ios_base::trunc);
        if (out) {
            try {
                Write(out, zip);
            } catch (...) {
                // The file is closed and removed before the exception continues, so no partial
                // archive stays behind.
                out.close();
                fs::remove(temporary, error);
                throw;
            }
            // Closing explicitly pushes out the last buffered bytes while an error can still be
            // seen. The failbit that Write sets for an archive past the limits shows up in the
            // same test.
            out.close();
            written = !out.fail();
        }
    }
    if (written) {
        fs::rename(temporary, path, error);
        written = !error;
    }
    if (!written) {
        // A separate error code keeps the reason of a failed rename for the log. It is empty when
        // the writing itself failed, and then no reason is appended.
        boost::system::error_code ignored;
        fs::remove(temporary, ignored);
        NV_LOG_LOC(kCategory, kLogError, "The zip file ", path.string(), " can not be written",
                   error ? ": " + error.message() : std::string());
        return false;
    }
    return true;
}

} // namespace Norvane::zip
