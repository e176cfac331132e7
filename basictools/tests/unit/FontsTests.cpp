#include "AFont.h"
#include "CException.h"
#include "ResTestSupport.h"
#include "Resources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using Norvane::JuceNorvaneLib::AFont;
namespace fs = boost::filesystem;

namespace {

// A font file from the system (fonts-dejavu-core) serves as the fixture; the
// tests copy it under the names they need.
const char* const kFixtureFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kFixtureFamily = "DejaVu Sans";

std::string Where(int line)
{
    return "(Norvane::JuceNorvaneLib::AFont::LoadFont::Line " + std::to_string(line) + ")";
}

template <typename F> std::string ThrownText(F&& f)
{
    try {
        f();
    } catch (const Norvane::CException& e) {
        return e.what();
    }
    return "<nothing thrown>";
}

// A temporary resources folder with a "fonts/" folder in it.
class FontsTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(kFixtureFont)) << "install fonts-dejavu-core";
        fs::create_directories(mRoot / "fonts");
        Norvane::Resources::GetInstance().SetResourcesFolder(mRoot.Str());
        mVerbose = ResTest::SetCategoriesToDebug({"gui"});
        static int run = 0;
        mSuffix = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                  std::to_string(++run) + ".ttf";
    }
    void TearDown() override
    {
        Norvane::Resources::GetInstance().SetResourcesFolder("");
        ResTest::ResetLogCategories();
    }
    std::string FontPath(const std::string& name) const { return (mRoot / "fonts") + "/" + name; }
    void CopyFixture(const std::string& name) const
    {
        fs::copy_file(kFixtureFont, FontPath(name), fs::copy_options::overwrite_existing);
    }
    // A unique name per test: the singleton keeps what it loaded for the process.
    std::string UniqueName(const char* stem) const { return std::string(stem) + "-" + mSuffix; }

    ResTest::TempDir mRoot;
    bool mVerbose = false;
    std::string mSuffix;
};

} // namespace

TEST_F(FontsTest, InstalledFamilyNeedsTheExactName)
{
    AFont& fonts = AFont::GetInstance();
    const juce::StringArray& families = fonts.GetInstalledFamilies();
    ASSERT_TRUE(families.contains(kFixtureFamily)) << families.joinIntoString(", ");
    juce::StringArray sorted = families;
    sorted.sort(false);
    EXPECT_EQ(sorted, families);

    ResTest::LogCapture log;
    const juce::Font system = fonts.GetTypeface(kFixtureFamily);
    EXPECT_EQ(system.getTypefaceName(), kFixtureFamily);
    EXPECT_TRUE(log.Messages("Font ").empty());

    // Another letter case is not the installed family: it is looked for in fonts/.
    const std::string lower = "dejavu sans";
    EXPECT_EQ(ThrownText([&] { fonts.GetTypeface(lower); }),
              "Font dejavu sans not existing on folder fonts/" + Where(65));
    if (mVerbose) {
        EXPECT_EQ(log.Messages("Font "), std::vector<std::string>{"Font dejavu sans not available on the system"});
    }
    // The failed search is reported as a warning by the resource search.
    const auto notFound = log.Messages("[CONF] File not found on ");
    ASSERT_EQ(notFound.size(), 1u);
    EXPECT_NE(notFound[0].find("fonts/dejavu sans\n"), std::string::npos);
}

TEST_F(FontsTest, FileFontIsReadOnceAndShared)
{
    const std::string name = UniqueName("PvShared");
    CopyFixture(name);
    ResTest::LogCapture log;
    AFont& fonts = AFont::GetInstance();

    const juce::Font first = fonts.GetTypeface(name);
    // Gone from the disk: the second request must come from the store.
    fs::remove(FontPath(name));
    const juce::Font second = fonts.GetTypeface(name);

    ASSERT_NE(first.getTypefacePtr(), nullptr);
    EXPECT_EQ(first.getTypefacePtr().get(), second.getTypefacePtr().get());
    EXPECT_EQ(first.getTypefaceName(), kFixtureFamily);
    EXPECT_EQ(first.getTypefaceStyle(), "Book");
    EXPECT_FLOAT_EQ(first.getHeight(), 14.0f);
    EXPECT_FLOAT_EQ(first.getHorizontalScale(), 1.0f);
    EXPECT_FLOAT_EQ(first.getExtraKerningFactor(), 0.0f);
    EXPECT_FALSE(first.isUnderlined());
    if (mVerbose) {
        EXPECT_EQ(log.Messages("Font "), std::vector<std::string>(2, "Font " + name + " not available on the system"));
    }

    // LoadFont itself stores nothing and reads the file again.
    EXPECT_EQ(ThrownText([&] { fonts.LoadFont(name); }), "Font " + name + " not existing on folder fonts/" + Where(65));
}

TEST_F(FontsTest, BadFontFilesThrowAndAreNotKept)
{
    AFont& fonts = AFont::GetInstance();
    const std::string folderName = UniqueName("PvFolder");
    fs::create_directories(FontPath(folderName));
    const std::string garbage = UniqueName("PvGarbage");
    ResTest::WriteFile(FontPath(garbage), std::string(4096, '\x5A'));
    const std::string empty = UniqueName("PvEmpty");
    ResTest::WriteFile(FontPath(empty), "");
    // The fixture with its line height made 0 (ascender = descender in its
    // "hhea" table): text would be laid out at NaN.
    const std::string flat = UniqueName("PvFlat");
    {
        std::ifstream in(kFixtureFont, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto u16 = [&](size_t at) {
            return static_cast<size_t>(static_cast<unsigned char>(bytes[at]) << 8 | static_cast<unsigned char>(bytes[at + 1]));
        };
        const auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
        bool patched = false;
        for (size_t table = 0; table < u16(4); ++table) {
            const size_t record = 12 + 16 * table;
            if (bytes.compare(record, 4, "hhea") != 0)
                continue;
            const size_t hhea = u32(record + 8);
            bytes.replace(hhea + 4, 4, std::string("\x00\x64\x00\x64", 4));
            patched = true;
        }
        ASSERT_TRUE(patched);
        ResTest::WriteFile(FontPath(flat), bytes);
    }

    const struct {
        std::string name;
        std::string text;
    } cases[] = {
        {UniqueName("PvMissing"), "Font " + UniqueName("PvMissing") + " not existing on folder fonts/" + Where(65)},
        {folderName, "Failed to open file " + FontPath(folderName) + Where(70)},
        {garbage, "Font file " + FontPath(garbage) + " is not a valid font"},
        {empty, "Font file " + FontPath(empty) + " is not a valid font"},
        {flat, "Font file " + FontPath(flat) + " is not a valid font"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ThrownText([&] { fonts.GetTypeface(c.name); }).substr(0, c.text.size()), c.text) << c.name;

    // A good file put there later is loaded: the failures left nothing behind.
    fs::remove(FontPath(garbage));
    CopyFixture(garbage);
    EXPECT_EQ(fonts.GetTypeface(garbage).getTypefaceName(), kFixtureFamily);
}

TEST_F(FontsTest, NamesMayNotLeaveTheFontsFolder)
{
    // A real font one level above fonts/ is still out of reach.
    const std::string name = UniqueName("PvOutside");
    fs::copy_file(kFixtureFont, mRoot / name);
    for (const std::string& escaped : {"../" + name, "sub/../../" + name})
        EXPECT_EQ(ThrownText([&] { AFont::GetInstance().GetTypeface(escaped); }),
                  "Font " + escaped + " not existing on folder fonts/" + Where(65))
            << escaped;
}
