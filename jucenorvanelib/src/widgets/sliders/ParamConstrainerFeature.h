#pragma once
// WithParamConstrainer: a dragged value stays at or below the value of the
// parameter titled "constrain-upper" less a margin, and at or above the value
// of the one titled "constrain-lower" plus a margin. Only drags are limited;
// a drag of a bounding parameter itself is not. When the lower limit lies
// above the upper one, the lower one wins.
//
// Message thread only.
#include "widgets/sliders/FeatureSupport.h"
#include "widgets/sliders/SliderFeatures.h"
#include "widgets/sliders/SliderSkin.h"

#include <string>

namespace Norvane::JuceNorvaneLib {

template <typename Derived> class WithParamConstrainer : public SliderFeature<WithParamConstrainer<Derived>, Derived> {
  public:
    static inline const std::string kUpperMarginKey = "constrain-upper-margin";
    static inline const std::string kLowerMarginKey = "constrain-lower-margin";
    static inline const std::string kUpperTitle = "constrain-upper";
    static inline const std::string kLowerTitle = "constrain-lower";

    void Init(const DeclarativeUI::XmlNode* node, const std::string& name, DeclarativeUI::UIBuilder& builder,
              const DeclarativeUI::ParametersAttributes& params)
    {
        const DeclarativeUI::XmlNode* style = SliderSkin::StyleOf(node, builder);
        mUpperBindingIdx = SliderFeatureSupport::TitledBindingIndex(params, kUpperTitle, this->GetSlider());
        mLowerBindingIdx = SliderFeatureSupport::TitledBindingIndex(params, kLowerTitle, this->GetSlider());
        if (mUpperBindingIdx == -1 && mLowerBindingIdx == -1)
            throw CException("(" + name + ") WithParamConstrainer requires at least a multiple-param with title \"" +
                                 kUpperTitle + "\" or \"" + kLowerTitle + "\"",
                             SliderSkin::kFeaturesSource, 845);
        mUpperMargin = SliderFeatureSupport::ReadFloat(kUpperMarginKey, node, style, 0.0, builder);
        mLowerMargin = SliderFeatureSupport::ReadFloat(kLowerMarginKey, node, style, 0.0, builder);
    }

    void UpdateViewFromModel(int32_t paramId)
    {
        Derived& slider = this->GetSlider();
        const int32_t upperId = BoundId(mUpperBindingIdx);
        const int32_t lowerId = BoundId(mLowerBindingIdx);
        if (paramId == upperId)
            mUpperLimit = slider.GetNormalizedValue(upperId) - mUpperMargin;
        else if (paramId == lowerId)
            mLowerLimit = slider.GetNormalizedValue(lowerId) + mLowerMargin;
    }

    float ComputeValue(float startValue, float offset, int32_t paramId)
    {
        if (paramId == BoundId(mUpperBindingIdx) || paramId == BoundId(mLowerBindingIdx))
            return SliderComposition::kNoValue;
        float x = startValue + offset;
        if (!(x < mUpperLimit))
            x = mUpperLimit;
        if (!(x > mLowerLimit))
            x = mLowerLimit;
        return x;
    }

    int32_t mUpperBindingIdx = -1;
    int32_t mLowerBindingIdx = -1;
    float mUpperLimit = 1.0f;
    float mLowerLimit = 0.0f;
    float mUpperMargin = 0.0f;
    float mLowerMargin = 0.0f;

  private:
    int32_t BoundId(int32_t index) const
    {
        if (index == -1)
            return -1;
        return static_cast<int32_t>(this->GetSlider().GetParamIdFromIdx(index));
    }
};

} // namespace Norvane::JuceNorvaneLib
