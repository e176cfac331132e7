/*
 * Checks how preferences are kept in memory, written to an XML file and read back, and how the XML
 * reader beneath copes with bad input. The preference tests share a fixture that clears the file
 * and its kept copies first, then set values, save, and load into a second object or compare the
 * file's exact text. Much of the rest concerns failures: a damaged file must be set aside before a
 * save replaces it, and special files and links must be left alone. The last test calls the XML
 * reader and its attribute helpers directly.
 */
#include "ControllerTestSupport.h"

#include "CException.h"

#include "Params/Preferences.h"
#include "Params/XmlDocument.h"
#include "PathTools.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

using namespace Norvane::WrapperLib;
using CtrlTest::LogCapture;
using CtrlTest::ReadText;
using CtrlTest::WriteText;

namespace {

// Each test gets a new Preferences object and log capture, but the file on disk outlives a test,
// so SetUp removes it along with the kept copies.
class PreferencesTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The product must be prepared before the path is asked for, since the path contains the
        // data folder and the product name.
        CtrlTest::PrepareProduct();
        mPath = mPrefs.GetFilePath();
        boost::system::error_code error;
        // Errors are ignored because these files are usually absent. A leftover ".bad" would also
        // upset the tests that expect a copy under exactly that name.
        for (const std::string& file : {mPath, mPath + ".bad", mPath + ".bad-1"})
            boost::filesystem::remove(file, error);
    }
    Preferences mPrefs;
    std::string mPath;
    LogCapture mLog;
};

} // namespace

TEST_F(PreferencesTest, PathIsTheProductsTmpFolderInTheDataFolder)
{
    const Norvane::Resources& resources = Norvane::Resources::GetInstance();
    EXPECT_EQ(mPath, resources.GetProgramDataFolder() + "/Norvane/" + resources.GetProductName() +
                         "/tmp/plugin.pref.xml");
}

TEST_F(PreferencesTest, RoundTripKeepsValuesGuiTableAndData)
{
    // These bytes encode to "AAH+/38=", which covers a zero byte, both non-alphanumeric Base64
    // characters and one padding sign.
    const uint8_t bytes[5] = {0, 1, 0xFE, 0xFF, 0x7F};
    mPrefs.SetValue("GUI Size", 0.5f);
    mPrefs.SetValue("Anti-aliasing", 1.0f);
    mPrefs.SetValue("GUI Size", 0.25f); // the first entry is updated
    mPrefs.SetGuiValue("Pref_presetbrowserresultlist_favorites", 1.0f);
    mPrefs.SetData("Palette", bytes, sizeof(bytes));
    ASSERT_TRUE(mPrefs.Save());
    // Pins the whole file: six decimals for floats, plain values first, then the interface table,
    // then data. The updated "GUI Size" keeps its first place and appears once.
    EXPECT_EQ(ReadText(mPath), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n"
                               "\t<param name=\"GUI Size\" value=\"0.250000\"/>\n"
                               "\t<param name=\"Anti-aliasing\" value=\"1.000000\"/>\n"
                               "\t<gui name=\"Pref_presetbrowserresultlist_favorites\" value=\"1.000000\"/>\n"
                               "\t<param name=\"Palette\" data=\"AAH+/38=\"/>\n</rootnode>\n\n");

    // A separate object shows that the values come from the file and not from memory.
    Preferences other;
    ASSERT_TRUE(other.Load());
    ASSERT_EQ(other.GetValues().size(), 2u);
    EXPECT_EQ(other.GetValues()[0], (Preferences::ValueEntry{"GUI Size", 0.25f}));
    float gui = 0;
    EXPECT_TRUE(other.GetGuiValue("Pref_presetbrowserresultlist_favorites", gui));
    EXPECT_EQ(gui, 1.0f);
    ASSERT_EQ(other.GetDatas().size(), 1u);
    EXPECT_EQ(other.GetDatas()[0].second, std::vector<uint8_t>(bytes, bytes + 5));
    // No temporary file is left beside the file.
    int temporaries = 0;
    for (const auto& entry : boost::filesystem::directory_iterator(GetParentFolder(mPath)))
        temporaries += IsProductTemporaryName(entry.path().filename().string());
    EXPECT_EQ(temporaries, 0);
}

