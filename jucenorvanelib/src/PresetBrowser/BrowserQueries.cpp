// The browser's queries: the filter query with its conditions and ordering,
// the narrowing of the filter panes, the rows of a playlist and the
// sound-design filter; and the result-row store they fill.
#include "PresetBrowser/BrowseCache.h"
#include "PresetBrowser/ControllerSql.h"
#include "PresetBrowser/DatabaseSchema.h"
#include "PresetBrowser/FilterQueries.h"
#include "PresetBrowser/LikePattern.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "PresetBrowser/ProductCatalog.h"
#include "ScopeTiming.h"

#include "Preset/PresetVocabulary.h"

#include "CLog.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <string_view>

namespace Norvane::JuceNorvaneLib {

using ControllerSql::AppendCondition;

namespace {

// The columns the list reads (AppendResultRow); the four empty texts keep
// the positions of columns it never read.
constexpr const char* kResultColumns =
    " pi.name AS pName, t.name AS tName, p.name AS pkName, pi.key_id AS pKey, pi.file_path AS pPath, sd.name AS "
    "sdName, '', '', '', '', pi.instrument_key, pi.favorite, p.factory, pi.mode, pi.featured_idx, v.variation_idx";

// Inner joins drop a preset whose type, instrument, pack, variation or sound designer key has no
// matching row. The filter statement, the narrowing queries and the cache's row query share this
// text, so the SQL path and the cache path agree on which presets exist. The aliases t, i, p, v
// and sd are used by the sort columns.
constexpr const char* kInnerJoins =
    "INNER JOIN Types t ON t.key_id = pi.type INNER JOIN Instruments i ON i.key_id = pi.instrument_key INNER JOIN "
    "Packs p ON p.key_id = pi.pack INNER JOIN Variations v ON v.key_id = pi.instrument_variation_key_id INNER JOIN "
    "Sound_Designers sd ON sd.key_id = pi.sound_designer ";

// The same joins for the rows of a playlist, where an entry has to stay in the list even when one
// of its value tables has no matching row.
constexpr const char* kOuterJoins =
    "LEFT OUTER JOIN Types t ON t.key_id = pi.type LEFT OUTER JOIN Instruments i ON i.key_id = pi.instrument_key "
    "LEFT OUTER JOIN Packs p ON p.key_id = pi.pack LEFT OUTER JOIN Variations v ON v.key_id = "
    "pi.instrument_variation_key_id LEFT OUTER JOIN Sound_Designers sd ON sd.key_id = pi.sound_designer ";

// The key selected in front plus the 16 columns of kResultColumns. AppendResultRow skips rows of
// any other width, so a column added there needs this count and the indices in ReadResultRow
// changed with it.
constexpr size_t kResultColumnCount = 17;

// Gives the ORDER BY text of a sort key, or an empty text for a key outside 1 to 6, which the
// callers take as "no sort". CacheRowOrder::AddTerm holds the same mapping for cached rows; the
// two have to change together or both paths would order differently.
std::string SortKeyColumn(int32_t key)
{
    switch (key) {
    case 1:
        return "LOWER(pi.name)";
    case 2:
        return "LOWER(t.name)";
    case 3:
        return "LOWER(sd.name)";
    case 4:
        return "LOWER(i.name)";
    case 5:
        return "LOWER(p.name)";
    case 6:
        return "pi.featured_idx, LOWER(pi.name)";
    default:
        return {};
    }
}

std::string SortTerm(int32_t key, bool descending)
{
    const std::string column = SortKeyColumn(key);
    if (column.empty())
        return {};
    // The direction is appended to the text, so it binds to the last column alone: key 6
    // descending gives "pi.featured_idx, LOWER(pi.name) DESC ", with the featured index still
    // ascending.
    return column + (descending ? " DESC " : " ASC ");
}

std::string BuildOrderBy(int32_t firstKey, bool firstDescending, int32_t secondKey, bool secondDescending,
                         bool favoritesFirst)
{
    const std::string first = SortTerm(firstKey, firstDescending);
    // Without a usable first key there is no ordering at all, even if the second key is a good
    // one.
    if (first.empty())
        return {};
    const std::string second = SortTerm(secondKey, secondDescending);
    // With one sort key the favorites flag has no effect; CacheRowOrder follows the same rule.
    if (second.empty())
        return " ORDER BY " + first;
    // Favorites rank ahead of both keys. First key 1 and second key 2, both ascending and with
    // favorites first, sort by favorite DESC, then LOWER(pi.name) ASC, then LOWER(t.name) ASC.
    return std::string(" ORDER BY ") + (favoritesFirst ? " favorite DESC, " : "") + first + ", " + second;
}

// Strips spaces at both ends but no tabs or other white space; a text of nothing but spaces
// becomes empty.
std::string Trim(const std::string& text)
{
    const size_t begin = text.find_first_not_of(' ');
    if (begin == std::string::npos)
        return {};
    const size_t end = text.find_last_not_of(' ');
    return text.substr(begin, end - begin + 1);
}

// The text search: a "%" or "_" typed by the user keeps its LIKE meaning;
// LIKE itself ignores the case of ASCII letters, as LOWER does.
SqlFragment NameSearchCondition(const std::string& searchText)
{
    SqlFragment search(" pi.name LIKE ");
    // The text is bound, not pasted into the statement, so a quote typed by the user stays data:
    // "bass" binds "%bass%". CacheSearchPattern builds the fragment anew through this function and
    // compares words and values, so the condition must not be written by hand elsewhere.
    search.Bind("%" + searchText + "%");
    search += " ";
    return search;
}

int32_t ToInt32(const char* text)
{
    return static_cast<int32_t>(ControllerSql::LeadingInteger(text));
}

// The rows of the browse cache: the filter query's row columns (1..16 as
// AppendResultRow reads them, after the key), then the sort keys and the
// panes' value keys.
constexpr const char* kCacheColumns =
    "SELECT pi.key_id, pi.name, t.name, p.name, pi.key_id, pi.file_path, sd.name, NULL, NULL, NULL, NULL, "
    "pi.instrument_key, pi.favorite, p.factory, pi.mode, pi.featured_idx, v.variation_idx, LOWER(pi.name), "
    "LOWER(t.name), LOWER(sd.name), LOWER(i.name), LOWER(p.name), pi.featured_idx, pi.favorite, pi.type, pi.pack, "
    "pi.instrument_variation_key_id, v.instrument_id FROM Preset_Id pi ";
// Column 0 is the key, 1 to 16 are read by ReadResultRow and 17 to 27 by ReadCacheColumns. The row
// callback in ReadCacheRows skips rows of another width, so a wrong count here would leave the
// cache empty without an error.
constexpr int kCacheColumnCount = 28;

// A result row from the columns of the filter query (values[1..16]).
void ReadResultRow(const PresetBrowserController& controller, char** values, SPresetResultRow& row);

// Keeps SQL NULL apart from a stored 0, so that a row without a value does not share a key with
// one that has key 0.
int64_t IntegerOrNull(const char* text)
{
    return text ? ControllerSql::LeadingInteger(text) : SBrowseCache::kNull;
}

// Compares two cache rows as the filter statement's ORDER BY does; rows it
// leaves equal keep their order (the caller sorts stably, from key order).
class CacheRowOrder {
  public:
    // Keeps a reference to the cache and looks rows up at each comparison, so it must not outlive
    // the cache, and it sees the rows as they are when it is called, not as they were when it was
    // made.
    CacheRowOrder(const SBrowseCache& cache, const SFilterArguments& arguments) : mCache(cache)
    {
        const bool first = AddTerm(arguments.mFirstSortKey, arguments.mFirstDescending, mFirst);
        // Both term lists stay empty here, so comparisons find all rows equal, and IsOrdered tells
        // the caller to leave the rows in key order.
        if (!first)
            return;
        mOrdered = true;
        mHasSecond = AddTerm(arguments.mSecondSortKey, arguments.mSecondDescending, mSecond);
        // Favorites count only when there is a second key, as in BuildOrderBy.
        mFavoritesFirst = mHasSecond && arguments.mFavoritesFirst;
    }
    bool IsOrdered() const { return mOrdered; }

    // The operands are positions in mRows, not preset keys.
    bool operator()(size_t a, size_t b) const
    {
        const SBrowseCacheRow& x = mCache.mRows[a];
        const SBrowseCacheRow& y = mCache.mRows[b];
        // The larger value goes first, which is the DESC of the statement.
        if (mFavoritesFirst && x.mFavorite != y.mFavorite)
            return x.mFavorite > y.mFavorite;
        for (const auto* terms : {&mFirst, &mSecond})
            for (const STerm& term : *terms) {
                const int c = Compare(term.mColumn, x, y);
                // For "bass" against "pad" the comparison is negative: true when ascending, so
                // "bass" goes first, and false when descending.
                if (c != 0)
                    return term.mDescending ? c > 0 : c < 0;
            }
        // Equal rows must give false both ways, or std::stable_sort would have no valid order to
        // work with.
        return false;
    }

  private:
    enum class EColumn { kName, kType, kDesigner, kInstrument, kPack, kFeatured };
    struct STerm {
        EColumn mColumn;
        bool mDescending;
    };

