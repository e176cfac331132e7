/*
 * Computes drag sensitivity from the slider's current value. Init reads the skin keys once and
 * builds the mapping; GetCustomSensitivity then reads the value afresh at each call, turns it into
 * a curve position and looks up the sensitivity. SliderComposer takes the first feature answer
 * other than 1000, so a feature listed earlier can take precedence over this one.
 */
#pragma once
// WithMappedSensitivity: the drag sensitivity follows a knob curve over the
// value (or, bipolar, over the value's distance from the parameter's
// default), between a minimum and a maximum; Ctrl or the right button divide
// it by sixteen. It replaces ISlider's own sensitivity rules in every drag.
//
// Message thread only.
#include "widgets/sliders/FeatureSupport.h"
#include "widgets/sliders/SliderFeatures.h"
#include "widgets/sliders/SliderSkin.h"

#include "Params/XmlDocument.h"
#include "math/mapping/Mapping.h"
#include "math/mapping/PotardMappingUtils.h"

#include <string>

namespace Norvane::JuceNorvaneLib {

template <typename Derived>
class WithMappedSensitivity : public SliderFeature<WithMappedSensitivity<Derived>, Derived> {
  public:
    static inline const std::string kMinKey = "min-sensitivity";
    static inline const std::string kMaxKey = "max-sensitivity";
    static inline const std::string kMappingKey = "sensitivity-mapping";
    static inline const std::string kBipolarKey = "bipolar-sensitivity";

    void Init(const DeclarativeUI::XmlNode* node, const std::string& name, DeclarativeUI::UIBuilder& builder,
              const DeclarativeUI::ParametersAttributes&)
    {
        const DeclarativeUI::XmlNode* style = SliderSkin::StyleOf(node, builder);
        // Throws, so Init stops before the mapping is replaced.
        const auto fail = [&name](const char* text, int line) {
            throw CException("(" + name + ") WithMappedSensitivity: " + text, SliderSkin::kFeaturesSource, line);
        };
        // Both limits default to 0.004, so without the two keys the curve has equal ends.
        const float minimum = SliderFeatureSupport::ReadFloat(kMinKey, node, style, 0.004, builder);
        // Written as a negation so that a NaN is rejected along with zero and negative numbers.
        if (!(minimum > 0.0f))
            fail("Invalid min sensitivity", 800);
        const float maximum = SliderFeatureSupport::ReadFloat(kMaxKey, node, style, 0.004, builder);
        if (!(maximum > 0.0f))
            fail("Invalid max sensitivity", 804);
        const std::string curve =
            DeclarativeUI::GetStringAttribute(kMappingKey, node, style, "linear", builder.GetContext().mConstants);
        mSensitivityMapping = MappingTools::Mapping(minimum, maximum, -1, -1, MappingTools::GetPotardMapping(curve));
        mBipolarSensitivity = false;
        if (const DeclarativeUI::XmlAttribute* bipolar = DeclarativeUI::FindAttribute(kBipolarKey, node, style))
            mBipolarSensitivity = XmlTools::ReadBoolAttribute(bipolar, kBipolarKey, &builder.GetContext().mConstants);
    }

    float GetCustomSensitivity(const juce::MouseEvent& event, int32_t paramId)
    {
        Derived& slider = this->GetSlider();
        const float value = slider.GetNormalizedValue(paramId);
        float position = value;
        // The distance needs a default value to start from; a parameter that is not resetable uses
        // its plain value even in bipolar mode.
        if (mBipolarSensitivity && slider.GetParameterController(paramId).IsResetable()) {
            const float origin = slider.GetParamDefaultValue(paramId);
            // Each side is scaled by its own length, so both ends of the range reach position 1.
            // With a default of 0.25, the values 0.625 (0.375 / 0.75) and 0.125 (0.125 / 0.25)
            // both give 0.5.
            position = value >= origin ? (value - origin) / (1.0f - origin) : (origin - value) / origin;
        }
        float sensitivity = mSensitivityMapping.PositionToValue(position);
        // Applied after the curve, so the fine step can go below the configured minimum: 0.004
        // becomes 0.00025.
        if (SliderFeatureSupport::FineModifier(event))
            sensitivity *= 0.0625f;
        return sensitivity;
    }

    // Features are default-constructed before Init runs, so the mapping needs a complete initial
    // state here.
    MappingTools::Mapping mSensitivityMapping{0.0f, 1.0f, -1, -1, MappingTools::GetPotardMapping("linear")};
    bool mBipolarSensitivity = false;
};

} // namespace Norvane::JuceNorvaneLib
