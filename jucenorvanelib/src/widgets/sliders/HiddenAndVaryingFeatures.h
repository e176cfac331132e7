/*
 * Two features that change how a slider looks according to its painted parameter, each mixed into
 * a slider class through its Derived type. Init reads the skin attributes from the element or its
 * style, then the hooks work on the slider returned by GetSlider. The first feature decides at
 * each paint whether to cover the slider; the second one recomputes the background alpha when the
 * model changes and once more after loading. Neither keeps a copy of the parameter value: both
 * read it from the slider when needed.
 */
#pragma once
// WithHideOnDefaultValue covers the slider with one colour while the painted
// parameter sits exactly at its default and nobody uses the slider (no button
// down on it, no keyboard focus inside it). WithVaryingColor sets the alpha of
// the slider's background colour from the distance between the value and an
// origin, from the creation on.
//
// Message thread only.
#include "widgets/sliders/FeatureSupport.h"
#include "widgets/sliders/SliderFeatures.h"
#include "widgets/sliders/SliderSkin.h"

#include "LookAndFeel/AColour.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Norvane::JuceNorvaneLib {

template <typename Derived>
class WithHideOnDefaultValue : public SliderFeature<WithHideOnDefaultValue<Derived>, Derived> {
  public:
    static inline const std::string kHidingColourKey = "hidding-color";

    void Init(const DeclarativeUI::XmlNode* node, const std::string&, DeclarativeUI::UIBuilder& builder,
              const DeclarativeUI::ParametersAttributes&)
    {
        // Without the attribute on the element or its style, the colour of the member initialiser
        // stays.
        const DeclarativeUI::XmlNode* style = SliderSkin::StyleOf(node, builder);
        if (const DeclarativeUI::XmlAttribute* colour = DeclarativeUI::FindAttribute(kHidingColourKey, node, style))
            mHidingColour = AColour::GetColourAttribute(colour, builder.GetContext());
    }

    void Paint(juce::Graphics& g)
    {
        Derived& slider = this->GetSlider();
        // A painted index without a parameter is turned into -1, the id that the value reads below
        // take for the slider's default choice.
        const uint32_t id = slider.GetParamIdFromIdx(static_cast<uint32_t>(slider.mParamIdxToPaint));
        const auto paramId = id == DeclarativeUI::kNoParamId ? -1 : static_cast<int32_t>(id);
        const float value = slider.GetNormalizedValue(paramId);
        const float defaultValue = slider.GetParamDefaultValue(paramId);
        const juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
        // The comparison is exact on purpose of the rule: a value that is merely close to the
        // default leaves the slider visible. Focus counts only when it is on a child, since
        // isParentOf is false for the slider itself.
        const bool hidden =
            !slider.isMouseButtonDown() && value == defaultValue && !(focused && slider.isParentOf(focused));
        g.setColour(hidden ? mHidingColour : juce::Colours::transparentWhite);

        // Corner and border are fractions of the slider's reference width. With an area width of
        // 200, mRelW 0.5 and a corner size of 0.1, scale is 100 and the corner 10 pixels. Without
        // a usable width the corner size is taken as pixels.
        const float parentWidth = static_cast<float>(slider.mAreaWidth);
        const float scale = parentWidth * slider.mRelW;
        const float corner =
            parentWidth > 0.0f && slider.mRelW > 0.0f ? slider.mCornerSize * scale : slider.mCornerSize;
        // The cover stays inside the border: a thickness of 0.02 at scale 100 insets it by 2
        // pixels on each side. The floor of 0.1 keeps a border from getting a zero inset.
        const float inset = slider.mBorder ? std::max(slider.mBorderThickness * scale, 0.1f) : 0.0f;
        const juce::Rectangle<float> area(inset, inset, static_cast<float>(slider.getWidth()) - 2.0f * inset,
                                          static_cast<float>(slider.getHeight()) - 2.0f * inset);
        if (corner > 0.0f)
            g.fillRoundedRectangle(area, corner);
        else
            g.fillRect(area);
    }

