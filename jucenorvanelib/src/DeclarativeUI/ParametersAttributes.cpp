/*
 * Turns the parameter references of an XML element into ids, names and titles, and hands them to
 * the widget's view. The constructor gathers a multi-param range first, then the child nodes, then
 * the element's own parameter; all three resolve names through GetParamIdFromNode. Reading also
 * writes constants into the shared builder context, so the order of the reads matters.
 * FinishParamBoundWidget then passes the finished record to the view and connects MIDI assignment
 * and the tooltip.
 */
#include "DeclarativeUI/ParametersAttributes.h"

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/ValueText.h"
#include "widgets/Tooltip.h"

#include "CException.h"
#include "xml_tools.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace Norvane::JuceNorvaneLib::DeclarativeUI {

namespace {

// The attributes of the value text a control's tooltip shows: those of a
// param-label with this prefix ("text-mapping-min", "text-unit"...).
constexpr const char* kValueTextPrefix = "text-";

std::string NameOf(const XmlNode* node)
{
    // The size is passed because rapidxml names need not be null-terminated.
    return std::string(node->name(), node->name_size());
}

const XmlAttribute* AttributeOf(const XmlNode* node, const char* name)
{
    return node->first_attribute(name);
}

// The style attribute is optional, so a null pointer may go into GetPredefinedStyle here.
XmlNode* StyleOf(const XmlNode* element, const UIBuilderContext& context)
{
    return GetPredefinedStyle(AttributeOf(element, "predefined-style"), context.mPredefinedStyles, context.mConstants);
}

// Leading blanks, an optional sign and the leading digits, as atoi reads them.
int ReadInteger(const std::string& text)
{
    // Text without leading digits gives 0, so a flag written as "true" reads as off while "1"
    // reads as on.
    return std::atoi(text.c_str());
}

// A name that is a decimal id: stoi's reading (leading blanks, sign, leading
// digits, the rest ignored); -1 when it does not start with a number or does
// not fit in 32 bits.
int32_t DecimalId(const std::string& name)
{
    try {
        // Both exceptions of stoi, for no number and for a number out of range, derive from
        // logic_error. "12abc" gives 12 and "gain" gives -1.
        return std::stoi(name);
    } catch (const std::logic_error&) {
        return -1;
    }
}

// Copies what a single reference gives into the record; the lists stay.
void CopyReference(const ParametersAttributes& reference, ParametersAttributes& record)
{
    record.mParamName = reference.mParamName;
    record.mParamId = reference.mParamId;
    record.mInternal = reference.mInternal;
    record.mParamTooltip = reference.mParamTooltip;
}

double ReadIndexBound(const XmlNode* element, const char* attribute, const char* constant, UIBuilderContext& context)
{
    const XmlAttribute* bound = AttributeOf(element, attribute);
    XmlTools::RequireAttribute(bound, __FILE__, __LINE__, attribute, "");
    const double value = ReadInteger(XmlTools::AttributeValue(bound));
    // The bound stays in the context as PARAM_MIN or PARAM_MAX after this element, until another
    // multi-param overwrites it.
    context.mNumericConstants[constant] = value;
    return value;
}

void ReadMultiParam(const XmlNode* element, const XmlAttribute* pattern, const std::string& componentName,
                    UIBuilderContext& context, ParametersAttributes& record, std::vector<int32_t>& ids,
                    std::vector<std::string>& names, std::vector<std::string>& titles)
{
    // 64 bits keep the count below from overflowing: the full 32-bit range would hold 4294967296
    // indices.
    const auto first = static_cast<int64_t>(std::trunc(ReadIndexBound(element, "param-idx-min", "PARAM_MIN", context)));
    const auto last = static_cast<int64_t>(std::trunc(ReadIndexBound(element, "param-idx-max", "PARAM_MAX", context)));
    if (!context.mConstants.count("PARAM_IDX"))
        NV_THROW("PARAM_IDX need to be defined as string when using multi-param");
    // A range written backwards names nothing.
    const int64_t count = last >= first ? last - first + 1 : 0;
    // Tested before any memory is reserved or any parameter looked up.
    if (count > kMaxMultiParamIndices)
        NV_THROW("Too many parameters in multi-param of component " + componentName + ": " + std::to_string(count) +
                 " (at most " + std::to_string(kMaxMultiParamIndices) + ")");
    ids.reserve(ids.size() + static_cast<size_t>(count));
    names.reserve(names.size() + static_cast<size_t>(count));
    for (int64_t i = first; i <= last; ++i) {
        // The pattern is resolved anew for each index, so this must be set before the lookup.
        // Bounds 3 and 5 give lookups with "3", "4" and "5", and "5" remains in the context
        // afterwards.
        context.mConstants["PARAM_IDX"] = std::to_string(i);
        // The element is the same for every index, so the internal and tooltip flags are too; only
        // the constant changes between lookups.
        const ParametersAttributes reference = GetParamIdFromNode(element, componentName, pattern, context);
        CopyReference(reference, record);
        ids.push_back(reference.mParamId);
        names.push_back(reference.mParamName);
        // Here the resolved name doubles as the title, which keeps ids and titles the same length.
        titles.push_back(reference.mParamName);
    }
}

} // namespace

