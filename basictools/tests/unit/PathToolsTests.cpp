/*
 * Checks the helpers of PathTools.h for path text, string splitting, UTF-8 conversion, XML
 * reading, plug-in lookup and the reading, writing and clearing of files. The text helpers run
 * over tables of inputs and expected results, and the input is printed on a mismatch. The file
 * helpers work in a temporary folder made by the test and filled with real files, links and FIFOs,
 * so the checks cover what ends up on disk as well as the returned value. Out parameters often
 * start with old content, which shows whether a call clears them, leaves them or adds to them.
 * Steps within a file test can build on one another: a name taken by one call decides which name
 * the next one picks.
 */
#include "PathTools.h"
#include "ResTestSupport.h"
#include "xml_tools.h"

#include <gtest/gtest.h>

#include <iterator>

#include <boost/filesystem/operations.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <stdexcept>

namespace {

struct PathCase {
    const char* in;
    const char* out;
};

} // namespace

TEST(PathTools, ParentFolderUsesSlashesWithoutTrailingSeparator)
{
    // Trailing separators do not count as a folder end here: "a\b/c//" is taken as "a\b/c", loses
    // "c" and comes back with slashes as "a/b". ParentFolder, tested further down, treats them the
    // other way.
    const PathCase cases[] = {
        {"C:/a/b/", "C:/a"},
        {"C:\\a\\b", "C:/a"},
        {"/usr/lib/x.so", "/usr/lib"},
        {"a\\b/c//", "a/b"},
        {"file.txt", ""},
        {"///", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetParentFolder(c.in), c.out) << c.in;
}

TEST(PathTools, FileNameAndExtension)
{
    // Both kinds of separator end a folder, also mixed in one path, and a path that ends in a
    // separator has an empty file name.
    const PathCase names[] = {
        {"/a/b/c.txt", "c.txt"}, {"a\\b\\c.txt", "c.txt"}, {"a\\b/c.txt", "c.txt"}, {"c.txt", "c.txt"}, {"/a/b/", ""},
    };
    for (const auto& c : names)
        EXPECT_EQ(GetFileName(c.in), c.out) << c.in;

    // Only the last point behind the last separator starts an extension, so "file.tar.gz" loses
    // just ".gz". Backslashes come back unchanged, unlike in GetParentFolder.
    const PathCase stems[] = {
        {"C:\\old.files\\readme", "C:\\old.files\\readme"}, // the point lies in a folder name
        {"/old.files/readme", "/old.files/readme"},
        {"/x/file.tar.gz", "/x/file.tar"},
        {"C:\\x\\file.tar.gz", "C:\\x\\file.tar"},
        {"plugin.so", "plugin"},
        {"noext", "noext"},
    };
    for (const auto& c : stems)
        EXPECT_EQ(RemoveExtension(c.in), c.out) << c.in;

    // The whole run of separators at the end goes, even when nothing else is left: "///" becomes
    // empty and not "/". A leading separator with a name behind it stays.
    const PathCase trimmed[] = {
        {"a/b//", "a/b"}, {"a\\", "a"}, {"///", ""}, {"", ""}, {"/a", "/a"},
    };
    for (const auto& c : trimmed)
        EXPECT_EQ(RemoveTrailingSeparators(c.in), c.out) << c.in;

    EXPECT_EQ(GetSeparator(), "/");
}

TEST(PathTools, ReplaceAllNeverSearchesItsReplacements)
{
    // The search goes on behind the inserted text. With "a" replaced by "aa", "aaa" gives exactly
    // six letters; a search that looked at its own output would find a new "a" each time and not
    // end.
    const struct {
        const char* text;
        const char* from;
        const char* to;
        const char* out;
        bool replaced;
    } cases[] = {
        {"aaa", "a", "aa", "aaaaaa", true}, {"a.b.c", ".", "", "abc", true}, {"\\x\\y", "\\", "/", "/x/y", true},
        {"abc", "x", "y", "abc", false},    {"", "x", "y", "", false},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected value, so a call that does not write the flag
        // fails the check, also in the rows where nothing is replaced.
        bool replaced = !c.replaced;
        EXPECT_EQ(ReplaceAll(c.text, c.from, c.to, replaced), c.out) << c.text;
        EXPECT_EQ(replaced, c.replaced) << c.text;
        EXPECT_EQ(ReplaceAll(c.text, c.from, c.to), c.out) << c.text;
    }
}

TEST(PathTools, SplitStringBothModes)
{
    using Parts = std::vector<std::string>;
    // With whole set, the delimiter is one string and empty parts are kept except at the start:
    // ",a,,b," gives "a", "", "b", "". Without it, each character of the delimiter separates, runs
    // count as one and no empty part appears: "x,y;;z" split at ",;" gives three parts.
    const struct {
        const char* text;
        const char* delimiter;
        bool whole;
        Parts parts;
    } cases[] = {
        {",a,,b,", ",", true, {"a", "", "b", ""}},
        {"a::b", "::", true, {"a", "b"}},
        {"::a::", "::", true, {"a", ""}},
        {"a:b", "::", true, {"a:b"}},
        {" \ta  \t b\t ", " \t", false, {"a", "b"}},
        {"x,y;;z", ",;", false, {"x", "y", "z"}},
        {" \t ", " \t", false, {}},
        {"", " ", false, {}},
    };
    for (const auto& c : cases) {
        Parts parts = {"kept"};
        SplitString(c.text, parts, c.delimiter, c.whole);
        Parts expected = {"kept"}; // parts are appended
        expected.insert(expected.end(), c.parts.begin(), c.parts.end());
        EXPECT_EQ(parts, expected) << "'" << c.text << "' whole=" << c.whole;
    }
}

TEST(PathTools, Utf8Conversions)
{
    // The text takes 14 bytes, with characters of one, two, three and four bytes. As wchar_t has
    // 32 bits on Linux, the wide form has 8 elements and the clef is a single one, not a surrogate
    // pair.
    const std::string utf8 = "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E"; // café € and a clef beyond the BMP
    const std::wstring wide = Utf8ToWide(utf8);
    EXPECT_EQ(wide, std::wstring(L"caf\u00E9 \u20AC \U0001D11E"));
    EXPECT_EQ(WideToUtf8(wide), utf8);
    // Text from a UTF-16 source carries a surrogate pair for the clef.
    EXPECT_EQ(WideToUtf8(std::wstring{0xD834, 0xDD1E}), "\xF0\x9D\x84\x9E");

    // Three ways to be invalid: a lead byte followed by a plain character, a byte that UTF-8 does
    // not use at all, and a three-byte sequence that ends after two bytes.
    for (const std::string& bad : {std::string("\xC3\x28"), std::string("abc\xFF"), std::string("\xE2\x82")}) {
        // Caught by hand and not with EXPECT_THROW, because the message is checked as well as the
        // type.
        try {
            Utf8ToWide(bad);
            ADD_FAILURE() << "accepted invalid UTF-8";
        } catch (const std::range_error& e) {
            EXPECT_STREQ(e.what(), "bad conversion");
        }
    }
    // Surrogates without their partner: a high one alone, a low one behind a letter, and a high
    // one at the end of the text behind a valid character.
    for (const std::wstring& bad : {std::wstring{0xD834}, std::wstring{L'a', 0xDD1E}, std::wstring{0x1D11E, 0xD834}})
        EXPECT_THROW(WideToUtf8(bad), std::range_error);

    EXPECT_EQ(PathToUtf8(boost::filesystem::path("/presets/caf\xC3\xA9.pv")), "/presets/caf\xC3\xA9.pv");
    EXPECT_EQ(UserFolderName(), boost::filesystem::path("User"));
}

TEST(PathTools, ReadFileToStringJoinsLinesAndParses)
{
    ResTest::TempDir tmp;
    const std::string xml = "<?xml version=\"1.0\"?>\r\n<!-- note -->\r\n<root>\r\n  <a v=\"1\"/>\r\n</root>\r\n";
    ResTest::WriteFile(tmp / "c.xml", xml);

    for (const bool full : {false, true}) {
        // rapidxml parses in place, so the nodes point into text. Both have to stay alive and text
        // unchanged while the nodes are read.
        rapidxml::xml_document<char> document;
        std::string text;
        // The five lines each lose "\r\n", hence the 10 bytes fewer. The size is compared and not
        // the content, since the parser writes terminating zeros over some characters.
        ASSERT_TRUE(ReadFileToString(tmp / "c.xml", document, text, full));
        // Lines joined without their breaks (the parse then writes into the text).
        EXPECT_EQ(text.size(), xml.size() - 10);
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
        rapidxml::xml_node<char>* first = document.first_node();
        ASSERT_NE(first, nullptr);
        // A full read keeps the declaration and the comment as nodes in front of the root.
        // Otherwise the root is the document's first and sole node.
        if (full) {
            EXPECT_EQ(first->type(), rapidxml::node_declaration);
            EXPECT_EQ(first->next_sibling()->type(), rapidxml::node_comment);
        } else {
            EXPECT_STREQ(first->name(), "root");
            EXPECT_EQ(first->next_sibling(), nullptr);
        }
        rapidxml::xml_node<char>* root = document.first_node("root");
        ASSERT_NE(root, nullptr);
        EXPECT_STREQ(root->first_node("a")->first_attribute("v")->value(), "1");
    }
}

TEST(PathTools, ReadFileToStringLeavesTheDocumentOnEmptyOrMissingFiles)
{
    ResTest::TempDir tmp;
    ResTest::WriteFile(tmp / "empty.xml", "");
    // Once its line breaks are dropped nothing is left of this file, so it has to behave like the
    // empty one.
    ResTest::WriteFile(tmp / "blank.xml", "\n\r\n");

    // The document is filled beforehand, and its node must still be there after each failed read.
    // This string holds the node's name, so it is declared first and outlives the document.
    std::string kept = "<kept/>";
    rapidxml::xml_document<char> document;
    document.parse<0>(&kept[0]);
    for (const std::string& path : {tmp / "empty.xml", tmp / "blank.xml", tmp / "missing.xml"}) {
        std::string text;
        EXPECT_FALSE(ReadFileToString(path, document, text, false)) << path;
        EXPECT_EQ(text, "") << path;
        ASSERT_NE(document.first_node(), nullptr);
        EXPECT_STREQ(document.first_node()->name(), "kept");
    }
}

TEST(PathTools, ReadFileToStringPassesParseErrorsOn)
{
    ResTest::TempDir tmp;
    // One closing tag short: even a parser that does not compare tag names reaches the end of the
    // text with an element open. The error must come through as an exception and not as a false
    // result.
    ResTest::WriteFile(tmp / "bad.xml", "<root><a></root>");
    rapidxml::xml_document<char> document;
    std::string text;
    EXPECT_THROW(ReadFileToString(tmp / "bad.xml", document, text, false), rapidxml::parse_error);
}

namespace {

// Builds depth levels of "<a>" around inside; depth 2 with "x" gives "<a><a>x</a></a>". With
// closed false the end tags are left out. It loops and does not recurse, so a depth of a million
// costs no stack.
std::string Nested(size_t depth, const std::string& inside = "", bool closed = true)
{
    std::string text;
    // One level takes 7 characters, 3 for "<a>" and 4 for "</a>".
    text.reserve(depth * 7 + inside.size());
    for (size_t i = 0; i < depth; ++i)
        text += "<a>";
    text += inside;
    for (size_t i = 0; closed && i < depth; ++i)
        text += "</a>";
    return text;
}

std::string Repeated(const std::string& text, size_t count)
{
    std::string all;
    for (size_t i = 0; i < count; ++i)
        all += text;
    return all;
}

} // namespace

TEST(PathTools, ReadFileToStringRefusesDocumentsNestedTooDeep)
{
    using Norvane::XmlTools::kMaxXmlDepth;
    // Markup that opens no level: empty elements, comments, CDATA, instructions, quoted '>'.
    const std::string flat = Repeated("<b/>", 300) + "<!--" + Repeated("<a>", 300) + "--><![CDATA[" +
                             Repeated("<a>", 300) + "]]><?note <a><a>?><c v=\"x>y\" w='/>'/>";
    struct Case {
        const char* name;
        std::string text;
        bool refused;
    };
    // The limit is 256 levels. The last row has 255 of "<a>" and one "<d>", which is exactly the
    // limit, so the text is refused if anything in flat or in the DOCTYPE is counted as a level.
    // The unclosed row must fail for its depth and not for its missing end tags.
    const Case cases[] = {
        {"at the limit", Nested(kMaxXmlDepth), false},
        {"one level more", Nested(kMaxXmlDepth + 1), true},
        {"10,000 deep", Nested(10000), true},
        {"1,000,000 deep", Nested(1000000), true},
        {"1,000,000 opened, never closed", Nested(1000000, "", false), true},
        {"markup that nests nothing",
         "<!DOCTYPE a [<!ELEMENT a ANY>]>" + Nested(kMaxXmlDepth - 1, "<d>" + flat + "</d>"), false},
    };
    ResTest::TempDir tmp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResTest::WriteFile(tmp / "deep.xml", c.text);
        rapidxml::xml_document<char> document;
        std::string text;
        if (!c.refused) {
            ASSERT_TRUE(ReadFileToString(tmp / "deep.xml", document, text, false));
            EXPECT_NE(document.first_node("a"), nullptr);
            continue;
        }
        // rapidxml calls itself for nested elements, so parsing a million levels could use up the
        // stack and end the process. The refusal therefore has to come before the parse, and the
        // document stays empty.
        try {
            ReadFileToString(tmp / "deep.xml", document, text, false);
            ADD_FAILURE() << "not refused";
        } catch (const rapidxml::parse_error& e) {
            EXPECT_STREQ(e.what(), Norvane::XmlTools::TooDeepText());
            // The literal ties the message to the number: a change of kMaxXmlDepth has to be made
            // here too.
            EXPECT_STREQ(e.what(), "XML elements nested deeper than 256 levels");
        }
        EXPECT_EQ(document.first_node(), nullptr) << "refused before parsing";
    }
}

