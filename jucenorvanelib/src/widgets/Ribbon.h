#pragma once
// The skin's touch strip ("ribbon"): a horizontal strip bound to one parameter
// that rests at 0.5, as a pitch-bend ribbon does. The press point stands for
// the middle; moving right or left of it moves the value up or down over the
// marker's travel (the strip's width less the marker's), and the release sends
// 0.5 again. The marker image shows the position while the value changes and
// disappears one second after the last change; a drag that goes on after that
// measures from the middle of the travel. A strip without travel (no marker,
// or a marker as wide as the strip) writes nothing while dragged.
//
// Message thread only.
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <string>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class UIBuilder;
}

class Ribbon : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled, public juce::Timer {
  public:
    static constexpr int kMarkerMs = 1000;

    Ribbon(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId);
    ~Ribbon() override;

    // Throws CException without "image", and for an image that does not load.
    static Ribbon* Create(DeclarativeUI::XmlNode* node, const std::string& name, DeclarativeUI::UIBuilder& builder);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void PaintComponent(juce::Graphics& g) override;
    void UpdateViewFromModel(int32_t paramId) override;
    void timerCallback() override;

    bool IsMarkerShown() const { return mShown; }
    int GetPressX() const { return mPressX; }

  private:
    // The width the marker can move over; 0 without a marker image.
    int Travel();
    int Centre(int travel) const { return mPressX >= 0 ? mPressX : travel / 2; }

    bool mShown = false;
    int mPressX = -1;
};

} // namespace Norvane::JuceNorvaneLib
