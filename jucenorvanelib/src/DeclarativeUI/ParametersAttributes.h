#pragma once
// The parameter attributes of a skin element: which parameters a widget or a
// behaviour binds, read into one record.
//
//   param                  the default parameter (name or decimal id)
//   multi-param            a name pattern over "PARAM_IDX", one parameter per
//                          index from param-idx-min to param-idx-max
//   internal               > 0: an internal parameter (element only)
//   param-tooltip          > 0 (default): register with the tooltip manager
//   macro-param-id         the view's macro parameter
//   param-tooltip-name     the view's name in tooltips
//   <multiple_params param= title=/>   one more parameter of the list
//   <array ...><params>...</params></array>   parameters per array item
//
// A name is resolved by the context's mGetParamId; one it does not know is
// read as a decimal id (leading digits), unless the context is strict.
// Reading "multi-param" leaves PARAM_IDX, PARAM_MIN and PARAM_MAX changed.
//
// Errors are CException located in this file. Message thread only.
#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/UIBuilderContext.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class ParamTooltipManager;

namespace DeclarativeUI {

class IViewControlled;
class SmartComponent;

// The most indices one "multi-param" may name.
inline constexpr int64_t kMaxMultiParamIndices = 65536;

struct ParametersAttributes {
    ParametersAttributes() = default;
    // Reads the element; throws "No parameter passed to component: " + name
    // when it names no parameter at all.
    ParametersAttributes(const XmlNode* element, const std::string& componentName, UIBuilderContext& context);

    // Index of the first equal name of mParamNames; -1 when absent.
    int32_t GetParamIndex(const std::string& name) const;
    // Index in mParamIds of the first parameter carrying that title; -1 when absent.
    int32_t GetTitledParamIndex(const std::string& title) const;

    std::string mParamName;
    int32_t mParamId = -1;
    std::vector<int32_t> mParamIds;
    std::vector<std::string> mParamNames;
    // One per entry of mParamIds: its title, empty for an untitled parameter.
    std::vector<std::string> mParamTitles;
    // The last parameter read is internal.
    bool mInternal = false;
    bool mParamTooltip = true;
};

// One parameter reference: the name, id and flags of the parameter that the
// attribute (on element) names. Throws without attribute, and for a name
// without id while the context is strict.
ParametersAttributes GetParamIdFromNode(const XmlNode* element, const std::string& componentName,
                                        const XmlAttribute* attribute, UIBuilderContext& context);

// The element's "multiple_params" and "array" children, in document order,
// appended to the lists; titles, when given, gets one entry per id.
void ReadParamNodes(const XmlNode* element, const std::string& componentName, UIBuilderContext& context,
                    std::vector<int32_t>& paramIds, std::vector<std::string>& paramNames,
                    std::vector<std::string>* titles = nullptr);

// The list (when asked and not empty), the macro parameter, the display name and
// the shown value text ("text-" attributes, see ValueText.h) onto the view.
void ApplyToViewControlled(const XmlNode* element, const std::string& componentName, UIBuilderContext& context,
                           const ParametersAttributes& attributes, IViewControlled& view, bool applyParamList);

// Records a bound widget in the parameter tooltip manager, its view as the
// source of its tooltip text.
void RegisterParamTooltip(ParamTooltipManager& manager, SmartComponent& widget, IViewControlled& view);

// Steps 3 to 5 of the creator order below, for a widget made from attributes.
void FinishParamBoundWidget(const XmlNode* element, const std::string& componentName, UIBuilder& builder,
                            const ParametersAttributes& attributes, IViewControlled& view, SmartComponent& widget);

// The order every creator of a bound widget follows: the element's parameter
// attributes; the widget made from them; the rest of the element's parameter
// settings applied to it; its MIDI-learn states initialised with the
// builder's MIDI assignments; its parameter tooltip registered.
template <typename Widget>
std::unique_ptr<Widget>
CreateParamBoundWidget(const XmlNode* element, const std::string& componentName, UIBuilder& builder,
                       const std::function<std::unique_ptr<Widget>(const ParametersAttributes&)>& make)
{
    const ParametersAttributes attributes(element, componentName, builder.GetContext());
    std::unique_ptr<Widget> widget = make(attributes);
    FinishParamBoundWidget(element, componentName, builder, attributes, *widget, *widget);
    return widget;
}

} // namespace DeclarativeUI

} // namespace Norvane::JuceNorvaneLib
