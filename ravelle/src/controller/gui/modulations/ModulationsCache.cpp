/*
 * Maps slot and role pairs onto a flat list of bound parameters, and turns item indices into
 * normalised values and back. A cache finds a parameter at slot * slot size + role; a change
 * coming from the model is taken apart the same way to raise a source or destination signal. The
 * multi-cache owns several caches of one shape plus one link per slot parameter. A cache's place
 * in its list is also its place in each link, which is why SetActive passes one index to both.
 * Links take their ids from the caches and are destroyed before them.
 */
#include "ModulationsCache.h"

#include "actions/ViewLinked.h"
#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilderUtils.h"

#include "CException.h"
#include "xml_tools.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

const char* const kCacheLocation = "Norvane::JuceNorvaneLib::ModulationsCache";
const char* const kMultiLocation = "Norvane::JuceNorvaneLib::MultiModulationsCache";

// Far more slots than a modulation matrix has: a typing error in a skin
// cannot make the cache bind millions of parameters.
constexpr long kMaxSlots = 4096;

// The leading decimal digits of a text, as skins write counts.
int32_t LeadingInteger(const std::string& text)
{
    // Text without a leading number gives 0, and a negative number is raised to 0: "12x" reads as
    // 12, "-3" as 0.
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return static_cast<int32_t>(std::clamp<long>(value, 0, kMaxSlots));
}

} // namespace

// ---------------------------------------------------------------------------
// ModulationsCache

ModulationsCache::ModulationsCache(IParameterControllerGenerator* generator, const std::vector<uint32_t>& paramIds,
                                   int32_t slotSize)
    : IViewControlled(generator, paramIds, nullptr), mSlotSize(slotSize),
      mSlotCount(slotSize > 0 ? static_cast<int32_t>(paramIds.size()) / slotSize : 0)
{
    RegisterSignal<void(int)>("OneDestinationChanged", &mOneDestinationChanged);
    RegisterSignal<void(int)>("OneSourceChanged", &mOneSourceChanged);
}

ModulationsCache::~ModulationsCache()
{
    // The body runs before the signal members are destroyed, so the base's life ends while they
    // still exist.
    EndLife();
}

std::unique_ptr<ModulationsCache> ModulationsCache::Create(const XmlNode* node, const std::string& name,
                                                           UIBuilderContext& context)
{
    const XmlAttribute* slots = node->first_attribute("nb-slots");
    XmlTools::RequireAttribute(slots, __FILE__, __LINE__, "nb-slots", "");
    const int32_t slotCount = LeadingInteger(XmlTools::AttributeValue(slots));
    bool quantize = false;
    if (const XmlAttribute* attribute = node->first_attribute("quantize"))
        quantize = XmlTools::GetBoolAttribute(attribute, ElementName(node));

    const ParametersAttributes attributes(node, name, context);
    const int32_t slotSize = quantize ? 4 : 3;
    std::vector<uint32_t> ids;
    ids.reserve(static_cast<size_t>(slotCount) * static_cast<size_t>(slotSize));
    const auto first = static_cast<uint32_t>(attributes.mParamId);
    // With first id 100 and 4 parameters per slot, slot 2 takes ids 108 to 111 and its destination
    // is 109. UpdateViewFromModel relies on this unbroken run.
    for (int32_t i = 0; i < slotCount * slotSize; ++i)
        ids.push_back(first + static_cast<uint32_t>(i));
    // A count of 0, including one read from text without digits, ends here, so a cache made by
    // Create has at least one slot.
    if (ids.empty())
        throw CException("A ModulationCache needs at least one slot: " + name, kCacheLocation, __LINE__);
    return std::make_unique<ModulationsCache>(context.mParameterControllerGenerator, ids, slotSize);
}

IParameterController* ModulationsCache::ControllerAt(int64_t index)
{
    std::vector<ParamBinding>& bindings = GetBindings();
    if (index < 0 || index >= static_cast<int64_t>(bindings.size()))
        return nullptr;
    return bindings[static_cast<size_t>(index)].mController.get();
}

float ModulationsCache::ValueAt(int32_t slot, int32_t role)
{
    if (!ValidSlot(slot) || role >= mSlotSize)
        return 0.0f;
    IParameterController* controller = ControllerAt(static_cast<int64_t>(slot) * mSlotSize + role);
    return controller ? controller->GetValue() : 0.0f;
}

