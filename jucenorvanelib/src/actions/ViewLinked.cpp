/*
 * Keeps a list of parameters equal, or in non-decreasing order, by writing to the others when one
 * changes. A change arrives in UpdateViewFromModel, which drops it when the link is off, a write
 * is under way or a preset loads; otherwise Propagate compares the other parameters with the
 * source by list position. SetActive replays that path for the listed parameters when the link
 * goes from off to on. CreateVL builds both kinds of link from XML; the controlled kind feeds its
 * last id into SetActive instead of into the propagation.
 */
#include "actions/ViewLinked.h"

#include "DeclarativeUI/UIBuilderUtils.h"
#include "VST3/ControllerServices.h"

#include "CException.h"
#include "CLog.h"
#include "xml_tools.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

// Ids are unsigned in the bindings but signed in the update calls. An id above 2147483647 turns
// negative here, and casting it back gives the same id.
std::vector<int32_t> AsSigned(const std::vector<uint32_t>& ids)
{
    return std::vector<int32_t>(ids.begin(), ids.end());
}

// The length is passed along, so the name need not end in a null character.
std::string NameOf(const XmlNode* node)
{
    return std::string(node->name(), node->name_size());
}

} // namespace

// ---------------------------------------------------------------------------
// ViewLinked

ViewLinked::ViewLinked(const std::string& name, PresetManager* presetManager, IParameterControllerGenerator* builder,
                       const std::vector<uint32_t>& paramIds, int32_t mode)
    : ISmartComponentListener(name), IViewControlled(builder, paramIds, nullptr), mLinkedParamIds(AsSigned(paramIds)),
      mPresetManager(presetManager), mMode(mode)
{
    for (ParamBinding& binding : GetBindings())
        binding.mActive = true;
    // Switches one parameter by its list position, not by its id. Propagate asks this flag of the
    // source in every mode, but of the followers in notified mode only.
    RegisterSlot<void(int, int)>("Parameter_NotifyIdx",
                                 [this](int index, int active) { SetParamIdxActive(index, active); });
    RegisterSlot("ToggleLinkedViewActive", this, &ViewLinked::SetActive);
}

ViewLinked::~ViewLinked()
{
    // Runs while the members still exist: the slots registered in the constructor hold this and
    // reach mLinkedParamIds.
    EndLife();
}

int32_t ViewLinked::GetSynchronousModeFromXml(const XmlNode* node)
{
    const XmlAttribute* mode = node->first_attribute("mode");
    if (!mode)
        return kNotified;
    const std::string text = XmlTools::AttributeValue(mode);
    if (text == "notified")
        return kNotified;
    if (text == "increasing")
        return kIncreasing;
    if (text == "discrete-increasing")
        return kDiscreteIncreasing;
    throw CException("Unknown mode " + text + " for ViewLinked",
                     "Norvane::JuceNorvaneLib::ViewLinked::GetSynchronousModeFromXml", __LINE__);
}

std::unique_ptr<ViewLinked> ViewLinked::CreateVL(const XmlNode* node, const std::string& name,
                                                 PresetManager* presetManager, UIBuilderContext& context,
                                                 const std::vector<uint32_t>& paramIds, bool controlled)
{
    const int32_t mode = GetSynchronousModeFromXml(node);
    // The style is consulted for start-as-unlinked alone; mode and link-affinity are read from the
    // element itself.
    const XmlNode* style =
        GetPredefinedStyle(node->first_attribute("predefined-style"), context.mPredefinedStyles, context.mConstants);
    bool startUnlinked = false;
    if (const XmlAttribute* unlinked = FindAttribute("start-as-unlinked", node, style))
        startUnlinked = XmlTools::GetBoolAttribute(unlinked, NameOf(node));

    IParameterControllerGenerator* generator = context.mParameterControllerGenerator;
    std::unique_ptr<ViewLinked> link =
        controlled ? std::make_unique<ViewLinkedControlled>(name, presetManager, generator, paramIds, mode)
                   : std::make_unique<ViewLinked>(name, presetManager, generator, paramIds, mode);
    // The constructor leaves the link on, so SetActive(1) sees no change and writes nothing:
    // building a link does not re-synchronise the parameters. SetActive(0) just clears the flag.
    link->SetActive(startUnlinked ? 0 : 1);

    if (const XmlAttribute* affinity = node->first_attribute("link-affinity")) {
        const std::string text = XmlTools::AttributeValue(affinity);
        if (text != "min")
            throw CException("Unknown affinity " + text + " for ViewLinked",
                             "Norvane::JuceNorvaneLib::ViewLinked::CreateVL", __LINE__);
        link->mAffinityInListOrder = false;
    }
    // Needs the built link to ask about its parameters, so it comes last; a throw here still frees
    // the link through the unique_ptr.
    if (mode == kDiscreteIncreasing)
        for (uint32_t id : paramIds)
            if (!link->IsParamDiscrete(static_cast<int32_t>(id)))
                NV_THROW("Trying to use the discrete inscreasing mode with non discrete parameters");
    return link;
}

ViewLinked* ViewLinked::Create(const XmlNode* node, const std::string& name, PresetManager* presetManager,
                               UIBuilderContext& context)
{
    const ParametersAttributes attributes(node, name, context);
    const std::vector<uint32_t> ids(attributes.mParamIds.begin(), attributes.mParamIds.end());
    return CreateVL(node, name, presetManager, context, ids, false).release();
}

