#pragma once
// Lets one component, the mask, catch the mouse for widgets that lie under it
// ("mouse_dispatcher": "mask-name", and "smartcomponent" children with
// "title" and "event_type"). The mask's clicks, releases and drags go on to
// the targets by button: right-button events to the targets declared
// "right_click", left-button events to all others; an event with neither
// button is not forwarded. The event is passed unchanged, in the mask's
// coordinates. A drag brings each target to the front for the event and the
// mask back on top afterwards.
//
// The dispatcher holds the mask and the targets through their life watches:
// it forgets the mask when it goes, skips a target that went, and can be
// destroyed in either order. Message thread only.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/UIBuilderContext.h"

#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class MouseDispatcher : public DeclarativeUI::ISmartComponentListener {
  public:
    // Buttons of a target record.
    static constexpr int kRightButton = 0;
    static constexpr int kLeftButton = 1;

    struct DispatcherTarget {
        WatchedPointer<DeclarativeUI::SmartComponent> mComponent;
        int mButton = kLeftButton;
    };

    // Throws CException on a skin error. The caller owns the result.
    static MouseDispatcher* Create(const DeclarativeUI::XmlNode* node, const std::string& title,
                                   DeclarativeUI::UIBuilderContext& context);
    static void GetDispatcherTargets(const DeclarativeUI::XmlNode* node, DeclarativeUI::UIBuilderContext& context,
                                     MouseDispatcher& dispatcher);

    MouseDispatcher(const std::string& title, DeclarativeUI::SmartComponent* mask);
    ~MouseDispatcher() override;

    void AddTarget(DeclarativeUI::SmartComponent* component, int button);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseUp(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    DeclarativeUI::SmartComponent* GetMask() const { return mMaskComponent.Get(); }
    const std::vector<DispatcherTarget>& GetTargets() const { return mTargets; }

  private:
    enum class Kind { kDown, kUp, kDrag };
    void Dispatch(Kind kind, const juce::MouseEvent& event);
    void Forward(Kind kind, int button, const juce::MouseEvent& event);

    WatchedPointer<DeclarativeUI::SmartComponent> mMaskComponent;
    std::vector<DispatcherTarget> mTargets;
};

} // namespace Norvane::JuceNorvaneLib
