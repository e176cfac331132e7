// The browser's filter query: conditions from the panes, the text search, the
// sort keys, the narrowing of the panes, the rows of a playlist and the
// sound-design filter.
#include "BrowserFixture.h"

#include "PresetBrowser/ProductCatalog.h"

#include <algorithm>

using namespace DbTest;

namespace {

// Each test starts with twelve saved presets, three of which the default conditions leave out:
// "Hidden", "Old Piano" and "Sampler Single". Changing the library changes the expected lists of
// nearly every test below.
class BrowserQueryTest : public BrowserFixture {
  protected:
    // Normalized file path by preset name, as Save returned it.
    std::map<std::string, std::string> mPaths;

    void SetUp() override
    {
        // Has to run first, because Save needs the controller and its database.
        BrowserFixture::SetUp();
        // The names are chosen for the tests: "beta" is in lower case for the sorting, "Delta's"
        // carries a quote, and "100% Wet", "a_b" and "axb" show how the wildcards of LIKE behave.
        const SPresetSpec library[] = {
            {.mName = "Alpha",
             .mType = "Lead",
             .mDesigner = "Ann",
             .mCharacteristics = {"Dark", "Bright"},
             .mFavorite = true,
             .mValues = {{"cutoff", 0.75f}}},
            {.mName = "beta",
             .mType = "Bass",
             .mDesigner = "Zed",
             .mCharacteristics = {"Dark"},
             .mValues = {{"cutoff", 0.25f}}},
            {.mName = "Gamma",
             .mInstrument = kPiano,
             .mPack = "Keys Pack",
             .mFactory = true,
             .mType = "Standard",
             .mDesigner = "Bob",
             .mCharacteristics = {"Bright"},
             .mValues = {{"cutoff", 0.5f}}},
            {.mName = "Delta's", .mInstrument = kOrgan, .mType = "Standard", .mDesigner = "Cy"},
            {.mName = "Multi One", .mInstrument = kHost, .mType = "Pad", .mDesigner = "Ann", .mMode = 1},
            {.mName = "Old Piano", .mInstrument = kLegacy, .mType = "Standard", .mDesigner = "Ann"},
            {.mName = "Sampler Single", .mInstrument = kSampler, .mType = "Keys", .mMode = 0},
            {.mName = "Sampler Multi", .mInstrument = kSampler, .mType = "Keys", .mMode = 1},
            {.mName = "100% Wet", .mType = "Pad"},
            {.mName = "a_b", .mType = "Pad"},
            {.mName = "axb", .mType = "Pad"},
            {.mName = "Hidden", .mType = "Pad"},
        };
        for (const SPresetSpec& spec : library)
            mPaths[spec.mName] = Save(spec);
        // A spec has no field for hiding, so the column is set once the preset has a row and a
        // key.
        Controller().UpdatePresetColumn({std::to_string(KeyOf(mPaths["Hidden"]))}, "hide_in_browser", "1");
    }
};

} // namespace

// The conditions come with the panes. With none attached, even the hidden, legacy and single
// sampler presets are listed, which gives all twelve.
TEST_F(BrowserQueryTest, WithoutPanesEveryPresetIsListed)
{
    Filter();
    EXPECT_EQ(RowNames().size(), 12u);
}

TEST_F(BrowserQueryTest, ConditionsOfThePanesAndTheSelector)
{
    AttachPanes();
    Filter();
    // Names sort without regard to case: "a_b" comes before "Alpha" because the underscore (95) is
    // below a lower-case "l" (108), and "axb" follows because "x" is above it.
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"100% Wet", "a_b", "Alpha", "axb", "beta", "Delta's", "Gamma",
                                                    "Multi One", "Sampler Multi"}))
        << "hidden, legacy and single sampler presets are left out";
    // Selector 0 drops "Multi One" but keeps "Sampler Multi", although both were saved with mode
    // 1. The selector therefore separates the multis of the host from the rest, and not simply by
    // mode.
    Filter("", 1, false, 0, false, 0);
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"100% Wet", "a_b", "Alpha", "axb", "beta", "Delta's", "Gamma",
                                                    "Sampler Multi"}));
    Filter("", 1, false, 0, false, 1);
    ASSERT_EQ(RowNames(), (std::vector<std::string>{"Multi One"}));
    // Copied, because the filters that follow replace the controller's rows.
    const SPresetResultRow multi = Controller().GetResultRows()[0];
    EXPECT_EQ(multi.mId.mInstrumentId, kHost);
    EXPECT_EQ(multi.mId.mMode, 1);
    EXPECT_EQ(multi.mFilePath, mPaths["Multi One"]);
    EXPECT_EQ(multi.mKeyId, KeyOf(mPaths["Multi One"]));

    Controller().SetShowLegacyProducts(true);
    Filter();
    // Counts one name instead of comparing the whole list, as only the legacy preset's presence
    // matters here.
    const auto withLegacy = RowNames();
    EXPECT_EQ(std::count(withLegacy.begin(), withLegacy.end(), "Old Piano"), 1);
    Controller().SetShowLegacyProducts(false);

    // Types are OR-ed, packs restrict further.
    Pane(EFilterPane::kTypes).mSelected = {"Lead", "Bass"};
    Filter();
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"Alpha", "beta"}));
    // "Standard" alone would list "Delta's" and "Gamma"; the pack then leaves only "Gamma".
    Pane(EFilterPane::kTypes).mSelected = {"Standard"};
    Pane(EFilterPane::kPacks).mSelected = {"Keys Pack"};
    Filter();
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"Gamma"}));
    // A reference is enough here, since no further filter runs in this test.
    const SPresetResultRow& gamma = Controller().GetResultRows().at(0);
    EXPECT_TRUE(gamma.mId.mIsFactory);
    EXPECT_EQ(gamma.mId.mPack, "Keys Pack");
    EXPECT_EQ(gamma.mId.mType, "Standard");
    EXPECT_EQ(gamma.mId.mSoundDesigner, "Bob");
}

