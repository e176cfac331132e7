// The browser's filters and the result list's header driven through the X
// server as a user drives them: each filter narrows the list to the rows that
// a query of the database gives for the same choice, and each header button
// changes the order or the columns. The lists are read off the screen: the
// filter items are the faces down the filter column, the result rows the
// rows of the list that hold text, their presets those a click loads.
#include "BrowserHostSupport.h"

#include <algorithm>
#include <optional>

namespace {

using namespace pvtest::browserhost;

class BrowserHostFilters : public BrowserHostScreen {
  protected:
    // The first value of a filter list, as the list orders it for the synths.
    static std::string FirstValue(const std::string& table, const std::string& key)
    {
        const auto names = Recorded("SELECT x.name FROM " + table + " x JOIN Preset_Id pi ON pi." + key +
                                    " = x.key_id WHERE pi.hide_in_browser = 0 AND " + CategoryInstruments(true) +
                                    " GROUP BY x.name ORDER BY LOWER(x.name) LIMIT 1");
        return names.empty() ? std::string() : names.front();
    }
    static std::string Quoted(const std::string& text)
    {
        std::string quoted = "'";
        for (const char c : text)
            quoted += c == '\'' ? std::string("''") : std::string(1, c);
        return quoted + "'";
    }
    void ClearFilters()
    {
        ClickAt(kClearX, kClearY);
        Settle();
    }
};

} // namespace

// The category, a type, a characteristic, an instrument and a bank each
// narrow the list to the presets the database has for them; a type and the
// category together to the presets that have both; "Clear" lists every preset
// again and the column starts at its top.
TEST_F(BrowserHostFilters, EachFilterNarrowsTheListToTheDatabasesPresets)
{
    using namespace pvtest;
    OpenOnTheLibrary();
    SaveEditorSnapshot("browser_filters_all.png");
    const std::vector<std::vector<ItemRun>> allPanes = Panes();
    ASSERT_GE(allPanes.size(), 2u) << "the banks and the playlists";
    ExpectRows(Expected("", false), "all presets");

    ClickAt(kSynthsX, kCategoryY);
    Settle();
    SaveEditorSnapshot("browser_filters_synths.png");
    ASSERT_GE(Panes().size(), 4u) << "banks, playlists, types and characteristics (the instruments below)";
    ExpectRows(Expected("", true), "Synths");

    const std::string type = FirstValue("Types", "type");
    ASSERT_TRUE(ClickFirstItem(kTypesPane));
    SaveEditorSnapshot("browser_filters_synths_type.png");
    ExpectRows(Expected("t.name = " + Quoted(type), true), "Synths and type " + type);

    ClearFilters();
    EXPECT_EQ(Panes().size(), allPanes.size()) << "the column shows its first panes again";
    ClickAt(kSynthsX, kCategoryY);
    Settle();
    const auto characteristics =
        Recorded("SELECT c.name FROM Characteristics c JOIN Preset_Characteristics pc ON pc.characteristic_key = "
                 "c.key_id JOIN Preset_Id pi ON pi.key_id = pc.preset_key WHERE pi.hide_in_browser = 0 AND " +
                 CategoryInstruments(true) + " GROUP BY c.name ORDER BY LOWER(c.name) LIMIT 1");
    ASSERT_EQ(characteristics.size(), 1u);
    ASSERT_TRUE(ClickFirstItem(kCharacteristicsPane));
    SaveEditorSnapshot("browser_filters_synths_characteristic.png");
    ExpectRows(Expected("pi.key_id IN (SELECT pc.preset_key FROM Preset_Characteristics pc JOIN Characteristics c "
                        "ON c.key_id = pc.characteristic_key WHERE c.name = " +
                            Quoted(characteristics.front()) + ")",
                        true),
               "Synths and characteristic " + characteristics.front());

    // The instruments, the column's last pane under "Synths".
    ClearFilters();
    ClickAt(kSynthsX, kCategoryY);
    Settle();
    // One item per instrument, under the name the slots give it: every variation of it is listed.
    const std::string instrument = FirstValue("Instruments", "instrument_key");

    ASSERT_FALSE(instrument.empty());
    ASSERT_TRUE(ClickFirstItem(kInstrumentsPane, true));
    SaveEditorSnapshot("browser_filters_synths_instrument.png");
    ExpectRows(Expected("i.name = " + Quoted(instrument), true), "Synths and instrument " + instrument);

    ClearFilters();
    const auto banks = Recorded("SELECT p.name FROM Packs p JOIN Preset_Id pi ON pi.pack = p.key_id GROUP BY p.name "
                                "ORDER BY p.name == 'Factory' DESC, LOWER(p.factory) DESC LIMIT 1");
    ASSERT_EQ(banks.size(), 1u);
    ASSERT_TRUE(ClickFirstItem(kBanksPane));
    ExpectRows(Expected("p.name = " + Quoted(banks.front()), false), "bank " + banks.front());
}

// The sort button turns the order of the names round, the column choice
// shows another column, and the heart above the list puts the favourites
// first (the heart of the information panel marks one).
TEST_F(BrowserHostFilters, TheHeaderButtonsChangeTheOrderAndTheColumns)
{
    using namespace pvtest;
    OpenOnTheLibrary();
    ClickAt(kSynthsX, kCategoryY);
    Settle();
    const std::vector<std::string> ascending = Expected("", true);
    ASSERT_GT(ascending.size(), 2u);

    const XKeyboard keys;
    // The second option of a column's choice: "Name" in the first, "Designer" in the second.
    const auto chooseSecondOption = [&](int buttonX) {
        ClickAt(buttonX, kHeaderButtonY);
        PumpFor(800);
        keys.FocusAt(OnScreen(buttonX, kHeaderButtonY + 30));
        keys.Press(XK_Down);
        keys.Press(XK_Down);
        keys.Press(XK_Return);
        Settle();
    };
    // The sort button turns the names round within the featured order.
    ClickAt(kSortButtonX, kHeaderButtonY);
    Settle();
    SaveEditorSnapshot("browser_header_sorted.png");
    const std::vector<std::string> descending =
        Expected("", true, "pi.featured_idx, LOWER(pi.name) DESC , LOWER(t.name) ASC");
    const size_t lastChecked = static_cast<size_t>(std::min<int>(static_cast<int>(ascending.size()), kListRows - 5) - 1);
    ASSERT_NE(descending[lastChecked], ascending[lastChecked]);
    ExpectRows(descending, "names descending");

    // The second column from types to sound designers.
    const std::vector<unsigned long> types = DetailColumn();
    chooseSecondOption(kChoiceButton2X);
    SaveEditorSnapshot("browser_header_designers.png");
    EXPECT_NE(DetailColumn(), types) << "the second column shows the sound designers";

    // A favourite marked in the information panel comes first.
    const std::string favourite = NameAtRow(2);
    ClickAt(kHeartX, kHeartY);
    PumpFor(800);
    ClickAt(kFavouritesFirstX, kFavouritesFirstY);
    Settle();
    SaveEditorSnapshot("browser_header_favourites_first.png");
    ASSERT_FALSE(Recorded("SELECT name FROM Preset_Id WHERE favorite = 1").empty()) << "the heart marked it";
    EXPECT_EQ(Recorded("SELECT name FROM Preset_Id WHERE favorite = 1"), std::vector<std::string>{favourite});
    EXPECT_EQ(NameAtRow(0), favourite);
}
