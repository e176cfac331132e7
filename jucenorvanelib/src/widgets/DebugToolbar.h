#pragma once
// The strip a skin developer sees over the interface while editing a skin:
// the component mover's row of fields, and the buttons "Save" and "Rebuild",
// whose clicks go to the listener (the view that shows the toolbar). The view
// shows it when the skin's shared components hold "debugtoolbar"; the toolbar
// is not built from skin attributes.
//
// Message thread only.
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/SmartComponentMover.h"

#include <memory>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class Button;

class DebugToolbar : public DeclarativeUI::SmartComponent {
  public:
    static constexpr const char* kName = "Debug Toolbar";
    static constexpr const char* kMoverName = "Component Mover";
    static constexpr int kWidth = 1000;
    static constexpr int kHeight = 30;
    static constexpr int kFirstButtonX = 550;
    static constexpr int kButtonWidth = 100;
    static constexpr int kButtonStep = 102;

    DebugToolbar();
    ~DebugToolbar() override;

    // Rebuilds the two buttons "Save_Button" and "Rebuild_Button" for the
    // listener; none leaves the toolbar without buttons.
    void SetListener(DeclarativeUI::ISmartComponentListener* listener);
    DeclarativeUI::ISmartComponentListener* GetListener() const { return mListener.Get(); }

    DeclarativeUI::SmartComponentMover& GetComponentMover() { return mMover; }
    const std::vector<std::unique_ptr<Button>>& GetButtons() const { return mButtons; }

  private:
    void AddButton(const std::string& label);
    void RemoveButtons();

    WatchedPointer<DeclarativeUI::ISmartComponentListener> mListener;
    std::vector<std::unique_ptr<Button>> mButtons;
    DeclarativeUI::SmartComponentMover mMover;
};

} // namespace Norvane::JuceNorvaneLib
