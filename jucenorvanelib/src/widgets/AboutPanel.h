#pragma once
// The about box ("aboutpanel"): an overlay over the whole window that closes
// on a click, on its content or beside it, and on Escape. Once its children
// exist it fills the empty texts of its children "<name>_Version",
// "<name>_Name", "<name>_BuildArch" and "<name>_BuildTime" (searched through
// its whole subtree) with the product's version texts; a text the skin sets
// stays. The builder opens the panel called "AboutPanel" when the host asks
// for the about box.
//
// Message thread only.
#include "widgets/ATopLevelComponent.h"

#include <string>

namespace Norvane::JuceNorvaneLib {

class AboutPanel : public ATopLevelComponent {
  public:
    explicit AboutPanel(const std::string& name);
    ~AboutPanel() override;

    void UpdateAfterChildrenLoading() override;
    // A click anywhere on the panel, on its content or on the darkened window around it, closes it.
    void mouseUp(const juce::MouseEvent& event) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;

    DeclarativeUI::SmartComponent* GetContent() const { return mContent.Get(); }
    DeclarativeUI::SmartComponent* GetScrollableContent() const { return mScrollableContent.Get(); }

  private:
    WatchedPointer<DeclarativeUI::SmartComponent> mContent;
    WatchedPointer<DeclarativeUI::SmartComponent> mScrollableContent;
};

} // namespace Norvane::JuceNorvaneLib
