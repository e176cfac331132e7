/*
 * Lays out and paints a rectangle with background, bevel, outline and text, held as fractions of
 * an area so that it scales with its component. Sizing comes first: it turns a pixel radius and
 * the font height into ratios, which the getters multiply back into pixels at paint time. Draw
 * paints background, outline and text in that order, and the paint helpers can also be called one
 * by one with mouse states. The corner flags and mBorderBottom choose between a plain rectangle, a
 * rounded one and an open tab, for fill and outline alike.
 */
#include "DeclarativeUI/Drawable.h"

#include "CException.h"
#include "LookAndFeel/AColour.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

namespace Norvane::JuceNorvaneLib {

namespace {

constexpr const char* kParentBoundsText = "Parent Bounds should be defined before parsing the line";
// Below this height a fitted text stops shrinking.
constexpr float kSmallestFittedHeight = 8.0f;
constexpr float kFittedHeightStep = 0.1f;
// Bezier control points of a quarter round, as a fraction of its radius.
constexpr float kRound = 0.45f;

// Compares the whole ARGB value, not just the alpha: transparent black (0x00000000) counts as set,
// although a fill with it paints nothing.
bool IsSet(juce::Colour colour)
{
    return colour != NoColour;
}

// Butt ends stop exactly at the end of the path, so the bevel's four strokes meet without
// overlapping.
juce::PathStrokeType OutlineStroke(float thickness)
{
    return juce::PathStrokeType(thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
}

// The open tab: left side, rounded top corners, right side; no bottom edge.
// Filling closes it along the bottom.
juce::Path TabPath(float x, float y, float width, float height, float radius)
{
    // Clamped per axis so that the two top corners never cross: a radius of 8 on a width of 10
    // becomes 5 horizontally.
    const float rx = std::min(radius, width / 2.0f);
    const float ry = std::min(radius, height / 2.0f);
    juce::Path path;
    path.startNewSubPath(x, y + height);
    path.lineTo(x, y + ry);
    // The control points are measured from the corner itself: with a radius of 10 they lie 4.5
    // away from it on each side, which comes close to a true quarter circle.
    path.cubicTo(x, y + kRound * ry, x + kRound * rx, y, x + rx, y);
    path.lineTo(x + width - rx, y);
    path.cubicTo(x + width - kRound * rx, y, x + width, y + kRound * ry, x + width, y + ry);
    path.lineTo(x + width, y + height);
    return path;
}

juce::Path RoundedPath(float x, float y, float width, float height, float radius, int corners)
{
    // A corner takes its rounding from either adjoining side: top alone (1) rounds the two upper
    // corners, top and left (5) round all but the lower right one.
    const bool top = (corners & kCornerTop) != 0;
    const bool bottom = (corners & kCornerBottom) != 0;
    const bool left = (corners & kCornerLeft) != 0;
    const bool right = (corners & kCornerRight) != 0;
    juce::Path path;
    path.addRoundedRectangle(x, y, width, height, radius, radius, top || left, top || right, bottom || left,
                             bottom || right);
    return path;
}

// Lines of a laid-out text: its distinct whole-pixel glyph tops.
int CountLines(juce::GlyphArrangement& glyphs)
{
    // Glyphs on one line share their top, so the set keeps one entry per line; a layout without
    // glyphs gives 0.
    std::set<int> tops;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        tops.insert(static_cast<int>(std::floor(glyphs.getGlyph(i).getTop())));
    return static_cast<int>(tops.size());
}

// The text fitted into the box, the font lowered in small steps while the
// layout takes more lines than allowed.
juce::GlyphArrangement FitText(juce::Font font, const juce::String& text, juce::Rectangle<int> box,
                               juce::Justification justification, int maxLines)
{
    // Captures by reference, so each call lays out with the font height as lowered by the loop
    // below. The font is a copy, and the caller's stays as it was.
    const auto layOut = [&] {
        juce::GlyphArrangement glyphs;
        glyphs.addFittedText(font, text, static_cast<float>(box.getX()), static_cast<float>(box.getY()),
                             static_cast<float>(box.getWidth()), static_cast<float>(box.getHeight()), justification,
                             maxLines, 0.0f);
        return glyphs;
    };
    juce::GlyphArrangement glyphs = layOut();
    // Ends at the smallest height even if the text still takes too many lines. Starting from a
    // height of 15, that is about 70 layouts at worst, repeated on each paint.
    while (CountLines(glyphs) > maxLines && font.getHeight() > kSmallestFittedHeight) {
        font.setHeight(font.getHeight() - kFittedHeightStep);
        glyphs = layOut();
    }
    return glyphs;
}

juce::String UpperCaseBytes(std::string text)
{
    // ASCII letters only: the other bytes of UTF-8 text stay intact.
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

} // namespace

juce::Colour ParseColour(const std::string& text)
{
    try {
        // Catches std::invalid_argument and std::out_of_range, the standard number parsing
        // failures, through their common base; other exceptions pass through.
        return AColour::HexToArgb(text);
    } catch (const std::logic_error&) {
        return NoColour;
    }
}

// ---------------------------------------------------------------- IDrawable

void IDrawable::SetSize(int width, int height)
{
    mAreaX = 0;
    mAreaY = 0;
    mAreaWidth = width;
    mAreaHeight = height;
}

void IDrawable::CheckParentBounds() const
{
    constexpr const char* where = "Norvane::JuceNorvaneLib::IDrawable::CheckParentBounds";
    // The width is tested first, so an area without either size is reported by its width.
    if (mAreaWidth == 0)
        throw CException("Parent Component WIDTH of drawable " + mName + " is null", where, __LINE__);
    if (mAreaHeight == 0)
        throw CException("Parent Component HEIGHT of drawable " + mName + " is null", where, __LINE__);
}

// ---------------------------------------------------------------- geometry

ADrawable::ADrawable(std::string name)
    : IDrawable(std::move(name)), mFont(15.0f), mTextColour(AColour::GetInstance().GetColour("sc-default-text"))
{
}

void ADrawable::SetSize(int width, int height)
{
    const int oldWidth = mAreaWidth;
    IDrawable::SetSize(width, height);
    const float drawableHeight = static_cast<float>(height) * mRelH;
    // Only an unknown ratio is filled in here, so later resizes scale the font instead of
    // redefining it. A 12 point font in a drawable 40 high gives 0.3, and at a height of 80
    // GetFont returns 24 points.
    if (mFontRatio < 0.0f && width > 0 && height > 0 && drawableHeight > 0.0f)
        mFontRatio = mFont.getHeightInPoints() / drawableHeight;
    // A radius given in pixels before the first sizing becomes relative.
    if (mCornerSize > 0.0f && width > 0 && oldWidth == 0 && mRelW > 0.0f)
        mCornerSize /= static_cast<float>(width) * mRelW;
}

void ADrawable::SetRelBounds(int x, int y, int w, int h)
{
    if (mAreaWidth == 0 || mAreaHeight == 0)
        throw CException(kParentBoundsText, "Norvane::JuceNorvaneLib::ADrawable::SetRelBounds", __LINE__);
    const float areaWidth = static_cast<float>(mAreaWidth);
    const float areaHeight = static_cast<float>(mAreaHeight);
    // Read in pixels before mRelW changes, because the stored fraction refers to the old width.
    // With an area 200 wide, a radius of 8 and a new width of 100, mRelW becomes 0.5 and the
    // stored corner size 0.08, which is again 8 pixels.
    const float radius = GetCornerRadius();
    mRelX = static_cast<float>(x) / areaWidth;
    mRelY = static_cast<float>(y) / areaHeight;
    mRelW = static_cast<float>(w) / areaWidth;
    mRelH = static_cast<float>(h) / areaHeight;
    // A drawable of no height has no known font ratio, one of no width keeps
    // its radius in pixels.
    mFontRatio = h > 0 ? mFont.getHeightInPoints() / static_cast<float>(h) : -1.0f;
    mCornerSize = mRelW > 0.0f ? radius / (areaWidth * mRelW) : radius;
}

void ADrawable::SetCornerSize(float radius)
{
    const float drawableWidth = static_cast<float>(mAreaWidth) * mRelW;
    mCornerSize = mAreaWidth > 0 && mRelW > 0.0f ? radius / drawableWidth : radius;
}

float ADrawable::GetCornerRadius() const
{
    // Must use the same condition as SetCornerSize: it decides whether the stored number is a
    // fraction or already pixels.
    if (mAreaWidth > 0 && mRelW > 0.0f)
        return mCornerSize * static_cast<float>(mAreaWidth) * mRelW;
    return mCornerSize;
}

float ADrawable::GetOutlineThickness() const
{
    // A drawable 200 wide with a thickness of 0.01 gets a 2 pixel outline. The lower limit keeps a
    // stroke even when the product is 0.
    return std::max(static_cast<float>(mAreaWidth) * mRelW * mBorderThickness, 0.1f);
}

juce::Rectangle<float> ADrawable::GetDrawableBounds() const
{
    const float areaWidth = static_cast<float>(mAreaWidth);
    const float areaHeight = static_cast<float>(mAreaHeight);
    return {areaWidth * mRelX, areaHeight * mRelY, areaWidth * mRelW, areaHeight * mRelH};
}

void ADrawable::SetFont(const juce::Font& font)
{
    mFont = font;
    // Without an area height the ratio is left alone; while it is negative, the first usable
    // SetSize derives it from this font.
    if (mAreaHeight >= 1) {
        const float drawableHeight = static_cast<float>(mAreaHeight) * mRelH;
        mFontRatio = drawableHeight > 0.0f ? font.getHeightInPoints() / drawableHeight : -1.0f;
    }
}

juce::Font ADrawable::GetFont() const
{
    if (mResizeFont && mFontRatio >= 0.0f)
        return mFont.withPointHeight(static_cast<float>(mAreaHeight) * mRelH * mFontRatio);
    return mFont;
}

void ADrawable::SetText(const std::string& text)
{
    mText = text;
}

const std::string& ADrawable::GetText() const
{
    return mText;
}

void ADrawable::SetTextColour(juce::Colour colour)
{
    mTextColour = colour;
}

void ADrawable::SetTextColourStyle(const std::string& style, const std::string& skin)
{
    mTextColourStyle = style;
    // The style has to be stored before this call, which looks it up to fetch the colour.
    ApplySkin(skin);
}

void ADrawable::ApplySkin(const std::string& skin)
{
    // With a style set, each skin change overwrites a colour given directly through SetTextColour;
    // without one, that colour stays.
    if (!mTextColourStyle.empty())
        SetTextColour(AColour::GetInstance().GetSkinColour(skin, mTextColourStyle));
}

// ---------------------------------------------------------------- painting

void ADrawable::Draw(juce::Graphics& g)
{
    // The outline comes after the fill, which would otherwise cover it. Here the fill is flat and
    // mouse states are off; widgets wanting a gradient or hover look call DrawBackground
    // themselves.
    DrawBackground(g, false, false, NoColour, false);
    if (mBorder)
        DrawOutline(g, mBorderColour, GetOutlineThickness());
    DrawText(g);
}

void ADrawable::DrawBackground(juce::Graphics& g, bool down, bool over, juce::Colour colour, bool gradient)
{
    // The fill also decides whether anything is drawn: if it is transparent, the gradient and the
    // bevel are skipped too, whatever their own colours.
    const juce::Colour fill = IsSet(colour) ? colour : mBgColour;
    if (fill.getAlpha() == 0)
        return;
    juce::Graphics::ScopedSaveState state(g);
    if (g.isClipEmpty())
        return;
    const float radius = GetCornerRadius();
    const float areaWidth = static_cast<float>(mAreaWidth);
    const float areaHeight = static_cast<float>(mAreaHeight);

    if (gradient) {
        // The first colour sits at l, the second at m, both measured down from the drawable's top.
        // With a height of 40 and a size of 0.25, l is 40 and m is 30: the upper 30 are plain
        // second colour and the blend fills the last 10. Swapping puts the first colour on top;
        // inverting by both direction and hover cancels out.
        float l = areaHeight * mRelH;
        float m = (1.0f - mGradientSize) * l;
        bool swapped = false;
        if (mGradInvertDirection) {
            std::swap(l, m);
            swapped = !swapped;
        }
        if (mGradInvertHover && over) {
            std::swap(l, m);
            swapped = !swapped;
        }
        // Without a gradient colour both ends derive from the fill, so a hover colour tints them;
        // with one, the two stored colours are used.
        const bool ownColours = IsSet(mGradientColour);
        const juce::Colour first = ownColours ? mGradientColour : fill.withMultipliedBrightness(1.1f);
        const juce::Colour second = ownColours ? mBgColour : fill.withMultipliedBrightness(0.9f);
        // A gradient without length has no direction (the renderer would
        // divide by it): the drawable above it takes the colour of the upper
        // end, as a very short gradient would give.
        // A listed drawable lower in the area has its gradient (and its bevel,
        // below) on its own rectangle; a component's own drawable is at 0, 0.
        const float top = areaHeight * mRelY;
        if (std::abs(l - m) < 0.001f)
            g.setColour(swapped ? first : second);
        else
            g.setGradientFill(juce::ColourGradient(first, 0.0f, top + l, second, 0.0f, top + m, false));
    } else {
        g.setColour(fill);
    }

    // Whole device pixels, never less than the exact rectangle, so that
    // neighbouring components meet without seams at any scale.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The start is cut down to a device pixel and the lost part is added to the size before
    // rounding up. At scale 1.5, x 5 and width 10 give 7.5 and 15 device pixels; the fill starts
    // at 7 and is 16 wide, ending at 23 and so covering the exact end of 22.5.
    const float x0 = areaWidth * mRelX * scale;
    const float y0 = areaHeight * mRelY * scale;
    const float x = std::trunc(x0) / scale;
    const float y = std::trunc(y0) / scale;
    const float width = std::ceil(areaWidth * mRelW * scale + x0 - std::trunc(x0)) / scale;
    const float height = std::ceil(areaHeight * mRelH * scale + y0 - std::trunc(y0)) / scale;

    // Without corner flags the work ends here, so neither the tab shape nor the bevel applies to a
    // square drawable.
    if (mCorners == 0) {
        g.fillRect(x, y, width, height);
        return;
    }
    const juce::Path shape =
        mBorderBottom ? RoundedPath(x, y, width, height, radius, mCorners) : TabPath(x, y, width, height, radius);
    if (!shape.isEmpty())
        g.fillPath(shape);
    if (IsSet(mGradOutlineColour))
        DrawBevel(g, x, y, width, height, radius, mGradOutlineColour, mGradOutlineColour.withMultipliedBrightness(0.4f),
                  down || mGradDown);
}

void ADrawable::DrawBevel(juce::Graphics& g, float x, float y, float w, float h, float corner, juce::Colour first,
                          juce::Colour second, bool down)
{
    const juce::Colour a = down ? second : first; // top and right
    const juce::Colour b = down ? first : second; // bottom and left
    const float t = mBorder ? GetOutlineThickness() : 0.0f;
    const float left = x + t / 2.0f;
    const float top = y + t / 2.0f;
    const float right = x + w - t / 2.0f;
    const float bottom = y + h - t / 2.0f;
    // The strokes run half a thickness inside the edge, so the radius shrinks by as much, and it
    // may not exceed half of either side. A corner of 10 with t 2 on 100 by 12 gives min(9, 49, 5)
    // = 5.
    const float q = std::max(0.0f, std::min({corner - t / 2.0f, (w - t) / 2.0f, (h - t) / 2.0f}));
    const float k = kRound * q;

    // The frame is cut into four pieces: two long ones in a single colour, and the lower right and
    // upper left corners, where one colour has to blend into the other.
    juce::Path topRight;
    topRight.startNewSubPath(left + q, top);
    topRight.lineTo(right - q, top);
    topRight.cubicTo(right - k, top, right, top + k, right, top + q);
    topRight.lineTo(right, bottom - q);
    juce::Path bottomRightCorner;
    bottomRightCorner.startNewSubPath(right, bottom - q);
    bottomRightCorner.cubicTo(right, bottom - k, right - k, bottom, right - q, bottom);
    juce::Path bottomLeft;
    bottomLeft.startNewSubPath(right - q, bottom);
    bottomLeft.lineTo(left + q, bottom);
    bottomLeft.cubicTo(left + k, bottom, left, bottom - k, left, bottom - q);
    bottomLeft.lineTo(left, top + q);
    juce::Path topLeftCorner;
    topLeftCorner.startNewSubPath(left, top + q);
    topLeftCorner.cubicTo(left, top + k, left + k, top, left + q, top);

    if (down) {
        // A band one unit wide just inside the top and right sides casts the
        // pressed shadow.
        juce::Path band;
        // Only the band's shadow is painted, not the band. Its offset points left and down, into
        // the shape.
        juce::PathStrokeType(1.0f).createStrokedPath(band, topRight, juce::AffineTransform::translation(-0.5f, 0.5f));
        juce::DropShadow(juce::Colours::black.withAlpha(0.5f), 2, {-1, 1}).drawForPath(g, band);
    }
    if (t <= 0.0f)
        return;
    const juce::PathStrokeType stroke = OutlineStroke(t);
    g.setColour(a);
    g.strokePath(topRight, stroke);
    // The gradient's ends are the corner path's own end points, so each colour matches the
    // neighbouring stroke where they join.
    g.setGradientFill(juce::ColourGradient(a, right, bottom - q, b, right - q, bottom, false));
    g.strokePath(bottomRightCorner, stroke);
    g.setColour(b);
    g.strokePath(bottomLeft, stroke);
    g.setGradientFill(juce::ColourGradient(b, left, top + q, a, left + q, top, false));
    g.strokePath(topLeftCorner, stroke);
}

void ADrawable::DrawOutline(juce::Graphics& g, juce::Colour colour, float thickness, juce::Rectangle<float> area)
{
    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        area = GetDrawableBounds();
    juce::Graphics::ScopedSaveState state(g);
    g.setColour(colour);
    const float radius = GetCornerRadius();
    // A stroke is centred on its path, so the path moves in by half the thickness to keep the line
    // within the area: a thickness of 2 on 100 by 40 gives a path at 1, 1 of 98 by 38.
    const float x = area.getX() + thickness / 2.0f;
    const float y = area.getY() + thickness / 2.0f;
    const float w = std::max(area.getWidth() - thickness, 0.0f);
    const float h = std::max(area.getHeight() - thickness, 0.0f);
    juce::Path path;
    if (mCorners == 0)
        path.addRectangle(x, y, w, h);
    else if (mBorderBottom)
        path = RoundedPath(x, y, w, h, radius, mCorners);
    else
        path = TabPath(x, y, w, h, radius);
    g.strokePath(path, OutlineStroke(thickness));
}

void ADrawable::DrawText(juce::Graphics& g)
{
    if (mText.empty() || !mTextDisplay)
        return;
    juce::Graphics::ScopedSaveState state(g);
    g.setColour(mTextColour);
    const juce::Font font = GetFont();
    g.setFont(font);
    const juce::String text =
        mUppercase == 1 ? UpperCaseBytes(mText) : juce::String::fromUTF8(mText.data(), static_cast<int>(mText.size()));

    const float areaWidth = static_cast<float>(mAreaWidth);
    const float areaHeight = static_cast<float>(mAreaHeight);
    // The offset is a share of the area, but a set mTextW is a share of the drawable's own width.
    // With an area 200 wide, mRelX 0.25, mRelW 0.5 and mTextX 0.125, x is 75; an mTextW of 0
    // leaves 75, up to the drawable's right edge at 150, and one of 0.5 gives 50.
    const int x = static_cast<int>((mRelX + mTextX) * areaWidth);
    const int y = static_cast<int>((mRelY + mTextY) * areaHeight);
    const int width =
        static_cast<int>(mTextW > 0.0f ? areaWidth * mRelW * mTextW : areaWidth * mRelW - areaWidth * mTextX);
    const int height =
        static_cast<int>(mTextH > 0.0f ? areaHeight * mRelH * mTextH : areaHeight * mRelH - areaHeight * mTextY);
    // Turns around the middle of the text box, not of the drawable. The saved state above undoes
    // the transform on return.
    if (mTextRotation != 0.0f)
        g.addTransform(juce::AffineTransform::rotation(mTextRotation, static_cast<float>(x + width / 2),
                                                       static_cast<float>(y + height / 2)));
    const juce::Justification justification(mJustification);

    // Multiline wins over fitted when both are set.
    if (mTextMultiline) {
        juce::GlyphArrangement glyphs;
        glyphs.addJustifiedText(font, text, static_cast<float>(x), 0.0f, static_cast<float>(width),
                                justification.getOnlyHorizontalFlags());
        const juce::Rectangle<float> box = glyphs.getBoundingBox(0, -1, true);
        // The text was laid out around a baseline at 0, so its box starts above that. With a box
        // from -12, 40 high, and y 10 in a height of 60, dy is 22, and centring adds 10: the text
        // begins at 20. A text taller than the box gets a negative addition and sticks out.
        float dy = static_cast<float>(y) - box.getY();
        const int boxHeight = static_cast<int>(box.getHeight());
        if (justification.testFlags(juce::Justification::bottom))
            dy += static_cast<float>(height - boxHeight);
        else if (justification.testFlags(juce::Justification::verticallyCentred))
            dy += static_cast<float>((height - boxHeight) / 2);
        glyphs.moveRangeOfGlyphs(0, -1, 0.0f, dy);
        glyphs.draw(g);
    } else if (mTextFitted) {
        FitText(font, text, {x, y, width, height}, justification, mFittedMaxLines).draw(g);
    } else {
        // The last argument turns the ellipsis off, so a text that is too long is not shortened
        // with dots.
        g.drawText(text, x, y, width, height, justification, false);
    }
}

} // namespace Norvane::JuceNorvaneLib
