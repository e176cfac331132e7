/*
 * Checks the text form of presets, playlists, file lists and the favourite flag by saving to and
 * loading from string streams. Save and Load wrap the preset stream functions, so a test states a
 * preset or a text and checks the other side. Literal strings pin the exact output, while
 * ArchiveText spells out older, newer or damaged layouts field by field. The order of numbers
 * matters throughout: a type's header is written once per archive, at its first use. Broken input
 * must end in ArchiveError, a too new version in a plain std::runtime_error.
 */
#include "Preset/PresetData.h"
#include "Preset/PresetTextArchive.h"
#include "PresetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

using namespace Norvane::JuceNorvaneLib;
using Archive::ArchiveError;
using PresetTest::ArchiveText;

namespace {

// Fills the preset whose saved text is kSoftPadText, so a change here must be matched there. Sound
// designer, comment, child lists and metadata stay unset to show how empty members are written.
PresetData SoftPad()
{
    PresetData preset;
    preset.mId.mName = "Soft Pad";
    preset.mId.mPack = "My Bank";
    preset.mId.mInstrumentId = 5;
    preset.mId.mType = "Pad";
    preset.mId.mCharacteristics = {"Warm"};
    preset.mId.mLastSaveTime = 100;
    preset.mId.mProductVersion = "1.2.0";
    preset.mFloatValues = {{"Cutoff", 0.5f}, {"Gain", 0.7f}};
    preset.mStringValues = {{"Wave", "Saw"}};
    return preset;
}

// A string is its byte count, a space and the bytes, so an empty one leaves two spaces in a row.
// Floats have eight significant digits: 0.7f, about 0.699999988, becomes 0.69999999. The Wave list
// starts with its count 1 and not with a 0 0 header, because the empty metadata map of the same
// type has already written that.
const std::string kSoftPadText =
    "22 serialization::archive 10 0 7 0 7 8 Soft Pad 7 My Bank 5 0  3 Pad 0 0 1 0 4 Warm 0 0 0  100 5 1.2.0 0 0 0 0 "
    "-1 0 0 0  0 0 0 0 0 0 0 7 0 0 0 0 0 0 2 0 0 0 6 Cutoff 0.5 4 Gain 0.69999999 1 0 0 0 4 Wave 3 Saw\n";

std::string Save(const PresetData& preset)
{
    std::ostringstream out;
    SavePresetDataToStream(out, preset);
    return out.str();
}

// Reads into a default preset, so members that an old version lacks show their defaults. Errors
// pass through to the caller, which the EXPECT_THROW tests rely on.
PresetData Load(const std::string& text)
{
    std::istringstream in(text);
    PresetData preset;
    LoadPresetDataFromStream(preset, in);
    return preset;
}

// A stream that cannot tell its size, like a pipe.
class UnseekableBuffer : public std::streambuf {
  public:
    explicit UnseekableBuffer(std::string text) : mText(std::move(text))
    {
        // Points into mText, since the parameter has been moved from by now. No seek function is
        // overridden, so asking for a position fails, and reading past the last byte gives end of
        // file.
        setg(mText.data(), mText.data(), mText.data() + mText.size());
    }

  private:
    std::string mText;
};

// The identifier of a version-W archive: the common fields, then what W adds.
ArchiveText& IdFields(ArchiveText& t, int w, bool firstCharacteristics = true)
{
    t.S("Name").S("Pack").N(9).S("Ann").S("Pad");
    // The header 0 0 of the list type appears once per archive. A second identifier, such as a
    // child, passes false, or the reader would take the first 0 as the count.
    if (firstCharacteristics)
        t.N(0).N(0);
    t.N(1).N(0).S("Dark"); // characteristics: count 1, item version 0, "Dark"
    t.N(1).N(1).S("hi").N(42).S("1.0");
    if (w >= 2)
        t.N(7).N(9).N(8).N(1);
    // Version 3 has no step of its own here, as its identifier has the same fields as version 2.
    if (w >= 4)
        t.N(2);
    if (w >= 5)
        t.N(2).N(0).N(3).N(-4).S("extra");
    // Version 6 alone has this single number; from 7 on a map takes its place, hence == and not
    // >=.
    if (w == 6)
        t.N(44100);
    // Map header 0 0, count 1, item version 0, pair header 0 0, then the pair itself.
    if (w >= 7)
        t.N(0).N(0).N(1).N(0).N(0).N(0).S("k").S("v");
    return t;
}

} // namespace

