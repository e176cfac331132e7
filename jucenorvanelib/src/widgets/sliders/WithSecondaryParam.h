/*
 * Adds a second parameter to a slider by rewriting the parameter id that travels through the mouse
 * hooks. Init resolves the binding index first, and the other methods turn it into an id through
 * SecondaryId. OnMouseEvent latches mEditingSecondary on press and clears it on release, so one
 * gesture stays on one parameter. Model changes arrive in UpdateViewFromModel, which limits the
 * repaint to the marker's areas, while Paint reads the position afresh from the binding.
 */
#pragma once
// Slider feature: a second parameter, the binding titled "secondary", edited
// by a gesture that starts with Shift or the right button held. The slider
// shows the secondary value in place of the main one during such a gesture,
// or at all times as a marker in "secondary-color" with "show-both-params";
// the tooltip adds the secondary parameter unless "hide-secondary-tooltip".
#include "LookAndFeel/AColour.h"
#include "Params/XmlDocument.h"
#include "widgets/sliders/FeatureSupport.h"
#include "widgets/sliders/SliderFeatures.h"
#include "widgets/sliders/SliderSkin.h"

#include "CException.h"

#include <string>

namespace Norvane::JuceNorvaneLib {

template <typename Derived> class WithSecondaryParam : public SliderFeature<WithSecondaryParam<Derived>, Derived> {
  public:
    static inline const std::string kSecondary = "secondary";
    static inline const std::string kShowBothParams = "show-both-params";
    static inline const std::string kSecondaryColor = "secondary-color";
    static inline const std::string kHideSecondaryTooltip = "hide-secondary-tooltip";

    // The plain drag speed, kept for right-button gestures.
    static constexpr float kSecondarySensitivity = 0.004f;

    // Throws when no binding carries the required title, so after a successful Init the index is
    // not -1. Attributes that are absent leave the member defaults in place.
    void Init(const DeclarativeUI::XmlNode* node, const std::string& name, DeclarativeUI::UIBuilder& builder,
              const DeclarativeUI::ParametersAttributes& params)
    {
        using namespace DeclarativeUI;
        UIBuilderContext& context = builder.GetContext();
        const XmlNode* style = SliderSkin::StyleOf(node, builder);
        mSecondaryParamIdx = SliderFeatureSupport::TitledBindingIndex(params, kSecondary, this->GetSlider());
        if (mSecondaryParamIdx == -1)
            throw CException("(" + name + ") WithSecondaryParam requires a multiple-param with title \"" + kSecondary +
                                 "\" ",
                             SliderSkin::kFeaturesSource, 268);
        if (const XmlAttribute* hide = FindAttribute(kHideSecondaryTooltip, node, style))
            mHideSecondaryTooltip = XmlTools::ReadBoolAttribute(hide, name, &context.mConstants);
        if (const XmlAttribute* both = FindAttribute(kShowBothParams, node, style))
            mShowBothParams = XmlTools::ReadBoolAttribute(both, name, &context.mConstants);
        if (const XmlAttribute* colour = FindAttribute(kSecondaryColor, node, style))
            mSecondaryColour = AColour::GetColourAttribute(colour, context);
    }

    // Never consumes; moves the gesture to the secondary parameter.
    bool OnMouseEvent(SliderMouseEventKind kind, const juce::MouseEvent& event, int32_t& paramId)
    {
        Derived& slider = this->GetSlider();
        const int32_t mainId = SliderFeatureSupport::BindingId(slider, 0);
        if (kind == MouseUp) {
            // Every release ends a secondary gesture, also one an earlier
            // feature handed to another parameter on the way.
            if (mEditingSecondary) {
                // An id that is no longer the main one was set by another feature and is left as
                // it is; only the bookkeeping below still has to run.
                if (paramId == mainId)
                    paramId = SecondaryId();
                if (!mShowBothParams)
                    slider.SetParamIdxToPaint(0);
                mEditingSecondary = false;
            }
            return false;
        }
        // A gesture already redirected to another parameter must not be claimed here, not even
        // with Shift held.
        if (paramId != mainId)
            return false;
        const bool modifier = event.mods.isShiftDown() || event.mods.isRightButtonDown();
        // The modifier counts only at the press. Releasing Shift in mid-drag keeps the secondary
        // parameter, and pressing it in mid-drag does not switch to it.
        if (kind == MouseDown && modifier) {
            mEditingSecondary = true;
            if (!mShowBothParams)
                slider.SetParamIdxToPaint(static_cast<size_t>(mSecondaryParamIdx));
        }
        // JUCE reports a double click after the second release, when the latch is already cleared,
        // so the modifier is tested again for that kind.
        if (mEditingSecondary || (kind == MouseDoubleClick && modifier))
            paramId = SecondaryId();
        return false;
    }

    // At 0.004 per pixel the full range takes 250 pixels. With Ctrl held, or for another
    // parameter, kNoSensitivity is returned and this feature imposes no speed.
    float GetCustomSensitivity(const juce::MouseEvent& event, int32_t paramId)
    {
        if (paramId == SecondaryId() && !event.mods.isCtrlDown())
            return kSecondarySensitivity;
        return SliderComposition::kNoSensitivity;
    }

    void UpdateViewFromModel(int32_t paramId)
    {
        if (!mShowBothParams || paramId != SecondaryId())
            return;
        const float position = SliderFeatureSupport::BindingPosition(this->GetSlider(), mSecondaryParamIdx);
        // Equal positions cause no repaint. When 0.25 is stored and 0.75 arrives, the areas of
        // both are repainted, the first to erase the old marker; storing the new position
        // afterwards keeps the next erase correct.
        if (position < mSecondaryValueToPaint || position > mSecondaryValueToPaint) {
            this->GetSlider().RepaintValueArea(mSecondaryValueToPaint, position);
            mSecondaryValueToPaint = position;
        }
    }

    void Paint(juce::Graphics& g)
    {
        if (!mShowBothParams)
            return;
        Derived& slider = this->GetSlider();
        const juce::Colour overlay = SliderFeatureSupport::OverlayOf(slider, SecondaryId());
        slider.PaintThumb(g, SliderFeatureSupport::BindingPosition(slider, mSecondaryParamIdx), mSecondaryColour,
                          overlay);
    }

    std::string GetTooltipText()
    {
        if (mHideSecondaryTooltip)
            return {};
        Derived& slider = this->GetSlider();
        const int32_t id = SecondaryId();
        return slider.GetParamName(id) + ": " + slider.GetParamValueText(id);
    }

    int32_t SecondaryId() const { return SliderFeatureSupport::BindingId(this->GetSlider(), mSecondaryParamIdx); }
    bool IsEditingSecondary() const { return mEditingSecondary; }

    // Index into the slider's bindings, not a parameter id; 0 is the main binding.
    int mSecondaryParamIdx = 0;
    juce::Colour mSecondaryColour{0xffffffffu};
    bool mShowBothParams = false;
    bool mHideSecondaryTooltip = false;
    bool mEditingSecondary = false;
    // The position last passed to a repaint, not the one Paint draws. It starts at -1, outside the
    // 0 to 1 range, so the first position in that range counts as a change.
    float mSecondaryValueToPaint = -1.0f;
};

} // namespace Norvane::JuceNorvaneLib
