#pragma once
// The tables of the composed list. The fader, reset, secondary, modulation
// and ghost families have one table per visual base (SliderFamilies.h), the
// other families one table per family (ComposedFamily.h), so that no unit
// compiles every family; the list orders their entries.
#include "widgets/sliders/Sliders.h"

namespace Norvane::JuceNorvaneLib {

SliderList ComposedFaderModulationISliderList();
SliderList ComposedFaderModulationSoftBarList();
SliderList ComposedFaderModulationSoftKnobList();
SliderList ComposedFaderModulationImageSliderList();
SliderList ComposedFaderModulationTextSliderList();
SliderList ComposedFaderModulationImageTextSliderList();

SliderList ComposedMagneticList();
SliderList ComposedHiddenAndVaryingList();
SliderList ComposedMappedSensitivityList();
SliderList ComposedConstrainedList();
SliderList ComposedSwitchList();

} // namespace Norvane::JuceNorvaneLib
