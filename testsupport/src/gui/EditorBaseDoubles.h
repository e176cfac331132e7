#pragma once
// Concrete doubles of the editor bases, over the fake parameter table: an
// envelope editor whose points, segments and point count are parameters of
// the table, and a row model of plain text rows. The widget tests and the
// gallery use them.
#include "FakeParameters.h"
#include "UITestKit.h"

#include "DeclarativeUI/UIBuilder.h"
#include "PresetBrowser/BrowserRows.h"
#include "widgets/ElementReader.h"
#include "widgets/IMultiPointEnvelopeEditor.h"
#include "widgets/ResultList.h"

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Norvane::Test {

// The envelope's parameters: the point count (count / max points) at firstId,
// then X and Y of point k at firstId + 1 + 2k and firstId + 2 + 2k, then the
// normalised tension of segment k at firstId + 1 + 2 max + k.
class TableEnvelope : public JuceNorvaneLib::IMultiPointEnvelopeEditor {
  public:
    // The origin of the envelope's own writes.
    static constexpr int32_t kOrigin = 3;

    struct Point {
        float mX;
        float mY;
    };

    // The parameters of an envelope of these points (absolute X), every
    // segment straight.
    static void AddParameters(FakeParameterTable& table, int32_t firstId, int maxPoints,
                              const std::vector<Point>& points)
    {
        table.AddContinuous(firstId, "Env_Count",
                            static_cast<float>(points.size()) / static_cast<float>(std::max(maxPoints, 1)));
        for (int k = 0; k < maxPoints; ++k) {
            const Point p = k < static_cast<int>(points.size()) ? points[static_cast<size_t>(k)] : Point{0.0f, 0.0f};
            table.AddContinuous(firstId + 1 + 2 * k, "Env_X" + std::to_string(k), p.mX);
            table.AddContinuous(firstId + 2 + 2 * k, "Env_Y" + std::to_string(k), p.mY);
        }
        for (int k = 0; k + 1 < maxPoints; ++k)
            table.AddContinuous(firstId + 1 + 2 * maxPoints + k, "Env_T" + std::to_string(k), 0.5f);
    }

    TableEnvelope(const std::string& name, FakeParameterTable& table, int32_t firstId, int maxPoints)
        : IMultiPointEnvelopeEditor(name), mTable(table), mFirstId(firstId)
    {
        SetMaxPoints(maxPoints);
    }

    // What the editor wrote, in order: 'P' point, 'T' tension, 'C' count, with the index.
    std::vector<std::pair<char, int>> mSent;

    int32_t CountId() const { return mFirstId; }
    int32_t XId(int point) const { return mFirstId + 1 + 2 * point; }
    int32_t YId(int point) const { return mFirstId + 2 + 2 * point; }
    int32_t TensionId(int segment) const { return mFirstId + 1 + 2 * mMaxPoints + segment; }
    float Value(int32_t id) const
    {
        const FakeParameter* parameter = mTable.Find(id);
        return parameter ? parameter->mValue : 0.0f;
    }

    void SetRelativeMode(bool relative) { mRelativeXMode = relative; }
    void SetConstrainedLastPoint(bool constrained) { mConstrainedLastPoint = constrained; }
    void SetMinPoints(int count) { mMinPoints = count; }
    void SetSetValueOnMouseUp(bool onMouseUp) { mSetValueOnMouseUp = onMouseUp; }
    void SetShowRandom(bool show) { mShowRandom = show; }
    void SetGlow(bool glow) { mGlow = glow; }
    void SetColour(juce::Colour colour) { mSegmentColour = colour; }
    float ModelX(int point) const { return mPointX[static_cast<size_t>(point)]; }
    float ModelY(int point) const { return mPointY[static_cast<size_t>(point)]; }
    float ModelTension(int segment) const { return mSegmentTension[static_cast<size_t>(segment)]; }
    void SetModelRandom(int point, float x, float y)
    {
        mPointRandomX[static_cast<size_t>(point)] = x;
        mPointRandomY[static_cast<size_t>(point)] = y;
        UpdatePointPosition(point);
    }

    // ------------------------------------------------------------ model
    int GetModelPointCount() override
    {
        return static_cast<int>(std::lround(Value(CountId()) * static_cast<float>(mMaxPoints)));
    }
    float GetModelPointX(int point) override { return Value(XId(point)); }
    float GetModelPointY(int point) override { return Value(YId(point)); }
    float GetModelSegmentTension(int segment) override { return Value(TensionId(segment)); }
    float PixelToX(int x, int previousPoint) override
    {
        if (getWidth() <= 0)
            return 0.0f;
        const float absolute = static_cast<float>(x) / static_cast<float>(getWidth());
        return mRelativeXMode && previousPoint >= 0 ? absolute - AbsoluteX(previousPoint) : absolute;
    }
    float PixelToY(int y) override { return PixelToYWithin(y, VerticalMargin(), getHeight() - 2 * VerticalMargin()); }
    void SendPointToParams(int point) override
    {
        mSent.emplace_back('P', point);
        mTable.SetValue(kOrigin, XId(point), mPointX[static_cast<size_t>(point)]);
        mTable.SetValue(kOrigin, YId(point), mPointY[static_cast<size_t>(point)]);
    }
    void SendPointCountToParam() override
    {
        mSent.emplace_back('C', mPointCount);
        mTable.SetValue(kOrigin, CountId(), static_cast<float>(mPointCount) / static_cast<float>(mMaxPoints));
    }
    void SendSegmentTensionToParam(int segment) override
    {
        mSent.emplace_back('T', segment);
        mTable.SetValue(kOrigin, TensionId(segment), mSegmentTension[static_cast<size_t>(segment)]);
    }

    // Centre: X of the width (summed in relative mode; the constrained last
    // point on the right edge), Y of the usable height between the margins.
    void UpdatePointPosition(int point) override
    {
        if (point < 0 || point >= mPointCount)
            return;
        const int m = VerticalMargin();
        const int usable = getHeight() - 2 * m;
        const bool pinned = point == mPointCount - 1 && mConstrainedLastPoint;
        const int x = pinned ? getWidth() : static_cast<int>(AbsoluteX(point) * static_cast<float>(getWidth()));
        const int y = static_cast<int>((1.0f - mPointY[static_cast<size_t>(point)]) * static_cast<float>(usable)) + m;
        GetPoint(point)->SetCentrePosition(x, y);
        if (point > 0)
            UpdateSegment(point - 1);
        if (point + 1 < mPointCount)
            UpdateSegment(point);
        IMultiPointEnvelopeEditor::UpdatePointPosition(point);
    }

  private:
    float AbsoluteX(int point) const
    {
        if (!mRelativeXMode)
            return mPointX[static_cast<size_t>(point)];
        float x = 0.0f;
        for (int k = 0; k <= point; ++k)
            x += mPointX[static_cast<size_t>(k)];
        return x;
    }

    FakeParameterTable& mTable;
    int32_t mFirstId;
};

// ================================================================ result list

// A row of plain texts, one per column.
struct TextRow {
    std::vector<std::string> mCells;
    std::string GetCellText(int column) const
    {
        return column >= 0 && column < static_cast<int>(mCells.size()) ? mCells[static_cast<size_t>(column)]
                                                                       : std::string();
    }
};

// The look of the test lists: 20-pixel rows, 14-pixel text, a 2 % padding.
inline JuceNorvaneLib::ResultListAttributes TestResultListAttributes()
{
    JuceNorvaneLib::ResultListAttributes a;
    a.mBgColour = juce::Colour(0xff12171d);
    a.mTitleColour = juce::Colour(0xfff4f7fa);
    a.mTextColourA = juce::Colour(0xffe8edf2);
    a.mBarColour = juce::Colour(0xff3fc1c9);
    a.mFontName = "RobotoCondensed-Regular.ttf";
    a.mTitleFontSize = 16.0f;
    a.mHeaderTextFontSize = 13.0f;
    a.mListTextFontSize = 14.0f;
    a.mScrollBarWidth = 10.0f;
    a.mRowHeight = 20.0f;
    a.mPaddingX = 0.02f;
    a.mBgHoverColour = juce::Colour(0xff26313d);
    a.mBgActiveColour = juce::Colour(0xff1f6f8b);
    a.mTextHoverColour = juce::Colour(0xffffffff);
    a.mTextActiveColour = juce::Colour(0xffffc040);
    a.mTextColourB = juce::Colour(0xff8a99a8);
    return a;
}

// Two columns (name 60 %, detail 40 %, both inset by 2 %), the rows its own
// unless another model is given.
class TextResultList : public JuceNorvaneLib::SRows<TextRow>, public JuceNorvaneLib::ResultList {
  public:
    explicit TextResultList(const std::string& name,
                            const JuceNorvaneLib::ResultListAttributes& attributes = TestResultListAttributes(),
                            JuceNorvaneLib::ISRows* rows = nullptr)
        : ResultList(name, attributes, rows ? rows : static_cast<JuceNorvaneLib::SRows<TextRow>*>(this))
    {
        mColumns.resize(2);
        mColumns[0].mRelativeWidth = 0.6f;
        mColumns[1].mRelativeWidth = 0.4f;
        for (auto& column : mColumns)
            column.mRelativeTextInset = 0.02f;
        mRows.clear();
    }
    void RowsChanged() override { ApplyRowsChanged(); }
    void SetRowEnabled(int row, bool enabled)
    {
        if (enabled)
            mDisabled.erase(row);
        else
            mDisabled.insert(row);
    }
    bool IsRowEnabled(int row) override { return mDisabled.count(row) == 0; }

  private:
    std::set<int> mDisabled;
};

// The header over a TextResultList: "Name" and a detail column whose button
// chooses what it shows.
class TextResultListHeader : public JuceNorvaneLib::ResultListHeader {
  public:
    explicit TextResultListHeader(const std::string& name,
                                  const JuceNorvaneLib::ResultListAttributes& attributes = TestResultListAttributes())
        : ResultListHeader(name, attributes)
    {
        mColumns.resize(2);
        mColumns[0].mRelativeWidth = 0.6f;
        mColumns[1].mRelativeWidth = 0.4f;
        for (auto& column : mColumns)
            column.mRelativeTextInset = 0.02f;
        mColumns[0].mTitle = "Name";
        mColumns[1].SetChoices({"Type", "Pack", "Designer"});
    }
};

// As many rows as asked, each "Row <n>"; remembers which rows it was asked for.
class CountingRows : public JuceNorvaneLib::ISRows {
  public:
    explicit CountingRows(int count) : mCount(count) {}
    int GetRowCount() const override { return mCount; }
    std::string GetCellText(int row, int column) const override
    {
        mFetched.insert(row);
        if (row < 0 || row >= mCount)
            return {};
        return column == 0 ? "Row " + std::to_string(row) : "Detail";
    }
    void RowsChanged() override {}

    int mCount;
    mutable std::set<int> mFetched;
};

// ================================================================ gallery

// The gallery's elements for the bases: "gallery-resultlist" (a list of the
// skin's "RESULTLIST_" look with a few preset rows), "gallery-resultlistheader"
// and "gallery-envelope" (a TableEnvelope over the parameters from
// "first-param"), with the envelope's parameters.
inline void AddEditorBaseGallery(TestUIBuilder& builder)
{
    constexpr int32_t kEnvelopeFirst = 700;
    constexpr int kEnvelopePoints = 6;
    TableEnvelope::AddParameters(builder, kEnvelopeFirst, kEnvelopePoints,
                                 {{0.0f, 0.0f}, {0.08f, 1.0f}, {0.3f, 0.55f}, {0.75f, 0.45f}, {1.0f, 0.0f}});
    builder.SetValue(0, kEnvelopeFirst + 1 + 2 * kEnvelopePoints + 1, 0.62f);
    builder.SetValue(0, kEnvelopeFirst + 1 + 2 * kEnvelopePoints + 3, 0.35f);

    builder.GetComponentTable().Add(
        {"gallery-resultlist", [](const UI::ComponentInputs& in) -> UI::SmartComponent* {
             auto* list =
                 new TextResultList(in.mTitle, JuceNorvaneLib::ReadResultListAttributes(in.mNode, in.mContext));
             const char* rows[][2] = {{"Glass Pad", "Pad"},     {"Velvet Keys", "Keys"},     {"Copper Bass", "Bass"},
                                      {"Night Choir", "Choir"}, {"Tape Strings", "Strings"}, {"Rust Lead", "Lead"},
                                      {"Cloud Bells", "Bells"}, {"Dust Organ", "Organ"}};
             for (const auto& row : rows)
                 list->mRows.push_back({{row[0], row[1]}});
             list->SetSelection({1});
             list->SetRowEnabled(6, false);
             return list;
         }});
    builder.GetComponentTable().Add(
        {"gallery-resultlistheader", [](const UI::ComponentInputs& in) -> UI::SmartComponent* {
             return new TextResultListHeader(in.mTitle,
                                             JuceNorvaneLib::ReadResultListAttributes(in.mNode, in.mContext));
         }});
    builder.GetComponentTable().Add(
        {"gallery-envelope", [&builder](const UI::ComponentInputs& in) -> UI::SmartComponent* {
             const UI::ElementReader reader{in.mNode, UI::ElementReader::StyleOf(in.mNode, in.mContext), in.mContext};
             auto* envelope = new TableEnvelope(in.mTitle, builder, static_cast<int32_t>(reader.Number("first-param")),
                                                kEnvelopePoints);
             envelope->InitFromXml(nullptr, in.mNode, in.mContext);
             envelope->SetShowRandom(true);
             return envelope;
         }});
}

} // namespace Norvane::Test