TEST(PathTools, TemporaryNamesAreTheProductsOwnAndUnique)
{
    const std::string first = TemporaryPathBeside("/data/Presets/User/plugin.playlist.xml");
    const std::string second = TemporaryPathBeside("/data/Presets/User/plugin.playlist.xml");
    EXPECT_NE(first, second);
    // A search backwards from position 0 can match at the very start alone, so this tests a
    // prefix. The temporary file lies in the same folder, with a point before its name.
    EXPECT_EQ(first.rfind("/data/Presets/User/.plugin.playlist.xml.part-", 0), 0u) << first;
    EXPECT_TRUE(IsProductTemporaryName(GetFileName(first)));
    // Two shapes are accepted: a point, a name and ".part-" with two numbers, or ".preset-saving-"
    // with two numbers. One number, three numbers, letters in place of a number or an empty name
    // are refused.
    const struct {
        const char* name;
        bool own;
    } cases[] = {
        {".plugin.playlist.xml.part-123-4", true},
        {".factory-presets.stamp.part-9-0", true},
        {".preset-saving-77-3", true},
        {"plugin.playlist.xml.part-123-4", false}, // not hidden: a user's file
        {".notes.part-1", false},
        {".notes.part-1-x", false},
        {".preset-saving-", false},
        {".preset-saving-1-2-3", false},
        {".Init.damaged", false},
        {".part-1-2", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsProductTemporaryName(c.name), c.own) << c.name;
}

TEST(PathTools, OnlyOldTemporaryFilesOfTheProductAreRemoved)
{
    ResTest::TempDir tmp;
    const std::time_t now = std::time(nullptr);
    // Ages are in seconds and the call below uses a limit of 86400, one day. 90000 is an hour over
    // it, and 600 is ten minutes.
    const struct {
        const char* path;
        std::time_t age;
        bool removed;
    } cases[] = {
        {"Presets/User/.plugin.playlist.xml.part-4242-0", 2 * 86400, true},
        {"Presets/Polyvault 3/User/Bank/.preset-saving-17-2", 3 * 86400, true},
        {".factory-presets.stamp.part-1-1", 90000, true},
        {"Presets/User/.plugin.playlist.xml.part-4242-1", 600, false}, // a writer may still use it
        {"Presets/Polyvault 3/User/Bank/Old preset", 5 * 86400, false},
        {"Presets/Polyvault 3/User/Bank/.hidden", 5 * 86400, false},
        // The user's own folder is left out, whatever its files are called.
        {"Samples/Kit/.take.wav.part-12-3", 5 * 86400, false},
    };
    for (const auto& c : cases) {
        ResTest::WriteFile(tmp / c.path, "bytes");
        // Set after the write, which would otherwise leave the file with the current time.
        boost::filesystem::last_write_time(tmp / c.path, now - c.age);
    }
    // A folder reached through a link only is not the product's.
    ResTest::TempDir outside;
    // By name and age this file would qualify for removal, so its survival shows that the linked
    // folder was not entered.
    ResTest::WriteFile(outside / ".plugin.playlist.xml.part-1-1", "bytes");
    boost::filesystem::last_write_time(outside / ".plugin.playlist.xml.part-1-1", now - 5 * 86400);
    boost::filesystem::create_symlink(outside.Str(), tmp / "Linked");
    // A link named as a temporary file is neither removed nor followed.
    boost::filesystem::create_symlink(outside / ".plugin.playlist.xml.part-1-1", tmp / "Presets/.link.part-5-5");
    // The result counts the removed files: the three rows marked as removed. Following a link or
    // entering Samples would raise it.
    EXPECT_EQ(RemoveStaleTemporaryFiles(tmp.Str(), 86400, nullptr, nullptr, {tmp / "Samples"}), 3);
    EXPECT_TRUE(boost::filesystem::exists(outside / ".plugin.playlist.xml.part-1-1"));
    EXPECT_TRUE(boost::filesystem::is_symlink(tmp / "Presets/.link.part-5-5"));
    for (const auto& c : cases)
        EXPECT_EQ(boost::filesystem::exists(tmp / c.path), !c.removed) << c.path;

    auto stopAtOnce = [](void*) { return true; };
    // Old enough and named to be removed, so a result of 0 below can come only from the callback
    // that asks to stop.
    ResTest::WriteFile(tmp / ".x.part-1-2", "bytes");
    boost::filesystem::last_write_time(tmp / ".x.part-1-2", now - 2 * 86400);
    EXPECT_EQ(RemoveStaleTemporaryFiles(tmp.Str(), 86400, stopAtOnce, nullptr), 0);
}

TEST(PathTools, ParentFolderKeepsATrailingSeparatorAsTheFolderEnd)
{
    // A separator at the end closes the folder itself: "a/b/" gives "a/b", where GetParentFolder
    // would go up to "a". A file directly under the root gives an empty text.
    const PathCase cases[] = {
        {"C:\\A\\B\\", "C:/A/B"}, {"C:/A/B/c.txt", "C:/A/B"}, {"a/b/", "a/b"},
        {"a\\b/c.txt", "a/b"},    {"c.txt", ""},              {"/x.so", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParentFolder(c.in), c.out) << c.in;
}

TEST(PathTools, PluginModulePathOfBundlesAndLibraries)
{
    ResTest::TempDir dir;
    const std::string bundle = dir.Str() + "/Host Fixture.vst3";
    const std::string binaries = bundle + "/Contents/x86_64-linux";
    boost::filesystem::create_directories(binaries);
    // Inside a bundle the library has the bundle's name without ".vst3", here with a space in it.
    // One byte of content is enough, as the lookup finds the path and does not load the library.
    const std::string library = binaries + "/Host Fixture.so";
    { std::ofstream(library) << "x"; }
    // A bundle folder without a ".vst3" name is read the same way.
    const std::string plain = dir.Str() + "/Plain";
    boost::filesystem::create_directories(plain + "/Contents/x86_64-linux");
    { std::ofstream(plain + "/Contents/x86_64-linux/Plain.so") << "x"; }

    // The bundle, the bundle with a separator at its end and the library itself must all lead to
    // the same path.
    for (const std::string& in : {bundle, bundle + "/", library}) {
        std::string module, error;
        EXPECT_TRUE(ResolvePluginModulePath(in, module, error)) << in << ": " << error;
        EXPECT_EQ(module, library);
    }
    std::string module = "unchanged", error;
    EXPECT_TRUE(ResolvePluginModulePath(plain, module, error)) << error;
    EXPECT_EQ(module, plain + "/Contents/x86_64-linux/Plain.so");

    for (const std::string missing : {dir.Str() + "/Missing.vst3", dir.Str() + "/missing.so"}) {
        // Both values are set anew for each path, so the checks see what this call did. A failure
        // leaves module alone and names the place searched in error.
        module = "unchanged";
        error.clear();
        EXPECT_FALSE(ResolvePluginModulePath(missing, module, error)) << missing;
        EXPECT_EQ(module, "unchanged");
        EXPECT_NE(error.find("no plug-in library at " + dir.Str()), std::string::npos) << error;
    }
}

// What sits at a path the product reads is read only when, links followed,
// it is a regular file within the cap: a FIFO is not waited on, a link to a
// device is not read without end. Copies and XML reads go through the same gate.
TEST(PathTools, OnlyRegularFilesWithinTheCapAreRead)
{
    ResTest::TempDir tmp;
    // The content is 11 bytes long, so the cap of 10 in the table is one byte too small. It is
    // also valid XML, because the same file is parsed below.
    ResTest::WriteFile(tmp / "file", "<rootnode/>");
    boost::filesystem::create_directories(tmp / "folder");
    ASSERT_EQ(::mkfifo((tmp / "fifo").c_str(), 0600), 0);
    boost::filesystem::create_symlink("/dev/zero", tmp / "zero");
    boost::filesystem::create_symlink(tmp / "file", tmp / "link");
    const struct {
        const char* name;
        uint64_t cap;
        FileReadStatus status;
    } cases[] = {
        {"file", 64, FileReadStatus::kRead},         {"link", 64, FileReadStatus::kRead},
        {"file", 10, FileReadStatus::kTooLarge},     {"missing", 64, FileReadStatus::kMissing},
        {"folder", 64, FileReadStatus::kNotRegular}, {"fifo", 64, FileReadStatus::kNotRegular},
        {"zero", 64, FileReadStatus::kNotRegular},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tmp / c.name;
        // A refused read must empty bytes; old content or the first part of a file over the cap
        // would show up here.
        std::string bytes = "left over", errorText;
        EXPECT_EQ(ReadRegularFile(path, c.cap, bytes, errorText), c.status);
        const bool read = c.status == FileReadStatus::kRead;
        EXPECT_EQ(bytes, read ? "<rootnode/>" : "");
        EXPECT_EQ(errorText.empty(), read) << errorText;
        // This check takes no cap, so the file that is too large for the read still counts as one
        // that can be opened. The copy and the XML read do take the cap and refuse it.
        EXPECT_EQ(CanOpenForReading(path), read || c.status == FileReadStatus::kTooLarge);
        EXPECT_EQ(CopyFileReplacing(path, tmp / "copy", errorText, c.cap), read);
        rapidxml::xml_document<char> document;
        std::string text;
        EXPECT_EQ(ReadFileToString(path, document, text, false, c.cap), read);
        // Streamed from one open, up to the cap; its end is known before it is read.
        RegularFileReader reader(path, c.cap);
        // The reader, too, opens a file over the cap, but its stream ends there: with a cap of 10
        // it gives "<rootnode/" without the last character.
        ASSERT_EQ(reader.IsOpen(), read || c.status == FileReadStatus::kTooLarge);
        if (!reader.IsOpen()) {
            EXPECT_EQ(reader.Status(), c.status);
            continue;
        }
        const std::string expected = std::string("<rootnode/>").substr(0, c.cap);
        std::streambuf& buffer = *reader.Stream().rdbuf();
        EXPECT_EQ(buffer.pubseekoff(0, std::ios_base::end, std::ios_base::in), std::streampos(expected.size()));
        // Needed before the read below: the seek to the end has moved the position, and reading
        // from there would give nothing.
        EXPECT_EQ(buffer.pubseekpos(0, std::ios_base::in), std::streampos(0));
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(reader.Stream()), {}), expected);
        EXPECT_GT(reader.ModificationTime(), 0);
    }
}