TEST_F(PreferencesTest, Base64)
{
    // The lengths 0 to 6 run through each padding case twice: a remainder of one byte gives "==",
    // of two bytes "=", and of none no padding.
    const std::string samples[] = {"", "f", "fo", "foo", "foob", "fooba", "foobar"};
    const std::string encoded[] = {"", "Zg==", "Zm8=", "Zm9v", "Zm9vYg==", "Zm9vYmE=", "Zm9vYmFy"};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(Preferences::EncodeBase64(reinterpret_cast<const uint8_t*>(samples[i].data()), samples[i].size()),
                  encoded[i]);
        std::vector<uint8_t> out;
        EXPECT_TRUE(Preferences::DecodeBase64(encoded[i], out));
        EXPECT_EQ(std::string(out.begin(), out.end()), samples[i]);
    }
    std::vector<uint8_t> out;
    // Decoding stops at the first bad group but keeps what came before: "Zm9v" has already given
    // "foo" when the "!" is met.
    EXPECT_FALSE(Preferences::DecodeBase64("Zm9vY!Fy", out));
    EXPECT_EQ(std::string(out.begin(), out.end()), "foo");
    // Missing padding is refused as well. The output still reads "foo" and not "foofoo", so each
    // call replaces what the vector held.
    EXPECT_FALSE(Preferences::DecodeBase64("Zm9vYg", out));
    EXPECT_EQ(std::string(out.begin(), out.end()), "foo");
}

TEST_F(PreferencesTest, ReadingAcceptsAnyOrderAndSkipsUnknownElements)
{
    // An element with a value counts only if it is a param or a gui, so "other" is dropped, while
    // data is taken from an element of any name, here "x". For a repeated gui name the last value
    // wins, giving 4.
    WriteText(mPath, "<rootnode>\n<other name=\"a\" value=\"3\"/>\n<gui name=\"g\" value=\"2\"/><gui name=\"g\" "
                     "value=\"4\"/>\n<x name=\"d\" data=\"AQI=\"/><param name=\"p\" value=\"abc\"/>\n"
                     "<param name=\"bad\" data=\"A*==\"/></rootnode>");
    ASSERT_TRUE(mPrefs.Load());
    ASSERT_EQ(mPrefs.GetValues().size(), 1u);
    // "abc" is no number and reads as 0; the entry is still kept.
    EXPECT_EQ(mPrefs.GetValues()[0].second, 0.0f);
    float g = 0;
    EXPECT_TRUE(mPrefs.GetGuiValue("g", g));
    EXPECT_EQ(g, 4.0f);
    // The undecodable "bad" entry still counts as the second one: bad data is logged but does not
    // make the load fail.
    ASSERT_EQ(mPrefs.GetDatas().size(), 2u);
    EXPECT_EQ(mPrefs.GetDatas()[0].second, (std::vector<uint8_t>{1, 2}));
    EXPECT_TRUE(mLog.Contains(" Error while reading preference (bad data for data pref bad)"));
}

