/*
 * Turns each requested slider position into the position of one whole slice, chosen with the help
 * of 51 enable flags. Create expands the two ids bound in the skin into the full list, which the
 * constructor checks and stores. SetNormalizedValue then asks SnappedSlice for the slice and hands
 * its normalised position to the base slider.
 */
#include "TimeSliceSelector.h"

#include "TyndalWidgetSupport.h"

#include <algorithm>

namespace Norvane::Tyndal {

namespace UI = JuceNorvaneLib::DeclarativeUI;

TimeSliceSelector* TimeSliceSelector::Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder)
{
    UI::UIBuilderContext& context = builder.GetContext();
    const UI::ParametersAttributes parameters(node, name, context);
    const std::vector<uint32_t> bound = CheckedParamIds(UnsignedIds(parameters), 2, "TimeSliceSelector");
    JuceNorvaneLib::SliderAttributes attributes;
    JuceNorvaneLib::Slider::ReadAttributes(attributes, node, builder);
    // Whatever the skin says, the selector is a draggable text.
    attributes.mStyle = JuceNorvaneLib::kDraggableText;
    std::vector<uint32_t> ids{bound[0]};
    // The flags must have consecutive ids: a second bound id of 500 yields 500 to 550.
    for (uint32_t s = 0; s < kSlices; ++s)
        ids.push_back(bound[1] + s);
    return new TimeSliceSelector(name, attributes, context.mParameterControllerGenerator, ids);
}

TimeSliceSelector::TimeSliceSelector(const std::string& name, const JuceNorvaneLib::SliderAttributes& attributes,
                                     UI::IParameterControllerGenerator* generator,
                                     const std::vector<uint32_t>& paramIds)
    : Slider(name, attributes, generator, CheckedParamIds(paramIds, kSlices + 1, "TimeSliceSelector")),
      mIds(paramIds)
{
}

bool TimeSliceSelector::IsEnabled(int slice)
{
    // mIds starts with the selection, so the flag of slice s sits at s + 1.
    return GetParameterController(static_cast<int32_t>(mIds[static_cast<size_t>(slice) + 1])).GetItemIndex() == 1;
}

int TimeSliceSelector::SnappedSlice(float position)
{
    const int n = GetParameterController(static_cast<int32_t>(mIds[0])).GetItemCount();
    int i = 0;
    if (n > 0)
        i = std::clamp(static_cast<int>(static_cast<float>(n) * position), 0, n - 1);
    i = std::min(i, kSlices - 1);
    if (!IsEnabled(i))
        while (i > 0) {
            --i;
            if (IsEnabled(i))
                break;
        }
    return i;
}

void TimeSliceSelector::SetNormalizedValue(float position)
{
    const int n = GetParameterController(static_cast<int32_t>(mIds[0])).GetItemCount();
    const int i = SnappedSlice(position);
    // With 51 items, position 0.5 gives 25.5 and so slice 25; if 25 and 24 are off and 23 is on,
    // the base receives 23 / 50 = 0.46. A single item would divide by zero, hence the fixed 0.
    Slider::SetNormalizedValue(n - 1 != 0 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f);
}

} // namespace Norvane::Tyndal
