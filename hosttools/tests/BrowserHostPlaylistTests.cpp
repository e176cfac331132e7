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

// The small buttons that a playlist's item shows while the pointer is over
// it, at its right end: rename and delete.
constexpr int kItemEditX = 10 + 240 - 30, kItemDeleteX = 10 + 240 - 11;
constexpr int kProgramChangeWaitMs = 20000;

class BrowserHostPlaylists : public BrowserHostScreen {
  protected:
    // The centre of the "+ New playlist" entry while no playlist exists.
    int NewPlaylistEntryY() const
    {
        const auto panes = Panes();
        if (panes.size() < 2) {
            ADD_FAILURE() << "the banks and the playlists";
            return kColumnTop;
        }
        return panes[kPlaylistsPane].front().Centre();
    }
    // A name typed into the entry makes a playlist, whose item takes the
    // entry's place; false when the database has not listed it.
    bool TypeNewPlaylist(int entryY, const std::string& name)
    {
        using namespace pvtest;
        ClickAt(kScanX + 40, entryY);
        PumpFor(600);
        mKeys.FocusAt(OnScreen(kScanX + 40, entryY));
        mKeys.Type(name);
        mKeys.Press(XK_Return);
        const bool made =
            PumpUntil([&] { return PlaylistContents() == std::vector<std::string>{name + "|"}; }, 5000, 100);
        Settle();
        return made;
    }
    // A result row dragged onto the playlist item at `y`; the playlist's
    // presets then read `expected`.
    bool DragRowOnto(int row, int y, const std::string& expected)
    {
        using namespace pvtest;
        // The pointer rests on the row before the hand presses it.
        Rest(kRowX, kFirstRowY + row * kRowH);
        XMouse().Drag(OnScreen(kRowX, kFirstRowY + row * kRowH), OnScreen(kScanX + 60, y), 20);
        const bool filled =
            PumpUntil([&] { return PlaylistContents() == std::vector<std::string>{expected}; }, 5000, 100);
        Settle();
        return filled;
    }
    // The pointer moved there and left to rest: the item under it shows its
    // small buttons.
    void Rest(int x, int y)
    {
        mKeys.FocusAt(OnScreen(x, y));
        pvtest::PumpFor(600);
    }
    // A click on a toolbar button that loads another preset; the one loaded then.
    Loaded Step(int x)
    {
        const Loaded before = Current();
        ClickAt(x, kNextY);
        return AwaitChange(before);
    }
    // The program change through the processor's MIDI input, blocks rendered
    // until the controller has loaded another preset; the one loaded then.
    // The controller holds a program change that finds the database being
    // updated (its background scan) until the update ends.
    Loaded ProgramChange(int program)
    {
        const Loaded before = Current();
        juce::AudioBuffer<float> block(2, 512);
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::programChange(1, program), 0);
        mHost->RenderMidi(block, 512, midi);
        return AwaitChange(before, kProgramChangeWaitMs, 20, [&] { mHost->RenderMidi(block, 512, {}); });
    }
    XKeyboard mKeys;
};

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
    const int entryY = NewPlaylistEntryY();
    SaveEditorSnapshot("browser_playlist_typing.png");
    ASSERT_TRUE(TypeNewPlaylist(entryY, "stage set"))
        << (PlaylistContents().empty() ? std::string("no playlist") : PlaylistContents().front());
    SaveEditorSnapshot("browser_playlist_created.png");

    // The playlist's item is where the entry was; the entry follows it.
    EXPECT_TRUE(DragRowOnto(0, entryY, "stage set|" + all[0])) << "after dragging row 0";
    EXPECT_TRUE(DragRowOnto(1, entryY, "stage set|" + all[0] + "," + all[1])) << "after dragging row 1";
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

