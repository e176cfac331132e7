/*
 * Turns change notifications from a list of parameters into one line of text. A notification
 * carries the id of the parameter that moved; its place in mParamIds gives the index, and the text
 * is either that index or what FormatParameter makes of the controller. The index signal goes out
 * before the text is set, and only when the index differs from the last one.
 */
#include "widgets/ParamTextDisplay.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "widgets/ElementReader.h"

#include "math/mapping/Mapping.h"

#include <algorithm>
#include <cstdio>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

ParamTextDisplay::ParamTextDisplay(const std::string& name, IParameterControllerGenerator* generator,
                                   const std::vector<uint32_t>& paramIds, bool displayIndex, int precision)
    : SmartComponent(name), IViewControlled(generator, paramIds, this), mParamIds(paramIds),
      mDisplayIndex(displayIndex), mPrecision(std::clamp(precision, 0, MappingTools::kMaxPrecision))
{
    RegisterSignal<void(int)>("ParamChanged", &mParamChanged);
    // front() needs a non-empty list, which Create guarantees. mLastIndex starts at 0, so this
    // first update sends no signal.
    UpdateViewFromModel(static_cast<int32_t>(mParamIds.front()));
}

ParamTextDisplay::~ParamTextDisplay()
{
    EndLife();
}

ParamTextDisplay* ParamTextDisplay::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const ElementReader read{node, ElementReader::StyleOf(node, context), context};
    // The number is truncated before the test, so 0.9 leaves index mode off and 1.5 turns it on.
    const bool displayIndex = read.Has("display-idx") && TruncateToInt(read.Number("display-idx")) > 0;
    const int precision = read.Has("precision") ? TruncateToInt(read.Number("precision")) : kDefaultPrecision;
    return CreateParamBoundWidget<ParamTextDisplay>(
               node, name, builder,
               [&](const ParametersAttributes& attributes) {
                   std::vector<uint32_t> ids(attributes.mParamIds.begin(), attributes.mParamIds.end());
                   // An element that names one parameter instead of a list becomes a list of one.
                   if (ids.empty())
                       ids.push_back(static_cast<uint32_t>(attributes.mParamId));
                   return std::make_unique<ParamTextDisplay>(name, context.mParameterControllerGenerator, ids,
                                                             displayIndex, precision);
               })
        .release();
}

std::string ParamTextDisplay::FormatParameter(IParameterController& controller, int precision)
{
    if (controller.IsDiscrete()) {
        const std::vector<std::string> items = controller.GetItemNames();
        const int32_t index = controller.GetItemIndex();
        // An index outside the item names gives an empty string instead of reading past the
        // vector.
        return index >= 0 && static_cast<size_t>(index) < items.size() ? items[static_cast<size_t>(index)]
                                                                       : std::string();
    }
    const float value = controller.GetMapping().PositionToValue(controller.GetValue());
    char number[64];
    // With precision 2 a mapped 3.14159 becomes "3.14". snprintf cuts a longer number to the
    // buffer, terminator included.
    std::snprintf(number, sizeof number, "%.*f", precision, static_cast<double>(value));
    return std::string(number) + " " + controller.GetUnitText();
}

void ParamTextDisplay::UpdateViewFromModel(int32_t paramId)
{
    const auto found = std::find(mParamIds.begin(), mParamIds.end(), static_cast<uint32_t>(paramId));
    const int index = static_cast<int>(found - mParamIds.begin());
    std::string text;
    if (mDisplayIndex) {
        text = std::to_string(index);
    } else {
        IParameterController* controller = FindBindingController(paramId);
        text = FormatParameter(controller ? *controller : GetParameterController(paramId), mPrecision);
    }
    // A handler of the signal, or setting the text, may destroy this widget, so members are
    // touched again only while the watch reports it alive. The text is computed beforehand for the
    // same reason.
    const LifeWatch self = SmartComponent::GetLifeWatch();
    if (index != mLastIndex) {
        mLastIndex = index;
        mParamChanged(index);
        if (!self.IsAlive())
            return;
    }
    SetText(text);
    if (!self.IsAlive())
        return;
    repaint();
}

} // namespace Norvane::JuceNorvaneLib
