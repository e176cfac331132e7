#pragma once
// What a parameter-bound view needs of the component that carries it: the
// toolkit component (name, size, enablement, repaints, children) and its
// tables of named signals and slots.
#include "DeclarativeUI/Signals.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Norvane::JuceNorvaneLib::DeclarativeUI {

class IViewOwner {
  public:
    virtual juce::Component& GetOwnerComponent() = 0;
    virtual Signals& GetOwnerSignals() = 0;
    virtual Slots& GetOwnerSlots() = 0;

  protected:
    ~IViewOwner() = default;
};

} // namespace Norvane::JuceNorvaneLib::DeclarativeUI
