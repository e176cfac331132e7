#include "widgets/sliders/ComposedSliderLists.h"

#include <vector>

namespace Norvane::JuceNorvaneLib {

SliderList ComposedSliderList()
{
    static const std::vector<SliderEntry> entries = [] {
        std::vector<SliderEntry> joined;
        for (const SliderList list :
             {ComposedISliderList(), ComposedSoftBarList(), ComposedSoftKnobList(), ComposedImageSliderList(),
              ComposedTextSliderList(), ComposedImageTextSliderList(), ComposedFaderModulationISliderList(),
              ComposedFaderModulationSoftBarList(), ComposedFaderModulationSoftKnobList(),
              ComposedFaderModulationImageSliderList(), ComposedFaderModulationTextSliderList(),
              ComposedFaderModulationImageTextSliderList()})
            joined.insert(joined.end(), list.begin(), list.end());
        return joined;
    }();
    return entries;
}

} // namespace Norvane::JuceNorvaneLib
