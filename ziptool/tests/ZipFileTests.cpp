/*
 * Checks the in-memory ZipFile and its byte format by building small archives, turning them into
 * bytes and reading them back. Two containers carry the state: mData maps a name to its bytes,
 * mDirectory holds the records in the order of the calls, and several tests make the two disagree.
 * The damage tests patch one fixed two-entry archive at hard-coded offsets, so a change to the
 * written layout must be carried into those offsets too. Failures show as a false result, a failed
 * stream or a CException, and the tests pin down which one applies where.
 */
#include "CException.h"
#include "ZipFile.h"
#include "ZipTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ZipTest;
using Norvane::zip::DirectoryEntry;
using Norvane::zip::ZipFile;

namespace {

// Two entries: "a" holding "abc" and "bb" holding "hello".
// Local headers at 0 and 34, central records at 71 and 118, end record at 166.
constexpr size_t kLocal2 = 34;
// Each offset is the previous one plus the record in between. A local header takes 30 bytes plus
// name and data, so the second entry ends at 34 + 30 + 2 + 5 = 71. A central record takes 46 bytes
// plus the name: 71 + 46 + 1 = 118 and 118 + 46 + 2 = 166.
constexpr size_t kCentral1 = 71;
constexpr size_t kCentral2 = 118;
constexpr size_t kEnd = 166;

// Builds the archive that the offsets above describe. The size check, 166 + 22 bytes of end record
// = 188, reports a shifted layout before a patch at a stale offset gives a confusing result.
std::string TwoEntryArchive()
{
    ZipFile zip;
    EXPECT_TRUE(Add(zip, "a", "abc"));
    EXPECT_TRUE(Add(zip, "bb", "hello"));
    std::string bytes = ToBytes(zip);
    EXPECT_EQ(bytes.size(), 188u);
    return bytes;
}

// The ZIP64 end record (56 bytes, its fields left 0) and its locator (20 bytes).
std::string Zip64Records()
{
    std::string records(56 + 20, '\0');
    // Stored low byte first, the two values begin with the letters "PK", as the other record
    // signatures do.
    Set32(records, 0, 0x06064B50);
    Set32(records, 56, 0x07064B50);
    return records;
}

} // namespace

