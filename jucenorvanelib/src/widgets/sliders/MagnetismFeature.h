#pragma once
// WithMagnetism: zones of the drag travel ("zone" child elements of the
// slider) where the dragged position yields the zone's value instead of
// itself: a constant zone holds one value over a stretch, a ranged zone
// rescales its stretch, a punctual zone catches one exact position. Each zone
// may carry a tooltip template whose "{...}" fields are expressions over
// "nval" (the value) and "zval" (the place of the value inside the zone).
//
// Message thread only.
#include "widgets/sliders/SliderFeatures.h"

#include "CLog.h"

#include <functional>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

// Positions ("from", "to") and values ("val-from", "val-to") in normalised units.
struct MagneticZone {
    float mFrom = 0.0f;
    float mTo = 0.0f;
    float mValFrom = 0.0f;
    float mValTo = 0.0f;
    std::string mTooltip;

    bool IsPunctual() const { return mFrom == mTo; }
    bool IsConstant() const { return mValFrom == mValTo; }
};

namespace Magnetism {

// The zones of the element, sorted by "from" then "to". Throws CException on
// a zone the drag cannot use (reversed, punctual with two values, numbers
// that are missing, too big or not finite).
std::vector<MagneticZone> ReadZones(const DeclarativeUI::XmlNode* node, const std::string& zoneKey,
                                    const std::string& componentName, DeclarativeUI::UIBuilder& builder);
// The value a drag position gives: the first zone holding it, else the position.
float MapPositionToValue(const std::vector<MagneticZone>& zones, float position);
// The zone holding the value, else the nearest one (the lower on a tie); null
// only without zones.
const MagneticZone* FindZoneByValue(const std::vector<MagneticZone>& zones, float value);
// The value of a drag step from the value at its start.
float DragValue(const std::vector<MagneticZone>& zones, float startValue, float offset);
// The template with each "{...}" field replaced by its value, formatted by
// format. False when a field does not evaluate; the text is then partial.
bool ExpandTooltip(const std::string& text, double nval, double zval, const std::function<std::string(float)>& format,
                   std::string& expanded);

} // namespace Magnetism

template <typename Derived> class WithMagnetism : public SliderFeature<WithMagnetism<Derived>, Derived> {
  public:
    static inline const std::string kZoneKey = "zone";

    void Init(const DeclarativeUI::XmlNode* node, const std::string& name, DeclarativeUI::UIBuilder& builder,
              const DeclarativeUI::ParametersAttributes&)
    {
        // The zone text falls back to the standard text by itself.
        this->GetSlider().mShowStandardTooltip = false;
        mComponentName = name;
        mZones = Magnetism::ReadZones(node, kZoneKey, name, builder);
    }

    float ComputeValue(float startValue, float offset, int32_t)
    {
        return Magnetism::DragValue(mZones, startValue, offset);
    }

    std::string GetTooltipText()
    {
        Derived& slider = this->GetSlider();
        const float value = slider.GetNormalizedValue(-1);
        const MagneticZone* zone = Magnetism::FindZoneByValue(mZones, value);
        if (!zone || zone->mTooltip.empty())
            return slider.DeclarativeUI::IViewControlled::GetTooltipText();
        const float zval =
            zone->mValTo != zone->mValFrom ? (value - zone->mValFrom) / (zone->mValTo - zone->mValFrom) : 1.0f;
        std::string text;
        if (!Magnetism::ExpandTooltip(
                zone->mTooltip, value, zval, [&slider](float v) { return slider.FormatScaledValue(v); }, text)) {
            NV_LOG("gui", kLogError, mComponentName, "Failed to evaluate expression ", zone->mTooltip);
            return slider.DeclarativeUI::IViewControlled::GetTooltipText();
        }
        return slider.GetDisplayName(-1) + ": " + text;
    }

    std::vector<MagneticZone> mZones;

  private:
    std::string mComponentName;
};

} // namespace Norvane::JuceNorvaneLib
