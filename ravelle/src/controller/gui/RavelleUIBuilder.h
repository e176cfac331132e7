#pragma once
// The matrix synthesizer's UI builder: the plug-in's builder plus the shared
// component "multimodulations" (the modulation caches, owned here) and the
// component "modulations-dest-panel". Other shared elements are refused and
// other components are not built here. Message thread only.
#include "GUI/JucedUIBuilder.h"

#include <memory>
#include <string>

namespace Norvane::JuceNorvaneLib {
class MultiModulationsCache;
}

namespace Norvane::Ravelle {

// The product label (product 13) whose content and skin files pick this builder.
inline constexpr const char* kRavelleLabel = "Ravelle Zorv2";

class RavelleUIBuilder : public WrapperLib::JucedUIBuilder {
  public:
    RavelleUIBuilder(JuceNorvaneLib::IPresetManager* presetManager,
                     JuceNorvaneLib::IMidiAssignmentManager* midiAssignmentManager,
                     JuceNorvaneLib::DeclarativeUI::ViewComp* rootView, int32_t slot);
    ~RavelleUIBuilder() override;

    bool BuildProductSharedComponent(JuceNorvaneLib::DeclarativeUI::XmlNode* element) override;
    JuceNorvaneLib::DeclarativeUI::SmartComponent*
    BuildProductComponent(JuceNorvaneLib::DeclarativeUI::XmlNode* element, const std::string& title) override;

    JuceNorvaneLib::MultiModulationsCache* GetModulations() const { return mModulations.get(); }

  private:
    std::unique_ptr<JuceNorvaneLib::MultiModulationsCache> mModulations;
};

// The two elements over any builder (tests use their own builder). The
// caches' links take the builder's preset manager as the controller sees it.
std::unique_ptr<JuceNorvaneLib::MultiModulationsCache>
BuildMultiModulations(JuceNorvaneLib::DeclarativeUI::XmlNode* element,
                      JuceNorvaneLib::DeclarativeUI::UIBuilder& builder);
JuceNorvaneLib::DeclarativeUI::SmartComponent*
BuildRavelleComponent(JuceNorvaneLib::DeclarativeUI::XmlNode* element, JuceNorvaneLib::DeclarativeUI::UIBuilder& builder,
                      JuceNorvaneLib::MultiModulationsCache* modulations);

} // namespace Norvane::Ravelle
