/*
 * Writes a whole group of parameters when a discrete selector changes. Create checks the XML
 * against the selector's value names and builds the groups, so a group is later found by name and
 * not by position. OnParamChanged drops repeated values, finds the group for the new value and
 * writes its targets through the controller. A target may itself change the selector, so a stack
 * of groups in progress ends such loops.
 */
#include "actions/ParamReseter.h"

#include "CException.h"
#include "CLog.h"
#include "VST3/BaseController.h"
#include "xml_tools.h"

#include <algorithm>
#include <cstdlib>

namespace Norvane::WrapperLib {

namespace {

constexpr const char* kWhere = "Norvane::WrapperLib::ParamReseter::Create";
constexpr const char* kSourceFile = "wrapperlib/src/actions/ParamReseter";

// The name is built from its pointer and length, so it does not depend on a zero terminator in the
// parsed text.
std::string ElementName(const rapidxml::xml_node<char>* node)
{
    return std::string(node->name(), node->name_size());
}

std::string AttributeText(const rapidxml::xml_node<char>* node, const char* name)
{
    return XmlTools::AttributeValue(node->first_attribute(name));
}

} // namespace

ParamReseter* ParamReseter::Create(const rapidxml::xml_node<char>* node, const std::string&,
                                   const ParamIdResolver& resolver, BaseController* controller,
                                   const SubstitutionMap* map)
{
    const auto srcId = static_cast<int32_t>(resolver(SubstituteName(AttributeText(node, "src"), map)));
    // A copy: resolving the names below may not disturb it.
    const ParamDescriptor selector = controller->mParamDescriptors.GetDescriptorFromId(static_cast<uint32_t>(srcId));
    // The groups are keyed by value names, which a selector without discrete values could not
    // supply.
    if (!selector.mDiscrete)
        throw CException("[ParamReseter] SrcParam must be discrete: " + selector.mName, kWhere, __LINE__);

    std::vector<ResetGroup> groups;
    for (const auto* child = node->first_node(); child; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string childName = ElementName(child);
        if (childName != "child")
            throw CException("[ParamReseter] Unknown node " + childName, kWhere, __LINE__);
        const auto* nameAttribute = child->first_attribute("name");
        XmlTools::RequireAttribute(nameAttribute, kSourceFile, __LINE__, "name", "");
        ResetGroup group;
        group.mName = XmlTools::AttributeValue(nameAttribute);
        const auto& names = selector.mValueNames;
        // A misspelt name stops the load here; otherwise its group could not be selected by any
        // value.
        if (std::find(names.begin(), names.end(), group.mName) == names.end())
            throw CException("[ParamReseter] Child name:  " + group.mName + " not in params names.", kWhere,
                             __LINE__);
        for (const auto* param = child->first_node(); param; param = param->next_sibling()) {
            // Other elements at this level are skipped, unlike one level up, where an unknown
            // element throws.
            if (param->type() != rapidxml::node_element || ElementName(param) != "param")
                continue;
            const auto* paramName = param->first_attribute("name");
            XmlTools::RequireAttribute(paramName, kSourceFile, __LINE__, "name", "");
            const uint32_t id = resolver(SubstituteName(XmlTools::AttributeValue(paramName), map));
            float value = 0.0f;
            // A value in the XML wins over the target's own reset value. Either one is read once,
            // at load time, and stays fixed in the group.
            if (const auto* norm = param->first_attribute("defaultvalnorm"))
                value = static_cast<float>(std::atof(XmlTools::AttributeValue(norm).c_str()));
            else
                value = controller->mParamDescriptors.GetDescriptorFromId(id).mResetValue;
            group.mValues.emplace_back(static_cast<int32_t>(id), value);
        }
        groups.push_back(std::move(group));
    }
    // A selector with three values needs three groups. A value that should change nothing still
    // needs its child element, which may be empty.
    if (groups.size() != selector.mValueNames.size())
        throw CException("[ParamReseter] Number of child:  " + std::to_string(groups.size()) +
                             " != Numbers of param values: " + std::to_string(selector.mValueNames.size()),
                         kWhere, __LINE__);
    return new ParamReseter(srcId, groups, controller);
}

ParamReseter::ParamReseter(int32_t srcParamId, const std::vector<ResetGroup>& groups, BaseController* controller)
    : mSrcParamId(srcParamId), mGroups(groups), mController(controller)
{
    mController->GetParamInterface(static_cast<uint32_t>(mSrcParamId))->AddListener(this);
}

ParamReseter::~ParamReseter()
{
    try {
        mController->GetParamInterface(static_cast<uint32_t>(mSrcParamId))->RemoveListener(this);
    } catch (const std::exception&) {
        // The selector went first; nothing is registered any more.
    }
}

void ParamReseter::OnParamChanged(uint32_t id, const ParamValue& value, uint32_t)
{
    if (id != static_cast<uint32_t>(mSrcParamId))
        return;
    // A repeated value writes nothing, so edits made to the targets since the last selection
    // survive. The starting value of -1 lies outside the normalised range, so the first
    // notification passes.
    if (value.IsFloat() && value.GetFloat() == mLastValue)
        return;
    // Stored before the writes below, so that a nested notification with the same value ends at
    // the test above.
    mLastValue = value.GetFloat();

    const ParamDescriptor& selector = mController->mParamDescriptors.GetDescriptorFromId(id);
    // With 5 value names and a value of 0.5, 2.5 is truncated to 2 and the third name is selected.
    const int64_t index = SelectDiscreteIndex(selector.mValueNames.size(), mLastValue);
    if (index < 0)
        return;
    const std::string& selected = selector.mValueNames[static_cast<size_t>(index)];
    const auto found = std::find_if(mGroups.begin(), mGroups.end(),
                                    [&](const ResetGroup& group) { return group.mName == selected; });
    // A value can lack a group when two groups share a name, because Create compares the number of
    // groups and not their uniqueness. Nothing is written then, and for the shared name the first
    // group serves.
    if (found == mGroups.end())
        return;
    const auto groupIndex = static_cast<size_t>(found - mGroups.begin());
    // Selecting A may write a target that selects B, whose targets select A again. A is still on
    // the stack at that point, so the chain ends here.
    if (std::find(mGroupsInProgress.begin(), mGroupsInProgress.end(), groupIndex) != mGroupsInProgress.end()) {
        NV_LOG("param", kLogWarning, "[ParamReseter] group ", selected, " selects itself again; not written twice");
        return;
    }
    // Pushed before the first write, because the writes can lead straight back into this method.
    mGroupsInProgress.push_back(groupIndex);
    // Pops on leaving by any path; if a write throws, a group left on the stack would be refused
    // from then on.
    struct PopOnExit {
        std::vector<size_t>& mStack;
        ~PopOnExit() { mStack.pop_back(); }
    } pop{mGroupsInProgress};
    for (const auto& [target, normalized] : found->mValues)
        SetTargetValue(mController, static_cast<uint32_t>(target), normalized);
}

} // namespace Norvane::WrapperLib
