#pragma once
// The MIDI-learn state of one parameter binding on one view. While the user
// assigns hardware controls (MIDI learn) or maps parameters (the mapping
// modes), every bound widget shows a veil saying whether its parameter can be
// learned, is assigned or is the one selected, and a small label child
// "MidiCCLabel" with the controller and channel it is assigned to ("74[1]").
//
// The parameter layer writes the mode flags and calls SetLearnState and
// UpdateLabelText; widgets call PaintOverlay at the end of their paint routine
// and, when it returns true, fill their shape with the graphics context's
// colour. Embedded in its binding, which is moved, never copied.
//
// Message thread only.
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Norvane::WrapperLib {
class IMidiAssignmentTable;
}

namespace Norvane::JuceNorvaneLib {

class IParameterController;

namespace DeclarativeUI {
class SmartComponent;
}

class MidiAssignable {
  public:
    using MidiAssignmentManager = WrapperLib::IMidiAssignmentTable;

    static constexpr juce::uint32 kRed = 0xffff0000u;
    static constexpr juce::uint32 kDarkCyan = 0xff008b8bu;
    static constexpr juce::uint32 kBlueViolet = 0xff8a2be2u;
    static constexpr int kLabelHeight = 15;
    static constexpr float kLabelFontHeight = 10.0f;

    MidiAssignable() = default;
    virtual ~MidiAssignable();
    MidiAssignable(MidiAssignable&& other) noexcept;
    MidiAssignable& operator=(MidiAssignable&& other) noexcept;
    MidiAssignable(const MidiAssignable&) = delete;
    MidiAssignable& operator=(const MidiAssignable&) = delete;

    // Throws CException "Cannot have a parent null" without an owner.
    void Init(const MidiAssignmentManager* manager, DeclarativeUI::SmartComponent* owner,
              IParameterController* controller);
    // Takes the parameter's flags; a MIDI-assignable parameter gets its label
    // (created hidden the first time, hidden again afterwards).
    void UpdateFromController(IParameterController* controller);
    // Nothing for a parameter that can be neither learned nor mapped.
    void SetLearnState(bool selected);
    // Looks the assignment of the parameter up and writes the label: empty when
    // none, else controller and channel from 1 ("74[1]").
    void UpdateLabelText(int32_t paramId);
    // Sets the veil's colour on g (after outlining a selected widget) and tells
    // whether the caller must paint the veil.
    bool PaintOverlay(juce::Graphics& g);
    // White at alpha 0 when no veil is due.
    juce::Colour GetOverlayColour() const;

    // The mode flags, written by the parameter layer.
    void SetMidiLearnOn(bool on) { mMidiLearnOn = on; }
    void SetMapModeOn(bool on) { mMapModeOn = on; }
    void SetAutomationModeOn(bool on) { mAutomationModeOn = on; }
    void SetModeSourceSet(bool set) { mModeSourceSet = set; }
    void SetModeTargetIsThis(bool isThis) { mModeTargetIsThis = isThis; }
    // Shown while MIDI learn is on; nothing without a label.
    void SetLabelVisible(bool visible);
    void RepaintOwner();

    bool IsMidiAssignable() const { return mMidiAssignable; }
    bool IsMappable() const { return mMappable; }
    bool IsAutomatable() const { return mAutomatable; }
    bool IsModeSourceSet() const { return mModeSourceSet; }
    bool IsModeTargetThis() const { return mModeTargetIsThis; }
    bool IsSelected() const { return mSelected; }
    bool IsMidiLearnOn() const { return mMidiLearnOn; }
    bool IsMapModeOn() const { return mMapModeOn; }
    bool IsAutomationModeOn() const { return mAutomationModeOn; }
    int32_t GetCC() const { return mCC; }
    int32_t GetChannel() const { return mChannel; }
    const MidiAssignmentManager* GetManager() const { return mManager; }
    DeclarativeUI::SmartComponent* GetOwner() const { return mOwner; }
    // The label child, null until the parameter was found MIDI-assignable.
    DeclarativeUI::SmartComponent* GetLabel() const { return mCCLabel.get(); }
    // The label's text; empty without a label.
    std::string GetLabelText() const;

  private:
    bool OwnerDisabled() const;
    bool AnyModeOn() const { return mMidiLearnOn || mMapModeOn || mAutomationModeOn; }
    void CreateLabel();
    void ReleaseLabel();

    bool mMidiAssignable = false;
    bool mMappable = false;
    bool mAutomatable = false;
    bool mModeSourceSet = false;
    bool mModeTargetIsThis = false;
    const MidiAssignmentManager* mManager = nullptr;
    DeclarativeUI::SmartComponent* mOwner = nullptr;
    bool mSelected = false;
    bool mMidiLearnOn = false;
    bool mMapModeOn = false;
    bool mAutomationModeOn = false;
    std::unique_ptr<DeclarativeUI::SmartComponent> mCCLabel;
    int32_t mCC = -1;
    int32_t mChannel = -1;
};

} // namespace Norvane::JuceNorvaneLib
