/*
 * Draws one cycle of a waveform whose shape and phase come from bound parameters. The constructor
 * maps parameter ids to names, and UpdateViewFromModel uses that map to decide whether a change
 * sets the shape or the phase before it requests a repaint. PaintComponent then samples ShapeValue
 * once per pixel column and builds a path from the results. Stroke widths are scaled against the
 * height recorded by UpdateAfterChildrenLoading.
 */
#include "widgets/WaveformDisplay.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "LookAndFeel/ALookAndFeel.h"
#include "widgets/ElementReader.h"

#include <cmath>
#include <stdexcept>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

constexpr float kTwoPi = 6.2831855f;

// Wraps into the range from 0 up to but not including 1, for negative input too: -0.25 gives 0.75.
// A tiny negative x rounds to exactly 1 after the subtraction, which the second line turns into 0.
float Frac(float x)
{
    const float f = x - std::floor(x);
    return f >= 1.0f ? 0.0f : f;
}

} // namespace

WaveformDisplay::WaveformDisplay(const std::string& name, IParameterControllerGenerator* generator,
                                 const std::vector<uint32_t>& paramIds, const std::vector<std::string>& paramNames)
    : SmartComponent(name), IViewControlled(generator, paramIds, this)
{
    // Ids and names are paired by position, so lists of unequal length cannot be matched. If an id
    // appears twice, its last name wins.
    if (paramIds.size() != paramNames.size())
        throw std::runtime_error("The lists of param id and param name must have the same size");
    for (size_t i = 0; i < paramIds.size(); ++i)
        mParamNames[paramIds[i]] = paramNames[i];
}

WaveformDisplay::~WaveformDisplay()
{
    EndLife();
}

WaveformDisplay* WaveformDisplay::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const ElementReader own{node, nullptr, context};
    auto display =
        CreateParamBoundWidget<WaveformDisplay>(node, name, builder, [&](const ParametersAttributes& params) {
            const std::vector<uint32_t> ids(params.mParamIds.begin(), params.mParamIds.end());
            return std::make_unique<WaveformDisplay>(name, context.mParameterControllerGenerator, ids,
                                                     params.mParamNames);
        });
    // Each setter runs only when its attribute is present; otherwise the member's initial value
    // stands. Ownership passes to the caller at the end.
    if (own.Has("wave-color"))
        display->SetWaveColour(own.Colour("wave-color", juce::Colour(0xff7f0000)));
    if (own.Has("centered"))
        display->SetCentered(own.Bool("centered", true));
    if (own.Has("axis-color"))
        display->SetAxisColour(own.Colour("axis-color", juce::Colour(0xff000000)));
    return display.release();
}

void WaveformDisplay::UpdateAfterChildrenLoading()
{
    // Height at load time is the 1:1 reference for the stroke widths. Until it is set, painting
    // uses a scale of 1.
    mReferenceHeight = getHeight();
    SmartComponent::ResizeSmartComponent();
}

void WaveformDisplay::UpdateViewFromModel(int32_t paramId)
{
    // A parameter outside the name table (a re-bound id) changes nothing.
    const auto found = mParamNames.find(static_cast<uint32_t>(paramId));
    if (found == mParamNames.end())
        return;
    IParameterController* controller = FindBindingController(paramId);
    if (!controller)
        return;
    const float v = controller->GetValue();
    if (found->second == "WaveForm")
        mShape = static_cast<int32_t>(v * 4.0f);
    else if (found->second == "Phase")
        mPhase = v;
    repaint();
}

// The phase conventions differ by half a cycle. At t + p = 0 the centred shapes give sine 0,
// triangle -1, both ramps 0 and square 1; uncentred they give 0, 1, -1 for the rising ramp, 1 for
// the falling ramp, and -1.
float WaveformDisplay::ShapeValue(int32_t shape, float t, float p, bool centered)
{
    switch (shape) {
    case kSine:
        return centered ? std::sin(kTwoPi * (t + p)) : std::sin(-kTwoPi * (t + p));
    case kTriangle: {
        const float e = Frac(t + p + (centered ? 0.0f : 0.5f));
        return e < 0.5f ? 4.0f * e - 1.0f : 3.0f - 4.0f * e;
    }
    case kRisingRamp:
        return 2.0f * Frac(t + p + (centered ? 0.5f : 0.0f)) - 1.0f;
    case kFallingRamp:
        return 1.0f - 2.0f * Frac(t + p + (centered ? 0.5f : 0.0f));
    case kSquare:
        return Frac(t + p + (centered ? 0.0f : 0.5f)) < 0.5f ? 1.0f : -1.0f;
    default:
        return 0.0f;
    }
}

void WaveformDisplay::PaintComponent(juce::Graphics& g)
{
    const int width = getWidth();
    const int height = getHeight();
    const float scale = mReferenceHeight > 0 ? static_cast<float>(height) / static_cast<float>(mReferenceHeight) : 1.0f;
    SmartComponent::PaintComponent(g);
    const juce::Graphics::ScopedSaveState saved(g);
    g.setColour(mAxisColour);
    if (width > 0)
        g.fillRect(0, height / 2, width, 1);
    if (mCentered && height > 0)
        g.fillRect(width / 2, 0, 1, height);
    // The axes are already drawn at this point, so a shape outside the table leaves them standing
    // without a curve. A width of 0 must also stop here, before the division and values.front().
    if (width <= 0 || mShape < 0 || mShape >= kShapeCount)
        return;

    std::vector<float> values(static_cast<size_t>(width));
    const float step = 1.0f / static_cast<float>(width);
    float peak = 0.0f;
    for (int i = 0; i < width; ++i) {
        values[static_cast<size_t>(i)] = ShapeValue(mShape, static_cast<float>(i) * step, mPhase, mCentered);
        if (std::fabs(values[static_cast<size_t>(i)]) > std::fabs(peak))
            peak = values[static_cast<size_t>(i)];
    }
    // Never below 1, so a quiet curve is not stretched and the division in yOf cannot be by zero.
    const float m = std::max(std::fabs(peak), 1.0f);
    const float h = static_cast<float>(height - 10) * 0.5f;
    // Keeps a margin of 5 pixels at both ends: with a height of 110, h is 50 and the values -1, 0
    // and 1 land on 5, 55 and 105.
    const auto yOf = [&](float v) { return std::trunc(v / m * h + h) + 5.0f; };

    juce::Path path;
    // Starts well left of the component so that the glow shows neither the rising edge nor a line
    // end at column 0.
    path.startNewSubPath(-100.0f, static_cast<float>(height));
    path.lineTo(-50.0f, yOf(values.front()));
    for (int i = 0; i < width; ++i)
        path.lineTo(static_cast<float>(i), yOf(values[static_cast<size_t>(i)]));
    ALookAndFeel::GetInstance().DrawGlowingPath(g, path, 6.0f * scale, 32.0f * scale, mWaveColour);
    // Added after the glow is drawn, so the right-hand edge down to the bottom belongs to the
    // filled area and is not stroked.
    path.lineTo(static_cast<float>(width), static_cast<float>(height));
    g.setColour(mWaveColour.withAlpha(0.15f));
    g.fillPath(path);
}

} // namespace Norvane::JuceNorvaneLib
