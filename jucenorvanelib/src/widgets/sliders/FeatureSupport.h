#pragma once
// Small reads that several slider features share: the binding a parameter
// title names, a number of the skin kept as a float, a binding's value as a
// GUI position, the design-pixel scale and the MIDI-learn states of a
// binding. Message thread only.
#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "widgets/sliders/ISlider.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace Norvane::JuceNorvaneLib::SliderFeatureSupport {

// Index of the binding that carries the title, found in the slider's own list
// of titles (one per binding, the main parameter first), so that untitled
// parameters before it do not shift it. -1 without such a title.
inline int TitledBindingIndex(const DeclarativeUI::ParametersAttributes& params, const std::string& title,
                              const ISlider& slider)
{
    const int32_t index = params.GetTitledParamIndex(title);
    if (index < 0 || static_cast<size_t>(index) >= slider.GetBindings().size())
        return -1;
    return index;
}

// The bound of every number a feature keeps as a 32-bit float.
inline constexpr double kFloatMaximum = std::numeric_limits<float>::max();

// The attribute of the element (else of the style) as a float expression; the
// default when neither has it.
inline float ReadFloat(const std::string& key, const DeclarativeUI::XmlNode* node, const DeclarativeUI::XmlNode* style,
                       double defaultValue, DeclarativeUI::UIBuilder& builder)
{
    return static_cast<float>(DeclarativeUI::GetDoubleAttribute(key, node, style, defaultValue,
                                                                builder.GetContext().mNumericConstants, kFloatMaximum));
}

// Parameter id of a binding as a signed id; -1 when there is none.
inline int32_t BindingId(const ISlider& slider, int index)
{
    if (index < 0 || static_cast<size_t>(index) >= slider.GetBindings().size())
        return -1;
    return static_cast<int32_t>(slider.GetBindings()[static_cast<size_t>(index)].mParamId);
}

// The value of a binding's own controller, mirrored when the slider is reversed.
inline float BindingPosition(const ISlider& slider, int index)
{
    if (index < 0 || static_cast<size_t>(index) >= slider.GetBindings().size())
        return -1.0f;
    IParameterController* controller = slider.GetBindings()[static_cast<size_t>(index)].mController.get();
    if (!controller)
        return -1.0f;
    const float value = controller->GetValue();
    return slider.mReverse ? 1.0f - value : value;
}

// Current height over the height at loading; 1 when the slider had no height then.
inline float DesignScale(const ISlider& slider)
{
    if (slider.mLoadedHeight <= 0)
        return 1.0f;
    return static_cast<float>(slider.getHeight()) / static_cast<float>(slider.mLoadedHeight);
}

// Overlay colour of the binding of the id (the first binding when none has it).
inline juce::Colour OverlayOf(ISlider& slider, int32_t paramId)
{
    const MidiAssignable* assignable = slider.GetMidiAssignable(paramId);
    return assignable ? assignable->GetOverlayColour() : juce::Colour(0x00ffffffu);
}

// The binding shows one of the states that veil it (MIDI learn, map or automation mode).
inline bool ShowsLearnOverlay(ISlider& slider, int32_t paramId)
{
    const MidiAssignable* assignable = slider.GetMidiAssignable(paramId);
    return assignable && (assignable->IsMidiLearnOn() || assignable->IsMapModeOn() || assignable->IsAutomationModeOn());
}

inline bool FineModifier(const juce::MouseEvent& event)
{
    return event.mods.isCtrlDown() || event.mods.isRightButtonDown();
}

} // namespace Norvane::JuceNorvaneLib::SliderFeatureSupport
