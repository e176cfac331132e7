#pragma once
// Attribute reading shared by the parts of the content loader.
#include "CException.h"
#include "NorvaneProcessor/ContentLoader.h"
#include "xml_tools.h"

#include <cstdint>
#include <string>

namespace Norvane::WrapperLib::ContentXml {

using Attribute = rapidxml::xml_attribute<char>;

inline const Attribute* Attr(const XmlNode* node, const char* name)
{
    return node ? node->first_attribute(name) : nullptr;
}

inline std::string Text(const Attribute* attribute)
{
    return XmlTools::AttributeValue(attribute);
}

inline std::string NodeName(const XmlNode* node)
{
    return node && node->name() ? std::string(node->name(), node->name_size()) : std::string();
}

// The leading decimal integer (optional blanks and sign), 0 when there is none;
// saturates instead of overflowing.
int64_t LenientInteger(const std::string& text);
// A signed 32-bit decimal integer; throws the standard conversion errors.
int32_t StrictInteger(const std::string& text);
// A decimal number read in double precision, 0 when the text is not a number.
float ParseFloat(const std::string& text);
bool ParseBoolAttribute(const Attribute* attribute, const std::string& nodeName);
size_t CountChildren(const XmlNode* node, const char* name);

} // namespace Norvane::WrapperLib::ContentXml

// Raises a configuration error located in the content loader's source.
#define CONTENT_THROW(message)                                                                                         \
    throw ::Norvane::CException((message), "wrapperlib/src/NorvaneProcessor/ContentLoader", __LINE__)
