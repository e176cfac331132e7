#pragma once
// The FM synthesizer's UI builder: the plug-in's builder plus the screen's
// own skin elements (components and actions of OperonElements). Element
// names are compared exactly; any other name falls back to the plug-in's
// builder, then to nothing. Message thread only.
#include "GUI/JucedUIBuilder.h"

#include <string>

namespace Norvane::Operon {

// The product label whose content and skin files pick this builder.
inline constexpr const char* kOperonLabel = "Operon Zorv";

class OperonUIBuilder : public WrapperLib::JucedUIBuilder {
  public:
    using WrapperLib::JucedUIBuilder::JucedUIBuilder;

    JuceNorvaneLib::DeclarativeUI::SmartComponent*
    BuildProductComponent(JuceNorvaneLib::DeclarativeUI::XmlNode* element, const std::string& title) override;
    JuceNorvaneLib::DeclarativeUI::ISmartComponentListener*
    BuildProductAction(JuceNorvaneLib::DeclarativeUI::XmlNode* element, const std::string& title) override;
};

} // namespace Norvane::Operon
