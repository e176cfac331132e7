#pragma once
// The sampling workstation's UI builder: the plug-in's builder plus the
// workstation's own skin elements (the instrument browser and its list, the
// waveform views and markers editor, the beat grid and sequencer chainer,
// the time-synthesis envelope editor, the loaders, the drop target, the
// hidden keyboard and the GUI-loaded notifier). Element names are compared exactly, case included; any other
// name gives nothing, so the framework's own table decides.
// Message thread only.
#include "GUI/JucedUIBuilder.h"

#include <string>

namespace Norvane {

class PalmyreUIBuilder : public WrapperLib::JucedUIBuilder {
  public:
    using WrapperLib::JucedUIBuilder::JucedUIBuilder;

    // Throws CException "Attribute (title) required not defined" for a node
    // without title; failures of the created components propagate unchanged.
    JuceNorvaneLib::DeclarativeUI::SmartComponent* BuildProductComponent(JuceNorvaneLib::DeclarativeUI::XmlNode* element,
                                                                        const std::string& title) override;
};

} // namespace Norvane
