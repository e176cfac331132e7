#pragma once
// A three-point modulation response ("modulation-curve"): a start point at
// x = 0, an end point at x = 1 and a free middle point that is the control
// point of a quadratic curve between them. Four parameters hold the start
// value, the middle point's x and y, and the end value; the user drags any
// point inside the unit square. Drawn over a background with two arrows as
// axes.
//
// Message thread only.
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class UIBuilder;
}

struct ModulationCurveAttribute {
    juce::Colour mBackgroundColour = juce::Colour(0x00000000);
    juce::Colour mArrowColour = juce::Colour(0x00000000);
    juce::Colour mLineColour = juce::Colour(0x00000000);
};

class ModulationCurve : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled {
  public:
    enum GrabbedPoint { kNone = -1, kStart = 1, kMiddle = 2, kEnd = 3 };
    // Squared normalised distance within which a press grabs a point.
    static constexpr float kGrabDistanceSquared = 0.02f;

    ModulationCurve(const std::string& name, const ModulationCurveAttribute& attributes,
                    DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<uint32_t>& paramIds);
    ~ModulationCurve() override;

    static ModulationCurve* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                   DeclarativeUI::UIBuilder& builder);
    static ModulationCurveAttribute ReadModulationCurveAttributes(DeclarativeUI::XmlNode* node,
                                                                  DeclarativeUI::UIBuilder& builder);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void PaintComponent(juce::Graphics& g) override;
    void UpdateViewFromModel(int32_t paramId) override;

    // Normalised to pixels and back.
    int X(float a) const;
    int Y(float b) const;
    juce::Point<float> Normalised(juce::Point<float> position) const;
    // Grabs the nearest point within reach and begins its gesture.
    int HitTestPoint(float a, float b);
    void SetCurvePoint(int point, float a, float b);

    int GetGrabbed() const { return mGrabbed; }
    float GetStart() const { return mStart; }
    float GetMiddleX() const { return mMiddleX; }
    float GetMiddleY() const { return mMiddleY; }
    float GetEnd() const { return mEnd; }

  private:
    int32_t IdAt(int index) const;
    float ValueOf(int index);
    void ReadCurvePoints();
    std::vector<int> IndicesOf(int point) const;
    bool Disabled() const;

    ModulationCurveAttribute mAttributes;
    float mStart = 0.0f;
    float mMiddleX = 0.0f;
    float mMiddleY = 0.0f;
    float mEnd = 0.0f;
    int mGrabbed = kNone;
    juce::Point<float> mDown;
    juce::Point<float> mGrabOrigin;
};

} // namespace Norvane::JuceNorvaneLib