// An unreadable user file is copied beside itself before anything replaces
// it; a copy of other bytes is never overwritten, one of the same bytes is reused.
TEST(PathTools, UnreadableFilesAreKeptBesideThemselves)
{
    ResTest::TempDir tmp;
    const std::string file = tmp / "plugin.prefmidi.xml";
    ResTest::WriteFile(file, "<rootnode><midiconfig name=\"My Set");
    std::string errorText;
    EXPECT_EQ(KeepUnreadableFile(file, errorText), file + ".bad");
    EXPECT_EQ(KeepUnreadableFile(file, errorText), file + ".bad") << "the same bytes: the same copy";
    // As long as the first content, so comparing sizes would take the two for the same; the bytes
    // have to be compared for a second copy to be made.
    ResTest::WriteFile(file, "<rootnode><midiconfig name=\"Live R");
    EXPECT_EQ(KeepUnreadableFile(file, errorText), file + ".bad-1");
    std::string kept;
    ASSERT_EQ(ReadRegularFile(file + ".bad", 1024, kept, errorText), FileReadStatus::kRead);
    EXPECT_EQ(kept, "<rootnode><midiconfig name=\"My Set");
    // With no file to keep, the returned path is empty and the reason is in errorText.
    EXPECT_EQ(KeepUnreadableFile(tmp / "missing", errorText), "");
    EXPECT_FALSE(errorText.empty());
}

