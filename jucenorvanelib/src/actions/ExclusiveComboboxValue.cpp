/*
 * Marks the items in use by a group of discrete parameters as disabled in the group's combo boxes.
 * Create looks the combo boxes up by title and collects the items exempt from marking. When a
 * parameter changes, UpdateViewFromModel removes the mark from the item it held before and marks
 * the new one, with mLastIndexByParam as the memory between calls. A deleted combo box keeps its
 * entry in the list but is skipped from then on.
 */
#include "actions/ExclusiveComboboxValue.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/ViewComp.h"
#include "widgets/Combobox.h"

#include "CException.h"
#include "xml_tools.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

std::vector<uint32_t> GroupIds(const ParametersAttributes& attributes)
{
    // A list of parameters takes precedence over the single one; either way the result has at
    // least one id, which the constructor needs.
    if (!attributes.mParamIds.empty())
        return {attributes.mParamIds.begin(), attributes.mParamIds.end()};
    return {static_cast<uint32_t>(attributes.mParamId)};
}

} // namespace

ExclusiveComboboxValue* ExclusiveComboboxValue::Create(const XmlNode* node, const std::string& name,
                                                       UIBuilderContext& context)
{
    const ParametersAttributes attributes(node, name, context);
    auto action =
        std::make_unique<ExclusiveComboboxValue>(name, context.mParameterControllerGenerator, GroupIds(attributes));
    for (const XmlNode* child = node->first_node(); child; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string element = ElementName(child);
        if (element == "multiple_params")
            continue;
        if (element != "combobox")
            throw CException("[ExclusiveComboboxValue] Unknown node " + element,
                             "Norvane::JuceNorvaneLib::ExclusiveComboboxValue::Create", __LINE__);
        const XmlAttribute* title = child->first_attribute("title");
        XmlTools::RequireAttribute(title, __FILE__, __LINE__, "title", "");
        const std::string componentName = XmlTools::AttributeValue(title);
        // The lookup happens at once, so the combo box must already be in the view when this
        // element is read. A missing view, an unknown title and a component of another class all
        // end in the same error.
        SmartComponent* component =
            context.mViewComponent ? context.mViewComponent->GetChildComponent(componentName, true, 0) : nullptr;
        auto* combobox = dynamic_cast<Combobox*>(component);
        if (!combobox)
            NV_THROW("The ExclusiveComboboxValue target component " + componentName + " has not been found.");
        action->AddCombobox(combobox);
    }

    const XmlNode* style =
        GetPredefinedStyle(node->first_attribute("predefined-style"), context.mPredefinedStyles, context.mConstants);
    if (const XmlAttribute* values = FindAttribute("non-excl-values", node, style)) {
        const std::string text = XmlTools::AttributeValue(values);
        size_t begin = 0;
        while (true) {
            const size_t comma = text.find(',', begin);
            // For "2,5" the first pass adds 2 and moves past the comma, and the second adds 5 and
            // stops. On the last part comma is npos, and substr cuts the oversized length at the
            // end of the text.
            action->AddNonExclusiveValue(std::atoi(text.substr(begin, comma - begin).c_str()));
            if (comma == std::string::npos)
                break;
            begin = comma + 1;
        }
    }
    return action.release();
}

ExclusiveComboboxValue::ExclusiveComboboxValue(const std::string& name, IParameterControllerGenerator* builder,
                                               const std::vector<uint32_t>& paramIds)
    : IViewControlled(builder, paramIds, nullptr), ISmartComponentListener(name)
{
    // The first parameter sets the item count the others must match, so the group must not be
    // empty.
    const int32_t items = GetBindings().front().mController->GetItemCount();
    for (const ParamBinding& binding : GetBindings()) {
        // -1 means that no item has been marked for this parameter yet, so its first update only
        // adds a mark.
        mLastIndexByParam[static_cast<int32_t>(binding.mParamId)] = -1;
        if (binding.mController->GetItemCount() != items)
            throw CException("[ExclusiveComboboxValue] Not all the parameters have the same number of items",
                             "Norvane::JuceNorvaneLib::ExclusiveComboboxValue::ExclusiveComboboxValue", __LINE__);
    }
}

ExclusiveComboboxValue::~ExclusiveComboboxValue()
{
    EndLife();
}

void ExclusiveComboboxValue::AddCombobox(Combobox* combobox)
{
    if (!combobox)
        return;
    combobox->AddListener(this);
    mComboboxes.push_back({combobox, WatchedPointer<SmartComponent>(static_cast<SmartComponent*>(combobox))});
}

void ExclusiveComboboxValue::UpdateViewFromModel(int32_t paramId)
{
    const int32_t items = GetBindings().front().mController->GetItemCount();
    IParameterController* changed = FindBindingController(paramId);
    if (!changed)
        return;
    int32_t item = 0;
    // With 4 items a value of 0.5 gives item 2; a value of 1 gives 4 and is clamped to 3.
    if (items > 0)
        item = std::clamp(static_cast<int32_t>(changed->GetValue() * static_cast<float>(items)), 0, items - 1);

    const auto [entry, added] = mLastIndexByParam.try_emplace(paramId, -1);
    const int32_t previous = entry->second;
    const bool exclusive = mNonExclusiveValues.count(item) == 0;
    for (const Entry& watched : mComboboxes) {
        Combobox* combobox = watched.Get();
        if (!combobox)
            continue;
        // The range is checked against each combo box's own item count, which need not equal that
        // of the group.
        const int32_t count = combobox->GetParameterController(-1).GetItemCount();
        // The old mark has to go before the new one is set. If the item has not changed, say 2 and
        // again 2, the reverse order would leave it enabled.
        if (previous >= 0 && previous < count)
            combobox->SetItemDisabled(previous, 0);
        if (item >= 0 && item < count)
            combobox->SetItemDisabled(item, exclusive ? 1 : 0);
    }
    // Stored after the loop, so that each combo box clears the same previous item.
    entry->second = item;
}

void ExclusiveComboboxValue::onSmartComponentDeleted(SmartComponent* component)
{
    // Only the watch is reset. Get then returns null, and the loop in UpdateViewFromModel passes
    // over the entry.
    for (Entry& entry : mComboboxes)
        if (entry.mWatch.PointsTo(component))
            entry.mWatch.Reset();
}

} // namespace Norvane::JuceNorvaneLib
