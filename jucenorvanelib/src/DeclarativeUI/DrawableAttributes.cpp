// The skin attributes of a drawable, and the two small grammars of text
// justification and rounded corners.
#include "DeclarativeUI/Drawable.h"

#include "AFont.h"
#include "ArithmeticExpression.h"
#include "CException.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "LookAndFeel/AColour.h"
#include "xml_tools.h"

#include <cctype>
#include <cstdlib>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kAttributeWhere = "Norvane::JuceNorvaneLib::ADrawable::GetDrawableAttribute";
constexpr const char* kJustificationWhere = "Norvane::JuceNorvaneLib::ADrawable::GetJustificationFromAttribute";
constexpr const char* kCornerWhere = "Norvane::JuceNorvaneLib::ADrawable::GetCornerFromAttribute";

// The ending of every grammar message: ": "<text>".".
std::string Quoted(const std::string& text)
{
    // Each message that ends with this also says which drawable or element the text came from, so
    // a skin author can find the bad value.
    return ": \"" + text + "\".";
}

// A leading number as strtol reads it with automatic base (decimal, 0x
// hexadecimal, 0 octal); false when the text does not begin with one.
bool LeadingNumber(const std::string& text, long& value)
{
    // Text after the digits is ignored, so "36px" counts as 36, and "0x24" gives 36 as well. When
    // nothing can be read, strtol leaves end at begin, which is how an empty string or "tl" is
    // told apart from a real "0".
    const char* begin = text.c_str();
    char* end = nullptr;
    value = std::strtol(begin, &end, 0);
    return end != begin;
}

std::string NameOf(const XmlNode* node)
{
    // Built from pointer and length, so the name does not have to end in a zero byte inside the
    // parsed document.
    return std::string(node->name(), node->name_size());
}

} // namespace

// Accepts either a number, taken as ready-made juce::Justification flags without a check, or one
// or two letters in any order and case. An axis that no letter names is centred: "tr" gives top |
// right, while "l" gives left | verticallyCentred. The name argument serves only the error
// messages.
int ADrawable::GetJustificationFromAttribute(const std::string& text, const std::string& name)
{
    long number = 0;
    if (LeadingNumber(text, number))
        return static_cast<int>(number);
    // The length limit applies to letters only, because numbers such as "0x24" have already
    // returned above. Empty text ends up here and throws.
    if (text.empty() || text.size() > 2)
        throw CException("Bad justification type for drawable " + name + Quoted(text), kJustificationWhere, __LINE__);
    int flags = 0;
    int horizontal = 0;
    int vertical = 0;
    for (const char letter : text) {
        // The cast matters: std::tolower is undefined for negative values, which a plain char can
        // hold for non-ASCII bytes.
        switch (std::tolower(static_cast<unsigned char>(letter))) {
        case 'l':
            flags |= juce::Justification::left;
            ++horizontal;
            break;
        case 'r':
            flags |= juce::Justification::right;
            ++horizontal;
            break;
        case 'j':
            flags |= juce::Justification::horizontallyJustified;
            ++horizontal;
            break;
        case 't':
            flags |= juce::Justification::top;
            ++vertical;
            break;
        case 'b':
            flags |= juce::Justification::bottom;
            ++vertical;
            break;
        // Sets no flag and counts for neither axis, so the defaults after the loop do the
        // centring. That makes "c" and "cc" centre both ways, and "cl" the same as "l".
        case 'c':
            break;
        default:
            throw CException("Unknown justification flag '" + std::string(1, letter) + "' for drawable " + name +
                                 Quoted(text),
                             kJustificationWhere, __LINE__);
        }
    }
    // Letters are counted because the flags alone could not reveal a repeat: "ll" sets the same
    // bit twice, yet is refused just as "lr" is.
    if (horizontal > 1)
        throw CException("2 horizontal flags in justification type for drawable " + name + Quoted(text),
                         kJustificationWhere, __LINE__);
    if (vertical > 1)
        throw CException("2 vertical flags in justification type for drawable " + name + Quoted(text),
                         kJustificationWhere, __LINE__);
    // These defaults come after the whole text is read, since the second letter may still name the
    // axis that the first left open.
    if (horizontal == 0)
        flags |= juce::Justification::horizontallyCentred;
    if (vertical == 0)
        flags |= juce::Justification::verticallyCentred;
    return flags;
}