ParametersAttributes GetParamIdFromNode(const XmlNode* element, const std::string& componentName,
                                        const XmlAttribute* attribute, UIBuilderContext& context)
{
    const XmlNode* style = StyleOf(element, context);
    ParametersAttributes result;
    if (!attribute)
        NV_THROW("No parameter attribute for node " + componentName);
    // The name is resolved and the internal flag read before the id is requested, since both are
    // arguments of that request.
    result.mParamName = ResolveConstant(XmlTools::AttributeValue(attribute), context.mConstants);
    if (const XmlAttribute* internal = AttributeOf(element, "internal"))
        result.mInternal = ReadInteger(XmlTools::AttributeValue(internal)) > 0;
    result.mParamId = static_cast<int32_t>(context.mGetParamId(componentName, result.mParamName, result.mInternal));
    // -1 means the name is unknown. Unless the context demands an exception, the name is then
    // tried as a decimal id: "12" becomes 12, while "cutoff" stays at -1.
    if (result.mParamId == -1) {
        if (context.mThrowOnUnknownParam)
            NV_THROW("Param id not found " + result.mParamName);
        result.mParamId = DecimalId(result.mParamName);
    }
    // Without the attribute the record keeps its default.
    if (const XmlAttribute* tooltip = FindAttribute("param-tooltip", element, style))
        result.mParamTooltip = ReadInteger(ResolveConstant(XmlTools::AttributeValue(tooltip), context.mConstants)) > 0;
    return result;
}

ParametersAttributes::ParametersAttributes(const XmlNode* element, const std::string& componentName,
                                           UIBuilderContext& context)
{
    std::vector<int32_t> ids;
    std::vector<std::string> names;
    std::vector<std::string> titles;
    if (const XmlAttribute* pattern = AttributeOf(element, "multi-param"))
        ReadMultiParam(element, pattern, componentName, context, *this, ids, names, titles);
    // Runs after the multi-param range, so the children's ids follow the range's ids and arrays
    // among the children can use PARAM_MIN and PARAM_MAX.
    ReadParamNodes(element, componentName, context, ids, names, &titles);
    // The element's own parameter sets the single reference but does not join the lists, which may
    // then be empty.
    if (const XmlAttribute* param = AttributeOf(element, "param")) {
        CopyReference(GetParamIdFromNode(element, componentName, param, context), *this);
    } else {
        if (ids.empty())
            NV_THROW("No parameter passed to component: " + componentName);
        // Without an own parameter, the first id of the lists becomes the main one; the range
        // comes before the children.
        mParamId = ids.front();
        // An element bound through its children says itself whether it takes part in the tooltips.
        if (const XmlAttribute* tooltip = FindAttribute("param-tooltip", element, StyleOf(element, context)))
            mParamTooltip = ReadInteger(ResolveConstant(XmlTools::AttributeValue(tooltip), context.mConstants)) > 0;
    }
    mParamIds = std::move(ids);
    mParamNames = std::move(names);
    mParamTitles = std::move(titles);
}

// The first match wins among duplicates. The result is a position among the names, which can
// differ from the position among the ids because children without a title add an id but no name.
int32_t ParametersAttributes::GetParamIndex(const std::string& name) const
{
    for (size_t i = 0; i < mParamNames.size(); ++i)
        if (mParamNames[i] == name)
            return static_cast<int32_t>(i);
    return -1;
}

// Every id has a title entry, blank where none was given, so the result is also a valid index into
// the ids.
int32_t ParametersAttributes::GetTitledParamIndex(const std::string& title) const
{
    for (size_t i = 0; i < mParamTitles.size(); ++i)
        if (mParamTitles[i] == title)
            return static_cast<int32_t>(i);
    return -1;
}

