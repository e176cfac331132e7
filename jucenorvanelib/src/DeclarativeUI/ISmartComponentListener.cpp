/*
 * Keeps the listener's side of the registration with components, so that either one can be
 * destroyed first.
 */
#include "DeclarativeUI/ISmartComponentListener.h"

#include "DeclarativeUI/SmartComponent.h"

#include <algorithm>

namespace Norvane::JuceNorvaneLib::DeclarativeUI {

// Components already destroyed read as null through the watched pointer and are skipped.
ISmartComponentListener::~ISmartComponentListener()
{
    EndLife();
    for (const WatchedPointer<SmartComponent>& component : mComponents)
        if (SmartComponent* alive = component.Get())
            alive->ForgetListener(this, mListenerName);
    mComponents.clear();
}

void ISmartComponentListener::Joined(SmartComponent* component)
{
    // Dropping an existing entry first keeps one per component; dead entries are pruned along the
    // way.
    std::erase_if(mComponents, [component](const WatchedPointer<SmartComponent>& known) {
        return known.PointsTo(component) || !known.IsAlive();
    });
    mComponents.emplace_back(component);
}

void ISmartComponentListener::Left(const SmartComponent* component)
{
    std::erase_if(mComponents, [component](const WatchedPointer<SmartComponent>& known) {
        return known.PointsTo(component) || !known.IsAlive();
    });
}

} // namespace Norvane::JuceNorvaneLib::DeclarativeUI
