#pragma once
// An invisible component ("gui-loaded-notifier") that announces, through its
// signal "GUILoaded", that the whole screen has been built: the builder calls
// InitAfterAllGUILoaded on every component once the last one exists, so
// whatever the skin connects to the signal finds every component in place.
// Message thread only.
#include "DeclarativeUI/SmartComponent.h"

#include <string>

namespace Norvane {

class GUILoadedNotifier : public JuceNorvaneLib::DeclarativeUI::SmartComponent {
  public:
    explicit GUILoadedNotifier(const std::string& name);
    ~GUILoadedNotifier() override;

    void InitAfterAllGUILoaded(JuceNorvaneLib::DeclarativeUI::SmartComponent* rootView) override;

    JuceNorvaneLib::DeclarativeUI::Signal<void()> guiLoaded;
};

} // namespace Norvane
