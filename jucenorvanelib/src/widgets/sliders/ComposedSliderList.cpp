#include "widgets/sliders/ComposedSliderLists.h"

#include <vector>

namespace Norvane::JuceNorvaneLib {

SliderList ComposedSliderList()
{
    // Family by family in the order of the types; each table in view order.
    static const std::vector<SliderEntry> entries = [] {
        std::vector<SliderEntry> joined;
        for (const SliderList list : {ComposedMagneticList(), ComposedHiddenAndVaryingList(),
                                      ComposedMappedSensitivityList(), ComposedConstrainedList(), ComposedSwitchList()})
            joined.insert(joined.end(), list.begin(), list.end());
        return joined;
    }();
    return entries;
}

} // namespace Norvane::JuceNorvaneLib
