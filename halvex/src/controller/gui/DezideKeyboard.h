#pragma once
// The picture of the hardware's keyboard ("Halvex-keyboard") with six live
// letter keys (N, O, R, V, A, E). Each press plays a short factory sound
// through the engine's sample preview: the path goes into the data parameter
// "SamplePath", then "TrigPreview" is raised. Typing the maker's name on the
// keys, letter by letter, plays a hidden sound instead and raises the signal
// "HalvexError" (1 half a second after the last key, 0 again 4.5 s later). A
// wrong key, or a press on the picture between the keys, starts the count
// again. Before each sound the signal "PresetReady" names the factory entry
// "other/Factory/Max Filter Max Level" of the content folder.
//
// The content folder is the folder of the shipped skin "Halvex Zorv_gui.xml"
// (found through the resource search). Without it no sound is asked for (a
// path under "/" would be meaningless); the press is logged.
//
// Message thread only (the timer runs on the message thread).
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "widgets/Button.h"

#include <juce_events/juce_events.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib::DeclarativeUI {
class UIBuilder;
}

namespace Norvane {

namespace UI = JuceNorvaneLib::DeclarativeUI;

// One live key: a momentary button that reports its click on press and shows
// its _down picture while held.
class HalvexKey : public JuceNorvaneLib::Button {
  public:
    HalvexKey(char upper, char lower);
    ~HalvexKey() override;

    char letter;
};

class DezideKeyboard : public UI::SmartComponent,
                       public UI::ISmartComponentListener,
                       public UI::IViewControlledWithParamList,
                       private juce::Timer {
  public:
    enum Role : size_t { kSamplePath = 0, kTrigPreview };
    // The skin file whose folder holds the factory sounds.
    static constexpr const char* kSkinFile = "Halvex Zorv_gui.xml";
    static constexpr const char* kSequence = "norvane";
    static constexpr const char* kLetters = "NORVAE";
    static constexpr int kKeyCount = 6;
    // The size of the engine's sample path parameters ("SamplePath").
    static constexpr size_t kPathBytes = 260;
    // The picture's own size: key bounds are given in it and follow the
    // component's size.
    static constexpr int kPictureWidth = 572;
    static constexpr int kPictureHeight = 232;
    struct KeyPlace {
        char letter;
        int x, y, w, h;
    };
    static const std::array<KeyPlace, kKeyCount>& KeyPlaces();

    // Throws CException when "SamplePath" is bound but is no data parameter.
    DezideKeyboard(const std::string& name, UI::IParameterControllerGenerator* generator,
                   const std::vector<uint32_t>& paramIds, const std::vector<std::string>& givenNames);
    ~DezideKeyboard() override;

    static DezideKeyboard* Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder);

    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(int32_t) override {}
    void onSmartComponentClicked(UI::SmartComponent* component, const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;

    HalvexKey& Key(int index) { return *keys[static_cast<size_t>(index)]; }
    // The timer's period step, also called by tests.
    void Tick() { timerCallback(); }
    bool TimerRunning() const { return isTimerRunning(); }
    int TimerInterval() const { return getTimerInterval(); }

    unsigned progress = 0;
    int32_t tickCount = 0;
    std::string contentFolder;
    std::array<std::unique_ptr<HalvexKey>, kKeyCount> keys;

    UI::Signal<void(const std::string&)> presetReady;
    UI::Signal<void(int)> halvexError;

  private:
    void timerCallback() override;
    void KeyPressed(char letter);
    void PlaySound(const std::string& relative);
    std::string FactorySound(unsigned index) const;
};

} // namespace Norvane
