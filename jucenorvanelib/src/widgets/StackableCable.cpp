/*
 * Builds the two jack types from their elements, keeps track of the cables plugged into them and
 * paints their highlight ring. The input stores only whether it is free, the output a count.
 * Neither AddCable checks for room, so callers ask CanAddCable first.
 */
#include "widgets/StackableCable.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "widgets/ElementReader.h"

#include "CException.h"
#include "xml_tools.h"

#include <algorithm>
#include <cmath>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

// The ring a highlighted jack draws: red for inputs, green for outputs,
// lighter and thicker under the cable end.
void PaintRing(juce::Graphics& g, const juce::Component& jack, float hue, bool hovered)
{
    const int w = jack.getWidth();
    const int h = jack.getHeight();
    const float m = static_cast<float>(std::min(w, h));
    const float radius = m * 0.33333334f;
    float thickness = m * 0.08f;
    // The cast picks the constructor with a byte alpha, where 153 of 255 is 60 percent opacity.
    juce::Colour colour(hue, 1.0f, 1.0f, static_cast<juce::uint8>(153));
    if (hovered) {
        colour = colour.interpolatedWith(juce::Colour(0xffffffff), 0.4f);
        thickness *= 1.5f;
    }
    const float cx = static_cast<float>(w / 2);
    const float cy = static_cast<float>(h / 2);
    g.setColour(colour);
    g.drawEllipse(cx - radius, cy - radius, 2.0f * radius, 2.0f * radius, thickness);
}

} // namespace

StackableCableInput* StackableCableInput::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const ParametersAttributes params(node, name, context);
    const ElementReader read{node, ElementReader::StyleOf(node, context), context};
    // A missing index becomes -1, while atoi turns text that is not a number into 0.
    const int32_t noneIndex = read.Has("none-index") ? std::atoi(read.Raw("none-index").c_str()) : -1;
    const int32_t bypassIndex = read.Has("bypass-index") ? std::atoi(read.Raw("bypass-index").c_str()) : -1;
    const int32_t second = params.mParamIds.size() > 1 ? params.mParamIds[1] : -1;
    return new StackableCableInput(name, params.mParamId, second, noneIndex, bypassIndex);
}

// The position is 0 because the input holds a single cable. A second call without a removal
// changes nothing.
int32_t StackableCableInput::AddCable()
{
    mFree = false;
    return 0;
}

void StackableCableInput::RemoveCable()
{
    mFree = true;
}

void StackableCableInput::PaintComponent(juce::Graphics& g)
{
    // mHovered alone draws nothing; it only alters the ring of a highlighted jack.
    if (mHighlighted)
        PaintRing(g, *this, 0.0f, mHovered);
}

StackableCableOutput* StackableCableOutput::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const XmlAttribute* target = node->first_attribute("out-target");
    // Must come before AttributeValue reads the target below.
    XmlTools::RequireAttribute(target, __FILE__, __LINE__, "out-target", name);
    const ElementReader read{node, ElementReader::StyleOf(node, context), context};
    const XmlAttribute* stack = node->first_attribute("stack-max");
    // The cast drops any fraction, so an expression giving 2.9 allows 2 cables.
    const int32_t stackMax = stack ? static_cast<int32_t>(read.Number("stack-max")) : 1;
    return new StackableCableOutput(name, ResolveConstant(XmlTools::AttributeValue(target), context.mConstants),
                                    read.Colour("cable-color", juce::Colour(0x00000000)), stackMax);
}

void StackableCableOutput::RemoveCable()
{
    // A count below zero would make AddCable return a negative position and let CanAddCable admit
    // more than mStackMax cables.
    if (mCableCount > 0)
        --mCableCount;
}

void StackableCableOutput::PaintComponent(juce::Graphics& g)
{
    if (mHighlighted)
        PaintRing(g, *this, 0.36f, mHovered);
}

} // namespace Norvane::JuceNorvaneLib
