/*
 * Guards and helpers around rapidxml: a scan that limits element nesting on the raw text, lookups
 * that turn missing or malformed nodes and attributes into CException, and escaping for text to be
 * written. The scan builds no tree and changes no text. The boolean readers chain from attribute
 * to text to ParseBool, so a bad value is reported with its node and attribute names.
 */
#include "xml_tools.h"

#include <algorithm>
#include <cstring>

namespace Norvane::XmlTools {

const char* TooDeepText()
{
    // The string is static because rapidxml::parse_error keeps only the pointer, which must
    // outlive the throw.
    static const std::string text = "XML elements nested deeper than " + std::to_string(kMaxXmlDepth) + " levels";
    return text.c_str();
}

// rapidxml descends into nested elements by recursion, so depth costs stack. This loop counts
// depth in constant space and throws at the first start tag beyond kMaxXmlDepth.
void CheckXmlDepth(char* text, size_t size)
{
    char* p = text;
    char* const end = text + size;
    auto startsWith = [&](const char* prefix) {
        const size_t n = std::strlen(prefix);
        return size_t(end - p) >= n && std::memcmp(p, prefix, n) == 0;
    };
    auto skipPast = [&](const char* terminator) {
        const size_t n = std::strlen(terminator);
        char* found = std::search(p, end, terminator, terminator + n);
        // An unterminated construct moves p to the end, which finishes the scan without an error
        // here.
        p = found == end ? end : found + n;
    };
    size_t depth = 0;
    while ((p = std::find(p, end, '<')) != end) {
        char* const tag = p++;
        if (startsWith("!--")) {
            skipPast("-->");
        } else if (startsWith("![CDATA[")) {
            skipPast("]]>");
        } else if (startsWith("?")) {
            skipPast("?>");
        } else if (startsWith("!")) {
            // A document type's internal subset may hold '>' between its brackets.
            int brackets = 0;
            for (; p != end; ++p) {
                if (*p == '[')
                    ++brackets;
                else if (*p == ']')
                    --brackets;
                else if (*p == '>' && brackets <= 0)
                    break;
            }
            p = p == end ? end : p + 1;
        } else if (startsWith("/")) {
            // A stray end tag must not wrap the unsigned depth below zero.
            if (depth > 0)
                --depth;
            skipPast(">");
        } else {
            // A '>' inside a quoted attribute value does not end the tag: in <a b="x>y"> only the
            // last one does.
            char quote = 0;
            bool empty = false;
            for (; p != end; ++p) {
                if (quote) {
                    if (*p == quote)
                        quote = 0;
                } else if (*p == '"' || *p == '\'') {
                    quote = *p;
                } else if (*p == '>') {
                    // The '<' precedes p, so p[-1] lies inside the text even for "<>".
                    empty = p[-1] == '/';
                    ++p;
                    break;
                }
            }
            // Self-closing elements leave the depth alone: <a><b/><c/></a> reaches 1. The error
            // points at the '<' of the offending tag.
            if (!empty && ++depth > kMaxXmlDepth)
                throw rapidxml::parse_error(TooDeepText(), tag);
        }
    }
}

static std::string Prefix(const std::string& context)
{
    return context.empty() ? std::string() : context + ": ";
}

// The file and line are the caller's, so the exception names the place that needed the attribute.
void RequireAttribute(const Attribute* attribute, const char* file, int line, const std::string& attributeName,
                      const std::string& context)
{
    if (attribute)
        return;
    throw CException(Prefix(context) + "Attribute (" + attributeName + ") required not defined", file, line);
}

// Accepts exactly "0" and "1"; "true", " 1" and empty text throw.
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
    // The size is passed because rapidxml can be told to leave its strings without terminators.
    return std::string(attribute->value(), attribute->value_size());
}

// A missing attribute throws here, while AttributeValue alone would give empty text for it.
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
    // A null name matches any node in rapidxml, so an empty name yields the first child.
    return parent->first_node(name.empty() ? nullptr : name.c_str(), name.size());
}

// Works in one pass, so the '&' of an inserted entity is not escaped again: a<b gives a&lt;b.
// Apostrophes stay as they are, so attribute values holding them need double quotes.
std::string EscapeXmlText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace Norvane::XmlTools
