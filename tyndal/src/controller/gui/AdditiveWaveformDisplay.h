#pragma once
// One cycle of the waveform of the workstation's additive partials: the sum
// of 24 harmonics, each with an amplitude and a phase parameter. The "Animate"
// slot grows the curve from flat to full size with a quartic ease over eleven
// 50 ms ticks. Display only. Message thread.
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"

#include <juce_events/juce_events.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::Tyndal {

class AdditiveWaveformDisplay : public JuceNorvaneLib::DeclarativeUI::SmartComponent,
                                public JuceNorvaneLib::DeclarativeUI::IViewControlled,
                                public juce::Timer {
  public:
    static constexpr int kHarmonics = 24;
    static constexpr int kTickMs = 50;
    static inline const juce::Colour kAxisColour{0xFF9633FFu};

    // Ids 0..23 are the amplitudes of harmonics 1..24, 24..47 their phases.
    AdditiveWaveformDisplay(const std::string& name,
                            JuceNorvaneLib::DeclarativeUI::IParameterControllerGenerator* generator,
                            const std::vector<uint32_t>& paramIds);
    ~AdditiveWaveformDisplay() override;

    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(int32_t paramId) override;
    void PaintComponent(juce::Graphics& g) override;
    void timerCallback() override;
    void Animate();

    // The eased factor of animation step n (0 at 0, 1 from 10 on).
    static float AnimationFactor(int step);
    // The samples of w columns with stroke s; returns the norm (at least 1).
    static float ComputeSamples(const std::array<float, kHarmonics>& amplitudes,
                                const std::array<float, kHarmonics>& phases, int w, float s,
                                std::vector<float>& samples);
    // 2 x height / reference height; a reference of 0 counts as the height.
    float StrokeThickness() const;

    const std::array<float, kHarmonics>& GetAmplitudes() const { return mAmplitudes; }
    const std::array<float, kHarmonics>& GetPhases() const { return mPhases; }
    float GetAnimationFactor() const { return mAnimationFactor; }
    int GetAnimationStep() const { return mAnimationStep; }
    int GetReferenceHeight() const { return mReferenceHeight; }

  private:
    std::vector<uint32_t> mParamIds;
    std::array<float, kHarmonics> mAmplitudes{};
    std::array<float, kHarmonics> mPhases{};
    int32_t mReferenceHeight = 0;
    int32_t mAnimationStep = 0;
    float mAnimationFactor = 1.0f;
    std::vector<float> mSamples;
};

} // namespace Norvane::Tyndal
