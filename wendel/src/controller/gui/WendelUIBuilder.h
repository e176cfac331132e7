#pragma once
// The eight-voice synthesizer's UI builder: the plug-in's builder plus the
// components "galaxy-screen" (the LFO display) and "stepslider". Other
// components are not built here. Message thread only.
#include "GUI/JucedUIBuilder.h"

#include <string>

namespace Norvane::Wendel {

// The product label (product 7) whose content and skin files pick this builder.
inline constexpr const char* kWendelLabel = "Wendel Zorv3";

class WendelUIBuilder : public WrapperLib::JucedUIBuilder {
  public:
    using WrapperLib::JucedUIBuilder::JucedUIBuilder;

    JuceNorvaneLib::DeclarativeUI::SmartComponent*
    BuildProductComponent(JuceNorvaneLib::DeclarativeUI::XmlNode* element, const std::string& title) override;
};

// The two elements over any builder (tests use their own builder); null for another element.
JuceNorvaneLib::DeclarativeUI::SmartComponent*
BuildWendelComponent(JuceNorvaneLib::DeclarativeUI::XmlNode* element, JuceNorvaneLib::DeclarativeUI::UIBuilder& builder);

} // namespace Norvane::Wendel
