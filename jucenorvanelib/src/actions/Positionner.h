#pragma once
// Keeps one component glued to a side of a reference component
// ("positionner"): above it, below it, to its left or right, or over the last
// item of a filled list ("replacelast"). It follows the reference when that
// moves or changes its visibility (a resize alone does not move it), can take
// the reference's width or height, and mirrors the reference's visibility
// unless told otherwise. The slot "reposition" places it on demand; nothing
// is placed at construction.
//
// Both components are expected to share a parent. Once either is deleted the
// positioner forgets both and does nothing more. Message thread only.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/Signals.h"
#include "DeclarativeUI/UIBuilderContext.h"

#include <cstdint>
#include <string>

namespace Norvane::JuceNorvaneLib {

struct PositionnerParams {
    enum Direction : int32_t { kTop = 0, kBottom = 1, kLeft = 2, kRight = 3, kReplaceLast = 4 };

    int32_t mDirection = kTop;
    // A fraction of the moved component's own size along the direction.
    float mOffset = 0.0f;
    // Take the reference's width (top, bottom) or height (left, right).
    bool mAdaptSize = false;
    bool mAdaptVisibility = true;
};

class Positionner : public DeclarativeUI::ISmartComponentListener, public DeclarativeUI::Slots {
  public:
    // Throws CException on a skin error. The caller owns the result.
    static Positionner* Create(const DeclarativeUI::XmlNode* node, const std::string& name,
                               DeclarativeUI::UIBuilderContext& context);

    Positionner(const std::string& name, DeclarativeUI::SmartComponent* component,
                DeclarativeUI::SmartComponent* reference, const PositionnerParams& params);
    ~Positionner() override;

    void Reposition();

    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentMoved(DeclarativeUI::SmartComponent* component) override;
    void onSmartComponentVisibilityChanged(DeclarativeUI::SmartComponent* component, bool showing) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    const PositionnerParams& GetParams() const { return mParams; }
    DeclarativeUI::SmartComponent* GetComponent() const { return mComponent.Get(); }
    DeclarativeUI::SmartComponent* GetReference() const { return mReference.Get(); }

  private:
    WatchedPointer<DeclarativeUI::SmartComponent> mComponent;
    WatchedPointer<DeclarativeUI::SmartComponent> mReference;
    PositionnerParams mParams;
};

} // namespace Norvane::JuceNorvaneLib
