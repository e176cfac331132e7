#pragma once
// An on/off button that is also a destination of a modulation matrix
// ("modbutton"). Its parameters, in order: its own on/off value, the
// modulation amount (on/off, 2 values; the modulation manager re-binds it to
// the selected source's amount) and optionally a feedback parameter of 4
// values: 0 off, 1 off under an assignment, 2 on under an assignment, 3 on.
//
// In modulation mode (a source is selected) a click toggles the amount
// instead of the button, and an amount above 0 paints the background in
// "mod-color" (0xFFE88723 by default). Under an assignment (feedback 1 or 2)
// the button shows "img-assigned-off" or "img-assigned-on" and is disabled
// outside modulation mode.
//
// Signal "HasModulation" (int 0/1): in modulation mode, whether the amount
// is above 0, each time the amount reports a value; 0 when the mode ends.
//
// Message thread only.
#include "actions/ModulationManagerDest.h"
#include "widgets/ButtonControlled.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class ModulableButton : public ButtonControlled, public ModulationManagerDest {
  public:
    static constexpr uint32_t kDefaultModColour = 0xFFE88723u;

    // Throws CException without an amount parameter of 2 values, or with a
    // feedback parameter that has not 4.
    ModulableButton(const std::string& name, bool toggle, DeclarativeUI::IParameterControllerGenerator* generator,
                    const std::vector<uint32_t>& paramIds);
    ~ModulableButton() override;

    // Throws CException on a skin error.
    static ModulableButton* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                   DeclarativeUI::UIBuilder& builder);

    int GetModAmountParamIdx() const override { return 1; }
    float GetNeutralModAmount() const override { return 0.0f; }
    // Switches modulation mode.
    void ShowModAmount(bool on) override;

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void PaintComponent(juce::Graphics& g) override;
    void UpdateViewFromModel(int32_t paramId) override;
    std::string GetTooltipText() override;

    // The amount to 1 when it is 0, else to 0.
    void ToggleModAmount();

    bool IsModulationMode() const { return mModulationMode; }
    bool HasFeedback() const { return mHasFeedback; }
    int32_t GetFeedbackState() const { return mFeedbackState; }
    juce::Colour GetModColour() const { return mModColor; }
    void SetModColour(juce::Colour colour) { mModColor = colour; }

  private:
    int32_t AmountParamId() const;
    int32_t FeedbackParamId() const;
    bool AmountIsOn() const;
    void UpdateEnablement();

    bool mModulationMode = false;
    bool mHasFeedback = false;
    juce::Colour mModColor{kDefaultModColour};
    DeclarativeUI::Signal<void(int)> mHasModulation;
    int32_t mFeedbackState = 0;
};

} // namespace Norvane::JuceNorvaneLib
