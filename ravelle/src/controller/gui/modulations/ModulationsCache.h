#pragma once
// The matrix synthesizer's modulation slots as the screen sees them.
//
// ModulationsCache binds one set of slots: each slot is 3 consecutive
// parameters (source, destination, amount) or 4 with a quantize switch.
// Source and destination are discrete; item 0 means "none". The cache reports
// which slot's source or destination changed through its signals
// "OneSourceChanged" and "OneDestinationChanged" (int slot), only while it is
// emitting.
//
// MultiModulationsCache groups one or more caches of the same shape (one per
// layer of the instrument), links every slot parameter across them so that an
// edit on one layer reaches the others, and marks the active ones; the first
// active cache is the one the destination panel reads and writes.
//
// Message thread only.
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/LifeToken.h"
#include "DeclarativeUI/Signals.h"
#include "DeclarativeUI/UIBuilderContext.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Norvane::WrapperLib {
class IControllerPresetManager;
}

namespace Norvane::JuceNorvaneLib {

class ViewLinked;

class ModulationsCache : public DeclarativeUI::IViewControlled, public DeclarativeUI::Signals {
  public:
    static constexpr int32_t kSource = 0;
    static constexpr int32_t kDestination = 1;
    static constexpr int32_t kAmount = 2;
    static constexpr int32_t kQuantize = 3;

    ModulationsCache(DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<uint32_t>& paramIds,
                     int32_t slotSize);
    ~ModulationsCache() override;

    // A "modulations" element: "nb-slots" (required), "quantize" ("0" or "1")
    // and the first parameter; the slots take consecutive ids from it.
    static std::unique_ptr<ModulationsCache> Create(const DeclarativeUI::XmlNode* node, const std::string& name,
                                                    DeclarativeUI::UIBuilderContext& context);

    // A bound parameter changed: the slot's source or destination signal,
    // while emitting. Ids outside the cache's own list are ignored.
    void UpdateViewFromModel(int32_t paramId) override;

    // Source or destination is not "none".
    bool IsSlotUsed(int32_t slot);
    int32_t GetSourceIndex(int32_t slot);
    int32_t GetDestinationIndex(int32_t slot);
    // The first slot whose source and destination are both exactly 0; -1 when none.
    int32_t FindFirstFreeSlot();
    // Source back to "none", inside an edit gesture, with notification.
    void ResetSource(int32_t slot);
    // Destination to item index, inside an edit gesture, with notification.
    void SetDestination(int32_t slot, int32_t index);

    // The id of a slot's parameter (kSource .. kQuantize); kNoParamId outside the slot.
    uint32_t GetSlotParamId(int32_t slot, int32_t role) const;
    // The number of destination items (of the first slot's destination); 0 without slots.
    int32_t GetDestinationCount();

    int32_t GetSlotSize() const { return mSlotSize; }
    int32_t GetSlotCount() const { return mSlotCount; }
    bool HasQuantize() const { return mSlotSize >= 4; }
    bool IsEmitting() const { return mEmitting; }
    void SetEmitting(bool emitting) { mEmitting = emitting; }

  private:
    // The controller of the binding at that list index; null outside the list.
    IParameterController* ControllerAt(int64_t index);
    float ValueAt(int32_t slot, int32_t role);
    int32_t IndexAt(int32_t slot, int32_t role);
    bool ValidSlot(int32_t slot) const { return slot >= 0 && slot < mSlotCount; }

    bool mEmitting = true;
    int32_t mSlotSize;
    int32_t mSlotCount;
    DeclarativeUI::Signal<void(int)> mOneDestinationChanged;
    DeclarativeUI::Signal<void(int)> mOneSourceChanged;
};

class MultiModulationsCache {
  public:
    using PresetManager = WrapperLib::IControllerPresetManager;

    // Throws CException without caches, for slots of fewer than 3 parameters,
    // or for caches of different slot counts.
    MultiModulationsCache(const std::string& name, PresetManager* presetManager,
                          DeclarativeUI::IParameterControllerGenerator* generator,
                          std::vector<std::unique_ptr<ModulationsCache>> caches);
    ~MultiModulationsCache();
    MultiModulationsCache(const MultiModulationsCache&) = delete;
    MultiModulationsCache& operator=(const MultiModulationsCache&) = delete;

    // A "multimodulations" element: one "modulations" child, or one per item
    // of its "array" child (each item's aliases set in the constants first).
    static std::unique_ptr<MultiModulationsCache> Create(const DeclarativeUI::XmlNode* node, const std::string& name,
                                                         PresetManager* presetManager,
                                                         DeclarativeUI::UIBuilderContext& context);

    // value != 0 first clears every cache; then cache index (when it exists)
    // becomes active and emitting for value > 0. Every link takes binding
    // index in (value > 0) or out.
    void SetActive(int32_t index, int32_t value);

    std::vector<ModulationsCache*> GetCaches() const;
    // The first active cache; null when none is active.
    ModulationsCache* GetActiveCache() const;
    bool IsActive(size_t index) const { return index < mCaches.size() && mCaches[index].mActive; }
    const std::vector<std::unique_ptr<ViewLinked>>& GetLinks() const { return mLinks; }
    // Watched by the panels, which the interface's tree may keep after the
    // builder that owns this object has gone.
    LifeWatch Watch() const { return mLife.Watch(); }

  private:
    struct Entry {
        bool mActive = true;
        std::unique_ptr<ModulationsCache> mCache;
    };

    LifeToken mLife;
    PresetManager* mPresetManager;
    std::vector<Entry> mCaches;
    std::vector<std::unique_ptr<ViewLinked>> mLinks;
};

} // namespace Norvane::JuceNorvaneLib
