#pragma once
// The composed list, one table per visual base. Each table's source declares
// and instantiates the composed classes of its base (NV_COMPOSED_SLIDER of
// SliderFeatures.h) and lists them with SliderEntryOf (MakeSlider.h), so that
// no unit compiles the families of every base.
#include "widgets/sliders/Sliders.h"

namespace Norvane::JuceNorvaneLib {

SliderList ComposedISliderList();
SliderList ComposedSoftBarList();
SliderList ComposedSoftKnobList();
SliderList ComposedImageSliderList();
SliderList ComposedTextSliderList();
SliderList ComposedImageTextSliderList();

// The fader, reset, secondary, modulation and ghost families, one table per base.
SliderList ComposedFaderModulationISliderList();
SliderList ComposedFaderModulationSoftBarList();
SliderList ComposedFaderModulationSoftKnobList();
SliderList ComposedFaderModulationImageSliderList();
SliderList ComposedFaderModulationTextSliderList();
SliderList ComposedFaderModulationImageTextSliderList();

} // namespace Norvane::JuceNorvaneLib
