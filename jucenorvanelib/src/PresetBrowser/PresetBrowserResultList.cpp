#include "PresetBrowser/PresetBrowserResultList.h"

#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "LookAndFeel/AColour.h"
#include "LookAndFeel/Glyphs.h"
#include "dialogs/MessagePopup.h"
#include "widgets/Button.h"

#include "CException.h"
#include "CLog.h"

#include <algorithm>
#include <cmath>

namespace Norvane::JuceNorvaneLib {

namespace {

constexpr float kBrowserPadding = 0.05f;

juce::String Utf8(const std::string& text)
{
    return juce::String::fromUTF8(text.c_str());
}

// A glyph may be wider than its square: it is drawn whole, left-aligned or
// centred in the square, vertically centred.
void DrawGlyph(juce::Graphics& g, const juce::Font& font, const char* glyph, juce::Rectangle<float> square,
               bool centred)
{
    const juce::String text = Utf8(glyph);
    const float width = font.getStringWidthFloat(text);
    const float x = centred ? square.getCentreX() - width / 2.0f : square.getX();
    const float baseline = square.getCentreY() + (font.getAscent() - font.getDescent()) / 2.0f;
    g.setFont(font);
    g.drawSingleLineText(text, juce::roundToInt(x), juce::roundToInt(baseline));
}

template <typename Listener, typename Call> void NotifyAll(const std::vector<Listener*>& listeners, Call call)
{
    const std::vector<Listener*> snapshot = listeners;
    for (Listener* listener : snapshot)
        if (std::find(listeners.begin(), listeners.end(), listener) != listeners.end())
            call(*listener);
}

} // namespace

ResultListAttributes ReadBrowserResultListAttributes(const DeclarativeUI::UIBuilderContext& context)
{
    const auto colour = [&](const char* name) { return AColour::ParseColour(GetConstStringAlias(context, name)); };
    const auto size = [&](const char* name) { return GetConstFloatAlias(context, name); };
    ResultListAttributes a;
    a.mBgColour = colour("BROWSER_RL_BG_COLOR");
    a.mTitleColour = colour("BROWSER_GLOB_COLOR_1");
    a.mTextColourA = colour("BROWSER_GLOB_COLOR_1");
    a.mBarColour = colour("BROWSER_INFO_BG_COLOR");
    a.mFontName = GetConstStringAlias(context, "BROWSER_FONT");
    a.mTitleFontSize = size("BROWSER_FONTSIZE_TITLE_2");
    a.mHeaderTextFontSize = size("BROWSER_FONTSIZE_TITLE_2");
    a.mListTextFontSize = size("BROWSER_FONTSIZE_TEXT");
    a.mScrollBarWidth = size("BROWSER_SCROLLBAR_WIDTH");
    a.mRowHeight = size("BROWSER_LINE_HEIGHT");
    a.mPaddingX = kBrowserPadding;
    a.mBgHoverColour = colour("BROWSER_SPEC_COLOR_4");
    a.mBgActiveColour = colour("BROWSER_SPEC_COLOR_3");
    a.mTextHoverColour = colour("BROWSER_SPEC_COLOR_2");
    a.mTextActiveColour = colour("BROWSER_SPEC_COLOR_1");
    a.mTextColourB = colour("BROWSER_GREY_TEXT_COLOR");
    return a;
}

// ================================================================ list

PresetBrowserResultList::PresetBrowserResultList(const std::string& name, const ResultListAttributes& attributes)
    : ResultList(name, attributes, static_cast<SRows<SBrowserRow>*>(this))
{
    mRows.clear();
    mColumns.resize(2);
    mColumns[0].mRelativeWidth = 0.5f;
    mColumns[1].mRelativeWidth = 0.38f;
    for (ResultListColumn& column : mColumns) {
        column.mRelativeTextInset = 0.02f;
        column.mJustification = juce::Justification::centredLeft;
    }
    RegisterSignal<void(int)>("StartDraggingPresetList", &mStartDraggingPresetList);
    RegisterSignal<void(int)>("StartDraggingPreset", &mStartDraggingPreset);
}

PresetBrowserResultList::~PresetBrowserResultList()
{
    EndLife();
}

PresetBrowserResultList* PresetBrowserResultList::Create(DeclarativeUI::XmlNode*, const std::string& name,
                                                         DeclarativeUI::UIBuilder& builder)
{
    return new PresetBrowserResultList(name, ReadBrowserResultListAttributes(builder.GetContext()));
}

void PresetBrowserResultList::AddBrowserListener(IListener* listener)
{
    if (!listener || std::find(mBrowserListeners.begin(), mBrowserListeners.end(), listener) != mBrowserListeners.end())
        return;
    mBrowserListeners.push_back(listener);
    AddListener(listener);
}

void PresetBrowserResultList::RemoveBrowserListener(IListener* listener)
{
    mBrowserListeners.erase(std::remove(mBrowserListeners.begin(), mBrowserListeners.end(), listener),
                            mBrowserListeners.end());
    RemoveListener(listener);
}

SBrowserRow* PresetBrowserResultList::RowAt(int row)
{
    return row >= 0 && row < static_cast<int>(mRows.size()) ? &mRows[size_t(row)] : nullptr;
}

int PresetBrowserResultList::GetHeartX() const
{
    const float w = static_cast<float>(getWidth());
    return static_cast<int>(w - w * mPaddingX - 0.97f * static_cast<float>(GetRowHeight()));
}

// ---------------------------------------------------------------- painting

void PresetBrowserResultList::PaintComponent(juce::Graphics& g)
{
    ResultList::PaintComponent(g);
    if (!mLoaded)
        return;
    const int h = GetRowHeight();
    if (h <= 0)
        return;
    const float H = static_cast<float>(h);
    const float W = static_cast<float>(getWidth());
    const float padding = W * mPaddingX;
    const float textSize = W * mListTextFontSize;
    const int first = GetFirstVisibleRow();
    const int last = std::min(GetLastVisibleRow(), static_cast<int>(mRows.size()));
    const auto isSelected = [this](int row) {
        return std::find(mSelection.begin(), mSelection.end(), row) != mSelection.end();
    };
    // The marks stay inside their row whatever the skin's text size.
    const juce::Font featuredFont = ResultListNamedFont(kUiFontFile, std::min(1.5f * textSize, 0.8f * H));
    const juce::Font heartFont = ResultListNamedFont(kUiFontFile, std::min(2.0f * textSize, 0.8f * H));

    for (int row = first; row < last; ++row) {
        const SBrowserRow& r = mRows[size_t(row)];
        const float top = static_cast<float>(row) * H;
        const bool hovered = row == mHoveredRow || row == mPendingRow;
        juce::Colour text = mTextColour;
        if (isSelected(row))
            text = mTextActiveColour;
        if (hovered)
            text = mTextHoverColour;

        if (!r.mName.empty() && r.mMulti) {
            const float side = H / 3.0f;
            const float x = W - padding - 1.37f * H;
            const float y = top + (H - side) / 2.0f;
            g.setColour(text);
            g.drawRect(juce::Rectangle<float>(x, y, side, side), 1.0f);
            g.drawRect(juce::Rectangle<float>(x - 0.65f * side, y, side, side), 1.0f);
        }
        if (r.mFeatured) {
            g.setColour(text);
            DrawGlyph(g, featuredFont, kGlyphFeatured, {W / 2.0f - H, top, H, H}, false);
        }
        const juce::Rectangle<float> heart(static_cast<float>(GetHeartX()), top, H, H);
        if (r.mFavorite) {
            g.setColour(text);
            DrawGlyph(g, heartFont, kGlyphFavourite, heart, true);
        } else if (row == mHoveredRow) {
            g.setColour(mTextHoverColour.withAlpha(0.2f));
            DrawGlyph(g, heartFont, kGlyphFavouriteOutline, heart, true);
        }
        if (mPlaylistMode && row == mHoveredRow && !r.mName.empty()) {
            g.setColour(mTextColour);
            g.setFont(ListFont().withPointHeight(std::max(0.9f * textSize, 0.1f)));
            g.drawText("X", juce::Rectangle<float>(W - H, top, H, H), juce::Justification::centred, false);
        }
    }
    if (mPlaylistMode) {
        g.setColour(mTextColour);
        g.setFont(ListFont().withPointHeight(std::max(0.6f * textSize, 0.1f)));
        for (int row = first; row < last; ++row)
            g.drawText(juce::String(row + 1), juce::Rectangle<float>(H / 4.0f, row * H, H / 2.0f, H),
                       juce::Justification::centredRight, false);
    }
}

// ---------------------------------------------------------------- clicks

void PresetBrowserResultList::ProcessClick(int clickKind)
{
    const int row = mPendingRow;
    SBrowserRow* r = RowAt(row);
    const int h = GetRowHeight();
    if (r && mPlaylistMode && mPendingX > getWidth() - h) {
        *r = SBrowserRow();
        NotifyAll(mBrowserListeners, [row](IListener& l) { l.OnResultRowsCleared({row}); });
        repaint();
        return;
    }
    const int heart = GetHeartX();
    if (r && mPendingX > heart && mPendingX < heart + h) {
        r->mFavorite = !r->mFavorite;
        const SBrowserRow copy = *r;
        NotifyAll(mBrowserListeners, [row, &copy](IListener& l) { l.OnResultFavouriteToggled(row, copy); });
        repaint();
        return;
    }
    ResultList::ProcessClick(clickKind);
}

void PresetBrowserResultList::mouseDown(const juce::MouseEvent& event)
{
    ResultList::mouseDown(event);
}

void PresetBrowserResultList::mouseUp(const juce::MouseEvent& event)
{
    if (mDragging) {
        mDragging = false;
        return;
    }
    ResultList::mouseUp(event);
}

// ---------------------------------------------------------------- dragging out

std::vector<int> PresetBrowserResultList::RowsToDrag(int row, juce::ModifierKeys mods) const
{
    std::vector<int> rows = mSelection;
    const bool selected = std::find(rows.begin(), rows.end(), row) != rows.end();
    if (mods.isCommandDown()) {
        if (selected)
            rows.erase(std::remove(rows.begin(), rows.end(), row), rows.end());
        else
            rows.push_back(row);
    } else if (mods.isShiftDown() && !rows.empty()) {
        const int from = std::min(rows.back(), row);
        const int to = std::max(rows.back(), row);
        for (int r = from; r <= to; ++r)
            if (std::find(rows.begin(), rows.end(), r) == rows.end())
                rows.push_back(r);
    } else if (!selected) {
        rows = {row};
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void PresetBrowserResultList::mouseDrag(const juce::MouseEvent& event)
{
    ResultList::mouseDrag(event);
    if (!mDragging) {
        StartDrag(event);
        return;
    }
    if (mDraggedRows.size() == 1 && !getLocalBounds().contains(event.getPosition()) && !mSavedRow.mName.empty()) {
        if (SBrowserRow* r = RowAt(mDraggedRows.front()))
            *r = mSavedRow;
    }
    repaint();
}

void PresetBrowserResultList::StartDrag(const juce::MouseEvent& event)
{
    if (event.getDistanceFromDragStart() <= kDragThreshold)
        return;
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    // The row pressed, not the one under the pointer by now: a quick hand
    // leaves the row before the drag is told apart from a click.
    const int row = GetRowAtY(event.getMouseDownY());
    if (!container || row < 0 || row >= static_cast<int>(mRows.size()))
        return;
    mDragging = true;
    mDraggedRows = RowsToDrag(row, event.mods);
    if (mDraggedRows.empty() || mRows[size_t(mDraggedRows.front())].mName.empty())
        return;
    mSavedRow = SBrowserRow();
    mSavedRowTaken = false;

    const int h = GetRowHeight();
    const int pressedRow = GetRowAtY(event.getMouseDownY());
    const juce::Image image = BuildDragImage(mDraggedRows);
    const int bands = image.getHeight() / std::max(h, 1);
    const auto place = std::find(mDraggedRows.begin(), mDraggedRows.end(), pressedRow);
    const int m = place != mDraggedRows.end() ? std::min(static_cast<int>(place - mDraggedRows.begin()) + 1, bands)
                                              : bands;
    const juce::Point<int> offset(-event.getMouseDownX(), h / 2 - m * h);
    container->startDragging(kDragDescription, this, juce::ScaledImage(image), false, &offset, &event.source);

    const auto self = GetLifeWatch();
    mStartDraggingPresetList(static_cast<int>(mDraggedRows.size()));
    if (!self.IsAlive())
        return;
    if (mDraggedRows.size() == 1 && mDraggedRows.front() < static_cast<int>(mRows.size()))
        mStartDraggingPreset(mRows[size_t(mDraggedRows.front())].mMulti ? 1 : 0);
}

juce::Image PresetBrowserResultList::BuildDragImage(const std::vector<int>& rows) const
{
    const int h = std::max(GetRowHeight(), 1);
    const int w = getWidth();
    const int inset = static_cast<int>(kBrowserPadding * static_cast<float>(w));
    const int count = static_cast<int>(rows.size());
    const int bands = std::clamp(count, 1, kMaxDragImageBands);
    juce::Image image(juce::Image::ARGB, std::max(w - 2 * inset, 1), h * bands, true);
    juce::Graphics g(image);
    g.setColour(mBgActiveColour.withMultipliedAlpha(0.5f));
    g.fillAll();
    g.setColour(mBarColour);
    g.fillRect(image.getWidth() / 2, 0, 1, image.getHeight());
    g.setFont(ListFont());
    g.setColour(mTextActiveColour.withMultipliedAlpha(0.6f));
    // Past the cap the last band counts the rows it stands for.
    const int shown = count > kMaxDragImageBands ? kMaxDragImageBands - 1 : count;
    for (int j = 0; j < shown; ++j) {
        const int row = rows[size_t(j)];
        g.drawText(Utf8(GetCellText(row, 0)), inset + 10, j * h, w / 2 - inset, h, juce::Justification::centredLeft,
                   true);
        g.drawText(Utf8(GetCellText(row, 1)), w / 2 + inset, j * h, w / 2 - inset, h,
                   juce::Justification::centredLeft, true);
    }
    if (shown < count)
        g.drawText("+ " + juce::String(count - shown) + " presets", inset + 10, shown * h, w - 2 * inset, h,
                   juce::Justification::centredLeft, true);
    return image;
}

// ---------------------------------------------------------------- dropping in (playlists)

bool PresetBrowserResultList::isInterestedInDragSource(const SourceDetails& details)
{
    return mPlaylistMode && details.description.toString() == kDragDescription &&
           details.sourceComponent.get() == this && mDraggedRows.size() == 1;
}

int PresetBrowserResultList::GetDropRow(int y) const
{
    const int h = GetRowHeight();
    const int count = static_cast<int>(mRows.size());
    if (h <= 0 || count == 0)
        return 0;
    const int quotient = y / h;
    if (quotient >= 0 && quotient < count)
        return quotient;
    return quotient == count ? count - 1 : 0;
}

void PresetBrowserResultList::itemDragMove(const SourceDetails& details)
{
    if (mDraggedRows.size() != 1)
        return;
    const int source = mDraggedRows.front();
    if (!mSavedRowTaken && RowAt(source)) {
        mSavedRow = mRows[size_t(source)];
        mSavedRowTaken = true;
    }
    const int target = GetDropRow(details.localPosition.y);
    mHoveredRow = target;
    const int h = GetRowHeight();
    ScrollToRow(target, 2 * h, h / 2);
    if (SBrowserRow* r = RowAt(source)) {
        const SBrowserRow* t = RowAt(target);
        *r = t && target != source && !t->mName.empty() ? *t : (target == source ? mSavedRow : SBrowserRow());
    }
    repaint();
}

void PresetBrowserResultList::itemDropped(const SourceDetails& details)
{
    if (mDraggedRows.size() != 1)
        return;
    const int source = mDraggedRows.front();
    const int target = GetDropRow(details.localPosition.y);
    SBrowserRow* s = RowAt(source);
    SBrowserRow* t = RowAt(target);
    if (!s || !t)
        return;
    const SBrowserRow moved = mSavedRowTaken ? mSavedRow : *s;
    if (target == source) {
        *s = moved;
        mSavedRow = SBrowserRow();
        mSavedRowTaken = false;
        repaint();
        return;
    }
    const SBrowserRow oldTarget = *t;
    const bool swap = !oldTarget.mName.empty();
    *t = moved;
    NV_LOG("preset", kLogNotice, "Add row ", moved.mName, " on idx ", target);
    NotifyAll(mBrowserListeners, [&](IListener& l) { l.OnResultRowMoved(target, source, swap); });
    if (swap) {
        *s = oldTarget;
    } else {
        *s = SBrowserRow();
        NotifyAll(mBrowserListeners, [source](IListener& l) { l.OnResultRowsCleared({source}); });
    }
    mSavedRow = SBrowserRow();
    mSavedRowTaken = false;
    repaint();
}

// ================================================================ header

PresetBrowserResultListHeader::PresetBrowserResultListHeader(const std::string& name,
                                                             const ResultListAttributes& attributes)
    : ResultListHeader(name, attributes)
{
    mColumns.resize(2);
    for (ResultListColumn& column : mColumns) {
        column.mRelativeWidth = 0.5f;
        column.mRelativeTextInset = 0.06f;
        column.mJustification = juce::Justification::centredLeft;
    }
    mColumns[0].SetChoices({"Featured", "Name"});
    mColumns[1].SetChoices({"Type", "Designer", "Bank", "Instrument"});
}

PresetBrowserResultListHeader::~PresetBrowserResultListHeader()
{
    for (Button* button : {mFavouritesButton, mConcatenateButton})
        if (button)
            button->RemoveListener(this);
}

PresetBrowserResultListHeader* PresetBrowserResultListHeader::Create(DeclarativeUI::XmlNode*, const std::string& name,
                                                                     DeclarativeUI::UIBuilder& builder)
{
    return new PresetBrowserResultListHeader(name, ReadBrowserResultListAttributes(builder.GetContext()));
}

void PresetBrowserResultListHeader::UpdateAfterChildrenLoading()
{
    ResultListHeader::UpdateAfterChildrenLoading();
    const std::string name = getName().toStdString();
    const auto find = [&](const std::string& child) {
        auto* button = dynamic_cast<Button*>(GetChildComponent(name + child, false, 0));
        if (!button)
            throw CException("PRL component is missing : " + name + child,
                             "Norvane::JuceNorvaneLib::PresetBrowserResultListHeader::UpdateAfterChildrenLoading",
                             __LINE__);
        button->AddListener(this);
        return button;
    };
    mFavouritesButton = find(" Fav Button");
    mConcatenateButton = find(" Fold Button");
    mConcatenateButton->setVisible(mPlaylistMode);
}

void PresetBrowserResultListHeader::InitAfterAllGUILoaded(DeclarativeUI::SmartComponent* rootView)
{
    ResultListHeader::InitAfterAllGUILoaded(rootView);
    mMessagePopup = rootView ? dynamic_cast<MessagePopup*>(rootView->GetChildComponent("MessagePopup", true, -1))
                             : nullptr;
    if (!mMessagePopup)
        throw std::runtime_error("Mandatory component MessagePopup not found");
}

void PresetBrowserResultListHeader::AddBrowserListener(IListener* listener)
{
    if (!listener || std::find(mBrowserListeners.begin(), mBrowserListeners.end(), listener) != mBrowserListeners.end())
        return;
    mBrowserListeners.push_back(listener);
    AddListener(listener);
}

void PresetBrowserResultListHeader::RemoveBrowserListener(IListener* listener)
{
    mBrowserListeners.erase(std::remove(mBrowserListeners.begin(), mBrowserListeners.end(), listener),
                            mBrowserListeners.end());
    RemoveListener(listener);
}

void PresetBrowserResultListHeader::onSmartComponentClicked(DeclarativeUI::SmartComponent* component,
                                                            const juce::MouseEvent& event)
{
    if (component && component == mFavouritesButton) {
        const bool on = mFavouritesButton->GetToggleState();
        NotifyAll(mBrowserListeners, [on](IListener& l) { l.OnFavouritesFirstChanged(on); });
        repaint();
        return;
    }
    if (component && component == mConcatenateButton) {
        AskConcatenate();
        return;
    }
    ResultListHeader::onSmartComponentClicked(component, event);
}

void PresetBrowserResultListHeader::AskConcatenate()
{
    if (!mMessagePopup)
        return;
    mMessagePopup->Reset();
    mMessagePopup->GetTitle()->SetText("Concatenate playlist items");
    mMessagePopup->SetMessage("Any empty slot in the playlist will be removed so all items are bound from the start "
                              "of the list.\nThis will affect related MSB/Program Change events.\n\nWARNING : This "
                              "action cannot be undone.");
    mMessagePopup->SetButton(0, "Ok",
                             [this, life = GetLifeWatch()] {
                                 if (life.IsAlive())
                                     NotifyAll(mBrowserListeners, [](IListener& l) { l.OnConcatenatePlaylist(); });
                                 return true;
                             },
                             true);
    mMessagePopup->SetButton(1, "Cancel", {}, true);
    mMessagePopup->Open("");
}

void PresetBrowserResultListHeader::SetResultCount(size_t count, size_t)
{
    if (mPlaylistMode)
        return;
    mSubtitle = std::to_string(count) + " preset" + (count > 1 ? "s" : "");
    repaint();
}

void PresetBrowserResultListHeader::SetPlaylistMode(bool on, const std::string& name)
{
    mPlaylistMode = on;
    for (ResultListColumn& column : mColumns)
        for (Button* button : {column.mSortButton, column.mChoiceButton})
            if (button)
                button->setVisible(!on);
    if (mFavouritesButton)
        mFavouritesButton->setVisible(!on);
    if (mConcatenateButton)
        mConcatenateButton->setVisible(on);
    mTitle = on ? "Playlist" : "Results";
    if (on)
        mSubtitle = name;
    repaint();
}

} // namespace Norvane::JuceNorvaneLib
