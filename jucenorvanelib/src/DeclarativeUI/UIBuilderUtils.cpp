/*
 * Turns the attributes and array elements of skin XML into resolved texts, bounded numbers and
 * repeated items. An attribute is looked up on the element and then on its style; its text then
 * goes through the text constants, or through the expression evaluator with the numeric constants.
 * An array is first expanded in full into alias maps, each tied to the node whose children it
 * applies to. ReplaceNodeAliases then writes one map at a time into the context's text constants
 * and calls back for the children, so each callback reads the values of its own repetition. The
 * last repetition's values remain in the context afterwards.
 */
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/Utf8Check.h"

#include "ArithmeticExpression.h"
#include "CException.h"
#include "CLog.h"
#include "xml_tools.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {

namespace {

// The location given with the expansion errors, so that those thrown in the helpers also name the
// public function.
constexpr const char* kExpansion = "Norvane::JuceNorvaneLib::DeclarativeUI::ReplaceNodeGetListOfAliasMap";

XmlAttribute* AttributeOf(const XmlNode* node, const std::string& name)
{
    return node->first_attribute(name.c_str(), name.size());
}

// For the optional attributes of a "replace" node: nothing is required here, and EvaluateIndex
// reads an empty text as 0.
std::string AttributeText(const XmlNode* node, const std::string& name)
{
    return XmlTools::AttributeValue(AttributeOf(node, name));
}

bool IsLetter(const std::string& text)
{
    // std::isalpha is undefined for negative values, which a plain char can hold for non-ASCII
    // bytes, hence the cast.
    return text.size() == 1 && std::isalpha(static_cast<unsigned char>(text[0]));
}

// Indices are integers: the expression's value truncated, kept in the 32-bit
// range so that a wild value meets the item bound instead of overflowing.
int64_t EvaluateIndex(const std::string& text, const NumericConstants& constants)
{
    if (text.empty())
        return 0;
    return TruncateToInt(ArithmeticExpression::evaluate(text, constants));
}

// A single letter gives its position in the alphabet and its case; any other
// text is an expression (0 when absent).
int64_t StartOf(const std::string& text, const NumericConstants& constants, ArrayIndexKind& kind)
{
    // "c" gives 2 in lower case and "C" gives 2 in upper case. A numeric constant with a
    // one-letter name can't be used alone here, because the letter wins.
    if (IsLetter(text)) {
        const auto c = static_cast<unsigned char>(text[0]);
        kind = std::islower(c) ? ArrayIndexKind::kLowerCase : ArrayIndexKind::kUpperCase;
        return std::tolower(c) - 'a';
    }
    kind = ArrayIndexKind::kNumber;
    return EvaluateIndex(text, constants);
}

// One srcN/fromN pair of a range. The offset is added to the range's index: with from = 1 and
// from2 = 5 it is 4, so index 3 gives 7.
struct NumberedAlias {
    std::string mName;
    int64_t mOffset = 0;
    ArrayIndexKind mKind = ArrayIndexKind::kNumber;
};

[[noreturn]] void ThrowTooMany(const std::string& count)
{
    throw CException("[XML] Array - too many repetitions: " + count, kExpansion, __LINE__);
}

// The aliases of one "item" child, resolved against the aliases so far.
void ApplyItem(const XmlNode* item, TextConstants& aliases)
{
    const XmlAttribute* src = AttributeOf(item, "src");
    const XmlAttribute* dest = AttributeOf(item, "dest");
    XmlTools::RequireAttribute(src, __FILE__, __LINE__, "src", "");
    XmlTools::RequireAttribute(dest, __FILE__, __LINE__, "dest", "");
    // Each value is resolved with the aliases set so far, so dest2 may use the alias just set by
    // src, and both may use the range's own alias. With N = 3, a dest of "knobN" becomes "knob3".
    aliases[XmlTools::AttributeValue(src)] = ResolveConstant(XmlTools::AttributeValue(dest), aliases);
    // Pairs are numbered from 2 without gaps: the first missing srcN ends the loop, and a src4
    // without a src3 is not read.
    for (int n = 2;; ++n) {
        const XmlAttribute* pairSrc = AttributeOf(item, "src" + std::to_string(n));
        if (!pairSrc)
            break;
        const std::string destName = "dest" + std::to_string(n);
        const XmlAttribute* pairDest = AttributeOf(item, destName);
        XmlTools::RequireAttribute(pairDest, __FILE__, __LINE__, destName, "");
        aliases[XmlTools::AttributeValue(pairSrc)] = ResolveConstant(XmlTools::AttributeValue(pairDest), aliases);
    }
    NV_LOG("gui", kLogNotice,
           "[XML] Array - Duplicate node - Item - Add one duplicate. Src = ", XmlTools::AttributeValue(src),
           " Dest = ", XmlTools::AttributeValue(dest));
}

// Appends the items of one range. Bounds and numbered aliases are read first and the size is
// checked next, so a range that is too large throws before any of its items is built.
void ExpandReplace(const XmlNode* replace, XmlNode* target, const NumericConstants& constants,
                   const ArrayExpansionLimits& limits, std::vector<AliasItem>& items)
{
    const std::string src = AttributeText(replace, "src");
    const std::string fromText = AttributeText(replace, "from");
    const std::string toText = AttributeText(replace, "to");
    ArrayIndexKind kind = ArrayIndexKind::kNumber;
    int64_t from = 0;
    int64_t to = 0;
    // Letters count only when both bounds are letters; otherwise both are read as expressions. The
    // case of the first bound decides for the whole range, so "a" to "D" gives a, b, c, d.
    if (IsLetter(fromText) && IsLetter(toText)) {
        ArrayIndexKind ignored;
        from = StartOf(fromText, constants, kind);
        to = StartOf(toText, constants, ignored);
    } else {
        from = EvaluateIndex(fromText, constants);
        to = EvaluateIndex(toText, constants);
    }

    std::vector<NumberedAlias> numbered;
    for (int n = 2;; ++n) {
        const XmlAttribute* name = AttributeOf(replace, "src" + std::to_string(n));
        if (!name)
            break;
        NumberedAlias alias;
        alias.mName = XmlTools::AttributeValue(name);
        const int64_t start = StartOf(AttributeText(replace, "from" + std::to_string(n)), constants, alias.mKind);
        alias.mOffset = start - from;
        // On an ascending range the last index must still be a letter, 25 at most. Starting at "x"
        // (23), a range of 1 to 3 ends at 25, which is z, while 1 to 4 reaches 26 and throws.
        if (alias.mKind != ArrayIndexKind::kNumber && start + (to - from) > 'z' - 'a')
            throw CException("Can't use letters in array node because it would go after Z.", kExpansion, __LINE__);
        numbered.push_back(alias);
    }

    const int64_t lo = std::min(from, to);
    const int64_t hi = std::max(from, to);
    // Both ends count, so 3 to 5 makes 3 indices. The bounds come from 32-bit values, so the
    // 64-bit difference can't overflow.
    const auto indices = static_cast<uint64_t>(hi - lo) + 1;
    if (indices > limits.mMaxIndicesPerRange)
        ThrowTooMany(std::to_string(indices));
    uint64_t perIndex = 0;
    for (const XmlNode* item = replace->first_node("item"); item; item = item->next_sibling("item"))
        ++perIndex;
    // The limit covers the whole array, so items from earlier ranges count too: 10 present plus 4
    // indices with 3 "item" children make 22. A range without "item" children still gives one item
    // per index, hence the minimum of 1.
    const uint64_t total = items.size() + indices * std::max<uint64_t>(perIndex, 1);
    if (total > limits.mMaxItems)
        ThrowTooMany(std::to_string(total) + " items (at most " + std::to_string(limits.mMaxItems) + ")");

    for (int64_t i = lo; i <= hi; ++i) {
        // A fresh map for each index, so nothing carries over from the index before.
        TextConstants aliases;
        // The loop always counts upwards; a descending range is mirrored here. For 5 to 3, i = 3,
        // 4, 5 gives 5, 4, 3. Without a src the range only repeats and sets its numbered aliases.
        if (!src.empty())
            aliases[src] = ArrayIndexToText(from > to ? from + to - i : i, kind);
        for (const NumberedAlias& alias : numbered)
            aliases[alias.mName] = ArrayIndexToText(i + alias.mOffset, alias.mKind);
        if (perIndex == 0) {
            NV_LOG("gui", kLogNotice, "[XML] Array - Duplicate node - No item - Add one duplicate. Src = ", src,
                   " Dest = ", i);
            items.push_back({aliases, target});
            continue;
        }
        // The children share one map, so an alias set by one "item" is still there for the next
        // unless that one overwrites it. Each pushed entry holds its own copy of the map as it
        // stands.
        for (const XmlNode* item = replace->first_node("item"); item; item = item->next_sibling("item")) {
            ApplyItem(item, aliases);
            items.push_back({aliases, target});
        }
    }
}

} // namespace

