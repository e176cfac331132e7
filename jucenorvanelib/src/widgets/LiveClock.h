#pragma once
// One normalised parameter shown as the hand of a round clock ("liveclock"):
// 0 points to 12 o'clock and the hand turns clockwise, a full turn for 0 to 1.
// Behind the hand a fading trail of the last 16 positions makes a moving
// phase look like a sweeping hand. It repaints only on parameter changes.
//
// Message thread only.
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"

#include <cstdint>
#include <deque>
#include <string>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class UIBuilder;
}

class LiveClock : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled {
  public:
    static constexpr size_t kHistorySize = 16;

    LiveClock(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId);
    ~LiveClock() override;

    static LiveClock* Create(DeclarativeUI::XmlNode* node, const std::string& name, DeclarativeUI::UIBuilder& builder);

    void UpdateViewFromModel(int32_t paramId) override;
    void PaintComponent(juce::Graphics& g) override;

    // Radians clockwise from 12 o'clock, newest first.
    const std::deque<float>& GetAngles() const { return mAngles; }

  private:
    std::deque<float> mAngles;
};

} // namespace Norvane::JuceNorvaneLib
