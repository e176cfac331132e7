#pragma once
// A behaviour that moves a parameter by itself ("function-generator"): every
// increment-time milliseconds it writes, with notification, the next value of
// a periodic function between a minimum and a maximum, as if the user turned
// the control. Shapes: square (alternates on every tick), linear ramp,
// exponential approach, sine, cosine, their unshifted forms scaled by the
// range, and uniform random values. A second, optional parameter sets the
// speed: at 0 a cycle lasts max-time, at 1 one tick (the shape is then a
// square). It runs from construction to destruction.
//
// The first cycle writes positions 0 .. T (T ticks per cycle), every later
// one a restart tick with the shape's start value, then positions 1 .. T.
// Written values are kept within 0 .. 1.
//
// Message thread only.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/Signals.h"
#include "DeclarativeUI/UIBuilderContext.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib::DeclarativeUI {

class FunctionGenerator : public IViewControlled, public ISmartComponentListener, public Slots, public juce::Timer {
  public:
    enum Shape : int32_t {
        kSquare = 0,
        kLinear,
        kExponential,
        kSine,
        kCosine,
        kPureSine,
        kPureCosine,
        kRandom,
    };

    struct Settings {
        int32_t mIncrementTime = 0;
        int32_t mFunctionTime = 0;
        int32_t mShape = kSquare;
        bool mReverse = false;
        int32_t mMaxTime = 10000;
        float mMin = 0.0f;
        float mMax = 1.0f;
    };

    // Throws CException on a skin error. The caller owns the result.
    static FunctionGenerator* Create(const XmlNode* node, const std::string& name, UIBuilderContext& context);
    static Settings ReadSettings(const XmlNode* node);
    // The shape of a "function-type" text; -1 for any other text.
    static int32_t ShapeFromName(const std::string& name);

    // One or two parameter ids: the driven one, then the speed (CException
    // for more); starts the timer.
    FunctionGenerator(const std::string& name, const Settings& settings, IParameterControllerGenerator* generator,
                      const std::vector<uint32_t>& paramIds);
    ~FunctionGenerator() override;

    void timerCallback() override;
    void UpdateViewFromModel(int32_t paramId) override {}
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override {}

    float GetValue() const { return mValue; }
    int32_t GetTick() const { return mTick; }
    int32_t GetFunctionTime() const { return mFunctionTime; }
    int32_t GetStepsPerCycle() const { return mStepsPerCycle; }
    int32_t GetShape() const { return mShape; }
    float GetMin() const { return mMin; }
    float GetMax() const { return mMax; }

  private:
    void ApplySpeed();
    float StartValue() const;
    float ValueAt(int32_t k) const;

    float mValue;
    int32_t mTick = 0;
    int32_t mIncrementTime;
    int32_t mFunctionTime;
    int32_t mMaxTime;
    bool mReverse;
    float mMin;
    float mMax;
    int32_t mStepsPerCycle = 0;
    int32_t mShape;
    int32_t mConfiguredShape;
    std::vector<uint32_t> mParamIds;
};

} // namespace Norvane::JuceNorvaneLib::DeclarativeUI
