/*
 * Builds the parameter family from its skin element, keeps the roles of its members and turns a
 * change of the master into changes of the linked members. Create resolves the names to ids; the
 * constructor connects the slots and the signal. SetStatus and ParamChanged share the master id,
 * the linked set and the master's last value, which must be refreshed when a master is chosen or
 * moves, because the relative link is computed from it.
 */
#include "actions/LinkedComponentParamDispatcher.h"

#include "DeclarativeUI/ParametersAttributes.h"

#include "CException.h"
#include "xml_tools.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kCreate = "Norvane::JuceNorvaneLib::LinkedComponentParamDispatcher::Create";

std::string RequiredText(const XmlNode* node, const char* name)
{
    const XmlAttribute* attribute = node->first_attribute(name);
    if (!attribute)
        throw CException(std::string("[LINKED COMPONENT PARAM DISPATCHER] Missing attribute ") + name, kCreate,
                         __LINE__);
    return XmlTools::AttributeValue(attribute);
}

} // namespace

// With prefix "Vol", count 3 and suffix "_A" the names looked up are Vol1_A, Vol2_A and Vol3_A. A
// count text without a leading number reads as 0 and gives an empty family.
LinkedComponentParamDispatcher* LinkedComponentParamDispatcher::Create(const XmlNode* node, const std::string& name,
                                                                       UIBuilderContext& context)
{
    const std::string prefix = RequiredText(node, "param_prefix");
    const int count = std::atoi(RequiredText(node, "params_count").c_str());
    const std::string suffix = XmlTools::AttributeValue(node->first_attribute("param_suffix"));
    if (count > kMaxMultiParamIndices)
        throw CException("[LINKED COMPONENT PARAM DISPATCHER] Too many parameters: " + std::to_string(count), kCreate,
                         __LINE__);
    std::vector<uint32_t> ids;
    for (int i = 1; i <= count; ++i) {
        const std::string name = prefix + std::to_string(i) + suffix;
        bool internal = false;
        const uint32_t id = context.mGetParamId("", name, internal);
        if (static_cast<int32_t>(id) == -1)
            throw CException("Param id not found " + name, kCreate, __LINE__);
        ids.push_back(id);
    }
    const bool signalMode = XmlTools::AttributeValue(node->first_attribute("update-mode")) == "signal";
    const bool absolute = std::atoi(XmlTools::AttributeValue(node->first_attribute("absolute_link")).c_str()) == 1;
    return new LinkedComponentParamDispatcher(name, context.mParameterControllerGenerator, ids, signalMode, absolute);
}

LinkedComponentParamDispatcher::LinkedComponentParamDispatcher(const std::string& name,
                                                               IParameterControllerGenerator* generator,
                                                               const std::vector<uint32_t>& memberIds,
                                                               bool signalUpdateMode, bool absoluteLink)
    : ISmartComponentListener(name), IViewControlled(generator, memberIds, nullptr),
      mSignalUpdateMode(signalUpdateMode), mAbsoluteLink(absoluteLink)
{
    RegisterSignal<void(int, float)>("lcpd_updateparam", &mUpdateParam);
    RegisterSlot("LinkedComponentParamDispatcherStatus", this, &LinkedComponentParamDispatcher::SetStatus);
    RegisterSlot("lcpdParamChanged", this, &LinkedComponentParamDispatcher::ParamChanged);
}

LinkedComponentParamDispatcher::~LinkedComponentParamDispatcher()
{
    EndLife();
}

void LinkedComponentParamDispatcher::SetStatus(int index, int status)
{
    const uint32_t member = GetParamIdFromIdx(static_cast<int32_t>(index));
    if (member == kNoParamId)
        return;
    const auto id = static_cast<int32_t>(member);
    switch (status) {
    case kUnlinked:
        mLinkedParamIds.erase(id);
        break;
    case kLinked:
        mLinkedParamIds.insert(id);
        break;
    // The new master's present value becomes the reference, so its next change is not measured
    // from the previous master's value. It also leaves the linked set, or it would follow itself.
    case kMaster:
        mMasterParamId = id;
        mLastMasterValue = GetParameterController(id).GetValue();
        mLinkedParamIds.erase(id);
        break;
    default:
        break;
    }
}

void LinkedComponentParamDispatcher::ParamChanged(int paramId, float value)
{
    if (paramId != mMasterParamId)
        return;
    // A last value of -1 means none has been seen and gives a step of 0. From 0.5 to 0.75 the step
    // is 0.25: a follower at 0.25 goes to 0.5, while one at 0.875 would reach 1.125 and stops at
    // 1.
    const float delta = mLastMasterValue == -1.0f ? 0.0f : value - mLastMasterValue;
    // Stored before the followers are touched, so that a master change arriving during their
    // writes is measured from this value.
    mLastMasterValue = value;
    // A write may change the roles: walk a copy.
    const std::set<int32_t> linked = mLinkedParamIds;
    for (int32_t id : linked) {
        const float current = GetParameterController(id).GetValue();
        const float target = std::clamp(mAbsoluteLink ? value : current + delta, 0.0f, 1.0f);
        // A follower already at its target, such as one held at 1 while the master rises, gets
        // neither a write nor a signal.
        if (target == current)
            continue;
        if (mSignalUpdateMode)
            mUpdateParam(id, target);
        else
            SetParamValue(id, target, true);
    }
}

} // namespace Norvane::JuceNorvaneLib