    juce::Colour mHidingColour{0xFF555555u};
};

// The alpha runs from mMinAlpha at the origin to mMaxAlpha at mAlphaDistance or further from it,
// on either side.
template <typename Derived> class WithVaryingColor : public SliderFeature<WithVaryingColor<Derived>, Derived> {
  public:
    static inline const std::string kMinAlphaKey = "min-alpha";
    static inline const std::string kMaxAlphaKey = "max-alpha";
    static inline const std::string kAlphaOriginKey = "alpha-origin";

    void Init(const DeclarativeUI::XmlNode* node, const std::string& name, DeclarativeUI::UIBuilder& builder,
              const DeclarativeUI::ParametersAttributes&)
    {
        const DeclarativeUI::XmlNode* style = SliderSkin::StyleOf(node, builder);
        const auto fail = [&name](const char* text, int line) {
            throw CException("(" + name + ") WithVaryingColor: " + text, SliderSkin::kFeaturesSource, line);
        };
        // The checks here are written as negated conditions so that NaN is rejected too. The
        // minimum is read first because the maximum is checked against it; together they keep both
        // alphas within 0 and 1.
        mMinAlpha = SliderFeatureSupport::ReadFloat(kMinAlphaKey, node, style, 0.5, builder);
        if (!(mMinAlpha >= 0.0f))
            fail("Invalid min alpha", 755);
        mMaxAlpha = SliderFeatureSupport::ReadFloat(kMaxAlphaKey, node, style, 1.0, builder);
        if (!(mMaxAlpha <= 1.0f && mMaxAlpha >= mMinAlpha))
            fail("Invalid max alpha", 759);
        mAlphaOrigin = SliderFeatureSupport::ReadFloat(kAlphaOriginKey, node, style, 0.5, builder);
        if (!(mAlphaOrigin >= 0.0f && mAlphaOrigin <= 1.0f))
            fail("Invalid alpha origin", 763);
        // Cannot be negative, since the maximum is at least the minimum, but it is 0 when both
        // equal the origin. With the defaults it is max(1.0 - 0.5, 0.5 - 0.5) = 0.5.
        mAlphaDistance = std::max(mMaxAlpha - mAlphaOrigin, mAlphaOrigin - mMinAlpha);
    }

    void UpdateViewFromModel(int32_t paramId)
    {
        Derived& slider = this->GetSlider();
        // Changes of the slider's other parameters do not touch the colour.
        if (static_cast<uint32_t>(paramId) != slider.GetParamIdFromIdx(static_cast<uint32_t>(slider.mParamIdxToPaint)))
            return;
        const float value = slider.GetNormalizedValue(paramId);
        // With the defaults, a value of 0.75 gives t = 0.25 / 0.5 = 0.5 and an alpha of 0.5 + 0.5
        // x 0.5 = 0.75.
        float t = std::abs(value - mAlphaOrigin) / mAlphaDistance;
        if (t > 1.0f)
            t = 1.0f;
        // Catches NaN, which 0 / 0 gives when the distance is 0 and the value sits on the origin.
        if (!(t >= 0.0f))
            t = 0.0f;
        slider.mBgColour = slider.mBgColour.withAlpha(mMinAlpha + (mMaxAlpha - mMinAlpha) * t);
        slider.repaint();
    }

    // The builder gives the background colour after the creation: its alpha
    // is set again from the value.
    void UpdateAfterChildrenLoading()
    {
        Derived& slider = this->GetSlider();
        UpdateViewFromModel(
            static_cast<int32_t>(slider.GetParamIdFromIdx(static_cast<uint32_t>(slider.mParamIdxToPaint))));
    }

    float mAlphaOrigin = 0.5f;
    float mMinAlpha = 0.5f;
    float mMaxAlpha = 1.0f;
    float mAlphaDistance = 1.0f;
};

} // namespace Norvane::JuceNorvaneLib
