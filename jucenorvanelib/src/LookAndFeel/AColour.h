#pragma once
// The interface's named colours and the per-skin style colours, with the one
// parser of colour texts that every skin attribute goes through.
//
// The named colours are a fixed set of 19 names with built-in defaults that a
// skin's look-and-feel node may override; no other name can be added. Skin
// styles map a skin name and a style name to one colour.
//
// Message thread only; creation and deletion of the instance are guarded by
// the singleton's mutex. The look-and-feel deletes it at user-interface
// shutdown, so a later start begins again from the defaults.
#include "DeclarativeUI/UIBuilderContext.h"

#include "CSingleton.h"

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <string>

namespace Norvane::JuceNorvaneLib {

class AColour : public CSingleton<AColour> {
  public:
    AColour();
    ~AColour() override;

    // Overwrites an existing named colour; an unknown name throws CException
    // "Colour <name> not defined." and changes nothing.
    void SetColour(const std::string& name, juce::Colour colour);
    // An unknown name is logged ("gui", error) on every call and gives opaque red.
    juce::Colour GetColour(const std::string& name) const;
    // Throws std::out_of_range for a skin never loaded, CException for a style
    // the skin does not declare.
    juce::Colour GetSkinColour(const std::string& skin, const std::string& style) const;
    // Adds the styles of one "skin" element: its first "style" child and every
    // element after it, each with a required "name" and a "color" attribute.
    void LoadSkinFromXml(const DeclarativeUI::XmlNode* skin, const DeclarativeUI::UIBuilderContext& context);

    const std::map<std::string, juce::Colour>& GetNamedColours() const { return mColours; }

    // Colour text: a JUCE colour name (other than white), "white", or 6 (RGB,
    // opaque) or 8 (ARGB) hexadecimal digits with an optional 0x prefix. Any
    // other length throws CException "Attribute color malformed <text>"; text
    // that is not hexadecimal throws std::invalid_argument.
    static juce::Colour ParseColour(const std::string& text);
    // The attribute's value with the constants resolved, then parsed. A null
    // attribute throws CException.
    static juce::Colour ParseColourAttribute(const DeclarativeUI::XmlAttribute* attribute,
                                             const DeclarativeUI::TextConstants& constants);
    static juce::Colour GetColourAttribute(const DeclarativeUI::XmlAttribute* attribute,
                                           const DeclarativeUI::UIBuilderContext& context);
    // Looked up on the element, then on its predefined style.
    static juce::Colour GetMandatoryColourAttribute(const std::string& name, const DeclarativeUI::XmlNode* element,
                                                    const DeclarativeUI::XmlNode* style,
                                                    const DeclarativeUI::TextConstants& constants,
                                                    const std::string& context);
    static juce::Colour GetOptionalColourAttribute(const std::string& name, const DeclarativeUI::XmlNode* element,
                                                   const DeclarativeUI::XmlNode* style, juce::Colour defaultColour,
                                                   const DeclarativeUI::TextConstants& constants);
    // The text as one hexadecimal number: AARRGGBB, or its low RRGGBB at full alpha.
    static juce::Colour HexToArgb(const std::string& text);
    static juce::Colour HexToRgb(const std::string& text);

  private:
    std::map<std::string, juce::Colour> mColours;
    std::map<std::string, std::map<std::string, juce::Colour>> mSkins;
};

} // namespace Norvane::JuceNorvaneLib