// Fields are read at absolute offsets, so one that is moved, widened or dropped shows up here even
// while reader and writer still agree with each other.
TEST(ZipLayout, SingleEntryMatchesTheRecordLayout)
{
    ZipFile zip;
    ASSERT_TRUE(Add(zip, "a", "abc"));
    // Every use of this reference comes before the second Add below, so growth of mDirectory
    // cannot affect the checks.
    const DirectoryEntry& entry = zip.mDirectory.at(0);
    const std::string b = ToBytes(zip);
    // 34 bytes of local header, name and data + 47 of central record + 22 of end record = 103. The
    // test stops here on another size, since the offsets below would then be meaningless.
    ASSERT_EQ(b.size(), 103u);

    const uint32_t crc = 0x352441C2; // CRC-32 of "abc"
    EXPECT_EQ(entry.mCrc32, crc);

    // Local header.
    EXPECT_EQ(b.substr(0, 4), std::string("PK\x03\x04"));
    EXPECT_EQ(Get16(b, 4), 0); // version needed
    EXPECT_EQ(Get16(b, 6), 0); // flags
    EXPECT_EQ(Get16(b, 8), 0); // stored
    EXPECT_EQ(Get16(b, 10), entry.mLastModTime);
    EXPECT_EQ(Get16(b, 12), entry.mLastModDate);
    EXPECT_EQ(Get32(b, 14), crc);
    // Compressed size, then uncompressed size: equal for a stored entry, here the 3 bytes of
    // "abc".
    EXPECT_EQ(Get32(b, 18), 3u);
    EXPECT_EQ(Get32(b, 22), 3u);
    EXPECT_EQ(Get16(b, 26), 1);
    EXPECT_EQ(Get16(b, 28), 0);
    // With an extra field length of 0 the data follows the name directly: "a" at 30, "abc" from 31
    // to 33.
    EXPECT_EQ(b.substr(30, 4), "aabc");

    // Central directory header at 34, 47 bytes.
    EXPECT_EQ(b.substr(34, 4), std::string("PK\x01\x02"));
    EXPECT_EQ(Get16(b, 38), 0); // version made by
    EXPECT_EQ(Get16(b, 40), 0); // version needed
    EXPECT_EQ(Get16(b, 42), 0); // flags
    EXPECT_EQ(Get16(b, 44), 0); // stored
    EXPECT_EQ(Get16(b, 46), entry.mLastModTime);
    EXPECT_EQ(Get16(b, 48), entry.mLastModDate);
    EXPECT_EQ(Get32(b, 50), crc);
    EXPECT_EQ(Get32(b, 54), 3u);
    EXPECT_EQ(Get32(b, 58), 3u);
    EXPECT_EQ(Get16(b, 62), 1);  // name length
    EXPECT_EQ(Get16(b, 64), 0);  // extra field length
    EXPECT_EQ(Get16(b, 66), 0);  // comment length
    EXPECT_EQ(Get16(b, 68), 0);  // disk number start
    EXPECT_EQ(Get16(b, 70), 0);  // internal attributes
    EXPECT_EQ(Get32(b, 72), 0u); // external attributes
    EXPECT_EQ(Get32(b, 76), 0u); // local header offset
    EXPECT_EQ(b[80], 'a');

    // End record at 81.
    EXPECT_EQ(b.substr(81, 4), std::string("PK\x05\x06"));
    // This disk and the disk on which the central directory starts, both 0 for a single-disk
    // archive.
    EXPECT_EQ(Get16(b, 85), 0);
    EXPECT_EQ(Get16(b, 87), 0);
    // Entries on this disk, then entries in total; Read refuses an archive in which the two
    // differ.
    EXPECT_EQ(Get16(b, 89), 1);
    EXPECT_EQ(Get16(b, 91), 1);
    // Size of the central directory, 81 - 34 = 47, followed by its offset.
    EXPECT_EQ(Get32(b, 93), 47u);
    EXPECT_EQ(Get32(b, 97), 34u);
    EXPECT_EQ(Get16(b, 101), 0);

    // A second entry's local header follows the first entry's bytes.
    ASSERT_TRUE(Add(zip, "second", "xyz"));
    // The offset is known as soon as the entry is added, before anything is written: 0 + 30 + 1 +
    // 3 = 34.
    EXPECT_EQ(zip.mDirectory.at(1).mLocalHeaderOffset, 34u);
}

// The bare record is 4 signature bytes and 18 zero bytes. Reading it only logs the message and
// yields an empty ZipFile, whereas plain text or an empty stream raises an exception with the same
// words (CorruptArchivesFailCleanly).
TEST(ZipLayout, EmptyArchiveIsTheBareEndRecord)
{
    const std::string bytes = ToBytes(ZipFile());
    EXPECT_EQ(bytes, std::string("PK\x05\x06", 4) + std::string(18, '\0'));

    LogCapture log;
    const ZipFile read = FromBytes(bytes);
    EXPECT_TRUE(read.mData.empty());
    EXPECT_TRUE(read.mDirectory.empty());
    EXPECT_TRUE(log.Contains("there is no data in this zip, or it is corrupted"));
}

