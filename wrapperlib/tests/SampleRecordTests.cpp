/*
 * Checks the byte forms in which FilePathIndexer and AudioSample are stored, and the portable
 * archive both are written with. Exact bytes are compared as hex text, so a change of layout fails
 * here even if writer and reader still agree with each other. The archive reports bad input by
 * throwing ArchiveError, whereas the two record types log one line and fall back to their default
 * state. The damaged records are made by patching a good one at fixed offsets, which have to move
 * along with the layout.
 */
#include "Samples/AudioSample.h"
#include "Samples/FilePathIndexer.h"
#include "Samples/PortableBinaryArchive.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace Norvane::WrapperLib;

namespace {

std::string Hex(const std::string& bytes)
{
    std::string text;
    char buffer[4];
    // The bytes are taken as unsigned char because a negative char would be widened and printed
    // with leading FFs. Two digits, a space and the terminator fill the buffer of 4.
    for (unsigned char c : bytes) {
        std::snprintf(buffer, sizeof(buffer), "%02X ", c);
        text += buffer;
    }
    return text;
}

// 2 + 22 + 3 = 27 bytes, with the version at offset 25 and the flags at 26. The length of the last
// piece is given explicitly because its final zero byte would otherwise end the string early.
const std::string kHeader = std::string("\x01\x16", 2) + "serialization::archive" + std::string("\x01\x0A\x00", 3);

std::string Zeros(size_t n)
{
    return std::string(n, '\0');
}

} // namespace

TEST(PortableArchive, IntegerEncoding)
{
    struct Case {
        int64_t mValue;
        std::string mBytes;
    };
    // An integer is a signed count of bytes followed by its magnitude, lowest byte first, and a
    // negative count marks a negative number. For -300 the count is FE, or -2, and 300 = 0x012C
    // follows as 2C 01. Zero is a lone zero byte.
    const Case cases[] = {
        {0, std::string("\x00", 1)},
        {16, "\x01\x10"},
        {-1, "\xFF\x01"},
        {255, "\x01\xFF"},
        {256, std::string("\x02\x00\x01", 3)},
        {-300, "\xFE\x2C\x01"},
        {INT32_MIN, std::string("\xFC\x00\x00\x00\x80", 5)},
    };
    for (const Case& c : cases) {
        PortableBinaryOArchive out;
        out.WriteInteger(c.mValue);
        // Skips the 27 header bytes that the archive writes before its first value.
        EXPECT_EQ(Hex(out.GetBytes().substr(27)), Hex(c.mBytes)) << c.mValue;
        PortableBinaryIArchive in(out.GetBytes().data(), out.GetBytes().size());
        EXPECT_EQ(in.ReadInteger(8, INT64_MIN, INT64_MAX), c.mValue);
    }
}

TEST(PortableArchive, BigEndianFlagReversesIntegerBytes)
{
    std::string bytes = kHeader + std::string("\x02\x01\x00", 3);
    // With this flag in the header the bytes 01 00 are read highest first, giving 256 instead of
    // 1.
    bytes[26] = '\x40';
    PortableBinaryIArchive in(bytes.data(), bytes.size());
    EXPECT_EQ(in.ReadInteger(4, INT32_MIN, INT32_MAX), 256);
    // Adding the 0x80 bit is refused as early as the constructor, before any value is read.
    bytes[26] = '\xC0';
    EXPECT_THROW(PortableBinaryIArchive(bytes.data(), bytes.size()), ArchiveError);
}

