#pragma once
// The browser's rows of every preset the filter query can list, read in one
// statement, then kept up to date from the database's change log: after a
// commit only the presets it names and those from the newest key on are read
// again. A filter then asks SQLite only
// for the keys of its matches (one scan of the presets, without the joins of
// the row columns) and takes the rows, their order and the panes' value keys
// from here: listing ten thousand rows through SQL for each typed letter
// cost several times the search itself.
#include "PresetBrowser/BrowserRows.h"
#include "PresetBrowser/Database.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace Norvane::JuceNorvaneLib {

struct SBrowseCacheRow {
    SPresetResultRow mRow; // as the filter query's row gives it
    // The list's sort keys, as SQLite computes them: LOWER() of the names,
    // and the integers (NULL below every number, as SQLite orders it).
    std::string mLowerName, mLowerType, mLowerDesigner, mLowerInstrument, mLowerPack;
    int64_t mFeaturedIndex = 0;
    int64_t mFavorite = 0;
    // The keys the panes list the names of.
    int64_t mTypeKey = 0, mPackKey = 0, mVariationKey = 0;
    // The category buttons' instrument: none for NULL, an empty value for a
    // text that is no number.
    std::optional<std::optional<int64_t>> mVariationInstrument;
    std::vector<int64_t> mCharacteristicKeys;
};

// Where the database stood when the rows were read, taken in one statement
// before them.
struct SBrowseCacheMark {
    bool mLogged = false;   // the file has the change log and all its triggers
    int64_t mIdentity = 0;  // of the log
    int64_t mLastSeq = 0;   // the newest entry of the log
    int64_t mFirstSeq = 0;  // the oldest entry still kept (0: none)
    int64_t mNewestKey = 0; // Preset_Id's key sequence (0: no preset ever)
    // The value tables' columns the rows show, which the log does not follow.
    std::string mValues;
};

struct SBrowseCache {
    static constexpr int64_t kNull = std::numeric_limits<int64_t>::min();

    bool mValid = false;
    // What the rows were read under: the connection's write generation, the
    // database's data version and the change log.
    uint64_t mGeneration = 0;
    int64_t mDataVersion = 0;
    SBrowseCacheMark mMark;
    std::vector<SBrowseCacheRow> mRows; // by key
    std::vector<int64_t> mKeys;         // of the rows, ascending

    static constexpr size_t kNoRow = std::numeric_limits<size_t>::max();
    // The row of a key, or kNoRow. `hint` is the row after the last one
    // found: keys asked for in ascending order (as a scan of the presets
    // gives them) are found at once.
    size_t RowOfKey(int64_t key, size_t& hint) const
    {
        size_t row = hint;
        if (row >= mKeys.size() || mKeys[row] != key) {
            row = static_cast<size_t>(std::lower_bound(mKeys.begin(), mKeys.end(), key) - mKeys.begin());
            if (row == mKeys.size() || mKeys[row] != key)
                return kNoRow;
        }
        hint = row + 1;
        return row;
    }
    // Every row in the order of a choice of sort keys, made when first asked
    // for: a filter keeps its matches in it.
    std::map<std::tuple<int32_t, bool, int32_t, bool, bool>, std::vector<size_t>> mOrders;

    // The rows that the latest key queries selected (by statement text and
    // values), until the rows change: the selections and panes stay the same
    // while a search text is typed, and the text is tested on the rows.
    struct SMatches {
        std::string mText;
        SqlValues mValues;
        std::vector<size_t> mRows;
    };
    static constexpr size_t kKeptMatches = 8;
    std::vector<SMatches> mMatches;
    // Whether the connection's LIKE is the one the rows are tested with; asked once.
    std::optional<bool> mLikeAgrees;
};

} // namespace Norvane::JuceNorvaneLib
