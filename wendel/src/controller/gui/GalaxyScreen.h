#pragma once
// The eight-voice synthesizer's LFO display ("galaxy-screen"): the two LFOs
// as a point in a square plane (LFO 1 along one axis, LFO 2 along the other)
// with a fading trail of the last 50 positions and axes turned by two axis
// parameters. Parameters, in skin order: horizontal position, vertical
// position, axis x component, axis y component (normalised 0..1); the node
// must name at least these four.
//
// The trail starts collapsed on the resting point (the centre). Every parameter change re-reads the position (the point moves only when both
// coordinates changed) and restarts a 70 ms timer for 50 ticks; each tick
// shifts the trail towards the newest point, so that without new values the
// trail shrinks into the point and the timer stops.
//
// Message thread only.
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib::DeclarativeUI {
class UIBuilder;
}

namespace Norvane::Wendel {

class GalaxyScreen : public JuceNorvaneLib::DeclarativeUI::SmartComponent,
                     public JuceNorvaneLib::DeclarativeUI::IViewControlled,
                     private juce::Timer {
  public:
    static constexpr int32_t kHistorySize = 50;
    static constexpr int kTimerMs = 70;
    static constexpr size_t kParamCount = 4;

    // Throws CException for fewer than four parameters.
    GalaxyScreen(const std::string& name, juce::Colour background, juce::Colour axis,
                 JuceNorvaneLib::DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<uint32_t>& paramIds);
    ~GalaxyScreen() override;

    // A "galaxy-screen" element: parameters, "background-color", "axis-color"
    // (on the node, else its predefined style; absent: transparent).
    static GalaxyScreen* Create(JuceNorvaneLib::DeclarativeUI::XmlNode* node, const std::string& name,
                                JuceNorvaneLib::DeclarativeUI::UIBuilder& builder);

    void UpdateAfterChildrenLoading() override;
    void ResizeSmartComponent() override;
    void UpdateViewFromModel(int32_t paramId) override;
    void PaintComponent(juce::Graphics& g) override;

    void Layout();
    // Reads the parameters and restarts the countdown.
    void Update();
    // One timer step.
    void Tick();

    // The angle of the labels for the axis components.
    static float LabelAngle(float ax, float ay);
    // Alpha and thickness of the trail segment from point n + 1 to point n.
    static float TrailAlpha(int32_t n) { return static_cast<float>(n) / static_cast<float>(kHistorySize - 1); }
    float TrailThickness(int32_t n) const { return static_cast<float>(n) * mDotSize / (kHistorySize - 1); }
    // Where the label's text origin lands: the label's transform for offset t and angle.
    juce::AffineTransform LabelTransform(float t, float angle) const;

    const std::vector<float>& GetHistoryX() const { return mHistoryX; }
    const std::vector<float>& GetHistoryY() const { return mHistoryY; }
    float GetX() const { return mX; }
    float GetY() const { return mY; }
    float GetAxisX() const { return mAx; }
    float GetAxisY() const { return mAy; }
    int32_t GetCountdown() const { return mCountdown; }
    float GetDotSize() const { return mDotSize; }
    float GetMargin() const { return mMargin; }
    float GetInnerSize() const { return mInnerSize; }
    float GetOffsetX() const { return mOffsetX; }
    bool IsAnimating() const { return isTimerRunning(); }
    // The timer's callback, for tests and benchmarks that run ticks directly.
    void RunTimerStep() { timerCallback(); }

  private:
    void timerCallback() override { Tick(); }
    float ValueOf(size_t index);
    void ShiftHistory();

    std::vector<uint32_t> mParamList;
    std::vector<float> mHistoryX;
    std::vector<float> mHistoryY;
    float mX = 0.5f;
    float mY = 0.5f;
    float mAx = 1.0f;
    float mAy = 0.0f;
    float mOffsetX = 0.0f;
    float mMargin = 0.0f;
    float mInnerSize = 0.0f;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    juce::Colour mBackgroundColour;
    juce::Colour mAxisColour;
    int32_t mCountdown = 0;
    float mDotSize = 0.0f;
};

} // namespace Norvane::Wendel