TEST(FilePathIndexer, DefaultStoredFormIsExact)
{
    const FilePathIndexer indexer(-1, -1);
    const std::string bytes = indexer.Serialize();
    // 27 header bytes, 16 bytes of fields and 16 nodes of 262 bytes each: 27 + 16 + 4192 = 4235.
    // The limit of -1 passed in became 16 nodes.
    ASSERT_EQ(bytes.size(), 4235u);
    std::string expected =
        kHeader + std::string("\x00\x00\x00\xFF\x01\xFF\x01\x01\x10\x00\x00\x01\x10\x00\x00\x00", 16);
    // Each unused node is the parent index -1, stored as FF 01, and a zeroed path field of 260
    // bytes.
    for (int i = 0; i < 16; ++i)
        expected += std::string("\xFF\x01", 2) + Zeros(260);
    EXPECT_EQ(Hex(bytes), Hex(expected));

    const FilePathIndexer back(bytes.data(), bytes.size());
    EXPECT_EQ(back.GetCount(), 0);
    EXPECT_EQ(back.GetId(), -1);
    EXPECT_EQ(back.GetParentId(), -1);
    EXPECT_EQ(back.GetMaxPaths(), 16);
    EXPECT_EQ(back.GetNodeCount(), 16u);
}

TEST(FilePathIndexer, RoundTripKeepsEveryByte)
{
    FilePathIndexer indexer(3, 20);
    indexer.SetParentId(1);
    int32_t index = -1;
    ASSERT_TRUE(indexer.AddPath("/data/Samples/Kit", index, -1));
    ASSERT_TRUE(indexer.AddPath("Drums/Acoustic", index, 0));
    const std::string bytes = indexer.Serialize();
    const FilePathIndexer back(bytes.data(), bytes.size());
    EXPECT_EQ(back.GetId(), 3);
    EXPECT_EQ(back.GetParentId(), 1);
    EXPECT_EQ(back.GetCount(), 2);
    EXPECT_EQ(back.GetMaxPaths(), 20);
    EXPECT_EQ(back.GetNodePath(1), "Drums/Acoustic");
    EXPECT_EQ(back.GetNodeParentIndex(1), 0);
    EXPECT_EQ(back.Serialize(), bytes);
}

TEST(FilePathIndexer, AddAndSetPaths)
{
    FilePathIndexer indexer(5, 0);
    EXPECT_EQ(indexer.GetMaxPaths(), 16);
    int32_t index = -1;
    ASSERT_TRUE(indexer.AddPath("/data/Samples/./Kit/../Drums", index, -1));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(indexer.GetNodePath(0), "/data/Samples/Drums");
    // Adding the same path under the same parent returns the existing entry. The comparison
    // includes the parent, so the same path under parent 2 becomes entry 1.
    ASSERT_TRUE(indexer.AddPath("/data/Samples/./Kit/../Drums", index, -1));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(indexer.GetCount(), 1);
    ASSERT_TRUE(indexer.AddPath("/data/Samples/Drums", index, 2));
    EXPECT_EQ(index, 1);

    // The two calls have different limits: AddPath refuses 259 characters, while SetPath takes
    // them and refuses 260, which would leave no room for a terminator in the 260-byte field. A
    // refused AddPath sets the index to -1.
    const std::string long259(259, 'a');
    EXPECT_FALSE(indexer.AddPath(long259, index, -1));
    EXPECT_EQ(index, -1);
    EXPECT_TRUE(indexer.SetPath(1, long259, -1));
    EXPECT_FALSE(indexer.SetPath(1, std::string(260, 'a'), -1));

    // Clearing entry 0 keeps entry 1 (still in use) inside the used range.
    EXPECT_TRUE(indexer.SetPath(0, "", -1));
    EXPECT_EQ(indexer.GetCount(), 2);
    EXPECT_TRUE(indexer.SetPath(1, "x", -1));
    // The new path goes into the cleared entry 0, so the count stays at 2.
    EXPECT_TRUE(indexer.AddPath("/y", index, -1));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(indexer.GetCount(), 2);
    // Clearing the last used entry does shrink the range, as nothing in use lies behind it.
    EXPECT_TRUE(indexer.SetPath(1, "", -1));
    EXPECT_EQ(indexer.GetCount(), 1);
    EXPECT_TRUE(indexer.SetPath(0, "", -1));
    EXPECT_EQ(indexer.GetCount(), 0);

    // Sixteen paths fill this indexer even though 32 were asked for, and the next one is refused.
    FilePathIndexer full(0, 32);
    for (int i = 0; i < 16; ++i)
        ASSERT_TRUE(full.AddPath("/p" + std::to_string(i), index, -1));
    EXPECT_FALSE(full.AddPath("/p16", index, -1));
    EXPECT_EQ(index, -1);
}

