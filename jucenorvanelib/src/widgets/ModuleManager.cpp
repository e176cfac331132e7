/*
 * Assigns interchangeable child panels to a row of slots, with one parameter per slot choosing the
 * panel. Loading collects the children, applies each slot through UpdateViewFromModel and hides
 * the panels no slot took; later parameter changes take the same path, one slot at a time. mShown
 * records what each slot displays, and hiding, placing and announcing all work from it. Signal
 * handlers and parameter writes can run outside code that ends this component, so
 * UpdateViewFromModel asks a LifeWatch after them before it goes on.
 */
#include "widgets/ModuleManager.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"

#include "CException.h"
#include "CLog.h"
#include "xml_tools.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

ModuleManager::ModuleManager(const std::string& name, IParameterControllerGenerator* generator,
                             const std::vector<uint32_t>& slotIds, int32_t emptyIndex)
    : SmartComponent(name), IViewControlled(generator, slotIds, this), mSlotIds(slotIds), mEmptyIndex(emptyIndex),
      mShown(slotIds.size(), emptyIndex)
{
    if (mSlotIds.size() < 2)
        NV_THROW("Module Manager - This component must contain at least two modules");
    RegisterSignal<void(int, int)>("ModuleChanged", &mModuleChanged);
}

ModuleManager::~ModuleManager()
{
    EndLife();
}

ModuleManager* ModuleManager::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    // Without the attribute, index 0 stands for empty; atoi also gives 0 for text that is not a
    // number.
    const XmlAttribute* empty = node->first_attribute("empty-index");
    const int32_t emptyIndex = empty ? std::atoi(XmlTools::AttributeValue(empty).c_str()) : 0;
    return CreateParamBoundWidget<ModuleManager>(node, name, builder,
                                                 [&](const ParametersAttributes& params) {
                                                     std::vector<uint32_t> ids(params.mParamIds.begin(),
                                                                               params.mParamIds.end());
                                                     // A single parameter id stands in for a missing
                                                     // list, with -1 meaning there is none. The
                                                     // constructor still insists on two slots.
                                                     if (ids.empty() && params.mParamId != -1)
                                                         ids.push_back(static_cast<uint32_t>(params.mParamId));
                                                     return std::make_unique<ModuleManager>(
                                                         name, context.mParameterControllerGenerator, ids,
                                                         emptyIndex);
                                                 })
        .release();
}

bool ModuleManager::IsShownAnywhere(int32_t module) const
{
    return std::find(mShown.begin(), mShown.end(), module) != mShown.end();
}

void ModuleManager::UpdateAfterChildrenLoading()
{
    // The position in mModules is the module index that the parameters use. A null child is
    // skipped, so the modules after it move down by one.
    mModules.clear();
    for (unsigned i = 0; i < GetChildComponentCount(); ++i)
        if (SmartComponent* module = GetChildComponentAt(i)) {
            module->setAlwaysOnTop(true);
            mModules.push_back(module);
        }
    // Two slots give 0.5, four give 0.25. The constructor has ruled out an empty list, so the
    // division is defined.
    mSlotFraction = 1.0f / static_cast<float>(mSlotIds.size());
    const LifeWatch self = SmartComponent::GetLifeWatch();
    for (const uint32_t id : mSlotIds) {
        UpdateViewFromModel(static_cast<int32_t>(id));
        if (!self.IsAlive())
            return;
    }
    // mShown starts out all empty, so the pass above finds no old module to hide. Modules that no
    // slot selected are therefore hidden and announced here.
    for (size_t m = 0; m < mModules.size(); ++m)
        if (!IsShownAnywhere(static_cast<int32_t>(m))) {
            mModules[m]->setVisible(false);
            Emit(static_cast<int32_t>(m), false);
            if (!self.IsAlive())
                return;
        }
}

