// The behaviour families over TextSlider.
#include "widgets/sliders/ComposedSliderLists.h"

namespace Norvane::JuceNorvaneLib {

SliderList ComposedTextSliderList()
{
    return {};
}

} // namespace Norvane::JuceNorvaneLib
