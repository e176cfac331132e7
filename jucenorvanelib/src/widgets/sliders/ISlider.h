#pragma once
// The base of every slider and knob a skin declares: a smart component bound
// to one or more parameters, with the common slider attributes, the
// conversions between the position shown and the parameter's value, and the
// mouse editing (drag, fine drag, wheel, double-click reset, automatic reset
// after release). It paints nothing itself; the visual bases (SliderViews.h)
// paint, and composed sliders (SliderFeatures.h) hook into the virtual
// operations below.
//
// Values: the normalised value is the parameter's own value in [0, 1]; the
// GUI position is what the slider shows and drags (1 - value when reversed);
// the mapped value is the mapping applied to the normalised value.
//
// Every parameter an edit gesture writes is written inside a BeginEdit and
// EndEdit of that parameter: the gesture opens one bracket per parameter it
// writes (a feature may move the gesture to another parameter on the way) and
// the release closes all of them. The slider remembers which parameter each
// bracket opened, so it is closed on that very parameter also when the slider
// is disabled, rebound or destroyed in between.
//
// Message thread only.
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilderContext.h"

#include "math/mapping/Mapping.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class UIBuilder;
}

// The slider attributes of a skin element. Plain record; the slider copies it.
struct ISliderAttribute {
    ISliderAttribute();

    // 0 horizontal, 1 vertical.
    int mOrientation = 1;
    MappingTools::Mapping mMapping;
    // -1: not given.
    int mMappingPrecision = -1;
    int mMappingPrecisionFineTune = -1;
    int mAutomaticResetMs = -1;
    // The skin gave "mapping", "mapping-min" or "mapping-max".
    bool mHasMapping = false;
    // The skin gave "mapping-precision" or "mapping-precision-finetune".
    bool mHasPrecision = false;
    int mDiscreteValueOffset = 0;
    bool mFineTune = true;
    bool mFollowMouse = false;
    bool mReverse = false;
    bool mUseWheel = false;
    bool mDiscreteWheel = false;
};

// Name of the curve a slider maps with when the skin names none.
const std::string& GetDefaultSliderMappingName();

// Fills the record from the element (else its predefined style). Throws
// CException on a skin error.
void ReadSliderAttributes(const DeclarativeUI::XmlNode* node, DeclarativeUI::UIBuilder& builder,
                          ISliderAttribute& attributes);

// Mouse buttons and modifier keys, as JUCE's modifier flags.
inline constexpr int kModifierShift = 1;
inline constexpr int kModifierCtrl = 2;
inline constexpr int kModifierAlt = 4;
inline constexpr int kModifierLeft = 16;
inline constexpr int kModifierRight = 32;
inline constexpr int kModifierMiddle = 64;

// The flags of a "+"-separated list of names ("ctrl+right" gives 34). Throws
// CException "unknown mouse modifier '<name>'".
int ParseMouseModifiers(const std::string& text);
// The flags the attribute names, or defaultFlags when it is absent or empty.
int ReadMouseModifierAttribute(const std::string& key, const DeclarativeUI::XmlNode* node,
                               const DeclarativeUI::XmlNode* style, int defaultFlags,
                               DeclarativeUI::UIBuilder& builder);

enum SliderMouseEventKind : int {
    MouseDown = 0,
    MouseUp = 1,
    MouseDrag = 2,
    MouseDoubleClick = 3,
    MouseWheelDrag = 4,
};

class ISlider;

// One open BeginEdit: the controller it went through and the parameter it named.
struct SliderEditBracket {
    IParameterController* mController = nullptr;
    int32_t mParamId = -1;
    bool IsOpen() const { return mController != nullptr; }
};

// Ramps the slider's value back to its parameter's default after a release:
// ceiling(duration / 10) writes, 10 ms apart, the last on the default.
class ISliderTimerReset : public juce::Timer {
  public:
    explicit ISliderTimerReset(ISlider* slider) : mSlider(slider) {}
    ~ISliderTimerReset() override;
    ISliderTimerReset(const ISliderTimerReset&) = delete;
    ISliderTimerReset& operator=(const ISliderTimerReset&) = delete;

    void timerCallback() override;
    // From the current value; restarts a running ramp. Nothing for a duration of 0 or less.
    void StartReset();
    // Stops a running ramp and closes its edit bracket.
    void Stop();

    ISlider* mSlider;
    int mDurationMs = 0;
    int mStepsLeft = 0;
    float mStartValue = 0.0f;

  private:
    int StepCount() const;
    SliderEditBracket mBracket;
};

class ISlider : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled, public ISliderAttribute {
  public:
    static constexpr std::string_view ViewName = "slider";
    static constexpr std::string_view TypeName = "";

    // paramIds: the bindings, the first being the main parameter.
    ISlider(const std::string& name, const ISliderAttribute& attributes,
            DeclarativeUI::IParameterControllerGenerator& generator, const std::vector<uint32_t>& paramIds);
    ~ISlider() override;

