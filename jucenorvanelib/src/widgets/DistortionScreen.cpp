/*
 * Draws a hyperbolic tangent curve over four background tiles, with a steepness taken from one
 * parameter. UpdateViewFromModel caches the parameter's value and asks for a repaint;
 * PaintComponent then turns it into a steepness with DriveFactor and asks CurveY for one height
 * per pixel column. The line width set on resizing also sets the gap between the tiles.
 */
#include "widgets/DistortionScreen.h"

#include "DeclarativeUI/ParametersAttributes.h"

#include <array>
#include <cmath>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

constexpr std::array<float, 11> kDriveTable = {1.0f, 1.2f, 1.5f, 1.8f, 2.1f, 2.6f, 3.0f, 3.7f, 4.5f, 5.45f, 6.0f};
constexpr float kBaseLineWidth = 3.0f;

} // namespace

DistortionScreen::DistortionScreen(const std::string& name, IParameterControllerGenerator* generator,
                                   int32_t paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this), mParamId(paramId)
{
    UpdateViewFromModel(mParamId);
}

DistortionScreen::~DistortionScreen()
{
    EndLife();
}

DistortionScreen* DistortionScreen::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    return CreateParamBoundWidget<DistortionScreen>(
               node, name, builder,
               [&](const ParametersAttributes& attributes) {
                   // The single id wins; the first of the list is used only when the single id is
                   // -1 and the list has entries.
                   const int32_t id = attributes.mParamId != -1 || attributes.mParamIds.empty()
                                          ? attributes.mParamId
                                          : static_cast<int32_t>(attributes.mParamIds.front());
                   return std::make_unique<DistortionScreen>(name, context.mParameterControllerGenerator, id);
               })
        .release();
}

float DistortionScreen::DriveFactor(float value)
{
    // Returning here for 1 and above keeps the lookup of e + 1 inside the table, since e is then
    // at most 9.
    if (value >= 1.0f)
        return kDriveTable.back();
    if (value < 0.0f)
        return kDriveTable.front();
    // For example 0.25 gives scaled 2.5, e 2 and f 0.5, so the result is halfway between 1.5 and
    // 1.8, which is 1.65.
    const float scaled = 10.0f * value;
    const int e = static_cast<int>(scaled);
    const float f = scaled - static_cast<float>(e);
    return (1.0f - f) * kDriveTable[static_cast<size_t>(e)] + f * kDriveTable[static_cast<size_t>(e) + 1];
}

float DistortionScreen::CurveY(int i, int width, int height, float lineWidth, float k)
{
    // x falls from 1 at column 0 towards -1, and y grows downwards, so the curve climbs from
    // bottom left to top right.
    const float x = 1.0f - 2.0f * static_cast<float>(i) / static_cast<float>(std::max(width, 1));
    // With height 103 and line width 3, the centre column has x 0 and lands at 1 * 100 * 0.5 + 3 =
    // 53.
    return (std::tanh(x * k) + 1.0f) * static_cast<float>(height - static_cast<int>(lineWidth)) * 0.5f + lineWidth;
}

void DistortionScreen::UpdateViewFromModel(int32_t)
{
    IParameterController* controller = FindBindingController(mParamId);
    // Without a controller the value is 0, which draws the curve at steepness 1.
    mValue = controller ? controller->GetValue() : 0.0f;
    repaint();
}

void DistortionScreen::ResizeSmartComponent()
{
    if (GetRenderContext())
        mLineWidth = kBaseLineWidth * GetScale();
}

void DistortionScreen::PaintComponent(juce::Graphics& g)
{
    const int width = getWidth();
    const int height = getHeight();
    const float w = mLineWidth;
    const float fw = static_cast<float>(width);
    const float fh = static_cast<float>(height);
    // Each tile takes half of what the gap leaves: at width 203 and line width 3 the tiles span 0
    // to 100 and 103 to 203.
    const float tileW = (fw - w) / 2.0f;
    const float tileH = (fh - w) / 2.0f;
    g.setColour(mBgColour);
    g.fillRect(0.0f, 0.0f, tileW, tileH);
    g.fillRect(fw / 2.0f + w / 2.0f, 0.0f, tileW, tileH);
    g.fillRect(fw / 2.0f + w / 2.0f, fh / 2.0f + w / 2.0f, tileW, tileH);
    g.fillRect(0.0f, fh / 2.0f + w / 2.0f, tileW, tileH);

    if (width <= 0)
        return;
    const float k = DriveFactor(mValue);
    juce::Path curve;
    curve.startNewSubPath(0.0f, CurveY(0, width, height, w, k));
    for (int i = 0; i < width; ++i)
        curve.lineTo(static_cast<float>(i), CurveY(i, width, height, w, k));
    g.setColour(mForegroundColour);
    g.strokePath(curve, juce::PathStrokeType(w, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

} // namespace Norvane::JuceNorvaneLib
