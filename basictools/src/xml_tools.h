#pragma once
// Checks that turn missing or malformed XML attributes and nodes into
// CException with fixed texts.
#include "CException.h"

#include <rapidxml/rapidxml.hpp>

#include <string>

namespace Norvane::XmlTools {

using Attribute = rapidxml::xml_attribute<char>;
using Node = rapidxml::xml_node<char>;

void RequireAttribute(const Attribute* attribute, const char* file, int line, const std::string& attributeName,
                      const std::string& context);
bool ParseBool(const std::string& value, const std::string& nodeName, const std::string& attributeName);
bool GetBoolAttribute(const Attribute* attribute, const std::string& nodeName);
[[noreturn]] void ThrowMissingNode(const char* file, int line, const std::string& nodeName, const std::string& context);

// Source path of this header: the location named by the bool-attribute checks.
inline const char* HeaderPath()
{
    return __FILE__;
}

// First child element of the given name (any name when empty), or none.
Node* FindChildNode(const Node* parent, const std::string& name);

// Attribute value as text; empty when missing.
std::string AttributeValue(const Attribute* attribute);

} // namespace Norvane::XmlTools
