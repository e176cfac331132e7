#pragma once
// One cycle of a periodic shape ("waveformdisplay"): 0 sine, 1 triangle, 2
// rising ramp, 3 falling ramp, 4 square, chosen by the parameter named
// "WaveForm" (value x 4) and shifted by the parameter named "Phase". The curve
// is computed per pixel column and drawn glowing over its filled area, with
// the centre axes in "axis-color". "centered" also picks the phase convention
// of each shape.
//
// Message thread only.
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class UIBuilder;
}

class WaveformDisplay : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled {
  public:
    enum Shape : int32_t { kSine, kTriangle, kRisingRamp, kFallingRamp, kSquare, kShapeCount };

    // Throws std::runtime_error for lists of different sizes.
    WaveformDisplay(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                    const std::vector<uint32_t>& paramIds, const std::vector<std::string>& paramNames);
    ~WaveformDisplay() override;

    static WaveformDisplay* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                   DeclarativeUI::UIBuilder& builder);

    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(int32_t paramId) override;
    void PaintComponent(juce::Graphics& g) override;

    // The value (-1 to 1) of a shape at t (0 to 1) with phase p; 0 outside the table.
    static float ShapeValue(int32_t shape, float t, float phase, bool centered);

    int32_t GetShape() const { return mShape; }
    float GetPhase() const { return mPhase; }
    void SetWaveColour(juce::Colour colour) { mWaveColour = colour; }
    void SetAxisColour(juce::Colour colour) { mAxisColour = colour; }
    void SetCentered(bool centered) { mCentered = centered; }

  private:
    std::map<uint32_t, std::string> mParamNames;
    float mPhase = 0.0f;
    int32_t mShape = kSine;
    juce::Colour mAxisColour{0xff000000};
    juce::Colour mWaveColour{0xff7f0000};
    bool mCentered = true;
    int32_t mReferenceHeight = 0;
};

} // namespace Norvane::JuceNorvaneLib
