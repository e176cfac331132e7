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

namespace {

// The presets of each playlist of the database, in their order: name|presets.
std::vector<std::string> PlaylistContents()
{
    return Recorded("SELECT l.name || '|' || IFNULL((SELECT GROUP_CONCAT(name, ',') FROM (SELECT i.name FROM "
                    "Preset_Playlists e JOIN Preset_Id i ON e.preset_key = i.key_id WHERE e.playlist_key = l.key_id "
                    "ORDER BY e.idx)), '') FROM Playlists l ORDER BY l.idx");
}

class BrowserHostPlaylists : public BrowserHostScreen {};

} // namespace

// A name typed into "+ New playlist" makes a playlist; two rows dragged onto
// it fill it in order; a click on it lists its presets, and a click on a
// category lists the filtered presets again.
TEST_F(BrowserHostPlaylists, APlaylistTypedFilledByDragAndClickedListsItsPresets)
{
    using namespace pvtest;
    OpenOnTheLibrary();
    const std::vector<std::string> all = Expected("", false);
    ASSERT_GE(all.size(), 3u);
    auto panes = Panes();
    ASSERT_GE(panes.size(), 2u) << "the banks and the playlists";
    const int entryY = panes[kPlaylistsPane].front().Centre();
    ClickAt(kScanX + 40, entryY);
    PumpUntil([] { return false; }, 600);
    SaveEditorSnapshot("browser_playlist_typing.png");
    const XKeyboard keys;
    keys.FocusAt(OnScreen(kScanX + 40, entryY));
    keys.Type("stage set");
    keys.Press(XK_Return);
    ASSERT_TRUE(PumpUntil([] { return PlaylistContents() == std::vector<std::string>{"stage set|"}; }, 5000, 100))
        << (PlaylistContents().empty() ? std::string("no playlist") : PlaylistContents().front());
    Settle();
    SaveEditorSnapshot("browser_playlist_created.png");

    // The playlist's item is where the entry was; the entry follows it.
    const XMouse mouse;
    for (int row = 0; row < 2; ++row) {
        // The pointer rests on the row before the hand presses it.
        XKeyboard().FocusAt(OnScreen(kRowX, kFirstRowY + row * kRowH));
        PumpUntil([] { return false; }, 600);
        mouse.Drag(OnScreen(kRowX, kFirstRowY + row * kRowH), OnScreen(kScanX + 60, entryY), 20);
        const std::string expected = "stage set|" + all[0] + (row == 1 ? "," + all[1] : "");
        EXPECT_TRUE(PumpUntil([&] { return PlaylistContents() == std::vector<std::string>{expected}; }, 5000, 100))
            << "after dragging row " << row;
        Settle();
    }
    SaveEditorSnapshot("browser_playlist_filled.png");

    ClickAt(kScanX + 60, entryY);
    Settle();
    SaveEditorSnapshot("browser_playlist_shown.png");
    EXPECT_EQ(ShownRows(), 2);
    EXPECT_EQ(NameAtRow(1), all[1]);

    ClickAt(kSynthsX, kCategoryY);
    Settle();
    EXPECT_EQ(ShownRows(), std::min<int>(static_cast<int>(Expected("", true).size()), kListRows));
}
