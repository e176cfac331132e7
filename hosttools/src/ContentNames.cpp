/*
 * Turns the "vst" section of a content file into an ordered list of parameter names, where a
 * name's index is its host id. HostParameterNames reads the file, ReadVstSection builds a tree of
 * its elements, and Collect walks that tree depth first, writing out repeated blocks. The list is
 * cached for the life of the process under the path as given, and HostParameterId searches it.
 */
#include "ContentNames.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <sstream>

namespace PvHost {

namespace {

struct Node {
    std::string mTag;
    std::map<std::string, std::string> mAttributes;
    std::vector<std::unique_ptr<Node>> mChildren;
};

std::map<std::string, std::string> ReadAttributes(const std::string& text)
{
    std::map<std::string, std::string> attributes;
    static const std::regex attribute(R"(([\w:.-]+)\s*=\s*"([^"]*)\")");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), attribute); it != std::sregex_iterator(); ++it)
        attributes[(*it)[1]] = (*it)[2];
    return attributes;
}

// The elements of the "vst" section as a tree (the content file is plain XML:
// elements, attributes in double quotes, comments).
std::unique_ptr<Node> ReadVstSection(const std::string& file)
{
    // Comments go first, so that a tag inside one is taken neither for the section's bounds nor
    // for an element.
    std::string text = std::regex_replace(file, std::regex(R"(<!--[\s\S]*?-->)"), "");
    const size_t begin = text.find("<vst>");
    const size_t end = text.find("</vst>");
    if (begin == std::string::npos || end == std::string::npos || end < begin)
        return nullptr;
    text = text.substr(begin + 5, end - begin - 5);
    auto root = std::make_unique<Node>();
    // The elements still open, innermost last. The raw pointers stay valid while the child vectors
    // grow, since each node is allocated on its own.
    std::vector<Node*> open{root.get()};
    static const std::regex tag(R"(<(/?)([\w:.-]+)([^>]*?)(/?)>)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), tag); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        // A closing tag ends the innermost element whatever its name; the root is never popped, so
        // open.back() exists for any input.
        if (m[1] == "/") {
            if (open.size() > 1)
                open.pop_back();
            continue;
        }
        auto node = std::make_unique<Node>();
        node->mTag = m[2];
        node->mAttributes = ReadAttributes(m[3]);
        Node* raw = node.get();
        open.back()->mChildren.push_back(std::move(node));
        if (m[4] != "/")
            open.push_back(raw);
    }
    return root;
}

std::string Attribute(const Node& node, const std::string& name)
{
    const auto it = node.mAttributes.find(name);
    return it == node.mAttributes.end() ? std::string() : it->second;
}

// The names as the plug-in's content reader makes them: a block of n
// instances repeats its parameters under "<block><k>" (or its instance's own
// name), joined to the names around it by "_" (nothing under a block whose
// "underscore" is 0).
void Collect(const Node& node, const std::string& prefix, bool underscore, std::vector<std::string>& names)
{
    // The flag joins prefix to the names directly below this node; a nested block brings its own
    // setting for its children.
    const std::string separator = underscore ? "_" : "";
    for (const auto& child : node.mChildren) {
        if (child->mTag == "param") {
            const std::string name = Attribute(*child, "name");
            // A parameter without a name still adds an entry, since leaving it out would shift the
            // ids after it.
            names.push_back(prefix.empty() ? name : name.empty() ? prefix : prefix + separator + name);
            continue;
        }
        if (child->mTag != "block")
            continue;
        const std::string name = Attribute(*child, "name");
        // A missing or non-numeric nbblock gives 0, and the block then adds no names.
        const int count = std::atoi(Attribute(*child, "nbblock").c_str());
        const std::string firstText = Attribute(*child, "firstblock");
        const int first = firstText.empty() ? 1 : std::atoi(firstText.c_str());
        const std::string under = Attribute(*child, "underscore");
        const bool childUnderscore = under.empty() || under == "1" || under == "true";
        for (int k = 1; k <= count; ++k) {
            // With name "SLOT", nbblock 2 and no firstblock, a parameter "GAIN" gives SLOT1_GAIN
            // and SLOT2_GAIN; firstblock 0 would give SLOT0_GAIN and SLOT1_GAIN. A single instance
            // gets no number. The attribute for an instance's own name counts from 1 whatever
            // firstblock is.
            const std::string suffix = count == 1 ? std::string() : std::to_string(first + k - 1);
            std::string instance = Attribute(*child, "block" + std::to_string(k) + "_name");
            if (instance.empty())
                instance = name + suffix;
            Collect(*child, prefix.empty() ? instance : prefix + separator + instance, childUnderscore, names);
        }
    }
}

} // namespace

std::string BundleContentFile(const std::string& bundlePath)
{
    return bundlePath + "/Contents/Resources/polyvault2_vst3.xml";
}

std::string LibraryContentFile(const std::string& libraryPath)
{
    // The content file lies beside the library itself: the module a host
    // loads is a link to it from another folder.
    std::error_code failed;
    const std::filesystem::path library = std::filesystem::canonical(libraryPath, failed);
    return ((failed ? std::filesystem::path(libraryPath) : library).parent_path() / "polyvault2_vst3.xml").string();
}

std::vector<std::string> HostParameterNames(const std::string& contentFile)
{
    static std::mutex mutex;
    static std::map<std::string, std::vector<std::string>> known;
    // Held while the file is read, so a second thread waits for the finished list instead of
    // parsing too.
    const std::lock_guard<std::mutex> lock(mutex);
    if (const auto it = known.find(contentFile); it != known.end())
        return it->second;
    std::ifstream in(contentFile, std::ios::binary);
    std::vector<std::string> names;
    if (in) {
        std::stringstream text;
        text << in.rdbuf();
        if (const auto root = ReadVstSection(text.str()))
            Collect(*root, "", true, names);
    }
    // A file that could not be read is stored as an empty list too, and later changes to a file go
    // unseen.
    known[contentFile] = names;
    return names;
}

int64_t HostParameterId(const std::string& contentFile, const std::string& internalName)
{
    const std::vector<std::string> names = HostParameterNames(contentFile);
    // Of duplicate names, the lowest id is returned.
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == internalName)
            return static_cast<int64_t>(i);
    return -1;
}

} // namespace PvHost
