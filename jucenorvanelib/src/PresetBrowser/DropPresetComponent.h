#pragma once
// A drop target for presets dragged out of the browser's result list
// ("droppresetcomponent"). Dropped on it, the dragged preset is announced
// with "SlotToLoad" (file path, slot). Slot 0 takes any preset; a slot target
// refuses multi presets; a drag of several rows is refused everywhere. A
// refused drop says why: "DropRefused" (the reason) and the interface's
// message popup, when it has one. A drag-only target only reports
// "DragEnteredOnDragOnly" (1). While a drag it takes is over it the target
// shows its highlight colour; when a drag starts (slot "StartDraggingPreset"
// (multi)) the highlight flashes and fades out in 100 ms steps.
//
// Skin: "slot" (integer or the name of a number constant), "drag_only"
// (present: drag only), "fg_drag_color" (name of a colour constant).
//
// Message thread only.
#include "DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class UIBuilder;
}

class IPresetManager;
class MessagePopup;
class PresetBrowserController;

class DropPresetComponent : public DeclarativeUI::SmartComponent,
                            public juce::DragAndDropTarget,
                            public juce::Timer {
  public:
    static constexpr int kFadeSteps = 10;
    static constexpr int kFirstStepMs = 10;
    static constexpr int kStepMs = 100;

    // controller: the browser's, not owned; null leaves every drop unanswered.
    DropPresetComponent(const std::string& name, PresetBrowserController* controller, int slot, bool dragOnly,
                        juce::Colour highlight);
    ~DropPresetComponent() override;

    // Throws CException on a skin error.
    static DeclarativeUI::SmartComponent* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                                 DeclarativeUI::UIBuilder& builder);

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;
    void timerCallback() override;
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(DeclarativeUI::SmartComponent* rootView) override;

    // "StartDraggingPreset".
    void StartDraggingPreset(int multi);

    int GetSlot() const { return mSlot; }
    bool IsDragOnly() const { return mDragOnly; }
    int GetFadeCounter() const { return mFadeCounter; }
    juce::Colour GetHighlightColour() const { return mHighlightColour; }
    juce::Colour GetNormalColour() const { return mNormalColour; }

    // The result rows a drag carries: those the browser's list drags, or
    // another list's selection.
    static std::vector<int> DraggedRows(const SourceDetails& details);
    // Why this target does not load the drag; empty when it does.
    std::string RefusalOf(const SourceDetails& details) const;

  private:
    void ShowColour(juce::Colour colour);
    void Refuse(const std::string& reason);

    PresetBrowserController* mController;
    int mSlot;
    int mFadeCounter = kFadeSteps;
    bool mDragOnly;
    juce::Colour mHighlightColour;
    juce::Colour mNormalColour = NoColour;
    DeclarativeUI::Signal<void(const std::string&, int)> mSlotToLoad;
    DeclarativeUI::Signal<void(int)> mDragEnteredOnDragOnly;
    DeclarativeUI::Signal<void(const std::string&)> mDropRefused;
    MessagePopup* mMessagePopup = nullptr;
};

} // namespace Norvane::JuceNorvaneLib
