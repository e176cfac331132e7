#pragma once
// What the behaviour features share when they read their skin keys.
#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/UIBuilderUtils.h"

#include <limits>
#include <string>

namespace Norvane::JuceNorvaneLib::SliderSkin {

// The bound of every number a feature keeps as a 32-bit float.
inline constexpr double kFloatMaximum = std::numeric_limits<float>::max();

// The attribute of the element (else of the style) as a float expression; the
// default when neither has it.
inline float ReadFeatureFloat(const std::string& key, const DeclarativeUI::XmlNode* node,
                              const DeclarativeUI::XmlNode* style, double defaultValue,
                              DeclarativeUI::UIBuilder& builder)
{
    return static_cast<float>(DeclarativeUI::GetDoubleAttribute(key, node, style, defaultValue,
                                                                builder.GetContext().mNumericConstants, kFloatMaximum));
}

} // namespace Norvane::JuceNorvaneLib::SliderSkin
