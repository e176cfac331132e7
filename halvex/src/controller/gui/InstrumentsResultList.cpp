/*
 * Lays out and paints the six-column instrument list and its matching header, and turns mouse
 * input into clicks, delete requests and drags. List and header take widths, text inset and
 * justification from the same constants and trim their text widths with the same helper, so their
 * columns follow one layout. Painting reads each cell through GetCellText and uses the column
 * geometry left by the last resize. A drag sets a flag that holds until the mouse is released,
 * which stops a second drag from starting and keeps the release from counting as a click.
 */
#include "InstrumentsResultList.h"

#include "DeclarativeUI/UIBuilder.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Norvane::Palmyre {

using JuceNorvaneLib::ResultListAttributes;
using JuceNorvaneLib::ResultListColumn;

namespace {

// Relative widths of NAME, BANKS, DURATION, MODE, TYPE and DATE MODIFIED.
constexpr float kColumnWidths[InstrumentsResultList::kColumnCount] = {0.25f, 0.2f, 0.1f, 0.1f, 0.2f, 0.15f};
// Titles, widths and the cases of GetCellText share one column order and must change together. An
// initialiser missing after kColumnCount grows still compiles: it leaves a null title or a zero
// width.
constexpr const char* kColumnTitles[InstrumentsResultList::kColumnCount] = {"NAME", "BANKS", "DURATION",
                                                                            "MODE", "TYPE",  "DATE MODIFIED"};
constexpr int kLeftCentred = juce::Justification::centredLeft;
// Fractions of the inner width: before a column's text, and kept free after it.
constexpr float kTextInset = 0.01f;
constexpr float kTextGap = 0.008f;

// Shortens only the text area; a column's position and full width stay as laid out. An inner width
// of 600 gives a gap of 4 (4.8 truncated), so a text width of 90 becomes 86 and one of 3 becomes
// 0, which PaintComponent skips. Each call subtracts again, so it belongs after a fresh layout.
void KeepGapsBetweenColumns(std::vector<ResultListColumn>& columns, int innerWidth)
{
    const int gap = static_cast<int>(static_cast<float>(innerWidth) * kTextGap);
    for (ResultListColumn& column : columns)
        column.mTextWidth = std::max(column.mTextWidth - gap, 0);
}

// A juce::String built straight from a char pointer expects plain ASCII, so names with accents
// have to pass through fromUTF8.
juce::String Utf8(const std::string& text)
{
    return juce::String::fromUTF8(text.c_str());
}

} // namespace

SInstrumentResultListRow::SInstrumentResultListRow(std::string name_, std::string bank_, std::string duration_,
                                                   std::string mode_, std::string type_, std::string date_,
                                                   int32_t keyId_)
    : name(std::move(name_)), bank(std::move(bank_)), duration(std::move(duration_)), mode(std::move(mode_)),
      type(std::move(type_)), date(std::move(date_)), keyId(keyId_)
{
}

std::string SInstrumentResultListRow::GetCellText(int column) const
{
    switch (column) {
    case 0:
        return name;
    case 1:
        return bank;
    case 2:
        return duration;
    case 3:
        return mode;
    case 4:
        return type;
    case 5:
        return date;
    default:
        return {};
    }
}

// ---------------------------------------------------------------- list

InstrumentsResultList::InstrumentsResultList(const std::string& name, const ResultListAttributes& attributes)
    : ResultList(name, attributes, static_cast<InstrumentRows*>(this)), bgColour(attributes.mBgColour)
{
    // One row at a time, in keeping with a drag, which carries a single key id.
    mMultipleSelection = false;
    mDeletionAllowed = true;
    mColumns.resize(kColumnCount);
    for (int i = 0; i < kColumnCount; ++i) {
        mColumns[size_t(i)].mRelativeWidth = kColumnWidths[i];
        mColumns[size_t(i)].mRelativeTextInset = kTextInset;
        mColumns[size_t(i)].mJustification = kLeftCentred;
    }
    RegisterSignal<void()>("StartDraggingInstrument", &startDraggingInstrument);
}

InstrumentsResultList::~InstrumentsResultList()
{
    // Called here because the rows and the signal still exist in this destructor's body; members
    // and base classes are destroyed after it.
    EndLife();
}

