/*
 * Turns a skin element into a lamp and keeps its look in step with one parameter. Model
 * notifications don't carry the value into the widget: they set a flag and ask for a repaint, and
 * painting then reads the parameter controller afresh. The value text reads that controller too,
 * so text and brightness can't drift apart through a stale copy.
 */
#include "widgets/Led.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "widgets/ElementReader.h"

#include "CException.h"

#include <algorithm>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

Led::Led(const std::string& name, IParameterControllerGenerator* generator, int32_t paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this)
{
}

Led::~Led()
{
    EndLife();
}

Led* Led::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const ElementReader reader{node, ElementReader::StyleOf(node, context), context};
    const std::string image = reader.Resolved("image");
    return CreateParamBoundWidget<Led>(node, name, builder,
                                       [&](const ParametersAttributes& params) {
                                           auto led = std::make_unique<Led>(name, context.mParameterControllerGenerator,
                                                                            params.mParamId);
                                           // An element without an image skips the load and gets
                                           // the two discs. When the load fails, the throw leaves
                                           // through the unique_ptr, which frees the unfinished
                                           // widget.
                                           if (!image.empty() && !led->LoadImageStripAttribute("image", image, true))
                                               throw CException("Can't find image " + image + " for Led " + name,
                                                                "Norvane::JuceNorvaneLib::Led::Create", __LINE__);
                                           return led;
                                       })
        .release();
}

uint8_t Led::InnerAlpha(float value)
{
    // Written as a negated test so that NaN also gives 0 and never reaches the cast below.
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 255;
    // Below 1 the product stays under 256 and fits the byte: 0.5 gives 127.998, cut to 127.
    return static_cast<uint8_t>(value * 255.996f);
}

void Led::UpdateViewFromModel(int32_t paramId)
{
    mValueReceived = true;
    repaint();
}

std::string Led::GetShownValueText()
{
    std::string shown = IViewControlled::GetShownValueText();
    if (shown.empty() && !GetBindings().empty())
        shown = GetParameterController(-1).GetValue() >= 0.5f ? "On" : "Off";
    return shown;
}

void Led::PaintComponent(juce::Graphics& g)
{
    if (!mValueReceived)
        return;
    const float value = GetParameterController(-1).GetValue();
    if (juce::Image* image = GetImageAttribute("image"); image && image->isValid()) {
        SmartComponent::PaintComponent(g);
        // Set after the base class has painted, so that it applies to the picture alone.
        g.setOpacity(std::min(value, 1.0f));
        g.drawImage(*image, 0, 0, getWidth(), getHeight(), 0, 0, image->getWidth(), image->getHeight());
        return;
    }
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    g.setColour(mBgColour);
    g.fillEllipse(0.0f, 0.0f, w, h);
    // The width sets the margin on both axes: a 100 by 100 led gets 15 on each side and an inner
    // disc of 70.
    const float inset = 0.15f * w;
    g.setColour(mForegroundColour.withAlpha(InnerAlpha(value)));
    g.fillEllipse(inset, inset, w - 2.0f * inset, h - 2.0f * inset);
}

} // namespace Norvane::JuceNorvaneLib
