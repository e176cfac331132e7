// The reader of the system's "rootnode" XML files (skins, featured lists, the
// small description files): parse, then walk every element and attribute the
// way the readers of those files do.
#include "FuzzSupport.h"
#include "Params/XmlDocument.h"
#include "xml_tools.h"

#include <cstddef>
#include <cstdint>

namespace {

size_t Walk(const Norvane::XmlTools::Element* node)
{
    size_t count = 0;
    for (const auto* child = node->first_node(); child; child = child->next_sibling()) {
        for (const auto* attribute = child->first_attribute(); attribute; attribute = attribute->next_attribute())
            count += Norvane::XmlTools::AttributeValue(attribute).size();
        count += 1 + Walk(child);
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Norvane::Fuzz::Prepare();
    const std::string path = Norvane::Fuzz::WriteInput("input.xml", data, size);
    Norvane::XMLReader reader(path);
    if (reader.mOk && reader.mRoot) {
        Walk(reader.mRoot);
        Norvane::XmlTools::GetChildNode(reader.mRoot, "item");
        try {
            Norvane::XmlTools::GetRequiredAttribute(reader.mRoot, "name");
        } catch (const Norvane::CException&) {
        }
    }
    return 0;
}
