/*
 * Joins the tables of the composed families into one list and sorts it by family, then by visual
 * base. The tables arrive in two shapes, one per visual base and one per family, so joining alone
 * would not give a uniform order. Each entry's type and view names are turned into ranks through
 * the two order tables, and the sorted result is built once and kept for the life of the program.
 */
#include "widgets/sliders/ComposedSliderLists.h"
#include "widgets/sliders/SliderFamilyTags.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace Norvane::JuceNorvaneLib {

namespace {

// The position in this table is the sort rank of a family, so moving a line reorders the list.
// Fader ranks 0 and Switch 13.
constexpr std::array<std::string_view, 14> kTypeOrder = {Fader::TypeName,
                                                         Double::TypeName,
                                                         Modulation::TypeName,
                                                         Ghost::TypeName,
                                                         GhostFader::TypeName,
                                                         Magnetic::TypeName,
                                                         HiddenAndVarying::TypeName,
                                                         MappedSensitivity::TypeName,
                                                         DoubleAndModulation::TypeName,
                                                         ModulationFader::TypeName,
                                                         DoubleModulationFader::TypeName,
                                                         Constrained::TypeName,
                                                         CustomReset::TypeName,
                                                         Switch::TypeName};
// These strings are compared with the mView of the entries and must match them exactly.
constexpr std::array<std::string_view, 6> kViewOrder = {"slider",      "softbar",    "softknob",
                                                        "imageslider", "textslider", "imagetextslider"};

// Rank is the index of the name in the order table. A name that is not listed gets N, so it sorts
// after the known ones instead of failing.
template <size_t N> size_t Rank(const std::array<std::string_view, N>& order, std::string_view name)
{
    return static_cast<size_t>(std::find(order.begin(), order.end(), name) - order.begin());
}

} // namespace

// Returns the same static entries at each call; the joining and sorting run only in the first one.
SliderList ComposedSliderList()
{
    // Family by family in the order of the types, each family in view order.
    static const std::vector<SliderEntry> entries = [] {
        std::vector<SliderEntry> joined;
        for (const SliderList list :
             {ComposedFaderModulationISliderList(), ComposedFaderModulationSoftBarList(),
              ComposedFaderModulationSoftKnobList(), ComposedFaderModulationImageSliderList(),
              ComposedFaderModulationTextSliderList(), ComposedFaderModulationImageTextSliderList(),
              ComposedMagneticList(), ComposedHiddenAndVaryingList(), ComposedMappedSensitivityList(),
              ComposedConstrainedList(), ComposedSwitchList()})
            joined.insert(joined.end(), list.begin(), list.end());
        // The type rank decides first and the view rank breaks ties. The sort is stable, so
        // entries equal in both keep the order in which they were joined.
        std::stable_sort(joined.begin(), joined.end(), [](const SliderEntry& a, const SliderEntry& b) {
            const size_t typeA = Rank(kTypeOrder, a.mType);
            const size_t typeB = Rank(kTypeOrder, b.mType);
            return typeA != typeB ? typeA < typeB : Rank(kViewOrder, a.mView) < Rank(kViewOrder, b.mView);
        });
        return joined;
    }();
    return entries;
}

} // namespace Norvane::JuceNorvaneLib