InstrumentsResultList* InstrumentsResultList::Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder)
{
    return new InstrumentsResultList(name, JuceNorvaneLib::ReadResultListAttributes(node, builder.GetContext()));
}

void InstrumentsResultList::RowsChanged()
{
    ApplyRowsChanged();
}

void InstrumentsResultList::ResizeSmartComponent()
{
    // The base layout comes first, as the gaps are taken from the text widths it leaves in
    // mColumns.
    ResultList::ResizeSmartComponent();
    const int padding = static_cast<int>(static_cast<float>(getWidth()) * mPaddingX);
    KeepGapsBetweenColumns(mColumns, getWidth() - 2 * padding);
}

void InstrumentsResultList::PaintComponent(juce::Graphics& g)
{
    if (!mLoaded)
        return;
    const int h = GetRowHeight();
    const int padding = static_cast<int>(static_cast<float>(getWidth()) * mPaddingX);
    const int rowWidth = getWidth() - 2 * padding;
    g.setColour(mBgColour);
    g.fillRect(g.getClipBounds());
    if (h <= 0)
        return;
    // The range is half open: last itself is not painted.
    const int first = GetFirstVisibleRow();
    const int last = GetLastVisibleRow();
    g.setFont(ListFont());
    for (int row = first; row < last; ++row) {
        const bool selected = std::find(mSelection.begin(), mSelection.end(), row) != mSelection.end();
        const bool hovered = row == mHoveredRow || row == mHighlightedRow;
        const juce::Rectangle<int> area(padding, row * h, rowWidth, h);
        if (selected || hovered) {
            g.setColour(selected ? mBgActiveColour : mBgHoverColour);
            g.fillRect(area);
        }
        // Drawn after the highlight so that the separator stays visible on a selected row. With a
        // row height of 20, row 3 covers y 60 to 79 and its line lies at 79.
        g.setColour(mTextColour.withMultipliedAlpha(0.01f));
        g.fillRect(padding, (row + 1) * h - 1, rowWidth, 1);
        // Selection wins over hover. The two colours differ only on a plain row, where the first
        // column uses mTextColour and the others mTextColourB.
        const juce::Colour name = selected ? mTextActiveColour : hovered ? mTextHoverColour : mTextColour;
        const juce::Colour other = selected ? mTextActiveColour : hovered ? mTextHoverColour : mTextColourB;
        for (size_t column = 0; column < mColumns.size(); ++column) {
            const ResultListColumn& c = mColumns[column];
            const std::string text = GetCellText(row, static_cast<int>(column));
            if (text.empty() || c.mTextWidth <= 0)
                continue;
            g.setColour(column == 0 ? name : other);
            g.drawText(Utf8(text), c.mTextX, row * h, c.mTextWidth, h, juce::Justification(c.mJustification), true);
        }
    }
}

void InstrumentsResultList::ProcessClick(int clickKind)
{
    if (clickKind != kRightClick) {
        ResultList::ProcessClick(clickKind);
        return;
    }
    // A right click asks to delete the row; nothing stays selected meanwhile.
    const int row = mPendingRow;
    // The row was copied beforehand, so the listeners get the clicked row whatever clearing the
    // selection does.
    ClearSelection();
    repaint();
    NotifyListeners(row, kRightClick);
}

void InstrumentsResultList::mouseUp(const juce::MouseEvent& event)
{
    // The release that ends a drag is not a click.
    if (dragging) {
        dragging = false;
        return;
    }
    ResultList::mouseUp(event);
}

