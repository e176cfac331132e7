// The fader, reset, secondary, modulation and ghost families over ImageSlider.
#include "widgets/sliders/ComposedSliderLists.h"
#include "widgets/sliders/SliderFamilies.h"
#include "widgets/sliders/SliderViews.h"

namespace Norvane::JuceNorvaneLib {

NV_FADER_MODULATION_FAMILIES(ImageSlider);

SliderList ComposedFaderModulationImageSliderList()
{
    return ImageSliderFaderModulationEntries;
}

} // namespace Norvane::JuceNorvaneLib
