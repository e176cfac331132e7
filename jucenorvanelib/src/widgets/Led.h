#pragma once
// The skin's lamp ("led"): a widget bound to one parameter whose value (0 to 1)
// is its brightness. With an "image" the picture is drawn over the whole
// widget at that opacity; without, a disc in the background colour holds an
// inner disc in the foreground colour whose alpha follows the value. Nothing
// is drawn before the parameter has notified a first value.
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

class Led : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled {
  public:
    Led(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId);
    ~Led() override;

    // Throws CException for an image that does not load.
    static Led* Create(DeclarativeUI::XmlNode* node, const std::string& name, DeclarativeUI::UIBuilder& builder);

    void PaintComponent(juce::Graphics& g) override;
    void UpdateViewFromModel(int32_t paramId) override;
    // "On" from half its brightness up, else "Off" (the skin's value text format first).
    std::string GetShownValueText() override;

    // The alpha byte of the inner disc for a value.
    static uint8_t InnerAlpha(float value);

  private:
    bool mValueReceived = false;
};

} // namespace Norvane::JuceNorvaneLib
