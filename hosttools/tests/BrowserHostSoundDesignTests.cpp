// The information panel of the browser in sound-design mode (the switch file
// in the maker's data folder), driven through the X server: the type and
// bank fields of a factory preset take typed text from the start, the keys
// typed there stay text (the panel's own shortcut "d" loads the next preset
// only outside a field), and Return writes them to the database.
#include "BrowserHostSupport.h"

namespace {

using namespace pvtest::browserhost;

// The panel's type and bank fields, in editor coordinates.
constexpr int kInfoX = 748, kInfoY = 44;
constexpr int kTypeFieldX = kInfoX + 12 + 40, kBankFieldX = kInfoX + 130 + 40, kFieldY = kInfoY + 146 + 12;
constexpr int kFieldW = 88, kFieldH = 24;

class BrowserHostSoundDesign : public BrowserHostScreen {
  protected:
    // The switch file is read when an instance starts: it is there before,
    // in the fresh data root the screen tests start on.
    void SetUp() override
    {
        ASSERT_TRUE(PrepareDataRoot());
        ASSERT_TRUE(FillDataRoot());
        ASSERT_TRUE(DataRoot().getChildFile("Norvane/sounddesignmode.txt").replaceWithText("on"));
        BrowserHost::SetUp();
    }
    std::vector<unsigned long> Field(int x) const
    {
        const auto at = OnScreen(x - kFieldW / 2 + 2, kFieldY - kFieldH / 2);
        return mProbe.Grab(at.x, at.y, kFieldW - 4, kFieldH);
    }
    // Only the field that has the keyboard's focus blinks a caret: its
    // pixels change while the pointer rests and nothing else moves there.
    bool ShowsCaret(int x) const
    {
        std::vector<unsigned long> before = Field(x);
        return pvtest::PumpUntil(
            [&] {
                std::vector<unsigned long> now = Field(x);
                const bool blinked = now != before;
                before = std::move(now);
                return blinked;
            },
            3000, 50);
    }
    // Clicks the field, puts the caret at its end and types the text after
    // removing what it held. The keys wait for the caret: typed before the
    // plug-in has handled the click, they would go to the panel, where "d"
    // loads the next preset.
    void TypeInto(int x, const std::string& text)
    {
        using namespace pvtest;
        ClickAt(x, kFieldY);
        PumpFor(600);
        mKeys.FocusAt(OnScreen(x, kFieldY));
        EXPECT_TRUE(ShowsCaret(x)) << "the click put the caret into the field";
        mKeys.Press(XK_End);
        for (int i = 0; i < 24; ++i)
            mKeys.Press(XK_BackSpace);
        mKeys.Type(text);
        PumpFor(400);
    }
    XKeyboard mKeys;
};

} // namespace

TEST_F(BrowserHostSoundDesign, TheInfoPanelsTypeAndBankTakeTypedTextAndReturnWritesIt)
{
    using namespace pvtest;
    OpenOnTheLibrary();
    const Loaded chosen = ClickRow(2);
    ASSERT_FALSE(chosen.mName.empty());
    Settle();
    const std::vector<unsigned long> typeBefore = Field(kTypeFieldX);
    const std::vector<unsigned long> bankBefore = Field(kBankFieldX);

    // "d" is the panel's shortcut for the next preset: typed into a field it is a letter.
    TypeInto(kTypeFieldX, "dusk");
    TypeInto(kBankFieldX, "dawn set");
    PumpFor(1500);
    SaveEditorSnapshot("browser_sound_design_typed.png");
    EXPECT_EQ(Current(), chosen) << "the keys typed into the fields loaded no preset";
    EXPECT_NE(Field(kTypeFieldX), typeBefore) << "the type field shows what was typed";
    EXPECT_NE(Field(kBankFieldX), bankBefore) << "the bank field shows what was typed";

    // Return in a field writes the panel's record.
    mKeys.FocusAt(OnScreen(kBankFieldX, kFieldY));
    mKeys.Press(XK_Return);
    const std::string query = "SELECT t.name, p.name FROM Preset_Id pi JOIN Types t ON t.key_id = pi.type JOIN Packs p "
                              "ON p.key_id = pi.pack WHERE pi.name = '" +
                              chosen.mName + "'";
    EXPECT_TRUE(PumpUntil([&] { return Recorded(query) == std::vector<std::string>{"dusk|dawn set"}; }, 5000, 200))
        << (Recorded(query).empty() ? std::string("no row") : Recorded(query).front());
    Settle();
    SaveEditorSnapshot("browser_sound_design_saved.png");
    EXPECT_EQ(Current().mName, chosen.mName);
}

// Eleven banks made through the panel's bank field (twelve with the
// factory's): the Banks list grows and the Playlists section moves down
// below it, its title between the two.
TEST_F(BrowserHostSoundDesign, TwelveBanksPushThePlaylistsDown)
{
    using namespace pvtest;
    OpenOnTheLibrary();
    // Rows below the featured presets: a preset moved to another bank keeps
    // its place among them. The list keeps the loaded preset in view: it is
    // scrolled back to its top before each click.
    constexpr int kNewBanks = 11, kFirstRow = 10;
    for (int row = kFirstRow; row < kFirstRow + kNewBanks; ++row) {
        XMouse().Wheel(OnScreen(kRowX, kFirstRowY + 4 * kRowH), -3 * kListRows);
        PumpFor(400);
        const Loaded chosen = ClickRow(row);
        ASSERT_FALSE(chosen.mName.empty());
        Settle();
        const std::string bank = "bank " + std::string(1, static_cast<char>('a' + row - kFirstRow));
        TypeInto(kBankFieldX, bank);
        mKeys.Press(XK_Return);
        ASSERT_TRUE(PumpUntil(
            [&] { return Recorded("SELECT COUNT(*) FROM Packs p WHERE EXISTS (SELECT 1 FROM Preset_Id pi WHERE "
                                  "pi.pack = p.key_id)") == std::vector<std::string>{std::to_string(row - kFirstRow + 2)}; },
            5000, 200))
            << bank;
    }
    ClickAt(kClearX, kClearY);
    Settle();
    SaveEditorSnapshot("browser_twelve_banks.png");
    const auto panes = Panes();
    ASSERT_EQ(panes.size(), 2u) << "the banks and the playlists, apart";
    EXPECT_EQ(panes[kBanksPane].size(), 6u) << "two banks a row";
    EXPECT_EQ(panes[kPlaylistsPane].size(), 1u) << "the new-playlist entry";
    EXPECT_GE(panes[kPlaylistsPane].front().mTop - panes[kBanksPane].back().mBottom, 18)
        << "room for the Playlists title";
}
