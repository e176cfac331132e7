#pragma once
// Named signals and slots of a widget under test: a signal watched by a
// function for as long as the returned connection lives, a slot called by name.
#include "UIDrivers.h"

#include "DeclarativeUI/Signals.h"

#include <boost/signals2.hpp>

#include <functional>
#include <string>

namespace Norvane::Test {

// An empty connection when the widget has no signal of that name and signature.
template <typename Sig>
boost::signals2::scoped_connection WatchSignal(JuceNorvaneLib::DeclarativeUI::Signals& signals, const std::string& name,
                                               std::function<Sig> watcher)
{
    JuceNorvaneLib::DeclarativeUI::TypedEntry entry;
    if (!signals.GetSignal(name, entry))
        return {};
    auto* const* signal = boost::any_cast<JuceNorvaneLib::DeclarativeUI::Signal<Sig>*>(&entry.mContent);
    return signal ? (*signal)->connect(std::move(watcher)) : boost::signals2::scoped_connection();
}

// False when the widget has no slot of that name and signature.
template <typename Sig, typename... A>
bool CallSlot(JuceNorvaneLib::DeclarativeUI::Slots& slots, const std::string& name, A&&... args)
{
    const std::function<Sig> slot = SlotOf<Sig>(slots, name);
    if (!slot)
        return false;
    slot(std::forward<A>(args)...);
    return true;
}

} // namespace Norvane::Test
