#pragma once
// The skin's knob and fader ("knob", "fader"): one widget class showing and
// editing the current parameter binding in one of nine styles (a frame of an
// image strip, a cursor image on a track, bars, a draggable value text, an
// icon over a bar).
//
// Two positions: the parameter position p (what the controller holds) and the
// view position v, which is 1 - p when "style-reverse" is on. Drags, presses
// and the drawing work on v.
//
// The user edits by a relative drag (250 pixels for the whole range, 4000
// with Ctrl or the right button when fine tune is on, the widget's own length
// with "follow-mouse"), by a press on a fader track (a jump when the press is
// off the cursor), by a double-click (reset, or with Ctrl a rounding to the
// coarse precision) and, in the text style, by typing a number. Between p and
// the number shown stands the mapping: the parameter's, or the skin's; a
// coarse drag keeps the digits finer than the coarse precision (the fine
// residual). After a release the value can ramp back to the reset value
// ("automatic-reset-ms").
//
// Signals: "ValueScaledChanged" (parameter id, mapped value) and the bound
// view's value signals. Message thread only.
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "math/mapping/Mapping.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class UIBuilder;
}

enum SliderStyle : int32_t {
    kRotaryKnob = 0,
    kVerticalFader = 1,
    kVerticalBar = 2,
    kVerticalFaderAndBar = 3,
    kHorizontalFader = 4,
    kHorizontalBar = 5,
    kHorizontalFaderAndBar = 6,
    kDraggableText = 7,
    kDraggableIcon = 8,
};

// The style's number for an exact style name of the styles 1 to 8; -1 for any other text.
int32_t SliderStyleFromName(const std::string& name);

// The number that text reads as a float; 0 when it reads none.
float ReadBackNumber(const std::string& text);
// The digits of value finer than the coarse precision: its text at the fine
// precision read back, minus its text at the coarse precision read back.
float GetFineResidual(const MappingTools::Mapping& mapping, float value);

// What a slider element says; the creators of every widget derived from the
// slider read it with Slider::ReadAttributes.
struct SliderAttributes {
    std::string mImagePath;
    int32_t mImageNb = 0;
    int32_t mStyle = kRotaryKnob;
    MappingTools::Mapping mMapping;
    int32_t mPrecision = -1;
    int32_t mFinePrecision = -1;
    int32_t mResetTimeMs = -1;
    int32_t mFaderCursorSize = 0;
    bool mStyleReverse = false;
    bool mHasMapping = false;
    int32_t mDiscreteValueOffset = 0;
    float mOrigin = 0.0f;
    bool mFineTune = true;
    bool mFollowMouse = false;
    bool mCircular = false;
    bool mShowGhost = false;
    float mInnerWidth = 1.0f;
    int32_t mShift = 0;
    int32_t mCroppingMin = 0;
    int32_t mCroppingMax = 0;
};

class Slider;

// After a release, walks the slider back to its parameter's reset value in
// steps of 10 ms.
class TimerReset : public juce::Timer {
  public:
    explicit TimerReset(Slider& owner) : mOwner(owner) {}
    ~TimerReset() override { stopTimer(); }

    void SetResetTime(int32_t milliseconds) { mResetTimeMs = milliseconds; }
    int32_t GetResetTime() const { return mResetTimeMs; }
    // Restarts the ramp from the position shown now; nothing without a reset time.
    void Start();
    void timerCallback() override;

  private:
    int32_t StepCount() const;

    Slider& mOwner;
    int32_t mResetTimeMs = 0;
    int32_t mRemainingSteps = 0;
    float mStartPosition = 0.0f;
};

