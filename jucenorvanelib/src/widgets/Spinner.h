#pragma once
// A busy indicator ("spinner"): the skin text (typically one glyph of the
// icon font) turns about its centre while the widget spins and is visible,
// one full turn per "period" seconds at 20 ms per step. Slot "SetSpinning"
// (int) starts and stops it; stopping returns the glyph upright.
//
// Message thread only.
#include "DeclarativeUI/SmartComponent.h"

#include <juce_events/juce_events.h>

#include <string>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class UIBuilder;
}

class Spinner : public DeclarativeUI::SmartComponent, public juce::Timer {
  public:
    static constexpr int kTickMs = 20;

    // Throws CException for a period of 0 or less.
    Spinner(const std::string& name, float period);
    ~Spinner() override;

    // Throws CException without "period".
    static Spinner* Create(DeclarativeUI::XmlNode* node, const std::string& name, DeclarativeUI::UIBuilder& builder);

    void visibilityChanged() override;
    void timerCallback() override;

    void SetSpinning(int spinning);
    bool IsSpinning() const { return mSpinning; }
    float GetAngleStep() const { return mAngleStep; }
    float GetAngle() const { return mTextRotation; }

  private:
    bool mSpinning = true;
    float mAngleStep;
};

} // namespace Norvane::JuceNorvaneLib