std::string ElementName(const XmlNode* element)
{
    // RapidXml gives a name as pointer and length; using the length avoids relying on a
    // terminator.
    return std::string(element->name(), element->name_size());
}

std::string ResolvedTitle(const XmlNode* element, const TextConstants& constants)
{
    const XmlAttribute* title = element->first_attribute("title");
    XmlTools::RequireAttribute(title, __FILE__, __LINE__, "title", "");
    return ResolveConstant(XmlTools::AttributeValue(title), constants);
}

std::string FormatFixed(double value)
{
    // The first call only measures and the second writes. 0.5 needs 8 characters ("0.500000") and
    // a buffer of 9 for the terminator, which the resize then cuts off. A negative size, meaning
    // an error, gives an empty text.
    const int size = std::snprintf(nullptr, 0, "%f", value);
    std::string text(static_cast<size_t>(std::max(size, 0)) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%f", value);
    text.resize(static_cast<size_t>(std::max(size, 0)));
    return text;
}

int32_t TruncateToInt(double value)
{
    // NaN must be caught first: clamping doesn't remove it, and converting it to an integer is
    // undefined. Other values are bounded before the cast for the same reason: -2.7 gives -2 and
    // 1e12 gives 2147483647.
    if (std::isnan(value))
        return 0;
    const double bounded = std::clamp(value, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX));
    return static_cast<int32_t>(std::trunc(bounded));
}