// The time is hour << 11 | minute << 5 | second / 2, the date (year - 1980) << 9 | month << 5 |
// day. 14:07:09 gives 28672 + 224 + 4 = 28900 and loses the odd second; 2024-03-05 gives 22528 +
// 96 + 5 = 22629.
TEST(ZipLayout, DosTimeAndDate)
{
    struct Case {
        int year, month, day, hour, minute, second;
        uint16_t time, date;
    };
    // 2107 is the last year that fits, since 127 fills the 7 year bits. 31 December 1979 gives
    // -512 + 384 + 31 = -97, which wraps to 65439, the same value as 31 December 2107.
    const Case cases[] = {
        {2024, 3, 5, 14, 7, 9, 28900, 22629},
        {1980, 1, 1, 0, 0, 0, 0, 33},
        {2107, 12, 31, 23, 59, 59, 49021, 65439},
        {1979, 12, 31, 0, 0, 1, 0, 65439}, // before the epoch of the form: wraps modulo 65,536
    };
    for (const Case& c : cases) {
        std::tm t{};
        // std::tm counts years from 1900 and months from 0, while the table holds calendar values.
        t.tm_year = c.year - 1900;
        t.tm_mon = c.month - 1;
        t.tm_mday = c.day;
        t.tm_hour = c.hour;
        t.tm_min = c.minute;
        t.tm_sec = c.second;
        EXPECT_EQ(Norvane::zip::DosTime(t), c.time) << c.year;
        EXPECT_EQ(Norvane::zip::DosDate(t), c.date) << c.year;
    }

    ZipFile zip;
    ASSERT_TRUE(Add(zip, "stamped", ""));
    // No time is passed to Add, so only ranges that hold for any date can be checked: the month
    // sits in bits 5 to 8, the day in the low 5 bits.
    const uint16_t date = zip.mDirectory[0].mLastModDate;
    EXPECT_GE((date >> 5) & 15, 1);
    EXPECT_LE((date >> 5) & 15, 12);
    EXPECT_GE(date & 31, 1);
}

TEST(ZipFile, RoundTripKeepsBytesNamesAndOrder)
{
    ZipFile zip;
    // The contents cover what a text-mode or C-string copy would damage: line ends, NUL, 0x1A and
    // an empty entry. The explicit length 4 keeps the bytes after the NUL.
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"zeta", "last by name"},        {"PLAYLIST", "playlists"},
        {"alpha/x", AllByteValues(3)},   {"Bank/Lead", std::string("\r\n\0\x1a", 4)},
        {"\xC3\xA9t\xC3\xA9/empty", ""},
    };
    for (const auto& [name, bytes] : entries)
        ASSERT_TRUE(Add(zip, name, bytes)) << name;

    // Names are compared byte-wise; the directory keeps the order of the calls.
    std::vector<std::string> byName;
    for (const auto& [name, bytes] : zip.mData)
        byName.push_back(name);
    // Upper case sorts before lower case, and the name starting with 0xC3 comes last because
    // std::string compares chars as unsigned values.
    EXPECT_EQ(byName,
              (std::vector<std::string>{"Bank/Lead", "PLAYLIST", "alpha/x", "zeta", "\xC3\xA9t\xC3\xA9/empty"}));

    const ZipFile read = FromBytes(ToBytes(zip));
    // The loop indexes both directories, so their sizes must match first.
    ASSERT_EQ(read.mDirectory.size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const DirectoryEntry& a = zip.mDirectory[i];
        const DirectoryEntry& b = read.mDirectory[i];
        EXPECT_EQ(b.mFileName, entries[i].first);
        EXPECT_EQ(b.mCrc32, a.mCrc32);
        EXPECT_EQ(b.mCompressedSize, a.mCompressedSize);
        EXPECT_EQ(b.mLastModTime, a.mLastModTime);
        EXPECT_EQ(b.mLastModDate, a.mLastModDate);
        EXPECT_EQ(b.mLocalHeaderOffset, a.mLocalHeaderOffset);
        EXPECT_EQ(read.mData.at(entries[i].first), entries[i].second);
    }
    // Times and offsets survive the reading too, so a second writing gives identical bytes.
    EXPECT_EQ(ToBytes(read), ToBytes(zip));
}

TEST(ZipFile, AddFileTakesTheWholeStreamWhateverItsPosition)
{
    std::stringstream stream;
    stream << "hello world";
    std::string skipped(6, '\0');
    // Moves the read position to 6, in front of "world"; an add that started from the current
    // position would store only that word.
    stream.read(skipped.data(), 6);

    ZipFile zip;
    ASSERT_TRUE(zip.AddFile("greeting", stream));
    EXPECT_EQ(zip.mData.at("greeting"), "hello world");
}

// The first bytes win on a duplicate name: the second add returns false and touches neither mData
// nor mDirectory.
TEST(ZipFile, AddingAPresentNameChangesNothing)
{
    ZipFile zip;
    ASSERT_TRUE(Add(zip, "a", "first"));
    LogCapture log;
    EXPECT_FALSE(Add(zip, "a", "second"));
    EXPECT_TRUE(log.Contains("This file a is already in the ZipFile"));
    EXPECT_EQ(zip.mData.at("a"), "first");
    EXPECT_EQ(zip.mDirectory.size(), 1u);
}

