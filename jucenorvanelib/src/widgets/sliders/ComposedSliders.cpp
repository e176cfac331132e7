// The composed list: the behaviour families over each visual base. Each base's
// composed classes are instantiated in a source of their own (one per visual
// base, so that no unit compiles every family) and add their entries to that
// base's table below.
#include "widgets/sliders/Sliders.h"

#include <vector>

namespace Norvane::JuceNorvaneLib {

namespace {

std::vector<SliderEntry> JoinComposedLists()
{
    std::vector<SliderEntry> entries;
    for (SliderList list : std::initializer_list<SliderList>{})
        entries.insert(entries.end(), list.begin(), list.end());
    return entries;
}

} // namespace

SliderList ComposedSliderList()
{
    static const std::vector<SliderEntry> entries = JoinComposedLists();
    return entries;
}

} // namespace Norvane::JuceNorvaneLib