// Acts only on the change from off to on: a repeated 1 or a switch to off writes nothing. Zero and
// negative values mean off.
void ViewLinked::SetActive(int on)
{
    const bool wasActive = mLinkActive;
    mLinkActive = on > 0;
    if (wasActive == mLinkActive || !mLinkActive)
        return;
    // In list order the earlier parameters win. In increasing mode 0.5, 0.2, 0.8 become 0.5, 0.5,
    // 0.8, since the first raises the second before the second has its turn.
    if (mAffinityInListOrder) {
        const std::vector<int32_t> ids = mLinkedParamIds;
        for (int32_t id : ids)
            UpdateViewFromModel(id);
        return;
    }
    // Smallest first, the same 0.5, 0.2, 0.8 become 0.2, 0.2, 0.8: the second parameter goes first
    // and lowers the one before it. The order is fixed before the first write, while Propagate
    // reads each value afresh. Equal values stay in list order.
    std::vector<std::pair<int32_t, float>> byValue;
    byValue.reserve(mLinkedParamIds.size());
    for (int32_t id : mLinkedParamIds)
        byValue.emplace_back(id, GetParameterController(id).GetValue());
    std::stable_sort(byValue.begin(), byValue.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    for (const auto& [id, value] : byValue)
        UpdateViewFromModel(id);
}

void ViewLinked::UpdateViewFromModel(int32_t paramId)
{
    if (!mLinkActive || mUpdating || (mPresetManager && mPresetManager->IsPresetLoading()))
        return;
    // Released on return, also after an exception, so SetActive can call this method once per
    // parameter.
    const juce::ScopedValueSetter<bool> guard(mUpdating, true);
    Propagate(paramId);
}

// Every set notifies; it comes back here as UpdateViewFromModel and is
// ignored while mUpdating holds.
void ViewLinked::Propagate(int32_t paramId)
{
    const int32_t changed = GetParamIdxFromId(paramId);
    NV_LOG("gui", kLogInfo, "Update view for param ", paramId, ", (idx:", changed, ") on component ", GetName());
    if (!IsParamIdxActive(changed))
        return;
    IParameterController& source = GetParameterController(paramId);
    const float value = source.GetValue();
    const int32_t item = source.GetItemIndex();
    // Positions in the linked ids and in the bindings must match. They do in a controlled link
    // because its control id comes last, so dropping it shifts nothing.
    const auto count = static_cast<int32_t>(mLinkedParamIds.size());
    for (int32_t i = 0; i < count; ++i) {
        if (i == changed)
            continue;
        const ParamBinding& binding = GetBindings()[static_cast<size_t>(i)];
        const auto other = static_cast<int32_t>(binding.mParamId);
        IParameterController& follower = binding.mController ? *binding.mController : GetParameterController(other);
        switch (mMode) {
        case kNotified:
            // An equal follower gets no write and so causes no notification.
            if (IsParamIdxActive(i) && follower.GetValue() != value)
                SetParamValue(other, value, true);
            break;
        case kIncreasing: {
            const float current = follower.GetValue();
            // Later entries are raised to the value and earlier ones lowered to it. With 0.2, 0.4,
            // 0.6 and the first set to 0.5, the second becomes 0.5 and the third stays.
            if ((i > changed && current < value) || (i < changed && current > value))
                SetParamValue(other, value, true);
            break;
        }
        default: {
            const int32_t followerItem = follower.GetItemIndex();
            const int32_t items = follower.GetItemCount();
            // The source's item index is scaled by the follower's own item count, as the two may
            // differ: item 2 with a count of 4 gives 0.5, item 5 gives 1.25, clamped to 1. A count
            // of 0 gives 0 instead of a division by zero.
            const float target =
                items > 0 ? std::clamp(static_cast<float>(item) / static_cast<float>(items), 0.0f, 1.0f) : 0.0f;
            if ((i > changed && followerItem < item) || (i < changed && followerItem > item))
                SetParamValue(other, target, true);
            break;
        }
        }
    }
}

// ---------------------------------------------------------------------------
// ViewLinkedControlled

ViewLinkedControlled::ViewLinkedControlled(const std::string& name, PresetManager* presetManager,
                                           IParameterControllerGenerator* builder,
                                           const std::vector<uint32_t>& paramIds, int32_t mode)
    : ViewLinked(name, presetManager, builder, paramIds, mode), mControlParamId(static_cast<int32_t>(paramIds.back()))
{
    // The base class was given the control id too, so it keeps a binding, but it must not be
    // written as a follower. paramIds must not be empty, since back() is taken from it.
    std::erase(mLinkedParamIds, mControlParamId);
}

ViewLinkedControlled* ViewLinkedControlled::Create(const XmlNode* node, const std::string& name,
                                                   PresetManager* presetManager, UIBuilderContext& context)
{
    const ParametersAttributes attributes(node, name, context);
    // A control id equal to the first listed id counts as a missing one.
    if (!attributes.mParamIds.empty() && attributes.mParamIds.front() == attributes.mParamId)
        throw std::runtime_error("ViewLinkedControlled requires a paramId");
    std::vector<uint32_t> ids(attributes.mParamIds.begin(), attributes.mParamIds.end());
    ids.push_back(static_cast<uint32_t>(attributes.mParamId));
    // The cast holds because CreateVL makes a ViewLinkedControlled when its last argument is true.
    return static_cast<ViewLinkedControlled*>(CreateVL(node, name, presetManager, context, ids, true).release());
}

// A control change made during a propagation is ignored. Otherwise, moving the control from 0.3 to
// 0.8 writes nothing, as the link is already on. While a preset loads the control still switches
// the link, but the base method then skips the re-synchronisation.
void ViewLinkedControlled::UpdateViewFromModel(int32_t paramId)
{
    if (mUpdating)
        return;
    if (paramId == mControlParamId) {
        SetActive(GetParameterController(paramId).GetValue() > 0.0f ? 1 : 0);
        return;
    }
    ViewLinked::UpdateViewFromModel(paramId);
}

} // namespace Norvane::JuceNorvaneLib
