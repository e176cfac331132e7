// The instrument browser, its list and header and the instrument drop
// target, built from a skin over a fixture database of the workstation's
// instruments: the query's filter and order, the row texts, previews, loads
// and deletions, the list's clicks and drags, the drop target's interest,
// drop and flash, and a picture of the browser (INSTRUMENT_BROWSER_PNG names
// a file to write it to; it is always written to the test's snapshots).
#include "BrowserScreenFixture.h"

#include "ImageProbes.h"

#include "PresetBrowser/SmartSearchBar.h"
#include "dialogs/MessagePopup.h"
#include "widgets/Button.h"

#include <gtest/gtest.h>

namespace {

using namespace HalvexScreenTest;
using Norvane::Palmyre::InstrumentDropTarget;
using Norvane::Palmyre::InstrumentsBrowser;
using Norvane::Palmyre::InstrumentsResultList;
using Norvane::Palmyre::InstrumentsResultListHeader;

// The size holds the browser, 360 high, and the drop target below it, which ends at 410.
constexpr int kWidth = 900;
constexpr int kHeight = 420;

// The browser "IB" with its four children, and a drop target beside it.
std::string BrowserComponents()
{
    std::string sortButtons;
    // The right edge of each sortable column as a share of the usable width.
    const float edges[] = {0.25f, 0.45f, 0.55f, 0.65f, 0.85f, 1.0f};
    // Each at the right end of its column: the header's width less the scroll
    // bar, less its padding on both sides.
    const float usable = 880.0f - 8.0f;
    // Cut to a whole pixel: 872 times 0.01 is 8.72, which gives 8. The 8 of the scroll bar and the
    // 0.01 repeat the skin constants RESULTLIST_SCROLLBAR_WIDTH and RESULTLIST_PADDINGX_REL, so
    // they have to change together.
    const float padding = static_cast<float>(static_cast<int>(usable * 0.01f));
    for (int i = 0; i < 6; ++i) {
        // For the first column 8 + 0.25 * 856 is 222, so its button starts at 206. Being 14 wide,
        // it ends 2 pixels short of the column's edge.
        const int x = static_cast<int>(padding + edges[i] * (usable - 2.0f * padding)) - 16;
        sortButtons += "<button title=\"IB Header Sort Button " + std::to_string(i + 1) + "\" x=\"" +
                       std::to_string(x) +
                       "\" y=\"8\" w=\"14\" h=\"18\" font=\"Norvane.ttf\" fontsize=\"11\" text-color=\"ff8a99a8\"/>";
    }
    // The titles are what BuildBrowser looks up, so renaming one here makes the build helper
    // return false. The rendering test repeats the tops of the header and the view, 44 and 74, as
    // numbers.
    return R"xml(
    <instrumentsbrowser title="IB" x="0" y="0" w="900" h="360" bg-color="ff161b21">
      <smartsearchbar title="IB Searchbar" x="10" y="10" w="300" h="26" empty-text="Search instruments"
                      text-color="ffe8edf2" bg-color="ff0f1318" fontsize="14" text-justify="l"/>
      <button title="IB clear_filter_button" x="318" y="10" w="60" h="26" text="Clear" fontsize="13"
              text-color="ffe8edf2" bg-color="ff34495e"/>
      <instrumentsresultlistheader title="IB Header" x="10" y="44" w="880" h="30">)xml" +
           sortButtons + R"xml(
      </instrumentsresultlistheader>
      <zoomablecomponent title="IB View" x="10" y="74" w="880" h="276" attached_comp="IB Body"
                         scrollbar-width="8" show-scrollbar="vertical" zooming="0">
        <instrumentsresultlist title="IB Body" x="0" y="0" w="880" h="24"/>
      </zoomablecomponent>
    </instrumentsbrowser>
    <instrumentdroptarget title="Drop" x="10" y="370" w="300" h="40" fg-color-drag="801abc9c"
                          drag-text="Release to load" text="Drop an instrument here" fontsize="13"
                          text-color="ff9fb0c2" fg-color="00000000"/>
)xml";
}

