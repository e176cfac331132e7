// The fader, reset, secondary, modulation and ghost families over TextSlider.
#include "widgets/sliders/ComposedSliderLists.h"
#include "widgets/sliders/SliderFamilies.h"
#include "widgets/sliders/SliderViews.h"

namespace Norvane::JuceNorvaneLib {

NV_FADER_MODULATION_FAMILIES(TextSlider);

SliderList ComposedFaderModulationTextSliderList()
{
    return TextSliderFaderModulationEntries;
}

} // namespace Norvane::JuceNorvaneLib
