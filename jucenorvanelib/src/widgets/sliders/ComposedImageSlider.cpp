// The behaviour families over ImageSlider.
#include "widgets/sliders/ComposedSliderLists.h"

namespace Norvane::JuceNorvaneLib {

SliderList ComposedImageSliderList()
{
    return {};
}

} // namespace Norvane::JuceNorvaneLib
