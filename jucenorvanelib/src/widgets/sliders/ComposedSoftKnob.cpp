// The behaviour families over SoftKnob.
#include "widgets/sliders/ComposedSliderLists.h"

namespace Norvane::JuceNorvaneLib {

SliderList ComposedSoftKnobList()
{
    return {};
}

} // namespace Norvane::JuceNorvaneLib