void ModuleManager::InitAfterAllGUILoaded(SmartComponent*)
{
    // States every module's visibility once more when the whole GUI is loaded, for listeners that
    // connected after the signals sent during child loading.
    const LifeWatch self = SmartComponent::GetLifeWatch();
    for (size_t m = 0; m < mModules.size() && self.IsAlive(); ++m)
        Emit(static_cast<int32_t>(m), IsShownAnywhere(static_cast<int32_t>(m)));
}

void ModuleManager::UpdateViewFromModel(int32_t paramId)
{
    const auto found = std::find(mSlotIds.begin(), mSlotIds.end(), static_cast<uint32_t>(paramId));
    const auto moduleCount = static_cast<int32_t>(mModules.size());
    if (found == mSlotIds.end()) {
        NV_LOG_LOC("parameters", kLogError, "Module Manager - Incorrect index value");
        return;
    }
    // Slot ids and bindings share one order, so the position found here also indexes GetBindings
    // and mShown.
    const auto slot = static_cast<size_t>(found - mSlotIds.begin());
    const int32_t module = GetBindings()[slot].mController->GetItemIndex();
    // The empty index may lie beyond the modules: with three modules and empty index 3, the values
    // 0 to 3 pass and 4 is logged and ignored.
    if (module > moduleCount - 1 && module != mEmptyIndex) {
        NV_LOG_LOC("parameters", kLogError, "Module Manager - Incorrect index value");
        return;
    }
    const int32_t old = mShown[slot];
    mShown[slot] = module;
    const LifeWatch self = SmartComponent::GetLifeWatch();
    // Looks for another slot that holds the same module. It compares the controllers, not mShown,
    // so during loading a slot that has not been applied yet is found too, and the slot applied
    // first keeps the module.
    if (module != mEmptyIndex && module != old) {
        for (size_t other = 0; other < mSlotIds.size(); ++other) {
            if (other == slot || GetBindings()[other].mController->GetItemIndex() != module)
                continue;
            // The other slot empties, as the user would have emptied it: its
            // parameter reaches host and engine, and the screen records the
            // change at once (without notification no call comes back here).
            IParameterController& controller = *GetBindings()[other].mController;
            // Turns the empty index into a normalised value: with 5 steps and empty index 4 it is
            // 4 / 4 = 1, with empty index 0 it is 0. The module count serves as step count when
            // the controller reports one item or fewer.
            const int32_t steps = controller.GetItemCount() > 1 ? controller.GetItemCount() : moduleCount;
            const float empty =
                steps > 1 ? static_cast<float>(mEmptyIndex) / static_cast<float>(steps - 1) : 0.0f;
            mShown[other] = mEmptyIndex;
            controller.BeginEdit();
            controller.SetValue(std::clamp(empty, 0.0f, 1.0f), false);
            controller.EndEdit();
            if (!self.IsAlive())
                return;
        }
    }
    // The old module is hidden only if no slot shows it now. mShown must already hold the new
    // state at this point, or the module would still count as shown.
    if (old != mEmptyIndex && module != old && old >= 0 && old < moduleCount && !IsShownAnywhere(old)) {
        mModules[static_cast<size_t>(old)]->setVisible(false);
        Emit(old, false);
        if (!self.IsAlive())
            return;
    }
    // Every occupied slot is placed and announced again, not just the changed one, so listeners
    // can receive "shown" repeatedly for the same module. In a width of 600 with two slots, slot 1
    // starts at 300.
    for (size_t j = 0; j < mShown.size(); ++j) {
        const int32_t m = mShown[j];
        if (m == mEmptyIndex || m < 0 || m >= moduleCount)
            continue;
        SmartComponent& shown = *mModules[static_cast<size_t>(m)];
        const auto x = static_cast<int>(static_cast<float>(getWidth()) * mSlotFraction * static_cast<float>(j));
        shown.setBounds(x, shown.getY(), shown.getWidth(), shown.getHeight());
        SetChildRelBounds(&shown, x, shown.getY(), shown.getWidth(), shown.getHeight());
        shown.setVisible(true);
        Emit(m, true);
        if (!self.IsAlive())
            return;
    }
    repaint();
}

} // namespace Norvane::JuceNorvaneLib
