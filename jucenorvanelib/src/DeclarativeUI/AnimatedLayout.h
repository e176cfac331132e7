#pragma once
// Action "animated-layout": a layout whose re-stacking slides the items to
// their new places. When an item is shown, hidden or resized the items after
// it glide along the main axis over mTimeMs; a container that has to shrink
// keeps its size until the glide ends, one that grows takes its size at once.
// The first item never glides. While the interface is built every placement
// is immediate.
//
// A "smartcomponent" child with "time-ms" and "nb-step" sets the timing of
// the whole layout. Message thread only.
#include "DeclarativeUI/ComponentAnimator.h"

namespace Norvane::JuceNorvaneLib {

class AnimatedLayout : public GlidingLayout {
  public:
    AnimatedLayout(const std::string& name, LayoutAttributes attributes);
    ~AnimatedLayout() override;

    static AnimatedLayout* Create(DeclarativeUI::XmlNode* element, const std::string& name,
                                  DeclarativeUI::UIBuilderContext& context);

    bool onSmartComponentVisibilityChanging(DeclarativeUI::SmartComponent* component, bool visible) override;
    void ResizeLayout(DeclarativeUI::SmartComponent* trigger) override;
    void SetItemBounds(DeclarativeUI::SmartComponent* component, int x, int y, int width, int height) override;
};

} // namespace Norvane::JuceNorvaneLib