// A file that does not read whole gives no preferences at all, and is kept
// beside itself (a missing or empty one has nothing to keep).
TEST_F(PreferencesTest, LoadFailuresAreReportedAndTheFileIsKeptAside)
{
    // In the last two cases a good entry comes before the faulty one, so the check for empty
    // values shows that what was already read is discarded too.
    struct Case {
        const char* text; // null: no file
        const char* report;
        bool kept;
    } cases[] = {
        {nullptr, " No preferences file yet: ", false},
        {"", " Error on opening preferences XML file : ", false},
        {"<other/>", "cannot be read (no rootnode): kept as ", true},
        {"<rootnode><param name=\"a\" value=\"1\"", "[XML] Error on parse preferences file ", true},
        {"<rootnode><param name=\"a\" value=\"1\"/><param value=\"2\"/></rootnode>",
         "Attribute (name) required not defined", true},
        {"<rootnode><param name=\"a\" value=\"1\"/><param name=\"b\"/></rootnode>",
         "Attribute (value) required not defined", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report);
        boost::system::error_code error;
        // Removes the copy kept by the previous case, so that the check for ".bad" below speaks
        // for this case alone and the name is free again.
        for (const std::string& file : {mPath, mPath + ".bad"})
            boost::filesystem::remove(file, error);
        if (c.text)
            WriteText(mPath, c.text);
        // Without this a report from an earlier case could satisfy the check.
        mLog.Clear();
        EXPECT_FALSE(mPrefs.Load());
        EXPECT_TRUE(mLog.Contains(c.report));
        EXPECT_TRUE(mPrefs.GetValues().empty());
        EXPECT_EQ(boost::filesystem::exists(mPath + ".bad"), c.kept);
        if (c.kept) {
            // The kept copy must match the damaged file byte for byte, and the log must name both
            // paths.
            EXPECT_EQ(ReadText(mPath + ".bad"), c.text);
            EXPECT_TRUE(mLog.Contains("kept as " + mPath + ".bad; the preferences in use are written to " + mPath));
        }
    }
}

TEST_F(PreferencesTest, AFileThatCouldNotBeReadIsKeptBesideWhatReplacesIt)
{
    // The entries around the faulty one are valid, yet neither may turn up after the save: the new
    // file holds just what was set after the failed load.
    const std::string damaged =
        "<rootnode><param name=\"a\" value=\"1\"/><param value=\"2\"/><param name=\"c\" value=\"3\"/></rootnode>";
    WriteText(mPath, damaged);
    EXPECT_FALSE(mPrefs.Load());
    mPrefs.SetValue("GUI Size", 0.5f);
    EXPECT_TRUE(mPrefs.Save());
    EXPECT_EQ(ReadText(mPath + ".bad"), damaged);
    Preferences again;
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.GetValues(), (std::vector<Preferences::ValueEntry>{{"GUI Size", 0.5f}}));

    // A file too large to copy (past the largest cap of a kept copy; sparse,
    // so it costs no disk) is moved aside unread before the save replaces it.
    boost::filesystem::remove(mPath + ".bad");
    // Growing the short file makes it one byte larger than the cap. The kept file must have that
    // full size, which a copy cut off at the cap would not.
    WriteText(mPath, "<rootnode>");
    boost::filesystem::resize_file(mPath, kMaxPlaylistFileBytes + 1);
    EXPECT_FALSE(mPrefs.Load());
    EXPECT_EQ(boost::filesystem::file_size(mPath + ".bad"), kMaxPlaylistFileBytes + 1);
    mPrefs.SetValue("GUI Size", 0.5f);
    EXPECT_TRUE(mPrefs.Save());
    boost::filesystem::remove(mPath + ".bad");

    // What is no file (a FIFO) is never waited on, and never replaced.
    boost::filesystem::remove(mPath);
    // Opening a FIFO for reading normally blocks until a writer appears, and there is none here,
    // so a load that simply opened the path would hang the test.
    ASSERT_EQ(::mkfifo(mPath.c_str(), 0600), 0);
    EXPECT_FALSE(mPrefs.Load());
    mPrefs.SetValue("GUI Size", 0.25f);
    // The save must fail and leave the FIFO in place, since replacing it would destroy something
    // that is not a preferences file.
    EXPECT_FALSE(mPrefs.Save());
    EXPECT_TRUE(mLog.Contains(" Failed to save preferences on file "));
    EXPECT_EQ(boost::filesystem::status(mPath).type(), boost::filesystem::fifo_file);

    // A missing file is no reason to refuse.
    boost::filesystem::remove(mPath);
    // Load returns false here as well, so a failed load alone must not block saving; what stands
    // at the path decides.
    EXPECT_FALSE(mPrefs.Load());
    EXPECT_TRUE(mPrefs.Save());
}

