// The user's playlist file on the first start of the plug-in over a data root
// without a preset database: its playlists are listed once the library is
// recorded, and closing the instance leaves them in the file.
#include "BrowserHostSupport.h"

namespace {

using namespace pvtest::browserhost;

juce::File PlaylistFile()
{
    return DataRoot().getChildFile("Norvane/Presets/User/plugin.playlist.xml");
}

const char* const kPlaylists = "<rootnode>\n"
                               "  <playlist idx=\"0\" name=\"Stage\">\n"
                               "    <item idx=\"0\" path=\"/Polyvault 3/Factory/Factory/Bell Garden\"/>\n"
                               "    <item idx=\"1\" path=\"/Polyvault 3/Factory/Factory/Pluck Duo\"/>\n"
                               "  </playlist>\n"
                               "  <playlist idx=\"2\" name=\"Studio\">\n"
                               "    <item idx=\"0\" path=\"/Polyvault 3/Factory/Factory/Tide and Tines\"/>\n"
                               "  </playlist>\n"
                               "</rootnode>\n";

// index|name|preset names of each playlist of the data root's database.
std::vector<std::string> RecordedPlaylists()
{
    return Recorded(
        "SELECT l.idx || '|' || l.name || '|' || IFNULL(GROUP_CONCAT(p.name, ','), '') FROM Playlists l LEFT "
        "JOIN (SELECT e.playlist_key, e.idx, i.name FROM Preset_Playlists e JOIN Preset_Id i ON e.preset_key = "
        "i.key_id ORDER BY e.idx) p ON p.playlist_key = l.key_id GROUP BY l.key_id ORDER BY l.idx");
}

// idx|name|item paths of each playlist of the file.
std::vector<std::string> FilePlaylists()
{
    std::vector<std::string> lists;
    const auto root = juce::XmlDocument::parse(PlaylistFile());
    if (!root)
        return lists;
    for (const auto* playlist : root->getChildWithTagNameIterator("playlist")) {
        std::string text =
            (playlist->getStringAttribute("idx") + "|" + playlist->getStringAttribute("name") + "|").toStdString();
        for (const auto* item : playlist->getChildWithTagNameIterator("item"))
            text += (item->getStringAttribute("idx") + "=" + item->getStringAttribute("path") + ",").toStdString();
        lists.push_back(text);
    }
    return lists;
}

class BrowserHostPlaylistFirstStart : public BrowserHost {
  protected:
    // A data root holding the factory library and the user's playlist file,
    // no database, before the instance is loaded.
    void SetUp() override
    {
        // The shared data root is made once per process, before this one.
        ASSERT_TRUE(PrepareDataRoot());
        ASSERT_TRUE(FillDataRoot());
        ASSERT_TRUE(PlaylistFile().getParentDirectory().createDirectory());
        ASSERT_TRUE(PlaylistFile().replaceWithText(kPlaylists));
        BrowserHost::SetUp();
    }
};

} // namespace

TEST_F(BrowserHostPlaylistFirstStart, ThePlaylistsOfTheFileAreListedAndStayInTheFileAfterClosing)
{
    using namespace pvtest;
    const std::vector<std::string> before = FilePlaylists();
    ASSERT_EQ(before.size(), 2u);
    OpenOnTheLibrary();
    const std::vector<std::string> expected = {"0|Stage|Bell Garden,Pluck Duo", "2|Studio|Tide and Tines"};
    EXPECT_TRUE(PumpUntil([&] { return RecordedPlaylists() == expected; }, 30000, 200));
    EXPECT_EQ(RecordedPlaylists(), expected);

    mHost->CloseEditor();
    mHost.reset();
    EXPECT_EQ(FilePlaylists(), before);
}
