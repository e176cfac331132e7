// The browser's queries: the filter query with its conditions and ordering,
// the narrowing of the filter panes, the rows of a playlist and the
// sound-design filter; and the result-row store they fill.
#include "PresetBrowser/ControllerSql.h"
#include "PresetBrowser/FilterQueries.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "PresetBrowser/ProductCatalog.h"
#include "ScopeTiming.h"

#include "Preset/PresetVocabulary.h"

#include "CLog.h"

#include <charconv>

namespace Norvane::JuceNorvaneLib {

using ControllerSql::AppendCondition;

namespace {

constexpr const char* kResultColumns =
    " pi.name AS pName, t.name AS tName, p.name AS pkName, pi.key_id AS pKey, pi.file_path AS pPath, sd.name AS "
    "sdName, p.name AS packName, t.name AS typeName, i.name AS iName, pi.key_id AS pID, pi.instrument_key, "
    "pi.favorite, p.factory, pi.mode, pi.featured_idx, v.variation_idx";

constexpr const char* kInnerJoins =
    "INNER JOIN Types t ON t.key_id = pi.type INNER JOIN Instruments i ON i.key_id = pi.instrument_key INNER JOIN "
    "Packs p ON p.key_id = pi.pack INNER JOIN Variations v ON v.key_id = pi.instrument_variation_key_id INNER JOIN "
    "Sound_Designers sd ON sd.key_id = pi.sound_designer ";

constexpr const char* kOuterJoins =
    "LEFT OUTER JOIN Types t ON t.key_id = pi.type LEFT OUTER JOIN Instruments i ON i.key_id = pi.instrument_key "
    "LEFT OUTER JOIN Packs p ON p.key_id = pi.pack LEFT OUTER JOIN Variations v ON v.key_id = "
    "pi.instrument_variation_key_id LEFT OUTER JOIN Sound_Designers sd ON sd.key_id = pi.sound_designer ";

constexpr size_t kResultColumnCount = 17;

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
    return column + (descending ? " DESC " : " ASC ");
}

std::string BuildOrderBy(int32_t firstKey, bool firstDescending, int32_t secondKey, bool secondDescending,
                         bool favoritesFirst)
{
    const std::string first = SortTerm(firstKey, firstDescending);
    if (first.empty())
        return {};
    const std::string second = SortTerm(secondKey, secondDescending);
    if (second.empty())
        return " ORDER BY " + first;
    return std::string(" ORDER BY ") + (favoritesFirst ? " favorite DESC, " : "") + first + ", " + second;
}

std::string Trim(const std::string& text)
{
    const size_t begin = text.find_first_not_of(' ');
    if (begin == std::string::npos)
        return {};
    const size_t end = text.find_last_not_of(' ');
    return text.substr(begin, end - begin + 1);
}

int32_t ToInt32(const char* text)
{
    return static_cast<int32_t>(ControllerSql::LeadingInteger(text));
}

} // namespace

// ---------------------------------------------------------------------------
// Result rows

void PresetBrowserController::ClearRows()
{
    mModel.mResultRows.clear();
    mModel.mPendingRowIndex = -1;
}

void PresetBrowserController::AppendRow(const SPresetResultRow& row)
{
    mModel.mResultRows.push_back(row);
}

SPresetResultRow& PresetBrowserController::NewRow()
{
    return mModel.mResultRows.emplace_back();
}

PresetRowTexts PresetBrowserController::SelectRow(int32_t row)
{
    if (row < 0 || static_cast<size_t>(row) >= mModel.mResultRows.size())
        return {};
    mModel.mPendingRowIndex = row;
    const PresetDataId& id = mModel.mResultRows[static_cast<size_t>(row)].mId;
    return {id.mName, ProductInfo::Name(id.mInstrumentId)};
}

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
    mModel.mResultRows.reserve(static_cast<size_t>(CountVisiblePresets()) + 5);
}

int PresetBrowserController::AppendResultRow(void* context, int columnCount, char** values, char**)
{
    auto* controller = static_cast<PresetBrowserController*>(context);
    if (!controller || columnCount != static_cast<int>(kResultColumnCount))
        return 0;
    SPresetResultRow& row = controller->NewRow();
    PresetDataId& id = row.mId;
    id.mName = ControllerSql::Text(values[1]);
    id.mType = ControllerSql::Text(values[2]);
    id.mPack = ControllerSql::Text(values[3]);
    row.mKeyId = ControllerSql::LeadingInteger(values[4]);
    row.mFilePath = controller->PresetFilePath(ControllerSql::Text(values[5]));
    id.mSoundDesigner = ControllerSql::Text(values[6]);
    id.mInstrumentId = ToInt32(values[11]);
    id.mIsFavorite = values[12] && std::string_view(values[12]) == "1";
    id.mIsFactory = values[13] && std::string_view(values[13]) == "1";
    id.mMode = ToInt32(values[14]);
    row.mFeatured = values[15] && std::string_view(values[15]) != "10000";
    id.mVariationIndex = ToInt32(values[16]);
    return 0;
}

