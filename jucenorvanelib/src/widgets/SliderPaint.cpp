// The slider's drawing in its nine styles, and the value editor of the text style.
#include "widgets/Slider.h"

#include "CLog.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

// Compares with the NoColour sentinel and not with the alpha, so a colour other than NoColour
// counts as set even if it is fully transparent.
bool IsSet(juce::Colour colour)
{
    return colour != NoColour;
}

// The image squeezed into the rectangle, at the context's opacity or filled with its colour.
void DrawScaled(juce::Graphics& g, const juce::Image& image, int x, int y, int w, int h, bool fill = false)
{
    // Bars reach this with an empty size at the low end of the range: with v = 0 the bar's height
    // or width is 0, and nothing is to be drawn.
    if (w <= 0 || h <= 0)
        return;
    // With fill on, JUCE uses the image's alpha as a mask for the current colour, so veils and
    // tints follow the picture's shape instead of covering its whole rectangle.
    g.drawImage(image, x, y, w, h, 0, 0, image.getWidth(), image.getHeight(), fill);
}

// The part of a track thickness the inner width keeps, in whole pixels up;
// a fraction read as 0.3 keeps 9 of 30 pixels, not 10.
int InnerSize(int total, float fraction)
{
    // The float 0.3 widened to double is slightly above 0.3, so 30 * 0.3 gives about 9.0000004,
    // which ceil alone would turn into 10. Taking off 1e-5 first gives 9, while a real fraction
    // still rounds up: 31 * 0.3 = 9.3 gives 10.
    return static_cast<int>(std::ceil(static_cast<double>(total) * static_cast<double>(fraction) - 1e-5));
}

} // namespace

// Returns true only when there is an assignable and it painted its overlay colour onto g. Callers
// then fill their shape again without setting a colour, so no setColour may come between this call
// and that fill.
bool Slider::PaintOverlay(juce::Graphics& g)
{
    MidiAssignable* assignable = CurrentMidiAssignable();
    return assignable && assignable->PaintOverlay(g);
}

// Reads the view position once, so that the bar and the cursor of a combined style agree. In those
// styles the bar goes first, because the cursor must lie on top, and it is called with false so
// that the image and the ghost are left to the cursor.
void Slider::PaintComponent(juce::Graphics& g)
{
    const float v = GetViewValue();
    const int w = getWidth();
    const int h = getHeight();
    switch (mStyle) {
    case kRotaryKnob:
        DrawStripFrame(g, v);
        break;
    case kVerticalFader:
    case kHorizontalFader:
        DrawFaderCursor(g, v);
        break;
    case kVerticalBar:
        DrawVerticalBar(g, v, true);
        break;
    case kVerticalFaderAndBar:
        DrawVerticalBar(g, v, false);
        DrawFaderCursor(g, v);
        break;
    case kHorizontalBar:
        DrawHorizontalBar(g, v, true);
        break;
    case kHorizontalFaderAndBar:
        DrawHorizontalBar(g, v, false);
        DrawFaderCursor(g, v);
        break;
    case kDraggableText:
        DrawText(g);
        break;
    case kDraggableIcon:
        DrawIcon(g, v);
        break;
    default: {
        // A style only derived widgets reach: a plain marker of the value.
        g.setColour(juce::Colours::blue);
        g.fillRect(w / 4, 0, w / 2, h);
        // The red part grows from the bottom: with h = 100 and v = 0.25, top is 75 and the lower
        // 25 pixels are red.
        const int top = static_cast<int>((1.0f - v) * static_cast<float>(h));
        g.setColour(juce::Colours::red);
        g.fillRect(w / 4, top, w / 2, h - top);
        break;
    }
    }
}