int32_t ModulationsCache::IndexAt(int32_t slot, int32_t role)
{
    if (!ValidSlot(slot) || role >= mSlotSize)
        return 0;
    IParameterController* controller = ControllerAt(static_cast<int64_t>(slot) * mSlotSize + role);
    if (!controller)
        return 0;
    const int32_t count = controller->GetItemCount();
    if (count < 1)
        return 0;
    // The value is a position from 0 to 1. With 5 items, 0.75 gives 3.75 and so item 3; 1.0 gives
    // 5, one past the end, which the clamp brings back to item 4.
    const auto index = static_cast<int32_t>(std::trunc(static_cast<float>(count) * controller->GetValue()));
    return std::clamp(index, 0, count - 1);
}

void ModulationsCache::UpdateViewFromModel(int32_t paramId)
{
    if (!mEmitting || GetBindings().empty() || mSlotSize <= 0)
        return;
    // Ids outside the list would give a slot past the last one.
    const int64_t offset =
        static_cast<int64_t>(static_cast<uint32_t>(paramId)) - static_cast<int64_t>(GetBindings().front().mParamId);
    if (offset < 0 || offset >= static_cast<int64_t>(mSlotCount) * mSlotSize)
        return;
    // With first id 100 and 4 parameters per slot, id 109 has offset 9: slot 2, role 1, so the
    // destination signal carries 2. Amount and quantize changes raise no signal.
    const auto slot = static_cast<int32_t>(offset / mSlotSize);
    const auto role = static_cast<int32_t>(offset % mSlotSize);
    if (role == kSource)
        mOneSourceChanged(slot);
    else if (role == kDestination)
        mOneDestinationChanged(slot);
}

bool ModulationsCache::IsSlotUsed(int32_t slot)
{
    // Compares the raw positions, not the item indices. A slot with only one of the two set counts
    // as used, which keeps FindFirstFreeSlot from handing it out again. An invalid slot reads as 0
    // and so as unused.
    return ValueAt(slot, kSource) != 0.0f || ValueAt(slot, kDestination) != 0.0f;
}

int32_t ModulationsCache::GetSourceIndex(int32_t slot)
{
    return IndexAt(slot, kSource);
}

int32_t ModulationsCache::GetDestinationIndex(int32_t slot)
{
    return IndexAt(slot, kDestination);
}

int32_t ModulationsCache::FindFirstFreeSlot()
{
    for (int32_t slot = 0; slot < mSlotCount; ++slot)
        if (ValueAt(slot, kSource) == 0.0f && ValueAt(slot, kDestination) == 0.0f)
            return slot;
    return -1;
}

void ModulationsCache::ResetSource(int32_t slot)
{
    IParameterController* source = ValidSlot(slot) ? ControllerAt(static_cast<int64_t>(slot) * mSlotSize) : nullptr;
    IParameterController* gesture = ControllerAt(0);
    if (!source || !gesture)
        return;
    gesture->BeginEdit();
    source->SetValue(0.0f, true);
    gesture->EndEdit();
}

void ModulationsCache::SetDestination(int32_t slot, int32_t index)
{
    IParameterController* destination =
        ValidSlot(slot) ? ControllerAt(static_cast<int64_t>(slot) * mSlotSize + kDestination) : nullptr;
    IParameterController* gesture = ControllerAt(0);
    if (!destination || !gesture)
        return;
    const int32_t count = destination->GetItemCount();
    // The inverse of IndexAt: item 3 of 5 is stored as 3 / 4 = 0.75. A single item has no range to
    // divide by and takes 0; an index past either end lands on the first or last item.
    const float value =
        count > 1 ? std::clamp(static_cast<float>(index) / static_cast<float>(count - 1), 0.0f, 1.0f) : 0.0f;
    gesture->BeginEdit();
    destination->SetValue(value, true);
    gesture->EndEdit();
}

uint32_t ModulationsCache::GetSlotParamId(int32_t slot, int32_t role) const
{
    // Asking a slot of 3 parameters for kQuantize ends here, which is how the destination panel
    // learns that there is no quantize parameter to bind.
    if (!ValidSlot(slot) || role < 0 || role >= mSlotSize)
        return kNoParamId;
    return GetBindings()[static_cast<size_t>(slot) * static_cast<size_t>(mSlotSize) + static_cast<size_t>(role)]
        .mParamId;
}

int32_t ModulationsCache::GetDestinationCount()
{
    if (mSlotCount < 1)
        return 0;
    IParameterController* controller = ControllerAt(kDestination);
    return controller ? std::max(controller->GetItemCount(), 0) : 0;
}

// ---------------------------------------------------------------------------
// MultiModulationsCache

