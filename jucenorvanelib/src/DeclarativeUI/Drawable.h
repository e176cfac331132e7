#pragma once
// Drawables: vector looks laid out relative to an area, the bounds of the
// component that owns them. A drawable keeps every position and size as a
// fraction of the area (horizontal values of its width, vertical ones of its
// height; the outline thickness and the corner radius of the drawable's own
// width; the font's point height as a ratio to the drawable's own height), so
// it follows its component when the component is resized.
//
// Every SmartComponent is an ADrawable (its background, outline and caption);
// a component also draws the drawables of its skin's "graphics" element
// ("drawable", "drawable-image", "line") after itself, in list order.
//
// Message thread only; drawables hold no locks. Drawing never fails: a colour
// of alpha 0, an empty path or clip region, an empty text or a missing image
// draws nothing.
#include "DeclarativeUI/UIBuilderContext.h"

#include <juce_graphics/juce_graphics.h>

#include <string>

namespace Norvane::JuceNorvaneLib {

// The unset colour (white with alpha 0). A colour field that holds it counts
// as unset, and no colour of alpha 0 is ever painted.
inline const juce::Colour NoColour{static_cast<juce::uint32>(0x00FFFFFF)};

// The text read as one base-16 number (ARGB); NoColour when it cannot be read
// that way. The string slots that set a component's colours use it.
juce::Colour ParseColour(const std::string& text);

// Corner flags: a corner is rounded when either of its sides is flagged.
enum CornerFlags : int {
    kCornerTop = 1,
    kCornerBottom = 2,
    kCornerLeft = 4,
    kCornerRight = 8,
    kCornerAll = 15,
};

class IDrawable {
  public:
    explicit IDrawable(std::string name) : mName(std::move(name)) {}
    IDrawable(const IDrawable&) = default;
    IDrawable& operator=(const IDrawable&) = default;
    virtual ~IDrawable() = default;

    // The area becomes (0, 0, width, height): the owning component's size.
    virtual void SetSize(int width, int height);
    virtual void Draw(juce::Graphics& g) = 0;
    // Recolours from the skin's colour styles; nothing by default.
    virtual void ApplySkin(const std::string& skin) {}

    // Throws when the area has no width or no height (a drawable is read only
    // once its component has a size).
    void CheckParentBounds() const;

    // The drawable's title, used in messages.
    std::string mName;
    int mAreaX = 0;
    int mAreaY = 0;
    int mAreaWidth = 0;
    int mAreaHeight = 0;
};

// The full drawable: background colour or vertical gradient with optional
// rounded corners (or the open tab shape), a two-colour bevel, an outline, and
// a text with its font, justification, rotation and layout mode.
class ADrawable : public IDrawable {
  public:
    explicit ADrawable(std::string name);
    ADrawable(const ADrawable&) = default;
    ADrawable& operator=(const ADrawable&) = default;
    ~ADrawable() override = default;

    void SetSize(int width, int height) override;
    // Background, outline, text.
    void Draw(juce::Graphics& g) override;
    // With a text colour style: the text takes that style's colour in the skin.
    void ApplySkin(const std::string& skin) override;

    virtual void SetText(const std::string& text);
    virtual void SetTextColour(juce::Colour colour);
    virtual const std::string& GetText() const;
    // Also keeps the font's point height as a ratio to the drawable's height.
    virtual void SetFont(const juce::Font& font);
    // The bevel frame: first colour on the top and right sides, second on the
    // bottom and left (swapped, with a drop shadow along the top and right,
    // when down). Its strokes are as thick as the outline, so without an
    // outline only the pressed shadow shows.
    virtual void DrawBevel(juce::Graphics& g, float x, float y, float w, float h, float corner, juce::Colour first,
                           juce::Colour second, bool down);

