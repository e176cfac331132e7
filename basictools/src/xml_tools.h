#pragma once
// Checks that turn missing or malformed XML attributes and nodes into
// CException with fixed texts.
#include "CException.h"

#include <rapidxml/rapidxml.hpp>

#include <cstddef>
#include <string>

namespace Norvane::XmlTools {

// Deepest element nesting a reader accepts. The parser, and the readers that
// walk its tree, recurse once per level: a few hundred levels is far beyond
// any real file and stays well within the stack of any thread.
inline constexpr size_t kMaxXmlDepth = 256;

// The text of the error raised for a deeper document.
const char* TooDeepText();

// Throws rapidxml::parse_error(TooDeepText(), the first element past the limit)
// when the text nests elements deeper than kMaxXmlDepth. Runs without
// recursion, before the text is parsed; comments, CDATA sections, processing
// instructions, the document type and quoted attribute values are skipped.
void CheckXmlDepth(char* text, size_t size);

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

// The text with &, <, > and " written as entities, for an attribute value or
// element text of a file the tools write.
std::string EscapeXmlText(const std::string& text);

} // namespace Norvane::XmlTools
