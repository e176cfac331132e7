#pragma once
// A five-point envelope ("envelopeeditor"): start level, two breakpoints, a
// sustain point and the release end, drawn as a glowing line over a faint
// gradient with a round handle on each point. Each point is bound to its time
// and level parameters (the start point to its level only); dragging a point
// writes them, any change of them redraws. Between the sustain point and the
// release runs a fixed sustain width of 0.2.
//
// Parameters, in order: l0; t1, l2; t3, l4; t5, l6; t7 (release); l8;
// the alternative release time; the mode (on at 1.0: the release shown is the
// alternative one).
//
// Message thread only.
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class UIBuilder;
}

struct EnvelopeEditorAttributes {
    int32_t mMousePrecision = -1;
    int32_t mFineMousePrecision = -5;
    bool mPoint5LevelLocked = false;
    juce::Colour mLineColour = juce::Colour(0x00000000);
};

class EnvelopeEditor : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled {
  public:
    static constexpr int kPoints = 5;
    static constexpr float kSustainWidth = 0.2f;
    static constexpr float kGrabDistanceSquared = 0.01f;

    EnvelopeEditor(const std::string& name, const EnvelopeEditorAttributes& attributes,
                   DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<uint32_t>& paramIds);
    ~EnvelopeEditor() override;

    static EnvelopeEditor* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                  DeclarativeUI::UIBuilder& builder);
    // Throws CException for a mouse precision of 0.
    static EnvelopeEditorAttributes ReadAttributes(DeclarativeUI::XmlNode* node, const std::string& name,
                                                   DeclarativeUI::UIBuilder& builder);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void PaintComponent(juce::Graphics& g) override;
    void ResizeSmartComponent() override;
    void UpdateViewFromModel(int32_t paramId) override;

    // Point 1 ... 5 in value units (time, level).
    juce::Point<float> GetPointValue(int point) const { return mPoints[static_cast<size_t>(point - 1)]; }
    juce::Point<int> ValueToPixel(juce::Point<float> value) const;
    juce::Point<float> PixelToValue(juce::Point<float> pixel) const;
    // 1 ... 5, or -1.
    int FindPointAt(juce::Point<float> value) const;
    int GetSelectedPoint() const { return mSelected; }
    int GetHandleDiameter() const { return mHandleDiameter; }

  private:
    int32_t IdAt(int index) const;
    float ValueOf(int index);
    void Write(int index, float value);
    void UpdatePoints();
    // The parameter indices of a point: its time (or -1) and its level.
    std::array<int, 2> IndicesOf(int point) const;
    bool Disabled() const;

    EnvelopeEditorAttributes mAttributes;
    std::array<juce::Point<float>, kPoints> mPoints{};
    int mSelected = -1;
    juce::Point<float> mDragMouse;
    juce::Point<float> mDragPoint;
    int32_t mPrecision = -1;
    int mHandleDiameter = 0;
};

} // namespace Norvane::JuceNorvaneLib