// With a playlist chosen, typing in the search field searches the whole
// library: the typed text stays in the field, and the list shows the presets
// it matches, not the playlist's.
TEST_F(BrowserHostPlaylists, TypingASearchWithAPlaylistChosenSearchesTheLibrary)
{
    using namespace pvtest;
    OpenOnTheLibrary();
    const std::vector<std::string> all = Expected("", false);
    const int entryY = NewPlaylistEntryY();
    ASSERT_TRUE(TypeNewPlaylist(entryY, "stage set"));
    ASSERT_TRUE(DragRowOnto(0, entryY, "stage set|" + all[0]));
    ClickAt(kScanX + 60, entryY);
    Settle();
    ASSERT_EQ(ShownRows(), 1) << "the playlist is listed";
    const int emptyField = LightPixels(kSearchX - 90, kSearchY - 10, 180, 20);

    ClickIntoSearch(mKeys);
    mKeys.Type("Marimba");
    PumpFor(800);
    Settle();
    SaveEditorSnapshot("browser_playlist_search.png");
    EXPECT_GT(LightPixels(kSearchX - 90, kSearchY - 10, 180, 20), emptyField + 20) << "the typed text is shown";
    EXPECT_GE(ShownRows(), 1);
    const std::string first = NameAtRow(0);
    EXPECT_NE(juce::String(first).toLowerCase().indexOf("marimba"), -1) << first;
}

// The host's window around the editor takes the window system's focus back
// while the new playlist's name is being typed (as hosts and window managers
// do after a click inside a plug-in's window): the field stays open, the
// editor takes the focus again, and the keys typed with the pointer away make
// the playlist.
TEST_F(BrowserHostPlaylists, ANameTypedAfterTheHostTookTheFocusStillMakesThePlaylist)
{
    using namespace pvtest;
    OpenOnTheLibrary();
    const int entryY = NewPlaylistEntryY();
    ClickAt(kScanX + 40, entryY);
    PumpFor(600);
    mKeys.FocusAt(OnScreen(kScanX + 40, entryY));
    PumpFor(300);
    const auto at = OnScreen(kScanX + 40, entryY);
    mKeys.FocusTopLevelAt(at.x, at.y);
    PumpFor(600);
    mKeys.Type("live set");
    mKeys.Press(XK_Return);
    EXPECT_TRUE(PumpUntil([&] { return PlaylistContents() == std::vector<std::string>{"live set|"}; }, 5000, 100))
        << (PlaylistContents().empty() ? std::string("no playlist") : PlaylistContents().front());
    SaveEditorSnapshot("browser_playlist_typed_after_focus_loss.png");
}