std::string ResolveConstant(const std::string& text, const TextConstants& constants)
{
    // An exact name must win before any substitution. With A = 1 and AB = x, "AB" gives x, but
    // "AB!" gives "1B!", because A is replaced first and AB is then no longer found.
    const auto direct = constants.find(text);
    if (direct != constants.end())
        return direct->second;
    std::string result = text;
    bool replaced = false;
    for (const auto& [name, value] : constants) {
        // An empty name would match at every position and the search would never end.
        if (name.empty())
            continue;
        size_t position = 0;
        while ((position = result.find(name, position)) != std::string::npos) {
            result.replace(position, name.size(), value);
            // Skipping the inserted value keeps a value that contains its own name, such as N =
            // "N1", from being replaced forever. Names later in the order do search the inserted
            // text, since each starts again at 0.
            position += value.size();
            replaced = true;
        }
    }
    // This lets a name be put together from parts: with i = 2 and color2 = red, "colori" becomes
    // "color2" and then red. It is a single lookup, so the value found is not resolved any
    // further.
    if (replaced) {
        const auto again = constants.find(result);
        if (again != constants.end())
            return again->second;
    }
    return result;
}

// ---------------------------------------------------------------------------
// Readers

XmlAttribute* FindAttribute(const std::string& name, const XmlNode* element, const XmlNode* style)
{
    if (!element)
        NV_THROW("Node null when accessing to attribute " + name);
    XmlAttribute* attribute = AttributeOf(element, name);
    // An attribute on the element hides the style's even when its value is empty.
    if (attribute || !style)
        return attribute;
    return AttributeOf(style, name);
}

XmlNode* GetPredefinedStyle(const XmlAttribute* attribute, const PredefinedStyles& styles,
                            const TextConstants& constants)
{
    if (!attribute)
        return nullptr;
    const std::string raw = XmlTools::AttributeValue(attribute);
    // The raw name goes first, so a style that shares its name with a constant can still be
    // reached. The error also shows the raw name, as written in the skin.
    auto found = styles.find(raw);
    if (found == styles.end())
        found = styles.find(ResolveConstant(raw, constants));
    if (found == styles.end())
        NV_THROW("Style " + raw + " not existing");
    return found->second;
}

