/*
 * Shows a window of preset buttons over a row of slots and loads the clicked preset into an
 * envelope block. UpdateAfterChildrenLoading collects the slots, preset buttons and scroll
 * buttons; InitAfterAllGUILoaded must come after it, as it compares the number of buttons found
 * with the number of presets. From then on scrolling moves mFirstVisible and Layout places the
 * buttons anew. The target block follows the bound parameter through UpdateViewFromModel and is
 * read at the time of a click.
 */
#include "MsegPresetBrowser.h"

#include "ModDestManager.h"

#include "CException.h"
#include "CLog.h"
#include "dialogs/MessagePopup.h"
#include "widgets/Button.h"

#include <stdexcept>

namespace Norvane::Operon {

using JuceNorvaneLib::LocalPresetManager;
using JuceNorvaneLib::MessagePopup;
using JuceNorvaneLib::WatchedPointer;

MsegPresetBrowser::MsegPresetBrowser(const std::string& name, UI::IParameterControllerGenerator* generator,
                                     int32_t paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this), ISmartComponentListener(name), mParamId(paramId)
{
    RegisterSignal<void()>("PresetLoaded", &mPresetLoaded);
}

MsegPresetBrowser::~MsegPresetBrowser()
{
    EndLife();
    for (const auto& button : mPresetButtons)
        if (UI::SmartComponent* alive = button.Get())
            alive->RemoveListener(this);
    for (UI::SmartComponent* scroll : {mScrollLeft.Get(), mScrollRight.Get()})
        if (scroll)
            scroll->RemoveListener(this);
}

UI::SmartComponent* MsegPresetBrowser::Child(const std::string& suffix)
{
    return GetChildComponent(GetName() + suffix, true, 0);
}

// Null both for a position past the end and for a button that no longer exists.
UI::SmartComponent* MsegPresetBrowser::GetPresetButton(size_t i) const
{
    return i < mPresetButtons.size() ? mPresetButtons[i].Get() : nullptr;
}

UI::SmartComponent* MsegPresetBrowser::GetScrollButton(bool right) const
{
    return right ? mScrollRight.Get() : mScrollLeft.Get();
}

// The parameter counts blocks from 1 and the manager from 0: a value of 3 targets block 2, and 0
// gives -1, which LoadPreset refuses. With no controller bound, the earlier block is kept.
void MsegPresetBrowser::ReadTargetBlock()
{
    if (JuceNorvaneLib::IParameterController* controller = FindBindingController(mParamId))
        mTargetBlock = IntegerValue(*controller) - 1;
}

void MsegPresetBrowser::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    UI::SmartComponent* left = Child("_ScrollLeft");
    if (!left)
        NV_THROW("Mseg Preset Browser : No left scroll button defined");
    UI::SmartComponent* right = Child("_ScrollRight");
    if (!right)
        NV_THROW("Mseg Preset Browser : No right scroll button defined");
    mScrollLeft = WatchedPointer<UI::SmartComponent>(left);
    mScrollRight = WatchedPointer<UI::SmartComponent>(right);
    left->AddListener(this);
    right->AddListener(this);
    // Numbering has to be unbroken: with _Slot1, _Slot2 and _Slot4 only two slots are used. The
    // preset buttons below follow the same rule.
    for (int i = 1;; ++i) {
        UI::SmartComponent* slot = Child("_Slot" + std::to_string(i));
        if (!slot)
            break;
        mSlots.push_back(slot);
    }
    for (int i = 1;; ++i) {
        UI::SmartComponent* button = Child("_Preset" + std::to_string(i));
        if (!button)
            break;
        mPresetButtons.emplace_back(button);
        button->AddListener(this);
    }
    // The block is read once here so that the strip has its target before the first parameter
    // change arrives.
    ReadTargetBlock();
}

void MsegPresetBrowser::InitAfterAllGUILoaded(UI::SmartComponent* rootView)
{
    LocalPresetManager* manager = GetLocalPresetManager();
    if (!manager)
        NV_THROW("Mseg Preset Browser : no manager linked.");
    // The buttons stand for the first shapes of the list (the Factory ones);
    // shapes the user added beyond them are not shown, and never stop the
    // screen from building.
    const size_t presets = manager->GetFactoryPresets().size() + manager->GetUserPresets().size();
    if (presets < mPresetButtons.size())
        NV_THROW("Mseg Preset Browser : Number of buttons and presets don't match.");
    if (presets > mPresetButtons.size())
        NV_LOG("gui", kLogNotice, "[MSEG presets] ", presets - mPresetButtons.size(), " shapes have no button in ",
               GetName());
    auto* popup =
        rootView ? dynamic_cast<MessagePopup*>(rootView->GetChildComponent("MessagePopup", true, 0)) : nullptr;
    if (!popup)
        throw std::runtime_error("Mandatory component MessagePopup not found");
    // The popup is found once and watched, so LoadPreset can still tell if it has gone by the time
    // an error must be shown.
    mPopup = WatchedPointer<MessagePopup>(popup);
    Layout();
}

