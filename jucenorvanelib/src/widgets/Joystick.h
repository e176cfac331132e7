#pragma once
// A stick that edits two parameters at once ("joystick"): X and Y follow a
// drag anywhere on the widget, and the widget shows the frame of an image
// strip of n x n stick positions nearest to (X, Y). "rotate" turns the grid
// by 45 degrees for a diamond-shaped control. Ctrl or the right button drags
// finely; a double click puts both parameters back to their defaults.
//
// Parameters, in skin order: X, Y. Message thread only.
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"

#include "math/mapping/Mapping.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class UIBuilder;
} // namespace DeclarativeUI

struct JoystickAttributes {
    std::string mImagePath;
    int32_t mFrameCount = 0;
    MappingTools::Mapping mMapping;
    bool mCustomMapping = false;
    int32_t mPrecision = -1;
    bool mRotate = false;
};

class Joystick : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled {
  public:
    // Full range, in pixels of drag.
    static constexpr float kSensitivity = 250.0f;
    static constexpr float kFineSensitivity = 4000.0f;

    // Throws CException with fewer than two parameters.
    Joystick(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
             const std::vector<uint32_t>& paramIds, const JoystickAttributes& attributes);
    ~Joystick() override;

    // Element "joystick". Throws CException on a skin error or an image that
    // cannot be found.
    static Joystick* Create(DeclarativeUI::XmlNode* node, const std::string& name, DeclarativeUI::UIBuilder& builder);
    // Reads the element, then its predefined style. Throws as Create.
    static JoystickAttributes ReadAttributes(const DeclarativeUI::XmlNode* node, DeclarativeUI::UIBuilder& builder);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void PaintComponent(juce::Graphics& g) override;
    // Takes the size of the attribute's current frame where the skin gave none.
    void ImageAttributeChanged(const std::string& attribute);
    // A drag offset in pixels onto the X and Y axes (Y upward).
    juce::Point<float> TransformDelta(juce::Point<int> delta) const;

    void UpdateViewFromModel(int32_t paramId) override;
    // The value of X (binding 0) or Y (binding 1) through its display mapping.
    std::string GetParamValueText(int32_t paramId) override;

    // The frame (from 1) nearest to the normalised (x, y).
    int32_t ComputeFrame(float x, float y) const;
    int32_t GetFrame() const { return mFrame; }
    int32_t GetFrameCount() const { return mFrameCount; }
    const MappingTools::Mapping& GetDisplayMapping(size_t axis) const { return axis == 0 ? mMappingX : mMappingY; }

  private:
    IParameterController& Axis(size_t axis) { return *GetBindings()[axis].mController; }
    bool LearnActive() const;

    int32_t mFrameCount;
    int32_t mFrame = 1;
    bool mRotate;
    float mGuiOldValueNormalizedX = 0.0f;
    float mGuiOldValueNormalizedY = 0.0f;
    MappingTools::Mapping mMappingX;
    MappingTools::Mapping mMappingY;
};

} // namespace Norvane::JuceNorvaneLib
