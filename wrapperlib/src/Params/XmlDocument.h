#pragma once
// Writing of the system's small XML files (preferences, MIDI assignments,
// playlists...), and the reader of "rootnode" description files.
#include <rapidxml/rapidxml.hpp>

#include <map>
#include <memory>
#include <string>

namespace Norvane {

namespace XmlTools {

using Document = rapidxml::xml_document<char>;
using Element = rapidxml::xml_node<char>;
using XmlAttribute = rapidxml::xml_attribute<char>;

// Declaration (version "1.0", encoding "utf-8") and a "rootnode" element; null without a document.
Element* CreateDocument(Document* document);
Element* AddChildNode(Document& document, const std::string& name, Element* parent);
void AddAttribute(Document& document, Element* element, const std::string& name, const std::string& value);
// Prints with RapidXml's default flags. The file is replaced only once the whole
// text is written: the text goes to a temporary file beside it, then is renamed.
bool SaveDocumentToFile(const std::string& path, Document* document);

struct NamedNode {
    Element* mNode = nullptr;
    std::string mName;
};

// Names by identifier: 0 "item", 1 "path", 2 "id", 3 "name"; throws CException otherwise.
std::string GetAttributeName(int32_t identifier);
// Throws CException "Attribute (" + name + ") required not defined" when missing.
std::string GetRequiredAttribute(const Element* element, const std::string& name);
NamedNode GetChildNode(const Element* element, const std::string& name);
// A 0/1 attribute, possibly named by a skin constant; throws CException otherwise.
bool ReadBoolAttribute(const XmlAttribute* attribute, const std::string& nodeName,
                       const std::map<std::string, std::string>* constants);

} // namespace XmlTools

// Reads a file whose root element is "rootnode". Never throws: a missing or
// malformed file is logged and leaves the reader not ok.
class XMLReader {
  public:
    explicit XMLReader(const std::string& path);
    virtual ~XMLReader() = default;
    XMLReader(const XMLReader&) = delete;
    XMLReader& operator=(const XMLReader&) = delete;

    bool mOk = false;
    std::unique_ptr<XmlTools::Document> mDocument;
    std::string mText;
    XmlTools::Element* mRoot = nullptr;
};

} // namespace Norvane