namespace {

// Keeps the default seekoff of std::streambuf, which reports failure with -1, so the size of such
// a stream cannot be found out.
class NoSeekBuffer : public std::streambuf {};

// A buffer whose end lies at a given offset but that delivers only `available` bytes.
class SizedBuffer : public std::streambuf {
  public:
    // `size` is what a seek to the end reports, `available` what one read can deliver. Choosing
    // them apart imitates a huge or a cut-off stream without allocating its bytes.
    SizedBuffer(std::streamoff size, std::streamsize available) : mSize(size), mAvailable(available) {}

  protected:
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override
    {
        // No position is tracked: a seek from the start or from the current place returns the
        // offset itself. The size therefore shows only in the result of a seek to the end, and
        // tellg gives 0.
        return dir == std::ios_base::end ? pos_type(mSize + off) : pos_type(off);
    }
    pos_type seekpos(pos_type pos, std::ios_base::openmode) override { return pos; }
    std::streamsize xsgetn(char* out, std::streamsize n) override
    {
        // A short count makes istream::read set its eof and fail bits. mAvailable is not reduced,
        // so a further read would deliver the same number again.
        const std::streamsize given = std::min(n, mAvailable);
        std::fill(out, out + given, 'x');
        return given;
    }

  private:
    std::streamoff mSize;
    std::streamsize mAvailable;
};

} // namespace