TEST(FilePathIndexer, NormalizePath)
{
    // A ".." removes the name before it and is kept when no name is left: in a/b/../../.. the
    // first two use up b and a, and the third remains. Backslashes come out as slashes, and a
    // trailing slash is dropped.
    const std::pair<const char*, const char*> cases[] = {
        {"a/./b", "a/b"}, {"a/b/../c", "a/c"}, {"../a", "../a"},       {"a/..", ""},
        {".", "."},       {"/x/y/", "/x/y"},   {"a\\b\\..\\c", "a/c"}, {"a/b/../../..", ".."},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(NormalizePath(in), out) << in;
}

TEST(FilePathIndexer, CanonicalPathResolvesTheExistingPart)
{
    const std::string folder = PvTest::ScratchFolder();
    boost::filesystem::create_directories(folder + "/canon/real");
    // canonical() needs a path that exists, so the part on disk is resolved through the file
    // system and the missing rest is only normalised and appended.
    EXPECT_EQ(CanonicalPath(folder + "/canon/real/../real/missing/./x.wav"),
              boost::filesystem::canonical(folder + "/canon/real").string() + "/missing/x.wav");
}

// Stored forms that cannot be decoded, or that break the indexer's invariants,
// leave an unusable indexer (id -1) and one error line; nothing is read past the end.
TEST(FilePathIndexer, UndecodableStoredForms)
{
    // The id is 2 so that the -1 of a failed decode cannot be mistaken for the stored id.
    const FilePathIndexer source(2, -1);
    const std::string good = source.Serialize();
    // Offsets: header 0..26, preamble 27..28, count 29, id 30..31, parentId 32..33, maxPaths 34..35,
    // list preamble 36..37, node count 38..39, item version 40, node preamble 41..42, first node 43.
    auto patched = [&](size_t at, const std::string& with) {
        std::string bytes = good;
        bytes.replace(at, with.size(), with);
        return bytes;
    };
    std::string unterminated = good;
    // Offsets 43 and 44 hold the parent index of the first node, so its path starts at 45. Filling
    // all 260 bytes leaves no terminator.
    unterminated.replace(45, 260, std::string(260, 'x'));
    struct Case {
        const char* mName;
        std::string mBytes;
        const char* mLogged;
    };
    // In "count above nodes" the single zero byte of the count becomes the two bytes 01 11, which
    // is 17 against 16 nodes. The wide count and the huge node count announce 5 and 8 bytes, more
    // than those fields can take.
    const Case cases[] = {
        {"signature", "\x01\x16" + std::string("serialization::archivX") + good.substr(24), "invalid signature"},
        {"version 11", patched(25, "\x0B"), "unsupported version"},
        {"short", good.substr(0, 1000), "input stream error"},
        {"empty", std::string(), "input stream error"},
        {"wide count", patched(29, "\x05"), "integer cannot be represented"},
        {"count above nodes", good.substr(0, 29) + "\x01\x11" + good.substr(30), "invalid path count"},
        {"huge node count", patched(38, "\x08"), "integer cannot be represented"},
        {"no terminator", unterminated, "path without terminator"},
    };
    for (const Case& c : cases) {
        PvTest::LogCapture log;
        const FilePathIndexer decoded(c.mBytes.data(), c.mBytes.size());
        EXPECT_EQ(decoded.GetId(), -1) << c.mName;
        EXPECT_EQ(decoded.GetCount(), 0) << c.mName;
        EXPECT_EQ(decoded.GetNodeCount(), 16u) << c.mName;
        EXPECT_TRUE(log.Contains(std::string("[FILE PATH INDEXER]: Unable to deserialize indexer data, boost "
                                             "exception: ") +
                                 c.mLogged))
            << c.mName << ": " << log.All();
    }
}

TEST(FilePathIndexer, StoredNodeCountWins)
{
    FilePathIndexer three(1, 3);
    std::string bytes = three.Serialize();
    // Offset 34 holds the byte count and 35 the value, so this raises the stored limit from 3 to
    // 16 while the node list keeps its 3 entries.
    bytes[35] = '\x10'; // maxPaths 16, node list still 3
    const FilePathIndexer decoded(bytes.data(), bytes.size());
    EXPECT_EQ(decoded.GetId(), 1);
    EXPECT_EQ(decoded.GetMaxPaths(), 16);
    EXPECT_EQ(decoded.GetNodeCount(), 3u);
}

TEST(AudioSample, DefaultRecordRoundTrip)
{
    const std::string bytes = SerializeAudioSample(AudioSample());
    ASSERT_EQ(bytes.size(), 290u);
    // After the header and 2 preamble bytes come 256 bytes of path, then the length 0 and the two
    // indexes, both -1.
    EXPECT_EQ(Hex(bytes), Hex(kHeader + std::string(2, '\0') + Zeros(256) + std::string("\x00\xFF\x01\xFF\x01", 5)));
    EXPECT_TRUE(DeserializeAudioSample(bytes) == AudioSample());
}

TEST(AudioSample, RecordLayout)
{
    AudioSample sample;
    sample.SetPath(std::string("Drums/kick.wav"));
    sample.mIndexerId = 1;
    sample.mPathIndex = 0;
    const std::string bytes = SerializeAudioSample(sample);
    // The path has 14 characters, so 242 zeros fill its field up to 256. Then follow the length 14
    // as 01 0E, the indexer id 1 as 01 01 and the path index 0 as a single byte.
    EXPECT_EQ(Hex(bytes), Hex(kHeader + std::string(2, '\0') + "Drums/kick.wav" + Zeros(242) +
                              std::string("\x01\x0E\x01\x01\x00", 5)));
    const AudioSample back = DeserializeAudioSampleBytes(bytes.data(), bytes.size());
    EXPECT_EQ(back.GetPath(), "Drums/kick.wav");
    EXPECT_EQ(back.mIndexerId, 1);
    EXPECT_EQ(back.mPathIndex, 0);

    AudioSample longPath;
    // A path that is too long is cut and not refused: 255 characters are kept of the 256-byte
    // field.
    longPath.SetPath(std::string(300, 'p'));
    EXPECT_EQ(longPath.mPath.mLength, 255u);
    EXPECT_EQ(longPath.GetPath(), std::string(255, 'p'));
}

TEST(AudioSample, UndecodableRecordsGiveTheDefault)
{
    AudioSample sample;
    sample.SetPath(std::string("Drums/kick.wav"));
    sample.mIndexerId = 1;
    sample.mPathIndex = 0;
    const std::string good = SerializeAudioSample(sample);
    auto patched = [&](size_t at, const std::string& with) {
        std::string bytes = good;
        bytes.replace(at, with.size(), with);
        return bytes;
    };
    struct Case {
        const char* mName;
        std::string mBytes;
        const char* mLogged;
    };
    // The path length starts at 27 + 2 + 256 = 285. A length of 32 runs past the 14 characters
    // stored, and 256 is more than the 255 a path can have; both are refused although the integers
    // themselves are readable.
    const Case cases[] = {
        {"empty", std::string(), "input stream error"},
        {"wide length", patched(285, "\x09"), "integer cannot be represented"},
        {"length past text", patched(285, "\x01\x20"), "invalid path length"},
        {"length beyond buffer", patched(285, "\x02\x00\x01"), "invalid path length"},
        {"short", good.substr(0, 200), "input stream error"},
    };
    for (const Case& c : cases) {
        PvTest::LogCapture log;
        const AudioSample decoded = DeserializeAudioSampleBytes(c.mBytes.data(), c.mBytes.size());
        EXPECT_TRUE(decoded == AudioSample()) << c.mName;
        EXPECT_EQ(decoded.GetPath(), "") << c.mName;
        EXPECT_TRUE(log.Contains(std::string("[AudioSample]: Unable to deserialize audio sample data, boost "
                                             "exception: ") +
                                 c.mLogged))
            << c.mName << ": " << log.All();
    }
}
