#include "Tyndal2UIBuilder.h"

#include "AdditiveWaveformDisplay.h"
#include "KeyboardRangeSelector.h"
#include "KeyboardRuler.h"
#include "TimeSliceLine.h"
#include "TimeSliceSelector.h"
#include "TyndalPotardMapping.h"
#include "TyndalWidgetSupport.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilderUtils.h"

namespace Norvane::Tyndal {

namespace UI = JuceNorvaneLib::DeclarativeUI;

namespace {

// The table knob curves exist before any content file or skin is read: the
// content loader finds them in the registry by their "TyndalTable(...)" text.
const bool kCurvesRegistered = [] {
    RegisterTyndalPotardMappings();
    return true;
}();

} // namespace

UI::SmartComponent* BuildTyndalComponent(UI::XmlNode* element, UI::UIBuilder& builder)
{
    (void)kCurvesRegistered;
    if (!element)
        return nullptr;
    const std::string kind = UI::ElementName(element);
    // Every element handed here needs a title: it names the component.
    if (!UI::FindAttribute("title", element, nullptr))
        throw CException("Attribute (title) required not defined", __FILE__, __LINE__);
    const std::string name = UI::ResolvedTitle(element, builder.GetContext().mConstants);
    if (kind == "AdditiveWaveformDisplay") {
        UI::UIBuilderContext& context = builder.GetContext();
        const UI::ParametersAttributes parameters(element, name, context);
        return new AdditiveWaveformDisplay(name, context.mParameterControllerGenerator, UnsignedIds(parameters));
    }
    if (kind == "kbdrangeselector")
        return KeyboardRangeSelector::Create(element, name, builder);
    if (kind == "kbdruler")
        return KeyboardRuler::Create(element, name, builder);
    if (kind == "timesliceselector")
        return TimeSliceSelector::Create(element, name, builder);
    if (kind == "timesliceline")
        return TimeSliceLine::Create(element, name, builder);
    return nullptr;
}

UI::SmartComponent* Tyndal2UIBuilder::BuildProductComponent(UI::XmlNode* element, const std::string& title)
{
    (void)title;
    return BuildTyndalComponent(element, *this);
}

} // namespace Norvane::Tyndal
