// The behaviour families over SoftBar.
#include "widgets/sliders/ComposedSliderLists.h"

namespace Norvane::JuceNorvaneLib {

SliderList ComposedSoftBarList()
{
    return {};
}

} // namespace Norvane::JuceNorvaneLib
