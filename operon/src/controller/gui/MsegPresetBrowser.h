#pragma once
// The FM screen's envelope shape strip ("msegpresetbrowser"): a row of preset
// buttons, one per stored shape, shown a few at a time in placeholder slots
// between two scroll buttons. A click on a shape loads it into the envelope
// block named by the bound parameter (its integer value - 1; below 0 loads
// nothing). The shapes are a "localpresetmanager" action's, which names this
// strip as its handler: Factory shapes ship read-only with the resources,
// User shapes live under the product's per-user data folder.
//
// Children, named after the strip: "<name>_ScrollLeft", "<name>_ScrollRight"
// (both required), "<name>_Slot1", "_Slot2" ... and "<name>_Preset1",
// "_Preset2" ..., each list ending at the first missing number.
//
// Signal "PresetLoaded" (no argument): a shape was loaded. A failed load opens
// the interface's "MessagePopup" titled "Error" with the manager's error text.
// Message thread only.
#include "actions/LocalPresetManager.h"

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/Signals.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {
class MessagePopup;
}

namespace Norvane::Operon {

namespace UI = Norvane::JuceNorvaneLib::DeclarativeUI;

class MsegPresetBrowser : public UI::SmartComponent,
                          public UI::IViewControlled,
                          public UI::ISmartComponentListener,
                          public JuceNorvaneLib::LocalPresetManager::GuiHandler {
  public:
    static constexpr const char* kElementName = "msegpresetbrowser";

    MsegPresetBrowser(const std::string& name, UI::IParameterControllerGenerator* generator, int32_t paramId);
    ~MsegPresetBrowser() override;

    // Throws CException for a missing scroll button.
    void UpdateAfterChildrenLoading() override;
    // Throws CException without a linked manager or with fewer shapes than
    // buttons, std::runtime_error without the "MessagePopup".
    void InitAfterAllGUILoaded(UI::SmartComponent* rootView) override;
    void ResizeSmartComponent() override;
    void UpdateViewFromModel(int32_t paramId) override;

    void onSmartComponentClicked(UI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(UI::SmartComponent* component) override;

    void ScrollLeft();
    void ScrollRight();
    // Loads shape i into the target block; false (popup opened) on a failure.
    bool LoadPreset(size_t preset);
    void Layout();

    // ------------------------------------------------------------ reading
    size_t GetFirstVisible() const { return mFirstVisible; }
    size_t GetSlotCount() const { return mSlots.size(); }
    size_t GetPresetButtonCount() const { return mPresetButtons.size(); }
    UI::SmartComponent* GetPresetButton(size_t i) const;
    UI::SmartComponent* GetScrollButton(bool right) const;
    int GetTargetBlock() const { return mTargetBlock; }

  private:
    UI::SmartComponent* Child(const std::string& suffix);
    void ReadTargetBlock();

    int32_t mParamId;
    std::vector<UI::SmartComponent*> mSlots;
    JuceNorvaneLib::WatchedPointer<UI::SmartComponent> mScrollLeft;
    JuceNorvaneLib::WatchedPointer<UI::SmartComponent> mScrollRight;
    std::vector<JuceNorvaneLib::WatchedPointer<UI::SmartComponent>> mPresetButtons;
    size_t mFirstVisible = 0;
    JuceNorvaneLib::WatchedPointer<JuceNorvaneLib::MessagePopup> mPopup;
    int mTargetBlock = 0;
    UI::Signal<void()> mPresetLoaded;
};

} // namespace Norvane::Operon
