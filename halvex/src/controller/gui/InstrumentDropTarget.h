#pragma once
// A zone that takes rows of the instrument list ("instrumentdroptarget"), on
// top of the files a file drop target takes. A dropped row's preset file path
// is announced as "InstrumentDropped" (text; empty when the instrument is no
// longer recorded), then "InstrumentDroppedVoid". The slot
// "StartDraggingInstrument" makes it flash: ten steps 100 ms apart, from half
// the drag colour's opacity down to a twentieth of it.
//
// Message thread only.
#include "widgets/FileDropTarget.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <string>

namespace Norvane::JuceNorvaneLib {
class IPresetManager;
}

namespace Norvane::Palmyre {

namespace UI = JuceNorvaneLib::DeclarativeUI;

class InstrumentDropTarget : public JuceNorvaneLib::FileDropTarget, public juce::DragAndDropTarget, public juce::Timer {
  public:
    static constexpr int kFlashSteps = 10;

    // presetManager: not owned, outlives the target.
    InstrumentDropTarget(const std::string& name, JuceNorvaneLib::IPresetManager* presetManager,
                         JuceNorvaneLib::FileDropTargetAttributes attributes);
    ~InstrumentDropTarget() override;

    static InstrumentDropTarget* Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder);

    void UpdateAfterChildrenLoading() override;

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;
    void timerCallback() override;

    void StartFlash();
    // Whether a drag description is an instrument row's.
    static bool IsInstrumentDescription(const juce::var& description);

    int32_t GetFlashSteps() const { return flashSteps; }
    juce::Colour GetForegroundColour() const { return mForegroundColour; }

  private:
    void StopFlash();

    JuceNorvaneLib::IPresetManager* presetManager;
    int32_t flashSteps = kFlashSteps;
    juce::Colour normalColour{0x00000000u};
    UI::Signal<void(const std::string&)> instrumentDropped;
    UI::Signal<void()> instrumentDroppedVoid;
};

} // namespace Norvane::Palmyre