TEST(PresetArchive, WritesTheDocumentedPresetByteForByte)
{
    // Compares the whole text, so a change in field order, spacing or float precision fails here
    // even if the reader could cope with it.
    EXPECT_EQ(Save(SoftPad()), kSoftPadText);
}

TEST(PresetArchive, RoundTripsEveryMember)
{
    PresetData preset = SoftPad();
    preset.mId.mIsFactory = true;
    preset.mId.mIsFavorite = true;
    // Line feeds and double spaces survive because a string is read by its byte count and not up
    // to the next blank.
    preset.mId.mComment = "two\nlines and  spaces";
    preset.mId.mSoundDesigner = "Zo\xC3\xA9";
    preset.mId.mFlagBytes = {1, 2, 255};
    preset.mId.mMode = 1;
    preset.mId.mVariationIndex = 3;
    preset.mId.mProductIds = {4, -7};
    preset.mId.mExtraText = "carried";
    preset.mId.mMetadata = {{"SampleDuration", "44100"}, {"a b", ""}};
    preset.mFloatValues["Tiny"] = 0.0000152587890625f;
    preset.mFloatValues["Neg"] = -3.25f;
    // The length 5 is needed because the first byte is zero; from the literal alone the string
    // would be empty.
    preset.mStringValues["Raw"] = std::string("\0\x01\xFF \n", 5);
    preset.mStringValues["Empty"] = "";
    PresetDataId child("P", "Child", "Keys", "");
    child.mInstrumentId = 13;
    // The default identifier here and the empty inner list below must not be dropped for being
    // empty.
    preset.mChildrenIds = {child, PresetDataId()};
    preset.mGrandChildrenIds = {{child, child}, {}};

    const std::string text = Save(preset);
    // 0.0000152587890625 is 2 to the power -16 and takes the exponent form when cut to eight
    // significant digits.
    EXPECT_NE(text.find(" 1.5258789e-05 "), std::string::npos);
    const PresetData read = Load(text);
    EXPECT_EQ(read.mId, preset.mId);
    EXPECT_EQ(read.mId.mVariationIndex, 3);
    EXPECT_EQ(read.mId.mProductIds, preset.mId.mProductIds);
    EXPECT_EQ(read.mId.mExtraText, "carried");
    EXPECT_EQ(read.mId.mMetadata, preset.mId.mMetadata);
    EXPECT_EQ(read.mStringValues, preset.mStringValues);
    EXPECT_EQ(read.mChildrenIds, preset.mChildrenIds);
    EXPECT_EQ(read.mGrandChildrenIds, preset.mGrandChildrenIds);
    ASSERT_EQ(read.mFloatValues.size(), preset.mFloatValues.size());
    // Eight digits are one short of what guarantees an exact float, so the maps are not compared
    // with ==.
    EXPECT_TRUE(read.HasSameFloatValues(preset));
    EXPECT_EQ(Save(read), text);
}