// Each case gets a new ZipFile with one good entry, is optionally brought into a special state,
// and must then refuse one add with the expected log record while both containers stay as they
// were.
TEST(ZipFile, RefusedAddLeavesNoOrphanBytes)
{
    struct Case {
        const char* what;
        // Runs before the state is recorded for comparison; nullptr when the case needs no special
        // state.
        std::function<void(ZipFile&)> prepare;
        std::string name;
        std::function<bool(ZipFile&, const std::string&)> add;
        const char* logged;
    };
    auto fromText = [](ZipFile& zip, const std::string& name) { return Add(zip, name, "content"); };
    const Case cases[] = {
        {"name longer than 65,535 bytes", nullptr, std::string(65536, 'n'), fromText, "a zip entry name holds at most"},
        {"stream that cannot seek", nullptr, "noseek",
         [](ZipFile& zip, const std::string& name) {
             NoSeekBuffer plain;
             std::istream stream(&plain);
             return zip.AddFile(name, stream);
         },
         "its stream can not be read"},
        {"stream of 5 GiB", nullptr, "huge",
         [](ZipFile& zip, const std::string& name) {
             // 5 << 30 = 5368709120 is above the 32-bit limit of 4294967295. The shift is done in
             // streamoff because the value does not fit an int. With 0 bytes available, the
             // claimed size alone has to cause the refusal.
             SizedBuffer buffer(std::streamoff(5) << 30, 0);
             std::istream stream(&buffer);
             return zip.AddFile(name, stream);
         },
         "a zip entry holds at most 4294967295"},
        {"stream shorter than it claims", nullptr, "short",
         [](ZipFile& zip, const std::string& name) {
             // Claims 100 bytes but delivers 10, so the shortfall shows only while reading.
             SizedBuffer buffer(100, 10);
             std::istream stream(&buffer);
             return zip.AddFile(name, stream);
         },
         "its stream ended before 100 bytes were read"},
        {"directory entry without bytes",
         [](ZipFile& zip) {
             // The mismatch lies in an older entry, not in the one being added: Add refuses "new"
             // because "ghost" has no bytes in mData.
             DirectoryEntry ghost;
             ghost.mFileName = "ghost";
             zip.mDirectory.push_back(ghost);
         },
         "new", fromText, "This file ghost is in the directories entry but not in the data map"},
        {"65,535 entries already",
         [](ZipFile& zip) {
             // Names go into both containers, so the check for entries without bytes finds nothing
             // and the entry count is what refuses the add. The numbers cannot collide with
             // "kept".
             for (int i = 0; i < 65535; ++i) {
                 DirectoryEntry entry;
                 entry.mFileName = std::to_string(i);
                 zip.mData.emplace(entry.mFileName, std::string());
                 zip.mDirectory.push_back(entry);
             }
         },
         "one more", fromText, "the most a zip archive can hold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZipFile zip;
        ASSERT_TRUE(Add(zip, "kept", "bytes"));
        if (c.prepare)
            c.prepare(zip);
        // Recorded after prepare, so that its changes are not mistaken for effects of the refused
        // add.
        const auto data = zip.mData;
        const size_t entries = zip.mDirectory.size();
        LogCapture log;
        EXPECT_FALSE(c.add(zip, c.name));
        EXPECT_TRUE(log.Contains(c.logged));
        EXPECT_EQ(zip.mData, data);
        EXPECT_EQ(zip.mDirectory.size(), entries);
        // The name stays free for a later, sound attempt.
        if (c.name.size() <= 65535 && c.prepare == nullptr) {
            // Only unprepared cases can be retried: the others still hold the state that caused
            // the refusal, and the overlong name would be refused again.
            EXPECT_TRUE(Add(zip, c.name, "later"));
        }
    }
}

// Three causes end in different ways: containers that disagree raise an exception, too many
// entries set the fail state of the returned stream and log, and a device error shows in the
// stream.
TEST(ZipWrite, ArchiveThatCannotBeWrittenFails)
{
    {
        SCOPED_TRACE("directory entry without bytes");
        ZipFile zip;
        ASSERT_TRUE(Add(zip, "a", "abc"));
        zip.mData.clear();
        std::ostringstream out;
        try {
            Norvane::zip::Write(out, zip);
            ADD_FAILURE() << "no exception";
        } catch (const Norvane::CException& e) {
            // rfind with start position 0 can match only at the beginning, so == 0 means "starts
            // with"; text after the prefix is left open.
            EXPECT_EQ(std::string(e.what()).rfind("ZipFile is corrupted, a directory entry does not exist in datas", 0),
                      0u);
        }
        // The mismatch is found before the first byte goes out, so the caller's stream holds no
        // partial archive.
        EXPECT_TRUE(out.str().empty());
    }
    {
        SCOPED_TRACE("more entries than the end record can count");
        ZipFile zip;
        // 65,536 is one more than the 16-bit count in the end record can express.
        for (int i = 0; i < 65536; ++i) {
            DirectoryEntry entry;
            entry.mFileName = std::to_string(i);
            zip.mData.emplace(entry.mFileName, std::string());
            zip.mDirectory.push_back(entry);
        }
        LogCapture log;
        std::ostringstream out;
        EXPECT_TRUE(Norvane::zip::Write(out, zip).fail());
        EXPECT_TRUE(out.str().empty());
        EXPECT_TRUE(log.Contains("it has 65536 entries, at most 65535 fit"));
    }
    {
        SCOPED_TRACE("device full");
        ZipFile zip;
        ASSERT_TRUE(Add(zip, "a", "abc"));
        // On Linux this device opens normally and fails writes with "no space left". A small
        // archive can wait in the ofstream's buffer, so the error reaches the returned stream only
        // once Write has flushed it.
        std::ofstream full("/dev/full", std::ios_base::binary);
        ASSERT_TRUE(full.is_open());
        EXPECT_FALSE(Norvane::zip::Write(full, zip).good());
    }
}

// Covers a replaced file, two targets that cannot be written and an archive that cannot be
// serialized; the listing at the end shows that none of them leaves a temporary file.
TEST(ZipWrite, WriteToFileReplacesOnlyWhenComplete)
{
    ScratchFolder scratch;
    ZipFile zip;
    ASSERT_TRUE(Add(zip, "a", "abc"));

    const fs::path target = scratch / "bundle.zip";
    WriteFile(target, "previous content");
    ASSERT_TRUE(Norvane::zip::WriteToFile(target, zip));
    EXPECT_EQ(ReadFile(target), ToBytes(zip));

    LogCapture log;
    // The parent folder is not created on the way, which the final listing confirms as well.
    EXPECT_FALSE(Norvane::zip::WriteToFile(scratch / "missing" / "bundle.zip", zip));
    const fs::path folder = scratch / "a folder";
    fs::create_directories(folder);
    EXPECT_FALSE(Norvane::zip::WriteToFile(folder, zip));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(log.Contains("can not be written"));

    // A copy is damaged so that `zip` can still supply the expected content of the target after
    // the exception.
    ZipFile broken = zip;
    broken.mData.clear();
    EXPECT_THROW(Norvane::zip::WriteToFile(target, broken), Norvane::CException);
    EXPECT_EQ(ReadFile(target), ToBytes(zip));

    // Nothing but the bundle and the folder are left behind.
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(scratch.Path()))
        names.push_back(item.path().filename().string());
    // directory_iterator gives no particular order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a folder", "bundle.zip"}));
}