// Keeps the parts of the built screen at hand, and one log of the signals they send, so that a
// test can compare the order of signals across the browser and the drop target.
class InstrumentBrowserTest : public ScreenFixture {
  protected:
    bool BuildBrowser()
    {
        if (!Build(BrowserComponents(), kWidth, kHeight))
            return false;
        // The builder owns these components, so the pointers hold until the next Build or
        // TearDown.
        ib = Find<InstrumentsBrowser>("IB");
        list = Find<InstrumentsResultList>("IB Body");
        header = Find<InstrumentsResultListHeader>("IB Header");
        popup = Find<MessagePopup>("MessagePopup");
        search = Find<SmartSearchBar>("IB Searchbar");
        drop = Find<InstrumentDropTarget>("Drop");
        // A missing part fails the build here. The builder's error text may then be empty, since
        // the skin itself was built.
        if (!ib || !list || !header || !popup || !search || !drop)
            return false;
        // The watches begin after the build, so signals sent while the skin is built are not in
        // the log. Each entry is a word for the signal followed by its value, such as "name Bell"
        // or "mode 0".
        watches.push_back(WatchSignal<void(const std::string&)>(
            *ib, "PreviewPresetChanged", [this](const std::string& t) { heard.push_back("name " + t); }));
        watches.push_back(WatchSignal<void(const std::string&)>(
            *ib, "PreviewDateChanged", [this](const std::string& t) { heard.push_back("date " + t); }));
        watches.push_back(WatchSignal<void(const std::string&)>(
            *ib, "PreviewDurationChanged", [this](const std::string& t) { heard.push_back("duration " + t); }));
        watches.push_back(WatchSignal<void(const std::string&)>(
            *ib, "PreviewTypeChanged", [this](const std::string& t) { heard.push_back("type " + t); }));
        watches.push_back(WatchSignal<void(int)>(*ib, "PreviewMode",
                                                 [this](int m) { heard.push_back("mode " + std::to_string(m)); }));
        // The second value is the child, so loading Bell on child 3 is logged as "loaded Bell 3".
        watches.push_back(WatchSignal<void(const std::string&, int)>(
            *ib, "SignalInstrumentNameChanged",
            [this](const std::string& t, int c) { heard.push_back("loaded " + t + " " + std::to_string(c)); }));
        watches.push_back(WatchSignal<void()>(*ib, "PlayPreview", [this] { heard.push_back("play"); }));
        // The drop target sends two signals for a drop, one with the path and one without a value.
        // Both go to the same log, so their order can be checked.
        watches.push_back(WatchSignal<void(const std::string&)>(
            *drop, "InstrumentDropped", [this](const std::string& t) { heard.push_back("dropped " + t); }));
        watches.push_back(WatchSignal<void()>(*drop, "InstrumentDroppedVoid", [this] { heard.push_back("void"); }));
        return true;
    }

    // Reads the first column from top to bottom, which shows both the filter and the order of the
    // list.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (int row = 0; row < list->GetRowCount(); ++row)
            names.push_back(list->GetCellText(row, 0));
        return names;
    }
    std::vector<std::string> Row(int row) const
    {
        std::vector<std::string> cells;
        // Asks for seven columns although six can be sorted; the tests expect the last one to be
        // empty.
        for (int column = 0; column < 7; ++column)
            cells.push_back(list->GetCellText(row, column));
        return cells;
    }
    // Gives the first row with that name, or -1. The number is good only until the next query,
    // which may move or remove rows.
    int RowOf(const std::string& name) const
    {
        for (int row = 0; row < list->GetRowCount(); ++row)
            if (list->GetCellText(row, 0) == name)
                return row;
        return -1;
    }
    void Search(const std::string& text)
    {
        // The filter comes from the text of the search field. The slot's own argument is a word no
        // stored name contains, so a browser that used it would list nothing.
        search->SetText(text);
        ASSERT_TRUE(CallSlot<void(const std::string&)>(*ib, "RefilterStr", std::string("ignored")));
    }
    // The middle of the row in the list's own coordinates: with rows 24 high, row 2 gives y = 60.
    // It also works for a row past the last one, which the drag test uses.
    juce::Point<int> RowPoint(int row) const { return {40, row * list->GetRowHeight() + list->GetRowHeight() / 2}; }
    // A release on the row, resolved as the list's timer does it.
    void Click(int row, bool right = false, bool twice = false)
    {
        // Sends releases straight to the list without a press, so neither a window nor a drag is
        // involved.
        const juce::ModifierKeys keys =
            right ? juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier) : juce::ModifierKeys();
        list->mouseUp(MakeMouseEvent(*list, RowPoint(row), keys));
        // The second release comes before the timer fires, which is what turns the two into a
        // double click.
        if (twice)
            list->mouseUp(MakeMouseEvent(*list, RowPoint(row), keys));
        // Fired by hand, so the test does not wait for the real interval. It also fails if the
        // release did not start the timer.
        ASSERT_TRUE(FireTimer(*list));
    }
    void PressPopupButton(size_t index)
    {
        // In the deletion question button 0 confirms and button 1 cancels.
        Button* button = popup->GetButton(index);
        ASSERT_NE(button, nullptr);
        popup->onSmartComponentClicked(button, MakeMouseEvent(*button, {3, 3}));
    }

    InstrumentsBrowser* ib = nullptr;
    InstrumentsResultList* list = nullptr;
    InstrumentsResultListHeader* header = nullptr;
    MessagePopup* popup = nullptr;
    SmartSearchBar* search = nullptr;
    InstrumentDropTarget* drop = nullptr;
    // A scoped connection may outlive its signal, so it does no harm that TearDown destroys the
    // components before this vector goes.
    std::vector<boost::signals2::scoped_connection> watches;
    // Tests clear it just before the action they examine, so that it holds only what that action
    // sent.
    std::vector<std::string> heard;
};