void InstrumentsResultList::mouseDrag(const juce::MouseEvent& event)
{
    ResultList::mouseDrag(event);
    if (dragging)
        return;
    // Ignores a slight tremble during a click: a distance of 1.4 pixels rounds to 1 and starts
    // nothing, 1.6 rounds to 2 and starts the drag.
    if (juce::roundToInt(event.position.getDistanceFrom(event.mouseDownPosition)) <= 1)
        return;
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    if (!container)
        return;
    // Only an instrument's row is dragged, not the empty row below the last.
    const int row = GetRowAtY(event.getMouseDownY());
    if (row < 0 || row >= GetRowCount())
        return;
    // Set only once every check has passed, so a movement that failed one can still become a drag
    // later in the same press.
    dragging = true;
    SetSelection({row});
    repaint();
    const juce::Image image = BuildDragImage(row);
    // Offset of the image's top left corner from the mouse. Grabbed at x 120 in a row 20 high it
    // is (-120, -10): the image starts at the list's left edge and the pointer sits at half its
    // height.
    const juce::Point<int> offset(-event.x, -GetRowHeight() / 2);
    juce::var description;
    // The first append turns the empty var into an array, so the order of these two calls fixes
    // the marker at index 0 and the key id at index 1.
    description.append(juce::var(kDragDescription));
    description.append(juce::var(mRows[size_t(row)].keyId));
    container->startDragging(description, this, juce::ScaledImage(image), false, &offset, &event.source);
    startDraggingInstrument();
}

juce::Image InstrumentsResultList::BuildDragImage(int row) const
{
    const int h = std::max(GetRowHeight(), 1);
    const ResultListColumn* name = mColumns.size() > 1 ? &mColumns[0] : nullptr;
    const ResultListColumn* bank = mColumns.size() > 1 ? &mColumns[1] : nullptr;
    const int left = name ? name->mX : 0;
    // Runs from the left of the first column to the right of the second: columns at 10 (250 wide)
    // and 260 (200 wide) give 460 - 10 = 450. Without a usable span the whole list width is taken.
    const int width = name && bank && bank->mX + bank->mWidth > left ? bank->mX + bank->mWidth - left : getWidth();
    juce::Image image(juce::Image::ARGB, std::max(width, 1), h, true);
    juce::Graphics g(image);
    g.setColour(bgColour);
    g.fillAll();
    // Half as opaque again as in the list, capped at 1: an alpha of 0.4 becomes 0.6, one of 0.8
    // becomes 1.
    g.setColour(mBgActiveColour.withAlpha(std::min(1.0f, mBgActiveColour.getFloatAlpha() * 1.5f)));
    g.fillAll();
    // A row out of range still yields a valid image, with background and no text.
    if (row < 0 || row >= GetRowCount() || !name || !bank)
        return image;
    g.setFont(ListFont());
    g.setColour(mTextActiveColour);
    for (int column = 0; column < 2; ++column) {
        const ResultListColumn& c = mColumns[size_t(column)];
        // Column positions are relative to the list; subtracting left moves them into the image.
        g.drawText(Utf8(GetCellText(row, column)), c.mTextX - left, 0, c.mTextWidth, h,
                   juce::Justification(c.mJustification), true);
    }
    return image;
}

// ---------------------------------------------------------------- header

InstrumentsResultListHeader::InstrumentsResultListHeader(const std::string& name,
                                                         const ResultListAttributes& attributes)
    : ResultListHeader(name, attributes)
{
    mTitle.clear();
    mColumns.resize(InstrumentsResultList::kColumnCount);
    for (int i = 0; i < InstrumentsResultList::kColumnCount; ++i) {
        ResultListColumn& column = mColumns[size_t(i)];
        column.mAscending = true;
        // A single choice per column, so a header cell offers its title and no alternative.
        column.SetChoices({kColumnTitles[i]});
        column.mRelativeWidth = kColumnWidths[i];
        column.mRelativeTextInset = kTextInset;
        column.mJustification = kLeftCentred;
    }
}

void InstrumentsResultListHeader::ResizeSmartComponent()
{
    ResultListHeader::ResizeSmartComponent();
    const int usable = GetUsableWidth();
    // The same sum as in the list, but based on the header's usable width instead of its full
    // width.
    KeepGapsBetweenColumns(mColumns, usable - 2 * static_cast<int>(static_cast<float>(usable) * mPaddingX));
}

InstrumentsResultListHeader* InstrumentsResultListHeader::Create(UI::XmlNode* node, const std::string& name,
                                                                 UI::UIBuilder& builder)
{
    return new InstrumentsResultListHeader(name, JuceNorvaneLib::ReadResultListAttributes(node, builder.GetContext()));
}

} // namespace Norvane::Palmyre