void ReadParamNodes(const XmlNode* element, const std::string& componentName, UIBuilderContext& context,
                    std::vector<int32_t>& paramIds, std::vector<std::string>& paramNames,
                    std::vector<std::string>* titles)
{
    for (const XmlNode* child = element->first_node(); child; child = child->next_sibling()) {
        // Comments and text between the elements are skipped.
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string kind = NameOf(child);
        if (kind == "multiple_params") {
            const XmlAttribute* param = AttributeOf(child, "param");
            XmlTools::RequireAttribute(param, __FILE__, __LINE__, "param", "");
            // The child's own attributes, not those of the outer element, decide about internal
            // lookup here.
            paramIds.push_back(GetParamIdFromNode(child, componentName, param, context).mParamId);
            std::string resolved;
            if (const XmlAttribute* title = AttributeOf(child, "title")) {
                resolved = ResolveConstant(XmlTools::AttributeValue(title), context.mConstants);
                // Copied here because the string is moved into the titles below. An untitled child
                // adds a blank title but no name.
                paramNames.push_back(resolved);
            }
            if (titles)
                titles->push_back(std::move(resolved));
        } else if (kind == "array") {
            // Each item applies its constants before its parameters are read, because the names
            // below are resolved against them. The call recurses, so arrays may nest: 3 items with
            // 2 parameters each add 6 ids.
            for (const AliasItem& item : ReplaceNodeGetListOfAliasMap(child, context.mNumericConstants)) {
                ReplaceNodeConstants(item, context.mConstants);
                if (const XmlNode* params = item.mTarget->first_node("params"))
                    ReadParamNodes(params, componentName, context, paramIds, paramNames, titles);
            }
        }
    }
}

void ApplyToViewControlled(const XmlNode* element, const std::string& componentName, UIBuilderContext& context,
                           const ParametersAttributes& attributes, IViewControlled& view, bool applyParamList)
{
    // An empty list leaves the view's ids as they are. The conversion is to unsigned, so an
    // unresolved -1 arrives as 4294967295.
    if (applyParamList && !attributes.mParamIds.empty())
        view.SetParamIds(std::vector<uint32_t>(attributes.mParamIds.begin(), attributes.mParamIds.end()));
    const XmlNode* style = StyleOf(element, context);
    if (const XmlAttribute* macro = AttributeOf(element, "macro-param-id")) {
        bool internal = false;
        const auto id =
            static_cast<int32_t>(context.mGetParamId(componentName, XmlTools::AttributeValue(macro), internal));
        IParameterControllerGenerator* generator = view.GetGenerator();
        if (!generator)
            NV_THROW("No parameter controller generator for the macro parameter of component " + componentName);
        // The view takes ownership of the new controller, which is built with pointers to the view
        // and its owner.
        view.SetMacroController(
            std::unique_ptr<IParameterController>(generator->CreateParameterController(id, view.GetOwner(), &view)));
    }
    if (const XmlAttribute* displayName = FindAttribute("param-tooltip-name", element, style))
        view.SetDisplayName(ResolveConstant(XmlTools::AttributeValue(displayName), context.mConstants));
    // The format is set only when the element gives some attribute with the prefix; otherwise the
    // view keeps what it has.
    if (ValueTextFormat::IsGiven(element, context, kValueTextPrefix))
        view.SetValueTextFormat(ValueTextFormat::Read(element, context, kValueTextPrefix));
}

void RegisterParamTooltip(ParamTooltipManager& manager, SmartComponent& widget, IViewControlled& view)
{
    manager.RecordComponent(&widget, &view);
}

void FinishParamBoundWidget(const XmlNode* element, const std::string& componentName, UIBuilder& builder,
                            const ParametersAttributes& attributes, IViewControlled& view, SmartComponent& widget)
{
    UIBuilderContext& context = builder.GetContext();
    // The ids and any macro controller reach the view before MIDI assignment is set up on it.
    ApplyToViewControlled(element, componentName, context, attributes, view, true);
    view.InitMidiAssignables(builder.GetMidiAssignmentTable(), &widget);
    // The tooltip needs both a manager in the context and the flag in the record.
    if (context.mParamTooltipManager && attributes.mParamTooltip)
        RegisterParamTooltip(*context.mParamTooltipManager, widget, view);
}

} // namespace Norvane::JuceNorvaneLib::DeclarativeUI