// ---------------------------------------------------------------- texts

TEST(InstrumentTexts, DurationsInEachForm)
{
    // Milliseconds are padded to three digits, minutes and seconds are not: 61005 is one minute
    // and 1005 ms, written "1m1.005s". The pairs 999 and 1000, and 59999 and 60000, lie on both
    // sides of a change of form. Variation 2 gives "---" whatever the duration.
    const struct {
        int64_t ms;
        int32_t variation;
        const char* text;
    } cases[] = {
        {0, 0, "0ms"},          {999, 0, "999ms"},      {1000, 0, "1.000s"},
        {1005, 1, "1.005s"},    {1500, 0, "1.500s"},    {59999, 0, "59.999s"},
        {60000, 0, "1m0.000s"}, {61005, 0, "1m1.005s"}, {3599999, 0, "59m59.999s"},
        {3600000, 0, "0ms"},    {7200000, 1, "0ms"},    {1500, 2, "---"},
        {0, 2, "---"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Norvane::Palmyre::InstrumentDurationText(c.ms, c.variation), c.text) << c.ms << " " << c.variation;
}

TEST(InstrumentTexts, TheQueryBindsTheSearchAndAddsNoConditionWithoutOne)
{
    const SqlFragment none = Norvane::Palmyre::BuildInstrumentQuery("", "LOWER(pi.name)", true);
    EXPECT_EQ(none.mText.find("LIKE"), std::string::npos);
    // Three values are bound even without a search; the search text is added as a fourth, at index
    // 3.
    EXPECT_EQ(none.mValues.size(), 3u);
    const SqlFragment some = Norvane::Palmyre::BuildInstrumentQuery("it's 50%", "pm.value", false);
    EXPECT_EQ(some.mText.find("it's"), std::string::npos) << "the text is bound, never written into the statement";
    ASSERT_EQ(some.mValues.size(), 4u);
    // The outer percent signs are the wildcards of the pattern, and the one typed by the user is
    // escaped with a backslash. Unescaped, "50%" would also match a name that has more text after
    // the 50.
    EXPECT_EQ(std::get<std::string>(some.mValues[3]), "%it's 50\\%%");
    EXPECT_NE(some.mText.find("ORDER BY pm.value DESC"), std::string::npos);
    // Columns 0 to 5 can be sorted. An empty expression for 6 tells the browser to keep the column
    // it has.
    EXPECT_TRUE(Norvane::Palmyre::InstrumentSortExpression(6).empty());
}

// ---------------------------------------------------------------- the list from the database

TEST_F(InstrumentBrowserTest, TheSearchMatchesAsTypedAndEachColumnSorts)
{
    // The names carry the characters that matter to a LIKE pattern or a quoted string: a percent
    // sign, an apostrophe and an underscore. The banks differ so that sorting by bank gives an
    // order of its own.
    Store("Kick 100%", 0, {{"SampleDuration", "999"}});
    Store("Bell", 0, {{"SampleDuration", "1000"}}, "Chimes");
    Store("O'Hara Pad", 1, {{"SampleDuration", "1500"}}, "Air");
    Store("Wide_Bass", 0, {{"SampleDuration", "61000"}}, "Low");
    Store("Bell Synth", 0, {}, "Bank", false, {}, 0, 0, kSynth); // another instrument
    Store("Drum Multi", 0, {}, "Bank", false, {}, 0, 1);         // a multi preset
    // Built after the instruments are stored. The names are right without any further call, so
    // building the skin runs the first query, sorted by name.
    ASSERT_TRUE(BuildBrowser()) << builder->GetErrorText();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Bell", "Kick 100%", "O'Hara Pad", "Wide_Bass"}));
    EXPECT_EQ(ib->GetInstruments().size(), 4u);

    // "%" and "_" are data of the bound pattern, never wildcards (the search
    // field itself takes no "%", so the query is run here as the browser runs it).
    for (const auto& [text, count] : std::vector<std::pair<std::string, size_t>>{{"%", 1}, {"_", 1}, {"", 4}}) {
        std::vector<PresetDataId> ids;
        std::vector<Norvane::Palmyre::SInstrumentResultListRow> rows;
        // As wildcards both "%" and "_" would match all four instruments, so a count of 1 proves
        // that they were escaped. The empty text sets no condition and gives all four.
        ASSERT_TRUE(Norvane::Palmyre::QueryInstruments(*browser, text, "LOWER(pi.name)", true, ids, rows));
        EXPECT_EQ(rows.size(), count) << text;
    }
    // "BELL" shows that case is ignored. "a" leaves out "Kick 100%" although its bank is "Bank"
    // and its type "Pad", so only the name is searched.
    const struct {
        const char* search;
        std::vector<std::string> names;
    } searches[] = {
        {"'", {"O'Hara Pad"}}, {"_", {"Wide_Bass"}}, {"BELL", {"Bell"}}, {"a", {"O'Hara Pad", "Wide_Bass"}},
        {"nothing", {}},
    };
    for (const auto& s : searches) {
        Search(s.search);
        EXPECT_EQ(Names(), s.names) << s.search;
    }
    // The clear button empties the field and lists everything again.
    Button* clear = Find<Button>("IB clear_filter_button");
    ASSERT_NE(clear, nullptr);
    // Goes through the browser's own click handler, so no window or mouse is needed.
    ib->onSmartComponentClicked(clear, MakeMouseEvent(*clear, {3, 3}));
    EXPECT_EQ(search->GetText(), "");
    EXPECT_EQ(Names().size(), 4u);

    // DURATION orders by the stored text: 999 ms after 61000 ms.
    ib->OnSortChanged(2, 0, true);
    // As text the durations run "1000", "1500", "61000", "999", because the first characters that
    // differ decide.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Bell", "O'Hara Pad", "Wide_Bass", "Kick 100%"}));
    // Past the sixth column only the direction changes.
    ib->OnSortChanged(6, 0, false);
    // The expression is still the one of the duration column, and the names below are the previous
    // list reversed.
    EXPECT_EQ(ib->GetSortExpression(), "pm.value");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Kick 100%", "Wide_Bass", "O'Hara Pad", "Bell"}));
    ib->OnSortChanged(1, 0, true);
    // The banks run Air, Bank, Chimes, Low.
    EXPECT_EQ(Names(), (std::vector<std::string>{"O'Hara Pad", "Kick 100%", "Bell", "Wide_Bass"})) << "by bank";
    ib->OnSortChanged(3, 0, false);
    // Only the first row is checked, because the other three have the same variation and tie with
    // each other.
    EXPECT_EQ(Names().front(), "O'Hara Pad") << "time synth before sampling, descending";
    // A sort button of the header reaches the browser.
    const auto& columns = header->GetColumns();
    ASSERT_NE(columns[0].mSortButton, nullptr);
    // The browser was last sorted by mode, so finding the name expression afterwards shows that
    // the click went from the header through to the browser.
    header->onSmartComponentClicked(columns[0].mSortButton, MakeMouseEvent(*columns[0].mSortButton, {3, 3}));
    EXPECT_EQ(ib->GetSortExpression(), "LOWER(pi.name)");
}

TEST_F(InstrumentBrowserTest, RowsShowDurationModeTypeAndDate)
{
    // Glass has a duration stored, but as variation 2 its row is expected to show "---". Organ
    // Time has both an original time and a save time, and Plain has neither a duration nor an
    // original time.
    Store("Glass", 2, {{"SampleDuration", "1500"}}, "Bank", false, {}, 1500000000);
    Store("Organ Time", 1, {{"SampleDuration", "1163"}, {"Halvex_ORIGINAL_TS", "1700000000"}}, "Keys", false, {},
          1600000000);
    Store("Plain", 0, {}, "Bank", false, {}, 1600000000);
    ASSERT_TRUE(BuildBrowser()) << builder->GetErrorText();
    // The expected dates come from the same formatter the rows use, so the test does not depend on
    // the time zone it runs in.
    const std::string original = Norvane::Palmyre::FormatInstrumentDate(1700000000);
    const std::string saved = Norvane::Palmyre::FormatInstrumentDate(1600000000);
    EXPECT_EQ(original.size(), 10u);
    // If the two dates looked alike, the check on Organ Time could not tell which time was used.
    EXPECT_NE(original, saved);
    EXPECT_EQ(Row(RowOf("Glass")), (std::vector<std::string>{"Glass", "Bank", "---", "Spectral Synth", "Pad",
                                                             Norvane::Palmyre::FormatInstrumentDate(1500000000), ""}));
    // The original timestamp in the metadata wins over the save time of 1600000000.
    EXPECT_EQ(Row(RowOf("Organ Time")),
              (std::vector<std::string>{"Organ Time", "Keys", "1.163s", "Time Synth", "Pad", original, ""}));
    // Without a stored duration the text is "0ms", and without an original timestamp the save time
    // is shown.
    EXPECT_EQ(Row(RowOf("Plain")), (std::vector<std::string>{"Plain", "Bank", "0ms", "Sampling", "Pad", saved, ""}));
    // There are three rows, so 3 is the first index past the end. An index outside the list gives
    // an empty text, which the drag test also meets below the last row.
    EXPECT_EQ(list->GetCellText(3, 0), "") << "past the last row";
    EXPECT_EQ(list->GetCellText(-1, 0), "");
}

TEST_F(InstrumentBrowserTest, AnUnknownVariationOrAFailedQueryKeepsTheList)
{
    // One instrument of each variation, so that changing the row of variation 1 touches Beta
    // alone.
    Store("Alpha", 0);
    Store("Beta", 1);
    Store("Gamma", 2);
    ASSERT_TRUE(BuildBrowser()) << builder->GetErrorText();
    ASSERT_EQ(Names().size(), 3u);
    LogRecorder log;
    // The time synth's variation row now says 5: that instrument alone is left out.
    Database& db = browser->GetDatabase();
    // Changed behind the browser's back, directly in the database. Execute returns 0 on success.
    ASSERT_EQ(db.Execute("UPDATE Variations SET variation_idx = 5 WHERE variation_idx = 1 AND instrument_id = 26"), 0);
    // The list keeps the rows of its last query, so the change shows only once the browser filters
    // again.
    CallSlot<void()>(*ib, "Refilter");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha", "Gamma"}));
    EXPECT_TRUE(log.Contains("Unknown variation for Halvex")) << log.All();

    // The query fails: the list keeps its rows, nothing is thrown out of the callback.
    ASSERT_EQ(db.Execute("DROP TABLE Preset_Metadata"), 0);
    EXPECT_NO_THROW(CallSlot<void()>(*ib, "Refilter"));
    // The rows are those of the last query that worked, so Beta stays out. A failed query must not
    // be taken for one that found nothing, which would empty the list.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha", "Gamma"}));
    EXPECT_TRUE(log.Contains("instrument query failed")) << log.All();
}

// ---------------------------------------------------------------- clicks

TEST_F(InstrumentBrowserTest, ASingleClickPreviewsADoubleClickLoadsOnTheChosenChild)
{
    const fs::path wave = mFolder / "waves" / "bell.wav";
    // Four bytes are enough here: the preview has to find the file, and the manager's preview
    // child does not open it.
    WriteFile(wave, "RIFF");
    const std::string bellPath = Store("Bell", 0, {{"SampleDuration", "1500"}}, "Chimes", false, wave.string());
    // This file is not created, so the reference stored for Lost points at nothing.
    const fs::path gone = mFolder / "waves" / "gone.wav";
    Store("Lost", 0, {}, "Bank", false, gone.string());
    ASSERT_TRUE(BuildBrowser()) << builder->GetErrorText();
    const int bell = RowOf("Bell");
    const int lost = RowOf("Lost");

    heard.clear();
    Click(bell);
    // The signals that describe the instrument come first and the play comes last, after the
    // instrument has been loaded or refused.
    EXPECT_EQ(heard, (std::vector<std::string>{"name Bell", "date " + list->GetCellText(bell, 5), "duration 1.500s",
                                               "type Pad", "mode 0", "play"}));
    // Part 0 of the instrument goes to child 98, the one the manager only records.
    EXPECT_EQ(presets.loads, (std::vector<ChildLoad>{{"Bell", 0, 98}}));
    EXPECT_EQ(list->GetSelection(), (std::vector<int>{bell}));

    // A sample that cannot be found stops the preview with the error popup.
    heard.clear();
    presets.loads.clear();
    // The missing sample is noticed before the load, so the list of loads stays empty as well.
    Click(lost);
    EXPECT_TRUE(presets.loads.empty());
    EXPECT_EQ(heard.back(), "mode 0") << "the preview signals come, the play does not";
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->GetTitle()->GetText(), "Error");
    EXPECT_EQ(popup->GetMessage()->GetText(), "Failed to locate sample " + gone.string());
    // Closed so that the popup does not stay up during the steps that follow.
    popup->Close({});

    // A double click loads on the child chosen through the slot.
    ASSERT_TRUE(CallSlot<void(int)>(*ib, "SwitchChildIdx", 3));
    heard.clear();
    Click(bell, false, true);
    // A single entry: the double click replaces the preview, it does not add a load to it.
    EXPECT_EQ(presets.loads, (std::vector<ChildLoad>{{"Bell", 0, 3}}));
    EXPECT_EQ(heard.back(), "loaded Bell 3");
    // Child 3 goes through the base class's real load, which marks the preset as modified.
    EXPECT_TRUE(presets.GetPresetState().mIsModified);

    // By path: a recorded one loads on the given child, an unknown one does nothing.
    presets.loads.clear();
    heard.clear();
    LogRecorder log;
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's argument in two.
    ASSERT_TRUE((CallSlot<void(const std::string&, int)>(*ib, "LoadSingle", (mFolder / "none.palm").string(), 1)));
    EXPECT_TRUE(presets.loads.empty());
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(log.Contains("no instrument recorded for")) << log.All();
    ASSERT_TRUE((CallSlot<void(const std::string&, int)>(*ib, "LoadSingle", bellPath, 1)));
    // The child given to the slot counts, not child 3 chosen before.
    EXPECT_EQ(presets.loads, (std::vector<ChildLoad>{{"Bell", 0, 1}}));
    EXPECT_EQ(heard, (std::vector<std::string>{"loaded Bell 1"}));

    // An external preview loads on child 98 without a signal.
    presets.loads.clear();
    heard.clear();
    // Same child as the preview by click, but none of the watched signals is sent, not even the
    // play.
    ASSERT_TRUE(CallSlot<void(const std::string&)>(*ib, "PreviewExtPreset", bellPath));
    EXPECT_EQ(presets.loads, (std::vector<ChildLoad>{{"Bell", 0, 98}}));
    EXPECT_TRUE(heard.empty());
}