TEST(ZipRead, LocalExtraFieldIsHonouredAndOffsetsAreRewritten)
{
    // Give the first entry a 4-byte local extra field, as other tools write.
    std::string bytes = TwoEntryArchive();
    // Offset 31 is just behind the one-letter name (30 + 1). The explicit length is needed because
    // the inserted bytes contain NULs.
    bytes.insert(31, "\xAA\xBB\x00\x00", 4);
    Set16(bytes, 28, 4);
    // Everything after the insertion moved by 4, so the second entry's recorded offset becomes 38
    // and, in the next line, the central directory's becomes 75. The first local header stays at
    // 0.
    Set32(bytes, kCentral2 + 4 + 42, kLocal2 + 4);
    Set32(bytes, kEnd + 4 + 16, kCentral1 + 4);

    const ZipFile read = FromBytes(bytes);
    EXPECT_EQ(read.mData.at("a"), "abc");
    EXPECT_EQ(read.mData.at("bb"), "hello");
    EXPECT_EQ(read.mDirectory.at(1).mLocalHeaderOffset, kLocal2 + 4);

    // Written again without the extra field, the offsets follow the new layout.
    const std::string rewritten = ToBytes(read);
    EXPECT_EQ(rewritten.size(), 188u);
    EXPECT_EQ(Get32(rewritten, kCentral2 + 42), kLocal2);
    EXPECT_EQ(FromBytes(rewritten).mData, read.mData);
}

TEST(ZipRead, WrongCentralOffsetIsLoggedAndReadAnyway)
{
    std::string bytes = TwoEntryArchive();
    // The real position is 71. Read takes the position it reached by parsing and uses this field
    // only for a comparison, so a wrong value costs a log record, not the data.
    Set32(bytes, kEnd + 16, 5);
    LogCapture log;
    const ZipFile read = FromBytes(bytes);
    EXPECT_EQ(read.mData.size(), 2u);
    EXPECT_TRUE(log.Contains("the position of the central directory computed by parsing the file and the one using "
                             "the end central dir are different"));
}

