// The behaviour families over ISlider.
#include "widgets/sliders/ComposedSliderLists.h"

namespace Norvane::JuceNorvaneLib {

SliderList ComposedISliderList()
{
    return {};
}

} // namespace Norvane::JuceNorvaneLib
