// The fader, reset, secondary, modulation and ghost families over SoftKnob.
#include "widgets/sliders/ComposedSliderLists.h"
#include "widgets/sliders/SliderFamilies.h"
#include "widgets/sliders/SliderViews.h"

namespace Norvane::JuceNorvaneLib {

NV_FADER_MODULATION_FAMILIES(SoftKnob);

SliderList ComposedFaderModulationSoftKnobList()
{
    return SoftKnobFaderModulationEntries;
}

} // namespace Norvane::JuceNorvaneLib