// ---------------------------------------------------------------------------
// Conditions

SqlFragment PresetBrowserController::BuildLegacyExclusion(bool showLegacy) const
{
    if (mHostProductId != 1 || showLegacy)
        return {};
    SqlFragment exclusion;
    for (const auto& [legacy, successor] : GetReplacedProducts()) {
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
    if (productKeys.empty())
        return {};
    SqlFragment clause;
    for (const std::string& keyText : productKeys) {
        const int key = std::stoi(keyText); // a key that is no number is the caller's fault
        clause += clause.IsEmpty() ? "(" : " OR ";
        clause += "(pi.instrument_key=";
        clause.Bind(int64_t(key));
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
    if (mCategoryTab == 0)
        return mModel.mConfiguredInstrumentKeys;
    std::vector<std::string> keys;
    for (const std::string& key : mModel.mConfiguredInstrumentKeys) {
        const auto id = ControllerSql::ParseKey(key);
        const int32_t category = id ? ProductInfo::Category(static_cast<int32_t>(*id)) : 0;
        if (category == static_cast<int32_t>(mCategoryTab))
            keys.push_back(key);
    }
    return keys;
}

SFilterPaneSql PresetBrowserController::PaneSql(EFilterPane pane) const
{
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
        return {"Variations", "pi.instrument_variation_key_id", "", ""};
    case EFilterPane::kCharacteristics:
        return {"Characteristics", "c0.name", "", ""};
    default:
        return {"Playlists", "pl.key_id", "", ""};
    }
}

SFilterConditions PresetBrowserController::BuildFilterConditions(const std::string& searchText, int32_t singlesOrMultis,
                                                                 bool conditionsOnly)
{
    SFilterConditions conditions;
    Database& database = GetDatabase();
    if (!conditionsOnly) {
        if (IFilterPaneView* pane = mFilterViews[size_t(EFilterPane::kCharacteristics)])
            conditions.mCharacteristicCount = FilterQueries::GetCharacteristicsCondition(
                pane->GetSelectedItems(), conditions.mCharacteristics, conditions.mJoins);
        if (IFilterPaneView* pane = mFilterViews[size_t(EFilterPane::kPacks)])
            conditions.mPacks =
                FilterQueries::GetConditionOr(database, PaneSql(EFilterPane::kPacks), pane->GetSelectedItems());
        if (IFilterPaneView* pane = mFilterViews[size_t(EFilterPane::kTypes)])
            conditions.mTypes =
                FilterQueries::GetConditionOr(database, PaneSql(EFilterPane::kTypes), pane->GetSelectedItems());
        const EFilterPane variations = mCategoryTab == 1 ? EFilterPane::kVariationsBottom : EFilterPane::kVariations;
        if (IFilterPaneView* pane = mFilterViews[size_t(variations)])
            conditions.mVariations =
                FilterQueries::GetConditionOr(database, PaneSql(variations), pane->GetSelectedItems());
    }

    conditions.mInstruments = BuildInstrumentClause(CategoryProductKeys(), false, mShowLegacyProducts);

    if (singlesOrMultis == 0)
        AppendCondition(conditions.mBase, "(instrument_key!=1)");
    else if (singlesOrMultis == 1)
        AppendCondition(conditions.mBase, "(instrument_key=1)");

    if (!searchText.empty()) {
        // A "%" or "_" typed by the user keeps its LIKE meaning; LIKE itself
        // ignores the case of ASCII letters, as LOWER does.
        conditions.mSearch = " pi.name LIKE ";
        conditions.mSearch.Bind("%" + searchText + "%");
        conditions.mSearch += " ";
    }

    AppendCondition(conditions.mBase, GetVisibilityCondition(false));
    AppendCondition(conditions.mBase, BuildLegacyExclusion(mShowLegacyProducts));
    return conditions;
}

std::vector<SqlFragment> PresetBrowserController::BuildSearchHitsStatements(const SFilterConditions& conditions) const
{
    if (conditions.mSearch.IsEmpty())
        return {};
    SqlFragment record("INSERT INTO temp.Preset_Search_Hits (key_id) SELECT pi.key_id FROM Preset_Id pi WHERE ");
    record += conditions.mSearch;
    return {"CREATE TEMP TABLE IF NOT EXISTS Preset_Search_Hits (key_id INTEGER PRIMARY KEY)",
            "DELETE FROM temp.Preset_Search_Hits", record};
}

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
    for (const SqlFragment& statement : statements)
        if (statement.Execute(database) != 0)
            return;
    conditions.mSearch = SearchHitsCondition();
}