// Paints in layers, each over the one before: frame, overlay, ghost, hover, foreground tint,
// disabled veil. Without frames, or when the current frame is not valid, the plain value bar
// stands in and none of these layers is drawn.
void Slider::DrawStripFrame(juce::Graphics& g, float v)
{
    const int w = getWidth();
    const int h = getHeight();
    const juce::Image frame = mFrameCount > 0 ? GetImageStripAttribute(kImageAttribute, mCurrentFrame) : juce::Image();
    if (!frame.isValid()) {
        DrawValueBar(g, v);
        return;
    }
    DrawScaled(g, frame, 0, 0, w, h);
    if (PaintOverlay(g))
        DrawScaled(g, frame, 0, 0, w, h, true);
    // A negative ghost value means that there is no ghost. The colour set here matters only for
    // its alpha: the ghost frame is drawn as a picture, at half opacity.
    if (mShowGhost && mGhostValue >= 0.0f) {
        g.setColour(mBgColour.withAlpha(0.5f));
        const juce::Image ghost = GetImageStripAttribute(kImageAttribute, mGhostFrame);
        if (ghost.isValid())
            DrawScaled(g, ghost, 0, 0, w, h);
    }
    if (isEnabled() && IsHovered() && mHoverColour.getAlpha() != 0) {
        g.setColour(mHoverColour);
        DrawScaled(g, frame, 0, 0, w, h, true);
    }
    // The tint has no check of its own; a foreground colour with zero alpha simply leaves the
    // frame as it is.
    g.setColour(mForegroundColour);
    DrawScaled(g, frame, 0, 0, w, h, true);
    if (!isEnabled() && mDisableColour.getAlpha() != 0) {
        g.setColour(mDisableColour);
        DrawScaled(g, frame, 0, 0, w, h, true);
    }
}

// Draws the bar between the value and the origin, whichever is higher. The origin is measured from
// the top edge here: with h = 100, mOrigin = 0.5 and v = 0.75, y1 is 25 and y0 is 50, so the bar
// covers 25 to 50. It is at least one pixel high, so it stays visible when the value sits on the
// origin.
void Slider::DrawValueBar(juce::Graphics& g, float v)
{
    const int w = getWidth();
    const int h = getHeight();
    const int y1 = static_cast<int>((1.0f - v) * static_cast<float>(h));
    const int y0 = static_cast<int>(static_cast<float>(h) * mOrigin);
    const juce::Rectangle<int> bar(0, std::min(y1, y0), w, std::max(1, std::abs(y1 - y0)));
    g.setColour(mBgColour);
    g.fillRect(bar);
    if (IsSet(mForegroundColour)) {
        // The gradient is full foreground colour at the value's end and fades to NoColour at the
        // origin, so its direction turns round when the value crosses the origin.
        if (mBgGradient)
            g.setGradientFill(juce::ColourGradient(mForegroundColour, 0.0f, static_cast<float>(y1), NoColour, 0.0f,
                                                   static_cast<float>(y0), false));
        else
            g.setColour(mForegroundColour);
        g.fillRect(bar);
    }
    if (mBorder)
        DrawOutline(g, mBorderColour, std::max(0.1f, GetOutlineThickness()), bar.toFloat());
}