void MsegPresetBrowser::ResizeSmartComponent()
{
    SmartComponent::ResizeSmartComponent();
    // Button bounds are copied from the slots, so they have to be taken again after a resize.
    Layout();
}

void MsegPresetBrowser::Layout()
{
    UI::SmartComponent* left = mScrollLeft.Get();
    UI::SmartComponent* right = mScrollRight.Get();
    // A resize can come before the children have been collected, so missing parts end the layout
    // quietly.
    if (mSlots.empty() || mPresetButtons.empty() || !left || !right)
        return;
    const size_t slots = mSlots.size();
    for (size_t i = 0; i < mPresetButtons.size(); ++i) {
        UI::SmartComponent* button = mPresetButtons[i].Get();
        if (!button)
            continue;
        // With mFirstVisible at 2 and four slots, buttons 2 to 5 are shown and button 3 lands in
        // slot 1.
        const bool shown = i >= mFirstVisible && i < mFirstVisible + slots;
        if (shown) {
            const UI::SmartComponent* slot = mSlots[i - mFirstVisible];
            juce::Component* parent = button->getParentComponent();
            // Bounds are relative to a component's parent. Button and slot may have different
            // parents, so the slot's area is converted into the button's parent first.
            button->setBounds(parent && slot->getParentComponent()
                                  ? parent->getLocalArea(slot->getParentComponent(), slot->getBounds())
                                  : slot->getBounds());
            button->toFront(false);
        }
        button->setVisible(shown);
    }
    left->setEnabled(mFirstVisible > 0);
    // With ten buttons and four slots the last window starts at 6, where 6 + 4 < 10 fails and the
    // right button is disabled.
    right->setEnabled(mFirstVisible + slots < mPresetButtons.size());
}

void MsegPresetBrowser::ScrollLeft()
{
    if (mFirstVisible > 0) {
        --mFirstVisible;
        Layout();
    }
}

void MsegPresetBrowser::ScrollRight()
{
    // The limit is tested here too, so a direct call cannot push the window past the last button.
    if (mFirstVisible + mSlots.size() < mPresetButtons.size()) {
        ++mFirstVisible;
        Layout();
    }
}

bool MsegPresetBrowser::LoadPreset(size_t preset)
{
    LocalPresetManager* manager = GetLocalPresetManager();
    if (!manager)
        return false;
    // The test has to precede the cast to size_t below, which would turn -1 into a huge block
    // number. This case is only logged; no popup opens.
    if (mTargetBlock < 0) {
        NV_LOG("gui", kLogWarning, "[MSEG presets] ", GetName(), ": no envelope to load shape ", preset, " into");
        return false;
    }
    if (manager->LoadPreset(preset, static_cast<size_t>(mTargetBlock))) {
        // The signal fires only after the manager reports success, so handlers see a loaded
        // preset.
        mPresetLoaded();
        return true;
    }
    if (MessagePopup* popup = mPopup.Get()) {
        popup->Reset();
        if (JuceNorvaneLib::Button* title = popup->GetTitle())
            title->SetText("Error");
        const std::string text = manager->GetLastErrorText();
        popup->SetMessage(text);
        popup->UpdateLayout(text);
        popup->SetButton(
            0, "Ok", [] { return true; }, true);
        popup->Open({});
    }
    return false;
}

void MsegPresetBrowser::onSmartComponentClicked(UI::SmartComponent* component, const juce::MouseEvent&)
{
    // A watched pointer whose component is gone reads null, so a null argument would otherwise
    // pass for a scroll button.
    if (!component)
        return;
    if (component == mScrollLeft.Get()) {
        ScrollLeft();
        return;
    }
    if (component == mScrollRight.Get()) {
        ScrollRight();
        return;
    }
    // The index is the button's place in the full list, not its slot, so scrolling does not change
    // which preset a button loads.
    for (size_t i = 0; i < mPresetButtons.size(); ++i)
        if (mPresetButtons[i].PointsTo(component)) {
            LoadPreset(i);
            return;
        }
}

void MsegPresetBrowser::onSmartComponentDeleted(UI::SmartComponent*)
{
    // A button going away means the strip's children are being torn down.
    mPresetButtons.clear();
    mScrollLeft.Reset();
}

void MsegPresetBrowser::UpdateViewFromModel(int32_t paramId)
{
    if (paramId == mParamId)
        ReadTargetBlock();
}

} // namespace Norvane::Operon
