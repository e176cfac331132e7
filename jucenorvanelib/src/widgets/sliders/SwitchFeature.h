#pragma once
// WithSwitch: a hidden stop beyond one end of the slider's travel. The slider
// binds a second parameter titled "Switch"; pushing a drag past the switch
// end ("switch-on-min", the default, or "switch-on-max") by more than
// "switch-sensitivity" turns it on (1.0), and the slider then shows the
// "switch-img" picture instead of itself. Dragging back, a double-click or
// the wheel turns it off (0.0). When the switch parameter turns on from
// elsewhere, the main value moves to the switch end.
//
// Every write is made inside an edit of its parameter: a gesture's writes in
// the gesture's edits, a double-click's and a move to the switch end in
// pairs of their own.
//
// Message thread only.
#include "widgets/sliders/FeatureSupport.h"
#include "widgets/sliders/SliderFeatures.h"
#include "widgets/sliders/SliderSkin.h"

#include "Params/XmlDocument.h"
#include "xml_tools.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Norvane::JuceNorvaneLib {

template <typename Derived> class WithSwitch : public SliderFeature<WithSwitch<Derived>, Derived> {
  public:
    static inline const std::string kImageKey = "switch-img";
    static inline const std::string kSensitivityKey = "switch-sensitivity";
    static inline const std::string kOnMinKey = "switch-on-min";
    static inline const std::string kOnMaxKey = "switch-on-max";
    static inline const std::string kSwitchTitle = "Switch";

    void Init(const DeclarativeUI::XmlNode* node, const std::string& name, DeclarativeUI::UIBuilder& builder,
              const DeclarativeUI::ParametersAttributes& params)
    {
        using namespace DeclarativeUI;
        Derived& slider = this->GetSlider();
        UIBuilderContext& context = builder.GetContext();
        const XmlNode* style = SliderSkin::StyleOf(node, builder);
        if (const XmlAttribute* image = FindAttribute(kImageKey, node, style)) {
            const std::string written = XmlTools::AttributeValue(image);
            if (!slider.LoadImageStripAttribute(kImageKey, ResolveConstant(written, context.mConstants), false))
                throw CException("Can't find switch image " + written + " for component " + name,
                                 SliderSkin::kFeaturesSource, 942);
        }
        const XmlAttribute* onMin = FindAttribute(kOnMinKey, node, style);
        const XmlAttribute* onMax = FindAttribute(kOnMaxKey, node, style);
        if (onMin && onMax)
            throw CException("Can't have both switch-on-min & switch-on-max in Switch Slider " + name,
                             SliderSkin::kFeaturesSource, 950);
        if (onMin)
            mSwitchOnMin = XmlTools::ReadBoolAttribute(onMin, kOnMinKey, &context.mConstants);
        else if (onMax)
            mSwitchOnMin = !XmlTools::ReadBoolAttribute(onMax, kOnMaxKey, &context.mConstants);
        mSwitchSensitivity = SliderFeatureSupport::ReadFloat(kSensitivityKey, node, style, 0.15, builder);
        mSwitchParamIdx = SliderFeatureSupport::TitledBindingIndex(params, kSwitchTitle, slider);
        if (mSwitchParamIdx < 0)
            throw CException("Can't find switch parameter for component " + name, SliderSkin::kFeaturesSource, 963);
        // The first update names only the main parameter: a switch already on
        // (a preset, a reopened editor) shows as on from the start.
        mSwitchOn = slider.GetNormalizedValue(SwitchId()) > 0.0f;
        slider.mPaintBase = !mSwitchOn;
    }

    bool OnMouseEvent(SliderMouseEventKind kind, const juce::MouseEvent& event, int32_t& paramId)
    {
        if (paramId == SwitchId())
            return false;
        Derived& slider = this->GetSlider();
        switch (kind) {
        case MouseDown:
            mSwitchAnchor = Axis(event);
            return mSwitchOn;
        case MouseDrag:
            Drag(event, paramId);
            return true;
        case MouseDoubleClick:
            if (mSwitchOn) {
                mSwitchOn = false;
                slider.SetGuiValueInEdit(0.0f, SwitchId());
            }
            return false;
        case MouseWheelDrag: {
            const float current = slider.GetNormalizedValue(paramId);
            const float diff = slider.GetMouseDiff(event);
            if (!mSwitchOn) {
                const bool push = mSwitchOnMin ? current == 0.0f && diff <= 0.0f : current == 1.0f && diff > 0.0f;
                if (!push)
                    return false;
                SetSwitch(true, event);
                return true;
            }
            if (current == End())
                return false;
            SetSwitch(false, event);
            return true;
        }
        case MouseUp:
        default:
            return false;
        }
    }

    void UpdateViewFromModel(int32_t paramId)
    {
        if (mSwitchParamIdx < 0 || paramId != SwitchId())
            return;
        Derived& slider = this->GetSlider();
        mSwitchOn = slider.GetNormalizedValue(paramId) > 0.0f;
        if (mSwitchOn) {
            const int32_t painted = slider.GetPaintedParamId();
            if (slider.GetNormalizedValue(painted) != End())
                slider.SetGuiValueInEdit(End(), painted);
        }
        slider.mPaintBase = !mSwitchOn;
        slider.repaint();
    }

    void Paint(juce::Graphics& g)
    {
        Derived& slider = this->GetSlider();
        if (!mSwitchOn)
            return;
        if (const juce::Image* image = slider.GetImageAttribute(kImageKey); image && image->isValid())
            g.drawImage(*image, 0, 0, slider.getWidth(), slider.getHeight(), 0, 0, image->getWidth(),
                        image->getHeight());
    }

    bool mSwitchOn = false;
    bool mSwitchOnMin = true;
    int32_t mSwitchParamIdx = -1;
    float mSwitchSensitivity = 0.0f;
    float mSwitchAnchor = 0.0f;

  private:
    int32_t SwitchId() const
    {
        if (mSwitchParamIdx < 0)
            return -1;
        return static_cast<int32_t>(this->GetSlider().GetParamIdFromIdx(mSwitchParamIdx));
    }
    float End() const { return mSwitchOnMin ? 0.0f : 1.0f; }
    float Axis(const juce::MouseEvent& event) const
    {
        return static_cast<float>(this->GetSlider().mOrientation == 0 ? event.getScreenX() : event.getScreenY());
    }
    // Distance along the axis from the anchor, positive towards larger values.
    float Distance(const juce::MouseEvent& event) const
    {
        const float axis = Axis(event);
        return this->GetSlider().mOrientation == 0 ? axis - mSwitchAnchor : mSwitchAnchor - axis;
    }
    void SetSwitch(bool on, const juce::MouseEvent& event)
    {
        Derived& slider = this->GetSlider();
        mSwitchAnchor = Axis(event);
        mSwitchOn = on;
        // The gesture's edit of the switch, closed with the gesture's own.
        slider.EnsureGestureEdit(SwitchId());
        slider.SetGuiValue(on ? 1.0f : 0.0f, SwitchId());
        slider.mPaintBase = !on;
    }
    void Drag(const juce::MouseEvent& event, int32_t paramId)
    {
        Derived& slider = this->GetSlider();
        const float step = slider.GetSensitivity(event, paramId) * Distance(event);
        if (!mSwitchOn) {
            const float current = slider.GetNormalizedValue(paramId);
            const float value = std::clamp(current + step, 0.0f, 1.0f);
            if (value != End() || current != End()) {
                // A press made while the switch was on opened no edit.
                slider.EnsureGestureEdit(paramId);
                slider.SetGuiValue(value, paramId);
            } else if (std::abs(step) > mSwitchSensitivity) {
                SetSwitch(true, event);
            }
            if (value != current)
                mSwitchAnchor = Axis(event);
        } else {
            const float back = mSwitchOnMin ? step : -step;
            if (back > mSwitchSensitivity)
                SetSwitch(false, event);
        }
        slider.repaint();
    }
};

} // namespace Norvane::JuceNorvaneLib