TEST_F(InstrumentBrowserTest, ARightClickAsksToDeleteButNeverAFactoryInstrument)
{
    // One instrument the user may delete and one marked as factory, in the same list.
    const std::string userPath = Store("Mine", 0);
    Store("Shipped", 0, {}, "Factory Bank", true);
    ASSERT_TRUE(BuildBrowser()) << builder->GetErrorText();

    // A factory instrument outside sound-design mode: the preview signals, no question.
    heard.clear();
    Click(RowOf("Shipped"), true);
    // The right click describes the instrument as a left click does, but does not load it.
    EXPECT_EQ(heard.front(), "name Shipped");
    EXPECT_FALSE(popup->isVisible());
    EXPECT_TRUE(list->GetSelection().empty());
    EXPECT_TRUE(presets.loads.empty());

    // A user instrument: asked, then cancelled.
    Click(RowOf("Mine"), true);
    EXPECT_TRUE(list->GetSelection().empty()) << "a right click leaves nothing selected";
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->GetTitle()->GetText(), "Delete Instruments");
    EXPECT_EQ(popup->GetMessage()->GetText(), "Are you sure you want to delete the instrument Mine ?");
    // The browser holds the instrument in question while the popup is open, and the answer acts on
    // that one.
    EXPECT_EQ(ib->GetPendingDeletion().mName, "Mine");
    PressPopupButton(1);
    // Cancelling has to clear it, so that no later answer can delete an instrument that was
    // refused.
    EXPECT_TRUE(ib->GetPendingDeletion().mName.empty());
    EXPECT_TRUE(fs::exists(userPath));

    // Asked again and confirmed: gone from the list, the database and the disk.
    Click(RowOf("Mine"), true);
    // The confirmed deletion runs at once, so the checks below need no wait.
    PressPopupButton(0);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Shipped"}));
    EXPECT_FALSE(fs::exists(userPath));

    // In sound-design mode a factory instrument may be deleted.
    presets.soundDesign = true;
    Click(RowOf("Shipped"), true);
    EXPECT_TRUE(popup->isVisible());
    // Cancelled, so the factory instrument stays.
    PressPopupButton(1);
}

