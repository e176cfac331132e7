// The fader, reset, secondary, modulation and ghost families over ImageTextSlider.
#include "widgets/sliders/ComposedSliderLists.h"
#include "widgets/sliders/SliderFamilies.h"
#include "widgets/sliders/SliderViews.h"

namespace Norvane::JuceNorvaneLib {

NV_FADER_MODULATION_FAMILIES(ImageTextSlider);

SliderList ComposedFaderModulationImageTextSliderList()
{
    return ImageTextSliderFaderModulationEntries;
}

} // namespace Norvane::JuceNorvaneLib