class Slider : public DeclarativeUI::SmartComponent,
               public DeclarativeUI::IViewControlled,
               public juce::TextEditor::Listener {
  public:
    // Throws CException for "discrete-value-offset" on a continuous parameter.
    Slider(const std::string& name, const SliderAttributes& attributes,
           DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId);
    Slider(const std::string& name, const SliderAttributes& attributes,
           DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<uint32_t>& paramIds);
    ~Slider() override;

    // Elements "knob" and "fader". Throws CException on a skin error.
    static Slider* Create(DeclarativeUI::XmlNode* node, const std::string& name, DeclarativeUI::UIBuilder& builder);
    // The element's slider attributes, against its predefined style.
    static void ReadAttributes(SliderAttributes& attributes, const DeclarativeUI::XmlNode* node,
                               DeclarativeUI::UIBuilder& builder);
    // The attributes' image under "image": one picture below 2 frames, else a
    // strip. Throws CException naming the widget as kind ("slider") when it is
    // not found; nothing without an image path.
    static void LoadSliderImage(Slider& slider, const SliderAttributes& attributes, const std::string& kind);
    // "focused-bg-color" with "focused-border-color" (both or neither), "type-value".
    static void ReadFocusedColours(Slider& slider, const DeclarativeUI::XmlNode* node,
                                   DeclarativeUI::UIBuilderContext& context);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    bool hitTest(int x, int y) override;
    void inputAttemptWhenModal() override;
    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void ResizeSmartComponent() override;
    void FitToImage(const std::string& attribute) override;

    // Writes the view position (rounded to the steps or the precision) to every active binding.
    virtual void SetNormalizedValue(float viewPosition);
    // Pixels of drag for the whole range; sets or clears the fine mode.
    virtual float GetDragSensitivity(const juce::MouseEvent& event);

    void UpdateViewFromModel(int32_t paramId) override;
    void SetGhostValue(int32_t paramId, float value) override;
    // The text the value editor and the text style show.
    virtual std::string GetValueText();

    void textEditorTextChanged(juce::TextEditor&) override {}
    void textEditorReturnKeyPressed(juce::TextEditor&) override;
    void textEditorEscapeKeyPressed(juce::TextEditor&) override;
    void textEditorFocusLost(juce::TextEditor&) override;

    // The current binding's value in view orientation.
    float GetViewValue();
    // The parameter's reset value in view orientation.
    float GetViewResetValue();
    // Opens or closes the value editor of the text style.
    void SetTextEditing(bool editing);
    bool IsTextEditing() const { return mValueEditor && mValueEditor->isVisible(); }

    int32_t GetStyle() const { return mStyle; }
    bool IsStyleReverse() const { return mStyleReverse; }
    bool IsVerticalStyle() const;
    bool IsHorizontalStyle() const;
    int32_t GetFrameCount() const { return mFrameCount; }
    int32_t GetCurrentFrame() const { return mCurrentFrame; }
    int32_t GetGhostFrame() const { return mGhostFrame; }
    float GetGhostValue() const { return mGhostValue; }
    float GetDiscreteCount() const { return mDiscreteCount; }
    const MappingTools::Mapping& GetSliderMapping() const { return mMapping; }
    float GetFineResidualValue() const { return mFineResidual; }
    bool IsFineMode() const { return mFineMode; }
    bool IsDragDisabled() const { return mDragDisabled; }
    void SetDragDisabled(bool disabled) { mDragDisabled = disabled; }
    bool JumpsOnlyOffCursor() const { return mJumpOnlyOffCursor; }
    void SetJumpOnlyOffCursor(bool only) { mJumpOnlyOffCursor = only; }
    TimerReset& GetResetTimer() { return mResetTimer; }
    juce::TextEditor* GetValueEditor() const { return mValueEditor.get(); }
    float GetInnerWidth() const { return mInnerWidth; }
    int32_t GetBaseHeight() const { return mBaseHeight; }
    juce::Colour mFocusedBackgroundColour = NoColour;
    juce::Colour mFocusedBorderColour = NoColour;
    bool mTypeValue = false;

    static constexpr const char* kImageAttribute = "image";

  protected:
    // The slider or a parent is disabled.
    bool IsDisabledInTree() const { return !isEnabled(); }
    // The MIDI-learn state of the current binding (the first one when none is current).
    MidiAssignable* CurrentMidiAssignable();
    // Any learn or mapping mode of the current binding is on.
    bool IsOverlayActive();
    // The press of the slider itself, after the edit gesture began.
    void PressAfterBeginEdit(const juce::MouseEvent& event, bool rightButton);

    int32_t mFrameCount = 0;
    float mDiscreteCount = -1.0f;
    float mGuiOldValueNormalized = 0.0f;
    int32_t mStyle = kRotaryKnob;
    bool mStyleReverse = false;
    bool mCircular = false;
    int32_t mFaderCursorSize = 0;
    MappingTools::Mapping mMapping;
    float mFineResidual = 0.0f;
    bool mFineMode = false;
    bool mFineTune = true;
    bool mFollowMouse = false;
    TimerReset mResetTimer;
    bool mDragDisabled = false;
    bool mJumpOnlyOffCursor = true;
    int32_t mDiscreteValueOffset = 0;
    float mOrigin = 0.0f;
    int32_t mCurrentFrame = 1;
    int32_t mCroppingMin = 0;
    int32_t mCroppingMax = 0;
    DeclarativeUI::Signal<void(double, double)> mValueScaledChanged;
    std::unique_ptr<juce::TextEditor> mValueEditor;
    bool mShowGhost = false;
    float mGhostValue = -1.0f;
    int32_t mGhostFrame = 1;
    float mInnerWidth = 1.0f;
    int32_t mShift = 0;
    int32_t mBaseHeight = 0;

  private:
    void ApplyAttributes(const SliderAttributes& attributes);
    void CreateValueEditor();
    void CloseValueEditor();
    // The height the pixel attributes were given for (the current one before children loaded).
    float BaseHeightOrCurrent() const;

    // Drawing.
    void DrawStripFrame(juce::Graphics& g, float v);
    void DrawValueBar(juce::Graphics& g, float v);
    void DrawFaderCursor(juce::Graphics& g, float v);
    void DrawVerticalBar(juce::Graphics& g, float v, bool withImageAndGhost);
    void DrawHorizontalBar(juce::Graphics& g, float v, bool withImageAndGhost);
    void DrawText(juce::Graphics& g);
    void DrawIcon(juce::Graphics& g, float v);
    // The overlay colour set on g when the current binding's veil is due.
    bool PaintOverlay(juce::Graphics& g);
};

} // namespace Norvane::JuceNorvaneLib
