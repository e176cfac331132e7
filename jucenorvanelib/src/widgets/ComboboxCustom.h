#pragma once
// A combo box ("combobox-custom") whose list is a panel of the skin: one
// button per item ("<panel>_Item1" .. "<panel>_Item<n>", item k - 1) and an
// optional close button ("<panel>_Close"). A press shows the panel at a fixed
// place of its parent (above the box by default, or at "custom-comp-x/y",
// "-rel" forms counted from the box); a click on an item writes it at once
// and hides the panel 300 ms later; a click on the panel's background (with
// "close-on-click"), on its close button or the slot "CloseCustomComp" hide
// it at once. With "close-on-double-click" a click only marks the item and a
// double click chooses and closes.
//
// The box keeps the parameter, text, signal and slots of Combobox, in
// identity order (it reads no "display-order").
//
// Message thread only.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "widgets/Button.h"
#include "widgets/Combobox.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class ComboboxCustom : public Combobox, public DeclarativeUI::ISmartComponentListener, private juce::Timer {
  public:
    static constexpr int kCloseDelayMs = 300;

    // Throws CException for a null panel and for a missing item button.
    ComboboxCustom(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                   const std::vector<uint32_t>& paramIds, DeclarativeUI::SmartComponent* panel, float x, float y,
                   bool relative);
    ~ComboboxCustom() override;

    // Element "combobox-custom". Throws CException on a skin error.
    static ComboboxCustom* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                  DeclarativeUI::UIBuilder& builder);

    void mouseDown(const juce::MouseEvent& event) override;
    // Checks the panel's place against its parent and keeps it as fractions
    // of the parent's size. Throws CException when it does not fit.
    void UpdateAfterChildrenLoading() override;
    void ResizeSmartComponent() override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDoubleClicked(DeclarativeUI::SmartComponent* component,
                                       const juce::MouseEvent& event) override;
    void onSmartComponentVisibilityChanged(DeclarativeUI::SmartComponent* component, bool showing) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    // Toggle and enabled state of every item button from the shown item.
    void RefreshItemStates();
    void ClosePanel();

    DeclarativeUI::SmartComponent* GetPanel() const { return mPanel; }
    Button* GetCloseButton() const { return mCloseButton; }
    const std::vector<Button*>& GetItems() const { return mItems; }
    bool IsOpen() const { return mOpen; }
    float GetX() const { return mX; }
    float GetY() const { return mY; }
    bool IsRelative() const { return mRelative; }
    bool IsCloseTimerRunning() const { return isTimerRunning(); }
    // One tick of the close timer, as the timer thread gives it; false (and
    // nothing) when it is not running.
    bool FireCloseTimer()
    {
        if (!isTimerRunning())
            return false;
        timerCallback();
        return true;
    }

    bool mCloseOnClick = true;
    bool mCloseOnDoubleClick = false;

  private:
    void timerCallback() override;
    // Finds "<panel>_Item1" .. "_Item<n>"; throws naming the first missing one.
    void CollectItems();
    void ForgetItems();
    void PlacePanel();
    // Index of the item button, -1 for another component.
    int32_t ItemIndexOf(const DeclarativeUI::SmartComponent* component) const;
    void ChooseItem(int32_t index);

    DeclarativeUI::SmartComponent* mPanel;
    float mX;
    float mY;
    bool mRelative;
    bool mOpen = false;
    std::vector<Button*> mItems;
    Button* mCloseButton = nullptr;
};

} // namespace Norvane::JuceNorvaneLib
