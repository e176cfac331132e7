/*
 * Keeps named colours and per-skin style colours in two maps and turns colour texts into
 * juce::Colour values. The attribute readers end in ParseColourAttribute, which resolves constants
 * and hands the text to ParseColour, where names are tried before hexadecimal digits. Named
 * colours are usable from construction on, while a skin's styles can be looked up only after
 * LoadSkinFromXml has read them.
 */
#include "LookAndFeel/AColour.h"

#include "DeclarativeUI/UIBuilderUtils.h"

#include "CException.h"
#include "CLog.h"
#include "xml_tools.h"

#include <cstdint>

namespace Norvane::JuceNorvaneLib {

namespace {

// Location given to the CException that ParseColour builds by hand.
constexpr const char* kParseWhere = "Norvane::JuceNorvaneLib::AColour::ParseColour";

struct NamedDefault {
    const char* mName;
    uint32_t mArgb;
};

// Values are AARRGGBB, so sc-hover, with alpha 00, is fully transparent. These keys are the whole
// set: SetColour overwrites entries but adds none.
constexpr NamedDefault kDefaults[] = {
    {"combobox-text", 0xFFFFFFFF},
    {"combobox-bg", 0xFF050505},
    {"popupmenu-bg", 0xFF2A2F39},
    {"popupmenu-active-bg", 0xFFD3D3D3},
    {"popupmenu-text", 0xFFD3D3D3},
    {"popupmenu-active-text", 0xFF2A2F39},
    {"label-passive", 0xFF7AACDE},
    {"label-active-blue", 0xFFBFDFFF},
    {"label-active-orange", 0xFFFF9900},
    {"bg-darkblue", 0xFF0F1D2A},
    {"flintel-darkgrey", 0xFF1A1A1A},
    {"flintel-grey", 0xFFD1D1D1},
    {"flintel-blue", 0xFF008FF7},
    {"sc-default-text", 0xFF000000},
    {"sc-hover", 0x00FFFFFF},
    {"window-bg", 0xFF2B2B2B},
    {"window-title-text", 0xFFB3B3B3},
    {"window-title-text-inactive", 0xFFB3B3B3},
    {"window-title-bg", 0xFF2B2B2B},
};

// Reads the leading hexadecimal number as std::stoul does (leading spaces and
// a 0x prefix allowed, the rest ignored); throws std::invalid_argument when
// the text does not start with one.
uint32_t HexValue(const std::string& text)
{
    // ParseColour passes at most eight digits, which fit 32 bits, so the cast loses nothing for
    // its texts.
    return static_cast<uint32_t>(std::stoul(text, nullptr, 16));
}

} // namespace

AColour::AColour()
{
    for (const NamedDefault& entry : kDefaults)
        mColours.emplace(entry.mName, juce::Colour(entry.mArgb));
}

AColour::~AColour() = default;

void AColour::SetColour(const std::string& name, juce::Colour colour)
{
    // A lookup with find, since operator[] would silently add a misspelt name.
    const auto found = mColours.find(name);
    if (found == mColours.end())
        NV_THROW("Colour " + name + " not defined.");
    found->second = colour;
}

juce::Colour AColour::GetColour(const std::string& name) const
{
    const auto found = mColours.find(name);
    if (found != mColours.end())
        return found->second;
    NV_LOG("gui", kLogError, "Colour ", name, " not found.");
    // Callers get a colour in any case, so a wrong name shows up on screen instead of stopping a
    // paint.
    return juce::Colour(0xFFFF0000);
}

juce::Colour AColour::GetSkinColour(const std::string& skin, const std::string& style) const
{
    // at() throws for an unknown skin, where operator[] could not be used on a const map.
    const auto& styles = mSkins.at(skin);
    if (styles.empty())
        NV_THROW("This skin doesn't exist");
    const auto found = styles.find(style);
    if (found == styles.end())
        NV_THROW("This font style doesn't exist");
    return found->second;
}

void AColour::LoadSkinFromXml(const DeclarativeUI::XmlNode* skin, const DeclarativeUI::UIBuilderContext& context)
{
    const std::string skinName = XmlTools::AttributeValue(skin->first_attribute("name"));
    for (const DeclarativeUI::XmlNode* style = skin->first_node("style"); style; style = style->next_sibling()) {
        // Comments and text between the elements are passed over.
        if (style->type() != rapidxml::node_element)
            continue;
        const DeclarativeUI::XmlAttribute* name = style->first_attribute("name");
        XmlTools::RequireAttribute(name, __FILE__, __LINE__, "name", "");
        // Parsed before mSkins is touched: a malformed colour throws without leaving an entry for
        // this style, though styles read earlier stay.
        const juce::Colour colour = GetColourAttribute(style->first_attribute("color"), context);
        // A style declared twice keeps its last colour.
        mSkins[skinName][XmlTools::AttributeValue(name)] = colour;
    }
}

juce::Colour AColour::ParseColour(const std::string& text)
{
    // White doubles as the "not found" answer of findColourForName, so a result of white proves
    // nothing and the name "white" needs its own test below.
    const juce::Colour white(0xFFFFFFFF);
    const juce::Colour named = juce::Colours::findColourForName(juce::String::fromUTF8(text.c_str()), white);
    if (named != white)
        return named;
    if (text == "white")
        return white;
    // The prefix must not count as digits: "0xFF9900" has eight characters but six digits, so it
    // is read as RGB and becomes FFFF9900. "80FF9900" has eight digits and keeps its alpha of 80.
    const bool prefixed = text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const size_t digits = prefixed ? text.size() - 2 : text.size();
    if (digits == 6)
        return HexToRgb(text);
    if (digits == 8)
        return HexToArgb(text);
    // Reached for lengths such as the three digits of "F90", which is not expanded.
    throw CException("Attribute color malformed " + text, kParseWhere, __LINE__);
}

juce::Colour AColour::ParseColourAttribute(const DeclarativeUI::XmlAttribute* attribute,
                                           const DeclarativeUI::TextConstants& constants)
{
    if (!attribute)
        NV_THROW("Attribute color empty - should be tested before calling function");
    return ParseColour(DeclarativeUI::ResolveConstant(XmlTools::AttributeValue(attribute), constants));
}

juce::Colour AColour::GetColourAttribute(const DeclarativeUI::XmlAttribute* attribute,
                                         const DeclarativeUI::UIBuilderContext& context)
{
    return ParseColourAttribute(attribute, context.mConstants);
}

juce::Colour AColour::GetMandatoryColourAttribute(const std::string& name, const DeclarativeUI::XmlNode* element,
                                                  const DeclarativeUI::XmlNode* style,
                                                  const DeclarativeUI::TextConstants& constants,
                                                  const std::string& context)
{
    const DeclarativeUI::XmlAttribute* attribute = DeclarativeUI::FindAttribute(name, element, style);
    XmlTools::RequireAttribute(attribute, __FILE__, __LINE__, name, context);
    return ParseColourAttribute(attribute, constants);
}

juce::Colour AColour::GetOptionalColourAttribute(const std::string& name, const DeclarativeUI::XmlNode* element,
                                                 const DeclarativeUI::XmlNode* style, juce::Colour defaultColour,
                                                 const DeclarativeUI::TextConstants& constants)
{
    const DeclarativeUI::XmlAttribute* attribute = DeclarativeUI::FindAttribute(name, element, style);
    // The default stands in for an absent attribute only; one that is present but malformed still
    // throws.
    return attribute ? ParseColourAttribute(attribute, constants) : defaultColour;
}

juce::Colour AColour::HexToArgb(const std::string& text)
{
    return juce::Colour(HexValue(text));
}

juce::Colour AColour::HexToRgb(const std::string& text)
{
    // The mask drops whatever lies above RRGGBB before full alpha is set.
    return juce::Colour(0xFF000000u | (HexValue(text) & 0x00FFFFFFu));
}

} // namespace Norvane::JuceNorvaneLib
