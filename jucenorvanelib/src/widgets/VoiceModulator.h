#pragma once
// Lights one of its children at a time to show which voice a parameter
// designates ("voicemodulator"): each child stands for a voice, and the lit
// child takes the "active-color" as its foreground for 300 ms. One parameter
// selects the child by its value; a list of parameters, one per voice, lights
// a voice's child when its value is 1. The widget draws nothing itself.
//
// Message thread only (the timer too).
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class UIBuilder;
}

class VoiceModulator : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled, public juce::Timer {
  public:
    static constexpr int kLitMs = 300;

    // One parameter: its value picks the child.
    VoiceModulator(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId);
    // A list: the first id maps to child 0.
    VoiceModulator(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                   const std::vector<uint32_t>& paramIds);
    ~VoiceModulator() override;

    static VoiceModulator* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                  DeclarativeUI::UIBuilder& builder);

    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(int32_t paramId) override;
    void timerCallback() override;

    void Light(size_t child);
    void DarkenAll();

    void SetActiveColour(juce::Colour colour) { mActiveColour = colour; }
    int32_t GetCurrentIndex() const { return mCurrentIndex; }
    bool IsLit(size_t child) const { return child < mLit.size() && mLit[child]; }

  private:
    SmartComponent* Child(size_t index) const;

    juce::Colour mActiveColour{0x00000000};
    juce::Colour mSavedColour{0x00000000};
    int32_t mFirstParamId = 0;
    bool mMultiParam = false;
    int32_t mCurrentIndex = -1;
    std::vector<bool> mLit;
};

} // namespace Norvane::JuceNorvaneLib
