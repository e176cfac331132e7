/*
 * Picks a widget factory by the skin node's element name, after reading the node's title and
 * resolving it through the builder's constants. The class method passes itself to the free
 * function, so another builder can reach the same choice.
 */
#include "WendelUIBuilder.h"

#include "GalaxyScreen.h"
#include "StepSlider.h"

#include "DeclarativeUI/UIBuilderUtils.h"

#include "xml_tools.h"

namespace Norvane::Wendel {

namespace UI = JuceNorvaneLib::DeclarativeUI;

UI::SmartComponent* WendelUIBuilder::BuildProductComponent(UI::XmlNode* element, const std::string&)
{
    return BuildWendelComponent(element, *this);
}

UI::SmartComponent* BuildWendelComponent(UI::XmlNode* element, UI::UIBuilder& builder)
{
    const UI::XmlAttribute* title = element->first_attribute("title");
    // Checked before the element name, so a node without a title fails even when its element is
    // unknown here.
    XmlTools::RequireAttribute(title, __FILE__, __LINE__, "title", "");
    const std::string name = UI::ResolveConstant(XmlTools::AttributeValue(title), builder.GetContext().mConstants);
    const std::string element_name = UI::ElementName(element);
    if (element_name == "galaxy-screen")
        return GalaxyScreen::Create(element, name, builder);
    if (element_name == "stepslider")
        return StepSlider::Create(element, name, builder);
    return nullptr;
}

} // namespace Norvane::Wendel
