/*
 * Turns two parameter values into one path and paints it. UpdateViewFromModel re-reads both values
 * into mRoomSize and mFillAmount and asks for a repaint; painting reads just those copies, so it
 * never queries a controller. PaintComponent passes the widget size and room size to ComputeBox,
 * the box to BuildPath, then fills and strokes the result. Both geometry steps are static and
 * depend on their arguments alone.
 */
#include "widgets/ReverbScreen.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "widgets/ElementReader.h"

#include "CException.h"

#include <cmath>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

ReverbScreen::ReverbScreen(const std::string& name, juce::Colour colour, IParameterControllerGenerator* generator,
                           const std::vector<uint32_t>& paramIds)
    : SmartComponent(name), IViewControlled(generator, paramIds, this), mColour(colour), mParamIds(paramIds)
{
    // ReadValue indexes mParamIds without a bounds check, so two entries must be there before the
    // first read below.
    if (mParamIds.size() < 2)
        NV_THROW("ReverbScreen " + name + ": a room size and a fill amount parameter are needed");
    mClickOnMouseDown = true;
    // Takes the current values at once; otherwise both would stay 0 until a parameter changes.
    UpdateViewFromModel(-1);
}

ReverbScreen::~ReverbScreen()
{
    EndLife();
}

ReverbScreen* ReverbScreen::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    return CreateParamBoundWidget<ReverbScreen>(
               node, name, builder,
               [&](const ParametersAttributes& attributes) {
                   std::vector<uint32_t> ids(attributes.mParamIds.begin(), attributes.mParamIds.end());
                   // -1 means no single id. A lone id gives a list of one, which the constructor
                   // still refuses.
                   if (ids.empty() && attributes.mParamId != -1)
                       ids.push_back(static_cast<uint32_t>(attributes.mParamId));
                   const ElementReader reader{node, ElementReader::StyleOf(node, context), context};
                   return std::make_unique<ReverbScreen>(name, reader.Colour("color", juce::Colour(0xff808080u)),
                                                         context.mParameterControllerGenerator, ids);
               })
        .release();
}

float ReverbScreen::ReadValue(size_t position)
{
    IParameterController* controller = FindBindingController(static_cast<int32_t>(mParamIds[position]));
    // An id without a controller reads as 0: the half-size box with an invisible fill.
    return controller ? controller->GetValue() : 0.0f;
}

void ReverbScreen::UpdateViewFromModel(int32_t)
{
    mRoomSize = ReadValue(0);
    mFillAmount = ReadValue(1);
    repaint();
}

ReverbScreen::Box ReverbScreen::ComputeBox(int width, int height, float roomSize)
{
    // Maps room size 0 to 0.5 and 1 to 1. For 200 x 100 at 0.5 the scale is 0.75, so the whole
    // drawing is 150 x 75, centred at (25, 12) after truncation.
    const double s = (static_cast<double>(roomSize) + 1.0) * 0.5;
    const int gw = static_cast<int>(width * s);
    const int gh = static_cast<int>(height * s);
    const int x0 = (width - gw) / 2;
    const int y0 = (height - gh) / 2;
    // The front gives up a truncated tenth on each axis: 150 - 15 = 135 and 75 - 7 = 68. Adding
    // the same truncated tenth to its top, 12 + 7 = 19, puts its bottom exactly at the drawing's,
    // 87.
    const int fw = gw - static_cast<int>(gw * 0.1);
    const int fh = gh - static_cast<int>(gh * 0.1);
    Box box;
    box.mFront = {x0, y0 + static_cast<int>(gh * 0.1), fw, fh};
    // Single precision on purpose: 90 x 0.9f lands on 81, not below it.
    const float backX = static_cast<float>(x0) + static_cast<float>(fw) * 0.100000024f +
                        static_cast<float>(static_cast<int>(gw * 0.1));
    const float backWidth = static_cast<float>(fw) * 0.9f;
    const float backHeight = static_cast<float>(fh) * 0.9f;
    // Continuing the example, 25 + 13.5 + 15 truncates to x 53, and the size to 121 x 61.
    box.mBack = {static_cast<int>(backX), y0, static_cast<int>(backWidth), static_cast<int>(backHeight)};
    return box;
}

juce::Path ReverbScreen::BuildPath(const Box& box)
{
    juce::Path path;
    path.addRectangle(box.mFront.toFloat());
    path.addRectangle(box.mBack.toFloat());
    const juce::Rectangle<float> f = box.mFront.toFloat();
    const juce::Rectangle<float> b = box.mBack.toFloat();
    const juce::Point<float> pairs[4][2] = {{f.getTopLeft(), b.getTopLeft()},
                                            {f.getTopRight(), b.getTopRight()},
                                            {f.getBottomLeft(), b.getBottomLeft()},
                                            {f.getBottomRight(), b.getBottomRight()}};
    for (const auto& pair : pairs) {
        const juce::Point<float> a = pair[0];
        const juce::Point<float> c = pair[1];
        const juce::Point<float> d = c - a;
        const float length = std::hypot(d.x, d.y);
        // Coinciding corners, as in a widget of zero size, would divide by zero below.
        if (length <= 0.0f)
            continue;
        // A quarter pixel either side, at right angles to the edge.
        const juce::Point<float> n(-d.y / length * 0.25f, d.x / length * 0.25f);
        path.startNewSubPath(a + n);
        path.lineTo(c + n);
        path.lineTo(c - n);
        path.lineTo(a - n);
        path.closeSubPath();
    }
    return path;
}

void ReverbScreen::PaintComponent(juce::Graphics& g)
{
    const juce::Path path = BuildPath(ComputeBox(getWidth(), getHeight(), mRoomSize));
    if (!g.isClipEmpty() && !path.isEmpty()) {
        // Full fill amount gives alpha 0.5, replacing the colour's own alpha. The outline follows
        // so that it lies over the fill.
        g.setColour(mColour.withAlpha(mFillAmount * 0.5f));
        g.fillPath(path);
    }
    g.setColour(mColour);
    g.strokePath(path, juce::PathStrokeType(1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

} // namespace Norvane::JuceNorvaneLib