    // Widgets call these four from their own paint routines. colour replaces
    // the background colour unless it is NoColour (the hover colour); gradient
    // draws the vertical gradient; down and over are the mouse states.
    void DrawBackground(juce::Graphics& g, bool down, bool over, juce::Colour colour, bool gradient);
    // An area without width or height stands for the drawable's rectangle.
    void DrawOutline(juce::Graphics& g, juce::Colour colour, float thickness, juce::Rectangle<float> area = {});
    void DrawText(juce::Graphics& g);
    // The font to draw with: scaled with the drawable's height when
    // mResizeFont is set and the ratio is known.
    juce::Font GetFont() const;

    // Pixels of the area; throws when the area is not set.
    void SetRelBounds(int x, int y, int w, int h);
    void SetCornerSize(float radius);
    void SetTextColourStyle(const std::string& style, const std::string& skin);

    // The drawable's rectangle in the area, exact (not snapped).
    juce::Rectangle<float> GetDrawableBounds() const;
    // The corner radius in pixels.
    float GetCornerRadius() const;
    // The outline thickness in pixels, at least 0.1.
    float GetOutlineThickness() const;

    // Skin element -> fields (bounds skipped for a component's own drawable,
    // which covers the whole component). Needs the area set; throws
    // CException on a bad attribute, keeping what was read before it.
    static void GetDrawableAttribute(const DeclarativeUI::XmlNode* element, ADrawable& drawable,
                                     DeclarativeUI::UIBuilderContext& context, bool skipBounds);
    // "l", "r", "j", "t", "b", "c" (one or two letters) or a number ->
    // juce::Justification flags; name is the drawable's title for messages.
    static int GetJustificationFromAttribute(const std::string& text, const std::string& name);
    // "a", "t", "b", "l", "r" (one or two letters) or a number (1: all) ->
    // corner flags; elementName is the skin element's tag for messages.
    static int GetCornerFromAttribute(const std::string& text, const std::string& elementName);

    // Font of the text, before height scaling.
    juce::Font mFont;
    // Outline thickness divided by the drawable width.
    float mBorderThickness = 0.0f;
    // Corner radius divided by the drawable width; the radius in pixels while
    // the area or the relative width is still 0.
    float mCornerSize = 0.0f;
    // False: rounded shapes are drawn as an open tab (no bottom edge, no
    // bottom corners).
    bool mBorderBottom = true;
    float mRelX = 0.0f;
    float mRelY = 0.0f;
    float mRelW = 1.0f;
    float mRelH = 1.0f;
    int mCorners = 0;
    juce::Colour mBgColour = NoColour;
    // Draws the bevel pressed.
    bool mGradDown = false;
    // First colour of the background gradient (second: the background colour).
    juce::Colour mGradientColour = NoColour;
    // Fraction of the drawable height over which the gradient runs.
    float mGradientSize = 1.0f;
    bool mGradInvertDirection = false;
    // Swaps the gradient's ends while the mouse is over the component.
    bool mGradInvertHover = false;
    // Bevel colour; the bevel is drawn only when set.
    juce::Colour mGradOutlineColour = NoColour;
    juce::Colour mBorderColour = NoColour;
    bool mBorder = false;
    bool mTextDisplay = true;
    // Shown by the tooltip managers; no drawable operation reads it.
    std::string mTooltip;
    // Font point height divided by the drawable height; negative: not known.
    float mFontRatio = -1.0f;
    bool mResizeFont = true;
    int mJustification = 36;
    std::string mText;
    // Radians.
    float mTextRotation = 0.0f;
    // Text box inside the drawable, as fractions of the area; a width or
    // height of 0 means the rest of the drawable.
    float mTextX = 0.0f;
    float mTextY = 0.0f;
    float mTextW = 0.0f;
    float mTextH = 0.0f;
    bool mTextMultiline = false;
    bool mTextFitted = false;
    int mFittedMaxLines = 1000;
    juce::Colour mTextColour;
    std::string mTextColourStyle;
    // 1 draws the text in upper case.
    int mUppercase = 0;
};

} // namespace Norvane::JuceNorvaneLib