// Most damage that targets a later check is made in the local header and the central record alike,
// because a difference between them is an error of its own, as the last case shows with only the
// local CRC changed to 7.
TEST(ZipRead, CorruptArchivesFailCleanly)
{
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        std::string message; // start of the exception text
    };
    // The number after this text is the value found where the end signature was expected. Turning
    // the second local header's "P" (0x50) into "X" (0x58) raises 67324752 to 67324760; the cases
    // with a length past the end give 0.
    const std::string endScan = "incorrect file format, signature of end dir central in zip file is ";
    const Case cases[] = {
        {"not a zip", [](std::string& b) { b = "just some text, long enough to be anything"; },
         "there is no data in this zip, or it is corrupted"},
        {"empty file", [](std::string& b) { b.clear(); }, "there is no data in this zip, or it is corrupted"},
        {"data byte changed", [](std::string& b) { b[31] ^= 0x01; }, "incorrect crc32 of a: the data gives "},
        {"CRC changed in both headers",
         [](std::string& b) {
             // The CRC lies at 14 in the local header and at 16 in the central record. With both
             // equal, only the CRC computed from the data, 0x352441C2 = 891568578, can expose the
             // change.
             Set32(b, 14, 0x12345678);
             Set32(b, kCentral1 + 16, 0x12345678);
         },
         "incorrect crc32 of a: the data gives 891568578, the headers say 305419896"},
        {"size past the end in both headers",
         [](std::string& b) {
             // Compressed and uncompressed size in both headers. 0xFFFFFF00 is far beyond the 188
             // bytes but differs from 0xFFFFFFFF, which would mark a ZIP64 size.
             for (size_t at : {size_t(kLocal2 + 18), size_t(kLocal2 + 22), kCentral2 + 20, kCentral2 + 24})
                 Set32(b, at, 0xFFFFFF00);
         },
         endScan + "0"},
        {"local header offset past the end", [](std::string& b) { Set32(b, kCentral2 + 42, 100000); },
         "incorrect file format, signature of local header in zip file is 0"},
        {"local header offset at another signature", [](std::string& b) { Set32(b, kCentral2 + 42, kCentral1); },
         "incorrect file format, signature of local header in zip file is 33639248"},
        {"name length past the end", [](std::string& b) { Set16(b, kCentral2 + 28, 0xFFFF); }, endScan + "0"},
        {"second local signature broken", [](std::string& b) { b[kLocal2] = 'X'; }, endScan + "67324760"},
        {"end record on disk 1", [](std::string& b) { Set16(b, kEnd + 4, 1); },
         "We dont support more than one disk, this disk id is 1the central dir records start on disk 0"},
        {"record counts differ", [](std::string& b) { Set16(b, kEnd + 10, 3); },
         "We dont support more than one disk, this disk id is ("},
        {"end record lists fewer records",
         [](std::string& b) {
             // Both counts become 1, so they agree and pass the disk check; the comparison with
             // the 2 records in the directory fails instead.
             Set16(b, kEnd + 8, 1);
             Set16(b, kEnd + 10, 1);
         },
         "incorrect file format, the end of central directory lists 1 records but the central directory holds 2"},
        {"deflated entry",
         [](std::string& b) {
             // Only the method field changes, the data is still plain "abc": the refusal rests on
             // the field.
             Set16(b, 8, 8);
             Set16(b, kCentral1 + 10, 8);
         },
         "the file a is compressed with method 8, only stored files can be read"},
        {"stored sizes differ",
         [](std::string& b) {
             // Only the uncompressed size becomes 2; the compressed one stays 3, which a stored
             // entry cannot have.
             Set32(b, 22, 2);
             Set32(b, kCentral1 + 24, 2);
         },
         "incorrect file format, the stored file a has different compressed and uncompressed sizes"},
        {"ZIP64 end record and locator before the end record", [](std::string& b) { b.insert(kEnd, Zip64Records()); },
         "ZIP64 archives are not supported"},
        {"ZIP64 sizes in a local header",
         [](std::string& b) {
             // 0xFFFFFFFF in a size field means that the real size is in a ZIP64 extra field.
             Set32(b, 18, 0xFFFFFFFF);
             Set32(b, 22, 0xFFFFFFFF);
             b.insert(kEnd, Zip64Records());
         },
         "ZIP64 archives are not supported"},
        {"local CRC differs from the central one", [](std::string& b) { Set32(b, 14, 7); },
         "incorrect local header always <local value>[<directory value>]\n" + std::string(284, ' ') +
             "crc32, compressedsize, uncompressed, compressmethod, filename \n7[891568578]\n3[3]\n3[3]\n0[0]\na[a]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = TwoEntryArchive();
        c.damage(bytes);
        std::istringstream in(bytes);
        ZipFile zip;
        // An entry from before the failed Read must survive it, so the sizes below are 1 and not
        // 0.
        ASSERT_TRUE(Add(zip, "kept", "before"));
        try {
            zip.Read(in);
            ADD_FAILURE() << "no exception";
        } catch (const Norvane::CException& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
        // Nothing of the damaged archive is kept.
        EXPECT_EQ(zip.mData.size(), 1u);
        EXPECT_EQ(zip.mDirectory.size(), 1u);
    }
}

TEST(ZipRead, EveryTruncationFails)
{
    // Tries the lengths 0 to 187. Even the loss of the very last byte, half of the zero comment
    // length, has to raise an exception.
    const std::string bytes = TwoEntryArchive();
    for (size_t length = 0; length < bytes.size(); ++length)
        EXPECT_THROW(FromBytes(bytes.substr(0, length)), Norvane::CException) << "length " << length;
}