// Picks the first source that works: the image strip, then the single cursor image, then the plain
// value bar. Only the single image moves along the track; the strip fills the whole widget.
void Slider::DrawFaderCursor(juce::Graphics& g, float v)
{
    if (mFrameCount > 0) {
        DrawStripFrame(g, v);
        return;
    }
    const juce::Image* image = GetImageAttribute(kImageAttribute);
    if (!image || !image->isValid()) {
        DrawValueBar(g, v);
        return;
    }
    const int w = getWidth();
    const int h = getHeight();
    const auto iw = static_cast<float>(image->getWidth());
    const auto ih = static_cast<float>(image->getHeight());
    const bool horizontal = mStyle == kHorizontalFader || mStyle == kHorizontalFaderAndBar;
    int x = 0;
    int y = 0;
    int cw = w;
    int ch = h;
    // The cursor fills the track's thickness and keeps the image's proportions, and its travel is
    // the length left over. A 20 x 10 image on a 40 x 200 vertical track becomes 40 x 20 with 180
    // pixels of travel, so v = 0.25 puts its top at 135.
    if (horizontal) {
        cw = static_cast<int>(iw * static_cast<float>(h) / ih);
        x = static_cast<int>(static_cast<float>(w - cw) * v);
    } else {
        ch = static_cast<int>(ih * static_cast<float>(w) / iw);
        y = static_cast<int>((1.0f - v) * static_cast<float>(h - ch));
        const float base = BaseHeightOrCurrent();
        // The shift is given in pixels at the base height and scaled to the current one. It
        // narrows the cursor and lets it slide sideways as it rises: a shift of 10 at twice the
        // base height gives d = 20, and x runs from 0 to 20 as v goes from 0 to 1, or from 20 to 0
        // for a negative shift.
        if (mShift != 0) {
            const int d = std::abs(static_cast<int>(static_cast<float>(mShift) * static_cast<float>(h) / base));
            cw = w - d;
            x = mShift > 0 ? static_cast<int>(static_cast<float>(d) * v)
                           : static_cast<int>(static_cast<float>(d) * (1.0f - v));
        }
        // Stretches the travel beyond the track by the scaled croppings: the top position becomes
        // -cm and the bottom one h - ch + cM. At base height with h = 100, ch = 20 and croppings 5
        // and 10, y runs from -5 to 90, and v = 0.5 moves from 40 to 42. The test h != ch keeps
        // the division from meeting zero.
        if ((mCroppingMin != 0 || mCroppingMax != 0) && h != ch) {
            const float k = static_cast<float>(h) / base;
            const float cm = static_cast<float>(mCroppingMin) * k;
            const float cM = static_cast<float>(mCroppingMax) * k;
            y = static_cast<int>(static_cast<float>(y) * (1.0f + (cm + cM) / static_cast<float>(h - ch)) - cm);
        }
    }
    DrawScaled(g, *image, x, y, cw, ch);
    if (PaintOverlay(g))
        DrawScaled(g, *image, x, y, cw, ch, true);
    // A ghost equal to the value is skipped, since it would only lie over the cursor itself.
    if (mShowGhost && mGhostValue >= 0.0f && mGhostValue != v) {
        g.setColour(mBgColour.withAlpha(0.5f));
        if (horizontal)
            DrawScaled(g, *image, static_cast<int>(static_cast<float>(w - cw) * mGhostValue), y, cw, ch);
        else
            DrawScaled(g, *image, x, static_cast<int>(static_cast<float>(h - ch) * (1.0f - mGhostValue)), cw, ch);
    }
    if (isEnabled() && IsHovered() && mHoverColour.getAlpha() != 0) {
        g.setColour(mHoverColour);
        DrawScaled(g, *image, x, y, cw, ch, true);
    }
}

// The saved state gives the caller back its colour on each way out, including the early return,
// before a cursor may be drawn on top.
void Slider::DrawVerticalBar(juce::Graphics& g, float v, bool withImageAndGhost)
{
    const juce::Graphics::ScopedSaveState state(g);
    const int w = getWidth();
    const int h = getHeight();
    int tw = w;
    int tx = 0;
    // Centres the narrowed bar: w = 30 with an inner width of 0.3 gives tw = 9 and tx = 10, the
    // odd pixel going to the right.
    if (mInnerWidth < 1.0f) {
        tw = InnerSize(w, mInnerWidth);
        tx = (w - tw) / 2;
    }
    g.setColour(mBgColour);
    g.fillRect(tx, 0, tw, h);
    // The height is truncated and the top derived from it, so the bar's lower edge stays exactly
    // on the widget's bottom.
    const int bh = static_cast<int>(static_cast<float>(h) * v);
    const int top = h - bh;
    const juce::Image* image = withImageAndGhost ? GetImageAttribute(kImageAttribute) : nullptr;
    if (image && image->isValid()) {
        // The picture is squeezed into the bar's current height, not cropped to it, so it changes
        // shape with the value.
        DrawScaled(g, *image, tx, top, tw, bh);
        if (PaintOverlay(g))
            DrawScaled(g, *image, tx, top, w, h, true);
        return;
    }
    g.setColour(mForegroundColour);
    g.fillRect(tx, top, tw, bh);
    if (PaintOverlay(g))
        g.fillRect(tx, top, tw, bh);
    if (withImageAndGhost && mShowGhost && mGhostValue >= 0.0f && mGhostValue != v) {
        g.setColour(mForegroundColour.withAlpha(0.5f).contrasting(0.1f));
        const int ghostHeight = static_cast<int>(static_cast<float>(h) * mGhostValue);
        const int gt = h - ghostHeight;
        // Above the value, the ghost fills only the gap between the two; below it, it covers the
        // lower part of the bar. With h = 100 and v = 0.5, a ghost of 0.75 fills 25 to 50 and a
        // ghost of 0.25 fills 75 to 100.
        if (gt <= top)
            g.fillRect(tx, gt, tw, top - gt);
        else
            g.fillRect(tx, gt, tw, ghostHeight);
    }
}