// A name with a line feed (a "&#10;") would come back without it, the file's
// lines being joined when it is read: it is left out, so that what is written
// reads back the same.
TEST_F(PreferencesTest, ANameWithALineFeedIsLeftOut)
{
    // "x&#10;" would turn into "x" on the next read and clash with the real "x". Only the entry
    // with value 2 may remain, and a save and reload must change nothing.
    WriteText(mPath, "<rootnode><a name=\"&#10;\" data=\"\"/><param name=\"x&#10;\" value=\"1\"/>"
                     "<param name=\"x\" value=\"2\"/></rootnode>");
    ASSERT_TRUE(mPrefs.Load());
    EXPECT_TRUE(mPrefs.GetDatas().empty());
    EXPECT_EQ(mPrefs.GetValues(), (std::vector<Preferences::ValueEntry>{{"x", 2.0f}}));
    ASSERT_TRUE(mPrefs.Save());
    Preferences again;
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.GetValues(), mPrefs.GetValues());
    EXPECT_EQ(again.GetDatas(), mPrefs.GetDatas());
}

TEST_F(PreferencesTest, SaveMakesTheTmpFolderAndReportsAFailedWrite)
{
    const std::string tmp = GetParentFolder(mPath);
    boost::filesystem::remove_all(tmp);
    // Nothing has been set, but with no file on disk the save still has to create both folder and
    // file.
    EXPECT_TRUE(mPrefs.Save());
    EXPECT_TRUE(boost::filesystem::is_regular_file(mPath));

    // A file where the folder should be: nothing can be written.
    boost::filesystem::remove_all(tmp);
    // A plain file now occupies the folder's own path, so the folder cannot be created.
    WriteText(tmp, "not a folder");
    mPrefs.SetValue("GUI Size", 0.5f);
    EXPECT_FALSE(mPrefs.Save());
    EXPECT_TRUE(mLog.Contains(" Failed to save preferences on file " + mPath));
    // Clears the way for later tests, which need a folder at this path.
    boost::filesystem::remove(tmp);
}

// The file is written once per change: a save that changes nothing (the
// same value set again, a value set back) leaves the file as it is.
TEST_F(PreferencesTest, TheFileIsWrittenOncePerChange)
{
    // The inode number tells whether the file was replaced: a save that puts a new file in its
    // place changes the number, even when the contents are equal. 0 stands for no file.
    const auto inode = [&] { return boost::filesystem::exists(mPath) ? CtrlTest::InodeOf(mPath) : 0; };
    mPrefs.SetValue("GUI Size", 0.5f);
    mPrefs.SetGuiValue("Pref_presetbrowserresultlist_favorites", 1.0f);
    ASSERT_TRUE(mPrefs.Save());
    const auto written = inode();
    // Continues with a freshly loaded object, so the first step also shows that loading does not
    // count as a change.
    Preferences again;
    ASSERT_TRUE(again.Load());
    // The steps build on one another: 0.75 is new the first time and unchanged the second, so
    // their order matters.
    const struct {
        const char* what;
        std::function<void()> change;
        bool writes;
    } steps[] = {
        {"nothing", [] {}, false},
        {"the same value", [&] { again.SetValue("GUI Size", 0.5f); }, false},
        {"the same interface value", [&] { again.SetGuiValue("Pref_presetbrowserresultlist_favorites", 1.0f); }, false},
        {"a new value", [&] { again.SetValue("GUI Size", 0.75f); }, true},
        {"that value again", [&] { again.SetValue("GUI Size", 0.75f); }, false},
        {"new data", [&] { again.SetData("Palette", "ab", 2); }, true},
    };
    auto last = written;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        ASSERT_TRUE(again.Save());
        EXPECT_EQ(inode() != last, step.writes);
        // Each step is compared with the file left by the one before, not with the first save.
        last = inode();
    }
}

