#pragma once
// The composed list, one table per behaviour family. Each family's source
// declares and instantiates its six classes (NV_COMPOSED_FAMILY of
// ComposedFamily.h), so that no unit compiles every family; the list joins
// the tables in family order.
#include "widgets/sliders/Sliders.h"

namespace Norvane::JuceNorvaneLib {

SliderList ComposedMagneticList();
SliderList ComposedHiddenAndVaryingList();
SliderList ComposedMappedSensitivityList();
SliderList ComposedConstrainedList();
SliderList ComposedSwitchList();

} // namespace Norvane::JuceNorvaneLib
