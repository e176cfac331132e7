#pragma once
// The skin's processor-load meter ("cpumeter"): shows its parameter's value
// as a level from 0 to 10, one bar more per level (level 0 shows one bar).
// The bars are d = (width - 3) / 30 pixels wide with a gap of d between them,
// inset by d + 1 from the top-left corner, in the foreground colour over the
// background colour. In the plug-in it is bound to the internal "CPU"
// parameter, which the processor side updates about twice a second.
//
// Message thread only.
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"

#include <cstdint>
#include <string>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class UIBuilder;
}

class CpuMeter : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled {
  public:
    CpuMeter(const std::string& name, DeclarativeUI::UIBuilder& builder, int32_t paramId);
    ~CpuMeter() override;

    // Throws CException when the element names no parameter.
    static CpuMeter* Create(DeclarativeUI::XmlNode* node, const std::string& name, DeclarativeUI::UIBuilder& builder);

    // Shows the parameter's level from the start.
    void InitAfterAllGUILoaded(DeclarativeUI::SmartComponent* rootView) override;
    void PaintComponent(juce::Graphics& g) override;
    void UpdateViewFromModel(int32_t paramId) override;

    int32_t GetLevel() const { return mLevel; }

  private:
    int32_t mLevel = 0;
};

} // namespace Norvane::JuceNorvaneLib
