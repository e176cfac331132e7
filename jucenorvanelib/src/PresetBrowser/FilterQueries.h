#pragma once
// The SQL of the browser's filter panes, kept apart from the widgets so the
// panes and the controller share it. Selected names become bound values and
// keys bound integers; table, column and alias names are the skin's own.
#include "PresetBrowser/SqlFragment.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

// The skin attributes of one list pane that its SQL uses.
struct SFilterPaneSql {
    std::string mTable;        // value table ("Types", "Packs", ...)
    std::string mColumn;       // preset column compared with the value keys ("pi.type")
    std::string mFilterColumn; // optional restriction column of the table
    std::string mFilterValue;  // its value, an SQL literal of the skin
};

namespace FilterQueries {

// The alias the browser's joins give the table of the instruments pane:
// "i" for the instruments, "v" for a skin that lists their variations.
inline std::string AliasOf(const SFilterPaneSql& pane)
{
    return pane.mTable == "Variations" ? "v" : "i";
}

// The joins that the characteristics condition adds.
inline constexpr const char* kCharacteristicsJoins =
    " JOIN Preset_Characteristics pc0 ON pi.key_id = pc0.preset_key JOIN Characteristics c0 ON "
    "pc0.characteristic_key = c0.key_id ";

// The distinct value names used by the presets that joins and where select
// (where is empty or starts with " WHERE ").
SqlFragment BuildFillQuery(const SFilterPaneSql& pane, const SqlFragment& joins, const SqlFragment& where,
                           const std::string& alias, bool orderByName = true);
// The same with the pack "Factory" first, then factory packs before user packs.
SqlFragment BuildFillQueryFactoryFirst(const SFilterPaneSql& pane, const SqlFragment& joins, const SqlFragment& where,
                                       const std::string& alias);
SqlFragment BuildCharacteristicsFillQuery(const SqlFragment& joins, const SqlFragment& where, const std::string& alias);
SqlFragment BuildPlaylistsFillQuery(int32_t hostProductId);

// "(column=? <separator> column=? ...)" over the keys of the selected names
// (looked up on the connection); empty when no key is found.
SqlFragment GetCondition(Database& database, const SFilterPaneSql& pane, const std::vector<std::string>& selected,
                         const std::string& separator);
inline SqlFragment GetConditionOr(Database& database, const SFilterPaneSql& pane,
                                  const std::vector<std::string>& selected)
{
    return GetCondition(database, pane, selected, " OR ");
}

// With a selection: appends kCharacteristicsJoins to joins and sets condition
// to "c0.name IN (?, ...)"; returns the number of selected characteristics.
size_t GetCharacteristicsCondition(const std::vector<std::string>& selected, SqlFragment& condition,
                                   SqlFragment& joins);

} // namespace FilterQueries

} // namespace Norvane::JuceNorvaneLib
