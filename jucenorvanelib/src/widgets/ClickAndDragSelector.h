#pragma once
// Paints values across a group of widgets with one gesture (action
// "click_and_drag_selector"): press on one button of the group and drag over
// the others, and each button the pointer crosses takes the first one's
// state; press on a slider and drag over its neighbours, and each slider the
// pointer reaches jumps to the pointer's position. A drag that wanders off
// the row (or column) keeps finding the sliders of the row it started in;
// with Shift it keeps feeding the last slider reached.
//
// Skin: "parent-name" (the component the members are found in) and one
// "children" child per member with its "component" name; the element takes
// part in the builder's alias expansion. Every member must report its clicks
// on the press. Invisible: a listener of its members. Message thread only.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/LifeToken.h"
#include "DeclarativeUI/UIBuilderContext.h"

#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class SmartComponent;
class UIBuilder;
} // namespace DeclarativeUI

class Slider;

class ClickAndDragSelector : public DeclarativeUI::ISmartComponentListener {
  public:
    ClickAndDragSelector(const std::string& name, DeclarativeUI::SmartComponent* parent);
    ~ClickAndDragSelector() override;

    // Throws CException for a missing parent or member, or a member that does not fire on press.
    static ClickAndDragSelector* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                        DeclarativeUI::UIBuilder& builder);
    // Throws CException unless the member reports clicks on the press.
    void AddChild(DeclarativeUI::SmartComponent* member);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseUp(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;

    size_t GetMemberCount() const { return mMembers.size(); }
    float GetValue() const { return mValue; }
    bool IsHandingOver() const { return mHandingOver; }

  private:
    WatchedPointer<DeclarativeUI::SmartComponent> mParent;
    std::vector<WatchedPointer<DeclarativeUI::SmartComponent>> mMembers;
    bool mHandingOver = false;
    float mValue = -1.0f;
    WatchedPointer<Slider> mCurrentSlider;
};

} // namespace Norvane::JuceNorvaneLib
