#pragma once
// Slider features of the modulation families.
//
// WithModulationDisplay makes the slider a destination of the modulation
// manager: the binding titled "mod-amount" holds the amount of the selected
// (source, slider) pair. While the manager shows the amount, the slider draws
// it as a range from its own value, a gesture with the "mod-amount-click"
// modifiers (none by default) edits the amount at 1/375 of its range per pixel
// unless the "mod-base-click" ones (Shift) hold too, the tooltip adds the
// amount, and the signal "HasModulation" tells whether the amount differs from
// the neutral 0.5. "mod-reverse" shows, drags and prints the amount with the
// opposite sign.
//
// WithFeedback draws the value of the binding titled "feedback" as a marker
// and repaints only the marker's old and new areas when it changes.
#include "LookAndFeel/AColour.h"
#include "Params/XmlDocument.h"
#include "actions/ModulationManagerDest.h"
#include "widgets/sliders/FeatureSupport.h"
#include "widgets/sliders/SliderFeatures.h"
#include "widgets/sliders/SliderSkin.h"

#include "CException.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <string>

namespace Norvane::JuceNorvaneLib {

namespace SliderFeatureSupport {

// The amount text with its sign turned: a leading "-" goes, a number above
// zero gets one; zero and texts without a number stay as they are.
inline std::string ReverseSignText(const std::string& text)
{
    if (text.empty())
        return text;
    if (text.front() == '-')
        return text.substr(1);
    if (std::strtod(text.c_str(), nullptr) > 0.0)
        return "-" + text;
    return text;
}

} // namespace SliderFeatureSupport

template <typename Derived>
class WithModulationDisplay : public SliderFeature<WithModulationDisplay<Derived>, Derived>,
                              public ModulationManagerDest {
  public:
    static inline const std::string kModColor = "mod-color";
    static inline const std::string kModAmountClick = "mod-amount-click";
    static inline const std::string kModBaseClick = "mod-base-click";
    static inline const std::string kModReverse = "mod-reverse";
    static inline const std::string kModAmount = "mod-amount";
    static inline const std::string kHasModulation = "HasModulation";

    // 1/375 of the amount's range per pixel.
    static constexpr float kAmountSensitivity = 0.0026666666f;

    WithModulationDisplay() = default;
    WithModulationDisplay(const WithModulationDisplay&) = delete;
    WithModulationDisplay& operator=(const WithModulationDisplay&) = delete;
    ~WithModulationDisplay()
    {
        if (mRegistry)
            mRegistry->UnregisterSignal(kHasModulation, &mHasModulation);
    }

    void Init(const DeclarativeUI::XmlNode* node, const std::string& name, DeclarativeUI::UIBuilder& builder,
              const DeclarativeUI::ParametersAttributes& params)
    {
        using namespace DeclarativeUI;
        Derived& slider = this->GetSlider();
        UIBuilderContext& context = builder.GetContext();
        const XmlNode* style = SliderSkin::StyleOf(node, builder);
        mModColour = AColour::GetOptionalColourAttribute(kModColor, node, style, mModColour, context.mConstants);
        mModAmountClick = ReadMouseModifierAttribute(kModAmountClick, node, style, mModAmountClick, builder);
        mModBaseClick = ReadMouseModifierAttribute(kModBaseClick, node, style, mModBaseClick, builder);
        mModAmountParamIdx = SliderFeatureSupport::TitledBindingIndex(params, kModAmount, slider);
        if (mModAmountParamIdx == -1)
            throw CException("(" + name + ") : WithModulationDisplay requires a multiple-param with title \"" +
                                 kModAmount + "\" ",
                             SliderSkin::kFeaturesSource, 387);
        if (const XmlAttribute* reverse = FindAttribute(kModReverse, node, style))
            mModReverse = XmlTools::ReadBoolAttribute(reverse, kModReverse, &context.mConstants);
        slider.template RegisterSignal<void(int)>(kHasModulation, &mHasModulation);
        mRegistry = &slider;
    }

    // ------------------------------------------------------------ destination
    int GetModAmountParamIdx() const override { return mModAmountParamIdx; }
    float GetNeutralModAmount() const override { return 0.5f; }
    void ShowModAmount(bool show) override
    {
        if (show == mModulationActive)
            return;
        mModulationActive = show;
        this->GetSlider().repaint();
        EmitHasModulation();
    }

    // ------------------------------------------------------------ hooks
    void Paint(juce::Graphics& g)
    {
        if (!mModulationActive)
            return;
        const float amount = Amount();
        if (amount == 0.0f)
            return;
        Derived& slider = this->GetSlider();
        const juce::Colour overlay = SliderFeatureSupport::OverlayOf(slider, AmountId());
        slider.PaintValueRange(g, slider.GetNormalizedValue(-1), amount, mModColour, overlay);
    }

    // Never consumes; hands the event to the amount when the modifier rule says so.
    bool OnMouseEvent(SliderMouseEventKind, const juce::MouseEvent& event, int32_t& paramId)
    {
        if (!mModulationActive)
            return false;
        const int held = event.mods.getRawFlags();
        if ((mModAmountClick & ~held) != 0)
            return false;
        if ((mModBaseClick & ~held) == 0 && std::popcount(static_cast<unsigned>(mModBaseClick)) >=
                                                std::popcount(static_cast<unsigned>(mModAmountClick)))
            return false;
        const int32_t amountId = AmountId();
        if (amountId != -1)
            paramId = amountId;
        return false;
    }

    float GetCustomSensitivity(const juce::MouseEvent& event, int32_t paramId)
    {
        if (!mModulationActive || paramId != AmountId())
            return SliderComposition::kNoSensitivity;
        if (SliderFeatureSupport::FineModifier(event))
            return mModReverse ? -SliderComposition::kNoSensitivity : SliderComposition::kNoSensitivity;
        return mModReverse ? -kAmountSensitivity : kAmountSensitivity;
    }

    void UpdateViewFromModel(int32_t paramId)
    {
        if (!mModulationActive || paramId != AmountId())
            return;
        this->GetSlider().repaint();
        EmitHasModulation();
    }

    std::string GetTooltipText()
    {
        if (!mModulationActive)
            return {};
        Derived& slider = this->GetSlider();
        const int32_t amountId = AmountId();
        std::string value = slider.GetParamValueText(amountId);
        if (mModReverse)
            value = SliderFeatureSupport::ReverseSignText(value);
        return slider.GetParamName(amountId) + ": " + value;
    }

    bool IsModulationActive() const { return mModulationActive; }
    // Parameter id of the amount binding; -1 without one.
    int32_t AmountId() const { return SliderFeatureSupport::BindingId(this->GetSlider(), mModAmountParamIdx); }
    // The amount as a signed length of GUI position, 0 at the neutral value.
    float Amount()
    {
        Derived& slider = this->GetSlider();
        const float amount = (slider.GetNormalizedValue(AmountId()) - 0.5f) * 2.0f;
        return mModReverse ? -amount : amount;
    }

    juce::Colour mModColour{0xffe88723u};
    int mModAmountParamIdx = 0;
    int mModAmountClick = 0;
    int mModBaseClick = kModifierShift;
    bool mModReverse = false;
    DeclarativeUI::Signal<void(int)> mHasModulation;

  private:
    void EmitHasModulation()
    {
        const bool modulated = mModulationActive && this->GetSlider().GetNormalizedValue(AmountId()) != 0.5f;
        mHasModulation(modulated ? 1 : 0);
    }

    bool mModulationActive = false;
    // The table the signal is registered in, told when the feature goes.
    DeclarativeUI::Signals* mRegistry = nullptr;
};

template <typename Derived> class WithFeedback : public SliderFeature<WithFeedback<Derived>, Derived> {
  public:
    static inline const std::string kFeedback = "feedback";
    static inline const std::string kFeedbackColor = "feedback-color";
    static inline const std::string kFeedbackReverse = "feedback-reverse";

    void Init(const DeclarativeUI::XmlNode* node, const std::string&, DeclarativeUI::UIBuilder& builder,
              const DeclarativeUI::ParametersAttributes& params)
    {
        using namespace DeclarativeUI;
        UIBuilderContext& context = builder.GetContext();
        const XmlNode* style = SliderSkin::StyleOf(node, builder);
        mFeedbackColour =
            AColour::GetOptionalColourAttribute(kFeedbackColor, node, style, mFeedbackColour, context.mConstants);
        if (const XmlAttribute* reverse = FindAttribute(kFeedbackReverse, node, style))
            mFeedbackReverse = XmlTools::ReadBoolAttribute(reverse, kFeedbackReverse, &context.mConstants);
        mFeedbackParamIdx = SliderFeatureSupport::TitledBindingIndex(params, kFeedback, this->GetSlider());
    }

    void Paint(juce::Graphics& g)
    {
        if (mFeedbackParamIdx == -1)
            return;
        this->GetSlider().PaintThumb(g, Position(), mFeedbackColour, juce::Colour(0x00ffffffu));
    }

    void UpdateViewFromModel(int32_t paramId)
    {
        if (mFeedbackParamIdx == -1 || paramId != SliderFeatureSupport::BindingId(this->GetSlider(), mFeedbackParamIdx))
            return;
        const float position = Position();
        if (position < mFeedbackValue || position > mFeedbackValue) {
            this->GetSlider().RepaintValueArea(mFeedbackValue, position);
            mFeedbackValue = position;
        }
    }

    juce::Colour mFeedbackColour{0xffff0000u};
    int mFeedbackParamIdx = 0;
    float mFeedbackValue = -1.0f;
    bool mFeedbackReverse = false;

  private:
    float Position() const
    {
        const float position = SliderFeatureSupport::BindingPosition(this->GetSlider(), mFeedbackParamIdx);
        return mFeedbackReverse ? 1.0f - position : position;
    }
};

} // namespace Norvane::JuceNorvaneLib
