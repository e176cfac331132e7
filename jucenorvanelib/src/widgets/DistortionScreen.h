#pragma once
// The transfer curve of a distortion ("distortion-screen"): an S-shaped
// hyperbolic tangent whose steepness follows the drive parameter, drawn in
// "fg-color" over four "bg-color" tiles split by a cross-shaped gap as wide
// as the line. No mouse input of its own.
//
// Message thread only.
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilder.h"

#include <cstdint>
#include <string>

namespace Norvane::JuceNorvaneLib {

class DistortionScreen : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled {
  public:
    DistortionScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                     int32_t paramId);
    ~DistortionScreen() override;

    // "distortion-screen": the parameter attributes; the first id is the drive.
    static DistortionScreen* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                    DeclarativeUI::UIBuilder& builder);

    void PaintComponent(juce::Graphics& g) override;
    // Only the line width follows the view's scale; the children keep their places.
    void ResizeSmartComponent() override;
    void UpdateViewFromModel(int32_t paramId) override;

    // The curve's steepness at a drive value: the drive table interpolated, 1 to 6.
    static float DriveFactor(float value);
    // The curve's y at column i of a widget w wide and h high, for a line width.
    static float CurveY(int i, int width, int height, float lineWidth, float k);

    float GetValue() const { return mValue; }
    float GetLineWidth() const { return mLineWidth; }

  private:
    int32_t mParamId;
    float mLineWidth = 3.0f;
    float mValue = 0.0f;
};

} // namespace Norvane::JuceNorvaneLib