void Slider::DrawHorizontalBar(juce::Graphics& g, float v, bool withImageAndGhost)
{
    const juce::Graphics::ScopedSaveState state(g);
    const int w = getWidth();
    const int h = getHeight();
    int th = h;
    int ty = 0;
    if (mInnerWidth < 1.0f) {
        th = InnerSize(h, mInnerWidth);
        ty = (h - th) / 2;
    }
    g.setColour(mBgColour);
    g.fillRect(0, ty, w, th);
    const int end = static_cast<int>(static_cast<float>(w) * v);
    const int x0 = static_cast<int>(static_cast<float>(w) * mOrigin);
    const juce::Image* image = withImageAndGhost ? GetImageAttribute(kImageAttribute) : nullptr;
    if (image && image->isValid()) {
        // The image bar starts at the left edge whatever the origin; mOrigin applies only to the
        // coloured bar below.
        DrawScaled(g, *image, 0, ty, end, th);
        if (PaintOverlay(g))
            DrawScaled(g, *image, 0, ty, w, h, true);
        return;
    }
    // The bar may lie on either side of the origin: with w = 200, mOrigin = 0.5 and v = 0.25, end
    // is 50 and x0 is 100, so it covers 50 to 100.
    const int barX = std::min(end, x0);
    const int barWidth = std::abs(end - x0);
    g.setColour(mForegroundColour);
    g.fillRect(barX, ty, barWidth, th);
    if (PaintOverlay(g))
        g.fillRect(barX, ty, barWidth, th);
    if (withImageAndGhost && mShowGhost && mGhostValue >= 0.0f && mGhostValue != v) {
        g.setColour(mForegroundColour.withAlpha(0.5f).contrasting(0.1f));
        const int gx = static_cast<int>(static_cast<float>(w) * mGhostValue);
        if (gx >= barWidth)
            g.fillRect(barWidth, ty, gx - barWidth, th);
        else
            g.fillRect(0, ty, gx, th);
    }
}

void Slider::DrawText(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    DrawBackground(g, false, false, NoColour, false);
    g.setColour(mTextColour);
    g.setFont(GetFont());
    // A discrete slider shows the widget's own text, a continuous one the text from GetValueText,
    // which also fills the value editor when it opens.
    const std::string text = mDiscreteCount > 0.0f ? GetText() : GetValueText();
    g.drawFittedText(juce::String::fromUTF8(text.c_str()), 0, 0, w, h, juce::Justification(mJustification), 1);
    // The veils come after the text and cover the whole widget, so they colour the text as well as
    // the background.
    if (PaintOverlay(g))
        g.fillRect(0, 0, w, h);
    if (!isEnabled() && mDisableColour.getAlpha() != 0) {
        g.setColour(mDisableColour);
        g.fillRect(0, 0, w, h);
    }
}

// The icon is the widget's text, centred vertically on the value: with h = 100, v = 0.75 and a
// font height of 20, y1 is 25 and the text box spans 15 to 35. At either end of the range half of
// that box lies outside the widget.
void Slider::DrawIcon(juce::Graphics& g, float v)
{
    const int w = getWidth();
    const int h = getHeight();
    const juce::Font font = GetFont();
    const float fh = font.getHeight();
    const int y1 = static_cast<int>((1.0f - v) * static_cast<float>(h));
    const int y0 = static_cast<int>(static_cast<float>(h) * mOrigin);
    int bw = w;
    int x = 0;
    if (mInnerWidth < 1.0f) {
        bw = InnerSize(w, mInnerWidth);
        x = bw / 2;
    }
    g.setColour(mBgColour);
    g.fillRect(0, 0, w, h);
    if (IsSet(mForegroundColour)) {
        g.setColour(mForegroundColour);
        g.fillRect(x, std::min(y1, y0), bw, std::max(1, std::abs(y1 - y0)));
    }
    g.setColour(mTextColour);
    g.setFont(font);
    g.drawText(juce::String::fromUTF8(GetText().c_str()),
               juce::Rectangle<int>(0, y1 - static_cast<int>(fh * 0.5f), std::min(w, h), static_cast<int>(fh)),
               juce::Justification(mJustification), false);
}

// ---------------------------------------------------------------------------
// Value editor of the text style