    // The columns of a sort key; the direction applies to its last column.
    static bool AddTerm(int32_t key, bool descending, std::vector<STerm>& terms)
    {
        switch (key) {
        case 1:
            terms.push_back({EColumn::kName, descending});
            return true;
        case 2:
            terms.push_back({EColumn::kType, descending});
            return true;
        case 3:
            terms.push_back({EColumn::kDesigner, descending});
            return true;
        case 4:
            terms.push_back({EColumn::kInstrument, descending});
            return true;
        case 5:
            terms.push_back({EColumn::kPack, descending});
            return true;
        case 6:
            // The featured index ignores the requested direction, which goes to the name alone, as
            // in the text SortTerm makes for key 6.
            terms.push_back({EColumn::kFeatured, false});
            terms.push_back({EColumn::kName, descending});
            return true;
        default:
            return false;
        }
    }
    static int Compare(EColumn column, const SBrowseCacheRow& x, const SBrowseCacheRow& y)
    {
        switch (column) {
        case EColumn::kName:
            // The texts were lowered by SQLite's LOWER when the cache was read, so a plain byte
            // comparison gives the order of SQLite's default collation. Lowering them here with
            // other rules could order non-ASCII names differently.
            return x.mLowerName.compare(y.mLowerName);
        case EColumn::kType:
            return x.mLowerType.compare(y.mLowerType);
        case EColumn::kDesigner:
            return x.mLowerDesigner.compare(y.mLowerDesigner);
        case EColumn::kInstrument:
            return x.mLowerInstrument.compare(y.mLowerInstrument);
        case EColumn::kPack:
            return x.mLowerPack.compare(y.mLowerPack);
        case EColumn::kFeatured:
            // Compared instead of subtracted, as the difference of two large values might not fit
            // the int result.
            return x.mFeaturedIndex < y.mFeaturedIndex ? -1 : x.mFeaturedIndex > y.mFeaturedIndex ? 1 : 0;
        }
        return 0;
    }