TEST(PresetArchive, ReadsEveryIdentifierVersion)
{
    struct Case {
        int w;
        std::function<void(const PresetDataId&)> check;
    };
    const Case cases[] = {
        {1,
         [](const PresetDataId& id) {
             // Version 1 ends before the flag bytes, so these members keep their defaults; for the
             // variation that is -1, not 0.
             EXPECT_EQ(id.mFlagBytes, (std::array<uint8_t, 3>{0, 0, 0}));
             EXPECT_EQ(id.mMode, 0);
             EXPECT_EQ(id.mVariationIndex, -1);
         }},
        {2,
         [](const PresetDataId& id) {
             EXPECT_EQ(id.mFlagBytes, (std::array<uint8_t, 3>{7, 9, 8}));
             EXPECT_EQ(id.mMode, 1);
             EXPECT_EQ(id.mVariationIndex, -1);
             EXPECT_TRUE(id.mProductIds.empty());
         }},
        {3, [](const PresetDataId& id) { EXPECT_EQ(id.mVariationIndex, -1); }},
        {4,
         [](const PresetDataId& id) {
             EXPECT_EQ(id.mVariationIndex, 2);
             EXPECT_TRUE(id.mExtraText.empty());
         }},
        {5,
         [](const PresetDataId& id) {
             EXPECT_EQ(id.mProductIds, (std::vector<int32_t>{3, -4}));
             EXPECT_EQ(id.mExtraText, "extra");
             EXPECT_TRUE(id.mMetadata.empty());
         }},
        {6,
         [](const PresetDataId& id) {
             // The lone number 44100 of version 6 turns into a text entry of the map.
             EXPECT_EQ(id.mMetadata, (std::map<std::string, std::string>{{"SampleDuration", "44100"}}));
         }},
        {7, [](const PresetDataId& id) { EXPECT_EQ(id.mMetadata.at("k"), "v"); }},
    };
    for (const Case& c : cases) {
        // PresetData of the same version: the grandchildren list exists from version 3 on.
        SCOPED_TRACE("version " + std::to_string(c.w));
        ArchiveText t;
        // Two headers in a row: 0 and the version for PresetData, then the same for the identifier
        // inside it.
        t.N(0).N(c.w).N(0).N(c.w);
        IdFields(t, c.w);
        // Header 0 0, count 0, item version 7. The 7 stays under older versions too, as an empty
        // list has no item to apply it to.
        t.N(0).N(0).N(0).N(7); // no children
        if (c.w >= 3)
            t.N(0).N(0).N(0).N(0); // no grandchildren
        t.N(0).N(0).N(1).N(0).N(0).N(0).S("Vol").F("0.25");
        // From version 7 on, the metadata has the same map type as these strings and has already
        // written the header, so count and item version remain. Below 7 this is the first such map
        // and needs all four numbers.
        if (c.w >= 7)
            t.N(0).N(0);
        else
            t.N(0).N(0).N(0).N(0);
        const PresetData read = Load(t.Str());
        EXPECT_EQ(read.mId.mName, "Name");
        EXPECT_EQ(read.mId.mPack, "Pack");
        EXPECT_EQ(read.mId.mInstrumentId, 9);
        EXPECT_EQ(read.mId.mSoundDesigner, "Ann");
        EXPECT_EQ(read.mId.mCharacteristics, std::vector<std::string>{"Dark"});
        EXPECT_TRUE(read.mId.mIsFactory);
        EXPECT_TRUE(read.mId.mIsFavorite);
        EXPECT_EQ(read.mId.mComment, "hi");
        EXPECT_EQ(read.mId.mLastSaveTime, 42u);
        EXPECT_EQ(read.mId.mProductVersion, "1.0");
        EXPECT_FLOAT_EQ(read.mFloatValues.at("Vol"), 0.25f);
        c.check(read.mId);
    }
}

TEST(PresetArchive, SampleDurationZeroAddsNoMetadata)
{
    ArchiveText t;
    t.N(0).N(7).N(0).N(6).S("N").S("P").N(2).S("").S("Pad").N(0).N(0).N(0).N(0).N(0).N(0).S("").N(0).S("");
    t.N(0).N(0).N(0).N(0).N(0).N(0).N(0).S("").N(0); // flags, mode, variation, product ids, extra, duration 0
    // Children, grandchildren, floats and strings, four numbers each. The strings need their full
    // header although PresetData is version 7, since the identifier of version 6 writes no map
    // before them.
    t.N(0).N(0).N(0).N(7).N(0).N(0).N(0).N(0).N(0).N(0).N(0).N(0).N(0).N(0).N(0).N(0);
    EXPECT_TRUE(Load(t.Str()).mId.mMetadata.empty());
}