std::string GetMandatoryStringAttribute(const std::string& name, const XmlNode* element, const XmlNode* style,
                                        const TextConstants& constants, const std::string& context)
{
    const XmlAttribute* attribute = FindAttribute(name, element, style);
    XmlTools::RequireAttribute(attribute, __FILE__, __LINE__, name, context);
    return ResolveConstant(XmlTools::AttributeValue(attribute), constants);
}

std::string GetStringAttribute(const std::string& name, const XmlNode* element, const XmlNode* style,
                               const std::string& defaultValue, const TextConstants& constants)
{
    const XmlAttribute* attribute = FindAttribute(name, element, style);
    // Only a missing attribute gives the default; one that is present but empty is resolved like
    // any other.
    if (!attribute)
        return defaultValue;
    return ResolveConstant(XmlTools::AttributeValue(attribute), constants);
}

double GetMandatoryDoubleAttribute(const std::string& name, const XmlNode* element, const XmlNode* style,
                                   const NumericConstants& constants, const std::string& context, double maximum)
{
    const XmlAttribute* attribute = FindAttribute(name, element, style);
    XmlTools::RequireAttribute(attribute, __FILE__, __LINE__, name, context);
    const double value = ArithmeticExpression::evaluate(XmlTools::AttributeValue(attribute), constants);
    // The bound applies to the value before any truncation, so 100.4 against a maximum of 100
    // throws. There is no lower bound, and negative values pass.
    if (maximum < value)
        NV_THROW(context + ": attribute " + name + " too big: " + FormatFixed(value) + " (max " + FormatFixed(maximum) +
                 ")");
    return value;
}

double GetDoubleAttribute(const std::string& name, const XmlNode* element, const XmlNode* style, double defaultValue,
                          const NumericConstants& constants, double maximum)
{
    const XmlAttribute* attribute = FindAttribute(name, element, style);
    if (!attribute)
        return defaultValue;
    const double value = ArithmeticExpression::evaluate(XmlTools::AttributeValue(attribute), constants);
    if (maximum < value)
        NV_THROW("attribute " + name + " too big: " + FormatFixed(value) + " (max " + FormatFixed(maximum) + ")");
    return value;
}

// ---------------------------------------------------------------------------
// Arrays

std::string ArrayIndexToText(int64_t index, ArrayIndexKind kind)
{
    // The letter kinds need an index from 0 to 25, which is not checked here: 2 gives "c" or "C".
    switch (kind) {
    case ArrayIndexKind::kLowerCase:
        return std::string(1, static_cast<char>('a' + index));
    case ArrayIndexKind::kUpperCase:
        return std::string(1, static_cast<char>('A' + index));
    case ArrayIndexKind::kNumber:
        break;
    }
    return std::to_string(index);
}

// Works in two passes: the first collects the array and its groups as targets and checks their
// layout, the second expands them. A misplaced child therefore throws before any range is
// evaluated.
std::vector<AliasItem> ReplaceNodeGetListOfAliasMap(const XmlNode* array, const NumericConstants& numericConstants,
                                                    const ArrayExpansionLimits& limits)
{
    // RapidXml hands out its nodes as mutable; the array itself is no different.
    std::vector<XmlNode*> targets{const_cast<XmlNode*>(array)};
    bool seenGroup = false;
    for (XmlNode* child = array->first_node(); child; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        if (ElementName(child) == "group") {
            seenGroup = true;
            targets.push_back(child);
        } else if (seenGroup) {
            // Other elements may stand before the first group but not after it: "replace, group,
            // group" passes, while "group, replace" throws.
            throw CException("Group failed in " + ElementName(array) +
                                 ": as soon as there is a group, we cant have different children - move it to a "
                                 "group wihtout replace",
                             kExpansion, __LINE__);
        }
    }
    std::vector<AliasItem> items;
    for (XmlNode* target : targets) {
        const XmlNode* replace = target->first_node("replace");
        if (!replace) {
            // ExpandReplace checks the limit for its own items; this single one has to be checked
            // here.
            if (items.size() + 1 > limits.mMaxItems)
                ThrowTooMany(std::to_string(items.size() + 1) + " items");
            // The empty map leaves the constants as they are, so the target's children are used
            // once with the current values.
            items.push_back({TextConstants(), target});
            continue;
        }
        // Several ranges in one target follow each other and are not combined: ranges of 2 and 3
        // indices give 5 items, not 6.
        for (; replace; replace = replace->next_sibling("replace"))
            ExpandReplace(replace, target, numericConstants, limits, items);
    }
    NV_LOG("gui", kLogNotice, "[XML] Array - Duplicate node ", items.size(), " times.");
    return items;
}

