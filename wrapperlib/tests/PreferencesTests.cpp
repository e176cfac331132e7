// The user's preferences file: a name that XML cannot hold (a "&#0;" reads as
// a NUL) is left out on reading, so the file written back reads again with
// every other entry.
#include "Params/Preferences.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace Norvane::WrapperLib;

namespace {

// Points the preferences at a file chosen by the test instead of the usual location.
class PreferencesAt : public Preferences {
  public:
    explicit PreferencesAt(std::string path) : mPath(std::move(path)) {}
    std::string GetFilePath() const override { return mPath; }

  private:
    std::string mPath;
};

} // namespace

TEST(PreferencesFile, ANameWithAControlCharacterIsLeftOutAndTheRestRoundTrips)
{
    const char* root = std::getenv("POLYVAULT_PROGRAMDATA");
    // Without a data root the test stops here, before it creates any folder or file.
    ASSERT_NE(root, nullptr) << "the tests run on a data root of their own";
    const std::filesystem::path folder = std::filesystem::path(root) / "Norvane" / "preferences-case";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "plugin.pref.xml").string();
    {
        std::ofstream file(path, std::ios::binary);
        // The reference in the first name has no digits, which rapidxml reads as character 0, so
        // of the two numeric params only a&b may remain. The gui and data entries show that the
        // rest of the file is still read after the dropped one.
        file << "<rootnode><param name=\"x&#;y\" value=\"1\"/><param name=\"a&amp;b\" value=\"0.5\"/>"
                "<gui name=\"Zoom\" value=\"2\"/><param name=\"Blob\" data=\"AQID\"/></rootnode>";
    }
    PreferencesAt read(path);
    ASSERT_TRUE(read.Load());
    ASSERT_EQ(read.GetValues().size(), 1u);
    EXPECT_EQ(read.GetValues().front().first, "a&b");
    EXPECT_EQ(read.GetGuiValues().size(), 1u);
    ASSERT_EQ(read.GetDatas().size(), 1u);
    EXPECT_EQ(read.GetDatas().front().second, (std::vector<uint8_t>{1, 2, 3}));

    ASSERT_TRUE(read.Save());
    // A second object starts without entries, so what it holds after Load can only come from the
    // file just saved.
    PreferencesAt again(path);
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.GetValues(), read.GetValues());
    EXPECT_EQ(again.GetDatas(), read.GetDatas());
    EXPECT_EQ(again.GetGuiValues().size(), 1u);
}