TEST(PresetArchive, ConvertsVersionZero)
{
    // PresetData 0 with its prefix (bytes 1 2 3, mode 3, a dropped bool) and an identifier of version 0.
    ArchiveText t;
    t.N(0).N(0).N(1).N(2).N(3).N(3).N(1);
    t.N(0).N(0).S("Old").S("Ann").S("Percussive").N(1);
    t.N(0).N(0).N(0).N(0);                         // no children
    t.N(0).N(0).N(1).N(0).N(0).N(0).S("a").F("9"); // floats
    // Texts that begin with a number move to the floats: " 0.25" despite its leading space, and
    // "12abc" as 12 with the rest ignored. "abc" stays a string. The moved a replaces the float a,
    // so 9 becomes 0.25.
    t.N(0).N(0).N(3).N(0).N(0).N(0).S("a").S(" 0.25").S("b").S("abc").S("c").S("12abc");
    const PresetData read = Load(t.Str());
    EXPECT_EQ(read.mId.mName, "Old");
    // The archive holds no pack, so this value comes from the conversion.
    EXPECT_EQ(read.mId.mPack, "Factory");
    EXPECT_EQ(read.mId.mType, "Percussive");
    // The stored bytes 1, 2, 3 come out with the first two exchanged, and the stored mode 3 comes
    // out as 1.
    EXPECT_EQ(read.mId.mFlagBytes, (std::array<uint8_t, 3>{2, 1, 3}));
    EXPECT_EQ(read.mId.mMode, 1);
    EXPECT_EQ(read.mFloatValues, (std::map<std::string, float>{{"a", 0.25f}, {"c", 12.0f}}));
    EXPECT_EQ(read.mStringValues, (std::map<std::string, std::string>{{"b", "abc"}}));
}

TEST(PresetArchive, VersionTwoLeavesNewerMembersAtTheirDefaults)
{
    ArchiveText t;
    t.N(0).N(2).N(0).N(2);
    IdFields(t, 2);
    t.N(0).N(0).N(1).N(2); // one child, of the identifier type already introduced
    IdFields(t, 2, false);
    t.N(0).N(0).N(0).N(0); // floats (no grandchildren list in version 2)
    t.N(0).N(0).N(0).N(0);
    const PresetData read = Load(t.Str());
    EXPECT_TRUE(read.mGrandChildrenIds.empty());
    ASSERT_EQ(read.mChildrenIds.size(), 1u);
    EXPECT_EQ(read.mChildrenIds[0].mCharacteristics, std::vector<std::string>{"Dark"});
    EXPECT_EQ(read.mId.mVariationIndex, -1);
    EXPECT_TRUE(read.mId.mMetadata.empty());
}

TEST(PresetArchive, ReadsArchivesWithoutItemVersions)
{
    // Library version 3: collections carry a count only.
    ArchiveText t(false);
    // Signature and library version are written by hand here; in the other tests they come with
    // the default ArchiveText.
    t.S("serialization::archive").N(3);
    t.N(0).N(7).N(0).N(7).S("N").S("P").N(5).S("").S("Pad").N(0).N(0).N(1).S("Warm");
    // After the -1 of the variation come product ids with count 0, an empty extra text, and
    // metadata with header 0 0 and count 0.
    t.N(0).N(0).S("").N(0).S("").N(0).N(0).N(0).N(0).N(-1).N(0).S("").N(0).N(0).N(0);
    t.N(0).N(0).N(0); // children
    t.N(0).N(0).N(0); // grandchildren
    t.N(0).N(0).N(1).N(0).N(0).S("Gain").F("0.5");
    t.N(0); // strings
    const PresetData read = Load(t.Str());
    EXPECT_EQ(read.mId.mCharacteristics, std::vector<std::string>{"Warm"});
    EXPECT_FLOAT_EQ(read.mFloatValues.at("Gain"), 0.5f);
}

