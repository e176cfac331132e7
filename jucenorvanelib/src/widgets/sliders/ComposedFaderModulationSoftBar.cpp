// The fader, reset, secondary, modulation and ghost families over SoftBar.
#include "widgets/sliders/ComposedSliderLists.h"
#include "widgets/sliders/SliderFamilies.h"
#include "widgets/sliders/SliderViews.h"

namespace Norvane::JuceNorvaneLib {

NV_FADER_MODULATION_FAMILIES(SoftBar);

SliderList ComposedFaderModulationSoftBarList()
{
    return SoftBarFaderModulationEntries;
}

} // namespace Norvane::JuceNorvaneLib
