#pragma once
// A pin placed inside its parent ("xyparameterpin"): its position maps to two
// parameters, left to right the first and bottom to top the second. Dragging
// the pin writes both (without notification) and moves it; changes from
// elsewhere move it too, gliding there over "time-ms" milliseconds when the
// skin gives a glide time (jumping otherwise, and always the first time).
//
// The glide reads the interface's steady clock, 20 ms apart. A pin outside a
// smart parent stays at (0, 0) and writes nothing.
//
// Message thread only.
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class UIBuilder;
}

class XYParameterPin;

class XYParameterPinTimer : public juce::Timer {
  public:
    explicit XYParameterPinTimer(XYParameterPin* owner) : mOwner(owner) {}
    ~XYParameterPinTimer() override { stopTimer(); }
    void timerCallback() override;

  private:
    XYParameterPin* mOwner;
};

class XYParameterPin : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled {
  public:
    static constexpr int kGlideStepMs = 20;

    XYParameterPin(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                   const std::vector<uint32_t>& paramIds);
    ~XYParameterPin() override;

    // Throws CException unless the element names two parameters; a "time-ms"
    // that is no integer throws std::invalid_argument or std::out_of_range.
    static XYParameterPin* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                  DeclarativeUI::UIBuilder& builder);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void parentSizeChanged() override;
    void ResizeSmartComponent() override;
    void UpdateViewFromModel(int32_t paramId) override;
    // Where the point stands on the pad (the skin's value text format first).
    std::string GetShownValueText() override;

    // A glide time above 0 makes the glide timer; 0 or less makes the pin jump.
    void SetGlideTime(int32_t milliseconds);
    int32_t GetGlideTime() const { return mGlideTime; }
    XYParameterPinTimer* GetGlideTimer() const { return mTimer.get(); }

    // Places the pin at the parameters' values, gliding when asked and allowed.
    void UpdatePosition(bool animate);
    void GlideTo(int x, int y);
    void GlideStep();
    // The values a pin at (x, y) of its parent stands for; 0 on an axis where
    // the parent is not larger than the pin.
    juce::Point<float> ToNormalised(int x, int y) const;

  private:
    std::unique_ptr<XYParameterPinTimer> mTimer;
    DeclarativeUI::SmartComponent* mParent = nullptr;
    float mX = 0.0f;
    float mY = 0.0f;
    int32_t mGlideTime = 0;
    juce::Point<int> mGlideStart;
    juce::Point<int> mGlideTarget;
    bool mPlaced = false;
    int64_t mGlideStartMs = 0;
    juce::Point<int> mDragStart;
};

} // namespace Norvane::JuceNorvaneLib
