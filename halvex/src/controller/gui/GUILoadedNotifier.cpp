/*
 * Raises one signal when the builder reports the finished screen, and lets mouse clicks pass
 * through to what lies beneath.
 */
#include "GUILoadedNotifier.h"

namespace Norvane {

GUILoadedNotifier::GUILoadedNotifier(const std::string& name) : SmartComponent(name)
{
    RegisterSignal<void()>("GUILoaded", &guiLoaded);
    setInterceptsMouseClicks(false, false);
}

GUILoadedNotifier::~GUILoadedNotifier() = default;

void GUILoadedNotifier::InitAfterAllGUILoaded(JuceNorvaneLib::DeclarativeUI::SmartComponent*)
{
    guiLoaded();
}

} // namespace Norvane
