#pragma once
// The floating MIDI-learn panel: shows which controller drives one parameter
// (a controller number with its channel, channel aftertouch or pitch bend),
// and edits the covered range (MIN, MAX), the relative flag and the removal
// of the assignment through the MIDI assignment manager. Drawn as a dark
// callout box whose pointed corner points at the widget the user clicked.
//
// Created hidden under the root view by the builder ("dialog_midi_assign");
// the plug-in view sets mParamId, refreshes it, places it and opens it. It
// follows two parameters: the assignment-changed record (refresh) and the
// learn mode (closes when learn mode goes off). Message thread only.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "widgets/OpenGLRenderedSmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class Button;
class IMidiAssignmentManager;

class ParamMidiAssignDialog : public OpenGLRenderedSmartComponent,
                              public DeclarativeUI::ISmartComponentListener,
                              public DeclarativeUI::IViewControlled,
                              public juce::Button::Listener,
                              public juce::Slider::Listener {
  public:
    static constexpr int kWidth = 310;
    static constexpr int kHeight = 120;
    // The box inside the transparent margin where the pointer is drawn.
    static constexpr int kBoxLeft = 10;
    static constexpr int kBoxTop = 10;
    static constexpr int kBoxRight = 300;
    static constexpr int kBoxBottom = 110;

    // paramIds: the assignment-changed id, then the learn-mode id.
    ParamMidiAssignDialog(IMidiAssignmentManager* manager, DeclarativeUI::IParameterControllerGenerator* generator,
                          const std::vector<uint32_t>& paramIds);
    ~ParamMidiAssignDialog() override;

    void PaintComponent(juce::Graphics& g) override;
    void ResizeSmartComponent() override;
    // The box floats over the whole interface, so it paints with the components:
    // a picture of the view's OpenGL pass lies under them and an opaque skin hides it.
    void OpenGLContextCreated() override { DeclarativeUI::SmartComponent::OpenGLContextCreated(); }
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void UpdateViewFromModel(int32_t paramId) override;
    void buttonClicked(juce::Button* button) override;
    void sliderValueChanged(juce::Slider* slider) override;

    // Shows the current assignment of mParamId.
    void UpdateAssignmentText();
    // Moves the dialog beside the clicked widget, left and above first, and
    // chooses the corner of its pointer.
    void PlaceNextToComponent(juce::Component* clicked);

    // The outline of the box with its pointer, in the dialog's coordinates.
    juce::Path MakeOutline() const;

    bool IsPlacedLeft() const { return mPlacedLeft; }
    bool IsPlacedAbove() const { return mPlacedAbove; }
    int32_t GetController() const { return mController; }
    int32_t GetChannel() const { return mChannel; }
    juce::Label& GetTitleLabel() { return *mTitleLabel; }
    juce::Label& GetParamNameLabel() { return *mParamNameLabel; }
    juce::Label& GetStatusLabel() { return *mStatusLabel; }
    juce::Label& GetControllerLabel() { return *mControllerLabel; }
    juce::Label& GetMinLabel() { return *mMinLabel; }
    juce::Label& GetMaxLabel() { return *mMaxLabel; }
    juce::TextButton& GetUnassignButton() { return *mUnassignButton; }
    juce::ToggleButton& GetRelativeToggle() { return *mRelativeToggle; }
    juce::Slider& GetMinSlider() { return *mMinSlider; }
    juce::Slider& GetMaxSlider() { return *mMaxSlider; }
    Button& GetQuitButton() { return *mQuitButton; }
    juce::BubbleMessageComponent& GetValueBubble() { return mValueBubble; }
    juce::Component& GetInnerArea() { return mInnerArea; }

    // Written by the view before it calls UpdateAssignmentText; -1 until then.
    int32_t mParamId = -1;

  private:
    juce::Colour LabelColour() const;

    std::unique_ptr<juce::Label> mTitleLabel;
    std::unique_ptr<Button> mQuitButton;
    juce::BubbleMessageComponent mValueBubble;
    std::unique_ptr<juce::Label> mParamNameLabel;
    std::unique_ptr<juce::Label> mLearningLabel;
    std::unique_ptr<juce::Label> mStatusLabel;
    std::unique_ptr<juce::Label> mControllerLabel;
    std::unique_ptr<juce::Label> mMinLabel;
    std::unique_ptr<juce::Label> mMaxLabel;
    std::unique_ptr<juce::TextButton> mUnassignButton;
    std::unique_ptr<juce::ToggleButton> mRelativeToggle;
    std::unique_ptr<juce::Slider> mMinSlider;
    std::unique_ptr<juce::Slider> mMaxSlider;
    juce::Component mInnerArea;
    IMidiAssignmentManager* mManager;
    int32_t mController = -1;
    int32_t mChannel = -1;
    bool mPlacedLeft = true;
    bool mPlacedAbove = true;
};

} // namespace Norvane::JuceNorvaneLib
