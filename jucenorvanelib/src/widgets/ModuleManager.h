#pragma once
// A row of slots for interchangeable module panels ("modulemanager"). The
// children are the modules (0 .. M - 1 in skin order); each parameter is a
// slot whose step index says which module it shows, one index meaning empty.
// A module sits in one slot at a time: choosing it for a slot empties the
// slot that had it, a write like a user's. Shown modules move to their slot's
// horizontal position, the others hide, and every change is announced by the
// signal "ModuleChanged" (module index, shown 0 or 1).
//
// Message thread only.
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class UIBuilder;
} // namespace DeclarativeUI

class ModuleManager : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled {
  public:
    // Throws CException with fewer than two slots.
    ModuleManager(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                  const std::vector<uint32_t>& slotIds, int32_t emptyIndex);
    ~ModuleManager() override;

    // Element "modulemanager".
    static ModuleManager* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                 DeclarativeUI::UIBuilder& builder);

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(DeclarativeUI::SmartComponent* rootView) override;
    // Applies the slot of that id.
    void UpdateViewFromModel(int32_t paramId) override;

    // The module each slot shows; the empty index for an empty slot.
    const std::vector<int32_t>& GetShownModules() const { return mShown; }
    int32_t GetEmptyIndex() const { return mEmptyIndex; }

  private:
    bool IsShownAnywhere(int32_t module) const;
    void Emit(int32_t module, bool shown) { mModuleChanged(module, shown ? 1 : 0); }

    std::vector<uint32_t> mSlotIds;
    int32_t mEmptyIndex;
    std::vector<DeclarativeUI::SmartComponent*> mModules;
    std::vector<int32_t> mShown;
    float mSlotFraction = 0.5f;
    DeclarativeUI::Signal<void(int, int)> mModuleChanged;
};

} // namespace Norvane::JuceNorvaneLib
