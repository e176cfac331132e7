// The behaviour families over ImageTextSlider.
#include "widgets/sliders/ComposedSliderLists.h"

namespace Norvane::JuceNorvaneLib {

SliderList ComposedImageTextSliderList()
{
    return {};
}

} // namespace Norvane::JuceNorvaneLib