// A chosen playlist is stepped through by the toolbar's next and previous
// buttons, which stop at its ends; its item's edit button renames it in
// place and its delete button, once the message popup's "Ok" confirms,
// deletes it: the database and the playlist file follow each step, and the
// list shows the filtered presets again.
TEST_F(BrowserHostPlaylists, AChosenPlaylistIsSteppedThroughRenamedAndDeleted)
{
    using namespace pvtest;
    OpenOnTheLibrary();
    const std::vector<std::string> all = Expected("", false);
    ASSERT_GE(all.size(), 4u);
    const int entryY = NewPlaylistEntryY();
    ASSERT_TRUE(TypeNewPlaylist(entryY, "stage set"));
    std::string contents = "stage set|";
    for (int row = 0; row < 3; ++row) {
        contents += (row ? "," : "") + all[static_cast<size_t>(row)];
        ASSERT_TRUE(DragRowOnto(row, entryY, contents)) << "after dragging row " << row;
    }
    ClickAt(kScanX + 60, entryY);
    Settle();
    ASSERT_EQ(ShownRows(), 3);

    // The initial preset is the playlist's first position.
    ASSERT_EQ(Current().mName, all[0]);
    EXPECT_EQ(Step(kNextX).mName, all[1]);
    EXPECT_EQ(Step(kNextX).mName, all[2]);
    const Loaded last = Current();
    ClickAt(kNextX, kNextY);
    PumpFor(1500);
    EXPECT_EQ(Current(), last) << "next stops at the playlist's last position";
    EXPECT_EQ(Step(kPreviousX).mName, all[1]);
    EXPECT_EQ(Step(kPreviousX).mName, all[0]);
    EXPECT_EQ(ShownRows(), 3) << "the list still shows the playlist";

    // Renamed: the edit button opens the name (without its number) for typing.
    // The pointer rests on the button, which the item shows while hovered,
    // and presses it there.
    Rest(kItemEditX, entryY);
    SaveEditorSnapshot("browser_playlist_item_buttons.png");
    SaveSnapshot("browser_playlist_item_buttons_zoom.png", 0, entryY - 20, 260, 40);
    ClickResting(kItemEditX, entryY);
    PumpFor(600);
    SaveEditorSnapshot("browser_playlist_rename_open.png");
    mKeys.FocusAt(OnScreen(kScanX + 60, entryY));
    mKeys.Press(XK_a, true);
    mKeys.Type("encore");
    PumpFor(600);
    SaveEditorSnapshot("browser_playlist_rename_typed.png");
    mKeys.Press(XK_Return);
    const std::string renamed = "encore|" + all[0] + "," + all[1] + "," + all[2];
    EXPECT_TRUE(PumpUntil([&] { return PlaylistContents() == std::vector<std::string>{renamed}; }, 5000, 100))
        << (PlaylistContents().empty() ? std::string("no playlist") : PlaylistContents().front());
    EXPECT_TRUE(PumpUntil(
        [&] {
            const auto lists = FilePlaylists();
            return lists.size() == 1 && lists.front().rfind("0|encore|", 0) == 0;
        },
        5000, 100))
        << "the playlist file names it";
    Settle();
    SaveEditorSnapshot("browser_playlist_renamed.png");
    EXPECT_EQ(ShownRows(), 3) << "the renamed playlist stays chosen";

    // Deleted once confirmed.
    Rest(kItemDeleteX, entryY);
    ClickResting(kItemDeleteX, entryY);
    ASSERT_TRUE(PumpUntil([&] { return Popup().has_value(); }, 3000, 100)) << "the deletion asks first";
    SaveEditorSnapshot("browser_playlist_delete_asked.png");
    EXPECT_EQ(PlaylistContents().size(), 1u) << "nothing deleted before the answer";
    Rest(kPopupButtonColumn + 40, Popup()->mButtonTop + 14);
    ClickAt(kPopupButtonColumn + 40, Popup()->mButtonTop + 14);
    EXPECT_TRUE(PumpUntil([&] { return PlaylistContents().empty(); }, 5000, 100));
    EXPECT_TRUE(PumpUntil([&] { return FilePlaylists().empty(); }, 5000, 100)) << "nor in the file";
    EXPECT_TRUE(PumpUntil([&] { return !Popup().has_value(); }, 3000, 100));
    Settle();
    SaveEditorSnapshot("browser_playlist_deleted.png");
    EXPECT_EQ(Panes()[kPlaylistsPane].size(), 1u) << "the entry alone";
    EXPECT_EQ(ShownRows(), std::min<int>(static_cast<int>(all.size()), kListRows)) << "every preset again";
}

// Program changes follow the playlist chosen in the window: each loads the
// preset at its number's position.
TEST_F(BrowserHostPlaylists, AProgramChangeLoadsThePositionOfTheChosenPlaylist)
{
    using namespace pvtest;
    OpenOnTheLibrary();
    RenderUntilTakenOver();
    const std::vector<std::string> all = Expected("", false);
    ASSERT_GE(all.size(), 4u);
    const int entryY = NewPlaylistEntryY();
    ASSERT_TRUE(TypeNewPlaylist(entryY, "program set"));
    ASSERT_TRUE(DragRowOnto(3, entryY, "program set|" + all[3]));
    ASSERT_TRUE(DragRowOnto(2, entryY, "program set|" + all[3] + "," + all[2]));
    ClickAt(kScanX + 60, entryY);
    Settle();
    ASSERT_EQ(ShownRows(), 2);
    ASSERT_EQ(Current().mName, all[0]) << "choosing a playlist loads nothing";

    EXPECT_EQ(ProgramChange(1).mName, all[2]) << "position 1";
    EXPECT_EQ(ProgramChange(0).mName, all[3]) << "position 0";
    Settle();
    SaveEditorSnapshot("browser_playlist_program_change.png");
    EXPECT_EQ(ShownRows(), 2) << "the list still shows the playlist";
}
