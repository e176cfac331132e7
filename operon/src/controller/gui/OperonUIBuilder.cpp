/*
 * Tries this product's own elements first and hands a name they do not know to the base builder,
 * so an own element wins over a base element of the same name.
 */
#include "OperonUIBuilder.h"

#include "OperonElements.h"

namespace Norvane::Operon {

UI::SmartComponent* OperonUIBuilder::BuildProductComponent(UI::XmlNode* element, const std::string& title)
{
    if (UI::SmartComponent* own = BuildOperonComponent(element, *this))
        return own;
    return WrapperLib::JucedUIBuilder::BuildProductComponent(element, title);
}

UI::ISmartComponentListener* OperonUIBuilder::BuildProductAction(UI::XmlNode* element, const std::string& title)
{
    if (UI::ISmartComponentListener* own = BuildOperonAction(element, *this))
        return own;
    return WrapperLib::JucedUIBuilder::BuildProductAction(element, title);
}

} // namespace Norvane::Operon
