/*
 * Keeps a group of internal parameters at one value while a switch parameter is on. Create checks
 * the XML and collects the ids, and the constructor listens to the switch and to the linked
 * parameters alike. OnParamChanged tells the two kinds apart by id and passes a new value on
 * through WriteLinked. Those writes can come back as notifications, so mHandledParamId marks the
 * one being handled and mLastValue holds the value already shared.
 */
#include "actions/ParamLinked.h"

#include "CException.h"
#include "Params/InstrumentParamDescProxy.h"
#include "VST3/BaseController.h"
#include "xml_tools.h"

namespace Norvane::WrapperLib {

namespace {

constexpr const char* kWhere = "Norvane::WrapperLib::ParamLinked::Create";
constexpr const char* kSourceFile = "wrapperlib/src/actions/ParamLinked";

} // namespace

ParamLinked* ParamLinked::Create(const rapidxml::xml_node<char>* node, const std::string&,
                                 const ParamIdResolver& resolver, BaseController* controller,
                                 const SubstitutionMap* map)
{
    // The substitution comes before the lookup, so one XML element can name different parameters
    // for the items of an array.
    const std::string link = SubstituteName(XmlTools::AttributeValue(node->first_attribute("link")), map);
    const uint32_t linkId = resolver(link);
    const ParamDescriptor descriptor = controller->mParamDescriptors.GetDescriptorFromId(linkId);
    if (!descriptor.mData.IsFloat())
        throw CException("[ParamLinked] Link param must be a float param", kWhere, __LINE__);

    std::vector<uint32_t> linked;
    for (const auto* child = node->first_node(); child; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string childName(child->name(), child->name_size());
        if (childName != "param")
            throw CException("[ParamLinked] Unknown node " + childName, kWhere, __LINE__);
        const auto* nameAttribute = child->first_attribute("name");
        XmlTools::RequireAttribute(nameAttribute, kSourceFile, __LINE__, "name", "");
        const uint32_t id = resolver(SubstituteName(XmlTools::AttributeValue(nameAttribute), map));
        if (!InternalParamIds::IsInternalParam(id))
            throw CException("ParamLinked must be used with internal parameters only", kSourceFile, __LINE__);
        linked.push_back(id);
    }
    // OnParamChanged takes the front of this list when the switch goes on, so an empty list may
    // not get past here.
    if (linked.empty())
        throw CException("[ParamLinked] Found no parameters to link ", kWhere, __LINE__);
    return new ParamLinked(static_cast<int32_t>(linkId), std::move(linked), controller);
}

ParamLinked::ParamLinked(int32_t linkParamId, std::vector<uint32_t> linkedParamIds, BaseController* controller)
    : mLinkParamId(linkParamId), mLinkedParamIds(std::move(linkedParamIds)), mController(controller)
{
    mController->GetParamInterface(static_cast<uint32_t>(mLinkParamId))->AddListener(this);
    // The destructor does not run when a constructor throws. The count of finished registrations
    // lets the handler remove exactly those, so that no parameter keeps a pointer to a dead
    // object.
    size_t registered = 0;
    try {
        for (; registered < mLinkedParamIds.size(); ++registered)
            mController->GetParamInterface(mLinkedParamIds[registered])->AddListener(this);
    } catch (...) {
        Unregister(registered);
        throw;
    }
}

ParamLinked::~ParamLinked()
{
    Unregister(mLinkedParamIds.size());
}

// Removes this listener from the switch and from the first linkedCount parameters. Failures are
// caught per id, so a parameter that is gone does not stop the removal from the others.
void ParamLinked::Unregister(size_t linkedCount)
{
    auto remove = [this](uint32_t id) {
        try {
            mController->GetParamInterface(id)->RemoveListener(this);
        } catch (const std::exception&) {
            // That parameter is gone; nothing to remove.
        }
    };
    remove(static_cast<uint32_t>(mLinkParamId));
    for (size_t i = 0; i < linkedCount && i < mLinkedParamIds.size(); ++i)
        remove(mLinkedParamIds[i]);
}

// Gives the value to the group, with a begin and end of edit around each single write. The flag
// decides whether except counts, so no id has to stand for "skip nobody".
void ParamLinked::WriteLinked(float value, uint32_t except, bool skipExcept)
{
    for (const uint32_t linked : mLinkedParamIds) {
        if (skipExcept && linked == except)
            continue;
        mController->BeginEdit(2, linked);
        SetTargetValue(mController, linked, value);
        mController->EndEdit(2, linked);
    }
}

void ParamLinked::OnParamChanged(uint32_t id, const ParamValue& value, uint32_t)
{
    // A notification caused by this action's own writes.
    if (mHandledParamId != 0 && mHandledParamId != static_cast<int32_t>(id))
        return;
    // With 10, 11 and 12 linked, a change of 11 writes 10 and 12; notifications for those two
    // arriving meanwhile carry another id and return above.
    mHandledParamId = static_cast<int32_t>(id);
    // The destructor resets the mark on leaving by any path, an exception included; a mark left
    // set would make the action ignore the other parameters.
    struct ClearOnExit {
        int32_t& mId;
        ~ClearOnExit() { mId = 0; }
    } clear{mHandledParamId};
    const bool isSwitch = id == static_cast<uint32_t>(mLinkParamId);

    IControllerPresetManager* presets = mController->GetPresetManager();
    // During a preset load the switch state is noted but nothing is copied, so the linked
    // parameters keep the values the preset gives them.
    if (presets && presets->IsPresetLoading()) {
        if (isSwitch)
            mLinkOn = value.GetFloat() > 0.0f;
    } else if (isSwitch) {
        const bool on = value.GetFloat() > 0.0f;
        // A repeated "on" does not align the group a second time.
        if (on != mLinkOn) {
            mLinkOn = on;
            if (on) {
                mLastValue = mController->GetValue(static_cast<int32_t>(mLinkedParamIds.front()));
                WriteLinked(mLastValue, 0, false);
            } else {
                mLastValue = -1.0f;
            }
        }
    } else if (mLinkOn && !(value.IsFloat() && value.GetFloat() == mLastValue)) {
        // Stored before the writes, so a later notification with this same value is taken as
        // already shared.
        mLastValue = value.GetFloat();
        WriteLinked(mLastValue, id, true);
    }
}

} // namespace Norvane::WrapperLib
