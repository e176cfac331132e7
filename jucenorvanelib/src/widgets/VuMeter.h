#pragma once
// The skin's level meter ("vumeter"): shows the level one parameter carries
// (its normalised value read as a linear amplitude) on a piecewise decibel
// scale, as a bar or as one frame of an image strip. Two animations run on a
// 40 ms timer: a fall-back, where a level jumps up at once and falls linearly
// to zero in "time-to-zero"; or a peak marker, which jumps up with the bar,
// holds for "time-show-peak" and then falls to the bar. The peak is a single
// image or a strip of segments laid end to end along the meter.
//
// A tick that leaves the shown level, frame and peak as they were requests no
// repaint; an idle meter's tick does no more than read the parameter, and
// allocates nothing. A meter whose level, peak and parameter are all at zero
// stops its timer; the next notification of its parameter starts it again.
//
// Message thread only.
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class UIBuilder;
}

struct VuMeterAttributes {
    bool mVertical = true;
    bool mGoBackToZero = true;
    int32_t mTimeToZeroMs = 400;
    bool mShowPeak = false;
    int32_t mTimeShowPeakMs = 400;
    std::string mForegroundImage;
    int32_t mFrameCount = 0;
    std::string mPeakImage;
    int32_t mPeakOverlap = 0;
};

class VuMeter : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled, public juce::Timer {
  public:
    static constexpr int kTickMs = 40;

    // Loads the images; throws CException for an image that does not load.
    VuMeter(const std::string& name, const VuMeterAttributes& attributes,
            DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId);
    ~VuMeter() override;

    // Throws CException for the exclusive modes and for a skin error.
    static VuMeter* Create(DeclarativeUI::XmlNode* node, const std::string& name, DeclarativeUI::UIBuilder& builder);
    static VuMeterAttributes ReadAttributes(const DeclarativeUI::XmlNode* node,
                                            DeclarativeUI::UIBuilderContext& context);

    // The meter position of a linear amplitude: 0 at -70 dB, 1 at 0 dB.
    static float AmplitudeToPosition(float amplitude);

    void PaintComponent(juce::Graphics& g) override;
    void ResizeSmartComponent() override;
    void UpdateViewFromModel(int32_t paramId) override;
    void timerCallback() override { Tick(); }

    // One step of the animation.
    void Tick();

    float GetLevel() const { return mLevel; }
    float GetPeakLevel() const { return mPeakLevel; }
    int32_t GetLevelFrame() const { return mLevelFrame; }
    int32_t GetPeakFrame() const { return mPeakFrame; }
    int32_t GetCountdown() const { return mCountdown; }

    // One piece of a segmented peak strip: offset and size are fractions of
    // the meter's length.
    struct PeakSegment {
        juce::Image mImage;
        float mOffset = 0.0f;
        float mSize = 0.0f;
    };
    const std::vector<PeakSegment>& GetPeakSegments() const { return mPeakSegments; }

  private:
    void LoadImages(const VuMeterAttributes& attributes);
    int32_t FrameIndex(float position) const;
    float ParameterPosition();
    bool IsAtRest() const;
    void StopWhenAtRest(float parameterPosition);

    bool mVertical;
    float mTargetLevel = 0.0f;
    float mLevel = 0.0f;
    float mPeakLevel = 0.0f;
    float mFallStep = 0.0f;
    bool mGoBackToZero;
    int32_t mFallTicks;
    int32_t mCountdown = 0;
    bool mShowPeak;
    int32_t mHoldTicks;
    int32_t mFrameCount;
    int32_t mLevelFrame = 0;
    std::vector<PeakSegment> mPeakSegments;
    int32_t mPeakFrame = 0;
};

} // namespace Norvane::JuceNorvaneLib