// ---------------------------------------------------------------- drags and drops

TEST_F(InstrumentBrowserTest, ADragCarriesTheKeyAndTheDropTargetAnnouncesThePath)
{
    const std::string bellPath = Store("Bell", 0);
    // Makes two rows in all, so that row 2 is the empty space below the list.
    Store("Gone", 0);
    ASSERT_TRUE(BuildBrowser()) << builder->GetErrorText();
    // The mouse below works on a real window, so the screen has to be shown first.
    Show(kWidth, kHeight);
    int flashes = 0;
    // Stands in for the wiring of the product: the start of a drag in the list makes the drop
    // target flash, and the counter shows how often it was sent.
    auto flash = WatchSignal<void()>(*list, "StartDraggingInstrument", [&] {
        ++flashes;
        drop->StartFlash();
    });
    const int bell = RowOf("Bell");

    // Through the window's mouse: a move of one pixel is no drag, the release is a click.
    PeerMouse mouse(*window);
    mouse.MoveTo(*list, RowPoint(bell));
    mouse.Press();
    mouse.MoveTo(*list, RowPoint(bell) + juce::Point<int>(1, 0), juce::ModifierKeys());
    EXPECT_FALSE(list->IsDragging());
    mouse.Release();
    EXPECT_TRUE(list->isTimerRunning()) << "the release waits as a click";
    // Dropped here, or the waiting click would be taken as a preview during the drag that follows.
    list->stopTimer();

    mouse.MoveTo(*list, RowPoint(bell));
    mouse.Press();
    // Six pixels are far enough to start a drag where one was not.
    mouse.MoveTo(*list, RowPoint(bell) + juce::Point<int>(6, 0));
    ASSERT_TRUE(list->IsDragging());
    EXPECT_EQ(flashes, 1);
    // Starting a drag also selects the dragged row.
    EXPECT_EQ(list->GetSelection(), (std::vector<int>{bell}));
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor(list);
    ASSERT_NE(container, nullptr);
    // The description is a pair, a fixed text that names the kind of drag and the database key of
    // the instrument. The drop target gets no path from it and has to look the key up.
    const juce::var description = container->getCurrentDragDescription();
    ASSERT_TRUE(description.isArray());
    ASSERT_EQ(description.size(), 2);
    EXPECT_EQ(description[0].toString(), "ROW_INSTRUMENT_DRAG");
    const int key = static_cast<int>(description[1]);
    // The database keeps the path in its stored form, so the written path is converted before it
    // is compared.
    EXPECT_EQ(std::to_string(key), Value(browser->GetDatabase(), "SELECT key_id FROM Preset_Id WHERE file_path = ?",
                                         {browser->StoredPresetPath(bellPath)}));
    mouse.MoveTo(*list, RowPoint(bell) + juce::Point<int>(12, 0));
    EXPECT_EQ(flashes, 1) << "one drag, one start";
    mouse.Release();
    EXPECT_FALSE(list->IsDragging());
    EXPECT_FALSE(list->isTimerRunning()) << "the release that ends a drag is no click";
    // The container ends its drag some time after the release, so the loop runs until it has.
    // Otherwise the next check for an active drag could see this one.
    EXPECT_TRUE(RunLoopUntil([&] { return !container->isDragAndDropActive(); }));

    // The empty row below the last instrument is not dragged.
    mouse.MoveTo(*list, RowPoint(2));
    mouse.Press();
    mouse.MoveTo(*list, RowPoint(2) + juce::Point<int>(8, 0));
    EXPECT_FALSE(list->IsDragging());
    EXPECT_FALSE(container->isDragAndDropActive());
    mouse.Release();
    EXPECT_EQ(flashes, 1);

    // The drop: the path of the key, then the void signal; a deleted key gives an empty path.
    const juce::DragAndDropTarget::SourceDetails bellRow(description, list, {5, 5});
    ASSERT_TRUE(drop->isInterestedInDragSource(bellRow));
    heard.clear();
    drop->itemDropped(bellRow);
    // The path arrives in its normalized form, so the expected one is normalized too.
    EXPECT_EQ(heard, (std::vector<std::string>{"dropped " + NormalizePresetPath(bellPath), "void"}));
    juce::var deleted;
    deleted.append("ROW_INSTRUMENT_DRAG");
    // No instrument has this key. Both signals still come, so a listener has to cope with an empty
    // path.
    deleted.append(987654);
    heard.clear();
    drop->itemDropped(juce::DragAndDropTarget::SourceDetails(deleted, list, {5, 5}));
    EXPECT_EQ(heard, (std::vector<std::string>{"dropped ", "void"}));
}