void Slider::CreateValueEditor()
{
    mValueEditor = std::make_unique<juce::TextEditor>(juce::String(), static_cast<juce::juce_wchar>(0));
    // This limits the characters, not their order: entries such as "-" or "0-1" can still be
    // typed, which is why the Return handler has to cope with text that is no number.
    mValueEditor->setInputRestrictions(6, "-0.123456789");
    mValueEditor->setSelectAllWhenFocused(true);
    mValueEditor->setColour(juce::TextEditor::textColourId, juce::Colour(0xffff0000));
    mValueEditor->setColour(juce::TextEditor::highlightColourId, juce::Colour(255, 153, 0).withAlpha(0.4f));
    mValueEditor->setColour(juce::TextEditor::outlineColourId, juce::Colour(0x00000000));
    // Added without being made visible, because visibility is what tells whether an edit is in
    // progress.
    addChildComponent(*mValueEditor);
}

void Slider::SetTextEditing(bool editing)
{
    if (!mValueEditor)
        return;
    if (!editing) {
        CloseValueEditor();
        return;
    }
    if (IsSet(mFocusedBackgroundColour))
        mValueEditor->setColour(juce::TextEditor::backgroundColourId, mFocusedBackgroundColour);
    // The text is set before the focus is taken, so that select-all on focus covers it and the
    // first key typed replaces the old value.
    mValueEditor->setText(juce::String::fromUTF8(GetValueText().c_str()), true);
    mValueEditor->setVisible(true);
    // Runs at each opening with no matching removal; JUCE's listener list ignores a listener it
    // already holds, so callbacks do not pile up.
    mValueEditor->addListener(this);
    // The slider is modal while the user types; no nested loop runs.
    if (!isCurrentlyModal(false))
        enterModalState(false);
    // Must follow setVisible, as a hidden component cannot take the keyboard focus.
    mValueEditor->grabKeyboardFocus();
    mValueEditor->setCaretVisible(true);
}

// Return, Escape, a focus loss and a press outside all end here, and one may bring on another,
// since hiding a focused editor takes its focus away. The visibility test makes a repeated call do
// nothing. The typed text is not read here, so closing alone never changes the value.
void Slider::CloseValueEditor()
{
    if (!mValueEditor || !mValueEditor->isVisible())
        return;
    if (IsSet(mFocusedBackgroundColour))
        mValueEditor->setColour(juce::TextEditor::backgroundColourId, mBgColour);
    if (isCurrentlyModal(false))
        exitModalState(0);
    mValueEditor->setVisible(false);
    mValueEditor->setCaretVisible(false);
}

void Slider::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    const std::string text = editor.getText().toStdString();
    // Writing the value can end with this slider destroyed. The watch is taken beforehand, and no
    // member may be touched after the write unless it still reports the slider alive.
    const LifeWatch self = GetLifeWatch();
    try {
        if (mDiscreteCount > 0.0f) {
            const int number = std::stoi(text);
            // The typed number includes the display offset: with 5 steps and an offset of 1,
            // typing 3 gives index 2 and position 2 / 4 = 0.5. Numbers below the offset go to the
            // first step, and a single step gets position 0 to avoid dividing by zero.
            const int index = std::max(0, number - mDiscreteValueOffset);
            const int count = static_cast<int>(mDiscreteCount);
            SetNormalizedValue(count == 1 ? 0.0f : static_cast<float>(index) / static_cast<float>(count - 1));
        } else {
            SetNormalizedValue(mMapping.ValueToPosition(std::stof(text)));
        }
    } catch (const std::invalid_argument&) {
        NV_LOG("gui", kLogWarning, "std::invalid_argument: the value typed in slider ", getName().toStdString(),
               " is not a number : ", text);
    } catch (const std::out_of_range&) {
        NV_LOG("gui", kLogWarning, "std::out_of_range: the value typed in slider ", getName().toStdString(),
               " is out of range : ", text);
    }
    if (self.IsAlive())
        CloseValueEditor();
}

void Slider::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    CloseValueEditor();
}

void Slider::textEditorFocusLost(juce::TextEditor&)
{
    CloseValueEditor();
}

// JUCE calls this when the user presses outside the modal slider. The press ends the edit and
// drops the typed text, as Escape does.
void Slider::inputAttemptWhenModal()
{
    if (mValueEditor && mValueEditor->isVisible())
        CloseValueEditor();
}

} // namespace Norvane::JuceNorvaneLib
