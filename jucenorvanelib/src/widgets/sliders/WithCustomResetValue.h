#pragma once
// Slider feature: a double-click puts the slider at the skin's position
// ("custom-reset-value", a GUI position, 0.5 by default) instead of the
// parameter's default. The slot "UseCustomReset" (argument > 0) switches it
// on and off at run time; while off, and with Ctrl held, the slider's own
// double-click rule applies.
#include "widgets/sliders/SliderFeatures.h"
#include "widgets/sliders/SliderSkin.h"

#include <cfloat>
#include <string>

namespace Norvane::JuceNorvaneLib {

template <typename Derived> class WithCustomResetValue : public SliderFeature<WithCustomResetValue<Derived>, Derived> {
  public:
    static inline const std::string kCustomResetValue = "custom-reset-value";
    static inline const std::string kUseCustomReset = "UseCustomReset";

    void Init(const DeclarativeUI::XmlNode* node, const std::string&, DeclarativeUI::UIBuilder& builder,
              const DeclarativeUI::ParametersAttributes&)
    {
        const DeclarativeUI::XmlNode* style = SliderSkin::StyleOf(node, builder);
        mCustomResetValue = static_cast<float>(
            DeclarativeUI::GetDoubleAttribute(kCustomResetValue, node, style, mCustomResetValue,
                                              builder.GetContext().mNumericConstants, static_cast<double>(FLT_MAX)));
        this->GetSlider().template RegisterSlot<void(int)>(
            kUseCustomReset, std::function<void(int)>([this](int use) { mUseCustomReset = use > 0; }));
    }

    bool OnMouseEvent(SliderMouseEventKind kind, const juce::MouseEvent& event, int32_t& paramId)
    {
        if (kind != MouseDoubleClick || !mUseCustomReset)
            return false;
        Derived& slider = this->GetSlider();
        if (!slider.GetParameterController(paramId).IsResetable() || event.mods.isCtrlDown())
            return false;
        // The release before the double-click closed the gesture: the reset has its own edit.
        const size_t open = slider.GestureEditCount();
        slider.EnsureGestureEdit(paramId);
        slider.SetGuiValueNormalized(mCustomResetValue, paramId, slider.mHasMapping, false);
        slider.CloseGestureEdits(open);
        return true;
    }

    bool mUseCustomReset = true;
    float mCustomResetValue = 0.5f;
};

} // namespace Norvane::JuceNorvaneLib