TEST_F(InstrumentBrowserTest, TheDropTargetTakesOnlyInstrumentRowsAndFlashesDownToATwentieth)
{
    ASSERT_TRUE(BuildBrowser()) << builder->GetErrorText();
    const auto details = [&](juce::var description) {
        return juce::DragAndDropTarget::SourceDetails(description, list, {0, 0});
    };
    juce::var good, three, other, one;
    good.append("ROW_INSTRUMENT_DRAG");
    good.append(4);
    // Copies of a juce var share one array, so without clone the third value would be added to
    // good as well.
    three = good.clone();
    three.append(5);
    other.append("ROW_PRESET_DRAG");
    other.append(4);
    one.append("ROW_INSTRUMENT_DRAG");
    // The target wants an array of exactly two values whose first is the instrument text. Each of
    // the other cases breaks one of these conditions.
    const struct {
        const char* what;
        juce::var description;
        bool taken;
    } cases[] = {{"key row", good, true},
                 {"three values", three, false},
                 {"another first text", other, false},
                 {"one value", one, false},
                 {"a plain text", juce::var("ROW_INSTRUMENT_DRAG"), false}};
    for (const auto& c : cases)
        EXPECT_EQ(drop->isInterestedInDragSource(details(c.description)), c.taken) << c.what;

    const juce::Colour dragColour(0x801abc9cu);
    // Read before the flash, because the flash leaves the foreground in the drag colour.
    const juce::Colour normal = drop->GetForegroundColour();
    ASSERT_TRUE(CallSlot<void()>(*drop, "StartDraggingInstrument"));
    std::vector<float> alphas;
    // Fires the timer by hand until it has stopped, and notes the opacity after each tick.
    while (FireTimer(*drop))
        alphas.push_back(drop->GetForegroundColour().getFloatAlpha());
    ASSERT_EQ(alphas.size(), 11u) << "ten steps and the tick that ends them";
    const float a = dragColour.getFloatAlpha();
    // The drag colour's alpha is 0x80, about 0.5, so the flash starts near 0.25 and ends near
    // 0.025.
    EXPECT_NEAR(alphas.front(), a * 0.5f, 0.01f);
    EXPECT_NEAR(alphas[9], a / 20.0f, 0.01f);
    EXPECT_NEAR(alphas[10], a / 20.0f, 0.01f) << "the last step stays";
    // Compared at full opacity, since only the alpha fades and the colour itself stays.
    EXPECT_EQ(drop->GetForegroundColour().withAlpha(1.0f), dragColour.withAlpha(1.0f));

    // Enter takes the drag colour and stops a flash; exit restores the normal one.
    drop->StartFlash();
    // The flash has to stop here, or its next tick would replace the full drag colour with a faded
    // one.
    drop->itemDragEnter(details(good));
    EXPECT_FALSE(drop->isTimerRunning());
    EXPECT_EQ(drop->GetForegroundColour(), dragColour);
    drop->itemDragExit(details(good));
    // The normal colour comes back although the first flash left another one behind, so the target
    // keeps it apart from the current foreground.
    EXPECT_EQ(drop->GetForegroundColour(), normal);
}

