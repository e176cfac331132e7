#pragma once
// The digital workstation's UI builder: the plug-in's builder plus the
// screen's own skin elements "AdditiveWaveformDisplay", "kbdrangeselector",
// "kbdruler", "timesliceselector" and "timesliceline" (names compared
// exactly). Any other name builds nothing here, and the framework then ends
// the skin build with its own error. Message thread only.
#include "GUI/JucedUIBuilder.h"

#include <string>

namespace Norvane::Tyndal {

class Tyndal2UIBuilder : public WrapperLib::JucedUIBuilder {
  public:
    using WrapperLib::JucedUIBuilder::JucedUIBuilder;

    JuceNorvaneLib::DeclarativeUI::SmartComponent* BuildProductComponent(JuceNorvaneLib::DeclarativeUI::XmlNode* element,
                                                                        const std::string& title) override;
};

// Builds one of the five elements on any builder (the plug-in's, or a test
// builder); null for any other element name. Throws CException for a node
// without "title" and for the widgets' own skin errors.
JuceNorvaneLib::DeclarativeUI::SmartComponent* BuildTyndalComponent(JuceNorvaneLib::DeclarativeUI::XmlNode* element,
                                                                    JuceNorvaneLib::DeclarativeUI::UIBuilder& builder);

} // namespace Norvane::Tyndal
