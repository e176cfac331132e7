/*
 * Builds and saves small XML documents, and reads attributes and whole files back. A writer calls
 * CreateDocument, adds elements and attributes under the returned root, then passes the document
 * to SaveDocumentToFile. The nodes and the copied strings belong to the document's memory pool and
 * die with it. For reading, XMLReader loads a file and exposes its root, and the attribute helpers
 * throw when something required is absent.
 */
#include "Params/XmlDocument.h"

#include "CException.h"
#include "CLog.h"
#include "PathTools.h"
#include "xml_tools.h"

#include <rapidxml/rapidxml_print.hpp>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace Norvane {

namespace XmlTools {

Element* CreateDocument(Document* document)
{
    if (!document)
        return nullptr;
    // The literals used here are stored as pointers without a copy, which is fine as they last as
    // long as the program.
    Element* declaration = document->allocate_node(rapidxml::node_declaration);
    declaration->append_attribute(document->allocate_attribute("version", "1.0"));
    declaration->append_attribute(document->allocate_attribute("encoding", "utf-8"));
    document->append_node(declaration);
    Element* root = document->allocate_node(rapidxml::node_element, "rootnode");
    document->append_node(root);
    return root;
}

// rapidxml keeps only pointers to names, so the name is copied into the pool; size + 1 takes the
// terminator along, while the node gets the length without it. With a null parent the element is
// left unattached.
Element* AddChildNode(Document& document, const std::string& name, Element* parent)
{
    Element* element = document.allocate_node(
        rapidxml::node_element, document.allocate_string(name.c_str(), name.size() + 1), nullptr, name.size());
    if (parent)
        parent->append_node(element);
    return element;
}

// Name and value are copied, so the caller may pass temporaries such as a freshly formatted
// number. Escaping is left to the printing.
void AddAttribute(Document& document, Element* element, const std::string& name, const std::string& value)
{
    if (!element)
        return;
    element->append_attribute(document.allocate_attribute(document.allocate_string(name.c_str(), name.size() + 1),
                                                          document.allocate_string(value.c_str(), value.size() + 1),
                                                          name.size(), value.size()));
}

bool SaveDocumentToFile(const std::string& path, Document* document)
{
    if (!document || path.empty())
        return false;
    std::string text;
    // Printed to memory first, so an error while printing leaves the file untouched.
    rapidxml::print(std::back_inserter(text), *document, 0);
    // A reader in another instance sees either the old file or the new one, never a part.
    std::string reason;
    // The reason is dropped: the caller learns only whether the writing succeeded.
    return WriteFileReplacing(path, text, reason);
}

std::string GetAttributeName(int32_t identifier)
{
    switch (identifier) {
    case 0:
        return "item";
    case 1:
        return "path";
    case 2:
        return "id";
    case 3:
        return "name";
    default:
        throw CException("Attribute name not defined for id " + std::to_string(identifier), HeaderPath(), __LINE__);
    }
}

// A null element is treated like a missing attribute and throws; an attribute that is present but
// empty gives an empty string.
std::string GetRequiredAttribute(const Element* element, const std::string& name)
{
    const XmlAttribute* attribute = element ? element->first_attribute(name.c_str(), name.size()) : nullptr;
    if (!attribute)
        throw CException("Attribute (" + name + ") required not defined", HeaderPath(), __LINE__);
    return std::string(attribute->value(), attribute->value_size());
}

NamedNode GetChildNode(const Element* element, const std::string& name)
{
    NamedNode node;
    // The name is kept even when no such child exists, so the caller can still tell which node was
    // asked for.
    node.mName = name;
    if (element)
        node.mNode = element->first_node(name.c_str(), name.size());
    return node;
}

bool ReadBoolAttribute(const XmlAttribute* attribute, const std::string& nodeName,
                       const std::map<std::string, std::string>* constants)
{
    if (!attribute)
        throw CException("Attribute empty for node " + nodeName, __FILE__, __LINE__);
    std::string text(attribute->value(), attribute->value_size());
    // The text is replaced at most once: a constant whose value names another constant is not
    // followed further.
    if (constants) {
        const auto it = constants->find(text);
        if (it != constants->end())
            text = it->second;
    }
    return ParseBool(text, nodeName, std::string(attribute->name(), attribute->name_size()));
}

} // namespace XmlTools

XMLReader::XMLReader(const std::string& path)
{
    // Here mDocument stays null, while a file that fails to parse leaves a document without a
    // root; test mOk before using either.
    if (!CanOpenForReading(path)) {
        NV_LOG_LOC("gui", kLogError, " File not found : ", path);
        return;
    }
    mDocument = std::make_unique<XmlTools::Document>();
    bool parsed = false;
    try {
        // The text is read into a member because the parsed nodes point into it and must not
        // outlive it.
        parsed = ReadFileToString(path, *mDocument, mText, false);
    } catch (const std::exception& e) {
        NV_LOG_LOC("gui", kLogError, " Error on opening XML file : ", path, " : ", e.what());
        // Drops the nodes built before the error; mRoot is still null at this point.
        mDocument->clear();
        return;
    }
    if (parsed)
        mRoot = mDocument->first_node("rootnode");
    if (!parsed || !mRoot) {
        mRoot = nullptr;
        NV_LOG_LOC("gui", kLogError, " Error on opening XML file : ", path);
        return;
    }
    // Set last, so it is true only when the file parsed and mRoot is not null.
    mOk = true;
}

} // namespace Norvane
