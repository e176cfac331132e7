#pragma once
// The rows of the preset browser: the controller's result rows, the display
// rows of the result-list widget and the small records of navigation.
#include "Preset/PresetData.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

// One row of the controller's result list.
struct SPresetResultRow {
    // Name, pack, instrument, sound designer, type, factory, favourite,
    // variation index and mode; the other fields keep their defaults.
    PresetDataId mId;
    int64_t mKeyId = 0;    // Preset_Id key; 0 for an empty playlist position
    std::string mFilePath; // stored form of the path; empty for an empty position
    bool mFeatured = false;
};

// One display row of the result-list widget.
struct SBrowserRow {
    std::string mName;
    std::string mDetail; // type, pack, sound designer or instrument, chosen by the screen
    bool mMulti = false; // a multi preset of the host product
    bool mFavorite = false;
    bool mFeatured = false;

    // Column 0 is the name; every other column shows the detail.
    std::string GetCellText(int column) const { return column == 0 ? mName : mDetail; }
};

// The row model that the result-list widgets read. The owner of the rows
// calls RowsChanged after changing them.
class ISRows {
  public:
    virtual ~ISRows() = default;
    virtual int GetRowCount() const = 0;
    // Empty for a row outside 0..count-1.
    virtual std::string GetCellText(int row, int column) const = 0;
    virtual void RowsChanged() = 0;
};

// Rows kept in a vector; each row type gives its text per column with
// std::string GetCellText(int column) const (empty for a column it has no
// text for). A new model holds one default row.
template <typename Row> class SRows : public ISRows {
  public:
    SRows() : mRows(1) {}

    int GetRowCount() const override { return static_cast<int>(mRows.size()); }
    std::string GetCellText(int row, int column) const override
    {
        if (row < 0 || row >= GetRowCount())
            return {};
        return mRows[static_cast<size_t>(row)].GetCellText(column);
    }

    std::vector<Row> mRows;
};

// The texts of one result row: preset name and product display name.
struct PresetRowTexts {
    std::string mName;
    std::string mProduct;
    bool operator==(const PresetRowTexts& other) const { return mName == other.mName && mProduct == other.mProduct; }
};

// What the hardware display shows of a focused item.
struct ItemDescription {
    std::string mText;
    std::string mLabel;
    bool mSelected = false;
};

} // namespace Norvane::JuceNorvaneLib
