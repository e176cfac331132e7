#include "xml_tools.h"

namespace Norvane::XmlTools {

static std::string Prefix(const std::string& context)
{
    return context.empty() ? std::string() : context + ": ";
}

void RequireAttribute(const Attribute* attribute, const char* file, int line, const std::string& attributeName,
                      const std::string& context)
{
    if (attribute)
        return;
    throw CException(Prefix(context) + "Attribute (" + attributeName + ") required not defined", file, line);
}

bool ParseBool(const std::string& value, const std::string& nodeName, const std::string& attributeName)
{
    if (value == "0")
        return false;
    if (value == "1")
        return true;
    throw CException("Invalid argument for attribute " + attributeName + " in node " + nodeName +
                         ": required 0 or 1 instead of : " + value,
                     HeaderPath(), 139);
}

std::string AttributeValue(const Attribute* attribute)
{
    if (!attribute || !attribute->value())
        return {};
    return std::string(attribute->value(), attribute->value_size());
}

bool GetBoolAttribute(const Attribute* attribute, const std::string& nodeName)
{
    if (!attribute)
        throw CException("Attribute empty for node " + nodeName, HeaderPath(), 145);
    const std::string name = attribute->name() ? std::string(attribute->name(), attribute->name_size()) : "";
    return ParseBool(AttributeValue(attribute), nodeName, name);
}

void ThrowMissingNode(const char* file, int line, const std::string& nodeName, const std::string& context)
{
    throw CException(Prefix(context) + "Node (" + nodeName + ") required not defined ", file, line);
}

Node* FindChildNode(const Node* parent, const std::string& name)
{
    if (!parent)
        return nullptr;
    return parent->first_node(name.empty() ? nullptr : name.c_str(), name.size());
}

} // namespace Norvane::XmlTools
