#pragma once
// Watches the visibility of an ordered list of components
// ("multicomponentlistener", one "smartcomponent" child with a "title" per
// component; an array element repeats its children per item): whenever one
// of them is shown or hidden, the signal "sendfirstvisible" carries the list
// index of the first one whose own visible flag is set (nothing when none
// is). Skins drive a selector or a tab indicator from a set of alternative
// panels with it.
//
// Once any watched component is destroyed the listener drops its whole list
// and stays silent for good. Message thread only.
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/Signals.h"
#include "DeclarativeUI/UIBuilderContext.h"

#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class MultiComponentListener : public DeclarativeUI::ISmartComponentListener,
                               public DeclarativeUI::Signals,
                               public DeclarativeUI::Slots {
  public:
    // Throws CException on a skin error. The caller owns the result.
    static MultiComponentListener* Create(const DeclarativeUI::XmlNode* node, const std::string& name,
                                          DeclarativeUI::UIBuilderContext& context);

    explicit MultiComponentListener(const std::string& name);
    ~MultiComponentListener() override;

    // Appends the component to the list and listens to it.
    void AddComponent(DeclarativeUI::SmartComponent* component);
    void SendFirstVisible();

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override {}
    void onSmartComponentVisibilityChanged(DeclarativeUI::SmartComponent* component, bool showing) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    size_t GetComponentCount() const { return mComponents.size(); }
    DeclarativeUI::SmartComponent* GetComponent(size_t index) const { return mComponents.at(index).Get(); }

  private:
    std::vector<WatchedPointer<DeclarativeUI::SmartComponent>> mComponents;
    DeclarativeUI::Signal<void(int)> mSendFirstVisible;
};

} // namespace Norvane::JuceNorvaneLib
