/*
 * Maps a horizontal drag to a parameter value, and that value back to a marker position. The mouse
 * handlers only write the parameter; the marker appears when UpdateViewFromModel is called, which
 * also starts the timer that hides it. Dragging and painting both take their reference point from
 * Centre, so the two formulas must stay inverses of each other.
 */
#include "widgets/Ribbon.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "widgets/ElementReader.h"

#include "CException.h"
#include "xml_tools.h"

#include <algorithm>
#include <cmath>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

Ribbon::Ribbon(const std::string& name, IParameterControllerGenerator* generator, int32_t paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this)
{
}

Ribbon::~Ribbon()
{
    stopTimer();
    EndLife();
}

Ribbon* Ribbon::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const ElementReader reader{node, ElementReader::StyleOf(node, context), context};
    return CreateParamBoundWidget<Ribbon>(
               node, name, builder,
               [&](const ParametersAttributes& params) {
                   XmlTools::RequireAttribute(reader.Find("image"), __FILE__, __LINE__, "image", "");
                   const std::string image = reader.Resolved("image");
                   auto ribbon = std::make_unique<Ribbon>(name, context.mParameterControllerGenerator, params.mParamId);
                   // An "image" that resolves to empty text skips the load and is not an error.
                   if (!image.empty() && !ribbon->LoadImageStripAttribute("image", image, true))
                       throw CException("Can't find image " + image + " for ribbon " + name,
                                        "Norvane::JuceNorvaneLib::Ribbon::Create", __LINE__);
                   return ribbon;
               })
        .release();
}

int Ribbon::Travel()
{
    const juce::Image* marker = GetImageAttribute("image");
    if (!marker || !marker->isValid())
        return 0;
    // The floor of 0 covers a marker wider than the strip.
    return std::max(0, getWidth() - marker->getWidth());
}

void Ribbon::mouseDown(const juce::MouseEvent& event)
{
    mPressX = juce::roundToInt(event.position.x);
}

void Ribbon::mouseDrag(const juce::MouseEvent& event)
{
    const int travel = Travel();
    // Without travel every point is the middle: nothing to write.
    if (travel <= 0)
        return;
    const int x = std::clamp(juce::roundToInt(event.position.x), 0, travel);
    // With travel 200 and a press at 60, x 60 gives 200 / 400 = 0.5 and x 160 gives 300 / 400 =
    // 0.75. A press beyond the travel can push the result out of range: press 230 with x 0 gives
    // -30 / 400, hence the clamp.
    const float value = static_cast<float>(x + travel - Centre(travel)) / static_cast<float>(2 * travel);
    SetAllParamValues(std::clamp(value, 0.0f, 1.0f), true);
}

void Ribbon::mouseUp(const juce::MouseEvent& event)
{
    SetAllParamValues(0.5f, true);
}

void Ribbon::UpdateViewFromModel(int32_t paramId)
{
    mShown = true;
    // Starting a running timer restarts its countdown, so steady changes keep the marker visible.
    startTimer(kMarkerMs);
    repaint();
}

void Ribbon::timerCallback()
{
    stopTimer();
    mShown = false;
    mPressX = -1;
    repaint();
}

void Ribbon::PaintComponent(juce::Graphics& g)
{
    if (!mShown)
        return;
    juce::Image* marker = GetImageAttribute("image");
    if (!marker || !marker->isValid())
        return;
    const int travel = std::max(0, getWidth() - marker->getWidth());
    const float value = GetParameterController(-1).GetValue();
    // Undoes the drag formula: value 0.75, travel 200 and press 60 give 300 + 60 - 200 = 160. At
    // 0.5 the marker sits on the press point.
    const int x = std::clamp(static_cast<int>(value * 2.0f * travel + Centre(travel) - travel), 0, travel);
    g.drawImage(*marker, x, 0, marker->getWidth(), getHeight(), 0, 0, marker->getWidth(), marker->getHeight());
}

} // namespace Norvane::JuceNorvaneLib
