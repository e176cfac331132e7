// The fader, reset, secondary, modulation and ghost families over ISlider.
#include "widgets/sliders/ComposedSliderLists.h"
#include "widgets/sliders/SliderFamilies.h"
#include "widgets/sliders/SliderViews.h"

namespace Norvane::JuceNorvaneLib {

NV_FADER_MODULATION_FAMILIES(ISlider);

SliderList ComposedFaderModulationISliderList()
{
    return ISliderFaderModulationEntries;
}

} // namespace Norvane::JuceNorvaneLib
