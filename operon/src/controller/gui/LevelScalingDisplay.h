#pragma once
// The FM screen's two small displays:
// - OperonOriginalLevelScaling ("operonoriginallvlscl"): an operator's
//   keyboard level scaling drawn as a break point at the centre with one of
//   four shapes on each side (0 rising line, 1 rising quarter ellipse,
//   2 falling quarter ellipse, 3 falling line; "rising" towards the centre),
//   and the break point's note written above. Display only.
// - OperonVuMeter ("operonvumeter"): a vertical column of 15 glowing bars,
//   the framework's level meter with its own paint.
// Message thread only.
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilder.h"
#include "widgets/VuMeter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::Operon {

namespace UI = Norvane::JuceNorvaneLib::DeclarativeUI;

class OperonOriginalLevelScaling : public UI::SmartComponent, public UI::IViewControlled {
  public:
    static constexpr const char* kElementName = "operonoriginallvlscl";

    // Parameters: break point, left curve type, right curve type; any other
    // count throws CException.
    OperonOriginalLevelScaling(const std::string& name, UI::IParameterControllerGenerator* generator,
                               const std::vector<uint32_t>& paramIds);
    ~OperonOriginalLevelScaling() override;

    void UpdateViewFromModel(int32_t paramId) override;
    void PaintComponent(juce::Graphics& g) override;
    void UpdateAfterChildrenLoading() override;
    void ResizeSmartComponent() override;

    // The curve from the left edge through the centre to the right edge, in
    // the widget's coordinates.
    juce::Path CurvePath() const;
    int LeftType() const { return mLeftType; }
    int RightType() const { return mRightType; }
    float StrokeWidth() const { return mStrokeWidth; }

  private:
    std::vector<uint32_t> mIds;
    int mLeftType = 0;
    int mRightType = 0;
    float mStrokeWidth = 4.0f;
    int mReferenceHeight = 0;
};

class OperonVuMeter : public JuceNorvaneLib::VuMeter {
  public:
    static constexpr const char* kElementName = "operonvumeter";
    static constexpr int kBars = 15;

    using JuceNorvaneLib::VuMeter::VuMeter;
    ~OperonVuMeter() override;

    // Always vertical; "go-back-to-zero" with "show-peak" throws CException.
    static OperonVuMeter* Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder);

    // The bars lit for the parameter's current value: round(value × 15),
    // within 0..15.
    int LitBars();
    void PaintComponent(juce::Graphics& g) override;
};

} // namespace Norvane::Operon
