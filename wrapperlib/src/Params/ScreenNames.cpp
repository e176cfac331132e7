/*
 * Turns the skin file of a product's screen into a table from parameter to display names.
 * OfProcessor derives the skin's path from the processor's library path and passes it to OfSkin,
 * which reads each path once and caches the result for the whole process. Read parses the text,
 * lets Collect gather labels and controls from the whole tree, then matches them by title. Lookups
 * by parameter go through Find.
 */
#include "Params/ScreenNames.h"

#include "NorvaneProcessor/ProcessorDescriptors.h"

#include "CLog.h"
#include "Resources.h"
#include "xml_tools.h"

#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

namespace Norvane::WrapperLib {

namespace {

std::string AttributeText(const XmlTools::Node& node, const char* name)
{
    const XmlTools::Attribute* attribute = node.first_attribute(name);
    return attribute ? std::string(attribute->value(), attribute->value_size()) : std::string();
}

// Every element below node, depth first: title to the text of the labels, and
// the controls that bind a parameter with a tooltip name.
struct Control {
    std::string mParam;
    std::string mTitle;
    std::string mName;
};

void Collect(const XmlTools::Node& node, std::map<std::string, std::string>& labels, std::vector<Control>& controls)
{
    for (const XmlTools::Node* child = node.first_node(); child; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string title = AttributeText(*child, "title");
        const std::string text = AttributeText(*child, "text");
        // For labels with the same title the last one in the file wins.
        if (!title.empty() && !text.empty())
            labels[title] = text;
        const std::string param = AttributeText(*child, "param");
        const std::string name = AttributeText(*child, "param-tooltip-name");
        if (!param.empty() && !name.empty())
            controls.push_back({param, title, name});
        Collect(*child, labels, controls);
    }
}

} // namespace

void ScreenNames::Read(std::string text)
{
    mNames.clear();
    // rapidxml parses in place and needs a terminated, writable buffer, hence the parameter by
    // value. The names are copied into strings, so nothing refers to the text afterwards.
    text.push_back('\0');
    // Done before the parse, since both the parser and Collect recurse once per nesting level.
    XmlTools::CheckXmlDepth(text.data(), text.size());
    rapidxml::xml_document<> document;
    document.parse<0>(text.data());
    std::map<std::string, std::string> labels;
    std::vector<Control> controls;
    Collect(document, labels, controls);
    for (const Control& control : controls) {
        // Matched only after the whole tree is collected, so a label may stand after its control.
        // A control titled "Cutoff" takes its short name from the label titled "Cutoff Name".
        const auto label = labels.find(control.mTitle + " Name");
        // emplace keeps the first control in document order when several bind the same parameter.
        mNames.emplace(control.mParam,
                       ScreenName{control.mName, label == labels.end() ? control.mName : label->second});
    }
}

const ScreenNames& ScreenNames::OfSkin(const std::string& path)
{
    static std::mutex lock;
    static std::map<std::string, std::unique_ptr<ScreenNames>> skins;
    // Held during the read as well, so a second caller waits for the finished names.
    const std::lock_guard<std::mutex> guard(lock);
    // A null pointer marks a path not asked for yet. Entries are not removed, so the returned
    // reference stays valid; a failed read leaves an empty set that is not tried again.
    std::unique_ptr<ScreenNames>& names = skins[path];
    if (!names) {
        names = std::make_unique<ScreenNames>();
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        try {
            if (in)
                names->Read(text.str());
        } catch (const std::exception& e) {
            NV_LOG("gui", kLogError, "The names of the screen ", path, " do not read: ", e.what());
            names->mNames.clear();
        }
    }
    return *names;
}

const ScreenNames& ScreenNames::OfProcessor(int32_t processorIndex)
{
    static const ScreenNames none;
    const ProcessorDescriptors& processors = ProcessorDescriptors::GetInstance();
    if (processorIndex < 0 || static_cast<size_t>(processorIndex) >= processors.GetCount())
        return none;
    // A processor library lies in the folder named after its product, whose screen has that label.
    const std::string& library = processors.GetDescriptorById(processorIndex).mLibraryPath;
    const size_t slash = library.find_last_of("/\\");
    if (slash == std::string::npos)
        return none;
    // For a library path "Prod/x.so" this gives "Prod_gui.xml".
    const std::string skin = library.substr(0, slash) + "_gui.xml";
    std::string folder;
    if (!Resources::GetInstance().FindFile(skin, folder, false))
        return none;
    return OfSkin(folder + skin);
}

// The pointer leads into the table and is valid until the next Read.
const ScreenName* ScreenNames::Find(const std::string& param) const
{
    const auto found = mNames.find(param);
    return found == mNames.end() ? nullptr : &found->second;
}

} // namespace Norvane::WrapperLib
