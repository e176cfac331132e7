#pragma once
// The grammar every skin element is read with: constant resolution, the
// attribute readers (element first, then its predefined style), and the
// expansion of "array" elements into items of alias values. The parameter
// actions of the controller expand their own "array" elements with the same
// functions.
//
// Errors are CException with fixed texts; nothing here keeps state.
// Message thread only (the controller also uses the expansion while it loads an
// actions file).
#include "DeclarativeUI/UIBuilderContext.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {

// ---------------------------------------------------------------- constants

// A text that is a constant's name gives its value as stored. Otherwise one
// pass over the constants in name order replaces every occurrence of each name
// (the search resumes after the inserted value); when something was replaced
// and the result is a constant's name, that constant's value is returned.
std::string ResolveConstant(const std::string& text, const TextConstants& constants);

// The number as printf "%f" writes it (six decimals), as skin messages show numbers.
std::string FormatFixed(double value);

// The value truncated towards zero and kept in the 32-bit range (0 for NaN):
// how skin expressions become pixel positions and counts.
int32_t TruncateToInt(double value);

// The element's name.
std::string ElementName(const XmlNode* element);
// The element's required "title" with the constants resolved; a missing one throws.
std::string ResolvedTitle(const XmlNode* element, const TextConstants& constants);

// ---------------------------------------------------------------- readers
// The style is the element's predefined style or null. Callers without an upper
// bound pass kNoMaximum.

inline constexpr double kNoMaximum = 2147483647.0;

// The element's attribute, else the style's (styles do not chain); null when
// neither has it. A null element throws.
XmlAttribute* FindAttribute(const std::string& name, const XmlNode* element, const XmlNode* style);
// The style named by a "predefined-style" attribute: its raw value first, then
// its value with the constants resolved. Null for a null attribute; throws when
// neither names a style.
XmlNode* GetPredefinedStyle(const XmlAttribute* attribute, const PredefinedStyles& styles,
                            const TextConstants& constants);

// Text values have the text constants resolved.
std::string GetMandatoryStringAttribute(const std::string& name, const XmlNode* element, const XmlNode* style,
                                        const TextConstants& constants, const std::string& context);
// The default comes back as given, without resolution.
std::string GetStringAttribute(const std::string& name, const XmlNode* element, const XmlNode* style,
                               const std::string& defaultValue, const TextConstants& constants);

// Numeric values are expressions over the numeric constants; a value above the
// maximum throws, one equal to it passes.
double GetMandatoryDoubleAttribute(const std::string& name, const XmlNode* element, const XmlNode* style,
                                   const NumericConstants& constants, const std::string& context, double maximum);
// The default comes back as given: neither evaluated nor bounded.
double GetDoubleAttribute(const std::string& name, const XmlNode* element, const XmlNode* style, double defaultValue,
                          const NumericConstants& constants, double maximum);

// ---------------------------------------------------------------- arrays

enum class ArrayIndexKind { kNumber, kLowerCase, kUpperCase };

// Decimal digits (with '-' below zero), or the one letter 'a' + index / 'A' + index.
std::string ArrayIndexToText(int64_t index, ArrayIndexKind kind);

// One item of an expanded array: the alias values of one repetition and the
// element that holds its template (the array element or one of its groups).
struct AliasItem {
    TextConstants mAliases;
    XmlNode* mTarget = nullptr;
};

// Bounds of one expansion, so that a typing error in a range cannot exhaust the
// memory. Skins use the defaults; the parameter actions also bound each range.
inline constexpr uint64_t kMaxArrayItems = 100000;
struct ArrayExpansionLimits {
    uint64_t mMaxItems = kMaxArrayItems;
    uint64_t mMaxIndicesPerRange = std::numeric_limits<uint64_t>::max();
};

// The items of an array element, in order: for the element and then each
// "group" child, one item when it has no "replace" child, else the items of
// each "replace" range (one per index, or one per "item" child and index).
// Range bounds and alias starts are letters or expressions over the numeric
// constants.
std::vector<AliasItem> ReplaceNodeGetListOfAliasMap(const XmlNode* array, const NumericConstants& numericConstants,
                                                    const ArrayExpansionLimits& limits = {});
// Writes the item's aliases, each resolved against the text constants, into
// them; every alias must already be a text constant. The values stay.
void ReplaceNodeConstants(const AliasItem& item, TextConstants& constants);
// For every item: its aliases into the context's text constants, then the
// callback for each child of its target named childName (every child element
// when childName is empty), in document order.
void ReplaceNodeAliases(const XmlNode* array, UIBuilderContext& context, const std::string& childName,
                        const std::function<void(XmlNode*)>& callback);

} // namespace DeclarativeUI

// A text constant (colour) or numeric constant (font size) of exactly that name,
// without substitution; throws when it is absent.
std::string GetConstStringAlias(const DeclarativeUI::UIBuilderContext& context, const std::string& name);
float GetConstFloatAlias(const DeclarativeUI::UIBuilderContext& context, const std::string& name);

} // namespace Norvane::JuceNorvaneLib