// Numbers act as a switch here: 1 rounds all corners and any other number rounds none. Letters are
// combined with OR, so "tl" gives kCornerTop | kCornerLeft. Unlike justification, repeated and
// opposite letters are accepted, and "tt" equals "t".
int ADrawable::GetCornerFromAttribute(const std::string& text, const std::string& elementName)
{
    long number = 0;
    if (LeadingNumber(text, number))
        return number == 1 ? kCornerAll : 0;
    if (text.empty() || text.size() > 2)
        throw CException("Bad corner flag for drawable " + elementName + Quoted(text), kCornerWhere, __LINE__);
    int flags = 0;
    for (const char letter : text) {
        switch (std::tolower(static_cast<unsigned char>(letter))) {
        case 'a':
            flags |= kCornerAll;
            break;
        case 't':
            flags |= kCornerTop;
            break;
        case 'b':
            flags |= kCornerBottom;
            break;
        case 'l':
            flags |= kCornerLeft;
            break;
        case 'r':
            flags |= kCornerRight;
            break;
        default:
            throw CException("Unknown Corner flag '" + std::string(1, letter) + "' for drawable " + elementName +
                                 Quoted(text),
                             kCornerWhere, __LINE__);
        }
    }
    return flags;
}

// Fills the drawable from the element and its predefined style, writing each value as soon as it
// is read; an exception halfway leaves the earlier ones in place. Attributes that are absent fall
// into two groups: gradient settings, justification and border-bottom go back to a default, while
// others such as bg-color, text, text-x and border keep what the drawable already had. That
// difference matters when the same drawable is parsed twice.
void ADrawable::GetDrawableAttribute(const XmlNode* element, ADrawable& drawable, UIBuilderContext& context,
                                     bool skipBounds)
{
    // Comes first because the area's width and height are divisors further down.
    drawable.CheckParentBounds();
    const XmlNode* style =
        GetPredefinedStyle(element->first_attribute("predefined-style"), context.mPredefinedStyles, context.mConstants);
    const std::string elementName = NameOf(element);
    // Held as float so that the divisions below yield fractions and not whole numbers.
    const float areaWidth = static_cast<float>(drawable.mAreaWidth);
    const float areaHeight = static_cast<float>(drawable.mAreaHeight);

    // Element and style are searched together through this one helper, so an attribute can be
    // supplied by either. A null result means absent.
    const auto find = [&](const char* name) { return FindAttribute(name, element, style); };
    const auto raw = [](const XmlAttribute* attribute) { return XmlTools::AttributeValue(attribute); };
    // The value readers differ: this one resolves named constants, number evaluates an arithmetic
    // expression with the numeric constants, and raw hands over the characters as written.
    const auto text = [&](const XmlAttribute* attribute) {
        return ResolveConstant(raw(attribute), context.mConstants);
    };
    const auto number = [&](const XmlAttribute* attribute) {
        return ArithmeticExpression::evaluate(raw(attribute), context.mNumericConstants);
    };
    const auto integer = [&](const XmlAttribute* attribute) { return TruncateToInt(number(attribute)); };
    const auto boolean = [&](const XmlAttribute* attribute) {
        return XmlTools::GetBoolAttribute(attribute, elementName);
    };
    const auto colour = [&](const XmlAttribute* attribute) { return AColour::GetColourAttribute(attribute, context); };
    // Notes a name in the context's set of used elements, and only while recording is switched on.
    // Only the two gradient colours are reported here.
    const auto record = [&](const char* name) {
        if (context.mRecordUsedElements)
            context.mUsedElements.insert(name);
    };
    // Pixels of the drawable's own width as a fraction of it; 0 for a drawable
    // without width.
    const auto perDrawableWidth = [&](double pixels) {
        // Reads mRelW at the time of the call, so it may be used only after SetRelBounds below.
        // With an area 200 wide and mRelW 0.5, the drawable is 100 wide and 2 pixels become 0.02.
        const float width = areaWidth * drawable.mRelW;
        return width != 0.0f ? static_cast<float>(pixels) / width : 0.0f;
    };

    // Without attributes the drawable covers the whole area. With skipBounds the four attributes
    // are not even looked up, but these defaults are still applied by SetRelBounds.
    int x = 0;
    int y = 0;
    int w = drawable.mAreaWidth;
    int h = drawable.mAreaHeight;
    if (!skipBounds) {
        if (const XmlAttribute* a = find("x"))
            x = integer(a);
        if (const XmlAttribute* a = find("y"))
            y = integer(a);
        if (const XmlAttribute* a = find("w"))
            w = integer(a);
        if (const XmlAttribute* a = find("h"))
            h = integer(a);
    }
    drawable.SetRelBounds(x, y, w, h);

    if (const XmlAttribute* a = find("bg-color"))
        drawable.mBgColour = colour(a);
    // Reset when missing, so a drawable that is parsed again does not keep a gradient from an
    // earlier skin.
    const XmlAttribute* gradDown = find("grad-down");
    drawable.mGradDown = gradDown ? boolean(gradDown) : false;
    drawable.mGradientColour = NoColour;
    if (const XmlAttribute* a = find("gradient-color")) {
        drawable.mGradientColour = colour(a);
        record("gradient-color");
    }
    const XmlAttribute* gradientSize = find("gradient-size");
    drawable.mGradientSize = gradientSize ? static_cast<float>(number(gradientSize)) : 0.0f;
    drawable.mGradOutlineColour = NoColour;
    if (const XmlAttribute* a = find("grad-outline-color")) {
        drawable.mGradOutlineColour = colour(a);
        record("grad-outline-color");
    }
    const XmlAttribute* invertHover = find("grad-invert-hover");
    drawable.mGradInvertHover = invertHover ? boolean(invertHover) : false;
    const XmlAttribute* invertDirection = find("grad-invert-direction");
    drawable.mGradInvertDirection = invertDirection ? boolean(invertDirection) : false;

    if (const XmlAttribute* a = find("text"))
        drawable.SetText(text(a));
    // Its presence alone turns upper case on, whatever the value.
    if (find("uppercase"))
        drawable.mUppercase = 1;
    // The value may be a named constant, resolved before the grammar sees it. A missing attribute
    // gives the same centring as "c".
    const XmlAttribute* justify = find("text-justify");
    drawable.mJustification =
        justify ? GetJustificationFromAttribute(text(justify), drawable.mName) : juce::Justification::centred;
    // Text positions are fractions of the area, not of the drawable's own bounds: 50 in an area
    // 200 wide is stored as 0.25.
    if (const XmlAttribute* a = find("text-x"))
        drawable.mTextX = static_cast<float>(integer(a)) / areaWidth;
    if (const XmlAttribute* a = find("text-y"))
        drawable.mTextY = static_cast<float>(integer(a)) / areaHeight;
    if (const XmlAttribute* a = find("text-w"))
        drawable.mTextW = static_cast<float>(integer(a)) / areaWidth;
    if (const XmlAttribute* a = find("text-h"))
        drawable.mTextH = static_cast<float>(integer(a)) / areaHeight;

    // The font: the face, then a working copy at the drawable's current scale
    // that the size and style attributes change, stored last.
    if (const XmlAttribute* a = find("font"))
        drawable.SetFont(AFont::GetInstance().GetTypeface(text(a)));
    juce::Font font = drawable.GetFont();
    // The working copy must be taken after SetFont above, otherwise size and style would be
    // applied to the previous face.
    if (const XmlAttribute* a = find("fontsize"))
        font = font.withPointHeight(static_cast<float>(number(a)));
    if (const XmlAttribute* a = find("bold")) {
        const bool bold = boolean(a);
        if (bold) {
            // Bold is granted only if the face lists a style named exactly "bold" in any case;
            // "Bold Italic" alone does not count. Turning bold off needs no such check.
            const juce::StringArray styles = font.getAvailableStyles();
            bool found = false;
            for (const juce::String& available : styles)
                found = found || available.equalsIgnoreCase("bold");
            if (!found) {
                // The face whose styles were listed, not a placeholder such as "<Sans-Serif>".
                const juce::Typeface::Ptr face = font.getTypefacePtr();
                const juce::String faceName = face ? face->getName() : font.getTypefaceName();
                throw CException("Component: " + drawable.mName +
                                     ", bold type not available for the following font : " + faceName.toStdString() +
                                     "<Regular>" + " Available: [" + styles.joinIntoString(", ").toStdString() + "]",
                                 kAttributeWhere, __LINE__);
            }
        }
        font.setBold(bold);
    }
    if (const XmlAttribute* a = find("italic"))
        font.setItalic(boolean(a));
    if (const XmlAttribute* a = find("underline"))
        font.setUnderline(boolean(a));
    if (const XmlAttribute* a = find("resize-font"))
        drawable.mResizeFont = boolean(a);
    // Runs even when no font attribute was given, in which case the font just read is stored
    // again.
    drawable.SetFont(font);

    if (const XmlAttribute* a = find("text-color"))
        drawable.SetTextColour(colour(a));
    // The style name is passed as written, without constants being resolved, together with the
    // current skin.
    if (const XmlAttribute* a = find("text-color-style"))
        drawable.SetTextColourStyle(raw(a), context.mCurrentSkin);
    if (const XmlAttribute* a = find("text-display"))
        drawable.mTextDisplay = boolean(a);
    // Degrees to radians: 0.017453292 is pi / 180, so 90 becomes about 1.5708. std::atof evaluates
    // no expressions and gives 0 for text that is not a number.
    if (const XmlAttribute* a = find("text-rotate"))
        drawable.mTextRotation = static_cast<float>(std::atof(raw(a).c_str())) * 0.017453292f;

    const XmlAttribute* multiline = find("text-multiline");
    const XmlAttribute* fitted = find("text-fitted");
    // Only two true values conflict; naming both attributes is allowed as long as one is false.
    // Below, switching one mode on clears the other, which may still be set from an earlier parse.
    if (multiline && fitted && boolean(multiline) && boolean(fitted))
        throw CException("Component: " + drawable.mName + ", " + "text-multiline" + " and " + "text-fitted" +
                             " are exclusive.",
                         kAttributeWhere, __LINE__);
    if (multiline) {
        drawable.mTextMultiline = boolean(multiline);
        if (drawable.mTextMultiline)
            drawable.mTextFitted = false;
    } else if (fitted) {
        // -1 stands for "not given". A limit of 0 is stored, while a negative one leaves
        // mFittedMaxLines unchanged.
        int lines = -1;
        if (const XmlAttribute* a = find("fitted-max-lines"))
            lines = integer(a);
        drawable.mTextFitted = boolean(fitted);
        if (lines >= 0)
            drawable.mFittedMaxLines = lines;
        if (drawable.mTextFitted)
            drawable.mTextMultiline = false;
    }

    if (const XmlAttribute* a = find("border"))
        drawable.mBorder = boolean(a);
    // A colour or a thickness implies a border, and since both are read after "border" they win
    // over border="false".
    if (const XmlAttribute* a = find("border-color")) {
        drawable.mBorder = true;
        drawable.mBorderColour = colour(a);
    }
    if (const XmlAttribute* a = find("border-thickness")) {
        drawable.mBorder = true;
        drawable.mBorderThickness = perDrawableWidth(number(a));
    } else if (drawable.mBorder) {
        // A border without a thickness is one pixel wide. It is worked out anew at each parse
        // because the stored fraction depends on the drawable's width.
        drawable.mBorderThickness = perDrawableWidth(1.0);
    }
    const XmlAttribute* corners = find("rounded-corners");
    if (corners)
        drawable.mCorners = GetCornerFromAttribute(text(corners), elementName);
    // A size alone rounds all corners. If "rounded-corners" is present its choice stands, even
    // when it selected none.
    if (const XmlAttribute* a = find("rounded-corners-size")) {
        if (!corners)
            drawable.mCorners = kCornerAll;
        drawable.SetCornerSize(static_cast<float>(number(a)));
    }
    // The bottom edge is on unless switched off, unlike the gradient flags above, which default to
    // false.
    const XmlAttribute* borderBottom = find("border-bottom");
    drawable.mBorderBottom = borderBottom ? boolean(borderBottom) : true;
}

} // namespace Norvane::JuceNorvaneLib