void ReplaceNodeConstants(const AliasItem& item, TextConstants& constants)
{
    for (const auto& [name, value] : item.mAliases) {
        const auto found = constants.find(name);
        if (found == constants.end())
            NV_THROW("Constants " + name + " has not be defined in constants");
        // The constants change during the loop, so later aliases are resolved with the ones
        // already written. The old value is still in place while its replacement is resolved. A
        // throw on an unknown name leaves the earlier ones written.
        found->second = ResolveConstant(value, constants);
    }
}

void ReplaceNodeAliases(const XmlNode* array, UIBuilderContext& context, const std::string& childName,
                        const std::function<void(XmlNode*)>& callback)
{
    // The expansion is complete before the first callback, so an error in any range comes before
    // any child is handled. Ranges see the numeric constants only, so text aliases written by an
    // enclosing array don't affect their bounds.
    for (const AliasItem& item : ReplaceNodeGetListOfAliasMap(array, context.mNumericConstants)) {
        // Written once per item, ahead of its children. A callback that changes the same names,
        // for instance through a nested array, changes what the item's later children see.
        ReplaceNodeConstants(item, context.mConstants);
        for (XmlNode* child = item.mTarget->first_node(); child; child = child->next_sibling()) {
            if (child->type() != rapidxml::node_element)
                continue;
            // With an empty childName the callback also receives the "replace" and "group"
            // elements themselves.
            if (childName.empty() || ElementName(child) == childName)
                callback(child);
        }
    }
}

} // namespace DeclarativeUI

std::string GetConstStringAlias(const DeclarativeUI::UIBuilderContext& context, const std::string& name)
{
    const auto found = context.mConstants.find(name);
    if (found == context.mConstants.end())
        throw CException("Color constant is missing : " + name, "Norvane::JuceNorvaneLib::GetConstStringAlias",
                         __LINE__);
    return found->second;
}

float GetConstFloatAlias(const DeclarativeUI::UIBuilderContext& context, const std::string& name)
{
    const auto found = context.mNumericConstants.find(name);
    if (found == context.mNumericConstants.end())
        throw CException("Font size constant is missing : " + name, "Norvane::JuceNorvaneLib::GetConstFloatAlias",
                         __LINE__);
    return static_cast<float>(found->second);
}

// Decodes one character at a time: the lead byte gives the number of bytes to follow, and the
// finished code is then checked against its allowed range. An empty text is well formed.
bool IsWellFormedUtf8(const std::string& text)
{
    const auto* at = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = at + text.size();
    while (at != end) {
        const unsigned char lead = *at++;
        if (lead < 0x80)
            continue;
        int more = 0;
        uint32_t code = 0;
        // Two-byte leads start at 0xC2 because 0xC0 and 0xC1 could only encode values that fit in
        // one byte. Continuation bytes and leads above 0xF4 end in the final else.
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
            code = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            code = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            code = lead & 0x07u;
        } else {
            return false;
        }
        // Checked before the loop so that a character cut off at the end is never read past the
        // text.
        if (end - at < more)
            return false;
        for (int i = 0; i < more; ++i, ++at) {
            if ((*at & 0xC0u) != 0x80u)
                return false;
            // Each continuation byte adds six bits: E2 82 AC runs through 0x2 and 0x82 to 0x20AC.
            code = (code << 6) | (*at & 0x3Fu);
        }
        // Rejects codes written with more bytes than they need (E0 80 80 gives 0), the surrogates,
        // and codes beyond Unicode's end (F4 90 80 80 gives 0x110000). Two-byte codes need no
        // test, since the lowest, C2 80, already gives 0x80.
        if ((more == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
            (more == 3 && (code < 0x10000 || code > 0x10FFFF)))
            return false;
    }
    return true;
}

} // namespace Norvane::JuceNorvaneLib