// The texts end right after the version numbers, so the refusal must come before any field is
// read, and in the last case even before the identifier's header.
TEST(PresetArchive, RefusesNewerVersionsWithTheirMessage)
{
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {ArchiveText().N(0).N(8).N(0).N(7).Str(), "PresetData version 8 is too high. Can't read preset."},
        {ArchiveText().N(0).N(7).N(0).N(8).Str(), "PresetDataId version 8 is too high. Can't read preset."},
        {ArchiveText().N(0).N(12).Str(), "PresetData version 12 is too high. Can't read preset."},
    };
    for (const auto& c : cases) {
        try {
            Load(c.text);
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const ArchiveError& e) {
            // This handler stands first because the refusal must be a std::runtime_error that is
            // not an ArchiveError.
            ADD_FAILURE() << "archive error instead of the version refusal: " << e.what();
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // The identity reader passes the same PresetData header and must refuse with the same
        // words.
        PresetDataId id;
        std::istringstream in(c.text);
        try {
            LoadPresetDataIdFromStream(id, in);
            ADD_FAILURE() << "identity reader accepted " << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// A start that is no length is an input error, a readable string other than the signature an
// invalid signature, and library versions 11 and 18 are unsupported. The first text has the right
// length 22 and differs in its last letter alone.
TEST(PresetArchive, RefusesBadHeaders)
{
    const struct {
        std::string text;
        ArchiveError::Code code;
    } cases[] = {
        {"22 serialization::archivf 10 0 7", ArchiveError::kInvalidSignature},
        {"5 hello 10", ArchiveError::kInvalidSignature},
        {"22 serialization::archive 11 0 7", ArchiveError::kUnsupportedVersion},
        {"22 serialization::archive 18 0 7", ArchiveError::kUnsupportedVersion},
        {"not an archive at all", ArchiveError::kInputStreamError},
        {"", ArchiveError::kInputStreamError},
    };
    for (const auto& c : cases) {
        try {
            Load(c.text);
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const ArchiveError& e) {
            EXPECT_EQ(e.GetCode(), c.code) << c.text << ": " << e.what();
            // rfind from position 0 can match just at the beginning, so this checks that the
            // message starts with the text for its code.
            EXPECT_EQ(std::string(e.what()).rfind(ArchiveError::CodeText(c.code), 0), 0u) << e.what();
        }
    }
}

// The longest cut that must fail ends in "3 Sa", where the count promises one byte more than there
// is.
TEST(PresetArchive, EveryTruncationIsAnErrorNeverACrash)
{
    // The final line feed is not read, so only shorter cuts fail.
    for (size_t n = 0; n + 1 < kSoftPadText.size(); ++n)
        EXPECT_THROW(Load(kSoftPadText.substr(0, n)), ArchiveError) << "cut at " << n;
    EXPECT_NO_THROW(Load(kSoftPadText.substr(0, kSoftPadText.size() - 1)));
}

// The texts promise more than their streams hold: two string lengths, a list count of 10 to the
// power 12, and a name length in a version 0 identifier. Reserving memory before checking would
// exhaust it, and adding 18446744073709551615, the largest 64-bit value, to a position would wrap
// around.
TEST(PresetArchive, LengthsAndCountsAreBoundedByTheStream)
{
    const std::string texts[] = {
        ArchiveText().N(0).N(7).N(0).N(7).U(4294967295ull).Str() + "abc",
        ArchiveText().N(0).N(7).N(0).N(7).U(18446744073709551615ull).Str(),
        ArchiveText().N(0).N(7).N(0).N(7).S("N").S("P").N(1).S("").S("T").N(0).N(0).U(1000000000000ull).N(0).Str(),
        ArchiveText().N(0).N(1).N(0).N(0).U(99999999999999ull).N(1).Str(),
    };
    for (const std::string& text : texts) {
        try {
            Load(text);
            ADD_FAILURE() << "accepted " << text;
        } catch (const ArchiveError& e) {
            // The message must name the bytes left, which tells this bound check from simply
            // running into the end.
            EXPECT_EQ(e.GetCode(), ArchiveError::kInputStreamError);
            EXPECT_NE(std::string(e.what()).find("bytes left in the stream"), std::string::npos) << e.what();
        }
        // Without a known size the reader takes what the stream gives and stops at its end.
        UnseekableBuffer buffer(text);
        std::istream in(&buffer);
        PresetData preset;
        EXPECT_THROW(LoadPresetDataFromStream(preset, in), ArchiveError);
    }
    // The fourth text also works as the start of a playlists archive: 0 1 and 0 0 are then the
    // headers of the playlists and their list, and 99999999999999 is the playlist count.
    std::istringstream playlists(texts[3]);
    SPlaylists lists;
    EXPECT_THROW(LoadPlaylistsFromStream(lists, playlists), ArchiveError);
}

// In order: a letter after the instrument's digit, an instrument beyond 32 bits, a flag of 2 where
// 0 or 1 is allowed, a flag byte of 256 above the limit of 255, and a negative save time. The
// fields before the bad one are valid, so reading gets that far.
TEST(PresetArchive, MalformedNumbersAreInputErrors)
{
    const std::string texts[] = {
        ArchiveText().N(0).N(7).N(0).N(7).S("N").S("P").F("5x").Str(),
        ArchiveText().N(0).N(7).N(0).N(7).S("N").S("P").F("99999999999").Str(),
        ArchiveText().N(0).N(7).N(0).N(7).S("N").S("P").N(1).S("").S("T").N(0).N(0).N(0).N(0).N(2).Str(),
        ArchiveText()
            .N(0)
            .N(7)
            .N(0)
            .N(7)
            .S("N")
            .S("P")
            .N(1)
            .S("")
            .S("T")
            .N(0)
            .N(0)
            .N(0)
            .N(0)
            .N(0)
            .N(0)
            .S("")
            .N(0)
            .S("")
            .N(256)
            .Str(),
        ArchiveText()
            .N(0)
            .N(7)
            .N(0)
            .N(7)
            .S("N")
            .S("P")
            .N(1)
            .S("")
            .S("T")
            .N(0)
            .N(0)
            .N(0)
            .N(0)
            .N(0)
            .N(0)
            .S("")
            .F("-1")
            .Str(),
    };
    for (const std::string& text : texts)
        EXPECT_THROW(Load(text), ArchiveError) << text;
}

TEST(PresetArchive, IdentityReaderStopsAfterTheIdentifier)
{
    // Garbage after the identifier is never looked at.
    std::string text = kSoftPadText.substr(0, kSoftPadText.find(" 0 0 0 7 "));
    // The cut falls before the children list, which starts with 0 0 0 7; a reader of the whole
    // preset would fail on these words.
    text += " this is not read";
    PresetDataId id;
    std::istringstream in(text);
    LoadPresetDataIdFromStream(id, in);
    EXPECT_EQ(id, SoftPad().mId);
}

// The line feed that ends the first archive stays unread, so the second reader starts on it and
// must skip it.
TEST(PresetArchive, TwoArchivesFollowEachOtherInOneStream)
{
    std::vector<FileToImport> files(2);
    // Mixed separators go in, but the stored path has "/" alone and counts 20 bytes.
    files[0].mPath = "Samples\\Pads/one.wav";
    files[0].mData = std::string("RIFF\0\0 data\n", 12);
    files[1].mPath = "two.txt";
    std::ostringstream out;
    SavePresetDataToStream(out, SoftPad());
    SaveFilesToImportToStream(out, files);
    // List header 0 0, count 2, item version 1, then the header 0 1 of the file type before the
    // first path.
    EXPECT_NE(out.str().find(" 0 0 2 1 0 1 20 Samples/Pads/one.wav 12 RIFF"), std::string::npos) << out.str();

    std::istringstream in(out.str());
    PresetData preset;
    LoadPresetDataFromStream(preset, in);
    EXPECT_EQ(preset.mId, SoftPad().mId);
    // Starts with one entry, so a reader that appended would end with 3 instead of 2.
    std::vector<FileToImport> read = {FileToImport()};
    LoadFilesToImportFromStream(read, in);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].mPath.string(), "Samples/Pads/one.wav");
    EXPECT_EQ(read[0].mData, files[0].mData);
    EXPECT_EQ(read[1].mPath.string(), "two.txt");
    EXPECT_TRUE(read[1].mData.empty());
}

TEST(PresetArchive, FavouriteSideFileText)
{
    const struct {
        bool favourite;
        const char* text;
    } cases[] = {{true, "22 serialization::archive 10 0 7 1\n"}, {false, "22 serialization::archive 10 0 7 0\n"}};
    for (const auto& c : cases) {
        std::ostringstream out;
        SaveFactoryModifiedToStream(out, PresetDataFactoryModified{c.favourite});
        EXPECT_EQ(out.str(), c.text);
        // Starts from the opposite value, so the check fails if loading sets nothing.
        PresetDataFactoryModified read{!c.favourite};
        std::istringstream in(out.str());
        LoadFactoryModifiedFromStream(read, in);
        EXPECT_EQ(read.mIsFavorite, c.favourite);
    }
    // Any class version is accepted.
    PresetDataFactoryModified read;
    std::istringstream in("22 serialization::archive 10 0 99 1\n");
    LoadFactoryModifiedFromStream(read, in);
    EXPECT_TRUE(read.mIsFavorite);
}

TEST(PresetArchive, PlaylistTexts)
{
    SPlaylists live;
    live.mPlaylists.push_back({2, "Live", {{0, "Pad A"}, {1, "Pad B"}}});

    // The header 0 1 of the preset type belongs before the first real preset, not in the first
    // list. With the first playlist empty it appears in the second: after "4 Live 1" come count 1,
    // item version 1 and then 0 1.
    SPlaylists firstEmpty;
    firstEmpty.mPlaylists.push_back({0, "Empty", {}});
    firstEmpty.mPlaylists.push_back({1, "Live", {{0, "Pad A"}}});

    const struct {
        SPlaylists playlists;
        const char* text;
    } cases[] = {
        {SPlaylists(), "22 serialization::archive 10 0 1 0 0 0 1\n"},
        {live, "22 serialization::archive 10 0 1 0 0 1 1 0 1 4 Live 2 0 0 2 1 0 1 5 Pad A 0 5 Pad B 1\n"},
        {firstEmpty, "22 serialization::archive 10 0 1 0 0 2 1 0 1 5 Empty 0 0 0 0 1 4 Live 1 1 1 0 1 5 Pad A 0\n"},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        SavePlaylistsToStream(out, c.playlists);
        EXPECT_EQ(out.str(), c.text);

        SPlaylists read;
        // Three stale entries must be gone after loading, also when the archive holds no playlist.
        read.mPlaylists.resize(3);
        std::istringstream in(out.str());
        LoadPlaylistsFromStream(read, in);
        ASSERT_EQ(read.mPlaylists.size(), c.playlists.mPlaylists.size());
        for (size_t i = 0; i < read.mPlaylists.size(); ++i) {
            const SPlaylistInfo& a = read.mPlaylists[i];
            const SPlaylistInfo& b = c.playlists.mPlaylists[i];
            EXPECT_EQ(a.mIdx, b.mIdx);
            EXPECT_EQ(a.mName, b.mName);
            ASSERT_EQ(a.mPresets.size(), b.mPresets.size());
            for (size_t j = 0; j < a.mPresets.size(); ++j) {
                EXPECT_EQ(a.mPresets[j].mIdx, b.mPresets[j].mIdx);
                EXPECT_EQ(a.mPresets[j].mPath, b.mPresets[j].mPath);
            }
        }
    }
}

TEST(PresetArchive, PlaylistsKeepBytesAndIgnoreNewerRecordVersions)
{
    SPlaylists lists;
    // A negative index, a two-byte character, a repeated index and an empty path must all come
    // back unchanged.
    lists.mPlaylists.push_back({-3, "Caf\xC3\xA9 set", {{7, "Polyvault 3/User/My Bank/Soft Pad"}, {7, ""}}});
    std::ostringstream out;
    SavePlaylistsToStream(out, lists);
    SPlaylists read;
    std::istringstream in(out.str());
    LoadPlaylistsFromStream(read, in);
    ASSERT_EQ(read.mPlaylists.size(), 1u);
    EXPECT_EQ(read.mPlaylists[0].mIdx, -3);
    EXPECT_EQ(read.mPlaylists[0].mName, "Caf\xC3\xA9 set");
    ASSERT_EQ(read.mPlaylists[0].mPresets.size(), 2u);
    EXPECT_EQ(read.mPlaylists[0].mPresets[0].mPath, "Polyvault 3/User/My Bank/Soft Pad");

    // The versions are 2, 5 and 9 instead of 1, but the fields keep their order. The playlists
    // from the load above are still in read and must be replaced.
    std::istringstream newer("22 serialization::archive 10 0 2 0 0 1 2 0 5 4 Live 2 0 0 1 3 0 9 5 Pad A 4\n");
    LoadPlaylistsFromStream(read, newer);
    ASSERT_EQ(read.mPlaylists.size(), 1u);
    EXPECT_EQ(read.mPlaylists[0].mName, "Live");
    ASSERT_EQ(read.mPlaylists[0].mPresets.size(), 1u);
    EXPECT_EQ(read.mPlaylists[0].mPresets[0].mIdx, 4);
}

TEST(PresetArchive, WriterReportsAFailedStream)
{
    std::ostringstream out;
    // A std::ostringstream throws nothing by default when its state is bad, so the writer has to
    // check the state itself.
    out.setstate(std::ios::badbit);
    try {
        SavePresetDataToStream(out, SoftPad());
        ADD_FAILURE() << "no error";
    } catch (const ArchiveError& e) {
        EXPECT_EQ(e.GetCode(), ArchiveError::kOutputStreamError);
    }
}
