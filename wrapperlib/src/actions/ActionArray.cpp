#include "actions/ActionArray.h"

#include "ArithmeticExpression.h"
#include "CException.h"
#include "CLog.h"
#include "xml_tools.h"

#include <cctype>

namespace Norvane::WrapperLib {

namespace {

using Node = rapidxml::xml_node<char>;

constexpr const char* kWhere = "Norvane::WrapperLib::GetActionArrayItems";
// More repetitions than any actions file needs; a typo in "to" stays harmless.
constexpr int64_t kMaxIndexCount = 4096;

enum class IndexKind { kNumber, kLower, kUpper };

struct Alias {
    std::string mName;
    int64_t mOffset = 0;
    IndexKind mKind = IndexKind::kNumber;
};

std::string NameOf(const Node* node)
{
    return std::string(node->name(), node->name_size());
}

bool IsLetter(const std::string& text)
{
    return text.size() == 1 && std::isalpha(static_cast<unsigned char>(text[0]));
}

std::string IndexToText(int64_t index, IndexKind kind)
{
    if (kind == IndexKind::kNumber)
        return std::to_string(index);
    return std::string(1, static_cast<char>((kind == IndexKind::kLower ? 'a' : 'A') + index));
}

// A letter's position in the alphabet, or the evaluated expression (0 when empty).
int64_t StartOf(const std::string& text, IndexKind& kind)
{
    if (IsLetter(text)) {
        const char c = text[0];
        kind = std::islower(static_cast<unsigned char>(c)) ? IndexKind::kLower : IndexKind::kUpper;
        return std::tolower(static_cast<unsigned char>(c)) - 'a';
    }
    kind = IndexKind::kNumber;
    if (text.empty())
        return 0;
    return static_cast<int64_t>(ArithmeticExpression::evaluate(text));
}

std::string Attribute(const Node* node, const std::string& name)
{
    return XmlTools::AttributeValue(node->first_attribute(name.c_str(), name.size()));
}

void ExpandReplace(const Node* replace, const Node* target, std::vector<ActionArrayItem>& items)
{
    const std::string src = Attribute(replace, "src");
    const std::string fromText = Attribute(replace, "from");
    const std::string toText = Attribute(replace, "to");
    IndexKind kind = IndexKind::kNumber;
    int64_t from = 0;
    int64_t to = 0;
    if (IsLetter(fromText) && IsLetter(toText)) {
        IndexKind ignored;
        from = StartOf(fromText, kind);
        to = StartOf(toText, ignored);
    } else {
        from = fromText.empty() ? 0 : static_cast<int64_t>(ArithmeticExpression::evaluate(fromText));
        to = toText.empty() ? 0 : static_cast<int64_t>(ArithmeticExpression::evaluate(toText));
    }
    const int64_t lo = std::min(from, to);
    const int64_t hi = std::max(from, to);
    if (hi - lo >= kMaxIndexCount)
        throw CException("[XML] Array - too many repetitions: " + std::to_string(hi - lo + 1), kWhere, __LINE__);

    std::vector<Alias> aliases;
    for (int n = 2;; ++n) {
        const std::string name = Attribute(replace, "src" + std::to_string(n));
        if (!replace->first_attribute(("src" + std::to_string(n)).c_str()))
            break;
        Alias alias;
        alias.mName = name;
        const int64_t start = StartOf(Attribute(replace, "from" + std::to_string(n)), alias.mKind);
        alias.mOffset = start - from;
        if (alias.mKind != IndexKind::kNumber && start + (hi - lo) > 'z' - 'a')
            throw CException("Can't use letters in array node because it would go after Z.", kWhere, __LINE__);
        aliases.push_back(alias);
    }

    for (int64_t i = lo; i <= hi; ++i) {
        SubstitutionMap map;
        if (!src.empty())
            map[src] = IndexToText(from > to ? from + to - i : i, kind);
        for (const Alias& alias : aliases)
            map[alias.mName] = IndexToText(i + alias.mOffset, alias.mKind);
        bool anyItem = false;
        for (const Node* item = replace->first_node("item"); item; item = item->next_sibling("item")) {
            anyItem = true;
            const auto* itemSrc = item->first_attribute("src");
            const auto* itemDest = item->first_attribute("dest");
            XmlTools::RequireAttribute(itemSrc, __FILE__, __LINE__, "src", "");
            XmlTools::RequireAttribute(itemDest, __FILE__, __LINE__, "dest", "");
            map[XmlTools::AttributeValue(itemSrc)] = ResolveConstant(XmlTools::AttributeValue(itemDest), map);
            for (int n = 2;; ++n) {
                const std::string srcN = "src" + std::to_string(n);
                const auto* pairSrc = item->first_attribute(srcN.c_str());
                if (!pairSrc)
                    break;
                const std::string destN = "dest" + std::to_string(n);
                const auto* pairDest = item->first_attribute(destN.c_str());
                XmlTools::RequireAttribute(pairDest, __FILE__, __LINE__, destN, "");
                map[XmlTools::AttributeValue(pairSrc)] = ResolveConstant(XmlTools::AttributeValue(pairDest), map);
            }
            items.push_back({map, target});
        }
        if (!anyItem)
            items.push_back({map, target});
    }
}

} // namespace

std::vector<ActionArrayItem> GetActionArrayItems(const Node* array)
{
    std::vector<const Node*> targets{array};
    bool seenGroup = false;
    for (const Node* child = array->first_node(); child; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        if (NameOf(child) == "group") {
            seenGroup = true;
            targets.push_back(child);
        } else if (seenGroup) {
            throw CException("Group failed in " + NameOf(array) +
                                 ": as soon as there is a group, we cant have different children - move it to a "
                                 "group wihtout replace",
                             kWhere, __LINE__);
        }
    }
    std::vector<ActionArrayItem> items;
    for (const Node* target : targets) {
        const Node* replace = target->first_node("replace");
        if (!replace) {
            items.push_back({SubstitutionMap(), target});
            continue;
        }
        for (; replace; replace = replace->next_sibling("replace"))
            ExpandReplace(replace, target, items);
    }
    NV_LOG("gui", kLogNotice, "[XML] Array - Duplicate node ", items.size(), " times.");
    return items;
}

} // namespace Norvane::WrapperLib
