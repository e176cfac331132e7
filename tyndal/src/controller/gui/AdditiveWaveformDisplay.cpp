#include "AdditiveWaveformDisplay.h"

#include <algorithm>
#include <cmath>

namespace Norvane::Tyndal {

namespace UI = JuceNorvaneLib::DeclarativeUI;

AdditiveWaveformDisplay::AdditiveWaveformDisplay(const std::string& name, UI::IParameterControllerGenerator* generator,
                                                 const std::vector<uint32_t>& paramIds)
    : SmartComponent(name), IViewControlled(generator, paramIds, this), mParamIds(paramIds)
{
    RegisterSlot<void()>("Animate", [this] { Animate(); });
}

AdditiveWaveformDisplay::~AdditiveWaveformDisplay()
{
    stopTimer();
    EndLife();
}

void AdditiveWaveformDisplay::Animate()
{
    if (isTimerRunning())
        return;
    mAnimationStep = 0;
    startTimer(kTickMs);
}

float AdditiveWaveformDisplay::AnimationFactor(int step)
{
    const float t = static_cast<float>(step) * 0.1f;
    if (t < 0.5f)
        return 8.0f * t * t * t * t;
    const float u = t - 1.0f;
    return 1.0f - 8.0f * u * u * u * u;
}

void AdditiveWaveformDisplay::timerCallback()
{
    mAnimationFactor = AnimationFactor(mAnimationStep);
    if (mAnimationFactor >= 1.0f) {
        stopTimer();
        mAnimationFactor = 1.0f;
    }
    ++mAnimationStep;
    repaint();
}

void AdditiveWaveformDisplay::UpdateAfterChildrenLoading()
{
    mReferenceHeight = getHeight();
    // The harmonics as the parameters hold them when the screen opens.
    const size_t n = std::min(mParamIds.size(), static_cast<size_t>(2 * kHarmonics));
    for (size_t k = 0; k < n; ++k) {
        const float value = GetParameterController(static_cast<int32_t>(mParamIds[k])).GetValue();
        if (k < kHarmonics)
            mAmplitudes[k] = value;
        else
            mPhases[k - kHarmonics] = value;
    }
}

void AdditiveWaveformDisplay::UpdateViewFromModel(int32_t paramId)
{
    const auto found = std::find(mParamIds.begin(), mParamIds.end(), static_cast<uint32_t>(paramId));
    if (found == mParamIds.end())
        return;
    const size_t k = static_cast<size_t>(found - mParamIds.begin());
    // Only the first 48 parameters have a role.
    if (k >= 2 * kHarmonics)
        return;
    const float value = GetParameterController(paramId).GetValue();
    if (k < kHarmonics)
        mAmplitudes[k] = value;
    else
        mPhases[k - kHarmonics] = value;
    repaint();
}

float AdditiveWaveformDisplay::StrokeThickness() const
{
    const int h = getHeight();
    const int reference = mReferenceHeight > 0 ? mReferenceHeight : h;
    return reference > 0 ? 2.0f * static_cast<float>(h) / static_cast<float>(reference) : 2.0f;
}

float AdditiveWaveformDisplay::ComputeSamples(const std::array<float, kHarmonics>& amplitudes,
                                              const std::array<float, kHarmonics>& phases, int w, float s,
                                              std::vector<float>& samples)
{
    samples.assign(static_cast<size_t>(std::max(w, 0)), 0.0f);
    const float step = 1.0f / (static_cast<float>(w) - s);
    constexpr double kTwoPi = 6.283185307179586;
    float norm = 1.0f;
    for (int i = 0; i < w; ++i) {
        const float x = static_cast<float>(i) * step;
        float sum = 0.0f;
        for (int j = 0; j < kHarmonics; ++j) {
            const float amplitude = amplitudes[static_cast<size_t>(j)];
            if (amplitude == 0.0f)
                continue;
            const float argument = static_cast<float>(j + 1) * x + phases[static_cast<size_t>(j)];
            sum += static_cast<float>(std::sin(kTwoPi * static_cast<double>(argument)) * static_cast<double>(amplitude));
        }
        samples[static_cast<size_t>(i)] = sum;
        norm = std::max(norm, std::fabs(sum));
    }
    return norm;
}

void AdditiveWaveformDisplay::PaintComponent(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const float s = StrokeThickness();
    const int usable = static_cast<int>(static_cast<float>(h) - 2.0f * s);
    const float norm = ComputeSamples(mAmplitudes, mPhases, w, s, mSamples);
    g.setColour(kAxisColour);
    g.drawLine(0.0f, static_cast<float>(h / 2), static_cast<float>(w), static_cast<float>(h / 2), s);
    if (!mBgColour.isTransparent())
        g.fillAll(mBgColour);
    juce::Path path;
    path.startNewSubPath(0.0f, static_cast<float>(h) * 0.5f);
    for (int i = 0; i < w; ++i) {
        const float y = static_cast<float>(h / 2) +
                        mSamples[static_cast<size_t>(i)] / norm * static_cast<float>(usable / 2) * mAnimationFactor;
        path.lineTo(static_cast<float>(i), static_cast<float>(static_cast<int>(y)));
    }
    g.setColour(mForegroundColour);
    g.strokePath(path, juce::PathStrokeType(s, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    path.lineTo(static_cast<float>(w), static_cast<float>(h) * 0.5f);
    g.setColour(mForegroundColour.withAlpha(static_cast<uint8_t>(38)));
    g.fillPath(path);
}

} // namespace Norvane::Tyndal
