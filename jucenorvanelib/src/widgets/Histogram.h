#pragma once
// A row of vertical bars, one parameter (0 to 1) each, painted with the mouse
// ("histogram"): the amplitudes or phases of a series of harmonics, bar i
// standing for harmonic i + 1. Tools: 0 draw, 1 straight line, 2 reset a
// range, 3 scale every bar proportionally, 4 picked by the modifier keys
// (right button reset, Shift line, Alt scale, else draw). Editing can be
// restricted to odd, even, power-of-two or three-times-power-of-two
// harmonics. A signed histogram grows up or down from its middle; a shift
// wraps phase-like values for display. "Animate" grows the bars in.
//
// Signal: "AnimationTriggered". Slots: "SwitchTool" (int), "SwitchRestriction"
// (int), "Reset", "Animate", "SineHarmonics", "SawtoothHarmonics",
// "TriangleHarmonics", "SquareHarmonics", "TrianglePhases".
//
// Message thread only; the animation timer fires there too.
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilder.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class Histogram : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled, public juce::Timer {
  public:
    enum Tool : int32_t { kDraw, kLine, kResetRange, kScale, kByModifiers };
    enum Restriction : int32_t { kNoRestriction, kOddOnly, kEvenOnly, kPowersOfTwo, kThreeTimesPowersOfTwo };

    struct BarHit {
        int32_t mBar = 0;
        float mValue = 0.0f;
    };

    // Throws CException for fewer than one bar and for a number of parameters
    // other than the number of bars.
    Histogram(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
              const std::vector<uint32_t>& paramIds, int32_t bars, bool isSigned, float shift);
    ~Histogram() override;

    // "histogram": the parameter list, "bars-count", "signed", "shift".
    static Histogram* Create(DeclarativeUI::XmlNode* node, const std::string& name, DeclarativeUI::UIBuilder& builder);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void PaintComponent(juce::Graphics& g) override;
    // Shows every bar's parameter.
    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(int32_t paramId) override;
    void timerCallback() override;

    void SetBar(int32_t bar, float value);
    void SetBarRange(int32_t first, int32_t last, float value);
    void DrawLine(int32_t lo, int32_t hi, float loValue, float hiValue);
    void ScaleBars(float y);
    void SetRestriction(int32_t mode);
    // The bar under a point and the value of its height (1 at the top).
    BarHit GetBarAt(int x, int y) const;
    void ApplyTool(int x, int y, const juce::MouseEvent& event);

    void SwitchTool(int tool) { mTool = tool; }
    void Animate();
    // The shape slots: displayed values set, every bar sent with notification.
    void SetShape(const std::vector<float>& values);
    std::vector<float> ShapeValues(const char* shape) const;

    bool IsRestricted(int32_t bar) const;
    const std::vector<float>& GetValues() const { return mValues; }
    const std::vector<float>& GetAnimationTargets() const { return mAnimationTargets; }
    int32_t GetBars() const { return mBars; }
    int32_t GetTool() const { return mTool; }
    int32_t GetRestriction() const { return mRestriction; }
    float GetZeroValue() const { return mZeroValue; }
    bool IsSigned() const { return mSigned; }
    int32_t GetAnimationStep() const { return mAnimationStep; }

  private:
    // frac(shift + value), 1 instead of 0 for a bar shown above the zero value.
    float Shifted(int32_t bar, float value) const;

    std::vector<uint32_t> mBarParamIds;
    std::vector<float> mValues;
    std::vector<float> mScaleReferences;
    std::vector<bool> mRestricted;
    int32_t mBars;
    bool mSigned;
    float mShift;
    bool mPressed = false;
    bool mDragged = false;
    int32_t mPressBar = -1;
    int32_t mCurrentBar = -1;
    float mPressValue = 0.0f;
    float mCurrentValue = 0.0f;
    float mLastY = 0.0f;
    int32_t mTool = kDraw;
    int32_t mRestriction = kNoRestriction;
    float mZeroValue;
    std::vector<float> mAnimationTargets;
    int32_t mAnimationStep = 0;
    DeclarativeUI::Signal<void()> mAnimationTriggered;
};

} // namespace Norvane::JuceNorvaneLib