    const SBrowseCache& mCache;
    std::vector<STerm> mFirst, mSecond;
    bool mOrdered = false;
    bool mHasSecond = false;
    bool mFavoritesFirst = false;
};

// The category buttons that the instruments of a narrowing have presets in.
void EnableCategoryButtons(IPresetBrowserView& view, const std::vector<std::optional<int64_t>>& instruments)
{
    bool marked[5] = {};
    for (const std::optional<int64_t>& id : instruments) {
        // An instrument without a readable id counts as category 0 and so marks the first button.
        const int32_t category = id ? ProductInfo::Category(static_cast<int32_t>(*id)) : 0;
        if (category >= 0 && category < 5)
            marked[category] = true;
    }
    // All five buttons are set, the disabled ones too, so none keeps its state from an earlier
    // narrowing.
    for (uint32_t k = 0; k < 5; ++k)
        view.SetCategoryButtonEnabled(k, marked[k]);
}

// Sorts the keys and drops repeats; keys of the small value tables are
// marked in a table of flags, not sorted.
void DistinctKeys(std::vector<int64_t>& keys)
{
    constexpr int64_t kFlagged = 1 << 16;
    // The flag table is used only if each key lies in 0 to 65535, which bounds it to 65536 bytes.
    // One negative or larger key sends the whole list to the sort below. The empty test comes
    // first because max_element of an empty list could not be dereferenced.
    if (!keys.empty() && std::all_of(keys.begin(), keys.end(), [](int64_t k) { return k >= 0 && k < kFlagged; })) {
        // One flag per value up to the largest key: {7, 3, 7} makes eight flags, sets 3 and 7, and
        // reads back as {3, 7}. Both ways leave the keys ascending and without repeats.
        std::vector<char> seen(size_t(*std::max_element(keys.begin(), keys.end())) + 1, 0);
        for (const int64_t key : keys)
            seen[size_t(key)] = 1;
        keys.clear();
        for (size_t key = 0; key < seen.size(); ++key)
            if (seen[key])
                keys.push_back(int64_t(key));
        return;
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
}

// At most this many keys are bound into one names query; a pane with more
// values takes the SQL path.
constexpr size_t kMaxBoundKeys = 30000;

} // namespace

// ---------------------------------------------------------------------------
// Result rows

void PresetBrowserController::ClearRows()
{
    // The pending index points into these rows and would name a wrong row, or none, once they are
    // gone. The index of the current preset is left as it is.
    mModel.mResultRows.clear();
    mModel.mPendingRowIndex = -1;
}

void PresetBrowserController::AppendRow(const SPresetResultRow& row)
{
    mModel.mResultRows.push_back(row);
}

// The reference holds until another row is added, since the vector may then move its rows.
// AppendResultRow fills the row before the next one is made.
SPresetResultRow& PresetBrowserController::NewRow()
{
    return mModel.mResultRows.emplace_back();
}

PresetRowTexts PresetBrowserController::SelectRow(int32_t row)
{
    // A row outside the list returns empty texts and leaves an earlier pending row in place.
    if (row < 0 || static_cast<size_t>(row) >= mModel.mResultRows.size())
        return {};
    mModel.mPendingRowIndex = row;
    const PresetDataId& id = mModel.mResultRows[static_cast<size_t>(row)].mId;
    return {id.mName, ProductInfo::Name(id.mInstrumentId)};
}

// Takes a preset over as the current one and ends the pending selection. An instrument id of 0 or
// an empty path is refused, and then the former preset and the pending row both stay.
void PresetBrowserController::SetCurrentPreset(const PresetDataId& id, const std::string& path, int32_t row)
{
    if (id.mInstrumentId == 0 || path.empty())
        return;
    mModel.mCurrentPresetId = id;
    mModel.mCurrentPresetPath = path;
    mModel.mCurrentRowIndex = row;
    mModel.mPendingRowIndex = -1;
}

void PresetBrowserController::ReserveResultRows()
{
    // Reserving up front spares the row vector from growing, and so moving its rows, while a long
    // result is read.
    mModel.mResultRows.reserve(static_cast<size_t>(CountVisiblePresets()) + 5);
}

// The database calls this once per row with the controller as context. It returns 0 in every case,
// so a row of unexpected width is skipped and the statement goes on.
int PresetBrowserController::AppendResultRow(void* context, int columnCount, char** values, char**)
{
    auto* controller = static_cast<PresetBrowserController*>(context);
    if (!controller || columnCount != static_cast<int>(kResultColumnCount))
        return 0;
    ReadResultRow(*controller, values, controller->NewRow());
    return 0;
}

namespace {

// Serves both the 17 columns of the filter and playlist statements and the 28 of the cache, whose
// columns 1 to 16 mean the same. It does not check the width; both callbacks do that first. The
// key comes from column 4, and columns 7 to 10 are not read.
void ReadResultRow(const PresetBrowserController& controller, char** values, SPresetResultRow& row)
{
    PresetDataId& id = row.mId;
    id.mName = ControllerSql::Text(values[1]);
    id.mType = ControllerSql::Text(values[2]);
    id.mPack = ControllerSql::Text(values[3]);
    row.mKeyId = ControllerSql::LeadingInteger(values[4]);
    // Passed through PresetFilePath, so the row holds the path ApplySoundDesignFilter later opens.
    row.mFilePath = controller.PresetFilePath(ControllerSql::Text(values[5]));
    id.mSoundDesigner = ControllerSql::Text(values[6]);
    id.mInstrumentId = ToInt32(values[11]);
    // Only the exact text "1" is true; NULL and any other text are false.
    id.mIsFavorite = values[12] && std::string_view(values[12]) == "1";
    id.mIsFactory = values[13] && std::string_view(values[13]) == "1";
    id.mMode = ToInt32(values[14]);
    // An index of 10000 means not featured, and so does NULL.
    row.mFeatured = values[15] && std::string_view(values[15]) != "10000";
    id.mVariationIndex = ToInt32(values[16]);
}

} // namespace

// ---------------------------------------------------------------------------
// Conditions

SqlFragment PresetBrowserController::BuildLegacyExclusion(bool showLegacy) const
{
    // The exclusion applies to host product 1 alone, and only while legacy products are hidden;
    // otherwise the fragment is empty.
    if (mHostProductId != 1 || showLegacy)
        return {};
    SqlFragment exclusion;
    for (const auto& [legacy, successor] : GetReplacedProducts()) {
        // The first product opens the bracket, later ones are joined with AND. Two replaced
        // products give "(pi.instrument_key!=? AND pi.instrument_key!=?)". With none replaced, no
        // bracket is opened, which is why the closing one below is conditional.
        exclusion += exclusion.IsEmpty() ? "(" : " AND ";
        exclusion += "pi.instrument_key!=";
        exclusion.Bind(int64_t(legacy));
    }
    if (!exclusion.IsEmpty())
        exclusion += ")";
    return exclusion;
}

SqlFragment PresetBrowserController::BuildInstrumentClause(const std::vector<std::string>& productKeys,
                                                           bool multiOnlyException, bool showLegacy) const
{
    // No keys means no restriction, and the legacy exclusion is not added here either;
    // BuildFilterConditions puts it into mBase on its own, so it holds in that case too.
    if (productKeys.empty())
        return {};
    SqlFragment clause;
    for (const std::string& keyText : productKeys) {
        const int key = std::stoi(keyText); // a key that is no number is the caller's fault
        // The keys form one bracketed OR group, so that whatever is joined with AND afterwards
        // applies to all of them. Keys 5 and 26 without the exception give "((pi.instrument_key=?)
        // OR (pi.instrument_key=? AND pi.mode=1))".
        clause += clause.IsEmpty() ? "(" : " OR ";
        clause += "(pi.instrument_key=";
        clause.Bind(int64_t(key));
        // For instrument 26 only presets of mode 1 pass unless the caller asks for the exception.
        // The test sits inside that key's own bracket, so the other instruments keep all their
        // modes.
        if (!multiOnlyException && key == 26)
            clause += " AND pi.mode=1";
        clause += ")";
    }
    clause += ")";
    const SqlFragment legacy = BuildLegacyExclusion(showLegacy);
    if (!legacy.IsEmpty()) {
        clause += " AND ";
        clause += legacy;
    }
    return clause;
}

std::vector<std::string> PresetBrowserController::CategoryProductKeys() const
{
    // Tab 0 stands for all categories and takes the configured keys as they are.
    if (mCategoryTab == 0)
        return mModel.mConfiguredInstrumentKeys;
    std::vector<std::string> keys;
    for (const std::string& key : mModel.mConfiguredInstrumentKeys) {
        const auto id = ControllerSql::ParseKey(key);
        // A key that cannot be parsed counts as category 0, so it is listed under tab 0 and under
        // no other tab.
        const int32_t category = id ? ProductInfo::Category(static_cast<int32_t>(*id)) : 0;
        if (category == static_cast<int32_t>(mCategoryTab))
            keys.push_back(key);
    }
    return keys;
}

SFilterPaneSql PresetBrowserController::PaneSql(EFilterPane pane) const
{
    // A view may bring its own SQL, and this takes precedence over the defaults below. That is why
    // callers ask for the table and alias instead of assuming them.
    if (const IFilterPaneView* view = mFilterViews[size_t(pane)])
        if (auto own = view->GetPaneSql())
            return *own;
    switch (pane) {
    case EFilterPane::kPacks:
        return {"Packs", "pi.pack", "", ""};
    case EFilterPane::kTypes:
        return {"Types", "pi.type", "", ""};
    case EFilterPane::kVariations:
    case EFilterPane::kVariationsBottom:
        return {"Instruments", "pi.instrument_key", "", ""};
    case EFilterPane::kCharacteristics:
        return {"Characteristics", "c0.name", "", ""};
    default:
        return {"Playlists", "pl.key_id", "", ""};
    }
}

// Turns the state of the panes, the category tab and the search text into separate fragments. They
// stay separate because NarrowingWheres leaves out a different one for each pane. With
// conditionsOnly the pane selections are skipped; the instruments, the search and the base
// conditions are built either way.
SFilterConditions PresetBrowserController::BuildFilterConditions(const std::string& searchText, int32_t singlesOrMultis,
                                                                 bool conditionsOnly)
{
    SFilterConditions conditions;
    Database& database = GetDatabase();
    if (!conditionsOnly) {
        // Characteristics also need joins, and the returned count goes into a HAVING clause, so
        // these three results belong together.
        if (IFilterPaneView* pane = mFilterViews[size_t(EFilterPane::kCharacteristics)])
            conditions.mCharacteristicCount = FilterQueries::GetCharacteristicsCondition(
                pane->GetSelectedItems(), conditions.mCharacteristics, conditions.mJoins);
        if (IFilterPaneView* pane = mFilterViews[size_t(EFilterPane::kPacks)])
            conditions.mPacks =
                FilterQueries::GetConditionOr(database, PaneSql(EFilterPane::kPacks), pane->GetSelectedItems());
        if (IFilterPaneView* pane = mFilterViews[size_t(EFilterPane::kTypes)])
            conditions.mTypes =
                FilterQueries::GetConditionOr(database, PaneSql(EFilterPane::kTypes), pane->GetSelectedItems());
        // Just one of the two variations panes takes part: the bottom one on tab 1, the other one
        // on the remaining tabs. NarrowingWheres must choose by the same rule.
        const EFilterPane variations = mCategoryTab == 1 ? EFilterPane::kVariationsBottom : EFilterPane::kVariations;
        if (IFilterPaneView* pane = mFilterViews[size_t(variations)])
            conditions.mVariations =
                FilterQueries::GetConditionOr(database, PaneSql(variations), pane->GetSelectedItems());
    }

    conditions.mInstruments = BuildInstrumentClause(CategoryProductKeys(), false, mShowLegacyProducts);

    // 0 leaves out instrument 1 and 1 keeps nothing else; any other value, such as the 2
    // SearchAllPresets passes, adds no condition.
    if (singlesOrMultis == 0)
        AppendCondition(conditions.mBase, "(instrument_key!=1)");
    else if (singlesOrMultis == 1)
        AppendCondition(conditions.mBase, "(instrument_key=1)");

    // Kept out of mBase so that UseSearchHits can replace it, and the cache path can drop it,
    // without touching the other conditions.
    if (!searchText.empty())
        conditions.mSearch = NameSearchCondition(searchText);

    AppendCondition(conditions.mBase, GetVisibilityCondition(false));
    AppendCondition(conditions.mBase, BuildLegacyExclusion(mShowLegacyProducts));
    return conditions;
}

// The statements have to run in this order: make the table if needed, empty it of the last search,
// then record the new hits. The name test thus runs once, and the result query and each narrowing
// query look up keys instead of repeating the LIKE. Without a search there is nothing to run.
std::vector<SqlFragment> PresetBrowserController::BuildSearchHitsStatements(const SFilterConditions& conditions) const
{
    if (conditions.mSearch.IsEmpty())
        return {};
    SqlFragment record("INSERT INTO temp.Preset_Search_Hits (key_id) SELECT pi.key_id FROM Preset_Id pi WHERE ");
    record += conditions.mSearch;
    return {"CREATE TEMP TABLE IF NOT EXISTS Preset_Search_Hits (key_id INTEGER PRIMARY KEY)",
            "DELETE FROM temp.Preset_Search_Hits", record};
}

// A temp table belongs to one database connection, so this condition is only valid on the
// connection that recorded the hits, and only until the next search refills the table.
SqlFragment PresetBrowserController::SearchHitsCondition()
{
    return " pi.key_id IN (SELECT key_id FROM temp.Preset_Search_Hits) ";
}

void PresetBrowserController::UseSearchHits(SFilterConditions& conditions)
{
    const std::vector<SqlFragment> statements = BuildSearchHitsStatements(conditions);
    if (statements.empty())
        return;
    Database& database = GetDatabase();
    // On the first failure the LIKE condition stays in place. The queries then select the same
    // presets, only with the name test repeated in each.
    for (const SqlFragment& statement : statements)
        if (statement.Execute(database) != 0)
            return;
    // Replaced after all the statements have succeeded, and before any query is built from these
    // conditions.
    conditions.mSearch = SearchHitsCondition();
}

SqlFragment PresetBrowserController::BuildFilterStatement(const SFilterConditions& conditions,
                                                          const SFilterArguments& arguments) const
{
    // The order of the parts matters beyond SQL: FilterFromBrowseCache and the characteristics
    // entry of NarrowingWheres write the same parts in the same order, and the cache path
    // recognizes equal conditions by their text.
    SqlFragment where = conditions.mBase;
    AppendCondition(where, conditions.mPacks);
    AppendCondition(where, conditions.mTypes);
    AppendCondition(where, conditions.mCharacteristics);
    AppendCondition(where, conditions.mInstruments);
    AppendCondition(where, conditions.mVariations);
    AppendCondition(where, conditions.mSearch);
    // The characteristics' join gives one row per matched characteristic, so the number of rows
    // per preset tells how many it has. With two selected, a preset joined to one row counts 1 and
    // is dropped.
    if (conditions.mCharacteristicCount > 0)
        where +=
            " GROUP BY pi.key_id  HAVING COUNT(pi.key_id) = " + std::to_string(conditions.mCharacteristicCount) + " ";

    // Each preset is one row: the joins are one to one, and the characteristics'
    // join is grouped by key.
    SqlFragment statement(std::string("SELECT pi.key_id,") + kResultColumns + " FROM Preset_Id pi " +
                          kInnerJoins);
    statement += conditions.mJoins;
    statement += where;
    // Has to come last, as SQL wants ORDER BY after WHERE, GROUP BY and HAVING.
    statement += BuildOrderBy(arguments.mFirstSortKey, arguments.mFirstDescending, arguments.mSecondSortKey,
                              arguments.mSecondDescending, arguments.mFavoritesFirst);
    return statement;
}

// ---------------------------------------------------------------------------
// Filtering

void PresetBrowserController::filterPresetList(const std::string& searchText, bool favoritesFirst,
                                               int32_t singlesOrMultis, int32_t firstSortKey, bool firstDescending,
                                               int32_t secondSortKey, bool secondDescending)
{
    // Stored before anything else, because the cache path, the ordering and RepeatFilter read the
    // arguments from this member.
    mFilterArguments = {searchText,      favoritesFirst, singlesOrMultis, firstSortKey,
                        firstDescending, secondSortKey,  secondDescending};
    // Program changes select from the first playlist again.
    const bool leftPlaylist = mCurrentPlaylistIndex != -1;
    // Reset before the watcher is told, so that it finds no playlist selected when it asks.
    mCurrentPlaylistIndex = -1;
    if (leftPlaylist)
        TellProgramsWatcher();
    const ScopeTiming timing("Time to filterPresetList");

    // Until all five panes are attached the conditions stay empty, so every preset the joins keep
    // is listed and no pane is narrowed.
    const bool panesAttached = mFilterViews[size_t(EFilterPane::kPacks)] && mFilterViews[size_t(EFilterPane::kTypes)] &&
                               mFilterViews[size_t(EFilterPane::kCharacteristics)] &&
                               mFilterViews[size_t(EFilterPane::kVariations)] &&
                               mFilterViews[size_t(EFilterPane::kVariationsBottom)];
    SFilterConditions conditions =
        panesAttached ? BuildFilterConditions(searchText, singlesOrMultis, false) : SFilterConditions{};
    // The cache path changes neither rows nor panes when it returns false, so the SQL path below
    // can start afresh.
    if (FilterFromBrowseCache(conditions, panesAttached)) {
        // Runs last on both paths, since it thins out the finished list. The panes stay narrowed
        // to the list as it was before.
        if (mSoundDesignMode)
            ApplySoundDesignFilter();
        return;
    }
    // Needed before the statement is built, because it changes the wording of the search condition
    // that the result and narrowing queries share.
    UseSearchHits(conditions);

    const SqlFragment statement = BuildFilterStatement(conditions, mFilterArguments);
    NV_LOG("database", kLogDebug, "[Filter Query] ", statement.mText);
    ClearRows();
    statement.Execute(GetDatabase(), &AppendResultRow, this);

    if (panesAttached)
        NarrowFilterPanes(conditions);
    if (mSoundDesignMode)
        ApplySoundDesignFilter();
}

// Works out which presets each pane should draw its entries from. Apart from the characteristics,
// a pane's own selection is left out of its condition; otherwise choosing one pack would leave
// only that pack to choose from. The SQL path and the cache path both take their conditions from
// here.
std::vector<std::pair<EFilterPane, SqlFragment>>
PresetBrowserController::NarrowingWheres(const SFilterConditions& conditions) const
{
    auto whereOf = [&](std::initializer_list<const SqlFragment*> parts) {
        SqlFragment where = conditions.mBase;
        for (const SqlFragment* part : parts)
            AppendCondition(where, *part);
        return where;
    };
    std::vector<std::pair<EFilterPane, SqlFragment>> wheres;

    // Characteristics keep their own condition, since each further one narrows the result: the
    // pane offers what the presets already matched have. The words equal the filter statement's
    // own where, which lets the cache path reuse those matches without another query.
    SqlFragment characteristicsWhere =
        whereOf({&conditions.mPacks, &conditions.mTypes, &conditions.mCharacteristics, &conditions.mInstruments,
                 &conditions.mVariations, &conditions.mSearch});
    if (conditions.mCharacteristicCount > 0)
        characteristicsWhere +=
            " GROUP BY pi.key_id  HAVING COUNT(pi.key_id) = " + std::to_string(conditions.mCharacteristicCount) + " ";
    wheres.emplace_back(EFilterPane::kCharacteristics, characteristicsWhere);

    // The same choice of pane as in BuildFilterConditions, so the pane that is narrowed is the one
    // whose selection was read.
    const EFilterPane variations = mCategoryTab == 1 ? EFilterPane::kVariationsBottom : EFilterPane::kVariations;
    wheres.emplace_back(variations, whereOf({&conditions.mPacks, &conditions.mTypes, &conditions.mCharacteristics,
                                             &conditions.mInstruments, &conditions.mSearch}));
    wheres.emplace_back(EFilterPane::kTypes,
                        whereOf({&conditions.mPacks, &conditions.mCharacteristics, &conditions.mInstruments,
                                 &conditions.mVariations, &conditions.mSearch}));
    wheres.emplace_back(EFilterPane::kPacks,
                        whereOf({&conditions.mTypes, &conditions.mCharacteristics, &conditions.mInstruments,
                                 &conditions.mVariations, &conditions.mSearch}));
    // The instruments behind the category buttons.
    wheres.emplace_back(EFilterPane::kCount, whereOf({&conditions.mPacks, &conditions.mSearch}));
    return wheres;
}

std::vector<std::pair<EFilterPane, SqlFragment>>
PresetBrowserController::BuildNarrowingQueries(const SFilterConditions& conditions) const
{
    // The narrowing queries need all the row joins, not just the characteristics' ones: they hide
    // presets the result list would not show, and they provide the aliases the queries name.
    const SqlFragment joins = SqlFragment(kInnerJoins) + conditions.mJoins;
    std::vector<std::pair<EFilterPane, SqlFragment>> queries;
    for (const auto& [pane, where] : NarrowingWheres(conditions)) {
        switch (pane) {
        case EFilterPane::kCharacteristics:
            queries.emplace_back(pane, FilterQueries::BuildCharacteristicsFillQuery(joins, where, "c"));
            break;
        case EFilterPane::kTypes:
            queries.emplace_back(pane, FilterQueries::BuildFillQuery(PaneSql(pane), joins, where, "t"));
            break;
        case EFilterPane::kPacks:
            queries.emplace_back(pane, FilterQueries::BuildFillQueryFactoryFirst(PaneSql(pane), joins, where, "p"));
            break;
        case EFilterPane::kCount: {
            // Taken from the variation's instrument, not from pi.instrument_key; the cache keeps
            // mVariationInstrument for the same purpose.
            SqlFragment categories("SELECT DISTINCT v.instrument_id FROM Preset_Id pi ");
            categories += joins;
            categories += where;
            queries.emplace_back(pane, categories);
            break;
        }
        default: { // the instruments, top or bottom
            // The view may have replaced the table, so the alias is derived from the pane's SQL
            // instead of being fixed as for types and packs.
            const SFilterPaneSql paneSql = PaneSql(pane);
            queries.emplace_back(pane,
                                 FilterQueries::BuildFillQuery(paneSql, joins, where, FilterQueries::AliasOf(paneSql)));
            break;
        }
        }
    }
    return queries;
}

void PresetBrowserController::NarrowFilterPanes(const SFilterConditions& conditions)
{
    Database& database = GetDatabase();
    for (const auto& [pane, query] : BuildNarrowingQueries(conditions)) {
        // kCount is not a pane here; it marks the query behind the category buttons.
        if (pane != EFilterPane::kCount) {
            if (IFilterPaneView* view = mFilterViews[size_t(pane)]) {
                std::vector<std::string> names;
                query.Execute(database, &Database::AppendAllValues, &names);
                view->SetMatchingItems(names);
            }
            continue;
        }
        if (!mBrowserView)
            continue;
        std::vector<std::string> ids;
        query.Execute(database, &Database::AppendAllValues, &ids);
        std::vector<std::optional<int64_t>> instruments;
        // A value that is not a number becomes an empty entry, which EnableCategoryButtons counts
        // as category 0.
        for (const std::string& text : ids)
            instruments.push_back(ControllerSql::ParseKey(text));
        EnableCategoryButtons(*mBrowserView, instruments);
    }
}

namespace {

// The parts of a cache row after the result row's columns.
void ReadCacheColumns(char** values, SBrowseCacheRow& cached)
{
    // The indices follow the order of kCacheColumns from its 18th column on; a column inserted
    // there shifts all of them.
    cached.mLowerName = ControllerSql::Text(values[17]);
    cached.mLowerType = ControllerSql::Text(values[18]);
    cached.mLowerDesigner = ControllerSql::Text(values[19]);
    cached.mLowerInstrument = ControllerSql::Text(values[20]);
    cached.mLowerPack = ControllerSql::Text(values[21]);
    cached.mFeaturedIndex = IntegerOrNull(values[22]);
    cached.mFavorite = IntegerOrNull(values[23]);
    cached.mTypeKey = IntegerOrNull(values[24]);
    cached.mPackKey = IntegerOrNull(values[25]);
    cached.mVariationKey = IntegerOrNull(values[26]);
    // Stays unset on NULL, and the cache path then passes over this row when it collects the
    // instruments for the category buttons.
    if (values[27])
        cached.mVariationInstrument = {ControllerSql::ParseKey(values[27])};
}

// What the two callbacks of ReadCacheRows share. mRows and mKeys run in parallel: the key at a
// position belongs to the row at that position, and the keys are strictly ascending.
struct SCacheRowsReading {
    const PresetBrowserController* mController;
    std::vector<SBrowseCacheRow>* mRows;
    std::vector<int64_t>* mKeys;
    size_t mHint = 0;
};

// The cache rows of the presets the where selects (all without one), in key
// order, with their characteristics. Not 0 when a statement failed.
int ReadCacheRows(const PresetBrowserController& controller, Database& database, const SqlFragment& keyWhere,
                  std::vector<SBrowseCacheRow>& rows, std::vector<int64_t>& keys)
{
    SCacheRowsReading reading{&controller, &rows, &keys};
    // A lambda without captures, so that it can be passed as a plain function pointer; its state
    // travels through the context argument.
    const auto readRow = [](void* context, int columnCount, char** values, char**) {
        if (columnCount != kCacheColumnCount || !values[0])
            return 0;
        auto& target = *static_cast<SCacheRowsReading*>(context);
        const int64_t key = ControllerSql::LeadingInteger(values[0]);
        // In key order: a repeated key follows its first row.
        if (!target.mKeys->empty() && target.mKeys->back() >= key)
            return 0;
        target.mKeys->push_back(key);
        SBrowseCacheRow& cached = target.mRows->emplace_back();
        ReadResultRow(*target.mController, values, cached.mRow);
        ReadCacheColumns(values, cached);
        return 0;
    };
    SqlFragment rowQuery(std::string(kCacheColumns) + kInnerJoins);
    // keyWhere is the tail of a condition, such as " IN (...)", without its column. The rows test
    // it against pi.key_id and the links below against preset_key, so one fragment limits both
    // queries to the same presets.
    if (!keyWhere.IsEmpty())
        rowQuery += " WHERE pi.key_id" + keyWhere;
    // Required, not cosmetic: the callback recognizes repeats by comparing with the last key, and
    // later lookups in the keys are binary searches.
    rowQuery += " ORDER BY pi.key_id";
    // The links are attached to rows found through the keys, so they cannot be read if the rows
    // failed.
    if (const int result = rowQuery.Execute(database, readRow, &reading); result != 0)
        return result;
    const auto readLink = [](void* context, int columnCount, char** values, char**) {
        if (columnCount != 2 || !values[0] || !values[1])
            return 0;
        auto& target = *static_cast<SCacheRowsReading*>(context);
        const std::vector<int64_t>& keys = *target.mKeys;
        const int64_t key = ControllerSql::LeadingInteger(values[0]);
        // First tries the row after the last hit, which is right when the links come one per
        // preset in key order. Any other order, or a second link of the same preset, costs a
        // binary search but gives the same result.
        size_t row = target.mHint;
        if (row >= keys.size() || keys[row] != key) {
            row = static_cast<size_t>(std::lower_bound(keys.begin(), keys.end(), key) - keys.begin());
            // A link whose preset is not among the rows, for instance because the row joins left
            // it out, is passed over.
            if (row == keys.size() || keys[row] != key)
                return 0;
        }
        target.mHint = row + 1;
        (*target.mRows)[row].mCharacteristicKeys.push_back(ControllerSql::LeadingInteger(values[1]));
        return 0;
    };
    SqlFragment linkQuery("SELECT preset_key, characteristic_key FROM Preset_Characteristics");
    if (!keyWhere.IsEmpty())
        linkQuery += " WHERE preset_key" + keyWhere;
    return linkQuery.Execute(database, readLink, &reading);
}

// The names of the change log's triggers.
std::vector<std::string> ChangeLogTriggers()
{
    std::vector<std::string> names;
    // Picks the triggers by the first 14 characters of their statements, so the schema has to
    // write "CREATE TRIGGER" in exactly this way for a trigger to be required.
    for (const SSchemaTable& part : GetSchemaChangeLog())
        if (std::string_view(part.mStatement).substr(0, 14) == "CREATE TRIGGER")
            names.emplace_back(part.mName);
    return names;
}

// Where the database stands, in one statement; not logged when the file has
// no change log (a later product's file, or one whose keys may be reused) or
// lacks one of its triggers.
SBrowseCacheMark ReadCacheMark(Database& database)
{
    SBrowseCacheMark mark;
    // Built once and then shared. The initialization of a local static is thread-safe, which
    // matters because PrefetchBrowseCache and the filter can both come here.
    static const std::vector<std::string> triggers = ChangeLogTriggers();
    SqlFragment present("SELECT COUNT(*) FROM sqlite_master WHERE (type = 'table' AND name = 'Preset_Changes') OR "
                        "(type = 'trigger' AND name IN (");
    for (size_t i = 0; i < triggers.size(); ++i) {
        present += i == 0 ? "" : ",";
        present.Bind(triggers[i]);
    }
    present += "))";
    uint64_t found = 0;
    // The table itself counts as one, so with three triggers four names must be found. One less
    // means some writes would go unlogged, and the mark is returned without mLogged set.
    if (present.Execute(database, &Database::StoreUnsignedValue, &found) != 0 || found != triggers.size() + 1)
        return mark;
    // Every column of the value tables the rows show, in key order.
    const auto values = [](const char* table, const char* columns) {
        // group_concat over an empty table gives NULL, and NULL joined with || makes the whole
        // text NULL; COALESCE prevents that. In the columns, quote() does the same for single
        // values and also keeps a NULL apart from an empty text.
        return std::string("COALESCE((SELECT group_concat(v, ',') FROM (SELECT ") + columns + " AS v FROM " + table +
               " ORDER BY key_id)), '')";
    };
    // One statement reads everything, so all parts describe the same state. The entry with seq 0
    // carries the identity of the log, which is why the smallest seq is looked for above 0.
    // sqlite_sequence gives the highest key handed out so far for Preset_Id.
    const std::string query =
        "SELECT (SELECT preset_key FROM Preset_Changes WHERE seq = 0), (SELECT MAX(seq) FROM Preset_Changes), "
        "(SELECT MIN(seq) FROM Preset_Changes WHERE seq > 0), (SELECT seq FROM sqlite_sequence WHERE name = "
        "'Preset_Id'), " +
        values("Types", "quote(key_id) || ' ' || quote(name)") + " || '|' || " +
        values("Packs", "quote(key_id) || ' ' || quote(name) || ' ' || quote(factory)") + " || '|' || " +
        values("Sound_Designers", "quote(key_id) || ' ' || quote(name)") + " || '|' || " +
        values("Instruments", "quote(key_id) || ' ' || quote(name)") + " || '|' || " +
        values("Variations", "quote(key_id) || ' ' || quote(variation_idx) || ' ' || quote(instrument_id)");
    struct SRead {
        SBrowseCacheMark* mMark;
        bool mRead = false;
    } read{&mark};
    const auto readMark = [](void* context, int columnCount, char** values, char**) {
        auto& target = *static_cast<SRead*>(context);
        // Without an identity entry or a last seq there is no position to follow from, so the mark
        // remains unread and unlogged.
        if (columnCount != 5 || !values[0] || !values[1])
            return 0;
        target.mMark->mIdentity = ControllerSql::LeadingInteger(values[0]);
        target.mMark->mLastSeq = ControllerSql::LeadingInteger(values[1]);
        // 0 stands for a log without entries besides the identity; FollowBrowseCacheChanges tests
        // for it.
        target.mMark->mFirstSeq = values[2] ? ControllerSql::LeadingInteger(values[2]) : 0;
        target.mMark->mNewestKey = values[3] ? ControllerSql::LeadingInteger(values[3]) : 0;
        target.mMark->mValues = ControllerSql::Text(values[4]);
        target.mRead = true;
        return 0;
    };
    if (database.Execute(query, readMark, &read) == 0 && read.mRead)
        mark.mLogged = true;
    return mark;
}

// At most this many rows read again are placed into the kept orders one by
// one; after more the orders are sorted again when next asked for.
constexpr size_t kMaxPlacedRows = 256;

// Puts the rows read again into the kept orders: the kept rows move to their
// new places (`moved`, kNoRow for the rows gone), the `added` ones go where
// the order (then the key, as the stable sort from key order leaves them)
// puts them.
void UpdateCacheOrders(SBrowseCache& cache, size_t oldRowCount, const std::vector<size_t>& moved,
                       const std::vector<size_t>& added)
{
    if (added.size() > kMaxPlacedRows) {
        // Dropping the orders is enough, because the filter sorts again whenever an order's size
        // differs from the number of rows.
        cache.mOrders.clear();
        return;
    }
    for (auto at = cache.mOrders.begin(); at != cache.mOrders.end();) {
        std::vector<size_t>& order = at->second;
        // An order that does not cover all the old rows cannot be carried over through `moved`, so
        // it is left to be sorted anew.
        if (order.size() != oldRowCount) {
            at = cache.mOrders.erase(at);
            continue;
        }
        // The map key lists the sort arguments in this sequence; FilterFromBrowseCache and
        // PrefetchBrowseCache build it the same way.
        const auto& [firstKey, firstDescending, secondKey, secondDescending, favoritesFirst] = at->first;
        SFilterArguments arguments;
        arguments.mFirstSortKey = firstKey;
        arguments.mFirstDescending = firstDescending;
        arguments.mSecondSortKey = secondKey;
        arguments.mSecondDescending = secondDescending;
        arguments.mFavoritesFirst = favoritesFirst;
        // Compares through cache.mRows, so the caller must have put the new rows in place before
        // calling.
        const CacheRowOrder before(cache, arguments);
        // Ties are decided by position, which follows the preset key. This gives each row exactly
        // one place, the same one a stable sort from key order would give it.
        const auto placed = [&](size_t a, size_t b) { return before(a, b) || (!before(b, a) && a < b); };
        size_t kept = 0;
        // Compacts in place; the write position cannot overtake the read position. With order {2,
        // 0, 1} and moved {0, kNoRow, 1} the result is {1, 0}: old row 2 is now row 1, row 0
        // stays, and row 1 is gone.
        for (const size_t row : order)
            if (moved[row] != SBrowseCache::kNoRow)
                order[kept++] = moved[row];
        order.resize(kept);
        // Each insertion leaves the order sorted, so the next binary search, which may pass rows
        // inserted just before, still works.
        for (const size_t row : added)
            order.insert(std::lower_bound(order.begin(), order.end(), row, placed), row);
        ++at;
    }
}

} // namespace

// Brings the cache from its own mark up to `mark` by reading only what changed. False means the
// changes cannot be followed or a query failed, and the caller then reads all rows again.
bool PresetBrowserController::FollowBrowseCacheChanges(SBrowseCache& cache, const SBrowseCacheMark& mark)
{
    // The test on mFirstSeq looks for a gap in the log. If the cache stands at 10 and the log now
    // begins at 12, entry 11 was lost and its preset is unknown, so the rows are read whole; if it
    // begins at 11, nothing is missing.
    const SBrowseCacheMark& was = cache.mMark;
    // A log made anew, entries dropped since, keys handed out again or value
    // tables changed: the rows are read again whole.
    if (!was.mLogged || !mark.mLogged || mark.mIdentity != was.mIdentity || mark.mValues != was.mValues ||
        mark.mNewestKey < was.mNewestKey || mark.mLastSeq < was.mLastSeq ||
        (mark.mFirstSeq != 0 && mark.mFirstSeq > was.mLastSeq + 1 && mark.mLastSeq > was.mLastSeq))
        return false;
    Database& database = GetDatabase();
    // Bounded above by the new mark, so that an entry written after the mark was taken is left to
    // the next call, not half included in this one.
    const SqlValues logRange{was.mLastSeq, mark.mLastSeq};
    std::vector<std::string> logged;
    if (database.ExecuteBound("SELECT DISTINCT preset_key FROM Preset_Changes WHERE seq > ? AND seq <= ? AND "
                              "preset_key IS NOT NULL",
                              logRange, &Database::AppendAllValues, &logged) != 0)
        return false;
    std::vector<int64_t> changed;
    for (const std::string& key : logged)
        changed.push_back(ControllerSql::LeadingInteger(key.c_str()));
    // Ascending order is needed by the early break and the binary search below.
    std::sort(changed.begin(), changed.end());

    // The presets the log names and every one from the newest key seen on.
    SqlFragment keyWhere(" IN (SELECT preset_key FROM Preset_Changes WHERE seq > ? AND seq <= ? UNION SELECT key_id "
                         "FROM Preset_Id WHERE key_id >= ?)",
                         {was.mLastSeq, mark.mLastSeq, was.mNewestKey});
    // Read into vectors of their own, so a failed read has not yet altered any cached row.
    std::vector<SBrowseCacheRow> read;
    std::vector<int64_t> readKeys;
    if (ReadCacheRows(*this, database, keyWhere, read, readKeys) != 0)
        return false;

    const size_t oldCount = cache.mRows.size();
    // When no preset came or went, the rows read again take their places and
    // the kept orders only place those anew.
    std::vector<size_t> replaced;
    for (const int64_t key : changed) {
        // Rows from the newest key on are added by the loop after this one; taking them here as
        // well would list them twice.
        if (key >= was.mNewestKey)
            break;
        const auto at = std::lower_bound(cache.mKeys.begin(), cache.mKeys.end(), key);
        // A logged key the cache does not hold is not a replacement. If its preset is among the
        // rows read, the comparison below fails and the merge adds it.
        if (at != cache.mKeys.end() && *at == key)
            replaced.push_back(static_cast<size_t>(at - cache.mKeys.begin()));
    }
    for (auto row = static_cast<size_t>(std::lower_bound(cache.mKeys.begin(), cache.mKeys.end(), was.mNewestKey) -
                                        cache.mKeys.begin());
         row < oldCount; ++row)
        replaced.push_back(row);
    // Holds when exactly the presets due for replacement came back. With cached keys {1, 2, 5},
    // newest key 5 and 2 in the log, rows 1 and 2 are due: reading {2, 5} fits, while {2, 5, 6}
    // has a new preset and goes to the merge.
    if (replaced.size() == read.size() &&
        std::equal(replaced.begin(), replaced.end(), readKeys.begin(),
                   [&](size_t row, int64_t key) { return cache.mKeys[row] == key; })) {
        // No row changes its position, so the map starts as the identity. The replaced rows are
        // then marked as gone, because their sort values may differ: the orders take them out and
        // place them again.
        std::vector<size_t> moved(oldCount);
        for (size_t row = 0; row < oldCount; ++row)
            moved[row] = row;
        for (size_t i = 0; i < replaced.size(); ++i) {
            cache.mRows[replaced[i]] = std::move(read[i]);
            moved[replaced[i]] = SBrowseCache::kNoRow;
        }
        UpdateCacheOrders(cache, oldCount, moved, replaced);
        return true;
    }

    // Merged in key order: the kept rows, less those read again or gone, and the rows read.
    std::vector<SBrowseCacheRow> rows;
    std::vector<int64_t> keys;
    rows.reserve(oldCount + read.size());
    keys.reserve(oldCount + read.size());
    // Starts with all old rows gone; the merge fills in those that are kept.
    std::vector<size_t> moved(oldCount, SBrowseCache::kNoRow);
    std::vector<size_t> added;
    size_t o = 0;
    size_t n = 0;
    // With cached keys {1, 2, 5}, newest key 5, 2 deleted and {5, 6} read: 1 is kept at position
    // 0, the old 2 and 5 are skipped, and 5 and 6 are added at positions 1 and 2. So `moved` is
    // {0, kNoRow, kNoRow} and `added` is {1, 2}.
    while (o < oldCount || n < read.size()) {
        if (o < oldCount) {
            const int64_t key = cache.mKeys[o];
            // An old row is skipped if it was read again or might have been: a logged or recent
            // preset that did not come back has been deleted or has dropped out of the joins.
            if (key >= was.mNewestKey || std::binary_search(changed.begin(), changed.end(), key) ||
                (n < read.size() && readKeys[n] == key)) {
                ++o;
                continue;
            }
            if (n == read.size() || key < readKeys[n]) {
                moved[o] = rows.size();
                keys.push_back(key);
                rows.push_back(std::move(cache.mRows[o]));
                ++o;
                continue;
            }
        }
        // Reached when the old rows are used up or the next old key is greater than the next key
        // read, so the keys stay ascending.
        added.push_back(rows.size());
        keys.push_back(readKeys[n]);
        rows.push_back(std::move(read[n]));
        ++n;
    }
    // The new rows must be in place before the orders are updated, because the comparisons look at
    // them.
    cache.mRows = std::move(rows);
    cache.mKeys = std::move(keys);
    UpdateCacheOrders(cache, oldCount, moved, added);
    return true;
}

// Builds a complete cache in a local object and hands it over at the end, so the members in use
// are not touched while it works. UpToDateBrowseCache waits for the task and picks the result up.
void PresetBrowserController::PrefetchBrowseCache()
{
    Database& database = GetDatabase();
    if (!database.IsUsable())
        return;
    auto cache = std::make_unique<SBrowseCache>();
    // Taken before the rows: a write that lands in between is logged after this mark and is read
    // again later. Taken afterwards, the mark would hide such a write.
    cache->mMark = ReadCacheMark(database);
    // A stop request is looked at once the rows are read; the result is then thrown away before
    // the sorting.
    if (ReadCacheRows(*this, database, {}, cache->mRows, cache->mKeys) != 0 || mStopRequest)
        return;
    // The browser's first sort (featured, then type) and the names' (then type).
    for (const int32_t first : {6, 1}) {
        SFilterArguments arguments;
        arguments.mFirstSortKey = first;
        arguments.mSecondSortKey = 2;
        const CacheRowOrder order(*cache, arguments);
        // The key must equal the one the filter builds from its arguments, or the prepared order
        // would not be found.
        std::vector<size_t>& all = cache->mOrders[{first, false, 2, false, false}];
        all.resize(cache->mRows.size());
        for (size_t i = 0; i < all.size(); ++i)
            all[i] = i;
        std::stable_sort(all.begin(), all.end(), order);
    }
    // Held just for the handover, not while reading and sorting.
    const std::lock_guard<std::mutex> lock(mPrefetchMutex);
    mPrefetchedCache = std::move(cache);
}

// Returns the cache brought up to date, or null when the caller has to use SQL. In the order
// tried: the cache as it is, rows read ahead, the changes since the last mark, and finally a full
// read.
const SBrowseCache* PresetBrowserController::UpToDateBrowseCache()
{
    Database& database = GetDatabase();
    // With a transaction open the cache is neither used nor refreshed, so rows that may still be
    // rolled back do not get into it.
    if (!database.IsUsable() || database.IsInTransaction())
        return nullptr;
    // Read before the rows, so that a write while they are read makes the
    // next filter read them again.
    const int64_t dataVersion = database.DataVersion();
    const uint64_t generation = database.GetWriteGeneration();
    if (!mBrowseCache || !mBrowseCache->mValid) {
        // Rows a task read ahead stand at their mark: what changed since is
        // read again below, as after any write.
        if (mPrefetchTask.valid()) {
            try {
                // Waits for the task and passes on any exception it ended with. This is dropped,
                // since without rows read ahead they are simply read below. After get() the future
                // is no longer valid, so the wait happens once per task.
                mPrefetchTask.get();
            } catch (...) {
            }
        }
        std::unique_ptr<SBrowseCache> prefetched;
        {
            const std::lock_guard<std::mutex> lock(mPrefetchMutex);
            prefetched = std::move(mPrefetchedCache);
        }
        // Without a logged mark there is no telling what changed since the rows were read, so they
        // are not taken over.
        if (prefetched && prefetched->mMark.mLogged) {
            mBrowseCache = std::move(prefetched);
            mBrowseCache->mValid = true;
            // Deliberately different from the current generation: the quick check below then
            // fails, and the changes since the mark are followed before the rows are used.
            mBrowseCache->mGeneration = generation + 1;
        }
    }
    if (!mBrowseCache)
        mBrowseCache = std::make_unique<SBrowseCache>();
    SBrowseCache& cache = *mBrowseCache;
    // The quick way out when nothing has been written since: both counters must be unchanged.
    if (cache.mValid && cache.mGeneration == generation && cache.mDataVersion == dataVersion)
        return &cache;

    // Read before the rows for the same reason as in PrefetchBrowseCache.
    const SBrowseCacheMark mark = ReadCacheMark(database);
    if (!cache.mValid || !FollowBrowseCacheChanges(cache, mark)) {
        cache = SBrowseCache{};
        if (ReadCacheRows(*this, database, {}, cache.mRows, cache.mKeys) != 0) {
            // Clears rows that were read before the failure, so that a partial set cannot be taken
            // for a complete one.
            cache = SBrowseCache{};
            return nullptr;
        }
    }
    // The kept key queries name rows by position, and what they select may have changed.
    cache.mMatches.clear();
    cache.mMark = mark;
    // These are the counters taken at the start, not their present values; a write during the read
    // therefore shows as a difference next time.
    cache.mGeneration = generation;
    cache.mDataVersion = dataVersion;
    cache.mValid = true;
    return &cache;
}

// Gives the positions of the cached rows that a condition selects, ascending and without repeats.
// The query fetches keys alone and joins nothing but what the caller passes. False means the query
// could not run.
bool PresetBrowserController::MatchingCacheRows(SBrowseCache& cache, const SqlFragment& joins, const SqlFragment& where,
                                                std::vector<size_t>& rows)
{
    SqlFragment query("SELECT pi.key_id FROM Preset_Id pi ");
    query += joins;
    query += where;
    // The text and the bound values must both agree, as two searches can differ in their values
    // alone.
    for (const SBrowseCache::SMatches& kept : cache.mMatches)
        if (kept.mText == query.mText && kept.mValues == query.mValues) {
            rows = kept.mRows;
            return true;
        }
    struct SMatching {
        const SBrowseCache* mCache;
        // Marking rows by position removes repeated keys and restores key order, whatever order
        // the query returns them in.
        std::vector<char> mSeen;
        size_t mHint = 0;
    } matching{&cache, std::vector<char>(cache.mRows.size(), 0)};
    rows.clear();
    const auto keep = [](void* context, int64_t key) {
        auto& m = *static_cast<SMatching*>(context);
        // Presets the row joins leave out are not in the cache.
        const size_t row = m.mCache->RowOfKey(key, m.mHint);
        if (row != SBrowseCache::kNoRow)
            m.mSeen[row] = 1;
        return 0;
    };
    // A condition that names a column of the row joins fails here, and the
    // caller takes the SQL path.
    if (query.ExecuteKeys(GetDatabase(), keep, &matching) != 0)
        return false;
    for (size_t row = 0; row < matching.mSeen.size(); ++row)
        if (matching.mSeen[row])
            rows.push_back(row);
    // The oldest entry makes room, as the list is in order of insertion.
    if (cache.mMatches.size() >= SBrowseCache::kKeptMatches)
        cache.mMatches.erase(cache.mMatches.begin());
    // The query's text and values are moved out here, so it must not be used afterwards.
    cache.mMatches.push_back({std::move(query.mText), std::move(query.mValues), rows});
    return true;
}

// Returns the LIKE pattern if the cached names can answer the search, or nothing if SQL has to.
std::optional<std::string> PresetBrowserController::CacheSearchPattern(SBrowseCache& cache,
                                                                       const SFilterConditions& conditions)
{
    const std::string& text = mFilterArguments.mSearchText;
    if (text.empty() || conditions.mSearch.IsEmpty())
        return std::nullopt;
    SqlFragment worded = NameSearchCondition(text);
    // Anything other than the plain name condition, such as one replaced by UseSearchHits, is left
    // to SQL, since testing names would not mean the same.
    if (conditions.mSearch.mText != worded.mText || conditions.mSearch.mValues != worded.mValues)
        return std::nullopt;
    std::string pattern = std::get<std::string>(worded.mValues[0]);
    // SQLite refuses longer patterns; each "%" nests the test one level.
    if (pattern.size() > ControllerSql::kMaxLikePatternBytes || std::count(pattern.begin(), pattern.end(), '%') > 64)
        return std::nullopt;
    // Asked once and remembered in the cache, so typing does not repeat the check with each
    // letter.
    if (!cache.mLikeAgrees)
        cache.mLikeAgrees = ControllerSql::LibraryLikeAgrees(GetDatabase());
    if (!*cache.mLikeAgrees)
        return std::nullopt;
    return pattern;
}

// Answers the filter from the cached rows. First everything that can fail is done into local
// variables, then the rows and panes are changed, so that false leaves the display as it was and
// the SQL path can take over.
bool PresetBrowserController::FilterFromBrowseCache(const SFilterConditions& conditions, bool narrowPanes)
{
    if (!UpToDateBrowseCache())
        return false;
    SBrowseCache* const cache = mBrowseCache.get();

    // A text search the rows can answer stays out of the statements, which
    // then select what the panes and the selector select: those stay the
    // same while the text is typed, and their rows are kept.
    const std::optional<std::string> pattern = CacheSearchPattern(*cache, conditions);
    SFilterConditions unsearched;
    if (pattern) {
        unsearched = conditions;
        unsearched.mSearch = {};
    }
    const SFilterConditions& selecting = pattern ? unsearched : conditions;
    // One entry per cached row: negative for not tested yet, otherwise the result. The panes'
    // matches overlap widely, so a name is tested once at most during a filter.
    std::vector<signed char> nameMatches(pattern ? cache->mRows.size() : 0, -1);
    const auto matching = [&](const SqlFragment& where, std::vector<size_t>& rows) {
        // The key query runs without the text search, and the names are tested below. The matches
        // it keeps are thus the unsearched ones and serve the next letter typed as well.
        if (!MatchingCacheRows(*cache, selecting.mJoins, where, rows))
            return false;
        if (pattern)
            std::erase_if(rows, [&](size_t row) {
                signed char& known = nameMatches[row];
                if (known < 0)
                    known = ControllerSql::MatchesLike(cache->mRows[row].mRow.mId.mName.c_str(), pattern->c_str());
                return known == 0;
            });
        return true;
    };

    // The filter statement's where, in the same words, and its matches.
    SqlFragment where = selecting.mBase;
    for (const SqlFragment* part : {&selecting.mPacks, &selecting.mTypes, &selecting.mCharacteristics,
                                    &selecting.mInstruments, &selecting.mVariations, &selecting.mSearch})
        AppendCondition(where, *part);
    if (selecting.mCharacteristicCount > 0)
        where +=
            " GROUP BY pi.key_id  HAVING COUNT(pi.key_id) = " + std::to_string(selecting.mCharacteristicCount) + " ";
    std::vector<size_t> matched;
    if (!matching(where, matched))
        return false;

    // Each pane's names: the distinct value keys of its matches, named by
    // the value table in the order its fill query gives. Panes whose where is
    // the filter's share its matches.
    struct SPaneFill {
        EFilterPane mPane;
        std::optional<std::vector<std::string>> mNames; // none: the pane's SQL query
        std::vector<std::optional<int64_t>> mInstruments;
    };
    std::vector<SPaneFill> fills;
    if (narrowPanes) {
        Database& database = GetDatabase();
        const auto sameFragment = [](const SqlFragment& a, const SqlFragment& b) {
            return a.mText == b.mText && a.mValues == b.mValues;
        };
        // Starts with the filter's own matches and collects each new condition, so panes with
        // equal conditions cost one query between them.
        std::vector<std::pair<SqlFragment, std::vector<size_t>>> matchesOfWhere{{where, matched}};
        for (const auto& [pane, paneWhere] : NarrowingWheres(selecting)) {
            // Leaving out absent views here is what allows the last loop to use its view pointers
            // without a check.
            if (pane != EFilterPane::kCount && !mFilterViews[size_t(pane)])
                continue;
            if (pane == EFilterPane::kCount && !mBrowserView)
                continue;
            const std::vector<size_t>* rows = nullptr;
            for (const auto& [known, knownRows] : matchesOfWhere)
                if (sameFragment(known, paneWhere))
                    rows = &knownRows;
            if (!rows) {
                std::vector<size_t> paneRows;
                if (!matching(paneWhere, paneRows))
                    return false;
                matchesOfWhere.emplace_back(paneWhere, std::move(paneRows));
                // Taken after the insertion, which may move the elements. The pointer is used in
                // this round only and looked up again in the next.
                rows = &matchesOfWhere.back().second;
            }
            SPaneFill& fill = fills.emplace_back(SPaneFill{pane, std::nullopt, {}});
            if (pane == EFilterPane::kCount) {
                // A set, because many rows share an instrument and the buttons need each one once.
                std::set<std::optional<int64_t>> instruments;
                for (const size_t row : *rows)
                    if (const auto& instrument = cache->mRows[row].mVariationInstrument)
                        instruments.insert(*instrument);
                fill.mInstruments.assign(instruments.begin(), instruments.end());
                continue;
            }
            std::vector<int64_t> keys;
            keys.reserve(rows->size());
            std::string table, alias, order;
            std::string restriction;
            switch (pane) {
            case EFilterPane::kCharacteristics:
                // A preset can have several characteristics or none, so the number of keys is not
                // the number of rows.
                for (const size_t row : *rows)
                    keys.insert(keys.end(), cache->mRows[row].mCharacteristicKeys.begin(),
                                cache->mRows[row].mCharacteristicKeys.end());
                table = "Characteristics", alias = "c", order = " ORDER BY LOWER(c.name) ASC";
                break;
            case EFilterPane::kTypes:
                for (const size_t row : *rows)
                    keys.push_back(cache->mRows[row].mTypeKey);
                table = "Types", alias = "t", order = " ORDER BY LOWER(t.name) ASC";
                break;
            case EFilterPane::kPacks:
                for (const size_t row : *rows)
                    keys.push_back(cache->mRows[row].mPackKey);
                table = "Packs", alias = "p", order = " ORDER BY p.name == 'Factory' DESC, LOWER(p.factory) DESC";
                break;
            default:
                // The instruments pane lists one name per instrument; a skin may list variations instead.
                if (PaneSql(pane).mTable == "Variations") {
                    for (const size_t row : *rows)
                        keys.push_back(cache->mRows[row].mVariationKey);
                    table = "Variations", alias = "v", order = " ORDER BY LOWER(v.name) ASC";
                } else {
                    for (const size_t row : *rows)
                        keys.push_back(cache->mRows[row].mRow.mId.mInstrumentId);
                    table = "Instruments", alias = "i", order = " ORDER BY LOWER(i.name) ASC";
                }
                break;
            }
            // A pane whose view limits its table to certain entries needs the same limit here, or
            // names would appear that its fill query leaves out.
            if (pane != EFilterPane::kCharacteristics) {
                const SFilterPaneSql paneSql = PaneSql(pane);
                if (!paneSql.mFilterColumn.empty())
                    restriction = " AND " + alias + "." + paneSql.mFilterColumn + " = " + paneSql.mFilterValue;
            }
            // Done before the count is checked, as it is the number of different keys that has to
            // be bound.
            DistinctKeys(keys);
            if (keys.size() > kMaxBoundKeys)
                continue; // the pane's own query below
            std::vector<std::string> names;
            // With no keys the query is skipped and the pane receives an empty list, which is
            // still a result: mNames is set and no fallback runs.
            if (!keys.empty()) {
                SqlFragment query("SELECT DISTINCT " + alias + ".name FROM " + table + " " + alias + " WHERE " + alias +
                                  ".key_id IN (");
                bool firstKey = true;
                for (const int64_t key : keys) {
                    query += firstKey ? "" : ",";
                    query.Bind(key);
                    firstKey = false;
                }
                query += ")" + restriction + order;
                if (query.Execute(database, &Database::AppendAllValues, &names) != 0)
                    return false;
            }
            fill.mNames = std::move(names);
        }
    }

    // The last point of failure lies above; from here on the list and the views may be changed.
    const CacheRowOrder order(*cache, mFilterArguments);
    if (order.IsOrdered()) {
        const SFilterArguments& a = mFilterArguments;
        // A sort not asked for before creates an empty entry, whose size differs from the row
        // count, so it is sorted just below and kept for later filters.
        std::vector<size_t>& all = mBrowseCache->mOrders[{a.mFirstSortKey, a.mFirstDescending, a.mSecondSortKey,
                                                          a.mSecondDescending, a.mFavoritesFirst}];
        if (all.size() != cache->mRows.size()) {
            all.resize(cache->mRows.size());
            for (size_t i = 0; i < all.size(); ++i)
                all[i] = i;
            std::stable_sort(all.begin(), all.end(), order);
        }
        // Walking the complete order and picking the marked rows replaces a sort of the matches:
        // with the order {2, 0, 1} and matches {0, 2} the list becomes {2, 0}. Without a sort key
        // the matches stay in key order.
        std::vector<char> kept(cache->mRows.size(), 0);
        for (const size_t row : matched)
            kept[row] = 1;
        matched.clear();
        for (const size_t row : all)
            if (kept[row])
                matched.push_back(row);
    }
    // Assigned over the rows of the last filter, whose texts' storage is
    // reused (ClearRows would free it).
    mModel.mPendingRowIndex = -1;
    std::vector<SPresetResultRow>& rows = mModel.mResultRows;
    rows.resize(matched.size());
    for (size_t i = 0; i < matched.size(); ++i)
        rows[i] = cache->mRows[matched[i]].mRow;

    if (!narrowPanes)
        return true;
    // Built only when some pane had too many keys to bind. They come from the full conditions,
    // search included, because these queries run as plain SQL without the name test used above.
    const std::vector<std::pair<EFilterPane, SqlFragment>> queries =
        std::any_of(fills.begin(), fills.end(),
                    [](const SPaneFill& f) { return !f.mNames && f.mPane != EFilterPane::kCount; })
            ? BuildNarrowingQueries(conditions)
            : std::vector<std::pair<EFilterPane, SqlFragment>>{};
    for (const SPaneFill& fill : fills) {
        if (fill.mPane == EFilterPane::kCount) {
            EnableCategoryButtons(*mBrowserView, fill.mInstruments);
            continue;
        }
        IFilterPaneView* view = mFilterViews[size_t(fill.mPane)];
        if (fill.mNames) {
            view->SetMatchingItems(*fill.mNames);
            continue;
        }
        for (const auto& [pane, query] : queries)
            if (pane == fill.mPane) {
                std::vector<std::string> names;
                query.Execute(GetDatabase(), &Database::AppendAllValues, &names);
                view->SetMatchingItems(names);
            }
    }
    return true;
}

void PresetBrowserController::RepeatFilter()
{
    // A copy, because filterPresetList assigns the member while its search text parameter would
    // still refer to it.
    const SFilterArguments arguments = mFilterArguments;
    filterPresetList(arguments.mSearchText, arguments.mFavoritesFirst, arguments.mSinglesOrMultis,
                     arguments.mFirstSortKey, arguments.mFirstDescending, arguments.mSecondSortKey,
                     arguments.mSecondDescending);
}

void PresetBrowserController::SearchAllPresets(const std::string& searchText, int32_t firstSortKey,
                                               bool firstDescending, int32_t secondSortKey, bool secondDescending)
{
    // The selections, the tab and the part are reset before filtering, since the filter reads its
    // conditions from them.
    for (EFilterPane pane : {EFilterPane::kPacks, EFilterPane::kTypes, EFilterPane::kCharacteristics,
                             EFilterPane::kPlaylists, EFilterPane::kVariations, EFilterPane::kVariationsBottom})
        if (IFilterPaneView* view = mFilterViews[size_t(pane)])
            view->ClearSelection();
    if (mCategoryTab != 0)
        SelectTabThroughView(0);
    if (mEditedPart != 0)
        SelectPartThroughView(0);
    // Favorites are not put first, and 2 lets both singles and multis through.
    filterPresetList(searchText, false, 2, firstSortKey, firstDescending, secondSortKey, secondDescending);
}

void PresetBrowserController::ResetSearch()
{
    // Cleared before filtering, because the sound-design filter takes its expression from the
    // search bar and would otherwise apply the old text again.
    if (mBrowserView)
        mBrowserView->ClearSearchBar();
    // Only the sort keys and directions survive a reset; SearchAllPresets sets the other arguments
    // anew.
    const SFilterArguments arguments = mFilterArguments;
    SearchAllPresets("", arguments.mFirstSortKey, arguments.mFirstDescending, arguments.mSecondSortKey,
                     arguments.mSecondDescending);
    if (mBrowserView)
        mBrowserView->UpdateResults(true, true);
}

int PresetBrowserController::FilterPlaylistPresets(int32_t playlistIndex)
{
    mCurrentPlaylistIndex = playlistIndex;
    ClearRows();
    // Starts from the playlist's entries and not from the presets, so the order is that of
    // ppl.idx. The playlist is found by its index together with the host product, since the index
    // alone could belong to another product's playlist.
    SqlFragment statement(std::string("SELECT pi.key_id,") + kResultColumns +
                          " FROM Preset_Playlists ppl LEFT OUTER JOIN Preset_id pi ON pi.key_id = ppl.preset_key " +
                          kOuterJoins + " INNER JOIN Playlists pl ON pl.key_id = ppl.playlist_key WHERE pl.idx = ");
    statement.Bind(int64_t(playlistIndex));
    statement += " and pl.instrument_id = ";
    statement.Bind(int64_t(mHostProductId));
    statement += " ORDER BY ppl.idx ASC";
    // The query's result is returned only if there is neither a playlist pane nor a browser view:
    // the pane's answer replaces it, and with a view the result is 0.
    int result = statement.Execute(GetDatabase(), &AppendResultRow, this);
    if (mPlaylistPane)
        result = mPlaylistPane->SetSelectedPlaylist(playlistIndex);
    if (mBrowserView) {
        mBrowserView->UpdateResults(true, false);
        result = 0;
    }
    // Told after the rows are in place, so the watcher finds the new list.
    TellProgramsWatcher();
    return result;
}

// ---------------------------------------------------------------------------
// Sound-design filter

void PresetBrowserController::ApplySoundDesignFilter()
{
    // Reads the search text as "name operator value" and keeps the presets whose parameter fulfils
    // it. Any text that cannot be read in this way is logged and leaves the list unchanged.
    if (!mBrowserView)
        return;
    const std::string text = mBrowserView->GetSearchText();
    if (text.empty())
        return;
    const std::string prefix = "Sound Design Mode Specific Filtering " + text;
    NV_LOG("preset", kLogWarning, prefix);

    // The first of the three signs splits the text, and each operator is one character long.
    // "Cutoff > 0.5" gives the name "Cutoff", the operator ">" and the value 0.5; "Cutoff >= 5" is
    // refused, as "= 5" is not a number.
    const size_t at = text.find_first_of("=<>");
    if (at == std::string::npos) {
        NV_LOG("preset", kLogError, prefix, ". Delimiters not found");
        return;
    }
    // Catches "Cutoff=". Spaces after the sign get past this test and are caught as an empty value
    // further down.
    if (at + 1 == text.size()) {
        NV_LOG("preset", kLogError, prefix, ". No value found");
        return;
    }
    const char op = text[at];
    const std::string name = Trim(text.substr(0, at));
    const std::string valueText = Trim(text.substr(at + 1));
    // Without a preset manager no name can be translated, and this is treated like an unknown
    // name.
    const std::string key = mPresetManager ? mPresetManager->GetParameterKey(name) : std::string();
    if (key.empty()) {
        NV_LOG("preset", kLogError, prefix, ". Invalid param name conversion");
        return;
    }
    float value = 0.0f;
    // from_chars does not depend on the locale, so the decimal sign is a point on every system.
    // The end is compared as well, so "0.5x" is refused instead of being read as 0.5.
    const auto [end, error] = std::from_chars(valueText.data(), valueText.data() + valueText.size(), value);
    if (valueText.empty() || error != std::errc() || end != valueText.data() + valueText.size()) {
        NV_LOG("preset", kLogError, prefix, ". Invalid param value ", valueText);
        return;
    }

    // The matches are gathered in a list of their own, because the loop is still walking the
    // model's rows and they cannot be cleared until it ends.
    std::vector<SPresetResultRow> kept;
    for (const SPresetResultRow& row : mModel.mResultRows) {
        PresetData preset;
        // Opens the file of each listed row, so the time grows with the length of the list. A
        // preset that cannot be read is dropped, and so is one without the parameter.
        if (!PresetData::ReadPresetFile(row.mFilePath, preset, false, false))
            continue;
        const auto found = preset.mFloatValues.find(key);
        if (found == preset.mFloatValues.end())
            continue;
        const float presetValue = found->second;
        // "=" compares floats exactly, so a stored value that merely displays like the typed one
        // does not match. The last branch is "<", the only sign left.
        const bool holds = op == '=' ? presetValue == value : op == '>' ? presetValue > value : presetValue < value;
        if (!holds)
            continue;
        NV_LOG("preset", kLogNotice, prefix, ". Added param ", key, " value ", presetValue);
        kept.push_back(row);
    }
    ClearRows();
    for (const SPresetResultRow& row : kept)
        AppendRow(row);
}

} // namespace Norvane::JuceNorvaneLib
