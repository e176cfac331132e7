/*
 * Turns "zone" child elements into a sorted list, then uses that list to bend a slider drag.
 * ReadZones runs first and rejects unusable zones, so the mapping functions divide by zone widths
 * without checking again. DragValue handles a drag step: FindZoneByValue picks the zone of the
 * start value, the value is turned back into a position, the offset is added there, and
 * MapPositionToValue gives the new value. ExpandTooltip is separate and fills a zone's text
 * template. Nothing is kept between calls; the caller owns the zones.
 */
#include "widgets/sliders/MagnetismFeature.h"

#include "widgets/sliders/FeatureSupport.h"
#include "widgets/sliders/SliderSkin.h"

#include "ArithmeticExpression.h"
#include "CException.h"

#include <algorithm>
#include <cmath>

namespace Norvane::JuceNorvaneLib::Magnetism {

using namespace DeclarativeUI;

namespace {

// "val" at this value counts as absent.
constexpr double kNoValue = -100.0;

[[noreturn]] void Fail(const std::string& componentName, const std::string& text, int line)
{
    throw CException("(" + componentName + ") WithMagnetism: " + text, SliderSkin::kFeaturesSource, line);
}

// A zone number that is not finite ("0/0", "-1/0") would poison every drag.
float Finite(double value, const char* key, const std::string& componentName)
{
    if (!std::isfinite(value))
        Fail(componentName, std::string("zone attribute '") + key + "' must be a finite number.", 580);
    return static_cast<float>(value);
}

float Mandatory(const char* key, const XmlNode* zone, const std::string& context, const std::string& componentName,
                UIBuilder& builder)
{
    return Finite(GetMandatoryDoubleAttribute(key, zone, nullptr, builder.GetContext().mNumericConstants, context,
                                              SliderFeatureSupport::kFloatMaximum),
                  key, componentName);
}

} // namespace

std::vector<MagneticZone> ReadZones(const XmlNode* node, const std::string& zoneKey, const std::string& componentName,
                                    UIBuilder& builder)
{
    std::vector<MagneticZone> zones;
    UIBuilderContext& context = builder.GetContext();
    const std::string where = "zone (" + componentName + ")";
    for (const XmlNode* zone = node->first_node(zoneKey.c_str()); zone; zone = zone->next_sibling(zoneKey.c_str())) {
        MagneticZone read;
        read.mFrom = Mandatory("from", zone, where, componentName, builder);
        read.mTo = Mandatory("to", zone, where, componentName, builder);
        // Cast to float before the comparison so that both sides have the same type. A NaN differs
        // from kNoValue too, so it reaches Finite and throws.
        const float value = static_cast<float>(GetDoubleAttribute(
            "val", zone, nullptr, kNoValue, context.mNumericConstants, SliderFeatureSupport::kFloatMaximum));
        if (value != static_cast<float>(kNoValue)) {
            // Equal ends make IsConstant true, and "val-from" and "val-to" are then not read at
            // all.
            read.mValFrom = read.mValTo = Finite(value, "val", componentName);
        } else {
            read.mValFrom = Mandatory("val-from", zone, where, componentName, builder);
            read.mValTo = Mandatory("val-to", zone, where, componentName, builder);
        }
        // One exact position can give only one value.
        if (read.IsPunctual() && !read.IsConstant())
            Fail(componentName, "punctual zone can't have a val-from and a val-to", 577);
        if (read.mFrom > read.mTo)
            Fail(componentName, "zone attribute 'to' must be greater than attribute 'from'.", 579);
        read.mTooltip = GetStringAttribute("tooltip", zone, nullptr, "", context.mConstants);
        zones.push_back(std::move(read));
    }
    // Lookups take the first match, so this order decides overlaps. With zones 0.5 to 0.5 and 0.5
    // to 0.7, the punctual one sorts first and catches 0.5, while 0.6 falls to the other.
    std::sort(zones.begin(), zones.end(), [](const MagneticZone& a, const MagneticZone& b) {
        return a.mFrom < b.mFrom || (a.mFrom == b.mFrom && a.mTo < b.mTo);
    });
    return zones;
}

float MapPositionToValue(const std::vector<MagneticZone>& zones, float position)
{
    for (const MagneticZone& zone : zones) {
        // The start belongs to the zone and the end does not, so zones that touch do not compete
        // for the shared position. The equality test is what lets a punctual zone match.
        if (zone.mFrom != position && !(zone.mFrom < position && position < zone.mTo))
            continue;
        if (zone.IsPunctual() || zone.IsConstant())
            return zone.mValFrom;
        // Linear rescale; the divisor is above zero because punctual zones have returned already.
        // A zone from 0.2 to 0.6 with values 0 to 1 turns position 0.3 into 0.25.
        return zone.mValFrom + (position - zone.mFrom) / (zone.mTo - zone.mFrom) * (zone.mValTo - zone.mValFrom);
    }
    return position;
}

const MagneticZone* FindZoneByValue(const std::vector<MagneticZone>& zones, float value)
{
    for (const MagneticZone& zone : zones)
        if (zone.mValFrom == value || (zone.mValFrom < value && value < zone.mValTo))
            return &zone;
    // No zone holds the value, so look for neighbours in list order: the last zone starting below
    // it against one starting above. With constant zones at 0.2 and 0.8, value 0.4 gives the first
    // and 0.6 the second.
    const MagneticZone* below = nullptr;
    for (const MagneticZone& zone : zones) {
        if (zone.mValFrom < value) {
            below = &zone;
            continue;
        }
        if (!below || std::abs(zone.mValFrom - value) < std::abs(value - below->mValTo))
            return &zone;
    }
    return below;
}

float DragValue(const std::vector<MagneticZone>& zones, float startValue, float offset)
{
    // The pointer refers into zones and is null only when the list is empty; the result is then
    // startValue + offset.
    const MagneticZone* zone = FindZoneByValue(zones, startValue);
    float position = startValue;
    if (zone) {
        // The inverse of MapPositionToValue. A constant value does not tell where in the stretch
        // the drag stood, so the middle is taken: for 0.4 to 0.6 holding 0.5, an offset of 0.05
        // stays at 0.5, and 0.2 leaves the zone and gives 0.7.
        if (zone->IsPunctual())
            position = zone->mFrom;
        else if (zone->IsConstant())
            position = (zone->mFrom + zone->mTo) * 0.5f;
        else
            position = zone->mFrom +
                       (startValue - zone->mValFrom) / (zone->mValTo - zone->mValFrom) * (zone->mTo - zone->mFrom);
    }
    return MapPositionToValue(zones, position + offset);
}

bool ExpandTooltip(const std::string& text, double nval, double zval, const std::function<std::string(float)>& format,
                   std::string& expanded)
{
    expanded = text;
    const ArithmeticExpression::Constants variables = {{"nval", nval}, {"zval", zval}};
    size_t open = expanded.find('{');
    // Searching from the opening brace skips a stray "}" before it. An unclosed "{" ends the loop
    // and stays in the text, and the call still succeeds.
    size_t close = open == std::string::npos ? std::string::npos : expanded.find('}', open);
    while (open != std::string::npos && close != std::string::npos) {
        std::string field;
        try {
            field = format(static_cast<float>(
                ArithmeticExpression::evaluate(expanded.substr(open + 1, close - open - 1), variables)));
        } catch (const CException&) {
            return false;
        }
        expanded.replace(open, close - open + 1, field);
        // Resume after the inserted text, so braces produced by format are not evaluated as
        // another field.
        open = expanded.find('{', open + field.size());
        close = open == std::string::npos ? std::string::npos : expanded.find('}', open);
    }
    return true;
}

} // namespace Norvane::JuceNorvaneLib::Magnetism
