/*
 * Assembles the SQL that fills the filter panes and the conditions that a selection in them puts
 * on the presets. The preset queries add the caller's joins first and its where part second, so
 * bound values keep the order of their places in the text. Only GetCondition runs a query itself,
 * to turn names into keys.
 */
#include "PresetBrowser/FilterQueries.h"

#include <charconv>

namespace Norvane::JuceNorvaneLib::FilterQueries {

namespace {

SqlFragment Placeholders(const std::vector<std::string>& names)
{
    SqlFragment list;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            list += ",";
        list.Bind(names[i]);
    }
    return list;
}

} // namespace

SqlFragment BuildFillQuery(const SFilterPaneSql& pane, const SqlFragment& joins, const SqlFragment& where,
                           const std::string& alias, bool orderByName)
{
    SqlFragment query("SELECT DISTINCT " + alias + ".name FROM Preset_Id pi ");
    query += joins;
    query += where;
    // Starts the WHERE clause or extends the caller's. The alias must come from joins, as the FROM
    // names only pi.
    if (!pane.mFilterColumn.empty())
        query += (where.IsEmpty() ? " WHERE " : " AND ") + alias + "." + pane.mFilterColumn + " = " + pane.mFilterValue;
    if (orderByName)
        query += " ORDER BY LOWER(" + alias + ".name) ASC";
    return query;
}

SqlFragment BuildFillQueryFactoryFirst(const SFilterPaneSql& pane, const SqlFragment& joins, const SqlFragment& where,
                                       const std::string& alias)
{
    // The name order is switched off because a statement takes one ORDER BY. The comparison below
    // gives 1 or 0, so descending order puts the match first.
    SqlFragment query = BuildFillQuery(pane, joins, where, alias, false);
    query += " ORDER BY " + alias + ".name == 'Factory' DESC, LOWER(" + alias + ".factory) DESC";
    return query;
}

SqlFragment BuildCharacteristicsFillQuery(const SqlFragment& joins, const SqlFragment& where, const std::string& alias)
{
    // The inner query picks presets and the outer joins list the characteristics of those presets.
    // A filter on one characteristic thus still lists the others that its presets carry.
    SqlFragment query("SELECT DISTINCT " + alias +
                      ".name FROM (SELECT pi.Name AS pName, pi.key_id AS pKey FROM Preset_Id pi ");
    query += joins;
    query += where;
    query += ") AS res JOIN Preset_Characteristics pc ON res.pKey = pc.preset_key JOIN Characteristics " + alias +
             " ON pc.characteristic_key = " + alias + ".key_id ORDER BY LOWER(" + alias + ".name) ASC";
    return query;
}

SqlFragment BuildPlaylistsFillQuery(int32_t hostProductId)
{
    SqlFragment query("SELECT Playlists.name FROM Playlists WHERE instrument_id = ");
    query.Bind(int64_t(hostProductId));
    query += " ORDER BY idx ASC";
    return query;
}

SqlFragment GetCondition(Database& database, const SFilterPaneSql& pane, const std::vector<std::string>& selected,
                         const std::string& separator)
{
    if (selected.empty() && pane.mFilterColumn.empty())
        return {};

    SqlFragment lookup("SELECT key_id FROM " + pane.mTable + " WHERE name IN (");
    lookup += selected.empty() ? Placeholders({std::string()}) : Placeholders(selected);
    lookup += ")";
    if (!pane.mFilterColumn.empty())
        lookup += " AND " + pane.mFilterColumn + " = " + pane.mFilterValue;
    std::vector<std::string> keys;
    lookup.Execute(database, &Database::AppendAllValues, &keys);

    SqlFragment condition;
    for (const std::string& keyText : keys) {
        int64_t key = 0;
        const auto [end, error] = std::from_chars(keyText.data(), keyText.data() + keyText.size(), key);
        // The key must be a number to its last character: "12x" stops early and is left out.
        if (error != std::errc() || end != keyText.data() + keyText.size())
            continue;
        // Keys 3 and 7 on pi.type with " OR " give "(pi.type=? OR pi.type=?)"; the brackets keep
        // the alternatives together beside other conditions.
        condition += condition.IsEmpty() ? "(" + pane.mColumn + "=" : separator + pane.mColumn + "=";
        condition.Bind(key);
    }
    if (!condition.IsEmpty())
        condition += ")";
    return condition;
}

size_t GetCharacteristicsCondition(const std::vector<std::string>& selected, SqlFragment& condition, SqlFragment& joins)
{
    // Emptied even with no selection, whereas joins is only appended to, and only when the
    // condition needs c0.
    condition = {};
    if (selected.empty())
        return 0;
    joins += kCharacteristicsJoins;
    condition = "c0.name IN (";
    for (size_t i = 0; i < selected.size(); ++i) {
        if (i > 0)
            condition += ", ";
        condition.Bind(selected[i]);
    }
    condition += ")";
    return selected.size();
}

} // namespace Norvane::JuceNorvaneLib::FilterQueries
