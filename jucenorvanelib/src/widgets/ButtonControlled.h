#pragma once
// Buttons bound to a parameter.
//
// ButtonControlled ("buttoncontrolled", "icon-buttoncontrolled"): its toggle
// state shows whether the parameter holds the button's on value; pressing it
// writes the on or off value inside an edit gesture. Attributes beyond the
// button's own:
//   invert                    "1": on while the parameter is off; writes swap
//   automatic-reset-ms        fade-out time once the parameter goes off
//   state-on-value            normalised value written for on (1.0)
//   state-on-discrete-value   the same as an index of a discrete parameter
//   state-off-value           normalised value written for off (0.0)
//   state-off-discrete-value  the same as an index
//   midi-only                 "1": never writes, only emits its signal
// Signals: "ParameterValueChanged" (value, when the parameter changes the
// state) and "ParameterValueChangedWithParamId" (id, value written).
//
// CircularButton ("circularbutton"): a momentary button that advances a
// discrete parameter by "step" values per click, wrapping around, on press
// with "istrigonmousedown", else on release.
//
// While MIDI learn or a mapping mode is on, presses reach the parameter
// controller (for learning) but change nothing. Message thread only.
#include "DeclarativeUI/IViewControlled.h"
#include "widgets/Button.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class UIBuilder;
}

struct ButtonControlledAttributes {
    bool mInvert = false;
    float mStateOnValue = 1.0f;
    float mStateOffValue = 0.0f;
    bool mMidiOnly = false;
};

// Switches its button off after a fade in 10 ms steps; never writes the
// parameter.
class ButtonTimerReset : public juce::Timer {
  public:
    static constexpr int kStepMs = 10;

    explicit ButtonTimerReset(Button* owner) : mOwner(owner) {}
    ~ButtonTimerReset() override;

    // Off at once when the reset time is below 1 ms.
    void Start();
    void timerCallback() override;

    void SetResetTime(int32_t milliseconds) { mResetTime = milliseconds; }
    int32_t GetResetTime() const { return mResetTime; }
    int32_t GetRemainingSteps() const { return mRemainingSteps; }

  private:
    int32_t StepCount() const;

    Button* mOwner;
    int32_t mResetTime = 0;
    int32_t mRemainingSteps = 0;
    float mStartState = 1.0f;
};

class ButtonControlled : public Button, public DeclarativeUI::IViewControlled, public ButtonControlledAttributes {
  public:
    ButtonControlled(const std::string& name, bool toggle, DeclarativeUI::IParameterControllerGenerator* generator,
                     int32_t paramId);
    ButtonControlled(const std::string& name, bool toggle, DeclarativeUI::IParameterControllerGenerator* generator,
                     const std::vector<uint32_t>& paramIds);
    ~ButtonControlled() override;

    // Both elements. Throws CException on a skin error.
    static ButtonControlled* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                    DeclarativeUI::UIBuilder& builder);
    void SetButtonControlledAttributes(DeclarativeUI::XmlNode* node, const std::string& name,
                                       DeclarativeUI::UIBuilder& builder);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    // Also writes the parameter.
    void SetToggleState(bool on) override;
    void UpdateViewFromModel(int32_t paramId) override;
    // The caption when it names the state (a "text-active" is given).
    std::string GetShownValueText() override;

    // Writes the value of the current state (nothing when the parameter holds it).
    void PushStateToParameter();

    ButtonTimerReset& GetResetTimer() { return mResetTimer; }

    // The state image with the MIDI-learn veil in the button's shape; shared
    // with the circular button.
    static void PaintWithLearnOverlay(Button& button, DeclarativeUI::IViewControlled& view, juce::Graphics& g);
    // The veil alone, over the state image already drawn (null: none).
    static void PaintLearnOverlay(Button& button, DeclarativeUI::IViewControlled& view, juce::Image* image,
                                  juce::Graphics& g);
    // The first binding is in MIDI learn or a mapping mode.
    static bool IsLearning(DeclarativeUI::IViewControlled& view);
    // The parameter's value within 0..1; 0 for a value that is not a number.
    static float ClampedValue(float value);

  private:
    ButtonTimerReset mResetTimer;
};

class CircularButton : public Button, public DeclarativeUI::IViewControlled {
  public:
    CircularButton(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId,
                   int32_t step);
    ~CircularButton() override;

    // Throws CException on an image that does not load; "step" that is not a
    // number throws the integer conversion's exception.
    static CircularButton* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                  DeclarativeUI::UIBuilder& builder);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void PaintComponent(juce::Graphics& g) override;
    // Parameter changes show nothing.
    void UpdateViewFromModel(int32_t paramId) override {}

    // One step of the parameter, wrapping around.
    void Advance();
    int32_t GetStep() const { return mStep; }

  private:
    int32_t mStep;
};

} // namespace Norvane::JuceNorvaneLib
