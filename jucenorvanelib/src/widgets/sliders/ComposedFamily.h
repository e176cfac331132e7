/*
 * Supplies the macro with which a family source gets its classes and its table in one expansion. A
 * source expands it once inside namespace Norvane::JuceNorvaneLib, since the macro opens no
 * namespace itself, after including the header of the features it passes. The table function it
 * defines is the one declared in ComposedSliderLists.h, where ComposedSliderList.cpp picks it up
 * to join and sort the entries.
 */
#pragma once
// For the sources of the composed list only: NV_COMPOSED_FAMILY(Tag, Features...)
// declares the six classes of a family (Tag followed by each visual base, in
// view order) and defines Composed<Tag>List, their entries in that order.
// Each family's source instantiates its own six classes.
#include "widgets/sliders/ComposedSliderLists.h"
#include "widgets/sliders/MakeSlider.h"
#include "widgets/sliders/SliderFamilyTags.h"
#include "widgets/sliders/SliderFeatures.h"
#include "widgets/sliders/SliderViews.h"

#include <array>

// Tag is pasted into the names: Magnetic gives MagneticISlider up to MagneticImageTextSlider and
// the function ComposedMagneticList. The variadic part lets a family stack several features, as
// HiddenAndVarying does with two. The table is a function-local static, built at the first call,
// so its entries outlive the return. The array size must follow the number of visual bases; a
// missing entry would still compile and leave an empty one at the end.
#define NV_COMPOSED_FAMILY(Tag, ...)                                                                                   \
    NV_COMPOSED_SLIDER(Tag, ISlider, __VA_ARGS__);                                                                     \
    NV_COMPOSED_SLIDER(Tag, SoftBar, __VA_ARGS__);                                                                     \
    NV_COMPOSED_SLIDER(Tag, SoftKnob, __VA_ARGS__);                                                                    \
    NV_COMPOSED_SLIDER(Tag, ImageSlider, __VA_ARGS__);                                                                 \
    NV_COMPOSED_SLIDER(Tag, TextSlider, __VA_ARGS__);                                                                  \
    NV_COMPOSED_SLIDER(Tag, ImageTextSlider, __VA_ARGS__);                                                             \
    SliderList Composed##Tag##List()                                                                                   \
    {                                                                                                                  \
        static const std::array<SliderEntry, 6> entries = {SliderEntryOf<Tag##ISlider>(),                              \
                                                           SliderEntryOf<Tag##SoftBar>(),                              \
                                                           SliderEntryOf<Tag##SoftKnob>(),                             \
                                                           SliderEntryOf<Tag##ImageSlider>(),                          \
                                                           SliderEntryOf<Tag##TextSlider>(),                           \
                                                           SliderEntryOf<Tag##ImageTextSlider>()};                     \
        return entries;                                                                                                \
    }
