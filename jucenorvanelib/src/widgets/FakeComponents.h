#pragma once
// Painted stand-ins of real widgets, laid over them by the knob mover while a
// transition runs.
//
// FakeSlider paints its source slider's picture at a value of its own
// (mCurrentValue): a frame of the knob's image strip, or the fader's cap
// image along its track. FakeComponent paints its source component's body
// (background, images, outline, caption, drawables) at its own size.
//
// Neither owns its source: each holds it through its life watch and paints
// nothing once it is gone. Message thread only.
#include "DeclarativeUI/SmartComponent.h"

#include <string>

namespace Norvane::JuceNorvaneLib::DeclarativeUI {

class FakeSlider : public SmartComponent {
  public:
    // source: a Slider (any other component paints nothing).
    explicit FakeSlider(SmartComponent* source);
    ~FakeSlider() override;

    void PaintComponent(juce::Graphics& g) override;

    // The source's normalised value as the slider shows it (1 - value when it
    // is reversed); 0.5 without a source.
    float GetSourceValue() const;
    SmartComponent* GetSourceSlider() const { return mSourceSlider.Get(); }

    float mTargetValue = 0.0f;
    float mStartValue = 1.0f;
    float mCurrentValue = 1.0f;

  private:
    WatchedPointer<SmartComponent> mSourceSlider;
};

class FakeComponent : public SmartComponent {
  public:
    explicit FakeComponent(SmartComponent* source);
    ~FakeComponent() override;

    void PaintComponent(juce::Graphics& g) override;

    SmartComponent* GetSourceComponent() const { return mSourceComponent.Get(); }

  private:
    WatchedPointer<SmartComponent> mSourceComponent;
};

} // namespace Norvane::JuceNorvaneLib::DeclarativeUI
