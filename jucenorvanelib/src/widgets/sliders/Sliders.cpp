/*
 * Turns a skin element into a slider object. CreateSlider settles a view name and a type name from
 * the element and its predefined style, then CreateSliderFromList scans a table for the entry that
 * matches both and calls its creator. An empty type or "slider" uses the plain table kept here,
 * other types go to ComposedSliderList, and a pair without an entry ends in a CException.
 */
#include "widgets/sliders/Sliders.h"

#include "widgets/sliders/MakeSlider.h"
#include "widgets/sliders/SliderSkin.h"
#include "widgets/sliders/SliderViews.h"

#include "xml_tools.h"

#include <array>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

constexpr std::array<std::string_view, 6> kViewNames = {ISlider::ViewName,    SoftBar::ViewName,
                                                        SoftKnob::ViewName,   ImageSlider::ViewName,
                                                        TextSlider::ViewName, ImageTextSlider::ViewName};

const std::array<SliderEntry, 6> kPlainSliders = {SliderEntryOf<ISlider>(),    SliderEntryOf<SoftBar>(),
                                                  SliderEntryOf<SoftKnob>(),   SliderEntryOf<ImageSlider>(),
                                                  SliderEntryOf<TextSlider>(), SliderEntryOf<ImageTextSlider>()};

} // namespace

SliderList PlainSliderList()
{
    // The span refers to a table with static storage, so callers may keep it.
    return kPlainSliders;
}

bool IsSliderView(const std::string& name)
{
    for (const std::string_view view : kViewNames)
        if (name == view)
            return true;
    return false;
}

ISlider* CreateSliderFromList(SliderList list, const std::string& view, const std::string& type, const XmlNode* node,
                              const std::string& name, IMidiAssignmentManager* midiManager, UIBuilder& builder)
{
    for (const SliderEntry& entry : list)
        if (entry.mView == view && entry.mType == type)
            return entry.mCreate(node, name, midiManager, builder);
    return nullptr;
}

ISlider* CreateSlider(const XmlNode* node, const std::string& name, IMidiAssignmentManager* midiManager,
                      UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const XmlNode* style = SliderSkin::StyleOf(node, builder);
    const XmlAttribute* typeAttribute = FindAttribute("type", node, style);
    std::string view = ElementName(node);
    // A "view" attribute counts only on a "slider" element: a "softbar" element with
    // view="softknob" still makes a softbar.
    if (const XmlAttribute* viewAttribute = FindAttribute("view", node, style); viewAttribute && view == "slider")
        view = ResolveConstant(XmlTools::AttributeValue(viewAttribute), context.mConstants);
    const std::string type =
        typeAttribute ? ResolveConstant(XmlTools::AttributeValue(typeAttribute), context.mConstants) : std::string();

    ISlider* slider = nullptr;
    // Both spellings search with an empty type, because that is the TypeName the plain views
    // declare; passing "slider" on would miss them.
    if (type.empty() || type == "slider") {
        slider = CreateSliderFromList(PlainSliderList(), view, "", node, name, midiManager, builder);
        if (!slider)
            throw CException("ISlider: view unknown:'" + view + "'", SliderSkin::kSlidersSource, 142);
    } else {
        slider = CreateSliderFromList(ComposedSliderList(), view, type, node, name, midiManager, builder);
        if (!slider)
            throw CException("ISlider: slider unknown. view:'" + view + "', type='" + type + "'",
                             SliderSkin::kSlidersSource, 149);
    }
    // Reached only once a slider exists, so failed lookups are not recorded. A softbar is noted as
    // "softbar" without a type and as "slider_softbar" with type "slider".
    if (context.mRecordUsedElements) {
        context.mUsedElements.insert("ISlider");
        context.mUsedElements.insert(type.empty() ? view : type + "_" + view);
    }
    return slider;
}

} // namespace Norvane::JuceNorvaneLib
