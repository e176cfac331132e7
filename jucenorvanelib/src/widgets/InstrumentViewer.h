#pragma once
// A scrolling view of one of its own skin children ("instrument-viewer"): the
// attached component (named by "attached_comp", typically a whole instrument
// panel) is shown inside a viewport instead of directly. With
// "fit-instrument" (on by default) the attached component is kept as large
// as the extent of its visible children, so that showing or hiding parts of
// the panel grows or shrinks the scrollable area. The viewer neither scales
// nor draws the attached component itself.
//
// The attached component stays in the viewer's child list, which owns and
// deletes it; the viewport only shows it and lets it go first.
//
// Message thread only.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilder.h"

#include <memory>
#include <string>

namespace Norvane::JuceNorvaneLib {

class InstrumentViewer : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener {
  public:
    InstrumentViewer(const std::string& name, const std::string& attachedName, bool fit);
    ~InstrumentViewer() override;

    // "instrument-viewer": "attached_comp" and "fit-instrument", on the element itself.
    static InstrumentViewer* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                    DeclarativeUI::UIBuilder& builder);

    void UpdateAfterChildrenLoading() override;
    void ResizeSmartComponent() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentResized(DeclarativeUI::SmartComponent* component) override;
    bool onSmartComponentVisibilityChanging(DeclarativeUI::SmartComponent* component, bool visible) override;

    // With fit on: the attached component takes the largest right and bottom
    // edges of its visible children and of the one about to be shown.
    void FitAttachedComponent(const DeclarativeUI::SmartComponent* showing);

    DeclarativeUI::SmartComponent* GetAttachedComponent() const;
    juce::Viewport& GetViewport() { return mViewport; }
    bool Fits() const { return mFit; }

  private:
    juce::Viewport mViewport{"Viewport"};
    std::string mAttachedName;
    DeclarativeUI::SmartComponent* mAttached = nullptr;
    LifeWatch mAttachedLife;
    bool mFit;
    bool mFitting = false;
};

} // namespace Norvane::JuceNorvaneLib