SqlFragment PresetBrowserController::BuildFilterStatement(const SFilterConditions& conditions,
                                                          const SFilterArguments& arguments) const
{
    SqlFragment where = conditions.mBase;
    AppendCondition(where, conditions.mPacks);
    AppendCondition(where, conditions.mTypes);
    AppendCondition(where, conditions.mCharacteristics);
    AppendCondition(where, conditions.mInstruments);
    AppendCondition(where, conditions.mVariations);
    AppendCondition(where, conditions.mSearch);
    if (conditions.mCharacteristicCount > 0)
        where +=
            " GROUP BY pi.key_id  HAVING COUNT(pi.key_id) = " + std::to_string(conditions.mCharacteristicCount) + " ";

    SqlFragment statement(std::string("SELECT DISTINCT(pi.key_id),") + kResultColumns + " FROM Preset_Id pi " +
                          kInnerJoins);
    statement += conditions.mJoins;
    statement += where;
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
    mFilterArguments = {searchText,      favoritesFirst, singlesOrMultis, firstSortKey,
                        firstDescending, secondSortKey,  secondDescending};
    mCurrentPlaylistIndex = -1;
    const ScopeTiming timing("Time to filterPresetList");

    const bool panesAttached = mFilterViews[size_t(EFilterPane::kPacks)] && mFilterViews[size_t(EFilterPane::kTypes)] &&
                               mFilterViews[size_t(EFilterPane::kCharacteristics)] &&
                               mFilterViews[size_t(EFilterPane::kVariations)] &&
                               mFilterViews[size_t(EFilterPane::kVariationsBottom)];
    SFilterConditions conditions =
        panesAttached ? BuildFilterConditions(searchText, singlesOrMultis, false) : SFilterConditions{};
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

std::vector<std::pair<EFilterPane, SqlFragment>>
PresetBrowserController::BuildNarrowingQueries(const SFilterConditions& conditions) const
{
    const SqlFragment joins = SqlFragment(kInnerJoins) + conditions.mJoins;
    auto whereOf = [&](std::initializer_list<const SqlFragment*> parts) {
        SqlFragment where = conditions.mBase;
        for (const SqlFragment* part : parts)
            AppendCondition(where, *part);
        return where;
    };
    std::vector<std::pair<EFilterPane, SqlFragment>> queries;

    SqlFragment characteristicsWhere =
        whereOf({&conditions.mPacks, &conditions.mTypes, &conditions.mCharacteristics, &conditions.mInstruments,
                 &conditions.mVariations, &conditions.mSearch});
    if (conditions.mCharacteristicCount > 0)
        characteristicsWhere +=
            " GROUP BY pi.key_id  HAVING COUNT(pi.key_id) = " + std::to_string(conditions.mCharacteristicCount) + " ";
    queries.emplace_back(EFilterPane::kCharacteristics,
                         FilterQueries::BuildCharacteristicsFillQuery(joins, characteristicsWhere, "c"));

    const EFilterPane variations = mCategoryTab == 1 ? EFilterPane::kVariationsBottom : EFilterPane::kVariations;
    queries.emplace_back(variations, FilterQueries::BuildFillQuery(
                                         PaneSql(variations), joins,
                                         whereOf({&conditions.mPacks, &conditions.mTypes, &conditions.mCharacteristics,
                                                  &conditions.mInstruments, &conditions.mSearch}),
                                         "v"));
    queries.emplace_back(
        EFilterPane::kTypes,
        FilterQueries::BuildFillQuery(PaneSql(EFilterPane::kTypes), joins,
                                      whereOf({&conditions.mPacks, &conditions.mCharacteristics,
                                               &conditions.mInstruments, &conditions.mVariations, &conditions.mSearch}),
                                      "t"));
    queries.emplace_back(EFilterPane::kPacks,
                         FilterQueries::BuildFillQueryFactoryFirst(
                             PaneSql(EFilterPane::kPacks), joins,
                             whereOf({&conditions.mTypes, &conditions.mCharacteristics, &conditions.mInstruments,
                                      &conditions.mVariations, &conditions.mSearch}),
                             "p"));

    // The instruments behind the category buttons.
    SqlFragment categories("SELECT DISTINCT v.instrument_id FROM Preset_Id pi ");
    categories += joins;
    categories += whereOf({&conditions.mPacks, &conditions.mSearch});
    queries.emplace_back(EFilterPane::kCount, categories);
    return queries;
}

void PresetBrowserController::NarrowFilterPanes(const SFilterConditions& conditions)
{
    Database& database = GetDatabase();
    for (const auto& [pane, query] : BuildNarrowingQueries(conditions)) {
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
        bool marked[5] = {};
        for (const std::string& text : ids) {
            const auto id = ControllerSql::ParseKey(text);
            const int32_t category = id ? ProductInfo::Category(static_cast<int32_t>(*id)) : 0;
            if (category >= 0 && category < 5)
                marked[category] = true;
        }
        for (uint32_t k = 0; k < 5; ++k)
            mBrowserView->SetCategoryButtonEnabled(k, marked[k]);
    }
}

void PresetBrowserController::RepeatFilter()
{
    const SFilterArguments arguments = mFilterArguments;
    filterPresetList(arguments.mSearchText, arguments.mFavoritesFirst, arguments.mSinglesOrMultis,
                     arguments.mFirstSortKey, arguments.mFirstDescending, arguments.mSecondSortKey,
                     arguments.mSecondDescending);
}

void PresetBrowserController::SearchAllPresets(const std::string& searchText, int32_t firstSortKey,
                                               bool firstDescending, int32_t secondSortKey, bool secondDescending)
{
    for (EFilterPane pane : {EFilterPane::kPacks, EFilterPane::kTypes, EFilterPane::kCharacteristics,
                             EFilterPane::kPlaylists, EFilterPane::kVariations, EFilterPane::kVariationsBottom})
        if (IFilterPaneView* view = mFilterViews[size_t(pane)])
            view->ClearSelection();
    if (mCategoryTab != 0)
        SelectTabThroughView(0);
    if (mEditedPart != 0)
        SelectPartThroughView(0);
    filterPresetList(searchText, false, 2, firstSortKey, firstDescending, secondSortKey, secondDescending);
}

void PresetBrowserController::ResetSearch()
{
    if (mBrowserView)
        mBrowserView->ClearSearchBar();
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
    SqlFragment statement(std::string("SELECT pi.key_id,") + kResultColumns +
                          " FROM Preset_Playlists ppl LEFT OUTER JOIN Preset_id pi ON pi.key_id = ppl.preset_key " +
                          kOuterJoins + " INNER JOIN Playlists pl ON pl.key_id = ppl.playlist_key WHERE pl.idx = ");
    statement.Bind(int64_t(playlistIndex));
    statement += " and pl.instrument_id = ";
    statement.Bind(int64_t(mHostProductId));
    statement += " ORDER BY ppl.idx ASC";
    int result = statement.Execute(GetDatabase(), &AppendResultRow, this);
    if (mPlaylistPane)
        result = mPlaylistPane->SetSelectedPlaylist(playlistIndex);
    if (mBrowserView) {
        mBrowserView->UpdateResults(true, false);
        result = 0;
    }
    return result;
}

// ---------------------------------------------------------------------------
// Sound-design filter

void PresetBrowserController::ApplySoundDesignFilter()
{
    if (!mBrowserView)
        return;
    const std::string text = mBrowserView->GetSearchText();
    if (text.empty())
        return;
    const std::string prefix = "Sound Design Mode Specific Filtering " + text;
    NV_LOG("preset", kLogWarning, prefix);

    const size_t at = text.find_first_of("=<>");
    if (at == std::string::npos) {
        NV_LOG("preset", kLogError, prefix, ". Delimiters not found");
        return;
    }
    if (at + 1 == text.size()) {
        NV_LOG("preset", kLogError, prefix, ". No value found");
        return;
    }
    const char op = text[at];
    const std::string name = Trim(text.substr(0, at));
    const std::string valueText = Trim(text.substr(at + 1));
    const std::string key = mPresetManager ? mPresetManager->GetParameterKey(name) : std::string();
    if (key.empty()) {
        NV_LOG("preset", kLogError, prefix, ". Invalid param name conversion");
        return;
    }
    float value = 0.0f;
    const auto [end, error] = std::from_chars(valueText.data(), valueText.data() + valueText.size(), value);
    if (valueText.empty() || error != std::errc() || end != valueText.data() + valueText.size()) {
        NV_LOG("preset", kLogError, prefix, ". Invalid param value ", valueText);
        return;
    }

    std::vector<SPresetResultRow> kept;
    for (const SPresetResultRow& row : mModel.mResultRows) {
        PresetData preset;
        if (!PresetData::ReadPresetFile(row.mFilePath, preset, false, false))
            continue;
        const auto found = preset.mFloatValues.find(key);
        if (found == preset.mFloatValues.end())
            continue;
        const float presetValue = found->second;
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
