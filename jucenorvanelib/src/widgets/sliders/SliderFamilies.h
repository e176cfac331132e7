#pragma once
// The declaration of the composed classes of the fader, reset, secondary,
// modulation and ghost families over one visual base. A composed class is the
// tag's name followed by its base's name (FaderSoftKnob,
// DoubleModulationFaderISlider). Included only by the sources of the composed
// lists: each instantiates the classes of one base.
#include "widgets/sliders/MakeSlider.h"
#include "widgets/sliders/SliderFamilyTags.h"
#include "widgets/sliders/SliderFeatures.h"
#include "widgets/sliders/WithCustomResetValue.h"
#include "widgets/sliders/WithFader.h"
#include "widgets/sliders/WithGhost.h"
#include "widgets/sliders/WithModulationDisplay.h"
#include "widgets/sliders/WithSecondaryParam.h"

namespace Norvane::JuceNorvaneLib {

// The composed classes of these families over Base. Expanded in namespace
// Norvane::JuceNorvaneLib by the source of Base's list, and by code that needs
// to name the classes.
#define NV_FADER_MODULATION_CLASSES(Base)                                                                              \
    NV_COMPOSED_SLIDER(Fader, Base, WithFader);                                                                        \
    NV_COMPOSED_SLIDER(Double, Base, WithSecondaryParam);                                                              \
    NV_COMPOSED_SLIDER(Modulation, Base, WithModulationDisplay, WithFeedback);                                         \
    NV_COMPOSED_SLIDER(Ghost, Base, WithGhost);                                                                        \
    NV_COMPOSED_SLIDER(GhostFader, Base, WithGhost, WithFader);                                                        \
    NV_COMPOSED_SLIDER(DoubleAndModulation, Base, WithModulationDisplay, WithFeedback, WithSecondaryParam);            \
    NV_COMPOSED_SLIDER(ModulationFader, Base, WithModulationDisplay, WithFeedback, WithFader);                         \
    NV_COMPOSED_SLIDER(DoubleModulationFader, Base, WithModulationDisplay, WithFeedback, WithFader,                    \
                       WithSecondaryParam);                                                                            \
    NV_COMPOSED_SLIDER(CustomReset, Base, WithCustomResetValue)

// The classes over Base and Base##FaderModulationEntries, their list entries
// in the order of the types table.
#define NV_FADER_MODULATION_FAMILIES(Base)                                                                             \
    NV_FADER_MODULATION_CLASSES(Base);                                                                                 \
    inline constexpr SliderEntry Base##FaderModulationEntries[] = {                                                    \
        SliderEntryOf<Fader##Base>(),           SliderEntryOf<Double##Base>(),                                         \
        SliderEntryOf<Modulation##Base>(),      SliderEntryOf<Ghost##Base>(),                                          \
        SliderEntryOf<GhostFader##Base>(),      SliderEntryOf<DoubleAndModulation##Base>(),                            \
        SliderEntryOf<ModulationFader##Base>(), SliderEntryOf<DoubleModulationFader##Base>(),                          \
        SliderEntryOf<CustomReset##Base>()}

} // namespace Norvane::JuceNorvaneLib