// A selection of several characteristics is an AND for the list but an OR for what the other panes
// offer. "Alpha" carries both "Dark" and "Bright", "beta" only "Dark" and "Gamma" only "Bright".
TEST_F(BrowserQueryTest, SelectedCharacteristicsMustAllBeCarriedAndThePanesNarrow)
{
    AttachPanes();
    Pane(EFilterPane::kCharacteristics).mSelected = {"Dark", "Bright"};
    Filter();
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"Alpha"}));
    EXPECT_EQ(Pane(EFilterPane::kCharacteristics).mAvailable, (std::vector<std::string>{"Bright", "Dark"}));
    // The other panes offer what presets with any one of them use.
    EXPECT_EQ(Pane(EFilterPane::kTypes).mAvailable, (std::vector<std::string>{"Bass", "Lead", "Standard"}));
    // "Keys Pack" comes before "Bank" against the alphabet, because factory packs are offered
    // first.
    EXPECT_EQ(Pane(EFilterPane::kPacks).mAvailable, (std::vector<std::string>{"Keys Pack", "Bank"}));

    Pane(EFilterPane::kCharacteristics).mSelected = {"Dark"};
    Filter();
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"Alpha", "beta"}));
    // No preset carries "Nowhere", so the AND leaves nothing, although "Dark" alone lists two
    // presets.
    Pane(EFilterPane::kCharacteristics).mSelected = {"Dark", "Nowhere"};
    Filter();
    EXPECT_TRUE(RowNames().empty());
}

// The instruments pane lists each instrument once, under the name the slots
// and the result list give it, whatever variations its presets use; choosing
// it lists the presets of every variation.
TEST_F(BrowserQueryTest, TheInstrumentsPaneListsEachInstrumentOnceWithAllItsVariations)
{
    AttachPanes();
    // The two values of "Keyboard Model" are what gives these presets different variations of the
    // same instrument.
    Save({.mName = "Stage Keys", .mInstrument = kStage, .mType = "Standard", .mValues = {{"Keyboard Model", 0.0f}}});
    Save({.mName = "Suitcase Keys", .mInstrument = kStage, .mType = "Standard", .mValues = {{"Keyboard Model", 1.0f}}});
    // Makes sure that two variations really were recorded; otherwise a single entry in the pane
    // would prove nothing.
    ASSERT_EQ(Value(Db(),
                    "SELECT COUNT(DISTINCT pi.instrument_variation_key_id) FROM Preset_Id pi WHERE "
                    "pi.instrument_key = ?",
                    {int64_t(kStage)}),
              "2");
    const std::string name = ProductInfo::Name(kStage);
    Filter();
    // Refers to the pane's own list, which the next filter refills, so the counts are taken before
    // that.
    const std::vector<std::string>& listed = Pane(EFilterPane::kVariations).mAvailable;
    EXPECT_EQ(std::count(listed.begin(), listed.end(), name), 1) << name;
    for (const char* variation : {"Stage", "Suitcase"})
        EXPECT_EQ(std::count(listed.begin(), listed.end(), variation), 0) << variation;

    // Selecting the product name has to reach both variations, although neither is stored under
    // that name in the pane.
    Pane(EFilterPane::kVariations).mSelected = {name};
    Filter();
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"Stage Keys", "Suitcase Keys"}));
    for (const SPresetResultRow& row : Controller().GetResultRows())
        EXPECT_EQ(row.mId.mInstrumentId, kStage);
}

// Tab 1 holds the synths and the sampler, tab 2 the pianos and tab 3 the organs. A tab limits the
// list, while the buttons show which categories would have results under the other conditions.
TEST_F(BrowserQueryTest, CategoryTabsKeepTheirProductsAndMarkTheButtons)
{
    AttachPanes();
    // The button states reach the test through the view, so it must be attached before the filters
    // run.
    FakeView view(Controller());
    Controller().SelectCategoryTab(2);
    Filter();
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"Gamma"}));
    Controller().SelectCategoryTab(3);
    Filter();
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"Delta's"}));
    Controller().SelectCategoryTab(1);
    Filter();
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"100% Wet", "a_b", "Alpha", "axb", "beta", "Sampler Multi"}));
    EXPECT_FALSE(view.mButtons[0]) << "no preset of product 0";
    // Tab 1 is selected here, yet the buttons of the pianos and organs are on as well: the
    // selected tab does not narrow what the buttons mark.
    for (uint32_t k = 1; k < 5; ++k)
        EXPECT_TRUE(view.mButtons[k]) << k;
    Pane(EFilterPane::kPacks).mSelected = {"Keys Pack"};
    // "Keys Pack" holds only "Gamma", a piano, so button 2 alone stays on even though tab 1 is
    // still selected.
    Filter();
    EXPECT_EQ(std::vector<bool>(view.mButtons, view.mButtons + 5),
              (std::vector<bool>{false, false, true, false, false}));

    // With a search, the buttons mark what the statements mark (an open
    // transaction makes the filter run them).
    Pane(EFilterPane::kPacks).mSelected = {};
    // One hit, many hits, a hit in the other case and no hit at all.
    for (const char* text : {"alpha", "a", "GAMMA", "zz"}) {
        SCOPED_TRACE(text);
        Filter(text);
        // Copied before the second filter overwrites the view's array.
        const std::vector<bool> fromRows(view.mButtons, view.mButtons + 5);
        {
            // Nothing is written inside this transaction, so its end without a commit changes no
            // data.
            Transaction transaction(Db());
            Filter(text);
        }
        EXPECT_EQ(fromRows, std::vector<bool>(view.mButtons, view.mButtons + 5));
    }
    Filter("alpha");
    EXPECT_EQ(std::vector<bool>(view.mButtons, view.mButtons + 5),
              (std::vector<bool>{false, true, false, false, false}));
}

