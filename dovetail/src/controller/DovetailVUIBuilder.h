#pragma once
// The west-coast synthesizer's UI builder: the plug-in's builder plus the
// instrument's own skin elements "gravity-mod" (the gravity screen) and
// "cable-viewer" (the 3-D patch panel). Every other element is the
// framework's or nothing. Message thread only.
#include "GUI/JucedUIBuilder.h"
#include "GravityModulator.h"

#include <string>

namespace Norvane::DovetailV {

class DovetailVUIBuilder : public WrapperLib::JucedUIBuilder {
  public:
    using WrapperLib::JucedUIBuilder::JucedUIBuilder;

    JuceNorvaneLib::DeclarativeUI::SmartComponent* BuildProductComponent(JuceNorvaneLib::DeclarativeUI::XmlNode* element,
                                                                        const std::string& title) override;

    // The gravity screen's look from the node, each attribute taken from the
    // node, else from its predefined style. Absent colours are 0, absent
    // numbers keep the record's defaults.
    SGravityModulatorAttribute ReadGravityLook(const JuceNorvaneLib::DeclarativeUI::XmlNode* element);

  private:
    JuceNorvaneLib::DeclarativeUI::SmartComponent* BuildGravityModulator(JuceNorvaneLib::DeclarativeUI::XmlNode* element,
                                                                        const std::string& name);
};

} // namespace Norvane::DovetailV