// A link at the preferences path that leads out of the data folder names
// someone else's file: it is neither read nor written through, even empty.
TEST_F(PreferencesTest, ALinkOutOfTheDataFolderIsNeitherReadNorWrittenThrough)
{
    // The target starts out empty, so anything written through the link would show in it.
    const std::string outside = CtrlTest::TestRoot() + "/outside/preferences.xml";
    WriteText(outside, "");
    boost::filesystem::create_symlink(outside, mPath);
    EXPECT_FALSE(mPrefs.Load());
    mPrefs.SetValue("GUI Size", 0.5f);
    EXPECT_FALSE(mPrefs.Save());
    EXPECT_EQ(ReadText(outside), "");
    // The link itself must survive too: a save that renamed a new file over the path would have
    // replaced it.
    EXPECT_TRUE(boost::filesystem::is_symlink(mPath));
    // Removes the link, not the file it points to.
    boost::filesystem::remove(mPath);
}

// ---------------------------------------------------------------------------
TEST(XmlReader, FilesAndAttributes)
{
    // This test does not use the fixture, so it captures the log itself; messages from all the
    // blocks below collect here.
    LogCapture log;
    const std::string folder = CtrlTest::TestRoot() + "/xml/";
    {
        // A missing file does not throw: the reader is built with mOk false and no document, and
        // the reason goes to the log.
        Norvane::XMLReader missing(folder + "missing.xml");
        EXPECT_FALSE(missing.mOk);
        EXPECT_FALSE(missing.mDocument);
        EXPECT_TRUE(log.Contains(" File not found : "));
    }
    {
        Norvane::XMLReader other(WriteText(folder + "other.xml", "<other/>"));
        // Well-formed XML is not enough; a root element with another name also leaves mOk false.
        EXPECT_FALSE(other.mOk);
        EXPECT_TRUE(log.Contains(" Error on opening XML file : "));
    }
    Norvane::XMLReader reader(WriteText(folder + "ok.xml", "<rootnode a=\"1\" b=\"ON\" c=\"yes\"><item/></rootnode>"));
    // Has to stop the test on failure, since the calls below use the root node.
    ASSERT_TRUE(reader.mOk);
    EXPECT_EQ(Norvane::XmlTools::GetAttributeName(1), "path");
    try {
        Norvane::XmlTools::GetAttributeName(4);
        // Reached only if the call did not throw, which would otherwise pass unnoticed.
        ADD_FAILURE();
    } catch (const Norvane::CException& e) {
        EXPECT_NE(std::string(e.what()).find("Attribute name not defined for id 4"), std::string::npos);
    }
    try {
        Norvane::XmlTools::GetRequiredAttribute(reader.mRoot, "version");
        ADD_FAILURE();
    } catch (const Norvane::CException& e) {
        EXPECT_NE(std::string(e.what()).find("Attribute (version) required not defined"), std::string::npos);
    }
    // A child that is not found gives a null mNode, unlike a required attribute, which throws when
    // absent.
    EXPECT_TRUE(Norvane::XmlTools::GetChildNode(reader.mRoot, "item").mNode);
    EXPECT_FALSE(Norvane::XmlTools::GetChildNode(reader.mRoot, "none").mNode);
    // Constants are replaced before the 0 or 1 check: "ON" becomes "1" and reads as true, while
    // "yes" has no entry and is refused with a message naming attribute, node and text.
    const std::map<std::string, std::string> constants = {{"ON", "1"}};
    EXPECT_TRUE(Norvane::XmlTools::ReadBoolAttribute(reader.mRoot->first_attribute("a"), "rootnode", &constants));
    EXPECT_TRUE(Norvane::XmlTools::ReadBoolAttribute(reader.mRoot->first_attribute("b"), "rootnode", &constants));
    try {
        Norvane::XmlTools::ReadBoolAttribute(reader.mRoot->first_attribute("c"), "rootnode", &constants);
        ADD_FAILURE();
    } catch (const Norvane::CException& e) {
        EXPECT_NE(std::string(e.what()).find(
                      "Invalid argument for attribute c in node rootnode: required 0 or 1 instead of : yes"),
                  std::string::npos);
    }
    // An absent attribute throws instead of quietly reading as false.
    EXPECT_THROW(Norvane::XmlTools::ReadBoolAttribute(nullptr, "rootnode", nullptr), Norvane::CException);
}