// A write lands on the regular file at the path, or on the one a link there
// leads to (the link stays a link); what is no regular file (a folder, a FIFO,
// a link to nothing or a loop) is never replaced and never opened.
TEST(PathTools, WritesGoThroughLinksAndNeverReplaceWhatIsNoFile)
{
    ResTest::TempDir tmp;
    ResTest::WriteFile(tmp / "target", "old");
    boost::filesystem::create_symlink(tmp / "target", tmp / "link");
    boost::filesystem::create_directories(tmp / "folder");
    ASSERT_EQ(::mkfifo((tmp / "fifo").c_str(), 0600), 0);
    boost::filesystem::create_symlink(tmp / "nothing", tmp / "dangling");
    // A link to itself, which cannot be resolved to any file.
    boost::filesystem::create_symlink(tmp / "loop", tmp / "loop");
    const struct {
        const char* name;
        bool written;
        const char* landsOn;
    } cases[] = {
        {"new", true, "new"}, {"target", true, "target"}, {"link", true, "target"}, {"folder", false, ""},
        {"fifo", false, ""},  {"dangling", false, ""},    {"loop", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tmp / c.name;
        // symlink_status looks at the link and not at its target, so a link replaced by a regular
        // file would be noticed below.
        const auto before = boost::filesystem::symlink_status(path).type();
        std::string errorText;
        EXPECT_EQ(WriteFileReplacing(path, "new bytes", errorText), c.written) << errorText;
        EXPECT_EQ(errorText.empty(), c.written) << errorText;
        if (c.written) {
            std::string bytes;
            ASSERT_EQ(ReadRegularFile(tmp / c.landsOn, 64, bytes, errorText), FileReadStatus::kRead);
            EXPECT_EQ(bytes, "new bytes");
        }
        // "new" does not exist before the write, so there is no earlier type to compare with.
        if (before != boost::filesystem::file_not_found)
            EXPECT_EQ(boost::filesystem::symlink_status(path).type(), before);
        // Two rows write to target. Without the reset, the row for the link would find the new
        // bytes left by the row before it, even if its own write went elsewhere.
        ResTest::WriteFile(tmp / "target", "old");
    }
    // Neither a finished write nor a refused one may leave its temporary file in the folder.
    for (const auto& entry : boost::filesystem::directory_iterator(tmp.Str()))
        EXPECT_EQ(entry.path().filename().string().find(".part-"), std::string::npos) << entry.path();
}

// A file too large to copy is moved aside unread (a sparse file of 2 GB costs
// no read), and the name is free for what replaces it.
TEST(PathTools, AFileTooLargeToCopyIsMovedAsideUnread)
{
    ResTest::TempDir tmp;
    const std::string file = tmp / "lastpresetp.pref";
    ResTest::WriteFile(file, "");
    // Growing the empty file this way sets its size without writing data. The cast comes before
    // the shift because 2 << 30 does not fit a 32-bit int.
    ASSERT_EQ(::truncate(file.c_str(), off_t(2) << 30), 0);
    // Takes the first name, so the large file has to go to ".bad-1" and this content must survive.
    ResTest::WriteFile(file + ".bad", "an older copy");
    std::string errorText;
    EXPECT_EQ(KeepUnreadableFile(file, errorText), file + ".bad-1") << errorText;
    // Unlike a file small enough to copy, which stays in place, this one is gone from its old
    // name.
    EXPECT_FALSE(boost::filesystem::exists(file));
    EXPECT_EQ(boost::filesystem::file_size(file + ".bad-1"), uintmax_t(2) << 30);
    std::string kept;
    EXPECT_EQ(ReadRegularFile(file + ".bad", 64, kept, errorText), FileReadStatus::kRead);
    EXPECT_EQ(kept, "an older copy");
}
