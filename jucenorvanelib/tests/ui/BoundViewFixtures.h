#pragma once
// Fixtures of the bound-view tests: a component that carries a view (its
// signals and slots by name), and calls of its named slots.
#include "UITestKit.h"

#include "DeclarativeUI/SmartComponent.h"

#include <boost/any.hpp>

#include <functional>
#include <string>

namespace Norvane::Test {

class TestOwner : public UI::SmartComponent {
  public:
    explicit TestOwner(const std::string& name, int width = 60, int height = 40) : SmartComponent(name)
    {
        setSize(width, height);
    }

    // Runs the slot registered under the name; false when there is none of that signature.
    template <typename Sig, typename... A> bool CallSlot(const std::string& name, A&&... args)
    {
        UI::TypedEntry entry;
        if (!GetSlot(name, entry))
            return false;
        const auto* slot = boost::any_cast<std::function<Sig>>(&entry.mContent);
        if (!slot)
            return false;
        (*slot)(std::forward<A>(args)...);
        return true;
    }

    bool HasSignal(const std::string& name)
    {
        UI::TypedEntry entry;
        return GetSignal(name, entry);
    }
};

} // namespace Norvane::Test