    // ------------------------------------------------------------ toolkit
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    // A slider disabled during a gesture closes its edit.
    void enablementChanged() override;
    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;

    // ------------------------------------------------------------ values
    // The one writer of a parameter from the interface; returns the value
    // written, as a GUI position.
    float SetGuiValueNormalized(float guiPosition, int32_t paramId, bool useSliderMapping, bool useFinePrecision);
    float SetGuiValue(float guiPosition, int32_t paramId);
    float SetCurrentGuiValue(float guiPosition);
    // GUI position of a parameter.
    float GetNormalizedValue(int32_t paramId);
    // At the normal precision, with the slider's mapping when the skin gave a
    // precision, else the current parameter's.
    std::string FormatScaledValue(float mappedValue);
    // The parameter id of the current binding.
    int32_t GetCurrentParamId();
    // The parameter id of the painted binding.
    int32_t GetPaintedParamId() const;
    // The MIDI-learn state of the painted binding (the first when none has its id).
    MidiAssignable* GetPaintedMidiAssignable();

    virtual void SetParamIdxToPaint(size_t bindingIndex);
    virtual juce::Rectangle<float> GetThumbBounds(float position, int thumbSize);
    virtual void PaintValueRange(juce::Graphics& g, float start, float length, juce::Colour colour,
                                 juce::Colour overlayColour)
    {
    }
    virtual void PaintThumb(juce::Graphics& g, float position, juce::Colour colour, juce::Colour overlayColour) {}
    virtual void RepaintValueArea(float from, float to) { repaint(); }
    virtual void ReadViewAttributes(const DeclarativeUI::XmlNode* node, DeclarativeUI::UIBuilder& builder) {}
    virtual bool InterceptMouseEvent(SliderMouseEventKind kind, const juce::MouseEvent& event, int32_t& paramId)
    {
        return false;
    }
    // 1000: no custom sensitivity.
    virtual float GetCustomSensitivity(const juce::MouseEvent& event, int32_t paramId) { return 1000.0f; }
    virtual float ComputeDraggedValue(float startPosition, float offset, int32_t paramId)
    {
        return startPosition + offset;
    }

    // ------------------------------------------------------------ bound view
    void UpdateViewFromModel(int32_t paramId) override;
    void SetGhostValue(int32_t paramId, float value) override { mGhostValue = value; }
    // The value text: the item index plus the offset for a discrete parameter,
    // else the mapped value, with the fine digits only when the value has a
    // fine-tuned part.
    std::string GetValueText(int32_t paramId);
    std::string GetValueAsText(int32_t paramId) override { return GetValueText(paramId); }
    void OnParamIdChanged(int32_t index, int32_t paramId) override;

    // ------------------------------------------------------------ editing
    float GetSensitivity(const juce::MouseEvent& event, int32_t paramId);
    float GetMouseDiff(const juce::MouseEvent& event);
    // BeginEdit of the parameter, through the controller of paramId; a bracket
    // still open is closed first.
    void OpenEdit(SliderEditBracket& bracket, int32_t paramId);
    // EndEdit of the parameter the bracket opened, whatever became of its binding.
    void CloseEdit(SliderEditBracket& bracket);
    bool IsEditOpen() const { return !mGestureEdits.empty(); }
    // The current gesture's bracket on the parameter, opened unless it is open already.
    void EnsureGestureEdit(int32_t paramId);
    size_t GestureEditCount() const { return mGestureEdits.size(); }
    // Closes the gesture's brackets opened after the first keep ones, the last first.
    void CloseGestureEdits(size_t keep = 0);
    // SetGuiValue inside an edit of the parameter: the gesture's when it holds
    // one, else a BeginEdit/EndEdit pair of its own.
    float SetGuiValueInEdit(float guiPosition, int32_t paramId);

    // ------------------------------------------------------------ state
    float mGuiOldValueNormalized = 0.0f;
    int32_t mEditedParamId = -1;
    float mSensitivityAtDown = 0.0f;
    float mAnchorPosition = 0.0f;
    bool mRelativeDrag = false;
    float mWheelOffset = 0.0f;
    bool mValueClamped = false;
    int mDragEventKind = MouseDrag;
    float mGhostValue = -1.0f;
    float mPrecisionOffset = 0.0f;
    ISliderTimerReset mResetTimer{this};
    int mLoadedHeight = 0;
    size_t mParamIdxToPaint = 0;
    float mValueToPaint = -1.0f;
    DeclarativeUI::Signal<void(double, double)> mValueScaledChanged;

  protected:
    // The MIDI-learn state of the binding of paramId shows an assignment mode.
    bool InAssignMode(int32_t paramId);
    // The controller of the painted binding.
    IParameterController& GetPaintedController();

  private:
    // The edits the current mouse gesture opened, one per parameter.
    std::vector<SliderEditBracket> mGestureEdits;
};

} // namespace Norvane::JuceNorvaneLib
