/*
 * Turns colour text from skin elements into juce colours and looks colours up by name or by skin
 * and style. GetColourAttribute resolves constants in the text first, then tries it as a colour
 * name, then as hexadecimal digits through HexToArgb.
 */
#include "DeclarativeUI/PendingAColour.h"

#include "CException.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "xml_tools.h"

namespace Norvane::JuceNorvaneLib {

juce::Colour AColour::GetColour(const std::string& name)
{
    return name == "sc-default-text" ? juce::Colour(0xFF000000u) : juce::Colour(0xFFFF0000u);
}

juce::Colour AColour::GetSkinColour(const std::string& skin, const std::string& style)
{
    const auto& styles = mSkins.at(skin);
    if (styles.empty())
        NV_THROW("This skin doesn't exist");
    const auto found = styles.find(style);
    if (found == styles.end())
        NV_THROW("This font style doesn't exist");
    return found->second;
}

juce::Colour AColour::HexToArgb(const std::string& text)
{
    // Base 16 accepts an optional 0x, so "0x80FF0000" and "80FF0000" give the same colour.
    return juce::Colour(static_cast<juce::uint32>(std::stoul(text, nullptr, 16)));
}

juce::Colour AColour::GetColourAttribute(const DeclarativeUI::XmlAttribute* attribute,
                                         const DeclarativeUI::UIBuilderContext& context)
{
    if (!attribute)
        NV_THROW("Attribute color empty - should be tested before calling function");
    const std::string text = DeclarativeUI::ResolveConstant(XmlTools::AttributeValue(attribute), context.mConstants);
    // White doubles as the "not found" answer, so a white result is settled by comparing the text
    // itself below.
    const juce::Colour named = juce::Colours::findColourForName(text, juce::Colours::white);
    if (named != juce::Colours::white)
        return named;
    if (text == "white")
        return juce::Colours::white;
    const bool prefix = text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const size_t digits = text.size() - (prefix ? 2 : 0);
    // Six digits leave the alpha byte zero: "FF8000" parses to 0x00FF8000, which would be
    // invisible without the full alpha set here.
    if (digits == 6)
        return HexToArgb(text).withAlpha(static_cast<juce::uint8>(255));
    if (digits == 8)
        return HexToArgb(text);
    NV_THROW("Attribute color malformed " + text);
}

} // namespace Norvane::JuceNorvaneLib