MultiModulationsCache::MultiModulationsCache(const std::string& name, PresetManager* presetManager,
                                             IParameterControllerGenerator* generator,
                                             std::vector<std::unique_ptr<ModulationsCache>> caches)
    : mPresetManager(presetManager)
{
    // The first cache sets the shape the others are measured against, so it has to exist before
    // its sizes are read.
    if (caches.empty() || !caches.front())
        throw CException("One ModulationCache is mandatory", kMultiLocation, __LINE__);
    const int32_t slotSize = caches.front()->GetSlotSize();
    if (slotSize <= 2)
        throw CException("Modulations parameters should be stored with src / dest / amount", kMultiLocation,
                         __LINE__);
    const int32_t slotCount = caches.front()->GetSlotCount();
    // Links pair parameters by slot and role, so a cache with another slot count or size would
    // leave some of them without a partner.
    for (const std::unique_ptr<ModulationsCache>& cache : caches)
        if (!cache || cache->GetSlotCount() != slotCount || cache->GetSlotSize() != slotSize)
            throw CException("All ModulationCache should have the same size", kMultiLocation, __LINE__);

    // Entries start active. Until SetActive is called, GetActiveCache therefore gives the first
    // cache while the others go on emitting too.
    for (std::unique_ptr<ModulationsCache>& cache : caches)
        mCaches.push_back(Entry{true, std::move(cache)});

    mLinks.reserve(static_cast<size_t>(slotCount) * static_cast<size_t>(slotSize));
    for (int32_t slot = 0; slot < slotCount; ++slot)
        for (int32_t role = 0; role < slotSize; ++role) {
            // One id per cache, in cache order. For two caches of 4-parameter slots starting at
            // ids 100 and 200, the link for slot 2, role 1 holds 109 and 209.
            std::vector<uint32_t> ids;
            for (const Entry& entry : mCaches)
                ids.push_back(entry.mCache->GetSlotParamId(slot, role));
            mLinks.push_back(std::make_unique<ViewLinked>(name + "_Slot" + std::to_string(slot) + "_Param" +
                                                              std::to_string(role),
                                                          mPresetManager, generator, ids, ViewLinked::kNotified));
        }
}

MultiModulationsCache::~MultiModulationsCache()
{
    // Expired first, so that holders of a watch see the end before the links and caches go.
    mLife.Expire();
    mLinks.clear();
    mCaches.clear();
}

std::unique_ptr<MultiModulationsCache> MultiModulationsCache::Create(const XmlNode* node, const std::string& name,
                                                                     PresetManager* presetManager,
                                                                     UIBuilderContext& context)
{
    std::vector<std::unique_ptr<ModulationsCache>> caches;
    const auto buildOne = [&](const XmlNode* target) {
        const XmlNode* child = target->first_node("modulations");
        if (!child)
            XmlTools::ThrowMissingNode(__FILE__, __LINE__, "modulations", "");
        caches.push_back(ModulationsCache::Create(child, "Modulations", context));
    };
    if (const XmlNode* array = node->first_node("array")) {
        for (const AliasItem& item : ReplaceNodeGetListOfAliasMap(array, context.mNumericConstants)) {
            // Has to come before buildOne: the "modulations" child is read through the same
            // context, and takes this item's constants.
            ReplaceNodeConstants(item, context.mConstants);
            buildOne(item.mTarget);
        }
    } else {
        buildOne(node);
    }
    return std::make_unique<MultiModulationsCache>(name, presetManager, context.mParameterControllerGenerator,
                                                   std::move(caches));
}

void MultiModulationsCache::SetActive(int32_t index, int32_t value)
{
    // A positive value selects one cache alone, 0 switches off just the given one, and a negative
    // value switches off all of them. With two caches, SetActive(1, 1) leaves only the second
    // active, and SetActive(1, 0) then leaves none.
    if (value != 0)
        for (Entry& entry : mCaches) {
            entry.mActive = false;
            entry.mCache->SetEmitting(false);
        }
    if (index >= 0 && index < static_cast<int32_t>(mCaches.size())) {
        Entry& entry = mCaches[static_cast<size_t>(index)];
        entry.mActive = value > 0;
        entry.mCache->SetEmitting(value > 0);
    }
    for (const std::unique_ptr<ViewLinked>& link : mLinks)
        link->SetParamIdxActive(index, value);
}

std::vector<ModulationsCache*> MultiModulationsCache::GetCaches() const
{
    // The pointers are borrowed and last no longer than this object.
    std::vector<ModulationsCache*> caches;
    for (const Entry& entry : mCaches)
        caches.push_back(entry.mCache.get());
    return caches;
}

ModulationsCache* MultiModulationsCache::GetActiveCache() const
{
    for (const Entry& entry : mCaches)
        if (entry.mActive)
            return entry.mCache.get();
    return nullptr;
}

} // namespace Norvane::JuceNorvaneLib
