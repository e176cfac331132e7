#pragma once
// What the slider sources share when they read a skin element: the source
// names their errors carry and the element's predefined style.
#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/UIBuilderUtils.h"

#include "CException.h"

#include <string>

namespace Norvane::JuceNorvaneLib::SliderSkin {

inline constexpr const char* kSlidersSource = "jucenorvanelib/src/widgets/sliders/Sliders";
inline constexpr const char* kViewsSource = "jucenorvanelib/src/widgets/sliders/SliderViews";
inline constexpr const char* kFeaturesSource = "jucenorvanelib/src/widgets/sliders/SliderFeatures";

// The style the element's "predefined-style" names as written; null without one.
inline const DeclarativeUI::XmlNode* StyleOf(const DeclarativeUI::XmlNode* node, DeclarativeUI::UIBuilder& builder)
{
    return DeclarativeUI::GetPredefinedStyle(node->first_attribute("predefined-style"),
                                             builder.GetContext().mPredefinedStyles, {});
}

[[noreturn]] inline void ThrowViewError(const std::string& message, int line)
{
    throw CException(message, kViewsSource, line);
}

} // namespace Norvane::JuceNorvaneLib::SliderSkin
