#pragma once
// The velocity-curve editor of the older piano screens ("velocitycurveeditor"
// in their instrument slots): the legacy curve editor bound to its
// parameters both ways, with a fading vertical line under the curve at each
// played velocity.
//
// Parameters, in order: 128 per-note velocity parameters (a value in (0, 1]
// lights a line), the point count (count / maximum points), then x and y of
// each point in pairs; the number of pairs is the maximum number of points.
// Edits write without notification; changes from elsewhere move the points
// and write nothing back.
//
// Message thread only.
#include "DeclarativeUI/IViewControlled.h"
#include "widgets/vestrin1/DeprecatedBasicCurveEditor.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class UIBuilder;
}

class DeprecatedVelocityCurveEditor : public DeprecatedBasicCurveEditor,
                                      public DeclarativeUI::IViewControlled,
                                      public juce::Timer {
  public:
    static constexpr int kVelocities = 128;
    static constexpr int kGlowTicks = 20;
    static constexpr int kTimerMs = 60;

    // Throws CException for fewer than 129 ids or an odd number of point ids.
    DeprecatedVelocityCurveEditor(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                  const std::vector<int32_t>& paramIds, bool xOrderConstraint, bool firstXAxisFixed,
                                  bool lastXAxisFixed, int gapSize);
    ~DeprecatedVelocityCurveEditor() override;

    static DeprecatedVelocityCurveEditor* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                                 DeclarativeUI::UIBuilder& builder);

    void mouseDown(const juce::MouseEvent& event) override;
    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void OnPointDragged(int index, juce::Point<int> position) override;
    void OnPointPressed(int index, const juce::MouseEvent& event) override;
    void UpdateViewFromModel(int32_t paramId) override;
    void timerCallback() override;

    void SendPointsToParameters();
    // Normalised (x, y), y upward. Throws CException for an empty list or more
    // points than the editor holds; nothing changes then.
    void SetPoints(const std::vector<std::pair<float, float>>& points);
    std::vector<std::pair<float, float>> GetPoints() const;

    int GetGlowCounter(int velocity) const { return mGlowCounters[static_cast<size_t>(velocity)]; }

  private:
    // The usable span of an axis: its size less the handle, 0 when the handle fills it.
    static int Span(int size, int pointSize) { return size > pointSize ? size - pointSize : 0; }
    void Write(int32_t id, float value);
    float Read(int32_t id);

    int32_t mCountParamId;
    std::vector<int32_t> mPointParamIds;
    std::vector<int32_t> mVelocityParamIds;
    std::vector<int> mGlowCounters;
    std::vector<float> mGlowValues;
};

} // namespace Norvane::JuceNorvaneLib