// ---------------------------------------------------------------- picture

TEST_F(InstrumentBrowserTest, TheBrowserRenders)
{
    // Covers the three variations and both a short and an overlong name and bank. Four instruments
    // give the four rows that are checked for ink.
    Store("Glass Harmonics", 2, {{"SampleDuration", "1500"}}, "Crystal");
    Store("Organ Time", 1, {{"SampleDuration", "1163"}}, "Keys", false, {}, 1600000000);
    Store("Kick 100%", 0, {{"SampleDuration", "999"}}, "Drums", false, {}, 1650000000);
    Store("A Very Long Instrument Name That Runs On And On", 0, {{"SampleDuration", "61005"}},
          "An Equally Long Bank Name", false, {}, 1690000000);
    ASSERT_TRUE(BuildBrowser()) << builder->GetErrorText();
    Show(kWidth, kHeight);
    Click(RowOf("Organ Time"));
    // Lets the screen settle after the click before the picture is taken.
    RunLoopFor(std::chrono::milliseconds(60));
    // Taken at scale 1, so positions in the skin can be used as pixel positions in the image.
    const juce::Image image = host.createComponentSnapshot(host.getLocalBounds(), true, 1.0f);
    WriteSnapshot(image, "instrument_browser");
    if (const char* path = std::getenv("INSTRUMENT_BROWSER_PNG"))
        WritePng(image, path);
    // The header's titles and the rows' texts leave ink in their bands.
    const juce::Colour background(0xff12171du);
    // The y positions of the header and the view in the skin. The browser sits at the origin, so
    // they need no offset.
    const int headerTop = 44, listTop = 74, rowHeight = list->GetRowHeight();
    EXPECT_GT(CountDiffering(image, {20, headerTop, 860, 30}, background), 100);
    for (int row = 0; row < 4; ++row)
        EXPECT_GT(CountDiffering(image, {20, listTop + row * rowHeight, 860, rowHeight}, background), 100) << row;
    const juce::Image dragImage = list->BuildDragImage(RowOf("Kick 100%"));
    EXPECT_EQ(dragImage.getHeight(), rowHeight);
    // The picture of a drag covers the first two columns, name and bank, from the left edge of one
    // to the right edge of the other. One pixel is allowed for rounding.
    EXPECT_NEAR(dragImage.getWidth(),
                list->GetColumns()[1].mX + list->GetColumns()[1].mWidth - list->GetColumns()[0].mX, 1);
    WriteSnapshot(dragImage, "instrument_drag_image");
}

} // namespace