// The text is matched anywhere in the name. Its percent signs and underscores act as wildcards,
// while quotes and backslashes are ordinary characters.
TEST_F(BrowserQueryTest, TheTextSearchIsABoundLikePatternThatIgnoresCase)
{
    AttachPanes();
    // The nine presets that the default conditions leave; a text made only of a wildcard matches
    // all of them.
    const std::vector<std::string> visible = {"100% Wet", "a_b",   "Alpha",     "axb",          "beta",
                                              "Delta's",  "Gamma", "Multi One", "Sampler Multi"};
    struct Case {
        const char* text;
        std::vector<std::string> names;
    };
    // "a_b" also finds "axb", since the underscore stands for any one character. "a%t" finds only
    // "Sampler Multi", the one visible name with a "t" somewhere after an "a". "Ann" finds
    // nothing, because sound designers are not searched, and a backslash does not escape anything.
    const Case cases[] = {
        {"ALPHA", {"Alpha"}},
        {"'", {"Delta's"}},
        {"%", visible},
        {"_", visible},
        {"a_b", {"a_b", "axb"}},
        {"G_mma", {"Gamma"}},
        {"a%t", {"Sampler Multi"}},
        {"100%", {"100% Wet"}},
        {"Ann", {}},
        {"x' OR '1'='1", {}},
        {"'; DROP TABLE Preset_Id; --", {}},
        {"\\", {}},
        {"ta", {"beta", "Delta's"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Filter(c.text);
        EXPECT_EQ(RowNames(), c.names);
    }
    // The text with a DROP statement was only compared with names, so the tables are the same as
    // before.
    EXPECT_EQ(TableNames(Db()), SchemaTableNames());
}

TEST_F(BrowserQueryTest, SortKeys)
{
    AttachPanes();
    // Leaves four presets, few enough to write out each expected order in full.
    Pane(EFilterPane::kTypes).mSelected = {"Lead", "Bass", "Standard"};
    // Written straight to the table, so the filters below also have to notice a change that no
    // controller method made.
    Db().Execute("UPDATE Preset_Id SET featured_idx = 1 WHERE name = 'Gamma'");
    struct Case {
        const char* name;
        int32_t first;
        bool descending;
        int32_t second;
        bool favoritesFirst;
        std::vector<std::string> names;
    };
    // Type order gives Bass, Lead, Standard, hence "beta" before "Alpha". Instruments do not sort
    // by id: the synth has id 2, yet its presets follow those of the piano (9) and the organ (11).
    // With favourites first and a second key, "Alpha" leads although names are descending; with a
    // second key of 0 the flag has no effect and "Alpha" comes last.
    const Case cases[] = {
        {"name", 1, false, 0, false, {"Alpha", "beta", "Delta's", "Gamma"}},
        {"name descending", 1, true, 0, false, {"Gamma", "Delta's", "beta", "Alpha"}},
        {"type, then name", 2, false, 1, false, {"beta", "Alpha", "Delta's", "Gamma"}},
        {"sound designer", 3, false, 0, false, {"Alpha", "Gamma", "Delta's", "beta"}},
        {"instrument", 4, false, 1, false, {"Gamma", "Delta's", "Alpha", "beta"}},
        {"pack descending, then name", 5, true, 1, false, {"Gamma", "Alpha", "beta", "Delta's"}},
        {"featured first", 6, false, 0, false, {"Gamma", "Alpha", "beta", "Delta's"}},
        {"favourites first", 1, true, 2, true, {"Alpha", "Gamma", "Delta's", "beta"}},
        {"favourites need a second key", 1, true, 0, true, {"Gamma", "Delta's", "beta", "Alpha"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Filter("", c.first, c.descending, c.second, c.favoritesFirst);
        EXPECT_EQ(RowNames(), c.names);
    }
    // With first key 0 no order is promised, so only the number of rows and their featured marks
    // are checked.
    Filter("", 0);
    EXPECT_EQ(RowNames().size(), 4u);
    for (const SPresetResultRow& row : Controller().GetResultRows())
        EXPECT_EQ(row.mFeatured, row.mId.mName == "Gamma");

    // Runs the last filter again with its stored arguments, so the first sort key is still the 0
    // passed above.
    Controller().RepeatFilter();
    EXPECT_EQ(Controller().GetFilterArguments().mFirstSortKey, 0);
}

// A playlist is shown by position, with a row for each place whether it is filled or not.
// Searching all presets leaves that view and drops the panes' selections and the tab.
TEST_F(BrowserQueryTest, PlaylistRowsAndTheReturnToAllPresets)
{
    AttachPanes();
    FakeView view(Controller());
    Controller().CreateOrRenamePlaylist("Set", 3);
    // The arguments are path, playlist index and position: "Gamma" goes to place 2 and "Alpha" to
    // place 0, which leaves place 1 empty between them.
    Controller().SetPlaylistEntry(mPaths["Gamma"], 3, 2);
    Controller().SetPlaylistEntry(mPaths["Alpha"], 3, 0);

    EXPECT_EQ(Controller().FilterPlaylistPresets(3), 0);
    EXPECT_EQ(Controller().GetCurrentPlaylistIndex(), 3);
    EXPECT_EQ(mPlaylists.mSelectedPlaylist, 3);
    const auto& rows = Controller().GetResultRows();
    // Two entries still give 128 rows, so a row's index is its position in the playlist.
    ASSERT_EQ(rows.size(), 128u);
    EXPECT_EQ(rows[0].mId.mName, "Alpha");
    EXPECT_EQ(rows[2].mId.mName, "Gamma");
    EXPECT_EQ(rows[2].mFilePath, mPaths["Gamma"]);
    // An empty place is a row with key 0, no instrument and no path; code that walks these rows
    // must expect it.
    EXPECT_EQ(rows[1].mKeyId, 0);
    EXPECT_EQ(rows[1].mId.mInstrumentId, 0);
    EXPECT_TRUE(rows[1].mFilePath.empty());
    // No playlist was created at index 9, so there are no rows at all, not 128 empty ones.
    Controller().FilterPlaylistPresets(9);
    EXPECT_TRUE(Controller().GetResultRows().empty());

    // Set a selection and a tab that would hide most results, so that the checks below can show
    // both being dropped.
    Pane(EFilterPane::kTypes).mSelected = {"Lead"};
    Controller().SelectCategoryTab(2);
    Controller().SearchAllPresets("a", 1, false, 0, false);
    EXPECT_EQ(Controller().GetCategoryTab(), 0u);
    EXPECT_TRUE(Pane(EFilterPane::kTypes).mSelected.empty());
    EXPECT_EQ(mPlaylists.mSelectedPlaylist, -1);
    EXPECT_EQ(Controller().GetCurrentPlaylistIndex(), -1);
    // Of the nine visible presets only "100% Wet" and "Multi One" have no "a" in their names. That
    // bass and organ presets appear shows that the "Lead" selection and tab 2 no longer apply.
    EXPECT_EQ(RowNames(),
              (std::vector<std::string>{"a_b", "Alpha", "axb", "beta", "Delta's", "Gamma", "Sampler Multi"}));

    view.mSearchText = "typed";
    // Set back to zero so that the last check counts only the updates caused by ResetSearch.
    view.mUpdates = 0;
    Controller().ResetSearch();
    EXPECT_TRUE(view.mSearchText.empty());
    EXPECT_EQ(Controller().GetFilterArguments().mSearchText, "");
    // All nine visible presets again, since the search text, the tab and the selections are empty.
    EXPECT_EQ(RowNames().size(), 9u);
    EXPECT_GE(view.mUpdates, 1);
}

// In this mode the view's search text is read as a parameter name, a comparison and a value. An
// expression that cannot be used is logged and leaves the list as the panes make it.
TEST_F(BrowserQueryTest, TheSoundDesignFilterKeepsPresetsByParameterValue)
{
    AttachPanes();
    FakeView view(Controller());
    // Maps the displayed name to the key under which the presets store the value. "Resonance" is
    // left out on purpose, so its conversion fails.
    mManager.mParameters = {{"Cutoff", "cutoff"}};
    Pane(EFilterPane::kTypes).mSelected = {"Lead", "Bass", "Standard"};
    Controller().SetSoundDesignMode(true);
    struct Case {
        const char* text;
        std::vector<std::string> names;
        const char* message;
    };
    // The values are 0.75 for "Alpha", 0.25 for "beta" and 0.5 for "Gamma". "Delta's" has no
    // cutoff and fails each comparison; it is not taken as 0, or "Cutoff<0.5" would list it. The
    // value 0.5 is exact in binary, so the test for equality is reliable.
    const Case cases[] = {
        {"", {"Alpha", "beta", "Delta's", "Gamma"}, nullptr},
        {"Cutoff", {"Alpha", "beta", "Delta's", "Gamma"}, ". Delimiters not found"},
        {"Cutoff >", {"Alpha", "beta", "Delta's", "Gamma"}, ". No value found"},
        {"Resonance > 1", {"Alpha", "beta", "Delta's", "Gamma"}, ". Invalid param name conversion"},
        {"Cutoff > high", {"Alpha", "beta", "Delta's", "Gamma"}, ". Invalid param value high"},
        {"  Cutoff  >  0.3 ", {"Alpha", "Gamma"}, nullptr},
        {"Cutoff<0.5", {"beta"}, nullptr},
        {"Cutoff=0.5", {"Gamma"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A recorder for each case, so that a message logged by an earlier one is not counted.
        LogRecorder log;
        // Filter() passes no text of its own; the expression reaches the controller through the
        // view.
        view.mSearchText = c.text;
        Filter();
        EXPECT_EQ(RowNames(), c.names);
        // Cases without a message check only the list, not that the log stays empty.
        if (c.message) {
            EXPECT_GE(log.Count(c.message), 1u);
        }
    }
}

namespace {

// A library of 10,000 presets recorded directly, with names in both cases,
// accented letters, LIKE's wildcard characters and quotes, over several
// instruments, packs, types and characteristics.
class TextSearchTest : public BrowserFixture {
  protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        Database& database = Db();
        // One transaction for all inserts, as a commit for each of more than 20,000 statements
        // would be slow.
        Transaction transaction(database);
        // The inserts below refer to these rows by number, with key 1 for "Type 0", key 2 for
        // "Type 1" and so on. Packs with an odd number are factory packs.
        for (int i = 0; i < 12; ++i) {
            database.ExecuteBound("INSERT INTO Types (name) VALUES (?)", {"Type " + std::to_string(i)});
            database.ExecuteBound("INSERT INTO Sound_Designers (name) VALUES (?)", {"Designer " + std::to_string(i)});
            database.ExecuteBound("INSERT INTO Characteristics (name) VALUES (?)", {"Char " + std::to_string(i)});
            database.ExecuteBound("INSERT INTO Packs (name, factory) VALUES (?, ?)",
                                  {"Pack " + std::to_string(i), int64_t(i % 2)});
        }
        // Eight words against six instruments repeat together only after 24 presets, so each word
        // occurs with several instruments. The appended number makes each name and path unique.
        const char* words[] = {"Preset", "PRESET", "échelle", "Échelle", "Warm_Pad", "100% Wet", "Don't", "bass"};
        const int32_t instruments[] = {kSynth, kPiano, kSampler, kLegacy, kHost, kOrgan};
        for (int i = 0; i < 10000; ++i) {
            const int32_t instrument = instruments[i % 6];
            const std::string name = std::string(words[i % 8]) + " " + std::to_string(i);
            std::string variation;
            // Takes the instrument's lowest variation key. Each instrument used here needs a
            // variation, since std::stoll below throws on an empty string.
            database.ExecuteBound("SELECT MIN(key_id) FROM Variations WHERE instrument_id = ?", {int64_t(instrument)},
                                  &Database::StoreSingleValue, &variation);
            // The remainders spread the columns differently. Preset 5, for example, is "100% Wet
            // 5" with type key 6, the organ, designer 6, pack 6 and mode 1, as each fifth preset
            // has; each 97th is hidden.
            database.ExecuteBound(
                "INSERT INTO Preset_Id (name, type, instrument_key, sound_designer, pack, instrument_variation_key_id, "
                "file_path, time_last_save, mode, hide_in_browser) VALUES (?, ?, ?, ?, ?, ?, ?, '1700000000', ?, ?)",
                {name, int64_t(i % 12 + 1), int64_t(instrument), int64_t(i % 7 + 1), int64_t(i % 11 + 1),
                 int64_t(std::stoll(variation)), "/library/" + name, int64_t(i % 5 == 0 ? 1 : 0),
                 int64_t(i % 97 == 0 ? 1 : 0)});
            // last_insert_rowid() refers to the preset just inserted, so no other insert may come
            // between the two. The characteristic has the same number as the type: "Char 3" goes
            // with "Type 3".
            database.ExecuteBound(
                "INSERT INTO Preset_Characteristics (preset_key, characteristic_key) VALUES (last_insert_rowid(), ?)",
                {int64_t(i % 12 + 1)});
        }
        transaction.Commit();
        AttachPanes();
    }

    // The rows of the filter statement, in order, and then the names of every
    // narrowing query, sorted (the panes take them as a set), run directly.
    std::vector<std::vector<std::string>> RunStatements(const SFilterConditions& conditions)
    {
        // Name and then type, the same order that the search-hits test passes to filterPresetList,
        // so that the two row orders can be compared.
        SFilterArguments arguments;
        arguments.mFirstSortKey = 1;
        arguments.mSecondSortKey = 2;
        std::vector<SqlFragment> statements = {Controller().BuildFilterStatement(conditions, arguments)};
        for (const auto& [pane, query] : Controller().BuildNarrowingQueries(conditions))
            statements.push_back(query);
        std::vector<std::vector<std::string>> results;
        for (const SqlFragment& statement : statements) {
            // Refers into results and is not used after this pass, because the next emplace_back
            // may move the elements.
            std::vector<std::string>& cells = results.emplace_back();
            EXPECT_EQ(statement.Execute(Db(), &Database::AppendAllValues, &cells), 0) << statement.mText;
            // The first result is the filter's and keeps its order, which is part of what is
            // compared.
            if (results.size() > 1)
                std::sort(cells.begin(), cells.end());
        }
        return results;
    }

    // One search with the selections of two panes; empty lists select nothing.
    struct Case {
        const char* text;
        std::vector<std::string> characteristics;
        std::vector<std::string> types;
    };
    struct Order {
        int32_t first;
        bool firstDescending;
        int32_t second;
        bool secondDescending;
        bool favoritesFirst;
    };
    // Each of the six keys comes first at least once. The set also covers descending first and
    // second keys, and favourites first both with and without a second key.
    static constexpr Order kOrders[] = {
        {1, false, 2, false, false}, {2, true, 1, false, true},  {3, false, 0, false, true}, {4, false, 5, true, false},
        {5, false, 3, false, false}, {6, false, 1, true, false}, {6, true, 2, false, true}};

    // The filter's rows (every column the list shows) and panes against those
    // of the statements run directly.
    void ExpectTheStatementsResults(const Case& c, const Order& o)
    {
        SCOPED_TRACE(std::string(c.text) + " / " + std::to_string(o.first) + "," + std::to_string(o.second));
        Pane(EFilterPane::kCharacteristics).mSelected = c.characteristics;
        Pane(EFilterPane::kTypes).mSelected = c.types;
        // The conditions are read from the panes, so the selections above have to be set before
        // this call.
        const SFilterConditions conditions = Controller().BuildFilterConditions(c.text, 2, false);
        SFilterArguments arguments{c.text,   o.favoritesFirst,  2, o.first, o.firstDescending,
                                   o.second, o.secondDescending};
        SqlFragment statement = Controller().BuildFilterStatement(conditions, arguments);
        // The statement ends with its sort keys, so this adds the preset key as the last one.
        // Without it SQLite could return ties in any order and the comparison would not be stable.
        statement += ", pi.key_id";
        std::vector<std::string> cells;
        ASSERT_EQ(statement.Execute(Db(), &Database::AppendAllValues, &cells), 0);
        // The cells form one flat list with 17 columns to a row, so the third row starts at cell
        // 34. A featured index of 10000 means not featured.
        std::vector<std::string> expected;
        // key, name, type, pack, designer, instrument, favourite, factory, mode, featured, variation
        for (size_t i = 0; i + 16 < cells.size(); i += 17)
            expected.push_back(cells[i] + "|" + cells[i + 1] + "|" + cells[i + 2] + "|" + cells[i + 3] + "|" +
                               cells[i + 6] + "|" + cells[i + 11] + "|" + cells[i + 12] + "|" + cells[i + 13] + "|" +
                               cells[i + 14] + "|" + (cells[i + 15] != "10000" ? "1" : "0") + "|" + cells[i + 16]);
        std::map<EFilterPane, std::vector<std::string>> expectedPanes;
        // The query filed under kCount belongs to no pane and has no element in mPanes, so it is
        // left out.
        for (const auto& [pane, query] : Controller().BuildNarrowingQueries(conditions))
            if (pane != EFilterPane::kCount)
                query.Execute(Db(), &Database::AppendAllValues, &expectedPanes[pane]);

        // The same arguments as for the statement above; from here on it is the controller's own
        // answer that is collected.
        Controller().filterPresetList(c.text, o.favoritesFirst, 2, o.first, o.firstDescending, o.second,
                                      o.secondDescending);
        std::vector<std::string> rows;
        for (const auto& row : Controller().GetResultRows()) {
            const PresetDataId& id = row.mId;
            // Has to list the fields in exactly the order used for the expected strings.
            rows.push_back(std::to_string(row.mKeyId) + "|" + id.mName + "|" + id.mType + "|" + id.mPack + "|" +
                           id.mSoundDesigner + "|" + std::to_string(id.mInstrumentId) + "|" +
                           (id.mIsFavorite ? "1" : "0") + "|" + (id.mIsFactory ? "1" : "0") + "|" +
                           std::to_string(id.mMode) + "|" + (row.mFeatured ? "1" : "0") + "|" +
                           std::to_string(id.mVariationIndex));
        }
        EXPECT_EQ(rows, expected);
        // The packs' query orders factory packs first and leaves the
        // order among them open; the panes take the names as a set.
        for (auto& [pane, names] : expectedPanes) {
            // A copy, so that sorting it leaves the pane as the filter filled it.
            std::vector<std::string> shown = Pane(pane).mAvailable;
            if (pane == EFilterPane::kPacks) {
                std::sort(shown.begin(), shown.end());
                std::sort(names.begin(), names.end());
            }
            EXPECT_EQ(shown, names) << int(pane);
        }
    }
};

// Searches each text twice through the statements, once by testing names and once through the
// recorded hits, and then through the filter itself. All three must agree, including the order of
// the list.
TEST_F(TextSearchTest, TheRecordedSearchHitsGiveWhatTheNameTestGives)
{
    struct Case {
        const char* text;
        std::vector<std::string> characteristics;
        std::vector<std::string> packs;
    };
    // Besides plain words the texts cover accented letters in both cases, wildcards, a quote, a
    // backslash and a text with no match. The last three add a selection in the panes, so that
    // hits and conditions work together.
    const Case cases[] = {
        {"preset 12", {}, {}},  {"PRESET 1", {}, {}},  {"é", {}, {}},           {"É", {}, {}},
        {"chelle 9", {}, {}},   {"_", {}, {}},         {"%", {}, {}},           {"m_p", {}, {}},
        {"100% w", {}, {}},     {"'", {}, {}},         {"t 99", {}, {}},        {"nothing like it", {}, {}},
        {"e", {}, {}},          {"s%1", {}, {}},       {"\\", {}, {}},          {"Don't 5", {}, {}},
        {"1", {"Char 3"}, {}},  {"5", {}, {"Pack 2"}}, {"ass", {"Char 1"}, {"Pack 4", "Pack 5"}},
    };
    size_t rowsSeen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Pane(EFilterPane::kCharacteristics).mSelected = c.characteristics;
        Pane(EFilterPane::kPacks).mSelected = c.packs;
        const SFilterConditions nameTest = Controller().BuildFilterConditions(c.text, 2, false);
        // A copy, so that nameTest keeps the plain test of the name for the comparison.
        SFilterConditions hits = nameTest;
        // Records the hits and exchanges the search condition for one that looks them up, so it
        // has to run before the statements that use it.
        Controller().UseSearchHits(hits);
        EXPECT_EQ(hits.mSearch.mText, PresetBrowserController::SearchHitsCondition().mText);
        const auto expected = RunStatements(nameTest);
        EXPECT_EQ(RunStatements(hits), expected);

        Controller().filterPresetList(c.text, false, 2, 1, false, 2, false);
        const auto& rows = Controller().GetResultRows();
        std::vector<std::string> keys;
        for (const auto& row : rows)
            keys.push_back(std::to_string(row.mKeyId));
        // Only the keys are compared, in order; the full columns are compared in
        // ExpectTheStatementsResults.
        std::vector<std::string> expectedKeys;
        // The filter statement's first column is the preset's key, then its 16 other columns, none of them null.
        for (size_t i = 0; i < expected[0].size(); i += 17)
            expectedKeys.push_back(expected[0][i]);
        EXPECT_EQ(keys, expectedKeys);
        rowsSeen += rows.size();
    }
    // Guards against a test that passes because both sides are empty, as they are for "nothing
    // like it".
    EXPECT_GT(rowsSeen, 1000u);
    // Without a search text nothing is recorded and nothing stands in for the test.
    SFilterConditions none = Controller().BuildFilterConditions("", 2, false);
    Controller().UseSearchHits(none);
    EXPECT_TRUE(none.mSearch.IsEmpty());
    EXPECT_TRUE(Controller().BuildSearchHitsStatements(none).empty());
    // Recording hits must not leave an additional table in the list that TableNames reads.
    EXPECT_EQ(TableNames(Db()), SchemaTableNames());
}

// The filter answers from its rows read once and then kept up to date: for
// each search, selection and choice of sort keys its rows are those of the
// filter statement (ties in the statement's order by key), and each pane
// gets the names of its narrowing query, in its order; a preset whose type has no row is
// left out as the statement's joins leave it out.
TEST_F(TextSearchTest, ListAndPanesFromTheReadRowsAreThoseOfTheStatements)
{
    Db().Execute("INSERT INTO Preset_Id (name, type, instrument_key, sound_designer, pack, file_path, "
                 "time_last_save) VALUES ('Preset orphan', 999, 1, 1, 1, '/library/orphan', '0')");
    // Every third preset becomes a favourite with a featured index from 0 to 3. That leaves many
    // ties, so the order by key is tested too; an index of 0 still counts as featured.
    Db().Execute("UPDATE Preset_Id SET favorite = 1, featured_idx = key_id % 4 WHERE key_id % 3 = 0");
    // Six searches in seven orders give 42 comparisons, among them one with no text and one with
    // no match.
    const Case cases[] = {{"e", {}, {}},         {"", {}, {}},
                          {"_", {"Char 3"}, {}}, {"1", {}, {"Type 2", "Type 5"}},
                          {"zz", {}, {}},        {"s%1", {"Char 1", "Char 2"}, {"Type 1"}}};
    for (const Case& c : cases)
        for (const Order& o : kOrders)
            ExpectTheStatementsResults(c, o);
}

// After each change, by this connection or committed by another, the rows
// kept from before (and their kept orders) give what the statements give:
// the presets the change log names are read again, new presets and the
// newest one always, and everything when the log cannot tell.
TEST_F(TextSearchTest, TheKeptRowsFollowEachKindOfChange)
{
    // A second connection to the same file, whose commits the controller learns of only through
    // the database.
    Database other(mDatabasePath);
    // byOther picks the connection that writes: true for the second one, false for the
    // controller's own.
    struct Change {
        const char* name;
        bool byOther;
        std::vector<std::string> statements;
    };
    // The order matters, because each change builds on those before it. The steps on the newest
    // preset find it by the highest key, so they need the insert before them, and the deletion
    // comes last among them.
    const std::vector<Change> changes = {
        {"a favourite", false, {"UPDATE Preset_Id SET favorite = 1 WHERE key_id = 7"}},
        // A column the rows do not show and the log does not follow, which
        // the filter's conditions name.
        {"a preset hidden", true, {"UPDATE Preset_Id SET hide_in_browser = 1 WHERE key_id IN (8, 16)"}},
        {"a preset shown again", false, {"UPDATE Preset_Id SET hide_in_browser = 0 WHERE key_id = 8"}},
        {"a featured position", true, {"UPDATE Preset_Id SET featured_idx = 2 WHERE key_id = 12"}},
        {"a rename that moves the preset to the top",
         false,
         {"UPDATE Preset_Id SET name = 'aaa Preset first' WHERE key_id = 20"}},
        {"a deletion",
         false,
         {"DELETE FROM Preset_Characteristics WHERE preset_key = 25", "DELETE FROM Preset_Id WHERE key_id = 25"}},
        {"a characteristic of an old preset",
         true,
         {"INSERT INTO Preset_Characteristics (preset_key, characteristic_key) VALUES (30, 5)"}},
        {"a type without a row", false, {"UPDATE Preset_Id SET type = 999 WHERE key_id = 33"}},
        {"a renamed type", true, {"UPDATE Types SET name = 'Renamed' WHERE key_id = 3"}},
        {"many favourites", false, {"UPDATE Preset_Id SET favorite = 1 - favorite WHERE key_id % 29 = 0"}},
        // A new preset, then its characteristic in a commit of its own: the
        // newest preset's changes are not logged.
        {"a new preset",
         true,
         {"INSERT INTO Preset_Id (name, type, instrument_key, sound_designer, pack, instrument_variation_key_id, "
          "file_path, time_last_save) SELECT 'Preset new', 1, instrument_key, 1, 1, instrument_variation_key_id, "
          "'/library/new', '0' FROM Preset_Id WHERE key_id = 1"}},
        {"the newest preset's characteristic",
         true,
         {"INSERT INTO Preset_Characteristics (preset_key, characteristic_key) SELECT MAX(key_id), 4 FROM Preset_Id"}},
        {"the newest preset renamed",
         true,
         {"UPDATE Preset_Id SET name = 'Preset newer' WHERE key_id = (SELECT MAX(key_id) FROM Preset_Id)"}},
        {"the newest preset deleted",
         false,
         {"DELETE FROM Preset_Characteristics WHERE preset_key = (SELECT MAX(key_id) FROM Preset_Id)",
          "DELETE FROM Preset_Id WHERE key_id = (SELECT MAX(key_id) FROM Preset_Id)"}},
        {"a log emptied, then a favourite",
         true,
         {"DELETE FROM Preset_Changes WHERE seq > 0", "UPDATE Preset_Id SET favorite = 1 WHERE key_id = 40"}},
        // All but the newest entry dropped before this connection read them, as a start's pruning may.
        {"entries dropped while the rows were behind",
         true,
         {"UPDATE Preset_Id SET favorite = 1 WHERE key_id = 41", "UPDATE Preset_Id SET favorite = 1 WHERE key_id = 42",
          "DELETE FROM Preset_Changes WHERE seq > 0 AND seq < (SELECT MAX(seq) FROM Preset_Changes)"}},
    };
    // A text found in many names, and another one combined with a characteristic.
    const Case cases[] = {{"e", {}, {}}, {"1", {"Char 4"}, {}}};
    const auto expectAll = [&] {
        for (const Case& c : cases)
            for (const Order& o : {kOrders[0], kOrders[1], kOrders[5]})
                ExpectTheStatementsResults(c, o);
    };
    // Reads the rows before the first change. Without this the first filter after it would read
    // everything afresh and would not show that kept rows are updated.
    expectAll();
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        // Outside a transaction each statement commits on its own, and no filter runs between the
        // statements of one change, so the rows may fall several commits behind.
        for (const std::string& statement : change.statements)
            ASSERT_EQ((change.byOther ? other : Db()).Execute(statement), 0) << statement;
        expectAll();
    }
}

// What another connection commits, what this one writes, and what an open
// transaction of this one holds are all in the next filter's rows.
TEST_F(TextSearchTest, TheReadRowsFollowEveryChangeOfTheDatabase)
{
    // Gives name and type for a text that no preset of the library contains, so only the rows made
    // in this test can appear. The lower-case text also has to find "Zebra".
    const auto names = [&] {
        Controller().filterPresetList("zebra", false, 2, 1, false, 0, false);
        std::vector<std::string> listed;
        for (const auto& row : Controller().GetResultRows())
            listed.push_back(row.mId.mName + "|" + row.mId.mType);
        return listed;
    };
    // Fills the kept rows while there is no match, so that the later answers depend on noticing
    // the changes.
    EXPECT_TRUE(names().empty());
    {
        Database other(mDatabasePath);
        other.Execute("INSERT INTO Preset_Id (name, type, instrument_key, sound_designer, pack, file_path, "
                      "time_last_save) VALUES ('Zebra', 1, 1, 1, 1, '/library/zebra', '0')");
    }
    EXPECT_EQ(names(), std::vector<std::string>{"Zebra|Type 0"});
    // Type key 2 is "Type 1", as the names count from 0 and the keys from 1.
    Db().Execute("UPDATE Preset_Id SET type = 2 WHERE name = 'Zebra'");
    EXPECT_EQ(names(), std::vector<std::string>{"Zebra|Type 1"});
    {
        Transaction transaction(Db());
        Db().Execute("UPDATE Preset_Id SET name = 'Zebra Two' WHERE name = 'Zebra'");
        // The connection that holds the transaction sees its own uncommitted name.
        EXPECT_EQ(names(), std::vector<std::string>{"Zebra Two|Type 1"});
    } // rolled back
    // The name from the rolled-back transaction must not survive in the kept rows.
    EXPECT_EQ(names(), std::vector<std::string>{"Zebra|Type 1"});
    // Changes no row of Preset_Id, yet the preset has to show the new type name.
    Db().Execute("UPDATE Types SET name = 'Renamed' WHERE key_id = 2");
    EXPECT_EQ(names(), std::vector<std::string>{"Zebra|Renamed"});
}

// The rows read ahead while the editor opens (on a task of their own) are
// taken by the first filter, which follows what changed after they were read,
// in its own connection and in another, and lists what the statements list
// in the orders read ahead and in any other.
TEST_F(TextSearchTest, RowsReadAheadWhileTheEditorOpensFollowWhatChangedSince)
{
    Controller().ReadBrowseCacheAhead();
    // Waits until the rows have been read, so that all the changes below are certain to come later
    // than the reading.
    ASSERT_TRUE(RunLoopUntil([&] { return Controller().IsBrowseCacheReadAhead(); }));
    {
        Database other(mDatabasePath);
        other.Execute("INSERT INTO Preset_Id (name, type, instrument_key, sound_designer, pack, file_path, "
                      "time_last_save) VALUES ('Zebra', 1, 1, 1, 1, '/library/zebra', '0')");
        // "bass 7" exists because preset 7 takes the eighth word of the list in SetUp.
        other.Execute("UPDATE Preset_Id SET name = 'Renamed 7' WHERE name = 'bass 7'");
    }
    // Written by the controller's own connection, while the two changes above came from another
    // one.
    Db().Execute("UPDATE Types SET name = 'Retyped' WHERE key_id = 3");
    // This first filter takes over the rows read ahead. The later calls look for the new and the
    // renamed preset, each in a different order.
    ExpectTheStatementsResults({"e", {}, {}}, kOrders[0]);
    ExpectTheStatementsResults({"", {"Char 2"}, {}}, kOrders[3]);
    ExpectTheStatementsResults({"zebra", {}, {}}, kOrders[5]);
    ExpectTheStatementsResults({"renamed", {}, {}}, kOrders[1]);
    // After these filters no reading ahead may still be under way.
    EXPECT_FALSE(Controller().IsReadingBrowseCacheAhead());
}

} // namespace
