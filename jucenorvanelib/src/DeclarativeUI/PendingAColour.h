#pragma once
// TEMPORARY stand-in for the named-colour table that is being built on another
// branch; removed when that lands. Only what the drawables call.
#include "CSingleton.h"
#include "DeclarativeUI/UIBuilderContext.h"

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <string>

namespace Norvane::JuceNorvaneLib {

class AColour : public CSingleton<AColour> {
  public:
    juce::Colour GetColour(const std::string& name);
    juce::Colour GetSkinColour(const std::string& skin, const std::string& style);
    static juce::Colour HexToArgb(const std::string& text);
    static juce::Colour GetColourAttribute(const DeclarativeUI::XmlAttribute* attribute,
                                           const DeclarativeUI::UIBuilderContext& context);
    std::map<std::string, std::map<std::string, juce::Colour>> mSkins;
};

} // namespace Norvane::JuceNorvaneLib
